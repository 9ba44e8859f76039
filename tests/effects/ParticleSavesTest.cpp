// Particles and emitters through the effects' section of a save: what comes
// back, and what the reader refuses without losing the records after it.
#include "effects/ParticleSaves.h"

#include <gtest/gtest.h>

#include <string>

#include "core/Maths.h"
#include "core/Random.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "effects/EffectManager.h"
#include "effects/EffectTimer.h"
#include "effects/EffectsFakes.h"
#include "effects/EffectsSection.h"
#include "effects/Particles.h"

namespace {

using fxtest::EffectsWorld;

// Writes the effects of the current world as text. The writer fills the string through a pointer,
// so it is closed before the string is handed back.
std::string Saved() {
  std::string text;
  TextWriter out(&text);
  SaveEffectsSection(out);
  out.Close();
  return text;
}

// Gives the data of the first item of a type, or null if there is none. The cast is unchecked: T
// has to be the struct that belongs to the type, Particle for etParticle and ParticleSystem for
// etParticleSystem.
template <class T>
T* First(EffectsWorld& fx, int type) {
  EffItem* item = fx.m().FindNextOfType(type, nullptr);
  return item ? static_cast<T*>(item->data) : nullptr;
}

TEST(ParticleSaves, DebrisHalfReleasedComesBackAndFinishes) {
  // The pieces' throws are drawn: the same ones whatever ran before.
  SeedRandom(1);
  SeedLooksRandom(1);
  std::string text;
  {
    // This world lives in an inner block and is gone before the second one is made, so whatever
    // the checks find below can only have come from the saved text.
    EffectsWorld fx;
    EffItem* item = SpawnExplosionDebris(Vec3(1, 2, 3));
    ASSERT_NE(item, nullptr);
    fx.Frame(0, 0);
    // One piece leaves each 0.015 s, the first at once: at 0, 0.015 and so on up to 0.09, seven in
    // this tenth of a second. They get the ids 0 to 6, and 13 of the 20 remain to be released.
    fx.Frame(0.1f, 0.1f);
    ASSERT_EQ(fx.m().Count(etParticle), 7);
    Particle* p = First<Particle>(fx, etParticle);
    ASSERT_NE(p, nullptr);
    // The twist serves as a mark by which this piece is found again after loading. A quarter is
    // exact in binary and short in decimal, so the comparison with == survives the trip through
    // text.
    p->twist = 0.25f;
    p->sprite.position = Vec3(5, 6, 7);
    // Released in the last frame, it has not flown yet (speed 1, a move of
    // exactly a tenth in the next frame): a speed of its own shows that the
    // saved speed comes back.
    p->speed = 2;
    text = Saved();
  }
  EffectsWorld fx;
  TextReader in(text.data(), text.size(), false);
  // Seven pieces and their emitter.
  EXPECT_EQ(LoadEffectsSection(in), 8);
  EXPECT_EQ(fx.m().Count(etParticle), 7);
  auto* e = First<ParticleSystem>(fx, etParticleSystem);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->systemType, pkDebris);
  EXPECT_EQ(e->particlesLeft, 13);
  EXPECT_FLOAT_EQ(e->lastId, 6);
  EXPECT_FLOAT_EQ(e->start.z, 3);
  // A function pointer cannot be stored as such in the text, so the loader has to choose the spawn
  // function again from the system's kind.
  EXPECT_EQ(e->spawn, &SpawnDebris);
  Particle* moved = nullptr;
  for (EffItem* i = fx.m().FindNextOfType(etParticle, nullptr); i; i = fx.m().FindNextOfType(etParticle, i)) {
    auto* p = static_cast<Particle*>(i->data);
    if (p->twist == 0.25f) moved = p;
    EXPECT_EQ(p->step, &StepDebris) << "drawn again where it was";
    EXPECT_EQ(p->sprite.alphaOp, 4);
    EXPECT_FALSE(p->sprite.visible);
    EXPECT_TRUE(i->pausable);
    EXPECT_FALSE(i->realTime);
    // Its frames and fading go on from its age.
    EXPECT_EQ(p->sprite.frame, int(p->age / 0.05f + 1e-4f)) << "age " << p->age;
    // A piece released at the very end of a frame can have age 0 and has not begun to fade.
    if (p->age > 0) {
      EXPECT_LT(p->sprite.alpha, 1.0f);
    }
    // The marked piece was put at z = 7 by hand, so only the others have to lie near the blast at
    // z = 3.
    if (p != moved) {
      EXPECT_NEAR(p->sprite.position.z, 3, 0.8f) << "near the blast";
    }
  }
  ASSERT_NE(moved, nullptr);
  EXPECT_FLOAT_EQ(moved->sprite.position.y, 6);
  const Vec3 before = moved->sprite.position;
  EXPECT_FLOAT_EQ(moved->speed, 2);
  fx.Frame(0, 0);
  // The frame of no length before this one links the loaded items; now the piece moves 2 x 0.1 =
  // 0.2.
  fx.Frame(0.1f, 0.1f);
  EXPECT_NEAR(Vec3Distance(moved->sprite.position, before), 0.2f, 1e-3f) << "it flies on at its saved speed";
  // Then at the debris' own speed for its age, faster than a piece at rest.
  const Vec3 second = moved->sprite.position;
  fx.Frame(0.1f, 0.1f);
  // Had the speed stayed at 2, the piece would have moved another 0.2 only. More than 0.3 shows
  // that StepDebris worked out a new speed after the first move.
  EXPECT_GT(Vec3Distance(moved->sprite.position, second), 0.3f);
  // The rest of the pieces, then every piece runs out.
  for (int i = 0; i < 30; ++i) fx.Frame(0.1f, 0.1f);
  // Three seconds are ample: the 13 pieces left need about 0.2 s to be released, and each then
  // lives out its own span.
  EXPECT_EQ(fx.m().Count(etParticleSystem), 0);
  EXPECT_EQ(fx.m().Count(etParticle), 0);
}

