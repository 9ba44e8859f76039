/*
 * Shows a modal statistics dialog: a tab per entrant, the chosen entrant's cards with their
 * totals, figures of the match and, if offered, a name field and toggle for keeping a recording.
 * RunMatchStats builds the dialog, publishes it through g_statsDialog for the tab callback, runs
 * the loop and reads the answer from the controls before deleting them. Clicks and the Tab key
 * change m_Chosen, from which the next Draw picks what to show. Layout numbers are panel units,
 * scaled to pixels where they are used.
 */
#include <algorithm>
#include <cstdio>
#include <string>

#include "core/LocalStrings.h"
#include "menus/MultiplayerScreens.h"
#include "render/ScreenScale.h"
#include "ui/ControllerLink.h"
#include "ui/EditBox.h"
#include "ui/UiRender.h"

namespace {

constexpr const char* kStats = "Main\\Multiplayer\\Stats\\";
// Tab i stands in column i % 4 and row i / 4, so tab 5 is at 105, 28. The two tables have room for
// eight tabs.
constexpr float kTabX[4] = {14, 105, 196, 286};
constexpr float kTabY[2] = {10, 28};
constexpr float kCardTop = 45.3f;

std::string StatsPicture(const char* name) { return std::string(kStats) + name + ".sqb"; }

class MatchStatsDialog : public MessageBoxWindow {
 public:
  explicit MatchStatsDialog(const MatchStatsData& data);
  ~MatchStatsDialog() override;
  bool OnKey(InputCode code) override;
  void Draw(float dt) override;
  void ChooseTab(int tab);

  // Held by reference: the caller's data must outlive the dialog, and Draw reads it anew each
  // frame.
  const MatchStatsData& m_Data;
  Control* m_Tabs[kStatsTabs] = {};
  // 64 stands for no chosen tab: Draw then leaves out the cards and both blocks, and the Tab key
  // changes nothing.
  int m_Chosen = 64;
  // This field and m_Keep stay null unless a recording is offered, so code that uses them tests
  // for null first.
  EditBox* m_FileName = nullptr;
  Control* m_Keep = nullptr;
  Texture* m_Card = nullptr;
  Texture* m_Killed = nullptr;
  Texture* m_Highlight = nullptr;

