/*
 * Runs the screen that searches for network games and joins one. Search starts a HostSearch, Draw
 * services it every frame and queues its answers as messages, and the two routes bring them back
 * to AddHost and OnEnumEnded. A selected row leads to Connect, and the outcome comes back to
 * OnConnectResult, which opens the lobby on success. The routes have to be connected with
 * ConnectFindGameRoutes before found hosts can show.
 */
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "MultiPlayer/EnetTransport.h"
#include "MultiPlayer/HostSearch.h"
#include "MultiPlayer/MessageRoutes.h"
#include "core/LocalStrings.h"
#include "core/Log.h"
#include "core/Options.h"
#include "game/GameModes.h"
#include "menus/MultiplayerScreens.h"
#include "render/ScreenScale.h"
#include "ui/ControllerLink.h"
#include "ui/EditBox.h"
#include "ui/ScreenManager.h"
#include "ui/TableList.h"
#include "ui/TextList.h"

void InstallProviderToggles(NetScreenBase* s, float tx, float ty, float mx, float my);

namespace {

constexpr const char* kFindFolder = "Menu\\Multiplayer\\StartClient\\";
constexpr std::uint32_t kFindYellow = 0xffffff00u, kFindWhite = 0xffffffffu;

FindGameScreen* FindOwner(Control* c) { return static_cast<FindGameScreen*>(c->m_Owner); }
// Null when another screen is open, so an answer that arrives after the player has left is dropped
// by the callers.
FindGameScreen* OpenFindScreen() { return dynamic_cast<FindGameScreen*>(ScreenManager::Current()); }

void ConnectRelease(Control* c) {
  Control::DefaultRelease(c);
  if (FindGameScreen* s = FindOwner(c)) s->Connect();
}
void FindCloseRelease(Control* c) {
  Control::DefaultRelease(c);
  if (FindGameScreen* s = FindOwner(c)) s->Cancel();
  ScreenManager::Open(ScreenId::MultiplayerMenu);
}
void SearchRelease(Control* c) {
  Control::DefaultRelease(c);
  if (FindGameScreen* s = FindOwner(c)) s->Search();
}
void StopRelease(Control* c) {
  Control::DefaultRelease(c);
  if (FindGameScreen* s = FindOwner(c)) s->Cancel();
}
void RefreshRelease(Control* c) {
  Control::DefaultRelease(c);
  if (FindGameScreen* s = FindOwner(c)) s->Refresh();
}
// Table rows and m_Rows share one order, so the row under the cursor indexes m_Rows; a click past
// the last session changes nothing.
void ListPress(Control* c) {
  FindGameScreen* s = FindOwner(c);
  if (!s || !s->m_Table) return;
  ControllerLink& ctl = UiController();
  const int row = s->m_Table->HitRow(ctl.CursorX(), ctl.CursorY());
  if (row >= 0 && row < int(s->m_Rows.size())) s->SelectRow(row);
}

bool FindClickable(const Control* c) { return c && !c->m_Hidden && !c->m_Disabled; }

// "a.b.c.d:port" or "name:port" into host and port; false for a bad port.
bool SplitAddress(const std::string& text, std::string* host, std::uint16_t* port) {
  *host = text;
  *port = 0;
  // The last colon divides host and port. Text without one is taken whole and leaves the port at
  // 0, meaning none was given.
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos) return true;
  char* end = nullptr;
  const long p = std::strtol(text.c_str() + colon + 1, &end, 10);
  // Refuses an empty port, trailing characters and numbers outside 1 to 65535: "host:", "host:12a"
  // and "host:70000" fail, "host:1200" passes. The host is cut short after this check, so on
  // failure it still holds the whole text.
  if (colon + 1 == text.size() || *end || p <= 0 || p > 65535) return false;
  host->resize(colon);
  *port = std::uint16_t(p);
  return true;
}

bool RouteHostFound(const GameMessage& m) {
  int id = 0;
  if (ReadHostFound(m, &id)) FindGameHostFound(id);
  return true;
}

bool RouteAsyncOpDone(const GameMessage& m) {
  HRESULT r = kNetOk;
  if (ReadAsyncOpDone(m, &r)) FindGameEnumEnded(r);
  return true;
}

}  // namespace

