#include "effects/EffectManager.h"

#include "Monster/actors/ActorLabels.h"
#include "Monster/actors/ActorNetwork.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "core/Log.h"
#include "core/SafeList.h"
#include "core/SmallBlockPool.h"
#include "effects/Blood.h"
#include "effects/DamageDigits.h"
#include "effects/Decals.h"
#include "effects/EffectTimer.h"
#include "effects/EffectsHooks.h"
#include "effects/Explosions.h"
#include "effects/MuzzleFlash.h"
#include "effects/ShootData.h"
#include "effects/Sparks.h"
#include "objects/ExplosionWave.h"

#include <algorithm>
#include <vector>

#include "effects/SpriteEffect.h"
#include "game/GameModes.h"
#include "objects/TransientObjects.h"
#include "objects/WorldObject.h"

std::int32_t NextEIUID = 0;
EffectManager* gEffectManager = nullptr;

namespace {
// Owns the manager the plain pointer above reaches.
std::unique_ptr<EffectManager> g_effectManagerOwned;

// A walk of a list that takes each successor before it acts, so that the
// action may end the item itself.
template <class F>
void ForEach(EffItem* head, F&& f) {
  for (EffItem* i = head; i;) {
    EffItem* next = i->next;
    // The next node comes in while this one is stepped.
    __builtin_prefetch(next);
    if (!i->IsDead()) f(i);
    i = next;
  }
}

EffItem* FindIn(EffItem* head, bool (*match)(const EffItem*, const void*), const void* key) {
  for (EffItem* i = head; i; i = i->next)
    if (!i->IsDead() && match(i, key)) return i;
  return nullptr;
}

}  // namespace

// ---- EffItem ----

EffItem::EffItem(int type_, void* data_) : data(data_), GEIID(NextEIUID++), type(type_) {}

void* EffItem::operator new(std::size_t size) { return SmallBlockPool::Alloc(size); }
void EffItem::operator delete(void* p) { SmallBlockPool::Free(p); }

void EffItem::LinkInto(int list) {
  EffectManager* m = gEffectManager;
  if (!m) return;
  if (frameCounter == -2) frameCounter = m->steppedThisFrame ? 0 : -1;
  EffItem*& head = list == 1 ? m->suspended : m->running;
  ++m->links_;
  prev = nullptr;
  next = head;
  if (head) head->prev = this;
  head = this;
  list_ = std::int8_t(list == 1 ? 1 : 0);
}

void EffItem::Unlink() {
  if (EffectManager* m = gEffectManager) {
    ++m->links_;
    // A live item the last step left to draw moves or goes: the draw walks
    // the list again.
    if (drawTick == m->tickCount_ && !dead_) m->drawListValid_ = false;
  }
  if (list_ >= 0 && gEffectManager) {
    EffItem*& head = list_ == 1 ? gEffectManager->suspended : gEffectManager->running;
    if (head == this) head = next;
  }
  if (prev) prev->next = next;
  if (next) next->prev = prev;
  prev = next = nullptr;
  list_ = -1;
}

void EffItem::SetRunning(bool run) {
  if (!run) return Suspend();
  Unlink();
  LinkInto(0);
}

void EffItem::Suspend() {
  Unlink();
  LinkInto(1);
  if (onSuspend) onSuspend(data);
}

void EffItem::SetPosition(Vec3* point) {
  if (onSetPosition) onSetPosition(data, point);
}

void EffItem::Move(Vec3* delta) {
  if (onMove) onMove(data, delta);
}

void EffItem::MarkDone() {
  if (gEffectManager) ++gEffectManager->doneMarks_;
  done_ = true;
}

void EffItem::SetVelocity(const Vec3* v) {
  moving = v != nullptr;
  if (v) velocity = *v;
}

void EffItem::SetID(int id) {
  ID = id;
  if (type == etShootData && data) static_cast<ShootData*>(data)->id = id;
}

void EffItem::Remove() {
  Unlink();
  if (FreeFn f = onFree) {
    onFree = nullptr;
    f(data, kFreeEnded);
  }
  if (ID != -1 && IsServerOfRunningMatch()) GetEffectsHooks().SendEffectRemoved(this);
}

