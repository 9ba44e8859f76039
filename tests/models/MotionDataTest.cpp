/*
 * Checks how motions are timed, blended into a pose and saved. A MotionData keeps a list of items,
 * each with a key, a weight and a ladder of stages that play one animation each. SetLadder puts an
 * item at the head and starts the others fading; Advance then moves the stages by its first time
 * and the weights by its second, and Apply mixes the items into one matrix per bone. The test
 * animations hold every bone at a fixed x, so the x of a pose shows the weights directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "core/Maths.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "models/Animation.h"
#include "models/AnimationWriter.h"
#include "models/MotionData.h"
#include "support/TestSupport.h"

namespace {

constexpr int kBones = 2;

// An animation whose every bone sits at (x, 0, 0) for `seconds`.
Animation* Held(float x, float seconds = 1.0f) {
  // Thirty frames a second plus one, so that both ends have a frame: one second gives 31. Rounding
  // keeps a product just under a whole number from losing a frame.
  int frames = int(std::lround(seconds * 30)) + 1;
  Matrix4 k = Matrix4::Identity();
  k.m[3][0] = x;
  std::vector<std::vector<Matrix4>> f(std::size_t(frames), std::vector<Matrix4>(kBones, k));
  auto data = WriteAnimationData(f, AnimationWriteOptions{});
  auto* a = new Animation;
  // EXPECT rather than ASSERT, which cannot be used in a function that returns a value. The caller
  // gets the animation with one reference and has to release it.
  EXPECT_TRUE(a->Parse(data.data(), data.size(), -1, -1, true, false, kBones, "test"));
  return a;
}

// Made for SetLadder, which takes the ladder over; the tests do not delete it.
MotionLadder* LadderOf(Animation* a) { return new MotionLadder(new MStage(a)); }

// Two animations, at x = 1 and x = 3. Tests declare this before the MotionData, so the animations
// are released after the items that use them are gone.
struct Anims {
  Animation* a = Held(1);
  Animation* b = Held(3);
  ~Anims() {
    a->Release();
    b->Release();
  }
};

TEST(MotionDataTest, StageTimes) {
  struct Case {
    const char* what;
    float start, end, current;
    int direction, loop;
    float dt;
    bool running;
    float expectCurrent;
    int expectDirection;
  };
  const Case cases[] = {
      {"loop wraps", 0, 1, 0, 1, 1, 2.5f, true, 0.5f, 1},
      {"ping-pong reflects and wraps", 0, 1, 0, 1, 2, 2.5f, true, 0.5f, -1},
      {"frozen at the start", 0, 1, 0, 3, 1, 7.0f, true, 0, 3},
      {"frozen start plays when once", 0, 1, 0, 3, 0, 0.25f, true, 0.25f, 3},
      {"once runs out", 0, 1, 0.9f, 1, 0, 0.2f, false, 1.1f, 1},
      {"hold at the end", 0, 1, 0.9f, 1, 3, 5.0f, true, 1, 1},
      {"backward loop", 0, 1, 0.2f, -1, 1, 0.5f, true, 0.7f, -1},
      {"backward ping-pong", 0, 1, 0.2f, -1, 2, 0.5f, true, 0.3f, 1},
      {"backward hold", 0, 1, 0.2f, -1, 3, 0.5f, true, 0, -1},
      {"long loop in one step", 0, 1, 0, 1, 1, 1000.25f, true, 0.25f, 1},
      {"ping-pong over no time holds", 0.5f, 0.5f, 0.5f, 1, 2, 3.0f, true, 0.5f, 1},
      {"loop over no time", 0.2f, 0.2f, 0.2f, 1, 1, 1.0f, true, 0, 1},
  };
  Animation* a = Held(0);
  for (const Case& c : cases) {
    MStage s(a);
    s.start = c.start, s.end = c.end, s.current = c.current;
    s.direction = c.direction, s.loop = c.loop;
    bool changed = true;
    EXPECT_EQ(s.Advance(c.dt, &changed), c.running) << c.what;
    // A stage that has run out is judged by the return value alone; its time and direction are not
    // compared.
    if (c.running) {
      EXPECT_NEAR(s.current, c.expectCurrent, 1e-4) << c.what;
      EXPECT_EQ(s.direction, c.expectDirection) << c.what;
    }
  }
  a->Release();
}

// A held stage keeps its time whatever is passed to Advance. It still reports a change for two
// frames, then clears the flag so that callers can skip the work.
TEST(MotionDataTest, HeldStageStopsReportingChangesOnItsThirdFrame) {
  Animation* a = Held(0);
  MStage s(a);
  s.hold = true;
  s.current = 0.3f;
  bool seen[4];
  for (bool& c : seen) {
    // Set to true each time, so a false can have come from Advance alone.
    c = true;
    s.Advance(0.1f, &c);
  }
  EXPECT_TRUE(seen[0]);
  EXPECT_TRUE(seen[1]);
  EXPECT_FALSE(seen[2]);
  EXPECT_FALSE(seen[3]);
  EXPECT_FLOAT_EQ(s.current, 0.3f);
  a->Release();
}

// A fade takes 0.5 s, a rate of 2 a second. The first item starts at full weight because there is
// nothing to blend with. After 0.25 s both weigh 0.5, and after 0.5 s the old item has reached 0
// and is removed.
TEST(MotionDataTest, SwitchingKeysCrossFades) {
  Anims an;
  int bones = kBones;
  MotionData md(&bones);
  md.SetLadder(1, LadderOf(an.a));
  EXPECT_FLOAT_EQ(md.Head()->weight, 1);
  md.SetLadder(2, LadderOf(an.b));
  ASSERT_EQ(md.ItemCount(), 2);
  EXPECT_TRUE(md.IsBlending());
  // No stage time, so the fade is tested by itself.
  md.Advance(0, 0.25f);
  EXPECT_FLOAT_EQ(md.Head()->weight, 0.5f);
  EXPECT_FLOAT_EQ(md.Head()->next->weight, 0.5f);
  Matrix4 pose[kBones];
  md.Apply(pose);
  EXPECT_FLOAT_EQ(pose[1].m[3][0], 2.0f);  // halfway between 1 and 3
  md.Advance(0, 0.25f);
  EXPECT_EQ(md.ItemCount(), 1);
  EXPECT_EQ(md.IndexOf(2), 0);
  EXPECT_EQ(md.IndexOf(1), -1);
}

// Going back to a key that is still fading out moves that item to the head again, with the ladder
// and time it had. IndexOfState compares the low 16 bits of the key, IndexOf the whole key, so 1
// with 7 above it matches the first and not the second.
TEST(MotionDataTest, SwitchingBackPromotesTheOldItemWithItsOwnLadder) {
  Anims an;
  int bones = kBones;
  MotionData md(&bones);
  md.SetLadder(1 | (4 << 16), LadderOf(an.a));
  MotionLadder* first = md.Head()->ladder;
  md.SetLadder(2, LadderOf(an.b));
  md.SetLadder(1 | (4 << 16), LadderOf(an.b));  // the new ladder is dropped
  EXPECT_EQ(md.Head()->key, 1 | (4 << 16));
  EXPECT_EQ(md.Head()->ladder, first);
  EXPECT_TRUE(md.Head()->fadingIn);
  EXPECT_FALSE(md.Head()->next->fadingIn);
  EXPECT_EQ(md.IndexOfState(1 | (7 << 16)), 0);
  EXPECT_EQ(md.IndexOf(1 | (7 << 16)), -1);
}

// The new head has not gained any weight and the old item is cut to none, so the weights add up to
// 0. Apply must fall back on the head's pose; a plain weighted sum would give a zero matrix, which
// the check of m[3][3] would catch.
TEST(MotionDataTest, NoWeightLeftKeepsTheHeadPose) {
  Anims an;
  int bones = kBones;
  MotionData md(&bones);
  md.SetLadder(1, LadderOf(an.a));
  md.SetLadder(2, LadderOf(an.b));  // head at weight 0, the old one fading
  md.SetFadeTime(1, 0);
  Matrix4 pose[kBones];
  md.Apply(pose);
  EXPECT_FLOAT_EQ(pose[0].m[3][0], 3.0f);
  EXPECT_FLOAT_EQ(pose[0].m[3][3], 1.0f);
}

// SetFadeTime can shorten a fade but not stretch it. Asking for 5 s leaves the rate at 2 a second,
// because the item would already be gone sooner than that.
TEST(MotionDataTest, FadeTimeBoundsTheFadeOut) {
  Anims an;
  int bones = kBones;
  MotionData md(&bones);
  md.SetLadder(1, LadderOf(an.a));
  md.SetLadder(2, LadderOf(an.b));
  md.SetFadeTime(1, 0.1f);  // faster than its 0.5 s
  md.Advance(0, 0.1f);
  EXPECT_EQ(md.IndexOf(1), -1);
  md.SetLadder(3, LadderOf(an.a));
  md.SetFadeTime(2, 5.0f);  // slower than it already goes: unchanged
  EXPECT_FLOAT_EQ(md.Head()->next->speed, 2.0f);
}

// When the last item runs out there is no other pose to go to, so it moves to FadingOut and its
// pose lingers while the fade runs. It no longer counts as an item, and GetProgress returns -1 for
// having none.
TEST(MotionDataTest, TheLastFinishedItemFadesItsPoseOut) {
  Anims an;
  int bones = kBones;
  MotionData md(&bones);
  auto* s = new MStage(an.a);
  s->loop = MStage::kOnce;
  md.SetLadder(1, new MotionLadder(s));
  EXPECT_FLOAT_EQ(md.GetProgress(), 0);
  md.Advance(0.5f, 0);
  EXPECT_FLOAT_EQ(md.GetProgress(), 0.5f);
  // 0.5 + 0.6 is 1.1, past the end at 1, and this stage plays once.
  EXPECT_TRUE(md.Advance(0.6f, 0.1f));  // past its end
  EXPECT_EQ(md.ItemCount(), 0);
  EXPECT_EQ(md.GetProgress(), -1);
  ASSERT_NE(md.FadingOut(), nullptr);
  EXPECT_FLOAT_EQ(md.FadingOut()->ladder->Head()->current, 0);  // rewound
  Matrix4 pose[kBones];
  md.Apply(pose);
  // The remaining weight does not shrink the pose: x is still the full 1.
  EXPECT_FLOAT_EQ(pose[0].m[3][0], 1.0f);
  md.Advance(0.1f, 0.5f);
  EXPECT_EQ(md.FadingOut(), nullptr);
}

// A new ladder that plays the same animation starts at the same fraction of its own range: 0.5 of
// 2 s is a quarter, and a quarter of 0..1 is 0.25. With another animation it starts at 0.
TEST(MotionDataTest, ANewLadderTakesThePhaseOfTheSameMotion) {
  Animation* longer = Held(2, 2.0f);
  Anims an;
  int bones = kBones;
  MotionData md(&bones);
  md.SetLadder(1, LadderOf(longer));
  md.Advance(0.5f, 0);  // a quarter through 0..2
  auto* other = new MStage(longer);
  other->end = 1.0f;
  md.SetLadder(2, new MotionLadder(other));
  EXPECT_NEAR(other->current, 0.25f, 1e-5);
  auto* unrelated = new MStage(an.b);
  md.SetLadder(3, new MotionLadder(unrelated));
  EXPECT_EQ(unrelated->current, 0);
  longer->Release();
}

class MotionDataSaveTest : public sqtest::TempFolderTest {};

TEST_F(MotionDataSaveTest, SavedMotionLoadsToTheSamePose) {
  Anims an;
  std::map<std::string, Animation*> byName{{"A", an.a}, {"B", an.b}};
  auto namer = [&](const Animation* a) { return std::string(a == an.a ? "A" : "B"); };
  auto resolve = [&](const std::string& n) -> Animation* {
    auto it = byName.find(n);
    if (it == byName.end()) return nullptr;
    // Adds a reference for the loaded stage to hold, so the one that Anims releases is left alone.
    it->second->AddRef();
    return it->second;
  };
  int bones = kBones;
  MotionData md(&bones);
  auto* l = new MotionLadder(new MStage(an.a));
  auto* s2 = new MStage(an.b);
  // Unusual values, so that a field lost in saving is not hidden by its default.
  s2->mode = MStage::kSubtree, s2->bone = 1, s2->direction = 3, s2->speed = 1.5f, s2->loop = 3, s2->touched = 2;
  l->Append(s2);
  md.SetLadder(5 | (4 << 16), l);
  md.SetLadder(7, LadderOf(an.b));
  // Stops in the middle of the fade, with the head at 0.4 and the old item at 0.6, so weights and
  // times differ from those of new items.
  md.Advance(0.3f, 0.2f);
  {
    // The writer is closed, and its scope left, before the reader opens the same file.
    TextWriter w("motion.txt", false);
    md.Save(w, namer);
    ASSERT_TRUE(w.Close());
  }
  MotionData back(&bones);
  TextReader r("motion.txt", false);
  back.Load(r, resolve);
  ASSERT_EQ(back.ItemCount(), 2);
  for (MDItem *a = md.Head(), *b = back.Head(); a && b; a = a->next, b = b->next) {
    EXPECT_EQ(a->key, b->key);
    EXPECT_EQ(a->fadingIn, b->fadingIn);
    EXPECT_FLOAT_EQ(a->weight, b->weight);
    EXPECT_EQ(a->ladder->Count(), b->ladder->Count());
    EXPECT_EQ(a->ladder->CurrentIndex(), b->ladder->CurrentIndex());
    for (MStage *x = a->ladder->Head(), *y = b->ladder->Head(); x && y; x = x->next, y = y->next) {
      EXPECT_EQ(x->animation, y->animation);
      EXPECT_EQ(x->mode, y->mode);
      EXPECT_EQ(x->bone, y->bone);
      EXPECT_EQ(x->direction, y->direction);
      EXPECT_EQ(x->loop, y->loop);
      EXPECT_EQ(x->touched, y->touched);
      EXPECT_FLOAT_EQ(x->speed, y->speed);
      EXPECT_NEAR(x->current, y->current, 1e-5);
    }
  }
  Matrix4 p1[kBones], p2[kBones];
  md.Apply(p1);
  back.Apply(p2);
  for (int b = 0; b < kBones; ++b)
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) EXPECT_NEAR(p1[b].m[i][j], p2[b].m[i][j], 1e-5);
}

// Loading goes on past each bad entry instead of giving up. In a stage line the second number
// after the name is the mode and the fourth is the bone. Two of the lines end without Touched and
// still load.
TEST_F(MotionDataSaveTest, DamagedMotionLoadsWhatItCan) {
  Anims an;
  auto resolve = [&](const std::string& n) -> Animation* {
    if (n != "A") return nullptr;
    an.a->AddRef();
    return an.a;
  };
  sqtest::WriteFile("motion.txt",
                    "MotionData\n"
                    "MDItem 1 1 1 2\nMotionLadder\n"
                    "MStage Animation MotionName \"GONE\" 0 0 1 0 1 0 1 1 1 0.5 Touched 0\n"
                    "MStage Animation MotionName \"A\" 0 9 1 0 1 0 1 1 1 0.5\n"
                    "MStage Animation MotionName \"A\" 0 1 1 44 1 0 1 1 1 0.5 Touched 0\n"
                    "CurrentIndex 2\n"
                    "MDItem 2 0 0.5 2\nMotionLadder\n"
                    "MStage Animation MotionName \"A\" 0 0 1 0 1 0 1 1 1 0.5\n"
                    "CurrentIndex 99\n");
  int bones = kBones;
  MotionData md(&bones);
  TextReader r("motion.txt", false);
  md.Load(r, resolve);
  ASSERT_EQ(md.ItemCount(), 2);
  MotionLadder* l = md.Head()->ladder;
  ASSERT_EQ(l->Count(), 2);                                          // the unknown animation's stage is gone
  EXPECT_EQ(l->Head()->mode, MStage::kNothing);                      // mode 9
  EXPECT_EQ(l->Tail()->mode, MStage::kNothing);                      // bone 44 of 2
  EXPECT_EQ(l->CurrentIndex(), 1);                                   // saved 2, one dropped before it
  EXPECT_EQ(md.Head()->next->ladder->CurrentIndex(), 1);             // clamped: finished
  EXPECT_EQ(md.Head()->next->matrices.size(), std::size_t(kBones));  // fading out
  Matrix4 pose[kBones];
  // There is no value to check: the call must simply get through the stages turned to kNothing and
  // the ladder that is already finished.
  md.Apply(pose);
}

}  // namespace
