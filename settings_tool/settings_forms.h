// The settings file as the tool reads and writes it: the settings store's reader and writer with the
// conversions between the stored settings and the forms the tool's controls edit.
#pragma once
#include <string>

namespace setting {

// The tool-side forms from the stored settings (after every read).
void takeSettingForms();
// The stored settings from the tool-side forms (before every write).
void giveSettingForms();
// Reads the game's settings file (path null) or another game's, then takes the forms. 1 when read
// or missing, 0 after a reported failure.
int loadToolSettings(const char* path);
// Writes the settings file from the forms. TotalTime is written as read (the tool is no play time),
// and a HardwareVertex nobody decided is written as the default 1. False after a failure, which is
// boxed however often it comes: the player may free space and try again.
bool saveToolSettings();
// The MiB number of a cache-size text: the digits before "MB", blanks before them skipped; 0 when
// there are none. The size is whole: "1024MB" is 1024.
int parseCacheSizeText(const std::string& text);
std::string formatCacheSizeText(int autoSize, int mebibytes);

}  // namespace setting
