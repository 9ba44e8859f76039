/*
 * Keeps the one list of links between strategic squads and their actors in the level, and passes
 * deaths and first fights on to the squads and the quest scripts. Register fills a link as actors
 * come in, OnCombatStarted flips its CombatMode once, and OnSquadDestroyed takes actors off until
 * the empty link is removed. Actors are held by GUMID and the strategic squad is looked up by side
 * and id at each use, so a link holds no pointer to either. New links and new members go to the
 * front, and saving and loading keep that order.
 */
#include "strategic/ai/SquadLinks.h"

#include <algorithm>
#include <cstdio>

#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "core/Log.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "quest/QuestEvents.h"
#include "quest/QuestGroups.h"
#include "quest/QuestRelations.h"
#include "quest/QuestSides.h"
#include "quest/QuestState.h"
#include "strategic/StrategicWorld.h"
#include "strategic/ai/AIManager.h"

namespace {
std::vector<std::unique_ptr<SquadLink>> g_links;

// Null for a side outside the computer slots, an empty slot or a squad the side no longer has;
// callers must expect it.
AISquad* StrategicSquadOf(const SquadLink& link) {
  AISide* side = link.SideID >= 1 && link.SideID < kSideSlots ? SideInSlot(link.SideID) : nullptr;
  return side ? side->FindSquadById(link.SquadID) : nullptr;
}
}  // namespace

std::vector<std::unique_ptr<SquadLink>>& SquadLinks() { return g_links; }

SquadLink* FindSquadLink(int sideId, int squadId) {
  for (auto& l : g_links)
    if (l->SideID == sideId && l->SquadID == squadId) return l.get();
  return nullptr;
}

int SquadQuestGroup(int squadId) {
  for (const auto& l : g_links)
    if (l->SquadID == squadId) return l->QuestGroupID;
  return -1;
}

SquadLink* FindSquadLinkByActor(const ZMonster* actor) {
  if (!actor) return nullptr;
  for (auto& l : g_links)
    if (std::find(l->members.begin(), l->members.end(), actor->GUMID) != l->members.end()) return l.get();
  return nullptr;
}

// The list owns the links, so the pointer passed in is dead afterwards. An unknown or null link
// removes nothing.
void RemoveSquadLink(SquadLink* link) {
  g_links.erase(std::remove_if(g_links.begin(), g_links.end(), [&](const auto& l) { return l.get() == link; }),
                g_links.end());
}

void FreeSquadLinks() { g_links.clear(); }

void SquadLink::Register(int sideId, int squadId, ZMonster* actor) {
  SquadLink* link = FindSquadLink(sideId, squadId);
  if (!link) {
    auto made = std::make_unique<SquadLink>();
    made->SideID = sideId;
    made->SquadID = squadId;
    made->SectorID = CurrentSector();
    // The list runs newest first, so the side's newest link in this sector lends its group. A link
    // whose group no longer exists is passed over.
    for (auto& l : g_links)
      if (l->SideID == sideId && l->SectorID == made->SectorID && FindQuestGroup(l->QuestGroupID)) {
        made->QuestGroupID = l->QuestGroupID;
        break;
      }
    if (made->QuestGroupID < 0) made->QuestGroupID = NewQuestGroup()->id;
    // Taken before the move, which empties made. The link itself stays where it is on the heap, so
    // the pointer holds.
    link = made.get();
    g_links.insert(g_links.begin(), std::move(made));
  }
  // A call without an actor still makes the link and its quest group.
  if (!actor) return;
  link->members.insert(link->members.begin(), actor->GUMID);
  // The group may have gone with its last member since.
  QuestGroup* group = FindQuestGroup(link->QuestGroupID);
  if (!group) {
    group = NewQuestGroup();
    link->QuestGroupID = group->id;
  }
  group->AddMember(actor->GUMID);
}

void SquadLink::OnSquadDestroyed(ZMonster* actor, bool lost) {
  SquadLink* link = FindSquadLinkByActor(actor);
  if (!link) return;
  // The find cannot miss: the link was chosen because it holds this GUMID.
  link->members.erase(std::find(link->members.begin(), link->members.end(), actor->GUMID));
  AISquad* squad = StrategicSquadOf(*link);
  // Must come before the strength test below, which is to see the squad after this death and not
  // before it.
  if (lost && squad && !squad->destroyed) squad->LoseMerc();
  if (!link->members.empty()) return;
  // A squad already gone from the map raises nothing.
  if (link->CombatMode && squad && squad->strength <= 0) {
    char text[64];
    std::snprintf(text, sizeof text, "Squad %d destroyed", link->SquadID);
    RaiseQuestEvent(text);
  }
  RemoveSquadLink(link);
}

