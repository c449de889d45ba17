// Reads the examples of the author's pages by their markers and lays each out as a game folder.
#include "support/doc_examples.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>

#include "image/image.h"
#include "image/png.h"
#include "platform/os/text_encoding.h"
#include "support/demo_folder.h"
#include "support/process.h"
#include "support/sound_files.h"
#include "support/text_checks.h"
#include "tools/moviemaker/movie_writer.h"

namespace fs = std::filesystem;

namespace {

std::string trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Counts spaces alone, so a line that begins with a tab has indent 0. An empty or all-space line
// gives npos, which is larger than any indent: callers test for it or for blank first.
size_t indentOf(const std::string& line) { return line.find_first_not_of(' '); }

bool blank(const std::string& line) { return trimmed(line).empty(); }

std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The lines joined, each ended by a line feed.
std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// A code block of a page: its first line and its text without the block's indentation.
struct Block {
  int line = 0;
  std::string text;
};

// A marker comment: its words before a colon and, when it has one, the lines after it.
struct Marker {
  int line = 0;
  std::vector<std::string> head;
  bool hasText = false;
  std::string text;
};

// Splits at the first colon. The comment " example a prints: Hi " gives the head example, a,
// prints and the text "Hi" with a line feed. Lines after the first keep their indentation, and
// hasText is set even when nothing follows the colon.
Marker parseMarker(int line, const std::string& comment) {
  Marker m;
  m.line = line;
  std::string body = comment;
  const size_t colon = body.find(':');
  // A colon inside the words (a path never has one) starts the marker's own text.
  if (colon != std::string::npos) {
    m.hasText = true;
    std::string rest = body.substr(colon + 1);
    body = body.substr(0, colon);
    std::vector<std::string> lines = linesOf(rest);
    // The text begins on the line after the colon, or right after it for a text of one line.
    if (!lines.empty() && blank(lines.front())) lines.erase(lines.begin());
    else if (!lines.empty()) lines.front() = trimmed(lines.front());
    while (!lines.empty() && blank(lines.back())) lines.pop_back();
    m.text = joined(lines);
  }
  m.head = words(body);
  return m;
}

// Works in two passes: read gathers examples, excerpts and problems into the caller's DocPages and
// puts "like" markers aside, then resolveLikes fills those in once every page is known. byName
// holds positions rather than pointers, because the examples vector moves its elements as it
// grows.
struct PageReader {
  DocPages& pages;
  std::map<std::string, size_t> byName;
  // Examples that take another's files: NAME, FILE, OTHER, the block.
  struct Like {
    std::string name, file, other, block, where;
  };
  std::vector<Like> likes;

  // Finds the example or adds it, so its markers may be spread over several pages and "where"
  // stays that of the first. The reference holds until the next new example is added, which may
  // move the vector's elements.
  DocExample& example(const std::string& name, const std::string& where) {
    auto it = byName.find(name);
    if (it != byName.end()) return pages.examples[it->second];
    byName[name] = pages.examples.size();
    pages.examples.push_back({});
    pages.examples.back().name = name;
    pages.examples.back().where = where;
    return pages.examples.back();
  }

  // Searches the list instead of using a map, so the files stay in the order the pages give them.
  // Text for a path already there is appended.
  static void addFile(DocExample& e, const std::string& path, const std::string& text) {
    for (auto& [p, t] : e.files)
      if (p == path) {
        t += text;
        return;
      }
    e.files.emplace_back(path, text);
  }

