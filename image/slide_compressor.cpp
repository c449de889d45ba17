// LZSS decoding and the chained sliding-window compressor.
#include "image/slide_compressor.h"

#include <cstring>

namespace {

// Copies exactly n bytes (n >= 2) from a range that overlaps neither target to both targets.
// Short matches are the common case: two fixed-size loads that may overlap each other, each
// stored twice, replace calls for small n.
template <typename Word>
inline void copyHeadAndTail(uint8_t* to1, uint8_t* to2, const uint8_t* from, size_t n) {
  Word head, tail;
  std::memcpy(&head, from, sizeof(Word));
  std::memcpy(&tail, from + n - sizeof(Word), sizeof(Word));
  std::memcpy(to1, &head, sizeof(Word));
  std::memcpy(to1 + n - sizeof(Word), &tail, sizeof(Word));
  std::memcpy(to2, &head, sizeof(Word));
  std::memcpy(to2 + n - sizeof(Word), &tail, sizeof(Word));
}

template <typename Word>
inline void copyHeadAndTail(uint8_t* to, const uint8_t* from, size_t n) {
  Word head, tail;
  std::memcpy(&head, from, sizeof(Word));
  std::memcpy(&tail, from + n - sizeof(Word), sizeof(Word));
  std::memcpy(to, &head, sizeof(Word));
  std::memcpy(to + n - sizeof(Word), &tail, sizeof(Word));
}

inline void copyBytesTwice(uint8_t* to1, uint8_t* to2, const uint8_t* from, size_t n) {
  if (n < 4)
    copyHeadAndTail<uint16_t>(to1, to2, from, n);
  else if (n < 8)
    copyHeadAndTail<uint32_t>(to1, to2, from, n);
  else if (n <= 16)
    copyHeadAndTail<uint64_t>(to1, to2, from, n);
  else {
    std::memcpy(to1, from, n);
    std::memcpy(to2, from, n);
  }
}

// Copies a match of `length` bytes from window position `from` to the running position and to out.
inline int copyMatch(uint8_t* window, int from, int length, int position, uint8_t* out) {
  constexpr int mask = SLIDE_WINDOW - 1;
  if (from + length <= SLIDE_WINDOW && position + length <= SLIDE_WINDOW) {
    // Neither range wraps: the same forward copy without the ring arithmetic, or one block copy
    // when the ranges do not meet.
    uint8_t* to = window + position;
    const uint8_t* source = window + from;
    if (from + length <= position || position + length <= from) {
      copyBytesTwice(to, out, source, size_t(length));
    } else {
      for (int k = 0; k < length; ++k) out[k] = to[k] = source[k];
    }
    return (position + length) & mask;
  }
  // Byte by byte: the source range may run into bytes this match writes, and wraps at 4095.
  for (int k = 0; k < length; ++k) {
    uint8_t byte = window[from];
    from = (from + 1) & mask;
    out[k] = byte;
    window[position] = byte;
    position = (position + 1) & mask;
  }
  return position;
}

}  // namespace

int decompressSlide(uint8_t* out, size_t outCapacity, size_t* outLength, const uint8_t* in,
                    size_t inLength, uint8_t* window, int position) {
  constexpr int mask = SLIDE_WINDOW - 1;
  constexpr size_t kLargestGroup = 1 + 8 * 3;
  constexpr size_t kLargestGroupOutput = 8 * SLIDE_MAX_MATCH;
  size_t o = 0;
  size_t i = 0;
  position &= mask;
  // Whole groups while the largest group still fits the input and its largest output fits the
  // output: no bounds checks per item.
  while (inLength - i >= kLargestGroup && outCapacity - o >= kLargestGroupOutput) {
    unsigned flags = in[i++];
    if (flags == 0 && position <= SLIDE_WINDOW - 8) {
      // Eight literals, the common case in noisy data, move as one block.
      std::memcpy(out + o, in + i, 8);
      std::memcpy(window + position, in + i, 8);
      o += 8;
      i += 8;
      position = (position + 8) & mask;
      continue;
    }
    for (int item = 0; item < 8; ++item, flags >>= 1) {
      if (!(flags & 1)) {
        uint8_t byte = in[i++];
        out[o++] = byte;
        window[position] = byte;
        position = (position + 1) & mask;
        continue;
      }
      int from = in[i] | (in[i + 1] & 0x0F) << 8;
      int length = (in[i + 1] >> 4) + 3;
      i += 2;
      if (length == 18) length += in[i++];
      position = copyMatch(window, from, length, position, out + o);
      o += size_t(length);
    }
  }
  // The rest, item by item with every read and write checked; it may end inside a group.
  unsigned flags = 0;  // the flag byte in the low 8 bits, a marker bit above that counts items
  while (i < inLength) {
    if ((flags >> 8) == 0) flags = in[i++] | 0xFF00u;
    if (i >= inLength) break;
    bool match = flags & 1;
    flags >>= 1;
    if (!match) {
      if (o >= outCapacity) return -1;
      uint8_t byte = in[i++];
      out[o++] = byte;
      window[position] = byte;
      position = (position + 1) & mask;
      continue;
    }
    if (inLength - i < 2) return -1;
    int from = in[i] | (in[i + 1] & 0x0F) << 8;
    int length = (in[i + 1] >> 4) + 3;
    i += 2;
    if (length == 18) {
      if (i >= inLength) return -1;
      length += in[i++];
    }
    if (size_t(length) > outCapacity - o) return -1;
    position = copyMatch(window, from, length, position, out + o);
    o += size_t(length);
  }
  *outLength = o;
  return position;
}

