// Reads files the engine wrote through the data-file container: their text, and one key of a
// settings file.
#pragma once
#include <optional>
#include <string>

// The file's text; none when there is no such file or the container refuses it.
std::optional<std::string> containerText(const std::string& path);
// The value after "key = " on the key's line; "<no file>" or "<none>" when there is no such file or
// line.
std::string settingInFile(const std::string& path, const std::string& key);
