// The ground window's per-frame update: 1,000 items lying about and 50 bodies
// within reach, all listed already (the steady frame), beside a bare loop
// over the same objects that only asks of each whether it lies there and is
// in reach. Each iteration is one frame (Time in microseconds).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ZMonster.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/SafeList.h"
#include "game/GameModes.h"
#include "inventory/windows/GroundWindow.h"
#include "items/Item.h"
#include "objects/GroundItem.h"
#include "objects/ObjectLists.h"

namespace {

constexpr int kObjects = 1000, kBodies = 50;
constexpr float kReach = 3.0f;

struct DeadList : ActorHooks {
  SafeList dead;
  DeadList() { SetGameType(GameKind::Campaign); }
  SafeList* DeadActors() override { return &dead; }
};

// Items scattered within 2 m of the mercenary, bodies among them.
struct Scene {
  DeadList hooks;
  SafeList objects, ground, mines;
  std::unique_ptr<ZMonster> merc;
  std::vector<std::unique_ptr<ZMonster>> bodies;

  Scene() {
    SetLogSilent(true);
    SetActorHooks(&hooks);
    SetLevelObjectLists(&objects, &ground, &mines);
    merc = std::make_unique<ZMonster>(0, Vec3{}, "none.act", true);
    for (int i = 0; i < kObjects; ++i) {
      const float a = float(i) * 0.618f * 6.2831853f, r = 2.0f * float(i % 97) / 97.0f;
      GroundItem* g =
          DropItemAt(nullptr, new Item(0, 0, nullptr, nullptr, 0), {r * std::cos(a), 0, r * std::sin(a)}, true);
      g->TakeFromGround = 1;
      g->m_PhysicsActive = 0;
    }
    for (int i = 0; i < kBodies; ++i) {
      bodies.push_back(std::make_unique<ZMonster>(1 + i, Vec3{0.03f * float(i), 0, 1}, "none.act", true));
      hooks.dead.PushBack(static_cast<WorldObject*>(bodies.back().get()));
    }
    SetLogSilent(false);
  }
  ~Scene() {
    hooks.dead.Clear();
    ground.DeleteAll([](void* v) {
      auto* g = AsGroundItem(static_cast<WorldObject*>(v));
      delete g->TakeItem();
      delete g;
    });
    SetLevelObjectLists(nullptr, nullptr, nullptr);
    SetActorHooks(nullptr);
  }
};

void BM_GroundWindowFill(benchmark::State& state) {
  Scene scene;
  GroundWindow w;
  if (!w.FillFor(scene.merc.get()) || w.m_Shown.size() != std::size_t(kObjects + kBodies))
    return state.SkipWithError("the window did not list the scene");
  for (auto _ : state) {
    w.Fill();
    benchmark::DoNotOptimize(w.m_Shown.data());
  }
  if (w.m_Shown.size() != std::size_t(kObjects + kBodies)) state.SkipWithError("tiles came or went");
}
BENCHMARK(BM_GroundWindowFill)->Unit(benchmark::kMicrosecond);

// Yardstick: the same objects walked once, each only asked whether it lies
// there and is in reach.
void BM_BareLoopSameObjects(benchmark::State& state) {
  Scene scene;
  const Vec3 at = scene.merc->m_Position;
  for (auto _ : state) {
    int near = 0;
    for (SafeListNode* n = scene.ground.Head(); n; n = n->next) {
      const GroundItem* g = AsGroundItem(static_cast<WorldObject*>(n->value));
      near += g && !g->m_Removed && !g->Hidden && !g->m_PhysicsActive && g->m_Item &&
              LengthSq(g->m_Position - at) < kReach * kReach;
    }
    for (SafeListNode* n = scene.hooks.dead.Head(); n; n = n->next) {
      const ZMonster* a = AsActor(static_cast<WorldObject*>(n->value));
      near += a && a->IsDead() && LengthSq(a->m_Position - at) < kReach * kReach;
    }
    benchmark::DoNotOptimize(near);
  }
}
BENCHMARK(BM_BareLoopSameObjects)->Unit(benchmark::kMicrosecond);

}  // namespace
