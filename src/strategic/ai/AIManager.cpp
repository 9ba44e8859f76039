/*
 * Keeps the player's side and the computer sides in four global slots, reads them and their order
 * coefficients from ini files, and moves them on in time. An AIManager clears the slots when it is
 * built, before reading, and again when it is destroyed. CreateAIManager then settles the sector
 * owners, for which the world has to exist, and gives the player's squads shadow squads in slot 0,
 * so that the sides can deal with them as AISquads. Encounter records name squads by code, not by
 * pointer.
 */
#include "strategic/ai/AIManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "Monster/actors/ActorDefs.h"
#include "core/Log.h"
#include "core/TextReader.h"
#include "quest/QuestSides.h"
#include "strategic/StratSquad.h"
#include "strategic/StrategicWorld.h"

namespace {

std::array<std::unique_ptr<AISide>, kSideSlots> g_sides;
constexpr std::uint32_t kSidesSeed = 58;
std::uint32_t g_sidesRandom = kSidesSeed;

// A linear congruential step in wrapping 32-bit arithmetic that returns bits 16 to 30, so
// 0..32767. From the seed 58 the state becomes 14943765 and the first draw is 228.
int SidesRandomNext() {
  g_sidesRandom = g_sidesRandom * 214013u + 2531011u;
  return int((g_sidesRandom >> 16) & 0x7fff);
}
std::unique_ptr<AIManager> g_manager;

constexpr OrderCoef kBuiltInCoefs[kOrderTypeSlots] = {
    {},                    // no type 0
    {1, 0, 1, 2, 2},       // Ambush
    {1, 0, 1, 2, 2},       // Chase
    {1, 0, 1, 2, 2},       // Retreat
    {3, 200, 6, 10, 2},    // Patrol
    {},                    // Assist: read and dropped
    {1, 0, 1, 2, 1},       // Attack
    {1, 0, 1, 2, 2},       // Defend (its counts unused)
    {9, 1000, 3, 100, 2},  // Rest
};
std::array<OrderCoef, kOrderTypeSlots> g_coefs = [] {
  std::array<OrderCoef, kOrderTypeSlots> a{};
  for (int i = 0; i < kOrderTypeSlots; ++i) a[std::size_t(i)] = kBuiltInCoefs[i];
  return a;
}();

bool NoSideTokenLeft(TextReader& r) {
  const bool none = r.PeekToken().empty();
  r.Rewind();
  return none;
}

// False when the key stands without its value (the file ends).
bool TakeCoefficient(TextReader& r, const char* key, float& value) {
  // A missing key is no error: the value in force stays. It also stays when the number is -1 or
  // not finite.
  if (!r.IsKeyword(key, true)) return true;
  if (NoSideTokenLeft(r)) return false;
  const float v = r.ReadFloat();
  if (std::isfinite(v) && v != -1.0f) value = v;
  return true;
}

void ReadStrategicFile(const char* path, bool (*read)(TextReader&)) {
  TextReader r(path, true);
  if (r.Failed()) {
    LogMessage(5, "%s cannot be read", path);
    return;
  }
  read(r);
}

}  // namespace

std::array<OrderCoef, kOrderTypeSlots>& OrderCoefs() { return g_coefs; }

void ResetOrderCoefs() {
  for (int i = 0; i < kOrderTypeSlots; ++i) g_coefs[std::size_t(i)] = kBuiltInCoefs[i];
}

