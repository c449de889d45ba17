// The examples README.md and docs/*.md print, read out of the pages by the markers written beside
// them, and turned into game folders the built programs play.
//
// A marker is an HTML comment on the line(s) before a code block (a blank line may stand between):
//   <!-- example NAME FILE -->               the block is FILE of the example game NAME (a second
//                                            block of the same FILE is appended to it)
//   <!-- example NAME FILE like OTHER -->    FILE is OTHER's FILE whose labels the block defines are
//                                            replaced by the block; OTHER's other files come along
//   <!-- example NAME prints -->             what the game prints on the console
//   <!-- example NAME reports -->            the reports it makes, as the console shows them
//   <!-- excerpt PATH -->                    lines of a file of the repository ("..." skips lines)
//   <!-- not run -->                         a script the page says cannot run alone, and why
//   <!-- shell -->, <!-- text -->, <!-- syntax -->   commands to type, other text, a command's form
// and, without a block, "<!-- example NAME KIND: TEXT -->" gives the block's text itself (FILE,
// prints or reports, on the lines after the colon), and
//   <!-- example NAME picture PATH WxH -->   a picture of that size the game uses
//   <!-- example NAME sound PATH -->         a short sound (WAVE or Ogg Vorbis by its extension)
//   <!-- example NAME movie PATH WxH -->     a movie of a second, 10 frames ("THOR" for .thr,
//                                            "MJPG" for .mjpg)
//   <!-- example NAME plays N -->            the game waits for the player: N clicks play it to
//                                            its end (the player tests do)
#pragma once
#include <map>
#include <string>
#include <vector>

#include "support/temp_dir.h"

struct DocPicture {
  std::string path;
  int width = 0, height = 0;
};

struct DocExample {
  std::string name;
  std::string where;  // the page and line of its first marker
  // The game's files by path, UTF-8 as the pages hold them, in their order.
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<DocPicture> pictures;
  std::vector<std::string> sounds;
  std::vector<DocPicture> movies;
  bool printsGiven = false;
  std::string prints;   // the console's standard output
  std::string reports;  // the reports' lines, each ended by a line feed
  int plays = 0;        // clicks that play it to its end; 0 for a game that ends by itself
  std::string fileText(const std::string& path) const;
};

struct DocExcerpt {
  std::string where, path;
  std::vector<std::string> lines;
};

struct DocPages {
  std::vector<DocExample> examples;
  std::vector<DocExcerpt> excerpts;
  std::vector<std::string> problems;  // unmarked blocks, markers the reader does not know
  int blocks = 0, notRun = 0;
};

// Reads README.md and every docs/*.md of the source tree.
DocPages readDocPages();
// Reads pages given by their text (page name -> text), for the reader's own tests.
DocPages readDocPagesFrom(const std::vector<std::pair<std::string, std::string>>& pages);

// An example's folder as a player has it: the programs, script.dat packed by `pack scripts`, its
// pictures, sounds, movies, Lua and Squirrel files in arc0.dat by `pack archive` (scrambled), its
// other files loose and an empty save.dat. Texts are written in Shift-JIS. Empty, or what went wrong.
std::string installDocExample(const DocExample& example, const TempDir& game);

// A line of a script or a text with its `//` comment and blanks around it taken away.
std::string withoutComment(const std::string& line);
