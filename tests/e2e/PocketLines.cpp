// The squad's pockets in the demo level as "./run --level DEMO" shows it:
// every mercenary carries the kit of his actor file in the pockets of his
// body doll, the console lists it, and a received message about an item
// finds it there (or changes it). The lines run in order on one game.
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "E2eGame.h"
#include "Monster/actors/ActorItems.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/GameMessage.h"
#include "MultiPlayer/MessageRoutes.h"
#include "app/AppEffectsHooks.h"
#include "core/ByteCursor.h"
#include "core/HookTable.h"
#include "inventory/pockets/ItemMoved.h"
#include "inventory/pockets/PocketHookTables.h"
#include "inventory/pockets/PocketSet.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "ui/ScreenManager.h"
#include "ui/Window.h"

namespace {

using namespace e2e;

const char* const kSquad[] = {"Hale", "Quist", "Venn", "Brandt", "Rey", "Lorne"};

// The hooks the pockets fill: none of them may have answered its default.
const char* const kPocketHooks[] = {
    "CreatePocketSet",   "ReplacePocketSet",  "ClonePocketSet",        "PocketSetWeight",     "SetPocketSetOwner",
    "ForEachPocketItem", "SetPocketUsage",    "ClearPocketUsageMarks", "SavePocketSet",       "LoadPocketSet",
    "FindActorItem",     "HandsItem",         "ReadItemEntry",         "CreateDollPocketSet", "DestroyPocketSet",
    "SetDollFemale",     "PocketItem",        "FindPlaceItem",         "PlaceInPocket",       "FindPocketByType",
    "PocketDataItem",    "PlaceInPocketData", "RemoveFromPocketData",  "FitsAnywhere",        "PocketDataWeight",
    "AutoPlace",         "RemoveFromSet",     "ForEachSetItem",        "SetDollPicture",      "CentrePanel",
    "WearItems",         "DrawItemIcon",      "GiveTimeOutPenalty",
};

// The entries of the actor file's kit: every one must be carried.
int KitEntries(const char* name) {
  const char* root = std::getenv("SQ_SOURCE_DIR");
  std::ifstream f(std::string(root ? root : ".") + "/data/game/ActorsINI/Squad/" + name + ".ini");
  int n = 0;
  std::string word;
  while (f >> word)
    if (word == "Weapon" || word == "BodyArmour" || word == "HeadArmour" || word == "Item") ++n;
  return n;
}

const Line kPocketLines[] = {
    {"EveryMercHoldsHisWeapon",
     [](Game&) {
       for (const char* name : kSquad) {
         ZMonster* a = Actor(name);
         ASSERT_NE(a, nullptr) << name;
         ASSERT_NE(a->Inventory, nullptr) << name;
         EXPECT_EQ(a->Inventory->m_Kind, pkMonster);
         const Item* held = a->BodyInfo.GetItemInHands();
         ASSERT_NE(held, nullptr) << name << " holds nothing";
         EXPECT_EQ(held->This->Family, ifWeapon) << name << " holds " << held->This->Name;
         EXPECT_NE(a->BodyInfo.GetBodyArmour(), nullptr) << name;
         EXPECT_NE(a->BodyInfo.GetHeadArmour(), nullptr) << name;
         const std::vector<Item*> kit = a->Inventory->CollectItems(false, true);
         EXPECT_EQ(int(kit.size()), KitEntries(name)) << name << " left something behind";
         int magazines = 0;
         for (const Item* i : kit) magazines += i->This->Family == ifClip;
         EXPECT_GE(magazines, 3) << name;
         EXPECT_LE(a->SkillInfo.LoadRatio(), 1.0f) << name << " carries more than he can";
       }
     }},

    {"ConsoleListsHalesKit",
     [](Game& g) {
       const std::vector<std::string> out = g.Say("dev_pockets Hale");
       EXPECT_TRUE(Has(out, "Hale carries")) << Joined(out);
       EXPECT_TRUE(Has(out, "Hands: ")) << Joined(out);
       EXPECT_GT(out.size(), 3u) << Joined(out);
       EXPECT_TRUE(Has(g.Say("dev_pockets Nobody"), "no actor is named")) << "an unknown name";
     }},

    {"DollOpensOnTheScreen",
     [](Game& g) {
       ZMonster* hale = Actor("Hale");
       ASSERT_NE(hale, nullptr);
       const std::vector<std::string> out = g.Say("dev_inv Hale");
       ASSERT_TRUE(Has(out, "doll is open")) << Joined(out);
       Window* screen = ScreenManager::Current();
       ASSERT_NE(screen, nullptr);
       EXPECT_NE(FindControlNode(screen->m_Controls, hale->Inventory->m_MainPanel), nullptr);
       g.Frames(2);
       // Its Close button puts the quick-slot bar back.
       Control* close = static_cast<DollPocketSet*>(hale->Inventory)->m_Buttons[DollPocketSet::kClose];
       close->m_OnRelease(close);
       EXPECT_TRUE(hale->Inventory->m_AltLayout);
       EXPECT_EQ(FindControlNode(screen->m_Controls, hale->Inventory->m_MainPanel), nullptr);
       g.Frames(1);
     }},

    // An item-to-ground message names the item by its place in the pockets.
    {"ReceivedItemToGroundFindsItsItem",
     [](Game& g) {
       ZMonster* venn = Actor("Venn");
       ASSERT_NE(venn, nullptr);
       Item* item = nullptr;
       venn->Inventory->FindItem([&](Item* i, ZMonster*) {
         if (i != venn->BodyInfo.GetItemInHands() && !item) item = i;
         return item != nullptr;
       });
       ASSERT_NE(item, nullptr) << "Venn carries only his weapon";
       const std::string key = item->This->Name;
       ItemPlace place;
       ASSERT_TRUE(GetItemPlace(*venn->Inventory, item, &place));
       std::vector<std::uint8_t> bytes;
       ByteSink s(bytes);
       s.I32(venn->GUMID);
       s.U8(std::uint8_t(place.pocket));
       s.U8(std::uint8_t((place.x & 15) << 4 | (place.y & 15)));
       s.U8(std::uint8_t(place.containerPocket));
       if (place.containerPocket) s.U8(std::uint8_t((place.containerX & 15) << 4 | (place.containerY & 15)));
       s.I32(-1);
       const std::vector<WorldObject*> before = GroundItemsOf(key.c_str());
       MessageSender server;
       server.fromServer = true;
       ASSERT_TRUE(ApplyItemToGroundPayload(bytes.data(), bytes.size(), server));
       EXPECT_EQ(venn->Inventory->FindPocketOf(item), nullptr);
       EXPECT_EQ(Added(GroundItemsOf(key.c_str()), before).size(), 1u);
       g.Frames(1);
     }},

    // Message 48 through the game's message table: another machine's change
    // of Quist's hands is repeated here.
    {"ReceivedItemMovedChangesTheHands",
     [](Game& g) {
       ZMonster* quist = Actor("Quist");
       ASSERT_NE(quist, nullptr);
       Item* held = quist->BodyInfo.GetItemInHands();
       ASSERT_NE(held, nullptr);
       const std::string key = held->This->Name;
       ItemPlace place;
       ASSERT_TRUE(GetItemPlace(*quist->Inventory, held, &place));
       GameMessage m;
       m.type = gmItemMoved;
       ASSERT_TRUE(WriteItemMovedPayload(m.payload, quist->GUMID, place, nullptr));
       ASSERT_TRUE(RouteGameMessage(m));
       EXPECT_EQ(quist->BodyInfo.GetItemInHands(), nullptr) << "taken out";
       m.payload.clear();
       std::unique_ptr<Item> copy((new Item(0, 0, FindItemDef(key.c_str()), nullptr, 0))->InitSpecificData(0));
       ASSERT_TRUE(WriteItemMovedPayload(m.payload, quist->GUMID, place, copy.get()));
       ASSERT_TRUE(RouteGameMessage(m));
       ASSERT_NE(quist->BodyInfo.GetItemInHands(), nullptr) << "put back";
       EXPECT_EQ(quist->BodyInfo.GetItemInHands()->This->Name, key);
       g.Frames(1);
     }},

    // A side out of pause time: its members' weapons become hand grenades.
    {"TimeOutPenaltyPutsAGrenadeInTheHands",
     [](Game& g) {
       ZMonster* brandt = Actor("Brandt");
       ASSERT_NE(brandt, nullptr);
       const int carried = int(brandt->Inventory->CollectItems(false, true).size());
       AppShellHooks::Instance().GiveTimeOutPenalty(brandt);
       const Item* held = brandt->BodyInfo.GetItemInHands();
       ASSERT_NE(held, nullptr);
       EXPECT_EQ(held->This->Name, "Defensive Hand Grenade M61");
       EXPECT_EQ(int(brandt->Inventory->CollectItems(false, true).size()), carried);
       g.Frames(1);
     }},

    {"PocketHooksAreConnected",
     [](Game&) {
       for (const UnconnectedHook& h : UnconnectedHooks())
         for (const char* name : kPocketHooks) EXPECT_NE(h.hook, name) << h.table << " answered its default";
     }},
};

SQ_E2E_LINES(PocketLines, kPocketLines, "--level", "DEMO");

}  // namespace
