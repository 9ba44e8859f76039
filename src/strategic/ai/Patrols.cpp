/*
 * Turns the strategic squads standing in the loaded sector into actors on the map, and takes them
 * out again. EnterPlayerSector composes a patrol from the squad's strength; PatrolGenerator then
 * makes the actors from inventory and actor files, places them and forms one AI group. A squad
 * link ties those actors to their squad by ID, and tells BringInPatrols which squads are already
 * present and which actors have to die or leave. BringInPatrols works through the computer sides
 * under a limit, while BringInSidePatrols forces in the squads of one side.
 */
#include "strategic/ai/Patrols.h"

#include <algorithm>

#include "Monster/actors/ActorDefs.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/TextReader.h"
#include "objects/ObjectModels.h"
#include "quest/QuestEvents.h"
#include "quest/QuestSides.h"
#include "quest/QuestState.h"
#include "strategic/StratSquad.h"
#include "strategic/StrategicWorld.h"
#include "strategic/ai/AIManager.h"
#include "strategic/ai/FacePortraits.h"
#include "strategic/ai/SquadLinks.h"
#include "world/SectorZones.h"

namespace {

constexpr int kPatrolSide = 1;
constexpr int kStrategicPatrolGroup = 6;
constexpr float kZoneSpread = 40.0f;
// The most pairs one file's names may hold: more is damage.
constexpr int kMaxActorNamePairs = 64;

const char* const kKindNames[kPatrolKinds] = {"Fighter", "Sniper", "Grenadier", "Medic", "Commander"};

// Where a patrol without a zone stands: the sector's entry areas, else
// around its nearest exit.
void PlaceOverEntries(const std::vector<ZMonster*>& actors, bool ambush) {
  Vec3 point;
  float radius = 0;
  if (ActorNeighbours().SectorEntryPoint(ambush, &point, &radius)) {
    PlaceGroupAtSectorEntry(actors, ambush);
    return;
  }
  const SectorZone* zone = FindNearestZone(Vec3{0, 0, 0}, CurrentSector(), false);
  if (zone) PlaceGroupAround(actors, zone->Centre(), 0, kZoneSpread);
}

}  // namespace

// An actor must be off every side's member list and the list of the dead before the delete, or
// those lists would keep a dangling pointer.
void DeleteLevelActor(ZMonster* a) {
  if (!a) return;
  if (gMultiPlayer)
    for (int s = 0; s < gMultiPlayer->SideCount(); ++s) gMultiPlayer->Side(s)->m_Members.Remove(a);
  if (SafeList* dead = ActorNeighbours().DeadActors()) dead->Remove(static_cast<WorldObject*>(a));
  a->ResetState(true, false);
  delete a;
}

// A higher q gives more specialists, and each medic, sniper or grenadier picked lowers it. Take 10
// members at level 2 and draws of 0.8, then 0.5 four times: q is 0.96, and the medic leaves 0.91.
// One sniper passes, as 0.85 is below 0.91, and takes q to 0.71; two grenadiers pass at 0.55 and
// take it to 0.41. With the commander that makes five, and the other five keep the kind they
// started with.
PatrolDescription ComposePatrol(int count, int level, const std::function<float()>& draw) {
  PatrolDescription d;
  d.level = level;
  d.members.assign(std::size_t(std::max(0, count)), PatrolMember{});
  static const float kQuality[3] = {0.4f, 0.6f, 0.8f};
  float q = (level >= 0 && level <= 2 ? kQuality[level] : 0.1f) + draw() * 0.2f;
  const int n = int(d.members.size());
  int next = 0;
  if (n >= 7) d.members[std::size_t(next++)].kind = pkCommander;
  if (n >= 8) {
    d.members[std::size_t(next++)].kind = pkMedic;
    q -= 0.05f;
  }
  // Drawn once for all snipers, while each grenadier gets a fresh draw. The size tests leave at
  // least five members after the snipers and four after the grenadiers.
  const float r = draw();
  while (n - next > 5 && !(r * 0.2f + 0.75f >= q)) {
    d.members[std::size_t(next++)].kind = pkSniper;
    q -= 0.2f;
  }
  while (n - next > 4 && !(draw() * 0.1f + 0.5f >= q)) {
    d.members[std::size_t(next++)].kind = pkGrenadier;
    q -= 0.15f;
  }
  for (auto& m : d.members) m.name = kKindNames[m.kind];
  return d;
}