  // Applies an example marker to its text (a block's, or the marker's own); false when the reader
  // does not know it.
  bool applyExample(const Marker& m, const std::string& text, const std::string& where) {
    // The words are the kind, the example's name and what is given. The exact counts below refuse
    // a marker with a word too many or too few.
    const std::vector<std::string>& h = m.head;
    if (h.size() < 3) return false;
    DocExample& e = example(h[1], where);
    const std::string& what = h[2];
    if (what == "prints" && h.size() == 3) {
      // Tells an example said to print nothing from one whose page says nothing about its output,
      // since prints is empty in both cases.
      e.printsGiven = true;
      e.prints += text;
    } else if (what == "reports" && h.size() == 3) {
      e.reports += text;
    } else if (what == "picture" && h.size() == 5 && !m.hasText) {
      DocPicture p{h[3], 0, 0};
      // Both numbers must be read: "64x48" gives 2 and is taken, "64" gives 1 and the marker is
      // refused.
      if (std::sscanf(h[4].c_str(), "%dx%d", &p.width, &p.height) != 2) return false;
      e.pictures.push_back(p);
    } else if (what == "movie" && h.size() == 5 && !m.hasText) {
      DocPicture p{h[3], 0, 0};
      if (std::sscanf(h[4].c_str(), "%dx%d", &p.width, &p.height) != 2) return false;
      e.movies.push_back(p);
    } else if (what == "sound" && h.size() == 4 && !m.hasText) {
      e.sounds.push_back(h[3]);
    } else if (what == "plays" && h.size() == 4 && !m.hasText) {
      e.plays = std::atoi(h[3].c_str());
    } else if (what.find('/') != std::string::npos && h.size() == 3) {
      // The slash is what makes the word a file's path. A bare name without a folder falls through
      // to the last branch and is refused.
      addFile(e, what, text);
    } else if (what.find('/') != std::string::npos && h.size() == 5 && h[3] == "like") {
      // Kept for resolveLikes, as the other example may come further down or on a later page.
      likes.push_back({h[1], what, h[4], text, where});
    } else {
      return false;
    }
    return true;
  }

  // Markers that stand for their block; false for one that needs none.
  static bool needsBlock(const Marker& m) {
    // A marker with text of its own is complete, and so are picture, sound, movie and plays. An
    // example marker of fewer than three words also gives false, so that read passes it to
    // applyExample at once and reports it there.
    if (m.hasText || m.head.empty()) return false;
    if (m.head[0] != "example") return true;
    return m.head.size() >= 3 && m.head[2] != "picture" && m.head[2] != "sound" && m.head[2] != "movie" &&
           m.head[2] != "plays";
  }

  void applyToBlock(const std::string& page, const Marker& m, const Block& b) {
    const std::string where = page + ":" + std::to_string(b.line);
    // Shell, text and syntax markers are accepted with nothing stored: they only say that the
    // block was looked at and is no example. An unknown kind or a wrong number of words becomes a
    // problem.
    const std::string& kind = m.head[0];
    if (kind == "example") {
      if (!applyExample(m, b.text, where)) pages.problems.push_back(where + ": marker not understood");
    } else if (kind == "excerpt" && m.head.size() == 2) {
      pages.excerpts.push_back({where, m.head[1], linesOf(b.text)});
    } else if (m.head.size() == 2 && kind == "not" && m.head[1] == "run") {
      ++pages.notRun;
    } else if (m.head.size() == 1 && (kind == "shell" || kind == "text" || kind == "syntax")) {
    } else {
      pages.problems.push_back(where + ": marker not understood");
    }
  }

