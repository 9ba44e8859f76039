#include "Monster/objects/ObjectList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Monster/objects/ActorInterface.h"
#include "core/MathTypes.h"
#include "core/SafeList.h"

namespace {

// A stand-in for the actor: the hooks below read and record these fields.
struct Fake {
  int id = 0;
  bool actor = true, out = false, dead = false, visible = true;
  Vec3 min, max;
  bool hasBounds = true;
  const void* handler = nullptr;
  std::string name;
  bool unsettled = false;
  SafeList* removeSelfOnUpdate = nullptr;
  std::vector<std::string>* log = nullptr;
  void Note(const std::string& what) {
    if (log) log->push_back(what + " " + std::to_string(id));
  }
};

Fake* F(const WorldObject* o) { return reinterpret_cast<Fake*>(const_cast<WorldObject*>(o)); }
WorldObject* W(Fake& f) { return reinterpret_cast<WorldObject*>(&f); }

struct SideState {
  int screen = 0, localSide = 0;
  bool hostile = true, selected = true;
  std::vector<int> music;
  std::vector<std::string> portraits;
} g_side;

class ObjectListPassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_side = SideState{};
    auto& h = WorldObjectHooks::Get();
    h.isActor = [](const WorldObject* o) { return F(o)->actor; };
    h.isIncapacitated = [](const WorldObject* o) { return F(o)->out; };
    h.isDead = [](const WorldObject* o) { return F(o)->dead; };
    h.isVisible = [](const WorldObject* o) { return F(o)->visible; };
    h.id = [](const WorldObject* o) { return F(o)->id; };
    h.gumid = [](const WorldObject* o) { return F(o)->id + 1000; };
    h.name = [](const WorldObject* o) { return F(o)->name.empty() ? nullptr : F(o)->name.c_str(); };
    h.handler = [](const WorldObject* o) { return F(o)->handler; };
    h.bounds = [](const WorldObject* o, Vec3& mn, Vec3& mx) {
      mn = F(o)->min, mx = F(o)->max;
      return F(o)->hasBounds;
    };
    h.update = [](WorldObject* o, float, float) {
      F(o)->Note("update");
      if (F(o)->removeSelfOnUpdate) F(o)->removeSelfOnUpdate->Remove(o);
    };
    h.updateTransform = [](WorldObject* o) { F(o)->Note("transform"); };
    h.tick = [](WorldObject* o, float) { F(o)->Note("tick"); };
    h.step = [](WorldObject* o, float) { F(o)->Note("step"); };
    h.deselect = [](WorldObject* o) { F(o)->Note("deselect"); };
    h.select = [](WorldObject* o, bool) { F(o)->Note("select"); };
    h.needsSettling = [](const WorldObject* o) { return F(o)->unsettled; };
    h.settle = [](WorldObject* o) { F(o)->unsettled = false, F(o)->Note("settle"); };
    h.currentScreen = [] { return g_side.screen; };
    h.localSideIndex = [] { return g_side.localSide; };
    h.isHostileToLocalSide = [](int) { return g_side.hostile; };
    h.anyActorSelected = [] { return g_side.selected; };
    h.postMusicEvent = [](int e) { g_side.music.push_back(e); };
    h.scaleX = [] { return 2.0f; };
    h.scaleY = [] { return 0.5f; };
    h.hidePortrait = [](WorldObject* o) { g_side.portraits.push_back("hide " + std::to_string(F(o)->id)); };
    h.drawPortrait = [](WorldObject* o) { g_side.portraits.push_back("draw " + std::to_string(F(o)->id)); };
    h.showPortraitAt = [](WorldObject* o, float x, float y) {
      g_side.portraits.push_back("show " + std::to_string(F(o)->id) + " at " + std::to_string(int(x)) + "," +
                                 std::to_string(int(y)));
    };
    for (int i = 0; i < 5; ++i) {
      objs_[i].id = i;
      objs_[i].min = {float(i * 10), 0, 0};
      objs_[i].max = {float(i * 10 + 1), 2, 1};
      objs_[i].log = &log_;
      list_.PushBack(W(objs_[i]));
      ptrs_.PushBack(W(objs_[i]));
    }
  }
  void TearDown() override {
    list_.Clear();
    ptrs_.Clear();
    WorldObjectHooks::Reset();
  }
  Fake objs_[5];
  SafeList list_;
  PtrList ptrs_;
  std::vector<std::string> log_;
};

TEST_F(ObjectListPassTest, SearchesSkipActorsThatAreOut) {
  objs_[1].out = true;
  objs_[3].actor = false;
  EXPECT_EQ(ObjectList::CountAlive(list_), 3);  // 0, 2, 4

  // Box 10..11: objs_[1] is hit, but it is out.
  EXPECT_EQ(ObjectList::FindAtPoint(list_, {11.5f, 1, 0}), nullptr);
  EXPECT_EQ(ObjectList::FindAtPoint(list_, {21.9f, 1, 0}), W(objs_[2]));
  EXPECT_EQ(ObjectList::FindAtPoint(ptrs_, {-1, -1, -1}), W(objs_[0]));  // corners touch
  EXPECT_EQ(ObjectList::FindAtPoint(list_, {5.5f, 1, 0}), nullptr);

  BoundBox wide({0, 0, 0}, {25, 1, 1});
  EXPECT_EQ(ObjectList::FindOverlapping(list_, wide, W(objs_[0])), W(objs_[2]));
  EXPECT_EQ(ObjectList::FindOverlapping(ptrs_, wide, nullptr), W(objs_[0]));
  EXPECT_EQ(ObjectList::FindIntersecting(ptrs_, W(objs_[4])), nullptr);  // not itself
  objs_[2].max.x = 40;
  EXPECT_EQ(ObjectList::FindIntersecting(ptrs_, W(objs_[4])), W(objs_[2]));
}

