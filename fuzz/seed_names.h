// What the seed corpora and the targets agree on: the paths packed into the seed archives, which
// the targets read back, and the loaded scripts the read-flag seeds name.
#pragma once

namespace fuzz {

inline constexpr const char* kArchiveSeedPaths[] = {"a.txt", "bg/ev01.png", "se/click.wav", "empty.bin",
                                                    "script/0.txt"};

// Three scripts with text blocks, as loaded scripts hold them; the read-flag seeds name them.
void loadFlagScripts();

}  // namespace fuzz
