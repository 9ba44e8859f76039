#include <string>

#include "MultiPlayer/EnetTransport.h"
#include "core/LocalStrings.h"
#include "core/Log.h"
#include "game/GameModes.h"
#include "menus/MenuHooks.h"
#include "menus/MultiplayerScreens.h"
#include "render/ScreenScale.h"
#include "rules/GameComplexity.h"
#include "ui/ControllerLink.h"
#include "ui/EditBox.h"
#include "ui/ScreenManager.h"
#include "ui/TextList.h"

namespace {

constexpr const char* kLobbyFolder = "Menu\\Multiplayer\\Lobby\\";
constexpr std::uint32_t kHumanColour = 0xc800ff00u, kBotColour = 0xffff0000u, kLobbyBlack = 0xff000000u;
constexpr float kStartCountdown = 5;

LobbyScreen* LobbyOwner(Control* c) { return static_cast<LobbyScreen*>(c->m_Owner); }
LobbyScreen* OpenLobby() { return dynamic_cast<LobbyScreen*>(ScreenManager::Current()); }

void LobbyStartRelease(Control* c) {
  Control::DefaultRelease(c);
  if (LobbyScreen* s = LobbyOwner(c); s && !c->m_Disabled) s->Start();
}
void LobbyLeaveRelease(Control* c) {
  Control::DefaultRelease(c);
  if (LobbyScreen* s = LobbyOwner(c)) s->Leave();
}
void LobbyAddBotRelease(Control* c) {
  Control::DefaultRelease(c);
  if (LobbyScreen* s = LobbyOwner(c); s && !c->m_Disabled) s->AddBot();
}
void LobbyKickRelease(Control* c) {
  Control::DefaultRelease(c);
  if (LobbyScreen* s = LobbyOwner(c); s && !c->m_Disabled) s->Kick(s->m_SelectedSide);
}
// The three bot levels are a radio group: one on at most.
void BotLevelRelease(Control* c) {
  Control::DefaultRelease(c);
  LobbyScreen* s = LobbyOwner(c);
  if (!s) return;
  for (Control* t : s->m_BotLevels)
    if (t != c) t->m_On = t->m_PressedLook = 0;
}
void ChatPress(Control* c) { EditBox::OnPress(c); }
void SidesPress(Control* c) {
  LobbyScreen* s = LobbyOwner(c);
  if (!s || !s->m_Sides) return;
  ControllerLink& ctl = UiController();
  const int line = s->m_Sides->LineAt(ctl.CursorX(), ctl.CursorY());
  if (line >= 0) s->m_SelectedSide = s->m_Sides->EntryLink(line);
}

// Everybody learns the side table.
void LobbySendPlayerList() {
  if (!gMultiPlayer || !IsNetworkServer()) return;
  std::vector<std::uint8_t> payload;
  gMultiPlayer->WritePlayerList(payload);
  SendGameMessage(GameMessageKind::kSidesChanged, payload);
}

// A chat line to everybody, and into this lobby's own list.
void SendLobbyChat(const std::string& line) {
  const std::string name = gMultiPlayer && gMultiPlayer->LocalSide() ? gMultiPlayer->LocalSide()->m_Player.name : "";
  LobbyChatLine(name + ": " + line);
}

bool LobbyAsk(const std::string& text) { return MessageBoxWindow::Show(text.c_str(), mbYes | mbNo) == mbYes; }

// What the side list shows; a change rebuilds it.
std::string SidesDigest() {
  std::string d;
  if (!gMultiPlayer) return d;
  for (int i = 0; i < gMultiPlayer->SideCount(); ++i)
    if (const GameSide* s = gMultiPlayer->Side(i))
      d += s->m_Player.name + (s->m_Player.ai ? "|b" : "|h") + std::to_string(s->m_Player.playerNumber) + ";";
  return d;
}

}  // namespace

