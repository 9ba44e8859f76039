#include "app/AiDevCommands.h"

#include <cctype>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "ai/AiGroup.h"
#include "ai/AiSection.h"
#include "ai/Emergency.h"
#include "ai/EventIntake.h"
#include "ai/Plan.h"
#include "ai/SubPlans.h"
#include "ai/TacticalAi.h"
#include "ai/ZoneTree.h"
#include "ai/tasks/AiTask.h"
#include "collision/CollisionWorld.h"
#include "collision/NavGraph.h"
#include "collision/NavMark.h"
#include "console/Console.h"
#include "core/SafeList.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "render/RenderBatch.h"

namespace {

// What the overlay draws: dev_ai 1 every computer actor's lines (or only the
// one named), dev_aizones 1 the zone tree.
bool g_aiLinesShown = false;
std::string g_aiLinesOnly;
bool g_aiZonesShown = false;

constexpr std::uint32_t kUnitTaskColour = 0xFF40E0E0u;
constexpr std::uint32_t kEmergencyColour = 0xFFFF8020u;
constexpr std::uint32_t kWarningColour = 0xFFFF3030u;
constexpr std::uint32_t kZoneColours[] = {0xFFFFFFFFu, 0xFFE0E040u, 0xFF40E040u, 0xFF40A0FFu, 0xFFE040E0u};
constexpr std::uint32_t kGroupZoneColour = 0xFFFF4040u;
// The sub-plans: a cover pair's cover and fire marks, the leader's and the
// peeker's posts, the zone fire's point, an attacker's enemy.
constexpr std::uint32_t kCoverMarkColour = 0xFF40FF40u;
constexpr std::uint32_t kFireMarkColour = 0xFFFFC020u;
constexpr std::uint32_t kLeaderColour = 0xFFFFFF40u;
constexpr std::uint32_t kPeekerColour = 0xFFFF40FFu;
constexpr std::uint32_t kZoneFireColour = 0xFFFF8080u;
constexpr std::uint32_t kAttackColour = 0xFFC080FFu;
// An edge a combat group's danger layer has closed (the answer its search
// cached), low over the ground.
constexpr std::uint32_t kDangerEdgeColour = 0xFFB04010u;
constexpr float kDangerEdgeRaise = 0.25f;
// A level's tree runs to thousands of small zones: the first levels show
// how it splits, and each group's own zone is drawn whatever its depth.
constexpr int kZoneDrawDepth = 3;

// The frame's lines, queued as one batch.
std::vector<LineVertex3D> g_aiOverlayLines;

void AiOverlayLine(const Vec3& a, const Vec3& b, std::uint32_t c) {
  g_aiOverlayLines.push_back({a.x, a.y, a.z, c});
  g_aiOverlayLines.push_back({b.x, b.y, b.z, c});
}

void AiOverlayCross(const Vec3& p, float r, std::uint32_t c) {
  AiOverlayLine(p - Vec3(r, 0, 0), p + Vec3(r, 0, 0), c);
  AiOverlayLine(p - Vec3(0, 0, r), p + Vec3(0, 0, r), c);
  AiOverlayLine(p, p + Vec3(0, 2 * r, 0), c);
}

// Where a task leads: its actor for the actor types, else its point (none
// for a task without one).
bool AiTaskTarget(const AiTask* t, Vec3& at) {
  if (ZMonster* target = t->DataActor()) {
    at = target->m_Position + Vec3(0, 1, 0);
    return true;
  }
  if (t->Point.x == 0 && t->Point.y == 0 && t->Point.z == 0) return false;
  at = t->Point;
  return true;
}

void QueueAiSubPlanLines(ZMonster* a, AiGroup* g);

void QueueAiActorLines(ZMonster* a) {
  const Vec3 from = a->m_Position + Vec3(0, 1, 0);
  Vec3 at;
  AiGroup* g = GroupOfActor(a);
  const AiUnit* unit = g ? FindUnitRecord(g->m_Units, a) : nullptr;
  if (unit && unit->m_Tasks && AiTaskTarget(unit->m_Tasks, at)) {
    AiOverlayLine(from, at, kUnitTaskColour);
    AiOverlayCross(at, 0.3f, kUnitTaskColour);
  } else if (unit && unit->m_Tasks) {
    // A task with no place of its own (idling, chatting): a post over the head.
    AiOverlayLine(from, from + Vec3(0, 0.6f, 0), kUnitTaskColour);
  }
  const EmergencyPlan* e = a->m_Path.m_EmergencyPlan;
  if (e && e->m_Tasks && AiTaskTarget(e->m_Tasks, at)) {
    AiOverlayLine(from + Vec3(0, 0.2f, 0), at, kEmergencyColour);
    AiOverlayCross(at, 0.3f, kEmergencyColour);
  }
  QueueAiSubPlanLines(a, g);
}

// The sub-plan of the group's top plan that holds the actor: lines from the
// actor to what that sub-plan has it go to or fire at.
void QueueAiSubPlanLines(ZMonster* a, AiGroup* g) {
  const Plan* top = g ? g->m_Plans : nullptr;
  for (SubPlan* s = top ? top->m_SubPlans : nullptr; s; s = s->m_Next) {
    const AiUnit* unit = FindUnitRecord(s->m_Units, a);
    if (!unit) continue;
    const Vec3 from = a->m_Position + Vec3(0, 1.2f, 0);
    if (auto* pair = dynamic_cast<CoverPairSubPlan*>(s)) {
      if (pair->m_CoverMark) {
        const Vec3 at = pair->m_CoverMark->Centre();
        AiOverlayLine(from, at, kCoverMarkColour);
        AiOverlayCross(at, 0.4f, kCoverMarkColour);
      }
      if (pair->m_FireMark) {
        const Vec3 at = pair->m_FireMark->Centre();
        AiOverlayLine(from, at, kFireMarkColour);
        AiOverlayCross(at, 0.4f, kFireMarkColour);
      }
      if (unit == pair->m_Leader) AiOverlayLine(from, from + Vec3(0, 1.5f, 0), kLeaderColour);
      if (unit == pair->m_Peeker) AiOverlayLine(from, from + Vec3(0, 1.5f, 0), kPeekerColour);
    } else if (auto* zone = dynamic_cast<ZoneFireSubPlan*>(s)) {
      AiOverlayLine(from, zone->m_Point, kZoneFireColour);
      AiOverlayCross(zone->m_Point, 0.4f, kZoneFireColour);
    } else {
      // Attack, launcher, fire and movement: the enemy its task is on.
      Vec3 at;
      if (unit->m_Tasks && unit->m_Tasks->DataActor() && AiTaskTarget(unit->m_Tasks, at))
        AiOverlayLine(from, at, kAttackColour);
    }
    return;
  }
}

// A zone's rectangle at the height of its centre mark, its centre a post;
// the deeper the zone, the later its colour.
void QueueZoneOutline(const ZoneNode* z, int depth) {
  if (!z || !z->centre) return;
  const float y = z->centre->position.y + 0.05f;
  if (depth > kZoneDrawDepth) return;
  const std::uint32_t c = kZoneColours[depth];
  const Vec3 p[4] = {{z->minX, y, z->minZ}, {z->maxX, y, z->minZ}, {z->maxX, y, z->maxZ}, {z->minX, y, z->maxZ}};
  for (int i = 0; i < 4; ++i) AiOverlayLine(p[i], p[(i + 1) % 4], c);
  AiOverlayCross(z->centre->position, 0.4f, c);
  for (const ZoneNode* child : z->children) QueueZoneOutline(child, depth + 1);
}

// Each group's zone outlined raised, and a line from its centre to each unit.
void QueueGroupZones() {
  for (const SideAi& s : TheTacticalAi().sides)
    for (const auto& g : s.m_Groups) {
      const ZoneNode* z = g ? g->m_Zone : nullptr;
      if (!z || !z->centre) continue;
      const Vec3 c = z->centre->position + Vec3(0, 0.5f, 0);
      const Vec3 p[4] = {
          {z->minX, c.y, z->minZ}, {z->maxX, c.y, z->minZ}, {z->maxX, c.y, z->maxZ}, {z->minX, c.y, z->maxZ}};
      for (int i = 0; i < 4; ++i) AiOverlayLine(p[i], p[(i + 1) % 4], kGroupZoneColour);
      for (AiUnit* u = g->m_Units; u; u = u->m_Next)
        if (ZMonster* a = u->Actor()) AiOverlayLine(c, a->m_Position + Vec3(0, 1, 0), kGroupZoneColour);
    }
}

// A file of the game folder named plainly (letters, digits, _ - .).
bool IsPlainAiFileName(const std::string& name) {
  if (name.empty() || name.size() > 64 || name[0] == '.') return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.') return false;
  return true;
}

std::string TaskNames(const AiTask* t) {
  std::string out;
  for (; t; t = t->Next) out += (out.empty() ? "" : " ") + std::to_string(t->Type);
  return out.empty() ? "none" : out;
}

// One line per computer actor (or the one named): its group, the plans of
// the group from the top, its unit's head tasks and its emergency plan.
void PrintAiActor(ZMonster* a) {
  AiGroup* g = GroupOfActor(a);
  std::string plans;
  if (g)
    for (Plan* p = g->m_Plans; p; p = p->m_Next) plans += (plans.empty() ? "" : ",") + std::to_string(p->m_Type);
  const AiUnit* unit = g ? FindUnitRecord(g->m_Units, a) : nullptr;
  ConsolePrintf("%s: side %d group %d (%d units, behaviour %d, mode %d) plans [%s] role %d tasks %s emergency %s",
                a->Name ? a->Name : "?", int(a->SideIndex), a->m_Identity.AssignedToGroup,
                g ? CountUnits(g->m_Units) : 0, g ? g->BehType() : -1, g ? g->m_Mode : -1, plans.c_str(),
                a->m_Perception.GetGroupUnitValue(), unit ? TaskNames(unit->m_Tasks).c_str() : "none",
                a->m_Path.m_EmergencyPlan ? TaskNames(a->m_Path.m_EmergencyPlan->m_Tasks).c_str() : "none");
}

void DevAi(int argc, char** argv) {
  if (argc > 2) return ConsolePrint("Usage: dev_ai [0|1|off|NAME]");
  const std::string arg = argc == 2 ? argv[1] : "1";
  TacticalAiState& ai = TheTacticalAi();
  if (arg == "off" || arg == "0") {
    ai.m_Disabled = arg == "off";
    g_aiLinesShown = false;
    return ConsolePrintf("%s: the computer sides %s.", argv[0], ai.m_Disabled ? "rest" : "think, shown no more");
  }
  if (arg == "1" || arg == "on") ai.m_Disabled = false;
  g_aiLinesShown = true;
  g_aiLinesOnly = arg == "1" || arg == "on" ? std::string() : arg;
  int shown = 0;
  for (int side = 0; gMultiPlayer && side < gMultiPlayer->SideCount(); ++side) {
    if (!IsBotSide(side)) continue;
    for (SafeListIter it(gMultiPlayer->Side(side)->m_Members); it.Next();) {
      ZMonster* a = AsActor(it.As<WorldObject>());
      if (!a || (arg != "1" && arg != "on" && (!a->Name || arg != a->Name))) continue;
      PrintAiActor(a);
      ++shown;
    }
  }
  int warnings = 0;
  for (const GlobalWarning* w = GlobalWarnings(); w; w = w->m_Next) ++warnings;
  ConsolePrintf("%s: %d computer actors, %d warnings.", argv[0], shown, warnings);
}

void DevAiZones(int argc, char** argv) {
  if (argc != 2 || (std::string(argv[1]) != "0" && std::string(argv[1]) != "1"))
    return ConsolePrint("Usage: dev_aizones 0|1   (the AI's zones of the level, and each group's)");
  g_aiZonesShown = argv[1][0] == '1';
  if (!g_aiZonesShown) return ConsolePrintf("%s: zones hidden.", argv[0]);
  int zones = 0, shown = 0, depth = 0;
  std::vector<std::pair<const ZoneNode*, int>> open{{TheTacticalAi().m_ZoneRoot, 0}};
  while (!open.empty()) {
    auto [z, d] = open.back();
    open.pop_back();
    if (!z || !z->centre) continue;
    ++zones;
    shown += d <= kZoneDrawDepth ? 1 : 0;
    depth = d > depth ? d : depth;
    for (const ZoneNode* c : z->children) open.push_back({c, d + 1});
  }
  int held = 0;
  for (const SideAi& s : TheTacticalAi().sides)
    for (const auto& g : s.m_Groups) held += g && g->m_Zone ? 1 : 0;
  ConsolePrintf("%s: %d zones shown of %d (%d levels deep, the first %d drawn), %d groups hold one.", argv[0], shown,
                zones, zones ? depth + 1 : 0, kZoneDrawDepth + 1, held);
}

void DevReport(int argc, char** argv) {
  if (argc != 3) return ConsolePrint("Usage: dev_report NAME ENEMY   (a report of the enemy to NAME's group)");
  ZMonster* a = FindMonsterByName(argv[1]);
  ZMonster* e = FindMonsterByName(argv[2]);
  if (!a || !e) return ConsolePrintf("%s: nobody answers to \"%s\".", argv[0], a ? argv[2] : argv[1]);
  if (a->m_Identity.AssignedToGroup < 0) return ConsolePrintf("%s: %s has no group.", argv[0], argv[1]);
  NotifyAiEvent(a->SideIndex, a->m_Identity.AssignedToGroup, tnReport, nullptr, e);
  ConsolePrintf("%s: group %d of side %d hears of %s.", argv[0], a->m_Identity.AssignedToGroup, int(a->SideIndex),
                argv[2]);
}

void DevAiSave(int argc, char** argv) {
  if (argc != 2 || !IsPlainAiFileName(argv[1])) return ConsolePrint("Usage: dev_aisave FILE   (a plain file name)");
  TextWriter w(argv[1], false);
  SaveAiSection(w);
  if (!w.Close() || w.Failed()) return ConsolePrintf("%s: %s could not be written.", argv[0], argv[1]);
  ConsolePrintf("%s: the AI section is in %s.", argv[0], argv[1]);
}

void DevAiLoad(int argc, char** argv) {
  const bool stored = argc == 3 && std::string(argv[2]) == "stored";
  if ((argc != 2 && !stored) || !IsPlainAiFileName(argv[1]))
    return ConsolePrint("Usage: dev_aiload FILE [stored]   (a plain file name)");
  TextReader r;
  if (!r.Open(argv[1], false)) return ConsolePrintf("%s: %s could not be read.", argv[0], argv[1]);
  LoadAiSection(r, stored);
  // A save's actors bring their group numbers in their own records; here the
  // actors stay, so they take them from the groups read.
  int groups = 0;
  for (const SideAi& s : TheTacticalAi().sides)
    for (const auto& g : s.m_Groups) {
      if (!g) continue;
      ++groups;
      for (AiUnit* u = g->m_Units; u; u = u->m_Next)
        if (ZMonster* a = u->Actor()) a->m_Identity.AssignedToGroup = g->m_Index;
    }
  ConsolePrintf("%s: %d groups read%s.", argv[0], groups, stored ? " (a stored sector: no plans)" : "");
}

// The edges closed to a danger layer: those the layer's test has answered
// closed (the graph keeps the answer until the layer is reset). An edge
// closed to every layer (no way along it at all) is the level's, not the
// layer's, and is left out.
void QueueDangerEdges(int slot) {
  CollisionWorld* level = CurrentCollisionWorld();
  NavGraph* g = level ? level->m_Graph.get() : nullptr;
  if (!g || slot <= 0 || slot >= kNavSlots) return;
  const std::uint32_t closed = 1u << slot;
  const Vec3 up(0, kDangerEdgeRaise, 0);
  for (int i = 0; i < g->m_Count - 2; ++i) {
    const NavNode* n = g->Node(i);
    if (!n || !n->mark) continue;
    for (const NavEdge* e = n->edges; e; e = e->next) {
      if (!(e->flags & closed) || (e->flags & neSlotMask) == neSlotMask) continue;
      if (e->target && e->target->mark)
        AiOverlayLine(n->mark->Centre() + up, e->target->mark->Centre() + up, kDangerEdgeColour);
    }
  }
}

void CollectAiDevOverlay() {
  g_aiOverlayLines.clear();
  if (g_aiZonesShown) {
    QueueZoneOutline(TheTacticalAi().m_ZoneRoot, 0);
    QueueGroupZones();
  }
  if (!g_aiLinesShown) return;
  std::uint32_t layers = 0;
  for (int side = 0; gMultiPlayer && side < gMultiPlayer->SideCount(); ++side) {
    if (!IsBotSide(side)) continue;
    for (SafeListIter it(gMultiPlayer->Side(side)->m_Members); it.Next();) {
      ZMonster* a = AsActor(it.As<WorldObject>());
      if (!a || (!g_aiLinesOnly.empty() && !(a->Name && g_aiLinesOnly == a->Name))) continue;
      QueueAiActorLines(a);
      if (a->m_Path.m_NavBlockTest && a->m_Path.m_NavSlot > 0 && a->m_Path.m_NavSlot < kNavSlots)
        layers |= 1u << a->m_Path.m_NavSlot;
    }
  }
  for (int slot = 1; slot < kNavSlots; ++slot)
    if (layers & (1u << slot)) QueueDangerEdges(slot);
  for (const GlobalWarning* w = GlobalWarnings(); w; w = w->m_Next) {
    AiOverlayCross(w->m_End, 0.5f, kWarningColour);
    if (w->m_Kind != wkDangerPoint) AiOverlayLine(w->m_Origin, w->m_End, kWarningColour);
    if (w->m_Kind == wkDangerArea) AiOverlayLine(w->m_Origin, w->m_Dest2, kWarningColour);
  }
}

}  // namespace

void QueueAiDevOverlay() {
  CollectAiDevOverlay();
  if (!g_aiOverlayLines.empty())
    QueueLineBatch3D(g_aiOverlayLines.data(), int(g_aiOverlayLines.size()), 2 /* line list */, true, false);
}

void RegisterAiDevCommands(Console& console) {
  // A new console (a new game) starts with nothing drawn.
  g_aiLinesShown = g_aiZonesShown = false;
  g_aiLinesOnly.clear();
  console.RegisterCommand(DevAiZones, "dev_aizones", true);
  console.RegisterCommand(DevAi, "dev_ai", true);
  console.RegisterCommand(DevReport, "dev_report", true);
  console.RegisterCommand(DevAiSave, "dev_aisave", true);
  console.RegisterCommand(DevAiLoad, "dev_aiload", true);
}
