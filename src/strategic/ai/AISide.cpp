/*
 * Runs one side of the strategic campaign, from the text file that sets its money, sectors and
 * first orders to the squads and orders it owns. In Step, income and upkeep change the money,
 * money becomes squads, the squads tick, and Distribute gives them orders by score. Contacts
 * between squads come back through OnContact, which adds chases and retreats and shifts morale.
 * CheckOrders only marks and detaches, and Cleanup does the deleting. Squads point at their orders
 * without owning them, so an order must lose its squads before it goes.
 */
#include "strategic/ai/AISide.h"

#include <cmath>
#include <utility>

#include "Monster/actors/ActorDefs.h"
#include "core/Log.h"
#include "core/TextReader.h"
#include "quest/QuestEvents.h"
#include "strategic/StrategicWorld.h"
#include "strategic/ai/AIManager.h"

namespace {

// The sector of that Name, -1 (logged) when the world has none.
int SideFileSector(const std::string& name, const std::string& what, const TextReader& r) {
  const StrategicWorld* w = TheStrategicWorld();
  const SectorInfo* s = w ? w->FindSectorByName(name) : nullptr;
  if (!s) LogMessage(5, "%s: %s \"%s\" names no sector", r.Path().c_str(), what.c_str(), name.c_str());
  return s ? s->index : -1;
}

}  // namespace

void DefineOrderTypeNames(TextReader& r) {
  static const char* const kNames[] = {"Ambush", "Chase", "Retreat", "Patrol", "Assist", "Attack", "Defend", "Rest"};
  for (int i = 0; i < 8; ++i) r.DefineInt(kNames[i], i + 1);
}

bool IsSectorOrderType(int type) {
  return type == otAmbush || type == otPatrol || type == otAttack || type == otDefend || type == otRest;
}

AISide::AISide(int id, std::string name) : Name(std::move(name)), ID(id) {}

bool AISide::ReadFile(TextReader& r) {
  DefineOrderTypeNames(r);
  if (r.IsKeyword("Money", true)) Money = float(r.ReadInt());
  if (r.IsKeyword("ProductionCenterName", true))
    ProductionCenterID = SideFileSector(r.ReadQuoted(), "production centre", r);
  if (r.IsKeyword("BaseName", true)) BaseID = SideFileSector(r.ReadQuoted(), "base", r);
  float priority = 0, urgency = 0;  // an absent value keeps the order before's
  while (r.IsKeyword("ORDER", true)) {
    SideFileOrder o;
    if (!r.IsKeyword("Type", true)) break;
    o.type = r.ReadInt();
    if (!r.IsKeyword("Target", true)) break;
    const std::string target = r.ReadQuoted();
    if (r.IsKeyword("OuterPriority", true)) priority = r.ReadFloat();
    if (r.IsKeyword("OuterUrgency", true)) urgency = r.ReadFloat();
    if (r.Failed() || !std::isfinite(priority) || !std::isfinite(urgency)) break;
    o.outerPriority = priority, o.outerUrgency = urgency;
    if (!IsSectorOrderType(o.type)) {
      LogMessage(5, "%s: an order of type %d has no sector target; skipped", r.Path().c_str(), o.type);
      continue;
    }
    o.sector = SideFileSector(target, "the target of an order", r);
    if (o.sector < 0) continue;
    fileOrders.push_back(o);
    // CreateOrder puts a new order at the front, so the list runs opposite to the file. A repeated
    // type and target gives back the first order with its first figures, while fileOrders keeps
    // both entries.
    CreateOrder(o.type, o.sector, o.outerPriority, o.outerUrgency);
  }
  if (!std::isfinite(Money)) Money = 0;
  if (r.Failed() || !r.IsKeyword("END", true)) {
    LogMessage(5, "%s: side \"%s\" is damaged before END; read as far as it goes", r.Path().c_str(), Name.c_str());
    return false;
  }
  return true;
}

bool AISide::LoadFile(const std::string& path) {
  if (!IsSafeDataName(path.c_str(), "Side file")) return false;
  TextReader r(path, true);
  if (r.Failed()) {
    LogMessage(5, "Side \"%s\": %s cannot be read; no money, no centre, no orders", Name.c_str(), path.c_str());
    return false;
  }
  return ReadFile(r);
}

// ---- the side's step ----

int AISide::QuestSide() const { return SlotQuestSide(ID); }

bool AISide::OwnsSector(int index) const {
  const StrategicWorld* w = TheStrategicWorld();
  const SectorInfo* s = w ? w->Sector(index) : nullptr;
  return s && s->OwnerSideId == ID;
}