FindGameScreen::FindGameScreen() : NetScreenBase(ScreenId::FindGame) {
  m_Connect = AddButton(566, 513, kFindFolder, "ConnectBtn", true, true, ConnectRelease);
  m_Close = AddButton(652, 513, "Menu\\Multiplayer\\HostServer\\", "HS_CloseBtn", true, false, FindCloseRelease);
  // Search and Stop lie on the same spot; Draw hides one of them according to whether a search or
  // a join is running.
  m_Search_ = AddButton(337, 307, kFindFolder, "SearchBtn", true, true, SearchRelease);
  m_Stop = AddButton(337, 307, kFindFolder, "StopBtn", true, false, StopRelease);
  m_Refresh = AddButton(418, 307, kFindFolder, "RefreshBtn", true, true, RefreshRelease);
  m_PlayerName = AddEdit(234, 391, 252, 20, 120, 0xff000000u);
  m_Password = AddEdit(234, 415, 252, 20, 20, 0xff000000u);
  m_Password->m_Password = 1;
  m_Address = AddEdit(234, 440, 252, 20, 200, 0xff000000u);
  m_Address->SetText(gConfig.LastAddress);
  // Init disables and chooses among the provider toggles, so they are installed before it runs.
  InstallProviderToggles(this, 315, 363, 405, 363);
  const float xs = UiScaleX(), ys = UiScaleY();
  m_HelpArea = AddPicture(530, 91, nullptr);
  m_HelpArea->m_Width = int(201 * xs), m_HelpArea->m_Height = int(150 * ys);
  m_Help = std::make_unique<TextList>(m_HelpArea->m_Width - int(4 * xs), m_HelpArea->m_Height - int(4 * ys),
                                      m_HelpArea->m_X + int(2 * xs), m_HelpArea->m_Y + int(2 * ys), 2);
  m_StatusArea = AddPicture(82, 308, nullptr);
  m_StatusArea->m_Width = int(249 * xs), m_StatusArea->m_Height = int(20 * ys);
  m_ListArea = AddPicture(83, 116, nullptr);
  m_ListArea->m_Width = int(411 * xs), m_ListArea->m_Height = int(186 * ys);
  m_ListArea->m_OnPress = ListPress;
  m_ListArea->m_Owner = this;
  AddPanel((std::string(kFindFolder) + "Background.sqb").c_str());
  for (int i = 0; i < 8; ++i)
    m_RowPictures[i] = UiRender().LoadBmpTexture(
        ("Menu\\Multiplayer\\StartClient\\LineMap" + std::to_string(i + 1) + ".sqb").c_str(), "HUD\\");
  m_Selection = UiRender().LoadBmpTexture("Menu\\Multiplayer\\StartClient\\SelectionMap.sqb", "HUD\\");
  Init();
}

FindGameScreen::~FindGameScreen() = default;

void FindGameScreen::Init() {
  SetGameType(GameKind::Multiplayer);
  // A client is made when a game is joined; the search needs none.
  if (gMultiPlayer) gMultiPlayer->SetNetworkMode(NetworkRole::Local);
  m_Providers = ListProviders(GetLocalString(674, "All interfaces"));
  m_HaveProviders = m_Providers.tcpip || m_Providers.modem;
  if (!m_HaveProviders) {
    MessageBoxWindow::Show(GetLocalString(530, ""), mbOk);
  } else {
    m_Tcpip->m_Disabled = !m_Providers.tcpip;
    m_Modem->m_Disabled = !m_Providers.modem;
    // The provider remembered from last time goes to ChooseProvider along with what is available;
    // a negative answer leaves the toggles as they are.
    const ProviderChoice choice = ChooseProvider(gConfig.LastProvider, m_Providers.tcpip, m_Providers.modem);
    if (choice.provider >= 0) ChooseToggle(choice.provider);
    if (choice.clearField) m_Address->SetText("");
  }
  if (gMultiPlayer && gMultiPlayer->LocalSide())
    m_PlayerName->SetText(gMultiPlayer->LocalSide()->m_Player.name.c_str());
  m_Help->Clear();
  m_Help->AddLine(GetLocalString(562, ""), kFindYellow, 1, 0);
  m_Help->AddLine(GetLocalString(563, ""), kFindWhite, 2, 0);
  for (int id : {564, 565, 566}) m_Help->AddLine(GetLocalString(id, ""), kFindWhite, 1, 0);
  m_Help->AddLine(GetLocalString(567, ""), kFindWhite, 2, 0);
  m_Help->AddLine(GetLocalString(568, ""), kFindWhite, 2, 0);
  m_Help->AddLine(GetLocalString(569, ""), kFindYellow, 3, 0);
  static const TableColumn kColumns[4] = {{0, 125, 0, 2}, {0, 33, 2, 2}, {0, 68, 1, 2}, {0, 162, 0, 2}};
  const float xs = UiScaleX(), ys = UiScaleY();
  // The table starts 19 units to the right of the list area's edge, because Draw puts the row
  // pictures at that edge.
  m_Table =
      std::make_unique<TableList>(4, kColumns, m_ListArea->m_Width - int(19 * xs), m_ListArea->m_Height - int(4 * ys),
                                  m_ListArea->m_X + int(19 * xs), m_ListArea->m_Y + int(4 * ys));
  // Draw places the row and selection pictures with the same 22 units; a change here needs the
  // same change there.
  m_Table->SetRowHeight(22 * ys);
  m_Rows.clear();
  m_SelectedRow = m_SelectedHost = -1;
  FocusEdit(m_PlayerName);
  // With provider 0 the search starts by itself, as if the button had been clicked.
  if (ChosenProvider() == 0) UiController().ClickWidget(m_Search_);
}

