#include "quest/Talk.h"

#include <string>

#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "core/Log.h"
#include "platform/window/Window.h"
#include "quest/QuestHooks.h"
#include "quest/QuestState.h"
#include "quest/TalkScreen.h"
#include "quest/script/Interpreter.h"
#include "ui/ControllerLink.h"
#include "ui/ScreenManager.h"
#include "ui/UiHooks.h"

namespace win = plat::window;

namespace {

// The partners of the last conversation, by GUMID.
int g_lastSpeaker = -1, g_lastListener = -1;
int g_talkDepth = 0;
// The shop the scripts opened during the conversation.
std::string g_tradeShop;

constexpr int kIdleWaitMs = 1;
constexpr std::size_t kMaxNameText = 255;

std::string NameOf(const ZMonster* a) {
  std::string s = a && a->Name ? a->Name : "";
  if (s.size() > kMaxNameText) s.resize(kMaxNameText);
  return s;
}

// Gives up every level of the game lock this thread holds; returns how many.
int ReleaseGameLock() {
  MultiPlayerManager* m = gMultiPlayer;
  if (!m || !m->HoldsLock()) return 0;
  const int depth = m->LockDepth();
  for (int i = 0; i < depth; ++i) m->Unlock();
  return depth;
}

void RetakeGameLock(int depth) {
  for (int i = 0; i < depth; ++i) gMultiPlayer->Lock();
}

// One frame of the waiting dialogue: the prompt in a step without answers,
// the answer under the cursor, then a game frame.
void TalkFrame(TalkScreen& s) {
  if (!s.m_ExpectsAnswer && s.m_ShowsAnswers) s.ShowContinuePrompt();
  s.HoverAnswerAtCursor();
  GetUiHooks().FrameStep();
}

// Waits for the player; false when the application stopped first.
bool WaitForPlayer() {
  UiHooks& hooks = GetUiHooks();
  const bool wasModal = ScreenManager::IsModal();
  ScreenManager::SetModal(true);
  hooks.SetModalMarker(true);
  win::Msg msg;
  bool answered = false;
  while (hooks.IsAppRunning()) {
    TalkScreen* s = OpenTalkScreen();
    if (!s) break;
    if (s->Answered()) {
      answered = true;
      break;
    }
    const bool active = hooks.IsAppActive();
    const int depth = ReleaseGameLock();
    bool got, quit = false;
    if (active) {
      got = win::PeekMessage(&msg, true);
      if (!got && win::WaitMessage(kIdleWaitMs)) got = win::PeekMessage(&msg, true);
    } else {
      quit = !win::GetMessage(&msg);
      got = !quit;
    }
    RetakeGameLock(depth);
    if (quit || (got && msg.message == win::WM_QUIT)) {
      // The main loop ends on it.
      win::PostQuitMessage(int(msg.wParam));
      break;
    }
    if (got) {
      win::TranslateMessage(&msg);
      win::DispatchMessage(&msg);
    } else if (active && hooks.CheckDevice()) {
      TalkFrame(*s);
    }
  }
  hooks.SetModalMarker(wasModal);
  ScreenManager::SetModal(wasModal);
  return answered;
}

}  // namespace

int RunTalkStep(QuestInterpreter& q, bool withAnswers) {
  TalkScreen* s = OpenTalkScreen();
  if (!s || !s->History()) return 0;
  // A step that offers no answer cannot wait for one.
  const bool expects = withAnswers && q.AnswerCount() > 0;
  s->BeginStep(expects, expects ? q.AnswerCount() : 0);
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
  ScreenManager::Open(kTalkScreen);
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
  q.DisplayQuestRoom(listener->RoomName);
  q.RunQuestRules();
  --g_talkDepth;

  s = OpenTalkScreen();
  const int after = s ? s->m_AfterTalk : 0;
  if (s) s->Close();
  ZMonster* main = MainSelected();
  if (after == 5) {
    if (main) ::SetMainSelected(main);
    ScreenManager::Open(5);
    QuestNeighbours().OpenTradeScreen(g_tradeShop.c_str(), NameOf(listener).c_str(), main);
  } else if (s) {
    ScreenManager::Open(0);
    if (main) ::SetMainSelected(main);
  }
  hooks.SetHardPause((pauses & 2) != 0);
  return true;
}

bool IsTalking() { return g_talkDepth > 0 && OpenTalkScreen(); }

bool DeferTradeAfterTalk(const char* shop) {
  TalkScreen* s = OpenTalkScreen();
  if (!s || g_talkDepth <= 0) return false;
  s->m_AfterTalk = 5;
  g_tradeShop = shop ? shop : "";
  return true;
}

bool RestartTalk() {
  ZMonster* speaker = FindMonsterByGUMID(g_lastSpeaker, false);
  ZMonster* listener = FindMonsterByGUMID(g_lastListener, false);
  if (!listener || (g_lastSpeaker >= 0 && !speaker)) return false;
  return StartTalk(speaker, listener);
}
