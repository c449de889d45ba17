// The start-up prefetch: the pictures quoted in the first lines of the start script, decoded on
// worker threads while the window is being made, so that the first loads of those names find them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class ScriptSlot;
struct Image;

// Lines read at most, and pictures taken at most, by the scan.
constexpr size_t kStartupScanLines = 300;
constexpr size_t kStartupPictures = 4;
// Decoded bytes the prefetch holds at most (4 per pixel, as the cache counts them).
constexpr uint64_t kStartupPrefetchBytes = 32ull << 20;

// The picture names quoted in lines[first..]: up to the first message text, wait, `goto` or `end`.
// A name counts when it ends in a picture extension and names a game file with no "z/" variant
// (which one a load takes depends on the screen set-up still to come). Each name once, in script
// order; "name?base" gives name.
std::vector<std::string> findStartupPictures(const ScriptSlot& lines, size_t first);

// The decoded bytes the prefetch may hold: kStartupPrefetchBytes, or less when the cache budget that
// the settings in force give the window is smaller (0: the cache is off, nothing is prefetched).
uint64_t startupPrefetchBound();

// Starts one decoding thread per name (after ending a previous prefetch) and returns how many
// started; none with a bound of 0. The decodes report nothing: a file that fails is read again, and
// reported, by the load that needs it. A decode that would pass the bound is dropped.
int startStartupPrefetch(const std::vector<std::string>& names, uint64_t byteBound);

// For a load through the image cache (which has a budget then): the prefetched picture keyed `key`
// (CRC-64 of its name), owned by the caller, waited for while it is decoded; null when the prefetch
// holds none (or its decode failed). Every other prefetched picture goes to the cache, which ends
// the prefetch.
Image* takeStartupPicture(uint64_t key);
// Waits for the decodes and hands their pictures to the image cache (with a budget of 0 they are
// freed); the prefetch is over.
void settleStartupPrefetch();
// Waits until every decode has finished (a load waits by itself; the tests wait with this).
void waitStartupPrefetch();
// Joins the decodes and frees every picture no load took (the end of the run, the sprite reset).
void endStartupPrefetch();
