// The computer sides in the running demo: the raiders form a group with a
// plan when they are placed, the AI ticks every frame while enemies are
// about, noises reach it, and the actors' group entries answer.
#include <string>
#include <vector>

#include "E2eGame.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "ai/AiGroup.h"
#include "ai/Plan.h"
#include "ai/TacticalAi.h"
#include "app/Hooks.h"
#include "core/SafeList.h"

namespace {

using namespace e2e;

std::vector<ZMonster*> Raiders() {
  std::vector<ZMonster*> out;
  if (!gMultiPlayer) return out;
  for (int side = 0; side < gMultiPlayer->SideCount(); ++side) {
    if (side == gMultiPlayer->LocalSideIndex() || !IsBotSide(side)) continue;
    for (SafeListIter it(gMultiPlayer->Side(side)->m_Members); it.Next();)
      if (ZMonster* a = AsActor(it.As<WorldObject>())) out.push_back(a);
  }
  return out;
}

const Line kAiLines[] = {
    // The start file's raiders were made as one group of their side: each
    // knows its group, the group holds it, and a default plan is on top.
    {"RaidersFormAGroupWithAPlan",
     [](Game& g) {
       g.Frames(2);
       const std::vector<ZMonster*> raiders = Raiders();
       ASSERT_FALSE(raiders.empty());
       for (ZMonster* a : raiders) {
         AiGroup* group = GroupOfActor(a);
         ASSERT_NE(group, nullptr) << a->Name << " has no group (" << a->AssignedToGroup << ")";
         EXPECT_NE(FindUnitRecord(group->m_Units, a), nullptr) << a->Name;
         ASSERT_NE(group->m_Plans, nullptr) << a->Name << "'s group has no plan";
         EXPECT_GT(group->m_Plans->m_Type, 0);
         EXPECT_GT(a->Value, 0.0f) << a->Name;
         EXPECT_LE(a->Value, 1.0f) << a->Name;
       }
       EXPECT_FALSE(AnsweredDefault("CreateAiGroup"));
     }},

    // Enemies face each other: the shell ticks the AI every frame.
    {"TheAiTicksEveryFrameWithEnemiesAbout",
     [](Game& g) {
       Unpause(g);
       EXPECT_TRUE(Hooks().IsTacticalAiEnabled());
       EXPECT_TRUE(Hooks().AnySideNeedsAiEveryFrame());
       g.Frames(5);
       for (const char* hook : {"IsTacticalAiEnabled", "AnySideNeedsAiEveryFrame", "TickTacticalAi"})
         EXPECT_FALSE(AnsweredDefault(hook)) << hook;
       for (ZMonster* a : Raiders()) EXPECT_NE(GroupOfActor(a), nullptr) << a->Name;
     }},

    // A noise made by Hale reaches the AI's sides (no default answered).
    {"ANoiseReachesTheAi",
     [](Game& g) {
       const std::vector<std::string> said = g.Say("dev_noise 30 Hale");
       g.Frames(1);
       EXPECT_EQ(g.RunLog().find("NotifyNoise: the tactical AI is not built yet"), std::string::npos) << Joined(said);
     }},

    // The side table takes a raider out of its group; a copy of the group's
    // behaviour gives him a group of his own again (as when an actor comes
    // back into a sector).
    {"AnActorLeavesAndAdoptsAGroup",
     [](Game& g) {
       const std::vector<ZMonster*> raiders = Raiders();
       ASSERT_FALSE(raiders.empty());
       ZMonster* a = raiders.front();
       const int side = a->SideIndex;
       AiGroup* before = GroupOfActor(a);
       ASSERT_NE(before, nullptr);
       BehInfo* copy = ActorNeighbours().CopyGroupBehInfo(side, a->AssignedToGroup);
       ASSERT_NE(copy, nullptr);
       EXPECT_EQ(copy->m_Type, before->BehType());
       GetMultiPlayerHooks().RemoveFromAiGroup(a);
       EXPECT_EQ(a->AssignedToGroup, -1);
       EXPECT_EQ(FindUnitRecord(before->m_Units, a), nullptr);
       const int type = copy->m_Type;
       const int index = ActorNeighbours().AdoptBehInfo(side, a, copy);
       ASSERT_GE(index, 0);
       EXPECT_EQ(a->AssignedToGroup, index);
       ASSERT_NE(FindAiGroup(side, index), nullptr);
       EXPECT_EQ(FindAiGroup(side, index)->BehType(), type);
       ActorNeighbours().DestroyBehInfo(ActorNeighbours().CopyGroupBehInfo(side, index));
       for (const char* hook :
            {"CopyGroupBehInfo", "RemoveFromAiGroup", "AdoptBehInfo", "DestroyBehInfo", "OnSideRemovedFromAi"})
         EXPECT_FALSE(AnsweredDefault(hook)) << hook;
       g.Frames(2);
     }},

    // Leaving the level frees the AI's tables.
    {"ALevelChangeFreesTheGroups",
     [](Game& g) {
       g.Say("dev_level OUTPOST");
       g.Frames(2);
       for (int side = 0; side < kAiSides; ++side) {
         for (int i = 0; i < AiSide(side)->GroupCount(); ++i) {
           AiGroup* group = FindAiGroup(side, i);
           for (AiUnit* u = group ? group->m_Units : nullptr; u; u = u->m_Next)
             EXPECT_NE(u->Actor(), nullptr) << "side " << side;
         }
       }
       EXPECT_FALSE(AnsweredDefault("FreeTacticalAi"));
     }},
};

SQ_E2E_LINES(AiLines, kAiLines, "--level", "DEMO");

}  // namespace
