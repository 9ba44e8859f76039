// Perception: once a frame every actor works out which sides see it, keeps
// who spots it for each side and how long each side has not seen it, and
// raises the player's reactions to a new or returning enemy.
#include <cmath>
#include <cstring>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionMessages.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseCommon.h"
#include "Monster/senses/SenseHooks.h"
#include "MultiPlayer/Manager.h"
#include "collision/CollisionWorld.h"
#include "collision/NavGraph.h"
#include "core/Maths.h"
#include "core/SafeList.h"
#include "core/SmallBlockPool.h"
#include "game/GameModes.h"
#include "game/RecorderState.h"
#include "objects/ObjectModels.h"

namespace {

using senses::AttitudeOf;

constexpr float kNewSighting = 20.0f;  // an absence after which a sighting counts as new
constexpr float kStaysSeen = 3.0f;     // how long a lost actor stays seen
constexpr float kReturning = 1.0f;     // the shortest absence of a returning enemy
// Just above kStaysSeen, so a returning enemy whose absence is lifted to this value passes the
// "still seen" test in PlayerSideRule.
constexpr float kReturnLift = 3.01f;
constexpr int kCamNewEnemy = 4, kCamOldEnemy = 5;
constexpr int kCamPauseFlag = 8;

GameSide* SideOf(int side) {
  return gMultiPlayer && side >= 0 && side < kMaxSides ? gMultiPlayer->Side(side) : nullptr;
}

bool PauseFlag(int event) { return (GetActionHooks().AutoCameraFlags(event) & kAutoCameraPauseFlag) != 0; }

// Flag bits, as OnEnemySpotted reads them: 1 plays the sound, 2 asks for a pause, 4 queues the
// new-enemy camera event, 8 the old-enemy one. In multiplayer or recorder state 1 the sighting
// goes out as a message instead of a direct call: the watcher's GUMID in bytes 0 to 3, the seen
// actor's in 4 to 7, the flags in 8, the rest zero.
void Deliver(ZMonster* watcher, ZMonster* seen, int flags) {
  if (!flags) return;
  if (IsMultiplayerGame() || RecorderStateNow() == 1) {
    std::uint8_t payload[12] = {};
    const std::int32_t w = watcher->GUMID, s = seen->GUMID;
    std::memcpy(payload, &w, 4);
    std::memcpy(payload + 4, &s, 4);
    payload[8] = std::uint8_t(flags);
    SendSightingMessage(watcher->SideIndex, payload, int(sizeof payload));
    return;
  }
  watcher->m_Perception.OnEnemySpotted(seen, flags);
}

// Members of side `u` that see A (without the view cone) are shocked.
void SightShock(ZMonster& a, int u, bool bot) {
  int reaction = 0;
  senses::ForEachSideActor(SideOf(u), [&](ZMonster* w) {
    if (w == &a || (!bot && w->IsIncapacitated()) || !w->m_Perception.CanSee(&a, false)) return;
    if (bot && AttitudeOf(w->SideIndex, a.SideIndex) == atHostile)
      ActorNeighbours().NotifyAiEvent(w->SideIndex, w->m_Identity.AssignedToGroup, 1, w, &a);
    // The branches below exclude each other, so at most one factor applies: at distance 25 the
    // amount is 3.6, and 0.72 for a watcher that passes the first aim test.
    float y = SightAdrenalineAmount(Vec3Distance(w->m_Position, a.m_Position));
    if (w->m_Aim.IsAimedAt(a.m_Position, true)) {
      y *= 0.2f;
    } else if (w->m_Aim.IsAimedAt(a.m_Position, false)) {
      y *= 0.3f;
    } else if (w->m_Aim.m_AimKind == WeaponAim::Snap || w->m_Aim.m_AimKind == WeaponAim::Rough ||
               w->m_Aim.m_AimKind == WeaponAim::Aimed) {
      y *= 0.5f;
    }
    w->m_Vitals.ChangeAdrenaline(1, y);
    if (!bot) {
      w->OnEnemySighted();
      if (PauseFlag(kCamNewEnemy)) reaction = 2;
    }
    w->SkillInfo.Exercise(skReaction, 1.0f);
  });
  // The pause is requested once for the whole side, not per watcher. The first actor in the member
  // list carries it, whether or not it saw anything, and flag 2 alone brings no sound or camera
  // event.
  if (bot || reaction != 2) return;
  GameSide* s = SideOf(u);
  ZMonster* first = nullptr;
  if (s)
    for (SafeListIter it(s->m_Members); it.Next() && !first;) first = AsActor(it.As<WorldObject>());
  if (first) Deliver(first, &a, reaction);
}

void BotSideRule(ZMonster& a, int u, float dt) {
  ZMonster*& spotter = a.m_Perception.SpotterSlots[u];
  if (spotter && !spotter->m_Perception.CanSee(&a, true)) spotter = nullptr;
  bool shocked = false;
  senses::ForEachSideActor(SideOf(u), [&](ZMonster* m) {
    if (shocked || m == &a) return;
    // While the side has no spotter a member must have the actor in its view cone; once there is
    // one, the cone is no longer required of the members after it.
    if (!m->m_Perception.CanSee(&a, a.m_Perception.GetSpotter(u) == nullptr)) return;
    spotter = m;
    if (AttitudeOf(m->SideIndex, a.SideIndex) == atHostile)
      ActorNeighbours().NotifyAiEvent(m->SideIndex, m->m_Identity.AssignedToGroup, 1, m, &a);
    // The timer is reset after the loop, so it still holds the full absence here. The shocked flag
    // then ends the search, which keeps the shock to one per call.
    if (a.m_Perception.LastTimeSinceIWasSeen[u] >= kNewSighting) {
      SightShock(a, u, true);
      shocked = true;
    }
  });
  if (a.m_Perception.GetSpotter(u)) {
    a.m_Perception.LastTimeSinceIWasSeen[u] = 0;
  } else {
    a.m_Perception.LastTimeSinceIWasSeen[u] += dt;
  }
}

// Another hostile actor of side u's enemies is spotted by u or its allies.
bool OtherEnemySpotted(const ZMonster& a, int u) {
  bool found = false;
  senses::ForEachActor([&](ZMonster* x) {
    if (!found && x != &a && AttitudeOf(u, x->SideIndex) == atHostile && x->m_Perception.GetSpotter(u)) found = true;
  });
  return found;
}

// Keeps the side's current spotter if it still sees the actor, otherwise searches the members of
// allied sides. Reactions depend on how long the actor was unseen, so the timer is cleared only at
// the end.
void PlayerSideRule(ZMonster& a, int u, float dt) {
  bool blocked = false;
  ZMonster*& spotter = a.m_Perception.SpotterSlots[u];
  if (spotter) {
    if (spotter->IsIncapacitated() || !spotter->m_Perception.CanSeeActor(&a, true, &blocked, false, false)) {
      spotter = nullptr;
    } else if (u == senses::LocalSide()) {
      a.m_Perception.SeenBySide[u] = 1;
    }
  }
  // Starts from the lost spotter's result, and one unblocked ally clears it. With no previous
  // spotter it is false from the start.
  bool allBlocked = blocked;
  bool longUnseen = false;
  if (!a.m_Perception.GetSpotter(u) && gMultiPlayer) {
    bool reactionFree = true, done = false;
    for (int v = 0; v < gMultiPlayer->SideCount() && !done; ++v) {
      if (AttitudeOf(u, v) != atAllied) continue;
      senses::ForEachSideActor(SideOf(v), [&](ZMonster* m) {
        if (done || m == &a || m->IsIncapacitated()) return;
        bool mBlocked = false;
        const bool sees = m->m_Perception.CanSeeActor(&a, true, &mBlocked, false, false);
        if (!mBlocked) allBlocked = false;
        if (!sees) return;
        // Until a reaction has been claimed, each member that sees the actor and gets this far
        // takes its own side's slot, replacing an earlier one.
        if (reactionFree) {
          if (m->SideIndex < ZMonster::kSides) {
            a.m_Perception.SpotterSlots[m->SideIndex] = m;
            a.m_Perception.SeenBySide[m->SideIndex] = 1;
          }
        }
        float& t = a.m_Perception.LastTimeSinceIWasSeen[u];
        bool returning = false;
        // With an absence of 2 seconds and no other enemy spotted, t is lifted to 3.01 and the
        // old-enemy reaction follows. With another enemy in sight t stays 2, and the search ends
        // below without a reaction.
        if (t > kReturning) {
          returning = !OtherEnemySpotted(a, u);
          if (returning && t <= kStaysSeen) t = kReturnLift;
        }
        if (t <= kStaysSeen) {
          done = true;
          return;
        }
        if (t >= kNewSighting) longUnseen = true;
        if (reactionFree && !IsBotSide(m->SideIndex) && AttitudeOf(m->SideIndex, a.SideIndex) == atHostile) {
          reactionFree = false;
          int flags = 0;
          // An absence of 25 seconds gives flags 5, or 7 with the pause. At 10 seconds with
          // another enemy spotted the flags stay 0 and Deliver does nothing, yet the reaction
          // counts as used.
          if (t >= kNewSighting) {
            flags = 1 | 4 | (PauseFlag(kCamNewEnemy) ? 2 : 0);
          } else if (returning) {
            flags = 8 | (PauseFlag(kCamOldEnemy) ? 2 : 0);
          }
          Deliver(m, &a, flags);
        }
      });
    }
  }
  if (longUnseen && AttitudeOf(u, a.SideIndex) == atHostile) SightShock(a, u, false);
  float& t = a.m_Perception.LastTimeSinceIWasSeen[u];
  if (a.m_Perception.GetSpotter(u)) {
    t = 0;
    return;
  }
  // A lost actor stays marked as seen for three seconds, unless every tested line was blocked;
  // then the mark goes at once and t jumps to 3, as if that time had passed.
  if (t >= kStaysSeen || allBlocked) {
    a.m_Perception.SeenBySide[u] = 0;
    if (t < kStaysSeen) t = kStaysSeen;
  }
  t += dt;
}

}  // namespace

