/*
 * Runs the question screen of character creation: a photo fills the upper part, with the question
 * and its answer lines below. Keys and clicks change the selection in the answer list, and the
 * disabled flag of the hidden OK control follows that selection. Pressing OK leads through its
 * release handler to Confirm, which gives the chosen lines to the questionnaire and then shows the
 * next question or goes to Finish. Draw goes to Finish too when the questionnaire is no longer
 * asking, so a refused file is also handled there.
 */
#include "menus/CharCreateScreen.h"

#include <cstdio>
#include <tuple>

#include "core/Log.h"
#include "core/Random.h"
#include "menus/MenuHooks.h"
#include "menus/NewGameStart.h"
#include "render/ScreenScale.h"
#include "ui/ControllerLink.h"
#include "ui/TextList.h"
#include "ui/UiRender.h"

namespace {

constexpr std::uint32_t kQuestionTextColour = 0xffffffffu;

// The cast is unchecked, so this handler fits only controls whose m_Owner is this screen or null.
void QuestionOkRelease(Control* c) {
  Control::DefaultRelease(c);
  if (auto* s = static_cast<CharCreateDialogScreen*>(c->m_Owner)) s->Confirm();
}

// Positions are design units, scaled and cut to whole pixels: 793.75 at a scale of 2 gives 1587.
std::unique_ptr<Control> QuestionFramePicture(float x, float y, const char* name) {
  auto c = std::make_unique<Control>(int(x * UiScaleX()), int(y * UiScaleY()), name, nullptr, nullptr);
  c->m_OnPress = Control::NoAction;
  c->m_OnRelease = Control::NoAction;
  return c;
}

// An area of the design space as a plain hit box (no picture).
std::unique_ptr<Control> QuestionArea(float x, float y, float w, float h) {
  auto c = std::make_unique<Control>();
  c->m_X = int(x * UiScaleX());
  c->m_Y = int(y * UiScaleY());
  c->m_Width = int(w * UiScaleX());
  c->m_Height = int(h * UiScaleY());
  return c;
}

}  // namespace

// Takes the first photo not yet shown, searching upwards from start and wrapping round, and marks
// it. None repeats until the set is full and cleared; just after that, the last photo can come up
// again.
int NextQuestionPhoto(std::bitset<kQuestionPhotos>& shown, int start) {
  if (shown.all()) shown.reset();
  // The second modulo brings a negative start into range: with 10 photos, -3 becomes 7.
  start = ((start % kQuestionPhotos) + kQuestionPhotos) % kQuestionPhotos;
  for (int i = 0; i < kQuestionPhotos; ++i) {
    const int n = (start + i) % kQuestionPhotos;
    if (!shown.test(std::size_t(n))) {
      shown.set(std::size_t(n));
      return n;
    }
  }
  return start;  // not reached: the set was not full
}

