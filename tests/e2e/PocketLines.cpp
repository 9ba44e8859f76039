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
#include "E2eInput.h"
#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actors/ActorItems.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/GameMessage.h"
#include "MultiPlayer/MessageRoutes.h"
#include "app/AppPocketHooks.h"
#include "core/ByteCursor.h"
#include "core/HookTable.h"
#include "inventory/pockets/ItemMoved.h"
#include "inventory/pockets/PocketAnswers.h"
#include "inventory/pockets/PocketSet.h"
#include "inventory/pockets/PocketTypes.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "support/TestSupport.h"
#include "tactical/controller/Controller.h"
#include "ui/HeldItem.h"
#include "ui/ScreenManager.h"
#include "ui/UiRender.h"
#include "ui/Window.h"

namespace {

using namespace e2e;

const char* const kSquad[] = {"Hale", "Quist", "Venn", "Brandt", "Rey", "Lorne"};

// The hooks the pockets fill: none of them may have answered its default.
const char* const kPocketHooks[] = {
    "CreatePocketSet",
    "ReplacePocketSet",
    "ClonePocketSet",
    "PocketSetWeight",
    "SetPocketSetOwner",
    "ForEachPocketItem",
    "SetPocketUsage",
    "ClearPocketUsageMarks",
    "SavePocketSet",
    "LoadPocketSet",
    "FindActorItem",
    "HandsItem",
    "ReadItemEntry",
    "CreateDollPocketSet",
    "DestroyPocketSet",
    "SetDollFemale",
    "PocketItem",
    "FindPlaceItem",
    "PlaceInPocket",
    "FindPocketByType",
    "PocketDataItem",
    "PlaceInPocketData",
    "RemoveFromPocketData",
    "FitsAnywhere",
    "PocketDataWeight",
    "AutoPlace",
    "RemoveFromSet",
    "ForEachSetItem",
    "SetDollPicture",
    "CentrePanel",
    "WearItems",
    "DrawItemIcon",
    "PocketWidget",
    "RefreshPocket",
    "PocketDataType",
    "PocketDataAccessTime",
    "ReadItemForm",
    "StaysOnFallenBody",
};

// The entries of the actor file's kit: every one must be carried.
// (The source tree as the harness finds it: the running game's folder is
// the current one.)
int KitEntries(const char* name) {
  std::ifstream f(sqtest::SourceDir() / "data" / "game" / "ActorsINI" / "Squad" / (std::string(name) + ".ini"));
  if (!f) ADD_FAILURE() << "the actor file of " << name << " is not in the source tree";
  int n = 0;
  std::string word;
  while (f >> word)
    if (word == "Weapon" || word == "BodyArmour" || word == "HeadArmour" || word == "Item") ++n;
  return n;
}

// The item's picture, pressed near its corner and dragged: the press, the
// moves, the release at the point.
void Drag(Game& g, int fromX, int fromY, int toX, int toY) {
  MoveMouse(fromX, fromY);
  g.Frames(2);
  Button(fromX, fromY, true);
  g.Frames(1);
  MoveMouse((fromX + toX) / 2, (fromY + toY) / 2);
  g.Frames(1);
  MoveMouse(toX, toY);
  g.Frames(2);
  Button(toX, toY, false);
  g.Frames(2);
}

void Centre(const PocketData* p, int* x, int* y) {
  const Control* c = p->CurrentWidget();
  *x = c->m_X + c->m_Width / 2;
  *y = c->m_Y + c->m_Height / 2;
}

Item* FirstOf(PocketSet& set, const char* key, const PocketData* notIn = nullptr) {
  return set.FindItem([&](Item* i, ZMonster*) { return i->This->Name == key && set.FindPocketOf(i) != notIn; });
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

    // Venn wears the Duty Belt: with him selected, the quick bar shows the
    // belt's panel with both its pockets, the holster and the magazine pocket.
    {"TheDutyBeltsMagazinePocketIsOnTheQuickBar",
     [](Game& g) {
       ZMonster* venn = Actor("Venn");
       ASSERT_NE(venn, nullptr);
       g.Say("dev_select Venn");
       g.Frames(2);
       PocketData* waist = venn->Inventory ? venn->Inventory->FindPocket(ptWaist) : nullptr;
       ASSERT_NE(waist, nullptr);
       ASSERT_NE(waist->m_Items, nullptr);
       ASSERT_EQ(waist->m_Items->This->Name, "Duty Belt");
       PocketSet* belt = waist->m_Items->Stuff;
       ASSERT_NE(belt, nullptr);
       EXPECT_TRUE(belt->m_AltLayout) << "the quick bar's layout";
       Window* screen = ScreenManager::Current();
       ASSERT_NE(screen, nullptr);
       ASSERT_NE(belt->m_QuickPanel, nullptr);
       EXPECT_NE(FindControlNode(screen->m_Controls, belt->m_QuickPanel), nullptr) << "the belt's panel is on screen";
       for (int type : {39, 40}) {
         PocketData* p = belt->FindPocket(type);
         ASSERT_NE(p, nullptr) << type;
         ASSERT_NE(p->m_HudWidget, nullptr) << type;
         EXPECT_EQ(p->CurrentWidget(), p->m_HudWidget) << type;
         EXPECT_EQ(p->m_HudWidget->m_Parent, belt->m_QuickPanel) << type;
       }
       g.Say("dev_select Hale");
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
       m.type = WireType(GameMessageKind::kItemMoved);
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
       GiveTimeOutPenalty(brandt);
       const Item* held = brandt->BodyInfo.GetItemInHands();
       ASSERT_NE(held, nullptr);
       EXPECT_EQ(held->This->Name, "Defensive Hand Grenade M61");
       EXPECT_EQ(int(brandt->Inventory->CollectItems(false, true).size()), carried);
       g.Frames(1);
     }},

    // With the doll open: a magazine dragged from the vest to a leg pocket,
    // then onto the rifle, whose old magazine rides the cursor; the doll
    // closed, a click on the yard and Hale puts it down.
    {"DraggedMagazineGoesToTheLegThenIntoTheRifle",
     [](Game& g) {
       ZMonster* hale = Actor("Hale");
       ASSERT_NE(hale, nullptr);
       SelectOnly(hale);
       LookAtTheSquad(g);
       ASSERT_TRUE(Has(g.Say("dev_inv Hale"), "doll is open"));
       g.Frames(2);
       PocketSet& doll = *hale->Inventory;
       PocketData* leg = doll.FindPocket(ptLegLeft);
       ASSERT_NE(leg, nullptr);
       Item* mag = FirstOf(doll, "Falcon Magazine", leg);
       ASSERT_NE(mag, nullptr);
       PocketData* from = doll.FindPocketOf(mag);
       int px = 0, py = 0, lx = 0, ly = 0;
       from->ItemPictureAt(mag, &px, &py);
       Centre(leg, &lx, &ly);
       // Pressed 3 pixels into the picture, let go so the picture's corner
       // lands on the leg's first cell.
       const Control* lw = leg->CurrentWidget();
       const int gx = lw->m_X + (lw->m_Width - int(float(leg->m_Cols) * 23.0f * UiScaleX())) / 2;
       const int gy = lw->m_Y + (lw->m_Height - int(float(leg->m_Rows) * 23.0f * UiScaleY())) / 2;
       Drag(g, px + 3, py + 3, gx + 3, gy + 3);
       EXPECT_EQ(doll.FindPocketOf(mag), leg)
           << "the magazine is in " << PocketTypeName(doll.FindPocketOf(mag)->m_Type);
       EXPECT_EQ(UiController().Mode() == cmItemOnCursor, false);

       Item* rifle = hale->BodyInfo.GetItemInHands();
       ASSERT_NE(rifle, nullptr);
       const int short_ = rifle->GetRounds();
       const int full = mag->GetRounds();
       ASSERT_LT(short_, full) << "Hale's rifle starts short";
       PocketData* hands = doll.FindPocket(ptHands);
       int hx = 0, hy = 0;
       Centre(hands, &hx, &hy);
       leg->ItemPictureAt(mag, &px, &py);
       Drag(g, px + 3, py + 3, hx, hy);
       EXPECT_EQ(hale->BodyInfo.GetItemInHands(), rifle);
       EXPECT_EQ(rifle->GetRounds(), full) << "the rifle shows full";
       HeldItem* held = UiController().CursorItem();
       ASSERT_NE(held, nullptr) << "the old magazine rides the cursor";
       ASSERT_NE(held->item, nullptr);
       EXPECT_EQ(held->item->GetRounds(), short_);

       // The doll closed, the magazine goes down in the yard beside Hale.
       Control* close = static_cast<DollPocketSet*>(hale->Inventory)->m_Buttons[DollPocketSet::kClose];
       close->m_OnRelease(close);
       g.Frames(1);
       const std::vector<WorldObject*> before = GroundItemsOf("Falcon Magazine");
       int wx = 0, wy = 0;
       ASSERT_TRUE(Pixel(hale->m_Position + Vec3(1.0f, 0, 1.0f), &wx, &wy));
       // Shift held shows the arc it would fly on; let go, the arc goes.
       MoveMouse(wx, wy);
       KeyEvent(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, true);
       g.Frames(2);
       ASSERT_NE(TheController(), nullptr);
       EXPECT_GT(TheController()->ThrowArc().size(), 1u) << "Shift shows the throw arc";
       KeyEvent(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, false);
       g.Frames(2);
       EXPECT_TRUE(TheController()->ThrowArc().empty());
       Click(g, wx, wy);
       EXPECT_NE(UiController().Mode(), cmItemOnCursor);
       for (int i = 0; i < 16 && Added(GroundItemsOf("Falcon Magazine"), before).empty(); ++i) g.Seconds(0.5f);
       EXPECT_EQ(Added(GroundItemsOf("Falcon Magazine"), before).size(), 1u)
           << "Hale put it down; his queue starts with kind "
           << (hale->m_Queue.Actions ? KindNumber(hale->m_Queue.Actions->WType) : -1);
     }},

    // A planned move from a leg pocket into the vest, as order planning
    // leaves it in Hale's queue: the take and the put replay in the game's
    // frames, the magazine lands at the planned cell, the rifle stays in his
    // hands.
    {"APlannedLegToVestMoveReplaysAsPlanned",
     [](Game& g) {
       ZMonster* hale = Actor("Hale");
       ASSERT_NE(hale, nullptr);
       hale->m_Queue.ClearActions(false);
       g.Frames(1);
       PocketSet& doll = *hale->Inventory;
       PocketData* leg = doll.FindPocket(ptLegRight);
       PocketData* vest = doll.FindPocket(ptVestPocketMain);
       ASSERT_NE(leg, nullptr);
       ASSERT_NE(vest, nullptr) << "Hale wears his vest";
       Item* rifle = hale->BodyInfo.GetItemInHands();
       ASSERT_NE(rifle, nullptr);
       ItemDef* def = FindItemDef("Falcon Magazine");
       ASSERT_NE(def, nullptr);
       Item* mag = (new Item(0, 0, def, nullptr, 0))->InitSpecificData(0);
       // Both pockets emptied; the magazine goes to the vest's last column.
       for (PocketData* p : {leg, vest})
         while (Item* i = p->m_Items) {
           p->RemoveItem(i);
           delete i;
         }
       int cols = 1, rows = 1;
       ItemCells(mag, &cols, &rows);
       const int cx = vest->m_Cols - cols, cy = vest->m_Rows - rows;
       ASSERT_GT(cx, 0);
       ASSERT_EQ(leg->PlaceItem(mag, 0, 0, false), mag);
       auto transfer = [&](bool take, int type, int x) {
         QueuedAction* n = NewQueuedAction(ActionKind::akPocketTransfer);
         auto* t = NewPayload<PocketTransfer>();
         t->X = x;
         t->Y = take ? 0 : cy;
         t->Take = take ? 1 : 0;
         t->SetKind = take ? pkMonster : pkVest;
         t->PocketId = type;
         n->Options = OwnedWord(t);
         n->Time = n->InitTime = 0.02f;
         return n;
       };
       QueuedAction* take = transfer(true, ptLegRight, 0);
       take->next = transfer(false, ptVestPocketMain, cx);
       hale->m_Queue.Actions = take;
       for (int i = 0; i < 120 && hale->m_Queue.Actions; ++i) g.Frames(1);
       EXPECT_EQ(doll.FindPocketOf(mag), vest) << "the magazine went into the vest";
       EXPECT_EQ(mag->CellX, cx);
       EXPECT_EQ(mag->CellY, cy);
       EXPECT_EQ(hale->BodyInfo.GetItemInHands(), rifle) << "the hands keep the rifle";
     }},

    // After the scenario, dev_hooks names none of them.
    {"PocketHooksAreConnected",
     [](Game& g) {
       const std::vector<std::string> out = g.Say("dev_hooks");
       ASSERT_FALSE(out.empty());
       for (const std::string& line : out)
         for (const char* name : kPocketHooks) {
           const std::string hook = std::string(name) + ":";
           EXPECT_NE(line.rfind(hook, 0), 0u) << line;
           EXPECT_NE(line.rfind("NOT CONNECTED " + hook, 0), 0u) << line;
         }
     }},
};

SQ_E2E_LINES(PocketLines, kPocketLines, "--level", "DEMO");

}  // namespace
