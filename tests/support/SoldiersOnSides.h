// Two soldiers on sides, for tests of what messages and actions do to actors:
// `sides` sides (each counted), soldier i (GUMID i) on side i where that side
// exists, at 50 HP and 50 PH on every part, `apart` from the one before. The
// side table is the current one while the fixture lives; it takes the
// soldiers off their sides and frees them and their queued actions.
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

}  // namespace sqtest
