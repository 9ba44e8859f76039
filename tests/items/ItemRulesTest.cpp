// Item instances and their rules on the base fixture: creation, rounds,
// add-ons, cloning, condition, weight, state and trade marks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ItemFixtures.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemHooks.h"

namespace {

class ItemRules : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(itemtest::LoadGameItems().Total(), 0); }
  static Item* Make(const char* name) {
    ItemDef* d = FindItemDef(name);
    EXPECT_NE(d, nullptr) << name;
    return d ? (new Item(0, 0, d, nullptr, 0))->InitSpecificData(0) : nullptr;
  }
  static std::unique_ptr<Item> Temp(const char* name) { return std::unique_ptr<Item>(Make(name)); }
  // A magazine holding `top` rounds of kind A over `below` rounds of kind B.
  static Item* Stacked(int top, int below) {
    Item* mag = Make("Mag");
    ClipData* c = mag->Clip();
    DeleteItemChain(c->Ammo);
    Item* b = Make("AP");
    b->SetRounds(below);
    Item* a = Make("Ball");
    a->SetRounds(top);
    a->next = b;
    c->Ammo = a;
    return mag;
  }
};

}  // namespace

TEST_F(ItemRules, NewWeaponCarriesItsStandardMagazineFullAndItsAddons) {
  Item* rifle = Make("Rifle");
  ASSERT_NE(rifle->Weapon(), nullptr);
  ASSERT_NE(rifle->Weapon()->Clip, nullptr);
  EXPECT_EQ(rifle->GetRounds(), 30);
  EXPECT_EQ(rifle->GetCapacity(), 30);
  EXPECT_EQ(rifle->GetAmmoDef(), FindItemDef("Ball"));
  EXPECT_FLOAT_EQ(rifle->Weapon()->Resource, 8000);
  EXPECT_FLOAT_EQ(rifle->Weapon()->Dirt, 3000);
  EXPECT_TRUE(rifle->Weapon()->LaserOn);
  EXPECT_EQ(rifle->Grenade, nullptr);
  // The cartridge loaded in its magazine is found inside the rifle.
  EXPECT_EQ(rifle->Contains(FindItemDef("Ball")), rifle->Weapon()->Clip->Clip()->Ammo);
  EXPECT_EQ(rifle->Contains(FindItemDef("Scope")), nullptr);

  Item* mg = Make("MG");
  EXPECT_NE(mg->FindAddon(apScope), nullptr);
  EXPECT_EQ(mg->GetAddonState(apBipod), 2);  // built in
  EXPECT_EQ(mg->GetAddonState(apScope), 1);
  EXPECT_EQ(mg->GetAddonState(apLaser), 0);
  EXPECT_EQ(mg->DetachAddon(apBipod), nullptr);
  EXPECT_NE(mg->Contains(FindItemDef("Scope")), nullptr);

  Item* grenade = Make("Grenade");
  EXPECT_NE(grenade->Grenade, nullptr);
  EXPECT_NE(Temp("HE")->Grenade, nullptr);
  delete rifle;
  delete mg;
  delete grenade;
}

TEST_F(ItemRules, RoundsComeOffTheTopAndKeepTheirKinds) {
  Item* mag = Stacked(10, 5);
  EXPECT_EQ(mag->GetRounds(), 15);
  EXPECT_EQ(mag->TakeRound(), FindItemDef("Ball"));
  for (int i = 0; i < 9; ++i) mag->TakeRound();
  EXPECT_EQ(mag->GetAmmoDef(), FindItemDef("AP"));
  EXPECT_EQ(mag->GetRounds(), 5);
  // Adding another kind starts a new top item; the same kind grows it.
  mag->AddRound(FindItemDef("Ball"));
  mag->AddRound(FindItemDef("Ball"));
  EXPECT_EQ(ChainLength(mag->Clip()->Ammo), 2);
  EXPECT_EQ(mag->Clip()->Ammo->GetRounds(), 2);
  delete mag;

  struct Case {
    int top, below, set, expectTotal, expectTop, expectItems;
  };
  // SetRounds caps at capacity (30) and, below what the lower items hold,
  // takes from the top down so the total is what was asked.
  const Case cases[] = {{10, 5, 20, 20, 15, 2}, {10, 5, 40, 30, 25, 2}, {10, 5, 3, 3, 3, 1},
                        {10, 5, 5, 5, 5, 1},    {10, 5, 0, 0, 0, 0},    {10, 5, -4, 0, 0, 0}};
  for (const Case& c : cases) {
    Item* m = Stacked(c.top, c.below);
    m->SetRounds(c.set);
    EXPECT_EQ(m->GetRounds(), c.expectTotal) << c.set;
    EXPECT_EQ(ChainLength(m->Clip()->Ammo), c.expectItems) << c.set;
    if (m->Clip()->Ammo) {
      EXPECT_EQ(m->Clip()->Ammo->GetRounds(), c.expectTop) << c.set;
    }
    delete m;
  }

  Item* rifle = Make("Rifle");
  Item* top = rifle->TakeOutAmmo();
  EXPECT_EQ(top->GetRounds(), 30);
  EXPECT_EQ(rifle->GetRounds(), 0);
  Item* clip = rifle->TakeOutClip();
  EXPECT_EQ(rifle->GetCapacity(), 0);
  EXPECT_EQ(rifle->TakeRound(), nullptr);
  delete top;
  delete clip;
  delete rifle;
}

