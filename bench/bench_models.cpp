// Actor models on the demo soldier (made in-process by the builder's
// generator): software skinning per level beside a plain scalar loop and a
// memory copy of the same bytes; motion data applied per actor (one item,
// two blending, a hand overlay) beside a loop of the same matrix work; 128
// soldiers at levels 0/1/2 = 16/48/64 advanced, applied and skinned per
// frame; the aiming chains' solve and one arm chain beside closed-form
// two-bone reaching; an animation's lazy first use.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "SoldierFolder.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/MatrixProduct.h"
#include "demo/BuildSupport.h"
#include "demo/Builder.h"
#include "demo/Generators.h"
#include "demo/Soldier.h"
#include "models/ActMesh.h"
#include "models/ActorModel.h"
#include "models/ActorModelInstance.h"
#include "models/AimingController.h"
#include "models/Animation.h"
#include "models/IKSolver.h"
#include "models/MotionData.h"
#include "models/PreviewActor.h"
#include "platform/d3d/Mesh.h"
#include "platform/fs/FileSystem.h"

namespace {

using benchsupport::TheFolder;

constexpr const char* kSoldier = "Actors\\Monsters\\soldier.act";

// A soldier walking with a rifle, its pose applied once.
std::unique_ptr<PreviewActor> Walker(int state = 135, float t = 0.37f) {
  auto a = std::make_unique<PreviewActor>();
  a->Load(kSoldier);
  a->handsType = 4;
  a->Play(state);
  a->Step(t);
  return a;
}

// ---- skinning ----

int VerticesAt(const ActorModelInstance& inst, int level) {
  int n = 0;
  for (int p = 0; p < inst.Model().PartCount(); ++p) {
    const ActMesh* m = inst.Model().Part(p);
    if (m && m->skinned && inst.IsPartVisible(p)) n += int(inst.PartMesh(p, level)->GetNumVertices());
  }
  return n;
}

void BM_Skinning(benchmark::State& state) {
  if (!TheFolder().ok) return state.SkipWithError("no soldier");
  auto a = Walker();
  const int level = int(state.range(0));
  ActorModelInstance& inst = *a->BodyInstance();
  for (auto _ : state) {
    inst.SkinLevel(a->Bones().data(), level);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * VerticesAt(inst, level));
}
BENCHMARK(BM_Skinning)->DenseRange(0, 2);

// The same weighted transform of positions and normals as a naive loop over
// plain arrays (the yardstick for the skinning's per-vertex cost).
void BM_SkinningScalarLoop(benchmark::State& state) {
  if (!TheFolder().ok) return state.SkipWithError("no soldier");
  auto a = Walker();
  ActorModelInstance& inst = *a->BodyInstance();
  const int n = VerticesAt(inst, int(state.range(0)));
  std::vector<float> src(std::size_t(n) * 6, 0.5f), dst(src.size());
  std::vector<int> bone(std::size_t(n) * 4);
  std::vector<float> weight(std::size_t(n) * 4, 0.25f);
  for (std::size_t i = 0; i < bone.size(); ++i) bone[i] = int(i * 7 % a->Bones().size());
  const Matrix4* m = a->Bones().data();
  for (auto _ : state) {
    for (int v = 0; v < n; ++v) {
      float p[3] = {}, q[3] = {};
      const float* s = &src[std::size_t(v) * 6];
      for (int k = 0; k < 4; ++k) {
        const Matrix4& b = m[bone[std::size_t(v) * 4 + k]];
        float w = weight[std::size_t(v) * 4 + k];
        for (int c = 0; c < 3; ++c) {
          p[c] += w * (s[0] * b.m[0][c] + s[1] * b.m[1][c] + s[2] * b.m[2][c] + b.m[3][c]);
          q[c] += w * (s[3] * b.m[0][c] + s[4] * b.m[1][c] + s[5] * b.m[2][c]);
        }
      }
      float* d = &dst[std::size_t(v) * 6];
      for (int c = 0; c < 3; ++c) d[c] = p[c], d[3 + c] = q[c];
    }
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SkinningScalarLoop)->DenseRange(0, 2);

// Copying the vertex bytes the skinning writes.
void BM_SkinningMemcpy(benchmark::State& state) {
  if (!TheFolder().ok) return state.SkipWithError("no soldier");
  auto a = Walker();
  ActorModelInstance& inst = *a->BodyInstance();
  const int level = int(state.range(0));
  std::size_t bytes = 0;
  for (int p = 0; p < inst.Model().PartCount(); ++p) {
    const ActMesh* m = inst.Model().Part(p);
    if (m && m->skinned)
      bytes += inst.PartMesh(p, level)->GetNumVertices() * inst.PartMesh(p, level)->GetNumBytesPerVertex();
  }
  std::vector<std::uint8_t> src(bytes, 1), dst(bytes);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), bytes);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * VerticesAt(inst, level));
  state.SetBytesProcessed(state.iterations() * std::int64_t(bytes));
}
BENCHMARK(BM_SkinningMemcpy)->DenseRange(0, 2);

