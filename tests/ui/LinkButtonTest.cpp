/*
 * Checks what a link button draws for an actor: queue time, name, digit, idle and under-fire
 * marks, the cheat label, and an enemy's distance and frame. The actors are bare addresses; the
 * button asks the portrait hooks about them, and a map from address to plain state supplies the
 * answers. Each test fills that state, draws the button and compares the recorded draw calls or
 * the chosen picture. The record keeps growing, so a test clears it before a draw whose texts it
 * compares.
 */
#include <map>

#include "MultiPlayer/Manager.h"
#include "core/MathTypes.h"
#include "game/GameModes.h"
#include "rules/Cheats.h"
#include "ui/LinkButton.h"
#include "ui/ScreenManager.h"
#include "ui/UiTestSupport.h"

namespace {

struct FakeActor {
  int side = 0;
  PortraitHooks::Queue queue;
  bool dead = false, out = false, idle = false, selected = false;
  Vec3 position;
  const char* name = "Ivan";
  WorldObject* seesIt = nullptr;
  bool lineOfFireTo = false;
};

class FakePortraits : public PortraitHooks {
 public:
  // The map creates a default actor on first use, so a question about an unknown address gets side
  // 0, the name Ivan and no flags instead of failing.
  FakeActor& Of(WorldObject* a) { return actors[a]; }
  int SideIndex(WorldObject* a) override { return Of(a).side; }
  bool IsSelected(WorldObject* a) override { return Of(a).selected; }
  Queue QueueOf(WorldObject* a) override { return Of(a).queue; }
  bool IsDead(WorldObject* a) override { return Of(a).dead; }
  bool IsIncapacitated(WorldObject* a) override { return Of(a).out; }
  bool IsMarkedIdle(WorldObject* a) override { return Of(a).idle; }
  const char* Name(WorldObject* a) override { return Of(a).name; }
  int Id(WorldObject*) override { return 0; }
  bool Position(WorldObject* a, Vec3* out) override {
    *out = Of(a).position;
    return true;
  }
  // The answer depends on the shooter alone; the target is ignored, so one flag makes an actor
  // threaten everybody.
  bool HasLineOfFire(WorldObject* from, WorldObject*) override { return Of(from).lineOfFireTo; }
  // The asking side is ignored: the enemy's own record names who sees it, null for nobody.
  WorldObject* SeenBy(int, WorldObject* enemy) override { return Of(enemy).seesIt; }
  std::map<WorldObject*, FakeActor> actors;
};

class LinkButtonTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    gMultiPlayer = &manager_;
    enemySide_ = manager_.AddSide(true);
    manager_.SetAttitude(manager_.LocalSideIndex(), enemySide_, atHostile);
    SetPortraitHooks(&portraits_);
    ScreenManager::Open(ScreenId::MainHud);
  }
  // Both globals point into the fixture, so they are cleared before its members are destroyed.
  void TearDown() override {
    SetPortraitHooks(nullptr);
    gMultiPlayer = nullptr;
    UiTest::TearDown();
  }
  // The addresses serve as distinct keys and are not read through here. The index must stay within
  // 0..3.
  WorldObject* Actor(int i) { return reinterpret_cast<WorldObject*>(&slots_[i]); }
  // Finds the first recorded text that equals the whole string, or null. The pointer leads into
  // the draw record, so it is stale after the next clear or draw.
  const DrawCall* Text(const std::string& what) {
    for (const DrawCall& c : render_.draws)
      if (c.kind == "text" && c.what == what) return &c;
    return nullptr;
  }

  MultiPlayerManager manager_;
  int enemySide_ = -1;
  FakePortraits portraits_;
  long slots_[4] = {};
};

