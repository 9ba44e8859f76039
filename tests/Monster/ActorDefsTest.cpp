/*
 * Reads actor definitions from text and checks the actors that come out: skills, portraits,
 * inventory, death event and room. Load reads one definition and Group a whole group; both hand
 * the actors to the world, which deletes them at the end. Items lists what an actor carries, by
 * name, and most inventory checks compare that list. Game level and random seed influence the
 * result, so the tests that depend on them set them before loading.
 */
#include "Monster/actors/ActorDefs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "Monster/ActorFakes.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "core/Scrambler.h"
#include "core/TextReader.h"
#include "items/Item.h"
#include "items/ItemTables.h"
#include "render/Texture.h"
#include "support/TestSupport.h"
#include "ui/FacePictures.h"

namespace {

using actortest::AsFakeSet;

// The path a cached picture was made from (the cache keys it upper-cased).
using actortest::PicturePath;

// Runs in the actors' own temporary folder.
class DefsTest : public ::testing::Test {
 protected:
  // A refused definition gives null. That is passed back to the caller but kept out of the world's
  // list, whose entries are used without a check when the world is torn down.
  ZMonster* Load(const std::string& text, bool defer = false) {
    TextReader r(text.data(), text.size(), false);
    ZMonster* a = LoadActorDef(r, 0, defer, 0);
    if (a) world.actors.push_back(a);
    return a;
  }
  std::vector<ZMonster*> Group(const std::string& text, int side = 0) {
    TextReader r(text.data(), text.size(), false);
    auto list = LoadActorGroup(side, r, nullptr);
    world.actors.insert(world.actors.end(), list.begin(), list.end());
    return list;
  }
  // The walk takes a plain function and a data pointer, so the lambda captures nothing and gets
  // the list through the pointer. Names come in the order of the walk, which the tests compare as
  // well.
  std::vector<std::string> Items(ZMonster* a) {
    std::vector<std::string> names;
    world.neighbours.ForEachSetItem(
        a->Inventory, [](Item* i, void* d) { static_cast<std::vector<std::string>*>(d)->push_back(i->This->Name); },
        &names);
    return names;
  }
  actortest::ActorWorld world;
};

TEST_F(DefsTest, ASingleDefinition) {
  // Has to be set before loading: AddForLevel 5 at level 2 adds 10, which turns the SHT of 40 into
  // the 50 checked below.
  world.neighbours.gameLevel = 2;
  ZMonster* a = Load(R"(
    Position 10 0 5  Target 10 0 15
    ActorFile "soldier.act" OR "soldier.act"
    Name "Hale"
    Face "Hale"
    HP RND 80 100  EN 120  STR 60  AGT 70 SHT 40 AddForLevel 5
    Inventory 1 VARIANT Weapon "Rifle" Item "Medkit" NotDamaged END_VARIANT EndOfInventory
    Death "Hale fell"  Room "Barracks"
    Biography Sapper from the northern mines.
  )");
  ASSERT_NE(a, nullptr);
  EXPECT_STREQ(a->Name, "Hale");
  EXPECT_FLOAT_EQ(a->m_Position.x, 10);
  // From Position to Target is (0, 0, 10), straight along z, hence no turn.
  EXPECT_NEAR(a->m_Angles.y, 0, 1e-5);  // facing +z
  EXPECT_EQ(a->SkillInfo.values[skHP], 90);
  EXPECT_EQ(a->SkillInfo.InitialValues[skEnergy], 90);  // EN above HP comes down
  EXPECT_EQ(a->SkillInfo.values[skShooting], 50);
  EXPECT_FLOAT_EQ(a->BodyInfo.InitHP, 90);
  EXPECT_FLOAT_EQ(a->BodyInfo.InitPH, 90);
  EXPECT_FLOAT_EQ(a->BodyInfo.MaxPH, 90);
  EXPECT_NEAR(a->m_Vitals.MoveFactor, (20 * 0.36f + 36) * 0.0375f, 1e-5);
  EXPECT_EQ(a->m_Identity.DeathEvent, "Hale fell");
  EXPECT_EQ(a->m_Identity.RoomName, "Barracks");
  EXPECT_EQ(a->m_Identity.Biography, "Sapper from the northern mines.");
  EXPECT_FLOAT_EQ(a->m_Identity.Value, a->GetCombatRating());
  // Portraits: the face given, the large one and the doll from the model name.
  EXPECT_EQ(a->m_Identity.Face.SavedName, "Hale");
  EXPECT_EQ(a->m_Identity.Face.Face, "Hale");
  EXPECT_EQ(PicturePath(FacePicture(a->m_Identity.Face, FaceKind::Large)), "BMP\\HUD\\LARGEFACES\\SOLDIER.ACT_BIG.SQB");
  EXPECT_EQ(AsFakeSet(a->Inventory)->dollPicture, "bmp\\hud\\Dummies\\soldier.act.sqb");
  // The weapon is worn (its resource at 0.5 .. 0.9 of the full), the kit is new.
  Item* weapon = a->BodyInfo.GetItemInHands();
  ASSERT_NE(weapon, nullptr);
  // The share left of what the weapon's definition gives as full. Only the Medkit is marked
  // NotDamaged, so the rifle comes worn.
  const float worn = weapon->Weapon()->Resource / weapon->WeaponInfoOf()->Resource;
  EXPECT_GE(worn, 0.5f);
  EXPECT_LT(worn, 0.9f);
  EXPECT_EQ(Items(a), (std::vector<std::string>{"Rifle", "Medkit"}));
  EXPECT_FLOAT_EQ(AsFakeSet(a->Inventory)->backpack.back()->GetConditionRatio(), 1);
  EXPECT_TRUE(AsFakeSet(a->Inventory)->centred);
}

// Loads with the model deferred: the actor exists, but has neither model nor items, and its place
// and angle stay at zero.
TEST_F(DefsTest, WithoutPositionAndDeferred) {
  ZMonster* a = Load("ActorFile soldier.act HP 50 Inventory 1 VARIANT Item \"Tape\" END_VARIANT EndOfInventory", true);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->m_Position, Vec3());
  EXPECT_FLOAT_EQ(a->m_Angles.y, 0);
  EXPECT_EQ(a->m_Model, nullptr);
  EXPECT_TRUE(Items(a).empty());  // a deferred model skips the inventory
  // A model name that climbs out with two dots gives no actor at all.
  EXPECT_EQ(Load("ActorFile \"..\\\\x.act\""), nullptr);
}

