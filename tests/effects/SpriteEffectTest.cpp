/*
 * Checks sprite effects and two users of fixed slot pools: damage digits, which are drawn as
 * sprites, and transient world objects, each of which may carry an effect item. The sprite tests
 * mostly call the static Step, Draw, Update and SpriteColour on a plain SpriteEffect, with no
 * manager involved. The pool tests fill the slots and add one more, then check that the oldest
 * entry goes together with its item. Draw's quads land in a shared static queue and the object
 * lists and services are global, so tests empty or reset them.
 */
#include "effects/SpriteEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/SafeList.h"
#include "effects/DamageDigits.h"
#include "effects/EffectsFakes.h"
#include "effects/TransientObjects.h"
#include "game/GameModes.h"
#include "objects/ObjectLists.h"
#include "objects/ObjectServices.h"
#include "objects/TransientObjects.h"
#include "objects/WorldObject.h"
#include "render/RenderBatch.h"
#include "render/Texture.h"

namespace {

// A step of 1 s outlasts the 0.9 s frame time, so each step moves one frame. Ping-pong turns at
// the ends without showing them twice, hold stays on frame 2, and end returns false when it would
// pass frame 2.
TEST(SpriteEffect, FrameModesStepThroughTheFrames) {
  struct Case {
    const char* name;
    int mode, count;
    float frameTime;
    std::vector<int> frames;  // after each step of 1 s; -1: the sprite ended
  };
  const Case cases[] = {
      {"ping-pong", sfPingPong, 3, 0.9f, {1, 2, 1, 0, 1, 2}},
      {"loop", sfLoop, 3, 0.9f, {1, 2, 0, 1}},
      {"hold", sfHold, 3, 0.9f, {1, 2, 2, 2}},
      {"end", sfEnd, 3, 0.9f, {1, 2, -1}},
      {"one frame never ends", sfEnd, 1, 0.9f, {0, 0, 0}},
      {"frame time 0 holds", sfLoop, 3, 0.0f, {0, 0}},
      {"frame time not a number holds", sfLoop, 3, NAN, {0, 0}},
  };
  for (const Case& c : cases) {
    SpriteEffect s;
    s.frameMode = c.mode;
    s.frameCount = c.count;
    s.frameTime = c.frameTime;
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
      const bool goesOn = SpriteEffect::Step(&s, 1.0f);
      EXPECT_EQ(goesOn, c.frames[i] >= 0) << c.name << " step " << i;
      if (!goesOn) break;
      EXPECT_EQ(s.frame, c.frames[i]) << c.name << " step " << i;
    }
  }
}

// Every queued quad but the plain facing one carries the effect's depth
// bias: a blood spot on a wall does not flicker through it.
TEST(SpriteEffect, TheQueuedQuadCarriesTheEffectsDepthBias) {
  Texture picture;
  picture.displayWidth = picture.displayHeight = 8;
  Texture* frames[1] = {&picture};
  const struct {
    int mode;
    float angle;
    bool spanned;
  } cases[] = {{0, 0, false}, {0, 0.5f, true}, {1, 0, true}, {2, 0, true}, {3, 0, true}, {4, 0, true}};
  for (const auto& c : cases) {
    // The queue is static and keeps quads from one case to the next, so it is emptied first;
    // otherwise the empty check and the last quad could belong to an earlier mode.
    WorldQuadQueue::FreeAll();
    SpriteEffect s;
    s.textures = frames;
    s.frameCount = 1;
    s.drawingMode = c.mode;
    s.angle = c.angle;
    s.depthBias = 7;
    s.position = Vec3(0, 0, 5);  // off the camera, so that mode 2 has a side axis
    s.axisA = Vec3(1, 0, 0);
    s.anglesOrAxisB = Vec3(0, 1, 0);
    s.axisC = Vec3(0, 0, 1);
    SpriteEffect::Draw(&s);
    const auto& runs = WorldQuadQueue::SpannedRuns();
    // Mode 0 without an angle is the plain facing quad, which does not go into the spanned runs;
    // turning it by 0.5 is enough to send it there.
    ASSERT_EQ(runs.empty(), !c.spanned) << c.mode << " " << c.angle;
    if (c.spanned) EXPECT_FLOAT_EQ(runs.back().quads.back().zBias, 7) << c.mode;
  }
  WorldQuadQueue::FreeAll();
}

