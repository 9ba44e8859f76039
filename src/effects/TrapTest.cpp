/*
 * Runs one placed explosive through one frame: actors remembered near a trip wire are tested
 * first, then the living members of each side may set the charge off or move towards noticing it.
 * The near-wire memory lives in a map keyed by the address of the explosive's state, while the
 * notice countdowns live in that state's own watcher list. Because the key is only an address,
 * ForgetTrapState has to run before another explosive's state can occupy the same one, or it would
 * inherit old positions.
 */
#include "effects/TrapTest.h"

#include <cmath>
#include <unordered_map>
#include <vector>

#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseCommon.h"
#include "collision/CollisionWorld.h"
#include "core/Maths.h"
#include "effects/EffectsHooks.h"
#include "effects/PlacedExplosives.h"
#include "effects/TripWires.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemTables.h"
#include "objects/GroundItem.h"

namespace {

enum MineKind : int { mkLand = 0, mkRemote = 1, mkString = 2, mkControlled = 3 };

constexpr float kSeeReach = 7.0f;      // on each axis
constexpr float kForgetUnseen = 3.0f;  // seconds out of sight
constexpr std::uint32_t kSightFlags = 3, kSightClasses = 0x10BF;

struct NearWire {
  Vec3 at;  // where the actor was when it came near
  int gumid = -1;
};

// Keyed by the explosive's state: the test's own memory of it.
std::unordered_map<const MineData*, std::vector<NearWire>>& NearLists() {
  static std::unordered_map<const MineData*, std::vector<NearWire>> lists;
  return lists;
}

float Cross2(const Vec3& a, const Vec3& b) { return a.x * b.z - a.z * b.x; }

bool SegmentFree(Vec3 from, Vec3 to) {
  CollisionWorld* w = CurrentCollisionWorld();
  SegmentHit hit;
  return !w || !w->TestSegment(from, to, kSightFlags, kSightClasses, hit);
}

// A box, not a sphere: with r = 7 a point off by 7 on all three axes still passes, though it is
// about 12.1 away.
bool Within(const Vec3& a, const Vec3& b, float r) {
  return std::fabs(a.x - b.x) <= r && std::fabs(a.y - b.y) <= r && std::fabs(a.z - b.z) <= r;
}

// Someone who came near the wire steps across it: true when it goes off.
bool WireCrossed(std::vector<NearWire>& near, const MineData& s, float radius) {
  // The index moves on only when an entry stays, since erasing shifts the next entry into slot i.
  for (std::size_t i = 0; i < near.size();) {
    ZMonster* a = FindMonsterByGUMID(near[i].gumid, true);
    if (!a || DistanceToWireLine(s.Pos, s.EndPos, a->m_Position) > radius) {
      near.erase(near.begin() + std::ptrdiff_t(i));
      continue;
    }
    // The start point is where the actor was listed and is not refreshed, so the path tested may
    // span many frames.
    if (CrossesWire(s.Pos, s.EndPos, near[i].at, a->m_Position)) return true;
    ++i;
  }
  return false;
}

}  // namespace

// The line runs on past both ends: with s (0,0,0), e (2,0,0) and p (5,0,1) the foot is q (5,0,0)
// and the distance 1.
float DistanceToWireLine(const Vec3& s, const Vec3& e, const Vec3& p) {
  const Vec3 se = e - s;
  const float len2 = Vec3LengthSq(se);
  // Written negated so that a NaN length also ends here, as does a wire of no length, which has no
  // direction to project on.
  if (!(len2 > 1e-12f)) return Vec3Distance(s, p);
  const Vec3 q = s + se * (Dot(se, p - s) / len2);
  return Vec3Distance(q, p);
}

// Checks that the wire's ends lie on opposite sides of the line through `from` and `to`. A walk
// from (1,0,-1) to (1,0,1) over a wire from x = 0 to x = 2 gives 2 * -2 = -4, so true; an actor
// who has not moved gives 0, so false.
bool CrossesWire(const Vec3& s, const Vec3& e, const Vec3& from, const Vec3& to) {
  const Vec3 m = (from + to) * 0.5f;
  const Vec3 d = to - from;
  return Cross2(e - m, d) * Cross2(s - m, d) < 0;
}

void ForgetTrapState(const MineData* state) { NearLists().erase(state); }

