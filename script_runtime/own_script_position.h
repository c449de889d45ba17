// The own script's position as the error report prints it: open gosub levels and the current line.
#pragma once

// Installs the own script as the error report's position source.
void installOwnScriptPosition();
