// Conversations: StartTalk opens the dialogue screen, shows the listener's
// room and runs a rule pass; the scripts' talk steps wait for the player's
// keys on the dialogue screen.
#include <deque>
#include <string>
#include <vector>

#include "Monster/ActorFakes.h"
#include "Monster/actions/ActionHooks.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "core/LocalStrings.h"
#include "game/GameModes.h"
#include "quest/GameScriptHost.h"
#include "quest/QuestAsm.h"
#include "quest/Talk.h"
#include "quest/TalkScreen.h"
#include "quest/script/Interpreter.h"
#include "questhost/QuestHostFixture.h"
#include "ui/ScreenManager.h"
#include "ui/Scroller.h"
#include "ui/TextList.h"
#include "ui/UiTestSupport.h"

namespace questhost {
namespace {

constexpr int kEnter = 0x0d, kDown = 0x28;

// What the player does, one step a frame: a key, a look at the screen, or a
// script's call of code 148 (ClearActions) for the listener.
struct Step {
  int key = 0;
  bool look = false;
  bool clearListener = false;
};
std::deque<Step> g_steps;
std::vector<std::string> g_answersSeen;   // the answer list when a look step ran
std::vector<std::string> g_historySeen;   // the history at the last look
std::vector<std::string> g_selectedSeen;  // "listener speaker" selection marks at each look
std::vector<bool> g_keysTaken;            // whether the open screen took each key

std::string JoinedLines(const TextList* list) {
  std::string text;
  for (int i = 0; list && i < list->Count(); ++i) text += (i ? "|" : "") + list->EntryText(i);
  return text;
}

void PlayFrame(TestHooks& hooks) {
  if (g_steps.empty()) {
    // Nothing more to press: the application stops rather than wait for ever.
    hooks.running = false;
    return;
  }
  const Step s = g_steps.front();
  g_steps.pop_front();
  TalkScreen* screen = OpenTalkScreen();
  if (!screen) return;
  if (s.clearListener) {
    ScriptValue args[12], result;
    args[0].SetString("Kade");
    GameScriptHost::Instance().UserFunc(148, 1, args, &result);
  } else if (s.look) {
    g_selectedSeen.push_back(std::to_string(int(screen->Listener()->Selected)) + " " +
                             std::to_string(int(screen->Speaker()->Selected)));
    g_answersSeen.push_back(JoinedLines(screen->Answers()));
    g_historySeen.clear();
    for (int i = 0; screen->History() && i < screen->History()->Count(); ++i)
      g_historySeen.push_back(screen->History()->EntryText(i));
  } else {
    g_keysTaken.push_back(ScreenManager::OnKey(KeyCode(s.key)));
  }
}

constexpr const char* kKade = R"(
(string Room 0)
(int Choice 30)
(int Passes 31)
(object kade)
(list postList)
(room "GuardPost" postList)
(proc kadeDisplay
  (Say "Halt.")
  (Answer "One" 11)
  (Answer "Two" 22)
  (Answer "Three" 33))
(rule talk 1 (Equal Room "GUARDPOST")
  (Assign Choice (Ask))
  (Say "Go on then.")
  (Show)
  (EndPass))
(startup
  (DefineMethod kade "DISPLAY" kadeDisplay)
  (ListInsert 1 postList (Reference kade)))
(endpass (Assign Passes (Add Passes 1)))
)";

class Talk : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    SetQuestHooks(&quest);
    RegisterQuestIdCodes();
    RegisterTalkScreen();
    gMultiPlayer = &world.mp;
    render_.Define("bmp\\HUD\\Talk\\ChoiceBack.sqb", 800, 138);
    render_.Define("bmp\\HUD\\Talk\\HistoryBack.sqb", 800, 92);
    render_.Define("bmp\\HUD\\Talk\\MoneyBox.sqb", 100, 26);
    render_.Define("bmp\\HUD\\Talk\\Scroller.sqb", 12, 84);
    hale = world.Make("Hale", 0);
    kade = world.Make("Kade", 0);
    kade->SetRoomName("GuardPost");
    questasm::AsmOutput built;
    std::string error;
    ASSERT_TRUE(questasm::Assemble(kKade, "kade", built, error)) << error;
    ASSERT_TRUE(GameQuestScript().LoadQuestProgramFiles(built.files, true, "kade"));
    SetGameScriptHost(&GameScriptHost::Instance());
    hooks_.onFrame = PlayFrame;
    g_steps.clear();
    g_answersSeen.clear();
    g_historySeen.clear();
    g_selectedSeen.clear();
    g_keysTaken.clear();
  }
  void TearDown() override {
    GameQuestScript().FreeQuestProgram();
    SetGameScriptHost(nullptr);
    SetQuestHooks(nullptr);
    UiTest::TearDown();
  }
  static void Press(std::initializer_list<int> keys) {
    for (int k : keys) g_steps.push_back({k, false});
  }
  static void Look() { g_steps.push_back({0, true}); }
  static void ClearListener() { g_steps.push_back({0, false, true}); }
  // A node of the kind; begun when its time has started to run.
  static QueuedAction* Node(ActionKind kind, bool begun) {
    QueuedAction* a = NewQueuedAction(kind);
    a->Time = begun ? 0.5f : 1.0f;
    a->InitTime = 1.0f;
    return a;
  }
  int Choice() { return GameQuestScript().IntVariable(30); }

  FakeQuestHooks quest;
  actortest::ActorWorld world;
  ZMonster* hale = nullptr;
  ZMonster* kade = nullptr;
};

