// The item menu on the small inline item tables: which entries an item gets
// for the main actor, and what the entries beyond unloading and detaching do
// to the item, the actor and the cursor.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/BodyInfo.h"
#include "Monster/actors/ZMonster.h"
#include "game/GameModes.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemFixtures.h"
#include "items/ItemHooks.h"
#include "support/GameTypeScope.h"
#include "tactical/NoGameHost.h"
#include "tactical/controller/Controller.h"
#include "ui/Control.h"
#include "ui/UiHooks.h"

namespace {

using ItemPtr = std::unique_ptr<Item>;

// Action indices as the menu keeps them.
enum : int {
  kDetachLauncher = 7,
  kTakeAim = 8,
  kUnplugRound = 9,
  kInfo = 12,
  kClipExchange = 26,
  kUnbindMine = 38,
  kUntieWire = 39,
  kUse = 40,
  kToBoxes = 46,
  kUnfold = 47,
  kFold = 48,
  kRemovePlate = 49,
  kDrop = 50,
  kPullPin = 51,
  kPutAway = 53,
  // A conversion entry is this base plus the target's index in the item table, so one number
  // carries both the action and the target. A definition with index 5 would have the entry 1005,
  // clear of the fixed entries, which end at 53.
  kConvert = 1000,
};

// The inline tables with a folding rifle, a grenade launcher weapon, a belt
// that pours into boxes and a camouflage kit.
itemtest::Files MenuFiles() {
  // The tables are plain text keyed by name. The extra items are spliced into a copy of the base
  // text before loading, so they go through the same parser as the rest.
  itemtest::Files f = itemtest::BaseFiles();
  std::string& weapons = f["WeaponInfo"];
  const std::size_t from = weapons.find("ITEM \"Rifle\""), to = weapons.find("ITEM \"MG\"");
  // Copies the text from the Rifle's heading up to the MG's, so the Rifle has to stand before the
  // MG in the base table. Both new weapons start as exact copies of the Rifle and differ just
  // where they are edited below.
  std::string folded = weapons.substr(from, to - from), launcher = folded;
  // The 12 characters replaced are exactly the heading ITEM "Rifle", quotes included. A longer or
  // shorter count would eat into the body or leave part of the old name behind.
  folded.replace(0, 12, "ITEM \"Rifle Short\"");
  // The short form names the form it unfolds into. The base text must contain a ClipInSound line,
  // since inserting at a failed find throws.
  folded.replace(folded.find("  ClipInSound"), 0, "  Unfold \"Rifle\"\n");
  launcher.replace(0, 12, "ITEM \"Launcher\"");
  launcher.replace(launcher.find("ahtRifle"), 8, "ahtGrenadeLauncher");
  // Inserting before the last END keeps the new items inside the table. The clip and item tables
  // below are extended in the same way.
  weapons.insert(weapons.rfind("END"), folded + launcher);
  std::string& clips = f["ClipInfo"];
  clips.insert(clips.rfind("END"),
               "CLIP \"Belt\" \"5.56\" \"Mag556\" 100 400 \"Box\" 400 ACTOR \"Belt.act\" IMAGE \"Belt.sqb\"\n");
  std::string& stuff = f["Items"];
  stuff.insert(stuff.rfind("END"), "\"Camo\" CamoKit None \"Camo.sqb\" \"Camo.act\" Usages 3 250\n");
  return f;
}

// Answers what the menu asks of the game around it: whether a weapon slot is free, which pocket an
// item lies in, and where the aim button is. It also records the requests that the tests check.
struct MenuHost : NoGameHost {
  bool slotFree = true;
  int holstered = 0;
  Control aimButton;
  // The same call serves as a question and as an order. A test-only call gets the answer without
  // being counted, so holstered counts real put-aways and building a menu leaves it alone.
  bool HolsterHandsItem(ZMonster*, bool testOnly) override {
    if (slotFree && !testOnly) ++holstered;
    return slotFree;
  }
  Control* TakeAimButton() override { return &aimButton; }
  int PocketTypeOf(ZMonster*, const Item*) override { return 12; }
  Item* inPocket = nullptr;
  std::vector<Item*> putAgain;
  // Ignores the pocket it is asked for and hands out whatever the test set, so a replayed order
  // finds its item without a real pocket layout.
  Item* ItemInPocket(ZMonster*, int, int, int) override { return inPocket; }
  void PutHandsItemAgain(ZMonster*, Item* item) override { putAgain.push_back(item); }
};

// The actor's hands and pockets: one hands item, one toolkit carried.
struct Pockets : ActorHooks {
  // A borrowed pointer: the test owns the item and must clear this before the item is freed.
  Item* hands = nullptr;
  GameTypeScope gameType{GameKind::Tutorial};
  bool HasController() override { return true; }
  // The pocket set is not read at all, which is what lets the fixture pass a pointer that is no
  // real PocketSet. Pockets other than the hands look empty.
  Item* PocketItem(PocketSet*, int pocket) override { return pocket == kHandsPocket ? hands : nullptr; }
  // Does nothing because the actor's inventory pointer leads to this very fixture member, which
  // must not be destroyed as a pocket set.
  void DestroyPocketSet(PocketSet*) override {}
  // Messages 51 and 52 as sent: the item, and the id or the to-all flag.
  std::vector<std::pair<Item*, int>> toGround, used;
  void SendGiveItem(ZMonster*, Item* item, int objectId) override { toGround.push_back({item, objectId}); }
  void SendItemUse(ZMonster*, Item* item, bool toAll) override { used.push_back({item, toAll ? 1 : 0}); }
};

// Stands in for the item side: the toolkit search and the windows. Messages and windows share one
// list, so a test sees their order as well as any call it did not expect.
struct Inventory : ItemHooks {
  Item* toolkit = nullptr;
  std::vector<std::string> calls;
  // Runs the caller's own predicate on the toolkit, so the menu's idea of what counts as a toolkit
  // is tested too. Null means the actor carries none.
  Item* FindActorItem(ZMonster*, bool (*fn)(const Item*)) override {
    return toolkit && fn(toolkit) ? toolkit : nullptr;
  }
  ScreenId CurrentScreen() override { return ScreenId::MainHud; }
  void ShowMessage(const char* text) override { calls.push_back(std::string("message ") + text); }
  void OpenInfoWindow(Item* item) override { calls.push_back("info " + item->This->Name); }
  void OpenClipExchange(Item* item) override { calls.push_back("exchange " + item->This->Name); }
};

// Gives each test freshly loaded tables, one living main actor and a controller wired to the
// recording hosts above. Tests act through BuildItemMenu and RunMenuAction, then look at the item,
// the cursor and the records.
class ItemMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tables must be loaded before anything is made, because Make looks its definitions up by
    // name. A total of zero also shows that the spliced text parsed without errors.
    ASSERT_EQ(itemtest::LoadGameItems(MenuFiles()).Total(), 0);
    SetItemHooks(&inventory_);
    SetActorHooks(&pockets_);
    actor_ = std::make_unique<ZMonster>(7, Vec3(0, 0, 0), "none.act", true);
    actor_->BodyInfo.SetHP(100);
    // Never looked into: the hooks above answer for the pockets.
    actor_->Inventory = reinterpret_cast<PocketSet*>(&pockets_);
    SetMainSelected(actor_.get());
  }
  void TearDown() override {
    // The order matters: the selection lets go of the actor before it is freed, its queued actions
    // are released, and its inventory pointer is cleared because it does not point to a real
    // pocket set. The hooks stay connected until the actor is gone.
    SetMainSelected(nullptr);
    FreeActionList(&actor_->m_Queue.Actions);
    actor_->Inventory = nullptr;
    actor_.reset();
    SetActorHooks(nullptr);
    SetItemHooks(nullptr);
  }
  // Builds an item from its table name and gives ownership to the caller. Tests call release()
  // when a weapon, vest or mine takes the item over, or it would be freed twice.
  static ItemPtr Make(const char* name) {
    ItemDef* d = FindItemDef(name);
    EXPECT_NE(d, nullptr) << name;
    return ItemPtr((new Item(0, 0, d, nullptr, 0))->InitSpecificData(0));
  }
  static ItemPtr Launcher(bool loaded) {
    ItemPtr gl = Make("GL");
    // The HE round is the only difference between the two launchers, so a test comparing them sees
    // the effect of being loaded alone.
    if (loaded) gl->AddRound(FindItemDef("HE"));
    return gl;
  }
  static bool Has(const std::vector<int>& rows, int action) {
    return std::find(rows.begin(), rows.end(), action) != rows.end();
  }
  // What the cursor took, handed back to the test.
  ItemPtr TakeCursorItem() {
    HeldItem* held = menu_.CursorItem();
    // Null here means that no item is held at all, which is different from holding an empty box.
    if (!held) return nullptr;
    ItemPtr out(held->item);
    // Ownership has moved to the returned pointer. Leaving the old one in place would give the
    // item two owners.
    held->item = nullptr;
    return out;
  }

  // Declared before the controller, which is constructed with a reference to it. Members are
  // destroyed in reverse, so the host also outlives the controller.
  MenuHost host_;
  Controller menu_{host_};
  Pockets pockets_;
  Inventory inventory_;
  std::unique_ptr<ZMonster> actor_;
};

