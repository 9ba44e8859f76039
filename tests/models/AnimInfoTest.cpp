/*
 * Follows actor animation from its choice rules to the final pose. The first tests pick entries
 * from hand-built lists, by hands code or by weight, and parse state-table text into entries of
 * items and nested lists. The fixture then loads a small actor from a temporary archive, asks for
 * the motion ladders of numbered states, and plays and steps them to compare bone matrices. States
 * appear as names in table text and as numbers elsewhere: IDLE_STAND is 69, RUN_STAND 90 and
 * WALK_STAND 135.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/Maths.h"
#include "core/Random.h"
#include "core/TextReader.h"
#include "models/ActorArchiveFixture.h"
#include "models/ActorModel.h"
#include "models/ActorModelInstance.h"
#include "models/AnimInfo.h"
#include "models/Animation.h"
#include "models/ChooseMotions.h"
#include "models/MotionData.h"
#include "models/PreviewActor.h"
#include "platform/fs/FileSystem.h"

namespace {

// Builds a flat list with no nested lists. The number beside each name is a hands code when the
// list goes to SelectByHandsType and a weight when it goes to PickWeightedEntry.
AnimChoiceList List(std::initializer_list<std::pair<const char*, int>> entries) {
  AnimChoiceList l;
  for (auto [name, code] : entries) l.entries.push_back({name, code, nullptr});
  return l;
}

TEST(AnimInfoTest, ChoiceByHandsType) {
  struct Case {
    AnimChoiceList list;
    int hands;
    const char* expect;
  };
  // The rows fix the order of preference. An exact code wins wherever it stands, then a group
  // entry such as kHandsAllRifles beats a default listed before it, then the first default is
  // taken, and with none of these the first entry. So a bolt rifle passes over a kHandsRifle entry
  // and takes "d", and a medikit offered just knife and grenade takes "k".
  const Case cases[] = {
      {List({{"r", kHandsRifle}, {"d", kHandsDefault}}), kHandsBoltRifle, "d"},
      {List({{"a", kHandsAllRifles}, {"d", kHandsDefault}}), kHandsRifle, "a"},
      {List({{"d", kHandsDefault}, {"a", kHandsAllRifles}}), kHandsBoltRifle, "a"},
      {List({{"d", kHandsDefault}, {"a", kHandsAllRifles}}), kHandsStock, "a"},
      {List({{"d", kHandsDefault}, {"a", kHandsAllRifles}}), kHandsBayonet, "a"},
      {List({{"d", kHandsDefault}, {"a", kHandsAllRifles}}), kHandsPistol, "d"},
      {List({{"s", kHandsShotgun}, {"d", kHandsDefault}}), kHandsAutoShotgun, "s"},
      {List({{"d", kHandsDefault}, {"p", kHandsPistol}}), kHandsPistol, "p"},
      {List({{"d1", kHandsDefault}, {"d2", kHandsDefault}}), kHandsFree, "d1"},
      {List({{"k", kHandsKnife}, {"g", kHandsGrenade}}), kHandsMedikit, "k"},
  };
  for (const Case& c : cases) {
    const AnimChoice* got = SelectByHandsType(c.list, c.hands);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->name, c.expect) << c.hands;
  }
  EXPECT_EQ(SelectByHandsType(AnimChoiceList{}, 0), nullptr);
}

TEST(AnimInfoTest, WeightedChoice) {
  // A fixed seed makes the draws repeat from run to run, so the bounds at the end cannot fail by
  // chance now and then.
  SeedRandom(7);
  for (int i = 0; i < 20; ++i) {
    // The list is a temporary that dies with the statement, so the result is read inside the same
    // expression and not kept. Entries of weight 0 must not be drawn, whichever side of "b" they
    // stand on.
    EXPECT_EQ(PickWeightedEntry(List({{"a", 0}, {"b", 5}, {"c", 0}}))->name, "b");
    // Weights that sum to nothing: the last entry.
    EXPECT_EQ(PickWeightedEntry(List({{"a", 0}, {"b", 0}}))->name, "b");
  }
  int firsts = 0;
  for (int i = 0; i < 1000; ++i) firsts += PickWeightedEntry(List({{"a", 1}, {"b", 3}}))->name == "a";
  // Weight 1 of 4 gives about 250 of 1000 draws with a standard deviation near 14, so the bounds
  // leave about five deviations on either side.
  EXPECT_GT(firsts, 180);
  EXPECT_LT(firsts, 320);
}

AnimInfoTable Parse(const std::string& text) {
  TextReader in(text.data(), text.size(), false);
  AnimInfoTable t;
  t.Load(in, nullptr);
  return t;
}

TEST(AnimInfoTest, TableEntries) {
  AnimInfoTable t = Parse(
      "anim IDLE_STAND simple \"first\"\n"
      "anim NOT_A_STATE simple \"x\" cont\n"
      "anim WALK_STAND random 2 \"a\" 3 random 2 \"b\" 1 \"c\" 1 5 once speed 1.5\n"
      "anim IDLE_STAND simple \"second\" set WALK_STAND set BOGUS 12 7 \"after\"\n"
      "END\n"
      "anim RUN_STAND simple \"never\"\n");
  // Four anim lines stand before END, but the unknown state is dropped and the second IDLE_STAND
  // replaces the first, which leaves two.
  EXPECT_EQ(t.EntryCount(), 2);
  const AnimStateEntry* idle = t.Entry(69);
  ASSERT_NE(idle, nullptr);
  // One line gives five items: the name, two state references, and one item for each of the
  // numbers 12 and 7, the latter taking the string.
  ASSERT_EQ(idle->items.size(), 5u);
  EXPECT_EQ(idle->items[0].name, "second");
  EXPECT_EQ(idle->items[1].state, 135);
  // An unknown name after "set" keeps its place as -1, unlike an unknown state at the head of a
  // line, so later items do not shift.
  EXPECT_EQ(idle->items[2].state, -1);
  EXPECT_EQ(idle->items[3].code, kAnimOnce);  // a number as the code
  EXPECT_EQ(idle->items[4].name, "after");
  const AnimStateEntry* walk = t.Entry(135);
  ASSERT_NE(walk, nullptr);
  const AnimChoiceList& l = walk->items[0].list;
  ASSERT_EQ(l.entries.size(), 2u);
  EXPECT_EQ(l.entries[0].name, "a");
  // A nested entry packs two things into its code: a mark that IsNestedChoice finds and, in the
  // low 16 bits, its weight. The weight is the 5 that follows the inner list.
  EXPECT_TRUE(IsNestedChoice(l.entries[1].code));
  EXPECT_EQ(l.entries[1].code & 0xFFFF, 5);
  ASSERT_NE(l.entries[1].nested, nullptr);
  EXPECT_EQ(l.entries[1].nested->entries.size(), 2u);
  EXPECT_FLOAT_EQ(walk->items[2].value, 1.5f);
  EXPECT_EQ(t.Entry(90), nullptr);
  // Nesting beyond the limit stops the table there; what came before stays.
  std::string deep = "anim IDLE_STAND simple \"kept\"\nanim WALK_STAND random 1";
  // With the one already in the string this makes 21 levels.
  for (int i = 0; i < 20; ++i) deep += " random 1";
  AnimInfoTable d = Parse(deep + " \"x\" 1 END");
  EXPECT_NE(d.Entry(69), nullptr);
  EXPECT_EQ(d.Entry(135), nullptr);
  // A count far beyond the data ends with the data.
  AnimInfoTable big = Parse("anim IDLE_STAND random 2000000000 \"a\" 1");
  ASSERT_NE(big.Entry(69), nullptr);
  EXPECT_EQ(big.Entry(69)->items[0].list.entries.size(), 1u);
}

// ---- motion built from a state table over the preview actor ----

class ChooseMotionsTest : public sqtest::TempFolderTest {
 protected:
  // The base set-up runs first so that the archive lands in its folder, and the file cache is
  // dropped after writing so that Load sees the new file.
  void SetUp() override {
    sqtest::TempFolderTest::SetUp();
    modeltest::WriteArchive("small.act", modeltest::SmallModel());
    plat::fs::InvalidateCache();
    ASSERT_TRUE(actor.Load("small.act"));
  }
  void TearDown() override {
    owner_.reset();  // before the models it plays
    FreeActorModelCache();
    sqtest::TempFolderTest::TearDown();
  }
  // Held by pointer so that TearDown can destroy the actor before the model cache goes. The
  // reference below binds to it, so it must be declared second and must not be used after the
  // reset.
  std::unique_ptr<PreviewActor> owner_ = std::make_unique<PreviewActor>();
  PreviewActor& actor = *owner_;
};

TEST_F(ChooseMotionsTest, LaddersFromTheTable) {
  // ChooseMotions returns a raw pointer that the caller has to free, or null when the state gives
  // no motion, as state 0 does below.
  std::unique_ptr<MotionLadder> walk(ChooseMotions(actor, 135, kHandsFree, false));
  ASSERT_NE(walk, nullptr);
  ASSERT_EQ(walk->Count(), 2);
  MStage* main = walk->Head();
  EXPECT_STREQ(actor.BodyInstance()->FindAnimationName(main->animation), "WALK");
  EXPECT_EQ(main->loop, MStage::kLoop);
  EXPECT_EQ(main->direction, 1);
  EXPECT_FLOAT_EQ(main->end, 0.5f);
  MStage* overlay = walk->Tail();
  EXPECT_STREQ(actor.BodyInstance()->FindAnimationName(overlay->animation), "STEP");
  EXPECT_EQ(overlay->mode, MStage::kSubtree);
  EXPECT_EQ(overlay->bone, 3);  // Bip01 R Clavicle
  EXPECT_EQ(overlay->direction, 3);
  EXPECT_EQ(overlay->loop, MStage::kHoldEnd);

  // The same state with a rifle in the hands chooses another animation, so the hands code reaches
  // the choice lists of the table.
  std::unique_ptr<MotionLadder> rifle(ChooseMotions(actor, 135, kHandsRifle, false));
  EXPECT_STREQ(actor.BodyInstance()->FindAnimationName(rifle->Head()->animation), "IDLE");

  std::unique_ptr<MotionLadder> run(ChooseMotions(actor, 90, kHandsFree, false));
  ASSERT_NE(run, nullptr);
  EXPECT_FLOAT_EQ(run->Tail()->speed, 2.0f);
  EXPECT_EQ(ChooseMotions(actor, 0, kHandsFree, false), nullptr);

  EXPECT_FLOAT_EQ(GetAnimStateDuration(actor, 135), 0.5f);
  EXPECT_FLOAT_EQ(GetAnimStateDuration(actor, 90), 0.25f);
  EXPECT_FLOAT_EQ(GetAnimStateDuration(actor, 69), 1.0f);
  // State 0 has no ladder, as checked above, yet still has a length of half a second.
  EXPECT_FLOAT_EQ(GetAnimStateDuration(actor, 0), 0.5f);
  // The speed factor divides the length: 1.0 / 2 = 0.5.
  actor.speedFactor = 2;
  EXPECT_FLOAT_EQ(GetAnimStateDuration(actor, 69), 0.5f);
}

// The composed pose puts every bone where the animation placed it, and a
// subtree overlay keeps its joints on their parents.
TEST_F(ChooseMotionsTest, PlayedPosesKeepTheSkeletonTogether) {
  actor.Play(69);  // IDLE: 0.01 rad a frame
  EXPECT_TRUE(actor.animationDirty);
  EXPECT_EQ(actor.currentState, 69);
  // Ten frames at 30 a second, so the bones turn by 10 * 0.01 = 0.1 rad, the angle asked of
  // PosedFrames below.
  actor.Step(10.0f / 30);
  const std::vector<Matrix4> bind = modeltest::BindFrames();
  const std::vector<Matrix4> want = modeltest::PosedFrames(0.1f);
  for (int i = 0; i < modeltest::kSkeletonBones; ++i) {
    // Bones() holds matrices that carry bind space to the posed space, so the bind frame goes on
    // the left to give the posed frame.
    Matrix4 got = bind[i] * actor.Bones()[i];
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) EXPECT_NEAR(got.m[r][c], want[i].m[r][c], 1e-5) << i;
  }

  actor.Play(135);  // walk with an overlay on the right arm
  for (int f = 0; f < 40; ++f) actor.Step(1.0f / 60);
  ASSERT_EQ(actor.Motion()->ItemCount(), 1);
  const ActorSkeleton& sk = actor.BodyInstance()->Model().Skeleton();
  for (int i = 1; i < sk.Count(); ++i) {
    // A joint's bind position is moved once by its own bone and once by its parent. If the two
    // results part, the limb has come off. The loop starts at 1 because the root has no parent.
    Vec3 pivot(bind[i].m[3][0], bind[i].m[3][1], bind[i].m[3][2]), a, b;
    Vec3TransformCoord(a, pivot, actor.Bones()[i]);
    Vec3TransformCoord(b, pivot, actor.Bones()[sk.Parent(i)]);
    EXPECT_LT(Vec3Distance(a, b), 1e-5) << sk.At(i).name;
  }
  // Playing the state that plays changes nothing; hold freezes it.
  MotionLadder* before = actor.Motion()->Head()->ladder;
  // Cleared by hand, so that a second Play that restarted the state would show by setting it
  // again.
  actor.animationDirty = false;
  actor.Play(135, true);
  EXPECT_FALSE(actor.animationDirty);
  EXPECT_EQ(actor.Motion()->Head()->ladder, before);
  float t = before->Head()->current;
  actor.Step(0.2f);
  EXPECT_FLOAT_EQ(before->Head()->current, t);
}

TEST_F(ChooseMotionsTest, ADeadActorKeepsItsDeathState) {
  // The fields are set directly, so no table entry for state 40 is needed. Neither an ordinary
  // state nor -1 may then replace it.
  actor.currentState = 40;
  actor.dead = true;
  actor.Play(69);
  EXPECT_EQ(actor.currentState, 40);
  actor.Play(-1);
  EXPECT_EQ(actor.currentState, 40);
}

}  // namespace
