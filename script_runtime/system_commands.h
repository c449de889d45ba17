// System commands of the base library: printing and ending the run.
#pragma once

void cmdPrint(const char* args, int length);
void cmdEnd(const char* args, int length);