TEST(SpriteEffect, ShrinkFadeAndSpin) {
  SpriteEffect s;
  s.spinSpeed = 3.0f;
  s.angle = 3.0f;
  ASSERT_TRUE(SpriteEffect::Step(&s, 0.1f));
  // 3.0 + 3.0 * 0.1 = 3.3 is past pi and becomes exactly -pi; wrapping would have given about
  // -2.98.
  EXPECT_FLOAT_EQ(s.angle, -3.14159265f);  // past pi: snapped, not wrapped
  s.fadeSpeed = 100;
  s.alpha = 150;
  // The alpha goes 150, 50, then below zero, where it is held at 0 and the step reports the end.
  // The width below does the same: 0.5 - 1 ends at 0, not at -0.5.
  EXPECT_TRUE(SpriteEffect::Step(&s, 1.0f));
  EXPECT_FALSE(SpriteEffect::Step(&s, 1.0f));
  EXPECT_EQ(s.alpha, 0);
  SpriteEffect small;
  small.shrinkSpeed = 1;
  small.widthFactor = 0.5f;
  EXPECT_FALSE(SpriteEffect::Step(&small, 1.0f));
  EXPECT_EQ(small.widthFactor, 0);
}

TEST(SpriteEffect, ColourBytesStayInRange) {
  SpriteEffect s;  // the builders' 255.0 everywhere
  // The fields are fractions of 1, limited before they are scaled, so 255.0 still gives a full
  // byte.
  EXPECT_EQ(SpriteColour(s), 0xFFFFFFFFu);
  s.red = 0.5f;
  s.green = -2;
  s.blue = NAN;
  s.alpha = 0.25f;
  // The bytes run alpha, red, green, blue from the top, with fractions cut off: 0.25 * 255 = 63.75
  // gives 3F and 0.5 * 255 = 127.5 gives 7F. The negative green and the not-a-number blue become
  // 0.
  EXPECT_EQ(SpriteColour(s), 0x3F7F0000u);
}

TEST(SpriteEffect, UpdateCopiesWhatItsFlagsName) {
  SpriteEffect s, src;
  src.position = Vec3(1, 2, 3);
  src.widthFactor = 0;
  src.heightFactor = 4;
  src.angle = 1;
  // Flag 1 copies the position, 2 the size and 4 the angle, in that order. The zero width stops
  // the update at the size, so height and angle keep their old values.
  EXPECT_FALSE(SpriteEffect::Update(&s, src, 1 | 2 | 4));
  EXPECT_FLOAT_EQ(s.position.y, 2);  // copied before the refusal
  EXPECT_FLOAT_EQ(s.heightFactor, 1);
  EXPECT_FLOAT_EQ(s.angle, 0);
  src.widthFactor = 3;
  EXPECT_TRUE(SpriteEffect::Update(&s, src, 2 | 4));
  EXPECT_FLOAT_EQ(s.widthFactor, 3);
  EXPECT_FLOAT_EQ(s.angle, 1);
}

TEST(SpriteEffect, ASpawnedSpriteIsAnItemThatFollowsItsPosition) {
  fxtest::EffectsWorld w;
  EffItem* item = SpawnSpriteEffect(nullptr, Vec3(1, 1, 1), 0.01f, 0, 0, nullptr, false);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->type, etSprite);
  Vec3 to(5, 6, 7);
  item->SetPosition(&to);
  Vec3 by(1, 0, 0);
  item->Move(&by);
  EXPECT_FLOAT_EQ(static_cast<SpriteEffect*>(item->data)->position.x, 6);
  item->Suspend();
  w.Frame(0.1f, 0.1f);
  w.Frame(0.1f, 0.1f);
  // Suspending takes the sprite out of the frames' work but not out of the manager, which still
  // lists it.
  EXPECT_TRUE(w.m().Contains(item));
}

}  // namespace

