// Test hook of the running program: the last presented frame, kept and written as a PNG file when
// the program ends (ENGINE_FRAME_DUMP=<file.png>, set up by the engine's start-up wiring).
#pragma once
#include <string>

// Where the frame goes; empty (the default) turns the hook off.
void setFrameDumpPath(const std::string& path);
// Reads the back buffer back before it is presented (presentFrame calls it).
void keepPresentedFrame();
// Writes the kept frame; nothing when the hook is off or no frame was presented.
void writeFrameDump();