  void read(const std::string& page, const std::string& source) {
    const std::vector<std::string> lines = linesOf(source);
    std::vector<Marker> pending;  // markers waiting for their block
    bool fenced = false;
    Block fence;
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string& line = lines[i];
      const std::string t = trimmed(line);
      // Inside a fence each line is taken as it stands, with its indentation, so a marker or an
      // indented line shown there is not acted on.
      if (fenced) {
        if (t.rfind("```", 0) == 0) {
          fenced = false;
          takeBlock(page, pending, fence);
        } else {
          fence.text += line + "\n";
        }
        continue;
      }
      if (t.rfind("```", 0) == 0) {
        fenced = true;
        // Lines are counted from 1 for the reports, and the block's line is that of its opening
        // fence.
        fence = Block{int(i + 1), ""};
        continue;
      }
      if (t.rfind("<!--", 0) == 0) {
        std::string comment = t.substr(4);
        // A comment may run over several lines. They are joined with line feeds, which parseMarker
        // needs to split the text again, and i then moves to the comment's last line.
        size_t j = i;
        while (comment.find("-->") == std::string::npos && j + 1 < lines.size()) comment += "\n" + lines[++j];
        comment = comment.substr(0, comment.find("-->"));
        Marker m = parseMarker(int(i + 1), comment);
        i = j;
        // Comments of other kinds are passed over without touching the waiting markers, so one may
        // stand between a marker and its block.
        if (m.head.empty() || (m.head[0] != "example" && m.head[0] != "excerpt" && m.head[0] != "not" &&
                               m.head[0] != "shell" && m.head[0] != "text" && m.head[0] != "syntax"))
          continue;  // a comment of another kind
        const std::string where = page + ":" + std::to_string(m.line);
        // Markers that need no block are applied here. Text after a colon is accepted on example
        // markers alone: on the other kinds it ends up as a problem.
        if (needsBlock(m)) {
          pending.push_back(m);
        } else if (m.head[0] != "example" || !applyExample(m, m.text, where)) {
          pages.problems.push_back(where + ": marker not understood");
        }
        continue;
      }
      // An indented block begins after a blank line (or a marker) with four more spaces than the
      // text it belongs to; list items here indent their text by two.
      const size_t indent = indentOf(line);
      const bool afterBreak = i == 0 || blank(lines[i - 1]) || trimmed(lines[i - 1]).rfind("<!--", 0) == 0;
      if (indent != std::string::npos && indent >= 4 && afterBreak && !blank(line)) {
        // Blank lines inside do not end the block, a line with less indentation does, and blank
        // lines at its end are given back. With indent 4, a line of 6 spaces keeps 2 of them.
        size_t end = i;
        while (end < lines.size() && (blank(lines[end]) || indentOf(lines[end]) >= indent)) ++end;
        while (end > i && blank(lines[end - 1])) --end;
        Block b{int(i + 1), ""};
        for (size_t k = i; k < end; ++k) b.text += (blank(lines[k]) ? "" : lines[k].substr(indent)) + "\n";
        takeBlock(page, pending, b);
        // The loop's own step then goes to the first line after the block.
        i = end - 1;
        continue;
      }
      // Ordinary text between a marker and its block breaks the pair. Blank lines do not, so they
      // may separate the two. Dropping the markers here keeps them from being tied to a later
      // block.
      if (!blank(line) && !pending.empty()) {
        pages.problems.push_back(page + ":" + std::to_string(pending.front().line) + ": marker without its block");
        pending.clear();
      }
    }
    if (!pending.empty()) pages.problems.push_back(page + ": marker without its block at the end");
  }

  // Each block must have exactly one waiting marker. The list is emptied in either case, so one
  // mistake is reported once and does not spill over to the next block.
  void takeBlock(const std::string& page, std::vector<Marker>& pending, const Block& b) {
    ++pages.blocks;
    if (pending.size() != 1) {
      pages.problems.push_back(page + ":" + std::to_string(b.line) +
                               (pending.empty() ? ": block without a marker" : ": block with more than one marker"));
    } else {
      applyToBlock(page, pending.front(), b);
    }
    pending.clear();
  }

  // A label's star must be the line's first character: "*start: x" gives "start". A star alone
  // gives an empty name, which the callers take as no label.
  static std::string labelOf(const std::string& line) {
    if (line.empty() || line[0] != '*') return "";
    const size_t end = line.find_first_of(" \t:;/", 1);
    return line.substr(1, end == std::string::npos ? std::string::npos : end - 1);
  }

  // The other's text with the sections of the labels the block defines replaced by the block.
  static std::string replaceLabels(const std::string& other, const std::string& block) {
    // A section runs from its label to the next one. With the other's lines *a, 1, *b, 2, *c, 3
    // and the block *b, 9 the result is *a, 1, *b, 9, *c, 3.
    std::set<std::string> defined;
    for (const std::string& line : linesOf(block))
      if (!labelOf(line).empty()) defined.insert(labelOf(line));
    std::string out;
    // The whole block goes in once, at the first section it replaces. Further replaced sections
    // are just left out, since the block already holds them.
    bool dropping = false, placed = false;
    for (const std::string& line : linesOf(other)) {
      const std::string label = labelOf(line);
      if (!label.empty()) dropping = defined.count(label) != 0;
      if (dropping && !placed) {
        out += block;
        placed = true;
      }
      if (!dropping) out += line + "\n";
    }
    // A block that shares no label with the other's text is added at the end.
    if (!placed) out += block;
    return out;
  }