TEST_F(LinkButtonTest, OwnActorShowsItsQueueTimeAndName) {
  WorldObject* me = Actor(0);
  portraits_.Of(me).side = manager_.LocalSideIndex();
  PortraitHooks::Queue q;
  q.time = 1.5f + 2.0f;
  q.allHold = false;
  q.any = true;
  portraits_.Of(me).queue = q;
  LinkButton button(10, 500, me);
  button.m_Digit = 2;
  render_.draws.clear();
  button.Draw(0);
  const DrawCall* time = Text(" 3.5 s.");
  ASSERT_NE(time, nullptr);
  EXPECT_EQ(time->colour, 0xff00ff00u);
  ASSERT_NE(Text("Ivan"), nullptr);
  EXPECT_EQ(Text("Ivan")->colour, 0xff00ff00u);  // an actor with queued actions
  ASSERT_NE(Text("2"), nullptr);
  EXPECT_EQ(Text("2")->font, 7);

  // Knocked down: no time, the texts in red.
  portraits_.Of(me).queue.firstKind = 27;
  portraits_.Of(me).queue.firstOption = 1;
  render_.draws.clear();
  button.Draw(0);
  EXPECT_EQ(Text(" 3.5 s."), nullptr);
  EXPECT_EQ(Text("Ivan")->colour, 0xffff0000u);

  // The main selected actor of a cheated game shows the label in place of its name.
  hooks_.mainSelected = me;
  Cheats().used = true;
  render_.draws.clear();
  button.Draw(0);
  // Reset before the checks, as the flag is shared and would otherwise reach later tests.
  Cheats().used = false;
  EXPECT_NE(Text("CHEATED"), nullptr);
  EXPECT_EQ(Text("2")->colour, 0xffffff00u);
}

TEST_F(LinkButtonTest, IdleActorUnderFireGetsTheMarker) {
  WorldObject* me = Actor(0);
  WorldObject* enemy = Actor(1);
  portraits_.Of(me).side = manager_.LocalSideIndex();
  portraits_.Of(me).idle = true;
  portraits_.Of(enemy).side = enemySide_;
  manager_.AddMember(enemySide_, enemy);
  LinkButton button(10, 500, me);
  render_.draws.clear();
  button.Draw(0);
  EXPECT_NE(Text("Idle"), nullptr);
  // Idle alone gives no marker: the hostile member has no line of fire yet.
  EXPECT_FALSE(render_.Drew("bmp\\NewController\\NewEnemy.sqb"));
  portraits_.Of(enemy).lineOfFireTo = true;
  EXPECT_TRUE(EnemyUnderFire(me));
  render_.draws.clear();
  button.Draw(0);
  EXPECT_TRUE(render_.Drew("bmp\\NewController\\NewEnemy.sqb"));
  portraits_.Of(enemy).dead = true;  // the dead shoot nobody
  EXPECT_FALSE(EnemyUnderFire(me));
  manager_.RemoveMember(enemySide_, enemy);
}

TEST_F(LinkButtonTest, EnemyShowsItsDistanceOnAFrameThatTellsWhetherItIsSeen) {
  WorldObject* me = Actor(0);
  WorldObject* enemy = Actor(1);
  portraits_.Of(me).side = manager_.LocalSideIndex();
  portraits_.Of(enemy).side = enemySide_;
  // The own actor stays at the origin, so the distance is 12.5 along x.
  portraits_.Of(enemy).position = Vec3{12.5f, 0, 0};
  hooks_.mainSelected = me;
  LinkButton button(10, 500, enemy);
  render_.draws.clear();
  button.Draw(0);
  EXPECT_NE(Text("12.5 m"), nullptr);
  EXPECT_EQ(FakeRenderer::Pic(button.m_Normal)->name, "bmp\\HUD\\Main\\GreyEnemyFrame.sqb");
  portraits_.Of(enemy).seesIt = me;
  button.Draw(0);
  EXPECT_EQ(FakeRenderer::Pic(button.m_Normal)->name, "bmp\\HUD\\Main\\EnemyFrame.sqb");
}

}  // namespace
