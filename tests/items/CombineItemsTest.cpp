// Dropping one item onto another.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ItemFixtures.h"
#include "game/GameModes.h"
#include "items/CombineItems.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemHooks.h"

namespace {

using ItemPtr = std::unique_ptr<Item>;

// The actor's side of combining: its pockets hold at most a tape; what it
// queues and the messages shown are recorded.
struct ActorHooks : ItemHooks {
  Item* tape = nullptr;
  ScreenId screen = ScreenId::MainHud;
  std::vector<std::string> messages, work;
  int transferred = 0, reloads = 0, thrown = 0;
  Item* FindActorItem(ZMonster*, bool (*fn)(const Item*)) override { return tape && fn(tape) ? tape : nullptr; }
  ScreenId CurrentScreen() override { return screen; }
  void ShowMessage(const char* text) override { messages.emplace_back(text); }
  void QueueAmmoTransfer(ZMonster*, int rounds, Item*, Item*) override { transferred += rounds; }
  void QueueReload(ZMonster*, Item*) override { ++reloads; }
  void QueueItemWork(ZMonster*, float seconds) override { work.push_back(std::to_string(int(seconds))); }
  void ThrowItemOut(ZMonster*, Item* item) override {
    ++thrown;
    delete item;
  }
};

class Combine : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(itemtest::LoadGameItems().Total(), 0);
    SetItemHooks(&hooks_);
  }
  void TearDown() override { SetItemHooks(nullptr); }
  static ItemPtr Make(const char* name, int rounds = -1) {
    ItemDef* d = FindItemDef(name);
    EXPECT_NE(d, nullptr) << name;
    ItemPtr i((new Item(0, 0, d, nullptr, 0))->InitSpecificData(0));
    if (rounds >= 0) {
      if (i->Clip() && !i->Clip()->Ammo) i->AddRound(FindItemDef("Ball"));
      i->SetRounds(rounds);
    }
    return i;
  }
  // Combines for real after checking that test mode gives the same answers and changes nothing.
  Item* Drop(ItemPtr& dropped, ItemPtr& target, bool& done) {
    Item* d = dropped.get();
    Item* t = target.get();
    bool testDone = false;
    const std::string before = Describe(d) + "|" + Describe(t);
    Item* testResult = CombineItems(actor(), d, t, testDone, true);
    EXPECT_EQ(Describe(d) + "|" + Describe(t), before);
    Item* result = CombineItems(actor(), d, t, done, false);
    EXPECT_EQ(testDone, done);
    EXPECT_EQ(testResult, result);
    return result;
  }
  static std::string Describe(const Item* i) {
    return i->This->Name + ":" + std::to_string(i->GetRounds()) + ":" +
           std::to_string(ChainLength(i->Weapon() ? i->Weapon()->Addons : nullptr));
  }
  ZMonster* actor() { return reinterpret_cast<ZMonster*>(&hooks_); }
  ActorHooks hooks_;
};

}  // namespace

TEST_F(Combine, WhatFitsWhat) {
  const struct {
    const char *a, *b;
    bool fits;
  } cases[] = {{"Rifle", "Scope", true},   {"Rifle", "Bipod", true},
               {"MG", "Bipod", false},     {"Rifle", "Mag", true},
               {"Rifle", "Box", true},     {"Rifle", "HE Box", false},
               {"Mag", "Ball", true},      {"Mag", "HE", false},
               {"Mag", "Double", true},    {"GL", "HE", true},
               {"GL", "Ball", false},      {"Scope", "HE", false},
               {"Rifle", "Ball", true},    {"Rifle", "Cleaning Kit", true},
               {"Rifle", "Toolkit", true}, {"Rifle", "Barrel", false},
               {"MG", "Barrel", true},     {"Vest", "Plate", true},
               {"Helmet", "Plate", false}, {"Key", "Rifle", false},
               {"Medkit", "Rifle", false}};
  for (const auto& c : cases) {
    ItemPtr a = Make(c.a), b = Make(c.b);
    EXPECT_EQ(CanCombineItems(a.get(), b.get()), c.fits) << c.a << " + " << c.b;
    EXPECT_EQ(CanCombineItems(b.get(), a.get()), c.fits) << c.b << " + " << c.a;
  }
  ItemPtr rifle = Make("Rifle");
  rifle->AttachNewAddon(FindItemDef("GL"), 0);
  ItemPtr he = Make("HE");
  EXPECT_TRUE(CanCombineItems(rifle.get(), he.get()));
  EXPECT_FALSE(CanCombineItems(nullptr, he.get()));
}

