/*
 * Records references by id and kind and checks that a later pass turns them into pointers. Add
 * notes an id, the slot to fill, a kind and, for some kinds, an object or a name. Resolve walks
 * the notes in the order they were added, asks PendingLookups according to the kind, writes the
 * slot or carries out an action, and drops the note unless it has to wait. FakeLookups answers
 * from small maps and logs the questions, so a test can check both the result and the place
 * searched.
 */
#include "save/PendingRefs.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// Objects are small ints behind pointers; every lookup notes what it was asked.
struct FakeLookups : PendingLookups {
  // Each map gives an index into storage, and the address of that element serves as the object.
  // With ground[7] = 1, id 7 yields &storage[1]; an id not in the map yields null.
  std::map<int, int> ground, actors, dead, effects, mines;
  std::map<std::pair<int, int>, int> sides;  // (side, gumid)
  std::map<int, int> grenades;
  std::map<std::string, int> team;
  std::map<std::pair<int, int>, int> nodes;  // (id, inner)
  int sideCount = 2;
  std::vector<std::string> asked;
  std::vector<std::pair<int, void*>> teamSlots;
  std::vector<int> updated;
  std::vector<void*> objectData;
  std::vector<std::pair<void*, int>> owners;
  int storage[64] = {};

  void* Obj(const std::map<int, int>& m, int id) {
    auto it = m.find(id);
    return it == m.end() ? nullptr : &storage[it->second];
  }
  // The comma operator logs the question before the map is searched, so a lookup that finds
  // nothing is logged as well.
  void* GroundObject(int id) override { return asked.push_back("ground"), Obj(ground, id); }
  void* CarriedGrenade(int id) override { return asked.push_back("grenade"), Obj(grenades, id); }
  int SideCount() override { return sideCount; }
  void* ActorInSide(int side, int gumid) override {
    asked.push_back("side " + std::to_string(side));
    auto it = sides.find({side, gumid});
    return it == sides.end() ? nullptr : &storage[it->second];
  }
  void* DeadActor(int gumid) override { return asked.push_back("dead"), Obj(dead, gumid); }
  void* Actor(int gumid) override { return asked.push_back("actor"), Obj(actors, gumid); }
  void* EffectItem(int geiid) override { return asked.push_back("effect"), Obj(effects, geiid); }
  void* Mine(int id) override { return asked.push_back("mine"), Obj(mines, id); }
  void* TeamMember(const std::string& name) override {
    asked.push_back("team");
    auto it = team.find(name);
    return it == team.end() ? nullptr : &storage[it->second];
  }
  void SetTeamSlot(int slot, void* actor) override { teamSlots.push_back({slot, actor}); }
  void* Animation(int, const std::string&) override { return asked.push_back("animation"), nullptr; }
  void UpdateAnimation(int gumid) override { updated.push_back(gumid); }
  void SetObjectData(void* item) override { objectData.push_back(item); }
  void* GraphNode(void*, int id, bool inner) override {
    asked.push_back(inner ? "node inner" : "node");
    auto it = nodes.find({id, inner ? 1 : 0});
    return it == nodes.end() ? nullptr : &storage[it->second];
  }
  void SetSectorOwner(void* record, int side) override { owners.push_back({record, side}); }
};

struct KindCase {
  const char* kind;
  int id;
  int expectIndex;  // storage index the slot must hold; -1 null, -2 untouched
  const char* firstAsked;
};

TEST(PendingRefs, EachKindLooksInItsOwnPlace) {
  FakeLookups f;
  f.ground[7] = 1;
  f.grenades[8] = 2;
  f.sides[{1, 30}] = 3;
  f.dead[31] = 4;
  f.actors[32] = 5;
  f.effects[9] = 6;
  f.mines[10] = 7;
  f.nodes[{11, 1}] = 8;
  f.nodes[{12, 0}] = 9;
  // Only its address matters: it marks a slot as not yet written and also serves as the object
  // passed to Add.
  int executor = 0;
  // "Side 1" with 31 asks side 1, finds no pair (1, 31) and takes index 4 from the dead. A side
  // that does not parse, is too large for an int or reaches the count of two goes straight to the
  // dead, where 30 is unknown, hence null. A MonsterGUMID of -1 gives null without a question.
  const KindCase cases[] = {
      {"GroundObjects", 7, 1, "ground"},
      {"GroundObjects", 70, -1, "ground"},
      {"GrenadeID", 8, 2, "grenade"},
      {"Side 1", 30, 3, "side 1"},
      {"Side 1", 31, 4, "side 1"},  // not in the side: the dead list
      {"Side 2", 30, -1, "dead"},   // index = side count: no side list asked
      {"Side -1", 30, -1, "dead"},
      {"Side 1x", 30, -1, "dead"},
      {"Side 99999999999", 30, -1, "dead"},
      {"Monster", 32, 5, "actor"},
      {"MonsterGUMID", 32, 5, "actor"},
      {"MonsterGUMID", -1, -1, ""},
      {"EffItem", 9, 6, "effect"},
      {"MineID", 10, 7, "mine"},
      {"ResultReceiver", 11, 8, "node inner"},
      {"StandartAction", 11, 8, "node inner"},
      {"FailedAction", 11, 8, "node inner"},
      {"FailedSubAction", 12, 9, "node"},
      {"ActionList", 12, 9, "node"},
      {"monster", 32, -2, ""},  // kinds are case-sensitive: untouched
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.id));
    f.asked.clear();
    void* slot = &executor;  // anything not null: the pass must overwrite it
    PendingRefList list;
    list.Add(c.id, &slot, c.kind, &executor);
    list.Resolve(f, false);
    if (c.expectIndex == -2)
      EXPECT_EQ(slot, &executor) << "an unknown kind leaves its slot alone";
    else
      EXPECT_EQ(slot, c.expectIndex < 0 ? nullptr : &f.storage[c.expectIndex]);
    // An empty text means that no lookup may be made at all. Calling front() on an empty vector
    // would be undefined, so the ASSERT comes first.
    if (*c.firstAsked) {
      ASSERT_FALSE(f.asked.empty());
      EXPECT_EQ(f.asked.front(), c.firstAsked);
    } else {
      EXPECT_TRUE(f.asked.empty());
    }
    // A note is dropped even when its kind is unknown or nothing was found.
    EXPECT_TRUE(list.Empty());
  }
}

