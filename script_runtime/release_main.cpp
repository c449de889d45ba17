// Entry of the engine program.
#include <cstdio>

int main(int, char**) {
  std::fputs("Release: the engine cannot play a game yet: the script runtime is not built.\n", stdout);
  return 0;
}
