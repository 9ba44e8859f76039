// The passes over lists of world objects and of actors, over real objects:
// searches that pass over actors that are out, the per-frame update and the
// side pass with its portrait column, and the object lists' walks.
#include "objects/ObjectList.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Monster/ActorFakes.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/ItemUseHooks.h"
#include "Monster/actors/ActorLabels.h"
#include "Monster/actors/ActorLists.h"
#include "Monster/actors/ActorSelection.h"
#include "core/MathTypes.h"
#include "core/SafeList.h"
#include "game/GameModes.h"
#include "render/RenderContext.h"

namespace {

// The portraits and music of the side pass, recorded.
struct PortraitHooks : actortest::RecordingNeighbours {
  std::vector<std::string> portraits;
  std::vector<int> music;
  std::string Who(ZMonster* a) { return a->Name ? a->Name : "?"; }
  void HidePortrait(ZMonster* a) override { portraits.push_back("hide " + Who(a)); }
  void DrawPortrait(ZMonster* a) override { portraits.push_back("draw " + Who(a)); }
  void ShowPortraitAt(ZMonster* a, float x, float y) override {
    portraits.push_back("show " + Who(a) + " at " + std::to_string(int(x)) + "," + std::to_string(int(y)));
  }
  void PostMusicEvent(int e) override { music.push_back(e); }
};

// The strategic map takes an actor that leaves the sector out of the list.
struct LeavingSector : ItemUseHooks {
  SafeList* leaveFrom = nullptr;
  ZMonster* leaver = nullptr;
  LeavingSector() { SetItemUseHooks(this); }
  ~LeavingSector() override { SetItemUseHooks(nullptr); }
  void EntryLeavesSector(void*) override {
    if (leaveFrom && leaver) leaveFrom->Remove(static_cast<WorldObject*>(leaver));
  }
};

// Each actor's name label follows it in the tick: the label is placed once a tick.
struct PlacedLabels : ActorLabels {
  int placed = 0;
  void Rebuild(ZMonster&) override {}
  void TakeDown(ZMonster&) override {}
  void Place(ZMonster&) override { ++placed; }
  void OnSelected(ZMonster&) override {}
  void OnDeselected(ZMonster&) override {}
  bool IsLabel(const EffItem*) const override { return false; }
};

// Five actors in a row along x (0, 10, .. 40), named A .. E.
class ActorListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetActorHooks(&hooks);
    SetActorLabels(&labels);
    enemy = world.AddSide(true, atHostile);
    for (int i = 0; i < 5; ++i) {
      const std::string name(1, char('A' + i));
      ZMonster* a = world.Make(name.c_str(), ZMonster::kNoSideIndex);
      a->m_Position = {float(i * 10), 0, 0};
      a->UpdateTransform(true);
      actors.push_back(a);
      list.PushBack(static_cast<WorldObject*>(a));
      ptrs.PushBack(static_cast<WorldObject*>(a));
    }
  }
  void TearDown() override {
    for (ZMonster* a : actors) {
      FreeActionList(&a->m_Queue.Actions);
    }
    list.Clear();
    ptrs.Clear();
    SetMainSelected(nullptr);
    SetActorLabels(nullptr);
  }
  WorldObject* W(int i) { return actors[std::size_t(i)]; }

  actortest::ActorWorld world;
  PortraitHooks hooks;
  PlacedLabels labels;
  int enemy = 0;
  std::vector<ZMonster*> actors;
  SafeList list;
  PtrList ptrs;
};

TEST_F(ActorListTest, SearchesPassOverActorsThatAreOut) {
  actors[1]->BodyInfo.HP = 5;     // too weak
  actors[3]->BodyInfo.PH = -200;  // knocked out
  EXPECT_EQ(ObjectList::CountAlive(list), 3);
  // The box 1 around the point meets the actor's box.
  EXPECT_EQ(ObjectList::FindAtPoint(list, {10.5f, 1, 0}), nullptr) << "B is out";
  EXPECT_EQ(ObjectList::FindAtPoint(list, {20.9f, 1, 0}), W(2));
  EXPECT_EQ(ObjectList::FindAtPoint(ptrs, {0, 1, 0}), W(0));
  EXPECT_EQ(ObjectList::FindAtPoint(list, {5, 1, 0}), nullptr);
  const BoundBox wide({-1, 0, -1}, {25, 2, 1});
  EXPECT_EQ(ObjectList::FindOverlapping(list, wide, W(0)), W(2));
  EXPECT_EQ(ObjectList::FindOverlapping(ptrs, wide, nullptr), W(0));
}