TEST_F(Combine, MagazinesTapeTogetherOrShareRounds) {
  bool done = false;
  // With a tape: two like magazines become the taped pair, the tape loses one use.
  ItemPtr tape = Make("Tape");
  hooks_.tape = tape.get();
  ItemPtr a = Make("Mag", 30), b = Make("Mag", 20);
  Item* result = Drop(b, a, done);
  EXPECT_EQ(result, a.get());
  EXPECT_TRUE(done);
  EXPECT_EQ(a->This, FindItemDef("Double"));
  EXPECT_EQ(a->GetRounds(), 50);
  EXPECT_EQ(b->GetRounds(), 0);
  EXPECT_FLOAT_EQ(tape->Usage()->NumOfUsages, 1);
  // Without one the rounds move instead, up to the target's capacity.
  hooks_.tape = nullptr;
  a = Make("Mag", 25);
  b = Make("Mag", 20);
  EXPECT_EQ(Drop(b, a, done), nullptr);
  EXPECT_TRUE(done);
  EXPECT_EQ(a->GetRounds(), 30);
  EXPECT_EQ(b->GetRounds(), 15);
  EXPECT_EQ(hooks_.transferred, 5);
  // A full target takes nothing.
  EXPECT_EQ(Drop(b, a, done), nullptr);
  EXPECT_FALSE(done);
  // Rounds of another kind start a new top item rather than joining the top.
  a = Make("Mag", 10);
  b = Make("Mag", 0);
  b->AddRound(FindItemDef("AP"));
  b->AddRound(FindItemDef("AP"));
  Drop(b, a, done);
  EXPECT_EQ(a->GetAmmoDef(), FindItemDef("AP"));
  EXPECT_EQ(a->Clip()->Ammo->GetRounds(), 2);
  EXPECT_EQ(a->Clip()->Ammo->next->GetRounds(), 10);
  // A box takes rounds only from a box.
  ItemPtr box = Make("Box", 10);
  a = Make("Mag", 10);
  EXPECT_EQ(Drop(a, box, done), nullptr);
  EXPECT_FALSE(done);
}

// A magazine whose linked clip is a box pours into it (the item menu); a tape
// never makes two of them that box.
TEST_F(Combine, ABoxLinkedToAMagazineIsNoTapedPair) {
  itemtest::Files files = itemtest::BaseFiles();
  std::string& clips = files["ClipInfo"];
  clips.insert(clips.rfind("END"),
               "CLIP \"Belt\" \"5.56\" \"Mag556\" 100 400 \"Box\" 400 ACTOR \"B.act\" IMAGE \"B.sqb\"\n");
  ASSERT_EQ(itemtest::LoadGameItems(files).Total(), 0);
  ItemPtr tape = Make("Tape");
  hooks_.tape = tape.get();
  bool done = false;
  ItemPtr a = Make("Belt", 30), b = Make("Belt", 20);
  EXPECT_EQ(Drop(b, a, done), nullptr);
  EXPECT_TRUE(done) << "the rounds move as between any two magazines";
  EXPECT_EQ(a->This, FindItemDef("Belt"));
  EXPECT_EQ(a->GetRounds(), 50);
  EXPECT_FLOAT_EQ(tape->Usage() ? tape->Usage()->NumOfUsages : 0, 0);
  hooks_.tape = nullptr;
}

TEST_F(Combine, LooseRoundsGoIntoAMagazine) {
  bool done = false;
  ItemPtr mag = Make("Mag", 20);
  ItemPtr ball = Make("Ball");
  ball->SetRounds(6);
  EXPECT_EQ(Drop(ball, mag, done), mag.get());  // all of them fit
  EXPECT_EQ(mag->GetRounds(), 26);
  ball->SetRounds(9);
  EXPECT_EQ(Drop(ball, mag, done), nullptr);  // four fit
  EXPECT_TRUE(done);
  EXPECT_EQ(mag->GetRounds(), 30);
  EXPECT_EQ(ball->GetRounds(), 5);
  ItemPtr ap = Make("AP");
  ap->SetRounds(3);
  ItemPtr rifle = Make("Rifle");
  rifle->Weapon()->Clip->SetRounds(10);
  EXPECT_EQ(Drop(ap, rifle, done), rifle.get());
  EXPECT_EQ(rifle->GetRounds(), 13);
  EXPECT_EQ(rifle->GetAmmoDef(), FindItemDef("AP"));
}

