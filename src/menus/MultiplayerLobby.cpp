/*
 * Runs the lobby, where the sides of a match take roles, soldiers, colours, rules and a scenario,
 * and from which the match starts. The host changes CurrentScenario and the side table itself and
 * sends its changes as small payloads whose first byte is a sub-type; clients send requests for
 * roles and soldiers and take what the server returns through ApplyLobbyChange. Draw compares a
 * digest of the sides to know when Refresh must rebuild the lists. Free functions pass outside
 * events to the open lobby, and two globals keep scenario news until one opens.
 */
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
#include "strategic/ai/FacePortraits.h"
#include "ui/ControllerLink.h"
#include "ui/EditBox.h"
#include "ui/ScreenManager.h"
#include "ui/Scroller.h"
#include "ui/TextList.h"

namespace {

constexpr const char* kLobbyFolder = "Menu\\Multiplayer\\Lobby\\";
constexpr int kLobbyShiftKey = 0x10;
constexpr std::uint32_t kHumanColour = 0xc800ff00u, kBotColour = 0xffff0000u, kLobbyBlack = 0xff000000u;

// How the eight team colours show in the lobby.
std::uint32_t TeamColourMark(int colour) {
  static constexpr std::uint32_t kMarks[kScenarioColours] = {0xff3060ff, 0xffff3030, 0xff30c030, 0xffffd020,
                                                             0xffc040ff, 0xff30d0d0, 0xffff8020, 0xffe0e0e0};
  return kMarks[colour & 7];
}

// Adds a text (wrapped into one or more lines) and drops the oldest lines
// while the list runs past its height; the new text stays whole.
template <class Add>
void KeepNewest(TextList& list, Add add) {
  // With 5 lines standing and a new text that wraps into 2, added is 2: old lines go until the
  // rest fits or just those 2 are left, even if they are too tall by themselves.
  const int before = list.Count();
  add();
  const int added = list.Count() - before;
  // RemoveFirst(n) keeps n - 1 lines: Count() drops the oldest one.
  while (list.ContentHeight() > list.m_Height && list.Count() > added) list.RemoveFirst(list.Count());
}

// The scenario a client learnt of last, and whether its file is still on
// the way (kept while no lobby is open: the lobby opens after the news).
std::string g_newsGuid;
bool g_newsMissing = false;

LobbyScreen* LobbyOwner(Control* c) { return static_cast<LobbyScreen*>(c->m_Owner); }
// Null while another screen is current; the free functions below then do nothing or, like
// LobbyScenarioNews, just keep the news.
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
  // Just the other two are switched off here. If the clicked one is off after its release none is
  // lit, and AddBot uses level 255.
  for (Control* t : s->m_BotLevels)
    if (t != c) t->m_On = t->m_PressedLook = 0;
}
// One edit line of the lobby has the keys.
void ChatPress(Control* c) {
  // The typed settings are taken before the focus goes, because ShowSettings writes the scenario's
  // values into each box without focus and would wipe them out.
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

void PlayersPageRelease(Control* c) {
  Control::DefaultRelease(c);
  c->m_On = c->m_PressedLook = 1;  // a page toggle that is on stays on
  if (LobbyScreen* s = LobbyOwner(c)) s->BackToPlayers();
}
void ScenarioPageRelease(Control* c) {
  Control::DefaultRelease(c);
  c->m_On = c->m_PressedLook = 1;
  if (LobbyScreen* s = LobbyOwner(c)) s->ShowScenarioPage();
}
void ScenarioApplyRelease(Control* c) {
  Control::DefaultRelease(c);
  if (LobbyScreen* s = LobbyOwner(c); s && !c->m_Disabled) s->ApplyScenario();
}
void ScenarioCancelRelease(Control* c) {
  Control::DefaultRelease(c);
  if (LobbyScreen* s = LobbyOwner(c)) s->CancelScenario();
}
void RuleToggleRelease(Control* c) {
  Control::DefaultRelease(c);
  if (LobbyScreen* s = LobbyOwner(c)) s->TakeRules();
}
void SlomoRelease(Control* c) {
  Scroller::Release(c);
  if (LobbyScreen* s = LobbyOwner(c)) s->TakeRules();
}
// The selected side's role colour, one step back or forward (the host's).
void ColourStepRelease(Control* c) {
  Control::DefaultRelease(c);
  LobbyScreen* s = LobbyOwner(c);
  const GameSide* side = s && gMultiPlayer ? gMultiPlayer->Side(s->m_SelectedSide) : nullptr;
  if (side && !c->m_Disabled) s->StepColour(side->m_Player.assignedToRole, c == s->m_ColourNext ? +1 : -1);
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

void SoldiersPress(Control* c) {
  LobbyScreen* s = LobbyOwner(c);
  if (!s) return;
  // The strip is divided into equal slots, as Draw does. max keeps the division from a zero width,
  // and a slot outside the range is turned away by SwitchSoldier.
  const int slot = (UiController().CursorX() - c->m_X) * kScenarioRoleSoldiers / std::max(1, c->m_Width);
  s->SwitchSoldier(slot);
}

// A right click on a role's line steps its colour (the host's).
void RolesRightPress(Control* c) {
  LobbyScreen* s = LobbyOwner(c);
  if (!s || !s->m_Roles) return;
  ControllerLink& ctl = UiController();
  const int line = s->m_Roles->LineAt(ctl.CursorX(), ctl.CursorY());
  if (line >= 0 && s->m_Roles->EntryLink(line) >= 0) s->StepColour(s->m_Roles->EntryLink(line), +1);
}

void RolesPress(Control* c) {
  LobbyScreen* s = LobbyOwner(c);
  if (!s || !s->m_Roles) return;
  ControllerLink& ctl = UiController();
  const int line = s->m_Roles->LineAt(ctl.CursorX(), ctl.CursorY());
  if (line < 0) return;
  // The scenario's description and the notice of a missing scenario carry link -1 and choose
  // nothing.
  const int link = s->m_Roles->EntryLink(line);
  if (link >= 0) s->ChooseRole(link);
}

// A client takes the server's setting (the form is checked on the way in).
bool RouteLobbySetting(const GameMessage& m) {
  if (!IsNetworkClient()) return true;
  if (!ApplyLobbyChange(m.payload.data(), m.payload.size()))
    LogMessage(4, "Lobby: a setting of the server was not taken");
  // Refreshes after a refused setting too, so the controls show the values that really hold.
  LobbyRefresh();
  return true;
}

// The server takes a role request: sub-type 0, the side and its role.
// The side other than `except` that plays the role, or kNoSide.
int RolePlayedBy(int role, int except) {
  // A role below 0 ends the loop before its first step, so any number of sides can be without a
  // role.
  for (int i = 0; role >= 0 && gMultiPlayer && i < gMultiPlayer->SideCount(); ++i)
    if (i != except && gMultiPlayer->Side(i)->m_Player.assignedToRole == role) return i;
  return kNoSide;
}

// The server's answer to a granted request: the same change to everybody
// as a setting (roles and soldiers travel there, not in a player list).
void SendLobbyChange(const std::vector<std::uint8_t>& change) {
  if (IsNetworkServer()) SendGameMessage(GameMessageKind::kLobbySetting, change);
}

bool RouteRoleRequest(const GameMessage& m) {
  if (!gMultiPlayer || !IsNetworkServer()) return true;
  // The declarations below read the bytes from left to right, so their names must keep the
  // payload's order. Nothing is changed before Failed has been looked at.
  ByteCursor c(m.payload);
  const int sub = c.U8();
  if (sub == 4) {
    // A soldier of the sender's own role (the dispatcher checked the role).
    const int role = c.U8(), slot = c.U8(), on = c.U8();
    Scenario& sc = CurrentScenario();
    if (c.Failed() || role >= sc.NumRoles()) return true;
    ScenarioRole& r = sc.roles[std::size_t(role)];
    // The same rule as on the client, checked again here because the server's table decides. A
    // request that changes nothing or would leave the role without soldiers gets no answer.
    if (SwitchSoldierSlot(r.slots, int(r.soldiers.size()), slot, on != 0)) {
      SendLobbyChange(SoldierRequestPayload(role, slot, on != 0));
      LobbyRefresh();
    }
    return true;
  }
  if (sub != 0) return true;
  const int side = c.U8();
  const int role = c.I32();
  GameSide* g = gMultiPlayer->Side(side);
  // -1 gives up a role and is accepted; a truncated message, an unknown side or a role past the
  // scenario's list is dropped without an answer.
  if (c.Failed() || !g || role < -1 || role >= CurrentScenario().NumRoles()) return true;
  // Two players asking for one role: the later one is dropped ("none" never is).
  if (const int other = RolePlayedBy(role, side); other != kNoSide) {
    LogMessage(5, "Lobby: role %d for side %d refused: side %d plays it", role, side, other);
    return true;
  }
  g->m_Player.assignedToRole = role;
  SendLobbyChange(RoleRequestPayload(side, role));
  LobbyRefresh();
  return true;
}

bool LobbyAsk(const std::string& text) { return MessageBoxWindow::Show(text.c_str(), mbYes | mbNo) == mbYes; }

// What the side list shows; a change rebuilds it.
std::string SidesDigest() {
  // A side adds its name, h or b for human or bot, its player number and its role, so player 1
  // named P1 on role 2 gives "P1|h1|2;". Colours, soldiers and rules are not part of it, which is
  // why a change of colour calls Refresh itself.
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

// Builds the controls from the bottom up: one appended later lies higher, so the scenario page's
// controls have to come after those of the players page. Positions are menu units scaled by xs and
// ys. SetPage and Refresh come last, since they touch controls and lists made in the parts above.
LobbyScreen::LobbyScreen() : MenuScreenBase(ScreenId::Lobby) {
  m_Cursor = UiRender().LoadBmpTexture("Menu\\Cursors\\CurMENUBullet.sqb", "HUD\\");
  m_CursorHotX = m_CursorHotY = 0;
  m_ShowLogos = false;
  const float xs = UiScaleX(), ys = UiScaleY();
  // Derives the pictures from one name: "StartBtn" gives StartBtn.sqb, StartBtn_Pressed.sqb and,
  // with the disabled flag, StartBtn_Disabled.sqb. The flag just loads that picture; the state
  // itself is set in Draw.
  auto button = [&](float x, float y, const char* name, bool disabled, ControlCallback release,
                    const char* pressed = "_Pressed") {
    const std::string base = std::string(kLobbyFolder) + name;
    auto* c =
        new Control(int(x * xs), int(y * ys), (base + ".sqb").c_str(), (base + pressed + ".sqb").c_str(), nullptr);
    if (disabled) c->m_DisabledPic = UiRender().LoadBmpTexture((base + "_Disabled.sqb").c_str(), "HUD\\");
    c->m_OnPress = Control::DefaultPress;
    c->m_OnRelease = release;
    c->m_Owner = this;
    AppendControl(m_Controls, c, true);
    return c;
  };
  auto toggle = [&](float x, float y, const char* name, ControlCallback release) {
    // A toggle has its "_On" picture in place of the pressed one, so m_On and m_PressedLook are
    // set together wherever its state is changed.
    Control* t = button(x, y, name, false, release, "_On");
    t->m_Toggle = 1;
    return t;
  };
  m_Start = button(644, 528, "StartBtn", true, LobbyStartRelease);
  m_Leave = button(540, 528, "LeaveBtn", false, LobbyLeaveRelease);
  m_AddBot = button(540, 440, "AddBotBtn", true, LobbyAddBotRelease);
  m_Kick = button(644, 440, "KickBtn", true, LobbyKickRelease);
  for (int i = 0; i < 3; ++i)
    m_BotLevels[i] = toggle(float(540 + 68 * i), 474, ("BotLevel" + std::to_string(i)).c_str(), BotLevelRelease);
  // The pages.
  m_PlayersPage = toggle(56, 41, "PlayersPage", PlayersPageRelease);
  m_ScenarioPage = toggle(156, 41, "ScenarioPage", ScenarioPageRelease);
  m_PlayersPage->m_On = m_PlayersPage->m_PressedLook = 1;
  // The rules: flag a, flag b, the pause speed.
  m_RuleToggles[0] = toggle(65, 266, "RuleBox", RuleToggleRelease);
  m_RuleToggles[1] = toggle(215, 266, "RuleBox", RuleToggleRelease);
  m_Slomo = new Scroller(int(505 * xs), int(265 * ys), "Menu\\Options\\TrackBar.sqb", nullptr);
  m_Slomo->m_Thumb = m_Slomo->m_GrabbedThumb = UiRender().LoadBmpTexture("Menu\\Options\\TrackBarPimpa.sqb", "HUD\\");
  m_Slomo->m_Min = 0;
  m_Slomo->m_Max = 100;
  m_Slomo->m_OnRelease = SlomoRelease;
  m_Slomo->m_Owner = this;
  m_Slomo->UpdateLayout();
  AppendControl(m_Controls, m_Slomo, true);
  m_ColourBack = button(674, 206, "ColourBack", true, ColourStepRelease);
  m_ColourNext = button(700, 206, "ColourNext", true, ColourStepRelease);
  m_Chat = new EditBox(int(60 * xs), int(524 * ys), int(4 * xs), int(2 * ys), int(432 * xs), nullptr, "BlinkCursor.ifl",
                       1, kLobbyBlack);
  m_Chat->m_Width = int(440 * xs);
  m_Chat->m_Height = int(20 * ys);
  m_Chat->m_MaxLength = 200;
  m_Chat->m_OnPress = ChatPress;
  m_Chat->m_Owner = this;
  m_Chat->SetFocus(true);
  AppendControl(m_Controls, m_Chat, true);
  // The boxes stand in the order of Setting: hours, minutes, time limit, pause time. The first two
  // take two digits and the others five.
  const float settingX[kSettings] = {150, 190, 380, 600};
  for (int i = 0; i < kSettings; ++i) {
    auto* e = new EditBox(int(settingX[i] * xs), int(240 * ys), int(3 * xs), int(2 * ys), int(50 * xs), nullptr,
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
  // An area has no picture of its own. It catches the clicks for what Draw paints there; the side
  // and role lists lie 5 units inside theirs.
  auto area = [&](float x, float y, float w, float h, ControlCallback press) {
    auto* c = new Control();
    c->m_X = int(x * xs), c->m_Y = int(y * ys);
    c->m_Width = int(w * xs), c->m_Height = int(h * ys);
    c->m_OnPress = press;
    c->m_Owner = this;
    AppendControl(m_Controls, c, true);
    return c;
  };
  m_SideArea = area(60, 78, 330, 150, SidesPress);
  m_SoldierArea = area(60, 300, 680, 84, SoldiersPress);
  m_RoleArea = area(410, 78, 330, 124, RolesPress);
  m_RoleArea->m_OnRightPress = RolesRightPress;
  // The scenario page's panel, then its list over it (controls added later lie higher).
  m_ScenarioBack = MakeControl(60, 78, "Menu\\Multiplayer\\SessionConfiguring\\ListBack.sqb", nullptr, nullptr);
  m_ScenarioBack->m_OnPress = m_ScenarioBack->m_OnRelease = Control::NoAction;
  AppendControl(m_Controls, m_ScenarioBack, true);
  m_ScenarioList = new ScenarioListControl(int(60 * xs), int(78 * ys), int(413 * xs), int(255 * ys), nullptr, nullptr);
  m_ScenarioList->m_Owner = this;
  AppendControl(m_Controls, m_ScenarioList, true);
  m_Apply = button(540, 300, "ApplyBtn", true, ScenarioApplyRelease);
  m_Cancel = button(644, 300, "CancelBtn", false, ScenarioCancelRelease);
  Control* panel = MakeControl(40, 30, (std::string(kLobbyFolder) + "Background.sqb").c_str(), nullptr, nullptr);
  panel->m_OnPress = panel->m_OnRelease = Control::NoAction;
  AddBelow(panel);
  m_Background = MakeControl(0, 0, "MENU\\NewMainMenu\\MenuBackground1024.sqb", nullptr, nullptr);
  m_Background->m_OnPress = m_Background->m_OnRelease = Control::NoAction;
  m_Default = m_Background;
  m_Waiting = UiRender().LoadBmpTexture("Main\\Multiplayer\\Waiting.sqb", "HUD\\");
  m_Sides = std::make_unique<TextList>(int(320 * xs), int(140 * ys), int(65 * xs), int(83 * ys), 2);
  m_Roles = std::make_unique<TextList>(int(320 * xs), int(118 * ys), int(415 * xs), int(83 * ys), 2);
  m_Messages = std::make_unique<TextList>(int(210 * xs), int(38 * ys), int(525 * xs), int(399 * ys), 6);
  // The host plays the last scenario chosen, else the first of the list.
  if (!IsNetworkClient() && !CurrentScenario().valid && !MenuNeighbours().ChooseScenario(gConfig.LastScenario))
    MenuNeighbours().ChooseScenario("");
  m_ChatList = std::make_unique<TextList>(int(430 * xs), int(110 * ys), int(65 * xs), int(401 * ys), 2);
  if (IsNetworkClient()) {
    m_ScenarioMissing = g_newsMissing;
    m_GuidShown = g_newsGuid;
  } else if (CurrentScenario().valid)
    m_GuidShown = CurrentScenario().guid;
  ShowRules();
  SetPage(false);
  Refresh();
}

LobbyScreen::~LobbyScreen() = default;

// Rebuilds the side and role lists from the side table and the scenario. The digest is taken along
// with them, so Draw does not call again for the same state.
void LobbyScreen::Refresh() {
  m_SidesDigest = SidesDigest();
  m_Sides->Clear();
  if (!gMultiPlayer) return;
  // A selection lost by a removal falls back to the local side. An index equal to SideCount is
  // already one too far.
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
  // The scenario, its roles and who plays them.
  m_Roles->Clear();
  const Scenario& sc = CurrentScenario();
  if (!sc.valid) {
    m_Roles->AddLine(GetLocalString(695, ""), kLobbyBlack, 2, -1);
  } else {
    m_Roles->AddLine(sc.desc.c_str(), kLobbyBlack, 3, -1);
    std::vector<std::string> names;
    // Each role with its colour (sides of one colour are allies).
    for (const ScenarioRole& r : sc.roles) names.push_back(r.name + " (" + std::to_string(r.colour + 1) + ")");
    // The link is the role's index, which RolesPress and RolesRightPress read back from the line
    // under the cursor.
    for (const LobbyRoleLine& l : LobbyRoleLines(*gMultiPlayer, names))
      m_Roles->AddLine(l.text.c_str(), l.taken ? 0xff004000u : kLobbyBlack, 2, l.role);
  }
  ShowRules();
  // After the start's notice each refresh looks again for a free role: the
  // one asked for may have gone to another player meanwhile.
  if (m_StartNoticed) m_TakeFirstRole = true;
}

bool LobbyScreen::OnScenarioPage() const { return m_ScenarioPage->m_On != 0; }

// The page toggles themselves hold the state: OnScenarioPage reads m_On, so a change of page has
// to come through here to keep toggles and hidden controls in step.
void LobbyScreen::SetPage(bool scenario) {
  m_ScenarioPage->m_On = m_ScenarioPage->m_PressedLook = scenario ? 1 : 0;
  m_PlayersPage->m_On = m_PlayersPage->m_PressedLook = scenario ? 0 : 1;
  for (Control* c : {static_cast<Control*>(m_ScenarioList), m_ScenarioBack, m_Apply, m_Cancel})
    c->m_Hidden = scenario ? 0 : 1;
  Control* players[] = {m_SideArea, m_RoleArea,     m_SoldierArea,  m_RuleToggles[0], m_RuleToggles[1],
                        m_Slomo,    m_ColourBack,   m_ColourNext,   m_Start,          m_AddBot,
                        m_Kick,     m_BotLevels[0], m_BotLevels[1], m_BotLevels[2]};
  for (Control* c : players) c->m_Hidden = scenario ? 1 : 0;
  for (EditBox* e : m_Settings) {
    e->m_Hidden = scenario ? 1 : 0;
    // A hidden box with the focus would still take typed keys in OnKey.
    if (scenario) e->SetFocus(false);
  }
}

void LobbyScreen::ShowScenarioPage() {
  SetPage(true);
  // Tells BackToPlayers that a choice may be waiting. Apply and Cancel clear it.
  m_ScenarioPageUsed = true;
  m_ScenarioList->SelectGuid(CurrentScenario().valid ? CurrentScenario().guid : std::string());
}

void LobbyScreen::ApplyScenario() {
  if (IsNetworkClient()) return;  // clients see the host's choice
  if (m_ScenarioList->m_Selected >= 0) ChooseScenarioLine(m_ScenarioList->m_Selected);
  m_ScenarioPageUsed = false;
  SetPage(false);
  Refresh();
}

void LobbyScreen::CancelScenario() {
  m_ScenarioPageUsed = false;
  SetPage(false);
}

// Leaving by the page toggle counts as Apply when the host has picked another scenario, and as
// Cancel otherwise. The scenario toggle is still on at this point, because the release handler
// lights just the players' one, so OnScenarioPage can tell a real change of page from a second
// click.
void LobbyScreen::BackToPlayers() {
  if (!OnScenarioPage()) return SetPage(false);
  const ScenarioEntry* chosen = m_ScenarioList->SelectedEntry();
  if (IsNetworkClient() || !m_ScenarioPageUsed || !chosen) return CancelScenario();
  if (CurrentScenario().valid && chosen->guid == CurrentScenario().guid) return CancelScenario();
  // Players who chose their roles are asked about first.
  const EnetTransportState* st = gMultiPlayer ? EnetStateOf(gMultiPlayer->Transport()) : nullptr;
  const bool players = IsNetworkServer() && st && st->players > 0;
  if (players && !LobbyAsk(GetLocalString(560, ""))) return CancelScenario();
  ApplyScenario();
}

// Moves the toggles and the slider into the scenario's rules. On a client, or without a valid
// scenario, ShowRules puts the controls back instead.
void LobbyScreen::TakeRules() {
  Scenario& sc = CurrentScenario();
  if (!sc.valid || IsNetworkClient()) return ShowRules();
  MatchRules& m = sc.rules;
  const bool a = m_RuleToggles[0]->m_On != 0, b = m_RuleToggles[1]->m_On != 0;
  if (a != m.timeOutPenalty || b != m.sharedPause) {
    m.timeOutPenalty = a;
    m.sharedPause = b;
    if (IsNetworkServer()) SendGameMessage(GameMessageKind::kLobbySetting, LobbyRuleFlagsPayload(a, b));
  }
  const float speed = SlomoSpeedOfSlider(std::clamp(m_Slomo->m_Pos / 100.0f, 0.0f, 1.0f));
  // Speed 0 stands for off. Switching off leaves slomoSpeed alone, so the comparison uses 0 in its
  // place while slomo is off.
  if (speed != (m.slomo ? m.slomoSpeed : 0.0f)) {
    m.slomo = speed > 0;
    if (m.slomo) m.slomoSpeed = speed;
    if (IsNetworkServer()) SendGameMessage(GameMessageKind::kLobbySetting, LobbySlomoPayload(speed));
  }
}

void LobbyScreen::ShowRules() {
  const MatchRules& m = CurrentScenario().rules;
  m_RuleToggles[0]->m_On = m_RuleToggles[0]->m_PressedLook = m.timeOutPenalty ? 1 : 0;
  m_RuleToggles[1]->m_On = m_RuleToggles[1]->m_PressedLook = m.sharedPause ? 1 : 0;
  // While the thumb is held the slider is left alone, or it would jump back under the player's
  // hand.
  if (!m_Slomo->m_PressedLook) {
    m_Slomo->m_Pos = 100.0f * SliderOfSlomoSpeed(m.slomoSpeed, m.slomo);
    const std::uint8_t hidden = m_Slomo->m_Hidden;  // the layout shows it again
    m_Slomo->UpdateLayout();
    m_Slomo->m_Hidden = hidden;
  }
}

void LobbyScreen::AddMessage(const std::string& line, std::uint32_t colour) {
  KeepNewest(*m_Messages, [&] { m_Messages->AddLine(line.c_str(), colour, 6, 0, true); });
}

void LobbyScreen::OnWheel(float delta) {
  if (OnScenarioPage()) return m_ScenarioList->OnWheel(delta);
  MenuScreenBase::OnWheel(delta);
}

void LobbyScreen::TakeSettings() {
  Scenario& sc = CurrentScenario();
  if (!sc.valid || IsNetworkClient() || !gMultiPlayer) return;
  const auto number = [&](Setting s) { return std::atoi(m_Settings[s]->Text()); };
  // Values wrap and do not carry: 25 hours become 1, and 75 minutes become 15 with the hours
  // unchanged. An empty box reads as 0.
  const int hours = number(kHours) % 24, minutes = number(kMinutes) % 60;
  if (hours != sc.hours || minutes != sc.minutes) {
    sc.hours = hours;
    sc.minutes = minutes;
    // The clock travels as hours with a fraction, so 13:30 is sent as 13.5 and ApplyLobbySetting
    // rounds it back to whole minutes.
    SendGameMessage(GameMessageKind::kLobbySetting, LobbySettingPayload(1, float(hours) + float(minutes) / 60));
  }
  // value refers into sc.rules, so setting it below changes the scenario itself. sub is the
  // sub-type ApplyLobbySetting switches on.
  const struct {
    Setting line;
    int sub;
    float& value;
  } kTimes[] = {{kPauseTime, 2, sc.rules.pauseTime}, {kTimeLimit, 3, sc.rules.timeLimit}};
  for (const auto& t : kTimes) {
    const float v = float(number(t.line));
    // The box shows whole numbers. A stored 90.5 reads back as 90, and comparing with the floor
    // keeps an untouched box from cutting the fraction off.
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
    // A client's boxes follow the host even with the focus; the host's focused box keeps what is
    // being typed.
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
  // The number of sides limits the colours on offer. -1 or the colour the role already has means
  // there is nothing to send.
  const int colour = StepRoleColour(colours, role, dir, gMultiPlayer->SideCount());
  if (colour < 0 || colour == sc.roles[std::size_t(role)].colour) return;
  sc.roles[std::size_t(role)].colour = colour;
  // Sub-type 5, read by ApplyLobbyColour: with role 2 and colour 3 the bytes are 5, 2, 3.
  SendGameMessage(GameMessageKind::kLobbySetting, {5, std::uint8_t(role), std::uint8_t(colour)});
  Refresh();
}

void LobbyScreen::SwitchSoldier(int slot) {
  Scenario& sc = CurrentScenario();
  if (!gMultiPlayer) return;
  // The strip shows the selected side's soldiers: a player switches his
  // own, the host a computer side's too.
  const GameSide* shown = gMultiPlayer->Side(m_SelectedSide);
  const bool own = m_SelectedSide == gMultiPlayer->LocalSideIndex();
  // The host may switch the soldiers of a computer side; another player's are out of reach for
  // everybody but that player.
  if (!shown || (!own && !(shown->m_Player.ai && !IsNetworkClient()))) return;
  const int role = shown->m_Player.assignedToRole;
  if (!sc.valid || role < 0 || role >= sc.NumRoles() || slot < 0 || slot >= kScenarioRoleSoldiers) return;
  ScenarioRole& r = sc.roles[std::size_t(role)];
  const bool on = !r.slots[std::size_t(slot)];
  // The client works on a copy and changes nothing itself; the slot switches when the server's
  // answer arrives.
  if (IsNetworkClient()) {
    // Refused here already when it would leave the role empty.
    std::array<bool, 6> trial = r.slots;
    if (SwitchSoldierSlot(trial, int(r.soldiers.size()), slot, on))
      SendGameMessage(GameMessageKind::kRoleRequest, SoldierRequestPayload(role, slot, on));
    return;
  }
  // No Refresh is needed: Draw reads the slots anew each frame.
  if (SwitchSoldierSlot(r.slots, int(r.soldiers.size()), slot, on))
    SendLobbyChange(SoldierRequestPayload(role, slot, on));
}

void LobbyScreen::ChooseRole(int role) {
  if (!gMultiPlayer || gMultiPlayer->LocalSideIndex() == kNoSide) return;
  int side = gMultiPlayer->LocalSideIndex();
  // The host chooses for the computer's side it selected.
  if (const GameSide* s = gMultiPlayer->Side(m_SelectedSide); s && s->m_Player.ai && !IsNetworkClient())
    side = m_SelectedSide;
  ChooseRoleFor(side, role);
}

// Gives a side a role, or none with -1. A client may ask for its own side alone, and its table
// stays as it is until the server grants the request; the host decides at once and tells
// everybody.
void LobbyScreen::ChooseRoleFor(int side, int role) {
  GameSide* s = gMultiPlayer ? gMultiPlayer->Side(side) : nullptr;
  if (!s || role < -1 || role >= CurrentScenario().NumRoles()) return;
  if (IsNetworkClient()) {
    if (side == gMultiPlayer->LocalSideIndex())
      SendGameMessage(GameMessageKind::kRoleRequest, RoleRequestPayload(side, role));
    return;
  }
  // One side to a role: the host's own choice as a player's request.
  if (RolePlayedBy(role, side) != kNoSide) return;
  s->m_Player.assignedToRole = role;
  SendLobbyChange(RoleRequestPayload(side, role));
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
  // The scenario is remembered for next time after it has really been chosen; the roles have been
  // cleared even if this fails.
  if (MenuNeighbours().ChooseScenario(guid)) {
    std::snprintf(gConfig.LastScenario, sizeof gConfig.LastScenario, "%s", guid.c_str());
    if (!gConfig.Save("Config.sqc")) LogMessage(5, "Config.sqc could not be written");
  }
  Refresh();
}

// The notice enables the client's Start and sets the countdown that Draw runs down; whichever
// comes first calls Start. Refresh, seeing m_StartNoticed, also makes Draw look for a free role.
void LobbyScreen::StartNotice() {
  m_StartNoticed = true;
  m_StartCountdown = kLobbyStartCountdown;
  AddMessage(GetLocalString(702, "The host starts the game."), kLobbyBlack);
  Refresh();
}

// Asks for the first role nobody plays, if this player has none. The flag is cleared first, so
// Draw does not repeat the request every frame; if another player was quicker, the next Refresh
// sets it again.
void LobbyScreen::TakeFirstFreeRole() {
  m_TakeFirstRole = false;
  const GameSide* local = gMultiPlayer ? gMultiPlayer->LocalSide() : nullptr;
  const Scenario& sc = CurrentScenario();
  if (!local || local->m_Player.assignedToRole >= 0 || !sc.valid) return;
  const std::vector<std::string> names(sc.roles.size());
  for (const LobbyRoleLine& l : LobbyRoleLines(*gMultiPlayer, names))
    if (!l.taken) return ChooseRoleFor(gMultiPlayer->LocalSideIndex(), l.role);
}

// The host checks the colours and its own role, drops idle bots and loads the match; a client
// needs the host's notice before it can load.
void LobbyScreen::Start() {
  if (!gMultiPlayer) return;
  if (IsNetworkClient()) {
    // A client's Start is the host's: only after its notice, once.
    if (!m_StartNoticed) return;
    // Cleared before loading, so neither the button nor the countdown can start it a second time.
    m_StartNoticed = false;
    m_StartCountdown = -1;
    m_TakeFirstRole = false;
    LogMessage(5, "Lobby: the host's match loads here");
    if (!MenuNeighbours().StartMatch()) LogMessage(4, "Lobby: the host's match could not load here");
    return;
  }
  const Scenario& sc = CurrentScenario();
  std::vector<int> colours;
  for (const ScenarioRole& r : sc.roles) colours.push_back(r.colour);
  // This holds with fewer than two sides on a role as well, so a lone player cannot start.
  if (OneColourOnly(*gMultiPlayer, colours)) {
    MessageBoxWindow::Show(GetLocalString(554, ""), mbOk);
    return;
  }
  if (gMultiPlayer->LocalSide()->m_Player.assignedToRole < 0 && !LobbyAsk(GetLocalString(555, ""))) return;
  if (IsNetworkServer()) {
    // Bots without a role leave before the match (they would have nothing to play).
    bool removed = false;
    // Counts down, because removing a side moves the ones after it to lower indexes.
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
  // 255 stands for no level chosen and adds no level name. With the second toggle lit, level is 1
  // and the name ends in text 963.
  int level = 255;
  for (int i = 0; i < 3; ++i)
    if (m_BotLevels[i]->m_On) level = i;
  const int side = gMultiPlayer->AddSide(true);
  if (side < 0) return;
  GameSide* s = gMultiPlayer->Side(side);
  s->m_Player.type = level;
  s->m_AiLevel = level;             // its soldiers' skills and its AI play at this level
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
  // The question is asked for a human side with a player number; a bot goes without one.
  const bool human = !s->m_Player.ai && s->m_Player.playerNumber != kNoPlayer;
  if (human && !LobbyAsk(std::string(GetLocalString(559, "")) + s->m_Player.name + "?")) return;
  // A player's side goes with the player-left handling; a bot's at once,
  // and the players learn it.
  gMultiPlayer->RemoveSideNetwork(side);
  // The index may now belong to another side, so the selection is dropped and Refresh takes the
  // local side.
  m_SelectedSide = kNoSide;
  Refresh();
}

// Both questions come before CloseSession, so a No leaves everything as it was. A host without
// players leaves at once.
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
  KeepNewest(*m_ChatList, [&] { m_ChatList->AddLine(line.c_str(), colour, 2, 0, true); });
}

// Keys are offered in a fixed order: Enter and Escape first, then the chat line, the focused
// setting, the scenario list, and last Tab and the arrows. A key taken early does not reach the
// later ones.
bool LobbyScreen::OnKey(InputCode code) {
  const int key = VirtualKey(code);
  const bool scenarioPage = OnScenarioPage();
  if (key == 13) {
    TakeSettings();
    if (m_Chat->m_Focus && *m_Chat->Text()) {
      const std::string line = m_Chat->Text();
      m_Chat->SetText("");
      SendLobbyChat(line);
      return true;
    }
    if (scenarioPage) {
      if (!m_Apply->m_Disabled) UiController().ClickWidget(m_Apply);
    } else if (!m_Start->m_Disabled && !m_Start->m_Hidden) {
      UiController().ClickWidget(m_Start);
    }
    return true;
  }
  if (key == 27) {
    UiController().ClickWidget(scenarioPage ? m_Cancel : m_Leave);
    return true;
  }
  if (m_Chat->OnChar(int(code))) return true;
  for (EditBox* e : m_Settings)
    if (e->m_Focus && !e->m_Disabled && e->OnChar(int(code))) return true;
  if (scenarioPage && m_ScenarioList->OnKey(key)) return true;
  if (key == 9 && !scenarioPage) {
    // Tab: hours, minutes, time limit, pause time and round (Shift: back).
    int at = -1;
    for (int i = 0; i < kSettings; ++i)
      if (m_Settings[i]->m_Focus) at = i;
    TakeSettings();
    // Adding one less than the number of boxes steps back by one in the ring: from hours (0) Shift
    // leads to pause time (3).
    const int step = IsKeyDown(kLobbyShiftKey) ? kSettings - 1 : 1;
    const int next = at < 0 ? 0 : (at + step) % kSettings;
    m_Chat->SetFocus(false);
    for (int i = 0; i < kSettings; ++i) m_Settings[i]->SetFocus(i == next);
    return true;
  }
  if ((key == 38 || key == 40) && !scenarioPage && m_SelectedSide != kNoSide && gMultiPlayer) {
    const int next = m_SelectedSide + (key == 38 ? -1 : 1);
    if (next >= 0 && next < gMultiPlayer->SideCount()) m_SelectedSide = next;
    return true;
  }
  return false;
}

// The picture the waiting texts stand on, centred, with a line in its middle.
void LobbyScreen::DrawWaiting(const std::string& text, int font) {
  UiRenderer& r = UiRender();
  const float w = PictureWidth(m_Waiting), h = PictureHeight(m_Waiting);
  const float x = (float(UiScreenWidth()) - w) / 2, y = (float(UiScreenHeight()) - h) / 2;
  if (m_Waiting) r.DrawSprite(m_Waiting, x, y);
  const int tw = r.GetTextWidth(text.c_str(), font), th = r.GetTextHeight(text.c_str(), font);
  r.DrawText2D(int(x + (w - float(tw)) / 2), int(y + (h - float(th)) / 2), text.c_str(), kLobbyBlack, font);
}

void LobbyScreen::Draw(float dt) {
  if (m_Hidden) return;
  // Leaving here also holds back the start countdown and the search for a free role until the
  // scenario has arrived.
  if (m_ScenarioMissing) {
    // Nothing of the lobby means anything before the scenario is here.
    if (m_Background) m_Background->Draw(dt);
    DrawWaiting(GetLocalString(695, ""), 2);
    return;
  }
  if (SidesDigest() != m_SidesDigest) Refresh();
  // A game without a session counts as the host's, so its controls work as on a server.
  const bool server = IsNetworkServer() || !IsNetworkSession();
  const bool scenarioPage = OnScenarioPage();
  m_AddBot->m_Disabled = !server;
  const GameSide* selected = gMultiPlayer ? gMultiPlayer->Side(m_SelectedSide) : nullptr;
  m_Kick->m_Disabled = !server || !selected || m_SelectedSide == gMultiPlayer->LocalSideIndex();
  // The host starts the match; a client's Start waits for the host's.
  m_Start->m_Disabled = !server && !m_StartNoticed;
  if (m_TakeFirstRole && IsNetworkClient()) TakeFirstFreeRole();
  if (m_StartCountdown >= 0) {
    m_StartCountdown -= dt;
    // Below 0 means not counting, so the countdown fires once, and this frame ends after Start.
    if (m_StartCountdown < 0) {
      Start();
      return;
    }
  }
  m_Apply->m_Disabled = !server || m_ScenarioList->m_Selected < 0;
  const Scenario& sc = CurrentScenario();
  const int selectedRole = selected ? selected->m_Player.assignedToRole : -1;
  const bool colourable = server && sc.valid && selectedRole >= 0 && selectedRole < sc.NumRoles();
  m_ColourBack->m_Disabled = m_ColourNext->m_Disabled = !colourable;
  for (Control* t : m_RuleToggles) t->m_Disabled = !server || !sc.valid;
  m_Slomo->m_Disabled = !server || !sc.valid;
  // A client's controls follow the host's rules in every frame, the host's own while the slider is
  // not held.
  if (!server || !m_Slomo->m_PressedLook) ShowRules();
  MenuScreenBase::Draw(dt);
  // Drives the marker of the selected side, which changes with every 0.1: at 0.15 the step is 1
  // and it is hidden, at 0.25 the step is 2 and it is shown.
  m_Blink += dt;
  UiRenderer& r = UiRender();
  const float xs = UiScaleX(), ys = UiScaleY();
  // The lists of the players page are drawn by hand and not as controls, so SetPage cannot hide
  // them; leaving early does.
  if (scenarioPage) {
    // The chosen scenario's description beside the list.
    if (const ScenarioEntry* e = m_ScenarioList->SelectedEntry()) {
      TextList about(int(245 * xs), int(190 * ys), int(490 * xs), int(84 * ys), 2);
      about.AddLine(e->desc.c_str(), kLobbyBlack, 3, 0);
      about.Draw(dt);
    }
    m_Messages->Draw(dt);
    m_ChatList->Draw(dt);
    return;
  }
  // The selected side's line blinks.
  if (m_SelectedSide != kNoSide && int(m_Blink / 0.1f) % 2 == 0)
    for (int i = 0; i < m_Sides->Count(); ++i)
      if (m_Sides->EntryLink(i) == m_SelectedSide)
        r.DrawText2D(m_Sides->m_X - int(12 * xs), m_Sides->m_Y + m_Sides->EntryTop(i), ">", kLobbyBlack, 3);
  ShowSettings();
  for (EditBox* e : m_Settings) e->m_Disabled = !server || !sc.valid;
  // A small screen takes the smallest letters.
  const int labelFont = UiScreenWidth() < 640 ? 0 : 1;
  const auto label = [&](float x, float y, const char* text) {
    r.DrawText2D(int(x * xs), int(y * ys), text, kLobbyBlack, labelFont);
  };
  label(65, 242, GetLocalString(556, ""));
  label(186, 242, ":");
  label(250, 242, GetLocalString(549, ""));
  label(444, 242, GetLocalString(699, "s"));
  label(480, 242, GetLocalString(550, ""));
  label(664, 242, GetLocalString(699, "s"));
  label(88, 268, GetLocalString(603, "Time-out penalty"));
  label(238, 268, GetLocalString(604, "Allies share pause time"));
  label(420, 268, GetLocalString(605, "Pause speed"));
  if (sc.valid && sc.rules.slomo) {
    char speed[16];
    std::snprintf(speed, sizeof speed, "%.2f", double(sc.rules.slomoSpeed));
    label(722, 268, speed);
  }
  // The selected side's role colour, between its two step buttons.
  if (colourable) {
    const int colour = sc.roles[std::size_t(selectedRole)].colour;
    r.DrawText2D(int(652 * xs), int(208 * ys), std::to_string(colour + 1).c_str(), TeamColourMark(colour), 3);
  }
  // The soldiers of the selected side's role, in slots of equal width: the
  // face (the disabled one when the soldier stays home), the name and the
  // class of the weapon in the hands.
  if (sc.valid && selectedRole >= 0 && selectedRole < sc.NumRoles()) {
    const ScenarioRole& role = sc.roles[std::size_t(selectedRole)];
    const int w = m_SoldierArea->m_Width / kScenarioRoleSoldiers;
    const FacePortraitSet& faces = PatrolPortraits();
    // The weapon pictures are looked up again when the role or the scenario changes, not in each
    // frame. Among several items in the Hands pocket the last one decides; a soldier without one
    // gets a null entry, so the indexes still match the soldiers.
    if (m_HandsRole != selectedRole || m_HandsGuid != sc.guid) {
      m_HandsRole = selectedRole;
      m_HandsGuid = sc.guid;
      m_HandsPictures.clear();
      for (const ScenarioSoldier& soldier : role.soldiers) {
        Texture* picture = nullptr;
        for (const ScenarioInventoryItem& it : soldier.inventory)
          if (it.pocketType == ScenarioPocketType("Hands")) picture = HandsClassPicture(it.item);
        m_HandsPictures.push_back(picture);
      }
    }
    for (std::size_t k = 0; k < role.soldiers.size() && k < std::size_t(kScenarioRoleSoldiers); ++k) {
      const bool on = role.slots[k];
      const ScenarioSoldier& soldier = role.soldiers[k];
      const int slotX = m_SoldierArea->m_X + int(k) * w;
      if (soldier.model >= 0 && soldier.model < faces.Count()) {
        const FacePortraitSet::Entry& e = faces.entries[std::size_t(soldier.model)];
        if (Texture* face = on ? e.face : e.disabled) {
          // The face is scaled to a height of 44 menu units: a picture 88 high is drawn at 0.5
          // when ys is 1. A picture without height is drawn at 1.
          const float fh = PictureHeight(face), scale = fh > 0 ? 44 * ys / fh : 1;
          r.DrawSpriteScaled(face, float(slotX + int(6 * xs)), float(m_SoldierArea->m_Y + int(4 * ys)), scale, scale);
        }
      }
      if (Texture* hands = k < m_HandsPictures.size() ? m_HandsPictures[k] : nullptr) {
        const float hw = PictureWidth(hands), scale = hw > 0 ? 62 * xs / hw : 1;
        r.DrawSpriteScaled(hands, float(slotX + int(46 * xs)), float(m_SoldierArea->m_Y + int(14 * ys)), scale, scale);
      }
      const int font = on ? 7 : 1;
      const std::string name = r.EllipsizeText(soldier.name.c_str(), font, w - int(4 * xs));
      const int x = slotX + (w - r.GetTextWidth(name.c_str(), font)) / 2;
      r.DrawText2D(x, m_SoldierArea->m_Y + int(56 * ys), name.c_str(), on ? 0xffffffffu : 0xffa0a0a0u, font);
    }
  }
  m_Sides->Draw(dt);
  m_Roles->Draw(dt);
  m_Messages->Draw(dt);
  m_ChatList->Draw(dt);
  // Rounded up, so 2.3 left shows as 3 and 0 appears just at the very end.
  if (m_StartCountdown >= 0) DrawWaiting(GetLocalString(696, "") + std::to_string(int(std::ceil(m_StartCountdown))), 5);
}

bool LobbyStartNotice() {
  LobbyScreen* s = OpenLobby();
  if (!s) return false;
  s->StartNotice();
  return true;
}

void LobbyChatLine(const std::string& line) {
  if (LobbyScreen* s = OpenLobby()) s->AddChatLine(line, kLobbyBlack);
}

void LobbyRefresh() {
  if (LobbyScreen* s = OpenLobby()) s->Refresh();
}

// Keeps the selection on the same side after a removal: with side 3 selected and side 1 gone, that
// side is now number 2. If the selected side itself left, Refresh picks the local one.
void LobbySideLeft(int side) {
  LobbyScreen* s = OpenLobby();
  if (!s || side == kNoSide || s->m_SelectedSide == kNoSide) return;
  if (s->m_SelectedSide == side)
    s->m_SelectedSide = kNoSide;
  else if (s->m_SelectedSide > side)
    --s->m_SelectedSide;
  s->Refresh();
}

void LobbyScenarioNews(const std::string& guid, bool missing) {
  const bool changed = guid != g_newsGuid;
  g_newsGuid = guid;
  g_newsMissing = missing;
  LobbyScreen* s = OpenLobby();
  if (!s) return;
  // A client hears of the host's new choice (the first news is no change).
  if (changed && !s->m_GuidShown.empty() && s->m_GuidShown != guid && IsNetworkClient())
    s->AddMessage(GetLocalString(700, ""), kLobbyBlack);
  if (!guid.empty()) s->m_GuidShown = guid;
  s->m_ScenarioMissing = missing;
  s->Refresh();
}

// Lists each role with the names of the sides that play it. Two sides on one role would give
// "Alpha: P1, P2"; a role nobody plays keeps its bare name and has taken false.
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

// Six bytes: sub-type 0, the side, and the role as four bytes from the lowest up. Role 2 for side
// 1 is 0, 1, 2, 0, 0, 0. The role goes as a full int so that -1, for none, survives as four bytes
// of 255.
std::vector<std::uint8_t> RoleRequestPayload(int side, int role) {
  std::vector<std::uint8_t> p{0, std::uint8_t(side)};
  const auto bits = std::uint32_t(role);
  for (int b = 0; b < 4; ++b) p.push_back(std::uint8_t(bits >> (8 * b)));
  return p;
}

// Compares the colours of the roles in play and passes over a side without a role. With role
// colours 0, 0, 1, sides on the first two roles give true, and on the first and last false. With
// nobody on a role the result is true.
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

// Sub-type 1 is the clock in hours, 2 the pause time and 3 the time limit, each followed by one
// float.
std::vector<std::uint8_t> LobbySettingPayload(int subType, float value) {
  std::vector<std::uint8_t> out;
  ByteSink b(out);
  b.U8(std::uint8_t(subType));
  b.F32(value);
  return out;
}

std::vector<std::uint8_t> LobbyRuleFlagsPayload(bool timeOutPenalty, bool sharedPause) {
  return {7, std::uint8_t(timeOutPenalty ? 1 : 0), std::uint8_t(sharedPause ? 1 : 0)};
}

// Sub-type 8 carries the switch and the speed apart; a speed of 0 is sent as off.
std::vector<std::uint8_t> LobbySlomoPayload(float speed) {
  std::vector<std::uint8_t> out;
  ByteSink b(out);
  b.U8(8);
  b.U8(speed > 0 ? 1 : 0);
  b.F32(speed);
  return out;
}

float SlomoSpeedOfSlider(float a) {
  if (!(a >= 0.01f)) return 0;
  return a * (1.010101f * a - 0.02020202f) + 0.010101039f;
}

// Inverts the quadratic above with its own coefficients, so both functions must be changed
// together. Speed 0.2525 gives a root near 0.99 and a position of 0.5. A speed below the curve's
// lowest point would need the root of a negative number; max holds it at 0, which ends near
// position 0.01.
float SliderOfSlomoSpeed(float speed, bool on) {
  if (!on || !(speed > 0)) return 0;
  // The root of the curve above (the position that gives the speed).
  const float root = std::sqrt(std::max(0.0f, 0.00040812162f - (0.010101039f - speed) * 4.040404f));
  return std::clamp((root + 0.02020202f) / (2 * 1.010101f), 0.0f, 1.0f);
}

// Reads one setting and writes it to the scenario after the length and range checks, so a refused
// message leaves the rules as they were. Sub-types 1, 2 and 3 share the single float read in the
// middle.
bool ApplyLobbySetting(const std::uint8_t* data, std::size_t size) {
  ByteCursor c(data, size);
  const int sub = c.U8();
  Scenario& sc = CurrentScenario();
  if (sub == 7) {
    const int a = c.U8(), b = c.U8();
    if (c.Failed()) return false;
    sc.rules.timeOutPenalty = a != 0;
    sc.rules.sharedPause = b != 0;
    return true;
  }
  if (sub == 8) {
    const int on = c.U8();
    const float speed = c.F32();
    if (c.Failed() || !std::isfinite(speed) || speed < 0 || speed > 1) return false;
    sc.rules.slomo = on != 0 && speed > 0;
    if (sc.rules.slomo) sc.rules.slomoSpeed = speed;
    return true;
  }
  const float v = c.F32();
  if (c.Failed() || !std::isfinite(v) || v < 0) return false;
  switch (sub) {
    case 1: {
      if (v > 24) return false;
      // Rounding to whole minutes removes the float's error: 13.5 gives 810, so 13 and 30. A value
      // of 24 gives 1440, which wraps to 0:00.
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

// A role (0) or a soldier (4) the server granted.
bool ApplyLobbyRoleChange(const std::uint8_t* data, std::size_t size) {
  ByteCursor c(data, size);
  const int sub = c.U8();
  Scenario& sc = CurrentScenario();
  if (sub == 0) {
    const int side = c.U8(), role = c.I32();
    GameSide* g = gMultiPlayer ? gMultiPlayer->Side(side) : nullptr;
    if (c.Failed() || !c.AtEnd() || !g || role < -1 || role >= sc.NumRoles()) return false;
    g->m_Player.assignedToRole = role;
    return true;
  }
  const int role = c.U8(), slot = c.U8(), on = c.U8();
  if (c.Failed() || !c.AtEnd() || role >= sc.NumRoles() || slot >= kScenarioRoleSoldiers) return false;
  // Set without SwitchSoldierSlot, because the server has applied that rule before sending.
  sc.roles[std::size_t(role)].slots[std::size_t(slot)] = on != 0;
  return true;
}

// The first byte chooses the reader: 0 and 4 are roles and soldiers, 5 a colour, the rest
// settings. An empty payload has no first byte to look at, so it goes to ApplyLobbySetting, which
// refuses it when the read fails.
bool ApplyLobbyChange(const std::uint8_t* data, std::size_t size) {
  if (size > 0 && (data[0] == 0 || data[0] == 4)) return ApplyLobbyRoleChange(data, size);
  if (size > 0 && data[0] == 5) return ApplyLobbyColour(data, size);
  return ApplyLobbySetting(data, size);
}

// Both handlers check the machine's part themselves, so one call serves host and client: requests
// act on the server, settings on a client.
void ConnectLobbyRoutes(bool on) {
  SetGameMessageRoute(GameMessageKind::kRoleRequest, on ? &RouteRoleRequest : nullptr);
  SetGameMessageRoute(GameMessageKind::kLobbySetting, on ? &RouteLobbySetting : nullptr);
}

// The same four bytes serve as the client's request and as the server's grant.
std::vector<std::uint8_t> SoldierRequestPayload(int role, int slot, bool on) {
  return {4, std::uint8_t(role), std::uint8_t(slot), std::uint8_t(on ? 1 : 0)};
}

// Returns true just for a real change: a slot past the role's soldiers or already in the wanted
// state gives false. Of two soldiers both on, the first can be switched off (left is 1) but then
// not the second (left is 0), so the last one stays.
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

// Steps round the first n colours, n being the number of sides held between 1 and 8. If the step
// would give all roles one colour, it goes one further. With colours 0 and 1, the first role
// stepping forward and three sides, 1 would match the other role, so 2 comes out; with two sides
// it returns to 0, which is no change.
int StepRoleColour(const std::vector<int>& colours, int role, int dir, int sideCount) {
  if (role < 0 || role >= int(colours.size())) return -1;
  const int n = std::clamp(sideCount, 1, 8);
  int c = colours[std::size_t(role)];
  for (int tries = 0; tries < 2; ++tries) {
    // Adding n before the second remainder keeps a step back from 0 positive: with n 3, -1 becomes
    // 2.
    c = ((c + dir) % n + n) % n;
    bool alone = colours.size() > 1;
    for (std::size_t r = 0; r < colours.size() && alone; ++r)
      if (int(r) != role && colours[r] != c) alone = false;
    if (!alone) break;
  }
  return c;
}
