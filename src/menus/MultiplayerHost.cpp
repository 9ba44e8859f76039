/*
 * Collects the settings for a network game and starts it as the server. Init lists the providers
 * and their devices, the toggles and arrow keys choose among them, and FillInfo rebuilds the list
 * after a choice. Host copies the fields into the shared SessionEndpoint, switches gMultiPlayer to
 * the server role, and on success saves the choices and opens the lobby. The command line takes
 * the same path by filling the fields and calling Host.
 */
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>

#include "MultiPlayer/EnetTransport.h"
#include "core/LocalStrings.h"
#include "core/Log.h"
#include "core/Options.h"
#include "core/Utility.h"
#include "game/GameModes.h"
#include "menus/MultiplayerScreens.h"
#include "render/ScreenScale.h"
#include "ui/ControllerLink.h"
#include "ui/EditBox.h"
#include "ui/ScreenManager.h"
#include "ui/TextList.h"

void InstallProviderToggles(NetScreenBase* s, float tx, float ty, float mx, float my);

namespace {

constexpr std::uint32_t kHostGreen = 0xff00ff00u, kHostYellow = 0xffffff00u, kHostRed = 0xffff0000u,
                        kHostWhite = 0xffffffffu;
constexpr const char* kHostFolder = "Menu\\Multiplayer\\HostServer\\";

NetSetupScreen* HostOwner(Control* c) { return static_cast<NetSetupScreen*>(c->m_Owner); }

void HostRelease(Control* c) {
  Control::DefaultRelease(c);
  if (NetSetupScreen* s = HostOwner(c)) s->Host();
}

void HostCloseRelease(Control* c) {
  Control::DefaultRelease(c);
  ScreenManager::Open(ScreenId::MultiplayerMenu);
}

// Choosing the other provider starts again at its first device, since m_Device is an index into
// the chosen provider's own list. Pressing the provider already chosen keeps the device.
void HostToggleChosen(Control* c) {
  NetSetupScreen* s = HostOwner(c);
  if (!s) return;
  const int before = s->ChosenProvider();
  s->ChooseToggle(c == s->m_Modem ? 1 : 0);
  if (s->ChosenProvider() != before) {
    s->m_Device = 0;
    s->FillInfo();
  }
}

}  // namespace

NetSetupScreen::NetSetupScreen() : NetScreenBase(ScreenId::NetSetup) {
  m_Host = AddButton(566, 513, kHostFolder, "HostBtn", true, false, HostRelease);
  m_Close = AddButton(652, 513, kHostFolder, "HS_CloseBtn", true, false, HostCloseRelease);
  m_PlayerName = AddEdit(234, 389, 252, 20, 120, 0xff000000u);
  m_Password = AddEdit(234, 415, 252, 20, 20, 0xff000000u);
  m_Password->m_Password = 1;
  m_Port = AddEdit(234, 440, 252, 20, 10, 0xff000000u);
  m_Port->m_DigitsOnly = 1;
  m_SessionName = AddEdit(85, 309, 403, 18, 120, 0xff000000u);
  const float xs = UiScaleX(), ys = UiScaleY();
  m_InfoArea = AddPicture(82, 116, nullptr);
  m_InfoArea->m_Width = int(413 * xs), m_InfoArea->m_Height = int(157 * ys);
  m_HelpArea = AddPicture(530, 91, nullptr);
  m_HelpArea->m_Width = int(201 * xs), m_HelpArea->m_Height = int(150 * ys);
  m_Info = std::make_unique<TextList>(m_InfoArea->m_Width - int(6 * xs), m_InfoArea->m_Height - int(6 * ys),
                                      m_InfoArea->m_X + int(3 * xs), m_InfoArea->m_Y + int(3 * ys), 2);
  m_Help = std::make_unique<TextList>(m_HelpArea->m_Width - int(4 * xs), m_HelpArea->m_Height - int(4 * ys),
                                      m_HelpArea->m_X + int(2 * xs), m_HelpArea->m_Y + int(2 * ys), 2);
  // Installed before the next line replaces the toggles' press handler with HostToggleChosen and
  // before Init chooses one of them.
  InstallProviderToggles(this, 314.84375f, 362.5f, 405.46875f, 362.5f);
  m_Tcpip->m_OnPress = m_Modem->m_OnPress = HostToggleChosen;
  for (auto [x, y, name] : {std::tuple{55.46875f, 49.21875f, "HostServerLabel"},
                            {97.65625f, 96.875f, "InfoLabel"},
                            {97.65625f, 287.5f, "DescrLabel"},
                            {97.65625f, 342.1875f, "ParamsLabel"},
                            {82.8125f, 386.71875f, "PlayerNameLabel"},
                            {82.8125f, 411.71875f, "PasswordLabel"},
                            {82.8125f, 436.71875f, "PortLabel"}})
    AddPicture(x, y, (std::string(kHostFolder) + name + ".sqb").c_str());
  AddPanel((std::string(kHostFolder) + "Background.sqb").c_str());
  // Port 0 stands for no port given, so the field stays empty.
  if (gConfig.LastPort != 0) m_Port->SetText(std::to_string(gConfig.LastPort).c_str());
  Init();
}