void SquadLink::OnCombatStarted(SquadLink& link) {
  if (link.CombatMode) return;
  // The mark and the squad id are set before the event goes out: a script that answers can read
  // the id, and a call that came back here for the same link would return at once.
  link.CombatMode = true;
  TheQuestFlags().CombatSquadID = link.SquadID;
  // The quest side is read from the newest member's actor; it is 0 when the link is empty or that
  // actor is not found.
  const ZMonster* first = link.members.empty() ? nullptr : FindActorByGUMID(link.members.front());
  const int questSide = first ? first->m_Identity.QuestSide : 0;
  char text[64];
  std::snprintf(text, sizeof text, "Combat with squad started %d", questSide);
  RaiseQuestEvent(text);
  if (AISquad* squad = StrategicSquadOf(link)) squad->MarkAttacked();
}

void MakeSquadMembersHostile(int questSide) {
  const GameSide* local = gMultiPlayer ? gMultiPlayer->LocalSide() : nullptr;
  if (!local) return;
  for (const auto& l : g_links) {
    // A link made with no sector loaded holds -1, and without the first test it would match a
    // current sector of -1.
    if (l->SectorID < 0 || l->SectorID != CurrentSector()) continue;
    for (int gumid : l->members) {
      const ZMonster* a = FindMonsterByGUMID(gumid, true);
      if (!a || a->m_Identity.QuestSide != questSide) continue;
      for (SafeListNode* n = local->m_Members.Head(); n; n = n->next)
        if (const ZMonster* m = AsActor(static_cast<WorldObject*>(n->value))) SetPairRelation(gumid, m->GUMID, 1);
    }
  }
  // Once, after the pairs are set: 4 linked actors against 3 of the player's make 12 pairs but one
  // recomputation.
  RecomputeRelations();
}

void SaveSquadLinks(TextWriter& w) {
  for (const auto& l : g_links) {
    w.WriteKey("SideID");
    w.WriteInt(l->SideID);
    w.WriteKey("SquadID");
    w.WriteInt(l->SquadID);
    w.WriteKey("QuestGroupID");
    w.WriteInt(l->QuestGroupID);
    w.WriteKey("SectorID");
    w.WriteInt(l->SectorID);
    w.WriteKey("CombatMode");
    w.WriteByte(l->CombatMode ? 1 : 0);
    // Oldest first, so that reading them back in front keeps the order.
    for (auto it = l->members.rbegin(); it != l->members.rend(); ++it) {
      w.WriteKey("GUMID");
      w.WriteInt(*it);
    }
  }
}

bool LoadSquadLinks(TextReader& r) {
  g_links.clear();
  std::vector<std::unique_ptr<SquadLink>> read;
  while (r.IsKeyword("SideID", true)) {
    auto l = std::make_unique<SquadLink>();
    l->SideID = r.ReadInt();
    // The keys must follow in the order SaveSquadLinks writes them. Each comma expression reads
    // one value and then tests the next key, and the first key missing stops the chain.
    const bool keys = r.IsKeyword("SquadID", true) && (l->SquadID = r.ReadInt(), r.IsKeyword("QuestGroupID", true)) &&
                      (l->QuestGroupID = r.ReadInt(), r.IsKeyword("SectorID", true)) &&
                      (l->SectorID = r.ReadInt(), r.IsKeyword("CombatMode", true));
    if (!keys || r.Failed() || l->SideID < 1 || l->SideID >= kSideSlots || l->SquadID < 0) {
      LogMessage(5, "Saved squad link refused (side %d, squad %d); the links read before it stay", l->SideID,
                 l->SquadID);
      g_links = std::move(read);
      return false;
    }
    l->CombatMode = r.ReadBool();
    while (r.IsKeyword("GUMID", true)) l->members.insert(l->members.begin(), r.ReadInt());
    // Appended, unlike in Register: the file holds the links in list order already.
    read.push_back(std::move(l));
  }
  g_links = std::move(read);
  return true;
}