 private:
  float X(float units) const { return float(m_Panel->m_X) + units * UiScaleX(); }
  float Y(float units) const { return float(m_Panel->m_Y) + units * UiScaleY(); }
  void Text(float x, float y, const std::string& text, std::uint32_t colour, int font) {
    UiRender().DrawText2D(int(X(x)), int(Y(y)), text.c_str(), colour, font);
  }
  // Here x is the right edge. The text width is already in pixels, so it is subtracted after
  // scaling.
  void RightText(float x, float y, const std::string& text, std::uint32_t colour, int font) {
    UiRender().DrawText2D(int(X(x)) - UiRender().GetTextWidth(text.c_str(), font), int(Y(y)), text.c_str(), colour,
                          font);
  }
  // A title, its rule, and four lines of figures between x0 and x1.
  void Block(float x0, float y0, float x1, const std::string& title, const std::vector<StatsLine>& lines);
};

MatchStatsDialog* g_statsDialog = nullptr;

void StatsTabRelease(Control* c) {
  Control::DefaultRelease(c);
  // A tab does not stay down by itself; the highlight is drawn from m_Chosen instead.
  c->m_On = c->m_PressedLook = 0;
  MatchStatsDialog* d = g_statsDialog;
  if (!d) return;
  for (int i = 0; i < kStatsTabs; ++i)
    if (d->m_Tabs[i] == c && !c->m_Disabled) d->ChooseTab(i);
}

MatchStatsDialog::MatchStatsDialog(const MatchStatsData& data) : MessageBoxWindow(NoLayout{}), m_Data(data) {
  const float xs = UiScaleX(), ys = UiScaleY();
  CreatePanel(StatsPicture("Back").c_str());
  m_Ok = CreateButton("MessageBox\\OKBtn.sqb", "MessageBox\\OKBtn_Sel.sqb");
  m_Ok->m_OffsetX = int(136.7f * xs);
  m_Ok->m_OffsetY = int(426 * ys);
  const int count = std::min<int>(int(data.entrants.size()), kStatsTabs);
  for (int i = 0; i < kStatsTabs; ++i) {
    auto* tab = new Control(0, 0, StatsPicture("SideTab").c_str(), nullptr, nullptr);
    tab->m_DisabledPic = UiRender().LoadBmpTexture(StatsPicture("SideTab_Disabled").c_str(), "HUD\\");
    tab->m_OffsetX = int(kTabX[i % 4] * xs);
    tab->m_OffsetY = int(kTabY[i / 4] * ys);
    tab->m_OnPress = Control::DefaultPress;
    tab->m_OnRelease = StatsTabRelease;
    // Tabs past the last entrant still exist but are disabled: with three entrants, tabs 3 and up.
    tab->m_Disabled = i >= count;
    m_Panel->AddChild(tab, false);
    m_Tabs[i] = tab;
  }
  if (data.offerRecording) {
    m_FileName = new EditBox(0, 0, int(4 * xs), int(2 * ys), int(154 * xs), StatsPicture("FileName").c_str(),
                             "BlinkCursor.ifl", 2, 0xff000000u);
    m_FileName->m_DisabledColour = kStatsGrey;
    m_FileName->m_OffsetX = int(17 * xs);
    m_FileName->m_OffsetY = int(392 * ys);
    m_FileName->m_FileNameOnly = 1;
    m_FileName->SetText(data.recordingName.c_str());
    m_FileName->SetFocus(true);
    m_Panel->AddChild(m_FileName, false);
    m_Keep = new Control(0, 0, StatsPicture("SaveGamePlayBtn").c_str(), StatsPicture("SaveGamePlayBtn_Pressed").c_str(),
                         nullptr);
    m_Keep->m_OffsetX = int(184 * xs);
    m_Keep->m_OffsetY = int(377 * ys);
    m_Keep->m_Toggle = 1;
    // Starts switched on, so the answer is to keep the recording unless the player turns the
    // toggle off.
    m_Keep->m_On = m_Keep->m_PressedLook = 1;
    m_Keep->m_OnPress = Control::DefaultPress;
    m_Keep->m_OnRelease = Control::DefaultRelease;
    m_Panel->AddChild(m_Keep, false);
  }
  UiRenderer& r = UiRender();
  m_Card = r.LoadBmpTexture(StatsPicture("MercFile").c_str(), "HUD\\");
  m_Killed = r.LoadBmpTexture(StatsPicture("Killed").c_str(), "HUD\\");
  m_Highlight = r.LoadBmpTexture(StatsPicture("SideTab_Highlighted").c_str(), "HUD\\");
  // A tab without an entrant falls back to 64: with three entrants, 2 is accepted and 3 is not.
  m_Chosen = data.chosenTab >= 0 && data.chosenTab < count ? data.chosenTab : 64;
  m_Hidden = 1;  // until the loop runs
}

MatchStatsDialog::~MatchStatsDialog() {
  for (Control*& t : m_Tabs) {
    delete t;
    t = nullptr;
  }
  // Both are null when no recording was offered, which delete accepts.
  delete m_FileName;
  delete m_Keep;
}

void MatchStatsDialog::ChooseTab(int tab) {
  if (tab >= 0 && tab < int(m_Data.entrants.size()) && tab < kStatsTabs) m_Chosen = tab;
}

bool MatchStatsDialog::OnKey(InputCode code) {
  // The name field gets the key first, so a q that it takes goes into the name instead of closing
  // the dialog.
  if (m_FileName && !m_FileName->m_Disabled && m_FileName->OnChar(int(code))) return true;
  const int key = VirtualKey(code);
  // Tab is consumed even when nothing is chosen, so it does not reach the base class.
  if (key == 9) {
    if (m_Chosen != 64) m_Chosen = NextStatsTab(m_Chosen, std::min<int>(int(m_Data.entrants.size()), kStatsTabs));
    return true;
  }
  if (key == 'Q' || key == 'q') {
    m_Result = mbOk;
    return true;
  }
  return MessageBoxWindow::OnKey(code);
}

void MatchStatsDialog::Block(float x0, float y0, float x1, const std::string& title,
                             const std::vector<StatsLine>& lines) {
  UiRenderer& r = UiRender();
  Text(x0, y0, title, kStatsBlack, 6);
  // The text height comes in pixels and is divided back into panel units before it is added to y0.
  const float y1 = y0 + float(r.GetTextHeight(title.c_str(), 6)) / UiScaleY() + 2;
  // The rule: a line of the grey under the title.
  std::string rule;
  while (r.GetTextWidth(rule.c_str(), 1) < int((x1 - x0) * UiScaleX())) rule += "_";
  // Underscores were added until the rule was at least as wide as the block, so it may pass x1 by
  // part of a character.
  Text(x0, y1 - 10, rule, kStatsGrey, 1);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const float y = y1 + 10 + 15 * float(i);
    Text(x0, y, lines[i].label, lines[i].labelColour, 6);
    RightText(x1, y, lines[i].value, lines[i].valueColour, 6);
  }
}