void DestroyEffItem(EffItem** slot) {
  if (!slot) return;
  EffItem* item = *slot;
  *slot = nullptr;
  EffectManager* m = gEffectManager;
  if (!item || !m) return;
  // With safe destroy the item may be gone already: look before touching it.
  if (m->safeDestroy && !m->Contains(item)) return;
  if (item->dead_) return;
  if (m->walking_ > 0 && item->list_ >= 0) {
    // Stays linked until the walk is over; ended now.
    if (EffItem::FreeFn f = item->onFree) {
      item->onFree = nullptr;
      f(item->data, kFreeEnded);
    }
    if (item->ID != -1 && IsServerOfRunningMatch()) GetEffectsHooks().SendEffectRemoved(item);
    item->dead_ = true;
    m->deadPending_ = true;
    m->dying_.push_back(item);
    return;
  }
  item->Remove();
  delete item;
}

// ---- EffectManager ----

EffectManager::EffectManager() {
  GetEffectsHooks().OpenSoundDevice();
  decals = std::make_unique<DecalManager>();
  LoadBloodTextures();
  LoadSparkTextures();
  InitDamageDigitSlots();
  ClearTransientRing();
  LoadPointTextures();
}

EffectManager::~EffectManager() {
  ReleasePointTextures();
  // Every record goes back through its free callback: nothing is left behind.
  EndAllDamageDigits();
  FreeAll(kFreeLevelChange);
  FreeDamageDigitSlots();
  decals.reset();
  FreeBloodTextures();
  FreeSparkTextures();
  GetEffectsHooks().CloseSoundDevice();
}

void EffectManager::FreeEffects() {
  EndAllDamageDigits();
  FreeAll(kFreeLevelChange);
}

void EffectManager::FreeAll(int reason) {
  ++walking_;
  for (EffItem* head : {running, suspended})
    ForEach(head, [&](EffItem* i) {
      if (EffItem::FreeFn f = i->onFree) {
        i->onFree = nullptr;
        f(i->data, reason);
      }
      i->dead_ = true;
    });
  --walking_;
  deadPending_ = true;
  scanDead_ = true;
  Sweep();
}

bool EffectManager::Contains(const EffItem* item) const {
  if (!item) return false;
  for (EffItem* head : {running, suspended})
    for (EffItem* i = head; i; i = i->next)
      if (i == item) return !i->IsDead();
  return false;
}

EffItem* EffectManager::FindByID(int id) const {
  auto match = [](const EffItem* i, const void* k) { return i->ID == *static_cast<const int*>(k); };
  EffItem* i = FindIn(running, match, &id);
  return i ? i : FindIn(suspended, match, &id);
}

EffItem* EffectManager::FindByGEIID(int geiid) const {
  auto match = [](const EffItem* i, const void* k) { return i->GEIID == *static_cast<const int*>(k); };
  EffItem* i = FindIn(running, match, &geiid);
  return i ? i : FindIn(suspended, match, &geiid);
}

EffItem* EffectManager::FindByData(const void* data) const {
  if (!data) return nullptr;
  auto match = [](const EffItem* i, const void* k) { return i->data == k; };
  EffItem* i = FindIn(running, match, data);
  return i ? i : FindIn(suspended, match, data);
}

EffItem* EffectManager::FindNextOfType(int type, EffItem* after) const {
  for (EffItem* i = after ? after->next : running; i; i = i->next)
    if (!i->IsDead() && i->type == type && i->List() == 0) return i;
  return nullptr;
}

EffItem* EffectManager::FindTimerFor(const void* object) const {
  auto match = [](const EffItem* i, const void* k) {
    return i->type == etTimer && i->data && static_cast<const EffectTimer*>(i->data)->data == k;
  };
  EffItem* i = FindIn(running, match, object);
  return i ? i : FindIn(suspended, match, object);
}

