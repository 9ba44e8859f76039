// The game's shared state vocabulary: the screen numbers, the frame mode and
// the game type, and the one answer to "is this a multiplayer game". Saves,
// messages and quest scripts carry these as the same numbers: convert with
// int(...) and the checked readers below where a number crosses a file or the
// wire.
#pragma once

// The screens, by the number the screen switch and the saves use.
enum class ScreenId : int {
  MainHud = 0,
  Talk = 1,
  Hire = 2,
  StrategicMap = 3,
  PersonalInfo = 4,
  Trade = 5,
  MainMenu = 6,
  NewGame = 7,
  Load = 8,
  Save = 9,
  OptionsSystem = 10,
  OptionsEvents = 11,
  OptionsGame = 12,
  OptionsControls = 13,
  CharSelect = 14,
  ActionModeler = 15,
  MultiplayerMenu = 16,
  CharCreate = 17,
  Credits = 18,
  SkirmishSetup = 19,
  MultiplayerWait = 20,
  NetSetup = 21,
  FindGame = 22,
  Lobby = 23,
  TimedMessage = 24,
  Outro = 25,
  RecorderPanel = 26,
  HallOfFame = 27,
  Video = 28,
  None = 29,  // windows that are not screens; no screen open yet
};
inline constexpr int kScreenCount = 29;

// A real screen (0..28), not None nor an unchecked number.
constexpr bool IsScreen(ScreenId s) { return int(s) >= 0 && int(s) < kScreenCount; }

// Screens drawn over the level's 3D scene: the main HUD, the multiplayer
// wait, a timed message and the recorder panel.
constexpr bool IsSceneScreen(ScreenId s) {
  return s == ScreenId::MainHud || s == ScreenId::MultiplayerWait || s == ScreenId::TimedMessage ||
         s == ScreenId::RecorderPanel;
}

// The frame mode (`GameState`): which of the three frames runs.
enum class FrameMode : int { Menus = 0, Tactical = 1, Strategic = 2 };

// The game type (`GameType`).
enum class GameKind : int { None = -1, Tutorial = 0, Campaign = 1, Skirmish = 2, Multiplayer = 3 };

// The game type of a number read from outside (a quest script, a save);
// false, leaving *out alone, when it is none of them.
bool GameKindFromNumber(int n, GameKind* out);

// The game type being played; None before a game starts. One value for the
// whole program, saved under "GameType"; written only through SetGameType.
GameKind GameType();
void SetGameType(GameKind kind);

// A multiplayer match (the game type), whatever this machine's network role.
inline bool IsMultiplayerGame() { return GameType() == GameKind::Multiplayer; }

// This machine's part in a game: no session, a game on this machine alone,
// a network client or the network server (the numbers logs print). The
// side table keeps it: CurrentNetworkRole and IsNetworkServer/Client in
// MultiPlayer/Manager.h.
enum class NetworkRole : int { None = 0, Local = 1, Client = 2, Server = 3 };

// Skirmishes and multiplayer matches run without the story's quests.
constexpr bool IsQuestlessGame(GameKind k) { return k == GameKind::Skirmish || k == GameKind::Multiplayer; }