namespace {

// A match `distance` bytes back in the history (1 to 4096), copied forwards.
inline void copyFromHistory(uint8_t* out, size_t distance, int length) {
  const uint8_t* source = out - distance;
  if (distance >= size_t(length) && length <= 16) {
    if (length < 4)
      copyHeadAndTail<uint16_t>(out, source, size_t(length));
    else if (length < 8)
      copyHeadAndTail<uint32_t>(out, source, size_t(length));
    else
      copyHeadAndTail<uint64_t>(out, source, size_t(length));
  } else if (distance >= size_t(length)) {
    std::memcpy(out, source, size_t(length));
  } else {
    for (int k = 0; k < length; ++k) out[k] = source[k];  // the match repeats bytes it writes
  }
}

}  // namespace

int decompressSlideLinear(uint8_t* out, size_t outCapacity, size_t* outLength, const uint8_t* in,
                          size_t inLength, int position) {
  constexpr int mask = SLIDE_WINDOW - 1;
  constexpr size_t kLargestGroup = 1 + 8 * 3;
  constexpr size_t kLargestGroupOutput = 8 * SLIDE_MAX_MATCH;
  size_t o = 0;
  size_t i = 0;
  position &= mask;
  // The window position `from` is the byte written `distance` bytes ago, 4096 when it is the one
  // about to be replaced.
  auto distanceTo = [&](int from) { return size_t(((position - from - 1) & mask) + 1); };
  while (inLength - i >= kLargestGroup && outCapacity - o >= kLargestGroupOutput) {
    unsigned flags = in[i++];
    if (flags == 0) {
      std::memcpy(out + o, in + i, 8);
      o += 8;
      i += 8;
      position = (position + 8) & mask;
      continue;
    }
    for (int item = 0; item < 8; ++item, flags >>= 1) {
      if (!(flags & 1)) {
        out[o++] = in[i++];
        position = (position + 1) & mask;
        continue;
      }
      int from = in[i] | (in[i + 1] & 0x0F) << 8;
      int length = (in[i + 1] >> 4) + 3;
      i += 2;
      if (length == 18) length += in[i++];
      copyFromHistory(out + o, distanceTo(from), length);
      o += size_t(length);
      position = (position + length) & mask;
    }
  }
  unsigned flags = 0;  // the flag byte in the low 8 bits, a marker bit above that counts items
  while (i < inLength) {
    if ((flags >> 8) == 0) flags = in[i++] | 0xFF00u;
    if (i >= inLength) break;
    bool match = flags & 1;
    flags >>= 1;
    if (!match) {
      if (o >= outCapacity) return -1;
      out[o++] = in[i++];
      position = (position + 1) & mask;
      continue;
    }
    if (inLength - i < 2) return -1;
    int from = in[i] | (in[i + 1] & 0x0F) << 8;
    int length = (in[i + 1] >> 4) + 3;
    i += 2;
    if (length == 18) {
      if (i >= inLength) return -1;
      length += in[i++];
    }
    if (size_t(length) > outCapacity - o) return -1;
    copyFromHistory(out + o, distanceTo(from), length);
    o += size_t(length);
    position = (position + length) & mask;
  }
  *outLength = o;
  return position;
}

