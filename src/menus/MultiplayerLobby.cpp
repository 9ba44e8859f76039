#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "MultiPlayer/EnetTransport.h"
#include "MultiPlayer/MessageRoutes.h"
#include "MultiPlayer/Scenario.h"
#include "core/ByteCursor.h"
#include "core/LocalStrings.h"
#include "core/Log.h"
#include "core/Options.h"
#include "core/Utility.h"
#include "game/GameModes.h"
#include "menus/MenuHooks.h"
#include "menus/MultiplayerScreens.h"
#include "render/ScreenScale.h"
#include "ui/ControllerLink.h"
#include "ui/EditBox.h"
#include "ui/ScreenManager.h"
#include "ui/TextList.h"

namespace {

constexpr const char* kLobbyFolder = "Menu\\Multiplayer\\Lobby\\";
constexpr int kLobbyShiftKey = 0x10;
constexpr std::uint32_t kHumanColour = 0xc800ff00u, kBotColour = 0xffff0000u, kLobbyBlack = 0xff000000u;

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
// One edit line of the lobby has the keys.
void ChatPress(Control* c) {
  if (auto* lobby = static_cast<LobbyScreen*>(c->m_Owner)) {
    lobby->TakeSettings();
    lobby->m_Chat->SetFocus(false);
    for (EditBox* e : lobby->m_Settings) e->SetFocus(false);
  }
  EditBox::OnPress(c);
}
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

// A chat line to everybody. The server hears its own line through its
// queue, a client's comes back from the server; a game without a session
// writes it here.
void SendLobbyChat(const std::string& line) {
  MenuNeighbours().SendChat(line);
  if (IsNetworkSession()) return;
  const std::string name = gMultiPlayer && gMultiPlayer->LocalSide() ? gMultiPlayer->LocalSide()->m_Player.name : "";
  LobbyChatLine(name + ": " + line);
}

constexpr int kScenarioLink = 1000;  // role lines link their role, scenario lines this + index

void SoldiersPress(Control* c) {
  LobbyScreen* s = LobbyOwner(c);
  if (!s) return;
  const int slot = (UiController().CursorX() - c->m_X) * kScenarioRoleSoldiers / std::max(1, c->m_Width);
  s->SwitchSoldier(slot);
}

// A right click on a role's line steps its colour (the host's).
void RolesRightPress(Control* c) {
  LobbyScreen* s = LobbyOwner(c);
  if (!s || !s->m_Roles) return;
  ControllerLink& ctl = UiController();
  const int line = s->m_Roles->LineAt(ctl.CursorX(), ctl.CursorY());
  if (line >= 0 && s->m_Roles->EntryLink(line) >= 0 && s->m_Roles->EntryLink(line) < kScenarioLink)
    s->StepColour(s->m_Roles->EntryLink(line), +1);
}

void RolesPress(Control* c) {
  LobbyScreen* s = LobbyOwner(c);
  if (!s || !s->m_Roles) return;
  ControllerLink& ctl = UiController();
  const int line = s->m_Roles->LineAt(ctl.CursorX(), ctl.CursorY());
  if (line < 0) return;
  const int link = s->m_Roles->EntryLink(line);
  if (link >= kScenarioLink)
    s->ChooseScenarioLine(link - kScenarioLink);
  else if (link >= 0)
    s->ChooseRole(link);
}

// A client takes the server's setting (the form is checked on the way in).
bool RouteLobbySetting(const GameMessage& m) {
  if (!IsNetworkClient()) return true;
  if (!ApplyLobbyChange(m.payload.data(), m.payload.size()))
    LogMessage(4, "Lobby: a setting of the server was not taken");
  LobbyRefresh();
  return true;
}

// The server takes a role request: sub-type 0, the side and its role.
bool RouteRoleRequest(const GameMessage& m) {
  if (!gMultiPlayer || !IsNetworkServer()) return true;
  ByteCursor c(m.payload);
  const int sub = c.U8();
  if (sub == 4) {
    // A soldier of the sender's own role (the dispatcher checked the role).
    const int role = c.U8(), slot = c.U8(), on = c.U8();
    Scenario& sc = CurrentScenario();
    if (c.Failed() || role >= sc.NumRoles()) return true;
    ScenarioRole& r = sc.roles[std::size_t(role)];
    if (SwitchSoldierSlot(r.slots, int(r.soldiers.size()), slot, on != 0)) {
      LobbySendPlayerList();  // its summary carries the slots
      LobbyRefresh();
    }
    return true;
  }
  if (sub != 0) return true;
  const int side = c.U8();
  const int role = c.I32();
  GameSide* g = gMultiPlayer->Side(side);
  if (c.Failed() || !g || role < -1 || role >= CurrentScenario().NumRoles()) return true;
  g->m_Player.assignedToRole = role;
  LobbySendPlayerList();
  LobbyRefresh();
  return true;
}

bool LobbyAsk(const std::string& text) { return MessageBoxWindow::Show(text.c_str(), mbYes | mbNo) == mbYes; }

// What the side list shows; a change rebuilds it.
std::string SidesDigest() {
  std::string d;
  if (!gMultiPlayer) return d;
  for (int i = 0; i < gMultiPlayer->SideCount(); ++i)
    if (const GameSide* s = gMultiPlayer->Side(i))
      d += s->m_Player.name + (s->m_Player.ai ? "|b" : "|h") + std::to_string(s->m_Player.playerNumber) + "|" +
           std::to_string(s->m_Player.assignedToRole) + ";";
  const Scenario& sc = CurrentScenario();
  return d + (sc.valid ? sc.guid : std::string("-"));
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
  m_Chat->m_Owner = this;
  m_Chat->SetFocus(true);
  AppendControl(m_Controls, m_Chat, true);
  const float settingX[kSettings] = {150, 190, 380, 600};
  for (int i = 0; i < kSettings; ++i) {
    auto* e = new EditBox(int(settingX[i] * xs), int(300 * ys), int(3 * xs), int(2 * ys), int(50 * xs), nullptr,
                          "BlinkCursor.ifl", 1, kLobbyBlack);
    e->m_Width = int((i < 2 ? 34 : 60) * xs);
    e->m_Height = int(20 * ys);
    e->m_MaxLength = i < 2 ? 2 : 5;
    e->m_DigitsOnly = 1;
    e->m_OnPress = ChatPress;
    e->m_Owner = this;
    m_Settings[i] = e;
    AppendControl(m_Controls, e, true);
  }
  m_SideArea = new Control();
  m_SideArea->m_X = int(60 * xs), m_SideArea->m_Y = int(86 * ys);
  m_SideArea->m_Width = int(330 * xs), m_SideArea->m_Height = int(190 * ys);
  m_SideArea->m_OnPress = SidesPress;
  m_SideArea->m_Owner = this;
  AppendControl(m_Controls, m_SideArea, true);
  m_SoldierArea = new Control();
  m_SoldierArea->m_X = int(60 * xs), m_SoldierArea->m_Y = int(326 * ys);
  m_SoldierArea->m_Width = int(680 * xs), m_SoldierArea->m_Height = int(52 * ys);
  m_SoldierArea->m_OnPress = SoldiersPress;
  m_SoldierArea->m_Owner = this;
  AppendControl(m_Controls, m_SoldierArea, true);
  m_RoleArea = new Control();
  m_RoleArea->m_X = int(410 * xs), m_RoleArea->m_Y = int(86 * ys);
  m_RoleArea->m_Width = int(330 * xs), m_RoleArea->m_Height = int(190 * ys);
  m_RoleArea->m_OnPress = RolesPress;
  m_RoleArea->m_OnRightPress = RolesRightPress;
  m_RoleArea->m_Owner = this;
  AppendControl(m_Controls, m_RoleArea, true);
  Control* panel = MakeControl(40, 30, (std::string(kLobbyFolder) + "Background.sqb").c_str(), nullptr, nullptr);
  panel->m_OnPress = panel->m_OnRelease = Control::NoAction;
  AddBelow(panel);
  m_Background = MakeControl(0, 0, "MENU\\NewMainMenu\\MenuBackground1024.sqb", nullptr, nullptr);
  m_Background->m_OnPress = m_Background->m_OnRelease = Control::NoAction;
  m_Default = m_Background;
  m_Sides = std::make_unique<TextList>(int(320 * xs), int(180 * ys), int(65 * xs), int(91 * ys), 2);
  m_Roles = std::make_unique<TextList>(int(320 * xs), int(180 * ys), int(415 * xs), int(91 * ys), 2);
  m_Messages = std::make_unique<TextList>(int(670 * xs), int(86 * ys), int(65 * xs), int(293 * ys), 2);
  // The host plays the last scenario chosen, else the first of the list.
  if (!IsNetworkClient() && !CurrentScenario().valid && !MenuNeighbours().ChooseScenario(gConfig.LastScenario))
    MenuNeighbours().ChooseScenario("");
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
    const Scenario& sc = CurrentScenario();
    const int role = s->m_Player.assignedToRole;
    if (sc.valid && role >= 0 && role < sc.NumRoles()) line += "  [" + sc.roles[std::size_t(role)].name + "]";
    m_Sides->AddLine(line.c_str(), bot ? kBotColour : kHumanColour, 3, i, true);
  }
  // The scenario, its roles and who plays them; the host also sees the list
  // of scenarios to choose from.
  m_Roles->Clear();
  const Scenario& sc = CurrentScenario();
  if (!sc.valid) {
    m_Roles->AddLine(GetLocalString(695, ""), kLobbyBlack, 2, -1);
  } else {
    m_Roles->AddLine(sc.desc.c_str(), kLobbyBlack, 3, -1);
    m_Roles->AddLine((GetLocalString(556, "") + std::string(": ") + std::to_string(sc.hours) + ":" +
                      (sc.minutes < 10 ? "0" : "") + std::to_string(sc.minutes))
                         .c_str(),
                     kLobbyBlack, 2, -1);
    std::vector<std::string> names;
    // Each role with its colour (sides of one colour are allies).
    for (const ScenarioRole& r : sc.roles) names.push_back(r.name + " (" + std::to_string(r.colour + 1) + ")");
    for (const LobbyRoleLine& l : LobbyRoleLines(*gMultiPlayer, names))
      m_Roles->AddLine(l.text.c_str(), l.taken ? 0xff004000u : kLobbyBlack, 2, l.role);
  }
  if (!IsNetworkClient()) {
    const std::vector<ScenarioEntry>& list = GameScenarioList().Entries();
    for (std::size_t i = 0; i < list.size(); ++i) {
      const bool current = sc.valid && list[i].guid == sc.guid;
      m_Roles->AddLine(((current ? "* " : "  ") + list[i].desc).c_str(), current ? 0xff00ff00u : 0xffe0e0e0u, 1,
                       kScenarioLink + int(i));
    }
  }
}

