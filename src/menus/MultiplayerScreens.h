// The network game's screens: the multiplayer menu (16), hosting (21),
// finding a game (22), the lobby (23), the out-of-match screen (24), the
// wait screen (20) and the match statistics box. The rules they follow
// without drawing anything are free functions, so tests can hold them.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "MultiPlayer/Manager.h"
#include "MultiPlayer/NetProviders.h"
#include "menus/MenuScreenBase.h"
#include "ui/MessageBox.h"

class EditBox;
class HostSearch;
class Scroller;
class TableList;
class TextList;
struct ScenarioEntry;

// ---- rules ----

// The device cursor of the host screen: the chosen provider (0 TCP/IP,
// 1 modem, -1 none) and the device index within it.
struct DeviceCursor {
  int provider = -1;
  int index = -1;  // -1: no provider list
  int tcpCount = 0, modemCount = 0;
  bool tcpDisabled = false, modemDisabled = false;
};
// Up (38) and Down (40) move through the TCP/IP devices and on into the
// modem's (and back), skipping a disabled provider; nothing while the index
// is -1.
DeviceCursor MoveDevice(DeviceCursor c, int key);

// One row of the find screen's session table.
struct SessionRow {
  int id = 0;
  std::string cells[4];  // host player, round trip, state, session name
};
// A host's answer into the table of at most 8 rows: its row is updated in
// place; a new host is added (and becomes the selection when none is
// selected); with 8 rows it overwrites the first. Returns the row index.
int PutSessionRow(std::vector<SessionRow>& rows, const SessionRow& row, int* selectedRow);
// The row of a found host: name, round trip (at most 999) + " ms", the state
// text, the session name.
SessionRow MakeSessionRow(int id, const std::string& name, int roundTripMs, int matchState,
                          const std::string& sessionName);
// The dots after the status text: 0..3 after `seconds` of the same status.
int StatusDots(float seconds);

// The wait screen's second line: string 580 and the names, joined with ", "
// and string 581 before the last; empty when nobody is loading.
std::string LoadingNamesLine(const std::vector<std::string>& names);

// A soldier's figures on the statistics card (and a side's totals).
struct FighterFigures {
  int shots = 0, hits = 0, hostileKills = 0, kills = 0, grenades = 0;
  float luck = 0;
};
struct StatsLine {
  std::string label, value;
  std::uint32_t labelColour = 0, valueColour = 0;
};
inline constexpr std::uint32_t kStatsBlack = 0xff000000u;
inline constexpr std::uint32_t kStatsGrey = 0xff73776au;
inline constexpr std::uint32_t kStatsRed = 0xffff0000u;
// The four lines of a card (`card`: a soldier's, where a luck of exactly 0
// reads a grey "0" and lines without figures are grey) or of the totals.
std::vector<StatsLine> FigureLines(const FighterFigures& f, bool card);
// "mm:ss" of whole seconds.
std::string MatchClock(float seconds);
// "%3.1f%%" of the unpaused share (100.0 when nothing ran unpaused).
std::string UnpausedShare(float unpaused, float elapsed);
// A participant of the match: its side's player number and name, and the
// GUMIDs of its first and last soldier.
struct MatchEntrant {
  int manId = kNoPlayer;
  std::string name;
  int firstGumid = 0, lastGumid = -1;
};
// Tab: the next tab below the count after `current`, wrapping.
int NextStatsTab(int current, int count);

// ---- screens ----

class MultiplayerMenu : public MenuScreenBase {
 public:
  enum Button { kHostServer, kFindGame, kBack, kReplayIntro, kHallOfFame, kCredits, kOptions, kButtons };
  MultiplayerMenu();
  bool OnKey(InputCode code) override;
  Control* m_Buttons[kButtons] = {};
};

// The base of the host and find screens: edit lines, toggles and the
// message boxes of network failures.
class NetScreenBase : public MenuScreenBase {
 public:
  explicit NetScreenBase(ScreenId id);
  EditBox* AddEdit(float x, float y, float w, float h, int maxLength, std::uint32_t colour);
  Control* AddButton(float x, float y, const char* folder, const char* name, bool pressed, bool disabled,
                     void (*release)(Control*));
  Control* AddPicture(float x, float y, const char* path);
  // The screen's panel under every control added so far, on the map table.
  void AddPanel(const char* path);
  // The first edit line that has the focus takes the key.
  bool OfferToEdits(InputCode code);
  void FocusEdit(EditBox* box);
  // The provider toggles: pressing the one that is off switches it on and
  // the other off; pressing the one that is on does nothing.
  void ChooseToggle(int provider);
  int ChosenProvider() const;

