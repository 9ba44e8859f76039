// The quest sides' relations are campaign state: a single-player level
// change keeps what the scripts set, a network session ending with the
// level starts them afresh.
#include "AppTestSupport.h"
#include "MultiPlayer/Manager.h"
#include "game/GameModes.h"
#include "quest/QuestSides.h"

namespace {

// Drops every message, so a server or client role can be taken with no peer to talk to.
struct QuietTransport : NetTransport {
  void SendToServer(const GameMessage&) override {}
  void SendToAll(const GameMessage&) override {}
  void SendToPlayer(int, const GameMessage&) override {}
  void RelayToSide(int, const GameMessage&) override {}
};

class QuestSidesAcrossLevels : public apptest::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    app->CreateLevelLists();
    SetGameType(GameKind::Campaign);
  }
  void TearDown() override {
    // The relations can outlive a level, so they are reset here to keep them out of the next test.
    ResetQuestSides();
    AppFixture::TearDown();
  }
};

TEST_F(QuestSidesAcrossLevels, LeavingALevelKeepsThemUnlessANetworkSessionEnds) {
  struct Case {
    const char* what;
    NetworkRole role;
    bool kept;
  };
  const Case cases[] = {
      {"single player", NetworkRole::Local, true},
      {"network server", NetworkRole::Server, false},
      {"network client", NetworkRole::Client, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetQuestSides();
    EnterEmptyLevel();
    // Both values set here differ from 2, the one expected after a fresh start, so a relation
    // wrongly kept or wrongly lost shows up in either check below.
    ASSERT_TRUE(SetQuestSideRelation(1007, 1001, 1));
    ASSERT_TRUE(SetQuestSideRelation(1005, 1001, 0));
    if (c.role == NetworkRole::Local)
      gMultiPlayer->SetNetworkMode(NetworkRole::Local);
    else
      gMultiPlayer->AttachTransport(std::make_unique<QuietTransport>(), c.role);
    // Unloading ends in role None in all three cases, so what happens to the relations depends on
    // the role held going in.
    app->UnloadLevel();
    EXPECT_EQ(CurrentNetworkRole(), NetworkRole::None);
    EXPECT_EQ(GetQuestSideRelation(1007, 1001), c.kept ? 1 : 2);
    EXPECT_EQ(GetQuestSideRelation(1005, 1001), c.kept ? 0 : 2);
  }
}

}  // namespace
