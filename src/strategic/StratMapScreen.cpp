#include "strategic/StratMapScreen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "audio/MusicManager.h"
#include "core/LocalStrings.h"
#include "core/Log.h"
#include "game/GameModes.h"
#include "render/Overlay2D.h"
#include "strategic/CharacterList.h"
#include "strategic/StratSquad.h"
#include "strategic/StrategicHooks.h"
#include "strategic/StrategicWorld.h"
#include "ui/ControllerLink.h"
#include "ui/KeyBindings.h"
#include "ui/MessageBox.h"
#include "ui/ScreenManager.h"
#include "ui/UiHooks.h"
#include "ui/UiRender.h"

StratMapScreen* StratMapScreen::instance = nullptr;

namespace {

StratMapState g_mapState;

constexpr int kInfoLinesKept = 80;
constexpr int kInfoLinesAfterRefusal = 30;
constexpr std::uint32_t kInfoWhite = 0xffffffffu;
constexpr int kPauseSoft = 1, kPauseHard = 2;
constexpr float kTimeScalePerRate = 10000.0f;
constexpr float kBlinkSeconds = 8.0f;
constexpr int kPanelX = 578, kPanelTop = 13, kFrameHeight = 120;

float SX(float v) { return v * UiScaleX(); }
float SY(float v) { return v * UiScaleY(); }

void PostMusicEvent(int e) {
  if (gMusicManager) gMusicManager->PostEvent(e);
}

Control* MakeButton(StratMapScreen& s, int x, int y, const char* normal, const char* pressed, int hint,
                    ControlCallback release) {
  auto* c = new Control(int(SX(float(x))), int(SY(float(y))), normal, pressed, nullptr);
  c->m_OnPress = Control::DefaultPress;
  c->m_OnRelease = release;
  if (hint > 0) c->SetHint(GetLocalString(hint, ""));
  AppendControl(s.m_Controls, c, true);
  return c;
}

void PauseRelease(Control* c) {
  Control::DefaultRelease(c);
  if (StratMapScreen::instance) StratMapScreen::instance->ClickPause();
}

void PlayRelease(Control* c) {
  Control::DefaultRelease(c);
  if (StratMapScreen::instance) StratMapScreen::instance->ClickPlay();
}

void CloseMapScreen() {
  if (CurrentSector() >= 0) {
    gScreenStack.Back();
    return;
  }
  StrategicNeighbours().OpenMainMenu();
}

void CloseRelease(Control* c) {
  Control::DefaultRelease(c);
  CloseMapScreen();
}

// A left click on the map: a flagged way point for the selected squads; a
// click on a squad's sign selects that squad instead.
void MapAreaRelease(Control* c) {
  Control::DefaultRelease(c);
  StratMapScreen* s = StratMapScreen::instance;
  if (!s) return;
  ControllerLink& ctl = UiController();
  const int cx = ctl.CursorX(), cy = ctl.CursorY();
  for (auto& q : StratSquads()) {
    const Point2 p = MapToScreen(q->Pos.x, q->Pos.y);
    if (std::abs(p.x - float(cx)) <= SX(8) && std::abs(p.y - float(cy)) <= SY(8)) {
      s->SelectSquad(q.get());
      return;
    }
  }
  const Point2 w = ScreenToMap(cx, cy);
  s->AddWayPointAt(w.x, w.y);
}

void DrawTextCentred(int x, int y, int width, const std::string& text, std::uint32_t colour, int font) {
  UiRenderer& r = UiRender();
  r.DrawText2D(x + (width - r.GetTextWidth(text.c_str(), font)) / 2, y, text.c_str(), colour, font);
}

}  // namespace

// ---- transforms ----

Point2 MapToScreen(float x, float z) {
  return {SX(float(kMapAreaX)) + SX(float(kMapAreaSize)) * x / kWorldSize,
          SY(float(kMapAreaY)) + SY(float(kMapAreaSize)) * z / kWorldSize};
}

Point2 ScreenToMap(int x, int y) {
  return {(float(x) - SX(float(kMapAreaX))) * kWorldSize / SX(float(kMapAreaSize)),
          (float(y) - SY(float(kMapAreaY))) * kWorldSize / SY(float(kMapAreaSize))};
}

std::string GridName(float x, float z) {
  const int c = std::clamp(int(x / 100.0f), 0, 9), r = std::clamp(int(z / 100.0f), 0, 9);
  return std::string(1, "ABCDEFGHIJ"[c]) + "0123456789"[r];
}

