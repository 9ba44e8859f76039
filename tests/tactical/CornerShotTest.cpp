// Alt + click in the aim mode: the step round the corner, then a shot at
// the point under the cursor with the actor's chosen aim and fire kinds;
// without a corner to step round, nothing at all.
#include <gtest/gtest.h>

#include <vector>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/BodyInfo.h"
#include "Monster/actors/ZMonster.h"
#include "platform/window/Window.h"
#include "tactical/BlockLevel.h"
#include "tactical/controller/Controller.h"

namespace {

using CornerShots = stancetest::BlockLevel;

TEST_F(CornerShots, StepRoundTheCornerThenFire) {
  struct Case {
    const char* name;
    Vec3 at, click;
    bool steps;
  } cases[] = {
      {"round the corner", {1, 0, -2}, {-2, 0, 1.5f}, true},
      {"open ground", {8, 0, 4}, {8, 0, 9}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZMonster* a = Soldier(c.at, 0);
    a->Inventory = actors_.neighbours.CreateDollPocketSet(a);
    actortest::AsFakeSet(a->Inventory)->pockets[kHandsPocket] = actortest::NewItem("Rifle");
    a->m_Aim.CursorAimingType = WeaponAim::Aimed;
    a->m_Aim.CursorBurstType = 0;
    a->m_Aim.m_AimKind = WeaponAim::Lowered;
    a->m_Aim.m_BurstType = -1;
    SetMainSelected(a);
    stancetest::LevelHost host(c.click);
    plat::window::SetCursorPos(400, 300);
    Controller ctl(host);
    ctl.FollowCursor();
    EXPECT_EQ(ctl.OrderCornerShot(), c.steps);
    std::vector<ActionKind> kinds;
    for (const QueuedAction* n = a->m_Queue.Actions; n; n = n->next) kinds.push_back(n->WType);
    if (!c.steps) {
      EXPECT_TRUE(kinds.empty());
      EXPECT_EQ(a->m_Aim.m_AimKind, WeaponAim::Lowered) << "the kinds were taken without a step";
    } else {
      // The step out to the corner comes before the shot.
      std::size_t step = kinds.size(), shot = kinds.size();
      for (std::size_t i = 0; i < kinds.size(); ++i) {
        if (kinds[i] == ActionKind::akStepTurn && step == kinds.size()) step = i;
        if (kinds[i] == ActionKind::akShot && shot == kinds.size()) shot = i;
      }
      ASSERT_LT(step, kinds.size()) << "no step round the corner";
      ASSERT_LT(shot, kinds.size()) << "no shot";
      EXPECT_LT(step, shot);
      EXPECT_EQ(a->m_Aim.m_AimKind, WeaponAim::Aimed);
      EXPECT_EQ(a->m_Aim.m_BurstType, 0);
    }
    ctl.Shutdown();
    SetMainSelected(nullptr);
  }
}

}  // namespace
