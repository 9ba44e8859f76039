// The tactical AI: its tick per frame with 32 and 128 computer actors (two
// hostile computer sides of demo soldiers in groups of eight, seeded) on DEMO
// and on the generated 100k-triangle level (marks laid on its ground), p50/p99
// by phase (warnings, emergency plans, the sides' reports, plans and
// maintenance, the pending records), and the same ticks with the literal
// cover search in the game's place; beside it the position searches the phases make against their
// literal forms (every mark scanned and route-tested, nothing pruned), on
// the same work in the same run, and the search for a weapon on the ground
// beside its literal form.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BakedDemo.h"
#include "BenchLevels.h"
#include "Monster/actions/WeaponInHands.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/BodyInfo.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "Paired.h"
#include "Percentiles.h"
#include "SoldierFolder.h"
#include "ai/AiGroup.h"
#include "ai/CombatPlans.h"
#include "ai/Emergency.h"
#include "ai/EventIntake.h"
#include "ai/PlanClasses.h"
#include "ai/PositionQueries.h"
#include "ai/Rethink.h"
#include "ai/TacticalAi.h"
#include "collision/CollisionWorld.h"
#include "collision/HeadlessWorld.h"
#include "collision/NavGraph.h"
#include "collision/NavMark.h"
#include "collision/Routes.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "core/SafeList.h"
#include "core/SmallBlockPool.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemFixtures.h"
#include "level/LevelBaker.h"
#include "level/LevelDesc.h"
#include "level/LevelGen.h"
#include "objects/GroundItem.h"
#include "objects/ObjectLists.h"

namespace {

using Clock = std::chrono::steady_clock;

// 0: DEMO; 1: the generated 100k-triangle level (5k in a smoke run) with
// marks laid every 2 m on its ground (DEMO's lie every metre, in a smaller
// area), so its searches weigh about as many marks as DEMO's.
bench::BakedLevel& AiLevelOf(int which) {
  if (which == 0) return bench::BakedDemo();
  static bench::BakedLevel generated = [] {
    bench::BakedLevel g;
    const std::string text = level::GenerateLevelDesc(bench::Smoke() ? 5000 : 100000, 17);
    level::LevelDesc desc;
    std::string error;
    level::ParseLevelDesc({text.begin(), text.end()}, "gen.txt", desc, error);
    bench::LayGeneratedMarks(desc, 2.0f);
    level::BakeLevel(desc, bench::CollisionOnly(), g.members, error);
    g.world = std::make_unique<HeadlessWorld>();
    g.world->Load(g.members);
    return g;
  }();
  return generated;
}

// Two computer sides hostile to each other (and to the player's side 0,
// which stands empty), their actors on the level's ground in groups of eight.
class AiBenchSides {
 public:
  AiBenchSides(int which, int count) {
    benchsupport::TheFolder();
    bench::BakedLevel& l = AiLevelOf(which);
    SetCurrentCollisionWorld(l.world.get());
    gMultiPlayer = &sides_;
    InitActorStatics();
    SetAiTaskUpcalls(TacticalAiUpcalls());
    a_ = benchsupport::AddHostileSide(sides_);
    b_ = benchsupport::AddHostileSide(sides_);
    sides_.SetAttitude(a_, b_, atHostile);
    sides_.SetAttitude(b_, a_, atHostile);
    ResetTacticalAi();
    std::mt19937 rng(7);
    const float e = std::min(l.world->m_Extent * 0.6f, 60.0f);
    std::uniform_real_distribution<float> xz(-e, e);
    std::vector<ZMonster*> group[2];
    for (int i = 0; i < count; ++i) {
      const int k = i % 2;
      // The sides face each other across the level's middle. A soldier
      // stands where he could have walked: on a navigation mark's ground
      // (not on a roof without marks, nor inside a wall or a rock), else the
      // place is drawn again.
      auto* a = new ZMonster(0, Vec3(), "soldier.act", false);
      for (int attempt = 0; attempt < 64; ++attempt) {
        Vec3 p{xz(rng) * 0.5f + (k ? e * 0.5f : -e * 0.5f), 50, xz(rng)}, ground = p;
        DropPointToGround(p, ground, l.world.get());
        a->m_Position = ground;
        const NavMark* m = l.world->FindNearestMark(ground, 0.4f, 1.5f);
        if (m && std::fabs(m->position.y - ground.y) < 1.0f && IsStraightRouteClear(a, m->ApproachPoint(0.4f))) break;
      }
      a->BodyInfo.SetHP(100);
      a->StandIdle();
      const int side = k ? b_ : a_;
      sides_.AddMember(side, a);
      a->SideIndex = decltype(a->SideIndex)(side);
      actors_.push_back(a);
      group[k].push_back(a);
      if (group[k].size() == 8) AddAiGroup(side, group[k], 3, 1);
    }
    for (int k = 0; k < 2; ++k)
      if (!group[k].empty()) AddAiGroup(k ? b_ : a_, group[k], 3, 1);
  }
  ~AiBenchSides() {
    FreeTacticalAi();
    for (ZMonster* a : actors_) sides_.RemoveMember(a->SideIndex, a);
    for (ZMonster* a : actors_) delete a;
    gMultiPlayer = nullptr;
    SetCurrentCollisionWorld(nullptr);
  }
  std::vector<ZMonster*>& Actors() { return actors_; }
  int SideA() const { return a_; }
  int SideB() const { return b_; }