float SightAdrenalineAmount(float distance) {
  if (distance < 5.0f) return 5.0f;
  if (distance > 75.0f) return 0.1f;
  return 5.0f - (distance - 5.0f) * 0.07f;
}

void ActorPerception::UpdatePerception(float dt) {
  if (m_Actor.IsDead() || !gMultiPlayer) return;
  // A network match that is not running sees nothing.
  if (IsMultiplayerGame() && gMultiPlayer->m_MatchPhase != 2) return;
  const int local = senses::LocalSide();
  GameSide* own = SideOf(m_Actor.SideIndex);
  // Leaves out actors of a computer side that is not allied with the local side; all others are
  // made visible here whatever the sight rules find.
  if (!(AttitudeOf(local, m_Actor.SideIndex) != atAllied && own && own->m_Kind == kComputerSideKind))
    m_Actor.SetVisible(true);
  // Out of the match, or watching a playback that shows all: everyone is drawn.
  const int recorder = RecorderStateNow();
  if (gMultiPlayer->IsLocalSideOut() || ((recorder == 2 || recorder == 3) && ActorNeighbours().RecorderShowsAll())) {
    if (m_Actor.m_Model) SetModelVisible(m_Actor.m_Model, true);
    if (m_Actor.InHandsModel) SetModelVisible(m_Actor.InHandsModel, true);
  }
  const NetworkRole mode = gMultiPlayer->NetworkMode();
  // A client stops here and works out no sightings itself; in multiplayer, the other roles pass on
  // changes of a side's slot through SendSpotter.
  if (mode == NetworkRole::Client || ActorNeighbours().HudState() == ScreenId::RecorderPanel) return;
  for (int u = 0; u < gMultiPlayer->SideCount() && u < kSides; ++u) {
    std::uint8_t before[kSides];
    // The rules write SeenBySide directly, and a player side's rule can also mark its allies. The
    // copy lets the loop below find each changed entry.
    std::memcpy(before, SeenBySide.data(), sizeof before);
    ZMonster* const spotter = SpotterSlots[u];
    if (AttitudeOf(u, m_Actor.SideIndex) == atAllied) {
      SpotterSlots[u] = nullptr;
    } else if (IsBotSide(u)) {
      BotSideRule(m_Actor, u, dt);
    } else {
      PlayerSideRule(m_Actor, u, dt);
    }
    if (IsMultiplayerGame() && SpotterSlots[u] != spotter) SendSpotter(u, SpotterSlots[u]);
    for (int i = 0; i < kSides; ++i) {
      if (SeenBySide[i] == before[i]) continue;
      const bool seen = SeenBySide[i] != 0;
      // The old value goes back first, so SetSeenBySide makes the change itself, starting from the
      // state before the rule ran.
      SeenBySide[i] = before[i];
      SetSeenBySide(i, seen);
    }
  }
}

