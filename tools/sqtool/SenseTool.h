// What the senses commands of sqtool share: the level of GAMEDIR PACK, a
// side table for a made actor, number parsing and the daylight of a time.
#pragma once
#include <iosfwd>
#include <memory>
#include <string>

#include "Monster/actors/ActorHooks.h"
#include "core/MathTypes.h"
#include "sqtool/Commands.h"
#include "sqtool/LevelLoad.h"

class HeadlessWorld;
class MultiPlayerManager;
class ZMonster;

namespace sqtool::senses_tool {

bool Number(const std::string& s, float& v);
bool Point(const Args& args, std::size_t at, Vec3& out);
// "HH:MM" into minutes of the day; false when it is no time.
bool TimeOfDay(const std::string& s, int& minutes);
// clamp((sun height + 0.3) / 0.6, 0, 1) at a time of day.
float DaylightAt(int minutes);

// A loaded level made current, a side table (side 0 local, side 1 a
// computer side hostile to it) and actors made on it; all undone at the end.
class Scene {
 public:
  Scene();
  ~Scene();
  bool Load(const std::string& gameDir, const std::string& pack, std::ostream& err);
  ZMonster* MakeActor(const Vec3& at, bool local);
  HeadlessWorld& World() { return *world_; }
  // The level as the command named it.
  const LevelArg& Level() const { return level_; }

 private:
  std::unique_ptr<HeadlessWorld> world_;
  ActorHooks bareActorHooks_;
  ActorHooks* savedActorHooks_;
  LevelArg level_;
  std::unique_ptr<MultiPlayerManager> sides_;
  MultiPlayerManager* savedSides_ = nullptr;
  ZMonster* actors_[4] = {};
  int actorCount_ = 0;
};

}  // namespace sqtool::senses_tool
