/*
 * Turns walk cycles, passing shots, orders and impacts into sounds. Footsteps come from comparing
 * an actor's animation progress with the value stored at an earlier call. A near miss is played at
 * once or joins a queue per actor, whose effect timer plays the head and then starts another timer
 * for the next record. The timers own the queues; gRunning only points to those that still take
 * new records, so an entry must go before its queue is deleted.
 */
#include "audio/ActorSounds.h"

#include <cstdio>
#include <unordered_map>
#include <vector>

#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/AnimStates.h"
#include "Monster/actors/ZMonster.h"
#include "audio/Phrases.h"
#include "audio/SoundManager.h"
#include "audio/SoundObject.h"
#include "audio/SoundTables.h"
#include "core/Maths.h"
#include "effects/EffectManager.h"
#include "effects/EffectTimer.h"
#include "models/MotionData.h"
#include "world/World.h"

// ---- footsteps ----

namespace {

bool gFootstepRight = false;

// Rows are poses, columns move classes: pose 2 with move class 2 gives 30, the largest radius.
constexpr float kStepNoise[3][8] = {
    {10, 0, 0, 0, 0, 10, 0, 0},
    {8, 16, 0, 8, 8, 0, 2, 0},
    {16, 16, 30, 16, 16, 0, 8, 20},
};

}  // namespace

float FootstepNoiseRadius(int pose, int moveClass) {
  if (pose < 0 || pose > 2 || moveClass < 0 || moveClass > 7) return 0;
  return kStepNoise[pose][moveClass];
}

// Running is tested first, so move class 1 in pose 0 still takes the Run folder. The file number
// comes from the variant modulo the count: variant 7 of 3 files gives 7 % 3 + 1 = 2.
bool FootstepFile(int moveClass, int pose, int material, int footstepVariant, bool right, std::string* file) {
  int row = 1;
  const char* folder = "";
  if (moveClass == 1 || moveClass == 2) {
    row = 0;
    folder = "Run\\";
  } else if (pose == 0) {
    row = 3;
    folder = "Lay\\";
  } else if (pose == 1) {
    row = 2;
    folder = "Sit\\";
  } else if (pose == 2) {
    folder = "Stand\\";
  }
  // A floor without a material (-1) sounds as material 0.
  if (material == -1) material = 0;
  if (material < 0 || material >= kMaterialCount) return false;
  const FootstepEntry* entry = FootstepEntryFor(row, material);
  if (!entry || entry->folder.empty() || entry->count < 1) return false;
  // The variant is fixed per actor: the same actor always steps with the
  // same file number of an entry.
  const int n = entry->count == 1 ? 1 : (footstepVariant < 0 ? 0 : footstepVariant) % entry->count + 1;
  char tail[32];
  std::snprintf(tail, sizeof tail, "_%s%d.wav", right ? "right" : "left", n);
  *file = std::string("Steps\\") + folder + entry->folder + tail;
  return true;
}

bool NextFootstepIsRight() { return gFootstepRight; }
void SetNextFootstepRight(bool right) { gFootstepRight = right; }

void PlayFootstep(ZMonster& a) {
  if (!CurrentWorld() || !a.MotionData) return;
  const float p = a.MotionData->GetProgress();
  if (p < 0) return;
  const float q = a.m_StepProgress;
  int actionClass = 0, moveClass = 0, pose = 0;
  std::uint8_t side = 0;
  GetAnimStateTraits(a.CurrentAnimState(), actionClass, moveClass, pose, side);
  // Standing idle cycles and the fall of the dying make no steps.
  if (actionClass != acMove || a.IsDead() || a.IsIncapacitated()) {
    // The progress is stored without a step too, so that the first walking frame compares with a
    // recent value.
    a.m_StepProgress = p;
    return;
  }
  // A step falls where the cycle wraps (0.95 to 0.03) or passes its half (0.48 to 0.52); 0.52 to
  // 0.60 gives none.
  if (!(p < q || (p > 0.5f && q <= 0.5f))) {
    a.m_StepProgress = p;
    return;
  }
  std::string file;
  if (!FootstepFile(moveClass, a.CurrentPose, a.m_Perception.FloorMaterial(false), a.m_Identity.FootstepVariant,
                    gFootstepRight, &file))
    return;
  gFootstepRight = !gFootstepRight;
  if (gSoundManager)
    gSoundManager->PlayAt(file.c_str(), a.m_Position, 2, 100, FootstepNoiseRadius(a.CurrentPose, moveClass), &a, 0,
                          false, false);
  a.m_StepProgress = p;
}

