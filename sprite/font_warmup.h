// The start-up warm-up of the message font: fontconfig's start, the match of the default face, the
// coverage tables and the FreeType faces of the first text objects, made on a thread of its own
// while the window is being made.
#pragma once
#include <string>

struct FT_LibraryRec_;
struct FT_FaceRec_;

// Faces opened ahead: setMessCreate makes four text objects of the same face.
constexpr int kWarmFaces = 4;

// Starts the warm-up for a face name (Shift-JIS, as the text objects take it) and style word (bit 0
// bold), after ending a previous one.
void startFontWarmup(const char* faceName, int style);
// A FreeType library of its own in which the warm-up opened face `index` of `file` (an
// operating-system path, as the font match names it); the caller owns both from then on. Waits for
// the warm-up while it runs; false when no such face is left.
bool takeWarmFace(const std::string& file, int index, FT_LibraryRec_** library, FT_FaceRec_** face);
// Faces opened ahead that no text object has taken yet.
int warmFacesLeft();
// Joins the warm-up and frees the faces nobody took.
void endFontWarmup();
