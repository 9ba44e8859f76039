#include "effects/EffectManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Monster/ActorFakes.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "effects/EffectTimer.h"
#include "effects/EffectsFakes.h"
#include "game/GameModes.h"
#include "render/Overlay2D.h"

namespace {

using fxtest::EffectsWorld;

// An effect object that records what the manager does with it.
struct Probe {
  std::vector<float> steps;
  std::vector<int> frees;  // reasons
  bool keep = true;
  Vec3 moved;
  // Items this probe ends (DestroyEffItem) during its next step or its free.
  std::vector<EffItem**> endOnStep, endOnFree;
};

bool StepProbe(void* p, float dt) {
  auto* probe = static_cast<Probe*>(p);
  probe->steps.push_back(dt);
  for (EffItem** slot : probe->endOnStep) DestroyEffItem(slot);
  probe->endOnStep.clear();
  return probe->keep;
}
void FreeProbe(void* p, int reason) {
  auto* probe = static_cast<Probe*>(p);
  probe->frees.push_back(reason);
  for (EffItem** slot : probe->endOnFree) DestroyEffItem(slot);
  probe->endOnFree.clear();
}
void MoveProbe(void* p, Vec3* d) { static_cast<Probe*>(p)->moved = static_cast<Probe*>(p)->moved + *d; }

EffItem* Make(Probe& p, int type = etSprite, int list = 0) {
  auto* i = new EffItem(type, &p);
  i->onStep = &StepProbe;
  i->onFree = &FreeProbe;
  i->onMove = &MoveProbe;
  i->LinkInto(list);
  return i;
}

TEST(EffectManager, AnItemIsFirstSteppedInTheFrameAfterItWasLinked) {
  Probe before, after;
  EffectsWorld w;
  Make(before);
  w.m().ClearFrameFlag();
  w.m().Tick(0.1f, 0.05f);
  Make(after);  // linked after this frame's tick
  EXPECT_TRUE(before.steps.empty());
  w.m().Tick(0.1f, 0.05f);  // a second tick in the same frame
  EXPECT_TRUE(before.steps.empty());
  w.Frame(0.1f, 0.05f);
  EXPECT_EQ(before.steps, std::vector<float>{0.05f});  // real time by default
  EXPECT_EQ(after.steps, std::vector<float>{0.05f});
}

TEST(EffectManager, TimeBasePauseAndGameStateChooseTheStep) {
  struct Case {
    const char* name;
    bool pausable, realTime, everywhere, paused;
    FrameMode gameState;
    std::vector<float> expected;  // the step given, none when not stepped
    float moved;
  };
  const Case cases[] = {
      {"real time", false, true, false, false, FrameMode::Tactical, {0.5f}, 0.5f},
      {"game time", false, false, false, false, FrameMode::Tactical, {0.25f}, 0.25f},
      {"pausable while paused", true, true, false, true, FrameMode::Tactical, {0.0f}, 0.0f},
      {"not pausable while paused", false, false, false, true, FrameMode::Tactical, {0.25f}, 0.25f},
      {"strategic map", false, true, false, false, FrameMode::Strategic, {}, 0.0f},
      {"strategic map, everywhere", false, true, true, false, FrameMode::Strategic, {0.5f}, 0.5f},
  };
  for (const Case& c : cases) {
    Probe p;
    EffectsWorld w;
    EffItem* i = Make(p);
    i->pausable = c.pausable;
    i->realTime = c.realTime;
    i->everywhere = c.everywhere;
    const Vec3 v(1, 0, 0);
    i->SetVelocity(&v);
    w.Frame(0, 0);  // linked before: skipped
    w.hooks.paused = c.paused;
    w.hooks.gameState = c.gameState;
    w.Frame(0.25f, 0.5f);
    EXPECT_EQ(p.steps, c.expected) << c.name;
    EXPECT_FLOAT_EQ(p.moved.x, c.moved) << c.name;
  }
}

TEST(EffectManager, EndedItemsAreFreedOnceAfterTheWalk) {
  Probe older, newer, ender;
  EffectsWorld w;
  EffItem* olderItem = Make(older);
  EffItem* newerItem = Make(newer);
  EffItem* enderItem = Make(ender);  // the head: stepped first
  // The head ends its successor and itself; its successor never steps.
  ender.endOnStep = {&newerItem, &enderItem};
  // The oldest ends by its step, and its free callback ends nothing more.
  older.keep = false;
  w.Frame(0, 0);
  w.Frame(0.1f, 0.1f);
  EXPECT_EQ(newerItem, nullptr);
  EXPECT_EQ(enderItem, nullptr);
  EXPECT_TRUE(newer.steps.empty());
  EXPECT_EQ(ender.frees, std::vector<int>{kFreeEnded});
  EXPECT_EQ(newer.frees, std::vector<int>{kFreeEnded});
  EXPECT_EQ(older.frees, std::vector<int>{kFreeEnded});
  EXPECT_FALSE(w.m().Contains(olderItem));
  EXPECT_EQ(w.m().Count(-1), 0);
}

TEST(EffectManager, AFreeCallbackMayEndAnotherItem) {
  Probe grenade, fuse;
  EffectsWorld w;
  EffItem* fuseItem = Make(fuse, etTimer);
  Make(grenade);
  grenade.keep = false;
  grenade.endOnFree = {&fuseItem};
  w.Frame(0, 0);
  w.Frame(0.1f, 0.1f);
  EXPECT_EQ(fuse.frees, std::vector<int>{kFreeEnded});
  EXPECT_EQ(fuseItem, nullptr);
  EXPECT_EQ(w.m().Count(-1), 0);
}

TEST(EffectManager, ResetKeepsItemsThatRunEverywhereAndMarkers) {
  Probe plain, everywhere, marker, suspended;
  EffectsWorld w;
  Make(plain);
  EffItem* e = Make(everywhere);
  e->everywhere = true;
  EffItem* m = Make(marker);
  w.hooks.modeSubjects.push_back(m);
  Make(suspended, etTimer, 1);
  w.m().Reset();
  EXPECT_EQ(plain.frees, std::vector<int>{kFreeLevelChange});
  EXPECT_EQ(suspended.frees, std::vector<int>{kFreeLevelChange});
  EXPECT_TRUE(everywhere.frees.empty());
  EXPECT_TRUE(marker.frees.empty());
  EXPECT_TRUE(w.m().Contains(e));
  EXPECT_TRUE(w.m().Contains(m));
  EXPECT_EQ(w.m().Count(-1), 2);
}

TEST(EffectManager, ShutdownFreesEveryRecord) {
  Probe running, suspended;
  {
    EffectsWorld w;
    Make(running);
    Make(suspended, etSprite, 1);
  }
  EXPECT_EQ(running.frees, std::vector<int>{kFreeLevelChange});
  EXPECT_EQ(suspended.frees, std::vector<int>{kFreeLevelChange});
  // Without a manager nothing links, and destroying only clears the slot.
  EXPECT_EQ(StartEffectTimer(0, 1, nullptr, nullptr, true, false), nullptr);
  EffItem* none = reinterpret_cast<EffItem*>(&running);
  DestroyEffItem(&none);
  EXPECT_EQ(none, nullptr);
}

TEST(EffectManager, FindsLiveItemsByIdSerialDataAndType) {
  Probe a, b, c;
  EffectsWorld w;
  EffItem* ia = Make(a, etShotEffect);
  EffItem* ib = Make(b, etSprite, 1);
  EffItem* ic = Make(c, etShotEffect);
  ia->SetID(7);
  ib->SetID(7);
  EXPECT_EQ(w.m().FindByID(7), ia);  // running list first
  EXPECT_EQ(w.m().FindByGEIID(ib->GEIID), ib);
  EXPECT_EQ(ic->GEIID, ib->GEIID + 1);
  EXPECT_EQ(w.m().FindByData(&c), ic);
  EXPECT_EQ(w.m().FindNextOfType(etShotEffect, nullptr), ic);  // newest first
  EXPECT_EQ(w.m().FindNextOfType(etShotEffect, ic), ia);
  EXPECT_EQ(w.m().FindNextOfType(etShotEffect, ia), nullptr);
  EXPECT_EQ(w.m().FindNextOfType(etSprite, nullptr), nullptr);  // suspended
  ib->SetRunning(true);
  EXPECT_EQ(w.m().FindNextOfType(etSprite, nullptr), ib);
  // With safe destroy on, an item already gone only clears the slot.
  EffItem* stale = ia;
  DestroyEffItem(&ia);
  w.m().safeDestroy = true;
  DestroyEffItem(&stale);
  EXPECT_EQ(stale, nullptr);
  EXPECT_EQ(a.frees.size(), 1u);
}

// ---- timers ----

int gCalls = 0;
void CountCall(void*) { ++gCalls; }

TEST(EffectTimer, CallsBackOnceItsTimeIsOver) {
  struct Case {
    const char* name;
    float seconds;
    bool repeat;
    bool planning;
    std::vector<float> steps;  // game steps after the linking frame
    int calls;
    bool alive;
  };
  const Case cases[] = {
      {"0 s fires in the first step", 0, false, false, {0.01f}, 1, false},
      {"0 s does not fire at dt 0", 0, false, false, {0, 0}, 0, true},
      {"1 s waits", 1, false, false, {0.5f, 0.4f}, 0, true},
      {"1 s fires", 1, false, false, {0.5f, 0.6f}, 1, false},
      {"repeat fires once a frame", 0.1f, true, false, {1.0f, 1.0f}, 2, true},
      {"frozen while planning", 0, false, true, {5, 5}, 0, true},
  };
  for (const Case& c : cases) {
    EffectsWorld w;
    gCalls = 0;
    // The main selected actor plans orders, or nobody is selected.
    actortest::ActorWorld actors;
    if (c.planning) {
      ZMonster* planner = actors.Make("Planner");
      planner->m_Queue.m_PlanningState = 1;
      SetMainSelected(planner);
    }
    EffItem* t = StartEffectTimer(tfMineWatch, c.seconds, &gCalls, &CountCall, false, c.repeat);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(w.m().FindTimerFor(&gCalls), t);
    w.Frame(0, 0);
    for (float s : c.steps) w.Frame(s, s);
    EXPECT_EQ(gCalls, c.calls) << c.name;
    EXPECT_EQ(w.m().Contains(t), c.alive) << c.name;
    SetMainSelected(nullptr);
  }
}

}  // namespace

