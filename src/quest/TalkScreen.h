// The dialogue screen (screen 1): the two partners' portraits, the player
// character's name, the history of what was said and the answers to pick.
// It does not drive the conversation: StartTalk opens it and the scripts'
// talk call writes into it and waits in its own modal loop.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "ui/Window.h"

class ZMonster;
class QuestInterpreter;

inline constexpr int kTalkHistoryLines = 70;
inline constexpr std::uint32_t kTalkWhite = 0xffffffffu;
inline constexpr std::uint32_t kTalkGrey = 0xff8c8c8cu;
// The prompt to go on (local string) shown in a step without answers.
inline constexpr int kTalkContinueString = 904;

class TalkScreen : public Window {
 public:
  TalkScreen();
  ~TalkScreen() override;

  bool OnKey(InputCode code) override;
  void Draw(float dt) override;
  void OnWheel(float delta) override;

  // Keeps both partners (by GUMID: either may be gone by the next frame),
  // shows the two backgrounds and makes the answer and history lists.
  void SetPartners(ZMonster* listener, ZMonster* speaker);
  void ResetHistoryScroll();
  // Frees both lists.
  void Close();

  // The talk call's writing: a line of the history (at most 70 kept), the
  // answers of a step (numbered from 1) or the prompt to go on.
  void AddHistory(const std::string& line, std::uint32_t colour);
  void ShowAnswers(const QuestInterpreter& q);
  void ShowContinuePrompt();
  // A step begins: it waits for an answer out of `answerCount` or only for the player to go on.
  void BeginStep(bool expectsAnswer, int answerCount);
  // The answer line under the cursor is highlighted (TalkFrame); its index, or -1.
  int HoverAnswerAtCursor();

  ZMonster* Listener() const;
  ZMonster* Speaker() const;
  TextList* Answers() const { return m_Answers.get(); }
  TextList* History() const { return m_History.get(); }
  Scroller* HistoryScroller() const { return m_Scroller; }
  bool Answered() const { return m_Answered; }
  // The selected answer (0-based), -1 for none.
  int SelectedAnswer() const;

  bool m_ExpectsAnswer = false;
  // After the conversation: 0 back to the tactical screen, 5 the trade screen.
  int m_AfterTalk = 0;
  bool m_Answered = false;
  int m_AnswerCount = 0;
  bool m_ShowsAnswers = false;

 private:
  static void OnChoiceRelease(Control* c);
  void DrawPortrait(ZMonster* actor, int x, int y, float largeScale, float smallScale, int boxW, int boxH);

  Scroller* m_Scroller = nullptr;
  Control* m_NameBox = nullptr;
  Control* m_HistoryBack = nullptr;
  Control* m_ChoiceBack = nullptr;
  std::unique_ptr<TextList> m_Answers;
  std::unique_ptr<TextList> m_History;
  int m_ListenerId = -1, m_SpeakerId = -1;
};

// The open dialogue screen, or null.
TalkScreen* OpenTalkScreen();
// Makes the screen switch build the dialogue screen for screen 1.
void RegisterTalkScreen();
