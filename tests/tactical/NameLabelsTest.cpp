// The name labels over the actors' heads, kept by the HUD: who wears one,
// what it says, how selection runs and suspends it, and that it goes with
// its actor.
#include "tactical/hud/NameLabels.h"

#include <gtest/gtest.h>

#include "Monster/ActorFakes.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "rules/Cheats.h"

namespace {

class NameLabelsTest : public ::testing::Test {
 protected:
  NameLabelsTest() { SetActorLabels(&labels); }
  ~NameLabelsTest() override {
    SetActorLabels(nullptr);
    Cheats().used = false;
  }
  ZMonster* Named(const char* name, int side = 0) {
    ZMonster* a = world.Make(nullptr, side);
    a->SetName(name);
    return a;
  }

  NameLabels labels;
  actortest::ActorWorld world;
};

TEST_F(NameLabelsTest, ThePlayersNamedActorsWearTheirNames) {
  ZMonster* merc = Named("Hale");
  ASSERT_EQ(world.neighbours.labels.size(), 1u);
  EXPECT_NE(world.neighbours.labels[0], nullptr) << "the label shows its text picture";
  EXPECT_STREQ(NameLabels::LabelText(*merc), "Hale");
  EXPECT_TRUE(labels.IsLabel(labels.LabelEffect(*merc)));
  EXPECT_EQ(ActorLabelsInUse(), &labels);
  merc->SetName("Hale");  // the same name: nothing happens
  EXPECT_EQ(world.neighbours.labels.size(), 1u);
  const int stranger = world.AddSide(false, atNeutral);
  ZMonster* other = Named("Farmer", stranger);
  EXPECT_EQ(labels.LabelEffect(*other), nullptr);
  EXPECT_FALSE(labels.IsLabel(nullptr));
  // The main character of a cheated game.
  Cheats().used = true;
  merc->GUMID = 0;
  labels.Rebuild(*merc);
  EXPECT_STREQ(NameLabels::LabelText(*merc), "CHEATER");
  EXPECT_EQ(world.neighbours.labels.size(), 2u);
  EXPECT_EQ(world.neighbours.liveEffects, 1);
  // Leaving the player's side takes the label down.
  world.mp.RemoveMember(0, merc);
  world.mp.AddMember(stranger, merc);
  labels.Rebuild(*merc);
  EXPECT_EQ(labels.LabelEffect(*merc), nullptr);
  EXPECT_EQ(world.neighbours.liveEffects, 0);
}

TEST_F(NameLabelsTest, SelectionRunsTheLabelAndDeselectionSuspendsIt) {
  ZMonster* merc = Named("Hale");
  EffItem* label = labels.LabelEffect(*merc);
  ASSERT_NE(label, nullptr);
  merc->Select(false);
  EXPECT_TRUE(world.neighbours.effectRunning[label]);
  merc->Deselect();
  EXPECT_FALSE(world.neighbours.effectRunning[label]);
  EXPECT_EQ(labels.LabelEffect(*merc), label) << "a deselected member keeps his label";
  // A member whose label was taken down gets it back when deselected.
  labels.TakeDown(*merc);
  merc->Select(false);
  merc->Deselect();
  EXPECT_NE(labels.LabelEffect(*merc), nullptr);
}

TEST_F(NameLabelsTest, AnotherSidesNameAndTheLabelGoesWithItsActor) {
  const int raiders = world.AddSide(true, atHostile);
  ZMonster* raider = world.Make("Raider", raiders);
  EXPECT_EQ(labels.LabelEffect(*raider), nullptr);
  labels.MakeLabel(*raider, "Blue team", 0xffff0000u);
  ASSERT_NE(labels.LabelEffect(*raider), nullptr);
  EXPECT_EQ(world.neighbours.liveEffects, 1);
  // Made again: the old one goes first.
  labels.MakeLabel(*raider, "Blue team", 0xff00ff00u);
  EXPECT_EQ(world.neighbours.liveEffects, 1);
  world.mp.RemoveMember(raiders, raider);
  std::erase(world.actors, raider);
  delete raider;
  EXPECT_EQ(world.neighbours.liveEffects, 0);
  EXPECT_FALSE(labels.IsLabel(reinterpret_cast<EffItem*>(std::uintptr_t(0xA000 + 16))));
}

TEST_F(NameLabelsTest, WithoutAKeeperNoActorWearsOne) {
  SetActorLabels(nullptr);
  ZMonster* merc = Named("Hale");
  merc->Select(false);
  merc->Deselect();
  EXPECT_TRUE(world.neighbours.labels.empty());
  EXPECT_EQ(labels.LabelEffect(*merc), nullptr);
}

}  // namespace