namespace {

TEST(FloatingText, FadesOverItsLastSecondsUnlessItIsShort) {
  struct Case {
    float seconds;
    bool noFade;
    float after;           // seconds stepped
    std::uint32_t colour;  // drawn then (alpha of 0x80 given)
  };
  const Case cases[] = {
      {1.0f, false, 0.5f, 0x80112233u},   // under 1.3 s: no fade
      {3.0f, false, 1.6f, 0x80112233u},   // opaque for 1.7 s
      {3.0f, false, 2.35f, 0x40112233u},  // half way through the fade
      {3.0f, true, 2.35f, 0x80112233u},
  };
  for (const Case& c : cases) {
    fxtest::EffectsWorld w;
    EffItem* item = ShowFloatingText(10, 20, "Close call", 0x80112233u, 2, c.seconds, c.noFade);
    ASSERT_NE(item, nullptr);
    auto* t = static_cast<FloatingText*>(item->data);
    t->left -= c.after;
    EXPECT_EQ(t->Colour(), c.colour) << c.seconds << " s after " << c.after;
  }
}

}  // namespace

namespace {

// The frame's step changes the effects and queues nothing; the drawing
// queues what the step left, the same each time, and changes nothing.
TEST(EffectDrawing, TheStepQueuesNothingAndDrawingTwiceQueuesTheSame) {
  fxtest::EffectsWorld w;
  gOverlay.ClearTexts();
  EffItem* item = ShowFloatingText(10, 20, "Close call", 0x80112233u, 2, 3.0f, true);
  ASSERT_NE(item, nullptr);
  auto* t = static_cast<FloatingText*>(item->data);
  w.Frame(0.1f, 0.1f);  // made before this frame's step: its first step is the next
  w.Frame(0.1f, 0.1f);
  EXPECT_TRUE(gOverlay.Texts().empty()) << "the step drew";
  EXPECT_NEAR(t->left, 2.9f, 1e-5f);
  w.m().Draw();
  ASSERT_EQ(gOverlay.Texts().size(), 1u);
  EXPECT_EQ(gOverlay.Texts()[0].text, "Close call");
  w.m().Draw();
  ASSERT_EQ(gOverlay.Texts().size(), 2u);
  EXPECT_EQ(gOverlay.Texts()[1].text, "Close call");
  EXPECT_NEAR(t->left, 2.9f, 1e-5f) << "drawing steps nothing";
  // Ended in its step: nothing more to draw.
  gOverlay.ClearTexts();
  w.Frame(5.0f, 5.0f);
  EXPECT_EQ(w.m().Count(etFloatingText), 0);
  w.m().Draw();
  EXPECT_TRUE(gOverlay.Texts().empty());
}

}  // namespace

