// Key places: their boxes, the entering and leaving events of the per-frame
// check, shops and the places' saved states.
#include <cstring>
#include <string>
#include <vector>

#include "Monster/ActorFakes.h"
#include "Monster/actors/ZMonster.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "game/GameModes.h"
#include "quest/KeyPlaces.h"
#include "quest/QuestEvents.h"
#include "questhost/QuestHostFixture.h"

namespace questhost {
namespace {

using Lines = std::vector<std::string>;

// The length passed on leaves out the terminating zero. LoadKeyPlaces gives the number of places
// it added, which is what the tests compare, and puts the given sector on the places it reads.
int ReadPlaces(const char* text, int sector) {
  TextReader r(text, std::strlen(text), false);
  return LoadKeyPlaces(r, sector);
}

class KeyPlacesCheck : public QuestHostTest {
 protected:
  // The places are global, so what an earlier test left is freed before the four are read. The
  // boxes reach Size to both sides of Center: Dock covers x from 23 - 3 = 20 to 26 and Pier from
  // 25 to 31, so x from 25 to 26 lies in both. The movement tests depend on this overlap.
  void SetUp() override {
    QuestHostTest::SetUp();
    gMultiPlayer = &world.mp;
    FreeKeyPlaces();
    ASSERT_EQ(ReadPlaces(R"(Place "Dock" Type Quest Center 23 1.2 -16 Size 3 1 4
Place "Pier" Type Quest Center 28 1.2 -16 Size 3 1 4
Place "Store" Type Shop Point 0 0 Point 4 0 Point 4 2 Point 0 2
Place "Far" Type Quest Center 0 0 0 Size 100 100 100
End)",
                         0),
              4);
    // "Far" is in another sector: it never counts.
    FindKeyPlace("Far")->sector = 1;
    // The program holds one reporter for an event name that a test wants to see, since a raised
    // event without a task leaves no UserFunc line. Reporter 6 is there to stay silent: the box of
    // "Far" covers the positions used below, so its event would show up if the check ignored the
    // sector.
    Load("(startup " + EventReporter(1, "Key place reached Dock") + EventReporter(2, "Key place abandoned Dock") +
         EventReporter(3, "Key place reached Pier") + EventReporter(4, "Key place abandoned Pier") +
         EventReporter(5, "Key place reached Dock by Kade") + EventReporter(6, "Key place reached Far") + ")");
    hale = world.Make("Hale", 0);
  }
  // The places go while the actors of world still exist, because freeing them also resets the
  // place stored in an actor.
  void TearDown() override {
    FreeKeyPlaces();
    QuestHostTest::TearDown();
  }
  // Only the position changes. Nothing is raised until the next CheckKeyPlaces compares it with
  // the boxes.
  void At(ZMonster* a, float x, float y, float z) { a->m_Position = {x, y, z}; }
  actortest::ActorWorld world;
  ZMonster* hale = nullptr;
};

// The corners span x 0 to 4 and z 0 to 2, so the center is (2, 1) and the size takes the whole
// spread, 4 and 2. As Holds measures the size from the center to both sides, the box ends at x = 2
// + 4 = 6, beyond the last corner, and 5.5 is still inside. Height is bounded too: 0.9 is held and
// 1.1 is not.
TEST(KeyPlaceBoxes, FourCornersGiveTheBoxOfTheirSpread) {
  FreeKeyPlaces();
  ASSERT_EQ(ReadPlaces(R"(Place "Yard" Type Other Point 0 0 Point 4 0 Point 4 2 Point 0 2)", 3), 1);
  const KeyPlace* p = FindKeyPlace("Yard");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->id, 0);
  EXPECT_EQ(p->sector, 3);
  EXPECT_FLOAT_EQ(p->center.x, 2);
  EXPECT_FLOAT_EQ(p->center.z, 1);
  EXPECT_FLOAT_EQ(p->size.x, 4);
  EXPECT_FLOAT_EQ(p->size.y, 0.5f);
  EXPECT_FLOAT_EQ(p->size.z, 2);
  EXPECT_TRUE(p->Holds({5.5f, 0.9f, 1}));
  EXPECT_FALSE(p->Holds({2, 1.1f, 1}));
  // Names are compared with their case, so "yard" finds nothing.
  EXPECT_EQ(FindKeyPlace("yard"), nullptr);
  EXPECT_EQ(FindKeyPlaceById(0), p);
  FreeKeyPlaces();
}