// ---- motion data ----

// 0: one item (a walk); 1: two items blending (walk fading into a run);
// 2: one item with a hand overlay (walk with the rifle carried).
void BM_MotionApply(benchmark::State& state) {
  if (!TheFolder().ok) return state.SkipWithError("no soldier");
  auto a = std::make_unique<PreviewActor>();
  a->Load(kSoldier);
  const int kind = int(state.range(0));
  a->handsType = kind == 2 ? 4 : 0;
  a->Play(135);
  a->Step(0.6f);
  if (kind == 1) {
    a->Play(90);
    a->Step(0.1f);
  }
  for (auto _ : state) {
    a->Motion()->Apply(a->Bones().data());
    benchmark::ClobberMemory();
  }
  state.counters["items"] = a->Motion()->ItemCount();
}
BENCHMARK(BM_MotionApply)->DenseRange(0, 2);

// The matrix work of one whole-skeleton stage as a plain loop: a blend of
// two keys and one multiply per bone.
void BM_MotionMatrixLoop(benchmark::State& state) {
  if (!TheFolder().ok) return state.SkipWithError("no soldier");
  ActorModel* m = GetActorModel(kSoldier);
  const int n = m->GetBoneCount();
  std::vector<Matrix4> a(std::size_t(n), Matrix4::Identity()), b = a, out(a.size());
  std::vector<int> parent(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) parent[std::size_t(i)] = m->Skeleton().Parent(i);
  for (auto _ : state) {
    for (int i = 0; i < n; ++i)
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
          out[std::size_t(i)].m[r][c] = 0.6f * a[std::size_t(i)].m[r][c] + 0.4f * b[std::size_t(i)].m[r][c];
    for (int i = 1; i < n; ++i) out[std::size_t(i)] = out[std::size_t(parent[std::size_t(i)])] * out[std::size_t(i)];
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_MotionMatrixLoop);

// ---- a crowd ----

void BM_Crowd128(benchmark::State& state) {
  if (!TheFolder().ok) return state.SkipWithError("no soldier");
  std::vector<std::unique_ptr<PreviewActor>> crowd;
  std::vector<int> levels;
  for (int i = 0; i < 128; ++i) {
    crowd.push_back(Walker(i % 3 == 0 ? 90 : 135, 0.05f * float(i)));
    levels.push_back(i < 16 ? 0 : i < 64 ? 1 : 2);
  }
  std::vector<Matrix4> combined;
  for (auto _ : state) {
    for (std::size_t i = 0; i < crowd.size(); ++i) {
      PreviewActor& a = *crowd[i];
      if (a.Motion()->Advance(1.0f / 60, 1.0f / 60)) a.Motion()->Apply(a.Bones().data());
      // World placement: the combined matrices carry the world matrix.
      const Matrix4 w = a.WorldMatrix();
      combined.resize(a.Bones().size());
      for (std::size_t b = 0; b < combined.size(); ++b) MatrixProduct(combined[b], a.Bones()[b], w);
      a.BodyInstance()->SkinLevel(combined.data(), levels[i]);
    }
  }
}
BENCHMARK(BM_Crowd128)->Unit(benchmark::kMillisecond);

// ---- aiming ----

void BM_AimingRefresh(benchmark::State& state) {
  if (!TheFolder().ok) return state.SkipWithError("no soldier");
  PreviewActor a;
  a.Load(kSoldier);
  ActorModel& m = a.BodyInstance()->Model();
  a.handsType = 4;
  a.handsItem = "rifle";
  a.weaponKind = AimWeaponKind::kRifleLike;
  a.aimKind = 3;
  a.hasWeaponPoints = true;
  a.weaponPoints.bone = m.Skeleton().FindBone("RHAND");
  a.weaponPoints.hasBackPoint = a.weaponPoints.hasLeftHand = true;
  MatrixTranslation(a.weaponPoints.backPoint, 0, 0.03f, -0.36f);
  MatrixTranslation(a.weaponPoints.leftHand, 0, 0.03f, 0.32f);
  Animation* base = m.FindAnimation("AIM_RIFLE");
  base->EnsureLoaded();
  double iterations = 0;
  int i = 0;
  for (auto _ : state) {
    float e = (float(i % 7) * 12 - 30) * kPi / 180, z = (float(i % 5) * 7 - 14) * kPi / 180;
    ++i;
    a.aimPoint = Vec3(std::cos(e) * std::sin(z), 1.4f + 8 * std::sin(e), 8 * std::cos(e) * std::cos(z));
    AimingController* c = CreateAimingController(a, m, 5);
    Animation* copy = Animation::CopyWithAiming(base, c);
    iterations += c->LastIterations();
    copy->Release();
  }
  state.counters["solver_iterations"] = iterations / double(state.iterations());
}
BENCHMARK(BM_AimingRefresh)->Unit(benchmark::kMicrosecond);

// One arm chain alone (shoulder with three axes, an elbow hinge, the wrist
// as the effector; the lengths of the closed form's arm below), solved to a
// position target from the bind angles each time.
void BM_IKArmChain(benchmark::State& state) {
  const float upper = 0.28f, lower = 0.26f;
  double iterations = 0;
  int i = 0;
  for (auto _ : state) {
    std::vector<IKJoint> j(5);
    j[0].axis = Vec3(0, 0, 1);
    j[1].axis = Vec3(0, 1, 0);
    j[2].axis = Vec3(1, 0, 0);
    j[3].pivot = Vec3(upper, 0, 0);
    j[3].axis = Vec3(0, 1, 0);
    j[4].pivot = Vec3(upper + lower, 0, 0);
    IKFrame target, reached;
    target.position = Vec3(0.2f + 0.01f * float(i % 9), 0.1f, 0.25f + 0.01f * float(i % 7));
    ++i;
    IKSolveStats s = IKSolve(reached, 5, j.data(), kIKPosition, target, IKEffectorSpec{});
    iterations += s.iterations;
    benchmark::DoNotOptimize(reached);
  }
  state.counters["solver_iterations"] = iterations / double(state.iterations());
}
BENCHMARK(BM_IKArmChain)->Unit(benchmark::kMicrosecond);

// Closed-form two-bone reaching (law of cosines) for the same arm.
void BM_TwoBoneClosedForm(benchmark::State& state) {
  const Vec3 s(0.18f, 1.43f, 0), e0(0.215f, 1.15f, 0), w0(0.24f, 0.89f, 0);
  const float l1 = Vec3Length(e0 - s), l2 = Vec3Length(w0 - e0);
  int i = 0;
  for (auto _ : state) {
    Vec3 target(0.1f + 0.01f * float(i % 9), 1.35f, 0.35f + 0.01f * float(i % 7));
    ++i;
    Vec3 d = target - s;
    float dist = std::clamp(Vec3Length(d), std::fabs(l1 - l2) + 1e-4f, l1 + l2 - 1e-4f);
    Vec3 u = Vec3Normalize(d);
    float a = (l1 * l1 - l2 * l2 + dist * dist) / (2 * dist);
    float h = std::sqrt(std::max(l1 * l1 - a * a, 0.0f));
    Vec3 pole(0.6f, -1, -0.2f);
    Vec3 v = Vec3Normalize(pole - u * Dot(pole, u));
    Vec3 elbow = s + u * a + v * h;
    Matrix4 upper, lower;
    MatrixRotationBetween(upper, e0 - s, elbow - s);
    MatrixRotationBetween(lower, w0 - e0, target - elbow);
    benchmark::DoNotOptimize(upper);
    benchmark::DoNotOptimize(lower);
  }
}
BENCHMARK(BM_TwoBoneClosedForm)->Unit(benchmark::kMicrosecond);

// ---- lazy loading ----

// The first use of an animation: its member read, unpacked and parsed.
void BM_AnimationFirstUse(benchmark::State& state) {
  if (!TheFolder().ok) return state.SkipWithError("no soldier");
  ActorModel* m = GetActorModel(kSoldier);
  Animation* walk = m->FindAnimation("WALK");
  for (auto _ : state) {
    auto* a = new Animation;
    a->SetModel(m);
    a->SetSource(m->Archive(), "WALK.act.def", -1, -1, false);
    auto header = std::vector<std::uint8_t>();
    m->ReadMember("WALK.act.deflz", header);
    a->Parse(header.data(), header.size(), -1, -1, false, false, m->GetBoneCount(), "bench");
    a->EnsureLoaded();
    benchmark::DoNotOptimize(a->Key(1, 1));
    a->Release();
  }
  state.counters["frames"] = walk->FrameCount();
}
BENCHMARK(BM_AnimationFirstUse)->Unit(benchmark::kMicrosecond);

}  // namespace