// A block's keys are optional but have to come in the order tested here; one out of order is left
// over and makes the file count as damaged. Values go straight into g_coefs, so those read before
// the damage stay.
bool ReadOrderCoefs(TextReader& r) {
  DefineOrderTypeNames(r);
  r.DefineInt("AttackLocation", otAttack);
  bool whole = true;
  while (whole && r.IsKeyword("ORDER_COEF", true)) {
    if (NoSideTokenLeft(r)) {
      whole = false;
      break;
    }
    const int type = r.ReadInt();
    OrderCoef scratch;
    // A dropped block is still read through, into scratch, so that the next ORDER_COEF is found;
    // otAssist is passed over without a message.
    const bool kept = type >= 1 && type < kOrderTypeSlots && type != otAssist;
    if (!kept && type != otAssist)
      LogMessage(5, "%s: no order type %d; its coefficients are dropped", r.Path().c_str(), type);
    OrderCoef& c = kept ? g_coefs[std::size_t(type)] : scratch;
    whole = TakeCoefficient(r, "MaxPriority", c.MaxPriority) && TakeCoefficient(r, "Urgency", c.Urgency) &&
            TakeCoefficient(r, "MinMercs", c.MinMercs) && TakeCoefficient(r, "MaxMercs", c.MaxMercs) &&
            TakeCoefficient(r, "MinChangeTime", c.MinChangeTime);
  }
  if (!whole || r.Failed() || !NoSideTokenLeft(r)) {
    LogMessage(5, "%s: damaged after the last whole ORDER_COEF block; the rest is left out", r.Path().c_str());
    return false;
  }
  return true;
}

// Delegating to the Empty constructor puts the built-in coefficients back before the file changes
// some of them. ReadSides runs even on a failed reader, as it then still makes the player's side.
AIManager::AIManager() : AIManager(Empty{}) {
  ReadStrategicFile("WorldINI\\OrderCoef.ini", &ReadOrderCoefs);
  TextReader r("WorldINI\\AIMan.ini", true);
  if (r.Failed()) LogMessage(5, "WorldINI\\AIMan.ini cannot be read: the player's side alone");
  ReadSides(r);
}

AIManager::AIManager(Empty) {
  SeedSidesRandom(kSidesSeed);
  FreeSides();
  ResetOrderCoefs();
}

AIManager::~AIManager() { FreeSides(); }

bool AIManager::ReadSides(TextReader& r) {
  static const char* const kSideNames[kSideSlots] = {"Player", "NDF", "General", "Smugglers"};
  for (int i = 0; i < kSideSlots; ++i) r.DefineInt(kSideNames[i], i);
  StrategicSettings settings;
  bool whole = !r.Failed() && settings.Read(r);
  if (whole) TheStrategicSettings() = settings;
  while (whole && r.IsKeyword("SIDE", true)) {
    const int id = r.ReadInt();
    const std::string name = r.ReadQuoted();
    if (!r.IsKeyword("HintStr", true) || NoSideTokenLeft(r)) {
      whole = false;
      break;
    }
    const std::string hint = r.ReadQuoted();
    if (r.Failed()) {
      whole = false;
      break;
    }
    // Tested after the whole block is read, so skipping it leaves the reader ready for the next
    // SIDE.
    if (id < 0 || id >= kSideSlots) {
      LogMessage(5, "%s: side \"%s\" has id %d, outside 0..3; skipped", r.Path().c_str(), name.c_str(), id);
      continue;
    }
    if (g_sides[std::size_t(id)])
      LogMessage(5, "%s: side %d named twice; \"%s\" takes its place", r.Path().c_str(), id, name.c_str());
    auto side = std::make_unique<AISide>(id, name);
    side->HintStr = hint;
    const std::string file = "WorldINI\\" + name + ".ini";
    if (IsSafeDataName(name.c_str(), "Side name")) side->LoadFile(file);
    g_sides[std::size_t(id)] = std::move(side);
  }
  if (whole && !r.IsKeyword("END", true)) whole = false;
  if (!whole) LogMessage(5, "%s: the sides are damaged; those read before stand", r.Path().c_str());
  if (!g_sides[0]) {
    LogMessage(5, "%s names no player's side (0): one named \"Player\" is made", r.Path().c_str());
    g_sides[0] = std::make_unique<AISide>(0, "Player");
  }
  return whole;
}

AIManager* TheAIManager() { return g_manager.get(); }

void CreateAIManager() {
  // The old manager has to go first: its destructor calls FreeSides, which would otherwise wipe
  // the sides the new one had just read into the shared slots.
  g_manager.reset();
  SquadEncounters().clear();
  g_manager = std::make_unique<AIManager>();
  ResolveSectorOwners();
  SyncPlayerShadows();
}

