/*
 * Writes the campaign's strategic sides into a save as keyed text and brings them back in two
 * stages. Reading builds scratch sides with their orders and squads, checking ranges as it goes,
 * and gives the caller either a whole result or null; applying then moves that result into the
 * live sides. The fields carry no names beyond the section keys, so the writer and the reader must
 * keep the same order and change together. A squad names its order by its place in the side's
 * list, which is why orders come before squads.
 */
#include "strategic/ai/AISave.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Log.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "strategic/StratSquad.h"
#include "strategic/StrategicWorld.h"
#include "strategic/ai/AIManager.h"
#include "strategic/ai/AISide.h"

namespace {

// Bounds a damaged count cannot get past: far above what a campaign makes.
constexpr int kMaxSavedAISquads = 10000;
constexpr int kMaxSavedAIOrders = 10000;
constexpr int kMaxSavedAIWayPoints = 10000;
constexpr int kMaxSavedMercs = 1000000;
// Bounds the size of a float either way, so -2e9 is refused as well as 2e9.
constexpr float kMaxSavedFigure = 1e9f;
constexpr int kMaxSavedEncounters = 1000;

// One side as read; slot tells which live side takes over its contents.
struct SavedSide {
  int slot = -1;
  std::unique_ptr<AISide> side;  // scratch: its orders and squads point at it
};

// No count goes out with the values, so the reader must ask for exactly as many as the caller
// lists here.
void WriteFloats(TextWriter& w, const char* key, std::initializer_list<float> values) {
  w.WriteKey(key);
  for (float v : values) w.WriteFloat(v);
}

void WriteInts(TextWriter& w, const char* key, std::initializer_list<int> values) {
  w.WriteKey(key);
  for (int v : values) w.WriteInt(v);
}

// Checked reading with a failure that sticks: after the first one, numbers come back as harmless
// fallbacks and Key returns false. A caller can therefore read a run of fields and test Ok() once,
// but must test it before building something from them.
class SectionReader {
 public:
  explicit SectionReader(TextReader& r) : r_(r) {}
  bool Key(const char* key) {
    if (ok_ && !r_.IsKeyword(key, true)) Fail(key);
    return ok_;
  }
  // The finite test is needed beside the bound: a NaN compares false with everything and would
  // pass the bound alone.
  float Float(const char* what) {
    const float v = r_.ReadFloat();
    if (r_.Failed() || !std::isfinite(v) || std::fabs(v) > kMaxSavedFigure) Fail(what);
    return ok_ ? v : 0.0f;
  }
  // Both bounds are inclusive. A failure gives lo, so a count with lo 0 runs no loop and an index
  // with lo -1 means none.
  int Int(const char* what, int lo, int hi) {
    const int v = r_.ReadInt();
    if (r_.Failed() || v < lo || v > hi) Fail(what);
    return ok_ ? v : lo;
  }
  std::string Quoted(const char* what) {
    std::string s = r_.ReadQuoted();
    if (r_.Failed()) Fail(what);
    return s;
  }
  // Keeps the first cause, as later failures usually follow from it. Only the pointer is stored,
  // so pass string literals.
  void Fail(const char* what) {
    if (!ok_) return;
    ok_ = false;
    what_ = what;
  }
  bool Ok() const { return ok_; }
  const char* What() const { return what_; }
  TextReader& Reader() { return r_; }