// Ends whatever is running, empties the list and starts a new HostSearch from the address field.
// The list is emptied before the checks, so a failed start leaves no old sessions on show. An
// address without a port passes 0 to HostSearch::Start.
void FindGameScreen::Search() {
  Cancel();
  m_Rows.clear();
  m_Table->Clear();
  m_SelectedRow = m_SelectedHost = -1;
  if (gMultiPlayer && gMultiPlayer->LocalSide()) gMultiPlayer->LocalSide()->m_Player.SetName(m_PlayerName->Text());
  const int provider = ChosenProvider();
  if (provider < 0) {
    MessageBoxWindow::Show(GetLocalString(855, ""), mbOk);
    return;
  }
  std::string host, why;
  std::uint16_t port = 0;
  if (!SplitAddress(m_Address->Text(), &host, &port)) {
    ShowNetFailure(575, GetNetworkErrorText(kNetInvalidHostAddress));
    return;
  }
  m_Search = HostSearch::Start(host, port, &why);
  if (!m_Search) {
    LogMessage(4, "Network: could not start searching: %s", why.c_str());
    std::unique_ptr<MessageBoxWindow> box = MessageBoxWindow::Create(mbOk);
    if (TextList* text = box->Text()) {
      text->AddJoinedFont("Could not start searching", "<bmp\\HUD\\MessageBox\\ErrorSign.sqb>", 0xff000000u, 3, 0);
      text->AddLine(GetNetworkErrorText(kNetFail), 0xff000000u, 2, 0, false);
    }
    MessageBoxWindow::RunModal(std::move(box));
    return;
  }
  // Kept in memory here; OnConnectResult writes the file once a game has been joined. A longer
  // address is cut to the size of LastAddress.
  gConfig.LastProvider = provider;
  std::snprintf(gConfig.LastAddress, sizeof gConfig.LastAddress, "%s", m_Address->Text());
}

// A join is given up by going back to the local role, and a search behind it is left as it was; a
// second Cancel would then end that search. Without a join, the search ends at once.
void FindGameScreen::Cancel() {
  if (Connecting()) {
    if (gMultiPlayer) gMultiPlayer->SetNetworkMode(NetworkRole::Local);
    m_ConnectStarted = false;
  } else if (m_Search) {
    m_Search.reset();
  }
}

void FindGameScreen::Refresh() {
  Cancel();
  Search();
}

// True between a started join and the transport's connection. m_ConnectStarted alone is not
// enough, since it stays set until OnConnectResult or Cancel clears it.
bool FindGameScreen::Connecting() const {
  if (!m_ConnectStarted || !gMultiPlayer || !IsNetworkClient()) return false;
  const EnetTransportState* s = EnetStateOf(gMultiPlayer->Transport());
  return s && !s->connected;
}

// The host id is kept beside the row because HostSearch is asked by id. A row outside the list,
// such as -1, gives host -1, which disables Connect in Draw.
void FindGameScreen::SelectRow(int row) {
  m_SelectedRow = row;
  m_SelectedHost = row >= 0 && row < int(m_Rows.size()) ? m_Rows[std::size_t(row)].id : -1;
  if (m_Table) m_Table->Select(row);
}

