// The one list of timed effect processes: every visible effect, playing
// world sound and timed call is an EffItem that the EffectManager steps once
// a frame with the game or the real time step, removes when its step says it
// ended, and frees through its free callback.
//
// Items end in one of three ways: their step answers false (removed after the
// frame's walk), their owner calls DestroyEffItem, or the level changes
// (Reset, free reason 1). An item ended while the lists are being walked
// (a step ending its successor, a free callback ending another item) runs its
// free callback at once but stays linked, dead, until the walk is over: it is
// neither stepped nor found again.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/MathTypes.h"

class DecalManager;
class ZMonster;

// Type codes of the items.
enum EffectType : int {
  etSprite = 0,
  etParticle = 1,
  etParticleSystem = 2,
  etSmoke = 3,
  etShotEffect = 4,
  etSound = 5,
  etShootData = 6,
  etTransient = 7,
  etBloodDrop = 9,
  etExplosionWave = 10,
  etSpark = 11,
  etTimer = 12,
  etFloatingText = 13,
  etFlashLight = 15,
  // A placed explosive's frame update (never saved: loading places it again).
  etPlacedExplosive = 16,
};

// Free reasons.
inline constexpr int kFreeEnded = 0;
inline constexpr int kFreeLevelChange = 1;

struct EffItem {
 public:
  using FreeFn = void (*)(void* data, int reason);
  using StepFn = bool (*)(void* data, float dt);
  using UpdateFn = void (*)(void* data, const void* params, int flags);
  using PositionFn = void (*)(void* data, Vec3* point);
  using SuspendFn = void (*)(void* data);
  // Queues what the item shows as its last step left it (no state changes).
  using DrawFn = void (*)(void* data);

  // ID -1, the next serial number, every callback null, not pausable, real
  // time, unlinked (frame counter -2).
  EffItem(int type, void* data);
  EffItem(const EffItem&) = delete;
  EffItem& operator=(const EffItem&) = delete;
  // Nodes come from the small-block pool.
  static void* operator new(std::size_t size);
  static void operator delete(void* p);

  // What the frame's walk reads comes first, in one cache line.
  EffItem* next = nullptr;
  void* data = nullptr;
  StepFn onStep = nullptr;
  std::int32_t frameCounter = -2;
  bool pausable = false;
  bool realTime = true;
  bool moving = false;
  bool everywhere = false;

 private:
  friend class EffectManager;
  friend void DestroyEffItem(EffItem** slot);
  bool done_ = false;
  bool dead_ = false;
  std::int8_t list_ = -1;

 public:
  EffItem* prev = nullptr;
  std::int32_t ID = -1;
  std::int32_t GEIID = 0;
  std::int32_t type = 0;
  Vec3 velocity;
  FreeFn onFree = nullptr;
  UpdateFn onUpdate = nullptr;
  PositionFn onSetPosition = nullptr;
  PositionFn onMove = nullptr;
  SuspendFn onSuspend = nullptr;
  DrawFn onDraw = nullptr;
  // The manager's step count when the item last stepped and went on.
  std::uint32_t drawTick = 0;

  // Pushes the item at the head of the running (0) or suspended (1) list.
  void LinkInto(int list);
  void Unlink();
  void SetRunning(bool run);
  void Suspend();
  void SetPosition(Vec3* point);
  void Move(Vec3* delta);
  void SetVelocity(const Vec3* v);
  void SetID(int id);
  // Unlinks, runs the free callback (reason 0) and tells the peers when this
  // server's networked effect ends. The node stays allocated.
  void Remove();

  // Which list holds the item: 0 running, 1 suspended, -1 none.
  int List() const { return list_; }
  // Ended during a walk of the lists, waiting to be freed.
  bool IsDead() const { return dead_; }
  // Its step said it ended, or its owner ended it with MarkDone: freed after
  // the frame's walk.
  bool IsDone() const { return done_; }
  void MarkDone();
};

