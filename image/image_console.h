// Console lines of the image library ("-BLD: ...", "PNG: \"path\" ..."): standard output, flushed.
#pragma once

void printImageConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));
