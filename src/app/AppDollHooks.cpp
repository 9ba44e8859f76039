// The inventory window on the tactical HUD: the main selected actor's doll,
// open (its main layout) or as the quick-slot bar, and the actors' questions
// about it when the selection moves.
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "app/AppActorHooks.h"
#include "app/AppHudHooks.h"
#include "inventory/pockets/PocketSet.h"
#include "tactical/hud/MainHud.h"
#include "ui/ScreenManager.h"
#include "ui/UiRender.h"
#include "ui/Window.h"

namespace {

ControlLink** HudList() {
  MainHud* h = MainHud::Instance();
  return h && ScreenManager::Current() == h ? &h->m_Controls : nullptr;
}

}  // namespace

bool DollIsOpen(ZMonster* actor) { return actor && actor->Inventory && !actor->Inventory->m_AltLayout; }

void OpenDoll(ZMonster* actor, bool open) {
  PocketSet* set = actor ? actor->Inventory : nullptr;
  if (!set) return;
  if (!open) return set->UseAltLayout(true);
  set->UseMainLayout(true);
  // The window opens in the middle of the screen, whatever it was dragged to before.
  if (Control* panel = set->m_MainPanel)
    set->MoveTo(UiScreenWidth() / 2 - panel->m_Width / 2, UiScreenHeight() / 2 - panel->m_Height / 2);
}

namespace {

void ToFront(ControlLink*& list, Control* c) {
  if (!c || !list || list->control == c) return;
  ControlLink* node = RemoveControl(list, c, false);
  if (!node) return;
  // Not owned before either: the set owns its panels.
  node->next = list;
  list->prev = node;
  list = node;
}

void SinkSet(ControlLink*& list, PocketSet* set) {
  if (!set || !set->m_AltLayout) return;
  ToFront(list, set->m_QuickPanel);
  for (int k = 0; k < set->PinCount(); ++k) SinkSet(list, set->Pin(k)->Nested());
}

}  // namespace

void SinkDollQuickBar(ControlLink*& list) {
  if (ZMonster* a = MainSelected()) SinkSet(list, a->Inventory);
}

bool AppActorHooks::HasInventoryWindow() { return MainHud::Instance() != nullptr; }
bool AppActorHooks::IsDollOpen(PocketSet* set) { return set && !set->m_AltLayout; }
// The flag only: the refresh that follows puts the chosen panel on the HUD.
void AppActorHooks::SetDollOpen(PocketSet* set, bool open) {
  if (set) set->m_AltLayout = !open;
}
void AppActorHooks::DetachInventoryWindow(PocketSet* set) {
  if (ControlLink** list = HudList(); list && set) set->DetachWidgets(*list, false, true);
}
void AppActorHooks::RefreshPocketSet(PocketSet* set) {
  if (set) set->Refresh();
}