StratMapState& TheStratMapState() { return g_mapState; }

void AddInfoLine(const std::string& line) {
  auto& lines = g_mapState.infoLines;
  lines.push_back(line);
  if (int(lines.size()) > kInfoLinesKept) lines.erase(lines.begin(), lines.end() - kInfoLinesKept);
}

void ClearStrategicMapState() {
  FreeStratSquads();
  g_mapState = StratMapState{};
}

void StopMapTime() {
  g_mapState.timeButtonState = 1;
  UiHooks& h = GetUiHooks();
  h.SetPause(false);
  h.SetHardPause(false);
  h.SetSystemPause(true);
  if (StratMapScreen* s = StratMapScreen::instance) {
    if (s->m_Pause) s->m_Pause->Hide();
    if (s->m_Play) s->m_Play->SetVisible(true);
  }
  PostMusicEvent(meMarchStopped);
}

// ---- the screen ----

StratMapScreen::StratMapScreen() {
  instance = this;
  m_ScreenNumber = ScreenId::StrategicMap;
  UiRenderer& r = UiRender();
  auto* back = new Control(0, 0, "NewStratMap\\Background.sqb", nullptr, nullptr);
  AppendControl(m_Controls, back, true);
  m_MapArea = new Control(int(SX(kMapAreaX)), int(SY(kMapAreaY)), nullptr, nullptr, nullptr);
  m_MapArea->m_Width = int(SX(kMapAreaSize));
  m_MapArea->m_Height = int(SY(kMapAreaSize));
  m_MapArea->m_OnPress = Control::DefaultPress;
  m_MapArea->m_OnRelease = MapAreaRelease;
  AppendControl(m_Controls, m_MapArea, true);
  m_Pause = MakeButton(*this, 404, 540, "NewStratMap\\PauseBtn.sqb", "NewStratMap\\PauseBtnSel.sqb", 119, PauseRelease);
  m_Play = MakeButton(*this, 404, 540, "NewStratMap\\PlayBtn.sqb", "NewStratMap\\PlayBtnSel.sqb", 120, PlayRelease);
  m_Play->m_BlinkPic = r.LoadBmpTexture("NewStratMap\\PlayBlinkBtn.sqb", "HUD\\");
  m_Close = MakeButton(*this, 0, 546, "NewStratMap\\CloseButton.sqb", nullptr, 126, CloseRelease);
  m_MapBack = r.LoadBmpTexture("NewStratMap\\MapBack.sqb", "HUD\\");
  m_SquadSign = r.LoadBmpTexture("NewStratMap\\OurSquadSign.sqb", "HUD\\");
  m_FlagSign = r.LoadBmpTexture("NewStratMap\\WPFlagSign.sqb", "HUD\\");
  m_SectorSign = r.LoadBmpTexture("NewStratMap\\SectorSign.sqb", "HUD\\");
  m_SquadFrameTop = r.LoadBmpTexture("NewStratMap\\SquadFrameTop.sqb", "HUD\\");
  m_DateBar = r.LoadBmpTexture("NewStratMap\\TimeBar.sqb", "HUD\\");

  // Opening the map always stops game time; closing gives back what was.
  UiHooks& h = GetUiHooks();
  m_SavedScale = StrategicNeighbours().GameTimeScale();
  m_SavedPauseBits = h.PauseBits();
  m_Pause->SetVisible(g_mapState.timeButtonState == 0);
  m_Play->SetVisible(g_mapState.timeButtonState != 0);
  if (g_mapState.timeButtonState == 0) ClickPause();
  if (!IsMultiplayerGame()) {
    h.SetPause(false);
    h.SetHardPause(false);
    h.SetSystemPause(g_mapState.timeButtonState != 0);
  }
  // Squads whose members may travel are selected.
  for (auto& q : StratSquads()) {
    q->Selected = false;
    for (CharacterEntry* e : q->members) {
      e->selected = false;
      if (e->sector == -1 || e->CanTravel()) {
        e->SetSelected(true);
        q->Selected = true;
      }
    }
  }
  g_mapState.viewMode = 0;
  m_Play->m_BlinkTimeLeft = 10.0f;
  m_Play->m_BlinkPeriod = 0.8f;
}

StratMapScreen::~StratMapScreen() {
  if (instance == this) instance = nullptr;
  StrategicNeighbours().SetGameTimeScale(std::min(m_SavedScale, 1.0f));
  UiHooks& h = GetUiHooks();
  h.SetPause((m_SavedPauseBits & kPauseSoft) != 0);
  h.SetHardPause((m_SavedPauseBits & kPauseHard) != 0);
  h.SetSystemPause(false);
}

