/*
 * Saves the live effects as a keyed text section and builds them again on loading. Each effect is
 * a keyword, a record of its own kind and then a common item record, and the two halves of this
 * code must agree on that order, since several values have no key. Loading creates each item
 * through its kind's own maker, which links it, and then lays the saved item fields over it.
 * References to actors, triangles and explosives are stored as ids and looked up again.
 * SettleNextEIUID belongs after the items are in, because without a saved counter it scans them.
 */
#include "effects/EffectsSection.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ZMonster.h"
#include "collision/CollideTri.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "effects/Decals.h"
#include "effects/EffectManager.h"
#include "effects/EffectTimer.h"
#include "effects/Explosions.h"
#include "effects/ParticleSaves.h"
#include "effects/ShootData.h"
#include "effects/Smoke.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "objects/ObjectServices.h"
#include "objects/WorldObject.h"
#include "world/World.h"

namespace {

// Type, the two flags, velocity and `moving` follow GEIID without keys, so ReadItemData can tell
// them apart only by their order.
void WriteItemData(TextWriter& w, const EffItem& i) {
  w.WriteKey("EffItemData");
  w.WriteKey("ID");
  w.WriteInt(i.ID);
  w.WriteKey("GEIID");
  w.WriteInt(i.GEIID);
  w.WriteInt(i.type);
  w.WriteByte(i.pausable ? 1 : 0);
  w.WriteByte(i.realTime ? 1 : 0);
  w.WriteVector(i.velocity);
  w.WriteByte(i.moving ? 1 : 0);
}

// Expects an item already made by its kind's loader. The saved type is read to keep the place in
// the text and is compared for the log, but never changes the item.
bool ReadItemData(TextReader& r, EffItem& i) {
  if (!r.IsKeyword("EffItemData", true) || !r.IsKeyword("ID", true)) return false;
  i.ID = r.ReadInt();
  if (!r.IsKeyword("GEIID", true)) return false;
  i.GEIID = r.ReadInt();
  const int type = r.ReadInt();
  i.pausable = r.ReadBool();
  i.realTime = r.ReadBool();
  // Read into a local first, so that a velocity that is not finite never reaches the item.
  Vec3 v;
  r.ReadVector(&v);
  i.moving = r.ReadBool();
  // The kind of the record that came before stands; a velocity that is not a
  // number stops the item.
  if (type != i.type) LogMessage(4, "Effects: an item of type %d was saved as type %d", i.type, type);
  i.velocity = Finite(v) ? v : Vec3();
  if (!Finite(v)) i.moving = false;
  // The bullet carries its id twice, and the lookup for arrival messages demands that both agree.
  if (i.type == etShootData && i.data) static_cast<ShootData*>(i.data)->id = i.ID;
  return !r.Failed();
}

// Writes only the time left, the kind and the explosive's id. The callback is a function address
// and cannot be saved; loading finds it again by kind.
void SaveTimer(TextWriter& w, const EffectTimer& t) {
  w.WriteKey("TimeLeft");
  w.WriteFloat(t.TimeLeft);
  w.WriteKey("FuncType");
  w.WriteInt(t.FuncType);
  // With no object the key is left out, and the loader takes its absence as "no explosive".
  if (TimerNamesObject(t.FuncType) && t.data) {
    w.WriteKey("GroundObjectID");
    w.WriteInt(static_cast<const WorldObject*>(t.data)->m_Id);
  }
}

// ResolveActor reads -1 back as no actor.
int ActorId(const ZMonster* a) { return a ? a->GUMID : -1; }

// Many keys do not match the fields they hold: "Radius" is the tracer's width, "SlowTimeLeft" the
// life, "HitForce" the energy, "Hole" the pass count. They are the format that LoadShot asks for
// word by word and in this order, so renaming or moving one breaks existing saves.
void SaveShot(TextWriter& w, const ShootData& b) {
  w.WriteKey("ID");
  w.WriteInt(b.id);
  w.WriteKey("StartPos");
  w.WriteVector(b.start);
  w.WriteKey("Direction");
  w.WriteVector(b.direction);
  w.WriteKey("BulletPos");
  w.WriteVector(b.position);
  w.WriteKey("Radius");
  w.WriteFloat(b.tracer.width);
  w.WriteKey("Color");
  for (float c : b.lightColour) w.WriteFloat(c);
  w.WriteKey("BulletTimeLeft");
  w.WriteFloat(b.timeLeft);
  w.WriteKey("InitBulletTime");
  w.WriteFloat(b.flightTime);
  w.WriteKey("FlashLifeLeft");
  w.WriteFloat(b.lightTime);
  w.WriteKey("BulletSpeed");
  w.WriteFloat(b.speed);
  w.WriteKey("SlowTimeLeft");
  w.WriteFloat(b.life);
  w.WriteKey("TimeFastened");
  w.WriteByte(b.tracer.alive ? 1 : 0);
  w.WriteKey("ApplyGravity");
  w.WriteByte(b.gravity ? 1 : 0);
  // An optional key, like "TriUID" below: it is written only when there is something to name, and
  // LoadShot carries on without it.
  if (b.model) {
    w.WriteKey("Bullet");
    w.WriteQuoted(b.model->ModelName());
  }
  w.WriteKey("Angle3d");
  w.WriteFloat(b.tracer.segment);
  w.WriteKey("Scale");
  w.WriteFloat(b.tracer.maxDistance);
  if (b.targetObject) {
    w.WriteKey("TriUID");
    w.WriteInt(b.targetObject->uid);
  }
  w.WriteKey("HitForce");
  w.WriteFloat(b.energy);
  w.WriteKey("CreateDecal");
  w.WriteByte(b.hitPending ? 1 : 0);
  w.WriteKey("DecalNormal");
  w.WriteVector(b.hitNormal);
  w.WriteKey("Hole");
  w.WriteInt(b.passCount);
  // Shooter and target follow "Hole" as two bare numbers, so their order alone tells them apart.
  w.WriteInt(ActorId(b.shooter));
  w.WriteInt(ActorId(b.targetActor));
  // The speed factor as the float it is (a mine fragment's 0.9..1.4).
  w.WriteKey("WeaponSpeed");
  w.WriteFloat(b.speedFactor);
  // One of the two is always written. LoadShot tests for "NoAmmo" first and otherwise takes what
  // follows as a saved item.
  if (b.bulletItem)
    b.bulletItem->Save(w);
  else
    w.WriteKey("NoAmmo");
  w.WriteKey("BodyPart");
  w.WriteInt(b.bodyPart);
  w.WriteKey("HitNotProcessed");
  w.WriteByte(b.arrivalPending ? 1 : 0);
  w.WriteKey("ObstacleDeleted");
  w.WriteByte(b.retrace ? 1 : 0);
  w.WriteKey("DamageKind");
  w.WriteInt(b.damageKind);
}

// Clears the slot first, so an id of -1 leaves it null. Dead actors are found too, as a bullet may
// outlive its shooter.
void ResolveActor(int gumid, ZMonster** slot) {
  *slot = nullptr;
  if (gumid == -1) return;
  if (ZMonster* a = FindMonsterByGUMID(gumid, true)) {
    *slot = a;
    return;
  }
  Services().RegisterPendingRef(gumid, reinterpret_cast<void**>(slot), "MonsterGUMID");
}

// The shot record into a bullet of the running list; false refuses it.
bool LoadShot(TextReader& r, ShootData& b) {
  // Steps past the keyword when it matches; when it does not, logs which one was missing so that
  // the caller can give up.
  auto key = [&](const char* k) {
    if (r.IsKeyword(k, true)) return true;
    LogMessage(4, "Effects: a saved bullet lacks \"%s\"; it is dropped", k);
    return false;
  };
  if (!key("ID")) return false;
  b.id = r.ReadInt();
  if (!key("StartPos")) return false;
  r.ReadVector(&b.start);
  if (!key("Direction")) return false;
  r.ReadVector(&b.direction);
  if (!key("BulletPos")) return false;
  r.ReadVector(&b.position);
  if (!key("Radius")) return false;
  b.tracer.width = r.ReadFloat();
  if (!key("Color")) return false;
  for (float& c : b.lightColour) c = r.ReadFloat();
  if (!key("BulletTimeLeft")) return false;
  b.timeLeft = r.ReadFloat();
  if (!key("InitBulletTime")) return false;
  b.flightTime = r.ReadFloat();
  if (!key("FlashLifeLeft")) return false;
  b.lightTime = r.ReadFloat();
  if (!key("BulletSpeed")) return false;
  b.speed = r.ReadFloat();
  if (!key("SlowTimeLeft")) return false;
  b.life = r.ReadFloat();
  if (!key("TimeFastened")) return false;
  b.tracer.alive = r.ReadBool();
  if (!key("ApplyGravity")) return false;
  b.gravity = r.ReadBool();
  std::string model;
  // Only tells that the bullet had a model. The name itself is not used to build it; the round's
  // ammunition is, at the end.
  if (r.IsKeyword("Bullet", true)) model = r.ReadQuoted();
  if (!key("Angle3d")) return false;
  b.tracer.segment = r.ReadFloat();
  if (!key("Scale")) return false;
  b.tracer.maxDistance = r.ReadFloat();
  if (r.IsKeyword("TriUID", true)) {
    const int uid = r.ReadInt();
    World* w = CurrentWorld();
    b.targetObject = w ? w->FindTriangleByUID(uid) : nullptr;
  }
  if (!key("HitForce")) return false;
  b.energy = r.ReadFloat();
  if (!key("CreateDecal")) return false;
  b.hitPending = r.ReadBool();
  if (!key("DecalNormal")) return false;
  r.ReadVector(&b.hitNormal);
  if (!key("Hole")) return false;
  b.passCount = r.ReadInt();
  const int shooter = r.ReadInt(), target = r.ReadInt();
  if (!key("WeaponSpeed")) return false;
  b.speedFactor = r.ReadFloat();
  if (r.IsKeyword("NoAmmo", true)) {
    b.bulletItem.reset();
  } else {
    std::string error;
    b.bulletItem.reset(Item::Load(r, nullptr, &error));
    if (!b.bulletItem) {
      LogMessage(4, "Effects: a saved bullet's round is refused (%s); the bullet is dropped", error.c_str());
      return false;
    }
  }
  if (!key("BodyPart")) return false;
  b.bodyPart = r.ReadInt();
  // A record without this key counts as a bullet that has yet to arrive.
  b.arrivalPending = r.IsKeyword("HitNotProcessed", true) ? r.ReadBool() : true;
  if (!key("ObstacleDeleted")) return false;
  b.retrace = r.ReadBool();
  // Also optional; without it the bullet keeps the damage kind it was constructed with.
  if (r.IsKeyword("DamageKind", true)) b.damageKind = r.ReadInt();
  // All plain numbers are gathered for one finite check, because a NaN or infinity would spread
  // through every later position and time computed from it. A new float in the record belongs in
  // this list.
  const float numbers[] = {b.tracer.width,   b.timeLeft,       b.flightTime,         b.lightTime,     b.speed,
                           b.life,           b.tracer.segment, b.tracer.maxDistance, b.energy,        b.speedFactor,
                           b.lightColour[0], b.lightColour[1], b.lightColour[2],     b.lightColour[3]};
  bool finite = Finite(b.start) && Finite(b.direction) && Finite(b.position) && Finite(b.hitNormal);
  for (float f : numbers) finite = finite && std::isfinite(f);
  if (!finite || r.Failed() || b.bodyPart < 0 || b.bodyPart > 5) {
    LogMessage(4, "Effects: a saved bullet holds a value it cannot have; it is dropped");
    return false;
  }
  // Actors are looked up only after the checks, so a refused record gets no further than its own
  // values.
  ResolveActor(shooter, &b.shooter);
  ResolveActor(target, &b.targetActor);
  // The model is built anew from the round's ammunition, placed at the bullet's position and
  // pointed along its direction. A bullet without a round, or whose round is not ammunition, flies
  // without one.
  if (!model.empty() && b.bulletItem && b.bulletItem->This && b.bulletItem->This->Ammo())
    b.model = MakeBulletModel(*b.bulletItem->This->Ammo(), b.position, b.position + b.direction);
  return true;
}

// Decides what goes into a save. SaveEffectsSection writes whatever passes here and is not
// otherwise named as a timer, so a type added here needs a branch there as well.
bool SavedType(const EffItem& i, bool suspended) {
  // A dead item has already run its free callback, so its data must not be read.
  if (i.IsDead() || !i.data) return false;
  if (i.type == etShootData || i.type == etExplosionWave) return true;
  // Only running clouds are written: a suspended one is missing after loading.
  if (i.type == etSmoke) return !suspended && SmokeCloudOf(&i) != nullptr;
  if (i.type == etParticle || i.type == etParticleSystem) return true;
  if (i.type == etTimer) {
    const int f = static_cast<const EffectTimer*>(i.data)->FuncType;
    // Timers for an actor's remarks are left out of the save.
    return f != tfCloseCall && f != tfEnemySighting;
  }
  return false;
}

// A particle's or emitter's record and its item record; a record refused
// for its values still has its item record read past (into an item thrown
// away). False when the rest of the section cannot be read.
bool FinishParticleRecord(TextReader& r, SavedRecord (*load)(TextReader&, EffItem**), int& made) {
  EffItem* item = nullptr;
  const SavedRecord got = load(r, &item);
  if (got == SavedRecord::Broken) {
    LogMessage(4, "Effects: a particle record is cut; the rest of the section is skipped");
    return false;
  }
  if (got == SavedRecord::Dropped) {
    // The scratch item takes the type that belongs to the loader, so that reading a matching
    // record does not log a type mismatch.
    EffItem scratch(load == LoadParticle ? etParticle : etParticleSystem, nullptr);
    return ReadItemData(r, scratch);
  }
  // Counted before its item record is read, because the item already exists even if that record
  // turns out damaged.
  ++made;
  if (ReadItemData(r, *item)) return true;
  LogMessage(4, "Effects: a particle's item record is damaged; the rest of the section is skipped");
  return false;
}

}  // namespace

