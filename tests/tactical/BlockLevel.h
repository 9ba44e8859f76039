// The controller tests' small baked level: open ground, a block whose
// north-east corner has a hand-placed mark with two children (one along each
// face), and the actor tests' soldier standing on it.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Monster/ActorFakes.h"
#include "Monster/actors/ZMonster.h"
#include "collision/CollisionWorld.h"
#include "collision/HeadlessWorld.h"
#include "collision/NavMark.h"
#include "core/Maths.h"
#include "support/DemoLevel.h"
#include "support/FixedViewHost.h"
#include "tactical/controller/Controller.h"

namespace stancetest {

// The distance across the ground.
inline float Flat(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// The block fills x -6..0, z -6..0; its corner mark stands just outside the
// corner, with child A along the east face (south of it) and child B along
// the north face (west of it). A second mark lies inside the block's corner,
// on the shortest line round it but behind its walls.
inline constexpr const char* kLevel = R"(
Name "Stance steps"
Dim 64
Building 0
  Storey 0
  Floor  Name "Ground"  Min -20 -20  Max 20 20  Material "Ground"  End
  Box    Name "Block"  Min -6 0 -6  Max 0 3 0  Material "Stone"  End
End
Mark 0.5 0 0.5 A 0 B 0
Mark -0.5 0 -0.5
)";

inline const LevelMembers& Members() {
  static const LevelMembers members = BakeLevelText(kLevel, "stance.txt");
  return members;
}

class BlockLevel : public ::testing::Test {
 protected:
  void SetUp() override {
    level_ = std::make_unique<HeadlessWorld>();
    ASSERT_TRUE(level_->Load(Members()));
    SetCurrentCollisionWorld(level_.get());
    corner_ = level_->FindMarkById(0);
    ASSERT_NE(corner_, nullptr);
    ASSERT_NE(corner_->children, nullptr);
  }
  void TearDown() override {
    if (CurrentCollisionWorld() == level_.get()) SetCurrentCollisionWorld(nullptr);
  }
  ZMonster* Soldier(const Vec3& at, float yaw) {
    ZMonster* a = actors_.Make("Stepper");
    a->m_Position = at;
    a->m_Perception.m_FloorSearchPos = at;
    a->SetAngles({0, yaw, 0});
    a->UpdateTransform();
    return a;
  }
  float Diagonal(ZMonster* a) { return a->GetCollisionBox()->diagonal; }
  // The corner's children: the one along the east face and the one along the north face.
  NavMark* Child(float sideX) {
    for (CPList* c = corner_->children; c; c = c->next)
      if (c->mark->side1.x == sideX) return c->mark;
    return nullptr;
  }

  actortest::ActorWorld actors_;
  std::unique_ptr<HeadlessWorld> level_;
  NavMark* corner_ = nullptr;
};

// The tactical screen over the block level, looking straight down at a point.
class LevelHost : public FixedViewHost {
 public:
  explicit LevelHost(const Vec3& at) : FixedViewHost(at + Vec3(0, 12, -0.01f), at, 200.0f, false) {}
};

}  // namespace stancetest