void StratMapScreen::ClickPause() {
  if (IsMultiplayerGame()) {
    gScreenStack.Back();
    return;
  }
  StopMapTime();
}

bool StratMapScreen::ClickPlay() {
  for (auto& q : StratSquads()) {
    for (CharacterEntry* e : q->members)
      if (e->sector != -1 && !e->CanTravel()) {
        AskStrategic(GetLocalString(139, "A squad member cannot leave the sector now."), mbOk);
        return false;
      }
    MultiPlayerManager* mp = gMultiPlayer;
    const GameSide* local = mp ? mp->LocalSide() : nullptr;
    const int current = CurrentSector();
    if (!q->HasWayPoints() && current >= 0 && IsPlayerInCurrentSector(current) && local &&
        mp->CountHostileActors(local->m_Index) > 0) {
      if (AskStrategic(GetLocalString(988, "Enemies are near. Leave anyway?"), mbYes | mbNo) != mbYes) return false;
      q->StartLeaving();
    }
  }
  g_mapState.timeButtonState = 0;
  UiHooks& h = GetUiHooks();
  h.SetPause(false);
  h.SetHardPause(false);
  h.SetSystemPause(false);
  m_Pause->SetVisible(true);
  m_Play->Hide();
  m_Play->m_BlinkTimeLeft = -1;
  if (CurrentSector() >= 0 && !m_TimeStartedOnce) StrategicNeighbours().UpdateSidesAfterTravel();
  m_TimeStartedOnce = true;
  PostMusicEvent(meMarchStarted);
  return true;
}

bool StratMapScreen::AddWayPointAt(float x, float z) {
  const StrategicWorld* w = TheStrategicWorld();
  const bool onMap = x >= 0 && x <= kWorldSize && z >= 0 && z <= kWorldSize;
  if (!w || !onMap || w->PassabilityAt(x, z) == 0) {
    AddInfoLine(GetLocalString(136, "The squad cannot go there."));
    auto& lines = g_mapState.infoLines;
    if (int(lines.size()) > kInfoLinesAfterRefusal) lines.erase(lines.begin(), lines.end() - kInfoLinesAfterRefusal);
    return false;
  }
  bool any = false;
  for (auto& q : StratSquads())
    if (q->Selected) {
      q->AddFlaggedWayPoint(x, z);
      any = true;
    }
  return any;
}

void StratMapScreen::SelectSquad(StratSquad* squad) {
  for (auto& q : StratSquads()) q->Selected = q.get() == squad;
  if (squad) ChosenSquadId() = squad->ID;
}

bool StratMapScreen::OnKey(InputCode code) {
  const int key = VirtualKey(code);
  if (key == 0) return Window::OnKey(code);
  const BoundAction action = KeyBindings::ActionForKey(key);
  if (key == 27 || action == BoundAction::Map) {
    CloseMapScreen();
    return true;
  }
  if (action == BoundAction::CancelOrders) {
    for (auto& q : StratSquads())
      if (q->Selected) q->ClearWayPoints(true);
    return true;
  }
  if (action == BoundAction::Pause) {
    if (!m_Pause->IsHidden())
      ClickPause();
    else if (!m_Play->IsHidden())
      ClickPlay();
    return true;
  }
  return Window::OnKey(code);
}

void StratMapScreen::DrawMap() {
  UiRenderer& r = UiRender();
  const StrategicWorld* w = TheStrategicWorld();
  const float ax = SX(kMapAreaX), ay = SY(kMapAreaY);
  if (m_MapBack) {
    const float pw = PictureWidth(m_MapBack), ph = PictureHeight(m_MapBack);
    if (pw > 0 && ph > 0) r.DrawSpriteScaled(m_MapBack, ax, ay, SX(kMapAreaSize) / pw, SY(kMapAreaSize) / ph);
  }
  if (w)
    for (int i = 0; i < kSectorSlots; ++i) {
      const SectorInfo* s = w->Sector(i);
      if (!s || !s->Visible || s->ForceHidden) continue;
      const Point2 p = MapToScreen(s->x, s->z);
      if (m_SectorSign)
        r.DrawSprite(m_SectorSign, p.x - PictureWidth(m_SectorSign) / 2, p.y - PictureHeight(m_SectorSign) / 2);
      r.DrawText2D(int(p.x + SX(9)), int(p.y - SY(6)), s->RealName.c_str(), 0xfff0e8c8u, 1);
    }
  for (auto& q : StratSquads()) {
    Point2 prev = MapToScreen(q->Pos.x, q->Pos.y);
    const std::uint32_t route = q->Selected ? 0xffffd040u : 0xffb0a080u;
    for (const WayPoint& p : q->wayPoints) {
      const Point2 s = MapToScreen(p.x, p.z);
      DrawLine2D(int(prev.x), int(prev.y), int(s.x), int(s.y), route, route);
      prev = s;
      if (p.flagged && m_FlagSign) r.DrawSprite(m_FlagSign, s.x, s.y - PictureHeight(m_FlagSign));
    }
    const Point2 s = MapToScreen(q->Pos.x, q->Pos.y);
    if (m_SquadSign)
      r.DrawSprite(m_SquadSign, s.x - PictureWidth(m_SquadSign) / 2, s.y - PictureHeight(m_SquadSign) / 2);
  }
}

