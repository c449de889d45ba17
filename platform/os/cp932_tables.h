// Code page 932 mapping tables read from iconv ("CP932"), from which the engine builds its own.
#pragma once
#include <cstdint>
#include <vector>

namespace platform {

// 65,536 entries indexed by a single byte (< 0x100) or lead << 8 | trail: the UTF-16 unit, 0 when
// the byte or pair is not a character. Empty when iconv lacks CP932.
std::vector<uint16_t> readCp932ToUnicode();
// 65,536 entries indexed by UTF-16 unit: the code (one byte, or lead << 8 | trail), 0 when none.
std::vector<uint16_t> readUnicodeToCp932();

}  // namespace platform