const char* PatrolInventoryFile(int kind) {
  static const char* const kFiles[kPatrolKinds] = {
      "ActorsINI\\PATROLSINI\\patrol_fighterinv.ini", "ActorsINI\\PATROLSINI\\patrol_sniperinv.ini",
      "ActorsINI\\PATROLSINI\\patrol_grenadinv.ini", "ActorsINI\\PATROLSINI\\patrol_medicinv.ini",
      "ActorsINI\\PATROLSINI\\patrol_commanderinv.ini"};
  return kind >= 0 && kind < kPatrolKinds ? kFiles[kind] : kFiles[0];
}

// The first pair for questSide wins, with the file's first pair as the fallback. The loop reads on
// to EndActorNames even after a match, so that the reader stands at the text PatrolGenerator hands
// to ReadDefinitionTail. An empty result means no names block, no names in it or a reader failure.
std::string ReadPatrolActorFile(TextReader& r, int questSide) {
  if (!r.IsKeyword("StartActorNames", true)) return {};
  std::string first, found;
  for (int i = 0; i < kMaxActorNamePairs && !r.AtEnd() && !r.IsKeyword("EndActorNames", true); ++i) {
    const std::string sideName = r.ReadQuoted();
    r.SkipKeyword("ActorFile");
    const std::string file = r.ReadRandomString();
    if (r.Failed()) return {};
    if (first.empty()) first = file;
    if (found.empty() && FindQuestSideByName(sideName.c_str()) == questSide) found = file;
  }
  if (found.empty() && !first.empty())
    LogMessage(4, "Patrol file: no actor of quest side %d; the first taken", questSide);
  return found.empty() ? first : found;
}

std::vector<ZMonster*> PatrolGenerator(PatrolDescription& d, int sideId, int squadId, const SectorZone* zone,
                                       bool ambush, int groupKind, AISide* side) {
  std::vector<ZMonster*> actors;
  if (!gMultiPlayer) return actors;
  while (gMultiPlayer->SideCount() <= kPatrolSide) gMultiPlayer->AddSide(true);
  const int questSide = side ? side->QuestSide() : SlotQuestSide(sideId);
  FacePortraitSet& faces = PatrolPortraits();
  for (PatrolMember& m : d.members) {
    const int portrait = [&] {
      PortraitChoice c{m.portrait};
      return c.Pick(faces.Count());
    }();
    m.portrait = portrait;
    TextReader r;
    const char* path = PatrolInventoryFile(m.kind);
    if (!r.Open(path, true)) {
      LogMessage(5, "Patrol file \"%s\" cannot be read; that soldier is skipped", path);
      continue;
    }
    RegisterBehaviourKeywords(r);
    const std::string model = ReadPatrolActorFile(r, questSide);
    if (model.empty()) {
      LogMessage(5, "Patrol file \"%s\" names no actor file; that soldier is skipped", path);
      continue;
    }
    if (!IsSafeDataName(model.c_str(), "Actor file")) continue;
    auto* a = new ZMonster(0, Vec3{}, model.c_str(), false);
    // Without a squad ID the actor gets no link, so RemoveFromLevel and BringInPatrols do not
    // reach it through one.
    if (squadId >= 0) SquadLink::Register(sideId, squadId, a);
    gMultiPlayer->AddMember(kPatrolSide, a);
    a->SetName(m.name.c_str());
    if (portrait >= 0 && portrait < faces.Count()) {
      const FacePortraitSet::Entry& e = faces.entries[std::size_t(portrait)];
      // The set's portrait and no large one.
      ActorFace& face = a->m_Identity.Face;
      face.SavedName = face.Face = e.model;
      face.Large.clear();
    }
    // Goes on with the same reader where the actor names ended, so it has to come after
    // ReadPatrolActorFile; the combat rating below is taken once these definitions are in.
    a->ReadDefinitionTail(r, false);
    if (a->m_Identity.DeathEvent && a->m_Identity.DeathEvent->empty()) a->SetDeathEvent("Enemy death");
    a->m_Identity.Value = a->GetCombatRating();
    if (a->m_Model) SetModelVisible(a->m_Model, true);
    a->SetVisible(false);
    actors.push_back(a);
  }
  if (actors.empty()) return actors;
  if (zone)
    PlaceGroupAround(actors, zone->Centre(), 0, kZoneSpread);
  else
    PlaceOverEntries(actors, ambush);
  if (side)
    for (ZMonster* a : actors) a->SetQuestSide(questSide);
  const int group =
      ActorNeighbours().CreateAiGroup(kPatrolSide, actors.data(), int(actors.size()), groupKind, d.level, nullptr, 0);
  for (ZMonster* a : actors) a->m_Identity.AssignedToGroup = group;
  return actors;
}