TEST_F(DefsTest, VariantsAndLevelBlocks) {
  const std::string inventory = R"(
    Inventory 3
      VARIANT Item "Tape" END_VARIANT
      VARIANT Item "Key" END_VARIANT
      VARIANT Item "Medkit" END_VARIANT
    EndOfInventory)";
  std::set<std::string> seen;
  // Each load must give exactly one item, and over the 40 seeds all three variants must turn up.
  // The seeds are fixed, so a run always repeats the same draws.
  for (int seed = 0; seed < 40; ++seed) {
    SeedRandom(std::uint32_t(seed));
    ZMonster* a = Load("ActorFile soldier.act HP 50" + inventory);
    ASSERT_EQ(Items(a).size(), 1u);
    seen.insert(Items(a)[0]);
  }
  EXPECT_EQ(seen, (std::set<std::string>{"Tape", "Key", "Medkit"}));
  // Zero or fewer variants read the first.
  for (const char* n : {"0", "-4"}) {
    // Key comes first in the text, so Tape would mean that the second variant was read.
    ZMonster* a = Load(std::string("ActorFile soldier.act HP 50 Inventory ") + n +
                       " VARIANT Item \"Key\" END_VARIANT VARIANT Item \"Tape\" END_VARIANT EndOfInventory");
    EXPECT_EQ(Items(a), std::vector<std::string>{"Key"}) << n;
  }
  // At level 5 the block for 10 is passed over and Tape is taken. At level 11 both blocks would be
  // allowed, yet only Key comes out, so a single block is read and not every one within reach.
  const std::string levels =
      "ActorFile soldier.act HP 50 Inventory 1 VARIANT LEVEL 10 Item \"Key\" LEVEL 0 Item \"Tape\" END_VARIANT "
      "EndOfInventory";
  world.neighbours.gameLevel = 5;
  EXPECT_EQ(Items(Load(levels)), std::vector<std::string>{"Tape"});
  world.neighbours.gameLevel = 11;
  EXPECT_EQ(Items(Load(levels)), std::vector<std::string>{"Key"});
}

