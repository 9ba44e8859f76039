#include "effects/Explosions.h"

#include <algorithm>
#include <cmath>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/OrderPlanning.h"
#include "Monster/senses/SenseCommon.h"
#include "MultiPlayer/Manager.h"
#include "collision/CollisionWorld.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "core/SafeList.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "effects/EffectManager.h"
#include "effects/EffectMessages.h"
#include "effects/EffectTimer.h"
#include "effects/EffectsHooks.h"
#include "effects/ExplosionMessages.h"
#include "effects/FlashBang.h"
#include "effects/Particles.h"
#include "effects/ShootData.h"
#include "effects/Smoke.h"
#include "game/GameModes.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemHooks.h"
#include "items/ItemTables.h"
#include "models/MeshObject.h"
#include "objects/ExplosionWave.h"
#include "objects/GroundItem.h"
#include "objects/ObjectLists.h"
#include "ui/ControllerLink.h"
#include "world/Fragile.h"
#include "world/LightManager.h"
#include "world/LightSource.h"
#include "world/SceneObject.h"
#include "world/World.h"

namespace {

constexpr float kWaveSpeed = 15.0f;
constexpr float kFragmentLife = 0.05f;
// A fragment's trace: the level, models and see-through texels, actors.
constexpr std::uint32_t kFragmentTrace = 0x1FBF;
constexpr std::uint32_t kFragmentClasses = 3;
// What an object that a blast destroyed answers.
constexpr float kBlastDestroyed = 1000000.0f;
constexpr float kWarningPeriod = 0.2f;
// How often a burnt-out fuse looks whether its explosive lies still yet.
constexpr float kStillLook = 0.2f;
// How soon a blasted actor's place is synchronised again.
constexpr float kBlastSyncSeconds = 1.5f;
// How near a blast destroys a ground object whose contact callback ends.
constexpr float kBlastDestroysWithin = 4.0f;

// The wave as it runs: the panes it reached (glass keeps no list of its own).
struct RunningWave : ExplosionWave {
  std::vector<const FragileObject*> panes;
};

GrenadeState* StateOf(WorldObject* o) {
  GroundItem* g = AsGroundItem(o);
  return g && g->m_Item ? g->m_Item->Grenade.get() : nullptr;
}

Item* ItemOf(WorldObject* o) {
  GroundItem* g = AsGroundItem(o);
  return g ? g->m_Item : nullptr;
}

float Between(float a, float b) { return a + (b - a) * RandomFloat(); }

template <class F>
void ForEachObject(SafeList* list, F&& f) {
  if (!list) return;
  for (SafeListIter it(*list); it.Next();)
    if (auto* o = static_cast<WorldObject*>(it.Value())) f(o);
}

// A live explosive someone picked up lies in his pockets while its hidden
// object ticks on in the world. It goes off in his hands: it leaves the
// pockets, the hands' model, the cursor and any use of it first, so nothing
// keeps pointing at the spent item. Answers the holder (null: nobody).
ZMonster* TakeFromHolder(Item* item) {
  ZMonster* holder = nullptr;
  senses::ForEachActor([&](ZMonster* a) {
    if (a->m_Queue.ItemUse == item) a->m_Queue.ItemUse = nullptr;
    if (auto* use = static_cast<PendingUse*>(a->m_Queue.m_PendingUse); use && use->item == item) use->item = nullptr;
    if (holder) return;
    const bool inHands = a->BodyInfo.GetItemInHands() == item;
    if (inHands) a->BodyInfo.ClearHandsModel();
    if (a->BodyInfo.RemoveItem(item)) holder = a;
  });
  ControllerLink& c = UiController();
  if (c.HoldsItem(item)) {
    const bool riding = c.Mode() == cmItemOnCursor && c.CursorItem() && c.CursorItem()->item == item;
    c.ForgetItem(item);
    // Emptied, its mode is left; one saved under another stays forgotten.
    if (riding && !c.PopMode()) c.SetMode(-1, nullptr, false);
    // The cursor carries for the main selected actor (he gets it back).
    if (!holder) holder = MainSelected();
  }
  if (holder && holder->IsDead() && GetEffectsHooks().CurrentHudState() == ScreenId::MainHud) {
    // A ground window listing the body's kit opens again without it (it is
    // the main selected actor's).
    ActorHooks& h = ActorNeighbours();
    if (ZMonster* looker = MainSelected(); looker && h.IsGroundWindowOpen()) h.OpenGroundWindow(looker);
  }
  return holder;
}

void EndTimer(void*& slot) {
  auto* item = static_cast<EffItem*>(slot);
  slot = nullptr;
  if (item && gEffectManager && gEffectManager->Contains(item)) DestroyEffItem(&item);
}

}  // namespace

