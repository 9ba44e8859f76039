/*
 * Two screens for a network match. The first lays one control over the whole view, turns a few
 * keys into screen changes and keeps renewing a floating notice. The second draws a centred
 * picture with a title and the names of the human sides that are still loading. Both work from
 * Draw, so the notice's timer and the list of names move on only while frames are drawn.
 */
#include <string>
#include <vector>

#include "core/LocalStrings.h"
#include "effects/EffectManager.h"
#include "effects/EffectTimer.h"
#include "menus/MenuHooks.h"
#include "menus/MultiplayerScreens.h"
#include "render/ScreenScale.h"
#include "strategic/StratMapScreen.h"
#include "ui/KeyBindings.h"
#include "ui/ScreenManager.h"

namespace {

constexpr float kNoticeEvery = 2.0f;
constexpr std::uint32_t kWaitColour = 0xff7d9178u;

}  // namespace

OutOfMatchScreen::OutOfMatchScreen() {
  m_ScreenNumber = ScreenId::TimedMessage;
  // One invisible control over the whole screen takes the clicks.
  auto* cover = new Control();
  cover->m_Width = int(800 * UiScaleX());
  cover->m_Height = int(600 * UiScaleY());
  cover->m_OnPress = Control::DefaultPress;
  cover->m_OnRelease = Control::DefaultRelease;
  AppendControl(m_Controls, cover, true);
}

OutOfMatchScreen::~OutOfMatchScreen() {
  // The effect manager may have dropped the notice already, so the pointer is destroyed only while
  // the manager still lists it.
  if (m_Notice && gEffectManager && gEffectManager->Contains(m_Notice)) DestroyEffItem(&m_Notice);
}

bool OutOfMatchScreen::OnKey(InputCode code) {
  const int key = VirtualKey(code);
  if (key == 27) {
    ScreenManager::Open(ScreenId::MainMenu);
    return true;
  }
  if (key == 'Q' || key == 'q') {
    MenuNeighbours().ShowMatchStats();
    return true;
  }
  // A code without a virtual key gives 0, which must not match an action whose bound key is 0 too.
  if (key != 0 && key == KeyBindings::KeyForAction(BoundAction::Map)) {
    // The push comes before Open, while this screen is still the current one.
    gScreenStack.PushCurrent();
    ScreenManager::Open(ScreenId::StrategicMap);
    if (auto* map = dynamic_cast<StratMapScreen*>(ScreenManager::Current())) map->SetMode(2);
    return true;
  }
  return Window::OnKey(code);
}

void OutOfMatchScreen::Draw(float dt) {
  // The countdown stands still while another screen is current, because dt is taken off further
  // down.
  if (m_Hidden || ScreenManager::Current() != this) return;
  Window::Draw(dt);
  m_Countdown -= dt;
  // The countdown starts at 0, so the first frame with a positive dt shows the notice at once.
  if (m_Countdown < 0) {
    m_Countdown = kNoticeEvery;
    const char* text = GetLocalString(561, "");
    const int x = (UiScreenWidth() - UiRender().GetTextWidth(text, 2)) / 2;
    // The old notice goes first, since m_Notice can track just one.
    if (m_Notice && gEffectManager && gEffectManager->Contains(m_Notice)) DestroyEffItem(&m_Notice);
    m_Notice = ShowFloatingText(x, int(6 * UiScaleY()), text, 0xffffff00u, 9, 2.4f, false);
  }
}

WaitScreen::WaitScreen() {
  m_ScreenNumber = ScreenId::MultiplayerWait;
  m_Picture = UiRender().LoadBmpTexture("Main\\Multiplayer\\Waiting.sqb", "HUD\\");
}

void WaitScreen::Draw(float dt) {
  if (m_Hidden) return;
  Window::Draw(dt);
  UiRenderer& r = UiRender();
  const float w = PictureWidth(m_Picture), h = PictureHeight(m_Picture);
  const float x = (UiScreenWidth() - w) / 2, y = (UiScreenHeight() - h) / 2;
  if (m_Picture) r.DrawSprite(m_Picture, x, y);
  const char* title = GetLocalString(579, "");
  r.DrawText2D(int(x + (w - r.GetTextWidth(title, 5)) / 2), int(y + h / 4 - r.GetTextHeight(title, 5) / 2), title,
               kWaitColour, 5);
  std::vector<std::string> loading;
  if (gMultiPlayer)
    for (int i = 0; i < gMultiPlayer->SideCount(); ++i) {
      const GameSide* s = gMultiPlayer->Side(i);
      // Sides and m_Loaded share the index i; computer sides are left out because nobody waits for
      // them by name.
      if (s && !s->m_Player.ai && !gMultiPlayer->m_Loaded[std::size_t(i)]) loading.push_back(s->m_Player.name);
    }
  const std::string line = LoadingNamesLine(loading);
  if (!line.empty())
    r.DrawText2D(int(x + (w - r.GetTextWidth(line.c_str(), 6)) / 2), int(y + h * 0.6f), line.c_str(), kWaitColour, 6);
}
