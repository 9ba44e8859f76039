// The effects' section of a saved level from untrusted bytes: decals, bullets
// in flight with their rounds, timers, blast waves, smoke clouds, particles
// and their emitters (smoke puffs among them). Whatever it reads, the manager holds only finite
// decals, and it writes and frees what it made.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "collision/CollideTri.h"
#include "core/Maths.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "effects/Decals.h"
#include "effects/EffectManager.h"
#include "effects/EffectTimer.h"
#include "effects/EffectsSection.h"
#include "effects/Smoke.h"
#include "support/FuzzSeeds.h"

namespace {

std::string Section() {
  std::string text;
  TextWriter w(&text);
  SaveEffectsSection(w);
  w.Close();
  return text;
}

const char* const kPuffs =
    "NextID 0\nDecalManager\nCurrent 0\nParticle Id 3 SystemType 2 Age 0.4 LifeSpan 1 "
    "OriginalSize 0.002 Twist 0.3 Direction 0.5 0.5 0.7 Speed 0.2\nEffItemData ID -1 GEIID 11 1 1 0 0 0 0 0\n"
    "ParticleSystem SystemType 2 LastID 3 Start 2 0.5 1 PrevEmitter 2 0.5 1 Emitter 2 0.5 1 LerpEmitter 2 0.5 1 "
    "Owner 5 ParticlesLeft 40 TimeToNewEntity 0.5 DistRate 0.25 ParticleSize 0.002\n"
    "EffItemData ID -1 GEIID 12 2 1 0 0 0 0 0\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::WriteSeedsIfAsked("fuzz_effects_section", [](auto& seeds) {
    CreateEffectManager();
    seeds.push_back({"empty.txt", Section()});
    Vec3 p[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, e[3], n;
    CollideTri t;
    t.Init();
    t.Build(&p[0], &p[1], &p[2], &e[0], &e[1], &e[2], &n);
    for (int i = 0; i < 3; ++i)
      Decals()->AddDecal(2, -1.0f, 0.05f, &t, Vec3(float(i), 1, 0), Vec3(1, 0, 0), Vec3(0, 1, 0), 0, nullptr);
    StartEffectTimer(tfFuse, 2.5f, nullptr, nullptr, false, false);
    StartEffectTimer(tfNone, 1.0f, nullptr, nullptr, true, false)->Suspend();
    seeds.push_back({"decals_and_timers.txt", Section()});
    // A blast wave's block (its explosive is looked up by index).
    seeds.push_back({"wave.txt",
                     "NextID 3\nDecalManager\nCurrent 0\nExplosionWave ID -1 Center 1 0.5 2 Radius 1.5 "
                     "LastRadius 0.75 Weapon 3 Master -1\nEffItemData ID -1 GEIID 7 10 0 0 0 0 0 0\n"});
    // A smoke cloud, a few seconds old.
    FreeEffectManager();
    CreateEffectManager();
    SmokeCloudOf(StartSmokeCloud(Vec3(1, 0, 2), 90, 1, -1))->Step(2.5f);
    seeds.push_back({"smoke.txt", Section()});
    // A debris emitter and two of its pieces (one of an older save, without
    // its place), and a trail following a shell.
    seeds.push_back({"particles.txt",
                     "NextID 0\nDecalManager\nCurrent 0\nParticle Id 2 SystemType 3 Age 0.2 LifeSpan 1 "
                     "OriginalSize 0 Twist 0.1 Direction 1 0 0 Speed 1\nEffItemData ID -1 GEIID 8 1 1 0 0 0 0 0\n"
                     "Particle Id 3 SystemType 3 Age 0.35 LifeSpan 1 OriginalSize 0 Twist 0.2 Direction 0 1 0 "
                     "Speed 1 Pos 1.5 1.2 2\nEffItemData ID -1 GEIID 11 1 1 0 0 0 0 0\n"
                     "ParticleSystem SystemType 3 LastID 4 Start 1 0.5 2 PrevEmitter 1 0.5 2 Emitter 1 0.5 2 "
                     "LerpEmitter 1 0.5 2 ParticlesLeft 15 TimeToNewEntity -0.01 DistRate 0.015 ParticleSize 0\n"
                     "EffItemData ID -1 GEIID 9 2 1 0 0 0 0 0\nParticleSystem SystemType 1 LastID 10 Start 0 2 0 "
                     "PrevEmitter 0 2 0 Emitter 0 2 1 LerpEmitter 0 2 1 Owner 77 ParticlesLeft -1 "
                     "TimeToNewEntity 0 DistRate 3.8 ParticleSize 0.0015\nEffItemData ID -1 GEIID 10 2 1 0 0 0 0 0\n"});
    // A smoke grenade's puffs: an emitter riding its grenade and a puff.
    seeds.push_back({"puffs.txt", std::string(kPuffs)});
    FreeEffectManager();
  });
  CreateEffectManager();
  TextReader r(data, size, false);
  LoadEffectsSection(r);
  if (DecalManager* d = Decals())
    for (int i = 0; i < kDecalSlots; ++i)
      if (!Finite(d->Slot(i).vertex) || !Finite(d->Slot(i).right) || !Finite(d->Slot(i).up)) std::abort();
  Section();
  FreeEffectManager();
  return 0;
}