namespace {

// Draws record their probe's name; the probes are stepped like the others.
std::vector<char> gDrawn;
struct DrawProbe {
  char name;
  Probe probe;
};
bool StepDrawProbe(void* p, float dt) { return StepProbe(&static_cast<DrawProbe*>(p)->probe, dt); }
void DrawDrawProbe(void* p) { gDrawn.push_back(static_cast<DrawProbe*>(p)->name); }

// What happens to the items between the step and the draw, and what the
// draw then shows: always the running list's order, only live items that
// the step left going.
TEST(EffectDrawing, TheDrawFollowsTheRunningListAsItIsWhenDrawn) {
  enum Change { kNothing, kMoveAToHead, kSuspendB, kDestroyB, kMarkCDone, kAEndsBInItsStep, kNewItemAhead };
  const struct {
    Change change;
    const char* drawn;
  } cases[] = {
      {kNothing, "CBA"},  {kMoveAToHead, "ACB"},    {kSuspendB, "CA"},      {kDestroyB, "CA"},
      {kMarkCDone, "BA"}, {kAEndsBInItsStep, "CA"}, {kNewItemAhead, "CBA"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.change));
    EffectsWorld w;
    DrawProbe a{'A', {}}, b{'B', {}}, cc{'C', {}}, late{'N', {}};
    EffItem* items[3] = {};
    DrawProbe* probes[3] = {&a, &b, &cc};
    for (int k = 0; k < 3; ++k) {
      items[k] = new EffItem(etSprite, probes[k]);
      items[k]->onStep = &StepDrawProbe;
      items[k]->onDraw = &DrawDrawProbe;
      items[k]->LinkInto(0);  // C ends at the head
    }
    EffItem* bSlot = items[1];
    w.Frame(0, 0);  // linked before this frame: first stepped in the next
    if (c.change == kAEndsBInItsStep) a.probe.endOnStep = {&bSlot};
    w.Frame(0.1f, 0.1f);
    switch (c.change) {
      case kMoveAToHead:
        items[0]->SetRunning(true);
        break;
      case kSuspendB:
        items[1]->Suspend();
        break;
      case kDestroyB:
        DestroyEffItem(&bSlot);
        break;
      case kMarkCDone:
        items[2]->MarkDone();
        break;
      case kNewItemAhead: {
        auto* n = new EffItem(etSprite, &late);
        n->onStep = &StepDrawProbe;
        n->onDraw = &DrawDrawProbe;
        n->LinkInto(0);  // not stepped yet: nothing to draw
        break;
      }
      default:
        break;
    }
    gDrawn.clear();
    w.m().Draw();
    EXPECT_EQ(std::string(gDrawn.begin(), gDrawn.end()), c.drawn);
    // The next frame's step and draw see the list as it now is.
    if (c.change == kNewItemAhead) {
      w.Frame(0.1f, 0.1f);
      gDrawn.clear();
      w.m().Draw();
      EXPECT_EQ(std::string(gDrawn.begin(), gDrawn.end()), "NCBA");
    }
  }
  gDrawn.clear();
}

}  // namespace

