#include "quest/Talk.h"

#include <string>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "core/Log.h"
#include "game/GameModes.h"
#include "quest/QuestHooks.h"
#include "quest/QuestState.h"
#include "quest/TalkScreen.h"
#include "quest/script/Interpreter.h"
#include "ui/ControllerLink.h"
#include "ui/ModalLoop.h"
#include "ui/ScreenManager.h"
#include "ui/UiHooks.h"

namespace {

// The partners of the last conversation, by GUMID.
int g_lastSpeaker = -1, g_lastListener = -1;
int g_talkDepth = 0;
// The shop the scripts opened during the conversation.
std::string g_tradeShop;

constexpr std::size_t kMaxNameText = 255;

std::string NameOf(const ZMonster* a) {
  std::string s = a && a->Name ? a->Name : "";
  if (s.size() > kMaxNameText) s.resize(kMaxNameText);
  return s;
}

// The partner's marker shows who speaks; the player's while he picks an answer.
void ShowWhoSpeaks(TalkScreen& s, bool player) {
  ZMonster* listener = s.Listener();
  ZMonster* speaker = s.Speaker();
  if (player) {
    if (listener) listener->Deselect();
    if (speaker) speaker->Select(false);
  } else {
    if (speaker) speaker->Deselect();
    if (listener) listener->Select(false);
  }
}

// One frame of the waiting dialogue: the prompt in a step without answers,
// the answer under the cursor, then a game frame.
void TalkFrame(TalkScreen& s) {
  if (!s.m_ExpectsAnswer && s.m_ShowsAnswers) s.ShowContinuePrompt();
  if (s.HoverAnswerAtCursor() >= 0) ShowWhoSpeaks(s, true);
  GetUiHooks().FrameStep();
}

// Waits for the player; false when the application stopped first.
bool WaitForPlayer() {
  bool answered = false;
  RunModalLoop(
      [&answered] {
        TalkScreen* s = OpenTalkScreen();
        answered = s && s->Answered();
        return !s || answered;
      },
      [] {
        if (TalkScreen* s = OpenTalkScreen()) TalkFrame(*s);
      });
  return answered;
}

// What the scripts queued for the listener while he talked (his second
// list) follows his queue, after a turn towards the speaker that had begun.
void ResumeListener(ZMonster* listener) {
  if (!listener || listener->m_Queue.IsPlanningOrders()) return;
  if (QueuedAction* head = listener->m_Queue.Actions;
      head && head->WType == ActionKind::akTurn && head->Time != head->InitTime) {
    listener->m_Queue.Actions = head->next;
    DestroyQueuedAction(head, true);
  }
  if (!listener->m_Queue.m_PlannedList) return;
  QueuedAction** end = &listener->m_Queue.Actions;
  while (*end) end = &(*end)->next;
  *end = listener->m_Queue.m_PlannedList;
  listener->m_Queue.m_PlannedList = listener->m_Queue.m_PlannedTail = nullptr;
}

}  // namespace

int RunTalkStep(QuestInterpreter& q, bool withAnswers) {
  TalkScreen* s = OpenTalkScreen();
  if (!s || !s->History()) return 0;
  // A step that offers no answer cannot wait for one.
  const bool expects = withAnswers && q.AnswerCount() > 0;
  s->BeginStep(expects, expects ? q.AnswerCount() : 0);
  ShowWhoSpeaks(*s, false);
  s->AddHistory(NameOf(s->Listener()) + ": " + q.SpeechText(), kTalkWhite);
  if (expects)
    s->ShowAnswers(q);
  else
    s->ShowContinuePrompt();
  if (!WaitForPlayer()) return 0;
  s = OpenTalkScreen();
  if (!s || !expects) return 0;
  const int chosen = s->SelectedAnswer();
  if (chosen < 0 || chosen >= q.AnswerCount()) return 0;
  s->AddHistory(" ", kTalkWhite);
  s->AddHistory(NameOf(s->Speaker()) + ": " + q.AnswerText(chosen), kTalkGrey);
  return q.AnswerValue(chosen);
}

bool StartTalk(ZMonster* speaker, ZMonster* listener) {
  if (!listener || speaker == listener) return false;
  // One conversation at a time: a script cannot start another inside it.
  if (g_talkDepth > 0) return false;
  UiHooks& hooks = GetUiHooks();
  ScreenManager::Open(ScreenId::Talk);
  TalkScreen* s = OpenTalkScreen();
  if (!s) {
    LogMessage(4, "StartTalk: the dialogue screen could not be opened");
    return false;
  }
  const int pauses = hooks.PauseBits();
  hooks.SetHardPause(true);
  s->SetPartners(listener, speaker);
  g_lastSpeaker = speaker ? speaker->GUMID : -1;
  g_lastListener = listener->GUMID;
  QuestFlags& f = TheQuestFlags();
  if (speaker) f.hostTexts[0] = NameOf(speaker);
  f.hostTexts[1] = NameOf(listener);

  g_tradeShop.clear();
  ++g_talkDepth;
  QuestInterpreter& q = GameQuestScript();
  // No room at all leaves the quest room; an empty name looks for one and finds none.
  const std::optional<std::string>& room = listener->m_Identity.RoomName;
  q.DisplayQuestRoom(room ? room->c_str() : nullptr);
  q.RunQuestRules();
  --g_talkDepth;

  s = OpenTalkScreen();
  const int after = s ? s->m_AfterTalk : 0;
  if (s) s->Close();
  // The scripts may have removed him meanwhile.
  listener = FindMonsterByGUMID(g_lastListener, false);
  ResumeListener(listener);
  ZMonster* main = MainSelected();
  if (after == 5) {
    if (main) ::SetMainSelected(main);
    ScreenManager::Open(ScreenId::Trade);
    QuestNeighbours().OpenTradeScreen(g_tradeShop.c_str(), NameOf(listener).c_str(), main);
  } else if (s) {
    ScreenManager::Open(ScreenId::MainHud);
    if (listener) listener->Deselect();
    if (main) ::SetMainSelected(main);
  }
  hooks.SetHardPause((pauses & 2) != 0);
  return true;
}

ZMonster* TalkPartner() {
  TalkScreen* s = OpenTalkScreen();
  return s ? s->Listener() : nullptr;
}

void FreeTalkPartnerActions() {
  ZMonster* partner = TalkPartner();
  if (!partner || partner->m_Queue.IsPlanningOrders()) return;
  FreeActionList(&partner->m_Queue.m_PlannedList);
  partner->m_Queue.m_PlannedTail = nullptr;
}

bool DeferTradeAfterTalk(const char* shop) {
  TalkScreen* s = OpenTalkScreen();
  if (!s || g_talkDepth <= 0) return false;
  s->m_AfterTalk = 5;
  g_tradeShop = shop ? shop : "";
  return true;
}

void ForgetLastTalk() {
  g_lastSpeaker = g_lastListener = -1;
  g_tradeShop.clear();
}

bool RestartTalk() {
  ZMonster* speaker = FindMonsterByGUMID(g_lastSpeaker, false);
  ZMonster* listener = FindMonsterByGUMID(g_lastListener, false);
  if (!listener || (g_lastSpeaker >= 0 && !speaker)) return false;
  return StartTalk(speaker, listener);
}