LobbyScreen::LobbyScreen() : MenuScreenBase(ScreenId::Lobby) {
  m_Cursor = UiRender().LoadBmpTexture("Menu\\Cursors\\CurMENUBullet.sqb", "HUD\\");
  m_CursorHotX = m_CursorHotY = 0;
  m_ShowLogos = false;
  const float xs = UiScaleX(), ys = UiScaleY();
  auto button = [&](float x, float y, const char* name, bool disabled, ControlCallback release) {
    const std::string base = std::string(kLobbyFolder) + name;
    auto* c = new Control(int(x * xs), int(y * ys), (base + ".sqb").c_str(), (base + "_Pressed.sqb").c_str(), nullptr);
    if (disabled) c->m_DisabledPic = UiRender().LoadBmpTexture((base + "_Disabled.sqb").c_str(), "HUD\\");
    c->m_OnPress = Control::DefaultPress;
    c->m_OnRelease = release;
    c->m_Owner = this;
    AppendControl(m_Controls, c, true);
    return c;
  };
  m_Start = button(644, 528, "StartBtn", true, LobbyStartRelease);
  m_Leave = button(540, 528, "LeaveBtn", false, LobbyLeaveRelease);
  m_AddBot = button(540, 440, "AddBotBtn", true, LobbyAddBotRelease);
  m_Kick = button(644, 440, "KickBtn", true, LobbyKickRelease);
  for (int i = 0; i < 3; ++i) {
    const std::string base = std::string(kLobbyFolder) + "BotLevel" + std::to_string(i);
    auto* t = new Control(int((540 + 68 * i) * xs), int(474 * ys), (base + ".sqb").c_str(), (base + "_On.sqb").c_str(),
                          nullptr);
    t->m_Toggle = 1;
    t->m_OnPress = Control::DefaultPress;
    t->m_OnRelease = BotLevelRelease;
    t->m_Owner = this;
    m_BotLevels[i] = t;
    AppendControl(m_Controls, t, true);
  }
  m_Chat = new EditBox(int(60 * xs), int(524 * ys), int(4 * xs), int(2 * ys), int(432 * xs), nullptr, "BlinkCursor.ifl",
                       1, kLobbyBlack);
  m_Chat->m_Width = int(440 * xs);
  m_Chat->m_Height = int(20 * ys);
  m_Chat->m_MaxLength = 200;
  m_Chat->m_OnPress = ChatPress;
  m_Chat->SetFocus(true);
  AppendControl(m_Controls, m_Chat, true);
  m_SideArea = new Control();
  m_SideArea->m_X = int(60 * xs), m_SideArea->m_Y = int(86 * ys);
  m_SideArea->m_Width = int(330 * xs), m_SideArea->m_Height = int(190 * ys);
  m_SideArea->m_OnPress = SidesPress;
  m_SideArea->m_Owner = this;
  AppendControl(m_Controls, m_SideArea, true);
  Control* panel = MakeControl(40, 30, (std::string(kLobbyFolder) + "Background.sqb").c_str(), nullptr, nullptr);
  panel->m_OnPress = panel->m_OnRelease = Control::NoAction;
  AddBelow(panel);
  m_Background = MakeControl(0, 0, "MENU\\NewMainMenu\\MenuBackground1024.sqb", nullptr, nullptr);
  m_Background->m_OnPress = m_Background->m_OnRelease = Control::NoAction;
  m_Default = m_Background;
  m_Sides = std::make_unique<TextList>(int(320 * xs), int(180 * ys), int(65 * xs), int(91 * ys), 2);
  m_Messages = std::make_unique<TextList>(int(320 * xs), int(180 * ys), int(415 * xs), int(91 * ys), 2);
  m_ChatList = std::make_unique<TextList>(int(430 * xs), int(110 * ys), int(65 * xs), int(401 * ys), 2);
  Refresh();
}

LobbyScreen::~LobbyScreen() = default;

void LobbyScreen::Refresh() {
  m_SidesDigest = SidesDigest();
  m_Sides->Clear();
  if (!gMultiPlayer) return;
  if (m_SelectedSide == kNoSide || m_SelectedSide >= gMultiPlayer->SideCount())
    m_SelectedSide = gMultiPlayer->LocalSideIndex();
  for (int i = 0; i < gMultiPlayer->SideCount(); ++i) {
    const GameSide* s = gMultiPlayer->Side(i);
    if (!s) continue;
    const bool bot = s->m_Player.ai;
    std::string line = s->m_Player.name;
    if (bot) line = std::string(GetLocalString(701, "Computer")) + ": " + line;
    if (i == gMultiPlayer->LocalSideIndex()) line = "> " + line;
    m_Sides->AddLine(line.c_str(), bot ? kBotColour : kHumanColour, 3, i, true);
  }
}

void LobbyScreen::Start() {
  if (!gMultiPlayer) return;
  if (IsNetworkServer()) {
    // Bots without a role leave before the match (they would have nothing to play).
    bool removed = false;
    for (int i = gMultiPlayer->SideCount() - 1; i >= 0; --i)
      if (const GameSide* s = gMultiPlayer->Side(i); s && s->m_Player.ai && s->m_Player.assignedToRole < 0) {
        gMultiPlayer->RemoveSide(i);
        removed = true;
      }
    if (removed) LobbySendPlayerList();
    std::vector<std::uint8_t> complexity{std::uint8_t(GameComplexity)};
    SendGameMessage(GameMessageKind::kGameComplexity, complexity);
  }
  LogMessage(5, "Lobby: the match starts with %d sides", gMultiPlayer->SideCount());
  gMultiPlayer->m_MatchPhase = 1;
  MenuNeighbours().StartNewGame();
}

void LobbyScreen::AddBot() {
  if (!gMultiPlayer || IsNetworkClient()) return;
  int level = 255;
  for (int i = 0; i < 3; ++i)
    if (m_BotLevels[i]->m_On) level = i;
  const int side = gMultiPlayer->AddSide(true);
  if (side < 0) return;
  GameSide* s = gMultiPlayer->Side(side);
  s->m_Player.type = level;
  std::string name = GetLocalString(697, "Bot ");
  if (level <= 2) name += GetLocalString(962 + level, "");
  s->m_Player.SetName(name);
  for (Control* t : m_BotLevels) t->m_On = t->m_PressedLook = 0;
  LobbySendPlayerList();
  Refresh();
}

