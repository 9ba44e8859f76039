// The rigid-body step of world objects: gravity, integration of the pose,
// contacts with the level and with other bodies, the bounce and the tipping
// over on the floor, and the rest rules.
#include <algorithm>
#include <cmath>

#include "MultiPlayer/Manager.h"
#include "collision/SweepBox.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemTables.h"
#include "objects/GroundItem.h"
#include "objects/ObjectModels.h"
#include "objects/ObjectServices.h"
#include "objects/PhysicsLevel.h"
#include "objects/WorldObject.h"

namespace {

PhysicsLevel* g_level = nullptr;
int g_contactCounter = 0;  // one program-wide contact number
long long g_subSteps = 0;
long long g_moves = 0;
long long g_commits = 0;  // poses taken: a step without one left the body where it was

constexpr float kGravity = 9.81f;
constexpr float kSpinLimit = 4.712389f;
constexpr float kSpinClamped = 4.71239f;
constexpr float kBounce = 0.4f;
constexpr int kMaxHalvings = 6;
constexpr float kMinSplitRadius = 0.02f;
constexpr int kMaxFreeingPushes = 40;

float Len(const Vec3& v) { return std::sqrt(LengthSq(v)); }

// Zero-safe: a zero vector stays zero.
Vec3 Unit(const Vec3& v) {
  float l = Len(v);
  return l > 0 && std::isfinite(l) ? v / l : Vec3();
}

float ClampSpin(float s) {
  if (!std::isfinite(s)) return 0;
  if (s >= kSpinLimit) return kSpinClamped;
  if (s <= -kSpinLimit) return -kSpinClamped;
  return s;
}

// v mirrored at the plane of normal n: negated, then half a turn about n.
Vec3 Mirror(const Vec3& v, const Vec3& normal) {
  Vec3 n = Unit(normal);
  Vec3 along = n * Dot(v, n);
  return (v - along) - along;
}

Vec3 NormalOf(const CollideTri* tri) { return g_level && tri ? g_level->Facts(tri).normal : Vec3(0, 1, 0); }

float NearDistance(int collisionClass) {
  switch (collisionClass) {
    case 1:
      return 1.0f;
    case 3:
    case 5:
      return 0.2f;
    case 6:
      return 0.3f;
    default:
      return 0.1f;
  }
}

struct Candidate {
  Vec3 centre, pivot, position;
  Vec3 rows[3];
};

// The pose after dt from the current pose.
Candidate Integrate(const WorldObject& o, float dt) {
  Candidate c;
  Vec3 d = o.m_Velocity * dt;
  c.centre = o.m_Centre + d;
  c.pivot = o.m_Pivot + d;
  c.position = o.m_Position + d;
  for (int i = 0; i < 3; ++i) c.rows[i] = o.m_Orientation[i];
  if (!o.m_Rotates) return c;
  Matrix4 q = Matrix4::Identity();
  bool turns = false;
  if (o.m_FlightAxis >= 0 && o.m_FlightAxis <= 2) {
    Vec3 row = o.m_Orientation[o.m_FlightAxis];
    if (o.m_FlightAxisReversed) row = -row;
    Vec3 dir = Unit(o.m_Velocity);
    float angle = std::acos(std::clamp(Dot(Unit(row), dir), -1.0f, 1.0f));
    Vec3 axis = Unit(Cross(row, dir));
    if (std::fabs(angle) > 0.01f && !Vec3IsZero(axis)) {
      MatrixRotationAxis(q, axis, angle);
      turns = true;
    }
  } else {
    Vec3 axis = Unit(o.m_SpinAxis);
    if (!Vec3IsZero(axis) && o.m_SpinRate != 0) {
      MatrixRotationAxis(q, axis, o.m_SpinRate * dt);
      turns = true;
    }
  }
  if (!turns) return c;
  Matrix4 m;
  MatrixRotateAbout(m, q, c.pivot);
  for (Vec3& row : c.rows) Vec3TransformNormal(row, row, m);
  Vec3TransformCoord(c.centre, c.centre, m);
  Vec3TransformCoord(c.position, c.position, m);
  return c;
}

void Commit(WorldObject& o, const Candidate& c) {
  ++g_commits;
  for (int i = 0; i < 3; ++i) o.m_Orientation[i] = c.rows[i];
  o.Translate(c.centre - o.m_Centre, c.position - o.m_Position, c.pivot - o.m_Pivot);
}

void AppendStepContact(WorldObject& o, const Vec3& point, bool dynamic, const CollideTri* tri, const Vec3& normal) {
  if (o.m_StepContactCount >= WorldObject::kMaxStepContacts) return;
  StepContact& s = o.m_StepContacts[o.m_StepContactCount++];
  s.id = ++g_contactCounter;
  s.point = point;
  s.dynamic = dynamic ? 1 : 0;
  s.triangle = tri;
  s.normal = normal;
}

bool NearNewest(const WorldObject& o, const Vec3& point) {
  return o.m_StepContactCount > 0 && Len(point - o.m_StepContacts[o.m_StepContactCount - 1].point) < 0.01f;
}

bool NearAny(const WorldObject& o, const Vec3& point) {
  for (int i = 0; i < o.m_StepContactCount; ++i)
    if (Len(point - o.m_StepContacts[i].point) < 0.01f) return true;
  return false;
}

// A ground item carrying a knife (an add-on of the bayonet place).
bool IsThrownKnife(WorldObject& o) {
  const GroundItem* g = AsGroundItem(&o);
  const Item* item = g ? g->m_Item : nullptr;
  const AddonInfo* addon = item && item->This ? item->This->Addon() : nullptr;
  return addon && addon->Place == apBayonet;
}

// The first other body whose box the moving box touches.
bool FindDynamicContact(WorldObject& o, Vec3& point, Vec3& normal) {
  float extent = 0, cell = 0;
  if (!o.m_Model || !g_level->Extent(extent, cell) || !(cell > 0)) return false;
  if (!(std::fabs(o.m_Position.x) <= extent && std::fabs(o.m_Position.z) <= extent)) return false;
  bool actor = IsActorModel(o.m_Model);
  Vec3 offset = actor ? Vec3() : o.m_Position;
  int cells[8][2];
  int count = 0;
  for (int i = 0; i < 8; ++i) {
    Vec3 c((i & 4) ? o.m_Bounds.max.x : o.m_Bounds.min.x, 0, (i & 1) ? o.m_Bounds.max.z : o.m_Bounds.min.z);
    c += offset;
    float fx = std::floor(c.x / cell) + 32, fz = std::floor(c.z / cell) + 32;
    int x = std::isfinite(fx) ? static_cast<int>(std::clamp(fx, 0.0f, 63.0f)) : 0;
    int z = std::isfinite(fz) ? static_cast<int>(std::clamp(fz, 0.0f, 63.0f)) : 0;
    bool seen = false;
    for (int k = 0; k < count; ++k) seen |= cells[k][0] == x && cells[k][1] == z;
    if (!seen) {
      cells[count][0] = x;
      cells[count][1] = z;
      ++count;
    }
  }
  std::vector<DynamicBody> bodies;
  // The broad phase: a body whose box is clearly apart from the moving one
  // gets no face test (which would answer no).
  const Vec3 reach = BoxReach(o.m_Box);
  for (int k = 0; k < count; ++k) {
    bodies.clear();
    g_level->BodiesInCell(cells[k][0], cells[k][1], bodies);
    for (const DynamicBody& b : bodies) {
      if (!b.object || b.object == &o) continue;
      if (b.isActor && static_cast<void*>(b.object) == static_cast<void*>(o.UncollidableActor)) continue;
      const SweepBox& other = b.object->m_Box;
      if (ReachesApart(o.m_Box.centre, reach, other.centre, BoxReach(other))) continue;
      if (!g_level->BoxContact(o.m_Box, other, point, normal)) continue;
      // A thrown knife that reaches an actor: the actor's knife test decides
      // (it sticks, or misses, and there is no contact).
      if (b.isActor && IsThrownKnife(o) && !Services().KnifeMeetsActor(&o, b.object)) return false;
      return true;
    }
  }
  return false;
}

// Looks for a new contact at the candidate pose; true when there is one.
bool FindContact(WorldObject& o, const Candidate& c, float speed) {
  if (!g_level) return false;
  SweepBox saved = o.m_Box;
  o.m_Box.startCentre = o.m_Box.endCentre = o.m_Box.centre = c.centre;
  o.m_Box.axis0 = c.rows[0];
  o.m_Box.axis1 = c.rows[1];
  o.m_Box.axis2 = c.rows[2];
  // A flat body (a splinter, a plate) moving across its thin side further
  // than it is thick would step over a floor between two poses: along such
  // an axis the box covers both poses.
  const Vec3 d = c.centre - o.m_Centre;
  float* halves[3] = {&o.m_Box.half0, &o.m_Box.half1, &o.m_Box.half2};
  for (int k = 0; k < 3; ++k) {
    const float along = Dot(d, c.rows[k]);
    if (std::fabs(along) <= *halves[k]) continue;
    *halves[k] += std::fabs(along) * 0.5f;
    o.m_Box.centre -= c.rows[k] * (along * 0.5f);
  }
  o.m_Box.startCentre = o.m_Box.endCentre = o.m_Box.centre;
  const CollideTri* tri = g_level->FirstHit(o.m_Box);
  TriangleFacts facts;
  if (tri) facts = g_level->Facts(tri);
  if (tri && facts.passable && RandomFloat() >= 0.1f) tri = nullptr;
  if (!tri) {
    Vec3 point, normal;
    bool hit = FindDynamicContact(o, point, normal);
    if (hit && !NearAny(o, point)) AppendStepContact(o, point, true, nullptr, normal);
    o.m_Box = saved;
    return hit;
  }
  if (facts.material == 9 && g_level->IsBroken(tri)) {
    o.m_Box = saved;
    return false;
  }
  if (o.m_RaisedContactTimer > 0) {
    if (facts.lowestY > o.m_RaisedContactFloor + 0.15f) {
      o.m_Box = saved;
      return false;
    }
    o.m_RaisedContactTimer = 0;
  }
  if (o.m_CollisionClass == 0 && o.m_Model) o.SetCollisionClass(o.m_Mass < 0.5f ? 4 : o.m_Mass < 3 ? 5 : 6);
  ObjectServices& s = Services();
  int cls = o.m_CollisionClass;
  if (cls >= 0 && cls <= 6 && s.HasImpactSounds(cls)) {
    ++o.m_ImpactCount;
    if (o.m_ImpactCount <= 5) {
      if (!o.m_FirstImpactSeen) {
        o.m_ImpactThreshold = speed;
        o.m_FirstImpactSeen = 1;
      }
      if (speed >= o.m_ImpactThreshold && facts.material < 15)
        s.PlayImpactSound(cls, facts.material, c.centre, NearDistance(cls), 100.0f);
    }
  }
  Vec3 point = g_level->ContactPoint(o.m_Box, tri);
  if (!NearNewest(o, point)) AppendStepContact(o, point, false, tri, facts.normal);
  o.m_Box = saved;
  return true;
}

// The axis gravity turns a resting body about: across the lever from the
// point it rests on to its centre, or along the edge when two points hold
// it, signed so that the centre goes down; zero when it balances.
Vec3 TippingAxis(const WorldObject& o) {
  Vec3 torque = Cross(o.m_Centre - o.m_Touching[0].point, Vec3(0, -1, 0));
  if (o.m_TouchingCount >= 2) {
    Vec3 edge = Unit(o.m_Touching[1].point - o.m_Touching[0].point);
    if (!Vec3IsZero(edge)) {
      float along = Dot(torque, edge);
      return std::fabs(along) > 1e-5f ? edge * (along > 0 ? 1.0f : -1.0f) : Vec3();
    }
  }
  return Len(torque) > 1e-5f ? Unit(torque) : Vec3();
}

// A slow contact on ground flat enough to rest on.
void AddTouching(WorldObject& o, const StepContact& c) {
  if (o.m_TouchingCount < WorldObject::kMaxTouching) {
    TouchingContact& t = o.m_Touching[o.m_TouchingCount++];
    t.id = c.id;
    t.triangle = c.triangle;
    t.point = c.point;
    return;
  }
  Vec3 a = Unit(o.m_Touching[1].point - o.m_Touching[0].point);
  Vec3 b = Unit(c.point - o.m_Touching[0].point);
  // A third point: it lies on three points, or on the edge through the two
  // (another body under it may still give way when the point is off that edge).
  bool onLine = Vec3IsZero(a) || Vec3IsZero(b) || std::fabs(std::fabs(Dot(a, b)) - 1) <= 0.005f;
  bool anyDynamic = false;
  for (int i = 0; i < o.m_StepContactCount; ++i) anyDynamic |= o.m_StepContacts[i].dynamic != 0;
  if (onLine || !anyDynamic) o.Stop(false);
}

// The contact point's velocity at arm r from the pivot.
Vec3 PointVelocity(const WorldObject& o, const Vec3& r, float armLength) {
  return o.m_Velocity + Unit(Cross(o.m_SpinAxis, r)) * (o.m_SpinRate * armLength);
}

void Respond(WorldObject& o, bool firstPass) {
  o.m_FlightAxis = -1;
  if (o.m_StepContactCount == 0) return;
  if (!o.m_Rotates) {
    if (firstPass) return;
    const StepContact& newest = o.m_StepContacts[o.m_StepContactCount - 1];
    o.m_Velocity = Mirror(o.m_Velocity, newest.normal) * kBounce;
    if (Len(o.m_Velocity) < 0.2f) o.Stop(false);
    return;
  }
  Vec3 uOut[WorldObject::kMaxStepContacts], bigU[WorldObject::kMaxStepContacts];
  Vec3 turning;
  int n = o.m_StepContactCount;
  for (int k = 0; k < n && k < o.m_StepContactCount; ++k) {
    const StepContact c = o.m_StepContacts[k];
    Vec3 d = c.point - o.m_Pivot;
    float ld = Len(d);
    Vec3 u = ld > 0.001f ? PointVelocity(o, d, ld) : o.m_Velocity;
    Vec3 u2 = firstPass ? Mirror(u, c.normal) * kBounce : u;
    Vec3 r = o.m_Centre * 2 - c.point - o.m_Pivot;
    float lr = Len(r);
    Vec3 U;
    if (lr > 0.01f) {
      U = PointVelocity(o, r, lr) * (std::fabs(Dot(c.normal, r)) / lr);
    } else {
      U = o.m_Velocity;
      lr = 0.01f;
    }
    Vec3 h;
    if (Len(u2) <= 0.2f) {
      float ln = Len(c.normal);
      float tilt = std::acos(std::clamp(ln > 0 ? c.normal.y / ln : 0.0f, -1.0f, 1.0f));
      if (!c.dynamic && tilt < 0.785398f) AddTouching(o, c);
      h = U;
    } else {
      h = (U - u2) * 0.5f;
    }
    h -= r * (Dot(h, r) / (lr * lr));
    turning += h / lr;
    uOut[k] = u2;
    bigU[k] = U;
    if (!o.m_PhysicsActive) return;  // came to rest on this contact
  }
  n = std::min(n, o.m_StepContactCount);
  if (n == 0) return;
  const StepContact& first = o.m_StepContacts[0];
  Vec3 rA = o.m_Centre * 2 - first.point - o.m_Pivot;
  Vec3 axis;
  Vec3 pivot;
  if (o.m_TouchingCount == 0) {
    pivot = o.m_Centre;
    Vec3 x = Cross(rA, turning);
    axis = Vec3IsZero(x) ? Unit(Cross(rA, first.normal)) : Unit(x);
  } else if (o.m_TouchingCount == 1) {
    pivot = o.m_Touching[0].point;
    axis = Unit(Cross(NormalOf(o.m_Touching[0].triangle), turning));
  } else {
    pivot = o.m_Touching[0].point;
    Vec3 diff = Unit(o.m_Touching[1].point - o.m_Touching[0].point);
    axis = Len(diff) >= 0.01f ? Cross(rA, NormalOf(o.m_Touching[0].triangle)) : diff;
  }
  o.m_Pivot = pivot;
  Vec3 linear;
  float spin = 0;
  for (int k = 0; k < n; ++k) {
    const StepContact& c = o.m_StepContacts[k];
    Vec3 r = o.m_Centre * 2 - c.point - pivot;
    float lr = Len(r);
    linear += (uOut[k] + bigU[k]) * 0.5f;
    if (lr > 0.01f) spin += Dot(Unit(Cross(axis, r)), (bigU[k] - uOut[k]) * 0.5f) / lr;
  }
  linear = linear / static_cast<float>(n);
  spin /= static_cast<float>(n);
  o.m_Velocity = o.m_TouchingCount > 0 ? Vec3() : linear;
  o.m_SpinRate = Vec3IsZero(axis) ? 0 : ClampSpin(spin);
  o.m_SpinAxis = axis;
}

// Gravity, or the tipping over the points the body rests on.
void UpdateVelocity(WorldObject& o, float dt) {
  float g = dt * o.m_GravityScale * kGravity;
  if (o.m_TouchingCount == 0) {
    o.m_Velocity.y -= g;
    return;
  }
  // Resting on a point or an edge, the body can only tip about the axis
  // gravity gives it (a body that came to rest without turning has no spin
  // axis of its own and would stand there for ever).
  Vec3 tipAxis = TippingAxis(o);
  if (!Vec3IsZero(tipAxis)) o.m_SpinAxis = tipAxis;
  float sum = 0;
  for (int i = 0; i < o.m_TouchingCount; ++i) {
    const TouchingContact& t = o.m_Touching[i];
    Vec3 n = Unit(NormalOf(t.triangle));
    Vec3 gravity(0, -g, 0);
    Vec3 G = n.y > 0 ? gravity - n * Dot(gravity, n) : gravity;
    Vec3 r = o.m_Centre * 2 - t.point - o.m_Pivot;
    float lr = Len(r);
    bool arm = lr > 0.01f;
    Vec3 h = arm ? PointVelocity(o, r, lr) : o.m_Velocity;
    if (!arm) lr = 0.01f;
    h.y -= g;
    if (Len(G) > 0.2f) h = (h - G) * 0.5f;
    if (arm) sum += Dot(Unit(Cross(o.m_SpinAxis, r)), h) / lr;
  }
  o.m_Velocity = Vec3();
  o.m_SpinRate = ClampSpin(sum / static_cast<float>(o.m_TouchingCount));
}

}  // namespace