 private:
  TextReader& r_;
  bool ok_ = true;
  const char* what_ = "";
};

// Makes the order of the saved kind, then lays the saved figures over those its constructor took
// from the current coefficients. An order thus goes on with the weights it was saved with, even if
// the coefficient file has changed since.
bool ReadOrder(SectionReader& in, AISide& side, std::unique_ptr<AIOrder>& out) {
  const int type = in.Int("order type", 1, kOrderTypeSlots - 1);
  const int target = in.Int("order target", -1, 1 << 30);
  const float outerPriority = in.Float("OuterPriority"), outerUrgency = in.Float("OuterUrgency");
  // Stops before anything is made: the fallbacks, type 1 and target -1, would pass for a real
  // ambush order.
  if (!in.Ok()) return false;
  // A sector order names a sector slot; a squad order a code.
  const bool squadTarget = type == otChase || type == otRetreat;
  // Only the upper end needs a test here, as the read above already refused anything below -1.
  if (!squadTarget && target >= kSectorSlots) {
    in.Fail("order sector");
    return false;
  }
  out = MakeAIOrder(type, target, &side, outerPriority, outerUrgency);
  // A number inside the range can still have no kind: type 5 gets this far and is refused here.
  if (!out) {
    in.Fail("order type");
    return false;
  }
  AIOrder& o = *out;
  in.Key("Figures");
  o.initialPriority = in.Float("initialPriority");
  o.Urgency = in.Float("Urgency");
  o.UrgencyCopy = in.Float("UrgencyCopy");
  o.MaxPriority = in.Float("MaxPriority");
  o.MinChangeTime = in.Float("MinChangeTime");
  o.progress = in.Float("progress");
  o.fatigueRate = in.Float("fatigueRate");
  o.routeFactor = in.Float("routeFactor");
  // Only a patrol keeps something here, and it clamps the value to 0..3; the other kinds ignore
  // it, but the field is present for all of them.
  o.SetKindState(in.Float("kind state"));
  in.Key("Mercs");
  o.MinMercs = in.Int("MinMercs", 0, kMaxSavedMercs);
  o.MaxMercs = in.Int("MaxMercs", 0, kMaxSavedMercs);
  // May be below zero, since OnMercLost takes one off without a floor.
  o.assigned = in.Int("assigned", -kMaxSavedMercs, kMaxSavedMercs);
  o.finished = in.Int("finished", 0, 1) != 0;
  const int joined = in.Int("joined count", 0, kMaxSavedAISquads);
  for (int i = 0; i < joined && in.Ok(); ++i) o.joined.push_back(in.Int("joined squad", 0, 1 << 30));
  in.Key("Quest");
  o.quest = in.Int("quest", 0, 1) != 0;
  o.questLosses = in.Int("questLosses", -kMaxSavedMercs, kMaxSavedMercs);
  o.questText = in.Quoted("quest text");
  return in.Ok();
}

// The orders list holds the side's orders in file order, so that a saved index finds its order
// again.
bool ReadSquad(SectionReader& in, AISide& side, const std::vector<AIOrder*>& orders, std::unique_ptr<AISquad>& out) {
  const int id = in.Int("squad ID", 0, AISide::kSquadIdSpace - 1);
  const int strength = in.Int("strength", 0, kMaxSavedMercs);
  const int maxStrength = in.Int("maxStrength", 0, kMaxSavedMercs);
  if (!in.Ok()) return false;
  out = std::make_unique<AISquad>(&side, 0.0f, 0.0f, strength);
  AISquad& q = *out;
  q.ID = id;
  q.maxStrength = maxStrength;
  in.Key("Place");
  for (Point2* p : {&q.pos, &q.velocity, &q.target}) {
    p->x = in.Float("squad point");
    p->y = in.Float("squad point");
  }
  q.sector = in.Int("squad sector", -1, kSectorSlots - 1);
  in.Key("Order");
  // With three orders, 0 to 2 are accepted and -1 means no order; with an empty list only -1
  // passes.
  const int order = in.Int("squad order", -1, int(orders.size()) - 1);
  // Set directly, without the joining step: OnJoined would add the strength a second time, and a
  // squad of 6 already counted in its order's assigned would make it 12.
  q.order = order >= 0 && in.Ok() ? orders[std::size_t(order)] : nullptr;
  q.timeOnOrder = in.Float("timeOnOrder");
  q.arrived = in.Int("arrived", 0, 1) != 0;
  in.Key("State");
  // The two states named are the ends of the accepted range; a state added outside them would make
  // its saves be refused.
  q.state = in.Int("squad state", sqResting, sqNormal);
  q.morale = in.Float("morale");
  q.smoothed = in.Float("smoothed");
  q.alertness = in.Float("alertness");
  q.fatigue = in.Float("fatigue");
  q.woundTimer = in.Float("woundTimer");
  q.attackFactor = in.Float("attackFactor");
  q.ambushBonus = in.Float("ambushBonus");
  in.Key("Flags");
  q.destroyed = in.Int("destroyed", 0, 1) != 0;
  q.AttackedByPlayer = in.Int("AttackedByPlayer", 0, 1) != 0;
  q.shadow = in.Int("shadow", 0, 1) != 0;
  q.playerSquad = in.Int("playerSquad", -1, kSquadSlots - 1);
  q.hostileMet = in.Int("hostileMet", 0, kMaxSavedAISquads);
  q.friendlyMet = in.Int("friendlyMet", 0, kMaxSavedAISquads);
  // The number of entries is the array's size and is not in the file, so resizing the array
  // changes the save format.
  for (std::uint8_t& b : q.seenBy) b = std::uint8_t(in.Int("seenBy", 0, 255));
  in.Key("WPoints");
  const int points = in.Int("way point count", 0, kMaxSavedAIWayPoints);
  for (int i = 0; i < points && in.Ok(); ++i) {
    WayPoint p;
    p.x = in.Float("way point");
    p.z = in.Float("way point");
    p.flagged = in.Int("way point flag", 0, 1) != 0;
    q.wayPoints.push_back(p);
  }
  return in.Ok();
}

bool ReadSide(SectionReader& in, SavedSide& saved) {
  saved.slot = in.Int("side slot", 0, kSideSlots - 1);
  if (!in.Ok()) return false;
  saved.side = std::make_unique<AISide>(saved.slot, std::string());
  AISide& s = *saved.side;
  in.Key("Money");
  s.Money = in.Float("Money");
  in.Key("Centres");
  s.ProductionCenterID = in.Int("ProductionCenterID", -1, kSectorSlots - 1);
  s.BaseID = in.Int("BaseID", -1, kSectorSlots - 1);
  in.Key("Counters");
  s.NotDistributedFor = in.Float("NotDistributedFor");
  s.LastMapUpdate = in.Float("LastMapUpdate");
  // Older saves counted on without wrapping.
  s.LastSquadID = in.Int("LastSquadID", 0, 1 << 30) % AISide::kSquadIdSpace;
  s.unitCost = in.Float("unitCost");
  s.nextSquadSize = in.Int("nextSquadSize", -1, kMaxSavedMercs);
  in.Key("Orders");
  const int orderCount = in.Int("order count", 0, kMaxSavedAIOrders);
  std::vector<AIOrder*> orders;
  for (int i = 0; i < orderCount && in.Ok(); ++i) {
    std::unique_ptr<AIOrder> o;
    if (!in.Key("Order") || !ReadOrder(in, s, o)) return false;
    // The raw pointer stays good when the side takes ownership, and later when the lists are
    // swapped, because the order itself does not move in memory.
    orders.push_back(o.get());
    s.orders.push_back(std::move(o));
  }
  in.Key("Squads");
  const int squadCount = in.Int("squad count", 0, kMaxSavedAISquads);
  for (int i = 0; i < squadCount && in.Ok(); ++i) {
    std::unique_ptr<AISquad> q;
    if (!in.Key("Squad") || !ReadSquad(in, s, orders, q)) return false;
    // Codes name squads: one ID is one squad.
    if (s.FindSquadById(q->ID)) {
      in.Fail("squad ID taken");
      return false;
    }
    // Works both ways: every squad of slot 0 must be a shadow, and no squad of slots 1 to 3 may be
    // one.
    if (q->shadow != (saved.slot == 0)) {
      in.Fail("shadow on a computer side");
      return false;
    }
    s.squads.push_back(std::move(q));
  }
  return in.Ok();
}

}  // namespace

