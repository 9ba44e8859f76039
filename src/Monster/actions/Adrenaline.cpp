// Adrenaline: events push the level up, time swings it back through a
// damped reversal to rest, and a high level stuns the actor with a pause
// at the head of its queue.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Monster/actions/ActionMessages.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorNetwork.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseHooks.h"
#include "MultiPlayer/Manager.h"
#include "game/GameModes.h"
#include "game/RecorderState.h"
#include "rules/Cheats.h"
#include "rules/GameComplexity.h"

namespace {

// The fields of the adrenaline block.
enum { kLevel = 0, kSwing = 1, kTimer = 2, kCalmElapsed = 5, kCalmTime = 6 };
constexpr float kSwingTime = 3.3333333f;  // seconds of swing per unit of level
constexpr float kMaxLevel = 6, kStunLevel = 4, kNearMissCeiling = 3.5f;
// The difficulty rule that softens the player's own shocks.
constexpr int kSofterShockRule = 4;

bool PlayingBack() {
  const int r = RecorderStateNow();
  return r == 2 || r == 3;
}

// Time swings the level back: each reversal halves a positive swing, and a
// negative one ends it.
void Decay(float* a, float amount) {
  // Swing 3 with timer 10 and an amount of 12: the first 10 use up the positive swing, which turns
  // into -1.5 with a timer of 5. The remaining 2 bring that timer to 3, and the level becomes -1.5
  // * 3 / 3.75 = -1.2.
  while (amount > a[kTimer]) {
    amount -= a[kTimer];
    if (a[kSwing] > 0) {
      a[kSwing] *= -0.5f;
      a[kLevel] = a[kSwing];
    } else {
      a[kLevel] = a[kSwing] = 0;
      amount = 0;
    }
    a[kTimer] = std::fabs(a[kSwing]) * kSwingTime;
    if (a[kTimer] < 0.1f || amount <= 0) break;
  }
  if (amount <= a[kTimer]) a[kTimer] -= amount;
  const float period = std::fabs(a[kSwing]) * kSwingTime;
  // A swing of zero has no period; leaving here avoids the divisions by it below.
  if (period <= 0) return;
  if (a[kSwing] > 0) {
    // The fall starts slowly and steepens: halfway through a swing of 4 the level is still 4 *
    // 0.875 = 3.5. It ends at 0, where the negative branch begins, so the level does not jump at a
    // reversal.
    const float x = (period - a[kTimer]) / period;
    a[kLevel] = a[kSwing] * (1 - x * x * x);
  } else if (a[kTimer] < 0.75f * period) {
    a[kLevel] = a[kSwing] * (a[kTimer] / (0.75f * period));
  } else {
    // The first quarter of a negative swing dips from 0 to its full depth; the branch above then
    // climbs back to 0 in a straight line.
    const float x = (period - a[kTimer]) / (0.25f * period);
    a[kLevel] = a[kSwing] * x * x;
  }
}

}  // namespace

void ActorVitals::ChangeAdrenaline(int cause, float amount) {
  if (!std::isfinite(amount)) return;
  // Cause 0 is time passing, with the amount in seconds, and runs everywhere. Other causes are
  // events, which a client or a playback does not raise through this method.
  if (cause != 0 && (IsNetworkClient() || PlayingBack())) return;
  AddAdrenaline(cause, amount);
  if (cause != 0) SendAdrenalineChange(&m_Actor, cause, amount);
}

void ActorVitals::AddAdrenaline(int cause, float amount) {
  float* a = Adrenaline.data();
  const bool calming = !IsMultiplayerGame() && a[kCalmTime] > 0;
  // After the first 30% of the calming, shocks and passing time come back gradually: 6.5 s into a
  // calming of 10 s, amounts count (6.5 - 3) / 7 = half.
  if (calming && a[kCalmElapsed] > 0.3f * a[kCalmTime])
    amount *= (a[kCalmElapsed] - 0.3f * a[kCalmTime]) / (0.7f * a[kCalmTime]);
  if (cause != 0 && ComplexityFlags[kSofterShockRule] && m_Actor.IsOnLocalSide()) amount *= 0.25f;
  if (cause == 0) {
    if (amount > 0) Decay(a, amount);
  } else if (cause >= 1 && cause <= 4) {
    // Cause 4 adds nothing once the level has reached 3.5, though one that starts just below may
    // still carry it past.
    if (cause != 4 || a[kLevel] < kNearMissCeiling) {
      // Experience dampens shocks by a square: at 20 the factor is 1, at 70 it is 0.5 * 0.5 =
      // 0.25.
      const float e = (120 - float(m_Actor.SkillInfo.Get(skExperience))) * 0.01f;
      a[kLevel] = std::min(a[kLevel] + amount * e * e, kMaxLevel);
      // The swing restarts from the new level, so Decay begins a full fall: level 3 gives a timer
      // of 10.
      a[kSwing] = a[kLevel];
      a[kTimer] = std::fabs(a[kLevel]) * kSwingTime;
      if (a[kLevel] > kStunLevel) Stun(-1, false);
    }
  }
  a[kLevel] = std::clamp(a[kLevel], -kMaxLevel, kMaxLevel);
  if (calming) {
    // A medikit's calming: the level is held down for the first part of it.
    a[kCalmElapsed] += SenseNeighbours().FrameGameStep();
    if (a[kCalmElapsed] >= a[kCalmTime]) {
      a[kCalmElapsed] = a[kCalmTime] = 0;
    } else if (a[kCalmElapsed] <= 0.3f * a[kCalmTime]) {
      // Swing -3 has a period of 10, and 7.5 is three quarters of it, the deepest point of the
      // curve. Once the hold ends, Decay therefore goes on from about -3 and climbs to 0.
      a[kLevel] = -6;
      a[kSwing] = -3;
      a[kTimer] = 7.5f;
    }
  }
}