void LobbyScreen::Kick(int side) {
  GameSide* s = gMultiPlayer ? gMultiPlayer->Side(side) : nullptr;
  if (!s || side == gMultiPlayer->LocalSideIndex() || IsNetworkClient()) return;
  const bool human = !s->m_Player.ai && s->m_Player.playerNumber != kNoPlayer;
  if (human && !LobbyAsk(std::string(GetLocalString(559, "")) + s->m_Player.name + "?")) return;
  if (human && IsNetworkServer()) {
    // The side goes with the player-left handling.
    gMultiPlayer->KickPlayer(s->m_Player.playerNumber);
  } else {
    gMultiPlayer->RemoveSide(side);
    LobbySendPlayerList();
  }
  m_SelectedSide = kNoSide;
  Refresh();
}

void LobbyScreen::Leave() {
  if (!gMultiPlayer) return;
  const EnetTransportState* st = EnetStateOf(gMultiPlayer->Transport());
  if (IsNetworkServer() && st && st->players > 0 && !LobbyAsk(GetLocalString(557, ""))) return;
  if (IsNetworkClient() && !LobbyAsk(GetLocalString(558, ""))) return;
  gMultiPlayer->CloseSession();
  LogMessage(5, "Lobby: left the session");
  ScreenManager::Open(ScreenId::NewGame);
}

void LobbyScreen::OnHostStarted() {
  if (!IsNetworkClient()) return;
  m_Messages->AddLine(GetLocalString(702, ""), kLobbyBlack, 6, 0);
  m_Countdown = kStartCountdown;
}

void LobbyScreen::AddChatLine(const std::string& line, std::uint32_t colour) {
  m_ChatList->AddLine(line.c_str(), colour, 2, 0, true);
  // The newest line stays in sight.
  while (m_ChatList->ContentHeight() > m_ChatList->m_Height && m_ChatList->Count() > 1) m_ChatList->RemoveFirst(1);
}

bool LobbyScreen::OnKey(InputCode code) {
  const int key = VirtualKey(code);
  if (key == 13) {
    if (m_Chat->m_Focus && *m_Chat->Text()) {
      const std::string line = m_Chat->Text();
      m_Chat->SetText("");
      SendLobbyChat(line);
      return true;
    }
    if (!m_Start->m_Disabled && !m_Start->m_Hidden) UiController().ClickWidget(m_Start);
    return true;
  }
  if (key == 27) {
    UiController().ClickWidget(m_Leave);
    return true;
  }
  if (m_Chat->OnChar(int(code))) return true;
  if ((key == 38 || key == 40) && m_SelectedSide != kNoSide && gMultiPlayer) {
    const int next = m_SelectedSide + (key == 38 ? -1 : 1);
    if (next >= 0 && next < gMultiPlayer->SideCount()) m_SelectedSide = next;
    return true;
  }
  return false;
}

void LobbyScreen::Draw(float dt) {
  if (m_Hidden) return;
  if (SidesDigest() != m_SidesDigest) Refresh();
  const bool server = IsNetworkServer() || !IsNetworkSession();
  m_AddBot->m_Disabled = !server;
  const GameSide* selected = gMultiPlayer ? gMultiPlayer->Side(m_SelectedSide) : nullptr;
  m_Kick->m_Disabled = !server || !selected || m_SelectedSide == gMultiPlayer->LocalSideIndex();
  // A client starts when the host did (or its countdown runs out).
  m_Start->m_Disabled = !server && m_Countdown < 0;
  if (m_Countdown >= 0) {
    m_Countdown -= dt;
    if (m_Countdown < 0) {
      m_Countdown = -1;
      Start();
      return;
    }
  }
  MenuScreenBase::Draw(dt);
  m_Blink += dt;
  UiRenderer& r = UiRender();
  const float ys = UiScaleY();
  // The selected side's line blinks.
  if (m_SelectedSide != kNoSide && int(m_Blink / 0.1f) % 2 == 0)
    for (int i = 0; i < m_Sides->Count(); ++i)
      if (m_Sides->EntryLink(i) == m_SelectedSide)
        r.DrawText2D(m_Sides->m_X - int(12 * UiScaleX()), m_Sides->m_Y + m_Sides->EntryTop(i), ">", kLobbyBlack, 3);
  m_Sides->Draw(dt);
  m_Messages->Draw(dt);
  m_ChatList->Draw(dt);
  if (m_Countdown >= 0) {
    const std::string text = GetLocalString(696, "") + std::to_string(int(m_Countdown) + 1);
    r.DrawText2D((UiScreenWidth() - r.GetTextWidth(text.c_str(), 5)) / 2, int(280 * ys), text.c_str(), kLobbyBlack, 5);
  }
}

void LobbyChatLine(const std::string& line) {
  if (LobbyScreen* s = OpenLobby()) s->AddChatLine(line, kLobbyBlack);
}

void LobbyRefresh() {
  if (LobbyScreen* s = OpenLobby()) s->Refresh();
}

void LobbyHostStarted() {
  if (LobbyScreen* s = OpenLobby()) s->OnHostStarted();
}
