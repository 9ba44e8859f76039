/*
 * Carries out what the quest scripts ask of the game world: models, items, doors, lights, spawned
 * objects, sounds and what a side has seen. The functions keep no state of their own and work
 * straight on the actor, the current world or the global managers. Most return quietly when the
 * actor, world or manager they need is absent. Item functions find things by definition name and
 * must hand over or destroy the item exactly once.
 */
#include "quest/QuestWorld.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseCommon.h"
#include "MultiPlayer/Manager.h"
#include "audio/MusicStreamPlayer.h"
#include "audio/SoundObject.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/Options.h"
#include "inventory/pockets/PocketSet.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemTables.h"
#include "platform/text/Encoding.h"
#include "world/LightManager.h"
#include "world/SceneObject.h"
#include "world/TwoStateEntry.h"
#include "world/World.h"

namespace quest_world {

namespace {

constexpr const char* kModelFolder = "Monsters\\";
constexpr const char* kSoundFolder = "Sounds\\";
// Seen long enough ago that the side takes the actor for gone.
constexpr float kForgotten = 3.01f;

// `text` without `prefix` (any case) at its start.
const char* AfterPrefix(const char* text, const char* prefix) {
  // Returns a pointer into the same text, not a copy: "sounds\a.wav" without "Sounds\" gives
  // "a.wav". Null comes back as null.
  return text && plat::text::StartsWithNoCase(text, prefix) ? text + std::strlen(prefix) : text;
}

// A weapon whose magazine holds nothing gets rounds of its calibre, full.
void LoadEmptyWeapon(Item* item) {
  WeaponData* w = item->Weapon();
  const WeaponInfo* info = item->WeaponInfoOf();
  if (!w || !info) return;
  // Two steps: a weapon without a magazine first gets one of the first fitting kind, then a
  // magazine without rounds is filled. A weapon may need both.
  if (!w->Clip) {
    const ClipInfo* kind = FindClipForWeapon(info, 0);
    if (ItemDef* d = kind ? FindItemDefByInfo(kind) : nullptr)
      w->Clip = MakeItem(d).release();  // the weapon owns its magazine
  }
  Item* mag = w->Clip;
  // A magazine that already has an ammo item keeps it and its count.
  if (!mag || !mag->Clip() || mag->Clip()->Ammo) return;
  const AmmoInfo* first = FindAmmoInfoByCalibre(info->Caliber);
  ItemDef* ammo = first ? FindItemDefByInfo(first) : nullptr;
  if (!ammo) return;
  mag->Clip()->Ammo = MakeItem(ammo).release();  // the magazine owns its rounds
  // The rounds are counted only after the ammo item is attached.
  mag->SetRounds(mag->GetCapacity());
}

// The first carried item of the definition: pockets, then pins, containers' contents after each.
Item* FindCarried(ZMonster* actor, const char* name) {
  ItemDef* def = name && *name ? FindItemDef(name) : nullptr;
  if (!actor || !actor->Inventory || !def) return nullptr;
  // Items are matched by the identity of their definition, not by comparing names.
  for (Item* i : actor->Inventory->CollectItems(false, true))
    if (i->This == def) return i;
  return nullptr;
}

}  // namespace

void ChangeModel(ZMonster* actor, const char* model) {
  if (!actor || !model || !*model) return;
  // The folder may be given or left out: "Boar" and "Monsters\Boar" lead to the same name.
  const std::string name =
      plat::text::StartsWithNoCase(model, kModelFolder) ? std::string(model) : kModelFolder + std::string(model);
  // A change is already waiting, so only the waiting name is replaced. The latest request wins.
  if (!actor->m_DeferredModelName.empty()) {
    actor->m_DeferredModelName = name;
    return;
  }
  actor->ChangeModel(name.c_str());
}

void HurtActor(ZMonster* actor, int cause, float amount) {
  if (!actor) return;
  actor->m_Vitals.ChangeAdrenaline(cause, amount);
  actor->m_Vitals.UpdateAdrenalineHistory(1.0f);
}

void ForgetSeenSide(int side) {
  // The side is used as an array index below, hence the range check.
  if (!gMultiPlayer || side < 0 || side >= ZMonster::kSides) return;
  senses::ForEachActor([&](ZMonster* a) {
    // The question is how this side regards the actor's side, not the reverse. Actors it is not
    // hostile to keep their sighting data.
    if (gMultiPlayer->Attitude(side, a->SideIndex) != atHostile) return;
    a->m_Perception.SeenBySide[side] = 0;
    a->m_Perception.LastTimeSinceIWasSeen[side] = kForgotten;
  });
}

void SpawnWorldObject(const char* path, Vec3 position, float angle) {
  // An angle that is not finite would spoil the whole matrix.
  if (!path || !*path || !CurrentWorld() || !std::isfinite(angle)) return;
  Matrix4 m;
  MatrixRotationY(m, angle);
  // The position goes in the fourth row, set after the rotation has been built.
  m.m[3][0] = position.x, m.m[3][1] = position.y, m.m[3][2] = position.z;
  // The reader logs a file it cannot read.
  LoadWorldObject(-1, path, m, true, true);
}

void SetLights(bool on) {
  World* w = CurrentWorld();
  if (!w || !gLightManager) return;
  if (on)
    gLightManager->SwitchLevelLightsOn(w->m_Lights, 0);
  else
    gLightManager->SwitchLevelLightsOff(w->m_Lights, 0, false);
}

void LockDoorsNear(Vec3 point, float radius, bool block, bool nearPlace) {
  World* w = CurrentWorld();
  // Written as a negated comparison so that a NaN radius is refused along with zero and negative
  // ones.
  if (!w || !(radius > 0)) return;
  for (int i = 0; i < w->SwitchCount(); ++i) {
    Vec3 min, max;
    if (!w->SwitchObjectBox(i, min, max)) continue;
    const Vec3 centre = (min + max) * 0.5f;
    // Measured in three dimensions from the centre of the box, with squares to avoid a root. A
    // door exactly at the radius is left out.
    if (LengthSq(centre - point) >= radius * radius) continue;
    // Keeps doors on other floors out: for a point at height 0, a door whose bottom is at 3 is
    // skipped even with a radius of 5.
    if (nearPlace && std::fabs(min.y - point.y) >= 1.0f) continue;
    // The same index serves the switch's box and its two-state entry, so the two lists must stay
    // in step.
    w->m_TwoStates[std::size_t(i)].blocked = block ? 1 : 0;
  }
}

void GiveItemInHands(ZMonster* actor, const char* name, float condition) {
  ItemDef* def = name && *name ? FindItemDef(name) : nullptr;
  if (!actor) return;
  if (!def) {
    LogMessage(4, "Quest gift: no item definition \"%s\"", name ? name : "");
    return;
  }
  std::unique_ptr<Item> item = MakeItem(def);
  LoadEmptyWeapon(item.get());
  // A condition outside 0..1 is pulled to the nearer end, so 1.7 counts as 1.
  if (item->HasCondition()) item->SetConditionRatio(std::clamp(condition, 0.0f, 1.0f), 1.0f);  // clean
  // The pointer is only lent here. If the hands refuse the item, the unique_ptr still owns it and
  // destroys it on return.
  if (!actor->BodyInfo.TakeInHands(item.get(), true, 0, true)) {
    LogMessage(4, "Quest gift: \"%s\" cannot be held and is destroyed", name);
    return;
  }
  item.release();  // the hands hold it now
}

void TakeItem(ZMonster* actor, const char* name) {
  Item* item = FindCarried(actor, name);
  if (!item) return;
  // Asked before the removal, while the hands can still be compared with the item.
  const bool inHands = actor->BodyInfo.GetItemInHands() == item;
  if (inHands) actor->BodyInfo.ClearHandsModel();
  // An item that could not be removed is still owned by the actor, so it must not be deleted.
  if (!actor->BodyInfo.RemoveItem(item)) return;
  // The queued use would otherwise point at a deleted item.
  if (actor->m_Queue.ItemUse == item) actor->m_Queue.ItemUse = nullptr;
  delete item;
}

bool HasItem(ZMonster* actor, const char* name) { return FindCarried(actor, name) != nullptr; }

void SetHitReaction(ZMonster* actor, bool on) {
  if (actor) actor->m_Aim.m_AttackReaction = on ? 1 : 0;
}

void PlayStreamedSound(const char* path) {
  // Speech plays only while phrases are enabled in the options.
  if (gConfig.PhrasesEnable && gMusicStreamPlayer && path) gMusicStreamPlayer->PlaySpeech(path);
}

float StreamLength(const char* path) { return GetSoundLength(AfterPrefix(path, kSoundFolder)); }

}  // namespace quest_world