struct ReadAISidesResult {
  float attackCountdown = 0;
  std::uint32_t random = 0;
  std::vector<SavedSide> sides;
  std::vector<SquadEncounter> encounters;
};

// Stands here because the result type is defined in this file, and deleting needs the complete
// type.
void ReadAISidesDeleter::operator()(ReadAISidesResult* p) const { delete p; }

void SaveAISides(TextWriter& w) {
  int count = 0;
  for (int slot = 0; slot < kSideSlots; ++slot) count += SideInSlot(slot) != nullptr;
  if (count == 0) return;  // a network game has none
  w.WriteKey("AISides");
  const AIManager* m = TheAIManager();
  w.WriteFloat(m ? m->attackCountdown : 0.0f);
  // The unsigned state goes out as a signed number, so 4294967295 is written as -1; the reader's
  // cast turns it back.
  w.WriteInt(int(SidesRandomState()));
  w.WriteInt(count);
  for (int slot = 0; slot < kSideSlots; ++slot) {
    const AISide* s = SideInSlot(slot);
    if (!s) continue;
    w.WriteKey("Side");
    w.WriteInt(slot);
    WriteFloats(w, "Money", {s->Money});
    WriteInts(w, "Centres", {s->ProductionCenterID, s->BaseID});
    w.WriteKey("Counters");
    w.WriteFloat(s->NotDistributedFor);
    w.WriteFloat(s->LastMapUpdate);
    w.WriteInt(s->LastSquadID);
    w.WriteFloat(s->unitCost);
    w.WriteInt(s->nextSquadSize);
    w.WriteKey("Orders");
    w.WriteInt(int(s->orders.size()));
    for (const auto& o : s->orders) {
      w.WriteKey("Order");
      w.WriteInt(o->type);
      // A sector index or a squad code depending on the type, just what MakeAIOrder takes as its
      // target.
      w.WriteInt(o->Target());
      w.WriteFloat(o->OuterPriority);
      w.WriteFloat(o->OuterUrgency);
      WriteFloats(w, "Figures",
                  {o->initialPriority, o->Urgency, o->UrgencyCopy, o->MaxPriority, o->MinChangeTime, o->progress,
                   o->fatigueRate, o->routeFactor, o->KindState()});
      w.WriteKey("Mercs");
      // The joined count comes last so that the IDs follow it directly.
      for (int v : {o->MinMercs, o->MaxMercs, o->assigned, int(o->finished), int(o->joined.size())}) w.WriteInt(v);
      for (int id : o->joined) w.WriteInt(id);
      w.WriteKey("Quest");
      w.WriteInt(o->quest);
      w.WriteInt(o->questLosses);
      w.WriteQuoted(o->questText);
    }
    w.WriteKey("Squads");
    w.WriteInt(int(s->squads.size()));
    for (const auto& q : s->squads) {
      // Turns the pointer into a place in the list just written: the third order gives 2, no order
      // gives -1.
      int order = -1;
      for (std::size_t i = 0; i < s->orders.size(); ++i)
        if (s->orders[i].get() == q->order) order = int(i);
      w.WriteKey("Squad");
      for (int v : {q->ID, q->strength, q->maxStrength}) w.WriteInt(v);
      WriteFloats(w, "Place", {q->pos.x, q->pos.y, q->velocity.x, q->velocity.y, q->target.x, q->target.y});
      w.WriteInt(q->sector);
      w.WriteKey("Order");
      w.WriteInt(order);
      w.WriteFloat(q->timeOnOrder);
      w.WriteInt(q->arrived);
      w.WriteKey("State");
      w.WriteInt(q->state);
      for (float v : {q->morale, q->smoothed, q->alertness, q->fatigue, q->woundTimer, q->attackFactor, q->ambushBonus})
        w.WriteFloat(v);
      w.WriteKey("Flags");
      for (int v :
           {int(q->destroyed), int(q->AttackedByPlayer), int(q->shadow), q->playerSquad, q->hostileMet, q->friendlyMet})
        w.WriteInt(v);
      for (std::uint8_t b : q->seenBy) w.WriteInt(b);
      w.WriteKey("WPoints");
      w.WriteInt(int(q->wayPoints.size()));
      for (const WayPoint& p : q->wayPoints) {
        w.WriteFloat(p.x);
        w.WriteFloat(p.z);
        w.WriteInt(p.flagged);
      }
    }
  }
  // Saves made before encounters were kept have no such key.
  PruneSquadEncounters();
  // When none is left the key is omitted too, which the reader takes as an empty list.
  if (!SquadEncounters().empty()) {
    w.WriteKey("Encounters");
    w.WriteInt(int(SquadEncounters().size()));
    for (const SquadEncounter& e : SquadEncounters())
      for (int v : {e.attacker, e.playerSquad, e.sector}) w.WriteInt(v);
  }
  w.WriteKey("EndAISides");
}

