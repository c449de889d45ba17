// The LZSS coding shared by TLG5 channels and TLG6 filter types: a 4096-byte sliding window,
// 8 items per flag byte, matches of 3 to 273 bytes. Decoder and compressor.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int SLIDE_WINDOW = 4096;
constexpr int SLIDE_MAX_MATCH = 273;
// The most the code can unpack from one byte: a flag byte and eight 3-byte matches of the longest
// length give 8 * 273 bytes from 25.
constexpr uint64_t kMaxSlideOutputPerByte = (8 * SLIDE_MAX_MATCH + 24) / 25;

// Decodes all `inLength` bytes of one LZSS stream into `out` (at most `outCapacity` bytes; the count
// goes to *outLength), writing every byte into `window` at the running position. Gives the new
// position, or -1 when the output would pass its capacity or the input ends inside a match.
int decompressSlide(uint8_t* out, size_t outCapacity, size_t* outLength, const uint8_t* in,
                    size_t inLength, uint8_t* window, int position);

// The same decoding with the window kept as a history in front of the output: out[-4096] to
// out[-1] must hold the window's bytes from the running position round to the byte before it.
// Each byte is written once, and the window after decoding is the last 4096 bytes written.
int decompressSlideLinear(uint8_t* out, size_t outCapacity, size_t* outLength, const uint8_t* in,
                          size_t inLength, int position);

class SlideCompressor {
 public:
  SlideCompressor();
  virtual ~SlideCompressor() = default;

  // Compresses n bytes and appends the items to `out`, moving the window on.
  void Encode(const uint8_t* in, size_t n, std::vector<uint8_t>* out);
  // Saves and gives back the whole state (window, chains, position).
  void Store();
  void Restore();

 private:
  struct Link {
    int previous;
    int next;
  };
  struct State {
    uint8_t text[SLIDE_WINDOW + SLIDE_MAX_MATCH - 1 + 1];  // window, a copy of its first 272 bytes, a spare
    int heads[65536];
    Link chains[SLIDE_WINDOW];
    int position;
  };

  int keyAt(int p) const { return s_.text[p] | s_.text[(p + 1) & (SLIDE_WINDOW - 1)] << 8; }
  void unlink(int p);
  void linkAtHead(int p);
  void putByte(uint8_t byte);
  int findMatch(const uint8_t* cur, size_t curLength, int* matchPosition) const;

  State s_;
  State saved_;
};