// Each case builds its item (in the hands or in a pocket) and names entries
// that must and must not be on its menu.
TEST_F(ItemMenu, EntriesByWhatTheItemIsAndWhereItIs) {
  // The setup is a plain function pointer, so its lambdas cannot capture. Whatever they change
  // comes in as an argument or, for the toolkit, through the static below.
  struct Case {
    const char* what;
    const char* item;
    bool inHands;
    void (*setup)(Item*, MenuHost&, Inventory&, ZMonster&);
    std::vector<int> present, absent;
  };
  // Static so that a lambda without captures can read it. It is read when the setup runs, not when
  // the table is built, so it may be filled in after the cases are listed.
  static Item* kit = nullptr;
  // Looked up at run time because the indices come from the loaded tables. The Rifle's own entry
  // is needed too, to show that a weapon is not offered a conversion into itself.
  const int toMG = kConvert + FindItemDef("MG")->Index, toRifle = kConvert + FindItemDef("Rifle")->Index;
  auto none = [](Item*, MenuHost&, Inventory&, ZMonster&) {};
  const Case cases[] = {
      {"a loaded launcher gives up its round after its own entry",
       "Rifle",
       false,
       [](Item* i, MenuHost&, Inventory&, ZMonster&) { i->PlugIn(Launcher(true).release()); },
       {kDetachLauncher, kUnplugRound},
       {}},
      {"an empty launcher has nothing to take out",
       "Rifle",
       false,
       [](Item* i, MenuHost&, Inventory&, ZMonster&) { i->PlugIn(Launcher(false).release()); },
       {kDetachLauncher},
       {kUnplugRound}},
      {"the main form in hand folds", "Rifle", true, none, {kFold, kPutAway, kDrop}, {kUnfold}},
      {"the folded form in hand unfolds", "Rifle Short", true, none, {kUnfold}, {kFold}},
      {"forms, putting away and dropping only from the hands", "Rifle", false, none, {}, {kFold, kPutAway, kDrop}},
      {"no free weapon slot: nothing to put it away into",
       "Rifle",
       true,
       [](Item*, MenuHost& h, Inventory&, ZMonster&) { h.slotFree = false; },
       {kDrop},
       {kPutAway}},
      {"a toolkit converts into the other kinds it lists",
       "Rifle",
       true,
       [](Item*, MenuHost&, Inventory& inv, ZMonster&) { inv.toolkit = kit; },
       {toMG},
       {toRifle}},
      {"a grenade launcher weapon raises from the menu", "Launcher", false, none, {kTakeAim}, {}},
      {"a vest with a plate gives it up",
       "Vest",
       false,
       [](Item* i, MenuHost&, Inventory&, ZMonster&) { i->Armour()->Plates[1] = Make("Plate").release(); },
       {kRemovePlate},
       {}},
      {"a vest without plates", "Vest", false, none, {}, {kRemovePlate}},
      {"a belt pours into the box it names", "Belt", false, none, {kToBoxes, kClipExchange}, {}},
      {"a taped pair is no box", "Mag", false, none, {kClipExchange}, {kToBoxes}},
      {"planned orders: no exchange window",
       "Mag",
       false,
       [](Item*, MenuHost&, Inventory&, ZMonster& a) { a.m_Queue.m_PlanningState = 1; },
       {},
       {kClipExchange}},
      {"a launcher on its own",
       "GL",
       false,
       [](Item* i, MenuHost&, Inventory&, ZMonster&) { i->AddRound(FindItemDef("HE")); },
       {kUnplugRound},
       {}},
      {"a trip wire unties", "Wire Mine", false, none, {kUntieWire}, {kUnbindMine}},
      {"a charge bound to a detonator",
       "Charge",
       false,
       [](Item* i, MenuHost&, Inventory&, ZMonster&) { i->Mine()->ControllerID = 4; },
       {kUnbindMine},
       {kUntieWire}},
      {"a charge bound to nothing", "Charge", false, none, {}, {kUnbindMine}},
      {"a detonator fires", "Detonator", false, none, {kUse}, {}},
      {"a camouflage kit is put on", "Camo", false, none, {kUse}, {}},
      {"nothing for a dead actor",
       "Camo",
       false,
       [](Item*, MenuHost&, Inventory&, ZMonster& a) { a.BodyInfo.HP = 0; },
       {},
       {kUse, kInfo}},
      {"a cleaning kit has no use entry", "Cleaning Kit", false, none, {}, {kUse}},
      {"a stim is used from the menu", "Stim", false, none, {kUse}, {}},
      {"a medikit that heals over time is not", "Medkit", false, none, {}, {kUse}},
      {"a grenade's pin is pulled", "Grenade", false, none, {kPullPin}, {}},
      {"not once it is armed",
       "Grenade",
       true,
       [](Item* i, MenuHost&, Inventory&, ZMonster&) { i->Grenade->Armed = true; },
       {kDrop},
       {kPullPin}},
      {"a rifle has no pin", "Rifle", true, none, {}, {kPullPin}},
  };
  ItemPtr toolkit = Make("Toolkit");
  kit = toolkit.get();
  for (const Case& c : cases) {
    // Undoes what an earlier setup may have changed, so that the cases do not depend on their
    // order.
    host_.slotFree = true;
    inventory_.toolkit = nullptr;
    actor_->m_Queue.m_PlanningState = 0;
    ItemPtr item = Make(c.item);
    c.setup(item.get(), host_, inventory_, *actor_);
    // Set for each case, since the previous case's item has been freed by now. Null puts the item
    // outside the hands.
    pockets_.hands = c.inHands ? item.get() : nullptr;
    const std::vector<int> rows = menu_.BuildItemMenu(actor_.get(), item.get());
    for (int action : c.present) EXPECT_TRUE(Has(rows, action)) << c.what << ": no entry " << action;
    for (int action : c.absent) EXPECT_FALSE(Has(rows, action)) << c.what << ": entry " << action;
    // Absence of the information entry marks the dead actor's case, where the whole menu must be
    // empty. kInfo has to be the last absent entry of such a case, and health is restored here
    // because continue skips the rest.
    if (!c.absent.empty() && c.absent.back() == kInfo) {
      EXPECT_TRUE(rows.empty()) << c.what;
      actor_->BodyInfo.HP = 100;
      continue;
    }
    ASSERT_FALSE(rows.empty()) << c.what;
    EXPECT_EQ(rows.back(), kInfo) << c.what << ": every item ends with its information";
    const auto launcher = std::find(rows.begin(), rows.end(), kDetachLauncher);
    // Checked when both entries are there, as with the loaded launcher on a rifle. A launcher on
    // its own has no detach entry, and an empty one has no round to take out.
    if (launcher != rows.end() && Has(rows, kUnplugRound)) {
      EXPECT_EQ(*(launcher + 1), kUnplugRound) << c.what;
    }
  }
  pockets_.hands = nullptr;
  actor_->m_Queue.m_PlanningState = 0;
  // The static outlives this test while the toolkit does not, so the pointer is cleared before it
  // can dangle.
  kit = nullptr;
}