bool FiguresOf(const ItemDef* def, ExplosiveFigures& out) {
  out = ExplosiveFigures{};
  if (!def) return false;
  if (const MineInfo* m = def->Mine()) {
    out.type = -1;
    out.fragments = m->ShiversCount;
    out.fragmentReach = m->ShiversDist;
    out.waveDistance = m->ExplWaveDist;
    out.waveForce = m->ExplForce;
    out.fragmentDamage = 1;
    return true;
  }
  const GrenadeInfo* g = def->Grenade();
  if (!g) return false;
  out.type = g->GrenadeType;
  out.fragments = g->GrenadeInt;
  out.fragmentReach = g->GrenadeValue2;
  out.waveDistance = g->GrenadeParams[0];
  out.waveForce = g->GrenadeParams[1];
  out.fragmentDamage = g->GrenadeParams[2];
  out.fuseMin = g->GrenadeParams[4];
  out.fuseMax = g->GrenadeParams[5];
  out.secondMin = g->GrenadeParams[6];
  out.secondMax = g->GrenadeParams[7];
  out.smoke = g->GrenadeParams[3];
  out.sound = g->GrenadeText1.c_str();
  // Outside figures never reach a loop bound or a timer unchecked.
  for (float* f : {&out.fragmentReach, &out.waveDistance, &out.waveForce, &out.fragmentDamage, &out.fuseMin,
                   &out.fuseMax, &out.secondMin, &out.secondMax, &out.smoke})
    if (!std::isfinite(*f)) *f = 0;
  out.fragments = std::clamp(out.fragments, 0, 255);
  return true;
}

const ItemDef* FragmentAmmunition() {
  // Looked up each time: the table may be built again (a new game, a tool's
  // next command) with the same count and other records.
  const ItemDef* def = FindItemDef("Expl");
  return def && def->Ammo() ? def : nullptr;
}

// ---- arming ----

void ArmExplosive(Item* item, ZMonster* owner) {
  if (!item || !item->Grenade || !item->This) return;
  GrenadeState& g = *item->Grenade;
  ExplosiveFigures f;
  if (!FiguresOf(item->This, f) || f.type < 0) return;
  if (IsMainSelectedPlanning(MainSelected())) {
    g.Armed = true;
    return;
  }
  WorldObject* object = g.Grenade;
  if (!object && g.GroundObjectID != -1 && LevelLists().ground)
    object = FindObjectById(*LevelLists().ground, g.GroundObjectID);
  if (!object) return;
  object->SetCallback(1, &ExplosiveContactCallback, 0);
  if (g.Armed && (g.ActivateTimer || g.ExplosionTimer || g.Explodable)) return;
  g.OwnerGUMID = owner ? owner->GUMID : -1;
  if (DecidesOutcomes()) {
    float delay = 0;
    if (f.fuseMin > 0) {
      delay = Between(f.fuseMin, std::max(f.fuseMin, f.fuseMax));
      g.ActivateTimer = StartEffectTimer(tfFuse, delay, object, &MarkFuseBurnt, false, false);
    } else {
      g.Explodable = true;
    }
    const bool staged = f.type == gtHStdDefense || f.type == gtHStdOffensive || f.type == gtHFlash ||
                        f.type == gtLVHighExplosive || f.type == gtLVAirBurst;
    if (f.secondMin >= 0 && staged) {
      const float second = delay + Between(f.secondMin, std::max(f.secondMin, f.secondMax));
      g.ExplosionTimer = StartEffectTimer(tfSecondStage, second, object, &FireSecondStage, false, false);
    }
  }
  // A launched shell burns a trail behind it.
  if ((f.type == gtLVAirBurst || f.type == gtRPG) && !g.Trace) g.Trace = StartProjectileTrail(object);
  // A smoke grenade's cloud follows it and outlives it.
  if (f.type == gtHSmoke || f.type == gtLVSmoke) StartSmokeGrenade(object, std::clamp(f.smoke, 0.0f, 3600.0f));
  // Every machine watches whether its own side sees it coming.
  if (!g.CheckVisTimer)
    g.CheckVisTimer = StartEffectTimer(tfMineWatch, kWarningPeriod, object, &WarnOfExplosive, false, true);
  g.Armed = true;
  g.Grenade = object;
  g.GroundObjectID = object->m_Id;
  object->SetCollisionClass(3);
}

