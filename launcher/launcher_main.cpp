// Entry of the start launcher.
#include "launcher/launcher_startup.h"
#include "platform/window/end_signals.h"

int main(int, char** argv) { return platform::finishProgram(launcher::runLauncher(argv[0])); }