TEST_F(ActorListTest, FindByNameAndGumid) {
  EXPECT_EQ(ObjectList::FindByName(list, "E"), W(4));
  EXPECT_EQ(ObjectList::FindByName(list, "e"), nullptr);
  EXPECT_EQ(ObjectList::FindByName(list, nullptr), nullptr);
  EXPECT_EQ(ObjectList::FindByIdSafe(list, actors[1]->GUMID), W(1));
  actors[0]->GUMID = -1;
  EXPECT_EQ(ObjectList::FindByIdSafe(list, -1), nullptr);
}

TEST_F(ActorListTest, UpdateActorsSurvivesAnActorLeavingTheList) {
  // Every actor waits a second; B leaves the sector at once.
  LeavingSector leaving;
  leaving.leaveFrom = &list;
  leaving.leaver = actors[1];
  hooks.characters[actors[1]->GUMID] = 1;
  for (ZMonster* a : actors) {
    QueuedAction* n = NewQueuedAction(a == actors[1] ? ActionKind::akLeaveSector : ActionKind::akWait);
    n->Time = n->InitTime = a == actors[1] ? 0 : 1;
    n->Origin = n->Destination = a->m_Position;
    a->m_Queue.Actions = n;
  }
  actors[2]->m_Position = {25, 0, 0};  // the update brings the model along
  ObjectList::UpdateActors(list, 0.1f, 0.1f);
  for (int i : {0, 2, 3, 4}) {
    ASSERT_NE(actors[std::size_t(i)]->m_Queue.Actions, nullptr) << i;
    EXPECT_FLOAT_EQ(actors[std::size_t(i)]->m_Queue.Actions->Time, 0.9f) << "each actor's queue ran: " << i;
  }
  EXPECT_FALSE(list.Contains(W(1)));
  EXPECT_EQ(list.Count(), 4);
  EXPECT_FLOAT_EQ(actors[2]->BodyModel()->worldMatrix->m[3][0], 25);
  // Every actor is deselected.
  for (ZMonster* a : actors) a->Selected = 1;
  ObjectList::ForEachActor(list);
  EXPECT_EQ(actors[0]->Selected, 0);
  EXPECT_EQ(actors[1]->Selected, 1) << "it left the list";
}

