/*
 * Draws the dialogue and turns keys, clicks and the wheel into a selected answer and an answered
 * flag, which the talk call polls from its modal loop. SetPartners has to come first because it
 * creates the answer and history lists; without them the methods that fill or scroll them do
 * nothing. A step then runs BeginStep, adds a history line and shows either the answers or the
 * prompt. Keyboard, mouse and SelectedAnswer share the selection held by the answer list, so the
 * input that moved it last decides what Enter or a click accepts.
 */
#include "quest/TalkScreen.h"

#include <algorithm>
#include <cstdio>

#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ZMonster.h"
#include "core/LocalStrings.h"
#include "game/GameModes.h"
#include "quest/script/Interpreter.h"
#include "ui/ControllerLink.h"
#include "ui/FacePictures.h"
#include "ui/ScreenManager.h"
#include "ui/Scroller.h"
#include "ui/TextList.h"
#include "ui/UiRender.h"

namespace {

constexpr int kFont = 2;
constexpr int kVkReturn = 0x0d, kVkSpace = 0x20, kVkUp = 0x26, kVkDown = 0x28;

int ScaledX(float x) { return int(x * UiScaleX()); }
int ScaledY(float y) { return int(y * UiScaleY()); }

Control* Back(int x, int y, const char* picture) {
  auto* c = new Control(ScaledX(float(x)), ScaledY(float(y)), picture, nullptr, nullptr);
  return c;
}

// The right and bottom edges lie outside, so a box at 0 with width 10 takes x from 0 to 9.
bool Inside(const Control* c, int x, int y) {
  return c && x >= c->m_X && x < c->m_X + c->m_Width && y >= c->m_Y && y < c->m_Y + c->m_Height;
}

}  // namespace

TalkScreen::TalkScreen() {
  m_ScreenNumber = ScreenId::Talk;
  m_Default = nullptr;
  m_Scroller = new Scroller(ScaledX(784), ScaledY(378), "Talk\\Scroller.sqb", nullptr);
  m_Scroller->m_Thumb = m_Scroller->m_GrabbedThumb = UiRender().LoadBmpTexture("Talk\\ScrollerPimpa.sqb", "HUD\\");
  m_Scroller->m_Hidden = 1;
  m_NameBox = Back(698, 571, "Talk\\MoneyBox.sqb");
  m_HistoryBack = Back(0, 370, "Talk\\HistoryBack.sqb");
  m_ChoiceBack = Back(0, 462, "Talk\\ChoiceBack.sqb");
  // Both backgrounds stay hidden until SetPartners, and Draw leaves out the lists and portraits
  // that belong to a hidden one.
  m_HistoryBack->m_Hidden = m_ChoiceBack->m_Hidden = 1;
  m_HistoryBack->m_OnPress = Control::DefaultPress;
  m_HistoryBack->m_OnRelease = Control::DefaultRelease;
  m_ChoiceBack->m_OnRelease = OnChoiceRelease;
  // OnChoiceRelease is static and finds its screen through this pointer.
  m_ChoiceBack->m_Owner = this;
  AppendControl(m_Controls, m_HistoryBack, true);
  AppendControl(m_Controls, m_ChoiceBack, true);
  AppendControl(m_Controls, m_NameBox, true);
  AppendControl(m_Controls, m_Scroller, true);
}

TalkScreen::~TalkScreen() { Close(); }

// Looked up anew on each call, so a partner removed during the talk comes back as null instead of
// a dangling pointer.
ZMonster* TalkScreen::Listener() const { return FindMonsterByGUMID(m_ListenerId, true); }
ZMonster* TalkScreen::Speaker() const { return FindMonsterByGUMID(m_SpeakerId, true); }

void TalkScreen::SetPartners(ZMonster* listener, ZMonster* speaker) {
  m_ListenerId = listener ? listener->GUMID : -1;
  m_SpeakerId = speaker ? speaker->GUMID : -1;
  m_HistoryBack->m_Hidden = m_ChoiceBack->m_Hidden = 0;
  m_Answers = std::make_unique<TextList>(m_ChoiceBack, ScaledX(25), ScaledY(11), kFont);
  m_History = std::make_unique<TextList>(m_HistoryBack, ScaledX(71), ScaledY(11), kFont);
  // The history's right edge stays clear of the scroll bar.
  m_History->SetWidth(m_Scroller->m_X - ScaledX(4) - m_History->m_X);
  m_History->AttachScroller(m_Scroller);
  m_Scroller->m_ArrowStep = 8 * UiScaleY();
  m_WheelList = m_History.get();
  m_WheelScroller = m_Scroller;
}

