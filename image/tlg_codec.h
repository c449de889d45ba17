// Inside the TLG codecs: the callbacks through which a stream is read into a picture, the source
// the writers take, and the stream readers and writers of each format.
#pragma once
#include <cstdint>
#include <vector>

#include "image/memory_stream.h"

// Creates the picture for (width, height, channels); false refuses it.
using TlgSizeCallback = bool (*)(void* context, int width, int height, int channels);
// Gives the address of picture row y; y = -1 tells that the row last given is complete.
using TlgRowCallback = uint32_t* (*)(void* context, int y);
// One name-value pair of the "tags" chunk.
using TlgTagCallback = void (*)(void* context, const uint8_t* name, size_t nameLength,
                                const uint8_t* value, size_t valueLength);

// Pixels for the writers: `channels` (1, 3 or 4) bytes a pixel, blue first, rows at rows[y].
struct TlgSource {
  int width;
  int height;
  int channels;
  const uint8_t* const* rows;
};

constexpr int TLG_MAGIC_SIZE = 11;
extern const uint8_t kTlg0Magic[TLG_MAGIC_SIZE];
extern const uint8_t kTlg5Magic[TLG_MAGIC_SIZE];
extern const uint8_t kTlg6Magic[TLG_MAGIC_SIZE];

// Each reader gives true when a whole picture was decoded; it reads nothing past the stream.
bool loadTlg0(void* context, TlgSizeCallback sizeCallback, TlgRowCallback rowCallback,
              TlgTagCallback tagCallback, MemoryStream* stream);
bool loadTlgStream(void* context, TlgSizeCallback sizeCallback, TlgRowCallback rowCallback,
                   MemoryStream* stream);
bool loadTlg5(void* context, TlgSizeCallback sizeCallback, TlgRowCallback rowCallback, MemoryStream* stream);
bool loadTlg6(void* context, TlgSizeCallback sizeCallback, TlgRowCallback rowCallback, MemoryStream* stream);

// The writers append a whole stream; allocation failures and the TLG6 writer's own failures
// (TlgWriteError, after printing its text) are thrown.
void saveTlg5(const TlgSource& source, MemoryStream* stream);
void SaveTLG6(const TlgSource& source, MemoryStream* stream);

// Golomb-Rice coding of one channel of one TLG6 block row, and its decoding into `values`
// (false for data that breaks the code's limits).
std::vector<uint8_t> encodeTlg6Channel(const uint8_t* values, size_t count, uint64_t* bitLength);
bool decodeTlg6Channel(const uint8_t* data, size_t bytes, size_t count, uint8_t* values);
// The writer's estimate of a sequence's coded bits (the escape costed as 36 bits), and its choice
// of colour transform for three sequences of up to 64 values.
int estimateTlg6Bits(const uint8_t* values, int count);
int chooseTlg6Transform(const uint8_t* b, const uint8_t* g, const uint8_t* r, int count, int* cost);

struct TlgWriteError {
  const char* text;
};

// Parses "tags" chunk text, handing each pair to the callback; false when a length passes the text.
bool parseTlgTags(void* context, const uint8_t* text, size_t length, TlgTagCallback tagCallback);