void ActorPerception::OnEnemySpotted(ZMonster* seen, int flags) {
  ActionHooks& h = GetActionHooks();
  if (!seen || !m_Actor.IsOnLocalSide()) return;
  // An event of either kind already held for this actor suppresses the whole reaction, sound and
  // pause included.
  if (h.AutoCameraHasEvent(kCamNewEnemy, &m_Actor) || h.AutoCameraHasEvent(kCamOldEnemy, &m_Actor)) return;
  if (flags & 1) h.PlayUi("GUI\\Enemy.WAV");
  if (flags & 2) SenseNeighbours().RequestHardPause(true);
  const float d = m_Actor.SkillInfo.GetReactionTime();
  if (flags & 4) h.AutoCameraQueueEvent(0, 0, kCamNewEnemy, &m_Actor, seen, d, nullptr);
  if (flags & 8) h.AutoCameraQueueEvent(0, 0, kCamOldEnemy, &m_Actor, seen, d, nullptr);
}

// ---- the computer sides' bookkeeping ----

int ActorPerception::GetGroupUnitValue() const {
  if (!IsBotSide(m_Actor.SideIndex)) return -1;
  return GetActionHooks().GroupUnitValue(&m_Actor);
}

bool ActorPerception::AddPendingEvent(int key, ZMonster* source) {
  if (!IsBotSide(m_Actor.SideIndex)) return false;
  // Only the key is compared, so the same key from a different source is refused too.
  for (const PendingEvent& e : m_PendingEvents)
    if (e.key == key) return false;
  m_PendingEvents.push_back({key, source});
  return true;
}

void ActorPerception::FreePendingList() {
  // Clears nothing while actions are still queued; ReleasePendingEvents clears unconditionally.
  if (m_Actor.m_Queue.Actions) return;
  ReleasePendingEvents();
}

void ActorPerception::ReleasePendingEvents() { m_PendingEvents.clear(); }

// Moves the actor's claim from one navigation slot to another, keeping a count of users per slot.
// Slot 0 means no claim and is not counted; an index out of range ends up there.
void ActorPerception::SetOccupiedZone(int index) {
  CollisionWorld* level = CurrentCollisionWorld();
  NavGraph* g = level ? level->m_Graph.get() : nullptr;
  int& slot = m_Actor.m_Path.m_NavSlot;
  // The old claim is released before the slot is overwritten, and the count is held at zero or
  // above. Going from slot 3 to 7 takes one user from 3 and adds one to 7; choosing 3 again
  // normally leaves its count unchanged.
  if (g && slot > 0 && slot < kNavSlots && --g->m_SlotUsers[slot] < 0) g->m_SlotUsers[slot] = 0;
  slot = index >= 0 && index < kNavSlots ? index : 0;
  if (g && slot > 0) ++g->m_SlotUsers[slot];
}