TEST(PendingRefs, SameActorTwiceAndLaterRecordsResolveInOrder) {
  FakeLookups f;
  f.actors[5] = 3;
  void* a = nullptr;
  void* b = nullptr;
  PendingRefList list;
  list.Add(5, &a, "Monster");
  // The actor is "read" after both references were recorded: the pass runs later.
  list.Add(5, &b, "MonsterGUMID");
  // These notes have no slot. They lead to UpdateAnimation calls in the order added, 6 before 5,
  // and count among the four that Resolve reports.
  list.Add(6, nullptr, "UpdateAnimation");
  list.Add(5, nullptr, "UpdateAnimation");
  EXPECT_EQ(list.Resolve(f, false), 4u);
  EXPECT_EQ(a, &f.storage[3]);
  EXPECT_EQ(a, b);
  EXPECT_EQ(f.updated, (std::vector<int>{6, 5}));
}

TEST(PendingRefs, SectorOwnerWaitsForTheWholeLoad) {
  FakeLookups f;
  f.actors[1] = 1;
  int record = 0;
  void* s1 = nullptr;
  PendingRefList list;
  list.Add(3, nullptr, "SectorOwner", &record);
  list.Add(1, &s1, "Monster");
  list.Resolve(f, true);  // the level's pass
  EXPECT_EQ(s1, &f.storage[1]);
  // With true, Resolve has filled the Monster slot and held back the owner note; the pass with
  // false then uses it up.
  ASSERT_EQ(list.Size(), 1u);
  EXPECT_EQ(list.Refs()[0].kind, "SectorOwner");
  EXPECT_TRUE(f.owners.empty());
  list.Resolve(f, false);  // after the economy
  ASSERT_EQ(f.owners.size(), 1u);
  EXPECT_EQ(f.owners[0], std::make_pair(static_cast<void*>(&record), 3));
  EXPECT_TRUE(list.Empty());
}

TEST(PendingRefs, TeamSlotsAndObjectData) {
  FakeLookups f;
  f.team["Hale"] = 2;
  int item = 0;
  PendingRefList list;
  list.Add(0, nullptr, "TeamMonster", nullptr, "Hale");
  list.Add(1, nullptr, "TeamMonster", nullptr, "Nobody");
  list.Add(0, nullptr, "SetObjectData", &item);
  list.Add(0, nullptr, "SetObjectData", nullptr);  // no item: nothing to link
  list.Resolve(f, false);
  ASSERT_EQ(f.teamSlots.size(), 2u);
  EXPECT_EQ(f.teamSlots[0], std::make_pair(0, static_cast<void*>(&f.storage[2])));
  // A name found nowhere still sets its slot, to null, so slot 1 cannot keep an earlier actor.
  EXPECT_EQ(f.teamSlots[1], std::make_pair(1, static_cast<void*>(nullptr)));
  EXPECT_EQ(f.objectData, (std::vector<void*>{&item}));
}

TEST(PendingRefs, TheLoadScopeEmptiesTheListAtBothEnds) {
  ThePendingRefs().Add(1, nullptr, "Monster");
  try {
    PendingLoadScope scope;
    EXPECT_TRUE(ThePendingRefs().Empty()) << "left-overs of an earlier load are dropped";
    ThePendingRefs().Add(2, nullptr, "Monster");
    // Unwinding destroys scope before the handler runs, so the list is emptied although the load
    // never finished.
    throw std::runtime_error("a load that fails half-way");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(ThePendingRefs().Empty());
}

// A kind yields an index if digits alone follow "Side "; the other forms give -1. The count of
// sides plays no part here: 63 is returned as it is, and the bound is applied in the pass.
TEST(PendingRefs, SideIndexParsing) {
  const std::pair<const char*, int> cases[] = {{"Side 0", 0},   {"Side 63", 63}, {"Side", -1},     {"Side ", -1},
                                               {"Side -2", -1}, {"Side 3 ", -1}, {"Sidekick", -1}, {"Side 2a", -1}};
  for (const auto& [kind, index] : cases) EXPECT_EQ(PendingSideIndex(kind), index) << kind;
}

}  // namespace
