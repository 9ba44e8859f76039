// The one check every save name passes (typed on the save screen, given to
// the console, reused from a description's "Save", proposed from a sector):
// a plain file name of the saves folder that the file system can hold.
#pragma once
#include <string>
#include <string_view>

// The longest name, in bytes of UTF-8, with the ".dsc" the description adds.
inline constexpr std::size_t kMaxSaveNameBytes = 250;

// True when the name can be saved under; otherwise `why` says why (for the
// player's message and the log).
bool IsValidSaveName(std::string_view name, std::string* why = nullptr);

// The save name of a name given to the load command: a trailing ".dsc" or
// ".sav" (any case) is dropped, any other ending kept.
std::string SaveNameFromListed(std::string_view listed);
