// The lever of a thrown grenade (see GrenadeLever.h).
#include "Monster/actions/GrenadeLever.h"

#include <string>

#include "Monster/actors/BodyModels.h"
#include "Monster/actors/ZMonster.h"
#include "core/Log.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemModels.h"
#include "items/ItemTables.h"
#include "models/SceneModel.h"
#include "objects/ObjectLists.h"
#include "objects/TransientObjects.h"
#include "objects/WorldObject.h"

namespace {

constexpr float kLeverMass = 0.002f;

// Returns the address of the pointer that leads to the lever, not the lever itself. The caller can
// then unlink it with one assignment, whether it is the first add-on or a later one. Null means no
// weapon data or no add-on placed at apStock.
Item** LeverLink(Item* grenade) {
  WeaponData* w = grenade ? grenade->Weapon() : nullptr;
  if (!w) return nullptr;
  for (Item** p = &w->Addons; *p; p = &(*p)->next)
    if (const AddonInfo* a = (*p)->AddonInfoOf(); a && a->Place == apStock) return p;
  return nullptr;
}

}  // namespace

bool HasGrenadeLever(const Item* grenade) { return LeverLink(const_cast<Item*>(grenade)) != nullptr; }

WorldObject* ReleaseGrenadeLever(ZMonster& thrower, Item* grenade, WorldObject* flying) {
  const WeaponInfo* info = grenade ? grenade->WeaponInfoOf() : nullptr;
  Item** link = info && info->Class == wcGrenade ? LeverLink(grenade) : nullptr;
  // Both conditions are tested before anything is unlinked, so without a flying object the lever
  // stays on the grenade.
  if (!link || !flying) return nullptr;
  Item* lever = *link;
  *link = lever->next;
  // The lever must not keep a link to the add-ons that remain on the grenade, since it is deleted
  // below.
  lever->next = nullptr;

  // Where the lever sat on the flying grenade; the grenade's own position
  // when its model names no such point.
  Vec3 at = flying->m_Position;
  SceneModel* model = SceneOf(flying->m_Model);
  Matrix4 m;
  // The fourth row of the matrix holds the translation, which is the world position of the point.
  if (model && model->GetPointWorldMatrix(model->FindBone("BUCK"), &m, true)) at = {m.m[3][0], m.m[3][1], m.m[3][2]};
  if (AddonData* d = lever->Addon()) ReleaseItemModel(d->Model);
  ExtendHostBounds(flying->m_Model, grenade);

  // The name is copied out now because the lever, the only way to it here, is deleted on the next
  // line.
  std::string name = lever->This ? lever->This->GetModelName(false) : std::string();
  delete lever;
  if (name.empty() || name == "None") return nullptr;
  // A bare name is taken to lie in the Items folder: "Pin" becomes "Items\Pin", while a name that
  // already has a backslash is left alone.
  if (name.find('\\') == std::string::npos) name = "Items\\" + name;
  auto* o = new WorldObject(-1, at, name.c_str(), false, 1, false);
  if (!o->m_Model) {
    LogMessage(5, "the grenade lever's model \"%s\" is missing", name.c_str());
    delete o;
    return nullptr;
  }
  // A small thing: shots, sight and paths pass through it.
  if (SceneModel* s = SceneOf(o->m_Model)) s->m_ClassMask = 0;
  o->SetAngles(flying->m_Angles);
  o->InitPhysics(kLeverMass, true);
  o->m_CollisionClass = 2;
  o->VisibleMaster = &thrower;
  o->StartFalling();
  // The local player sees the lever only if the thrower is on the local side or has been spotted
  // by it.
  o->SetVisible(thrower.IsOnLocalSide() || thrower.m_Perception.GetLocalSideSpotter() != nullptr);
  // Without a level the ring destroys it at once.
  const bool kept = LevelLists().objects != nullptr;
  AddTransientObject(&thrower, o, false);
  // Uses the answer saved before the hand-over, because the object may already be destroyed and
  // its pointer must not reach the caller.
  return kept ? o : nullptr;
}