  std::vector<EditBox*> m_Edits;
  Control* m_Tcpip = nullptr;
  Control* m_Modem = nullptr;
  std::unique_ptr<TextList> m_Help;
  Control* m_HelpArea = nullptr;
  ProviderInfo m_Providers;
  bool m_HaveProviders = false;
};

// A modal OK box: the error sign and string `id` in font 3, then `detail` in font 2.
void ShowNetFailure(int id, const char* detail);

class NetSetupScreen : public NetScreenBase {
 public:
  NetSetupScreen();
  void Init();
  void FillInfo();
  void Host();
  bool OnKey(InputCode code) override;
  void Draw(float dt) override;
  void SelectDevice(int key);

  Control* m_Host = nullptr;
  Control* m_Close = nullptr;
  EditBox* m_PlayerName = nullptr;
  EditBox* m_Password = nullptr;
  EditBox* m_Port = nullptr;
  EditBox* m_SessionName = nullptr;
  Control* m_InfoArea = nullptr;
  std::unique_ptr<TextList> m_Info;
  int m_Device = -1;
  bool m_HaveVersion = false;  // the system's version text, read at Init
  std::string m_Version;
};

class FindGameScreen : public NetScreenBase {
 public:
  FindGameScreen();
  ~FindGameScreen() override;
  void Init();
  void Search();
  void Cancel();
  void Refresh();
  void Connect();
  void AddHost(int hostId);
  // The table shows m_Rows again.
  void RebuildTable();
  void OnConnectResult(HRESULT r);
  void OnEnumEnded(HRESULT r);
  bool OnKey(InputCode code) override;
  void Draw(float dt) override;
  bool Connecting() const;
  // Joins the game at "host[:port]" without a search.
  void ConnectTo(const std::string& address);
  bool Enumerating() const { return m_Search != nullptr; }
  void SelectRow(int row);

  Control* m_Connect = nullptr;
  Control* m_Close = nullptr;
  Control* m_Search_ = nullptr;
  Control* m_Stop = nullptr;
  Control* m_Refresh = nullptr;
  EditBox* m_PlayerName = nullptr;
  EditBox* m_Password = nullptr;
  EditBox* m_Address = nullptr;
  Control* m_StatusArea = nullptr;
  Control* m_ListArea = nullptr;
  std::unique_ptr<TableList> m_Table;
  std::vector<SessionRow> m_Rows;
  int m_SelectedRow = -1;
  int m_SelectedHost = -1;
  std::unique_ptr<HostSearch> m_Search;
  bool m_ConnectStarted = false;
  float m_StatusTime = 0;
  int m_LastStatus = -1;
  Texture* m_RowPictures[8] = {};
  Texture* m_Selection = nullptr;
};

// The list of the scenario files: per line the file name, the sector's name
// and the role count, in a frame with a scroll knob; a press, Up and Down
// and the wheel choose and scroll.
class ScenarioListControl : public Control {
 public:
  // The frame's corner and size in pixels; `above` and `below` are drawn
  // over and under the list (either may be null).
  ScenarioListControl(int x, int y, int width, int height, Texture* above, Texture* below);
  void Draw(float dt) override;
  bool OnKey(int key);
  void OnWheel(float amount);
  // The line under the point (screen pixels), -1 for none.
  int LineAt(int x, int y) const;
  void Select(int index);
  // The line of that GUID chosen (none when the list lacks it).
  void SelectGuid(const std::string& guid);
  const ScenarioEntry* SelectedEntry() const;
  int Count() const;
  int LineHeight() const;
  // Keeps the selected line inside the frame.
  void ScrollToSelection();

  int m_Selected = -1;
  float m_Scroll = 0;  // pixels the list is moved up
  Texture* m_Line = nullptr;
  Texture* m_Selection = nullptr;
  Texture* m_Knob = nullptr;
  Texture* m_Above = nullptr;
  Texture* m_Below = nullptr;
};

class LobbyScreen : public MenuScreenBase {
 public:
  LobbyScreen();
  ~LobbyScreen() override;
  void Refresh();
  void Start();
  void AddBot();
  void Kick(int side);
  void Leave();
  void AddChatLine(const std::string& line, std::uint32_t colour);
  // The local side plays that role (-1: none): the server takes it at once,
  // a client asks the server. The host's click gives a selected computer
  // side the role instead.
  void ChooseRole(int role);
  void ChooseRoleFor(int side, int role);
  // The server's choice of scenario from the list (its index).
  void ChooseScenarioLine(int index);
  // The host steps a role's colour (+1 or -1) and tells the players.
  void StepColour(int role, int dir);
  // Soldier slot k of the local side's role on or off (a client asks).
  void SwitchSoldier(int slot);
  bool OnKey(InputCode code) override;
  void Draw(float dt) override;
  void OnWheel(float delta) override;