TEST_F(ItemRules, AddonsPlugInDetachAndAnswerTheirParameters) {
  Item* rifle = Make("Rifle");
  EXPECT_TRUE(rifle->AttachNewAddon(FindItemDef("Dot"), 0));
  EXPECT_FALSE(rifle->AttachNewAddon(FindItemDef("Scope"), 0));  // the place is taken
  // A collimator answers the scope query for its kind.
  EXPECT_EQ(rifle->GetAddonParam(apScope, skCollimator), 1);
  EXPECT_EQ(rifle->GetAddonParam(apScope, skDayScope), 0);
  EXPECT_EQ(rifle->GetAddonParam(apBipod, 0), 0);
  EXPECT_TRUE(rifle->AttachNewAddon(FindItemDef("Laser"), 0));
  EXPECT_EQ(rifle->GetAddonParam(apLaser, 0), 1);
  // Laser and light share one point on this model.
  EXPECT_EQ(rifle->GetAddonName(apLight), rifle->FindAddon(apLaser));
  EXPECT_TRUE(rifle->AttachNewAddon(FindItemDef("GL"), 0));
  EXPECT_EQ(rifle->GetAddonName(apBipod), rifle->FindAddon(apILauncher));  // blocked place

  rifle->SetLightOn(true);
  EXPECT_FALSE(rifle->IsLightOn());  // no light
  rifle->SetLaserOn(false);
  EXPECT_FALSE(rifle->IsLaserOn());

  Item* dot = rifle->DetachAddon(apScope);
  ASSERT_NE(dot, nullptr);
  EXPECT_EQ(dot->This, FindItemDef("Dot"));
  EXPECT_EQ(rifle->FindAddon(apScope), nullptr);
  EXPECT_TRUE(rifle->PlugIn(dot));
  EXPECT_EQ(rifle->Weapon()->Addons, dot);  // at the head
  EXPECT_FALSE(rifle->PlugIn(nullptr));

  // Splitting the add-ons off gives fresh items, each with its grenades.
  rifle->FindAddon(apILauncher)->AddRound(FindItemDef("HE"));
  Item* parts = rifle->SplitOffAddons();
  EXPECT_EQ(ChainLength(parts), 4);  // dot, GL, its grenade, laser
  EXPECT_EQ(rifle->Weapon()->Addons, nullptr);
  DeleteItemChain(parts);
  delete rifle;
}