TEST_F(ActorListTest, SidePassLaysOutEnemyPortraitsInColumns) {
  gRender.screenWidth = 1600;  // scaled 2 x 0.5
  gRender.screenHeight = 300;
  // A network match that has not begun: the ticks' perception leaves every
  // actor shown or hidden as set here.
  SetGameType(GameKind::Multiplayer);
  actors[1]->BodyInfo.HP = 0;  // dead
  actors[2]->WorldObject::SetVisible(false);
  for (int i : {0, 3, 4}) actors[std::size_t(i)]->WorldObject::SetVisible(true);
  ObjectList::UpdateSide(list, 0.1f, 0);  // the local side
  EXPECT_EQ(hooks.portraits, (std::vector<std::string>{"draw A", "hide B", "draw C", "draw D", "draw E"}));
  EXPECT_TRUE(hooks.music.empty());
  EXPECT_EQ(labels.placed, 5) << "each actor ticks";

  // A hostile side with a main selected actor: the column from (750, 390).
  hooks.portraits.clear();
  ZMonster* ours = world.Make("Ours");
  SetMainSelected(ours);
  ObjectList::UpdateSide(list, 0.1f, enemy);
  EXPECT_EQ(hooks.portraits, (std::vector<std::string>{"show A at 1500,195", "hide B", "hide C", "show D at 1500,181",
                                                       "show E at 1500,168"}));
  EXPECT_EQ(hooks.music, (std::vector<int>{10, 10, 10}));
  EXPECT_FLOAT_EQ(ObjectList::PortraitY(), 390 - 3 * 27);

  // Another side continues the column down to 12; the next one wraps to a new column.
  SafeList many;
  for (int i = 0; i < 13; ++i) many.PushBack(static_cast<WorldObject*>(actors[0]));
  hooks.portraits.clear();
  ObjectList::UpdateSide(many, 0.1f, enemy);
  EXPECT_EQ(hooks.portraits[0], "show A at 1500,154");  // y 309
  EXPECT_EQ(hooks.portraits[11], "show A at 1500,6");   // y 12
  EXPECT_EQ(hooks.portraits[12], "show A at 1374,195");
  EXPECT_EQ(ObjectList::PortraitX(), 750 - 63);
  many.Clear();

  // Without a main selected actor nobody shows; off the tactical screens
  // only the ticks run; side 0 restarts the column.
  SetMainSelected(nullptr);
  hooks.portraits.clear();
  ObjectList::UpdateSide(list, 0.1f, enemy);
  EXPECT_EQ(hooks.portraits, (std::vector<std::string>{"hide A", "hide B", "hide C", "hide D", "hide E"}));
  hooks.hudState = ScreenId::Trade;
  hooks.portraits.clear();
  const int placed = labels.placed;
  ObjectList::UpdateSide(list, 0.1f, 0);
  EXPECT_TRUE(hooks.portraits.empty());
  EXPECT_EQ(labels.placed, placed + 5);
  EXPECT_FLOAT_EQ(ObjectList::PortraitY(), 390);
  gRender.screenWidth = 800;
  gRender.screenHeight = 600;
}

// ---- the object lists' walks ----

// Records its calls.
struct PassProbe : WorldObject {
  PassProbe(int id, std::vector<std::string>* log) : WorldObject(id, Vec3(0, 5, 0), nullptr, true, 0, true), log(log) {
    m_Bounds.min = {-0.5f, -0.5f, -0.5f};
    m_Bounds.max = {0.5f, 0.5f, 0.5f};
  }
  bool Step(float) override {
    log->push_back("step " + std::to_string(m_Id));
    return true;
  }
  void Tick(float) override { log->push_back("tick " + std::to_string(m_Id)); }
  std::vector<std::string>* log;
};

TEST(ObjectListWalks, EveryObjectNotFlaggedAndTheSettlingOfMovingOnes) {
  std::vector<std::string> log;
  SafeList list;
  PassProbe a(1, &log), b(2, &log), c(3, &log);
  for (PassProbe* p : {&a, &b, &c}) list.PushBack(p);
  list.PushBack(nullptr);  // a placeholder of the loader
  b.m_Removed = 1;
  ObjectList::TickAll(list, 1);
  ObjectList::StepAll(list, 1);
  EXPECT_EQ(log, (std::vector<std::string>{"tick 1", "tick 3", "step 1", "step 3"}));
  // Settling runs the physics of the moving ones (without a level they fall).
  c.InitPhysics(1, true);
  c.StartFalling();
  const float before = c.m_Position.y;
  ObjectList::SettleAll(list);
  EXPECT_LT(c.m_Position.y, before - 1);
  EXPECT_EQ(a.m_Position, Vec3(0, 5, 0));
  list.Clear();
}

TEST(ObjectListWalks, FindByIdAndIntersecting) {
  std::vector<std::string> log;
  PassProbe a(1, &log), b(2, &log), c(3, &log);
  a.m_Position = {0, 0, 0};
  b.m_Position = {0.8f, 0, 0};
  c.m_Position = {5, 0, 0};
  PtrList list;
  for (PassProbe* p : {&a, &b, &c}) list.PushBack(p);
  EXPECT_EQ(ObjectList::FindById(list, 3), &c);
  EXPECT_EQ(ObjectList::FindById(list, 7), nullptr);
  EXPECT_EQ(ObjectList::FindIntersecting(list, &a), &b) << "not itself";
  EXPECT_EQ(ObjectList::FindIntersecting(list, &c), nullptr);
  list.Clear();
}

}  // namespace