void NetSetupScreen::Init() {
  SetGameType(GameKind::Multiplayer);
  // The server itself is made when Host is pressed (the port and password
  // are only known then); here the side table starts afresh.
  if (gMultiPlayer) gMultiPlayer->SetNetworkMode(NetworkRole::Local);
  m_Providers = ListProviders(GetLocalString(674, "All interfaces"));
  m_HaveProviders = m_Providers.tcpip || m_Providers.modem;
  // -1 means there is no device to choose: SelectDevice then ignores the arrow keys and Host sets
  // no bind address.
  m_Device = -1;
  m_HaveVersion = GetWindowsVersionText(m_Version);
  if (m_HaveProviders) {
    const ProviderChoice choice = ChooseProvider(gConfig.LastProvider, m_Providers.tcpip, m_Providers.modem);
    if (choice.provider >= 0) ChooseToggle(choice.provider);
    if (choice.clearField) m_Port->SetText("");
    // FillInfo brings an index beyond the device list back to 0, so just a negative one is handled
    // here.
    m_Device = gConfig.LastDeviceIndex < 0 ? 0 : gConfig.LastDeviceIndex;
  }
  FillInfo();
  m_SessionName->SetText(GetLocalString(522, "Network game"));
  if (gMultiPlayer && gMultiPlayer->LocalSide())
    m_PlayerName->SetText(gMultiPlayer->LocalSide()->m_Player.name.c_str());
  m_Help->Clear();
  m_Help->AddLine(GetLocalString(523, ""), kHostYellow, 1, 0);
  m_Help->AddLine(GetLocalString(524, ""), kHostYellow, 2, 0);
  m_Help->AddLine(GetLocalString(525, ""), kHostWhite, 2, 0);
  m_Help->AddLine(GetLocalString(526, ""), kHostYellow, 3, 0);
  FocusEdit(m_PlayerName);
}

// Rebuilds the whole list from the version text, the providers and their devices, with the chosen
// device in white. It also corrects state: it disables the toggle of an absent provider and resets
// m_Device when that is past the chosen provider's list, for example a saved 3 with two devices
// becomes 0.
void NetSetupScreen::FillInfo() {
  m_Info->Clear();
  m_Info->AddLine(GetLocalString(527, ""), kHostGreen, 2, 0);
  if (m_HaveVersion)
    m_Info->AddLine((std::string(GetLocalString(528, "")) + m_Version).c_str(), kHostYellow, 2, 0);
  else
    m_Info->AddLine(GetLocalString(949, ""), kHostRed, 2, 0);
  m_Info->AddLine(GetLocalString(529, ""), kHostGreen, 2, 0);
  if (!m_HaveProviders) {
    m_Info->AddLine(GetLocalString(530, ""), kHostRed, 2, 0);
    return;
  }
  // Index 0 is tcpip and 1 modem, the same numbers ChosenProvider and ChooseToggle use. The device
  // lists are held by reference, so a Kind must not outlive m_Providers.
  struct Kind {
    bool available;
    const std::vector<NetDeviceInfo>& devices;
    int one, more;
    Control* toggle;
  };
  const Kind kinds[2] = {{m_Providers.tcpip, m_Providers.tcpDevices, 531, 532, m_Tcpip},
                         {m_Providers.modem, m_Providers.modemDevices, 533, 534, m_Modem}};
  for (int k = 0; k < 2; ++k) {
    const Kind& kind = kinds[k];
    if (!kind.available) {
      kind.toggle->m_Disabled = 1;
      continue;
    }
    const int count = int(kind.devices.size());
    m_Info->AddLine(GetLocalString(count == 1 ? kind.one : kind.more, ""), kHostYellow, 2, 0);
    const bool chosen = ChosenProvider() == k;
    if (chosen && m_Device >= count) m_Device = 0;
    for (int i = 0; i < count; ++i) {
      const bool selected = chosen && i == m_Device;
      m_Info->AddLine((" - " + kind.devices[std::size_t(i)].name).c_str(), selected ? kHostWhite : 0xff003232u,
                      selected ? 6 : 1, i);
    }
  }
  m_Info->AddLine((std::string(GetLocalString(535, "")) + m_Providers.computerName).c_str(), kHostWhite, 2, 0);
}

