// Quest events: who may raise them, the queue while they are held, and the
// groups whose last member goes.
#include <cstring>
#include <string>
#include <vector>

#include "Monster/ActorFakes.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "game/GameModes.h"
#include "quest/QuestEvents.h"
#include "quest/QuestGroups.h"
#include "questhost/QuestHostFixture.h"
#include "ui/ScreenManager.h"

namespace questhost {
namespace {

using Lines = std::vector<std::string>;

// Raised events are observed through these reporters. A name missing from this list leaves no
// UserFunc line even when the event runs, so a test that expects silence should raise a name that
// is listed here.
class QuestEvents : public QuestHostTest {
 protected:
  void SetUp() override {
    QuestHostTest::SetUp();
    Load("(startup " + EventReporter(1, "A") + EventReporter(2, "B") + EventReporter(3, "Inner") +
         EventReporter(4, "Quest group killed 0") + EventReporter(5, "Quest group killed 1") + ")");
  }
};

// A row changes one condition against the campaign row, so a failure names the rule that broke.
// The game must be a campaign or a tutorial, the recorder screen must not be open, and the main
// selected actor must not be planning orders.
TEST_F(QuestEvents, RaisedEventsRunAtOnceOnlyWhereQuestsPlay) {
  struct Case {
    const char* what;
    GameKind gameType;
    ScreenId screen;
    bool planning, runs;
  } cases[] = {
      {"campaign", GameKind::Campaign, ScreenId::MainHud, false, true},
      {"tutorial", GameKind::Tutorial, ScreenId::MainHud, false, true},
      {"skirmish", GameKind::Skirmish, ScreenId::MainHud, false, false},
      {"multiplayer", GameKind::Multiplayer, ScreenId::MainHud, false, false},
      {"recorder screen", GameKind::Campaign, ScreenId::RecorderPanel, false, false},
      {"planning orders", GameKind::Campaign, ScreenId::MainHud, true, false},
  };
  // The main selected actor, planning orders or not.
  actortest::ActorWorld world;
  ZMonster* hale = world.Make("Hale");
  SetMainSelected(hale);
  for (const Case& c : cases) {
    SetGameType(c.gameType);
    if (c.screen != ScreenId::MainHud) ScreenManager::Open(c.screen);
    // Written for every row, since the same actor serves the whole table and a 1 left over would
    // silence the rows after it.
    hale->m_Queue.m_PlanningState = c.planning ? 1 : 0;
    RaiseQuestEvent("A");
    EXPECT_EQ(Take().size(), c.runs ? 1u : 0u) << c.what;
    // The screen and the trace are global to the loop: Take empties the one and this closes the
    // other, so the next row starts clear.
    ScreenManager::CloseAll();
  }
  hale->m_Queue.m_PlanningState = 0;
  // The selection would otherwise keep pointing at an actor of the local world after that is gone.
  SetMainSelected(nullptr);
}

// Holds nest by counting. Two holds bring the count to 2, the first flush lowers it to 1 and runs
// nothing, and the second reaches 0 and runs the queue in the order of raising, whatever the depth
// at which an event was queued.
TEST_F(QuestEvents, HeldEventsRunInOrderAfterTheOutermostFlush) {
  HoldQuestEvents();
  RaiseQuestEvent("A");
  HoldQuestEvents();
  RaiseQuestEvent("B");
  FlushQuestEvents();
  EXPECT_TRUE(Take().empty());
  FlushQuestEvents();
  EXPECT_EQ(Take(), (Lines{"UserFunc 1(\"A\") -> 0", "UserFunc 1(\"B\") -> 0"}));
  EXPECT_EQ(QuestEventHolds(), 0);
  // An unmatched flush changes nothing.
  FlushQuestEvents();
  // The count stops at 0. If it could fall to -1, the next hold would only bring it back to 0 and
  // would hold nothing.
  EXPECT_EQ(QuestEventHolds(), 0);
}

// When "Inner" runs, the outer flush has already brought the count to 0, so the handler's own hold
// and flush form a complete pair. B therefore runs inside the handler, before A, which was queued
// earlier but still waits in the outer flush. No event may be lost or run twice by this nesting.
TEST_F(QuestEvents, AFlushedEventThatHoldsAndFlushesAgainRunsItsOwnQueue) {
  // The handler of "Inner" kills someone: a death holds, raises and flushes.
  host.onUserFunc = [](int, ScriptValue* args, ScriptValue*) {
    if (args[0].PeekString() != "Inner") return;
    HoldQuestEvents();
    RaiseQuestEvent("B");
    FlushQuestEvents();
  };
  HoldQuestEvents();
  RaiseQuestEvent("Inner");
  RaiseQuestEvent("A");
  FlushQuestEvents();
  EXPECT_EQ(Take(), (Lines{"UserFunc 1(\"Inner\") -> 0", "UserFunc 1(\"B\") -> 0", "UserFunc 1(\"A\") -> 0"}));
}

// The conditions are tested when the event runs, not only when it is raised. A is queued while
// quests may play, the recorder screen opens before the flush, and the event is dropped.
TEST_F(QuestEvents, HeldEventsAreCheckedAgainWhenFlushed) {
  HoldQuestEvents();
  RaiseQuestEvent("A");
  ScreenManager::Open(ScreenId::RecorderPanel);
  FlushQuestEvents();
  EXPECT_TRUE(Take().empty());
  ScreenManager::CloseAll();
}

// An empty name or an empty suffix raises nothing, even though "A" alone has a reporter.
TEST_F(QuestEvents, SuffixedNamesNeedBothPartsAndAreCut) {
  RaiseQuestEventWithSuffix("", "A");
  RaiseQuestEventWithSuffix("A", "");
  EXPECT_TRUE(Take().empty());
  RaiseQuestEventWithSuffix("Quest group killed ", "1");
  EXPECT_EQ(Take().size(), 1u);
  // The two parts make 98 + 2 = 100 characters, one more than is kept. No reporter has such a
  // name, so the check is that the cut name matches nothing and the call returns normally. The
  // temporary string lives until the call is over.
  RaiseQuestEventWithSuffix(std::string(98, 'x').c_str(), "AB");  // 99 characters: "x...xA"
  EXPECT_TRUE(Take().empty());
}

// The campaign runs ordinary events, so the silence in the first half comes from the tutorial rule
// alone.
TEST_F(QuestEvents, TutorialEventsRunOnlyInTheTutorial) {
  SetGameType(GameKind::Campaign);
  RaiseTutorialEvent("A");
  EXPECT_TRUE(Take().empty());
  SetGameType(GameKind::Tutorial);
  RaiseTutorialEvent("A");
  EXPECT_EQ(Take().size(), 1u);
}

// The fixture frees the groups first, which is why the ids start at 0. Group 0 holds 10 and 11,
// group 1 only 11, so removing 11 empties group 1 alone. An emptied group is deleted, hence a
// second removal of 11 finds nothing to report.
TEST_F(QuestEvents, AGroupWithoutMembersRaisesItsEventOnceUnlessSilent) {
  QuestGroup* g0 = NewQuestGroup();
  QuestGroup* g1 = NewQuestGroup();
  ASSERT_EQ(g0->id, 0);
  ASSERT_EQ(g1->id, 1);
  g0->AddMember(10);
  g0->AddMember(11);
  g1->AddMember(11);
  // 11 leaves both groups; only g1 is left empty.
  OnActorRemovedFromQuestGroups(11);
  EXPECT_EQ(Take(), (Lines{"UserFunc 1(\"Quest group killed 1\") -> 0"}));
  EXPECT_EQ(FindQuestGroup(1), nullptr);
  OnActorRemovedFromQuestGroups(11);
  EXPECT_TRUE(Take().empty());
  // The silent state suppresses the event but not the deletion: the list is empty afterwards.
  g0->CurrentState = QuestGroup::kSilentState;
  OnActorRemovedFromQuestGroups(10);
  EXPECT_TRUE(Take().empty());
  EXPECT_TRUE(QuestGroups().empty());
}

// Both groups lose their only member in a single call, yet one event comes out, carrying the id of
// the group handled last. Changing the list order would change which id the quests get to see.
TEST_F(QuestEvents, TwoGroupsEmptiedInOnePassRaiseOneEventForTheLastHandled) {
  QuestGroup* g0 = NewQuestGroup();
  QuestGroup* g1 = NewQuestGroup();
  g0->AddMember(5);
  g1->AddMember(5);
  // The list is newest first: g1 is handled first, g0 last.
  OnActorRemovedFromQuestGroups(5);
  EXPECT_EQ(Take(), (Lines{"UserFunc 1(\"Quest group killed 0\") -> 0"}));
}

// The load must keep the order of the list, newest group first, and the order inside a group,
// where the member added last stands first: 1 then 2 gives {2, 1}. The next id goes on at 2, so a
// new group cannot share an id with the loaded 0 and 1.
TEST_F(QuestEvents, GroupsSurviveASaveAndLoad) {
  QuestGroup* a = NewQuestGroup();
  a->AddMember(1);
  a->AddMember(2);
  a->CurrentState = 4;
  NewQuestGroup()->AddMember(3);
  std::string text;
  {
    TextWriter w(&text);
    SaveQuestGroups(w);
    w.Close();
  }
  FreeQuestGroups();
  TextReader r(text.data(), text.size(), false);
  ASSERT_TRUE(LoadQuestGroups(r)) << text;
  ASSERT_EQ(QuestGroups().size(), 2u);
  EXPECT_EQ(QuestGroups()[0]->id, 1);
  EXPECT_EQ(QuestGroups()[1]->members, (std::vector<int>{2, 1}));
  EXPECT_EQ(QuestGroups()[1]->CurrentState, 4);
  EXPECT_EQ(NewQuestGroup()->id, 2);
}

// Refused are an empty text, a negative count, a count too large to be real, and a count of 2
// whose text ends before a second group.
TEST_F(QuestEvents, DamagedGroupSectionsAreRefused) {
  const char* damaged[] = {
      "",
      "QuestGroups Count -1",
      "QuestGroups Count 100000",
      "QuestGroups Count 2 UID 1 IdList 4 CurrentState 0",
  };
  for (const char* t : damaged) {
    TextReader r(t, std::strlen(t), false);
    EXPECT_FALSE(LoadQuestGroups(r)) << t;
  }
}

}  // namespace
}  // namespace questhost