// ---- near misses ----

namespace {

struct NearMissRecord {
  bool far = false;
  float delay = 0;
  // Seconds on the queue's own time line: the first record has 0, and the gap to the next one sets
  // the next timer.
  float offset = 0;
  int kind = 0;
  int actor = -1;
  bool sayPhrase = false;
};

// One actor's queue of waiting reactions, owned by the timer that will play
// its head (the timer's end frees it, whatever ends the timer).
struct NearMissQueue {
  std::vector<NearMissRecord> records;  // head first, later ones by offset
  EffectTimer* timer = nullptr;
};

// The queue each actor adds to (by GUMID); a queue it forgot stays with its timer.
std::unordered_map<int, NearMissQueue*> gRunning;

void PlayWhiz(ZMonster& actor, const NearMissRecord& r) {
  const std::string name = NearMissSoundName(r.far, r.kind);
  PlaySoundAt(name.c_str(), actor.m_Position, 10, 0, nullptr);
}

// The entry may already point to a newer queue of the same actor, which must stay.
void ForgetQueue(NearMissQueue* q, int gumid) {
  auto it = gRunning.find(gumid);
  if (it != gRunning.end() && it->second == q) gRunning.erase(it);
}

// After a restart the queue belongs to the new timer, so the old one deletes it only while the
// queue still names it as owner. The base Free comes last because the queue is reached through the
// timer.
void FreeNearMissTimer(void* timer, int reason) {
  auto* t = static_cast<EffectTimer*>(timer);
  auto* q = static_cast<NearMissQueue*>(t->data);
  if (q && q->timer == t) {
    if (!q->records.empty()) ForgetQueue(q, q->records.front().actor);
    delete q;
  }
  EffectTimer::Free(timer, reason);
}

void NearMissReaction(void* data);

bool StartNearMissTimer(NearMissQueue* q, float seconds) {
  EffItem* item = StartEffectTimer(tfCloseCall, seconds, q, &NearMissReaction, false, false);
  if (!item) return false;
  item->onFree = &FreeNearMissTimer;
  q->timer = static_cast<EffectTimer*>(item->data);
  return true;
}

// Plays the head, then times the next record by the difference of offsets: 0, 0.3 and 0.5 give
// timers of 0.3 and 0.2 seconds. The actor is looked up by id because it may be gone by now, and
// then the rest of the queue is dropped.
void NearMissReaction(void* data) {
  auto* q = static_cast<NearMissQueue*>(data);
  if (!q || q->records.empty()) return;
  const NearMissRecord played = q->records.front();
  ZMonster* actor = FindMonsterByGUMID(played.actor, false);
  if (actor && actor->IsOnLocalSide()) {
    if (played.sayPhrase && SoundRandomFloat() < 0.2f) SayPhrase(actor->GUMID, actor->IsIncapacitated(), "Close Call ");
    if (MainSelected() == actor) PlayWhiz(*actor, played);
  }
  if (q->records.size() > 1 && actor) {
    q->records.erase(q->records.begin());
    // The old timer ends after this call; the new one owns the queue.
    if (StartNearMissTimer(q, q->records.front().offset - played.offset)) {
      gRunning[played.actor] = q;
      return;
    }
  }
  // The last record stays in the queue, so the timer's end can still read the actor from it.
  ForgetQueue(q, played.actor);
}

}  // namespace