// Four kinds of damage, one to a line: an empty name, a type that is no known word, a coordinate
// far out of range, and two corners where four are needed. The count must be 0 and the list must
// stay empty, so no half-read place is left behind.
TEST(KeyPlaceBoxes, DamagedDefinitionsAreRefused) {
  FreeKeyPlaces();
  EXPECT_EQ(ReadPlaces(R"(Place "" Type Quest Center 0 0 0 Size 1 1 1)", 0), 0);
  EXPECT_EQ(ReadPlaces(R"(Place "A" Type 9 Center 0 0 0 Size 1 1 1)", 0), 0);
  EXPECT_EQ(ReadPlaces(R"(Place "A" Type Quest Center 1e30 0 0 Size 1 1 1)", 0), 0);
  EXPECT_EQ(ReadPlaces(R"(Place "A" Type Quest Point 0 0 Point 1 1)", 0), 0);
  EXPECT_TRUE(KeyPlaces().empty());
}

// A visit is the time between entering a box and leaving it. The repeated checks prove that
// standing still raises nothing, and CurPlace shows which place wins while two boxes hold the
// actor.
TEST_F(KeyPlacesCheck, EnteringAndLeavingAreRaisedOncePerVisit) {
  At(hale, 23, 1, -16);
  CheckKeyPlaces();
  EXPECT_EQ(Take(), (Lines{"UserFunc 1(\"Key place reached Dock\") -> 0"}));
  EXPECT_EQ(hale->m_Path.CurPlace, FindKeyPlace("Dock"));
  CheckKeyPlaces();
  EXPECT_TRUE(Take().empty());
  // Into the overlap with the pier: reached once, and the pier is the place.
  At(hale, 26, 1, -16);
  CheckKeyPlaces();
  CheckKeyPlaces();
  EXPECT_EQ(Take(), (Lines{"UserFunc 1(\"Key place reached Pier\") -> 0"}));
  EXPECT_EQ(hale->m_Path.CurPlace, FindKeyPlace("Pier"));
  // Dock ends at x = 26 and still held him there. At 27 only Pier does, so Dock is abandoned one
  // step after Pier was reached, and CurPlace stays on Pier.
  At(hale, 27, 1, -16);
  CheckKeyPlaces();
  EXPECT_EQ(Take(), (Lines{"UserFunc 1(\"Key place abandoned Dock\") -> 0"}));
  EXPECT_EQ(hale->m_Path.CurPlace, FindKeyPlace("Pier"));
  // Outside both boxes the last place is abandoned and CurPlace must become null, not keep
  // pointing at Pier.
  At(hale, 50, 1, -16);
  CheckKeyPlaces();
  EXPECT_EQ(Take(), (Lines{"UserFunc 1(\"Key place abandoned Pier\") -> 0"}));
  EXPECT_EQ(hale->m_Path.CurPlace, nullptr);
}

// An NPC is counted once he has a room name, and his event carries " by" and his own name. The
// raider stands at the same spot without a room name and stays unreported to the end.
TEST_F(KeyPlacesCheck, NpcsCountWithTheirNamesAndOthersNot) {
  const int npcSide = world.mp.AddSide(true);
  ZMonster* kade = world.Make("Kade", npcSide);
  ZMonster* raider = world.Make("Raider", npcSide);
  At(hale, 60, 0, 60);
  At(kade, 23, 1, -16);
  At(raider, 23, 1, -16);
  CheckKeyPlaces();
  EXPECT_TRUE(Take().empty());
  // Nothing but the room name changes between the two checks, so it alone makes him count. The
  // single line also proves that the plain "Key place reached Dock" is not raised for an NPC.
  kade->SetRoomName("GuardPost");
  CheckKeyPlaces();
  EXPECT_EQ(Take(), (Lines{"UserFunc 1(\"Key place reached Dock by Kade\") -> 0"}));
}

