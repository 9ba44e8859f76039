/*
 * Keeps two kinds of selection: a Selected flag on each actor, with its highlight and label, and
 * one main selected actor held here. SelectOnly drives both: it clears the flags of the local
 * side, selects the one actor and then makes him the main one. SetMainSelected carries the
 * inventory window, order plan and controller mode over from the old actor to the new.
 */
#include "Monster/actors/ActorSelection.h"

#include <string>

#include "Monster/actions/WeaponInHands.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorLabels.h"
#include "Monster/actors/BodyModels.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseCommon.h"
#include "MultiPlayer/Manager.h"
#include "core/Random.h"
#include "core/SafeList.h"
#include "game/GameModes.h"
#include "items/Item.h"
#include "items/ItemTables.h"
#include "world/SkyManager.h"

namespace {

// Not owned. ForgetMainSelected has to clear it before the actor is deleted, or it would dangle.
ZMonster* g_mainSelected = nullptr;
// The night highlight raises the material colours by this much.
constexpr float kNightHighlight = 0.3f;
constexpr int kMoveMode = 2;

}  // namespace

ZMonster* MainSelected() { return g_mainSelected; }

void ZMonster::Select(bool updateHud) {
  ActorHooks& h = ActorNeighbours();
  if (Selected) return;
  // The flag records that the colour was raised, so it is raised once and Deselect takes the same
  // amount off again.
  if (gSkyManager && gSkyManager->IsNight() && !m_NightHighlight) {
    if (m_Model) AddModelColour(m_Model, kNightHighlight);
    m_NightHighlight = 1;
  }
  if (IsOnLocalSide()) {
    if (ActorLabels* labels = ActorLabelsInUse()) labels->OnSelected(*this);
    // What the pointer hovered was about the old selection.
    h.ClearHoverTarget();
    Item* inHands = BodyInfo.GetItemInHands();
    // If the weapon in hand cannot use the aim and burst last set at the cursor, both fall back to
    // rough aim with burst 0.
    if (inHands && inHands->Family() == ifWeapon &&
        !CanUseAimKind(*this, m_Aim.CursorAimingType, m_Aim.CursorBurstType)) {
      m_Aim.CursorAimingType = WeaponAim::Rough;
      m_Aim.CursorBurstType = 0;
    }
  }
  Selected = 1;
  if (updateHud && h.HudState() == ScreenId::MainHud && h.HasMainHud()) {
    h.ShowTargetInfo(this);
    h.ClickHudPanel();
  }
}

void ZMonster::Deselect() {
  if (!Selected) return;
  // The highlight goes whatever the time of day now is.
  if (m_NightHighlight) {
    if (m_Model) AddModelColour(m_Model, -kNightHighlight);
    m_NightHighlight = 0;
  }
  if (ActorLabels* labels = ActorLabelsInUse()) labels->OnDeselected(*this);
  Selected = 0;
}

void SetMainSelected(ZMonster* actor) {
  ActorHooks& h = ActorNeighbours();
  if (!h.HasController()) return;
  const ScreenId screen = h.HudState();
  // With an item on the cursor the main selection stays as it is, except on the trade screen.
  if (h.ControllerMode() == kItemOnCursorMode && screen != ScreenId::Trade) return;
  ZMonster* old = g_mainSelected;
  const bool changed = actor != old;
  const bool windows = screen == ScreenId::MainHud && h.HasInventoryWindow();
  bool dollOpen = false;
  if (windows && old) {
    // Read before the old inventory is detached, so the new actor's doll opens or stays shut as
    // the old one's did.
    dollOpen = old->Inventory && h.IsDollOpen(old->Inventory);
    if (old->Inventory) h.DetachInventoryWindow(old->Inventory);
  }
  // Another man chosen while the old one plans: his plan becomes his queue.
  if (changed && old && old->m_Queue.IsPlanningOrders())
    if (QueuedAction* planned = old->m_Queue.EndOrderPlanning()) old->m_Queue.QueueActions(planned);
  g_mainSelected = actor;
  if (actor) {
    if (windows) {
      if (actor->Inventory) {
        h.SetDollOpen(actor->Inventory, dollOpen);
        h.RefreshPocketSet(actor->Inventory);
      }
    }
    if (GameType() == GameKind::Tutorial && actor->Name) {
      const std::string event = std::string("New MainSelected ") + actor->Name;
      h.RaiseTutorialEvent(event.c_str());
    }
  }
  // The main selection has already changed by this point; what follows only brings the main HUD
  // and controller into line. Choosing the same actor again refreshes the fire trigger and stops
  // there.
  if (screen != ScreenId::MainHud || !h.HasMainHud() || !h.HasInventoryWindow()) return;
  h.UpdateFireTrigger(actor);
  if (!changed) return;
  if (!h.IsFirePanelShown()) h.ToggleFirePanel();
  if (h.IsGroundWindowOpen() && actor) h.OpenGroundWindow(actor);
  h.PushControllerMode();
  if (!actor) {
    h.SetControllerMode(-1);
  } else if (actor->m_RememberedInputMode != -1) {
    // A remembered mode is used once: it is set back to -1, meaning none, so the next choice of
    // this actor starts in move mode unless another has been remembered.
    const int mode = actor->m_RememberedInputMode;
    actor->m_RememberedInputMode = -1;
    h.SetControllerMode(mode);
  } else {
    h.SetControllerMode(kMoveMode);
  }
  if (actor && !h.IsPaused() && RandomFloat() < 0.5f) h.SayPhrase(actor, "Attention Sound ");
}

// Ignores null, a dead actor and one off the local side, leaving the present selection untouched.
void SelectOnly(ZMonster* actor) {
  ActorHooks& h = ActorNeighbours();
  if (!actor || actor->IsDead() || !actor->IsOnLocalSide()) return;
  ZMonster* previous = g_mainSelected;
  if (previous) h.RememberSelectionView(previous);
  // Everyone is deselected first, the chosen actor too, because Select returns at once for an
  // actor whose flag is still set.
  senses::ForEachSideActor(gMultiPlayer ? gMultiPlayer->LocalSide() : nullptr, [](ZMonster* a) { a->Deselect(); });
  // Choosing the same actor again passes false, which skips the target info and panel click.
  actor->Select(actor != previous);
  SetMainSelected(actor);
  h.ClearHoverTarget();
  if (h.HasMainHud()) h.RebuildLinks();
}

// No camera follows a selection yet, so keeping the view is the plain selection.
void SelectOnlyKeepView(ZMonster* actor) { SelectOnly(actor); }

// Clears the pointer only if it names this actor; no HUD or controller step runs, unlike
// SetMainSelected(nullptr).
void ForgetMainSelected(const ZMonster* actor) {
  if (g_mainSelected == actor) g_mainSelected = nullptr;
}