AISquad* AISide::AddSquad(float x, float z, int strength) {
  int id = -1;
  // The search starts at LastSquadID and goes once round the space; after 999 the next try is 0.
  // An ID of 1000 on side 1 would give the code 2000, which is squad 0 of side 2.
  for (int tries = 0; tries < kSquadIdSpace && id < 0; ++tries) {
    const int next = (LastSquadID + tries) % kSquadIdSpace;
    if (!FindSquadById(next)) id = next;
  }
  if (id < 0) return nullptr;
  LastSquadID = (id + 1) % kSquadIdSpace;
  auto squad = std::make_unique<AISquad>(this, x, z, strength);
  squad->ID = id;
  AISquad* made = squad.get();
  squads.insert(squads.begin(), std::move(squad));
  squadsChanged = true;
  return made;
}

AISquad* AISide::FindSquadById(int id) const {
  for (const auto& q : squads)
    if (q->ID == id) return q.get();
  return nullptr;
}

AIOrder* AISide::CreateOrder(int type, int target, float outerPriority, float outerUrgency) {
  // An unfinished order of the same type and target is handed back as it is, and the priority and
  // urgency passed in are then ignored. A finished one does not count, so a new order can stand
  // beside it until Cleanup.
  for (const auto& o : orders)
    if (o->type == type && o->Target() == target && !o->finished) {
      // A contact renewing its standing Chase or Retreat changes no plan.
      if (o->TargetsSquad())
        o->renewed = true;
      else
        ordersChanged = true;
      return o.get();
    }
  // Assist passes neither test and so yields null. Chase and Retreat take a squad code, which is
  // not looked up here; CheckOrders finishes them when it names no standing squad.
  if (!IsSectorOrderType(type) && type != otChase && type != otRetreat) return nullptr;
  if (IsSectorOrderType(type)) {
    const StrategicWorld* w = TheStrategicWorld();
    if (!w || !w->Sector(target)) {
      LogMessage(5, "Side \"%s\": an order of type %d on sector %d, which does not exist; not made", Name.c_str(), type,
                 target);
      return nullptr;
    }
  }
  std::unique_ptr<AIOrder> made = MakeAIOrder(type, target, this, outerPriority, outerUrgency);
  AIOrder* o = made.get();
  o->renewed = true;
  orders.insert(orders.begin(), std::move(made));
  ordersChanged = true;
  return o;
}

AIOrder* AISide::CreateQuestOrder(int type, int target, float outerPriority, float urgency, const std::string& text) {
  // The outer urgency goes in as 0, and the quest's figure is written to the order's own Urgency
  // below. A standing order that CreateOrder finds becomes the quest's: its losses restart at 0,
  // but its outer priority stays.
  AIOrder* o = CreateOrder(type, target, outerPriority, 0);
  if (!o) return nullptr;
  o->quest = true;
  o->questLosses = 0;
  o->questText = text;
  o->Urgency = urgency;
  return o;
}

void AISide::PickProductionCenter() {
  ProductionCenterID = -1;
  const StrategicWorld* w = TheStrategicWorld();
  if (ID == 0 || !w) return;
  std::vector<int> owned;
  for (int i = 0; i < kSectorSlots; ++i)
    if (OwnsSector(i)) owned.push_back(i);
  if (!owned.empty()) ProductionCenterID = owned[std::size_t(SidesRandomInt(int(owned.size())))];
}

void AISide::Step(float dt) {
  const StrategicWorld* w = TheStrategicWorld();
  for (int i = 0; w && i < kSectorSlots; ++i)
    if (OwnsSector(i)) Money += float(w->Sector(i)->Income) * dt;
  // Upkeep is per squad, whatever its strength: four squads over a dt of 0.5 cost 0.6. Money may
  // fall below zero, which stops recruiting until income makes it good.
  for (const auto& q : squads)
    if (!q->destroyed) Money -= 0.3f * dt;
  if (ProductionCenterID < 0 || !OwnsSector(ProductionCenterID)) PickProductionCenter();
  // The player's side recruits in the levels, not here, even at a centre
  // its file names in a sector it holds.
  const SectorInfo* centre = w && ID != 0 ? w->Sector(ProductionCenterID) : nullptr;
  if (centre) {
    // A size of 6 to 11 costs 36 to 66 at a unitCost of 6. With 40 in hand and 8 drawn, 48 is too
    // dear, so the 8 stays in nextSquadSize for later steps. When AddSquad finds no free ID,
    // nothing is paid.
    while (Money > unitCost) {
      if (nextSquadSize < 0) nextSquadSize = 6 + SidesRandomInt(6);
      // Too dear yet: the size drawn waits for the money.
      if (float(nextSquadSize) * unitCost > Money) break;
      if (!AddSquad(centre->x, centre->z, nextSquadSize)) break;
      Money -= float(nextSquadSize) * unitCost;
      nextSquadSize = -1;
    }
  }
  LastMapUpdate += dt;
  if (LastMapUpdate > 3.0f) LastMapUpdate = 0;
  for (std::size_t i = 0; i < squads.size(); ++i)
    if (!squads[i]->destroyed) squads[i]->Tick(dt);
  NotDistributedFor += dt;
  // The squads tick first, so one freed by a finished rest or a lost fight can get an order in
  // this same step instead of waiting for the timer.
  if (NotDistributedFor > 0.3f || squadsChanged || ordersChanged) {
    Distribute();
    squadsChanged = ordersChanged = false;
  }
  for (std::size_t i = 0; i < orders.size(); ++i)
    if (!orders[i]->finished) orders[i]->AddProgress(dt);
}