// The counter and the decal block are written even without a manager, with 0 for both, so that the
// section always opens the same way.
void SaveEffectsSection(TextWriter& w) {
  EffectManager* m = gEffectManager;
  w.WriteKey("NextID");
  w.WriteInt(m ? m->NextID : 0);
  w.WriteKey("DecalManager");
  if (m && m->decals) {
    m->decals->Save(w);
  } else {
    w.WriteKey("Current");
    w.WriteInt(0);
  }
  if (!m) return;
  // Running items come first, then suspended ones. Nothing in the text marks which list an item
  // came from.
  for (EffItem* head : {m->running, m->suspended})
    for (EffItem* i = head; i; i = i->next) {
      // The two lists never share an item, so comparing the heads is enough to know which one is
      // being walked.
      if (!SavedType(*i, head == m->suspended)) continue;
      if (i->type == etShootData) {
        w.WriteKey("ShootData");
        SaveShot(w, *static_cast<const ShootData*>(i->data));
      } else if (i->type == etExplosionWave) {
        w.WriteKey("ExplosionWave");
        SaveExplosionWave(w, i->data);
      } else if (i->type == etSmoke) {
        w.WriteKey("Smoke");
        SaveSmokeBlock(w, i->data);
      } else if (i->type == etParticle) {
        w.WriteKey("Particle");
        SaveParticle(w, i->data);
      } else if (i->type == etParticleSystem) {
        w.WriteKey("ParticleSystem");
        SaveParticleSystem(w, i->data);
      } else {
        w.WriteKey("Timer");
        SaveTimer(w, *static_cast<const EffectTimer*>(i->data));
      }
      WriteItemData(w, *i);
    }
}