TEST_F(ItemMenu, WhatCameOutRidesTheCursor) {
  // The launcher's round, from the weapon it sits on.
  ItemPtr rifle = Make("Rifle");
  // The rifle owns the launcher from here on, and the launcher holds the round. The action is
  // given the rifle, so it has to reach through to the launcher.
  rifle->PlugIn(Launcher(true).release());
  ASSERT_TRUE(menu_.RunMenuAction(actor_.get(), kUnplugRound, rifle.get(), nullptr, false));
  ItemPtr round = TakeCursorItem();
  ASSERT_NE(round, nullptr);
  EXPECT_EQ(round->This->Name, "HE");
  // Satisfied when the rifle reports no rounds, or else when its launcher reports none. The
  // launcher is looked up just in the second case and must then still be plugged in.
  EXPECT_EQ(rifle->GetRounds() == 0 || rifle->FindAddon(apILauncher)->GetRounds() == 0, true);
  // Taking the item empties the cursor's record but does not end the controller's mode, so the
  // mode is popped before the next action puts something on the cursor.
  menu_.PopMode();
  // The vest's plate.
  ItemPtr vest = Make("Vest");
  Item* plate = Make("Plate").release();
  // The entries test uses slot 1 and this one slot 2, so neither the menu nor the action can
  // depend on one fixed slot.
  vest->Armour()->Plates[2] = plate;
  ASSERT_TRUE(menu_.RunMenuAction(actor_.get(), kRemovePlate, vest.get(), nullptr, false));
  ItemPtr out = TakeCursorItem();
  EXPECT_EQ(out.get(), plate);
  EXPECT_EQ(vest->Armour()->Plates[2], nullptr);
  menu_.PopMode();
  // A trip wire: the grenade comes off and the wire is the plain string again.
  ItemPtr wire = Make("Wire Mine");
  Item* grenade = Make("Grenade").release();
  wire->Mine()->Grenade = grenade;
  ASSERT_TRUE(menu_.RunMenuAction(actor_.get(), kUntieWire, wire.get(), nullptr, false));
  // The assignment frees the plate from the step before, which is fine because the vest has
  // already let go of it.
  out = TakeCursorItem();
  EXPECT_EQ(out.get(), grenade);
  // The same item object changes its definition in place, and its mine data goes with the old
  // kind.
  EXPECT_EQ(wire->This->Name, "Wire Kit");
  EXPECT_EQ(wire->Mine(), nullptr);
  menu_.PopMode();
}