// Hands the present choice to MoveDevice and takes over its answer, which may lie with the other
// provider. The toggle is switched before FillInfo, because that marks the device of whichever
// provider is chosen.
void NetSetupScreen::SelectDevice(int key) {
  if (m_Device < 0) return;
  DeviceCursor c;
  c.provider = ChosenProvider();
  c.index = m_Device;
  c.tcpCount = int(m_Providers.tcpDevices.size());
  c.modemCount = int(m_Providers.modemDevices.size());
  c.tcpDisabled = m_Tcpip->m_Disabled;
  c.modemDisabled = m_Modem->m_Disabled;
  const DeviceCursor moved = MoveDevice(c, key);
  if (moved.provider != c.provider && moved.provider >= 0) ChooseToggle(moved.provider);
  m_Device = moved.index;
  FillInfo();
}

// Builds the endpoint from the fields and switches to the server role. The player's name is copied
// at the start, because the mode change replaces the side table and the name has to be set again
// afterwards.
void NetSetupScreen::Host() {
  if (!gMultiPlayer) return;
  const std::string playerName = m_PlayerName->Text();
  const int provider = ChosenProvider();
  if (provider < 0) {
    MessageBoxWindow::Show(GetLocalString(855, ""), mbOk);
    return;
  }
  NetEndpoint& e = SessionEndpoint();
  e = NetEndpoint{};
  e.sessionName = *m_SessionName->Text() ? m_SessionName->Text() : GetLocalString(522, "Network game");
  const std::vector<NetDeviceInfo>& devices = provider == 0 ? m_Providers.tcpDevices : m_Providers.modemDevices;
  // Without a valid device index bindAddress stays as the fresh endpoint has it.
  if (m_Device >= 0 && m_Device < int(devices.size())) e.bindAddress = devices[std::size_t(m_Device)].address;
  // Empty or unreadable text gives 0. A number such as 70000 also ends as port 0 through the range
  // check below, while 27000 is kept.
  const long port = std::strtol(m_Port->Text(), nullptr, 10);
  // A port the system cannot have: the provider's own.
  e.port = port > 0 && port <= 65535 ? std::uint16_t(port) : 0;
  e.password = m_Password->Text();
  if (gMultiPlayer->LocalSide()) gMultiPlayer->LocalSide()->m_Player.SetName(playerName);
  const HRESULT r = gMultiPlayer->SetNetworkMode(NetworkRole::Server);
  // Called before the result is looked at, so it happens after a failed start too.
  WipeEndpointPassword(e);
  if (r != kNetOk) {
    LogMessage(5, "Network: the game could not be hosted: %s", GetNetworkErrorText(r));
    ShowNetFailure(536, GetNetworkErrorText(r));
    return;
  }
  // The session starts with a fresh side table: the player's name again.
  if (gMultiPlayer->LocalSide()) gMultiPlayer->LocalSide()->m_Player.SetName(playerName);
  LogMessage(5, "Network: hosting \"%s\" on port %u", e.sessionName.c_str(), unsigned(e.port ? e.port : 29170));
  gConfig.LastProvider = provider;
  gConfig.LastDeviceIndex = m_Device;
  std::snprintf(gConfig.LastPlayerName, sizeof gConfig.LastPlayerName, "%s", playerName.c_str());
  // A port that was out of range or left empty is saved as 0 and leaves the field empty next time.
  gConfig.LastPort = int(e.port);
  if (!gConfig.Save("Config.sqc")) LogMessage(5, "Config.sqc could not be written");
  ScreenManager::Open(ScreenId::Lobby);
}

bool NetSetupScreen::OnKey(InputCode code) {
  if (OfferToEdits(code)) return true;
  switch (VirtualKey(code)) {
    case 13:
      if (!m_Host->m_Hidden && !m_Host->m_Disabled) UiController().ClickWidget(m_Host);
      return true;
    case 27:
      UiController().ClickWidget(m_Close);
      return true;
    // The arrow keys reach the device list when the edit boxes have not taken them.
    case 38:
    case 40:
      SelectDevice(VirtualKey(code));
      return true;
    default:
      return false;
  }
}

void NetSetupScreen::Draw(float dt) {
  if (m_Hidden) return;
  MenuScreenBase::Draw(dt);
  m_Info->Draw(dt);
  m_Help->Draw(dt);
}

// Opens the screen so that Init fills in the defaults, then overrides the name and password and
// hosts with the provider, device and port it finds there. An empty name keeps the default.
void HostFromCommandLine(const std::string& playerName, const std::string& password) {
  ScreenManager::Open(ScreenId::NetSetup);
  auto* s = dynamic_cast<NetSetupScreen*>(ScreenManager::Current());
  if (!s) return;
  if (!playerName.empty()) s->m_PlayerName->SetText(playerName.c_str());
  s->m_Password->SetText(password.c_str());
  s->Host();
}
