/*
 * Console handlers that set off effects by hand and print what came of it. They check the words
 * and the effect manager first, then turn a name into an item definition or an actor, pick a point
 * and hand over to the effects code. Where no coordinates are given, the point comes from the
 * camera in gRender, or for the digits from the main selected actor. The handlers that create an
 * Item keep it in a unique_ptr until the level has taken it, so an early return frees it.
 */
#include "app/EffectsDevCommands.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "app/DevArgs.h"
#include "collision/CollideTri.h"
#include "collision/CollisionWorld.h"
#include "console/Console.h"
#include "core/Maths.h"
#include "core/TextWriter.h"
#include "effects/DamageDigits.h"
#include "effects/Decals.h"
#include "effects/EffectManager.h"
#include "effects/EffectsSection.h"
#include "effects/Explosions.h"
#include "effects/MuzzleFlash.h"
#include "effects/PlacedExplosives.h"
#include "effects/ShootData.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemTables.h"
#include "objects/GroundItem.h"
#include "objects/ObjectLists.h"
#include "render/RenderContext.h"

namespace {

constexpr const char* kShootUsage = "Usage: dev_shoot [AMMO] [from x y z to x y z]";
constexpr const char* kDefaultAmmo = "5.56 Ball";
// A shot's trace: the level's solid lists, models and see-through texels.
constexpr std::uint32_t kShotTrace = 7999;
// The trace runs twice as far as the distance given to a miss: a triangle 200 units away is still
// hit, while a shot along the view that meets nothing gets 150.
constexpr float kReach = 300.0f;
constexpr float kMissDistance = 150.0f;

// A given name must be ammunition itself; there is no fallback for it, so a typing error is
// reported instead of firing something else. Without a name the default is tried, then the first
// definition that is ammunition and no grenade. Null means none was found.
const ItemDef* Ammunition(const char* name) {
  if (name) {
    const ItemDef* d = FindItemDef(name);
    return d && d->Ammo() ? d : nullptr;
  }
  if (const ItemDef* d = FindItemDef(kDefaultAmmo); d && d->Ammo()) return d;
  for (int i = 1; i < ItemDefs().Count(); ++i)
    if (const ItemDef* d = GetItemDef(i); d && d->Ammo() && !d->Grenade()) return d;
  return nullptr;
}

// One bullet along the view or a segment, traced through the level, fired
// by nobody.
void DevShoot(int argc, char** argv) {
  if (!gEffectManager) return ConsolePrint("dev_shoot: there is no effect manager.");
  int at = 1;
  const char* ammoName = nullptr;
  // A first word other than "from" is the ammunition, and at moves past it. A name with blanks
  // must therefore arrive as one word.
  if (argc > 1 && std::string(argv[1]) != "from") ammoName = argv[at++];
  Vec3 from, to;
  bool segment = false;
  // Eight words remain for a segment: "from", three numbers, "to", three numbers. With ammunition
  // named, argc is 10 and at is 2, so "to" is word 6 and the end point is words 7 to 9.
  if (argc - at == 8) {
    float v[6];
    if (std::string(argv[at]) != "from" || std::string(argv[at + 4]) != "to") return ConsolePrint(kShootUsage);
    for (int i = 0; i < 3; ++i)
      if (!DevFiniteNumber(argv[at + 1 + i], v[i]) || !DevFiniteNumber(argv[at + 5 + i], v[3 + i]))
        return ConsolePrint(kShootUsage);
    from = Vec3(v[0], v[1], v[2]);
    to = Vec3(v[3], v[4], v[5]);
    segment = true;
    // Two equal points give no direction to fire in.
    if (Vec3Distance(from, to) <= 0) return ConsolePrint("dev_shoot: the two points are one.");
  } else if (argc != at) {
    return ConsolePrint(kShootUsage);
  }
  const ItemDef* ammo = Ammunition(ammoName);
  if (!ammo) return ConsolePrintf("dev_shoot: no ammunition \"%s\".", ammoName ? ammoName : kDefaultAmmo);
  if (!segment) {
    // The camera's forward axis: the third column of the view matrix.
    const Matrix4& v = gRender.view;
    const Vec3 forward = Vec3Normalize(Vec3(v.m[0][2], v.m[1][2], v.m[2][2]));
    // Written as a negated comparison so that a NaN length is refused as well as a zero one.
    if (!(Vec3LengthSq(forward) > 0)) return ConsolePrint("dev_shoot: no camera view.");
    from = gRender.cameraPosition;
    to = from + forward * kReach;
  }
  BulletTemplate t;
  t.ammo = ammo;
  t.start = from;
  t.end = to;
  // A segment keeps its own length here; a hit found below replaces it with the distance to the
  // hit point.
  t.distance = segment ? Vec3Distance(from, to) : kMissDistance;
  std::string what = "nothing";
  // Without a collision world the shot is still made, and is reported as hitting nothing.
  if (CollisionWorld* w = CurrentCollisionWorld()) {
    // The trace works on copies, so from and to keep their values for the lines below.
    Vec3 a = from, b = to;
    SegmentHit hit;
    if (w->TestSegment(a, b, kShotTrace, 0xFFFFFFFFu, hit)) {
      t.end = hit.m_Point;
      t.distance = Vec3Distance(from, hit.m_Point);
      t.objectHit = true;
      t.hitNormal = hit.m_Normal;
      // Only a triangle of the level itself becomes the target object; a hit on a model leaves it
      // null.
      t.targetObject = hit.m_Model ? nullptr : hit.m_Tri;
      t.objectHit = t.targetObject != nullptr;
      // The mask drops the top four bits of the material and prints the rest, so 0x10000005 shows
      // as 5.
      what = hit.m_Tri && !hit.m_Model ? "triangle " + std::to_string(hit.m_Tri->uid) + ", material " +
                                             std::to_string(hit.m_Tri->material & 0x0FFFFFFF)
                                       : std::string("a model");
      if (ZMonster* actor = ActorOwning(hit.m_Model)) {
        t.actorHit = actor;
        // The body part is looked up from the exact hit point, so the same actor can give
        // different parts for different shots.
        t.bodyPart = actor->GetBodyPartAt(&hit.m_Point);
        what = std::string("actor ") + (actor->Name ? actor->Name : "?");
      }
    }
  }
  if (!segment && !t.objectHit) t.end = from + Vec3Normalize(to - from) * kMissDistance;
  EffItem* item = CreateBullet(t, nullptr, nullptr);
  if (!item) return ConsolePrint("dev_shoot: the bullet was not made (see the log).");
  // The data is read as ShootData for the flight time, which is valid only after the null test
  // above.
  const auto* b = static_cast<const ShootData*>(item->data);
  ConsolePrintf("dev_shoot: %s from (%.2f %.2f %.2f) to (%.2f %.2f %.2f), %.2f m, hits %s; %.3f s in flight.",
                ammo->Name.c_str(), double(from.x), double(from.y), double(from.z), double(t.end.x), double(t.end.y),
                double(t.end.z), double(t.distance), what.c_str(), double(b->flightTime));
}

// A plain file name: letters, digits, '_', '-' and '.', not starting with '.'.
bool PlainFileName(const std::string& name) {
  // Slashes, backslashes and colons fail the character test, so the file lands in the current
  // folder. Refusing a leading dot also rules out "." and "..".
  if (name.empty() || name.size() > 64 || name[0] == '.') return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.') return false;
  return true;
}

// The live effects by type, and the counters; "save FILE" writes the section.
void DevEffects(int argc, char** argv) {
  // Exactly three words with "save" in the middle; "save" without a file name falls through to the
  // usage line.
  const bool save = argc == 3 && std::string(argv[1]) == "save";
  if (argc != 1 && !save) return ConsolePrint("Usage: dev_effects [save FILE]");
  EffectManager* m = gEffectManager;
  if (!m) return ConsolePrint("dev_effects: there is no effect manager.");
  if (save) {
    if (!PlainFileName(argv[2]))
      return ConsolePrint("dev_effects: a plain file name, please (letters, digits, _ - .).");
    TextWriter w(argv[2], false);
    w.WriteKey("EffectManager");
    SaveEffectsSection(w);
    // Close runs first, so an error met while finishing the file counts as well as one from an
    // earlier write.
    if (!w.Close() || w.Failed()) return ConsolePrintf("dev_effects: %s could not be written.", argv[2]);
    return ConsolePrintf("dev_effects: the section is in %s.", argv[2]);
  }
  ConsolePrintf("%s: %d items; NextID %d, NextEIUID %d; %d decals.", argv[0], m->Count(-1), int(m->NextID),
                int(NextEIUID), m->decals ? m->decals->LiveCount() : 0);
  // Pairs each type with its printed name. A type that is not listed here gets no line of its own
  // below.
  static const struct {
    int type;
    const char* name;
  } kTypes[] = {{etSprite, "sprites"},
                {etParticle, "particles"},
                {etParticleSystem, "emitters"},
                {etSmoke, "smoke"},
                {etShotEffect, "shot effects"},
                {etSound, "sounds"},
                {etShootData, "bullets"},
                {etTransient, "transient objects"},
                {etBloodDrop, "blood drops"},
                {etExplosionWave, "blast waves"},
                {etSpark, "sparks"},
                {etTimer, "timers"},
                {etFloatingText, "floating texts"},
                {etFlashLight, "flash lights"}};
  // Types with no live effect are left out, so an idle level prints just the summary line.
  for (const auto& t : kTypes)
    if (int n = m->Count(t.type)) ConsolePrintf("  %s (type %d): %d", t.name, t.type, n);
}

// A number over the main selected actor (or under the view without one).
void DevDigits(int argc, char** argv) {
  if (argc != 2) return ConsolePrint("Usage: dev_digits TEXT");
  if (!gEffectManager) return ConsolePrint("dev_digits: there is no effect manager.");
  Vec3 at;
  std::string over = "the view";
  if (ZMonster* a = MainSelected()) {
    // The box top is added to the actor's position: standing at height 1.0 with a box top of 1.8,
    // the number appears at 3.0, just above the head.
    at = a->m_Position + Vec3(0, a->GetCollisionBox()->max.y + 0.2f, 0);
    over = a->Name ? a->Name : "the selected actor";
  } else {
    const Matrix4& v = gRender.view;
    // Five units along the camera's forward axis, which is the third column of the view matrix.
    at = gRender.cameraPosition + Vec3Normalize(Vec3(v.m[0][2], v.m[1][2], v.m[2][2])) * 5.0f;
  }
  ShowDamageDigits(argv[1], at, 0xFFFF2020u);
  ConsolePrintf("dev_digits: \"%s\" over %s.", argv[1], over.c_str());
}

// The muzzle flash of the actor's weapon in hands (the main selected actor
// without a name), as a shot of it would start.
void DevFlash(int argc, char** argv) {
  if (argc > 2) return ConsolePrint("Usage: dev_flash [ACTOR]");
  if (!gEffectManager) return ConsolePrint("dev_flash: there is no effect manager.");
  ZMonster* a = nullptr;
  if (argc == 2) {
    // The lookup gets the command's name along with the actor's. If it finds nobody the command
    // ends without a line of its own; if it finds several, the first one is used.
    const std::vector<ZMonster*> found = DevActors(argv[0], argv[1]);
    if (found.empty()) return;
    a = found.front();
  } else if (!(a = MainSelected())) {
    return ConsolePrint("dev_flash: nobody is selected; name an actor.");
  }
  const Item* held = a->BodyInfo.GetItemInHands();
  // Empty hands and a held item that is no weapon both end as null here and share one message.
  const WeaponInfo* w = held ? held->WeaponInfoOf() : nullptr;
  if (!w) return ConsolePrintf("dev_flash: %s holds no weapon.", a->Name ? a->Name : "the actor");
  Vec3 muzzle;
  a->m_Aim.GetMuzzlePosition(muzzle, false);
  // Not every weapon gives a flash, so a null result is reported along with the weapon's flash
  // kind.
  if (!CreateShotEffect(a, w, muzzle))
    return ConsolePrintf("dev_flash: the %s shows no flash (kind %d).", w->Name.c_str(), w->FlashKind);
  ConsolePrintf("dev_flash: a flash of kind %d at the muzzle of %s's %s.", w->FlashKind, a->Name ? a->Name : "",
                w->Name.c_str());
}

// "at x y z" as words 3..5, or without them 10 units ahead of the camera;
// false when a coordinate is no number.
bool PointOrAhead(int argc, char** argv, Vec3& at) {
  // Callers have already checked that word 2 is "at", so the count alone decides here. In
  // "dev_explode KEY at 1 2 3" the numbers are words 3 to 5.
  if (argc == 6) {
    float v[3];
    for (int i = 0; i < 3; ++i)
      if (!DevFiniteNumber(argv[3 + i], v[i])) return false;
    at = Vec3(v[0], v[1], v[2]);
    return true;
  }
  const Matrix4& m = gRender.view;
  // A camera at the origin looking along z gives (0, 0, 10). Nothing is traced, so the point may
  // lie behind a wall.
  at = gRender.cameraPosition + Vec3Normalize(Vec3(m.m[0][2], m.m[1][2], m.m[2][2])) * 10.0f;
  return true;
}

// A grenade or mine of that name goes off at the point (under the view
// without one): its fragments, hits and wave.
// The actors the last explosion's fragments hit, one line each.
void PrintFragmentHits() {
  const ExplosionRecord* r = LastDecidedExplosion();
  // No record and a record without hits get the same message.
  if (!r || r->hits.empty()) return ConsolePrint("dev_explode: no fragment hit anybody.");
  for (const ExplosionRecord::Hit& h : r->hits) {
    // The record holds ids, not pointers, so an actor that has gone since is found as null and
    // printed as "someone gone".
    const ZMonster* a = FindMonsterByGUMID(h.gumid, true);
    ConsolePrintf("dev_explode: fragment %d hit %s in body part %d.", int(h.fragment),
                  a && a->Name ? a->Name : "someone gone", int(h.part));
  }
}

// Mines and other explosives take different ways: a mine is placed and set off in one call,
// anything else is first dropped as a ground object and then detonated. Both count the fragments
// and print the actors hit.
void DevExplode(int argc, char** argv) {
  constexpr const char* kUsage = "Usage: dev_explode KEY [at x y z]";
  if (argc != 2 && !(argc == 6 && std::string(argv[2]) == "at")) return ConsolePrint(kUsage);
  if (!gEffectManager || !LevelLists().ground) return ConsolePrint("dev_explode: no level is loaded.");
  ItemDef* def = FindItemDef(argv[1]);
  ExplosiveFigures f;
  // FiguresOf both decides whether the item can explode and fills f, whose wave distance and force
  // are printed at the end.
  if (!def || !FiguresOf(def, f)) return ConsolePrintf("dev_explode: \"%s\" is no grenade or mine.", argv[1]);
  Vec3 at;
  if (!PointOrAhead(argc, argv, at)) return ConsolePrint(kUsage);
  // Owned here until the level accepts it; each failing return below frees it.
  std::unique_ptr<Item> item = MakeItem(def);
  if (def->Mine()) {
    // Mines go off where they are placed.
    const int before = gEffectManager->Count(etShootData);
    if (!PlaceAndDetonate(item.get(), at)) return ConsolePrint("dev_explode: the mine found no place.");
    // Gives up ownership without deleting; otherwise the item would be destroyed at the end of
    // this block while the list still refers to it.
    item.release();  // the level's ground list holds it
    ConsolePrintf("dev_explode: %s at (%.1f %.1f %.1f): %d fragments, wave %.1f units of force %.0f.", argv[1],
                  double(at.x), double(at.y), double(at.z), gEffectManager->Count(etShootData) - before,
                  double(f.waveDistance), double(f.waveForce));
    // Ends the mine's way here, so the drop below is for the other explosives only.
    return PrintFragmentHits();
  }
  GroundItem* ground = DropItemInto(nullptr, LevelLists().ground, item.get(), at, true);
  if (!ground) return ConsolePrint("dev_explode: the explosive found no place.");
  item.release();  // the ground object holds it
  // Bullets already in flight are of the same type, so the count before is subtracted: 3 before
  // and 43 after means 40 fragments.
  const int before = gEffectManager->Count(etShootData);
  DetonateExplosive(ground);
  // The report uses at and f and leaves ground alone once it has been detonated.
  ConsolePrintf("dev_explode: %s at (%.1f %.1f %.1f): %d fragments, wave %.1f units of force %.0f.", argv[1],
                double(at.x), double(at.y), double(at.z), gEffectManager->Count(etShootData) - before,
                double(f.waveDistance), double(f.waveForce));
  PrintFragmentHits();
}

}  // namespace