// A change made in place to the hands item is put again in a shared game
// (so that it goes out), never in a game of one, never for another item.
TEST_F(ItemMenu, AChangeToTheHandsItemIsPutAgainInASharedGame) {
  const struct {
    GameKind gameType;
    bool inHands;
    bool putAgain;
  } cases[] = {
      {GameKind::Multiplayer, true, true}, {GameKind::Tutorial, true, false}, {GameKind::Multiplayer, false, false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(int(k.gameType));
    SCOPED_TRACE(k.inHands);
    // A new bound charge for each case, as the replay unbinds it and a second run would have
    // nothing left to do.
    ItemPtr charge = Make("Charge");
    charge->Mine()->ControllerID = 4;
    SetGameType(k.gameType);
    pockets_.hands = k.inHands ? charge.get() : nullptr;
    // Set in all three cases, so the replay finds the charge whether or not it is also the hands
    // item. That leaves the hands and the game type as the only differences.
    host_.inPocket = charge.get();
    host_.putAgain.clear();
    ContextActionOrder order;
    order.Action = kUnbindMine;
    order.PocketType = 12;
    menu_.ReplayContextAction(actor_.get(), order);
    // -1 is the unbound state. The change itself happens in all three cases; the table varies just
    // whether the item is put again afterwards.
    EXPECT_EQ(charge->Mine()->ControllerID, -1);
    EXPECT_EQ(host_.putAgain, k.putAgain ? std::vector<Item*>{charge.get()} : std::vector<Item*>{});
  }
  host_.inPocket = nullptr;
  pockets_.hands = nullptr;
  SetGameType(GameKind::Tutorial);
}

// Poured into boxes: the belt becomes a box holding a box's worth, what is
// over goes in a second box on the cursor (empty when nothing is over).
TEST_F(ItemMenu, ABeltPoursIntoBoxes) {
  // A box takes 60 rounds: 100 split into 60 and 40, 45 stay together, and exactly 60 fill the
  // first box and leave the second empty.
  const struct { int rounds, kept, second; } cases[] = {{100, 60, 40}, {45, 45, 0}, {60, 60, 0}};
  for (const auto& k : cases) {
    ItemPtr belt = Make("Belt");
    // The first round sets the kind of ammunition, then the count is set directly. The assertion
    // after it makes sure the belt really holds the number the case starts from.
    belt->AddRound(FindItemDef("AP"));
    belt->SetRounds(k.rounds);
    ASSERT_EQ(belt->GetRounds(), k.rounds);
    ASSERT_TRUE(menu_.RunMenuAction(actor_.get(), kToBoxes, belt.get(), nullptr, false));
    ItemPtr second = TakeCursorItem();
    // Required even for 45 and 60 rounds, where nothing is left over: the second box still comes
    // to the cursor.
    ASSERT_NE(second, nullptr) << k.rounds;
    EXPECT_EQ(belt->This->Name, "Box");
    EXPECT_EQ(second->This->Name, "Box");
    EXPECT_EQ(belt->GetRounds(), k.kept) << k.rounds;
    EXPECT_EQ(second->GetRounds(), k.second) << k.rounds;
    // An empty second box is not asked for its kind of round.
    if (k.second > 0) {
      EXPECT_EQ(second->GetAmmoDef()->Name, "AP") << "the rounds keep their kind";
    }
    menu_.PopMode();
  }
}

TEST_F(ItemMenu, FormsUsesAndWindows) {
  ItemPtr rifle = Make("Rifle");
  pockets_.hands = rifle.get();
  // MenuFiles writes the link only into the short form, so folding must find the form that unfolds
  // into this one, while unfolding reads the name directly. Both change the same item object in
  // place.
  ASSERT_TRUE(menu_.RunMenuAction(actor_.get(), kFold, rifle.get(), nullptr, false));
  EXPECT_EQ(rifle->This->Name, "Rifle Short");
  ASSERT_TRUE(menu_.RunMenuAction(actor_.get(), kUnfold, rifle.get(), nullptr, false));
  EXPECT_EQ(rifle->This->Name, "Rifle");
  EXPECT_TRUE(menu_.RunMenuAction(actor_.get(), kPutAway, rifle.get(), nullptr, false));
  EXPECT_EQ(host_.holstered, 1);
  pockets_.hands = nullptr;
  // The same rifle that folded a moment ago is refused once it is out of the hands, so the action
  // checks this itself and does not rely on the menu having left the entry out.
  EXPECT_FALSE(menu_.RunMenuAction(actor_.get(), kFold, rifle.get(), nullptr, false)) << "only the hands weapon";
  EXPECT_EQ(rifle->This->Name, "Rifle");
  // A bound charge comes loose.
  ItemPtr charge = Make("Charge");
  charge->Mine()->ControllerID = 4;
  EXPECT_TRUE(menu_.RunMenuAction(actor_.get(), kUnbindMine, charge.get(), nullptr, false));
  EXPECT_EQ(charge->Mine()->ControllerID, -1);
  // Camouflage: a timed kit use with the camouflage mode, one use gone.
  ItemPtr camo = Make("Camo");
  ASSERT_TRUE(menu_.RunMenuAction(actor_.get(), kUse, camo.get(), nullptr, false));
  ASSERT_NE(actor_->m_Queue.Actions, nullptr);
  EXPECT_EQ(actor_->m_Queue.Actions->WType, ActionKind::akUseKit);
  EXPECT_EQ(actor_->m_Queue.Actions->Options.Int(), 1);
  ASSERT_NE(camo->Usage(), nullptr);
  EXPECT_EQ(camo->Usage()->NumOfUsages, 1.0f);
  // Emptied so that the null check after the refused use shows that the second call queued
  // nothing.
  FreeActionList(&actor_->m_Queue.Actions);
  actor_->m_Queue.m_PlanningState = 1;
  EXPECT_FALSE(menu_.RunMenuAction(actor_.get(), kUse, camo.get(), nullptr, false)) << "not while planning";
  EXPECT_EQ(actor_->m_Queue.Actions, nullptr);
  actor_->m_Queue.m_PlanningState = 0;
  // The windows not on this screen yet are asked for by name.
  ItemPtr mag = Make("Mag");
  // The return values are left aside; what counts is the recorded calls. Comparing the whole list
  // also shows that no message appeared during this test.
  menu_.RunMenuAction(actor_.get(), kInfo, mag.get(), nullptr, false);
  menu_.RunMenuAction(actor_.get(), kClipExchange, mag.get(), nullptr, false);
  EXPECT_EQ(inventory_.calls, (std::vector<std::string>{"info Mag", "exchange Mag"}));
}

// Pulling a grenade's pin and taking a stim both go through player 0's
// machine: the menu only remembers the grenade and sends the message.
TEST_F(ItemMenu, APulledPinAndAStimAreSentToPlayerZero) {
  ItemPtr grenade = Make("Grenade");
  pockets_.hands = grenade.get();
  EXPECT_FALSE(Has(menu_.BuildItemMenu(actor_.get(), grenade.get(), true), kPullPin)) << "nothing from the ground";
  actor_->m_Queue.m_PlanningState = 1;
  // While planning the action still reports success, yet nothing is sent. The next call, made
  // outside planning, sends the one message.
  EXPECT_TRUE(menu_.RunMenuAction(actor_.get(), kPullPin, grenade.get(), nullptr, false));
  EXPECT_TRUE(pockets_.toGround.empty()) << "a plan pulls it when it runs";
  actor_->m_Queue.m_PlanningState = 0;
  EXPECT_TRUE(menu_.RunMenuAction(actor_.get(), kPullPin, grenade.get(), nullptr, false));
  // The message carries -1 as its object id. The grenade is not armed by the menu: the test sets
  // that flag by hand further down.
  EXPECT_EQ(pockets_.toGround, (std::vector<std::pair<Item*, int>>{{grenade.get(), -1}}));
  EXPECT_EQ(actor_->m_Queue.ItemUse, grenade.get());
  grenade->Grenade->Armed = true;
  EXPECT_FALSE(menu_.RunMenuAction(actor_.get(), kPullPin, grenade.get(), nullptr, false)) << "armed already";
  EXPECT_EQ(pockets_.toGround.size(), 1u);
  // The queue keeps a plain pointer to the grenade, so it is cleared before the grenade is freed
  // at the end of the test.
  actor_->m_Queue.ItemUse = nullptr;
  pockets_.hands = nullptr;

  ItemPtr stim = Make("Stim");
  // Any ladder id will do here; -1 below means that the actor is on none.
  actor_->m_Path.OnLadderID = 2;
  EXPECT_FALSE(menu_.RunMenuAction(actor_.get(), kUse, stim.get(), nullptr, false)) << "hands busy on a ladder";
  actor_->m_Path.OnLadderID = -1;
  EXPECT_TRUE(menu_.RunMenuAction(actor_.get(), kUse, stim.get(), nullptr, false));
  // A single entry shows that the refused try on the ladder sent nothing. The 0 means the use was
  // not flagged as going to all.
  EXPECT_EQ(pockets_.used, (std::vector<std::pair<Item*, int>>{{stim.get(), 0}}));
  EXPECT_EQ(actor_->m_Queue.Actions, nullptr) << "no kit action for a stim";
}

// A toolkit makes the hands rifle a machine gun: refused with the list of
// parts that would not fit; else the rifle keeps its wear share, its scope
// and its magazine.
TEST_F(ItemMenu, AToolkitConvertsTheHandsWeapon) {
  ItemPtr toolkit = Make("Toolkit");
  inventory_.toolkit = toolkit.get();
  const int toMG = kConvert + FindItemDef("MG")->Index;
  ItemPtr rifle = Make("Rifle");
  pockets_.hands = rifle.get();
  rifle->PlugIn(Make("Laser").release());
  rifle->Weapon()->Resource = 4000;  // half worn
  // The laser does not fit the machine gun, so the whole conversion is refused before anything
  // changes, and the message names the part.
  EXPECT_FALSE(menu_.RunMenuAction(actor_.get(), toMG, rifle.get(), nullptr, false));
  ASSERT_EQ(inventory_.calls.size(), 1u);
  EXPECT_NE(inventory_.calls[0].find("^ - Laser"), std::string::npos) << inventory_.calls[0];
  EXPECT_EQ(rifle->This->Name, "Rifle") << "refused: nothing changes";
  // Detaching hands ownership back, so the laser is deleted here. With it gone nothing stands in
  // the way of the conversion.
  Item* laser = rifle->DetachAddon(apLaser);
  delete laser;
  Item* scope = Make("Scope").release();
  rifle->PlugIn(scope);
  // Kept as a pointer to show later that the very same magazine stays in the weapon, not a new one
  // of the same kind.
  Item* mag = rifle->Weapon()->Clip;
  ASSERT_TRUE(menu_.RunMenuAction(actor_.get(), toMG, rifle.get(), nullptr, false));
  EXPECT_EQ(rifle->This->Name, "MG");
  EXPECT_EQ(rifle->FindAddon(apScope), scope) << "the scope is plugged again, not doubled";
  // One addon in the chain: a scope left in place and then plugged a second time would make it
  // two.
  EXPECT_EQ(ChainLength(rifle->Weapon()->Addons), 1);
  EXPECT_EQ(rifle->Weapon()->Clip, mag);
  // Wear is carried over as a share, not as a number. 4000 was half of the rifle's full resource,
  // so the machine gun must stand at half of its own.
  EXPECT_FLOAT_EQ(rifle->Weapon()->Resource / rifle->WeaponInfoOf()->Resource, 0.5f);
  // Not without the toolkit.
  inventory_.toolkit = nullptr;
  const int toRifle = kConvert + FindItemDef("Rifle")->Index;
  // The weapon is in the hands and the target exists, so the missing toolkit is what refuses it.
  EXPECT_FALSE(menu_.RunMenuAction(actor_.get(), toRifle, rifle.get(), nullptr, false));
  EXPECT_EQ(rifle->This->Name, "MG");
  pockets_.hands = nullptr;
}

// The flags after the panel number are, by the cases, the quick layout being shown, the set having
// one, and the trade screen. The whole list is compared, so extra entries and a changed order fail
// too.
TEST(PanelMenu, EntriesByLayout) {
  const struct {
    const char* what;
    MenuPanel panel;
    std::vector<int> entries;
  } cases[] = {
      {"the quick layout goes back", {3, true, true, false}, {16}},
      {"a set with a quick layout", {3, false, true, false}, {15, 17}},
      {"a set without one", {3, false, false, false}, {17}},
      {"the doll on the trade screen", {1, false, true, true}, {}},
  };
  // The builder is static and works from the panel description alone, so no actor, tables or hooks
  // are set up here.
  for (const auto& c : cases) EXPECT_EQ(Controller::BuildPanelMenu(c.panel), c.entries) << c.what;
}

}  // namespace
