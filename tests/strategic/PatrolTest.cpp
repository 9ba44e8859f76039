// Computer squads as patrols of the loaded level: the soldier kinds of a
// squad (commander, medic, snipers and grenadiers as the quality allows),
// the side's actor file in a patrol file, the portrait set, the actors a
// squad brings in, and the squad links that carry deaths and fights back
// to the strategic squad.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Monster/ActorFakes.h"
#include "Monster/actors/ActorHooks.h"
#include "core/Random.h"
#include "core/Scrambler.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "quest/QuestGroups.h"
#include "quest/QuestSides.h"
#include "quest/QuestState.h"
#include "strategic/StrategicWorld.h"
#include "strategic/ai/AIManager.h"
#include "strategic/ai/FacePortraits.h"
#include "strategic/ai/Patrols.h"
#include "strategic/ai/SquadLinks.h"
#include "support/TestSupport.h"
#include "ui/FacePictures.h"

namespace {

// Draws handed out in order (the last repeats).
std::function<float()> Draws(std::vector<float> v) {
  auto at = std::make_shared<std::size_t>(0);
  return [v, at] {
    const float f = v[std::min(*at, v.size() - 1)];
    ++*at;
    return f;
  };
}

std::string Kinds(const PatrolDescription& d) {
  std::string s;
  for (const PatrolMember& m : d.members) s += "FSGMC"[m.kind];
  return s;
}

TEST(PatrolComposition, KindsFollowTheSizeAndTheDrawnQuality) {
  struct Case {
    int count, level;
    std::vector<float> draws;  // quality, sniper draw, grenadier draws...
    const char* kinds;
  };
  const Case cases[] = {
      {6, 2, {0.0f, 0.0f, 0.0f}, "SGFFFF"},     // q 0.8: one sniper, then 0.6 > 0.5: a grenadier
      {6, 2, {0.0f, 1.0f, 1.0f}, "GGFFFF"},     // no sniper; at 0.8 grenadiers come whatever the draw
      {6, 1, {0.0f, 0.0f, 1.0f}, "FFFFFF"},     // q 0.6 held back by a high grenadier draw
      {7, 2, {0.0f, 0.0f, 0.0f}, "CSGFFFF"},    // a commander first from seven
      {8, 2, {0.0f, 0.0f, 0.0f}, "CMGGFFFF"},   // and a medic second from eight; q 0.75 takes no sniper
      {8, 2, {0.99f, 0.0f, 0.0f}, "CMSGFFFF"},  // q 0.948: a sniper
      {5, 2, {0.0f, 0.0f, 0.0f}, "GFFFF"},      // five: no sniper, one grenadier at most
      {6, 0, {1.0f, 0.0f, 0.0f}, "GFFFFF"},     // q 0.6: no sniper, a grenadier at a low draw
      {6, 0, {0.0f, 0.0f, 0.0f}, "FFFFFF"},     // q 0.4 never beats 0.5
      {6, 7, {1.0f, 0.0f, 0.0f}, "FFFFFF"},     // an unknown level is 0.1
      {0, 2, {0.0f}, ""},
      {-3, 2, {0.0f}, ""},
  };
  for (const Case& c : cases) {
    const PatrolDescription d = ComposePatrol(c.count, c.level, Draws(c.draws));
    EXPECT_EQ(Kinds(d), c.kinds) << c.count << " at level " << c.level << ", first draw " << c.draws[0];
    for (const PatrolMember& m : d.members) EXPECT_EQ(m.portrait, -1);
  }
}

TEST(PatrolComposition, ALowPatrolNeverHasSnipersOverManySeeds) {
  for (std::uint32_t seed = 1; seed <= 1000; ++seed) {
    SeededRandomScope scope(seed);
    const PatrolDescription d = ComposePatrol(11, 0, [] { return RandomFloat(); });
    EXPECT_EQ(std::count_if(d.members.begin(), d.members.end(), [](auto& m) { return m.kind == pkSniper; }), 0)
        << "seed " << seed;
    EXPECT_EQ(d.members[0].kind, pkCommander);
    EXPECT_EQ(d.members[1].kind, pkMedic);
  }
}

TEST(PatrolFile, TheSidesPairNamesTheActorFile) {
  struct Case {
    const char* text;
    int questSide;
    const char* file;
  };
  const Case cases[] = {
      {"StartActorNames \"Contra\" ActorFile \"b.act\" \"NDF\" ActorFile \"n.act\" EndActorNames HP 5", 1005, "n.act"},
      {"StartActorNames \"Contra\" ActorFile \"b.act\" \"NDF\" ActorFile \"n.act\" EndActorNames HP 5", 1007, "b.act"},
      // No pair of the side: the first.
      {"StartActorNames \"NDF\" ActorFile \"n.act\" \"Contra\" ActorFile \"b.act\" EndActorNames", 1006, "n.act"},
      {"StartActorNames \"Contra\" ActorFile \"b.act\" OR \"b.act\" EndActorNames", 1007, "b.act"},
      {"HP 5 Inventory 0", 1007, ""},
      {"StartActorNames EndActorNames HP 5", 1007, ""},
      {"StartActorNames \"Contra\" ActorFile", 1007, ""},  // cut short
  };
  for (const Case& c : cases) {
    const std::string text = c.text;
    TextReader r(text.data(), text.size(), false);
    EXPECT_EQ(ReadPatrolActorFile(r, c.questSide), c.file) << c.text;
  }
  // The reader stands after the names: the skills follow.
  const std::string text = "StartActorNames \"NDF\" ActorFile \"n.act\" EndActorNames HP 5";
  TextReader r(text.data(), text.size(), false);
  ReadPatrolActorFile(r, 1005);
  EXPECT_TRUE(r.IsKeyword("HP", true));
}

TEST(PatrolFile, APortraitSetReadsItsModels) {
  struct Case {
    const char* text;
    bool ok;
    std::vector<std::string> models;
  };
  const Case cases[] = {
      {"Count 2 Model \"Recruit\" Model \"Veteran\" END", true, {"Recruit", "Veteran"}},
      {"Count 0 END", true, {}},
      {"Count 3 Model \"Recruit\" END", false, {"Recruit"}},
      {"Count -1", false, {}},
      {"Count 99999999", false, {}},
      {"Count 2 Model \"..\\x\" Model \"Veteran\" END", true, {"Veteran"}},
  };
  for (const Case& c : cases) {
    const std::string text = c.text;
    TextReader r(text.data(), text.size(), false);
    FacePortraitSet set;
    EXPECT_EQ(set.Read(r, false), c.ok) << c.text;
    std::vector<std::string> got;
    for (const auto& e : set.entries) got.push_back(e.model);
    EXPECT_EQ(got, c.models) << c.text;
  }
  const std::string text = "Count 2 Model \"Recruit\" Model \"Veteran\" END";
  TextReader r(text.data(), text.size(), false);
  FacePortraitSet set;
  set.Read(r, false);
  EXPECT_EQ(set.FindByModel("veteran"), 1);
  EXPECT_EQ(set.FindByModel("Nobody"), -1);
}

// Squads of the raiders (slot 3) in a sector, with actors from the fakes.
class Patrols : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetQuestSides();
    FreeQuestGroups();
    FreeSquadLinks();
    CreateStrategicWorld();
    TheStrategicWorld()->Clear();
    const std::string world =
        "PointMapBMP \"\" PathWeightsGraph \"\" Town Name \"T\" Sector Name \"Field\" Visible 1 "
        "Sector Name \"Camp\" Visible 1";
    TextReader w(world.data(), world.size(), false);
    ASSERT_TRUE(TheStrategicWorld()->ReadWorld(w));
    const std::string sides =
        "TIME_RND_FIGHT 10 MOVING_COEF 1 SIDE 0 \"Player\" HintStr \"\" "
        "SIDE 3 \"Contra\" HintStr \"\" END";
    TextReader s(sides.data(), sides.size(), false);
    manager.ReadSides(s);
  }
  void TearDown() override {
    FreeSquadLinks();
    FreeQuestGroups();
    FreeFacePortraits();
    FreeSides();
    FreeStrategicWorld();
    ResetQuestSides();
    TheQuestFlags().CombatSquadID = 0;
  }
  static void WriteDataFile(std::string path, std::string text) {
    ScrambleBytes(text.data(), text.size(), kDataFileScrambleState);
    std::replace(path.begin(), path.end(), '\\', '/');
    sqtest::WriteFile(path, text);
  }
  AISide& Raiders() { return *SideInSlot(3); }
  ZMonster* Actor(int gumid) {
    ZMonster* a = actors.Make("Raider", 1);
    a->GUMID = gumid;
    return a;
  }

  actortest::ActorWorld actors;
  AIManager manager{AIManager::Empty{}};
};