TEST_F(ItemRules, ClonesAreDeepAndKeepOrder) {
  Item* rifle = Make("Rifle");
  rifle->AttachNewAddon(FindItemDef("Laser"), 0);
  rifle->AttachNewAddon(FindItemDef("Scope"), 0);
  rifle->Weapon()->Clip->SetRounds(0);
  Item* mag = rifle->Weapon()->Clip;
  mag->AddRound(FindItemDef("AP"));
  mag->AddRound(FindItemDef("Ball"));
  rifle->CreateState(false);
  rifle->State->TradeFlags[1] = 1;

  Item* copy = rifle->Clone(0, true);
  EXPECT_TRUE(copy->IsSameAs(rifle, false));
  EXPECT_NE(copy->Weapon()->Clip, rifle->Weapon()->Clip);
  EXPECT_EQ(copy->Weapon()->Addons->This, rifle->Weapon()->Addons->This);
  EXPECT_EQ(copy->Weapon()->Clip->Clip()->Ammo->This, FindItemDef("Ball"));
  EXPECT_EQ(copy->Weapon()->Clip->State->InWeapon, 1);
  // Without the state the trade marks differ, unless they are ignored.
  Item* bare = rifle->Clone(0, false);
  EXPECT_FALSE(bare->IsSameAs(rifle, false));
  EXPECT_TRUE(bare->IsSameAs(rifle, true));
  EXPECT_FALSE(Temp("MG")->IsSameAs(rifle, true));

  // A shared state lives while an item still holds it.
  std::weak_ptr<ItemState> shared = rifle->State;
  copy->SetState(rifle->State);
  EXPECT_EQ(shared.use_count(), 2);
  delete rifle;
  ASSERT_EQ(shared.use_count(), 1);
  EXPECT_EQ(shared.lock()->TradeFlags[1], 1);
  delete copy;
  delete bare;

  Item* grenade = Make("Grenade");
  grenade->Grenade->Armed = true;
  grenade->Grenade->Destination = {1, 2, 3};
  Item* g2 = grenade->Clone(0, true);
  EXPECT_TRUE(g2->Grenade->Armed);
  EXPECT_FLOAT_EQ(g2->Grenade->Destination.z, 3);
  delete grenade;
  delete g2;
}

// Orders find their item by id: a copy is a new item, unless it is made to
// stand for the same one (planning's copy), and then the newest answers.
TEST_F(ItemRules, IdsFindItemsAndStandInCopiesShareThem) {
  Item* rifle = Make("Rifle");
  const int id = rifle->m_Id;
  EXPECT_EQ(FindItemById(id), rifle);
  Item* split = rifle->Clone(0, true);
  EXPECT_NE(split->m_Id, id);
  EXPECT_EQ(FindItemById(id), rifle);
  Item* standIn = nullptr;
  {
    const KeepItemIds sameIds;
    standIn = rifle->Clone(0, true);
  }
  EXPECT_EQ(standIn->m_Id, id);
  EXPECT_EQ(standIn->Weapon()->Clip->m_Id, rifle->Weapon()->Clip->m_Id);
  EXPECT_EQ(FindItemById(id), standIn);
  Item* after = rifle->Clone(0, true);
  EXPECT_NE(after->m_Id, id) << "the guard ended";
  delete standIn;
  EXPECT_EQ(FindItemById(id), rifle);
  delete rifle;
  EXPECT_EQ(FindItemById(id), nullptr);
  EXPECT_EQ(FindItemById(split->m_Id), split);
  delete split;
  delete after;
}

TEST_F(ItemRules, WeightConditionAndDescription) {
  Item* box = Make("Box");
  EXPECT_EQ(box->GetRounds(), 60);
  EXPECT_FLOAT_EQ(box->GetWeight(), 60 * 12);
  EXPECT_FLOAT_EQ(Temp("Goggles")->GetWeight(), 0);
  Item* rifle = Make("Rifle");
  EXPECT_FLOAT_EQ(rifle->GetWeight(), 3400 + 240 + 30 * 12);
  Item* vest = Make("Vest");
  vest->Armour()->Plates[0] = Make("Plate");
  EXPECT_FLOAT_EQ(vest->GetWeight(), 4200 + 1600);

  // Condition: wear and dirt, zones, durability, uses.
  rifle->Wear(4000, false);
  rifle->Wear(1500, true);
  EXPECT_FLOAT_EQ(rifle->GetConditionRatio(), 0.5f * 0.5f);
  rifle->Wear(1e9f, false);
  EXPECT_FLOAT_EQ(rifle->Weapon()->Resource, 0);
  rifle->RestoreCondition();
  EXPECT_FLOAT_EQ(rifle->GetConditionRatio(), 1);
  rifle->SetConditionRatio(0.25f, 1);
  EXPECT_FLOAT_EQ(rifle->GetConditionRatio(), 0.25f);
  vest->Armour()->ZoneValues[0] = 0.45f;
  EXPECT_FLOAT_EQ(vest->GetConditionRatio(), (0.5f + 1.0f) / 2);
  Item* kit = Make("Cleaning Kit");
  kit->Usage()->NumOfUsages = 1;
  EXPECT_FLOAT_EQ(kit->GetConditionRatio(), 0.8f);
  EXPECT_TRUE(rifle->HasCondition());
  EXPECT_FALSE(kit->HasCondition());  // no own pockets
  EXPECT_FALSE(Temp("Ball")->HasCondition());

  EXPECT_EQ(rifle->GetDescription().rfind("Assault Rifle", 0), 0u);
  delete box;
  delete rifle;
  delete vest;
  delete kit;
}