  // Goes in reading order, so an example built on another "like" example gets what that one holds
  // by then.
  void resolveLikes() {
    for (const Like& like : likes) {
      auto other = byName.find(like.other);
      if (other == byName.end()) {
        pages.problems.push_back(like.where + ": no example " + like.other);
        continue;
      }
      // A copy, not a reference: the call to example below may add an element and move the
      // vector's contents.
      const DocExample source = pages.examples[other->second];
      DocExample& e = example(like.name, like.where);
      // A file the example already has text for is kept, so its own blocks win over the other's.
      for (const auto& [path, text] : source.files)
        if (e.fileText(path).empty()) addFile(e, path, path == like.file ? replaceLabels(text, like.block) : text);
      for (const DocPicture& p : source.pictures) e.pictures.push_back(p);
      for (const std::string& s : source.sounds) e.sounds.push_back(s);
      for (const DocPicture& m : source.movies) e.movies.push_back(m);
    }
  }
};

// The extension is compared with its dot and exact case, so ".OGG" does not match ".ogg".
bool hasExtension(const std::string& path, std::initializer_list<const char*> extensions) {
  const std::string ext = fs::path(path).extension().string();
  return std::any_of(extensions.begin(), extensions.end(), [&](const char* e) { return ext == e; });
}

std::string writeSjis(const TempDir& root, const std::string& path, const std::string& utf8) {
  const auto sjis = platform::utf8ToSjis(utf8);
  if (!sjis) return path + " is not Shift-JIS text";
  root.write(path, *sjis);
  return "";
}

std::string writePicture(const TempDir& root, const DocPicture& p) {
  Image* image = createImage(p.width, p.height, 32);
  if (!image) return "no picture " + p.path;
  // A dark colour from the path, so two pictures of one game differ and white text shows on each.
  uint32_t colour = 0;
  for (char c : p.path) colour = colour * 31 + uint8_t(c);
  // Keeps each colour channel at 0x3F or less and makes the picture opaque. The path "a" (0x61)
  // would give 0xFF000021.
  colour = (colour & 0x3F3F3Fu) | 0xFF000000u;
  std::fill(image->pixels, image->pixels + image->count, colour);
  fs::create_directories(fs::path(root.file(p.path)).parent_path());
  // The result is held so that the image is freed whether or not saving worked.
  const int saved = savePngImage(root.file(p.path).c_str(), image, 32, 1, 0);
  freeImage(&image);
  return saved == 1 ? "" : "cannot write " + p.path;
}

std::string writeSound(const TempDir& root, const std::string& path) {
  // A square wave with a period of 100 frames: frames 0 to 49 give -3000, frames 50 to 99 give
  // 3000.
  const SampleFn tone = [](int frame, int) { return int16_t((frame / 50) % 2 ? 3000 : -3000); };
  if (hasExtension(path, {".ogg"})) root.write(path, makeOggVorbis(1, 22050, 11025, tone, {}));
  else root.write(path, makeWave(1, 22050, 11025, tone));
  return "";
}

// Ten frames of one colour each, from dark to light, for a second.
std::string writeMovie(const TempDir& root, const DocPicture& m) {
  constexpr int kFrames = 10;
  // Grey levels from 0x202020 for frame 0 to 0xB0B0B0 for frame 9. The factor stays below 16, so
  // no channel carries into the next.
  const auto frame = [&](int f) { return moviewriter::solidImage(m.width, m.height, 0x101010u * uint32_t(f + 2)); };
  std::string data;
  const bool theora = hasExtension(m.path, {".thr"});
  if (theora) {
    data = moviewriter::theoraStream(m.width, m.height, kFrames, kFrames, frame, 48);
  } else {
    std::vector<moviewriter::Chunk> chunks;
    for (int f = 0; f < kFrames; ++f) {
      Image* image = frame(f);
      chunks.push_back(moviewriter::frameChunk(moviewriter::encodePng(image)));
      freeImage(&image);
    }
    chunks.push_back({"EOF ", ""});
    data = moviewriter::chunkBytes(chunks);
  }
  root.write(m.path, moviewriter::ownContainer({theora ? "THOR" : "MJPG", 1000, kFrames, m.width, m.height}, "", data));
  return data.empty() ? "cannot make " + m.path : "";
}

