// What the fuzzing targets share: a scratch folder as the program and save folder, message boxes
// answered unseen, the plug-ins loaded from the build's program folder, and small input helpers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fuzz {

// Once per process (idempotent): makes the scratch folder the program and save folder and answers
// every box with OK. The folder is removed at exit.
void startFuzzing();
const std::string& scratchFolder();
// Writes the bytes to a file of the scratch folder (sub-folders made) and gives its full path.
std::string writeScratchFile(const std::string& name, std::string_view bytes);
// Removes what the last input left in the scratch folder (the error log among it).
void clearScratchFolder();
// Loads the sound decoder and the regular-expression plug-ins from the build's program folder.
void loadPlugins();
// Loads the movie plug-in from the build's program folder (aborts when it is missing).
void loadMoviePlugin();

// Cuts the input at the first `separator` byte: the part before it, and the rest after it (empty
// when there is no separator).
std::pair<std::string_view, std::string_view> splitInput(std::string_view data, char separator);

}  // namespace fuzz
