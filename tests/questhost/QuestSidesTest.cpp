// Quest sides and relations: the three layers, the attack hook's events and
// hostility, and the side table rebuilt from them.
#include <string>
#include <vector>

#include "Monster/ActorFakes.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "core/SafeList.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "game/GameModes.h"
#include "quest/QuestGroups.h"
#include "quest/QuestRelations.h"
#include "quest/QuestSides.h"
#include "questhost/QuestHostFixture.h"

namespace questhost {
namespace {

using Lines = std::vector<std::string>;

// Valid sides are 1001 to 1007 and valid relations 0 to 2. Reading an invalid side gives 3, which
// means no relation and cannot itself be stored here. A side's relation to itself stays 0 even
// though setting it reports success, and a value set for one order of a pair is read back for the
// other.
TEST(QuestSideMatrix, SidesAndRelationsOutsideTheirRangesChangeNothing) {
  ResetQuestSides();
  EXPECT_EQ(GetQuestSideRelation(1001, 1007), 2);
  EXPECT_TRUE(SetQuestSideRelation(1004, 1004, 1));
  EXPECT_EQ(GetQuestSideRelation(1004, 1004), 0);
  EXPECT_TRUE(SetQuestSideRelation(1001, 1007, 1));
  EXPECT_EQ(GetQuestSideRelation(1007, 1001), 1);
  for (int bad : {0, 74, 1000, 1008, -1001}) {
    EXPECT_FALSE(SetQuestSideRelation(bad, 1001, 1)) << bad;
    EXPECT_EQ(GetQuestSideRelation(bad, 1001), 3) << bad;
  }
  // 256 is in the list because it would turn into a valid 0 if it were narrowed to a byte before
  // the range check. The line after the loop proves that the old value 2 survived the refused
  // calls.
  for (int r : {-1, 3, 4, 256}) EXPECT_FALSE(SetQuestSideRelation(1001, 1002, r)) << r;
  EXPECT_EQ(GetQuestSideRelation(1001, 1002), 2);
  EXPECT_STREQ(QuestSideName(1007), "Contra");
  EXPECT_EQ(FindQuestSideByName("NPC"), 1003);
  EXPECT_EQ(FindQuestSideByName("npc"), 0);
  // There is no fixture around this test, so it has to put the global matrix back itself.
  ResetQuestSides();
}

// The value is set as 1001 to 1005 and read as 1005 to 1001, so the round trip covers the symmetry
// as well. The reset before the load makes sure the 1 comes from the text.
TEST(QuestSideMatrix, GlobalSidesRoundTripAndRefuseBadBytes) {
  ResetQuestSides();
  SetQuestSideRelation(1001, 1005, 1);
  std::string text;
  {
    TextWriter w(&text);
    SaveGlobalSides(w);
    w.Close();
  }
  ResetQuestSides();
  TextReader r(text.data(), text.size(), false);
  ASSERT_TRUE(LoadGlobalSides(r));
  EXPECT_EQ(GetQuestSideRelation(1005, 1001), 1);
  std::string bad = text;
  // The first relation written as 1 becomes 9, outside 0 to 2. The load must fail and leave the
  // reset matrix alone: the pair still reads 2, its default.
  bad.replace(bad.find(" 1 "), 3, " 9 ");
  ResetQuestSides();
  TextReader rb(bad.data(), bad.size(), false);
  EXPECT_FALSE(LoadGlobalSides(rb));
  EXPECT_EQ(GetQuestSideRelation(1005, 1001), 2);
}

// An actor has no pair with himself: setting one fails and reading it gives 0. Setting 2 and 1
// replaces the entry of 1 and 2, because the order of the two ids does not matter, so two pairs
// remain. The refused 5 and 6 read 3, the answer for a pair that is not there.
TEST(PairRelations, OnePerPairNewestFirstAndReversedByALoad) {
  ClearPairRelations();
  EXPECT_FALSE(SetPairRelation(4, 4, 1));
  EXPECT_EQ(GetPairRelation(4, 4), 0);
  EXPECT_TRUE(SetPairRelation(1, 2, 1));
  EXPECT_TRUE(SetPairRelation(2, 1, 0));
  EXPECT_TRUE(SetPairRelation(3, 1, 2));
  EXPECT_FALSE(SetPairRelation(5, 6, 3));
  EXPECT_EQ(PairRelationCount(), 2);
  EXPECT_EQ(GetPairRelation(1, 2), 0);
  EXPECT_EQ(GetPairRelation(5, 6), 3);
  std::string text;
  {
    TextWriter w(&text);
    SavePairRelations(w);
    w.Close();
  }
  // The newer pair, 3 and 1, is written first. A load puts what it reads at the front again, so
  // the next save has the two the other way round. Nothing may depend on this order surviving a
  // save.
  ASSERT_LT(text.find("GUMID1  3"), text.find("GUMID1  1"));
  TextReader r(text.data(), text.size(), false);
  ASSERT_TRUE(LoadPairRelations(r));
  EXPECT_EQ(GetPairRelation(1, 3), 2);
  std::string again;
  {
    TextWriter w(&again);
    SavePairRelations(w);
    w.Close();
  }
  EXPECT_GT(again.find("GUMID1  3"), again.find("GUMID1  1"));
  // Actor 1 is in both pairs, as first id in one and second in the other, so both must go.
  RemoveActorPairs(1);
  EXPECT_EQ(PairRelationCount(), 0);
}

// Adds an actor world to the quest fixture and points the game's side manager at it, so the
// relation code finds the actors made here.
class Relations : public QuestHostTest {
 protected:
  void SetUp() override {
    QuestHostTest::SetUp();
    gMultiPlayer = &world.mp;
  }
  // Two notions of side meet here: side is the index in the side manager's table, questSide one of
  // 1001 to 1007. Mixing them up compiles, as both are plain ints.
  ZMonster* Make(const char* name, int side, int questSide, int sideType = 1) {
    ZMonster* a = world.Make(name, side);
    a->SetQuestSide(questSide);
    a->m_Identity.SideType = sideType;
    return a;
  }
  actortest::ActorWorld world;
};

// Attitudes are stored by quest side minus 1001, so B's view of side 1003 is entry 2. A has no
// view of 1007, and Relation answers with B's 1 without writing it into A: the entry is still 3,
// unset.
TEST_F(Relations, AnUnsetAttitudeTakesThePartnersAndStaysUnset) {
  ZMonster* a = Make("A", 64, 1003);
  ZMonster* b = Make("B", 64, 1007);
  b->m_Identity.Attitudes[1003 - 1001] = 1;
  EXPECT_EQ(Relation(a, b), 1);
  EXPECT_EQ(a->GetAttitude(1007), 3);
}

// A says 2 and B says 0. The first call still answers with A's old 2 but lowers A's entry to 0, so
// the same question gives 0 the second time. Relation is therefore not a pure query, and calling
// it once more or less can change a result.
TEST_F(Relations, DifferingAttitudesAreReconciled) {
  ZMonster* a = Make("A", 64, 1003);
  ZMonster* b = Make("B", 64, 1007);
  a->m_Identity.Attitudes[1007 - 1001] = 2;
  b->m_Identity.Attitudes[1003 - 1001] = 0;
  EXPECT_EQ(Relation(a, b), 2);
  EXPECT_EQ(a->GetAttitude(1007), 0);
  EXPECT_EQ(Relation(a, b), 0);
}

// The answers come from the layers in turn: the matrix default 2, then the matrix value 1, then
// the pair's 0, which hides the matrix. The pair is set as A to B and asked as B to A.
TEST_F(Relations, PairsComeFirstThenTheMatrix) {
  ZMonster* a = Make("A", 64, 1005);
  ZMonster* b = Make("B", 64, 1006);
  EXPECT_EQ(Relation(a, b), 2);
  SetQuestSideRelation(1005, 1006, 1);
  EXPECT_EQ(Relation(a, b), 1);
  SetActorPairRelation(a->GUMID, b->GUMID, 0);
  EXPECT_EQ(Relation(b, a), 0);
}

// The attitude to the actor's own quest side stays 0 although the call succeeds. Setting 1 towards
// side 1001 also turns a SideType of 2 into 1. Unlike the matrix, this call accepts 3, which makes
// the attitude unset again; 4, side 1008 and a null actor are refused.
TEST_F(Relations, SideRelationsOfActors) {
  ZMonster* a = Make("A", 64, 1003, 2);
  EXPECT_TRUE(SetActorSideRelation(a, 1003, 2));
  EXPECT_EQ(a->GetAttitude(1003), 0);
  EXPECT_TRUE(SetActorSideRelation(a, 1001, 1));
  EXPECT_EQ(a->m_Identity.SideType, 1);
  EXPECT_TRUE(SetActorSideRelation(a, 1001, 3));
  EXPECT_EQ(a->GetAttitude(1001), 3);
  EXPECT_FALSE(SetActorSideRelation(a, 1008, 1));
  EXPECT_FALSE(SetActorSideRelation(a, 1001, 4));
  EXPECT_FALSE(SetActorSideRelation(nullptr, 1001, 1));
}

// The hook takes the victim first and the attacker second. The quests may rely on the order of the
// events: the NPC by name, then his group, then his quest side.
TEST_F(Relations, APlayerHittingADialogueNpcRaisesThreeEventsInOrder) {
  Load("(startup " + EventReporter(1, "NPC attacked Kade") + EventReporter(2, "Quest group attacked 0") +
       EventReporter(3, "Player attacked global side 1003") + ")");
  ZMonster* hale = Make("Hale", 0, 1001);
  const int npcSide = world.mp.AddSide(true);
  ZMonster* kade = Make("Kade", npcSide, 1003, 2);
  kade->SetRoomName("GuardPost");
  NewQuestGroup()->AddMember(kade->GUMID);
  OnAttackQuestHook(kade, hale);
  EXPECT_EQ(Take(), (Lines{"UserFunc 1(\"NPC attacked Kade\") -> 0", "UserFunc 1(\"Quest group attacked 0\") -> 0",
                           "UserFunc 1(\"Player attacked global side 1003\") -> 0"}));
  // The player's attack makes the NPC hostile to the player.
  EXPECT_EQ(kade->GetAttitude(1001), 1);
  // The side table changes within the same call, without a recompute asked for by the test.
  EXPECT_EQ(world.mp.Attitude(kade->SideIndex, hale->SideIndex), 1);
}

// Both actors are on one counted side, so the hit is ignored: no event, no pair and no change of
// attitude. The reporter is loaded to make a wrongly raised event visible. A null on either end is
// ignored in the same way.
TEST_F(Relations, AnAttackInsideOneCountedSideOrWithoutAnActorDoesNothing) {
  Load("(startup " + EventReporter(1, "Player attacked global side 1001") + ")");
  const int s = world.mp.AddSide(true);
  ZMonster* a = Make("A", s, 1001);
  ZMonster* b = Make("B", s, 1001);
  OnAttackQuestHook(b, a);
  OnAttackQuestHook(nullptr, a);
  OnAttackQuestHook(b, nullptr);
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(PairRelationCount(), 0);
  EXPECT_EQ(b->GetAttitude(1001), 0);
}

// C hits A, and B turns hostile to C as well because he shares A's group. Inside the group nothing
// changes: A and B still have no pair, so 3 is read.
TEST_F(Relations, NpcsHittingEachOtherTurnTheirGroupsHostile) {
  const int s = world.mp.AddSide(true);
  ZMonster* a = Make("A", s, 1003);
  ZMonster* b = Make("B", s, 1003);
  ZMonster* c = Make("C", s, 1007);
  // All three are on one side, and an attack inside a counted side is ignored. Clearing the flag
  // lets the hook go on.
  world.mp.Side(s)->m_Counted = false;
  QuestGroup* g = NewQuestGroup();
  g->AddMember(a->GUMID);
  g->AddMember(b->GUMID);
  OnAttackQuestHook(a, c);
  EXPECT_EQ(GetPairRelation(a->GUMID, c->GUMID), 1);
  EXPECT_EQ(GetPairRelation(b->GUMID, c->GUMID), 1);
  EXPECT_EQ(GetPairRelation(a->GUMID, b->GUMID), 3);
}

// The recompute must split one mixed side by relation, and take along what is stored by side
// number: spotter slots and the dead. The new numbers are read back from the actors, since the
// test fixes only that they differ from each other and from side 0.
TEST_F(Relations, ARecomputeSortsSquadRaidersAndKade) {
  world.mp.SetAttitude(0, 0, 0);
  std::vector<ZMonster*> squad, raiders;
  for (const char* n : {"Hale", "Quist"}) squad.push_back(Make(n, 0, 1001));
  // Everyone starts on one counted side: the recompute sorts them out.
  const int mixed = world.mp.AddSide(true);
  for (const char* n : {"Kell", "Moss", "Dunn"}) {
    ZMonster* r = Make(n, mixed, 1007);
    SetActorSideRelation(r, 1001, 1);
    raiders.push_back(r);
  }
  ZMonster* kade = Make("Kade", mixed, 1003, 2);
  // A raider sees Hale; Kell lies dead.
  raiders[1]->m_Perception.SpotterSlots[0] = squad[0];
  squad[0]->m_Perception.SpotterSlots[mixed] = raiders[1];
  // A dead actor is no member of his side but keeps its number. Kell is moved to the dead list by
  // hand and given the old index, so the recompute has to find him there and renumber him with his
  // fellows.
  world.mp.RemoveMember(mixed, raiders[0]);
  world.neighbours.hasDeadList = true;
  world.neighbours.dead.PushBack(raiders[0]);
  raiders[0]->SideIndex = std::uint8_t(mixed);

  RecomputeRelations();
  const int r = raiders[1]->SideIndex, k = kade->SideIndex;
  EXPECT_EQ(squad[0]->SideIndex, 0);
  EXPECT_EQ(raiders[2]->SideIndex, r);
  EXPECT_NE(r, k);
  EXPECT_NE(r, 0);
  EXPECT_EQ(world.mp.Attitude(r, 0), 1);
  // The kind follows the SideType 2 that Kade was made with, and he ends up alone on his side.
  EXPECT_EQ(world.mp.Side(k)->m_Kind, 2);
  EXPECT_EQ(world.mp.Side(k)->MemberCount(), 1);
  EXPECT_EQ(raiders[0]->SideIndex, r);
  // Hale's slot was filled under the old number of the mixed side. It has to move to the raiders'
  // new number, or he would lose sight of Moss.
  EXPECT_EQ(squad[0]->m_Perception.SpotterSlots[r], raiders[1]);
  EXPECT_EQ(raiders[1]->m_Perception.SpotterSlots[0], squad[0]);
  // Answering "Stand aside": Kade's group turns hostile and takes the raiders' kind of side.
  SetActorSideRelation(kade, 1001, 1);
  RecomputeRelations();
  EXPECT_EQ(world.mp.Attitude(kade->SideIndex, 0), 1);
  EXPECT_EQ(kade->m_Identity.SideType, 1);
}

// Twenty actors hostile to one another make 20 * 19 / 2 = 190 pairs. When the sides run out,
// actors have to share one, but the index must stay inside the table and must not be the local
// player's side.
TEST_F(Relations, MoreFactionsThanSidesStillPlaceEveryActor) {
  std::vector<ZMonster*> npcs;
  const int mixed = world.mp.AddSide(true);
  for (int i = 0; i < 20; ++i) npcs.push_back(Make(("Npc" + std::to_string(i)).c_str(), mixed, 1003));
  // Everyone at odds with everyone: each would need a side of his own.
  for (std::size_t i = 0; i < npcs.size(); ++i)
    for (std::size_t j = i + 1; j < npcs.size(); ++j) SetActorPairRelation(npcs[i]->GUMID, npcs[j]->GUMID, 1);
  RecomputeRelations();
  for (ZMonster* a : npcs) {
    ASSERT_LT(int(a->SideIndex), world.mp.SideCount()) << a->Name;
    EXPECT_NE(int(a->SideIndex), world.mp.LocalSideIndex()) << a->Name;
    // The index in the actor and the member list of the side are separate records, so the list is
    // searched to prove that they agree.
    bool member = false;
    for (SafeListIter it(world.mp.Side(a->SideIndex)->m_Members); it.Next();) member |= it.As<WorldObject>() == a;
    EXPECT_TRUE(member) << a->Name;
  }
}

// A round closes one gate and leaves the other open, so neither condition can hide the loss of the
// other. The actor's SideType 2 does not fit the side's kind 1; a recompute that did run would
// show in the kind.
TEST_F(Relations, NothingIsRecomputedInMultiplayerOrWithoutTheManager) {
  const int s = world.mp.AddSide(true);
  ZMonster* a = Make("A", s, 1007, 2);
  for (auto [type, manager] : {std::pair{GameKind::Multiplayer, true}, std::pair{GameKind::Campaign, false}}) {
    SetGameType(type);
    hooks.aiManager = manager;
    RecomputeRelations();
    EXPECT_EQ(a->SideIndex, s);
    EXPECT_EQ(world.mp.Side(s)->m_Kind, 1);
  }
}

}  // namespace
}  // namespace questhost