TEST_F(Combine, ReloadingAWeapon) {
  bool done = false;
  // A box tops the magazine up: 25 of 30 takes 5, the box keeps 55.
  ItemPtr rifle = Make("Rifle");
  rifle->Weapon()->Clip->SetRounds(25);
  ItemPtr box = Make("Box");
  EXPECT_EQ(Drop(box, rifle, done), nullptr);
  EXPECT_TRUE(done);
  EXPECT_EQ(rifle->GetRounds(), 30);
  EXPECT_EQ(box->GetRounds(), 55);
  EXPECT_EQ(hooks_.reloads, 1);
  // A box emptied on the tactical screen is thrown out and the weapon returned.
  rifle->Weapon()->Clip->SetRounds(0);
  rifle->Weapon()->Clip->AddRound(FindItemDef("Ball"));
  box->SetRounds(10);
  EXPECT_EQ(Drop(box, rifle, done), rifle.get());
  EXPECT_EQ(rifle->GetRounds(), 11);
  EXPECT_EQ(hooks_.thrown, 1);

  // A new magazine onto a loaded weapon: the new one goes in, the old one
  // takes its place on the cursor.
  ItemPtr fresh = Make("Mag", 30);
  Item* inWeapon = rifle->Weapon()->Clip;
  EXPECT_EQ(Drop(fresh, rifle, done), nullptr);
  EXPECT_TRUE(done);
  EXPECT_EQ(rifle->Weapon()->Clip, inWeapon);  // the same record, new contents
  EXPECT_EQ(rifle->GetRounds(), 30);
  EXPECT_EQ(fresh->GetRounds(), 11);
  // Into an empty weapon a copy goes and the weapon is the result.
  ItemPtr out(rifle->TakeOutClip());
  EXPECT_EQ(Drop(fresh, rifle, done), rifle.get());
  EXPECT_EQ(rifle->GetRounds(), 11);
  // The taped pair fits where the single one does; a box of another calibre does not.
  ItemPtr mg = Make("MG");
  ItemPtr pair = Make("Double", 60);
  EXPECT_EQ(Drop(pair, mg, done), nullptr);
  EXPECT_TRUE(done);
  EXPECT_EQ(mg->Weapon()->Clip->This, FindItemDef("Double"));
  ItemPtr wrong = Make("HE Box");
  EXPECT_EQ(Drop(wrong, mg, done), nullptr);
  EXPECT_FALSE(done);
}

TEST_F(Combine, AddonsAttachSwapOrRefuse) {
  bool done = false;
  ItemPtr rifle = Make("Rifle");
  ItemPtr scope = Make("Scope");
  EXPECT_EQ(Drop(scope, rifle, done), rifle.get());
  EXPECT_FALSE(done);
  // A second sight swaps with the first, which lands on the cursor.
  ItemPtr dot = Make("Dot");
  EXPECT_EQ(Drop(dot, rifle, done), nullptr);
  EXPECT_TRUE(done);
  EXPECT_EQ(rifle->FindAddon(apScope)->This, FindItemDef("Dot"));
  EXPECT_EQ(dot->This, FindItemDef("Scope"));
  // The launcher conflicts with the bipod and the bayonet: with both on it
  // is refused with the message, and nothing changes.
  ItemPtr bipod = Make("Bipod"), bayonet = Make("Bayonet"), gl = Make("GL");
  Drop(bipod, rifle, done);
  Drop(bayonet, rifle, done);
  const int before = ChainLength(rifle->Weapon()->Addons);
  EXPECT_EQ(Drop(gl, rifle, done), nullptr);
  EXPECT_FALSE(done);
  EXPECT_EQ(ChainLength(rifle->Weapon()->Addons), before);
  ASSERT_EQ(hooks_.messages.size(), 1u);  // once: the test pass shows nothing
  EXPECT_NE(hooks_.messages[0].find("GL"), std::string::npos);
  // With one conflict the launcher pushes it off.
  ItemPtr off(rifle->DetachAddon(apBayonet));
  EXPECT_EQ(Drop(gl, rifle, done), nullptr);
  EXPECT_TRUE(done);
  EXPECT_NE(rifle->FindAddon(apILauncher), nullptr);
  EXPECT_EQ(rifle->FindAddon(apBipod), nullptr);
  EXPECT_EQ(gl->This, FindItemDef("Bipod"));
  // A type the weapon has no place for.
  ItemPtr mg = Make("MG");
  EXPECT_EQ(Drop(bayonet, mg, done), nullptr);
  EXPECT_FALSE(done);
}

TEST_F(Combine, LaunchersLoadAndSwap) {
  bool done = false;
  ItemPtr gl = Make("GL");
  ItemPtr he = Make("HE");
  EXPECT_EQ(Drop(he, gl, done), gl.get());
  EXPECT_EQ(gl->GetRounds(), 1);
  // A full launcher swaps its grenade with the dropped one.
  ItemPtr other = Make("HE");
  other->Grenade->Destination = {9, 9, 9};
  Item* loaded = gl->Addon()->Loaded;
  EXPECT_EQ(Drop(other, gl, done), nullptr);
  EXPECT_TRUE(done);
  EXPECT_EQ(gl->Addon()->Loaded, loaded);
  EXPECT_FLOAT_EQ(loaded->Grenade->Destination.x, 9);
  EXPECT_FLOAT_EQ(other->Grenade->Destination.x, 0);
  // A stack larger than the launcher is not swapped in.
  ItemPtr stack = Make("HE");
  stack->SetRounds(3);
  EXPECT_EQ(Drop(stack, gl, done), nullptr);
  EXPECT_FALSE(done);
  // A rifle with a launcher loads it from a grenade box, one at a time.
  ItemPtr rifle = Make("Rifle");
  rifle->AttachNewAddon(FindItemDef("GL"), 0);
  ItemPtr box = Make("HE Box");
  EXPECT_EQ(Drop(box, rifle, done), nullptr);
  EXPECT_TRUE(done);
  EXPECT_EQ(rifle->FindAddon(apILauncher)->GetRounds(), 1);
  EXPECT_EQ(box->GetRounds(), 5);
}