void StratMapScreen::DrawSquadPanel() {
  UiRenderer& r = UiRender();
  float y = SY(kPanelTop);
  const float x = SX(kPanelX);
  for (auto& q : StratSquads()) {
    if (m_SquadFrameTop) r.DrawSprite(m_SquadFrameTop, x, y);
    const std::uint32_t text = q->Selected ? 0xffffffffu : 0xff909090u;
    DrawTextCentred(int(x), int(y + SY(6)), int(SX(110)), q->Name(), text, 5);
    r.DrawText2D(int(x + SX(52)), int(y + SY(32)), GridName(q->Pos.x, q->Pos.y).c_str(), text, 6);
    r.DrawText2D(int(x + SX(86)), int(y + SY(32)), GridName(q->LongDest.x, q->LongDest.y).c_str(), text, 6);
    if (q->PathLen >= 0) {
      char buf[48];
      if (q->PathLen >= 1)
        std::snprintf(buf, sizeof buf, "%d%s", int(q->PathLen), GetLocalString(129, "h"));
      else
        std::snprintf(buf, sizeof buf, "%d%s", int(q->PathLen * 60), GetLocalString(130, "m"));
      r.DrawText2D(int(x + SX(138)), int(y + SY(32)), buf, text, 6);
    }
    int row = 0;
    for (CharacterEntry* e : q->members) {
      const char* name = e->actor && e->actor->Name ? e->actor->Name : "?";
      r.DrawText2D(int(x + SX(8) + SX(62) * float(row % 3)), int(y + SY(52) + SY(16) * float(row / 3)), name,
                   e->selected ? 0xffffffffu : 0xff909090u, 1);
      ++row;
    }
    if (q->car) r.DrawText2D(int(x + SX(8)), int(y + SY(100)), q->car->Name.c_str(), text, 1);
    y += SY(kFrameHeight);
  }
}

void StratMapScreen::Draw(float dt) {
  if (m_Hidden) return;
  // While time runs the clock goes at the flowing rate.
  if (g_mapState.timeButtonState == 0 && g_mapState.timeFlowingRate > 0 && !IsMultiplayerGame())
    StrategicNeighbours().SetGameTimeScale(g_mapState.timeFlowingRate * kTimeScalePerRate);
  for (auto& q : StratSquads())
    if (q->arrived) {
      q->arrived = false;
      m_Play->m_BlinkTimeLeft = kBlinkSeconds;
      m_Play->m_BlinkPeriod = 0.8f;
    }
  Window::Draw(dt);
  DrawMap();
  DrawSquadPanel();
  UiRenderer& r = UiRender();
  DrawTextCentred(int(SX(70)), int(SY(24)), int(SX(73)), GetLocalString(131, "Map"), 0xff000000u, 0);
  const std::string date = StrategicNeighbours().GameDateText();
  if (m_DateBar) r.DrawSprite(m_DateBar, SX(404), SY(518));
  DrawTextCentred(int(SX(404)), int(SY(521)), int(SX(100)), date, 0xff9ab278u, 5);
  const auto& lines = g_mapState.infoLines;
  const int shown = std::min<int>(3, int(lines.size()));
  for (int i = 0; i < shown; ++i)
    r.DrawText2D(int(SX(58)), int(SY(519) + SY(15) * float(i)), lines[lines.size() - std::size_t(shown - i)].c_str(),
                 kInfoWhite, 1);
}

namespace {
Window* CreateStratMapScreen() { return new StratMapScreen(); }
}  // namespace

void ConnectStrategicMap() { ScreenManager::RegisterScreen(ScreenId::StrategicMap, &CreateStratMapScreen); }