void EffectManager::ForgetActor(ZMonster* actor) {
  if (!actor) return;
  // The actor's muzzle flashes end with it: they follow its weapon.
  std::vector<EffItem*> flashes;
  for (EffItem* head : {running, suspended})
    ForEach(head, [&](EffItem* i) {
      if (i->type == etShotEffect && ShotEffectShooter(i) == actor) flashes.push_back(i);
    });
  for (EffItem* f : flashes) DestroyEffItem(&f);
  for (EffItem* head : {running, suspended})
    ForEach(head, [&](EffItem* i) {
      if (!i->data) return;
      // A wave knows its thrower by GUMID and finds nobody once he left.
      if (i->type != etShootData) return;
      auto* b = static_cast<ShootData*>(i->data);
      if (b->shooter == actor) b->shooter = nullptr;
      if (b->targetActor == actor) b->targetActor = nullptr;
    });
}

void EffectManager::DropShotTarget(const void* triangle) {
  if (!triangle || IsNetworkClient() || IsPlayback()) return;
  for (EffItem* head : {running, suspended})
    ForEach(head, [&](EffItem* i) {
      if (i->type != etShootData || !i->data) return;
      auto* b = static_cast<ShootData*>(i->data);
      if (b->targetObject != triangle) return;
      b->targetObject = nullptr;
      b->retrace = true;
      ++b->retraceCount;
    });
}

void EffectManager::TriangleRemoved(const void* triangle) {
  if (!triangle) return;
  DropShotTarget(triangle);
  if (decals) decals->ForgetTriangle(static_cast<const CollideTri*>(triangle));
  for (EffItem* head : {running, suspended})
    for (EffItem* i = head; i; i = i->next) {
      if (!i->data) continue;
      if (i->type == etBloodDrop) {
        auto* d = static_cast<BloodDrop*>(i->data);
        if (d->targetTriangle == triangle) d->targetTriangle = nullptr;
      } else if (i->type == etSprite) {
        auto* s = static_cast<SpriteEffect*>(i->data);
        if (s->decal == triangle) s->decal = nullptr;
      }
    }
}

void EffectManager::Tick(float gameDt, float realDt) {
  if (steppedThisFrame) return;
  steppedThisFrame = true;
  lastRealDt = realDt;
  ++tickCount_;
  ForgetEndedStreaks();
  EffectsHooks& h = GetEffectsHooks();
  const FrameMode mode = h.CurrentGameState();
  decalsStepped_ = decals && mode != FrameMode::Menus && h.CurrentHudState() != ScreenId::Trade;
  if (decalsStepped_) decals->Step(gameDt);
  const bool tactical = mode == FrameMode::Tactical;
  const bool paused = h.IsGamePaused();
  ++walking_;
  drawListValid_ = true;
  const std::uint32_t linksBefore = links_;
  const std::uint32_t marksBefore = doneMarks_;
  const std::uint32_t tick = tickCount_;
  ended_.clear();
  // The draw list fills through local cursors (the steps' calls cannot
  // reach them, so they stay in registers); it grows when full. Nothing
  // reads it during the walk.
  if (drawList_.capacity() < 256) drawList_.reserve(256);
  drawList_.resize(drawList_.capacity());
  EffItem** drawAt = drawList_.data();
  EffItem** drawEnd = drawAt + drawList_.size();
  const auto addDrawn = [&](EffItem* i) {
    if (drawAt == drawEnd) {
      const std::size_t n = drawList_.size();
      drawList_.resize(n * 2);
      drawAt = drawList_.data() + n;
      drawEnd = drawList_.data() + drawList_.size();
    }
    *drawAt++ = i;
  };
  for (EffItem* i = running; i;) {
    // The successor is taken before the step, which may end the item itself;
    // it comes in from memory while this one is stepped.
    EffItem* next = i->next;
    __builtin_prefetch(next);
    if (!i->dead_) {
      // The count stops once it lets the item step (from the frame after
      // the one it was linked in), so that the walk writes no node that
      // steps every frame.
      if (!i->done_ && i->onStep && (tactical || i->everywhere) && (i->frameCounter > 0 || ++i->frameCounter > 0)) {
        const float dt = i->realTime ? realDt : gameDt;
        bool keep;
        if (i->pausable && paused) {
          keep = i->onStep(i->data, 0.0f);
        } else {
          if (i->moving) {
            Vec3 d = i->velocity * dt;
            i->Move(&d);
          }
          keep = i->onStep(i->data, dt);
        }
        if (!keep) {
          i->done_ = true;
        } else if (i->onDraw) {
          i->drawTick = tick;
          addDrawn(i);
        }
      }
      if (i->done_) ended_.push_back(i);
    }
    i = next;
  }
  drawList_.resize(std::size_t(drawAt - drawList_.data()));
  --walking_;
  // Nothing linked, unlinked or marked done during the walk: the done items
  // of the running list are the ones it met, in its order.
  endedValid_ = links_ == linksBefore && doneMarks_ == marksBefore;
  Sweep();
  endedValid_ = false;
  StepDamageDigits(gameDt);
  h.TickSoundManager(gameDt, realDt);
}