std::string NearMissSoundName(bool far, int kind) {
  const int list = far ? (kind == 1 ? kBulletNearFar : kShotNearFar) : (kind == 1 ? kBulletNearNear : kShotNearNear);
  return PickWeightedSound(EventSoundList(list));
}

// The limits are squares: 4 is a distance of 2 units, 104 about 10.2. The negated test also turns
// away a distance that is not a number.
void OnNearMiss(ZMonster& actor, float delay, float distanceSq, int kind, bool sayPhrase) {
  if (!actor.IsOnLocalSide() || !(distanceSq <= 104.0f)) return;
  NearMissRecord r;
  r.far = distanceSq > 4.0f;
  r.delay = delay;
  r.kind = kind;
  r.actor = actor.GUMID;
  r.sayPhrase = sayPhrase;
  if (delay < 0.01f && MainSelected() == &actor) {
    PlayWhiz(actor, r);
    return;
  }
  auto it = gRunning.find(actor.GUMID);
  if (it == gRunning.end()) {
    auto* q = new NearMissQueue;
    q->records.push_back(r);
    if (!StartNearMissTimer(q, delay)) {
      // No timer took the queue, so it is freed here.
      delete q;
      return;
    }
    gRunning[actor.GUMID] = q;
    return;
  }
  NearMissQueue* q = it->second;
  // Time from the head's playing to this reaction: delay 0.5 with 0.2 left gives 0.3, and with a
  // head offset of 0.1 the record gets 0.4.
  const float c = delay - q->timer->TimeLeft;
  if (c < 0) {
    // Sooner than the reaction already waiting: dropped, and the next near
    // miss starts a queue of its own.
    gRunning.erase(it);
    return;
  }
  // Offsets count from the head's own offset, so later reactions keep
  // their order and spacing after the head is played.
  r.offset = c + q->records.front().offset;
  // The head is skipped, as its timer already runs. A record with an equal offset goes before the
  // older one.
  auto at = q->records.begin() + 1;
  while (at != q->records.end() && at->offset < r.offset) ++at;
  q->records.insert(at, r);
}

int QueuedNearMisses(const ZMonster& actor) {
  auto it = gRunning.find(actor.GUMID);
  return it == gRunning.end() ? 0 : int(it->second->records.size());
}

void ForgetNearMisses() { gRunning.clear(); }

void OnShot() { gEnvironmentSounds.OnShot(); }

// ---- orders ----

float ConfirmOrderChance(int orderKind, float distance) {
  switch (orderKind) {
    case 1:
      return distance > 32.0f ? 0.5f : 0.0f;
    case 2:
      return 0.2f;
    case 3:
      return 0.3f;
    case 4:
      return 0.5f;
    default:
      return 0.4f;
  }
}

void ConfirmOrder(int orderKind, ZMonster* actor, const Vec3* target) {
  if (!actor) return;
  actor->m_Queue.m_OrderKind = orderKind;
  // Without a target the distance is 0, which leaves kind 1 no chance to speak.
  const float distance = target ? Vec3Length(*target - actor->m_Position) : 0.0f;
  if (SoundRandomFloat() < ConfirmOrderChance(orderKind, distance))
    SayPhrase(actor->GUMID, actor->IsIncapacitated(), "Confirms Order ");
}

void SayImpossible(int orderKind, ZMonster* actor) {
  if (!actor) return;
  actor->m_Queue.m_OrderKind = orderKind;
  SayPhrase(actor->GUMID, actor->IsIncapacitated(), "Impossible to perform ");
}

// ---- impacts ----

bool HasImpactSounds(int collisionClass) { return collisionClass >= 1 && collisionClass < kCollisionRows; }

// Impacts pass a noise radius of 0 and no actor, unlike footsteps.
void PlayImpactSound(int collisionClass, int material, const Vec3& at, float nearDistance, float farDistance) {
  if (!gSoundManager) return;
  const std::string name = CollisionSoundName(collisionClass, material);
  gSoundManager->PlayAt(name.c_str(), at, nearDistance, farDistance, 0, nullptr, 0, false, false);
}