void TalkScreen::Close() {
  // The wheel list is a plain pointer to the history that m_History owns, so it is cleared before
  // the list is freed. A second call, as from the destructor after StartTalk has closed the
  // screen, finds nothing left to free.
  m_WheelList = nullptr;
  m_WheelScroller = nullptr;
  m_Answers.reset();
  m_History.reset();
}

void TalkScreen::ResetHistoryScroll() {
  if (!m_History) return;
  m_History->AttachScroller(m_Scroller);
  m_Scroller->m_ArrowStep = 8 * UiScaleY();
  m_Scroller->m_Pos = 0;
  m_History->ScrollFromScroller(m_Scroller);
  // Under two pages of history there is nothing to scroll.
  if (m_History->ContentHeight() < 2 * m_History->m_Height) m_Scroller->m_Hidden = 1;
}

void TalkScreen::AddHistory(const std::string& line, std::uint32_t colour) {
  if (!m_History) return;
  // Room for the new line within the seventy kept.
  if (m_History->Count() >= kTalkHistoryLines) m_History->RemoveFirst(kTalkHistoryLines);
  m_History->AddLine(line.c_str(), colour, kFont, 0);
  ResetHistoryScroll();
}

void TalkScreen::ShowAnswers(const QuestInterpreter& q) {
  if (!m_Answers) return;
  m_Answers->Clear();
  m_Answers->SetSelection(-1);
  for (int i = 0; i < q.AnswerCount(); ++i) {
    char number[16];
    std::snprintf(number, sizeof(number), "%d) ", i + 1);
    // The label counts from 1 but the line's value from 0: the third answer reads "3) " and
    // carries 2.
    m_Answers->AddLine((number + q.AnswerText(i)).c_str(), kTalkGrey, kFont, i);
  }
  m_ShowsAnswers = q.AnswerCount() > 0;
}

void TalkScreen::ShowContinuePrompt() {
  if (!m_Answers) return;
  m_Answers->Clear();
  m_Answers->SetSelection(-1);
  m_Answers->AddLine(GetLocalString(kTalkContinueString, "Continue..."), kTalkWhite, kFont, -1);
  // TalkFrame puts up the prompt only while this flag is set in a step without answers, so
  // clearing it keeps the list from being rebuilt every frame.
  m_ShowsAnswers = false;
}

void TalkScreen::BeginStep(bool expectsAnswer, int answerCount) {
  m_ExpectsAnswer = expectsAnswer;
  m_AnswerCount = answerCount;
  // Left over from the step before, this flag would end the new wait at once.
  m_Answered = false;
}

int TalkScreen::SelectedAnswer() const {
  if (!m_Answers || !m_ExpectsAnswer) return -1;
  for (int i = 0; i < m_Answers->Count() && i < m_AnswerCount; ++i)
    if (m_Answers->IsSelected(i)) return i;
  return -1;
}

int TalkScreen::HoverAnswerAtCursor() {
  if (!m_Answers || !m_ExpectsAnswer) return -1;
  ControllerLink& c = UiController();
  // Off the answers the old selection stays, so a choice made with the arrow keys survives a
  // cursor resting elsewhere.
  if (!Inside(m_ChoiceBack, c.CursorX(), c.CursorY())) return -1;
  const int line = m_Answers->LineAt(c.CursorX(), c.CursorY());
  if (line < 0 || line >= m_AnswerCount) return -1;
  m_Answers->SetSelection(line);
  return line;
}

