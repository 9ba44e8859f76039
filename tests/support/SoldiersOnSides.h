// Two soldiers on sides, for tests of what messages and actions do to actors:
// `sides` sides (each counted), soldier i (GUMID i) on side i where that side
// exists, at 50 HP and 50 PH on every part, `apart` from the one before. The
// side table is the current one while the fixture lives; it takes the
// soldiers off their sides and frees them and their queued actions.
// SoldierOnLocalSide: one soldier on the local side.
#pragma once
#include <memory>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "support/SideByteHooks.h"

namespace sqtest {

struct SoldiersOnSides {
  // A transport, when given, is attached before the soldiers join their sides.
  explicit SoldiersOnSides(const Vec3& apart, int sides = 2, std::unique_ptr<NetTransport> transport = nullptr,
                           NetworkRole mode = NetworkRole::None) {
    gMultiPlayer = &manager;
    for (int s = 0; s < sides; ++s) manager.AddSide(true);
    if (transport) manager.AttachTransport(std::move(transport), mode);
    NextGUMID = 0;
    for (int i = 0; i < 2; ++i) {
      actors[i] = new ZMonster(0, apart * float(i), "soldier.act", true);
      actors[i]->BodyInfo.SetHP(50);
      actors[i]->BodyInfo.SetPHAll(50);
      manager.AddMember(i, actors[i]);
    }
  }
  ~SoldiersOnSides() { Release(); }
  // Frees the soldiers now (before objects they may hold, such as a knife
  // stuck in one); the fixture then holds none.
  void Release() {
    for (int i = 0; i < 2; ++i) {
      if (!actors[i]) continue;
      manager.RemoveMember(i, actors[i]);
      FreeActionList(&actors[i]->m_Queue.Actions);
      delete actors[i];
      actors[i] = nullptr;
    }
    if (gMultiPlayer == &manager) gMultiPlayer = nullptr;
  }
  SoldiersOnSides(const SoldiersOnSides&) = delete;
  SoldiersOnSides& operator=(const SoldiersOnSides&) = delete;

  SideByteHooks hooks;
  MultiPlayerManager manager{&hooks};
  ZMonster* actors[2] = {};
};

// One soldier (GUMID `gumid`, 100 HP, no AI) on the local side of a side
// table that is the current one while the fixture lives, for tests of what
// the player's own soldier carries and does. A transport, when given, is
// attached before the side is made. Make it after the hooks the soldier's
// creation asks (the actor and item tables); it takes the soldier off its
// side and frees it.
struct SoldierOnLocalSide {
  explicit SoldierOnLocalSide(int gumid, std::unique_ptr<NetTransport> transport = nullptr,
                              NetworkRole mode = NetworkRole::None) {
    gMultiPlayer = &manager;
    if (transport) manager.AttachTransport(std::move(transport), mode);
    const int local = manager.CreateLocalSide();
    actor = new ZMonster(0, {}, "soldier.act", false);
    actor->BodyInfo.SetHP(100);
    actor->GUMID = gumid;
    manager.AddMember(local, actor);
  }
  ~SoldierOnLocalSide() {
    manager.RemoveMember(actor->SideIndex, actor);
    delete actor;
    if (gMultiPlayer == &manager) gMultiPlayer = nullptr;
  }
  SoldierOnLocalSide(const SoldierOnLocalSide&) = delete;
  SoldierOnLocalSide& operator=(const SoldierOnLocalSide&) = delete;

  SideByteHooks hooks;
  MultiPlayerManager manager{&hooks};
  ZMonster* actor = nullptr;
};

}  // namespace sqtest