bool ExplosiveContactCallback(WorldObject* explosive) {
  if (!DecidesOutcomes()) return true;
  Item* item = ItemOf(explosive);
  GrenadeState* g = StateOf(explosive);
  ExplosiveFigures f;
  if (!item || !g || !FiguresOf(item->This, f)) return true;
  switch (f.type) {
    case gtHStdDefense:
    case gtHStdOffensive:
    case gtHFlash:
    case gtLVHighExplosive:
      if (!g->Explodable) return true;
      DetonateExplosive(explosive);
      return false;
    case gtLVAirBurst:
      // It jumps from every contact and bursts in the air after the last.
      explosive->m_Velocity.y = 15.0f;
      if (auto* t = static_cast<EffItem*>(g->ExplosionTimer); t && t->data)
        static_cast<EffectTimer*>(t->data)->TimeLeft = 0.17f;
      return true;
    case gtRPG:
      DetonateExplosive(explosive);
      return false;
    default:
      return true;
  }
}

void MarkFuseBurnt(void* explosive) {
  auto* o = static_cast<WorldObject*>(explosive);
  GrenadeState* g = StateOf(o);
  if (!g) return;
  g->ActivateTimer = nullptr;
  g->Explodable = true;
  // One that goes off on contact meets nothing more once it lies still: it
  // goes off where it lies (unless a second stage is still to come). While
  // it still moves, its next contact sets it off, else a look a moment later.
  if (o->m_Removed || g->ExplosionTimer) return;
  Item* item = ItemOf(o);
  ExplosiveFigures f;
  if (!item || !FiguresOf(item->This, f)) return;
  if (f.type != gtHStdDefense && f.type != gtHStdOffensive && f.type != gtHFlash && f.type != gtLVHighExplosive) return;
  if (o->m_PhysicsActive) {
    g->ActivateTimer = StartEffectTimer(tfFuse, kStillLook, o, &MarkFuseBurnt, false, false);
    return;
  }
  DetonateExplosive(o);
}

void ForgetExplosiveEffect(EffItem* effect) {
  if (!effect || !effect->data) return;
  WorldObject* o = nullptr;
  if (effect->type == etTimer && TimerNamesObject(static_cast<EffectTimer*>(effect->data)->FuncType))
    o = static_cast<WorldObject*>(static_cast<EffectTimer*>(effect->data)->data);
  else if (effect->type == etParticleSystem)
    o = static_cast<ParticleSystem*>(effect->data)->owner;
  if (!o) return;
  // Only an object still listed is looked into.
  const LevelObjectLists& lists = LevelLists();
  if (!(lists.ground && lists.ground->Contains(o)) && !(lists.mines && lists.mines->Contains(o))) return;
  if (GrenadeState* g = StateOf(o))
    for (void** slot : {&g->ActivateTimer, &g->ExplosionTimer, &g->CheckVisTimer, &g->Trace})
      if (*slot == effect) *slot = nullptr;
}