SlideCompressor::SlideCompressor() {
  std::memset(s_.text, 0, sizeof s_.text);
  for (int& head : s_.heads) head = -1;
  for (Link& link : s_.chains) link = {-1, -1};
  s_.position = 0;
  // Newest first: inserting from 4095 down leaves the zero key's chain running 0, 1, ... 4095.
  for (int p = SLIDE_WINDOW - 1; p >= 0; --p) linkAtHead(p);
  saved_ = s_;
}

void SlideCompressor::unlink(int p) {
  Link& link = s_.chains[p];
  if (link.previous == -1)
    s_.heads[keyAt(p)] = link.next;
  else
    s_.chains[link.previous].next = link.next;
  if (link.next != -1) s_.chains[link.next].previous = link.previous;
  link = {-1, -1};
}

void SlideCompressor::linkAtHead(int p) {
  int key = keyAt(p);
  int old = s_.heads[key];
  s_.chains[p] = {-1, old};
  if (old != -1) s_.chains[old].previous = p;
  s_.heads[key] = p;
}

void SlideCompressor::putByte(uint8_t byte) {
  constexpr int mask = SLIDE_WINDOW - 1;
  int p = s_.position;
  int before = (p - 1) & mask;
  // Both positions whose two-byte key includes the byte at p move to their new chains.
  unlink(before);
  unlink(p);
  s_.text[p] = byte;
  if (p < SLIDE_MAX_MATCH - 1) s_.text[SLIDE_WINDOW + p] = byte;
  linkAtHead(before);
  linkAtHead(p);
  s_.position = (p + 1) & mask;
}

int SlideCompressor::findMatch(const uint8_t* cur, size_t curLength, int* matchPosition) const {
  if (curLength < 3) return 0;
  const int s = s_.position;
  // The last input byte is never covered by a match.
  const int most = curLength - 1 < size_t(SLIDE_MAX_MATCH) ? int(curLength - 1) : SLIDE_MAX_MATCH;
  int best = 0;
  for (int p = s_.heads[cur[0] | cur[1] << 8]; p != -1; p = s_.chains[p].next) {
    if (p == s || ((p + 1) & (SLIDE_WINDOW - 1)) == s) continue;
    int limit = p + most;
    // Never read the window at or past the position being written.
    if (limit >= SLIDE_WINDOW) {
      if (p <= s)
        limit = s;
      else if (s < (limit & (SLIDE_WINDOW - 1)))
        limit = s + SLIDE_WINDOW;
    } else if (p <= s && s < limit) {
      limit = s;
    }
    // Only a candidate that also matches at the best length so far can be longer.
    if (limit - p <= best || (best >= 2 && s_.text[p + best] != cur[best])) continue;
    int end = p + 2;
    const uint8_t* in = cur + 2;
    while (end < limit && s_.text[end] == *in) {
      ++end;
      ++in;
    }
    int length = end - p;
    if (length > best) {
      best = length;
      *matchPosition = p;
      if (length == SLIDE_MAX_MATCH) break;
    }
  }
  return best;
}

void SlideCompressor::Encode(const uint8_t* in, size_t n, std::vector<uint8_t>* out) {
  uint8_t group[1 + 8 * 3];
  size_t groupLength = 1;
  uint8_t mask = 1;
  group[0] = 0;
  size_t i = 0;
  while (i < n) {
    int matchPosition = 0;
    int length = findMatch(in + i, n - i, &matchPosition);
    if (length < 3) {
      group[groupLength++] = in[i];
      putByte(in[i]);
      ++i;
    } else {
      group[0] |= mask;
      group[groupLength++] = uint8_t(matchPosition);
      if (length < 18) {
        group[groupLength++] = uint8_t((matchPosition >> 8) | (length - 3) << 4);
      } else {
        group[groupLength++] = uint8_t((matchPosition >> 8) | 0xF0);
        group[groupLength++] = uint8_t(length - 18);
      }
      for (int k = 0; k < length; ++k) putByte(in[i + k]);
      i += length;
    }
    mask <<= 1;
    if (mask == 0) {
      out->insert(out->end(), group, group + groupLength);
      group[0] = 0;
      groupLength = 1;
      mask = 1;
    }
  }
  if (mask != 1) out->insert(out->end(), group, group + groupLength);
}

void SlideCompressor::Store() { saved_ = s_; }

void SlideCompressor::Restore() { s_ = saved_; }