void LobbyScreen::TakeSettings() {
  Scenario& sc = CurrentScenario();
  if (!sc.valid || IsNetworkClient() || !gMultiPlayer) return;
  const auto number = [&](Setting s) { return std::atoi(m_Settings[s]->Text()); };
  const int hours = number(kHours) % 24, minutes = number(kMinutes) % 60;
  if (hours != sc.hours || minutes != sc.minutes) {
    sc.hours = hours;
    sc.minutes = minutes;
    SendGameMessage(GameMessageKind::kLobbySetting, LobbySettingPayload(1, float(hours) + float(minutes) / 60));
  }
  const struct {
    Setting line;
    int sub;
    float& value;
  } kTimes[] = {{kPauseTime, 2, sc.rules.pauseTime}, {kTimeLimit, 3, sc.rules.timeLimit}};
  for (const auto& t : kTimes) {
    const float v = float(number(t.line));
    if (v == std::floor(t.value)) continue;
    t.value = v;
    SendGameMessage(GameMessageKind::kLobbySetting, LobbySettingPayload(t.sub, v));
  }
}

void LobbyScreen::ShowSettings() {
  const Scenario& sc = CurrentScenario();
  const int values[kSettings] = {sc.hours, sc.minutes, int(sc.rules.timeLimit), int(sc.rules.pauseTime)};
  for (int i = 0; i < kSettings; ++i) {
    EditBox* e = m_Settings[i];
    if (e->m_Focus && !IsNetworkClient()) continue;  // being edited
    char text[16];
    std::snprintf(text, sizeof text, i < 2 ? "%02d" : "%d", sc.valid ? values[i] : 0);
    if (std::strcmp(text, e->Text()) != 0) e->SetText(text);
  }
  // Pause time red while 0, time limit grey while 0 (no limit).
  m_Settings[kPauseTime]->m_Colour = sc.rules.pauseTime <= 0 ? 0xffff0000u : kLobbyBlack;
  m_Settings[kTimeLimit]->m_Colour = sc.rules.timeLimit <= 0 ? 0xff8c8c8cu : kLobbyBlack;
}