// Ends one done item: its free callback (which may end others: those die at
// once), the peers told, the node left dead for the sweep's second half.
void EffectManager::EndDoneItem(EffItem* i) {
  ++walking_;
  if (EffItem::FreeFn f = i->onFree) {
    i->onFree = nullptr;
    f(i->data, kFreeEnded);
  }
  --walking_;
  if (i->ID != -1 && IsServerOfRunningMatch()) GetEffectsHooks().SendEffectRemoved(i);
  i->dead_ = true;
  deadPending_ = true;
  dying_.push_back(i);
}

void EffectManager::Draw() {
  if (tickCount_ == 0) return;
  if (decalsStepped_ && decals) decals->Draw();
  ++walking_;
  if (drawListValid_) {
    // The running list's order: none of them moved since the step.
    const std::uint32_t tick = tickCount_;
    for (EffItem* i : drawList_)
      if (i->onDraw && !i->done_ && !i->dead_ && i->list_ == 0 && i->drawTick == tick) i->onDraw(i->data);
  } else {
    ForEach(running, [&](EffItem* i) {
      if (i->onDraw && !i->done_ && i->drawTick == tickCount_) i->onDraw(i->data);
    });
  }
  --walking_;
  DrawEndedStreaks();
}

void EffectManager::Sweep() {
  if (walking_ > 0) return;
  // Done items end here in the running list's order: from the walk's record
  // while no callback links, unlinks or marks an item (each later done item
  // is then the one the links would reach), else by the links from there on.
  EffItem* from = running;
  if (endedValid_) {
    from = nullptr;
    const std::uint32_t links = links_, marks = doneMarks_;
    for (EffItem* i : ended_) {
      if (!i->done_ || i->dead_) continue;
      EffItem* next = i->next;
      EndDoneItem(i);
      if (links_ != links || doneMarks_ != marks) {
        from = next;
        break;
      }
    }
  }
  for (EffItem* i = from; i;) {
    EffItem* next = i->next;
    if (i->done_ && !i->dead_) EndDoneItem(i);
    i = next;
  }
  if (!deadPending_) return;
  deadPending_ = false;
  // The dead leave the draw list before their nodes go. Only an item that
  // stepped and went on in the last walk is in it (its drawTick says so):
  // the items whose own step ended them never are, so most sweeps skip it.
  if (drawListValid_ && (scanDead_ || std::any_of(dying_.begin(), dying_.end(),
                                                  [&](const EffItem* i) { return i->drawTick == tickCount_; })))
    std::erase_if(drawList_, [](const EffItem* i) { return i->dead_; });
  if (!scanDead_) {
    // Unlinking a dead item leaves the order of the others as it was.
    for (EffItem* i : dying_) {
      i->Unlink();
      delete i;
    }
    dying_.clear();
    return;
  }
  scanDead_ = false;
  dying_.clear();
  for (EffItem* head : {running, suspended})
    for (EffItem* i = head; i;) {
      EffItem* next = i->next;
      if (i->IsDead()) {
        i->Unlink();
        delete i;
      }
      i = next;
    }
}