TEST_F(DefsTest, ItemsThatFitNowhereAreDestroyed) {
  // MG and Ball fill the two places in the backpack, which leaves none for AP and Box.
  ZMonster* a = Load(R"(ActorFile soldier.act HP 50
    Inventory 1 VARIANT
      Weapon "Rifle" Item "MG" Into 5 Item "Ball" Item "AP" Item "Box" Item "Nothing"
    END_VARIANT EndOfInventory)");
  // The hands took the rifle; the backpack holds two; the rest is destroyed
  // ("Nothing" names no item and makes none).
  EXPECT_EQ(Items(a), (std::vector<std::string>{"Rifle", "MG", "Ball"}));
}

// Global because the log hook is a plain function and can carry no data of its own.
std::vector<std::string> gLogged;
void KeepLogLine(const char* line, std::uint32_t) {
  // Other log lines are dropped, or the count of exactly one line would depend on whatever else
  // loading reports.
  if (std::strstr(line, "inventory")) gLogged.emplace_back(line);
}

TEST_F(DefsTest, AWordNoEntryTakesIsLoggedWithItsLine) {
  gLogged.clear();
  SetLogConsoleHook(KeepLogLine);
  ZMonster* a = Load(
      "ActorFile soldier.act Name \"Rey\" HP 50\rInventory 1 VARIANT\r Item \"Medkit\" 5\r"
      " Item \"Flask\"\rEND_VARIANT EndOfInventory");
  // Entries that end where they should say nothing.
  ZMonster* b =
      Load("ActorFile soldier.act HP 50 Inventory 1 VARIANT LEVEL 0 Item \"Medkit\" END_VARIANT EndOfInventory");
  // Unhooked before the checks, so a failed assertion cannot leave the hook in place for later
  // tests.
  SetLogConsoleHook(nullptr);
  EXPECT_EQ(Items(a), std::vector<std::string>{"Medkit"});
  EXPECT_EQ(Items(b), std::vector<std::string>{"Medkit"});
  ASSERT_EQ(gLogged.size(), 1u);
  EXPECT_NE(gLogged[0].find("Actor \"Rey\": \"5\" on line 3 of its definition"), std::string::npos) << gLogged[0];
}

// A room given empty is kept apart from none at all (talk leaves the quest
// room only for none), but neither makes the actor one with a room.
TEST_F(DefsTest, AnEmptyRoomIsGivenButNamesNoRoom) {
  ZMonster* none = Load("ActorFile soldier.act HP 50 Inventory 0 VARIANT END_VARIANT EndOfInventory");
  ZMonster* empty = Load("ActorFile soldier.act HP 50 Inventory 0 VARIANT END_VARIANT EndOfInventory Room \"\"");
  ASSERT_NE(none, nullptr);
  ASSERT_NE(empty, nullptr);
  EXPECT_FALSE(none->m_Identity.RoomName.has_value());
  // The optional tells a room given empty from none given; HasRoom also wants some text in it.
  ASSERT_TRUE(empty->m_Identity.RoomName.has_value());
  EXPECT_FALSE(empty->m_Identity.HasRoom());
  EXPECT_FALSE(none->m_Identity.HasRoom());
}