// Returns how many items were made. The loop ends at the end of the text, at a record it cannot
// get past, or at the first word that is no effect keyword; items made before that stay.
int LoadEffectsSection(TextReader& r) {
  EffectManager* m = gEffectManager;
  if (!m) return 0;
  if (r.IsKeyword("NextID", true)) m->NextID = r.ReadInt();
  if (r.IsKeyword("DecalManager", true) && m->decals) m->decals->Load(r);
  int made = 0;
  for (;;) {
    if (r.Failed() || r.AtEnd()) break;
    if (r.IsKeyword("ShootData", true)) {
      ShootData b;
      // A refusal can happen anywhere inside the record, so there is no known place to resume and
      // the loop ends. A particle dropped for its values, in contrast, lets the loop go on.
      if (!LoadShot(r, b)) break;
      EffItem* item = CreateShootDataItem(std::move(b));
      if (!item) break;
      auto* made_ = static_cast<ShootData*>(item->data);
      // The saved life is put back after the item is made, and the tracer is pointed at the bullet
      // inside the item, since `b` is a local that is gone after this pass.
      made_->life = b.life;
      made_->tracer.bullet = made_;
      if (!made_->tracer.texture) {
        // The picture again, the figures as saved.
        BulletTracer saved = made_->tracer;
        made_->tracer.Init(made_);
        made_->tracer.width = saved.width;
        made_->tracer.segment = saved.segment;
        made_->tracer.maxDistance = saved.maxDistance;
        made_->tracer.alive = saved.alive;
      }
      // The item is already in the manager when its item record fails, so it is counted before
      // leaving the loop. The other kinds below do the same.
      if (!ReadItemData(r, *item)) {
        LogMessage(4, "Effects: a bullet's item record is damaged; the rest of the section is skipped");
        ++made;
        break;
      }
    } else if (r.IsKeyword("ExplosionWave", true)) {
      EffItem* item = LoadExplosionWave(r);
      if (!item) break;
      if (!ReadItemData(r, *item)) {
        LogMessage(4, "Effects: a blast wave's item record is damaged; the rest of the section is skipped");
        ++made;
        break;
      }
    } else if (r.IsKeyword("Smoke", true)) {
      EffItem* item = LoadSmokeBlock(r);
      if (!item) break;
      if (!ReadItemData(r, *item)) {
        LogMessage(4, "Effects: a smoke cloud's item record is damaged; the rest of the section is skipped");
        ++made;
        break;
      }
      // Has to follow ReadItemData, which is what replaces the item's fresh GEIID with the saved
      // one.
      SmokeCloudOf(item)->SetEffectId(item->GEIID);
    } else if (r.IsKeyword("Particle", true)) {
      // FinishParticleRecord does its own counting, so `continue` skips the increment at the
      // bottom of the loop; otherwise a good particle would count twice and a dropped one once.
      if (!FinishParticleRecord(r, LoadParticle, made)) break;
      continue;
    } else if (r.IsKeyword("ParticleSystem", true)) {
      if (!FinishParticleRecord(r, LoadParticleSystem, made)) break;
      continue;
    } else if (r.IsKeyword("Timer", true)) {
      // Starts as a blank timer with no call, then takes its time and kind from the record.
      EffItem* item = StartEffectTimer(tfNone, 0, nullptr, nullptr, true, false);
      if (!item) break;
      auto* t = static_cast<EffectTimer*>(item->data);
      if (r.IsKeyword("TimeLeft", true)) t->TimeLeft = r.ReadFloat();
      if (r.IsKeyword("FuncType", true)) t->FuncType = r.ReadInt();
      // An infinite time would never run out. At 0 the timer ends on its first step that takes any
      // time off.
      if (!std::isfinite(t->TimeLeft)) t->TimeLeft = 0;
      if (TimerNamesObject(t->FuncType)) {
        const bool named = r.IsKeyword("GroundObjectID", true);
        // A fuse or second stage without an id still gets its callback, so that EffectTimer::Step
        // finds a call without an object, logs it and ends the timer. A mine watch without an id
        // gets no callback and ends silently.
        if (named || t->FuncType != tfMineWatch) {
          const int id = named ? r.ReadInt() : -1;
          t->callback = TimerCallbackForType(t->FuncType);
          if (named) Services().RegisterPendingRef(id, &t->data, "GroundObjects");
        }
      }
      if (!ReadItemData(r, *item)) {
        LogMessage(4, "Effects: a timer's item record is damaged; the rest of the section is skipped");
        ++made;
        break;
      }
      // A suspended timer is restored running.
    } else {
      // An unknown word is left unread for whoever reads on after this section.
      break;
    }
    ++made;
  }
  return made;
}

// A saved counter is taken as it is. Without one, the counter moves past the highest GEIID in both
// lists and never goes down: with 41 the highest, 10 becomes 42 and 50 stays 50. Otherwise a new
// effect could get the serial number of a loaded one.
void SettleNextEIUID(bool present, int saved) {
  if (present) {
    NextEIUID = saved;
    return;
  }
  int highest = -1;
  if (EffectManager* m = gEffectManager)
    for (EffItem* head : {m->running, m->suspended})
      for (EffItem* i = head; i; i = i->next) highest = std::max(highest, i->GEIID);
  NextEIUID = std::max(NextEIUID, highest + 1);
}