TEST_F(Patrols, ASquadsDeathsReachItsStrategicSquad) {
  AISquad* squad = Raiders().AddSquad(0, 0, 3);
  AISquad* other = Raiders().AddSquad(0, 0, 2);
  ZMonster* a = Actor(901);
  ZMonster* b = Actor(902);
  ZMonster* c = Actor(903);
  SquadLink::Register(3, squad->ID, a);
  SquadLink::Register(3, squad->ID, b);
  SquadLink::Register(3, other->ID, c);
  // Two squads of one side in one sector share a quest group.
  ASSERT_EQ(SquadLinks().size(), 2u);
  EXPECT_EQ(SquadLinks()[0]->QuestGroupID, SquadLinks()[1]->QuestGroupID);
  EXPECT_TRUE(FindQuestGroup(SquadLinks()[0]->QuestGroupID)->HasMember(903));
  EXPECT_EQ(FindSquadLinkByActor(b), FindSquadLink(3, squad->ID));

  // A death costs the squad one; an actor leaving alive costs nothing.
  SquadLink::OnSquadDestroyed(a, true);
  EXPECT_EQ(squad->strength, 2);
  SquadLink::OnSquadDestroyed(b, false);
  EXPECT_EQ(squad->strength, 2);
  EXPECT_EQ(FindSquadLink(3, squad->ID), nullptr);  // its last actor went
  // An actor of no link changes nothing.
  SquadLink::OnSquadDestroyed(a, true);
  EXPECT_EQ(squad->strength, 2);
  // The squad gone from the map: the link still forgets its actor.
  Raiders().squads.clear();
  SquadLink::OnSquadDestroyed(c, true);
  EXPECT_TRUE(SquadLinks().empty());
}