void FireSecondStage(void* explosive) {
  auto* o = static_cast<WorldObject*>(explosive);
  if (GrenadeState* g = StateOf(o)) g->ExplosionTimer = nullptr;
  DetonateExplosive(o);
}

void WarnOfExplosive(void* explosive) {
  auto* o = static_cast<WorldObject*>(explosive);
  // Only while it lies in the world (taken up, its object may be gone).
  if (!LevelLists().ground || !LevelLists().ground->Contains(o)) return;
  GrenadeState* g = StateOf(o);
  if (!g) return;
  // The thrower's side is warned as soon as one of it sees the grenade.
  if (!g->IsCase) CheckGrenadeVisibility(o, ItemOf(o));
  if (!g->IsCase) return;
  // Once is enough: the timer ends itself (the manager frees it after its walk).
  auto* timer = static_cast<EffItem*>(g->CheckVisTimer);
  g->CheckVisTimer = nullptr;
  if (timer && gEffectManager && gEffectManager->Contains(timer)) timer->MarkDone();
}

void InstallExplosiveTimers() {
  SetTimerCallbackForType(tfFuse, &MarkFuseBurnt);
  SetTimerCallbackForType(tfSecondStage, &FireSecondStage);
  SetTimerCallbackForType(tfMineWatch, &WarnOfExplosive);
}

void ForgetPutDownsOf(std::int32_t objectId, const Item* item) {
  senses::ForEachActor([&](ZMonster* a) {
    for (QueuedAction* q = a->m_Queue.Actions; q; q = q->next) {
      if (q->WType != ActionKind::akPutDown) continue;
      const auto* p = q->Options.AsRecord<PutDownOrder>();
      if (p && ((item && p->ItemId == item->m_Id) || (objectId != -1 && p->ArmedId == objectId))) {
        a->m_Queue.ClearActions(true);
        return;
      }
    }
  });
}

// ---- the explosion ----

namespace {
ExplosionRecord g_lastDecided;
bool g_anyDecided = false;
}  // namespace

const ExplosionRecord* LastDecidedExplosion() { return g_anyDecided ? &g_lastDecided : nullptr; }

void DetonateExplosive(WorldObject* explosive) {
  if (!explosive || !DecidesOutcomes()) return;
  ExplosionRecord r;
  r.objectId = explosive->m_Id;
  r.position = explosive->m_Position;
  r.seed = RandomNext();
  if (gEffectManager) r.firstEffectId = gEffectManager->NextID++;
  Explode(r);
  g_lastDecided = r;
  g_lastDecided.sound = nullptr;  // the definition may go; the console needs the hits
  g_anyDecided = true;
  if ((IsNetworkSession() && IsServerOfRunningMatch()) || IsRecording()) SendExplosionMessage(r);
}