void MatchStatsDialog::Draw(float dt) {
  if (m_Hidden) return;
  // Set before the base class draws, so the field follows the toggle in the same frame. While the
  // toggle is off, OnKey sends the field no characters.
  if (m_FileName) m_FileName->m_Disabled = m_Keep && !m_Keep->m_On;
  MessageBoxWindow::Draw(dt);
  UiRenderer& r = UiRender();
  const float xs = UiScaleX(), ys = UiScaleY();
  // Card size in panel units, taken from the picture, or 190 by 85 when there is no picture.
  const float W = m_Card ? PictureWidth(m_Card) / xs : 190, H = m_Card ? PictureHeight(m_Card) / ys : 85;
  const int count = std::min<int>(int(m_Data.entrants.size()), kStatsTabs);
  if (m_Chosen != 64) {
    if (m_Highlight) r.DrawSprite(m_Highlight, X(kTabX[m_Chosen % 4]), Y(kTabY[m_Chosen / 4]));
    FighterFigures total;
    // The cards are indexed by tab, in parallel with the entrants.
    const std::vector<StatsCard>& cards = m_Data.cards[std::size_t(m_Chosen)];
    for (std::size_t k = 0; k < cards.size(); ++k) {
      const StatsCard& card = cards[k];
      // Two cards to a row, filled left to right: at the fallback size, card k = 3 is at x = 14 +
      // 190 = 204 and y = 45.3 + 85 = 130.3.
      const float x = 14 + float(k % 2) * W, y = kCardTop + float(k / 2) * H;
      if (m_Card) r.DrawSprite(m_Card, X(x), Y(y));
      if (Texture* face = card.dead ? card.faceDisabled : card.face) r.DrawSprite(face, X(x + 1), Y(y + 3.2f));
      Text(x + 45, y + 6, card.name, kStatsBlack, 6);
      const std::vector<StatsLine> lines = FigureLines(card.figures, true);
      for (std::size_t i = 0; i < lines.size(); ++i) {
        Text(x + 43, y + 20 + 15 * float(i), lines[i].label, lines[i].labelColour, 1);
        RightText(x + 43 + 135, y + 20 + 15 * float(i), lines[i].value, lines[i].valueColour, 1);
      }
      // Drawn after the face and figures so that it lies over them.
      if (card.dead && m_Killed) r.DrawSprite(m_Killed, X(x), Y(y));
      const FighterFigures& f = card.figures;
      // The figures of dead fighters count in the totals too.
      total.shots += f.shots, total.hits += f.hits, total.hostileKills += f.hostileKills;
      total.kills += f.kills, total.grenades += f.grenades, total.luck += f.luck;
    }
    // The blocks keep their place whatever the number of cards. Two card rows are allowed for:
    // 45.3 + 170 + 85 = 300.3 at the fallback height.
    const float y0 = kCardTop + 2 * H + 85;
    Block(14, y0, 14 + W - 10, GetLocalString(543, ""), FigureLines(total, false));
    const std::vector<StatsLine> match = {
        {GetLocalString(545, ""), MatchClock(m_Data.elapsed), kStatsBlack, kStatsBlack},
        {GetLocalString(546, ""), UnpausedShare(m_Data.unpaused, m_Data.elapsed), kStatsBlack, kStatsBlack},
        {GetLocalString(547, ""), std::to_string(m_Data.received), kStatsBlack, kStatsBlack},
        {GetLocalString(548, ""), std::to_string(m_Data.sent), kStatsBlack, kStatsBlack}};
    Block(14 + W, y0, 14 + W + W - 10, GetLocalString(544, ""), match);
  }
  // Names come after the highlight, which would otherwise cover the chosen entrant's name.
  for (int i = 0; i < count; ++i) {
    const Control* tab = m_Tabs[i];
    const float w = float(tab->m_Width) - 4 * xs;
    // A long name is shortened to the tab width less four units, then centred by its own measured
    // width.
    const std::string name = r.EllipsizeText(m_Data.entrants[std::size_t(i)].name.c_str(), 1, int(w));
    r.DrawText2D(tab->m_X + (tab->m_Width - r.GetTextWidth(name.c_str(), 1)) / 2, tab->m_Y + int(2 * ys), name.c_str(),
                 kStatsBlack, 1);
  }
  if (m_Keep) Text(209, 394, GetLocalString(537, ""), m_Keep->m_On ? kStatsBlack : kStatsGrey, 2);
}

}  // namespace

MatchStatsAnswer RunMatchStats(const MatchStatsData& data) {
  auto* dialog = new MatchStatsDialog(data);
  // Set before the loop starts, since the release callback gets just the control and finds the
  // dialog through this pointer.
  g_statsDialog = dialog;
  dialog->RunModal();
  MatchStatsAnswer a;
  // The controls die with the dialog, so their state is copied out first. The name is returned
  // even when the toggle is off.
  a.offered = dialog->m_FileName != nullptr;
  a.keepRecording = dialog->m_Keep && dialog->m_Keep->m_On;
  if (dialog->m_FileName) a.name = dialog->m_FileName->Text();
  g_statsDialog = nullptr;
  delete dialog;
  return a;
}
