// Placing a squad of six around a point of the demo level: the game's rule
// (a free standing place on a mark of the ring with a way back to the
// centre) beside a naive loop over the same marks that only tests the
// standing place, which the route test adds to.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "BakedDemo.h"
#include "Monster/actors/ActorDefs.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "collision/CollisionWorld.h"
#include "collision/NavMark.h"
#include "core/Random.h"

namespace {

bench::BakedLevel& DemoLevel() { return bench::BakedDemo(); }

class Squad {
 public:
  Squad() {
    SetCurrentCollisionWorld(DemoLevel().world.get());
    gMultiPlayer = &sides_;
    InitActorStatics();
    for (int i = 0; i < 6; ++i) {
      auto* a = new ZMonster(0, {}, "soldier.act", true);
      a->BodyInfo.SetHP(100);
      sides_.AddMember(0, a);
      a->SideIndex = 0;
      actors_.push_back(a);
    }
  }
  ~Squad() {
    for (ZMonster* a : actors_) sides_.RemoveMember(0, a);
    for (ZMonster* a : actors_) delete a;
    gMultiPlayer = nullptr;
    SetCurrentCollisionWorld(nullptr);
  }
  const std::vector<ZMonster*>& Actors() const { return actors_; }

 private:
  MultiPlayerManager sides_;
  std::vector<ZMonster*> actors_;
};

// The yard inside the gate, and a point two from the compound's north-west corner.
Vec3 Centre(int which) { return which == 0 ? Vec3{0, 0.2f, -24} : Vec3{-28, 0.2f, 28}; }

void BM_PlaceGroupAround(benchmark::State& state) {
  Squad squad;
  const Vec3 centre = Centre(int(state.range(0)));
  std::uint32_t seed = 1;
  for (auto _ : state) {
    SeedRandom(seed++);
    PlaceGroupAround(squad.Actors(), centre, 1.5f, 9.0f);
    benchmark::DoNotOptimize(squad.Actors().front()->m_Position);
  }
  state.SetLabel(state.range(0) == 0 ? "yard" : "corner");
}
BENCHMARK(BM_PlaceGroupAround)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Yardstick: every mark of the ring tested for a standing place, in order,
// until each actor has one; no route, no spacing.
void BM_NaiveStandingPlaces(benchmark::State& state) {
  Squad squad;
  const Vec3 centre = Centre(int(state.range(0)));
  CollisionWorld* world = DemoLevel().world.get();
  for (auto _ : state) {
    std::size_t next = 0;
    for (CPList* l = world->m_Marks; l && next < squad.Actors().size(); l = l->next) {
      NavMark* m = l->mark;
      if (!m || m->building > 0) continue;
      const Vec3 p = m->Centre(0.25f);
      const float d = std::hypot(p.x - centre.x, p.z - centre.z);
      if (d < 1.5f || d > 9.0f) continue;
      ZMonster* a = squad.Actors()[next];
      if (!a->CanStandAt(p)) continue;
      a->m_Position = p;
      ++next;
    }
    benchmark::DoNotOptimize(next);
  }
  state.SetLabel(state.range(0) == 0 ? "yard" : "corner");
}
BENCHMARK(BM_NaiveStandingPlaces)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
