/*
 * Builds the modal difficulty question and turns its outcome into the result bits. Releasing a
 * level button looks up its index in m_Levels and passes it to SelectLevel, which makes the four
 * toggles behave as one choice and sets the game complexity at once. OpenDifficultyDialog
 * publishes the dialog in g_dialog for the time it runs and reads the outcome before freeing it.
 */
#include "ui/DifficultyDialog.h"

#include <memory>

#include "rules/GameComplexity.h"

namespace {

DifficultyDialog* g_dialog = nullptr;

// The default release runs first, so SelectLevel has the last word on the toggle and a second
// click on the chosen level leaves it on. With no dialog published, the owner set in Layout serves
// instead.
void LevelRelease(Control* c) {
  Control::DefaultRelease(c);
  DifficultyDialog* d = g_dialog ? g_dialog : static_cast<DifficultyDialog*>(c->m_Owner);
  if (!d) return;
  for (int level = 0; level < 4; ++level)
    if (d->m_Levels[level] == c) d->SelectLevel(level);
}

}  // namespace

DifficultyDialog* RunningDifficultyDialog() { return g_dialog; }

DifficultyDialog::DifficultyDialog() : MessageBoxWindow(NoLayout{}) { Layout(); }

// The level buttons go with the panel.
DifficultyDialog::~DifficultyDialog() = default;

void DifficultyDialog::Layout() {
  const float xs = UiScaleX(), ys = UiScaleY();
  CreatePanel("GameComplexity\\GC_Back.sqb");
  m_Ok = CreateButton("GameComplexity\\GC_Ok.sqb", nullptr);
  m_Ok->m_OffsetX = int(135 * xs);
  m_Ok->m_OffsetY = int(117 * ys);
  static const char* const kNames[4][2] = {
      {"GameComplexity\\GC_Easy_off.sqb", "GameComplexity\\gc_Easy_on.sqb"},
      {"GameComplexity\\GC_Normal_off.sqb", "GameComplexity\\gc_Normal_on.sqb"},
      {"GameComplexity\\GC_Hard_off.sqb", "GameComplexity\\gc_Hard_on.sqb"},
      {"GameComplexity\\GC_Custom_off.sqb", "GameComplexity\\gc_Custom_on.sqb"},
  };
  for (int i = 0; i < 4; ++i) {
    Control* b = &m_Panel->Add<Control>(0, 0, kNames[i][0], kNames[i][1], nullptr);
    b->m_Toggle = 1;
    b->m_OnPress = Control::DefaultPress;
    b->m_OnRelease = LevelRelease;
    b->m_Owner = this;
    m_Levels[i] = b;
  }
  Control *easy = m_Levels[0], *normal = m_Levels[1], *hard = m_Levels[2], *custom = m_Levels[3];
  // Three buttons leave four equal gaps: a panel of 400 with buttons of 100 gives g = 25 and
  // offsets 25, 150 and 275.
  const int g = (m_Panel->m_Width - easy->m_Width - normal->m_Width - hard->m_Width) / 4;
  const int row = int(43 * ys);
  easy->m_OffsetX = g;
  normal->m_OffsetX = easy->m_Width + 2 * g;
  hard->m_OffsetX = normal->m_OffsetX + normal->m_Width + g;
  easy->m_OffsetY = normal->m_OffsetY = hard->m_OffsetY = row;
  custom->m_OffsetX = (m_Panel->m_Width - custom->m_Width) / 2;
  custom->m_OffsetY = int(71 * ys);
  m_Head = UiRender().LoadBmpTexture("GameComplexity\\GC_Head.sqb", "HUD\\");

  m_MarginX = 10 * xs;
  m_MarginY = 10.15f * ys;
  m_TextHeight = 95 * ys;
  m_Hidden = 1;  // until the loop runs
  // Building the dialog already sets the complexity to medium.
  SelectLevel(gcMedium);
}

// The index is also the complexity value, so the order of the buttons must match it; a level
// outside 0 to 3 changes nothing.
void DifficultyDialog::SelectLevel(int level) {
  if (level < 0 || level > 3) return;
  for (Control* c : m_Levels) c->m_On = c->m_PressedLook = 0;
  m_CustomChosen = 0;
  m_Levels[level]->m_On = m_Levels[level]->m_PressedLook = 1;
  if (level == gcCustom) m_CustomChosen = 1;
  SetGameComplexity(level);
}

bool DifficultyDialog::OnKey(InputCode code) {
  const int key = VirtualKey(code);
  switch (key) {
    // Enter and Space confirm, Escape cancels.
    case 13:
    case 32:
      m_Result = mbOk;
      return true;
    case 27:
      m_Result = mbCancel;
      return true;
    default:
      return false;
  }
}

void DifficultyDialog::Draw(float dt) {
  if (m_Hidden) return;
  MessageBoxWindow::Draw(dt);
  if (m_Head) {
    const float xs = UiScaleX(), ys = UiScaleY();
    UiRender().DrawSprite(m_Head, float(m_Panel->m_X) + 119.5f * xs, float(m_Panel->m_Y) + 12.5f * ys);
  }
}

int OpenDifficultyDialog() {
  auto dialog = std::make_unique<DifficultyDialog>();
  g_dialog = dialog.get();
  const int result = dialog->RunModal();
  // Both bits can come together: custom chosen, then Escape, gives 3.
  int bits = dialog->m_CustomChosen ? ddCustomChosen : 0;
  if (result == mbCancel) bits |= ddCancelled;
  dialog.reset();
  g_dialog = nullptr;
  return bits;
}