void Explode(ExplosionRecord& r) {
  if (!CurrentWorld() && !CurrentCollisionWorld()) return;
  SeededRandomScope seeded(std::uint32_t(r.seed));
  WorldObject* o = nullptr;
  if (LevelLists().ground) o = FindObjectById(*LevelLists().ground, r.objectId);
  if (!o && LevelLists().mines) o = FindObjectById(*LevelLists().mines, r.objectId);
  Item* item = ItemOf(o);
  // Nobody goes on laying down what just went off.
  ForgetPutDownsOf(r.objectId, item);
  if (!o) {
    LogMessage(4, "Effects: the explosive %d is gone; its explosion is dropped", int(r.objectId));
    return;
  }
  GrenadeState* g = item ? item->Grenade.get() : nullptr;
  const ItemDef* def = item ? item->This : nullptr;
  // The thrower may have left the world while it flew.
  ZMonster* owner = g && g->OwnerGUMID != -1 ? FindMonsterByGUMID(g->OwnerGUMID, true) : nullptr;
  ExplosiveFigures f;
  FiguresOf(def, f);
  // Held, it bursts at the holder's chest, wherever its hidden object lay.
  if (ZMonster* holder = item ? TakeFromHolder(item) : nullptr) {
    r.position = holder->m_Position + Vec3(0, 1, 0);
    o->m_Position = r.position;
  }
  if (def && !IsNetworkSession()) GetEffectsHooks().ExplosionAtKeyPlaces(def->Name.c_str(), r.position);
  // Watched from the recorder's panel, a rocket's flight sound stops at once.
  if (g && f.type == gtRPG && GetEffectsHooks().CurrentHudState() == ScreenId::RecorderPanel)
    StopTrailSound(static_cast<EffItem*>(g->Trace));
  r.sound = f.sound;
  if (r.sound && *r.sound) GetEffectsHooks().PlaySoundAt(r.sound, r.position, 30.0f, 100.0f);
  if (f.type == gtHFlash)
    FlashBang(r, o, def);
  else
    ExplosionBlast(r, o, def, owner);
  // The explosive is spent: its timers go, the item with them, the object is removed.
  if (g) {
    EndTimer(g->ActivateTimer);
    EndTimer(g->ExplosionTimer);
    EndTimer(g->CheckVisTimer);
    EndTimer(g->Trace);
    g->Armed = false;
    g->Grenade = nullptr;
  }
  if (GroundItem* ground = AsGroundItem(o)) {
    Item* spent = ground->TakeItem();
    RemoveGroundItem(ground);
    delete spent;
  } else {
    o->m_Removed = 1;
  }
  o->SetVisible(false);
}

int ExplosionBlast(ExplosionRecord& r, WorldObject* explosive, const ItemDef* def, ZMonster* owner,
                   std::vector<FragmentFlight>* flights) {
  ExplosiveFigures f;
  if (!FiguresOf(def, f)) return 0;
  if (explosive) explosive->SetVisible(false);
  SpawnExplosionDebris(r.position);
  const ItemDef* expl = FragmentAmmunition();
  int n = int((RandomFloat() * 0.4f + 0.8f) * float(f.fragments));
  n = std::clamp(n, 0, 255);
  if (!expl) {
    static bool told = false;
    if (!told) LogMessage(4, "Effects: no \"Expl\" ammunition; explosions throw no fragments");
    told = true;
    n = 0;
  }
  CollisionWorld* w = CurrentCollisionWorld();
  const bool decides = DecidesOutcomes();
  std::size_t nextHit = 0;
  int id = r.firstEffectId;
  const bool networked = IsNetworkSession() || IsRecording() || IsPlayback();
  if (decides) r.hits.clear();
  for (int i = 0; i < n; ++i) {
    float x = 0, z = 0, l = 0;
    do {
      x = RandomFloat() * 2 - 1;
      z = RandomFloat() * 2 - 1;
      l = x * x + z * z;
    } while (l > 1 || l < 0.00001f);
    l = std::sqrt(l);
    Vec3 dir(x / l, 0.15f + RandomFloat() * 0.45f, z / l);
    dir = Vec3Normalize(dir);
    const Vec3 start = r.position + dir * 0.05f;
    const float reach = f.fragmentReach > 0 ? f.fragmentReach : 10.0f;
    Vec3 end = start + dir * reach;
    BulletTemplate t;
    t.ammo = expl;
    t.start = start;
    t.damageKind = f.type < 0 ? 9 : 7;
    t.lightTime = i == 0 ? 0.5f : -1.0f;
    SegmentHit hit;
    const bool recorded = !decides && nextHit < r.hits.size() && r.hits[nextHit].fragment == i;
    if (recorded) {
      t.actorHit = FindMonsterByGUMID(r.hits[nextHit].gumid, true);
      t.bodyPart = r.hits[nextHit].part;
      ++nextHit;
    } else if (Vec3 a = start, b = end;
               w && w->TestSegment(a, b, decides ? kFragmentTrace : 0x13BF, decides ? kFragmentClasses : 2, hit)) {
      end = hit.m_Point;
      t.objectHit = true;
      t.hitNormal = hit.m_Normal;
      t.targetObject = hit.m_Model ? nullptr : hit.m_Tri;
      t.actorHit = ActorOwning(hit.m_Model);
      if (t.actorHit) {
        t.bodyPart = t.actorHit->GetBodyPartAt(&end);
        if (decides) r.hits.push_back({i, t.actorHit->GUMID, t.bodyPart});
      }
    }
    t.end = end;
    t.distance = Vec3Distance(start, end);
    t.speedFactor = f.fragmentDamage * (0.9f + 0.5f * RandomFloat() * RandomFloat());
    if (flights)
      flights->push_back({dir, start, end, t.speedFactor, t.objectHit || t.actorHit != nullptr,
                          t.actorHit ? t.actorHit->GUMID : -1, t.bodyPart});
    EffItem* b = CreateBullet(t, owner, nullptr);
    if (b && b->data) {
      auto* s = static_cast<ShootData*>(b->data);
      s->gravity = true;
      s->life = std::min(s->life, kFragmentLife);
      const bool hits = t.objectHit || t.actorHit;
      if (networked && hits && id != -1) {
        s->id = id++;
        b->ID = s->id;
      }
    }
  }
  if (networked && gEffectManager && id != -1 && id >= gEffectManager->NextID) gEffectManager->NextID = id + 1;
  EffItem* wave = CreateExplosionWave(r.position, def, owner);
  if (wave && wave->data) {
    auto* ew = static_cast<ExplosionWave*>(wave->data);
    ew->ID = networked && id != -1 ? id : wave->GEIID;
    wave->ID = networked ? ew->ID : -1;
  }
  GetEffectsHooks().ShakeCamera(r.position, 100.0f, 3.0f, wave ? static_cast<ExplosionWave*>(wave->data)->ID : -1);
  return n;
}