// Starts after the "AISides" key, which the caller must have consumed. Returns null if any part is
// refused, so half a block is never applied.
AISidesRead ReadAISides(TextReader& r) {
  SectionReader in(r);
  AISidesRead out(new ReadAISidesResult);
  out->attackCountdown = in.Float("attack countdown");
  // Read without a range, since every 32-bit value is a possible state of the stream.
  out->random = std::uint32_t(r.ReadInt());
  const int count = in.Int("side count", 0, kSideSlots);
  for (int i = 0; i < count && in.Ok(); ++i) {
    SavedSide saved;
    if (!in.Key("Side") || !ReadSide(in, saved)) break;
    // A repeated slot marks the whole block as failed; the side is still added below, but the
    // result is dropped at the end.
    for (const SavedSide& other : out->sides)
      if (other.slot == saved.slot) in.Fail("two sides in one slot");
    out->sides.push_back(std::move(saved));
  }
  if (in.Ok() && r.IsKeyword("Encounters", true)) {
    const int n = in.Int("encounter count", 0, kMaxSavedEncounters);
    for (int i = 0; i < n && in.Ok(); ++i) {
      SquadEncounter e;
      // The attacker is a computer squad, so codes start at side 1: with 1000 IDs to a side, 1000
      // to 3999.
      e.attacker = in.Int("encounter's squad", AISide::kSquadIdSpace, kSideSlots * AISide::kSquadIdSpace - 1);
      e.playerSquad = in.Int("encounter's player squad", 0, kSquadSlots - 1);
      e.sector = in.Int("encounter's sector", 0, kSectorSlots - 1);
      out->encounters.push_back(e);
    }
  }
  in.Key("EndAISides");
  if (!in.Ok()) {
    LogMessage(5, "The computer sides of the save are refused (%s, line %d); the sides stay as their files make them",
               in.What(), int(r.Line()));
    return nullptr;
  }
  return out;
}