void FreeAIManager() { g_manager.reset(); }

AISide* SideInSlot(int slot) { return slot >= 0 && slot < kSideSlots ? g_sides[std::size_t(slot)].get() : nullptr; }

void FreeSides() {
  for (auto& s : g_sides) s.reset();
  SquadEncounters().clear();
}

void AIManager::Tick(float dt) {
  // A broken clock step would make endless money (and squads) of income.
  if (!std::isfinite(dt) || dt < 0) return;
  attackCountdown -= dt;
  if (attackCountdown <= 0) {
    // Set to 2 rather than increased by 2, so a long step gives a single round of attack orders:
    // dt = 5 does not make up for the rounds it spans.
    attackCountdown = 2.0f;
    const StrategicWorld* w = TheStrategicWorld();
    for (int i = 0; w && i < kSectorSlots; ++i) {
      const SectorInfo* s = w->Sector(i);
      if (!s || !s->CanBeAttacked) continue;
      for (auto& side : g_sides) {
        if (!side || side->OwnsSector(i)) continue;
        side->CreateOrder(otAttack, i, 0, 0);
        side->nextSquadSize = std::max(side->nextSquadSize, 12);
      }
    }
  }
  // Separate passes: each side present has stepped before any checks its orders, and cleanup waits
  // until all have checked. Encounters are pruned last, against the squads that remain.
  for (auto& s : g_sides)
    if (s) s->Step(dt);
  for (auto& s : g_sides)
    if (s) s->CheckOrders();
  for (auto& s : g_sides)
    if (s) s->Cleanup();
  PruneSquadEncounters();
}

void SeedSidesRandom(std::uint32_t seed) { g_sidesRandom = seed; }

std::uint32_t SidesRandomState() { return g_sidesRandom; }

// 0 gives 0 without a draw, so the sequence does not advance; -6 gives 0..5 just as 6 does.
int SidesRandomInt(int n) { return n == 0 ? 0 : SidesRandomNext() % std::abs(n); }

float SidesRandomFloat() {
  int v = SidesRandomNext();
  while (v == 32767) v = SidesRandomNext();
  return float(v) / 32767.0f;
}

AISquad* FindAISquad(int code) {
  // A code is slot * kSquadIdSpace + id. Negative codes must stop here, since integer division
  // would turn -1 into slot 0.
  if (code < 0) return nullptr;
  const AISide* side = SideInSlot(code / AISide::kSquadIdSpace);
  return side ? side->FindSquadById(code % AISide::kSquadIdSpace) : nullptr;
}

int SlotQuestSide(int slot) {
  static const int kCodes[kSideSlots] = {1001, 1005, 1006, 1007};
  return slot >= 0 && slot < kSideSlots ? kCodes[slot] : -1;
}

AISide* GetSideByCode(int code) {
  for (int i = 0; i < kSideSlots; ++i)
    if (SlotQuestSide(i) == code) return SideInSlot(i);
  return nullptr;
}

int GetSideCode(const AISide* side) { return side ? SlotQuestSide(side->ID) : 1001; }

int SquadRelation(const AISquad& a, const AISquad& b) {
  int r = GetQuestSideRelation(SlotQuestSide(a.SideId()), SlotQuestSide(b.SideId()));
  // The quest sides' relation is overridden to 1 between a player's squad and one marked
  // AttackedByPlayer, whichever of the two is passed first.
  if (r != 1 && ((a.SideId() == 0 && b.AttackedByPlayer) || (b.SideId() == 0 && a.AttackedByPlayer))) r = 1;
  return r;
}