TEST_F(ItemRules, TradeMarksFollowTheirTransitions) {
  struct Afford : ItemHooks {
    bool afford = true;
    std::vector<int> blinks;
    bool TradeCanAfford(const Item*) override { return afford; }
    void TradeBlink(int counter) override { blinks.push_back(counter); }
  } hooks;
  SetItemHooks(&hooks);
  Item* item = Make("Scope");
  item->CreateState(true);  // the trader's
  std::uint8_t* f = item->State->TradeFlags;
  item->UpdateSeen();  // affordable, unmarked: reserved and blinking
  EXPECT_EQ(f[2], 1);
  EXPECT_EQ(hooks.blinks, std::vector<int>{0});
  item->UpdateState();  // reserved becomes bought
  EXPECT_EQ(f[2], 0);
  EXPECT_EQ(f[0], 1);
  item->ResetSeen();
  EXPECT_EQ(f[0], 0);

  Item* own = Make("Rifle");
  own->CreateState(false);
  own->MarkSeen();  // the player's item goes on the desk: sold
  EXPECT_EQ(own->State->TradeFlags[1], 1);
  EXPECT_EQ(own->Weapon()->Clip->State->TradeFlags[1], 1);  // contents follow
  own->ResetSeen();
  EXPECT_EQ(own->State->TradeFlags[3], 0);  // sold already
  own->UpdateState();
  EXPECT_EQ(own->State->TradeFlags[1], 0);
  // A request that contradicts the flags is dropped for the rest of the walk.
  own->State->TradeFlags[0] = 1;
  own->SetStateFlags(-1, 1, -1, -1, -1);
  EXPECT_EQ(own->State->TradeFlags[1], 0);
  EXPECT_EQ(own->Weapon()->Clip->State->TradeFlags[1], 0);
  SetItemHooks(nullptr);
  delete item;
  delete own;
}

TEST_F(ItemRules, DeletingAnItemTellsItsNeighbours) {
  struct Recorder : ItemHooks {
    std::vector<std::string> calls;
    void Called(const char* hook) override { calls.emplace_back(hook); }
  } hooks;
  SetItemHooks(&hooks);
  Item* grenade = Make("Grenade");
  hooks.calls.clear();
  delete grenade;
  const std::vector<std::string> expected = {"RemoveGroundItemOf", "IsCursorItem", "InfoWindowShows"};
  EXPECT_EQ(hooks.calls, expected);
  SetItemHooks(nullptr);
}

TEST_F(ItemRules, TestsOnTheItemInHands) {
  struct Hands : ItemHooks {
    Item* held = nullptr;
    Item* HandsItem(const ZMonster*) override { return held; }
  } hooks;
  SetItemHooks(&hooks);
  auto* actor = reinterpret_cast<ZMonster*>(&hooks);
  hooks.held = Make("Rifle");
  EXPECT_TRUE(ActorHoldsFirearm(actor));
  EXPECT_TRUE(ActorWeaponHasRounds(actor, 1));
  EXPECT_FALSE(ActorWeaponHasRounds(actor, 4));
  EXPECT_TRUE(ActorWeaponHasRounds(actor, 6));
  EXPECT_FALSE(ActorWeaponHasRounds(actor, 7));
  EXPECT_FALSE(ActorLauncherFiresGrenade(actor));
  hooks.held->AttachNewAddon(FindItemDef("GL"), 0);
  EXPECT_TRUE(ActorLauncherFiresGrenade(actor));
  EXPECT_FALSE(ActorLauncherFiresWave(actor));
  EXPECT_FALSE(ActorHasRifleGrenadeAddon(actor));
  EXPECT_EQ(GetSkillForItem(hooks.held), 6);
  EXPECT_EQ(GetSkillForItem(Temp("Bayonet").get()), 1);
  EXPECT_EQ(GetSkillForItem(Temp("Scope").get()), 0);
  delete hooks.held;
  hooks.held = Make("Grenade");
  EXPECT_FALSE(ActorHoldsFirearm(actor));
  delete hooks.held;
  hooks.held = nullptr;
  EXPECT_FALSE(ActorWeaponHasRounds(actor, 0));
  EXPECT_TRUE(IsGroupedHandsType(ahtRifle));
  EXPECT_FALSE(IsGroupedHandsType(ahtMachineGun));
  SetItemHooks(nullptr);
}