TEST_F(Patrols, AScriptFindsASquadsQuestGroupByItsId) {
  // Another side's squad gets a group of its own; the id alone finds it.
  SquadLink::Register(3, 4, Actor(931));
  SquadLink::Register(1, 5, Actor(932));
  const int group4 = FindSquadLink(3, 4)->QuestGroupID;
  const int group5 = FindSquadLink(1, 5)->QuestGroupID;
  ASSERT_GE(group4, 0);
  ASSERT_NE(group4, group5);
  struct Case {
    int squad;
    int group;
  };
  const Case cases[] = {{4, group4}, {5, group5}, {6, -1}, {-1, -1}};
  for (const Case& c : cases) EXPECT_EQ(SquadQuestGroup(c.squad), c.group) << c.squad;
  // The link gone (its last actor fell), the group is no longer found.
  RemoveSquadLink(FindSquadLink(1, 5));
  EXPECT_EQ(SquadQuestGroup(5), -1);
}

TEST_F(Patrols, AFightWithALinkMarksItsSquadOnce) {
  AISquad* squad = Raiders().AddSquad(0, 0, 4);
  AISquad* shadow = SideInSlot(0)->AddSquad(0, 0, 2);
  shadow->shadow = true;
  ZMonster* a = Actor(911);
  a->SetQuestSide(1007);
  SquadLink::Register(3, squad->ID, a);
  SquadLink& link = *FindSquadLinkByActor(a);
  SquadLink::OnCombatStarted(link);
  EXPECT_TRUE(link.CombatMode);
  EXPECT_EQ(TheQuestFlags().CombatSquadID, squad->ID);
  EXPECT_EQ(squad->state, sqCombat);
  EXPECT_TRUE(squad->AttackedByPlayer);
  EXPECT_EQ(shadow->state, sqCombat);
  // Once per link.
  TheQuestFlags().CombatSquadID = -5;
  squad->state = sqNormal;
  SquadLink::OnCombatStarted(link);
  EXPECT_EQ(TheQuestFlags().CombatSquadID, -5);
  EXPECT_EQ(squad->state, sqNormal);
}

TEST_F(Patrols, LinksComeBackFromTheLevelSection) {
  SquadLink::Register(3, 4, Actor(921));
  SquadLink::Register(3, 4, Actor(922));
  SquadLink::Register(1, 0, Actor(923));
  SquadLinks().back()->CombatMode = true;
  std::string text;
  TextWriter w(&text);
  SaveSquadLinks(w);
  w.WriteKey("AISection");
  w.Close();
  struct Saved {
    int side, squad, group;
    bool combat;
    std::vector<int> members;
  };
  std::vector<Saved> before;
  for (const auto& l : SquadLinks())
    before.push_back({l->SideID, l->SquadID, l->QuestGroupID, l->CombatMode, l->members});
  FreeSquadLinks();
  TextReader r(text.data(), text.size(), false);
  ASSERT_TRUE(LoadSquadLinks(r));
  EXPECT_TRUE(r.IsKeyword("AISection", true));
  ASSERT_EQ(SquadLinks().size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    const SquadLink& l = *SquadLinks()[i];
    EXPECT_EQ(l.SideID, before[i].side);
    EXPECT_EQ(l.SquadID, before[i].squad);
    EXPECT_EQ(l.QuestGroupID, before[i].group);
    EXPECT_EQ(l.CombatMode, before[i].combat);
    EXPECT_EQ(l.members, before[i].members);
  }
}

