/*
 * Takes a strategic squad through resting, combat and normal marching, one Tick at a time. Tick
 * checks the order, refreshes the route when the goal is near, and then either rests or moves,
 * looks round and fights. SetOrder tells the old and the new order, clears the arrival and plans
 * the route that Move follows. A squad with no strength left is only flagged destroyed here, so
 * pointers to it hold until the side's clean-up.
 */
#include "strategic/ai/AISquad.h"

#include <algorithm>
#include <cmath>

#include "strategic/ai/AIManager.h"
#include "strategic/ai/AIOrder.h"
#include "strategic/ai/AISide.h"

namespace {

float SquadDist(Point2 a, Point2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The unit vector toward `to`; a zero vector when the points coincide.
Point2 UnitToward(Point2 from, Point2 to) {
  const float d = SquadDist(from, to);
  if (!(d > 0)) return {0, 0};
  return {(to.x - from.x) / d, (to.y - from.y) / d};
}

}  // namespace

AISquad::AISquad(AISide* owner, float x, float z, int strength_)
    : strength(strength_),
      maxStrength(strength_),
      pos{x, z},
      target{x, z},
      morale(float(strength_)),
      smoothed(float(strength_)),
      side(owner) {}

AISquad::~AISquad() = default;

int AISquad::SideId() const { return side ? side->ID : 0; }

int AISquad::Code() const { return SideId() * AISide::kSquadIdSpace + ID; }

void AISquad::Tick(float dt) {
  if (shadow) {
    SquadSightPass(*this);
    return;
  }
  if (order && std::find(order->joined.begin(), order->joined.end(), ID) == order->joined.end())
    order->joined.push_back(ID);
  if (strength <= 0) destroyed = true;
  if (destroyed) return;
  if (sector >= 0 && seenBy[0]) {
    const StrategicWorld* w = TheStrategicWorld();
    if (SectorInfo* s = w ? w->Sector(sector) : nullptr) s->seenPresence[SideId() & 3] = 1;
  }
  if (order && state == sqNormal) {
    if (order->finished) {
      SetOrder(nullptr);
    } else if (!order->IsValid(*this) && timeOnOrder > order->MinChangeTime) {
      SetOrder(nullptr);
    } else {
      // Within 15 of the goal the route is planned anew each tick, so a moving target is followed;
      // farther off, the route from SetOrder stands.
      if (order->Distance(*this) < 15.0f) PlanRoute(order);
      if (!wayPoints.empty()) target = {wayPoints.front().x, wayPoints.front().z};
      timeOnOrder += dt;
    }
  }
  if (!order || order->type != 1) ambushBonus = std::max(0.0f, ambushBonus - dt);
  if (state == sqResting) {
    Rest(dt);
    return;
  }
  Move(dt);
  smoothed = 0.05f * float(strength) + 0.95f * smoothed;
  // The sight pass changes morale starting from the smoothed strength, and only 5% of the result
  // is taken over. With an old morale of 12.7, cut to 12, and 8 after the pass, the new one is
  // 11.8. The counters are cleared first so that Combat weighs this tick's meetings alone.
  const float m0 = std::trunc(morale);
  morale = smoothed;
  hostileMet = friendlyMet = 0;
  SquadSightPass(*this);
  morale = 0.95f * m0 + 0.05f * morale;
  if (state == sqCombat) Combat(dt);
}

void AISquad::Move(float dt) {
  const StrategicWorld* w = TheStrategicWorld();
  velocity = {0, 0};
  if (order && state == sqNormal && !wayPoints.empty()) {
    const float pass = w ? float(w->PassabilityAt(pos.x, pos.y)) : 0.0f;
    // Passability below 10 counts as 10, which keeps a pace of at least 1 before tiredness; 50
    // gives a pace of 5.
    const float f = std::max(10.0f, pass) * 0.1f;
    const Point2 dir = UnitToward(pos, {wayPoints.front().x, wayPoints.front().z});
    velocity = {f * dir.x, f * dir.y};
  }
  const float scale = fatigue >= 150.0f ? 0.3f : SidesRandomFloat() * 0.033333335f + (1.0f - fatigue * 0.7f / 150.0f);
  velocity = {velocity.x * scale, velocity.y * scale};
  const float speed = std::hypot(velocity.x, velocity.y);
  if (speed > 20.0f) velocity = {velocity.x * 20.0f / speed, velocity.y * 20.0f / speed};
  pos.x = std::clamp(pos.x + dt * velocity.x, 10.0f, 1000.0f);
  pos.y = std::clamp(pos.y + dt * velocity.y, 10.0f, 1000.0f);
  if (!wayPoints.empty() && SquadDist(pos, {wayPoints.front().x, wayPoints.front().z}) < 2.0f) {
    wayPoints.erase(wayPoints.begin());
    if (!wayPoints.empty()) target = {wayPoints.front().x, wayPoints.front().z};
  }
  if (wayPoints.empty()) velocity = {0, 0};
  if (order) fatigue += dt * order->fatigueRate;
  if (!arrived && order && state == sqNormal && wayPoints.empty()) {
    const Point2 goal = order->GetTarget();
    if (SquadDist(pos, goal) < 3.0f) {
      pos = goal;
      AIOrder* reached = order;
      reached->OnArrived(*this);
      velocity = {0, 0};
      arrived = true;
    }
  }
}

void AISquad::Combat(float dt) {
  const int own = int((ambushBonus + attackFactor) * float(strength) + float(friendlyMet));
  friendlyMet = own;
  if (hostileMet < 1) {
    state = sqNormal;
    smoothed += float(strength) * 0.5f;
    SetOrder(nullptr);
    return;
  }
  fatigue += dt * 3.0f;
  // m is the enemy's share of the power met: 10 own against 10 hostile gives 0.5, and a draw below
  // 0.65 then adds to the wounds. Past 0.66, about two to one against, losing a man also breaks
  // off the fight.
  const float m = 1.0f - float(own) / float(own + hostileMet);
  if (SidesRandomFloat() < m * 0.7f + 0.3f) woundTimer += float(hostileMet) * 2.0f * dt * 0.33333334f;
  if (woundTimer > 4.0f) {
    LoseMerc();
    woundTimer -= 2.0f;
    smoothed -= m + 1.0f;
    if (m > 0.66f) {
      state = sqNormal;
      smoothed = float(strength) / 2.0f;
      SetOrder(nullptr);
      if (side) side->squadsChanged = true;
    }
  }
}

// Takes on at most one recruit per tick, paid from the side's money, and raises the order's count
// with it. The rest ends only when fatigue and wounds have both run down to 0.
void AISquad::Rest(float dt) {
  if (strength < maxStrength && side && side->Money > side->unitCost) {
    side->Money -= side->unitCost;
    if (order) ++order->assigned;
    ++strength;
  }
  if (fatigue > 0) fatigue -= dt * 3.0f;
  if (woundTimer > 0) woundTimer -= dt;
  if (fatigue <= 0 && woundTimer <= 0) {
    fatigue = woundTimer = 0;
    state = sqNormal;
    SetOrder(nullptr);
    if (side) side->squadsChanged = true;
  }
}

void AISquad::SetOrder(AIOrder* next) {
  arrived = false;
  if (order) order->OnLeft(*this);
  if (next) sector = -1;
  order = next;
  if (next) next->OnJoined(*this);
  timeOnOrder = 0;
  if (next) {
    PlanRoute(next);
    target = wayPoints.empty() ? pos : Point2{wayPoints.front().x, wayPoints.front().z};
  } else {
    target = pos;
    wayPoints.clear();
  }
}

// Within 1 of the goal the route stays empty, and Move reports an arrival only on an empty route.
// Beyond 20 the map route comes first; in between, the squad walks straight to the goal, which is
// the last point either way.
void AISquad::PlanRoute(AIOrder* o) {
  wayPoints.clear();
  if (!o) return;
  const float d = o->Distance(*this);
  if (d < 1.0f) return;
  const Point2 goal = o->GetTarget();
  if (d > 20.0f)
    if (StrategicWorld* w = TheStrategicWorld())
      wayPoints = w->FindMapRoute(1.0f - o->routeFactor, pos.x, pos.y, goal.x, goal.y);
  wayPoints.push_back({goal.x, goal.y, false});
}

// The shadows must be in combat too, because OnContact counts strengths only when both squads are.
void AISquad::MarkAttacked() {
  state = sqCombat;
  AttackedByPlayer = true;
  if (AISide* player = SideInSlot(0))
    for (const auto& q : player->squads)
      if (q->shadow) q->state = sqCombat;
}

void AISquad::LoseMerc() {
  --strength;
  if (order) order->OnMercLost();
  if (strength <= 0) destroyed = true;
}