Vec3 BoxReach(const SweepBox& b) {
  const auto along = [&](float a0, float a1, float a2) {
    return b.half0 * std::fabs(a0) + b.half1 * std::fabs(a1) + b.half2 * std::fabs(a2);
  };
  return {along(b.axis0.x, b.axis1.x, b.axis2.x), along(b.axis0.y, b.axis1.y, b.axis2.y),
          along(b.axis0.z, b.axis1.z, b.axis2.z)};
}

bool ReachesApart(const Vec3& centreA, const Vec3& reachA, const Vec3& centreB, const Vec3& reachB) {
  return std::fabs(centreB.x - centreA.x) > reachA.x + reachB.x + kBoxesApart ||
         std::fabs(centreB.y - centreA.y) > reachA.y + reachB.y + kBoxesApart ||
         std::fabs(centreB.z - centreA.z) > reachA.z + reachB.z + kBoxesApart;
}

PhysicsLevel* CurrentPhysicsLevel() { return g_level; }
void SetPhysicsLevel(PhysicsLevel* level) { g_level = level; }
long long PhysicsSubSteps() { return g_subSteps; }
long long PhysicsMoves() { return g_moves; }

bool WorldObject::PhysicsStep(float dt) {
  if (!m_PhysicsActive || !(dt > 0)) return false;
  if (m_RestTime > 3) {
    Stop(false);
    return false;
  }
  ObjectServices& s = Services();
  if (m_RealTime) {
    float scale = s.TimeScale();
    if (scale > 0) dt /= scale;
  }
  bool contact = false;
  float restBefore = m_RestTime;
  const long long commitsBefore = g_commits;
  bool moved = Advance(dt, contact, 0);
  // Still bodies count their time at rest (the stop above after 3 s). So do
  // held ones: a body every try of which meets the level did not move,
  // whatever speed the contacts leave it (a splinter caught by one corner on
  // the edge of a sill is answered as a wall hit at every step and keeps a
  // dying spin for seconds without moving).
  const bool held = contact && g_commits == commitsBefore;
  if (m_PhysicsActive && (held || (Len(m_Velocity) < 0.01f && std::fabs(m_SpinRate) < 0.01f)))
    m_RestTime = restBefore + dt;
  if (contact && m_ContactCallback && !m_ContactCallback(this)) m_Removed = 1;
  if (IsNetworkServer() && m_SyncInterval > 0 && m_Id != -1) {
    m_SyncCountdown -= dt;
    if (!(m_SyncCountdown > 0)) {
      m_SyncCountdown = m_SyncInterval;
      s.SendObjectState(this);
    }
  }
  return moved;
}