TEST_F(Talk, AnswerByNumberOnlyWithinTheAnswersOffered) {
  // "5" of three does nothing; "2" picks the second; Enter goes on after the reply.
  Press({'5'});
  Look();
  Press({'2'});
  Look();
  Press({kEnter});
  ASSERT_TRUE(StartTalk(hale, kade));
  EXPECT_EQ(Choice(), 22);
  // "5" chose nothing, and went no further (the level would take it for Rey).
  ASSERT_FALSE(g_keysTaken.empty());
  EXPECT_TRUE(g_keysTaken[0]);
  ASSERT_EQ(g_answersSeen.size(), 2u);
  EXPECT_EQ(g_answersSeen[0], "1) One|2) Two|3) Three");
  // The prompt to go on (the game's local string; its fallback here).
  EXPECT_EQ(g_answersSeen[1], GetLocalString(kTalkContinueString, "Continue..."));
  EXPECT_EQ(GameQuestScript().IntVariable(31), 0);  // the pass ended in the rule
  // The conversation is over: back on the tactical screen, the pause as it was.
  EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::MainHud);
  EXPECT_EQ(hooks_.pauseBits & 2, 0);
}

TEST_F(Talk, ThePartnerIsMarkedWhileHeSpeaksAndNotAfterTheTalk) {
  hale->Selected = 1;
  Look();
  Press({'1'});
  Look();
  Press({kEnter});
  ASSERT_TRUE(StartTalk(hale, kade));
  // Each step marks the partner, not the player's speaker.
  const std::vector<std::string> expected = {"1 0", "1 0"};
  EXPECT_EQ(g_selectedSeen, expected);
  EXPECT_EQ(kade->Selected, 0);
}

TEST_F(Talk, TheListenersSecondListFollowsHisQueueAfterTheTalk) {
  // A turn towards the speaker had begun; the scripts queued a walk.
  kade->m_Queue.Actions = Node(ActionKind::akTurn, true);
  kade->m_Queue.Actions->next = Node(ActionKind::akHold, false);
  kade->m_Queue.m_PlannedList = kade->m_Queue.m_PlannedTail = Node(ActionKind::akStep, false);
  Press({'2', kEnter});
  ASSERT_TRUE(StartTalk(hale, kade));
  ASSERT_NE(kade->m_Queue.Actions, nullptr);
  EXPECT_EQ(kade->m_Queue.Actions->WType, ActionKind::akHold);
  ASSERT_NE(kade->m_Queue.Actions->next, nullptr);
  EXPECT_EQ(kade->m_Queue.Actions->next->WType, ActionKind::akStep);
  EXPECT_EQ(kade->m_Queue.m_PlannedList, nullptr);
  EXPECT_EQ(kade->m_Queue.m_PlannedTail, nullptr);
  // A turn that has not begun stays.
  FreeActionList(&kade->m_Queue.Actions);
  kade->m_Queue.Actions = Node(ActionKind::akTurn, false);
  Press({'2', kEnter});
  ASSERT_TRUE(StartTalk(hale, kade));
  ASSERT_NE(kade->m_Queue.Actions, nullptr);
  EXPECT_EQ(kade->m_Queue.Actions->WType, ActionKind::akTurn);
  FreeActionList(&kade->m_Queue.Actions);
}