// ---- the wave ----

EffItem* CreateExplosionWave(const Vec3& centre, const ItemDef* def, ZMonster* master) {
  if (!gEffectManager) return nullptr;
  auto* w = new RunningWave;
  w->Center = centre;
  w->Weapon = def;
  w->MasterGUMID = master ? master->GUMID : -1;
  auto* item = new EffItem(etExplosionWave, w);
  item->pausable = false;
  item->realTime = false;
  item->onStep = &StepExplosionWave;
  item->onFree = &FreeExplosionWave;
  item->LinkInto(0);
  w->ID = item->GEIID;
  return item;
}

bool WaveShell(float lastRadius, float radius, float distance, float* from, float* to) {
  *from = lastRadius;
  if (radius <= distance) {
    *to = radius;
    return true;
  }
  // The step that passes the distance still reaches it, then the wave ends.
  *to = distance;
  return false;
}

namespace {

bool ClearSegment(const Vec3& from, const Vec3& to, std::uint32_t flags, std::uint32_t classes) {
  CollisionWorld* w = CurrentCollisionWorld();
  if (!w) return true;
  Vec3 a = from, b = to;
  SegmentHit hit;
  return !w->TestSegment(a, b, flags, classes, hit);
}

// Hits every target of the wave whose distance lies in [from, to]: on the
// deciding machine the actors, scene objects and lamps; everywhere the
// panes, level objects and ground items. Settled at once when the wave is
// applied in one go (time passing on the strategic map).
void BlastShell(RunningWave& w, const ExplosiveFigures& f, float from, float to, bool decides, bool settle) {
  auto inShell = [&](const Vec3& at) {
    const float d = Vec3Distance(at, w.Center);
    return d >= from && d <= to;
  };
  if (decides) {
    // Peers repeat each hit with the seed drawn here (not when time passes
    // on the map: nobody else runs that).
    const bool tell = !settle && (IsNetworkSession() || IsRecording());
    auto told = [&](GameMessageKind type, std::int32_t target) {
      BlastHit h;
      h.target = target;
      h.wave = w.ID;
      h.seed = std::int32_t(RandomNext());
      std::vector<std::uint8_t> payload;
      WriteBlastHit(h, payload);
      SendEffectMessage(type, payload);
      return h.seed;
    };
    senses::ForEachActor([&](ZMonster* a) {
      if (a->IsDead() || a->HasBlastId(w.ID) || !inShell(a->m_Position)) return;
      if (!a->HasClearLineFrom(w.Center)) return;
      a->AddBlastId(w.ID);
      if (!tell) {
        a->OnBlast(w, f.waveForce);
        return;
      }
      // His exact place goes first: the peers push him from where he stands.
      SendActorPlace(a);
      a->SetSyncInterval(kBlastSyncSeconds);
      SeededRandomScope seeded(std::uint32_t(told(GameMessageKind::kBlastHitActor, a->GUMID)));
      a->OnBlast(w, f.waveForce);
    });
    // A blast may destroy some.
    const std::vector<SceneObject*> scene = SceneObjects();
    for (SceneObject* o : scene) {
      if (o->m_Removed || o->HasBlastId(w.ID) || !inShell(o->m_Centre) || !o->HasClearLineFrom(w.Center)) continue;
      float result = 0;
      if (tell) {
        SeededRandomScope seeded(std::uint32_t(told(GameMessageKind::kBlastHitObject, o->m_Id)));
        result = o->OnBlast(w, f.waveForce);
      } else {
        result = o->OnBlast(w, f.waveForce);
      }
      if (result >= kBlastDestroyed) continue;
      o->AddBlastId(w.ID);
      if (settle) SettleObject(o);
    }
    if (World* world = CurrentWorld(); world && gLightManager)
      for (int i = 0; i < world->m_Lights.Count(); ++i) {
        LightSource* light = world->m_Lights.At(i);
        if (!light || !light->on || light->IsBroken() || !inShell(light->Position)) continue;
        if (!ClearSegment(w.Center, light->Position, 0xA1, 2)) continue;
        if (tell) {
          std::vector<std::uint8_t> payload;
          WriteLightBroken(i, payload);
          SendEffectMessage(GameMessageKind::kLightBroken, payload);
        }
        gLightManager->RemoveLight(light, true);
      }
  }
  if (World* world = CurrentWorld())
    for (FragileObject* pane : world->m_Fragile) {
      if (!pane || !pane->object) continue;
      const Vec3 c = (pane->object->m_BoxMin + pane->object->m_BoxMax) * 0.5f;
      if (!inShell(c) || std::find(w.panes.begin(), w.panes.end(), pane) != w.panes.end()) continue;
      w.panes.push_back(pane);
      if (ClearSegment(w.Center, c, 0x41F, 0)) pane->HitAt(w.Center, nullptr, f.waveForce);
    }
  ForEachObject(LevelLists().objects, [&](WorldObject* o) {
    if (o->m_Removed || o->HasBlastId(w.ID) || !inShell(o->m_Position) || !o->HasClearLineFrom(w.Center)) return;
    o->AddBlastId(w.ID);
    o->OnBlast(w, f.waveForce);
    if (settle) SettleObject(o);
  });
  ForEachObject(LevelLists().ground, [&](WorldObject* o) {
    if (o->m_Removed || o->HasBlastId(w.ID) || !inShell(o->m_Position) || !o->HasClearLineFrom(w.Center)) return;
    o->AddBlastId(w.ID);
    o->ApplyBlast(w.Center, f.waveForce);
    // Close by, a thing that answers the blast's contact with "done" (an
    // explosive whose fuse has burnt goes off) is destroyed.
    if (o->m_ContactCallback && Vec3Distance(o->m_Position, w.Center) < kBlastDestroysWithin &&
        !o->m_ContactCallback(o)) {
      o->m_Removed = 1;
      return;
    }
    if (settle) SettleObject(o);
  });
}

}  // namespace