bool WorldObject::Advance(float dt, bool& contact, int depth) {
  if (dt == 0) return true;
  ++g_subSteps;
  if (m_Position.y < -20) Stop(false);
  if (m_RaisedContactTimer > 0) m_RaisedContactTimer -= dt;
  m_StepContactCount = 0;
  Vec3 savedVelocity = m_Velocity, savedAxis = m_SpinAxis;
  float savedRate = m_SpinRate;
  float startSpeed = Len(savedVelocity);
  UpdateVelocity(*this, dt);
  Vec3 d = m_Velocity * dt;
  if (!m_Rotates && !m_Collides) {
    // Fly-only bodies: the scaled gravity above is all they get.
    ++g_moves;
    m_Centre += d;
    m_Pivot += d;
    m_Position += d;
    m_Box.centre += d;
    if (m_Model) SetModelTranslation(m_Model, m_Position);
    m_RestTime = 0;
    return true;
  }
  if (m_Collides && Len(d) >= 0.7f * std::fmax(m_Radius, kMinSplitRadius) && depth < kMaxHalvings) {
    // Split so that fast or tiny bodies do not pass through thin geometry;
    // the deepest halving moves unsplit.
    m_Velocity = savedVelocity;
    m_SpinAxis = savedAxis;
    m_SpinRate = savedRate;
    bool first = Advance(dt * 0.5f, contact, depth + 1);
    bool second = Advance(dt * 0.5f, contact, depth + 1);
    return second ? true : first;
  }
  ++g_moves;
  float speed = Len(m_Velocity);
  bool breakTested = false;
  for (int attempt = 0; attempt < 3; ++attempt) {
    Candidate c = Integrate(*this, dt);
    if (!m_Collides || !FindContact(*this, c, startSpeed)) {
      Commit(*this, c);
      return attempt == 0;
    }
    if (!breakTested && m_StepContactCount > 0 && !m_StepContacts[0].dynamic && speed > 0) {
      breakTested = true;
      const StepContact& first = m_StepContacts[0];
      if (g_level && g_level->BreakOnImpact(first.triangle, this, first.point, speed)) {
        Commit(*this, c);
        return attempt == 0;
      }
    }
    if (m_StepContactCount > 0) {
      // The newest contact point carried back to the start of the step.
      Vec3& p = m_StepContacts[m_StepContactCount - 1].point;
      Vec3 axis = Unit(m_SpinAxis);
      if (!Vec3IsZero(axis) && m_SpinRate != 0) {
        Matrix4 q, m;
        MatrixRotationAxis(q, axis, -m_SpinRate * dt);
        MatrixRotateAbout(m, q, c.pivot);
        Vec3TransformCoord(p, p, m);
      }
      p -= m_Velocity * dt;
    }
    m_Velocity = savedVelocity;
    m_SpinAxis = savedAxis;
    m_SpinRate = savedRate;
    contact = true;
    if (m_TouchingCount > 0) {
      TouchingContact aside[kMaxTouching];
      int asideCount = 0;
      for (int i = 0; i < m_TouchingCount; ++i) {
        bool listed = false;
        for (int k = 0; k < m_StepContactCount; ++k) listed |= m_StepContacts[k].id == m_Touching[i].id;
        if (!listed) aside[asideCount++] = m_Touching[i];
      }
      m_TouchingCount = 0;
      Respond(*this, true);
      if (m_PhysicsActive && asideCount > 0) {
        for (int i = 0; i < asideCount && m_StepContactCount < kMaxStepContacts; ++i) {
          StepContact& s = m_StepContacts[m_StepContactCount++];
          s.id = aside[i].id;
          s.point = aside[i].point;
          s.dynamic = 0;
          s.triangle = aside[i].triangle;
          s.normal = NormalOf(aside[i].triangle);
        }
        m_TouchingCount = 0;
        Respond(*this, false);
      }
    } else {
      Respond(*this, !(m_Model && IsActorModel(m_Model)));
    }
    if (!m_PhysicsActive) return false;
  }
  return false;
}

