/*
 * Carries out the calls of the quest scripts, which name sides by code and sectors by text, on the
 * strategic sides, their orders and their squads. A call first looks up its side and sector; where
 * that fails it changes nothing, and a query answers with a default instead. Orders are tied to a
 * script by their quest text: the text stored when an order is made is what FinishQuestOrder later
 * compares. Squads are tied by the id that CreateSquadWithOrder returns and GiveSquadOrder takes
 * back.
 */
#include "strategic/ai/QuestOrders.h"

#include <string>

#include "core/Log.h"
#include "strategic/StrategicWorld.h"
#include "strategic/ai/AIManager.h"

namespace {

// Squads a script may send at once; more is a damaged script.
constexpr int kMaxQuestSquadStrength = 100;
// The worth a script's patrol fades with.
constexpr float kQuestPatrolUrgency = 20.0f;

// Null for a null name and also while no strategic world exists, so one test covers both for the
// callers.
SectorInfo* NamedSector(const char* name) {
  const StrategicWorld* w = TheStrategicWorld();
  return w && name ? w->FindSectorByName(name) : nullptr;
}

AISide* QuestSideOrLog(int questSide, const char* what) {
  AISide* side = GetSideByCode(questSide);
  if (!side) LogMessage(4, "%s: no strategic side for quest side %d", what, questSide);
  return side;
}

}  // namespace

void SetSectorOwnerByQuestSide(const char* sector, int questSide) {
  SectorInfo* s = NamedSector(sector);
  if (!s) return LogMessage(4, "Sector owner: no sector \"%s\"", sector ? sector : "");
  // Handled before the side lookup, because -1 here means no owner and is not a side code.
  if (questSide == -1) {
    s->OwnerSideId = kNoSectorOwner;
    return;
  }
  const AISide* side = QuestSideOrLog(questSide, "Sector owner");
  if (side) s->OwnerSideId = side->ID;
}

int SectorOwnerQuestSide(const char* sector) {
  const SectorInfo* s = NamedSector(sector);
  if (!s) return -1;
  // Nobody's and the player's read alike.
  if (s->OwnerSideId == kNoSectorOwner || s->OwnerSideId == 0) return SlotQuestSide(0);
  // An owner slot with no side in it answers -1, just as an unknown sector does.
  return SideInSlot(s->OwnerSideId) ? SlotQuestSide(s->OwnerSideId) : -1;
}

void GiveQuestOrder(int questSide, const char* sector, int type, int priority, int urgency, int minMercs, int maxMercs,
                    int losses, const char* text) {
  AISide* side = QuestSideOrLog(questSide, "Quest order");
  const SectorInfo* s = NamedSector(sector);
  // Other order types are dropped without a log line; by now only an unknown side has been logged.
  if (!side || !s || (type != otAttack && type != otDefend)) return;
  AIOrder* o = side->CreateQuestOrder(type, s->index, float(priority), float(urgency), text ? text : "");
  if (!o) return;
  o->MinMercs = minMercs;
  o->MaxMercs = maxMercs;
  o->questLosses = losses;
}

void FinishQuestOrder(int questSide, const char* text) {
  AISide* side = QuestSideOrLog(questSide, "Finish quest order");
  if (!side || !text) return;
  for (const auto& o : side->orders)
    if (o->quest && o->questText == text) {
      // The order is flagged and stays in the list, so nothing is erased while the loop walks it.
      o->finished = true;
      return;
    }
}

int CreateSquadWithOrder(int questSide, const char* from, const char* to, int strength, const char* text) {
  AISide* side = QuestSideOrLog(questSide, "Squad with order");
  const SectorInfo* start = NamedSector(from);
  const SectorInfo* goal = NamedSector(to);
  if (!side || !start || !goal) return -1;
  if (strength < 1 || strength > kMaxQuestSquadStrength) {
    LogMessage(4, "Squad with order: strength %d refused (1..%d)", strength, kMaxQuestSquadStrength);
    return -1;
  }
  AIOrder* o = side->CreateQuestOrder(otPatrol, goal->index, 0, kQuestPatrolUrgency, text ? text : "");
  if (!o) return -1;
  // Equal bounds pin the order to the new squad's size: strength 12 gives a band of 12 to 12.
  o->MinMercs = o->MaxMercs = strength;
  AISquad* q = side->AddSquad(start->x, start->z, strength);
  if (!q) return -1;
  q->SetOrder(o);
  return q->ID;
}

void GiveSquadOrder(int questSide, int squad, const char* sector, const char* text) {
  AISide* side = QuestSideOrLog(questSide, "Squad order");
  // Where q is not null, side is not null either, so side needs no test of its own below.
  AISquad* q = side ? side->FindSquadById(squad) : nullptr;
  const SectorInfo* s = NamedSector(sector);
  if (!q || q->destroyed || !s) return;
  AIOrder* o = side->CreateQuestOrder(otPatrol, s->index, 0, kQuestPatrolUrgency, text ? text : "");
  if (o) q->SetOrder(o);
}

const char* SquadSectorName(int questSide, int squad) {
  const AISide* side = GetSideByCode(questSide);
  const AISquad* q = side ? side->FindSquadById(squad) : nullptr;
  const StrategicWorld* w = TheStrategicWorld();
  const SectorInfo* s = q && w ? w->Sector(q->sector) : nullptr;
  // The text belongs to the sector. A caller that keeps it longer than the sector and its name
  // must copy it.
  return s ? s->Name.c_str() : "";
}

int IsSectorDefended(const char* sector, int questSide) {
  const AISide* side = GetSideByCode(questSide);
  const SectorInfo* s = NamedSector(sector);
  if (!side || !s) return 0;
  // The squad's map y is compared with the sector's z. The match is exact, so a defender still on
  // its way to the point does not count.
  for (const auto& q : side->squads)
    if (q->order && q->order->type == otDefend && q->order->targetSector == s->index && q->pos.x == s->x &&
        q->pos.y == s->z)
      return 1;
  return 0;
}