bool StepExplosionWave(void* p, float dt) {
  auto* w = static_cast<RunningWave*>(p);
  w->LastRadius = w->Radius;
  w->Radius += dt * kWaveSpeed;
  ExplosiveFigures f;
  if (!FiguresOf(w->Weapon, f)) return !DecidesOutcomes();
  float from = 0, to = 0;
  const bool goesOn = WaveShell(w->LastRadius, w->Radius, f.waveDistance, &from, &to);
  if (from <= to) BlastShell(*w, f, from, to, DecidesOutcomes(), false);
  return goesOn || !DecidesOutcomes();
}

void ApplyWaveEverywhere(void* p) {
  auto* w = static_cast<RunningWave*>(p);
  ExplosiveFigures f;
  if (!w || !FiguresOf(w->Weapon, f)) return;
  // Only what the wave would still have reached, not the whole map.
  BlastShell(*w, f, std::min(w->Radius, f.waveDistance), f.waveDistance, DecidesOutcomes(), true);
  w->LastRadius = w->Radius = f.waveDistance;
}

void FreeExplosionWave(void* p, int) {
  auto* w = static_cast<RunningWave*>(p);
  senses::ForEachActor([&](ZMonster* a) { a->RemoveBlastId(w->ID); });
  ForEachObject(LevelLists().objects, [&](WorldObject* o) { o->RemoveBlastId(w->ID); });
  ForEachObject(LevelLists().ground, [&](WorldObject* o) { o->RemoveBlastId(w->ID); });
  for (SceneObject* o : SceneObjects()) o->RemoveBlastId(w->ID);
  delete w;
}