void LobbyScreen::StepColour(int role, int dir) {
  Scenario& sc = CurrentScenario();
  if (IsNetworkClient() || !sc.valid || role < 0 || role >= sc.NumRoles() || !gMultiPlayer) return;
  std::vector<int> colours;
  for (const ScenarioRole& r : sc.roles) colours.push_back(r.colour);
  const int colour = StepRoleColour(colours, role, dir, gMultiPlayer->SideCount());
  if (colour < 0 || colour == sc.roles[std::size_t(role)].colour) return;
  sc.roles[std::size_t(role)].colour = colour;
  SendGameMessage(GameMessageKind::kLobbySetting, {5, std::uint8_t(role), std::uint8_t(colour)});
  Refresh();
}

void LobbyScreen::SwitchSoldier(int slot) {
  Scenario& sc = CurrentScenario();
  GameSide* local = gMultiPlayer ? gMultiPlayer->LocalSide() : nullptr;
  const int role = local ? local->m_Player.assignedToRole : -1;
  if (!sc.valid || role < 0 || role >= sc.NumRoles() || slot < 0 || slot >= kScenarioRoleSoldiers) return;
  ScenarioRole& r = sc.roles[std::size_t(role)];
  const bool on = !r.slots[std::size_t(slot)];
  if (IsNetworkClient()) {
    // Refused here already when it would leave the role empty.
    std::array<bool, 6> trial = r.slots;
    if (SwitchSoldierSlot(trial, int(r.soldiers.size()), slot, on))
      SendGameMessage(GameMessageKind::kRoleRequest, SoldierRequestPayload(role, slot, on));
    return;
  }
  if (SwitchSoldierSlot(r.slots, int(r.soldiers.size()), slot, on)) LobbySendPlayerList();
}