void SquadSightPass(AISquad& viewer) {
  const StrategicWorld* w = TheStrategicWorld();
  const float seeing = w ? float(w->VisibilityAt(viewer.pos.x, viewer.pos.y)) * viewer.alertness : 0.0f;
  AISide* viewerSide = viewer.side;
  const int viewerId = viewer.SideId() & 3;
  for (auto& side : g_sides) {
    if (!side) continue;
    for (std::size_t i = 0; i < side->squads.size(); ++i) {
      AISquad& q = *side->squads[i];
      if (q.destroyed) continue;
      const float d = std::hypot(q.pos.x - viewer.pos.x, q.pos.y - viewer.pos.y);
      const float hidden = w ? float(w->VisibilityAt(q.pos.x, q.pos.y)) : 0.0f;
      // With 200 on the viewer's ground, alertness 1 and 100 on the target's ground, this is 200 /
      // (163.333 - 44.4) + 10, about 11.7. A map byte is at most 255, so the divisor stays above
      // 50; without a world the range is a flat 10.
      const float range = seeing / (163.333f - hidden * 0.444f) + 10.0f;
      if (d < range) {
        if (viewerSide && viewerSide->ID != 0) viewerSide->OnContact(q, viewer, d);
        q.seenBy[viewerId] = 1;
      } else {
        q.seenBy[viewerId] = 0;
      }
    }
  }
}

// An owner has to be a filled slot or kNoSectorOwner, so a side's id is accepted only once that
// side has been read.
void SetSectorOwnerId(SectorInfo& s, int sideId) {
  if (sideId != kNoSectorOwner && !SideInSlot(sideId)) {
    LogMessage(5, "Sector \"%s\": owner %d is no side of the game; nobody owns it", s.Name.c_str(), sideId);
    sideId = kNoSectorOwner;
  }
  s.OwnerSideId = sideId;
}

void ResolveSectorOwners() {
  StrategicWorld* w = TheStrategicWorld();
  for (int i = 0; w && i < kSectorSlots; ++i)
    if (SectorInfo* s = w->Sector(i)) SetSectorOwnerId(*s, s->OwnerSideId);
}

void SyncPlayerShadows() {
  AISide* player = g_sides[0].get();
  if (!player) return;
  for (auto& q : StratSquads()) {
    AISquad* s = FindAISquad(q->aiCode);
    // A code alone is not enough: the squad it finds must be a live shadow made for this very
    // StratSquad. Otherwise a new shadow is added and its code stored in aiCode.
    if (!s || !s->shadow || s->destroyed || s->playerSquad != q->ID) {
      s = player->AddSquad(q->Pos.x, q->Pos.y, q->MemberCount());
      if (!s) continue;
      s->shadow = true;
      s->playerSquad = q->ID;
      q->aiCode = s->Code();
    }
    s->strength = s->maxStrength = q->MemberCount();
    s->pos = q->Pos;
    s->alertness = q->CurAllertness;
    // A squad in a sector holds it for the sides (a Defend arriving finds it).
    s->sector = q->state == ssTravelling ? -1 : q->sector;
  }
}

std::vector<SquadEncounter>& SquadEncounters() {
  static std::vector<SquadEncounter> records;
  return records;
}

void PruneSquadEncounters() {
  auto& records = SquadEncounters();
  records.erase(std::remove_if(records.begin(), records.end(),
                               [](const SquadEncounter& e) {
                                 const AISquad* a = FindAISquad(e.attacker);
                                 const StratSquad* p = FindSquadById(e.playerSquad);
                                 return !a || a->destroyed || !p || p->state == ssTravelling || p->sector != e.sector;
                               }),
                records.end());
}

// Prunes first, so a call can shrink the list; do not make one while iterating over
// SquadEncounters().
bool InSquadEncounter(int attackerCode, int playerSquad) {
  PruneSquadEncounters();
  for (const SquadEncounter& e : SquadEncounters())
    if (e.attacker == attackerCode && e.playerSquad == playerSquad) return true;
  return false;
}

// Only marks the shadow, and ignores codes of ordinary squads. If the player's squad still exists,
// the next SyncPlayerShadows adds a new shadow for it.
void ReleasePlayerShadow(int code) {
  if (AISquad* s = FindAISquad(code); s && s->shadow) s->destroyed = true;
}