TEST_F(Patrols, ADamagedLinkIsRefusedWhole) {
  struct Case {
    const char* text;
    bool ok;
    std::size_t links;
  };
  const Case cases[] = {
      {"AISection", true, 0},
      {"SideID 3 SquadID 1 QuestGroupID 2 SectorID 0 CombatMode 0 GUMID 5 AISection", true, 1},
      {"SideID 0 SquadID 1 QuestGroupID 2 SectorID 0 CombatMode 0 GUMID 5", false, 0},  // the player's side
      {"SideID 4 SquadID 1 QuestGroupID 2 SectorID 0 CombatMode 0", false, 0},
      {"SideID 3 SquadID -2 QuestGroupID 2 SectorID 0 CombatMode 0", false, 0},
      {"SideID 3 SquadID 1 QuestGroupID 2 SectorID 0 CombatMode 0 SideID 2 SquadID 1 SectorID 0", false, 1},
      {"SideID 3 SquadID", false, 0},
  };
  for (const Case& c : cases) {
    SquadLink::Register(2, 9, nullptr);  // what stood before goes
    const std::string text = c.text;
    TextReader r(text.data(), text.size(), false);
    EXPECT_EQ(LoadSquadLinks(r), c.ok) << c.text;
    EXPECT_EQ(SquadLinks().size(), c.links) << c.text;
    EXPECT_EQ(FindSquadLink(2, 9), nullptr) << c.text;
  }
}

TEST_F(Patrols, ASquadComesInAsLinkedSoldiersOfItsSide) {
  const char* const kNames =
      "StartActorNames \"NDF\" ActorFile \"soldier.act\" "
      "\"Contra\" ActorFile \"soldier.act\" EndActorNames\n";
  for (int kind = 0; kind < kPatrolKinds; ++kind)
    WriteDataFile(PatrolInventoryFile(kind), std::string(kNames) + "HP 60 EN 70 SHT 40\nInventory 0\nEndOfInventory\n");
  // The sniper's file lacks the names: no sniper comes.
  WriteDataFile(PatrolInventoryFile(pkSniper), "HP 60 Inventory 0 EndOfInventory");
  WriteDataFile("Ini\\ActorsBase.ini", "Count 2 Model \"Recruit\" Model \"Veteran\" END");
  AISquad* squad = Raiders().AddSquad(0, 0, 8);
  const int before = gMultiPlayer->SideCount();
  PatrolDescription d = ComposePatrol(8, 2, Draws({0.99f, 0.0f, 0.0f}));
  ASSERT_EQ(Kinds(d), "CMSGFFFF");
  const std::vector<ZMonster*> made = PatrolGenerator(d, 3, squad->ID, nullptr, false, 6, &Raiders());
  ASSERT_EQ(made.size(), 7u);
  EXPECT_GE(gMultiPlayer->SideCount(), std::max(before, 2));
  EXPECT_STREQ(made[0]->Name, "Commander");
  EXPECT_STREQ(made[1]->Name, "Medic");
  EXPECT_STREQ(made[2]->Name, "Grenadier");
  for (ZMonster* a : made) {
    actors.actors.push_back(a);
    EXPECT_EQ(a->SideIndex, 1);
    EXPECT_EQ(a->m_Identity.QuestSide, 1007);
    EXPECT_EQ(a->m_Identity.AssignedToGroup, 4);
    EXPECT_EQ(FindSquadLinkByActor(a), FindSquadLink(3, squad->ID));
    const ActorFace& face = a->m_Identity.Face;
    EXPECT_TRUE(face.SavedName == "Recruit" || face.SavedName == "Veteran") << face.SavedName;
    EXPECT_EQ(face.Face, face.SavedName);
    EXPECT_EQ(FacePicture(face, FaceKind::Large), nullptr);
  }
  // Each soldier keeps the portrait drawn for him.
  for (const PatrolMember& m : d.members) EXPECT_TRUE(m.portrait == 0 || m.portrait == 1);
  EXPECT_EQ(FindSquadLink(3, squad->ID)->members.size(), 7u);
  EXPECT_EQ(actors.neighbours.groupBehaviour, (std::vector<int>{6, 2}));
}

TEST_F(Patrols, AnEmptyPortraitSetPicksNone) {
  WriteDataFile(PatrolInventoryFile(pkFighter),
                "StartActorNames \"Contra\" ActorFile \"soldier.act\" EndActorNames HP 60 Inventory 0 EndOfInventory");
  WriteDataFile("Ini\\ActorsBase.ini", "Count 0 END");
  PatrolDescription d = ComposePatrol(2, 2, Draws({0.0f}));
  const std::vector<ZMonster*> made = PatrolGenerator(d, 3, -1, nullptr, false, 6, &Raiders());
  ASSERT_EQ(made.size(), 2u);
  for (ZMonster* a : made) {
    actors.actors.push_back(a);
    EXPECT_EQ(FacePicture(a->m_Identity.Face, FaceKind::Face), nullptr);
  }
  EXPECT_EQ(d.members[0].portrait, -1);
  // Without a squad no link is made.
  EXPECT_TRUE(SquadLinks().empty());
}

}  // namespace