void LobbyScreen::ChooseRole(int role) {
  if (!gMultiPlayer || gMultiPlayer->LocalSideIndex() == kNoSide) return;
  const int side = gMultiPlayer->LocalSideIndex();
  if (IsNetworkClient()) {
    SendGameMessage(GameMessageKind::kRoleRequest, RoleRequestPayload(side, role));
    return;
  }
  gMultiPlayer->LocalSide()->m_Player.assignedToRole = role;
  LobbySendPlayerList();
  Refresh();
}

void LobbyScreen::ChooseScenarioLine(int index) {
  if (IsNetworkClient()) return;
  const std::vector<ScenarioEntry>& list = GameScenarioList().Entries();
  if (index < 0 || index >= int(list.size())) return;
  const std::string guid = list[std::size_t(index)].guid;
  if (CurrentScenario().valid && CurrentScenario().guid == guid) return;
  // Roles of the old scenario mean nothing in the new one.
  for (int i = 0; i < gMultiPlayer->SideCount(); ++i) gMultiPlayer->Side(i)->m_Player.assignedToRole = -1;
  if (MenuNeighbours().ChooseScenario(guid)) {
    std::snprintf(gConfig.LastScenario, sizeof gConfig.LastScenario, "%s", guid.c_str());
    if (!gConfig.Save("Config.sqc")) LogMessage(5, "Config.sqc could not be written");
  }
  Refresh();
}

