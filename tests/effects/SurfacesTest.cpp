// Blood, sparks, decals and the ricochet rules, without a level.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Monster/ObjectFixtures.h"
#include "collision/CollideTri.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "effects/Blood.h"
#include "effects/Decals.h"
#include "effects/EffectMessages.h"
#include "effects/EffectTimer.h"
#include "effects/EffectsFakes.h"
#include "effects/EffectsSection.h"
#include "effects/Explosions.h"
#include "effects/ShootData.h"
#include "effects/Sparks.h"
#include "effects/SpriteEffect.h"
#include "objects/WorldObject.h"
#include "render/RenderBatch.h"
#include "render/Texture.h"

namespace {

using fxtest::EffectsWorld;

// A triangle with sides of the given length.
struct Tri {
  // Corners, edges and normal, passed to Build by address. The corners form a right angle in the
  // plane z = 0, ordered so that the normal points to +z.
  Vec3 p[3], e[3], n;
  CollideTri t;
  explicit Tri(float side, int uid = 7) {
    p[0] = Vec3(0, 0, 0);
    p[1] = Vec3(side, 0, 0);
    p[2] = Vec3(0, side, 0);
    t.Init();
    t.Build(&p[0], &p[1], &p[2], &e[0], &e[1], &e[2], &n);
    // Set after Init and Build, so neither can overwrite it.
    t.uid = uid;
  }
};

// Up to a quarter of the full health the strength grows with the damage: 20 of 100 gives 20 * 12 /
// 25 + 2 = 11.6 at full spread. Above it the strength stays at 15 and the spread shrinks, 12.5 /
// 30 = 0.42 against 12.5 / 60 = 0.21. Damage of 20 or more gives k + 1 drops here, while 4.9 gives
// one drop although k is 3. Zero, negative and not-a-number damage give none.
TEST(Blood, DropsStrengthAndSpreadFollowTheDamage) {
  struct Case {
    float damage, maxHealth;
    int k, drops;
    float strength, spread;
  };
  const Case cases[] = {
      {4.9f, 100, 3, 1, 4.9f * 12 / 25 + 2, 1},  // below one take of 5
      {20, 100, 1, 2, 20 * 12.0f / 25 + 2, 1},
      {20, 100, 3, 4, 20 * 12.0f / 25 + 2, 1},
      {30, 100, 2, 3, 15, 12.5f / 30},  // above a quarter: thrown back, narrower with more damage
      {60, 100, 3, 4, 15, 12.5f / 60},
      {0, 100, 3, 0, 0, 0},
      {-3, 100, 3, 0, 0, 0},
      {NAN, 100, 3, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const BloodPlan p = PlanBlood(c.damage, c.maxHealth, Vec3(0, 1, 0), c.k);
    EXPECT_EQ(p.drops, c.drops) << c.damage;
    // A plan without drops is checked for its count alone; its other figures are not part of the
    // rule.
    if (!c.drops) continue;
    EXPECT_FLOAT_EQ(p.strength, c.strength) << c.damage;
    EXPECT_FLOAT_EQ(p.spread, c.spread) << c.damage;
    EXPECT_GE(p.direction.y, 0) << c.damage;
  }
}

TEST(Blood, NoDropsWithoutALevelAndNothingAfterALevelChange) {
  EffectsWorld w;
  // The call itself must be harmless without a level: it finds nothing to hit, so it creates no
  // drop and leaves no decal.
  SpawnBlood(50, Vec3(1, 1, 1), Vec3(0, 1, 0), nullptr);
  EXPECT_EQ(w.m().Count(etBloodDrop), 0) << "no surface to aim at";
  w.m().Reset();
  EXPECT_EQ(Decals()->LiveCount(), 0);
}

TEST(Sparks, CountByDistance) {
  struct Case {
    float distance;
    int lo, hi;
  };
  const Case cases[] = {{0, 5, 10}, {150, 2, 5}, {240, 0, 1}, {241, 0, 0}, {NAN, 0, 0}};
  for (const Case& c : cases) {
    // Start values outside every possible count, so the first result replaces both.
    int lo = 1000, hi = -1;
    // The random part is passed in rather than drawn inside, so trying 0 to 5 covers every outcome
    // and the exact lowest and highest count can be compared. Beyond 240 there are no sparks
    // whatever the extra.
    for (int extra = 0; extra <= 5; ++extra) {
      const int n = SparkCount(c.distance, extra);
      lo = std::min(lo, n);
      hi = std::max(hi, n);
    }
    EXPECT_EQ(lo, c.lo) << c.distance;
    EXPECT_EQ(hi, c.hi) << c.distance;
  }
}

// Sparks fly on the frame's real step, paused or not, and a slow or fast
// clock does not change their flight.
TEST(Sparks, FlyOnTheRealStepWhateverTheClock) {
  objtest::RecordingServices services;
  // Spawns one burst in a fresh world and returns how far its first spark moved in two frames.
  // Everything but the clock is the same for each call, so the results can be compared directly.
  auto flight = [&](float timeScale, bool paused) {
    EffectsWorld w;
    services.timeScale = timeScale;
    w.hooks.paused = paused;
    // The same seed before each spawn gives the same random start, without which two flights would
    // differ whatever the clock does.
    SeedLooksRandom(4);
    SpawnSparks(0, Vec3(0, 5, 0), Vec3(0, 0, 1), Vec3(0, 0, -1));
    EffItem* item = w.m().FindNextOfType(etSpark, nullptr);
    // With no spark the result is not-a-number, which fails the length check on the plain flight
    // and the later comparisons instead of passing unseen.
    if (!item) return Vec3(NAN, NAN, NAN);
    const WorldObject& body = *static_cast<Spark*>(item->data)->body;
    // A copy, since body refers to the moving object and its position changes during the frames.
    const Vec3 from = body.m_Position;
    // The game step is 0 when paused and follows the scale otherwise, while the real step stays at
    // 1/60: a scale of 0.25 passes 1/240 and 1/60.
    for (int f = 0; f < 2; ++f) w.Frame(paused ? 0 : timeScale / 60, 1.0f / 60);
    EXPECT_EQ(w.m().FindNextOfType(etSpark, nullptr), item);
    return body.m_Position - from;
  };
  const Vec3 plain = flight(1, false);
  // The plain flight must really move, or sparks that stand still under every clock would agree
  // and pass.
  ASSERT_GT(Vec3Length(plain), 0.01f);
  struct Case {
    float timeScale;
    bool paused;
  };
  for (const Case& c : {Case{0.25f, false}, Case{2, false}, Case{1, true}, Case{0.5f, true}}) {
    const Vec3 d = flight(c.timeScale, c.paused);
    EXPECT_NEAR(Vec3Length(d - plain), 0, 1e-5f) << c.timeScale << (c.paused ? " paused" : "");
  }
}

// The list covers both vertical directions, walls, a slanted normal, one close to vertical and not
// quite of unit length, and the zero vector.
TEST(Decals, SurfaceAxesAreUnitAndNeverNaN) {
  const Vec3 normals[] = {
      {0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0.6f, 0, 0.8f}, {0.005f, 0.99f, 0.005f}, {0, 0, 0}};
  for (const Vec3& n : normals)
    for (float angle : {0.0f, 1.0f}) {
      Vec3 a, c;
      SurfaceAxes(n, angle, &a, &c);
      EXPECT_TRUE(Finite(a) && Finite(c)) << n.x << " " << n.y << " " << n.z;
      // A zero normal defines no plane, so its axes need only be finite.
      if (Vec3LengthSq(n) == 0) continue;
      EXPECT_NEAR(Vec3Length(a), 1, 1e-4f);
      // Looser than the length check because of the nearly vertical normal: an axis of (1, 0, 0)
      // against it gives 0.005, which is accepted.
      EXPECT_NEAR(Dot(a, n), 0, 0.01f);
      EXPECT_NEAR(Dot(c, n), 0, 0.01f);
    }
}

TEST(Decals, TinyTrianglesAreRefusedAndThe151stOverwritesTheFirst) {
  EffectsWorld w;
  DecalManager& d = *Decals();
  Tri tiny(0.2f), big(1.0f);
  // Refusal is a null result, here for a triangle with sides of 0.2 and then for no triangle at
  // all. The same call with sides of 1 succeeds below.
  EXPECT_EQ(d.AddDecal(0, -1, 0.05f, &tiny.t, Vec3(), Vec3(1, 0, 0), Vec3(0, 1, 0), 0, nullptr), nullptr);
  EXPECT_EQ(d.AddDecal(0, -1, 0.05f, nullptr, Vec3(), Vec3(1, 0, 0), Vec3(0, 1, 0), 0, nullptr), nullptr);
  Decal* first = nullptr;
  for (int i = 0; i < kDecalSlots; ++i) {
    Decal* s = d.AddDecal(0, -1, 0.05f, &big.t, Vec3(float(i), 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0), 0, nullptr);
    ASSERT_NE(s, nullptr);
    // Remembers whichever slot came first instead of assuming slot 0. The pointer stays good
    // because slots are reused in place.
    if (i == 0) first = s;
  }
  Decal* again = d.AddDecal(0, -1, 0.05f, &big.t, Vec3(999, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0), 0, nullptr);
  // With all the slots filled the next decal goes round to the oldest, and the new vertex shows
  // that it was rewritten and not merely returned.
  EXPECT_EQ(again, first);
  EXPECT_FLOAT_EQ(first->vertex.x, 999);
}

// A shot a pane withstood leaves a permanent hole on the face it came from,
// named by its slot.
TEST(Decals, AHitMarkSitsOnTheShotSideAndAnswersItsSlot) {
  EffectsWorld w;
  DecalManager& d = *Decals();
  Tri pane(1.0f);  // normal +z
  // Both directions hit the same triangle. A shot along +z comes from behind its normal, so the
  // mark has to face -z, against the normal, and a shot along -z gives a mark that faces +z.
  for (const float along : {1.0f, -1.0f}) {
    const int id = d.AddHitMark(&pane.t, Vec3(0.2f, 0.3f, 0), Vec3(0, 0, along), 5);
    ASSERT_EQ(id, d.Cursor());
    const Decal& mark = d.Slot(id);
    EXPECT_EQ(mark.triangle, &pane.t);
    EXPECT_EQ(mark.vertex, Vec3(0.2f, 0.3f, 0));
    EXPECT_EQ(mark.timeToLive, -1.0f);
    EXPECT_EQ(mark.type, 0);
    EXPECT_TRUE(mark.visible);
    Vec3 a, c;
    SurfaceAxes(Vec3(0, 0, -along), 0, &a, &c);
    // The expected axis is built from the reversed shot direction, not from the triangle's normal,
    // and scaled by the mark's 0.05.
    EXPECT_EQ(mark.right, a * 0.05f) << along;
  }
  EXPECT_EQ(d.AddHitMark(nullptr, Vec3(), Vec3(0, 0, 1), 5), -1);
  EXPECT_EQ(d.AddHitMark(&pane.t, Vec3(NAN, 0, 0), Vec3(0, 0, 1), 5), -1);
  // Only the two good marks count, so a missing triangle and a not-a-number position were refused
  // without taking a slot.
  EXPECT_EQ(d.LiveCount(), 2);
}

// The step and the draw skip the slots while none lives or shows; a decal
// placed after quiet frames shows at once, lives out its time and goes, and
// the next one placed shows again.
TEST(Decals, DecalsPlacedAfterQuietFramesShowForTheirLife) {
  EffectsWorld w;
  Texture picture;
  picture.displayWidth = picture.displayHeight = 8;
  Tri big(1.0f);
  // Counts the quads one Draw queues. The shared queue is emptied before, so that nothing older is
  // counted, and after, so that nothing is left for the next call.
  auto drawn = [](const DecalManager& d) {
    WorldQuadQueue::FreeAll();
    d.Draw();
    std::size_t n = 0;
    for (const auto& run : WorldQuadQueue::SpannedRuns()) n += run.quads.size();
    WorldQuadQueue::FreeAll();
    return n;
  };
  // A real picture is passed because a decal needs one to show, and only what is drawn can be
  // counted.
  auto place = [&](DecalManager& d, float life) {
    return d.AddDecal(kDecalBlood, life, 0.05f, &big.t, Vec3(), Vec3(1, 0, 0), Vec3(0, 1, 0), 0, &picture);
  };
  // A manager of the test's own, so no decal from elsewhere can be live during the quiet steps.
  DecalManager d;
  for (int i = 0; i < 3; ++i) d.Step(0.1f);
  EXPECT_EQ(drawn(d), 0u);
  ASSERT_NE(place(d, 0.25f), nullptr);
  EXPECT_EQ(drawn(d), 1u);  // before any step
  // A life of 0.25 leaves 0.15 and then 0.05 after the first two steps; the third takes it below
  // zero and the decal is gone in that same frame. The last two steps make the manager quiet again
  // before the next decal.
  const struct {
    float dt;
    std::size_t shown;
  } frames[] = {{0.1f, 1}, {0.1f, 1}, {0.1f, 0}, {0.1f, 0}, {0.1f, 0}};
  for (const auto& f : frames) {
    d.Step(f.dt);
    EXPECT_EQ(drawn(d), f.shown);
  }
  // A negative life never runs out. Placing it now shows that drawing starts again after the only
  // decal has ended.
  ASSERT_NE(place(d, -1.0f), nullptr);  // permanent
  for (int i = 0; i < 3; ++i) {
    d.Step(0.1f);
    EXPECT_EQ(drawn(d), 1u) << i;
  }
}

// 200 marks go round the slots once and further. The save puts them back in order of age, so the
// text holds x = 51 to 199 at slots 1 to 149, wherever each stood before.
TEST(Decals, AWrappedSaveKeepsTheNewestAndReadsBack) {
  EffectsWorld w;
  DecalManager& d = *Decals();
  Tri big(1.0f);
  // No texture: invisible once read back; so these carry the placeholder-free path through Step.
  for (int i = 0; i < 200; ++i) {
    Decal* s = d.AddDecal(2, 5.0f, 0.05f, &big.t, Vec3(float(i), 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0), 0, nullptr);
    ASSERT_NE(s, nullptr);
  }
  std::string text;
  {
    TextWriter out(&text);
    d.Save(out);
    out.Close();
  }
  // The search is for exact text, so it depends on the two spaces the writer puts before the
  // number.
  EXPECT_NE(text.find("Current  149"), std::string::npos) << text.substr(0, 40);
  TextReader in(text.data(), text.size(), false);
  DecalManager back;
  ASSERT_TRUE(back.Load(in));
  EXPECT_EQ(back.Cursor(), 149);
  EXPECT_FLOAT_EQ(back.Slot(1).vertex.x, 51);  // the oldest kept
  EXPECT_FLOAT_EQ(back.Slot(149).vertex.x, 199);
  // A cursor past the last slot, a negative one, a record cut short and a missing keyword. Each
  // gets a manager of its own, so a cursor of 0 shows that a failed load leaves it at the start.
  const std::string bad[] = {"Current 150", "Current -1", "Current 2 TimeToLive 1", "Nothing"};
  for (const std::string& b : bad) {
    TextReader r(b.data(), b.size(), false);
    DecalManager m;
    EXPECT_FALSE(m.Load(r)) << b;
    EXPECT_EQ(m.Cursor(), 0) << b;
  }
}

// The glancing direction lies about 1.37 radians from the normal: past the 1.15 limit, so it
// bounces, but short of 1.6, which is more than a right angle and so cannot be reached. The draw
// is passed in to keep the result fixed: 0.5 passes a chance of 1.0 and fails one of 0.3. Each
// further row changes one condition of the first, except the floor, which is refused even with a
// limit of 0.
TEST(Ricochet, TheRules) {
  struct Case {
    float energy;
    Vec3 direction, normal;
    int passes;
    float angle, probability, draw;
    bool ricochet;
  };
  const Vec3 wall(-1, 0, 0);
  const Vec3 glancing = Vec3Normalize(Vec3(0.2f, 0, 1));  // about 78 degrees from the normal
  const Case cases[] = {
      {1.0f, glancing, wall, 0, 1.15f, 1.0f, 0.5f, true},
      {0.3f, glancing, wall, 0, 1.15f, 1.0f, 0.5f, false},          // spent
      {1.0f, Vec3(1, 0, 0), wall, 0, 1.15f, 1.0f, 0.5f, false},     // head on
      {1.0f, glancing, Vec3(0, 1, 0), 0, 0.0f, 1.0f, 0.5f, false},  // a floor
      {1.0f, glancing, wall, 0, 1.15f, 0.3f, 0.5f, false},          // the draw above the chance
      {1.0f, glancing, wall, 0, 1.6f, 1.0f, 0.5f, false},           // a material that never glances
  };
  for (const Case& c : cases) {
    ShootData b;
    b.energy = c.energy;
    b.direction = c.direction;
    b.hitNormal = c.normal;
    b.passCount = c.passes;
    EXPECT_EQ(DecideRicochet(b, c.angle, c.probability, c.draw), c.ricochet) << c.energy << " " << c.angle;
  }
}

TEST(Ricochet, DirectionsAreUnitWhateverTheInput) {
  struct Case {
    Vec3 direction, normal;
    float r;
    Vec3 jitter;
  };
  // The second row has no direction at all. In the third the jitter is the exact opposite of the
  // normal, so their sum is zero and dividing by its length would give not-a-number.
  const Case cases[] = {{Vec3(1, 0, 0), Vec3(-1, 0, 0), 1, Vec3()},
                        {Vec3(0, 0, 0), Vec3(0, 0, 0), 0.5f, Vec3()},
                        {Vec3(1, 0, 0), Vec3(-1, 0, 0), 0, Vec3(1, 0, 0)}};
  for (const Case& c : cases) {
    const Vec3 d = RicochetDirection(c.direction, c.normal, c.r, c.jitter);
    EXPECT_TRUE(Finite(d));
  }
  // Straight back off a wall with r 1 and no jitter.
  const Vec3 back = RicochetDirection(Vec3Normalize(Vec3(1, 0, 1)), Vec3(-1, 0, 0), 1, Vec3());
  // With r 1 and no jitter the path is mirrored: the part towards the wall changes sign, from
  // 0.7071 to -0.7071, and the part along it stays.
  EXPECT_NEAR(back.x, -0.7071f, 1e-4f);
  EXPECT_NEAR(back.z, 0.7071f, 1e-4f);
}

TEST(EffectsSection, TimersRoundTripAndSpeechTimersStayOut) {
  std::string text;
  {
    EffectsWorld w;
    // Set by hand so that the loaded counter can be told from one that a fresh world would have.
    w.m().NextID = 41;
    StartEffectTimer(tfFuse, 3.5f, nullptr, nullptr, false, false);
    StartEffectTimer(tfCloseCall, 1.0f, nullptr, nullptr, false, false);
    EffItem* s = StartEffectTimer(tfNone, 2.0f, nullptr, nullptr, true, false);
    // Unlike a suspended smoke cloud, a suspended timer is written. Only the close-call timer is
    // left out, which makes two of three.
    s->Suspend();
    TextWriter out(&text);
    SaveEffectsSection(out);
    out.Close();
  }
  EffectsWorld w;
  TextReader in(text.data(), text.size(), false);
  EXPECT_EQ(LoadEffectsSection(in), 2);
  EXPECT_EQ(w.m().NextID, 41);
  EXPECT_EQ(w.m().Count(etTimer), 2);
  EXPECT_EQ(w.m().suspended, nullptr) << "a suspended timer comes back running";
  bool fuse = false;
  // The list is searched by type because the order of loaded timers is not part of what is
  // promised.
  for (EffItem* i = w.m().running; i; i = i->next) {
    auto* t = static_cast<EffectTimer*>(i->data);
    if (t->FuncType == tfFuse) {
      fuse = true;
      EXPECT_FLOAT_EQ(t->TimeLeft, 3.5f);
      EXPECT_FALSE(i->realTime);
    }
  }
  EXPECT_TRUE(fuse);
}

// A loaded explosive's timer whose object is never found again (no save
// names it back) runs out with its own call and nothing to call it on:
// nothing goes off, the timer ends, the explosion counter stays.
TEST(EffectsSection, AnUnresolvedLoadedTimerRunsOutHarmlessly) {
  // Must come before the loads, which look up each timer's call by its type.
  InstallExplosiveTimers();
  for (int type : {tfFuse, tfSecondStage, tfMineWatch}) {
    EffectsWorld w;
    // Written by hand so that it names an object that no save entry resolves. The time left, 0.05,
    // is shorter than one frame of 0.1, so the timer runs out in the first one.
    const std::string text = "NextID 7 DecalManager Current 0 Timer TimeLeft 0.05 FuncType " + std::to_string(type) +
                             " GroundObjectID 4 EffItemData ID -1 GEIID 3 12 0 0 0 0 0 0";
    TextReader in(text.data(), text.size(), false);
    EXPECT_EQ(LoadEffectsSection(in), 1) << type;
    EffItem* timer = w.m().FindNextOfType(etTimer, nullptr);
    ASSERT_NE(timer, nullptr) << type;
    const auto* t = static_cast<const EffectTimer*>(timer->data);
    EXPECT_EQ(t->callback, TimerCallbackForType(type)) << type << ": its call is set";
    EXPECT_EQ(t->data, nullptr) << type;
    for (int f = 0; f < 4; ++f) w.Frame(0.1f, 0.1f);
    EXPECT_EQ(w.m().Count(etTimer), 0) << type;
    EXPECT_EQ(w.m().Count(etExplosionWave), 0) << type;
    // The loaded counter would have moved on from 7 if an explosion had been created.
    EXPECT_EQ(w.m().NextID, 7) << type << ": no explosion took an id";
  }
}

TEST(EffectsSection, DamagedSectionsAreRefusedWithoutHarm) {
  const std::string cases[] = {
      "NextID 1 DecalManager Current 3 TimeToLive nan Right 0 0 0",
      "NextID 1 DecalManager Current 1 TimeToLive 1 Right nan 0 0 Up 0 0 0 vertex 0 0 0 Angles 0 0 0 Visible 1 "
      "type 2 Map \"NOSUCH?X\"",
      "NextID 1 DecalManager Current 0 Timer TimeLeft nan FuncType 2 GroundObjectID 4 EffItemData ID 1 GEIID 2 "
      "12 1 1 nan nan nan 1",
      "NextID 1 DecalManager Current 0 ShootData ID 5 StartPos 1 2 3",
      "NextID 1 DecalManager Current 0 ShootData ID 5 StartPos 1 2 3 Direction 0 0 1 BulletPos 1 2 3 Radius 1 "
      "Color 1 1 1 1 BulletTimeLeft 1 InitBulletTime 1 FlashLifeLeft 0 BulletSpeed nan SlowTimeLeft 1 "
      "TimeFastened 1 ApplyGravity 0 Angle3d 1 Scale 1 HitForce 1 CreateDecal 0 DecalNormal 0 0 0 Hole 0 -1 -1 "
      "WeaponSpeed 1 NoAmmo BodyPart 9 HitNotProcessed 1 ObstacleDeleted 0",
      "Timer Timer Timer",
  };
  for (const std::string& c : cases) {
    EffectsWorld w;
    TextReader r(c.data(), c.size(), false);
    // The result is not checked, since what can still be read before the damage may differ by
    // case. What counts is that no damaged shot is listed and that no broken number reaches a
    // decal or an item.
    LoadEffectsSection(r);
    EXPECT_EQ(w.m().Count(etShootData), 0) << c;
    // Goes through all the slots, not just the live ones, so a half-read decal that was given up
    // is found as well.
    for (int i = 0; i < kDecalSlots; ++i) EXPECT_TRUE(Finite(Decals()->Slot(i).vertex)) << c;
    for (EffItem* i = w.m().running; i; i = i->next) EXPECT_TRUE(Finite(i->velocity)) << c;
  }
}

TEST(Travel, EffectsAreFinishedByKind) {
  EffectsWorld w;
  EffItem* marker = SpawnSpriteEffect(nullptr, Vec3(), 1, 0, 0, nullptr, false);
  EffItem* loose = SpawnSpriteEffect(nullptr, Vec3(), 1, 0, 0, nullptr, false);
  // Marks this sprite as belonging to the game mode, which is all that separates it from the loose
  // one and lets it survive the travel.
  w.hooks.modeSubjects.push_back(marker);
  EffItem* sighting = StartEffectTimer(tfEnemySighting, 5, nullptr, nullptr, false, false);
  StartEffectTimer(tfSecondStage, 5, nullptr, nullptr, false, false);
  StartEffectTimer(tfCloseCall, 5, nullptr, nullptr, false, false);
  // The result tells whether a second stage was ended. The loose sprite and the close-call timer
  // go too, which leaves the marker and the sighting timer as the two items counted below.
  EXPECT_TRUE(w.m().CompleteAfterTravel()) << "a second stage ended";
  EXPECT_TRUE(w.m().Contains(marker));
  EXPECT_FALSE(w.m().Contains(loose));
  EXPECT_TRUE(w.m().Contains(sighting));
  EXPECT_EQ(w.m().Count(-1), 2);
  // A second call changes nothing, so repeating it does no harm.
  EXPECT_FALSE(w.m().CompleteAfterTravel()) << "nothing left to change";
}

TEST(EffectMessages, OnlyWholeMessagesFromTheServerAreApplied) {
  auto hit = [](int id, const ArrivalRecord& r) {
    std::vector<std::uint8_t> b;
    WriteBulletHit(id, r, b);
    return b;
  };
  ArrivalRecord plain;
  plain.seed = 99;
  ArrivalRecord badActor = plain;
  badActor.continuingId = 8;
  std::vector<std::uint8_t> badFlag = hit(5, plain);
  // Byte 8 follows two fields of 4 bytes. A flag may only be 0 or 1, so a 2 makes the whole
  // message invalid.
  badFlag[8] = 2;  // stopped
  std::vector<std::uint8_t> cut = hit(5, plain);
  // Seven bytes end inside the second field, before any flag.
  cut.resize(7);
  std::vector<std::uint8_t> unknownActor = hit(5, badActor);
  // The sum counts the fields before the actor's number, which starts at byte 14; change it along
  // with the message layout.
  unknownActor[4 + 4 + 1 + 1 + 4] = 77;  // a GUMID nobody has
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    bool fromServer, applied;
  };
  const Case cases[] = {
      {"plain", hit(5, plain), true, true},
      {"from a client", hit(5, plain), false, false},
      {"no such bullet", hit(6, plain), true, false},
      {"a flag of 2", badFlag, true, false},
      {"cut short", cut, true, false},
      {"an unknown actor", unknownActor, true, false},
  };
  for (const Case& c : cases) {
    EffectsWorld w;
    ShootData t;
    t.id = 5;
    t.speed = 100;
    t.flightTime = t.timeLeft = 0.1f;
    t.direction = Vec3(0, 0, 1);
    // The shot is moved into the item, so from here on it is reached through item->data and no
    // longer through t.
    EffItem* item = CreateShootDataItem(std::move(t));
    item->ID = 5;
    EXPECT_EQ(ReceiveBulletHit(c.bytes.data(), c.bytes.size(), c.fromServer), c.applied) << c.what;
    // An arrival is pending from the start and only an applied message clears it, so a refused one
    // must leave the bullet waiting.
    EXPECT_EQ(static_cast<ShootData*>(item->data)->arrivalPending, !c.applied) << c.what;
  }
  EffectsWorld w;
  EffItem* timer = StartEffectTimer(tfNone, 1, nullptr, nullptr, true, false);
  timer->ID = 12;
  std::vector<std::uint8_t> removed;
  WriteEffectRemoved(12, removed);
  EXPECT_FALSE(ReceiveEffectRemoved(removed.data(), removed.size(), false));
  EXPECT_TRUE(ReceiveEffectRemoved(removed.data(), removed.size(), true));
  // The removal takes away only the shared id. That is why the same message is refused when it
  // comes a second time.
  EXPECT_EQ(timer->ID, -1);
  EXPECT_TRUE(w.m().Contains(timer)) << "it runs on without its id";
  EXPECT_FALSE(ReceiveEffectRemoved(removed.data(), removed.size(), true)) << "no effect has that id now";
}

TEST(EffectsSection, NextEIUIDFollowsTheListedItems) {
  EffectsWorld w;
  NextEIUID = 3;
  EffItem* t = StartEffectTimer(tfNone, 1, nullptr, nullptr, true, false);
  t->GEIID = 90;
  // Without a saved number the counter is set one past the highest id in the list, 90 + 1, and the
  // old 3 is dropped so that new items cannot repeat an id.
  SettleNextEIUID(false, 0);
  EXPECT_EQ(NextEIUID, 91);
  // A saved number is taken as it is, even below the listed 90.
  SettleNextEIUID(true, 12);
  EXPECT_EQ(NextEIUID, 12);
}

}  // namespace
