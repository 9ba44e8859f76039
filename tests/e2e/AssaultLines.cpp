// The raiders fight back in the running demo: "./run --level DEMO --exec
// Demo\Assault" reports Hale to the raiders at the gate; their group takes
// a combat plan and every unit a part of the fight; a badly wounded raider
// goes over to the retreat group and leaves the level; north beyond the
// wall the sweepers of another band bound across in pairs and run to one of
// theirs who falls; a raider out of rounds goes over to the no-weapon group;
// plans pushed from the console run their own classes; a saved exit reads
// back only as one of the sector's; the fight autosaves once as it starts
// and once as it ends; and no stand-in of the AI answered. The lines run in
// order on one game.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "E2eGame.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/SideView.h"
#include "ai/AiGroup.h"
#include "ai/CombatPlans.h"
#include "ai/FoundBodyPlan.h"
#include "ai/PatrolPlans.h"
#include "ai/Plan.h"
#include "ai/RetreatPlans.h"
#include "ai/SubPlans.h"
#include "ai/TacticalAi.h"
#include "ai/tasks/AiTask.h"
#include "ai/tasks/CalmIdleTask.h"
#include "app/AiDevCommands.h"
#include "collision/CollisionWorld.h"
#include "collision/NavGraph.h"
#include "collision/NavMark.h"
#include "items/Item.h"
#include "render/RenderBatch.h"
#include "save/SaveSlots.h"
#include "world/SectorZones.h"

