// The computer sides in the strategic map's block of a save: a loaded game
// goes on with the sides' money and counters, their orders (what they have
// done so far, which squads follow them) and squads (place, route, state),
// a chase still finds the player's squad it hunts, and a captured sector
// stays captured; the side files only start a campaign. A damaged section
// is refused with the block, and the sides stay as they stood.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "ThreeSectorWorld.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "quest/QuestSides.h"
#include "strategic/StratMapScreen.h"
#include "strategic/StratSquad.h"
#include "strategic/StrategicSave.h"
#include "strategic/StrategicWorld.h"
#include "strategic/ai/AIManager.h"

namespace {

class AISave : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(strattest::MakeThreeSectorWorld());
    for (auto [name, x, z] : {std::tuple{"Camp", 100, 100}, {"Road", 100, 300}, {"Fort", 400, 100}}) {
      TheStrategicWorld()->FindSectorByName(name)->x = float(x);
      TheStrategicWorld()->FindSectorByName(name)->z = float(z);
    }
    MakeSidesAsTheFilesDo();
  }
  void TearDown() override {
    FreeStratSquads();
    FreeSides();
    ResetOrderCoefs();
    ResetQuestSides();
    FreeStrategicWorld();
    TheStratMapState() = StratMapState{};
  }
  // What a new game (and every load, before its block is read) starts with.
  void MakeSidesAsTheFilesDo() {
    FreeSides();
    const std::string sides =
        "TIME_RND_FIGHT 10 MOVING_COEF 1 SIDE 0 \"P0\" HintStr \"\" SIDE 1 \"G1\" HintStr \"\" SIDE 3 \"R3\" HintStr "
        "\"\" END";
    TextReader s(sides.data(), sides.size(), false);
    ASSERT_TRUE(manager.ReadSides(s));
  }
  static int SectorOf(const char* name) { return TheStrategicWorld()->FindSectorByName(name)->index; }
  static std::string Saved() {
    std::string text;
    TextWriter w(&text);
    SaveStrategicMap(w);
    w.Close();
    return text;
  }

  AIManager manager{AIManager::Empty{}};
};

