// Ogg page checksums set right in a fuzzing input, so mutations inside a page reach the stream's
// readers instead of being dropped by the page check.
#pragma once
#include <string>

namespace fuzz {

// Sets the checksum of every whole Ogg page found in bytes (at any offset) to what its contents
// give; pages cut short by the end are left as they are.
void fixOggChecksums(std::string& bytes);

}  // namespace fuzz