namespace {

TEST(DamageDigits, ThirtyTwoSlotsAndTwoAndAHalfSecondsOfGameTime) {
  fxtest::EffectsWorld w;
  for (int i = 0; i < 33; ++i) ShowDamageDigits("12", Vec3(0, 1, 0), 0xFFFF0000u);
  EXPECT_EQ(LiveDamageDigits(), 32);  // the 33rd took the first one's slot
  // The sprite count matches too, so reusing a slot ended the sprite of the digits it replaced.
  EXPECT_EQ(w.m().Count(etSprite), 32);
  // The first argument is the game step and the second the real one. Only game time counts here: 0
  // + 2.4 stays under 2.5 and the further 0.2 passes it.
  w.Frame(0, 0.1f);  // paused: they stay
  w.Frame(2.4f, 0.1f);
  EXPECT_EQ(LiveDamageDigits(), 32);
  w.Frame(0.2f, 0.1f);
  EXPECT_EQ(LiveDamageDigits(), 0);
  EXPECT_EQ(w.m().Count(etSprite), 0);
  ShowDamageDigits("5", Vec3(), 0xFFFF0000u);
  w.m().Reset();  // a level change ends them with their sprites
  EXPECT_EQ(LiveDamageDigits(), 0);
  EXPECT_EQ(w.m().Count(-1), 0);
}

}  // namespace

namespace {

// The world objects' ring asks the effects for its items, as the game wires it.
class EffectObjectServices : public ObjectServices {
 public:
  // The leading colons are needed: without them the name would find this member again and the call
  // would never end.
  EffItem* NewTransientEffect(WorldObject* o) override { return ::NewTransientEffect(o); }
  void EndTransientEffect(EffItem* item) override { ::EndTransientEffect(item); }
};

TEST(TransientObjects, AnItemEndsWithItsObjectsSlot) {
  SafeList objects;
  SetLevelObjectLists(&objects, nullptr, nullptr);
  EffectObjectServices services;
  SetObjectServices(&services);
  {
    // The world is scoped so that it ends while the object list and the services are still
    // installed.
    fxtest::EffectsWorld w;
    auto* first = new WorldObject();
    EffItem* firstItem = AddTransientObject(nullptr, first, true);
    ASSERT_NE(firstItem, nullptr);
    EXPECT_EQ(firstItem->type, etTransient);
    // Starts at 1 because the first object already holds a slot; the loop fills the pool exactly.
    for (int i = 1; i < kTransientSlots; ++i) AddTransientObject(nullptr, new WorldObject(), false);
    EXPECT_TRUE(w.m().Contains(firstItem));
    // The 257th takes the oldest slot: its object goes with the frame's purge,
    // its item at once.
    AddTransientObject(nullptr, new WorldObject(), false);
    // The object is only flagged, not yet deleted, so reading it here is still valid.
    EXPECT_TRUE(first->m_Removed);
    EXPECT_FALSE(w.m().Contains(firstItem));
    // An object destroyed elsewhere takes its item along.
    auto* second = new WorldObject();
    EffItem* secondItem = AddTransientObject(nullptr, second, true);
    ASSERT_TRUE(w.m().Contains(secondItem));
    // Taken out of the list before the delete, or DeleteAllObjects would meet the freed object
    // again.
    objects.Remove(second);
    delete second;
    EXPECT_FALSE(w.m().Contains(secondItem));
  }
  // The services and the list are locals of this test, so the global pointers to them are cleared
  // before they go out of scope.
  SetObjectServices(nullptr);
  DeleteAllObjects(objects);
  SetLevelObjectLists(nullptr, nullptr, nullptr);
}

}  // namespace