void EffectManager::Reset() {
  EffectsHooks& h = GetEffectsHooks();
  // The digits end with their sprites before the items go.
  EndAllDamageDigits();
  ++walking_;
  for (EffItem* head : {running, suspended})
    ForEach(head, [&](EffItem* i) {
      if (i->everywhere || h.IsModeSubject(i)) return;
      if (EffItem::FreeFn f = i->onFree) {
        i->onFree = nullptr;
        f(i->data, kFreeLevelChange);
      }
      if (i->ID != -1 && IsServerOfRunningMatch()) h.SendEffectRemoved(i);
      i->dead_ = true;
    });
  --walking_;
  deadPending_ = true;
  scanDead_ = true;
  Sweep();
  decals = std::make_unique<DecalManager>();
  FreeBloodTextures();
  LoadBloodTextures();
  FreeSparkTextures();
  LoadSparkTextures();
  InitDamageDigitSlots();
  ClearTransientRing();
}

namespace {

// Some actor wears the item as its name label.
bool IsActorNameLabel(const EffItem* item) {
  const ActorLabels* labels = ActorLabelsInUse();
  return item && labels && labels->IsLabel(item);
}

}  // namespace

bool EffectManager::CompleteAfterTravel() {
  EffectsHooks& h = GetEffectsHooks();
  bool changed = false;
  // The items to end are gathered first: ending one may make others (a
  // landing drop's spot), which wait for the next pass.
  std::vector<EffItem*> end;
  for (EffItem* head : {running, suspended})
    for (EffItem* i = head; i; i = i->next) {
      if (i->IsDead()) continue;
      switch (i->type) {
        case etSprite:
          if (IsActorNameLabel(i) || h.IsModeSubject(i)) continue;
          break;
        case etTransient:
          continue;
        case etShootData:
          changed = true;
          break;
        case etBloodDrop:
          if (auto* d = static_cast<BloodDrop*>(i->data); d && d->body) SettleObject(d->body.get());
          changed = true;
          break;
        case etTimer: {
          auto* t = static_cast<EffectTimer*>(i->data);
          const int f = t ? t->FuncType : 0;
          if (f == tfEnemySighting) continue;
          if (f == tfSecondStage || f == tfFuse) changed = true;
          if (t && f != tfFuse && f != tfSecondStage) {
            t->callback = nullptr;
            t->callbackWithArgument = nullptr;
          }
          break;
        }
        default:
          break;
      }
      end.push_back(i);
    }
  // Ended items stay linked (dead) until the pass is over, so that a node
  // freed by one call (a blast ends its explosive's other timers) is never
  // taken for an item made since in the same place.
  ++walking_;
  for (EffItem* i : end) {
    if (!Contains(i)) continue;
    // The time on the map has burnt an explosive's fuse or brought its
    // second stage: it goes off now, and its state forgets the timer first.
    ForgetExplosiveEffect(i);
    if (i->type == etTimer && i->data) {
      auto* t = static_cast<EffectTimer*>(i->data);
      if (t->FuncType == tfFuse || t->FuncType == tfSecondStage) {
        EffectTimer::Callback call = t->callback;
        t->callback = nullptr;
        if (call && t->data) call(t->data);
        if (!Contains(i)) continue;
      }
    }
    // A bullet still on its way arrives now.
    if (i->type == etShootData)
      if (auto* b = static_cast<ShootData*>(i->data); b && b->arrivalPending) {
        b->timeLeft = 0;
        StepShootData(b, 0);
      }
    // A wave still running hits what it would have reached.
    if (i->type == etExplosionWave && i->data) {
      ApplyWaveEverywhere(i->data);
      changed = true;
    }
    EffItem* slot = i;
    DestroyEffItem(&slot);
  }
  --walking_;
  Sweep();
  return changed;
}

int EffectManager::Count(int type) const {
  int n = 0;
  for (EffItem* head : {running, suspended})
    for (EffItem* i = head; i; i = i->next)
      if (!i->IsDead() && (type < 0 || i->type == type)) ++n;
  return n;
}

void CreateEffectManager() {
  if (gEffectManager) return;
  g_effectManagerOwned = std::make_unique<EffectManager>();
  gEffectManager = g_effectManagerOwned.get();
  LogInfo("Effect manager created");
}

void FreeEffectManager() {
  if (!gEffectManager) return;
  // Free callbacks still find the manager while it empties its lists.
  g_effectManagerOwned.reset();
  gEffectManager = nullptr;
}