TEST_F(Combine, KitsWiresDetonatorsAndPlates) {
  bool done = false;
  // A grenade dropped on a trip-wire kit makes a trip-wire mine carrying it.
  ItemPtr kit = Make("Wire Kit"), grenade = Make("Grenade");
  EXPECT_EQ(Drop(grenade, kit, done), kit.get());
  EXPECT_EQ(kit->This->Index, ItemDefs().stringMineDef);
  ASSERT_NE(kit->Mine()->Grenade, nullptr);
  EXPECT_EQ(kit->Mine()->Grenade->This, FindItemDef("Grenade"));
  EXPECT_EQ(hooks_.work, std::vector<std::string>{"10"});
  // The kit dropped on a grenade: the mine stands where the grenade stood.
  ItemPtr kit2 = Make("Wire Kit"), grenade2 = Make("Grenade");
  EXPECT_EQ(Drop(kit2, grenade2, done), grenade2.get());
  EXPECT_EQ(grenade2->This->Index, ItemDefs().stringMineDef);
  EXPECT_EQ(kit2->This, FindItemDef("Grenade"));

  ItemPtr charge = Make("Charge"), detonator = Make("Detonator");
  EXPECT_EQ(Drop(detonator, charge, done), nullptr);
  EXPECT_TRUE(done);
  EXPECT_EQ(charge->Mine()->ControllerID, detonator->Usage()->GUID);
  ItemPtr land = Make("Mine");
  EXPECT_EQ(Drop(detonator, land, done), nullptr);
  EXPECT_FALSE(done);

  ItemPtr rifle = Make("Rifle"), cleaning = Make("Cleaning Kit");
  rifle->Wear(1500, true);
  EXPECT_EQ(Drop(cleaning, rifle, done), nullptr);
  EXPECT_TRUE(done);
  EXPECT_FLOAT_EQ(rifle->Weapon()->Dirt, 3000);
  EXPECT_FLOAT_EQ(cleaning->Usage()->NumOfUsages, 0.5f);
  ItemPtr mg = Make("MG"), barrel = Make("Barrel");
  mg->Weapon()->Heat = 80;
  Drop(barrel, mg, done);
  EXPECT_FLOAT_EQ(mg->Weapon()->Heat, 0);
  EXPECT_FLOAT_EQ(barrel->Usage()->HeatAmount, 80);

  // Plates: the first free slot, then the last one swaps.
  ItemPtr vest = Make("Vest"), p1 = Make("Plate"), p2 = Make("Plate"), p3 = Make("Plate");
  EXPECT_EQ(Drop(p1, vest, done), vest.get());
  EXPECT_EQ(Drop(p2, vest, done), vest.get());
  EXPECT_NE(vest->Armour()->Plates[1], nullptr);
  p3->Armour()->ZoneValues[0] = 0.1f;
  EXPECT_EQ(Drop(p3, vest, done), nullptr);
  EXPECT_TRUE(done);
  EXPECT_FLOAT_EQ(vest->Armour()->Plates[1]->Armour()->ZoneValues[0], 0.1f);
  // Armour dropped on a plate: the armour stands where the plate stood.
  ItemPtr vest2 = Make("Vest"), plate = Make("Plate");
  EXPECT_EQ(Drop(vest2, plate, done), plate.get());
  EXPECT_EQ(plate->This, FindItemDef("Vest"));
  EXPECT_NE(plate->Armour()->Plates[0], nullptr);
  EXPECT_EQ(vest2->This, FindItemDef("Plate"));
}

TEST_F(Combine, NothingOnTheTradeScreenWithShift) {
  struct Shift : ActorHooks {
    bool IsShiftDown() override { return true; }
  } shift;
  shift.screen = ScreenId::Trade;
  SetItemHooks(&shift);
  ItemPtr rifle = Make("Rifle"), scope = Make("Scope");
  Item* d = scope.get();
  Item* t = rifle.get();
  bool done = true;
  EXPECT_EQ(CombineItems(nullptr, d, t, done, false), nullptr);
  EXPECT_FALSE(done);
  EXPECT_EQ(rifle->FindAddon(apScope), nullptr);
}
