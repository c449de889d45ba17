// The animation tests' fixture (movie files, waits for decoded frames), built into this program too.
#include "sprite/anim_fixture.cpp"