 private:
  MultiPlayerManager sides_;
  std::vector<ZMonster*> actors_;
  int a_ = 1, b_ = 2;
};

// What the frame brings the AI: now and then a burst's line of fire or a
// grenade's point by a unit, and a report of an enemy to a group.
void AiBenchEvents(AiBenchSides& s, int frame, std::mt19937& rng) {
  std::vector<ZMonster*>& all = s.Actors();
  std::uniform_int_distribution<std::size_t> pick(0, all.size() - 1);
  if (frame % 30 == 0) {
    ZMonster* target = all[pick(rng)];
    ZMonster* shooter = all[pick(rng)];
    const Vec3 end = target->m_Position + Vec3(1, 1, 0);
    AddGlobalWarning(wkLineOfFire, shooter->SideIndex, shooter->m_Position + Vec3(0, 1.5f, 0), end, end, 2.0f);
  }
  if (frame % 45 == 15) {
    ZMonster* target = all[pick(rng)];
    ZMonster* thrower = all[pick(rng)];
    AddPointWarning(wkDangerPoint, thrower->SideIndex, thrower->m_Position, target->m_Position + Vec3(1, 0, 1), 3.0f);
  }
  if (frame % 15 == 5) {
    ZMonster* a = all[pick(rng)];
    ZMonster* enemy = all[(pick(rng) | 1) % all.size()];
    if (a->m_Identity.AssignedToGroup >= 0 && enemy->SideIndex != a->SideIndex)
      NotifyAiEvent(a->SideIndex, a->m_Identity.AssignedToGroup, tnReport, nullptr, enemy);
  }
}

NavMark* LiteralCoverMark(const Vec3& danger, ZMonster* actor, CollisionWorld* level);

// One AI tick at 30 Hz, its phases timed as the tick runs them: the
// warnings and emergency plans actor by actor, the sides' step (in it the
// reports, the search for unknown dead, the plans and the maintenance) and
// the pending records.
void AiTick(benchmark::State& state, bool literalCover) {
  SeededRandomScope seeded(11);
  AiBenchSides s(int(state.range(0)), int(state.range(1)));
  std::mt19937 rng(5);
  const float dt = 1.0f / 30;
  std::vector<double> warn, emergency, sides, pending, total, reports, deads, plans, maintenance, warnCpu;
  AiPhaseTimes phases;
  SetAiPhaseTimes(&phases);
  SetCoverMarkSearch(literalCover ? &LiteralCoverMark : nullptr);
  int frame = 0;
  for (auto _ : state) {
    phases = AiPhaseTimes{};
    AiBenchEvents(s, frame++, rng);
    const auto t0 = Clock::now();
    double w = 0, e = 0;
    const double cpu0 = bench::ThreadCpuMicros();
    for (int side : {s.SideA(), s.SideB()})
      for (SafeListIter it(gMultiPlayer->Side(side)->m_Members); it.Next();) {
        ZMonster* m = AsActor(it.As<WorldObject>());
        if (!m) continue;
        const auto a = Clock::now();
        CheckWarnings(m);
        const auto b = Clock::now();
        StepEmergencyPlan(m, dt);
        w += std::chrono::duration<double, std::micro>(b - a).count();
        e += bench::Since(b);
      }
    warnCpu.push_back(bench::ThreadCpuMicros() - cpu0);
    const auto t1 = Clock::now();
    for (int side : {s.SideA(), s.SideB()}) {
      TheTacticalAi().m_SideHasEnemies = SideHasEnemies(side);
      TickComputerSide(side, dt);
    }
    sides.push_back(bench::Since(t1));
    reports.push_back(phases.reports);
    deads.push_back(phases.deads);
    plans.push_back(phases.plans);
    maintenance.push_back(phases.maintenance);
    const auto t2 = Clock::now();
    for (ZMonster* m : s.Actors()) m->m_Perception.FreePendingList();
    AgeGlobalWarnings(dt);
    pending.push_back(bench::Since(t2));
    total.push_back(bench::Since(t0));
    warn.push_back(w);
    emergency.push_back(e);
  }
  SetAiPhaseTimes(nullptr);
  SetCoverMarkSearch(nullptr);
  bench::Percentiles(state, warn, "warnings_");
  // The warnings and emergency plans of a frame together in this thread's
  // CPU time (two readings a frame): what a loaded machine leaves true.
  bench::Percentiles(state, warnCpu, "actors_cpu_");
  bench::Percentiles(state, emergency, "emergency_");
  bench::Percentiles(state, sides, "sides_");
  bench::Percentiles(state, reports, "reports_");
  bench::Percentiles(state, deads, "deads_");
  bench::Percentiles(state, plans, "plans_");
  bench::Percentiles(state, maintenance, "maintenance_");
  bench::Percentiles(state, pending, "pending_");
  bench::Percentiles(state, total, "tick_");
}
void BM_AiTick(benchmark::State& state) { AiTick(state, false); }
BENCHMARK(BM_AiTick)->ArgsProduct({{0, 1}, {32, 128}})->Unit(benchmark::kMicrosecond);

// ---- the searches beside their literal forms ----

constexpr float kAiBenchFar = 1000000.0f;

// Every mark 10 to 100 away route-tested first, then scored as the game
// scores: the same answer, nothing pruned.
NavMark* LiteralCoverMark(const Vec3& danger, ZMonster* actor, CollisionWorld* level) {
  const BoundBox box = StraightRouteBox(actor);
  const float s = actor->GetCollisionBox()->diagonal;
  const Vec3 from = actor->m_Position;
  std::vector<Vec3> threats;
  for (int side = 0; side < gMultiPlayer->SideCount(); ++side) {
    if (gMultiPlayer->Attitude(actor->SideIndex, side) != atHostile) continue;
    for (SafeListIter it(gMultiPlayer->Side(side)->m_Members); it.Next();)
      if (ZMonster* m = AsActor(it.As<WorldObject>())) threats.push_back(m->m_Position);
  }
  auto score = [&](const Vec3& t, const Vec3& u, const Vec3& v, float weight, float& away, float& threat) {
    const Vec3 d = t - from;
    const float len = std::sqrt(Dot(d, d));
    if (!(len > 0)) return;
    const float c = Dot(d * (1.0f / len), u);
    if (c > 0) {
      const float dist = PointSegmentDistSq(t, from, v, nullptr);
      threat += dist >= 100 ? c * c : std::sqrt(100 - dist) + 5;
    } else {
      away += -c * weight;
    }
  };
  float bestAway = -kAiBenchFar, bestThreat = kAiBenchFar;
  NavMark* result = nullptr;
  for (CPList* n = level->m_Marks; n; n = n->next) {
    NavMark* q = n->mark;
    if (!q) continue;
    const Vec3 v = q->position - from;
    const float lenSq = LengthSq(v);
    if (lenSq < 100 || lenSq > 10000) continue;
    if (RouteSegmentCost(from, MarkAnchorPoint(q, s), box, level) >= kAiBenchFar) continue;
    const Vec3 u = v * (1.0f / std::sqrt(lenSq));
    float away = 0, threat = 0;
    for (const Vec3& t : threats) score(t, u, v, 1.0f, away, threat);
    score(danger, u, v, 5.0f, away, threat);
    if (away < bestAway || threat > bestThreat) continue;
    result = q;
    bestAway = away;
    bestThreat = threat;
  }
  return result;
}

// Every mark and child tested by the whole segment, the 60 m bound applied after.
int LiteralWatchMarks(ZMonster* actor, CollisionWorld* level) {
  const float s = actor->GetCollisionBox()->diagonal;
  auto within = [&](const Vec3& a, const Vec3& b) { return SegmentCostWithin(a, b, kAiBenchFar, level) < 60.0f; };
  int count = 0;
  for (CPList* n = level->m_Marks; n; n = n->next) {
    NavMark* m = n->mark;
    if (!m || !within(MarkAnchorPoint(m, s), actor->m_Position)) continue;
    for (CPList* l = m->children; l; l = l->next)
      if (l->mark && l->mark->flag && !within(actor->m_Position, MarkAnchorPoint(l->mark, s))) {
        ++count;
        break;
      }
  }
  return count;
}

// Eight units a round take cover from a danger by them (the yardstick the
// literal search); the answers must agree.
void BM_AiCoverSearch(benchmark::State& state) {
  AiBenchSides s(int(state.range(0)), int(state.range(1)));
  CollisionWorld* level = CurrentCollisionWorld();
  std::vector<ZMonster*>& all = s.Actors();
  bench::Paired paired;
  bool agree = true;
  auto unitOf = [&](std::size_t round, int k) { return all[(round * 8 + std::size_t(k) * 5) % all.size()]; };
  std::vector<NavMark*> literal(8), game(8);
  paired.Add("literal", [&](std::size_t round) {
    for (int k = 0; k < 8; ++k) {
      ZMonster* u = unitOf(round, k);
      literal[std::size_t(k)] = LiteralCoverMark(u->m_Position + Vec3(2, 0, 1), u, level);
    }
  });
  paired.Add("game", [&](std::size_t round) {
    // Every search fresh: the rounds come back to the same places, and the
    // game keeps an empty answer per place until the level changes.
    level->NoteChange();
    for (int k = 0; k < 8; ++k) {
      ZMonster* u = unitOf(round, k);
      game[std::size_t(k)] = FindCoverMark(u->m_Position + Vec3(2, 0, 1), u, level);
    }
  });
  std::size_t round = 0;
  for (auto _ : state) {
    paired.Round(round++, 8);
    agree = agree && game == literal;
  }
  paired.Report(state);
  if (!agree) state.SkipWithError("the game's cover search and its literal form disagree");
}
BENCHMARK(BM_AiCoverSearch)->ArgsProduct({{0, 1}, {32, 128}})->Unit(benchmark::kMillisecond);

// The yardstick of the whole tick: the same frames with the literal cover
// search in the game's place (it gives the same answers, so the soldiers do
// the same things); its rows beside BM_AiTick's.
void BM_AiTickLiteral(benchmark::State& state) { AiTick(state, true); }
BENCHMARK(BM_AiTickLiteral)->ArgsProduct({{0, 1}, {32, 128}})->Unit(benchmark::kMicrosecond);

// Every third level mark overlooks ground: its children carry the view
// flag (a mark without children gets a mirrored one for the run). Undone
// when it goes, so the other benchmarks see the level as baked.
class ViewFlagsOn {
 public:
  explicit ViewFlagsOn(CollisionWorld* level) {
    int i = 0;
    for (CPList* n = level->m_Marks; n; n = n->next, ++i) {
      NavMark* m = n->mark;
      if (!m || i % 3) continue;
      if (!m->children) {
        auto* child = new NavMark;
        child->position = m->position + (m->side1 + m->side2);
        child->side1 = -m->side1;
        child->side2 = -m->side2;
        child->parent = m;
        m->children = PoolNew<CPList>(child, nullptr);
        added_.push_back(m);
      }
      for (CPList* c = m->children; c; c = c->next)
        if (c->mark) {
          flagged_.emplace_back(c->mark, c->mark->flag);
          c->mark->flag = 1;
        }
    }
  }
  ~ViewFlagsOn() {
    for (auto& [mark, flag] : flagged_) mark->flag = flag;
    for (NavMark* m : added_) {
      delete m->children->mark;
      PoolDelete(m->children);
      m->children = nullptr;
    }
  }