// A mine, trip wire or charge of that name placed at the point, counting down.
void DevPlaceMine(int argc, char** argv) {
  constexpr const char* kUsage = kDevPlaceUsage;
  if (argc != 2 && !(argc == 6 && std::string(argv[2]) == "at")) return ConsolePrint(kUsage);
  // Needs the level's mine list, where dev_explode asks for the ground list.
  if (!gEffectManager || !LevelLists().mines) return ConsolePrint("dev_place: no level is loaded.");
  ItemDef* def = FindItemDef(argv[1]);
  // Stricter than dev_explode: a grenade is refused, as only a definition with mine data has the
  // ActivationTime printed below.
  if (!def || !def->Mine()) return ConsolePrintf("dev_place: \"%s\" is no mine.", argv[1]);
  Vec3 at;
  if (!PointOrAhead(argc, argv, at)) return ConsolePrint(kUsage);
  std::unique_ptr<Item> item = MakeItem(def);
  if (!PlaceExplosive(item.get(), MainSelected(), at, false))
    return ConsolePrint("dev_place: the mine found no place.");
  // Only after placing succeeded; on the failing return above the unique_ptr still frees the item.
  item.release();  // the level's ground list holds it
  ConsolePrintf("dev_place: %s at (%.1f %.1f %.1f), counting down %.0f s.", argv[1], double(at.x), double(at.y),
                double(at.z), double(def->Mine()->ActivationTime));
}

// DevPlaceMine is not registered here, because dev_place is a command shared with another form and
// is registered elsewhere.
void RegisterEffectsDevCommands(Console& console) {
  console.RegisterCommand(DevExplode, "dev_explode", true);
  console.RegisterCommand(DevFlash, "dev_flash", true);
  console.RegisterCommand(DevShoot, "dev_shoot", true);
  console.RegisterCommand(DevEffects, "dev_effects", true);
  console.RegisterCommand(DevDigits, "dev_digits", true);
}