namespace {

using namespace e2e;

// Game time since the scene started, kept by every line that runs frames.
float g_assaultTime = 0;
void AssaultStepTo(Game& g, float seconds) {
  if (seconds > g_assaultTime) g.Seconds(seconds - g_assaultTime);
  g_assaultTime = std::max(g_assaultTime, seconds);
}
void AssaultFrame(Game& g) {
  g.Frames(1);
  g_assaultTime += kFrameSeconds;
}

AiGroup* GroupOfNamed(const char* name) {
  ZMonster* a = Actor(name);
  return a ? FindAiGroup(a->SideIndex, a->m_Identity.AssignedToGroup) : nullptr;
}

// The actor's unit record in its group, or null.
AiUnit* UnitOfNamed(const char* name) {
  AiGroup* g = GroupOfNamed(name);
  return g ? FindUnitRecord(g->m_Units, Actor(name)) : nullptr;
}

int UnitsInSubPlans(const Plan* p) {
  int n = 0;
  for (const SubPlan* s = p ? p->m_SubPlans : nullptr; s; s = s->m_Next) n += CountUnits(s->m_Units);
  return n;
}

// The coloured line-list vertices queued this frame, in pairs.
std::vector<LineVertex3D> AssaultOverlayVertices() {
  std::vector<LineVertex3D> out;
  for (const RenderBatch* b = BatchList(kBatchColoured); b; b = b->next) {
    if (b->primType != 2) continue;
    const auto* v = reinterpret_cast<const LineVertex3D*>(b->vertices.data());
    out.insert(out.end(), v, v + b->vertexCount);
  }
  return out;
}

// A queued line of the colour between the two points (within 1 cm).
bool AssaultHasLine(const std::vector<LineVertex3D>& v, const Vec3& a, const Vec3& b, std::uint32_t colour) {
  auto near = [](const LineVertex3D& p, const Vec3& q) {
    return std::fabs(p.x - q.x) < 0.01f && std::fabs(p.y - q.y) < 0.01f && std::fabs(p.z - q.z) < 0.01f;
  };
  for (std::size_t i = 0; i + 1 < v.size(); i += 2)
    if (v[i].colour == colour && near(v[i], a) && near(v[i + 1], b)) return true;
  return false;
}

const Line kAssaultLines[] = {
    // Told of Hale, the raiders' group fights under a combat plan that holds
    // every unit in one of its sub-plans, and lays a danger layer over the
    // routes of its units.
    {"TheReportedRaidersFightUnderACombatPlan",
     [](Game& g) {
       AssaultStepTo(g, 2);
       AiGroup* group = GroupOfNamed("Raider Hask");
       ASSERT_TRUE(group && group->m_Plans) << Joined(g.Say("dev_ai \"Raider Hask\""));
       auto* plan = dynamic_cast<CombatPlan*>(group->m_Plans);
       ASSERT_TRUE(plan) << "top plan of type " << group->m_Plans->m_Type;
       EXPECT_TRUE(FindUnitRecord(plan->m_Enemies, Actor("Hale")));
       EXPECT_EQ(UnitsInSubPlans(plan), CountUnits(group->m_Units)) << Joined(g.Say("dev_ai \"Raider Hask\""));
       EXPECT_GT(plan->m_Layer, 0) << "no danger layer";
       EXPECT_EQ(Actor("Raider Hask")->m_Path.m_NavBlockTestData, plan);
     }},

    // Crate 3, the upper crate of the stack by the gate yard, is cover: the
    // analysis finds a mark at its corner that Hale cannot see but that has a
    // child giving a shot at him. A raider goes to that cover mark under a
    // cover-pair sub-plan, hidden from Hale there.
    {"ARaiderTakesACoverMark",
     [](Game& g) {
       AiGroup* group = GroupOfNamed("Raider Hask");
       ASSERT_TRUE(group);
       std::string pairs;  // the sub-plans with their units, at the last frame
       bool atCover = false;
       while (g_assaultTime < 7.0f && !atCover) {
         AssaultFrame(g);
         pairs.clear();
         for (SubPlan* s = group->m_Plans ? group->m_Plans->m_SubPlans : nullptr; s; s = s->m_Next) {
           pairs += " [" + std::to_string(s->m_Type);
           for (AiUnit* u = s->m_Units; u; u = u->m_Next)
             if (ZMonster* a = u->Actor()) pairs += std::string(" ") + a->Name;
           pairs += "]";
           auto* pair = dynamic_cast<CoverPairSubPlan*>(s);
           if (!pair || !pair->m_CoverMark) continue;
           const NavMark* cover = pair->m_CoverMark;
           pairs += " cover " + PointWords(cover->Centre());
           for (AiUnit* u = s->m_Units; u; u = u->m_Next) {
             ZMonster* a = u->Actor();
             if (!a || !IsAtMark(cover, a)) continue;
             pairs += std::string(" ") + a->Name + " at it";
             EXPECT_TRUE(cover->parent) << "a cover mark that is no child";
             EXPECT_TRUE(cover->flag) << "the cover mark is not safe";
             atCover = true;
           }
         }
       }
       EXPECT_TRUE(atCover) << "nobody at a cover mark by " << g_assaultTime << " s; sub-plans:" << pairs << "\n"
                            << Joined(g.Say("dev_ai \"Raider Boss\""));
     }},

    // dev_ai 1 draws each raider's sub-plan: from a cover pair's units a line
    // to its cover mark and one to its fire mark, a post over its leader;
    // from an attacker a line to the enemy its task is on. A frame where no
    // unit has such a line (each attacker between tasks, say) shows nothing
    // to check: the next frames are looked at. dev_ai 0 clears.
    {"DevAiDrawsEachRaidersSubPlan",
     [](Game& g) {
       AssaultStepTo(g, 2.5f);
       AiGroup* group = GroupOfNamed("Raider Hask");
       ASSERT_TRUE(group && group->m_Plans);
       g.Say("dev_ai 1");
       int checked = 0;
       std::string seen;
       for (int frame = 0; frame < 30 * 2 && checked == 0; ++frame) {
         if (frame > 0) AssaultFrame(g);
         ASSERT_TRUE(group->m_Plans);
         FreeRenderBatches();
         QueueAiDevOverlay();
         const std::vector<LineVertex3D> v = AssaultOverlayVertices();
         seen.clear();
         for (SubPlan* s = group->m_Plans->m_SubPlans; s; s = s->m_Next) {
           seen += " " + std::to_string(s->m_Type);
           for (AiUnit* u = s->m_Units; u; u = u->m_Next) {
             ZMonster* a = u->Actor();
             if (!a) continue;
             const Vec3 from = a->m_Position + Vec3(0, 1.2f, 0);
             if (auto* pair = dynamic_cast<CoverPairSubPlan*>(s)) {
               if (pair->m_CoverMark)
                 EXPECT_TRUE(AssaultHasLine(v, from, pair->m_CoverMark->Centre(), 0xFF40FF40u)) << a->Name;
               if (pair->m_FireMark)
                 EXPECT_TRUE(AssaultHasLine(v, from, pair->m_FireMark->Centre(), 0xFFFFC020u)) << a->Name;
               if (u == pair->m_Leader)
                 EXPECT_TRUE(AssaultHasLine(v, from, from + Vec3(0, 1.5f, 0), 0xFFFFFF40u)) << a->Name;
               checked += pair->m_CoverMark || pair->m_FireMark ? 1 : 0;
             } else if (!dynamic_cast<ZoneFireSubPlan*>(s) && u->m_Tasks && u->m_Tasks->DataActor()) {
               const Vec3 at = u->m_Tasks->DataActor()->m_Position + Vec3(0, 1, 0);
               EXPECT_TRUE(AssaultHasLine(v, from, at, 0xFFC080FFu)) << a->Name;
               ++checked;
             }
           }
         }
       }
       EXPECT_GT(checked, 0) << "no sub-plan line to check in two seconds; sub-plans" << seen;
       FreeRenderBatches();
       g.Say("dev_ai 0");
       QueueAiDevOverlay();
       EXPECT_TRUE(AssaultOverlayVertices().empty());
       FreeRenderBatches();
     }},

    // dev_ai 1 also draws the edges the combat group's danger layer has
    // closed (a long edge Hale covers among them), low over the ground,
    // and none other.
    {"DevAiDrawsTheEdgesTheDangerLayerClosed",
     [](Game& g) {
       AssaultStepTo(g, 3);
       ZMonster* hask = Actor("Raider Hask");
       ZMonster* hale = Actor("Hale");
       ASSERT_TRUE(hask && hale);
       auto* plan = dynamic_cast<CombatPlan*>(GroupOfNamed("Raider Hask")->m_Plans);
       ASSERT_TRUE(plan && plan->m_Layer > 0);
       ASSERT_EQ(hask->m_Path.m_NavSlot, plan->m_Layer);
       NavGraph* graph = CurrentCollisionWorld()->m_Graph.get();
       ASSERT_TRUE(graph);
       // Short edges are safe whoever sees them: a long one Hale covers.
       NavEdge* covered = nullptr;
       for (int i = 0; i < graph->m_Count - 2 && !covered; ++i)
         for (NavEdge* e = graph->Node(i)->edges; e && !covered; e = e->next)
           if (e->cost >= 2 && plan->IsEdgeDangerous(graph->Node(i)->mark, e->target->mark, e->cost)) covered = e;
       ASSERT_TRUE(covered) << "Hale covers no long edge";
       // The layer's answer kept as a search keeps it (which edges the
       // raiders' own searches have asked of by now depends on their routes).
       const std::uint32_t closedBit = 1u << plan->m_Layer;
       const std::uint32_t kept = covered->flags;
       covered->flags |= closedBit;
       std::vector<std::pair<Vec3, Vec3>> closed;
       for (int i = 0; i < graph->m_Count - 2; ++i)
         for (const NavEdge* e = graph->Node(i)->edges; e; e = e->next)
           if ((e->flags & closedBit) && (e->flags & neSlotMask) != neSlotMask)
             closed.emplace_back(graph->Node(i)->mark->Centre() + Vec3(0, 0.25f, 0),
                                 e->target->mark->Centre() + Vec3(0, 0.25f, 0));
       ASSERT_FALSE(closed.empty()) << "the layer closed no edge";
       g.Say("dev_ai 1");
       FreeRenderBatches();
       QueueAiDevOverlay();
       const std::vector<LineVertex3D> v = AssaultOverlayVertices();
       int drawn = 0;
       for (const auto& [a, b] : closed) drawn += AssaultHasLine(v, a, b, 0xFFB04010u) ? 1 : 0;
       EXPECT_EQ(drawn, int(closed.size()));
       int edgeLines = 0;
       for (std::size_t i = 0; i + 1 < v.size(); i += 2) edgeLines += v[i].colour == 0xFFB04010u ? 1 : 0;
       EXPECT_EQ(edgeLines, int(closed.size())) << "an edge drawn that the layer did not close";
       covered->flags = kept;
       FreeRenderBatches();
       g.Say("dev_ai 0");
       QueueAiDevOverlay();
       EXPECT_TRUE(AssaultOverlayVertices().empty());
       FreeRenderBatches();
     }},

    // Wounded to a quarter, Vos leaves his group for the retreat group,
    // whose plan takes him out through the nearest exit by path (with the
    // boss at the crate stack Vos has left the gate for cover and limps on
    // to the west yard's exit, some 9 s away); once he is gone no record of
    // the AI keeps him.
    {"AWoundedRaiderRetreatsAndLeavesTheLevel",
     [](Game& g) {
       AssaultStepTo(g, 3.9f);
       ZMonster* vos = Actor("Raider Vos");
       ASSERT_TRUE(vos);
       const int id = vos->GUMID, sideIndex = vos->SideIndex;
       bool joined = false, gone = false;
       for (int i = 0; i < 30 * 14 && !gone; ++i) {
         AssaultFrame(g);
         vos = Actor("Raider Vos");
         gone = vos == nullptr;
         SideAi* side = AiSide(sideIndex);
         AiGroup* retreat = side ? side->Group(side->m_RetreatGroup) : nullptr;
         if (vos && retreat && GroupOfNamed("Raider Vos") == retreat && dynamic_cast<RetreatPlan*>(retreat->m_Plans))
           joined = true;
       }
       EXPECT_TRUE(joined) << "Vos never went over to the retreat group";
       ASSERT_TRUE(gone) << "Vos at " << PointWords(Actor("Raider Vos")->m_Position) << "\n"
                         << Joined(g.Say("dev_ai \"Raider Vos\""));
       SideAi* side = AiSide(sideIndex);
       ASSERT_TRUE(side);
       for (int i = 0; i < side->GroupCount(); ++i) {
         AiGroup* group = side->Group(i);
         for (AiUnit* u = group ? group->m_Units : nullptr; u; u = u->m_Next) EXPECT_NE(u->m_ActorId, id);
         for (SubPlan* s = group && group->m_Plans ? group->m_Plans->m_SubPlans : nullptr; s; s = s->m_Next)
           for (AiUnit* u = s->m_Units; u; u = u->m_Next) EXPECT_NE(u->m_ActorId, id);
       }
     }},

    // North beyond the wall the sweepers advance in bounds: one of a pair
    // runs a leg of the route (again when a run stops short of its step)
    // while the other covers him, then they change over: two units run.
    // The change-over waits until the runner is at his step: when a run
    // makes no way short of it (the covering one sits on it, where along
    // the wall the route's steps lie a metre apart, or the step is out of
    // reach), the same runner is sent to it again and again and only one
    // unit is seen to run; the line then checks that he is sent again.
    {"TheSweepersBoundInPairs",
     [](Game& g) {
       AiGroup* sweepers = GroupOfNamed("Sweeper Rook");
       ASSERT_TRUE(sweepers);
       std::vector<int> runners;       // GUMIDs of the units seen to run as the leader
       int busy = -1, heldBeside = 0;  // runs in a row that made no way to one step
       Vec3 from, heldStep;
       std::string seen;
       for (int i = 0; i < 30 * 25 && runners.size() < 2 && heldBeside < 3; ++i) {
         AssaultFrame(g);
         auto* plan = dynamic_cast<BoundingPlan*>(sweepers->m_Plans);
         if (!plan) continue;
         ZMonster* leader = plan->GetLeader();
         if (busy >= 0 && plan->m_BusyId != busy) {
           ZMonster* ran = FindActorByGUMID(busy);
           seen += " " + std::to_string(busy) + " from " + PointWords(from) + " to " +
                   (ran ? PointWords(ran->m_Position) : std::string("?")) + ";";
           if (ran && Vec3Distance(ran->m_Position, from) > 1.0f) {
             if (std::find(runners.begin(), runners.end(), busy) == runners.end()) runners.push_back(busy);
             heldBeside = 0;
           } else if (ran && plan->m_Route && Vec3Distance(ran->m_Position, plan->m_Route->Destination) > 0.6f) {
             // A run that made no way short of its step: the same runner is
             // to be sent to the same step again.
             const bool again = heldBeside > 0 && Vec3Distance(plan->m_Route->Destination, heldStep) < 0.01f;
             heldBeside = again ? heldBeside + 1 : 1;
             heldStep = plan->m_Route->Destination;
             EXPECT_EQ(plan->GetLeader(), ran) << "a change-over short of the step";
           }
           busy = -1;
         }
         if (busy < 0 && leader && plan->m_BusyId == leader->GUMID) {
           busy = plan->m_BusyId;
           from = leader->m_Position;
         }
       }
       const bool held = !runners.empty() && heldBeside >= 3;
       EXPECT_TRUE(runners.size() == 2 || held) << "runs:" << seen << "\n" << Joined(g.Say("dev_ai \"Sweeper Rook\""));
     }},

    // Out of the fight, a sweeper another one sees (4 to 20 m off, in his
    // view: not at his feet, where a body goes out of his view as he walks
    // on) falls: the nearest of his band who sees the body finds him, the
    // band's group takes the found-body plan and the finder is sent running
    // to the body and gets there. A noise (a shot at the gate, say), a
    // report or a loss ends the search at once; when one does, the finder
    // need not get there.
    {"TheSweepersFindTheirDeadAndRunToHim",
     [](Game& g) {
       AiGroup* sweepers = GroupOfNamed("Sweeper Rook");
       ASSERT_TRUE(sweepers);
       const char* const names[] = {"Sweeper Rook", "Sweeper Tam", "Sweeper Ivo", "Sweeper Brand"};
       ZMonster* victim = nullptr;
       for (int i = 0; i < 30 * 5 && !victim; ++i) {
         if (i > 0) AssaultFrame(g);
         for (const char* v : names)
           for (const char* w : names) {
             ZMonster *a = Actor(v), *b = Actor(w);
             if (!victim && a && b && a != b && !b->IsIncapacitated() &&
                 Vec3Distance(a->m_Position, b->m_Position) > 4 && Vec3Distance(a->m_Position, b->m_Position) < 20 &&
                 b->m_Perception.CanSeePoint(a->m_Position, true, nullptr))
               victim = a;
           }
       }
       ASSERT_TRUE(victim) << "no sweeper in another's view";
       const std::string name = victim->Name;
       const Vec3 body = victim->m_Position;
       ASSERT_TRUE(Has(g.Say("dev_kill \"" + name + "\""), "is dead")) << "dev_kill refused";
       ZMonster* finder = nullptr;
       float nearest = 1e9f;
       bool sent = false, cut = false;
       for (int i = 0; i < 30 * 10 && nearest > 2.5f && !cut; ++i) {
         AssaultFrame(g);
         auto* plan = dynamic_cast<FoundBodyPlan*>(sweepers->m_Plans);
         ZMonster* f = plan ? plan->Finder() : nullptr;
         if (plan) EXPECT_EQ(plan->Dead(), victim);
         if (!finder) finder = f;
         if (finder) nearest = std::min(nearest, Vec3Distance(finder->m_Position, body));
         // Short of the body the search ends only by such an event.
         cut = finder && f != finder && nearest > 2.5f;
         AiUnit* u = f ? FindUnitRecord(sweepers->m_Units, f) : nullptr;
         for (AiTask* t = u ? u->m_Tasks : nullptr; t; t = t->Next)
           sent = sent || (t->Type == utRunTo && Vec3Distance(t->Point, plan->BodyPoint()) < 0.01f);
       }
       ASSERT_TRUE(finder) << "nobody found " << name << "\n" << Joined(g.Say("dev_ai \"Sweeper Rook\""));
       EXPECT_NE(finder, victim);
       EXPECT_TRUE(sent || nearest <= 2.5f) << finder->Name << " was not sent to the body";
       if (!cut) EXPECT_LE(nearest, 2.5f) << finder->Name << " did not run to the body";
     }},

    // Pike's shotgun runs dry and he carries no shells: he goes over to the
    // side's no-weapon group, whose plan looks for a weapon.
    {"ARaiderOutOfRoundsJoinsTheNoWeaponGroup",
     [](Game& g) {
       ZMonster* pike = Actor("Raider Pike");
       ASSERT_TRUE(pike);
       Item* gun = pike->BodyInfo.GetItemInHands();
       ASSERT_TRUE(gun && gun->Weapon()) << "Pike holds no weapon";
       gun->SetRounds(0);
       pike->m_Queue.PerformIdleChecks = 10;
       bool joined = false;
       for (int i = 0; i < 30 * 2 && !joined; ++i) {
         AssaultFrame(g);
         SideAi* side = AiSide(pike->SideIndex);
         AiGroup* group = side ? side->Group(side->m_NoWeaponGroup) : nullptr;
         joined = group && GroupOfNamed("Raider Pike") == group && dynamic_cast<NoWeaponPlan*>(group->m_Plans);
       }
       EXPECT_TRUE(joined) << Joined(g.Say("dev_ai \"Raider Pike\""));
     }},

    // From the console: the bounding advance, and a combat plan that gets
    // its enemy from the next report; neither is a stand-in.
    {"ConsolePlansRunTheirOwnClasses",
     [](Game& g) {
       AssaultStepTo(g, g_assaultTime + 1);
       const std::string boss = "\"Raider Boss\"";
       std::vector<std::string> out = g.Say("dev_plan " + boss + " 5");
       AiGroup* group = GroupOfNamed("Raider Boss");
       ASSERT_TRUE(group && group->m_Plans) << Joined(out);
       EXPECT_TRUE(dynamic_cast<BoundingPlan*>(group->m_Plans)) << Joined(out);
       AssaultFrame(g);
       AssaultFrame(g);
       out = g.Say("dev_plan " + boss + " 9");
       ASSERT_TRUE(group->m_Plans) << Joined(out);
       EXPECT_TRUE(dynamic_cast<CombatPlan*>(group->m_Plans)) << Joined(out);
       for (const char* plan : {"AdvancePlan", "CombatPlan", "ReactionPlan", "ZonePlan5", "AttackSubPlan",
                                "CoverPairSubPlan", "FireMoveSubPlan", "ZoneFireSubPlan", "LauncherSubPlan"})
         EXPECT_FALSE(AnsweredDefault(plan)) << plan;
     }},

    // Saved and read back, a leave-sector task keeps its exit only when it
    // is one of this sector's: one made for a spot 5 m off ends at once.
    {"ASavedExitReadsBackOnlyAsAnExitOfThisSector",
     [](Game& g) {
       const auto& zones = SectorZonesOf(CurrentLevelSector());
       ASSERT_FALSE(zones.empty()) << "the level has no exits";
       AiUnit* u = UnitOfNamed("Raider Hask");
       ASSERT_TRUE(u);
       Vec3 exit[4], elsewhere[4];
       for (int i = 0; i < 4; ++i) {
         exit[i] = zones.front()->corners[i];
         elsewhere[i] = exit[i] + Vec3(5, 0, 0);
       }
       FreeUnitTasks(&u->m_Tasks);
       u->m_Tasks = NewLeaveSectorTask(elsewhere);
       u->m_Tasks->Next = NewLeaveSectorTask(exit);
       ASSERT_TRUE(Has(g.Say("dev_aisave assault_exit.txt"), "is in assault_exit.txt"));
       ASSERT_TRUE(Has(g.Say("dev_aiload assault_exit.txt"), "groups read"));
       u = UnitOfNamed("Raider Hask");
       ASSERT_TRUE(u && u->m_Tasks && u->m_Tasks->Next) << Joined(g.Say("dev_ai \"Raider Hask\""));
       EXPECT_EQ(u->m_Tasks->BlockAs<ExitZonePayload>(), nullptr) << "a spot off the exits was kept";
       const auto* kept = u->m_Tasks->Next->BlockAs<ExitZonePayload>();
       ASSERT_TRUE(kept) << "the sector's exit was lost on the way through the file";
       EXPECT_EQ(kept->corners[2], exit[2]);
     }},

    // dev_group's "side" word adds a group to a computer side that is
    // there: the lookouts join the raiders' side with its quest side, in a
    // group of their own, and the side's group upkeep soon merges them into
    // the group that fights the same enemies. No group of a fighting side
    // stays out of its fight: each enemy a raider sees is reported to every
    // group of the side, the lookouts' routine plan answers the report with
    // a combat plan against him, and two groups fighting one enemy merge;
    // so the lookouts hold the squad as enemies before any of them sees one.
    // The word is refused for the player's side and beside an attitude of
    // its own.
    {"AGroupAddedToTheRaidersSideJoinsTheirFight",
     [](Game& g) {
       std::string mercenary;  // one of the player's side still there
       for (const char* name : {"Hale", "Quist", "Venn", "Brandt", "Rey", "Lorne"})
         if (mercenary.empty() && Actor(name)) mercenary = name;
       ASSERT_FALSE(mercenary.empty());
       const struct {
         std::string command;
         const char* reply;
       } refused[] = {
           {"dev_group Groups\\Lookouts.ini side " + mercenary, "is not on a computer side"},
           {"dev_group Groups\\Lookouts.ini hostile side \"Raider Hask\"", "keeps that side's attitude"},
           {"dev_group Groups\\Lookouts.ini side Nobody", "no actor is named"},
       };
       for (const auto& r : refused) {
         EXPECT_TRUE(Has(g.Say(r.command), r.reply)) << r.command;
         EXPECT_EQ(Actor("Raider Lark"), nullptr) << r.command;
       }
       ZMonster* hask = Actor("Raider Hask");
       ASSERT_TRUE(hask);
       const std::vector<std::string> out = g.Say("dev_group Groups\\Lookouts.ini line side \"Raider Hask\"");
       ASSERT_TRUE(Has(out, "3 actors on side " + std::to_string(hask->SideIndex) + " (hostile")) << Joined(out);
       for (const char* name : {"Raider Lark", "Raider Finch", "Raider Wren"}) {
         ZMonster* a = Actor(name);
         ASSERT_TRUE(a) << name;
         EXPECT_EQ(a->SideIndex, hask->SideIndex) << name;
         EXPECT_EQ(a->m_Identity.QuestSide, hask->m_Identity.QuestSide) << name;
       }
       EXPECT_NE(GroupOfNamed("Raider Lark"), GroupOfNamed("Raider Hask")) << "no group of their own";
       bool merged = false;
       for (int i = 0; i < 30 * 3 && !merged; ++i) {
         AssaultFrame(g);
         merged = GroupOfNamed("Raider Lark") == GroupOfNamed("Raider Hask");
       }
       EXPECT_TRUE(merged) << Joined(g.Say("dev_ai \"Raider Lark\""));
     }},

    // The fight at the gate autosaved once as it started, not at each burst
    // of the raiders' fire; once every enemy of the squad is dead, half a
    // minute of quiet ends the fight and saves once more.
    {"AFightAutoSavesAtItsStartAndAtItsEnd",
     [](Game& g) {
       const auto saves = [&g] {
         const std::string log = g.RunLog();
         int n = 0;
         for (std::size_t at = log.find("Save Saves\\AutoSave"); at != std::string::npos;
              at = log.find("Save Saves\\AutoSave", at + 1))
           ++n;
         return n;
       };
       EXPECT_EQ(saves(), 1) << "one save as the fight started";
       const int local = LocalSideIndex();
       std::vector<std::string> enemies;
       for (int i = 0; i < LiveActorCount(); ++i)
         if (ZMonster* a = LiveActor(i); a && !a->IsDead() && IsHostileSide(local, a->SideIndex))
           enemies.push_back(a->Name);
       ASSERT_FALSE(enemies.empty());
       for (const std::string& name : enemies) EXPECT_TRUE(Has(g.Say("dev_kill \"" + name + "\""), "is dead")) << name;
       AssaultStepTo(g, g_assaultTime + kCombatQuietSeconds - 5);
       EXPECT_EQ(saves(), 1) << "the quiet has not lasted yet";
       AssaultStepTo(g, g_assaultTime + 10);
       EXPECT_EQ(saves(), 2) << "the fight's end";
     }},

    // After every line above, dev_hooks names no hook of the AI.
    {"NoStandInOfTheAiAnswered",
     [](Game& g) {
       const std::vector<std::string> out = g.Say("dev_hooks");
       EXPECT_FALSE(Has(out, "waits for tactical AI")) << Joined(out);
       for (const char* hook :
            {"ChooseAttack", "BuildLauncherTask", "AdvancePlan", "CombatPlan", "ReactionPlan", "ZonePlan5",
             "AttackSubPlan", "CoverPairSubPlan", "FireMoveSubPlan", "ZoneFireSubPlan", "LauncherSubPlan"})
         EXPECT_FALSE(AnsweredDefault(hook)) << hook;
     }},
};

}  // namespace

SQ_E2E_LINES(AssaultLines, kAssaultLines, "--level", "DEMO", "--exec", "Demo\\Assault");