void ActorVitals::UpdateAdrenalineHistory(float dt) {
  if (PulseSampleCount <= 0 || PulseSamples.size() != std::size_t(PulseSampleCount) + 1 || !(PulseSampleInterval > 0))
    return;
  PulseTime += dt;
  // A long frame adds several samples, and the remainder waits for the next call.
  while (PulseTime > PulseSampleInterval) {
    PulseTime -= PulseSampleInterval;
    std::vector<float>& samples = PulseSamples;
    const float previous = samples.back();
    std::copy(samples.begin() + 1, samples.end(), samples.begin());
    const float level = Adrenaline[kLevel];
    // The wobble stays within 0.4 of the level. It feeds on the previous sample, so the curve
    // keeps moving while the level stands still.
    samples.back() = level + std::sin((level + 1) * 100) * std::sin((previous - 1) * 100) * 0.4f;
  }
}

void ActorVitals::Stun(float seconds, bool clearAfter) {
  if (!IsMultiplayerGame() && m_Actor.IsOnLocalSide() && Cheats().immortal) return;
  if (seconds == -1) seconds = m_Actor.SkillInfo.GetReactionTime();
  if (!std::isfinite(seconds) || seconds <= 0) return;
  if (IsMultiplayerOrRecording() && !IsControlledHere(&m_Actor)) {
    if (IsNetworkClient()) return;
    // The owner stuns its own actor: {GUMID, seconds, clearAfter}.
    std::uint8_t payload[9];
    const std::int32_t id = m_Actor.GUMID;
    std::memcpy(payload, &id, 4);
    std::memcpy(payload + 4, &seconds, 4);
    payload[8] = clearAfter ? 1 : 0;
    SendActorCommand(m_Actor.SideIndex, 0, payload, int(sizeof payload));
    return;
  }
  StunLocal(seconds, clearAfter);
}

void ActorVitals::StunLocal(float seconds, bool clearAfter) {
  if (!std::isfinite(seconds) || seconds <= 0) return;
  QueuedAction *head = nullptr, *rest = nullptr;
  m_Actor.m_Queue.SplitActionsAt(seconds, head, rest);
  float t = seconds;
  QueuedAction* prev = nullptr;
  QueuedAction* node = head;
  for (; node; prev = node, node = node->next) {
    const bool burstShot = node->WType == ActionKind::akShot && prev && prev->WType == ActionKind::akAim;
    // A node stays ahead of the pause when it is breakable, fits in the time left, or is a shot
    // right behind its aim. Kept nodes use up the stun: with 2 s asked and one node of 0.5 s kept,
    // the pause lasts 1.5 s.
    if (!(node->Breakable || node->Time <= t || burstShot)) break;
    node->Breakable = node->Deletable = 0;
    t -= node->Time;
  }
  auto pause = [&](float time) {
    Vec3 at;
    // The queue holds just the kept nodes for a moment, so that the end position found is where
    // the actor stands when the pause begins. The list must be cut before this runs.
    m_Actor.m_Queue.Actions = head;
    m_Actor.m_Queue.GetQueuedEndPosition(at);
    m_Actor.m_Queue.Actions = nullptr;
    QueuedAction* p = NewQueuedAction(ActionKind::akHitReaction);
    if (!p) return p;
    p->Time = p->InitTime = time;
    p->Origin = p->Destination = at;
    p->Breakable = DefaultBreakableOf(ActionKind::akHitReaction);
    p->Deletable = 0;
    p->Options = 0;
    return p;
  };
  if (node) {
    // The pause goes before the first node that cannot be kept.
    if (prev) {
      prev->next = nullptr;
    } else {
      head = nullptr;
    }
    QueuedAction* p = pause(t);
    head = AppendActionList(head, p ? AppendActionList(p, AppendActionList(node, rest)) : AppendActionList(node, rest));
  } else if (rest) {
    head = AppendActionList(head, rest);
  } else if (const float left = seconds - SumActionTimes(head); left > 0) {
    head = AppendActionList(head, pause(left));
  }
  m_Actor.m_Queue.Actions = head;
  if (clearAfter) m_Actor.m_Queue.ClearActions(false);
}