TEST_F(DefsTest, InventoryFromAnotherFile) {
  std::filesystem::create_directories("ActorsINI/PATROLSINI");
  const std::string inv = "1 VARIANT Item \"Grenade\" END_VARIANT";
  std::vector<std::uint8_t> bytes(inv.begin(), inv.end());
  // The loader expects data files scrambled, so the text is scrambled with the same starting state
  // before it is written.
  ScrambleBytes(bytes.data(), bytes.size(), kDataFileScrambleState);
  sqtest::WriteFile("ActorsINI/PATROLSINI/inv.ini", std::string(bytes.begin(), bytes.end()));
  // The file holds only the variants. EndOfInventory and Room stand in the outer text, so finding
  // the room shows that reading went on there after the file.
  ZMonster* a = Load(
      "ActorFile soldier.act HP 50 Inventory FromFile \"ActorsINI\\PATROLSINI\\inv.ini\" EndOfInventory Room \"Yard\"");
  EXPECT_EQ(Items(a), std::vector<std::string>{"Grenade"});
  EXPECT_EQ(a->m_Identity.RoomName, "Yard");
  // A path with a drive letter brings no items, but the rest of the definition is still read.
  ZMonster* b = Load("ActorFile soldier.act HP 50 Inventory FromFile \"C:\\x.ini\" EndOfInventory Room \"Yard\"");
  EXPECT_TRUE(Items(b).empty());
  EXPECT_EQ(b->m_Identity.RoomName, "Yard");
}

TEST_F(DefsTest, GroupsOfActors) {
  const int raiders = world.AddSide(true, atHostile);
  auto list = Group(R"(
    PlayersInGroup 3
    DefaultBehaviour Patrol  Point 1 0 1  Point 2 0 2  Point 3 0 3
    AILevel 7
    Position 5 0 5  ActorFile soldier.act  Name "Raider"  HP 60 Inventory 0 VARIANT END_VARIANT EndOfInventory
      Death ""
    Position 6 0 5  ActorFile soldier.act  Face "Scar"  HP 60 Inventory 0 VARIANT END_VARIANT EndOfInventory
    Position 7 0 5  ActorFile soldier.act  Face "Scar" LargeFace "ScarBig" HP 60
      Inventory 0 VARIANT END_VARIANT EndOfInventory
  )",
                    raiders);
  // Asserted, since the checks below index the list. The actors keep their order in the text,
  // unlike the points.
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(world.neighbours.groupBehaviour, (std::vector<int>{2, 2}));
  ASSERT_EQ(world.neighbours.groupPoints.size(), 3u);
  EXPECT_FLOAT_EQ(world.neighbours.groupPoints[0].x, 3);  // reverse file order
  EXPECT_EQ(list[0]->m_Identity.AssignedToGroup, 4);
  // In a group, a Death line with empty text gets this standard event.
  EXPECT_EQ(list[0]->m_Identity.DeathEvent, "Enemy death");
  // Without a "Death" line the text stays absent: the death says "Killed <name>".
  EXPECT_FALSE(list[1]->m_Identity.DeathEvent.has_value());
  EXPECT_EQ(list[0]->SideIndex, raiders);
  EXPECT_FALSE(list[0]->IsVisible());
  // Portrait defaults of group actors.
  EXPECT_EQ(AsFakeSet(list[0]->Inventory)->dollPicture, "");
  EXPECT_EQ(AsFakeSet(list[1]->Inventory)->dollPicture, "bmp\\hud\\Dummies\\Scar.sqb");
  EXPECT_EQ(AsFakeSet(list[2]->Inventory)->dollPicture, "bmp\\hud\\Dummies\\ScarBig.sqb");
  EXPECT_EQ(PicturePath(FacePicture(list[1]->m_Identity.Face, FaceKind::Large)), "BMP\\HUD\\LARGEFACES\\SCAR_BIG.SQB");
  // AI level below 0 and a group that claims too many actors.
  Group(
      "PlayersInGroup 1 AILevel -1 Position 0 0 0 ActorFile soldier.act HP 1 Inventory 0 VARIANT END_VARIANT "
      "EndOfInventory");
  EXPECT_EQ(world.neighbours.groupBehaviour, (std::vector<int>{3, 0}));
  // The text claims 100000 actors but describes none, and the result is an empty list.
  EXPECT_EQ(Group("PlayersInGroup 100000").size(), 0u);
}

}  // namespace