CharCreateDialogScreen::CharCreateDialogScreen() {
  m_ScreenNumber = ScreenId::CharCreate;
  const float xs = UiScaleX(), ys = UiScaleY();
  m_Cursor = UiRender().LoadBmpTexture("Menu\\Cursors\\CurMENUBullet.sqb", "HUD\\");
  m_Background = QuestionFramePicture(0, 0, "Menu\\Controls\\back.sqb");
  for (auto [x, y, name] : {std::tuple{0.f, 0.f, "CreateCharHUD\\Dialog\\Left.sqb"},
                            std::tuple{793.75f, 0.f, "CreateCharHUD\\Dialog\\Right.sqb"},
                            std::tuple{0.f, 0.f, "CreateCharHUD\\Dialog\\Top.sqb"},
                            std::tuple{0.f, 400.f, "CreateCharHUD\\Dialog\\Back.sqb"}})
    Add(QuestionFramePicture(x, y, name));
  m_QuestionArea = Add(QuestionArea(17.1875f, 420.3125f, 764.0625f, 42.96875f));
  m_AnswerArea = Add(QuestionArea(21.875f, 468.75f, 754.6875f, 117.1875f));
  // The text keeps a margin of 5 units inside the area: 10 off the size, 5 onto the position.
  m_QuestionList =
      std::make_unique<TextList>(m_QuestionArea->m_Width - int(10 * xs), m_QuestionArea->m_Height - int(10 * ys),
                                 m_QuestionArea->m_X + int(5 * xs), m_QuestionArea->m_Y + int(5 * ys), 2);
  m_AnswerList = std::make_unique<TextList>(m_AnswerArea->m_Width - int(40 * xs), m_AnswerArea->m_Height - int(20 * ys),
                                            m_AnswerArea->m_X + int(20 * xs), m_AnswerArea->m_Y + int(10 * ys), 2);
  // OK has no picture and lies off the screen: Enter and a second click press it.
  m_Ok = Add(QuestionArea(800, 800, 7.8125f, 7.8125f));
  m_Ok->m_OnPress = Control::DefaultPress;
  m_Ok->m_OnRelease = QuestionOkRelease;
  m_Ok->m_Owner = this;
  m_Ok->m_Disabled = 1;

  MenuNeighbours().CaptureCursor(false);
  const CreatedCharacter& hero = TheCreatedCharacter();
  m_Questionnaire.Load();
  m_Questionnaire.Start(hero.sex, hero.country, LooksRandomInt(3));
  // A refused file ends the questionnaire at its first frame.
  if (m_Questionnaire.GetState() == Questionnaire::State::Asking) Show();
  PickPhoto();
}

CharCreateDialogScreen::~CharCreateDialogScreen() = default;

void CharCreateDialogScreen::PickPhoto() {
  m_Photo = NextQuestionPhoto(m_Shown, LooksRandomInt(kQuestionPhotos));
  char name[96];
  std::snprintf(name, sizeof name, "BMP\\HUD\\CreateCharHUD\\Dialog\\Shots\\%d.jpg", m_Photo + 1);
  m_PhotoPicture = UiRender().LoadTexture(name, nullptr, false, -1);
  // The scale is set once, by the first photo with a height, to make it 400 units high: at a UI
  // scale of 1.5, a height of 300 gives 2. Later photos reuse it; while it is 0, Draw leaves the
  // photo out.
  if (m_PhotoScale == 0 && m_PhotoPicture) {
    const float h = PictureHeight(m_PhotoPicture);
    if (h > 0) m_PhotoScale = 400 * UiScaleY() / h;
  }
}

void CharCreateDialogScreen::Show() {
  m_QuestionList->Clear();
  m_AnswerList->Clear();
  m_AnswerList->m_Selected = -1;
  m_QuestionList->AddLine(m_Questionnaire.QuestionTextShown().c_str(), kQuestionTextColour, 2, 0);
  // Each entry carries its answer's index as link, which ChosenLines and SelectAnswer use to get
  // from list rows to answers.
  const auto& answers = m_Questionnaire.AnswersShown();
  for (std::size_t i = 0; i < answers.size(); ++i)
    m_AnswerList->AddLine(answers[i].c_str(), kQuestionTextColour, 2, int(i));
  m_AnswerList->m_MultiSelect = m_Questionnaire.Multi() ? 1 : 0;
}

// Comparing with the last answer found is enough because the rows of one answer are adjacent:
// selected rows linked 0, 0, 1 give 0, 1.
std::vector<int> CharCreateDialogScreen::ChosenLines() const {
  std::vector<int> lines;
  const TextList& l = *m_AnswerList;
  for (int i = 0; i < l.Count(); ++i) {
    if (!l.IsSelected(i)) continue;
    // An answer wrapped over several entries counts once.
    const int answer = l.EntryLink(i);
    if (lines.empty() || lines.back() != answer) lines.push_back(answer);
  }
  return lines;
}