// Joins the selected host of the search. r starts as kNetFail, so a missing host or an address
// that cannot be split ends in the same failure box as a refused mode change.
void FindGameScreen::Connect() {
  if (!gMultiPlayer) return;
  const FoundHost* h = m_Search ? m_Search->Find(m_SelectedHost) : nullptr;
  const std::string name = m_PlayerName->Text();
  if (gMultiPlayer->LocalSide()) gMultiPlayer->LocalSide()->m_Player.SetName(name);
  NetEndpoint& e = SessionEndpoint();
  e = NetEndpoint{};
  HRESULT r = kNetFail;
  if (h && SplitAddress(h->address, &e.host, &e.port)) {
    // The password is put in the shared endpoint for the mode change, and the wipe follows whether
    // that worked or not.
    e.password = m_Password->Text();
    r = gMultiPlayer->SetNetworkMode(NetworkRole::Client);
    WipeEndpointPassword(e);
  }
  if (r != kNetOk) {
    ShowNetFailure(574, GetNetworkErrorText(r));
    return;
  }
  // The session starts with a fresh side table: the player's name again.
  if (gMultiPlayer->LocalSide()) gMultiPlayer->LocalSide()->m_Player.SetName(name);
  m_ConnectStarted = true;
  LogMessage(5, "Network: joining %s at %s", h->sessionName.c_str(), h->address.c_str());
}

// Joins an address given as text, without a found session. The search is stopped first, because
// opening the screen may already have started one. An empty host counts as an invalid address.
void FindGameScreen::ConnectTo(const std::string& address) {
  if (!gMultiPlayer) return;
  m_Search.reset();
  const std::string name = m_PlayerName->Text();
  NetEndpoint& e = SessionEndpoint();
  e = NetEndpoint{};
  HRESULT r = kNetInvalidHostAddress;
  if (SplitAddress(address, &e.host, &e.port) && !e.host.empty()) {
    e.password = m_Password->Text();
    r = gMultiPlayer->SetNetworkMode(NetworkRole::Client);
    WipeEndpointPassword(e);
  }
  if (r != kNetOk) {
    LogMessage(5, "Network: could not join %s: %s", address.c_str(), GetNetworkErrorText(r));
    ShowNetFailure(574, GetNetworkErrorText(r));
    return;
  }
  if (gMultiPlayer->LocalSide()) gMultiPlayer->LocalSide()->m_Player.SetName(name);
  m_ConnectStarted = true;
  LogMessage(5, "Network: joining %s", address.c_str());
}

// Fills the screen's own fields and joins through ConnectTo. An empty player name keeps the one
// Init put there, while the password and address replace what stood in theirs.
void JoinFromCommandLine(const std::string& address, const std::string& playerName, const std::string& password) {
  ScreenManager::Open(ScreenId::FindGame);
  FindGameScreen* s = OpenFindScreen();
  if (!s) return;
  if (!playerName.empty()) s->m_PlayerName->SetText(playerName.c_str());
  s->m_Password->SetText(password.c_str());
  s->m_Address->SetText(address.c_str());
  s->ConnectTo(address);
}

// A host the running search does not know is ignored. PutSessionRow may change the selected row
// number, so SelectRow runs last, after RebuildTable has emptied and refilled the table.
void FindGameScreen::AddHost(int hostId) {
  const FoundHost* h = m_Search ? m_Search->Find(hostId) : nullptr;
  if (!h) return;
  const SessionRow row = MakeSessionRow(h->id, h->name, h->roundTripMs, h->matchState, h->sessionName);
  int selected = m_SelectedRow;
  PutSessionRow(m_Rows, row, &selected);
  RebuildTable();
  SelectRow(selected);
}

void FindGameScreen::RebuildTable() {
  m_Table->Clear();
  for (const SessionRow& r : m_Rows) {
    const TableCell cells[4] = {r.cells[0], r.cells[1], r.cells[2], r.cells[3]};
    m_Table->AddRow(cells, tcNormal, r.id);
  }
}

// Ends the joining state for every result. A cancel by the player shows no box, other failures do,
// and success saves the player's name with the rest of the settings, then opens the lobby.
void FindGameScreen::OnConnectResult(HRESULT r) {
  m_ConnectStarted = false;
  if (r != kNetOk && r != kNetUserCancel) ShowNetFailure(574, GetNetworkErrorText(r));
  if (r != kNetOk) return;
  if (gMultiPlayer && gMultiPlayer->LocalSide())
    std::snprintf(gConfig.LastPlayerName, sizeof gConfig.LastPlayerName, "%s",
                  gMultiPlayer->LocalSide()->m_Player.name.c_str());
  if (!gConfig.Save("Config.sqc")) LogMessage(5, "Config.sqc could not be written");
  m_Search.reset();
  ScreenManager::Open(ScreenId::Lobby);
}