TEST_F(AISave, TheSidesGoOnWhereTheyStood) {
  // The player's squad on the road, hunted by the raiders; the garrison
  // took the camp and patrols the road.
  StratSquads().push_back(std::make_unique<StratSquad>(100, 280));
  SyncPlayerShadows();
  const int prey = StratSquads()[0]->aiCode;
  AISide& raiders = *SideInSlot(3);
  AISide& garrison = *SideInSlot(1);
  raiders.Money = 123.5f;
  raiders.ProductionCenterID = SectorOf("Fort");
  raiders.nextSquadSize = 9;
  garrison.AddSquad(90, 90, 4);  // gone since: its ID is not handed out again
  garrison.squads.clear();
  AISquad* hunters = raiders.AddSquad(110, 250, 7);
  hunters->morale = 5.5f;
  hunters->fatigue = 42;
  hunters->AttackedByPlayer = true;
  AIOrder* chase = raiders.CreateOrder(otChase, prey, 1.5f, 2.5f);
  ASSERT_NE(chase, nullptr);
  hunters->SetOrder(chase);
  hunters->wayPoints = {{105, 265, false}, {100, 280, true}};  // its route so far
  chase->progress = 1.25f;
  AIOrder* quest = raiders.CreateQuestOrder(otDefend, SectorOf("Fort"), 2, 50, "hold the fort");
  ASSERT_NE(quest, nullptr);
  quest->questLosses = 3;
  AISquad* patrol = garrison.AddSquad(100, 100, 6);
  AIOrder* walk = garrison.CreateOrder(otPatrol, SectorOf("Road"), 0, 0);
  ASSERT_NE(walk, nullptr);
  walk->AddProgress(2);
  patrol->SetOrder(walk);
  patrol->state = sqResting;
  SetSectorOwnerId(*TheStrategicWorld()->FindSectorByName("Camp"), 1);
  SidesRandomInt(100);
  const std::uint32_t stream = SidesRandomState();

  const std::string text = Saved();
  // The load starts from the files' sides and a world read anew.
  FreeStratSquads();
  MakeSidesAsTheFilesDo();
  TheStrategicWorld()->FindSectorByName("Camp")->OwnerSideId = 3;
  SeedSidesRandom(1);
  TextReader r(text.data(), text.size(), false);
  ASSERT_TRUE(LoadStrategicMap(r)) << text;

  EXPECT_EQ(TheStrategicWorld()->FindSectorByName("Camp")->OwnerSideId, 1);
  EXPECT_EQ(SidesRandomState(), stream);
  AISide& r3 = *SideInSlot(3);
  EXPECT_EQ(r3.Money, 123.5f);
  EXPECT_EQ(r3.ProductionCenterID, SectorOf("Fort"));
  EXPECT_EQ(r3.nextSquadSize, 9);
  EXPECT_EQ(r3.Name, "R3");  // from the file
  ASSERT_EQ(r3.squads.size(), 1u);
  AISquad& h = *r3.squads[0];
  EXPECT_EQ(h.side, &r3);
  EXPECT_EQ(h.Code(), 3000);
  EXPECT_EQ(h.strength, 7);
  EXPECT_EQ(h.morale, 5.5f);
  EXPECT_EQ(h.fatigue, 42);
  EXPECT_TRUE(h.AttackedByPlayer);
  ASSERT_EQ(h.wayPoints.size(), 2u);
  EXPECT_TRUE(h.wayPoints[1].flagged);
  EXPECT_EQ(h.wayPoints[1].z, 280);
  // The squad follows the very order of its side's list.
  ASSERT_NE(h.order, nullptr);
  EXPECT_EQ(h.order->side, &r3);
  EXPECT_EQ(h.order->type, otChase);
  EXPECT_EQ(h.order->progress, 1.25f);
  EXPECT_EQ(h.order->assigned, 7);
  EXPECT_EQ(h.order->OuterPriority, 1.5f);
  ASSERT_EQ(h.order->joined.size(), 1u);
  // The chase still finds the player's squad through its shadow.
  ASSERT_NE(h.order->TargetSquad(), nullptr);
  EXPECT_TRUE(h.order->TargetSquad()->shadow);
  EXPECT_EQ(StratSquads()[0]->aiCode, prey);
  bool questKept = false;
  for (const auto& o : r3.orders)
    if (o->quest) questKept = o->questText == "hold the fort" && o->questLosses == 3 && o->type == otDefend;
  EXPECT_TRUE(questKept);
  AISide& g1 = *SideInSlot(1);
  ASSERT_EQ(g1.squads.size(), 1u);
  EXPECT_EQ(g1.squads[0]->ID, 1);
  EXPECT_EQ(g1.squads[0]->state, sqResting);
  EXPECT_EQ(g1.AddSquad(0, 0, 1)->ID, 2);  // new squads take new codes
  ASSERT_NE(g1.squads[1]->order, nullptr);
  EXPECT_EQ(g1.squads[1]->order->KindState(), 2);  // the patrol's readiness
  // The shadow was not made twice.
  SyncPlayerShadows();
  EXPECT_EQ(SideInSlot(0)->squads.size(), 1u);
}

// A code is side x 1000 + ID: a long campaign wraps the IDs below 1000,
// passing over the squads that still stand, and a save carries the counter.
TEST_F(AISave, SquadCodesStayTheirSquadsThroughALongCampaign) {
  AISide& player = *SideInSlot(0);
  AISide& raiders = *SideInSlot(3);
  const AISquad* veteran = raiders.AddSquad(0, 0, 5);  // stands the whole time
  StratSquads().push_back(std::make_unique<StratSquad>(100, 280));
  SyncPlayerShadows();
  const auto oneRound = [&] {
    // The sides of the moment: a load makes them anew.
    AISide& player = *SideInSlot(0);
    AISide& raiders = *SideInSlot(3);
    // A new player squad (a split at an exit) and the old one gone.
    const int old = StratSquads()[0]->aiCode;
    StratSquads().push_back(std::make_unique<StratSquad>(100, 280));
    SyncPlayerShadows();
    ReleasePlayerShadow(old);
    StratSquads().erase(StratSquads().begin());
    SyncPlayerShadows();
    player.Cleanup();
    // A raider squad made and killed.
    AISquad* q = raiders.AddSquad(10, 10, 6);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(FindAISquad(q->Code()), q);
    q->strength = 0;
    raiders.Cleanup();
  };
  for (int round = 0; round < 2500 && !HasFatalFailure(); ++round) {
    oneRound();
    ASSERT_EQ(player.squads.size(), 1u) << "round " << round;
    const AISquad* shadow = FindAISquad(StratSquads()[0]->aiCode);
    ASSERT_NE(shadow, nullptr);
    EXPECT_TRUE(shadow->shadow);
    EXPECT_EQ(FindAISquad(veteran->Code()), veteran);
  }
  EXPECT_LT(raiders.LastSquadID, AISide::kSquadIdSpace);

  // Saved mid-wrap and loaded: the codes still name their squads and new
  // squads keep clear of them.
  const int veteranCode = veteran->Code();
  const int shadowCode = StratSquads()[0]->aiCode;
  const std::string text = Saved();
  MakeSidesAsTheFilesDo();
  TextReader r(text.data(), text.size(), false);
  ASSERT_TRUE(LoadStrategicMap(r)) << text;
  ASSERT_NE(FindAISquad(veteranCode), nullptr);
  EXPECT_EQ(FindAISquad(veteranCode)->strength, 5);
  ASSERT_NE(FindAISquad(shadowCode), nullptr);
  EXPECT_TRUE(FindAISquad(shadowCode)->shadow);
  SyncPlayerShadows();
  EXPECT_EQ(SideInSlot(0)->squads.size(), 1u);
  for (int round = 0; round < 1200 && !HasFatalFailure(); ++round) oneRound();
  EXPECT_EQ(FindAISquad(veteranCode)->strength, 5);
  EXPECT_EQ(SideInSlot(0)->squads.size(), 1u);
}