void CharCreateDialogScreen::SelectAnswer(int line) {
  TextList& l = *m_AnswerList;
  for (int i = 0; i < l.Count(); ++i)
    if (l.EntryLink(i) == line) {
      l.SetSelection(i);
      return;
    }
}

void CharCreateDialogScreen::Confirm() {
  if (m_Finished || m_Questionnaire.GetState() != Questionnaire::State::Asking) return;
  const std::vector<int> lines = ChosenLines();
  if (lines.empty()) return;
  const bool ended = m_Questionnaire.Answer(lines);
  // A new question starts without a choice, so OK must not stay enabled from the previous one.
  m_Ok->m_Disabled = 1;
  if (ended) return Finish();
  Show();
  PickPhoto();
}

void CharCreateDialogScreen::Finish() {
  if (m_Finished) return;
  // Set before the hand-over, so that a further call from Confirm or Draw cannot hand the answers
  // over twice.
  m_Finished = true;
  if (m_Questionnaire.GetState() == Questionnaire::State::Failed)
    LogMessage(5, "The questionnaire ends with the answers given so far: %s", m_Questionnaire.Problem().c_str());
  FinishCharacterCreation(m_Questionnaire);
}

bool CharCreateDialogScreen::OnKey(InputCode code) {
  if (m_Finished) return true;
  const int key = VirtualKey(code);
  if (key >= '1' && key <= '9') {
    const int line = key - '1';
    if (line < int(m_Questionnaire.AnswersShown().size())) {
      SelectAnswer(line);
      m_Ok->m_Disabled = ChosenLines().empty();
    }
    return true;
  }
  if (Window::OnKey(code)) return true;
  if (code == InputCode::LeftClick) {
    ControllerLink& ctl = UiController();
    const int entry = m_AnswerList->LineAt(ctl.CursorX(), ctl.CursorY());
    if (entry < 0) return false;
    // Links are compared instead of entries, so a second click on another row of a wrapped answer
    // still confirms.
    const int line = m_AnswerList->EntryLink(entry);
    // A click on the line already chosen confirms.
    if (!m_Ok->m_Disabled && m_AnswerList->m_Selected >= 0 &&
        m_AnswerList->EntryLink(m_AnswerList->m_Selected) == line &&
        m_AnswerList->IsSelected(m_AnswerList->m_Selected)) {
      UiController().ClickWidget(m_Ok);
      return true;
    }
    SelectAnswer(line);
    m_Ok->m_Disabled = ChosenLines().empty();
    return true;
  }
  if (key == 13) {
    if (!m_Ok->m_Disabled) UiController().ClickWidget(m_Ok);
    return true;
  }
  return false;
}

void CharCreateDialogScreen::Draw(float dt) {
  if (m_Hidden) return;
  // Must come before the m_Finished test, which would otherwise leave a failed start on an empty
  // screen.
  if (!m_Finished && m_Questionnaire.GetState() != Questionnaire::State::Asking) return Finish();
  if (m_Finished) return;
  m_Ok->m_Disabled = ChosenLines().empty();
  UiRenderer& r = UiRender();
  // Drawn from back to front: the background, the photo, the window's own controls, then the text.
  if (m_Background) m_Background->Draw(dt);
  if (m_PhotoPicture && m_PhotoScale > 0) {
    const float w = PictureWidth(m_PhotoPicture) * m_PhotoScale;
    // Centred in the 800 by 400 units above the text: at UI scale 1, a photo 500 wide starts at
    // 150.
    const float x = (800 * UiScaleX() - w) / 2;
    const float h = PictureHeight(m_PhotoPicture) * m_PhotoScale;
    const float y = (400 * UiScaleY() - h) / 2;
    r.DrawSpriteScaled(m_PhotoPicture, x, y, m_PhotoScale, m_PhotoScale);
  }
  Window::Draw(dt);
  m_QuestionList->Draw(dt);
  m_AnswerList->Draw(dt);
}

std::unique_ptr<Window> CreateCharCreateScreen() { return std::make_unique<CharCreateDialogScreen>(); }