// ---- saves ----

void SaveExplosionWave(TextWriter& w, const void* p) {
  const auto* wave = static_cast<const ExplosionWave*>(p);
  w.WriteKey("ID");
  w.WriteInt(wave->ID);
  w.WriteKey("Center");
  w.WriteVector(wave->Center);
  w.WriteKey("Radius");
  w.WriteFloat(wave->Radius);
  w.WriteKey("LastRadius");
  w.WriteFloat(wave->LastRadius);
  w.WriteKey("Weapon");
  w.WriteInt(wave->Weapon ? wave->Weapon->Index : 0);
  w.WriteKey("Master");
  w.WriteInt(wave->MasterGUMID);
}

EffItem* LoadExplosionWave(TextReader& r) {
  int id = -1, weapon = 0, master = -1;
  Vec3 centre;
  float radius = 0, last = 0;
  if (r.IsKeyword("ID", true)) id = r.ReadInt();
  if (!r.IsKeyword("Center", true)) return nullptr;
  r.ReadVector(&centre);
  if (r.IsKeyword("Radius", true)) radius = r.ReadFloat();
  if (r.IsKeyword("LastRadius", true)) last = r.ReadFloat();
  if (r.IsKeyword("Weapon", true)) weapon = r.ReadInt();
  if (r.IsKeyword("Master", true)) master = r.ReadInt();
  if (r.Failed()) return nullptr;
  const ItemDef* def = weapon > 0 && weapon < ItemDefs().Count() ? ItemDefs().ByIndex(weapon) : nullptr;
  ExplosiveFigures f;
  const bool finite = Finite(centre) && std::isfinite(radius) && std::isfinite(last);
  if (!FiguresOf(def, f) || !finite) {
    LogMessage(4, "Effects: a saved blast wave names no explosive (%d) or is damaged; it is dropped", weapon);
    return nullptr;
  }
  EffItem* item = CreateExplosionWave(centre, def, nullptr);
  if (!item) return nullptr;
  auto* wave = static_cast<ExplosionWave*>(item->data);
  wave->ID = id;
  // Kept as saved: the thrower may be read after the effects, or be gone.
  wave->MasterGUMID = master;
  wave->Radius = std::clamp(radius, 0.0f, f.waveDistance);
  wave->LastRadius = std::clamp(last, 0.0f, wave->Radius);
  return item;
}
