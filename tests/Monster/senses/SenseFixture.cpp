#include "Monster/senses/SenseFixture.h"

#include <string>

#include "models/SceneModel.h"
#include "support/DemoLevel.h"

namespace sensetest {

namespace {

// A yard of 60 x 60 whose ground has a 1-unit hole across z -4..4 at x 5, a
// wall at z 10, and a hut (building 1), cover at its corners, with a door in
// its south wall and a ladder up its east wall to the flat roof.
constexpr const char* kLevel = R"(
Name "Senses test"
Dim 64
Building 0
  Storey 0
  Floor  Name "Ground"  Min -30 -30  Max 30 30  Hole 4.5 -4 5.5 4  Material "Ground"  End
  Wall   Name "Yard wall"  From -10 10  To 10 10  Height 2.5  Thick 0.4  Material "Stone"  End
  Wall   Name "Lane west"  From -2 -20  To -2 -14  Height 2.5  Thick 0.2  Material "Stone"  End
  Wall   Name "Lane east"  From 0 -20  To 0 -14  Height 2.5  Thick 0.2  Material "Stone"  End
End
Building 1
  Storey 0
  Floor  Name "Hut floor"  Min -20 -20  Max -14 -14  Height 0.15  Thick 0.15  Material "Wood"  End
  Wall   Name "Hut south"  From -20 -20  To -14 -20  Height 3  Thick 0.2  Material "Wood"  Cover
    Door 2 1 2.1
  End
  Wall   Name "Hut east"   From -14 -20  To -14 -14  Height 3  Thick 0.2  Material "Wood"  Cover  End
  Wall   Name "Hut north"  From -14 -14  To -20 -14  Height 3  Thick 0.2  Material "Wood"  Cover  End
  Wall   Name "Hut west"   From -20 -14  To -20 -20  Height 3  Thick 0.2  Material "Wood"  Cover  End
  Roof   Name "Hut roof"   Min -20.1 -20.1  Max -13.9 -13.9  Height 3.2  Thick 0.2  Material "Metal"  End
  Ladder Name "Hut ladder"  From -13.6 0 -16.6  To -14.5 3.2 -16.6  Rail -13.8 -16.6  Width 0.45  Material "Metal"  End
End
Marks  Spacing 1.0  Area -28 -28 28 28  End
)";

}  // namespace

const LevelMembers& TestLevelMembers() {
  static const LevelMembers members = BakeLevelText(kLevel, "senses.txt");
  return members;
}

SenseWorld::SenseWorld() {
  SetSwitchChangedListener(InvalidateSightTable);
  Day();
}

SenseWorld::~SenseWorld() {
  FreeSightTable();
  SetSwitchChangedListener(nullptr);
  if (level && CurrentCollisionWorld() == level.get()) SetCurrentCollisionWorld(nullptr);
  gSkyManager = nullptr;
}

void SenseWorld::Day() {
  gSkyManager = nullptr;
  sky = std::make_unique<SkyManager>();
  sky->Refresh();  // no clock: its afternoon
  gSkyManager = sky.get();
}

void SenseWorld::Night() {
  gSkyManager = nullptr;
  sky = std::make_unique<SkyManager>();  // not brought to any time: the sun is down
  gSkyManager = sky.get();
}

ZMonster* SenseWorld::Make(const char* name, int side, const Vec3& at) {
  ZMonster* a = actors.Make(name, side);
  a->m_Position = at;
  a->m_Perception.m_FloorSearchPos = at;
  a->WorldObject::SetVisible(true);
  a->StandIdle();  // the posed body stands where the actor does
  return a;
}

void SenseWorld::Place(ZMonster* a, const Vec3& at) {
  a->m_Position = at;
  a->m_Perception.m_FloorSearchPos = at;
  a->UpdateTransform();
  if (SceneModel* s = a->BodyModel()) s->UpdateBoneMatrices();
}

HeadlessWorld& SenseWorld::Level() {
  if (!level) {
    level = std::make_unique<HeadlessWorld>();
    EXPECT_TRUE(level->Load(TestLevelMembers()));
    level->m_SwitchLocks.assign(std::size_t(level->SwitchCount()), 0);
    SetCurrentCollisionWorld(level.get());
  }
  return *level;
}

}  // namespace sensetest
