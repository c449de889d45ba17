// Entry of the start launcher.
#include "launcher/launcher_startup.h"

int main(int, char** argv) { return launcher::runLauncher(argv[0]); }