// Every ID standing: no squad is made rather than one under a taken code.
TEST_F(AISave, ASideWithEveryIdStandingMakesNoSquad) {
  AISide& raiders = *SideInSlot(3);
  for (int i = 0; i < AISide::kSquadIdSpace; ++i) ASSERT_NE(raiders.AddSquad(0, 0, 1), nullptr);
  EXPECT_EQ(raiders.AddSquad(0, 0, 1), nullptr);
  raiders.squads.back()->strength = 0;  // the oldest, ID 0, dies
  raiders.Cleanup();
  ASSERT_NE(raiders.AddSquad(0, 0, 1), nullptr);
  EXPECT_EQ(raiders.squads.front()->ID, 0);
}

TEST_F(AISave, ADamagedSectionIsRefusedWithTheBlock) {
  AISquad* q = SideInSlot(3)->AddSquad(110, 250, 7);
  q->SetOrder(SideInSlot(3)->CreateOrder(otPatrol, SectorOf("Road"), 0, 0));
  const std::string good = Saved();
  struct Case {
    const char* what;
    std::string from, to;
  };
  const Case cases[] = {
      {"cut short", "EndAISides", ""},
      {"a slot outside the table", "Side  3", "Side  4"},
      {"two sides in one slot", "Side  3", "Side  1"},
      {"a squad count beyond the data", "Squads  1", "Squads  2"},
      {"an order type without orders", "Order  4", "Order  5"},
      {"an order on no sector slot", "Order  4 1", "Order  4 100"},
      {"a squad following an order not on the list", "Order  0", "Order  3"},
      {"a squad ID beyond the codes", "Squad  0", "Squad  1000"},
      {"a shadow on a computer side", "Flags  0 0 0", "Flags  0 0 1"},
      {"an infinite place", "Place  110", "Place  inf"},
      {"a squad state out of range", "State  2", "State  9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = good;
    const std::size_t at = text.find(c.from);
    ASSERT_NE(at, std::string::npos) << good;
    text.replace(at, c.from.size(), c.to);
    SideInSlot(3)->squads[0]->pos = {1, 2};  // moved on since
    TextReader r(text.data(), text.size(), false);
    EXPECT_FALSE(LoadStrategicMap(r));
    ASSERT_EQ(SideInSlot(3)->squads.size(), 1u);
    EXPECT_EQ(SideInSlot(3)->squads[0]->pos.x, 1);
    EXPECT_EQ(SideInSlot(3)->squads[0]->order, SideInSlot(3)->orders[0].get());
  }
  // A side the data no longer makes is left out; the rest is read.
  FreeSides();
  const std::string sides = "TIME_RND_FIGHT 10 MOVING_COEF 1 SIDE 0 \"P0\" HintStr \"\" END";
  TextReader s(sides.data(), sides.size(), false);
  ASSERT_TRUE(manager.ReadSides(s));
  TextReader r(good.data(), good.size(), false);
  EXPECT_TRUE(LoadStrategicMap(r));
  EXPECT_EQ(SideInSlot(3), nullptr);
}

// A sector's owner comes back as it stood, the player's side and nobody
// apart; a block written before the player's side could hold sectors reads
// its "Owner 0" as nobody's; a slot without a side is nobody's.
TEST_F(AISave, SectorOwnersComeBackWithThePlayersHoldApartFromNobodys) {
  struct Case {
    const char* sector;
    int owner;
  };
  const Case held[] = {{"Camp", 0}, {"Road", kNoSectorOwner}, {"Fort", 3}};
  for (const Case& c : held) TheStrategicWorld()->FindSectorByName(c.sector)->OwnerSideId = c.owner;
  const std::string text = Saved();
  auto load = [&](std::string block) {
    for (const Case& c : held) TheStrategicWorld()->FindSectorByName(c.sector)->OwnerSideId = 1;
    TextReader r(block.data(), block.size(), false);
    return LoadStrategicMap(r);
  };
  auto owner = [](const char* name) { return TheStrategicWorld()->FindSectorByName(name)->OwnerSideId; };
  ASSERT_TRUE(load(text)) << text;
  for (const Case& c : held) EXPECT_EQ(owner(c.sector), c.owner) << c.sector;

  struct Edit {
    const char* what;
    std::vector<std::pair<std::string, std::string>> edits;
    int camp, road, fort;
  };
  const Edit edits[] = {
      {"written before: 0 was nobody",
       {{"OwnerSlot  0", "Owner  0"}, {"OwnerSlot  -1", "Owner  0"}, {"OwnerSlot  3", "Owner  3"}},
       kNoSectorOwner,
       kNoSectorOwner,
       3},
      {"a slot without a side", {{"OwnerSlot  3", "OwnerSlot  2"}}, 0, kNoSectorOwner, kNoSectorOwner},
      {"a slot beyond the table", {{"OwnerSlot  3", "OwnerSlot  77"}}, 0, kNoSectorOwner, kNoSectorOwner},
  };
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.what);
    std::string block = text;
    for (const auto& [from, to] : e.edits) {
      const std::size_t at = block.find(from);
      ASSERT_NE(at, std::string::npos) << from << "\n" << text;
      block.replace(at, from.size(), to);
    }
    ASSERT_TRUE(load(block)) << block;
    EXPECT_EQ(owner("Camp"), e.camp);
    EXPECT_EQ(owner("Road"), e.road);
    EXPECT_EQ(owner("Fort"), e.fort);
  }
  // A sector without its owner key refuses the block: the owners stay.
  std::string bad = text;
  bad.replace(bad.find("OwnerSlot  3"), 12, "Slot  3");
  EXPECT_FALSE(load(bad));
  EXPECT_EQ(owner("Fort"), 1);
}

