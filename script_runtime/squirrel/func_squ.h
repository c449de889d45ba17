// Own-script words bound to Squirrel functions: the handler that calls the root-table function of
// the word.
#pragma once

// Calls the root-table function `name` with the statement's arguments (numbers as the VM's 32-bit
// floats); with a result kind, its return value goes into the variable named by the last argument.
// A failed call is reported and keeps the VM.
void callSquirrelFunc(const char* name, const char* args, int length);
