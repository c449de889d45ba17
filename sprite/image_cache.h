// The image cache: decoded images keyed by the CRC-64 of their path, evicted least recently used
// first under the byte budget g_nCacheMaxSize, handed out as copies or shared read-only; the
// high-resolution name rule and the cached loaders built on it.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct Image;

// An image several holders read without copying it (the cache, the pictures sprites show): the
// record lives until its last holder lets go, so the cache may evict it at any time.
using SharedImage = std::shared_ptr<const Image>;
// Takes the record over (freeImage at the end); null stays null.
SharedImage shareImage(Image* image);
// An Image of the caller's own with the same pixels and record, for writing: the record itself
// when *image was its only holder (*image is then empty), else a copy (*image kept). Null when
// the copy cannot be made.
Image* takeImage(SharedImage* image);

// Resolution-independent scale of the "z/" assets: their width over the base width (set by the
// screen set-up; 1 until then).
extern float g_fHighResScale;

// The cache's byte count: 4 bytes per pixel of every cached image.
uint64_t getCacheSize();
size_t getCacheCount();
// Frees every cached image (the sprite reset and tests).
void clearImageCache();

// "z/" + path when the resolution scale is above 1 and that variant exists in the archives or under
// the program folder (*kind := 2); otherwise path (*kind := 1). kind may be null.
std::string getHiResName(const char* path, int* kind);

// 1 when the path names a picture; an empty name (a script that gave none, or a number where the
// name goes) is reported as such, where the script stands, and gives 0.
int pictureNamed(const char* path);

// A new Image owned by the caller, or null after a report (an empty name too: pictureNamed). useCache 0 (or a budget of 0) reads the
// file every time and leaves the cache alone; allowHiRes applies getHiResName first.
Image* loadImageCached(const char* path, int* kind, int useCache, int allowHiRes);
// The same load without the copy: a hit hands out the cached image itself, and a miss stores the
// decoded image in the cache and hands out that one. Holders only read it (takeImage to write).
SharedImage loadImageShared(const char* path, int* kind, int useCache, int allowHiRes);

// The game file read whole and decoded, on any thread; null when it cannot be read (reported by
// the read; *wasRead false) or decoded (nothing reported).
Image* readGameImage(const std::string& name, bool* wasRead = nullptr);

// Lookahead: 1 when the image (after the high-resolution rule) must be decoded, with its name and
// key; 0 when it is cached (it then becomes the most recently used).
int needCacheImage(const char* path, std::string* name, uint64_t* key);
// Hands a decoded image to the cache (which owns it afterwards); with a budget of 0 nothing is
// stored and the call returns 0: the caller keeps the image.
int insertCacheImage(uint64_t key, Image* image);
// Frees every cached image that is none of the wanted paths, oldest first.
void trimCacheImage(const std::vector<std::string>& wanted);
