#include "sqtool/SenseTool.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ostream>

#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SightTable.h"
#include "MultiPlayer/Manager.h"
#include "app/AppMultiPlayerHooks.h"
#include "collision/HeadlessWorld.h"
#include "core/Maths.h"
#include "sqtool/LevelLoad.h"
#include "world/SunModel.h"

namespace sqtool::senses_tool {

bool Number(const std::string& s, float& v) {
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(v);
}

bool Point(const Args& args, std::size_t at, Vec3& out) {
  return at + 3 <= args.size() && Number(args[at], out.x) && Number(args[at + 1], out.y) && Number(args[at + 2], out.z);
}

bool TimeOfDay(const std::string& s, int& minutes) {
  int h = -1, m = -1;
  char tail = 0;
  if (std::sscanf(s.c_str(), "%d:%d%c", &h, &m, &tail) != 2 || h < 0 || h > 23 || m < 0 || m > 59) return false;
  minutes = h * 60 + m;
  return true;
}

float DaylightAt(int minutes) {
  Vec3 sun, moon;
  float sunColour[3], moonColour[4], ambient = 0;
  bool sunOn = false, moonOn = false;
  ComputeSunState(float(minutes) * 60.0f, &sun, &moon, sunColour, moonColour, &ambient, &sunOn, &moonOn);
  return DaylightFor(Vec3Normalize(sun).y);
}

Scene::Scene() : world_(std::make_unique<HeadlessWorld>()), savedActorHooks_(&ActorNeighbours()) {
  // The scene's actors stand bare, as the senses see them: no pockets, no
  // HUD, nothing of the game around them.
  SetActorHooks(&bareActorHooks_);
}

Scene::~Scene() {
  FreeSightTable();
  if (sides_) {
    // Off every side it stands on (made actors join a side of their own too).
    for (int i = 0; i < actorCount_; ++i)
      for (int side = 0; side < sides_->SideCount(); ++side) sides_->RemoveMember(side, actors_[i]);
    for (int i = 0; i < actorCount_; ++i) delete actors_[i];
    gMultiPlayer = savedSides_;
  }
  if (CurrentCollisionWorld() == world_.get()) SetCurrentCollisionWorld(nullptr);
  SetActorHooks(savedActorHooks_);
}

bool Scene::Load(const std::string& gameDir, const std::string& pack, std::ostream& err) {
  if (!ResolveLevelArg(pack, gameDir, true, level_, err) || !LoadLevel(level_, *world_, err)) return false;
  SetCurrentCollisionWorld(world_.get());
  InitActorStatics();
  // The side table puts its members on their sides as in the game.
  sides_ = std::make_unique<MultiPlayerManager>(&AppMultiPlayerHooks::Instance());
  savedSides_ = gMultiPlayer;
  gMultiPlayer = sides_.get();
  const int computer = sides_->AddSide(true);  // side 0, the local one, comes with the table
  sides_->SetAttitude(0, computer, atHostile);
  sides_->SetAttitude(computer, 0, atHostile);
  return true;
}

ZMonster* Scene::MakeActor(const Vec3& at, bool local) {
  if (!sides_ || actorCount_ == 4) return nullptr;
  auto* a = new ZMonster(0, at, "soldier.act", false);
  a->m_Position = at;
  a->m_Perception.m_FloorSearchPos = at;
  a->BodyInfo.SetHP(100);
  a->BodyInfo.SetPHAll(100);
  a->BodyInfo.MaxPH = 100;
  a->WorldObject::SetVisible(true);
  sides_->AddMember(local ? 0 : sides_->SideCount() - 1, a);
  actors_[actorCount_++] = a;
  return a;
}

}  // namespace sqtool::senses_tool
