// Small item tables written inline for the tests, and loaders that build the
// game's tables and definitions from them without a game folder.
#pragma once
#include <map>
#include <string>

#include "items/ItemDefs.h"
#include "items/ItemTables.h"

namespace itemtest {

// File name (as in "INI\Items\") -> text. Missing files get the base fixture's text.
using Files = std::map<std::string, std::string>;

// A small complete set: a rifle with a magazine, a taped pair, a box, ball and
// AP rounds, a scope, a collimator, a launcher, a bipod, a grenade, armour
// with a plate, a mine, kits and a key.
const Files& BaseFiles();

struct LoadResult {
  std::map<std::string, int> problems;  // per file
  int Total() const {
    int n = 0;
    for (auto& [k, v] : problems) n += v;
    return n;
  }
};

// Reads the nine table files into `t`.
LoadResult LoadTables(ItemTables& t, const Files& overrides = {});
// Loads Tables() and builds ItemDefs() (no pictures) from the fixture.
LoadResult LoadGameItems(const Files& overrides = {});

}  // namespace itemtest
