// Model names as the game's definitions give them: relative to "Actors\",
// with backslashes ("Monsters\soldier.act", "Items\AssaultRifle.act"). Every
// tool and console command that takes a model resolves it here, and prints
// names in this form.
#pragma once
#include <string>
#include <string_view>

struct FoundModel {
  std::string name;  // relative to "Actors\"
  bool found = false;
};

// Typed names may start with "Actors\", use either slash and any case, and
// leave out ".act"; a name without a folder that is no model of its own is
// looked for under "Monsters\" too ("soldier"). A model found on disk (an
// actor archive or a model file) or in an open model pack takes its stored
// spelling; otherwise `found` is false and `name` is the typed name tidied.
FoundModel FindModelName(std::string_view typed);

// The name tidied without looking for it: "Actors\" dropped from the front,
// slashes made backslashes.
std::string TidyModelName(std::string_view typed);

// The game path of a model name: "Actors\" in front.
inline std::string ModelPathOf(std::string_view name) { return "Actors\\" + std::string(name); }
