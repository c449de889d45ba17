// Entry of the start launcher.
#include <cstdio>

int main(int, char**) {
  std::fputs("Launcher: the launcher is not built yet.\n", stdout);
  return 0;
}
