// The computer sides in the running demo: the raiders form a group with a
// plan when they are placed, the AI ticks every frame while enemies are
// about, noises reach it, and the actors' group entries answer.
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "E2eGame.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "ai/AiGroup.h"
#include "ai/Emergency.h"
#include "ai/Plan.h"
#include "ai/TacticalAi.h"
#include "ai/ZoneTree.h"
#include "ai/tasks/AiUnit.h"
#include "app/AiDevCommands.h"
#include "app/GameApplication.h"
#include "app/Hooks.h"
#include "core/SafeList.h"
#include "render/RenderBatch.h"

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

// The lines queued in coloured line-list batches.
int LineBatchCount() {
  int n = 0;
  for (const RenderBatch* b = BatchList(kBatchColoured); b; b = b->next)
    if (b->primType == 2) n += b->vertexCount / 2;
  return n;
}

std::string FileText(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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
         ASSERT_NE(group, nullptr) << a->Name << " has no group (" << a->m_Identity.AssignedToGroup << ")";
         const AiUnit* unit = FindUnitRecord(group->m_Units, a);
         ASSERT_NE(unit, nullptr) << a->Name;
         // The actor's own answer of its role is its unit's.
         EXPECT_EQ(a->m_Perception.GetGroupUnitValue(), unit->m_Role) << a->Name;
         ASSERT_NE(group->m_Plans, nullptr) << a->Name << "'s group has no plan";
         EXPECT_GT(group->m_Plans->m_Type, 0);
         EXPECT_GT(a->m_Identity.Value, 0.0f) << a->Name;
         EXPECT_LE(a->m_Identity.Value, 1.0f) << a->Name;
       }
       EXPECT_FALSE(AnsweredDefault("CreateAiGroup"));
       EXPECT_FALSE(AnsweredDefault("GroupUnitValue"));
       // The player's men are no computer's units.
       ZMonster* hale = Actor("Hale");
       ASSERT_NE(hale, nullptr);
       EXPECT_EQ(hale->m_Perception.GetGroupUnitValue(), -1);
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

    // Hale lobs a grenade at a raider's feet: the computer's units are
    // warned of the point, and one that sees it may run for cover.
    {"AThrownGrenadeWarnsTheComputersUnits",
     [](Game& g) {
       Unpause(g);
       ZMonster* hale = Actor("Hale");
       const std::vector<ZMonster*> raiders = Raiders();
       ASSERT_TRUE(hale && !raiders.empty());
       ZMonster* raider = raiders.front();
       // Away from Sergeant Kade: a grenade near a neutral turns his side
       // and the sides are made anew (the AI's tables with them).
       Vec3 away(0, 0, 1);
       if (ZMonster* kade = Actor("Kade")) {
         const Vec3 d = hale->m_Position - kade->m_Position;
         const float len = std::sqrt(d.x * d.x + d.z * d.z);
         if (len > 0) away = Vec3(d.x / len, 0, d.z / len);
       }
       const Vec3 spot = hale->m_Position + away * 9.0f;
       PutActorAt(raider, Vec3(spot.x, GroundBelow(spot + Vec3(0, 1, 0)), spot.z));
       std::vector<std::string> out = g.Say("dev_give Hale \"Defensive Hand Grenade M61\"");
       ASSERT_TRUE(Has(out, "holds")) << Joined(out);
       out = g.Say("dev_lob Hale " + PointWords(raider->m_Position + Vec3(1, 0, 0)));
       ASSERT_TRUE(Has(out, "throws")) << Joined(out);
       const std::size_t lying = GroundItemsOf("Defensive Hand Grenade M61").size();
       bool warned = false;
       for (int i = 0; i < 30 * 4 && !warned; ++i) {
         g.Frames(1);
         for (const GlobalWarning* w = GlobalWarnings(); w; w = w->m_Next)
           warned = warned || (w->m_Kind == wkDangerPoint && w->m_Side == hale->SideIndex);
       }
       EXPECT_TRUE(warned) << "no danger point was announced; Hale's queue "
                           << (hale->m_Queue.Actions ? KindNumber(hale->m_Queue.Actions->WType) : -1) << " paused "
                           << g.App().m_Pauser.m_HardPause << " grenades " << lying << " -> "
                           << GroundItemsOf("Defensive Hand Grenade M61").size() << " warnings "
                           << (GlobalWarnings() ? GlobalWarnings()->m_Kind : 0);
       EXPECT_FALSE(AnsweredDefault("AddPointWarning"));
       g.Seconds(4);
     }},

    // A blow by hand makes the one struck answer: his emergency plan is the
    // attack chosen on sight (none while the attack choice waits to be built).
    {"ABlowByHandStartsTheVictimsAnswer",
     [](Game& g) {
       const std::vector<ZMonster*> raiders = Raiders();
       ZMonster* hale = Actor("Hale");
       ASSERT_TRUE(hale && !raiders.empty());
       ZMonster* raider = raiders.back();
       PutActorAt(raider, hale->m_Position + Vec3(1.2f, 0, 0));
       hale->m_Perception.SpotterSlots[raider->SideIndex] = raider;
       const std::vector<std::string> out = g.Say(std::string("dev_h2h Hale \"") + raider->Name + "\"");
       ASSERT_TRUE(Has(out, "goes for")) << Joined(out);
       EXPECT_FALSE(AnsweredDefault("StartEmergencyPlan"));
       g.Frames(5);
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
       BehInfo* copy = ActorNeighbours().CopyGroupBehInfo(side, a->m_Identity.AssignedToGroup);
       ASSERT_NE(copy, nullptr);
       EXPECT_EQ(copy->m_Type, before->BehType());
       GetMultiPlayerHooks().RemoveFromAiGroup(a);
       EXPECT_EQ(a->m_Identity.AssignedToGroup, -1);
       EXPECT_EQ(FindUnitRecord(before->m_Units, a), nullptr);
       const int type = copy->m_Type;
       const int index = ActorNeighbours().AdoptBehInfo(side, a, copy);
       ASSERT_GE(index, 0);
       EXPECT_EQ(a->m_Identity.AssignedToGroup, index);
       ASSERT_NE(FindAiGroup(side, index), nullptr);
       EXPECT_EQ(FindAiGroup(side, index)->BehType(), type);
       ActorNeighbours().DestroyBehInfo(ActorNeighbours().CopyGroupBehInfo(side, index));
       for (const char* hook :
            {"CopyGroupBehInfo", "RemoveFromAiGroup", "AdoptBehInfo", "DestroyBehInfo", "OnSideRemovedFromAi"})
         EXPECT_FALSE(AnsweredDefault(hook)) << hook;
       g.Frames(2);
     }},

    // dev_ai shows what each computer actor thinks; dev_report hands a
    // group a report; the AI's section goes to a file and back unchanged.
    {"TheConsoleShowsSavesAndLoadsTheAi",
     [](Game& g) {
       std::vector<std::string> out = g.Say("dev_ai 1");
       ASSERT_TRUE(Has(out, "computer actors")) << Joined(out);
       EXPECT_TRUE(Has(out, "plans [")) << Joined(out);
       const std::vector<ZMonster*> raiders = Raiders();
       ASSERT_FALSE(raiders.empty());
       out = g.Say(std::string("dev_report \"") + raiders.front()->Name + "\" Hale");
       EXPECT_TRUE(Has(out, "hears of Hale")) << Joined(out);
       out = g.Say("dev_aisave aisection.txt");
       ASSERT_TRUE(Has(out, "is in aisection.txt")) << Joined(out);
       out = g.Say("dev_aiload aisection.txt");
       ASSERT_TRUE(Has(out, "groups read")) << Joined(out);
       out = g.Say("dev_aisave aisection2.txt");
       ASSERT_TRUE(Has(out, "is in aisection2.txt")) << Joined(out);
       const std::string first = FileText("aisection.txt"), second = FileText("aisection2.txt");
       EXPECT_FALSE(first.empty());
       EXPECT_EQ(first, second) << "the section changed on its way through the file";
       out = g.Say("dev_aiload aisection.txt stored");
       EXPECT_TRUE(Has(out, "stored sector")) << Joined(out);
       EXPECT_FALSE(Has(out, " 0 groups")) << Joined(out);
       for (ZMonster* r : Raiders()) EXPECT_NE(GroupOfActor(r), nullptr) << r->Name;
       out = g.Say("dev_ai off");
       EXPECT_FALSE(Hooks().IsTacticalAiEnabled());
       g.Say("dev_ai 1");
       EXPECT_TRUE(Hooks().IsTacticalAiEnabled());
       g.Frames(2);
     }},

    // dev_aizones 1 outlines every zone of the tree (four sides and a post
    // each) and each group's zone; dev_ai 1 adds a line to each computer
    // actor's head task; 0 takes them away.
    {"TheZonesAndTaskLinesAreDrawn",
     [](Game& g) {
       const ZoneNode* root = TheTacticalAi().m_ZoneRoot;
       ASSERT_TRUE(root && root->centre) << "DEMO gives the AI no zones";
       // The first four levels of the tree are drawn.
       int zones = 0;
       std::vector<std::pair<const ZoneNode*, int>> open{{root, 0}};
       while (!open.empty()) {
         const auto [z, depth] = open.back();
         open.pop_back();
         zones += z->centre && depth <= 3 ? 1 : 0;
         for (const ZoneNode* c : z->children)
           if (c) open.push_back({c, depth + 1});
       }
       std::vector<std::string> out = g.Say("dev_aizones 1");
       ASSERT_TRUE(Has(out, std::to_string(zones) + " zones shown")) << Joined(out);
       g.Say("dev_ai 0");
       FreeRenderBatches();
       QueueAiDevOverlay();
       // Seven lines a zone: the four sides and the centre's cross and post.
       EXPECT_GE(LineBatchCount(), 7 * zones);
       const int zonesOnly = LineBatchCount();
       FreeRenderBatches();
       out = g.Say("dev_ai 1");
       QueueAiDevOverlay();
       int tasks = 0;
       for (ZMonster* a : Raiders()) {
         AiGroup* group = GroupOfActor(a);
         const AiUnit* unit = group ? FindUnitRecord(group->m_Units, a) : nullptr;
         tasks += unit && unit->m_Tasks ? 1 : 0;
       }
       EXPECT_GE(LineBatchCount(), zonesOnly + (tasks ? 1 : 0)) << Joined(out);
       FreeRenderBatches();
       g.Say("dev_aizones 0");
       g.Say("dev_ai 0");
       QueueAiDevOverlay();
       EXPECT_EQ(LineBatchCount(), 0);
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
