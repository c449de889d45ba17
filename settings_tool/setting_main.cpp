// Entry of the settings tool.
#include <cstdio>

int main(int, char**) {
  std::fputs("Setting: the settings tool is not built yet.\n", stdout);
  return 0;
}