// Ends an effect early and nulls the caller's slot.
void DestroyEffItem(EffItem** slot);

// The serial number the next item gets.
extern std::int32_t NextEIUID;

class EffectManager {
 public:
  EffectManager();
  // Frees every item with reason 1 and closes the sound device.
  ~EffectManager();
  EffectManager(const EffectManager&) = delete;
  EffectManager& operator=(const EffectManager&) = delete;

  std::int32_t NextID = 0;
  bool steppedThisFrame = false;
  bool safeDestroy = false;
  EffItem* running = nullptr;
  EffItem* suspended = nullptr;
  std::unique_ptr<DecalManager> decals;
  // The real time step of the last Tick (blood fades by it).
  float lastRealDt = 0;

  bool Contains(const EffItem* item) const;
  EffItem* FindByID(int id) const;
  EffItem* FindByGEIID(int geiid) const;
  EffItem* FindByData(const void* data) const;
  // Running list only; from the head when `after` is null.
  EffItem* FindNextOfType(int type, EffItem* after) const;
  EffItem* FindTimerFor(const void* object) const;
  // An actor leaves the world: bullets forget it as shooter and target.
  void ForgetActor(ZMonster* actor);
  // A collision triangle leaves the grid: bullets aimed at it lose their
  // target (and arrive as misses).
  void DropShotTarget(const void* triangle);
  // A triangle goes away for good: bullets drop it as their target, decals
  // and blood forget it.
  void TriangleRemoved(const void* triangle);

  // The per-frame step, at most once a frame. Nothing is drawn here.
  void Tick(float gameDt, float realDt);
  // Queues what the last step left to show: the decals, then every item
  // that stepped and went on, in the order of the step. Changes nothing, so
  // the same state draws the same twice.
  void Draw();
  // Level change: everything but the items that run everywhere and the
  // controller's markers is freed with reason 1.
  void Reset();
  // Shutdown: every item goes (reason 1) while the game's items, actors and
  // sides they point at still exist; the manager itself stays.
  void FreeEffects();
  // The clock clears it at the start of every frame.
  void ClearFrameFlag() { steppedThisFrame = false; }

  // After a journey on the strategic map: every effect is finished by its
  // kind (bullets arrive, drops land, timers end, markers and labels stay).
  // True when the pass changed something worth another pass.
  bool CompleteAfterTravel();

  // Live items of a type in both lists (-1: every type).
  int Count(int type) const;

 private:
  friend struct EffItem;
  friend void DestroyEffItem(EffItem** slot);
  // Frees the dead and the done items once no walk runs.
  void Sweep();
  void EndDoneItem(EffItem* item);
  void FreeAll(int reason);
  int walking_ = 0;
  bool deadPending_ = false;
  std::uint32_t tickCount_ = 0;
  bool decalsStepped_ = false;
  // Every link and unlink of an item and every MarkDone counts here, so that
  // the sweep after the frame's walk can tell whether the running list and
  // its done items are still the ones the walk met.
  std::uint32_t links_ = 0;
  std::uint32_t doneMarks_ = 0;
  // The done items the frame's walk met, in list order; valid for the sweep
  // right after the walk when nothing was linked, unlinked or marked during it.
  std::vector<EffItem*> ended_;
  bool endedValid_ = false;
  // The items that died since the last sweep (their nodes wait there); a
  // full pass over the lists instead when `scanDead_` (every item ended).
  std::vector<EffItem*> dying_;
  bool scanDead_ = false;
  // The items the last step left to draw, in its order: the draw walks
  // them instead of the list while `drawListValid_` (none of them unlinked
  // since but the dead, which the sweep takes out first).
  std::vector<EffItem*> drawList_;
  bool drawListValid_ = false;
};

// The one manager (null before the game set-up and after shutdown).
extern EffectManager* gEffectManager;
void CreateEffectManager();
void FreeEffectManager();

// Aliases the other subsystems' calls use.
inline void DestroyEffect(EffItem** slot) { DestroyEffItem(slot); }
