// The line builders of the save-state text, one per block, in the order makeSave writes them.
// Each appends its lines to text; now is the one clock reading every elapsed time is taken from.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// printf into the end of a text.
void appendSaveFormat(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));
// A fixed text field up to its terminator, never past its capacity (texts are written as they are).
std::string saveFieldText(const char* field, size_t capacity);

void appendScreenLines(std::string& text, uint32_t now);   // "ScQ", "ScXYWH"
void appendSpriteLines(std::string& text, uint32_t now);   // motion lines and "Image" per saved sprite
void appendAnimLines(std::string& text);                   // "ImageF" per animation stream
void appendSoundLines(std::string& text, uint32_t now);    // "Sound1" .. "Sound9"
void appendBacklogLines(std::string& text);                // "msgBuffer", "msgImage", the page arrays
void appendMessageLines(std::string& text);                // "Massage", "Font", "Window"
void appendVariableLines(std::string& text);               // "Integer", "String"
void appendPositionLine(std::string& text);                // "File"

// The whole snapshot text of this moment (what makeSave stores).
std::string buildSaveText(uint32_t now);
