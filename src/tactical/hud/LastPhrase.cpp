/*
 * Shows spoken phrases as timed panels on the current screen. ShowLastPhrase builds a panel, works
 * out from the panels already in the screen's list how long it must wait, and hands it over to the
 * screen. From then on the panel's Draw runs two clocks in turn: m_Delay while it is hidden, then
 * m_TimeLeft while it is seen.
 */
#include "tactical/hud/LastPhrase.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Colour.h"
#include "game/GameModes.h"
#include "ui/ScreenManager.h"
#include "ui/TextList.h"
#include "ui/UiRender.h"
#include "ui/Window.h"

namespace {
// Longer phrases take the tall frame.
constexpr std::size_t kShortPhrase = 50;
}  // namespace

LastPhrasePanel::LastPhrasePanel(Texture* portrait, const char* text)
    : Control(0, 0, text && std::strlen(text) > kShortPhrase ? "Main\\LastPhraseBig.sqb" : "Main\\LastPhrase.sqb",
              nullptr, nullptr),
      m_Portrait(portrait) {
  const float sx = UiScaleX(), sy = UiScaleY();
  const bool map = ScreenManager::OpenScreen() == ScreenId::StrategicMap;
  m_X = m_HomeX = int((map ? 53 : 603) * sx);
  m_Y = m_HomeY = int((map ? 38 : 30) * sy);
  m_PortraitX = 12 * sx;
  m_PortraitY = -4 * sy;
  m_OnPress = Control::DefaultPress;
  // A panel on view has no delay left, so Draw does not bring it back after a click.
  m_OnRelease = [](Control* c) { c->m_Hidden = 1; };
  const float pw = portrait ? PictureWidth(portrait) : 0;
  const int width = std::max(1, int(float(m_Width) - pw - 12 * sx - 2 * 11 * sx));
  const int height = std::max(1, int(float(m_Height) - 2 * 10 * sy));
  // The text gets screen coordinates worked out once, here, so m_X and m_Y must be final before
  // this.
  m_Text =
      std::make_unique<TextList>(width, height, int(float(m_X) + 12 * sx + pw + 11 * sx), int(float(m_Y) + 10 * sy), 1);
}

// Defined here, where TextList is complete: the header only declares it, and the unique_ptr must
// be able to delete it.
LastPhrasePanel::~LastPhrasePanel() = default;

void LastPhrasePanel::Draw(float dt) {
  if (m_Hidden) {
    if (m_Delay > 0) {
      m_Delay -= dt;
      if (m_Delay < 0) {
        m_Delay = 0;
        m_Hidden = 0;
      }
    }
    return;
  }
  Control::Draw(dt);
  m_Text->Draw(dt);
  UiRenderer& r = UiRender();
  if (m_Portrait) r.DrawSprite(m_Portrait, float(m_X) + m_PortraitX, float(m_Y) + m_PortraitY);
  if (!m_Name.empty()) r.DrawText2D(m_X + m_NameX, m_Y + m_NameY, m_Name.c_str(), kArgbWhite, 2);
  m_TimeLeft -= dt;
  if (m_TimeLeft <= 0) m_Hidden = 1;
}

LastPhrasePanel* ShowLastPhrase(Texture* portrait, const char* text, float seconds, std::uint32_t argb,
                                const char* name) {
  Window* screen = ScreenManager::Current();
  if (!screen || !text) return nullptr;
  auto p = std::make_unique<LastPhrasePanel>(portrait, text);
  p->m_Text->AddLine(text, argb, 1, 0);
  // Waits for every panel up or still waiting, not only the visible ones,
  // so phrases said together follow one another.
  float delay = 0;
  // With one panel that has 3 s left and another waiting 3 s to show for 4 s, the delay is max(3,
  // 3 + 4) = 7 s.
  for (ControlLink* n = screen->m_Controls; n; n = n->next)
    if (auto* other = dynamic_cast<LastPhrasePanel*>(n->control); other && (!other->m_Hidden || other->m_Delay > 0))
      delay = std::max(delay, other->m_Delay + other->m_TimeLeft);
  p->m_Delay = delay;
  // NaN or infinity becomes 0, which still gives one drawn frame, since Draw takes the time off
  // after drawing.
  p->m_TimeLeft = std::isfinite(seconds) ? std::clamp(seconds, 0.0f, 3600.0f) : 0.0f;
  p->m_Hidden = delay > 0 ? 1 : 0;
  if (name && *name) {
    const float sx = UiScaleX(), sy = UiScaleY();
    UiRenderer& r = UiRender();
    const int pw = portrait ? int(PictureWidth(portrait)) : 0, ph = portrait ? int(PictureHeight(portrait)) : 0;
    p->m_Name = r.EllipsizeText(name, 2, std::max(1, pw));
    p->m_NameX = int(float(pw - r.GetTextWidth(p->m_Name.c_str(), 2)) / 2 + 12 * sx);
    p->m_NameY = int(float(ph) - 4 * sy);
  }
  return screen->Add(std::move(p));
}
