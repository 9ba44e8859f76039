// What picking up, first aid, mines and camera framing ask of the game: the
// controller's modes, the camera's flight, and the hand the player holds
// items in. An item the player's actor takes or gets back rides the
// controller's cursor; without a controller it goes into that actor's hands
// (at its feet when the hands are full).
#include "app/AppItemUseHooks.h"

#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/ItemUseHooks.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/objects/GroundItem.h"
#include "app/DeferredItemWork.h"
#include "app/GameApplication.h"
#include "core/Log.h"
#include "effects/PlacedExplosives.h"
#include "effects/StringModels.h"
#include "items/Item.h"
#include "quest/Talk.h"
#include "tactical/camera/TacticalCamera.h"
#include "tactical/controller/Controller.h"

namespace {

void IntoHandsOrFeet(ZMonster* actor, Item* item) {
  if (!item) return;
  if (actor && actor->BodyInfo.TakeInHands(item, true, 0, false)) return;
  if (actor) {
    DropItemAt(actor, item, actor->m_Position, true);
  } else {
    delete item;
  }
}

class AppItemUseHooks : public ItemUseHooks {
 public:
  bool PopControllerMode() override { return TheController() && TheController()->PopMode(); }
  void ContextAction(ZMonster* actor, const ContextActionOrder* order) override {
    if (TheController() && order) TheController()->ReplayContextAction(actor, *order);
  }

  void TakeItemOnCursor(ZMonster* actor, Item* item) override {
    Controller* c = TheController();
    if (!c || !item || (actor && !actor->IsOnLocalSide())) {
      IntoHandsOrFeet(actor, item);
      return;
    }
    c->TakeItem(item, nullptr);
    c->CentreHeldItem();
  }

  void PickUpGroundItem(ZMonster* actor, WorldObject* object) override {
    GroundItem* ground = AsGroundItem(object);
    // A playback has no cursor to hold it: the hands take it, as a peer's.
    if (Controller* c = TheController(); c && ground && actor && actor->IsOnLocalSide() && !IsPlayingBack()) {
      c->PickUpToCursor(actor, ground);
      return;
    }
    Item* item = ground ? ground->GetItem() : nullptr;
    if (!actor || !item) return;
    const bool armed = IsItemArmed(item, true);
    if (!actor->BodyInfo.TakeInHands(item, true, 0, false)) {
      if (armed) {
        if (item->Grenade) item->Grenade->Owner = nullptr;
        ground->Show();
      }
      LogMessage(4, "%s: the hands are full; the item stays on the ground", actor->Name ? actor->Name : "actor");
      return;
    }
    if (!armed) {
      ground->TakeItem();
      RemoveGroundItem(ground);
    }
  }

  void DropDraggedItem() override {
    if (Controller* c = TheController()) c->DropDraggedItem(nullptr);
  }

  WorldObject* PlaceExplosive(Item* item, ZMonster* owner, const Vec3& point, bool silent) override {
    return ::PlaceExplosive(item, owner, point, silent);
  }
  void DetonatePlaced(WorldObject* mine) override { ::DetonatePlaced(mine); }
  void CreateStringModels(WorldObject* mine) override { ::CreateStringModels(mine); }
  void ShowStringModels(WorldObject* mine) override { ::ShowStringModels(mine); }
  void ReleaseStringModels(WorldObject* mine) override { ::ReleaseStringModels(mine); }
  void DrawLaserSight(const Vec3& from, const Vec3& to, bool red) override { ::DrawLaserSight(from, to, red); }

  // The walk-up of a talk order ends in the quests' dialogue.
  bool StartTalk(ZMonster* speaker, ZMonster* listener) override { return ::StartTalk(speaker, listener); }

  // Kind 37: the reload from the pockets.
  void AutoReloadBestClip(ZMonster* actor) override { ::AutoReloadBestClip(actor); }

  void StartCameraFlight(const Vec3& position, const Vec3& angles, const Vec3& lookAt) override {
    if (!gApp || !HasTacticalCamera()) return;
    if (gApp->m_CameraPath) delete gApp->m_CameraPath;
    auto* path = new CameraPath(TheTacticalCamera());
    path->BuildTo(position, CameraAngles{angles.x, angles.y, angles.z}, &lookAt);
    gApp->m_CameraPath = path;
  }
};

AppItemUseHooks g_itemUse;

}  // namespace

// A new or loaded mine lies nowhere yet: the ground list places it and
// builds its object and string models again.
ItemUseHooks& GameItemUseHooks() { return g_itemUse; }
