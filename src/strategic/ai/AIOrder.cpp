#include "strategic/ai/AIOrder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/LocalStrings.h"

#include "quest/QuestEvents.h"
#include "quest/QuestState.h"
#include "strategic/StratSquad.h"
#include "strategic/StrategicWorld.h"
#include "strategic/ai/AIManager.h"
#include "strategic/ai/AISide.h"
#include "strategic/ai/AISquad.h"
#include "strategic/ai/SquadLinks.h"
#include "ui/MessageBox.h"

namespace {

float OrderDist(Point2 a, Point2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

// A squad arriving in the loaded level walks into it as a patrol (once: a
// squad already in the level stays as it is). True when the level is its
// sector, whether or not it was let in.
bool EnterIfPlayerIsThere(AISquad& s) {
  if (s.sector < 0 || s.sector != CurrentSector()) return false;
  if (!FindSquadLink(s.SideId(), s.ID)) s.EnterPlayerSector(true, false, false);
  return true;
}

// The side's first live squad standing in the sector (null: none).
AISquad* FirstSquadIn(const AISide* owner, int sector) {
  if (owner)
    for (const auto& q : owner->squads)
      if (!q->destroyed && q->sector == sector) return q.get();
  return nullptr;
}

// A computer squad reached a player's squad (through its shadow): on the
// road, in a battle location, once the war is on or after the player struck
// first, the squad gets the attack's message, stops, and an encounter starts
// where it stands. Not again while the encounter this squad started with it
// stands. True when one started.
bool AttackPlayerSquad(AISquad& attacker, const AISquad& shadow) {
  StratSquad* player = FindSquadById(shadow.playerSquad);
  if (!player || player->aiCode != shadow.Code() || InSquadEncounter(attacker.Code(), player->ID)) return false;
  const StrategicWorld* w = TheStrategicWorld();
  const SectorInfo* at = w ? w->FindSectorAt(shadow.pos.x, shadow.pos.y, -1) : nullptr;
  if (at && !at->RandomLocation && !TheQuestFlags().WarStarted && !attacker.AttackedByPlayer) return false;
  AskStrategic(GetLocalString(502, "The squad was attacked!"), mbOk);
  player->ClearWayPoints(true);
  const int sector = player->StartEncounter(at ? at->index : -1, 1);
  attacker.sector = sector;
  if (sector >= 0) SquadEncounters().push_back({attacker.Code(), player->ID, sector});
  return true;
}

class AmbushOrder final : public AIOrder {
 public:
  using AIOrder::AIOrder;
  const char* GetName() const override { return "Ambush"; }
  // An ambush laid where the player is springs at once.
  void OnArrived(AISquad& s) override {
    s.sector = targetSector;
    EnterIfPlayerIsThere(s);
  }
  void OnJoined(AISquad& s) override {
    AIOrder::OnJoined(s);
    s.ambushBonus = 3.0f;
  }
};

class AttackOrder final : public AIOrder {
 public:
  using AIOrder::AIOrder;
  const char* GetName() const override { return "AttackLocation"; }
  float Score(const AISquad& s) const override { return side->OwnsSector(targetSector) ? 0 : AIOrder::Score(s); }
  bool IsValid(const AISquad& s) const override { return AIOrder::IsValid(s) && !side->OwnsSector(targetSector); }
  void OnArrived(AISquad&) override {
    side->CreateOrder(7, targetSector, 0, 0);
    finished = true;
  }
};

class DefendOrder final : public AIOrder {
 public:
  DefendOrder(int type, int target, AISide* owner, float op, float ou) : AIOrder(type, target, owner, op, ou) {
    // How many it wants follows how hard the place is to hold.
    const SectorInfo* s = TargetSector();
    const float f = s ? s->DefenceFactor : 0;
    MinMercs = int(f);
    MaxMercs = int(3 * f);
    initialPriority = Priority(0);
  }
  const char* GetName() const override { return "Defend"; }
  void OnJoined(AISquad& s) override {
    AIOrder::OnJoined(s);
    s.ambushBonus = 2.0f;
  }
  void OnArrived(AISquad& s) override;
};

class PatrolOrder final : public AIOrder {
 public:
  using AIOrder::AIOrder;
  const char* GetName() const override { return "Patrol"; }
  float Priority(int n) const override { return BasePriority(n) * patrolProgress / 3.0f; }
  float Score(const AISquad& s) const override { return Distance(s) >= 60.0f ? AIOrder::Score(s) : 0; }
  void AddProgress(float dt) override { patrolProgress = std::min(3.0f, patrolProgress + dt); }
  float KindState() const override { return patrolProgress; }
  void SetKindState(float v) override { patrolProgress = std::clamp(v, 0.0f, 3.0f); }
  void OnArrived(AISquad& s) override {
    s.sector = targetSector;
    patrolProgress = 0;
    s.SetOrder(nullptr);
  }
  float patrolProgress = 0;
};

class RestOrder final : public AIOrder {
 public:
  using AIOrder::AIOrder;
  const char* GetName() const override { return "Rest"; }
  float Score(const AISquad& s) const override {
    return s.fatigue >= 150.0f || s.woundTimer > 0 ? AIOrder::Score(s) : 0;
  }
  void AddProgress(float) override {}
  void OnArrived(AISquad& s) override {
    s.state = sqResting;
    s.sector = targetSector;
  }
};

// Chase and Retreat: progress runs while the target lives; an order whose
// target is gone is over, and so is one nobody follows once no contact
// renews it (else each contact would make it anew and re-plan the side).
void SquadTargetProgress(AIOrder& o, float dt) {
  const AISquad* t = o.TargetSquad();
  if (t && !t->destroyed) o.progress += dt;
  if (!t || t->destroyed || (o.assigned <= 0 && !o.renewed)) o.finished = true;
  o.renewed = false;
}

class ChaseOrder final : public AIOrder {
 public:
  using AIOrder::AIOrder;
  const char* GetName() const override { return "Chase"; }
  float Score(const AISquad& s) const override {
    const AISquad* t = TargetSquad();
    return t && s.morale > 0 && SquadRelation(s, *t) == 1 ? AIOrder::Score(s) : 0;
  }
  bool IsValid(const AISquad& s) const override {
    return AIOrder::IsValid(s) && progress <= 3.0f && s.morale > 0 && Distance(s) <= 2 * Urgency;
  }
  void AddProgress(float dt) override { SquadTargetProgress(*this, dt); }
  void OnJoined(AISquad& s) override {
    AIOrder::OnJoined(s);
    progress = 0;
  }
  void OnArrived(AISquad& s) override;
};

class RetreatOrder final : public AIOrder {
 public:
  using AIOrder::AIOrder;
  const char* GetName() const override { return "Retreat"; }
  float Score(const AISquad& s) const override { return s.morale > 0 ? 0 : AIOrder::Score(s); }
  bool IsValid(const AISquad& s) const override {
    const AISquad* t = TargetSquad();
    return AIOrder::IsValid(s) && s.morale <= 0 && t && SquadRelation(s, *t) == 1;
  }
  void AddProgress(float dt) override { SquadTargetProgress(*this, dt); }
  Point2 GetTarget() const override {
    const StrategicWorld* w = TheStrategicWorld();
    const SectorInfo* base = w ? w->Sector(side->BaseID) : nullptr;
    return base ? Point2{base->x, base->z} : Point2{0, 0};
  }
  // How far the squad has got from the one it flees.
  float Distance(const AISquad& s) const override {
    const AISquad* t = TargetSquad();
    return t ? OrderDist(s.pos, t->pos) : 0;
  }
};

void DefendOrder::OnArrived(AISquad& s) {
  s.sector = targetSector;
  // Where the player stands the fight is his to see, not settled off-screen.
  if (EnterIfPlayerIsThere(s)) return;
  SectorInfo* sec = TargetSector();
  if (!sec || side->OwnsSector(targetSector)) return;
  const AISide* owner = SideInSlot(sec->OwnerSideId);
  if (AISquad* holder = FirstSquadIn(owner, targetSector)) {
    if (owner->ID != 0) {
      side->CreateOrder(otChase, holder->Code(), 0, 0);
      side->CreateOrder(otRetreat, holder->Code(), 0, 0);
    } else {
      s.SetOrder(side->CreateOrder(otPatrol, targetSector, 0, 20.0f));
    }
    return;
  }
  // Nobody takes a sector from under a player's squad standing in it: an
  // enemy falls on the squad when it may, anyone else keeps watch about the
  // sector as at a sector the player holds.
  if (AISquad* player = FirstSquadIn(SideInSlot(0), targetSector)) {
    if (SquadRelation(s, *player) == 1 && AttackPlayerSquad(s, *player)) {
      s.state = sqCombat;
      player->state = sqCombat;
    } else {
      s.SetOrder(side->CreateOrder(otPatrol, targetSector, 0, 20.0f));
    }
    return;
  }
  sec->OwnerSideId = side->ID;
  const int code = GetSideCode(side);
  char text[256];
  std::snprintf(text, sizeof text, "Sector %s captured by %d", sec->Name.c_str(), code);
  RaiseQuestEvent(text);
  std::snprintf(text, sizeof text, "SECTOR %s SECURED BY %i", sec->Name.c_str(), code);
  RaiseQuestEvent(text);
}

void ChaseOrder::OnArrived(AISquad& s) {
  AISquad* t = TargetSquad();
  s.SetOrder(nullptr);
  if (!t) return;
  t->SetOrder(nullptr);
  if (t->shadow) {
    AttackPlayerSquad(s, *t);
  } else {
    // Taking the order left the chaser's sector; it stands now where its
    // quarry does. Two computer squads meeting in the player's level fight
    // in it.
    if (s.sector < 0) s.sector = t->sector;
    EnterIfPlayerIsThere(s);
  }
  s.state = sqCombat;
  t->state = sqCombat;
}

}  // namespace

AIOrder::AIOrder(int type_, int target, AISide* owner, float outerPriority, float outerUrgency)
    : type(type_), side(owner), OuterPriority(outerPriority), OuterUrgency(outerUrgency) {
  if (TargetsSquad())
    targetCode = target;
  else
    targetSector = target;
  const OrderCoef& c = OrderCoefs()[std::size_t(type)];
  MaxPriority = c.MaxPriority;
  Urgency = UrgencyCopy = c.Urgency;
  MinMercs = int(c.MinMercs);
  MaxMercs = int(c.MaxMercs);
  MinChangeTime = c.MinChangeTime;
  switch (type) {
    case 1:
      fatigueRate = 0.7f, routeFactor = 0.5f;
      break;
    case 2:
      fatigueRate = 2.0f, routeFactor = 0.2f;
      break;
    case 3:
      fatigueRate = 2.0f, routeFactor = 0.2f;
      break;
    case 4:
      fatigueRate = 1.0f, routeFactor = 0.7f;
      break;
    case 6:
      fatigueRate = 1.0f, routeFactor = 0.7f;
      break;
    case 7:
      fatigueRate = 0.0f, routeFactor = 0.7f;
      break;
    case 8:
      fatigueRate = -1.0f, routeFactor = 0.8f;
      break;
    default:
      break;
  }
  initialPriority = BasePriority(0);
}

float AIOrder::BasePriority(int n) const {
  if (finished) return -1;
  if (n < MinMercs || n >= MaxMercs) return 0;
  const int mid = (MinMercs + MaxMercs) / 2;
  const int m = n >= mid ? n : MinMercs + mid - n;
  return MaxPriority * float(m - MaxMercs) / float(MinMercs - MaxMercs);
}

float AIOrder::Priority(int n) const { return BasePriority(n); }

float AIOrder::BaseScore(const AISquad& s) const {
  if (finished) return -1;
  const AIOrder* p = s.order;
  if (p && s.timeOnOrder < p->MinChangeTime && MaxPriority < p->MaxPriority) return -1;
  float gain = Priority(assigned + s.strength) - Priority(assigned);
  if (p) gain -= p->Priority(p->assigned) - p->Priority(p->assigned - s.strength);
  const float d = Distance(s);
  const float u = Urgency;
  if (d > u) return 0;
  // Without urgency the worth does not fade with distance (no 1/0).
  const float k = u > 0 && u < 500 ? 1.0f / u : 0.0f;
  return ((u - d) * k + 1) * gain * float(s.strength);
}

float AIOrder::Score(const AISquad& s) const { return BaseScore(s); }

bool AIOrder::IsValid(const AISquad&) const { return !finished; }

void AIOrder::AddProgress(float dt) { progress += dt; }

void AIOrder::OnArrived(AISquad&) {}

void AIOrder::OnJoined(AISquad& s) {
  if (std::find(joined.begin(), joined.end(), s.ID) == joined.end()) joined.push_back(s.ID);
  assigned += s.strength;
}

void AIOrder::OnLeft(AISquad& s) {
  std::erase(joined, s.ID);
  assigned -= s.strength;
}

SectorInfo* AIOrder::TargetSector() const {
  const StrategicWorld* w = TheStrategicWorld();
  return w ? w->Sector(targetSector) : nullptr;
}

AISquad* AIOrder::TargetSquad() const { return TargetsSquad() ? FindAISquad(targetCode) : nullptr; }

Point2 AIOrder::GetTarget() const {
  if (TargetsSquad()) {
    const AISquad* t = TargetSquad();
    return t ? t->pos : Point2{0, 0};
  }
  const SectorInfo* s = TargetSector();
  return s ? Point2{s->x, s->z} : Point2{0, 0};
}

float AIOrder::Distance(const AISquad& s) const { return OrderDist(s.pos, GetTarget()); }

void AIOrder::OnMercLost() {
  --assigned;
  if (!quest) return;
  if (--questLosses > 0) return;
  finished = true;
  RaiseQuestEvent(("Order cancelled " + questText).c_str());
}

std::unique_ptr<AIOrder> MakeAIOrder(int type, int target, AISide* side, float outerPriority, float outerUrgency) {
  switch (type) {
    case 1:
      return std::make_unique<AmbushOrder>(type, target, side, outerPriority, outerUrgency);
    case 2:
      return std::make_unique<ChaseOrder>(type, target, side, outerPriority, outerUrgency);
    case 3:
      return std::make_unique<RetreatOrder>(type, target, side, outerPriority, outerUrgency);
    case 4:
      return std::make_unique<PatrolOrder>(type, target, side, outerPriority, outerUrgency);
    case 6:
      return std::make_unique<AttackOrder>(type, target, side, outerPriority, outerUrgency);
    case 7:
      return std::make_unique<DefendOrder>(type, target, side, outerPriority, outerUrgency);
    case 8:
      return std::make_unique<RestOrder>(type, target, side, outerPriority, outerUrgency);
    default:
      return nullptr;
  }
}
