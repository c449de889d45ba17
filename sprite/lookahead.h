// Script lookahead: the images the next script lines will show, derived from the configured
// commands and decoded ahead of time into the image cache by worker threads; during an effect the
// whole scan runs on a driver thread of its own, whose end the main thread waits for.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include <boost/unordered_map.hpp>

// CRC-32 of a path (or a command word) -> the path (or a substitution expression).
using LookaheadMap = boost::unordered_map<uint32_t, std::string>;

// Command word -> the substitution that makes the image path of its argument text.
extern LookaheadMap g_mapLookaheadImage;
// The same for character images; the derived path is the speaker rule's current character image.
extern LookaheadMap g_mapLookaheadCharacter;
// Images always kept cached; a line naming one ends the scan.
extern LookaheadMap g_mapLookaheadStop;

// The scan and the decoding; deadline is a getTime() value, or 0 for none. Before the deadline one
// processor is left to the thread drawing the effect.
void lookahead(uint32_t deadline);
// Decodes every image of the set not cached yet, one worker per processor; the bases of the
// difference images among them enter *baseSet.
void runLookaheadWorkers(const LookaheadMap& set, LookaheadMap* baseSet, uint32_t deadline);
// The speaker rule: with digits (three characters) whose value mod 300 is below 100, the small
// variant of the current character image ('M' or 'L' before the extension and at index 6 become
// 'S', in the image itself) enters the wanted set.
void makeLookaheadVariant(LookaheadMap& wanted, const std::string& digits, std::string& image);

// The voices of the first speaker line ahead that names any, handed to the sound cache: command
// lines, labels, empty lines and speaker lines without a voice are passed over, a plain text line
// ends the search. A voice name becomes "vo/" + its characters 2 to 4 + "/" + name + ".ogg".
// Each voice is kept for its line; voices of lines the script has passed are dropped first.
void prefetchSpeakerVoices();
// The path of a voice name, or "" for a name of under 4 or over 20 bytes (skipped).
std::string voicePath(const std::string& name);

// The first line the lookahead and the voice prefetch read in script slot 2: the line after the
// current one, or after the outermost call frame's resume line while a subroutine runs.
int lookaheadStartLine();

// The driver thread of an effect. Its state word: 0 no driver, 1 running, -1 finished. Whoever
// waits for the effect's lookahead polls this word (while pumping window messages) and then calls
// finishLookaheadDriver.
extern std::atomic<int> g_nEffectThreadState;
// The driver thread itself (not joinable while none runs).
extern std::thread g_hEffectThread;
// Starts the driver on lookahead(deadline); false when no thread can be had (no driver runs, and
// the caller looks ahead itself once the effect is over, as on a machine of one processor).
bool startLookaheadDriver(uint32_t deadline);
bool lookaheadDriverExists();
// Joins the driver and clears its state word (0).
void finishLookaheadDriver();
// Sleeps 1 ms and pumps one window message at a time until the driver's word is -1, then joins it;
// 0 when the quit message came first (the end flag is set and the driver is left running).
int waitLookaheadDriver();
// The end of the run: the driver is told to start no more workers and joined, the start-up
// prefetch is ended, and the three maps are cleared.
void endLookahead();