  // The pages: players (sides, roles, soldiers, settings) and the scenario
  // list; exactly one is on.
  bool OnScenarioPage() const;
  void ShowScenarioPage();
  // Shows the controls of one page and hides the other's.
  void SetPage(bool scenario);
  // Apply: the selected scenario becomes the session's (the host's); back
  // to the players. Cancel: back without a change.
  void ApplyScenario();
  void CancelScenario();
  // The players' toggle: a scenario chosen on the list and not applied is
  // applied (asked first while players are connected) or dropped.
  void BackToPlayers();
  // The two rule flags and the pause speed: the host's controls into the
  // scenario (and to the players), or the scenario's values into them.
  void TakeRules();
  void ShowRules();
  // A client hears the host start: Start becomes its own, the message list
  // says so and a countdown runs; at its end Start clicks itself.
  void StartNotice();
  float m_StartCountdown = -1;  // seconds left; below 0 while none runs
  bool m_StartNoticed = false;
  // After the notice a client without a role takes the first free one.
  bool m_TakeFirstRole = false;
  void TakeFirstFreeRole();
  // The scenario the server named is not here yet (its file is on the way).
  bool m_ScenarioMissing = false;
  std::string m_GuidShown;  // the scenario the last refresh showed
  void AddMessage(const std::string& line, std::uint32_t colour);

  Control* m_PlayersPage = nullptr;
  Control* m_ScenarioPage = nullptr;
  ScenarioListControl* m_ScenarioList = nullptr;
  Control* m_ScenarioBack = nullptr;
  Control* m_Apply = nullptr;
  Control* m_Cancel = nullptr;
  bool m_ScenarioPageUsed = false;
  // Rule flag a (time-out penalty) and b (shared pause time).
  Control* m_RuleToggles[2] = {};
  Scroller* m_Slomo = nullptr;
  // The selected side's role colour, one back and one forward.
  Control* m_ColourBack = nullptr;
  Control* m_ColourNext = nullptr;
  Texture* m_Waiting = nullptr;
  // The weapon class pictures of the soldiers of one role.
  int m_HandsRole = -2;
  std::string m_HandsGuid;
  std::vector<Texture*> m_HandsPictures;
  void DrawWaiting(const std::string& text, int font);

  Control* m_Start = nullptr;
  Control* m_RoleArea = nullptr;
  Control* m_SoldierArea = nullptr;
  std::unique_ptr<TextList> m_Roles;
  std::string m_ScenarioSeen;  // the GUID the roles list shows
  // The settings: start hours, start minutes, time limit, pause time (Tab
  // order). The host edits them; a client shows the host's values.
  enum Setting { kHours, kMinutes, kTimeLimit, kPauseTime, kSettings };
  EditBox* m_Settings[kSettings] = {};
  // Takes the edited values into the scenario and tells the players.
  void TakeSettings();
  // Shows the scenario's values in the edit lines that are not being edited.
  void ShowSettings();
  Control* m_Leave = nullptr;
  Control* m_AddBot = nullptr;
  Control* m_Kick = nullptr;
  Control* m_BotLevels[3] = {};
  EditBox* m_Chat = nullptr;
  Control* m_SideArea = nullptr;
  std::unique_ptr<TextList> m_Sides;
  std::unique_ptr<TextList> m_ChatList;
  std::unique_ptr<TextList> m_Messages;
  int m_SelectedSide = kNoSide;
  float m_Blink = 0;
  int m_SidesSeen = -1;
  std::string m_SidesDigest;
};

struct EffItem;

class OutOfMatchScreen : public Window {
 public:
  OutOfMatchScreen();
  // The notice goes with the screen.
  ~OutOfMatchScreen() override;
  bool OnKey(InputCode code) override;
  void Draw(float dt) override;
  float m_Countdown = 0;
  EffItem* m_Notice = nullptr;
};

class WaitScreen : public Window {
 public:
  WaitScreen();
  void Draw(float dt) override;
  Texture* m_Picture = nullptr;
};

// What the statistics box shows: per participant (at most 8) its soldiers'
// cards; the match's times and traffic; the recording offered for keeping
// after a finished match.
struct StatsCard {
  std::string name;
  Texture* face = nullptr;  // the living face and the dead one (either may be null)
  Texture* faceDisabled = nullptr;
  bool dead = false;
  FighterFigures figures;
};
struct MatchStatsData {
  std::vector<MatchEntrant> entrants;
  std::vector<std::vector<StatsCard>> cards;  // one list per entrant
  int chosenTab = 64;                         // 64: none
  float elapsed = 0, unpaused = 0;
  long long received = 0, sent = 0;
  bool offerRecording = false;
  std::string recordingName;
};
struct MatchStatsAnswer {
  bool offered = false;        // the recording's line was there
  bool keepRecording = false;  // its toggle was on at the close
  std::string name;            // the name typed
};
inline constexpr int kStatsTabs = 8;
// The modal statistics box (deleted when it closes).
MatchStatsAnswer RunMatchStats(const MatchStatsData& data);