void LobbyScreen::Start() {
  if (!gMultiPlayer || IsNetworkClient()) return;
  const Scenario& sc = CurrentScenario();
  std::vector<int> colours;
  for (const ScenarioRole& r : sc.roles) colours.push_back(r.colour);
  if (OneColourOnly(*gMultiPlayer, colours)) {
    MessageBoxWindow::Show(GetLocalString(554, ""), mbOk);
    return;
  }
  if (gMultiPlayer->LocalSide()->m_Player.assignedToRole < 0 && !LobbyAsk(GetLocalString(555, ""))) return;
  if (IsNetworkServer()) {
    // Bots without a role leave before the match (they would have nothing to play).
    bool removed = false;
    for (int i = gMultiPlayer->SideCount() - 1; i >= 0; --i)
      if (const GameSide* s = gMultiPlayer->Side(i); s && s->m_Player.ai && s->m_Player.assignedToRole < 0) {
        gMultiPlayer->RemoveSide(i);
        removed = true;
      }
    if (removed) LobbySendPlayerList();
  }
  LogMessage(5, "Lobby: the match starts with %d sides", gMultiPlayer->SideCount());
  if (!MenuNeighbours().StartMatch()) LogMessage(4, "Lobby: no scenario to start");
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
  s->m_Player.assignedToRole = -1;  // a role is chosen for it, or it leaves at the start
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

void LobbyScreen::AddChatLine(const std::string& line, std::uint32_t colour) {
  m_ChatList->AddLine(line.c_str(), colour, 2, 0, true);
  // The newest line stays in sight.
  while (m_ChatList->ContentHeight() > m_ChatList->m_Height && m_ChatList->Count() > 1) m_ChatList->RemoveFirst(1);
}

bool LobbyScreen::OnKey(InputCode code) {
  const int key = VirtualKey(code);
  if (key == 13) {
    TakeSettings();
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
  for (EditBox* e : m_Settings)
    if (e->m_Focus && !e->m_Disabled && e->OnChar(int(code))) return true;
  if (key == 9) {
    // Tab: hours, minutes, time limit, pause time and round (Shift: back).
    int at = -1;
    for (int i = 0; i < kSettings; ++i)
      if (m_Settings[i]->m_Focus) at = i;
    TakeSettings();
    const int step = IsKeyDown(kLobbyShiftKey) ? kSettings - 1 : 1;
    const int next = at < 0 ? 0 : (at + step) % kSettings;
    m_Chat->SetFocus(false);
    for (int i = 0; i < kSettings; ++i) m_Settings[i]->SetFocus(i == next);
    return true;
  }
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
  // The host starts the match; a client's game follows its start.
  m_Start->m_Disabled = !server;
  MenuScreenBase::Draw(dt);
  m_Blink += dt;
  UiRenderer& r = UiRender();
  const float ys = UiScaleY();
  // The selected side's line blinks.
  if (m_SelectedSide != kNoSide && int(m_Blink / 0.1f) % 2 == 0)
    for (int i = 0; i < m_Sides->Count(); ++i)
      if (m_Sides->EntryLink(i) == m_SelectedSide)
        r.DrawText2D(m_Sides->m_X - int(12 * UiScaleX()), m_Sides->m_Y + m_Sides->EntryTop(i), ">", kLobbyBlack, 3);
  ShowSettings();
  for (EditBox* e : m_Settings) e->m_Disabled = !server || !CurrentScenario().valid;
  const float xs = UiScaleX();
  const auto label = [&](float x, const char* text) { r.DrawText2D(int(x * xs), int(302 * ys), text, kLobbyBlack, 1); };
  label(65, GetLocalString(556, ""));
  label(176, ":");
  label(250, GetLocalString(549, ""));
  label(444, GetLocalString(699, "s"));
  label(480, GetLocalString(550, ""));
  label(664, GetLocalString(699, "s"));
  // The soldiers of the local side's role, in slots of equal width.
  const Scenario& sc = CurrentScenario();
  const GameSide* localSide = gMultiPlayer ? gMultiPlayer->LocalSide() : nullptr;
  const int myRole = localSide ? localSide->m_Player.assignedToRole : -1;
  if (sc.valid && myRole >= 0 && myRole < sc.NumRoles()) {
    const ScenarioRole& role = sc.roles[std::size_t(myRole)];
    const int w = m_SoldierArea->m_Width / kScenarioRoleSoldiers;
    for (std::size_t k = 0; k < role.soldiers.size() && k < std::size_t(kScenarioRoleSoldiers); ++k) {
      const bool on = role.slots[k];
      const int font = on ? 7 : 1;
      const std::string name = r.EllipsizeText(role.soldiers[k].name.c_str(), font, w - int(4 * xs));
      const int x = m_SoldierArea->m_X + int(k) * w + (w - r.GetTextWidth(name.c_str(), font)) / 2;
      r.DrawText2D(x, m_SoldierArea->m_Y + int(16 * ys), name.c_str(), on ? 0xffffffffu : 0xffa0a0a0u, font);
    }
  }
  m_Sides->Draw(dt);
  m_Roles->Draw(dt);
  m_Messages->Draw(dt);
  m_ChatList->Draw(dt);
}

void LobbyChatLine(const std::string& line) {
  if (LobbyScreen* s = OpenLobby()) s->AddChatLine(line, kLobbyBlack);
}

void LobbyRefresh() {
  if (LobbyScreen* s = OpenLobby()) s->Refresh();
}

std::vector<LobbyRoleLine> LobbyRoleLines(const MultiPlayerManager& mp, const std::vector<std::string>& roleNames) {
  std::vector<LobbyRoleLine> out;
  for (std::size_t r = 0; r < roleNames.size(); ++r) {
    LobbyRoleLine l;
    l.role = int(r);
    l.text = roleNames[r];
    std::string players;
    for (int i = 0; i < mp.SideCount(); ++i)
      if (const GameSide* s = mp.Side(i); s && s->m_Player.assignedToRole == int(r))
        players += (players.empty() ? "" : ", ") + s->m_Player.name;
    l.taken = !players.empty();
    if (l.taken) l.text += ": " + players;
    out.push_back(l);
  }
  return out;
}

std::vector<std::uint8_t> RoleRequestPayload(int side, int role) {
  std::vector<std::uint8_t> p{0, std::uint8_t(side)};
  const auto bits = std::uint32_t(role);
  for (int b = 0; b < 4; ++b) p.push_back(std::uint8_t(bits >> (8 * b)));
  return p;
}

bool OneColourOnly(const MultiPlayerManager& mp, const std::vector<int>& roleColours) {
  int colour = -1;
  for (int i = 0; i < mp.SideCount(); ++i) {
    const GameSide* s = mp.Side(i);
    const int role = s ? s->m_Player.assignedToRole : -1;
    if (role < 0 || role >= int(roleColours.size())) continue;
    const int c = roleColours[std::size_t(role)];
    if (colour >= 0 && c != colour) return false;
    colour = c;
  }
  return true;
}

std::vector<std::uint8_t> LobbySettingPayload(int subType, float value) {
  std::vector<std::uint8_t> out;
  ByteSink b(out);
  b.U8(std::uint8_t(subType));
  b.F32(value);
  return out;
}

bool ApplyLobbySetting(const std::uint8_t* data, std::size_t size) {
  ByteCursor c(data, size);
  const int sub = c.U8();
  const float v = c.F32();
  if (c.Failed() || !std::isfinite(v) || v < 0) return false;
  Scenario& sc = CurrentScenario();
  switch (sub) {
    case 1: {
      if (v > 24) return false;
      const int minutes = int(std::lround(v * 60)) % (24 * 60);
      sc.hours = minutes / 60;
      sc.minutes = minutes % 60;
      return true;
    }
    case 2:
      sc.rules.pauseTime = v;
      return true;
    case 3:
      sc.rules.timeLimit = v;
      return true;
    default:
      return false;
  }
}

bool ApplyLobbyColour(const std::uint8_t* data, std::size_t size) {
  ByteCursor c(data, size);
  const int sub = c.U8(), role = c.U8(), colour = c.U8();
  Scenario& sc = CurrentScenario();
  if (c.Failed() || sub != 5 || role >= sc.NumRoles() || colour >= 8) return false;
  sc.roles[std::size_t(role)].colour = colour;
  return true;
}

bool ApplyLobbyChange(const std::uint8_t* data, std::size_t size) {
  if (size > 0 && data[0] == 5) return ApplyLobbyColour(data, size);
  return ApplyLobbySetting(data, size);
}

void ConnectLobbyRoutes(bool on) {
  SetGameMessageRoute(GameMessageKind::kRoleRequest, on ? &RouteRoleRequest : nullptr);
  SetGameMessageRoute(GameMessageKind::kLobbySetting, on ? &RouteLobbySetting : nullptr);
}

std::vector<std::uint8_t> SoldierRequestPayload(int role, int slot, bool on) {
  return {4, std::uint8_t(role), std::uint8_t(slot), std::uint8_t(on ? 1 : 0)};
}

bool SwitchSoldierSlot(std::array<bool, 6>& slots, int soldiers, int slot, bool on) {
  if (slot < 0 || slot >= 6 || slot >= soldiers || slots[std::size_t(slot)] == on) return false;
  if (!on) {
    int left = 0;
    for (int k = 0; k < soldiers && k < 6; ++k) left += slots[std::size_t(k)] && k != slot;
    if (left == 0) return false;
  }
  slots[std::size_t(slot)] = on;
  return true;
}

int StepRoleColour(const std::vector<int>& colours, int role, int dir, int sideCount) {
  if (role < 0 || role >= int(colours.size())) return -1;
  const int n = std::clamp(sideCount, 1, 8);
  int c = colours[std::size_t(role)];
  for (int tries = 0; tries < 2; ++tries) {
    c = ((c + dir) % n + n) % n;
    bool alone = colours.size() > 1;
    for (std::size_t r = 0; r < colours.size() && alone; ++r)
      if (int(r) != role && colours[r] != c) alone = false;
    if (!alone) break;
  }
  return c;
}
