// One running copy per game and window class: each class a program has a top-level window of is
// held as an abstract Unix socket named from a hash of the class text and the program's folder (the
// game), so another copy of the same game can find it and ask it to come to the front.
#pragma once
#include <string>
#include <string_view>

namespace platform {

// Tests running side by side keep their registries apart with a scope of their own (default "").
void setRegistryScope(std::string_view scope);
// The game's folder the names are keyed on (OS path, symbolic links resolved); tests set it, else
// it is the program folder.
void setRegistryGame(std::string_view folder);
std::string registryGame();
// The socket name for a class (without the leading NUL of abstract names).
std::string registryName(std::string_view className);
// False when another process holds the class (or the socket cannot be made).
bool claimClass(std::string_view className);
// Frees the class so that a program started next can take it.
void releaseClass(std::string_view className);
bool holdsClass(std::string_view className);
// True when another process holds the class; with raise set it is asked to come to the front.
bool contactOtherCopy(std::string_view className, bool raise);
// Answers pending requests of other copies; a raise request calls the handler with the class.
using RaiseHandler = void (*)(const std::string& className);
void setRaiseHandler(RaiseHandler handler);
void serviceRegistry();

}  // namespace platform