int NearWireCount(const MineData* state) {
  auto it = NearLists().find(state);
  return it == NearLists().end() ? 0 : int(it->second.size());
}

void CheckTrap(WorldObject* trap, float dt) {
  GroundItem* g = AsGroundItem(trap);
  Item* item = g ? g->m_Item : nullptr;
  const MineInfo* def = item && item->This ? item->This->Mine() : nullptr;
  MineData* s = item ? item->Mine() : nullptr;
  if (!def || !s || !DecidesOutcomes()) return;
  // A radius that is not finite becomes 0, and the strict distance tests below then fail for
  // everyone.
  const float radius = std::isfinite(def->ArmRadius) ? def->ArmRadius : 0.0f;
  // The reference holds while other traps add entries, because a rehash does not move map
  // elements; erasing this key would end it.
  std::vector<NearWire>& near = NearLists()[s];
  if (def->Type == mkString && WireCrossed(near, *s, radius)) {
    DetonatePlaced(trap);
    return;
  }
  if (!gMultiPlayer) return;
  const bool armed = s->State == psArmed;
  for (int side = 0; side < gMultiPlayer->SideCount(); ++side) {
    GameSide* gs = gMultiPlayer->Side(side);
    if (!gs) continue;
    for (SafeListIter it(gs->m_Members); it.Next();) {
      ZMonster* a = AsActor(it.As<WorldObject>());
      if (!a || a->IsDead()) continue;
      // The first watcher of the side is enough: MarkNoticed leaves only the finder's, and a side
      // that knows adds no more.
      const MineSeen* w = TripWire::FindWatcherForSide(s->SeeMeInfo, a);
      const bool known = w && w->Encountered;
      const Vec3 at = a->m_Position;
      if (armed) {
        if (def->Type == mkLand && !known && Vec3Distance(at, s->Pos) < radius) {
          DetonatePlaced(trap);
          return;
        }
        if (def->Type == mkRemote && Vec3Distance(at, s->Pos) < radius) {
          // HasFreeLine overwrites its point on success, so it gets a copy and `at` stays the
          // actor's position.
          Vec3 point = at;
          if (HasFreeLine(s->Pos, point)) {
            DetonatePlaced(trap);
            return;
          }
        }
        if (def->Type == mkString && DistanceToWireLine(s->Pos, s->EndPos, at) < radius) {
          bool listed = false;
          // An actor is listed once; a second entry would carry a later start point.
          for (const NearWire& n : near) listed = listed || n.gumid == a->GUMID;
          if (!listed && (!known || a->Pose() == 0)) near.push_back({at, a->GUMID});
        }
      }
      // A side that knows it has nothing more to notice; its other members
      // still walk into a sensor's ring or lie down across a wire.
      if (known) continue;
      MineSeen* own = TripWire::FindWatcher(s->SeeMeInfo, a);
      Vec3 head;
      a->GetHeadPosition(head);
      const Vec3 target = def->Type == mkString ? s->EndPos : s->Pos;
      if (Within(at, s->Pos, kSeeReach) && a->m_Perception.IsInViewCone(s->Pos) && SegmentFree(head, target)) {
        if (own) {
          own->TimeToDiscover -= dt;
          own->UnseenTime = 0;
        } else {
          TripWire::AddWatched(s->SeeMeInfo, *s, *def, a);
          // Looked up again because adding may move the list's storage. It stays null when the
          // full list refused the actor; a time of 0 is noticed in this same frame.
          own = TripWire::FindWatcher(s->SeeMeInfo, a);
        }
        if (own && own->TimeToDiscover <= 0) {
          TripWire::MarkNoticed(s->SeeMeInfo, a);
          // An armed charge found by one of the player's men (the sight
          // reach keeps him well within 20 m of it).
          if (armed && a->IsOnLocalSide()) GetEffectsHooks().PostChargeNoticed(a, s->Pos);
          a->m_Carried.SuspectTrap(trap, false);
          return;
        }
      } else if (own) {
        own->UnseenTime += dt;
        // A short break in view keeps the time already served; after more than 3 s the watcher
        // goes and the next sighting starts a new countdown.
        if (own->UnseenTime > kForgetUnseen) TripWire::RemoveWatched(s->SeeMeInfo, a);
      }
    }
  }
}
