// imagetool: the engine's picture converter and blender for authors and tests.
// Usage: imagetool <verb> [arguments]; "imagetool help" lists the verbs.
#include <cstdio>
#include <cstring>
#include <string>

#include "image/blend.h"
#include "verbs.h"

namespace {

void printHelp(std::FILE* out) {
  std::fprintf(out, "usage: imagetool <verb> [arguments]\n");
  for (const Verb* v = kVerbs; v->name; ++v) std::fprintf(out, "  %s %s\n      %s\n", v->name, v->usage, v->summary);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || !std::strcmp(argv[1], "help") || !std::strcmp(argv[1], "--help")) {
    printHelp(argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  const Verb* verb = kVerbs;
  while (verb->name && std::strcmp(verb->name, argv[1]) != 0) ++verb;
  if (!verb->name) {
    std::fprintf(stderr, "imagetool: unknown verb %s\n", argv[1]);
    printHelp(stderr);
    return 2;
  }
  VerbArgs args;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
      std::string name = a.substr(2), value;
      // A following argument that is not an option is this option's value (flags take none).
      std::string flags(1, ' '), word(1, ' ');
      flags.append(verb->flags).push_back(' ');
      word.append(name).push_back(' ');
      const bool flag = flags.find(word) != std::string::npos;
      if (!flag && i + 1 < argc) value = argv[++i];
      args.options.emplace_back(name, value);
    } else {
      args.positional.push_back(a);
    }
  }
  initImageTables();
  int code = verb->run(args);
  if (code == 2) std::fprintf(stderr, "usage: imagetool %s %s\n", verb->name, verb->usage);
  return code;
}
