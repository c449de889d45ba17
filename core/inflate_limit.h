// How far a zlib stream can grow: the bound that a length field claimed beside stored data may
// never exceed, so a forged field cannot make a reader reserve more than the data could fill.
#pragma once
#include <cstdint>

// Deflate packs at most 1032 bytes into one stored byte (258-byte matches at about two bits each);
// the zlib header and checksum only add stored bytes.
inline constexpr uint64_t kMaxInflateRatio = 1032;

inline constexpr uint64_t maxInflatedSize(uint64_t storedBytes) { return storedBytes * kMaxInflateRatio; }
