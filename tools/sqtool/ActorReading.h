// Actor definitions read as the game reads them, for the tools: the game
// folder's strings, packs, items and models, the game's wiring with its real
// pockets, and what the game logs meanwhile.
#pragma once
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sqtool/GameConnection.h"

class PocketSet;
class ZMonster;

namespace sqtool {

// The body parts by the numbers the hit rules give them, for printing.
inline constexpr const char* kBodyPartNames[] = {"body", "head", "right arm", "left arm", "legs", "part 5"};

class ActorReading {
 public:
  // Opens the game folder (empty: the current one); `level` is the game level
  // LEVEL blocks compare with. ok() false when the folder is missing (`err`
  // says so).
  ActorReading(const std::string& dataDir, long level, long seed, std::ostream& err);
  ~ActorReading();
  ActorReading(const ActorReading&) = delete;
  ActorReading& operator=(const ActorReading&) = delete;
  bool ok() const { return ok_; }

  // A definition (a game path, or as the game names it: Squad\Hale), or with
  // `plainText` that text; a group of them with `group`. `shownPath` gets the
  // path read. Empty when the file cannot be read or gives nobody (`err` says
  // which, prefixed by `command`).
  std::vector<ZMonster*> Read(const std::string& file, const std::string* plainText, bool group, const char* command,
                              std::string& shownPath, std::ostream& err);
  // The doll picture the actor's definition named ("" when none).
  std::string DollPicture(const PocketSet* set) const;
  // What the game logged since the last call.
  std::vector<std::string> TakeLog();

 private:
  bool ok_ = false;
  std::unique_ptr<GameConnection> game_;
  std::string oldFolder_;
  bool changedFolder_ = false;
  bool ownsCache_ = false;
};

// A game path as given, else a definition as the game names it
// (ActorsINI\Squad\Hale.ini), with or without ActorsINI\ and .ini, either
// slash; shown with backslashes.
std::string ResolveActorPath(const std::string& file);

}  // namespace sqtool