// The handler notes the hold count while an event runs. A 0 means the check had already released
// its hold, so a handler may raise events of its own and have them run at once.
TEST_F(KeyPlacesCheck, EventsRunAfterTheCheckAndNotInSkirmish) {
  std::vector<int> holds;
  host.onUserFunc = [&holds](int, ScriptValue*, ScriptValue*) { holds.push_back(QuestEventHolds()); };
  At(hale, 23, 1, -16);
  CheckKeyPlaces();
  EXPECT_EQ(holds, (std::vector<int>{0}));
  At(hale, 60, 0, 60);
  // Hale has left Dock by now, which would raise the abandoned event in a campaign. The trace was
  // not taken before, so the one line found below is the earlier arrival.
  SetGameType(GameKind::Skirmish);
  CheckKeyPlaces();
  EXPECT_TRUE(Take().size() == 1u);  // only the reaching above
}

// The trade opens on entering, not on being inside: the second check adds nothing, while walking
// out and coming back opens it again, which makes two.
TEST_F(KeyPlacesCheck, AShopOpensItsTradeOnceOnReaching) {
  At(hale, 2, 0, 1);
  CheckKeyPlaces();
  CheckKeyPlaces();
  EXPECT_EQ(hooks.trades, (std::vector<std::string>{"Store"}));
  At(hale, 60, 0, 60);
  CheckKeyPlaces();
  At(hale, 2, 0, 1);
  CheckKeyPlaces();
  EXPECT_EQ(hooks.trades.size(), 2u);
}

// The trader is an NPC whose room name is the shop's own name. He is tracked like others who
// count, so CurPlace is set, but the trade screen must stay closed for him and must still open for
// a squad member who enters while he is there.
TEST_F(KeyPlacesCheck, ATraderInTheShopOpensNoTradeButTheSquadStill) {
  const int npcSide = world.mp.AddSide(true);
  ZMonster* trader = world.Make("Marlow", npcSide);
  trader->SetRoomName("Store");
  At(hale, 60, 0, 60);
  At(trader, 2, 0, 1);
  CheckKeyPlaces();
  EXPECT_TRUE(hooks.trades.empty()) << "the trader opened his own shop";
  EXPECT_EQ(trader->m_Path.CurPlace, FindKeyPlace("Store")) << "he still stands in it";
  // The squad's man walks in while the trader is there: the shop opens for him.
  At(hale, 2, 0, 1);
  CheckKeyPlaces();
  EXPECT_EQ(hooks.trades, (std::vector<std::string>{"Store"}));
}

// CurPlace points into the list of places, so it would dangle if freeing the list did not reset
// it. The set behind PlacesOf has to be emptied for the same reason.
TEST_F(KeyPlacesCheck, FreeingThePlacesClearsWhereActorsStand) {
  At(hale, 23, 1, -16);
  CheckKeyPlaces();
  FreeKeyPlaces();
  EXPECT_EQ(hale->m_Path.CurPlace, nullptr);
  EXPECT_TRUE(PlacesOf(hale).empty());
}

TEST_F(KeyPlacesCheck, StatesRoundTripAndUnknownNamesAreSkipped) {
  FindKeyPlace("Dock")->active = 1;
  FindKeyPlace("Dock")->stateText = "watched";
  std::string text;
  {
    TextWriter w(&text);
    SaveKeyPlaceStates(w);
    w.Close();
  }
  // Both values are changed away from what was saved, so the checks below can only pass if the
  // load puts them back.
  FindKeyPlace("Dock")->active = 0;
  FindKeyPlace("Dock")->stateText.clear();
  // A well-formed record of a place that does not exist goes in before the end key. The load must
  // read over its three fields and still succeed.
  text.insert(text.find("END_"), "\"Nowhere\" 1 \"x\"\n");
  TextReader r(text.data(), text.size(), false);
  ASSERT_TRUE(LoadKeyPlaceStates(r));
  EXPECT_EQ(FindKeyPlace("Dock")->active, 1);
  EXPECT_EQ(FindKeyPlace("Dock")->stateText, "watched");
  // This text stops after the active flag, with neither a state text nor an end key, and has to be
  // refused.
  const char* cut = "KeyPlacesStates \"Dock\" 1";
  TextReader rc(cut, std::strlen(cut), false);
  EXPECT_FALSE(LoadKeyPlaceStates(rc));
}

}  // namespace
}  // namespace questhost
