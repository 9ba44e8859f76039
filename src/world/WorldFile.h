// The strategic world file: towns, their sectors and what each sector holds.
// One walker reads its structure; key places and exit zones take the records
// they want from it.
#pragma once
#include <functional>
#include <string>

class TextReader;

inline constexpr const char* kWorldFilePath = "WorldINI\\World.ini";

struct WorldFileWalk {
  // A "Sector" record opens; false ends the walk.
  std::function<bool()> sector;
  // A keyword inside a sector other than "Desc" (Name, Pack, Place,
  // ExitPoint...), with the reader at the keyword, not taken yet: the
  // callback commits and reads on, or rewinds and reads from the keyword, and
  // answers whether it read. A keyword nobody reads is skipped.
  std::function<bool(const std::string& keyword, TextReader& r)> key;
};

// "Town" closes the sector before it; "Desc" texts (quoted or the rest of the
// line) and stray quoted texts are skipped. Ends at the end of the data or a
// failed read.
void WalkWorldFile(TextReader& r, const WorldFileWalk& walk);