TEST_F(ObjectListPassTest, FindByIdNameAndHandler) {
  int handlerA, handlerB;
  objs_[2].handler = &handlerA;
  objs_[3].handler = &handlerA;
  objs_[4].name = "Ivanov";
  EXPECT_EQ(ObjectList::FindById(ptrs_, 3), W(objs_[3]));
  EXPECT_EQ(ObjectList::FindById(ptrs_, 7), nullptr);
  EXPECT_EQ(ObjectList::FindByIdSafe(list_, 1001), W(objs_[1]));
  EXPECT_EQ(ObjectList::FindByIdSafe(list_, -1), nullptr);
  EXPECT_EQ(ObjectList::FindByName(list_, "Ivanov"), W(objs_[4]));
  EXPECT_EQ(ObjectList::FindByName(list_, "ivanov"), nullptr);
  EXPECT_EQ(ObjectList::FindByHandler(list_, &handlerA), W(objs_[2]));
  EXPECT_EQ(ObjectList::FindByHandler2(ptrs_, &handlerB), nullptr);
  ObjectList::SelectByHandler(list_, &handlerA);
  EXPECT_EQ(log_, (std::vector<std::string>{"select 2", "select 3"}));
}

TEST_F(ObjectListPassTest, UpdateActorsSurvivesAnActorLeavingTheList) {
  objs_[1].removeSelfOnUpdate = &list_;
  ObjectList::UpdateActors(list_, 0.1f, 0.1f);
  // The leaver gets no transform, and its successor is not skipped.
  EXPECT_EQ(log_, (std::vector<std::string>{"update 0", "transform 0", "update 1", "update 2", "transform 2",
                                            "update 3", "transform 3", "update 4", "transform 4"}));
  EXPECT_EQ(list_.Count(), 4);
}

TEST_F(ObjectListPassTest, PassesOverEveryObject) {
  objs_[1].unsettled = true;
  ObjectList::TickAll(list_, 1);
  ObjectList::StepAll(list_, 1);
  ObjectList::ForEachActor(list_);
  ObjectList::SettleAll(list_);
  ObjectList::SettleAll(list_);
  std::vector<std::string> expected;
  for (const char* what : {"tick", "step", "deselect"})
    for (int i = 0; i < 5; ++i) expected.push_back(std::string(what) + " " + std::to_string(i));
  expected.push_back("settle 1");
  EXPECT_EQ(log_, expected);
}

TEST_F(ObjectListPassTest, SidePassLaysOutEnemyPortraitsInColumns) {
  objs_[1].dead = true;
  objs_[2].visible = false;
  ObjectList::UpdateSide(list_, 0.1f, 0);  // the local side
  EXPECT_EQ(g_side.portraits, (std::vector<std::string>{"draw 0", "hide 1", "draw 2", "draw 3", "draw 4"}));
  EXPECT_TRUE(g_side.music.empty());

  g_side.portraits.clear();
  ObjectList::UpdateSide(list_, 0.1f, 1);  // hostile: column from (750, 390), scaled 2 x 0.5
  EXPECT_EQ(g_side.portraits, (std::vector<std::string>{"show 0 at 1500,195", "hide 1", "hide 2", "show 3 at 1500,181",
                                                        "show 4 at 1500,168"}));
  EXPECT_EQ(g_side.music, (std::vector<int>{10, 10, 10}));
  EXPECT_FLOAT_EQ(ObjectList::PortraitY(), 390 - 3 * 27);

  // Another side continues the column from 309 down to 12; the next one wraps to a new column.
  SafeList many;
  std::vector<Fake> more(13);
  for (auto& f : more) many.PushBack(W(f));
  g_side.portraits.clear();
  ObjectList::UpdateSide(many, 0.1f, 2);
  EXPECT_EQ(g_side.portraits[0], "show 0 at 1500,154");  // y 309
  EXPECT_EQ(g_side.portraits[11], "show 0 at 1500,6");   // y 12
  EXPECT_EQ(g_side.portraits[12], "show 0 at 1374,195");
  EXPECT_EQ(ObjectList::PortraitX(), 750 - 63);
  many.Clear();

  // Off the tactical screens only the ticks run; side 0 restarts the column.
  g_side.screen = 5;
  g_side.portraits.clear();
  log_.clear();
  ObjectList::UpdateSide(list_, 0.1f, 0);
  EXPECT_TRUE(g_side.portraits.empty());
  EXPECT_EQ(log_.size(), 5u);
  EXPECT_FLOAT_EQ(ObjectList::PortraitY(), 390);
}

TEST(ObjectListDefaults, EmptyHooksAnswerNothing) {
  WorldObjectHooks::Reset();
  SafeList list;
  int a, b;
  list.PushBack(&a);
  list.PushBack(&b);
  EXPECT_EQ(ObjectList::CountAlive(list), 0);
  EXPECT_EQ(ObjectList::FindAtPoint(list, {0, 0, 0}), nullptr);
  ObjectList::UpdateActors(list, 1, 1);
  ObjectList::UpdateSide(list, 1, 0);
  list.Clear();
}

}  // namespace