// A session from the command line: hosting under the player's name (the
// host screen's defaults otherwise) into the lobby, or joining the game at
// "host[:port]" (the lobby opens once the host admits the player).
void HostFromCommandLine(const std::string& playerName, const std::string& password);
void JoinFromCommandLine(const std::string& address, const std::string& playerName, const std::string& password);

// Registers screens 16, 20, 21, 22, 23 and 24.
void RegisterMultiplayerScreens();

// The lobby's role list: the scenario's roles, each with who plays it
// ("" for nobody) in side order; a role may be taken by several sides.
struct LobbyRoleLine {
  int role = -1;
  std::string text;
  bool taken = false;
};
std::vector<LobbyRoleLine> LobbyRoleLines(const MultiPlayerManager& mp, const std::vector<std::string>& roleNames);
// The message a client sends for a role (sub-type 0: side, role), and for
// a soldier of its role switched (sub-type 4: role, slot, on).
std::vector<std::uint8_t> RoleRequestPayload(int side, int role);
std::vector<std::uint8_t> SoldierRequestPayload(int role, int slot, bool on);
// Switches a role's soldier slot; false (nothing changed) when it would
// leave the role without any soldier, or for a slot without a soldier.
bool SwitchSoldierSlot(std::array<bool, 6>& slots, int soldiers, int slot, bool on);
// The colour a role steps to (dir +1 or -1), cycling through the side count
// (at most 8 colours); a step that would give every role one colour goes
// one further.
int StepRoleColour(const std::vector<int>& colours, int role, int dir, int sideCount);
// Every side that has a role uses the same colour (or none has one).
bool OneColourOnly(const MultiPlayerManager& mp, const std::vector<int>& roleColours);
// A lobby setting (sub-type 1 start time in hours, 2 pause time, 3 time
// limit) as the server sends it.
std::vector<std::uint8_t> LobbySettingPayload(int subType, float value);
// Sub-type 7: rule flags a (time-out penalty) and b (shared pause time).
std::vector<std::uint8_t> LobbyRuleFlagsPayload(bool timeOutPenalty, bool sharedPause);
// Sub-type 8: the pause speed, its flag set when it is above 0.
std::vector<std::uint8_t> LobbySlomoPayload(float speed);
// The pause speed of the slider's position a (0..1): 0 below 0.01, then a
// curve rising to 1; and the position that shows a speed (0 while off).
float SlomoSpeedOfSlider(float a);
float SliderOfSlomoSpeed(float speed, bool on);
// Applies one to the scenario's record; false for another sub-type or a
// value out of range.
bool ApplyLobbySetting(const std::uint8_t* data, std::size_t size);
// A setting, or a role's colour (sub-type 5: role, colour 0..7), as a client
// takes the server's lobby change; false when it is not taken.
bool ApplyLobbyChange(const std::uint8_t* data, std::size_t size);
// The server takes a player's role request (sub-type 0) and tells everybody,
// a client takes the server's settings (on), or nowhere (off).
void ConnectLobbyRoutes(bool on);

// The dispatcher's calls while the find screen or the lobby is open
// (nothing happens while they are not).
void FindGameHostFound(int hostId);
void FindGameConnectResult(HRESULT r);
void FindGameEnumEnded(HRESULT r);
void LobbyRefresh();
// A player's side left the table (the sides above it moved down): the open
// lobby's selection follows its side, and falls back to the local side when
// it was the one that left.
void LobbySideLeft(int side);
void LobbyChatLine(const std::string& line);
// The host's start reaches a client: false when the lobby is not open to
// count down (the caller loads at once).
bool LobbyStartNotice();
inline constexpr float kLobbyStartCountdown = 5.0f;
// A client learnt the server's scenario: `missing` while its file is asked
// for (the lobby waits), false once it is here.
void LobbyScenarioNews(const std::string& guid, bool missing);
// The picture of a class of weapon the soldier's hands item is (null for
// none or an item of no class shown).
Texture* HandsClassPicture(const std::vector<std::uint8_t>& itemNet);
// The messages of the searching machine (host found, search ended) reach
// the find screen (on) or nowhere (off).
void ConnectFindGameRoutes(bool on);