void FindGameScreen::OnEnumEnded(HRESULT r) {
  m_Search.reset();
  if (r != kNetOk && r != kNetUserCancel) ShowNetFailure(575, GetNetworkErrorText(r));
}

bool FindGameScreen::OnKey(InputCode code) {
  // The edit boxes come first, so a key they take does not move the table's selection or press a
  // button.
  if (OfferToEdits(code)) return true;
  if (m_Table && !m_Rows.empty()) {
    int current = m_SelectedRow;
    if (m_Table->OnKey(code, &current)) {
      SelectRow(current);
      return true;
    }
  }
  switch (VirtualKey(code)) {
    // Enter presses the first of the three that is visible and enabled, so a selected session is
    // joined before a new search is started. While a join runs this is Stop.
    case 13:
      for (Control* c : {m_Connect, m_Search_, m_Stop})
        if (FindClickable(c)) {
          UiController().ClickWidget(c);
          break;
        }
      return true;
    case 27:
      UiController().ClickWidget(m_Close);
      return true;
    case 515:
      if (m_SelectedRow >= 0 && FindClickable(m_Connect)) UiController().ClickWidget(m_Connect);
      return true;
    default:
      return false;
  }
}

void FindGameScreen::Draw(float dt) {
  if (m_Hidden) return;
  // Answers of the search come to the dispatcher as messages of this machine.
  if (m_Search && gMultiPlayer) {
    std::vector<int> changed;
    // Going through the queue lets AddHost and OnEnumEnded run from the dispatcher and not in the
    // middle of this block, where OnEnumEnded would delete m_Search while it is in use.
    m_Search->Service(&changed);
    for (int id : changed) gMultiPlayer->QueueIncoming(MakeHostFound(id));
    if (m_Search->SendFailed()) gMultiPlayer->QueueIncoming(MakeAsyncOpDone(kNetInvalidHostAddress));
  }
  const bool connecting = Connecting();
  const bool enumerating = Enumerating();
  m_Stop->m_Hidden = !(connecting || enumerating);
  m_Search_->m_Hidden = connecting || enumerating;
  m_Refresh->m_Disabled = connecting;
  m_Connect->m_Disabled = connecting || m_SelectedHost < 0;
  MenuScreenBase::Draw(dt);
  m_Help->Draw(dt);

  UiRenderer& r = UiRender();
  const float xs = UiScaleX(), ys = UiScaleY();
  const int status = connecting ? 570 : enumerating ? 571 : IsNetworkClient() ? 572 : 573;
  // The time restarts whenever the status changes, so the dots begin anew with each search or
  // join.
  if (status != m_LastStatus) m_StatusTime = 0;
  m_LastStatus = status;
  m_StatusTime += dt;
  std::string text = GetLocalString(status, "");
  if (status == 570 || status == 571) text.append(std::size_t(StatusDots(m_StatusTime)), '.');
  r.DrawText2D(m_StatusArea->m_X + (m_StatusArea->m_Width - r.GetTextWidth(text.c_str(), 2)) / 2,
               m_StatusArea->m_Y + int(3 * ys), text.c_str(), 0xff000000u, 2);

  const float rowHeight = 22 * ys;
  for (std::size_t i = 0; i < m_Rows.size() && i < 8; ++i)
    if (m_RowPictures[i]) r.DrawSprite(m_RowPictures[i], float(m_ListArea->m_X), m_Table->m_Y + i * rowHeight);
  m_Table->Draw(dt);
  if (m_Selection && m_SelectedRow >= 0)
    r.DrawSprite(m_Selection, float(m_ListArea->m_X), m_Table->m_Y + m_SelectedRow * rowHeight);
  (void)xs;
  // A modem joins the host it found without a click.
  if (ChosenProvider() == 1 && !connecting && m_SelectedHost >= 0) Connect();
}

void FindGameHostFound(int hostId) {
  if (FindGameScreen* s = OpenFindScreen()) s->AddHost(hostId);
}

void FindGameConnectResult(HRESULT r) {
  if (FindGameScreen* s = OpenFindScreen()) s->OnConnectResult(r);
}

void FindGameEnumEnded(HRESULT r) {
  if (FindGameScreen* s = OpenFindScreen()) s->OnEnumEnded(r);
}

// With false both routes are cleared, and found hosts no longer reach this screen.
void ConnectFindGameRoutes(bool on) {
  SetGameMessageRoute(GameMessageKind::kHostFound, on ? &RouteHostFound : nullptr);
  SetGameMessageRoute(GameMessageKind::kAsyncOpDone, on ? &RouteAsyncOpDone : nullptr);
}