void AISide::Distribute() {
  for (std::size_t i = 0; i < orders.size(); ++i)
    if (!orders[i]->finished) AssignBestSquad(orders[i].get());
  NotDistributedFor = 0;
}

// Only a score above 0 counts, and on a tie the newest squad wins. A squad following another order
// may be taken from it, so a later order in the list can win a squad that an earlier one has just
// received.
bool AISide::AssignBestSquad(AIOrder* order) {
  AISquad* best = nullptr;
  float bestScore = 0;
  for (const auto& q : squads) {
    // A shadow goes where its player squad goes.
    if (q->destroyed || q->shadow || q->state != sqNormal || q->order == order) continue;
    const float score = order->Score(*q);
    if (score > bestScore) best = q.get(), bestScore = score;
  }
  if (best) best->SetOrder(order);
  return best != nullptr;
}

// Marks first and detaches second, so squads drop a chase that ended in this same call. The order
// still exists when SetOrder tells it that the squad has left.
void AISide::CheckOrders() {
  for (const auto& o : orders)
    if (o->TargetsSquad()) {
      const AISquad* t = o->TargetSquad();
      if (!t || t->destroyed) o->finished = true;
    }
  for (const auto& q : squads)
    if (q->order && q->order->finished) q->SetOrder(nullptr);
}

void AISide::Cleanup() {
  for (auto it = squads.begin(); it != squads.end();) {
    AISquad& q = **it;
    // A shadow lives as long as its player squad, members or not.
    const bool gone = q.destroyed || (!q.shadow && q.strength <= 0);
    if (!gone) {
      ++it;
      continue;
    }
    if (q.order) q.order->OnLeft(q);
    it = squads.erase(it);
  }
  for (auto it = orders.begin(); it != orders.end();) {
    AIOrder* o = it->get();
    if (!o->finished) {
      ++it;
      continue;
    }
    // These squads hold plain pointers to the order; each must let go before the erase below frees
    // it.
    for (const auto& q : squads)
      if (q->order == o) q->SetOrder(nullptr);
    if (o->quest) RaiseQuestEvent(("Order canceled " + o->questText).c_str());
    it = orders.erase(it);
  }
}

void AISide::OnContact(AISquad& seen, AISquad& viewer, float d) {
  if (&seen == &viewer) return;
  // The nearer the sighting, the greater its weight: with an urgency of 10, a squad at distance 30
  // counts for a quarter, so 8 men at factor 1 with no ambush bonus shift morale by 2.
  const float u = OrderCoefs()[otChase].Urgency;
  // Nothing to weigh at no urgency and no distance (no 0/0 morale).
  const float influence = u + d > 0 ? u / (u + d) * (seen.ambushBonus + seen.attackFactor) : 0.0f;
  const int r = SquadRelation(viewer, seen);
  if (r == 1) {
    const AIOrder* o = viewer.order;
    const bool attackingThere = o && o->type == otAttack && seen.sector >= 0 && o->targetSector == seen.sector;
    if (!attackingThere) {
      CreateOrder(otChase, seen.Code(), 0, 0);
      CreateOrder(otRetreat, seen.Code(), 0, 0);
    }
    viewer.morale -= influence * float(seen.strength);
  } else if (r == 0 && viewer.order && seen.order && viewer.order->TargetsSquad() == seen.order->TargetsSquad() &&
             viewer.order->Target() == seen.order->Target()) {
    viewer.morale += influence * float(seen.strength);
  }
  if (viewer.state == sqCombat && seen.state == sqCombat && d < 10.0f) {
    if (r == 1) viewer.hostileMet += seen.strength;
    if (r == 0) viewer.friendlyMet += seen.strength;
  }
}