void AISquad::EnterPlayerSector(bool announce, bool ambush, bool force) {
  const SectorInfo* here = CurrentSectorInfo();
  if (!here || !side) return;
  if (!force && !TheQuestFlags().WarStarted && !AttackedByPlayer &&
      GetQuestSideRelation(side->QuestSide(), 1001) == 1 && !here->RandomLocation)
    return;
  PatrolDescription d = ComposePatrol(strength, 2, [] { return RandomFloat(); });
  // Without announce the zone stays null, and PatrolGenerator then places the patrol over the
  // sector's entries.
  const SectorZone* zone = nullptr;
  // The unsafe zones first, war or not: where the player's squads come in
  // once the war is on is no place for the enemy's.
  if (announce) zone = FindNearestZone(ApproachPoint(*here, pos), here->index, false);
  const std::vector<ZMonster*> made = PatrolGenerator(d, SideId(), ID, zone, ambush, kStrategicPatrolGroup, side);
  LogInfo("Squad %d came into %s with %zu of %d", Code(), here->Name.c_str(), made.size(), strength);
  if (announce) RaiseQuestEvent((side->Name + " patrol entered to " + here->Name).c_str());
}

bool AISquad::RemoveFromLevel() {
  SquadLink* link = FindSquadLink(SideId(), ID);
  if (!link) return false;
  // The IDs are copied because the link must not be read once RemoveSquadLink has taken it.
  const std::vector<int> members = link->members;
  RemoveSquadLink(link);
  for (int gumid : members)
    if (ZMonster* a = FindActorByGUMID(gumid)) DeleteLevelActor(a);
  return true;
}

void BringInSidePatrols(int questSide) {
  AISide* side = GetSideByCode(questSide);
  const int here = CurrentSector();
  if (!side || here < 0) return;
  int total = 0;
  // Entering adds nothing to the list, so its order holds.
  for (const auto& q : side->squads) {
    // A squad already in the level is neither brought in twice nor lost.
    if (q->destroyed || q->sector != here || FindSquadLink(q->SideId(), q->ID)) continue;
    // The total is tested before the squad is added, so the last squad in may carry it past the
    // limit. Squads after that are not held back for later but marked destroyed, which makes the
    // side's clean-up delete them.
    if (total <= kMaxSidePatrolMercs) {
      q->EnterPlayerSector(false, true, true);
      total += q->strength;
    } else {
      q->destroyed = true;
    }
  }
}

void BringInPatrols(bool force, bool ambush) {
  const int here = CurrentSector();
  if (here < 0) return;
  // Starts from the SideType 1 actors already in the level, so newcomers share one limit with
  // them.
  int count = 0;
  if (gMultiPlayer)
    for (int s = 0; s < gMultiPlayer->SideCount(); ++s)
      for (SafeListNode* n = gMultiPlayer->Side(s)->m_Members.Head(); n; n = n->next)
        if (const ZMonster* a = AsActor(static_cast<WorldObject*>(n->value)); a && a->m_Identity.SideType == 1) ++count;
  for (int slot = 1; slot < kSideSlots; ++slot) {
    AISide* side = SideInSlot(slot);
    if (!side) continue;
    for (const auto& q : side->squads) {
      if (q->shadow) continue;
      if (q->sector == here) {
        if (SquadLink* link = FindSquadLink(q->SideId(), q->ID)) {
          // Those lost on the map since fall here: the first of the list.
          // They leave the link first: the squad has counted them already.
          const int extra = std::max(0, int(link->members.size()) - std::max(0, q->strength));
          // With 8 linked and a strength of 5, the first 3 of the link are taken.
          const std::vector<int> dead(link->members.begin(), link->members.begin() + extra);
          link->members.erase(link->members.begin(), link->members.begin() + extra);
          if (link->members.empty()) RemoveSquadLink(link);
          for (int gumid : dead)
            if (ZMonster* a = FindActorByGUMID(gumid); a && !a->IsDead()) a->Kill();
        } else if (!q->destroyed && count + q->strength <= kMaxPatrolMercs) {
          // Unlike in BringInSidePatrols, a squad that would pass the limit is left out whole but
          // not destroyed, so a later call can bring it in.
          count += q->strength;
          q->EnterPlayerSector(false, ambush, false);
        }
      } else if (force && q->RemoveFromLevel()) {
        // Room freed by a squad that has moved on can be used by the squads after it in this same
        // pass.
        count -= q->strength;
      }
    }
  }
}