TEST(ParticleSaves, SmokePuffsComeBackGreyAndGoOnPuffing) {
  std::string text;
  {
    EffectsWorld fx;
    // One puff each quarter second, eight in all.
    EffItem* item =
        CreateParticleSystem(pkSmoke, Vec3(4, 0.5f, -2), 8, 0.002f, 0.25f, MakePuffTemplate(Vec3()), &SpawnSmokePuff);
    ASSERT_NE(item, nullptr);
    fx.Frame(0, 0);
    // Puffs leave at 0, 0.25, 0.5 and 0.75 s, so four are out with the ids 0 to 3 and four are
    // still to come.
    for (int i = 0; i < 3; ++i) fx.Frame(0.25f, 0.25f);
    ASSERT_EQ(fx.m().Count(etParticle), 4);
    text = Saved();
  }
  EffectsWorld fx;
  TextReader in(text.data(), text.size(), false);
  EXPECT_EQ(LoadEffectsSection(in), 5);
  auto* e = First<ParticleSystem>(fx, etParticleSystem);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->systemType, pkSmoke);
  EXPECT_EQ(e->spawn, &SpawnSmokePuff);
  EXPECT_EQ(e->follow, nullptr) << "it followed nothing";
  EXPECT_EQ(e->particlesLeft, 4);
  EXPECT_FLOAT_EQ(e->start.x, 4);
  // The grey must be in the emitter's own sprite as well as in the loaded puffs, since later puffs
  // take their looks from it.
  EXPECT_FLOAT_EQ(e->sprite.red, 0.7f);
  EXPECT_EQ(e->sprite.colourOp, 3);
  for (EffItem* i = fx.m().FindNextOfType(etParticle, nullptr); i; i = fx.m().FindNextOfType(etParticle, i)) {
    const auto* p = static_cast<Particle*>(i->data);
    EXPECT_EQ(p->systemType, pkSmoke);
    EXPECT_FLOAT_EQ(p->sprite.green, 0.7f);
  }
  // New puffs rise from the emitter's own place, drawn as debris.
  fx.Frame(0, 0);
  fx.Frame(0.25f, 0.25f);
  const Particle* fresh = nullptr;
  // Ids rise with each release, so the highest one marks the newest puff, whatever order the list
  // has.
  for (EffItem* i = fx.m().FindNextOfType(etParticle, nullptr); i; i = fx.m().FindNextOfType(etParticle, i))
    if (!fresh || static_cast<Particle*>(i->data)->id > fresh->id) fresh = static_cast<Particle*>(i->data);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->step, &StepDebris);
  EXPECT_EQ(fresh->id, 4) << "the ids count on";
  EXPECT_NEAR(fresh->sprite.position.x, 4, 0.1f);
  // Ten seconds, while the three puffs still due after the fresh one need less than one.
  for (int i = 0; i < 40; ++i) fx.Frame(0.25f, 0.25f);
  EXPECT_EQ(fx.m().Count(etParticleSystem), 0) << "it runs out of puffs";
}