 private:
  std::vector<std::pair<NavMark*, std::uint8_t>> flagged_;
  std::vector<NavMark*> added_;
};

void BM_AiWatchSearch(benchmark::State& state) {
  AiBenchSides s(int(state.range(0)), 32);
  CollisionWorld* level = CurrentCollisionWorld();
  ViewFlagsOn views(level);
  std::vector<ZMonster*>& all = s.Actors();
  bench::Paired paired;
  int literalCount = 0, gameCount = 0;
  paired.Add("literal", [&](std::size_t round) { literalCount += LiteralWatchMarks(all[round % all.size()], level); });
  paired.Add("game", [&](std::size_t round) {
    int n = 0;
    CPList* list = FindWatchMarks(all[round % all.size()], &n, level);
    FreeCPList(&list, false);
    gameCount += n;
  });
  std::size_t round = 0;
  for (auto _ : state) paired.Round(round++, 1);
  paired.Report(state);
  // Watch marks found per search.
  const double rounds = double(std::max<std::size_t>(round, 1));
  state.counters["watch_marks"] = gameCount / rounds;
  state.counters["literal_watch_marks"] = literalCount / rounds;
  if (gameCount != literalCount) state.SkipWithError("the game's watch search and its literal form disagree");
}
BENCHMARK(BM_AiWatchSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Weapons and magazines on the ground among the soldiers: five by each of
// the first units, 3 to 25 m from them (some beyond the 20 m reach).
class AiBenchGround {
 public:
  explicit AiBenchGround(std::vector<ZMonster*>& actors) {
    ok_ = itemtest::LoadGameItems().Total() == 0;
    if (!ok_) return;
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> angle(0, 6.2831853f), dist(3, 25);
    const char* kinds[] = {"Rifle", "MG", "Mag", "Rifle", "Grenade"};
    for (std::size_t i = 0; i < std::min<std::size_t>(actors.size(), 16); ++i)
      for (const char* kind : kinds) {
        const float a = angle(rng), d = dist(rng);
        Vec3 p = actors[i]->m_Position + Vec3(std::cos(a) * d, 1, std::sin(a) * d), ground = p;
        DropPointToGround(p, ground);
        Item* item = (new Item(0, 0, FindItemDef(kind), nullptr, 0))->InitSpecificData(0);
        auto* g = new GroundItem(ground, nullptr, item, true);
        items_.push_back(g);
        list_.PushBack(static_cast<WorldObject*>(g));
      }
    SetLevelObjectLists(nullptr, &list_, nullptr);
  }
  ~AiBenchGround() {
    SetLevelObjectLists(nullptr, nullptr, nullptr);
    for (GroundItem* g : items_) {
      list_.Remove(static_cast<WorldObject*>(g));
      delete g;
    }
    if (ok_) FreeItemDefs();
  }
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
  SafeList list_;
  std::vector<GroundItem*> items_;
};

// Every ground item scored and walked to (the ground under it, a route or a
// straight way) before its score is compared: the same answer, nothing
// pruned by distance or score.
GroundItem* LiteralGroundItem(ZMonster* actor, GroundItemScoreFn score, const void* context, float minScore) {
  GroundItem* best = nullptr;
  for (SafeListIter it(*LevelLists().ground); it.Next();) {
    GroundItem* g = AsGroundItem(it.As<WorldObject>());
    if (!g || g->m_Removed || !g->GetItem()) continue;
    const float d = std::max(Vec3Distance(g->m_Position, actor->m_Position), 0.1f);
    const float sc = d < 20.0f ? score(g, context, d) : -1e6f;
    bool fetch = !(LengthSq(g->m_Velocity) > 0.2f && g->m_PhysicsActive);
    Vec3 ground = g->m_Position;
    DropPointToGround(g->m_Position, ground);
    fetch = fetch && std::fabs(ground.y - g->m_Position.y) <= 1.2f;
    if (fetch) {
      QueuedAction* route = actor->m_Path.BuildPath(ground, 0, true, 0, nullptr);
      if (route)
        FreeActionList(&route);
      else
        fetch = RouteSegmentCost(actor->m_Position, ground, StraightRouteBox(actor)) <= 10.0f;
    }
    if (sc <= minScore || !fetch) continue;
    minScore = sc;
    best = g;
  }
  return best;
}

// Eight units a round look for the best weapon on the ground (the yardstick
// the literal search); the answers must agree.
void BM_AiGroundItemSearch(benchmark::State& state) {
  AiBenchSides s(int(state.range(0)), 32);
  std::vector<ZMonster*>& all = s.Actors();
  AiBenchGround ground(all);
  if (!ground.ok()) {
    state.SkipWithError("the item set did not load");
    return;
  }
  const int role = 1;
  bench::Paired paired;
  bool agree = true;
  std::vector<GroundItem*> literal(8), game(8);
  auto unitOf = [&](std::size_t round, int k) { return all[(round * 3 + std::size_t(k)) % 16]; };
  paired.Add("literal", [&](std::size_t round) {
    for (int k = 0; k < 8; ++k)
      literal[std::size_t(k)] = LiteralGroundItem(unitOf(round, k), &GroundWeaponScore, &role, -1e6f);
  });
  paired.Add("game", [&](std::size_t round) {
    for (int k = 0; k < 8; ++k)
      game[std::size_t(k)] = FindBestGroundItem(unitOf(round, k), &GroundWeaponScore, &role, -1e6f);
  });
  std::size_t round = 0;
  int found = 0;
  for (auto _ : state) {
    paired.Round(round++, 8);
    agree = agree && game == literal;
    for (GroundItem* g : game) found += g ? 1 : 0;
  }
  paired.Report(state);
  state.counters["found"] = found / double(std::max<std::size_t>(round, 1) * 8);
  if (!agree) state.SkipWithError("the game's ground search and its literal form disagree");
}
BENCHMARK(BM_AiGroundItemSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Where a soldier's route goes on a level whose clutter cuts the marks'
// links into small pieces (the generated level: its boxes leave the largest
// piece about 200 marks, so two soldiers of the facing sides are never
// joined): the farthest mark within 60 m of him that the links join to the
// mark under him; false when none lies 10 m away or more.
bool LinkedGoal(CollisionWorld& level, ZMonster* actor, Vec3& goal) {
  NavGraph* g = level.m_Graph.get();
  const NavMark* under = level.FindNearestMark(actor->m_Position, 0.4f, 3.0f);
  if (!g || !under) return false;
  std::vector<char> seen(std::size_t(g->StartSlot()), 0);
  std::vector<NavNode*> open;
  for (int i = 0; i < g->StartSlot(); ++i)
    if (g->Node(i) && g->Node(i)->mark == under) open.push_back(g->Node(i)), seen[std::size_t(i)] = 1;
  float best = 100;  // 10 m, squared
  bool found = false;
  while (!open.empty()) {
    NavNode* n = open.back();
    open.pop_back();
    const float d = LengthSq(n->mark->position - actor->m_Position);
    if (d >= best && d <= 3600) best = d, goal = n->mark->position, found = true;
    for (NavEdge* e = n->edges; e; e = e->next) {
      NavNode* t = e->target;
      if (!t || !t->mark || t->index < 0 || t->index >= g->StartSlot() || seen[std::size_t(t->index)]) continue;
      seen[std::size_t(t->index)] = 1;
      open.push_back(t);
    }
  }
  return found;
}

// A route over the marks from a soldier: on DEMO to the place of another of
// the other side, on the generated level to the far end of the marks linked
// to his. The game's search is already its literal form (every node looked
// at for the two links, nothing kept between searches), so it runs alone:
// the cost is the graph search's.
void BM_AiMarkRoute(benchmark::State& state) {
  AiBenchSides s(int(state.range(0)), 32);
  std::vector<ZMonster*>& all = s.Actors();
  std::vector<std::pair<ZMonster*, Vec3>> trips;
  for (std::size_t k = 0; k < all.size(); ++k) {
    Vec3 goal = all[(k + 5) % all.size()]->m_Position;
    if (state.range(0) == 0 || LinkedGoal(*CurrentCollisionWorld(), all[k], goal)) trips.emplace_back(all[k], goal);
  }
  if (trips.empty()) {
    state.SkipWithError("no soldier has marks linked to his own 10 m away");
    return;
  }
  std::size_t round = 0;
  int found = 0, steps = 0;
  for (auto _ : state) {
    const auto& [from, goal] = trips[(round * 2) % trips.size()];
    ++round;
    QueuedAction* route = FindMarkRoute(from, goal, 0);
    found += route ? 1 : 0;
    for (QueuedAction* a = route; a; a = a->next) ++steps;
    FreeActionList(&route);
  }
  const double rounds = double(std::max<std::size_t>(round, 1));
  state.counters["found"] = found / rounds;
  state.counters["steps"] = steps / rounds;
  state.counters["trips"] = double(trips.size());
}
BENCHMARK(BM_AiMarkRoute)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// ---- armed soldiers (the analysis and danger rows) ----

// Every soldier of the sides holds a loaded rifle of the items' test tables,
// so the analysis finds enemies that can fire and its clear-line queries
// run. Each soldier's pocket set is a key of its own; only the hands hold
// anything.
class AiBenchArms {
 public:
  explicit AiBenchArms(const std::vector<ZMonster*>& actors) : actors_(actors) {
    ok_ = itemtest::LoadGameItems().Total() == 0;
    ItemDef* def = ok_ ? FindItemDef("Rifle") : nullptr;
    ok_ = def && def->Weapon();
    if (!ok_) return;
    keys_.resize(actors_.size());
    for (std::size_t i = 0; i < actors_.size(); ++i) {
      Item* rifle = (new Item(0, 0, def, nullptr, 0))->InitSpecificData(0);
      rifle->SetRounds(30);
      hooks_.held[reinterpret_cast<PocketSet*>(&keys_[i])] = rifle;
      actors_[i]->Inventory = reinterpret_cast<PocketSet*>(&keys_[i]);
    }
    SetActorHooks(&hooks_);
  }
  ~AiBenchArms() {
    for (ZMonster* a : actors_) a->Inventory = nullptr;
    SetActorHooks(nullptr);
    for (auto& [set, item] : hooks_.held) delete item;
    if (ok_) FreeItemDefs();
  }
  bool ok() const { return ok_; }

 private:
  struct Hooks : ActorHooks {
    std::map<PocketSet*, Item*> held;
    Item* PocketItem(PocketSet* s, int pocket) override {
      auto it = held.find(s);
      return pocket == kHandsPocket && it != held.end() ? it->second : nullptr;
    }
  };
  std::vector<ZMonster*> actors_;
  std::vector<char> keys_;
  Hooks hooks_;
  bool ok_ = false;
};

// The combat plan's ground analysis beside its literal form: every mark
// against every (unit, enemy) pair, the unit-to-enemy direction taken anew
// for each mark, every clear-line query as written. The literal form reads
// the marks only; the game's row also lays the danger layer, so the ratio
// is the least the game gains. Both must give the same marks under fire,
// cover marks and closed nodes.
struct AnalysisOutput {
  std::vector<std::pair<const NavMark*, int>> underFire;
  std::vector<std::pair<const NavMark*, float>> cover;
  std::vector<int> excluded;
};

float LiteralReach(const ZMonster* a) {
  const WeaponInfo* w = GetHeldWeaponInfo(*a);
  return w ? std::sqrt(std::max(0.0f, w->RangeCurvature)) * w->EffectiveRange * 0.2f : 0.0f;
}

bool LiteralConscious(const ZMonster* a) { return a && !a->IsDead() && !a->IsIncapacitated(); }

AnalysisOutput LiteralAnalyse(const std::vector<ZMonster*>& group, const std::vector<ZMonster*>& listed) {
  constexpr float kFar = 1000000.0f;
  const Vec3 eye(0, 1.4f, 0);
  AnalysisOutput out;
  CollisionWorld* level = CurrentCollisionWorld();
  NavGraph* g = level->m_Graph.get();
  for (CPList* n = level->m_Marks; n; n = n->next)
    if (n->mark) n->mark->flag = 1;
  std::vector<ZMonster*> units, enemies;
  for (ZMonster* a : group)
    if (LiteralConscious(a)) units.push_back(a);
  float ownRange = 10, enemyRange = 10;
  int inside = 0;
  for (ZMonster* a : units) {
    ownRange = std::max(ownRange, LiteralReach(a));
    if (a->m_Perception.m_Building != -1) ++inside;
  }
  for (ZMonster* x : listed)
    if (LiteralConscious(x)) {
      enemies.push_back(x);
      enemyRange = std::max(enemyRange, LiteralReach(x));
    }
  const bool open = int(units.size()) >= 2 * inside;
  for (int i = 0; i < g->m_Count - 2; ++i) {
    NavNode* node = g->Node(i);
    NavMark* m = node ? node->mark : nullptr;
    if (!m) continue;
    float dNearSq = kFar * kFar;
    for (ZMonster* a : units) dNearSq = std::min(dNearSq, LengthSq(a->m_Position - m->position));
    for (ZMonster* x : enemies) dNearSq = std::min(dNearSq, LengthSq(x->m_Position - m->position));
    float limit = 10;
    if (open) {
      float k = -1;
      for (ZMonster* a : units)
        for (ZMonster* x : enemies)
          k = std::max(k,
                       Dot(Vec3Normalize(m->position - a->m_Position), Vec3Normalize(x->m_Position - a->m_Position)));
      limit = k > 0 ? 45 * k + 25 : 25;
    }
    const bool far = dNearSq > limit * limit;
    if (far) {
      out.excluded.push_back(i);
      continue;
    }
    std::size_t firing = listed.size();
    for (std::size_t j = 0; j < listed.size(); ++j) {
      ZMonster* x = listed[j];
      if (!LiteralConscious(x) || !CanFire(*x, false)) continue;
      if (m->building != 0 && m->building != x->m_Perception.m_Storey) continue;
      const Vec3 rel = x->m_Position - m->position;
      if (Dot(rel, m->side1) < 0 && Dot(rel, m->side2) < 0) continue;
      const float box = x->GetCollisionBox()->diagonal;
      if (!(SegmentCostWithin(x->m_Position + eye, MarkAnchorPoint(m, box) + eye, enemyRange) < kFar)) continue;
      firing = j;
      out.underFire.insert(out.underFire.begin(), {m, x->GUMID});
      m->flag = 0;
      break;
    }
    if (firing == listed.size()) continue;
    float nearestEnemy = kFar;
    for (ZMonster* x : enemies) nearestEnemy = std::min(nearestEnemy, Vec3Distance(x->m_Position, m->position));
    if (nearestEnemy >= ownRange) continue;
    bool isCover = false;
    for (CPList* c = m->children; c; c = c->next) {
      NavMark* ch = c->mark;
      if (!ch || !ch->value) continue;
      bool seen = false;
      for (std::size_t j = firing; j < listed.size() && !seen; ++j) {
        ZMonster* x = listed[j];
        const float box = x->GetCollisionBox()->diagonal;
        if (LiteralConscious(x) && CanFire(*x, false) &&
            SegmentCostWithin(x->m_Position + eye, MarkAnchorPoint(ch, box) + eye, 63) < kFar)
          seen = true;
      }
      ch->flag = seen ? 0 : 1;
      const Vec3 rel = listed[firing]->m_Position - ch->position;
      if (!seen && Dot(rel, ch->side1) < 0 && Dot(rel, ch->side2) < 0) isCover = true;
    }
    if (isCover) out.cover.insert(out.cover.begin(), {m, nearestEnemy});
  }
  return out;
}

// Range (level, units = enemies): one group of all the units of side A
// against every soldier of side B, on DEMO and on the generated level (its
// marks laid every 2 m; no object of it is cover, so it has no child marks
// and the rows weigh the marks under fire and the closed nodes). The
// soldiers hold rifles: the marks the enemies see are under fire and the
// cover marks behind them are looked for.
void BM_AiAnalyseMarks(benchmark::State& state) {
  const int n = int(state.range(1));
  AiBenchSides s(int(state.range(0)), 2 * n);
  AiBenchArms arms(s.Actors());
  if (!arms.ok()) return state.SkipWithError("no rifle in the items' tables");
  std::vector<ZMonster*> units, enemies;
  for (ZMonster* a : s.Actors()) {
    // Awake: with strength to stand, as the analysis counts only those.
    a->BodyInfo.SetPHAll(100);
    a->BodyInfo.MaxPH = 100;
    (a->SideIndex == s.SideA() ? units : enemies).push_back(a);
  }
  std::vector<ZMonster*> members = units;
  const int index = AddAiGroup(s.SideA(), members, 3, 1);
  AiGroup* g = FindAiGroup(s.SideA(), index);
  AiUnit* batch = nullptr;
  for (std::size_t i = enemies.size(); i-- > 0;) batch = NewAiUnit(0, enemies[i], batch);
  Plan* plan = g ? NewReactionPlan(9, g, batch) : nullptr;
  auto* combat = dynamic_cast<CombatPlan*>(plan);
  if (!combat) {
    state.SkipWithError("no combat plan");
    return;
  }
  plan->m_Next = g->m_Plans;
  g->m_Plans = plan;
  std::vector<ZMonster*> listed;
  for (AiUnit* e = combat->m_Enemies; e; e = e->m_Next) listed.push_back(e->Actor());
  bench::Paired paired;
  AnalysisOutput literal, game;
  bool agree = true;
  paired.Add("literal", [&](std::size_t) { literal = LiteralAnalyse(units, listed); });
  paired.Add("game", [&](std::size_t) {
    combat->AnalyseMarks();
    game = {};
    for (const CombatPlan::UnderFire& u : combat->m_UnderFire) game.underFire.push_back({u.mark, u.enemyId});
    for (const CombatPlan::CoverMark& c : combat->m_CoverMarks) game.cover.push_back({c.mark, c.value});
    game.excluded = combat->m_Excluded;
  });
  std::size_t round = 0;
  for (auto _ : state) {
    paired.Round(round++, 1);
    // The game keeps the closed nodes only while it holds a layer.
    agree = agree && game.underFire == literal.underFire && game.cover == literal.cover &&
            (combat->m_Layer == 0 || game.excluded == literal.excluded);
  }
  paired.Report(state);
  state.counters["underFire"] = double(game.underFire.size());
  state.counters["cover"] = double(game.cover.size());
  state.counters["closed"] = double(game.excluded.size());
  state.counters["units"] = double(CountUnits(g->m_Units));
  state.counters["marks"] = double(CurrentCollisionWorld()->m_Graph->m_Count - 2);
  if (!agree) state.SkipWithError("the game's ground analysis and its literal form disagree");
}
BENCHMARK(BM_AiAnalyseMarks)->ArgsProduct({{0, 1}, {8, 16, 32, 64}})->Unit(benchmark::kMillisecond);

// One route over the marks from a unit of a combat group to an enemy's place
// under the group's danger layer (the edge and route tests of the plan),
// beside the same search with the tests taken off. 16 units against 16,
// armed.
void BM_AiDangerRoute(benchmark::State& state) {
  AiBenchSides s(0, 32);
  AiBenchArms arms(s.Actors());
  if (!arms.ok()) return state.SkipWithError("no rifle in the items' tables");
  std::vector<ZMonster*> units, enemies;
  for (ZMonster* a : s.Actors()) {
    a->BodyInfo.SetPHAll(100);
    a->BodyInfo.MaxPH = 100;
    (a->SideIndex == s.SideA() ? units : enemies).push_back(a);
  }
  std::vector<ZMonster*> members = units;
  AiGroup* g = FindAiGroup(s.SideA(), AddAiGroup(s.SideA(), members, 3, 1));
  AiUnit* batch = nullptr;
  for (std::size_t i = enemies.size(); i-- > 0;) batch = NewAiUnit(0, enemies[i], batch);
  Plan* plan = g ? NewReactionPlan(9, g, batch) : nullptr;
  if (!plan) {
    state.SkipWithError("no combat plan");
    return;
  }
  plan->m_Next = g->m_Plans;
  g->m_Plans = plan;
  std::vector<ZMonster*> layered;
  for (ZMonster* a : units)
    if (a->m_Path.m_NavBlockTest && a->m_Path.m_NavBlockTestData == plan) layered.push_back(a);
  if (layered.empty()) {
    state.SkipWithError("no unit follows the danger layer");
    return;
  }
  bench::Paired paired;
  int steps[2] = {0, 0}, found[2] = {0, 0};
  auto search = [&](std::size_t round, int k) {
    ZMonster* from = layered[round % layered.size()];
    ZMonster* to = enemies[(round * 5) % enemies.size()];
    ActorPathState& p = from->m_Path;
    const auto test = p.m_NavBlockTest;
    const auto route = p.m_NavRouteTest;
    void* data = p.m_NavBlockTestData;
    if (k == 0) p.m_NavBlockTest = nullptr, p.m_NavRouteTest = nullptr, p.m_NavBlockTestData = nullptr;
    QueuedAction* r = FindMarkRoute(from, to->m_Position, 0);
    p.m_NavBlockTest = test, p.m_NavRouteTest = route, p.m_NavBlockTestData = data;
    found[k] += r ? 1 : 0;
    for (QueuedAction* a = r; a; a = a->next) ++steps[k];
    FreeActionList(&r);
  };
  paired.Add("no tests", [&](std::size_t round) { search(round, 0); });
  paired.Add("layer", [&](std::size_t round) { search(round, 1); });
  std::size_t round = 0;
  for (auto _ : state) paired.Round(round++, 1);
  paired.Report(state);
  const double rounds = double(std::max<std::size_t>(round, 1));
  state.counters["found_plain"] = found[0] / rounds;
  state.counters["found_layer"] = found[1] / rounds;
  state.counters["steps_plain"] = steps[0] / rounds;
  state.counters["steps_layer"] = steps[1] / rounds;
}
BENCHMARK(BM_AiDangerRoute)->Unit(benchmark::kMillisecond);

}  // namespace