// Takes over the result and frees it on return. Call it once the player's squads are loaded, as
// the last step ties them to their shadows. A null result changes nothing, and live sides the save
// does not name keep their contents.
void ApplyAISides(AISidesRead read) {
  if (!read) return;
  if (AIManager* m = TheAIManager()) m->attackCountdown = read->attackCountdown;
  SeedSidesRandom(read->random);
  for (SavedSide& saved : read->sides) {
    AISide* live = SideInSlot(saved.slot);
    if (!live) {
      LogMessage(5, "The save names computer side %d, which this game's data does not make; its squads are left out",
                 saved.slot);
      continue;
    }
    AISide& s = *saved.side;
    live->Money = s.Money;
    live->ProductionCenterID = s.ProductionCenterID;
    live->BaseID = s.BaseID;
    live->NotDistributedFor = s.NotDistributedFor;
    live->LastMapUpdate = s.LastMapUpdate;
    live->LastSquadID = s.LastSquadID;
    live->unitCost = s.unitCost;
    live->nextSquadSize = s.nextSquadSize;
    // Orders and squads must move together, as the squads point into this order list. The live
    // side's former ones go to the scratch side and are deleted with it.
    live->orders.swap(s.orders);
    live->squads.swap(s.squads);
    // The back pointers still name the scratch side, which is gone when this function returns.
    for (auto& o : live->orders) o->side = live;
    for (auto& q : live->squads) q->side = live;
    live->squadsChanged = live->ordersChanged = true;
  }
  SquadEncounters() = std::move(read->encounters);
  // The player's squads were read in this block too: each takes its shadow
  // back, so the chases that name it still find it.
  const AISide* player = SideInSlot(0);
  for (auto& q : StratSquads()) {
    // Cleared first, so a squad whose shadow is missing or destroyed does not keep an old code.
    // AttackPlayerSquad compares this code with the shadow's and starts no encounter if they
    // differ.
    q->aiCode = -1;
    if (!player) continue;
    for (const auto& s : player->squads)
      if (s->shadow && !s->destroyed && s->playerSquad == q->ID) q->aiCode = s->Code();
  }
}