std::string runPack(const std::vector<std::string>& args) {
  const ProcessResult r = runProcess(std::string(ENGINE_BIN_DIR) + "/pack", args);
  return r.exitCode == 0 ? "" : "pack failed: " + r.errors;
}

}  // namespace

std::string DocExample::fileText(const std::string& path) const {
  for (const auto& [p, t] : files)
    if (p == path) return t;
  return "";
}

DocPages readDocPagesFrom(const std::vector<std::pair<std::string, std::string>>& pages) {
  DocPages out;
  // The reader writes straight into out. The likes have to wait until the loop has read the last
  // page.
  PageReader reader{out, {}, {}};
  for (const auto& [name, text] : pages) reader.read(name, text);
  reader.resolveLikes();
  return out;
}

DocPages readDocPages() {
  std::vector<std::pair<std::string, std::string>> pages;
  const fs::path source = ENGINE_SOURCE_DIR;
  pages.emplace_back("README.md", TempDir::read((source / "README.md").string()));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(source / "docs"))
    if (entry.path().extension() == ".md") names.push_back(entry.path().filename().string());
  // A directory is listed in no fixed order. Sorting makes the examples, their first markers and
  // the problems come out the same on each run.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) pages.emplace_back("docs/" + name, TempDir::read((source / "docs" / name).string()));
  return readDocPagesFrom(pages);
}

std::string installDocExample(const DocExample& example, const TempDir& game) {
  // Holds what is to be packed, while loose files go straight into the game folder. Scripts end up
  // in script.dat, Lua and Squirrel files, pictures, sounds and movies in arc0.dat.
  TempDir source;
  bool scripts = false, archived = false;
  for (const auto& [path, text] : example.files) {
    const bool script = path.rfind("script/", 0) == 0;
    const bool packed = script || hasExtension(path, {".lua", ".nut"});
    std::string failure = writeSjis(packed ? source : game, path, text);
    if (!failure.empty()) return failure;
    scripts = scripts || script;
    archived = archived || (packed && !script);
  }
  for (const DocPicture& p : example.pictures)
    if (std::string failure = writePicture(source, p); !failure.empty()) return failure;
  for (const std::string& s : example.sounds) writeSound(source, s);
  for (const DocPicture& m : example.movies)
    if (std::string failure = writeMovie(source, m); !failure.empty()) return failure;
  archived = archived || !example.pictures.empty() || !example.sounds.empty() || !example.movies.empty();
  if (!scripts) return "no script";
  if (std::string failure = runPack({"scripts", game.file("script.dat"), source.path().string(), "script"});
      !failure.empty())
    return failure;
  // The archive below is made from this whole folder, so the scripts must be packed first and then
  // removed, or arc0.dat would hold them as well.
  fs::remove_all(source.path() / "script");
  if (archived)
    if (std::string failure = runPack({"archive", game.file("arc0.dat"), source.path().string()}); !failure.empty())
      return failure;
  game.write("save.dat", "");
  installPrograms(game);
  return "";
}

std::string withoutComment(const std::string& line) {
  const std::string t = trimmed(line);
  // A label ends at a blank, ':' or ';'; a line that begins with ';' is a comment.
  if (!t.empty() && t[0] == '*') return t.substr(0, t.find_first_of(" \t:;"));
  if (!t.empty() && t[0] == ';') return "";
  // A `//` inside quotes is text, not a comment.
  char quote = 0;
  // A quote is closed by the same character that opened it, so the other kind may stand inside.
  // The line print 'a//b' // note gives print 'a//b'.
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') {
      return trimmed(line.substr(0, i));
    }
  }
  return trimmed(line);
}
