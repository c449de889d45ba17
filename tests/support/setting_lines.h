// Reads one key of a settings file the engine wrote (through the data-file container).
#pragma once
#include <string>

// The value after "key = " on the key's line; "<no file>" or "<none>" when there is no such file or
// line.
std::string settingInFile(const std::string& path, const std::string& key);
