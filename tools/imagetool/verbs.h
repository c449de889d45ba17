// The verbs of imagetool: one entry per verb, with its usage line and its handler.
#pragma once
#include <memory>
#include <string>
#include <vector>

// Arguments after the verb: positional values in order and "--name value" / "--flag" options.
struct VerbArgs {
  std::vector<std::string> positional;
  std::vector<std::pair<std::string, std::string>> options;  // flag options hold ""

  bool has(const std::string& name) const;
  // The option's value as an integer, or fallback when absent; false when present but not a number.
  bool number(const std::string& name, int fallback, int* out) const;
};

struct Verb {
  const char* name;
  const char* usage;    // arguments after the verb
  const char* summary;  // one line for the help text
  const char* flags;    // space-separated options that take no value
  int (*run)(const VerbArgs& args);  // process exit code
};

// The table, ended by an entry with a null name.
extern const Verb kVerbs[];

// Helpers shared by the verbs: console paths are UTF-8, the image library takes Shift-JIS.
struct Image;
Image* readImageFile(const std::string& path);
// Owns an image read by a verb (freed with freeImage).
struct ImageDeleter {
  void operator()(Image* image) const;
};
using ImagePtr = std::unique_ptr<Image, ImageDeleter>;
// Format number from the extension (.bmp 0, .png 1, .jpg/.jpeg 2, .tlg 3), -1 when unknown.
int formatOfPath(const std::string& path);
bool writeImageFile(const std::string& path, Image* image, int format, int a, int b, int c);
// The output options of a verb that writes a picture in the format of its path's extension
// (--bits, --level, --interlace, --quality, --options, --tlg6): false (2 as exit code) when the
// extension is unknown or an option is not a number.
bool checkOutputOptions(const VerbArgs& args, const std::string& path);
// Writes the picture with those options; the exit code.
int writeWithOptions(const VerbArgs& args, const std::string& path, Image* image);