// An encounter the raiders started with a squad standing in a sector comes
// back with the save: the squad is not attacked again by the same squad on
// the first step after the load. A damaged record refuses the section.
TEST_F(AISave, AnEncounterUnderWayComesBack) {
  StratSquads().push_back(std::make_unique<StratSquad>(100, 300));
  StratSquad& player = *StratSquads().back();
  player.sector = SectorOf("Road");
  player.state = ssInSector;
  SyncPlayerShadows();
  AISquad* raiders = SideInSlot(3)->AddSquad(100, 300, 7);
  const SquadEncounter held{raiders->Code(), player.ID, SectorOf("Road")};
  SquadEncounters().push_back(held);
  const std::string text = Saved();
  SquadEncounters().clear();
  {
    TextReader r(text.data(), text.size(), false);
    ASSERT_TRUE(LoadStrategicMap(r)) << text;
  }
  ASSERT_EQ(SquadEncounters().size(), 1u);
  EXPECT_TRUE(InSquadEncounter(held.attacker, held.playerSquad));
  struct Case {
    const char* what;
    std::string from, to;
  };
  const Case cases[] = {
      {"more records than the data holds", "Encounters  1", "Encounters  2"},
      {"a player's squad beyond the slots", "Encounters  1 3000 0", "Encounters  1 3000 12"},
      {"the player's side as the attacker", "Encounters  1 3000", "Encounters  1 7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string block = text;
    const std::size_t at = block.find(c.from);
    ASSERT_NE(at, std::string::npos) << text;
    block.replace(at, c.from.size(), c.to);
    SquadEncounters().clear();
    TextReader r(block.data(), block.size(), false);
    EXPECT_FALSE(LoadStrategicMap(r));
    EXPECT_TRUE(SquadEncounters().empty());
  }
}

}  // namespace
