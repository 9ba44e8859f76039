/*
 * Answers what the item rules and the item grid ask by handing each question to the game's own
 * functions, the actor's queue and senses, or the item definitions. The hook classes add no fields
 * of their own, so answers come from the game's state at the moment of the call. What this layer
 * adds is the handling of a missing actor, item or picture, by a neutral answer or by doing
 * nothing, and the freeing of an item that could not be thrown.
 */
#include "app/AppItemHooks.h"

#include "Monster/actions/WeaponLight.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseCommon.h"
#include "MultiPlayer/Manager.h"
#include "app/GameState.h"
#include "app/Hooks.h"
#include "app/Questions.h"
#include "audio/SoundManager.h"
#include "audio/SoundObject.h"
#include "core/Maths.h"
#include "game/GameModes.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "models/ModelRef.h"
#include "platform/window/Keys.h"
#include "platform/window/Window.h"
#include "quest/QuestEvents.h"
#include "render/Texture.h"
#include "save/PendingRefs.h"
#include "ui/ControllerLink.h"
#include "world/LightManager.h"
#include "world/LightSource.h"

// A local static is built at the first call, so the table is ready even when another static's
// construction asks for it.
AppItemHooks& AppItemHooks::Instance() {
  static AppItemHooks hooks;
  return hooks;
}

ScreenId AppItemHooks::CurrentScreen() { return HUDState; }

bool AppItemHooks::IsShiftDown() { return plat::window::IsKeyDown(plat::window::VK_SHIFT); }

void AppItemHooks::PlayInterfaceSound(const char* name) { ::PlayUiSound(name); }
void AppItemHooks::PlayAtSelectedActor(const char* name) { PlayAtActor(MainSelected(), name); }
void AppItemHooks::PlayAtActor(ZMonster* actor, const char* name) {
  // A null or empty name is silence, not an error, so a caller may pass an optional sound
  // unchecked.
  if (actor && name && *name) ::PlaySoundAt(name, actor->m_Position, 15.0f, 5.0f, actor);
}

void AppItemHooks::ShowMessage(const char* text) { ::ShowMessage(text, ""); }

bool AppItemHooks::IsCursorItem(const Item* item) { return UiController().HoldsItem(item); }

void AppItemHooks::ForgetCursorItem(const Item* item) { UiController().ForgetItem(item); }

// The leading :: picks the global function; without it the method would call itself without end.
void AppItemHooks::RaiseTutorialEvent(const char* name) { ::RaiseTutorialEvent(name); }

bool AppItemHooks::HasPlanningAction(const ZMonster* actor) { return actor && actor->m_Queue.HasPlanningAction(); }

AppItemGridHooks& AppItemGridHooks::Instance() {
  static AppItemGridHooks hooks;
  return hooks;
}

Texture* AppItemGridHooks::Picture(const ItemDef* def, bool alternative) {
  return def ? def->GetPicture(alternative) : nullptr;
}

// Both offsets are zeroed before the lookup, so a missing definition or picture yields (0, 0) and
// not whatever the caller's variables held.
void AppItemGridHooks::CentringOffset(const ItemDef* def, bool alternative, float* x, float* y) {
  *x = *y = 0;
  const Texture* pic = def ? def->GetPicture(alternative) : nullptr;
  if (!pic) return;
  const ItemDefTable& t = ItemDefs();
  const CellLayout c = ComputeCellLayout(pic->displayWidth, pic->displayHeight, t.cellWidth, t.cellHeight);
  *x = float(c.offsetX);
  *y = float(c.offsetY);
}

void AppItemGridHooks::CellSize(float* w, float* h) {
  *w = ItemDefs().cellWidth;
  *h = ItemDefs().cellHeight;
}

void AppItemGridHooks::SetCellSize(float w, float h) { SetItemCellSize(w, h); }

// The caller gives the item up: with no actor, or when the actor's own ThrowItemOut returns false,
// it is deleted here, so the pointer must not be used after the call.
void AppItemHooks::ThrowItemOut(ZMonster* actor, Item* item) {
  if (!item) return;
  if (!actor || !actor->m_Carried.ThrowItemOut(item, nullptr, nullptr, nullptr, true)) delete item;
}

void AppItemHooks::QueueAmmoTransfer(ZMonster* actor, int rounds, Item* from, Item* to) {
  if (actor) actor->m_Queue.QueueAmmoTransfer(rounds, from, to, false);
}

// A launcher add-on reloads with the launcher's motion.
void AppItemHooks::QueueReload(ZMonster* actor, Item* weapon) {
  if (actor) actor->m_Queue.QueueReload(false, weapon && weapon->Family() == ifAddon);
}

void AppItemHooks::QueueItemWork(ZMonster* actor, float seconds) {
  if (actor) actor->m_Queue.QueueItemWork(seconds);
}

void AppItemHooks::RemoveDynamicLight(void* light) {
  // A weapon's light lit from the hands goes with its record.
  ForgetWeaponLight(light);
}

void AppItemHooks::ForEachSideActor(ZMonster* owner, void (*fn)(ZMonster*, void*), void* data) {
  // The tests run left to right: the owner and the manager must exist, and the index be below
  // kMaxSides, before Side is asked. Otherwise the side stays null.
  GameSide* side =
      owner && gMultiPlayer && owner->SideIndex < kMaxSides ? gMultiPlayer->Side(owner->SideIndex) : nullptr;
  // The lambda carries the caller's plain function and its data pointer into a walk that takes a
  // callable.
  if (fn) senses::ForEachSideActor(side, [&](ZMonster* a) { fn(a, data); });
}

bool AppItemHooks::ActorSeesObject(ZMonster* actor, WorldObject* object) {
  return actor && object && actor->m_Perception.CanSeePoint(object->m_Centre, true, nullptr);
}

float AppItemHooks::ActorDistanceTo(ZMonster* actor, WorldObject* object) {
  // Measured to the object's centre, the same point ActorSeesObject tests. With either one missing
  // the answer is 1000000, so a range check such as distance < 20 fails.
  return actor && object ? Vec3Distance(actor->m_Position, object->m_Centre) : 1000000.0f;
}

float AppItemHooks::ActorSightValue(ZMonster* actor) { return actor ? float(actor->SkillInfo.Get(skEyeSight)) : 0.0f; }

// -1 stands for no actor and is answered without a search.
ZMonster* AppItemHooks::ActorByGUMID(int gumid) { return gumid == -1 ? nullptr : FindMonsterByGUMID(gumid, true); }

void AppItemHooks::RegisterPendingEffect(int id, void** slot) { ThePendingRefs().Add(id, slot, "EffItem"); }

// This entry has neither an id nor a slot to fill, so 0 and null take their places and the item
// itself is passed.
void AppItemHooks::RegisterPendingObjectData(Item* item) { ThePendingRefs().Add(0, nullptr, "SetObjectData", item); }