void WorldObject::StartFalling() {
  m_PhysicsActive = 1;
  if (!m_Collides || !g_level) return;
  Vec3 moved;
  Vec3 normal;
  int pushes = 0;
  while (const CollideTri* tri = g_level->FirstHit(m_Box)) {
    if (pushes == kMaxFreeingPushes) {
      // Wedged between facing triangles: stay put.
      static bool logged = false;
      if (!logged) {
        logged = true;
        LogMessage(4, "World object \"%s\" is wedged in the level; left where it was", ModelName());
      }
      m_Box.centre -= moved;
      m_Box.startCentre -= moved;
      m_Box.endCentre -= moved;
      return;
    }
    normal = Unit(g_level->Facts(tri).normal);
    if (Vec3IsZero(normal)) normal = {0, 1, 0};
    Vec3 step = normal * 0.05f;
    m_Box.centre += step;
    m_Box.startCentre += step;
    m_Box.endCentre += step;
    moved += step;
    ++pushes;
  }
  if (pushes == 0) return;
  m_Box.centre -= moved;
  Translate(moved, moved, moved);
  m_Velocity = normal * Len(m_Velocity);
}

void SettleObject(WorldObject* object) {
  if (!object) return;
  int steps = 0;
  for (; object->m_PhysicsActive && steps < 100; ++steps) object->PhysicsStep(0.1f);
  // Still turning where it rests after 10 s: a body tipping over an edge
  // turns past its balance and back at every long step and would never rest.
  // It rests there.
  if (object->m_PhysicsActive && object->m_TouchingCount > 0 && Len(object->m_Velocity) < 0.01f) object->Stop(false);
  for (steps = 0; object->m_PhysicsActive && steps < 500; ++steps) object->PhysicsStep(0.1f);
}

bool StopWhenSlow(WorldObject* object) {
  if (Len(object->m_Velocity) <= 0.1f) object->Stop(false);
  return true;
}
