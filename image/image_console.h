// Console lines of the image library ("-BLD: ...", "PNG: \"path\" ..."): the platform console (UTF-8).
#pragma once

void printImageConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));
