// The sprite tests' renderer, game folder and clock fixture, built into this program too.
#include "sprite/slot_fixture.cpp"
