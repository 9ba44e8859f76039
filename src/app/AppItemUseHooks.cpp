/*
 * Carries out the item orders that need the controller, the camera or the placed explosives. The
 * main choice is where a gained item goes: onto the cursor for an actor of the local side when a
 * controller exists, otherwise into the actor's hands. Camera flights replace the application's
 * current path, and the remaining hooks pass their arguments straight on.
 */
#include "app/AppItemUseHooks.h"

#include "Monster/actions/ActionQueue.h"
#include "Monster/actors/ActorNetwork.h"
#include "Monster/actors/ZMonster.h"
#include "app/DeferredItemWork.h"
#include "app/GameApplication.h"
#include "core/Log.h"
#include "effects/PlacedExplosives.h"
#include "effects/StringModels.h"
#include "items/Item.h"
#include "objects/GroundItem.h"
#include "quest/Talk.h"
#include "tactical/camera/TacticalCamera.h"
#include "tactical/controller/Controller.h"

namespace {

// Finds the item a place in a fixed order: the hands, then the ground at the actor's feet. With no
// actor there is nobody to hold it, so it is deleted. In each case the caller has given it up.
void IntoHandsOrFeet(ZMonster* actor, Item* item) {
  if (!item) return;
  if (actor && actor->BodyInfo.TakeInHands(item, true, 0, false)) return;
  if (actor) {
    DropItemAt(actor, item, actor->m_Position, true);
  } else {
    delete item;
  }
}

}  // namespace

AppItemUseHooks& AppItemUseHooks::Instance() {
  static AppItemUseHooks hooks;
  return hooks;
}

bool AppItemUseHooks::PopControllerMode() { return TheController() && TheController()->PopMode(); }

void AppItemUseHooks::ContextAction(ZMonster* actor, const ContextActionOrder* order) {
  if (TheController() && order) TheController()->ReplayContextAction(actor, *order);
}

void AppItemUseHooks::TakeItemOnCursor(ZMonster* actor, Item* item) {
  Controller* c = TheController();
  // A null actor does not rule out the cursor: with a controller present the item still goes
  // there. Only a known actor of another side is turned away.
  if (!c || !item || (actor && !actor->IsOnLocalSide())) {
    IntoHandsOrFeet(actor, item);
    return;
  }
  c->TakeItem(item, nullptr);
  c->CentreHeldItem();
}

void AppItemUseHooks::PickUpGroundItem(ZMonster* actor, WorldObject* object) {
  GroundItem* ground = AsGroundItem(object);
  // A playback has no cursor to hold it: the hands take it, as a peer's.
  if (Controller* c = TheController(); c && ground && actor && actor->IsOnLocalSide() && !IsPlayingBack()) {
    c->PickUpToCursor(actor, ground);
    return;
  }
  Item* item = ground ? ground->GetItem() : nullptr;
  if (!actor || !item) return;
  // Read before the hands take the item, because both outcomes below depend on how it lay on the
  // ground.
  const bool armed = IsItemArmed(item, true);
  if (!actor->BodyInfo.TakeInHands(item, true, 0, false)) {
    if (armed) {
      // The hands refused an armed item: a grenade's owner goes back to -1, no actor, and the
      // ground object is shown again.
      if (item->Grenade) item->Grenade->OwnerGUMID = -1;
      ground->Show();
    }
    LogMessage(4, "%s: the hands are full; the item stays on the ground", actor->Name ? actor->Name : "actor");
    return;
  }
  // An unarmed item is first detached from its ground object and then the emptied object is
  // removed; the other order would remove it with the item still inside. An armed item keeps its
  // ground object even when in the hands.
  if (!armed) {
    ground->TakeItem();
    RemoveGroundItem(ground);
  }
}

void AppItemUseHooks::DropDraggedItem() {
  if (Controller* c = TheController()) c->DropDraggedItem(nullptr);
}

WorldObject* AppItemUseHooks::PlaceExplosive(Item* item, ZMonster* owner, const Vec3& point, bool silent) {
  return ::PlaceExplosive(item, owner, point, silent);
}
void AppItemUseHooks::DetonatePlaced(WorldObject* mine) { ::DetonatePlaced(mine); }
void AppItemUseHooks::CreateStringModels(WorldObject* mine) { ::CreateStringModels(mine); }
void AppItemUseHooks::ShowStringModels(WorldObject* mine) { ::ShowStringModels(mine); }
void AppItemUseHooks::ReleaseStringModels(WorldObject* mine) { ::ReleaseStringModels(mine); }
void AppItemUseHooks::DrawLaserSight(const Vec3& from, const Vec3& to, bool red) { ::DrawLaserSight(from, to, red); }

bool AppItemUseHooks::StartTalk(ZMonster* speaker, ZMonster* listener) { return ::StartTalk(speaker, listener); }

void AppItemUseHooks::AutoReloadBestClip(ZMonster* actor) { ::AutoReloadBestClip(actor); }

void AppItemUseHooks::StartCameraFlight(const Vec3& position, const Vec3& angles, const Vec3& lookAt) {
  // Without an application there is nowhere to keep the path, and without a camera nothing to fly,
  // so the request is dropped.
  if (!gApp || !HasTacticalCamera()) return;
  // The view before a line-of-fire flight is kept for the saved-view key.
  TheTacticalCamera().SaveView(gApp->m_CameraPath != nullptr);
  // Must follow SaveView, whose argument tells whether a flight was already under way; after the
  // reset it would be false each time.
  gApp->m_CameraPath.reset();
  auto path = std::make_unique<CameraPath>(TheTacticalCamera());
  path->BuildTo(position, CameraAngles{angles.x, angles.y, angles.z}, &lookAt);
  gApp->m_CameraPath = std::move(path);
}