bool TalkScreen::OnKey(InputCode code) {
  const int key = VirtualKey(code);
  // A digit selects and accepts in one press, while the arrows only select. Answers from the tenth
  // on can be reached only by arrows or mouse.
  if (key >= '1' && key <= '9') {
    const int n = key - '0';
    // A digit of no answer does nothing, and goes no further either: the
    // level behind the dialogue would take it as a squad member's number.
    if (!m_ExpectsAnswer || n > m_AnswerCount || !m_Answers) return true;
    m_Answers->SetSelection(n - 1);
    m_Answered = true;
    return true;
  }
  switch (key) {
    case kVkReturn:
    case kVkSpace:
      // A step that waits for an answer goes on only with one chosen.
      if (!m_ExpectsAnswer || SelectedAnswer() >= 0) m_Answered = true;
      return true;
    case kVkUp:
    case kVkDown: {
      if (!m_Answers || !m_ExpectsAnswer || m_AnswerCount <= 0) return false;
      const int at = SelectedAnswer();
      // With nothing selected, Down starts at the first answer and Up at the last. The ends do not
      // wrap: of three answers, Down on index 2 stays at 2 and Up on 0 stays at 0.
      int next = key == kVkDown ? at + 1 : (at < 0 ? m_AnswerCount - 1 : at - 1);
      if (next < 0) next = 0;
      if (next >= m_AnswerCount) next = m_AnswerCount - 1;
      m_Answers->SetSelection(next);
      return true;
    }
    default:
      return false;
  }
}

void TalkScreen::OnChoiceRelease(Control* c) {
  Control::DefaultRelease(c);
  auto* screen = static_cast<TalkScreen*>(c->m_Owner);
  if (!screen) return;
  // A click accepts the current selection even if the cursor is on no line at that moment; without
  // a selection, a step that expects an answer keeps waiting.
  if (!screen->m_ExpectsAnswer || screen->SelectedAnswer() >= 0) screen->m_Answered = true;
}

void TalkScreen::OnWheel(float delta) {
  if (!m_History || m_Scroller->m_Hidden) return;
  if (delta > 0)
    m_Scroller->ScrollBy(40 * delta);
  else
    m_Scroller->ScrollBack(-40 * delta);
  m_History->ScrollFromScroller(m_Scroller);
}

void TalkScreen::DrawPortrait(ZMonster* actor, int x, int y, float largeScale, float smallScale, int boxW, int boxH) {
  if (!actor) return;
  Texture* large = FacePicture(actor->m_Identity.Face, FaceKind::Large);
  Texture* t = large ? large : FacePicture(actor->m_Identity.Face, FaceKind::Face);
  if (!t) return;
  // The portrait keeps to its frame: a picture larger than the layout's faces is drawn smaller.
  const float w = PictureWidth(t), h = PictureHeight(t);
  float scale = large ? largeScale : smallScale;
  // The box is already in screen pixels, while x and y are still layout units. A picture 176 wide
  // and 98 high in a box of 88 by 98 at scale 1 gets the smallest of 1, 0.5 and 1, so it is drawn
  // at half size.
  if (w > 0 && h > 0) scale = std::min({scale, float(boxW) / w, float(boxH) / h});
  UiRender().DrawSpriteScaled(t, float(ScaledX(float(x))), float(ScaledY(float(y))), scale, scale);
}

void TalkScreen::Draw(float dt) {
  if (m_Hidden) return;
  // The lists, portraits and name are drawn after the base window, so they end up on top of it.
  Window::Draw(dt);
  if (!m_ChoiceBack->m_Hidden && m_Answers) {
    m_Answers->Draw(dt);
    ZMonster* speaker = Speaker();
    DrawPortrait(speaker, 704, 470, 1.0f, 2.1f, ScaledX(88), ScaledY(98));
    if (speaker && speaker->Name) {
      UiRenderer& r = UiRender();
      const std::string name = r.EllipsizeText(speaker->Name, kFont, m_NameBox->m_Width);
      const int w = r.GetTextWidth(name.c_str(), kFont), h = r.GetTextHeight(name.c_str(), kFont);
      r.DrawText2D(m_NameBox->m_X + (m_NameBox->m_Width - w) / 2, m_NameBox->m_Y + (m_NameBox->m_Height - h) / 2,
                   name.c_str(), kTalkWhite, kFont);
    }
  }
  if (!m_HistoryBack->m_Hidden && m_History) {
    m_History->Draw(dt);
    DrawPortrait(Listener(), 9, 379, 0.75f, 1.2f, ScaledX(56), ScaledY(76));
  }
}

TalkScreen* OpenTalkScreen() {
  if (ScreenManager::OpenScreen() != ScreenId::Talk) return nullptr;
  // The cast relies on RegisterTalkScreen having registered a TalkScreen under this number.
  return static_cast<TalkScreen*>(ScreenManager::Instance(ScreenId::Talk));
}

void RegisterTalkScreen() {
  ScreenManager::RegisterScreen(ScreenId::Talk,
                                []() -> std::unique_ptr<Window> { return std::make_unique<TalkScreen>(); });
}
