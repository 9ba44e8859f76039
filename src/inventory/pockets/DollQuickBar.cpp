// The quick-slot bar's own buttons: the shutter that clears a jam, and the
// laser, light and night-vision switches. They follow the main selected
// actor's kit every frame, so a switch never shows for a weapon without it.
#include "inventory/pockets/DollQuickBar.h"

#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "game/GameModes.h"
#include "inventory/pockets/PocketSet.h"
#include "items/Item.h"
#include "items/ItemTables.h"
#include "ui/ControllerLink.h"

namespace {

Item* WeaponInHands(ZMonster* a) {
  Item* item = a ? a->BodyInfo.GetItemInHands() : nullptr;
  return item && item->Family() == ifWeapon ? item : nullptr;
}

// Puts the item again into its pocket so that models and pictures follow the change.
void PutAgain(ZMonster* a, int pocketType, Item* item) {
  if (!a || !a->Inventory || !item) return;
  if (PocketData* p = a->Inventory->FindPocket(pocketType)) p->Put(item, false, 0, 0);
}

// The laser and the light switch only on the tactical screen.
ZMonster* SwitchingActor() { return ActorNeighbours().HudState() == ScreenId::MainHud ? MainSelected() : nullptr; }

bool Over(const Control* c) {
  ControllerLink& ui = UiController();
  const int x = ui.CursorX(), y = ui.CursorY();
  return x >= c->m_X && y >= c->m_Y && x < c->m_X + c->m_Width && y < c->m_Y + c->m_Height;
}

// The switch shows the add-on's state unless the player is about to press it.
void Follow(Control* c, Item* weapon, int place) {
  if (!weapon || !weapon->FindAddon(place)) return c->Hide();
  c->SetVisible(true);
  if (Over(c)) return;
  const bool on = place == apLaser ? weapon->IsLaserOn() : weapon->IsLightOn();
  c->m_On = c->m_PressedLook = on ? 1 : 0;
}

}  // namespace

void DollShutterRelease(Control* c) {
  Control::DefaultRelease(c);
  if (ZMonster* a = MainSelected()) a->m_Queue.QueueWeaponCheck(false);
}

void DollLaserRelease(Control* c) {
  Control::DefaultRelease(c);
  ZMonster* a = SwitchingActor();
  Item* weapon = WeaponInHands(a);
  if (!weapon) return;
  weapon->SetLaserOn(c->m_On != 0);
  PutAgain(a, ptHands, weapon);
}

void DollLightRelease(Control* c) {
  Control::DefaultRelease(c);
  ZMonster* a = SwitchingActor();
  Item* weapon = WeaponInHands(a);
  if (!weapon) return;
  const bool on = c->m_On != 0;
  weapon->SetLightOn(on);
  PutAgain(a, ptHands, weapon);
  // Putting the weapon again rebuilds its models; the light comes back on with them.
  weapon->SetLightOn(on);
}

void DollNightVisionRelease(Control* c) {
  Control::DefaultRelease(c);
  ZMonster* a = MainSelected();
  Item* goggles = a ? a->GetNightVision(true, false) : nullptr;
  if (!goggles) return;
  // The Face item's own on flag switches; the actor sees by it.
  if (!goggles->Data) goggles->InitSpecificData(0);
  if (ItemUsage* u = goggles->Usage()) {
    u->Enabled = !u->Enabled;
    a->m_Perception.NightVision = u->Enabled ? 1 : 0;
  } else {
    a->m_Perception.NightVision = a->m_Perception.NightVision ? 0 : 1;
  }
  if (a->Inventory)
    if (PocketData* head = a->Inventory->FindPocket(ptHead)) PutAgain(a, ptHead, head->m_Items);
}

void UpdateDollQuickButtons(DollPocketSet& doll) {
  Control** b = doll.m_Buttons;
  if (!b[DollPocketSet::kShutter] || !b[DollPocketSet::kLaser] || !b[DollPocketSet::kLight] ||
      !b[DollPocketSet::kNightVision])
    return;
  ZMonster* a = MainSelected();
  Item* weapon = WeaponInHands(a);
  const WeaponData* w = weapon ? weapon->Weapon() : nullptr;
  b[DollPocketSet::kShutter]->SetVisible(w && w->Jammed);
  Follow(b[DollPocketSet::kLaser], weapon, apLaser);
  Follow(b[DollPocketSet::kLight], weapon, apLight);
  b[DollPocketSet::kNightVision]->SetVisible(a && a->GetNightVision(true, false));
}