TEST_F(Talk, ClearingTheListenersActionsDuringTheTalkDropsHisSecondList) {
  kade->m_Queue.m_PlannedList = kade->m_Queue.m_PlannedTail = Node(ActionKind::akStep, false);
  ClearListener();
  Press({'2', kEnter});
  ASSERT_TRUE(StartTalk(hale, kade));
  EXPECT_EQ(kade->m_Queue.Actions, nullptr);
  EXPECT_EQ(kade->m_Queue.m_PlannedList, nullptr);
  // Outside the talk screen the second list stays.
  ASSERT_NE(ScreenManager::OpenScreen(), ScreenId::Talk);
  kade->m_Queue.m_PlannedList = kade->m_Queue.m_PlannedTail = Node(ActionKind::akStep, false);
  ScriptValue args[12], result;
  args[0].SetString("Kade");
  GameScriptHost::Instance().UserFunc(148, 1, args, &result);
  EXPECT_NE(kade->m_Queue.m_PlannedList, nullptr);
  FreeActionList(&kade->m_Queue.m_PlannedList);
  kade->m_Queue.m_PlannedTail = nullptr;
}

TEST_F(Talk, EnterNeedsASelectionWhenAnAnswerIsExpected) {
  Press({kEnter, kEnter, kDown, kDown, kEnter, kEnter});
  ASSERT_TRUE(StartTalk(hale, kade));
  EXPECT_EQ(Choice(), 22);
}

TEST_F(Talk, TheHistoryKeepsBothSidesOfTheExchange) {
  Press({'3'});
  Look();
  Press({' '});
  ASSERT_TRUE(StartTalk(hale, kade));
  EXPECT_EQ(Choice(), 33);
  const std::vector<std::string> expected = {"Kade: Halt.", "", "Hale: Three", "Kade: Go on then."};
  EXPECT_EQ(g_historySeen, expected);
  // A short history needs no scroll bar.
  EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::MainHud);
}

TEST_F(Talk, AShortHistoryShowsNoScrollBarAndIgnoresTheWheel) {
  ScreenManager::Open(ScreenId::Talk);
  TalkScreen* s = OpenTalkScreen();
  ASSERT_NE(s, nullptr);
  s->SetPartners(kade, hale);
  s->AddHistory("Kade: Halt.", kTalkWhite);
  s->ResetHistoryScroll();
  EXPECT_TRUE(s->HistoryScroller()->IsHidden());
  const float before = s->History()->m_Offset;
  s->OnWheel(3);
  EXPECT_EQ(s->History()->m_Offset, before);
  // Seventy lines at most.
  for (int i = 0; i < 100; ++i) s->AddHistory("line " + std::to_string(i), kTalkGrey);
  EXPECT_EQ(s->History()->Count(), kTalkHistoryLines);
  EXPECT_EQ(s->History()->EntryText(kTalkHistoryLines - 1), "line 99");
  EXPECT_FALSE(s->HistoryScroller()->IsHidden());
}

TEST_F(Talk, NothingStartsWithTheSameActorTwiceOrWithoutAListener) {
  EXPECT_FALSE(StartTalk(kade, kade));
  EXPECT_FALSE(StartTalk(hale, nullptr));
  EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::None);
}

TEST_F(Talk, TheApplicationStoppingEndsAStepWithoutAnAnswer) {
  // No key at all: the first frame stops the application.
  ASSERT_TRUE(StartTalk(hale, kade));
  EXPECT_EQ(Choice(), 0);
}

}  // namespace
}  // namespace questhost