namespace {

// Steps record their probe's name in order and may change the lists.
std::string gStepped;
struct OrderProbe {
  char name;
  std::function<void()> duringStep;
};
bool StepOrderProbe(void* p, float) {
  auto* probe = static_cast<OrderProbe*>(p);
  gStepped += probe->name;
  if (auto f = std::exchange(probe->duringStep, nullptr)) f();
  return true;
}

// The step follows the running list as it is: after changes between frames
// (the head, the middle or the tail moved, taken out or ended, items put
// back or linked ahead) and after changes a step makes to items before or
// after it. The list changes before or during the first of the two frames
// recorded.
TEST(EffectManager, TheStepWalksTheRunningListAsItIs) {
  enum Change {
    kNothing,
    kMoveAToHead,
    kSuspendBThenResume,
    kDestroyHeadC,
    kDestroyB,
    kNewItemAhead,
    kCSuspendsAInItsStep,
    kCMovesAToHeadInItsStep,
    kBEndsCAndAInItsStep,
    kCLinksANewItemInItsStep,
    kADestroysHeadCInItsStep,
  };
  const struct {
    Change change;
    const char* frames;  // the names stepped in the two frames, in order
  } cases[] = {
      {kNothing, "CBA CBA"},
      {kMoveAToHead, "ACB ACB"},
      {kSuspendBThenResume, "CA BCA"},
      {kDestroyHeadC, "BA BA"},
      {kDestroyB, "CA CA"},
      // Linked after a frame's step: first stepped in the next frame.
      {kNewItemAhead, "NCBA NCBA"},
      // A step that takes its list's tail out ends the walk at its
      // successor's end; one that moves it to the head leaves it for the
      // next frame.
      {kCSuspendsAInItsStep, "CB CB"},
      {kCMovesAToHeadInItsStep, "CB ACB"},
      {kBEndsCAndAInItsStep, "CB B"},
      // Linked during a step: not met by that walk.
      {kCLinksANewItemInItsStep, "CBA NCBA"},
      {kADestroysHeadCInItsStep, "CBA BA"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.change));
    EffectsWorld w;
    OrderProbe a{'A', {}}, b{'B', {}}, cc{'C', {}}, late{'N', {}};
    OrderProbe* probes[3] = {&a, &b, &cc};
    EffItem* items[3] = {};
    for (int k = 0; k < 3; ++k) {
      items[k] = new EffItem(etSprite, probes[k]);
      items[k]->onStep = &StepOrderProbe;
      items[k]->LinkInto(0);  // C ends at the head
    }
    EffItem* slots[3] = {items[0], items[1], items[2]};
    const auto linkLate = [&] {
      auto* n = new EffItem(etSprite, &late);
      n->onStep = &StepOrderProbe;
      n->LinkInto(0);
    };
    gStepped.clear();
    w.Frame(0, 0);  // linked before this frame: first stepped in the next
    w.Frame(0.1f, 0.1f);
    ASSERT_EQ(gStepped, "CBA");
    switch (c.change) {
      case kMoveAToHead:
        items[0]->SetRunning(true);
        break;
      case kSuspendBThenResume:
        items[1]->Suspend();
        break;
      case kDestroyHeadC:
        DestroyEffItem(&slots[2]);
        break;
      case kDestroyB:
        DestroyEffItem(&slots[1]);
        break;
      case kNewItemAhead:
        linkLate();
        break;
      case kCSuspendsAInItsStep:
        cc.duringStep = [&] { items[0]->Suspend(); };
        break;
      case kCMovesAToHeadInItsStep:
        cc.duringStep = [&] { items[0]->SetRunning(true); };
        break;
      case kBEndsCAndAInItsStep:
        b.duringStep = [&] { DestroyEffItem(&slots[2]), DestroyEffItem(&slots[0]); };
        break;
      case kCLinksANewItemInItsStep:
        cc.duringStep = linkLate;
        break;
      case kADestroysHeadCInItsStep:
        a.duringStep = [&] { DestroyEffItem(&slots[2]); };
        break;
      default:
        break;
    }
    gStepped.clear();
    w.Frame(0.1f, 0.1f);
    if (c.change == kSuspendBThenResume) items[1]->SetRunning(true);
    gStepped += ' ';
    w.Frame(0.1f, 0.1f);
    EXPECT_EQ(gStepped, c.frames);
  }
  gStepped.clear();
}

}  // namespace