// Puts one record at a time between the section's header and a good timer record. The timer tells
// a refused record from a lost reading position: it still loads after the former, but not after
// the latter.
TEST(ParticleSaves, RefusedRecordsAreSkippedAndTheRestIsRead) {
  EffectsWorld fx;
  const std::string item = " EffItemData ID -1 GEIID 40 1 1 0 0 0 0 0\n";
  const std::string emitterItem = " EffItemData ID -1 GEIID 41 2 1 0 0 0 0 0\n";
  const std::string particle =
      "Particle Id 2 SystemType 3 Age 0.2 LifeSpan 1 OriginalSize 0 Twist 0 "
      "Direction 1 0 0 Speed 1";
  const std::string emitter =
      "ParticleSystem SystemType 3 LastID 4 Start 0 0 0 PrevEmitter 0 0 0 "
      "Emitter 0 0 0 LerpEmitter 0 0 0 ParticlesLeft 5 TimeToNewEntity 0 "
      "DistRate 0.015 ParticleSize 0";
  // Takes its string by value, so the base records stay intact for the other cases. Only the first
  // match is replaced, and a pattern that is not found makes replace throw instead of quietly
  // testing an unchanged record.
  auto with = [](std::string s, const std::string& from, const std::string& to) {
    return s.replace(s.find(from), from.size(), to);
  };
  struct Case {
    const char* what;
    std::string record;
    int made;  // items made, the timer after it included
  };
  // A count of 2 means that the record and the timer were made, 1 that the record was refused and
  // the timer still read, and 0 that the reader lost its place and the timer went too.
  const Case cases[] = {
      {"a debris piece of an older save, without its place", particle + item, 2},
      {"a placed debris piece", particle + " Pos 1 2 3" + item, 2},
      {"a place that is no number", particle + " Pos 1 nan 3" + item, 1},
      {"an emitter", emitter + emitterItem, 2},
      {"a smoke puff", with(particle, "SystemType 3", "SystemType 2") + item, 2},
      {"an unknown kind", with(emitter, "SystemType 3", "SystemType 9") + emitterItem, 1},
      {"a speed that is no number", with(particle, "Speed 1", "Speed nan") + item, 1},
      {"a negative id", with(particle, "Id 2", "Id -4") + item, 1},
      {"a count below -1", with(emitter, "ParticlesLeft 5", "ParticlesLeft -7") + emitterItem, 1},
      {"a counter past any id", with(emitter, "LastID 4", "LastID 1e30") + emitterItem, 1},
      // A missing key leaves nothing after it readable.
      {"a cut record", with(particle, "Twist 0 ", "") + item, 0},
  };
  for (const Case& c : cases) {
    // Items made by the case before would otherwise add to the timer count.
    fx.m().Reset();
    const std::string text = "NextID 0\nDecalManager\nCurrent 0\n" + c.record +
                             "Timer TimeLeft 2 FuncType 0\n EffItemData ID -1 GEIID 42 12 0 1 0 0 0 0\n";
    TextReader in(text.data(), text.size(), false);
    EXPECT_EQ(LoadEffectsSection(in), c.made) << c.what;
    EXPECT_EQ(fx.m().Count(etTimer), c.made > 0 ? 1 : 0) << c.what;
  }
  // Where an older save leaves it is not known: it is not drawn.
  fx.m().Reset();
  const std::string older = "NextID 0\nDecalManager\nCurrent 0\n" + particle + item;
  TextReader in(older.data(), older.size(), false);
  ASSERT_EQ(LoadEffectsSection(in), 1);
  const auto* p = First<Particle>(fx, etParticle);
  ASSERT_NE(p, nullptr);
  // The record is accepted and its item made, but it gets no step function, unlike a piece with a
  // saved place, which gets StepDebris.
  EXPECT_EQ(p->step, nullptr);
}

// The count of -1 is the lowest the reader accepts, and the emitter does not end for want of
// pieces: it ends in its first stepped frame because it has no owner to follow.
TEST(ParticleSaves, ALoadedTrailWhoseShellIsNotFoundEnds) {
  EffectsWorld fx;
  const std::string text =
      "NextID 0\nDecalManager\nCurrent 0\nParticleSystem SystemType 1 LastID 10 Start 0 2 0 PrevEmitter 0 2 0 "
      "Emitter 0 2 1 LerpEmitter 0 2 1 Owner 77 ParticlesLeft -1 TimeToNewEntity 0 DistRate 3.8 "
      "ParticleSize 0.0015\n EffItemData ID -1 GEIID 5 2 1 0 0 0 0 0\n";
  TextReader in(text.data(), text.size(), false);
  ASSERT_EQ(LoadEffectsSection(in), 1);
  auto* e = First<ParticleSystem>(fx, etParticleSystem);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->follow, &FollowTrail);
  EXPECT_EQ(e->spawn, &SpawnTrail);
  EXPECT_EQ(e->owner, nullptr) << "the shell is a pending reference nobody resolved";
  fx.Frame(0, 0);
  fx.Frame(0.1f, 0.1f);
  EXPECT_EQ(fx.m().Count(etParticleSystem), 0);
}

}  // namespace
