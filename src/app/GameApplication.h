// The one application object: window and device state, the main loop and the
// window procedure, the deferred command queue, the per-level object lists,
// the pause record, the screen capture and the start-up and shutdown of every
// manager. Reached through gApp.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Monster/actors/DeathRecord.h"
#include "app/Pauser.h"
#include "core/MathTypes.h"
#include "platform/window/Messages.h"

class CharacterEntry;
class MultiPlayerManager;
class MusicManager;
class SoundManager;
class TimeManager;
class SafeList;
class TextReader;
class TextWriter;
struct CameraPath;
struct DeviceSettings;
class WorldObject;
namespace plat::d3d {
class Device;
class Direct3D;
}  // namespace plat::d3d

// A deferred command, run between frames (types 0..9).
enum : int {
  acClearQueue = 0,
  acLeaveSector = 1,
  acActorDied = 2,
  acRemoveActor = 3,
  acQuestEvent = 4,
  acOpenScreen = 5,
  acNoAction = 6,
  acEnterSector = 7,
  acNewGame = 8,
  acLoadGame = 9,
};

struct AppCommand {
  int type = 0;
  int arg = -1;
  // The payload: an integer (sector index), an actor, or owned data
  // (type 2 kill record, type 9 save path, type 4 event name).
  std::intptr_t value = 0;
  WorldObject* actor = nullptr;
  std::optional<DeathRecord> killRecord;
  std::string text;
  std::uint8_t flag = 0;
  void Free();
};

// The application's error codes (shown by DisplayErrorMsg).
enum : std::uint32_t {
  kErrNoDirect3D = 0x82000001u,
  kErrNoCompatibleDevices = 0x82000003u,
  kErrNoWindowableDevices = 0x82000004u,
  kErrNoHardwareDevice = 0x82000005u,
  kErrHalNotCompatible = 0x82000006u,
  kErrNoWindowedHal = 0x82000007u,
  kErrNoDesktopHal = 0x82000008u,
  kErrNoHalThisMode = 0x82000009u,
  kErrOutOfMemory = 0x8007000Eu,
  kErrOutOfVideoMemory = 0x8876017Cu,
};
enum : int { emNone = 0, emExit = 1, emNoHardware = 2 };
const char* ErrorText(std::uint32_t code);

// A screen capture: a 54-byte BMP header and 24-bit rows.
struct CaptureState {
  std::vector<std::uint8_t> buffer;  // header + width * height * 3 bytes, rows not padded
  int thumbWidth = 256;
  int thumbHeight = 192;
  int width = 0;
  int height = 0;
  bool rgbTopDown = false;
};

class GameApplication {
 public:
  GameApplication();
  ~GameApplication();
  GameApplication(const GameApplication&) = delete;
  GameApplication& operator=(const GameApplication&) = delete;

  // ---- window, device and main loop ----
  // Makes the Direct3D object; tests put a recording one here.
  using Direct3DFactory = plat::d3d::Direct3D* (*)(std::uint32_t sdkVersion);
  static Direct3DFactory s_CreateDirect3D;

  std::int32_t Create();
  std::int32_t BuildDeviceList();
  std::int32_t Initialize3DEnvironment();
  std::int32_t InitDeviceObjects();
  std::int32_t RestoreDeviceObjects();
  void DeleteDeviceObjects();
  // Hands the device, the back-buffer size and the matrices to the rendering
  // core; once a frame the frame's time step and the camera's view too.
  void BindRenderContext();
  void SyncRenderContext();
  plat::d3d::Device* GetDevice() const { return m_Device; }
  DeviceSettings& Settings() { return *m_Settings; }
  plat::window::LRESULT MsgProc(std::uint32_t msg, plat::window::WPARAM wParam, plat::window::LPARAM lParam);
  void Run();
  // One pass of the main loop: one window message or one frame. True when a
  // frame ran.
  bool RunPass();
  bool CheckDevice();
  std::int32_t ResetDevice();
  bool EmergencySave(std::string& path);
  void BeginFrame();
  void EndFrame();
  // One frame from inside a modal loop. A box opened while the outer frame
  // had its scene open gets frames of its own: the outer scene is closed for
  // them and opened again for the rest of the outer frame.
  void ModalFrame();
  void RunLoadingPump(float progress);
  void ConfirmQuit();
  void Cleanup();
  std::uint32_t DisplayErrorMsg(std::uint32_t code, int kind);
  bool IsLevelChanging() const {
    return m_RunningCommand == acEnterSector || m_RunningCommand == acNewGame || m_RunningCommand == acLoadGame;
  }

  // ---- one-time set-up and levels ----
  void InitGame();
  void FindLoadedLevel(int sectorIndex);
  int UnloadLevel();
  void ShutdownGame();
  void ResetWorld();
  void UpdateSidesAfterTravel();
  void FinalCleanup();
  void SetGameInProgress() { m_GameInProgress = true; }
  void ClearGameInProgress() { m_GameInProgress = false; }
  bool IsGameInProgress() const;
  void PlayVideoByName(const char* text);
  void ShowGameOver(const char* text);
  void StopForVideo();
  void CreateLevelLists();
  void FreeLevelLists();

  // ---- deferred commands ----
  AppCommand* PostCommand(int type, int arg = -1);
  void RemoveCommands(int type, int arg);
  void ClearCommands();
  void ProcessCommands();
  void PostLeaveSector();
  void LeaveSector();
  void EnterSector(int sector, bool flag);
  void StartNewGame();
  bool LoadGameByName(const char* name);

  // ---- saves ----
  // The save writer: 0 when nothing was saved (no game, a refused name, a
  // failed write: the old save stays), 2 when the overwrite was declined, 1
  // when saved. kind: 0 named, 1 autosave, 2 fast save, 3 named without asking.
  char SaveGame(const char* name, const char* special, int kind, bool askOverwrite);
  // Reads a save into the running game (between frames); a save that cannot
  // be read or whose version the player refuses leaves the game as it was.
  void LoadGame(const char* path);
  // A game is in progress that may be saved now: not the tutorial nor a
  // multiplayer game, not on screens 26 and 14, the controller not in mode 10.
  bool CanSave() const;
  // The fast-save key: a fast save into the next slot when saving is
  // allowed and a game is shown; the fast-load key: the newest fast save
  // posted for loading. False when nothing was done.
  bool FastSave();
  bool FastLoad();
  // Once per tactical frame: an autosave when its span of game time has
  // passed; WriteAutoSave saves into the next autosave slot when allowed.
  void AutoSaveTick();
  bool WriteAutoSave(const char* title);
  // The autosave clock starts again from the clock as it stands; or is set
  // back one interval, so that the next frame saves.
  void ResetAutoSaveClock();
  bool MarkAutoSaveDue();
  // The current level's section, from "WorldName" to "EndOfLevel"; its
  // tracked characters' records go to actorStore.
  void SaveLevel(TextWriter& w, std::string& actorStore, bool sectorBlock);
  // ---- sectors and the new game ----
  // Leaving a sector: the level's section becomes the sector's block of
  // "Saves\Temp.sav" (its old block cut first).
  void UnloadSectorState(int sector);
  // Entering one: its stored block read back (and cut from the store), or
  // the sector built fresh; then the squad is selected, the quests told and
  // the camera placed behind the main selected actor.
  void RunEnterSector(int sector, bool enemiesSeen);
  bool RestoreSectorState(int sector, bool enemiesSeen);
  // A sector from its level package and its characters.
  bool EnterFreshSector(int sector, bool enemiesSeen);
  // The characters of the sector (and those listed) into the level, the
  // first of the player's side selected.
  void PlaceCharacters(int sector);
  void PlaceSectorCharacters(int sector, const std::vector<int>* listed);
  // The new-game command: the clock, the quests, and the first sector of
  // the game type (the tutorial's or the campaign's).
  void RunNewGame();
  void SaveActors(TextWriter& w, std::string& actorStore);
  // Reads a level section from its "WorldName" on; list: the character list
  // just read from a whole save, or null for a sector block of the store.
  bool LoadLevel(TextReader& r, std::vector<std::unique_ptr<CharacterEntry>>* list, bool enemiesSeen);
  // The level's actors (without a reader only the character list) and the
  // characters of "Saves\Actors.sav"; a new list replaces the character
  // list. The GUMIDs listed under "NPCsInCurrentSector" go to npcs.
  bool LoadActors(TextReader* r, std::vector<std::unique_ptr<CharacterEntry>>* newList, std::vector<int>* npcs);
  // The characters of the store: each entry's actor made from its record
  // (a whole save), or those of the current sector (a sector block).
  void LoadStoredCharacters(bool wholeSave, const std::vector<int>& npcs);
  // After a level's pending pass: characters listed here that walked out
  // since leave again, the dead listed here are reset; the sight table anew.
  void SettleSectorCharacters(const std::vector<int>& npcs, bool sectorBlock);
  // The sector's dead whose bodies have lain longer than one to two game
  // days (drawn per body) go, as the level is read back.
  void PurgeOverdueDead();
  // Each of the player's squads standing in the sector with members is
  // told it entered: its men on their side and seen, its car at the car point.
  void TellSquadsInSector(int sector);
  std::size_t CommandCount() const { return m_Commands.size(); }
  const AppCommand* CommandAt(std::size_t i) const { return m_Commands[i].get(); }

  // ---- frames ----
  // The tactical screens and the level, inside the frame's scene; the sky
  // and the fog take the game time gone by since the last drawn frame.
  void RenderTactical(float gameSinceDrawn);
  void RenderStrategic();
  void RenderMenu();

  // ---- screen capture ----
  void CaptureBackBuffer(bool rgbTopDown, bool thumbnail);
  bool SaveCaptureBmp(const char* path) const;
  bool SaveCaptureJpeg(const char* path) const;

  // ---- state, in the order of the record ----
  bool m_Running = true;
  // Why m_Running went false, for the log's last line.
  const char* m_QuitReason = "the game ended";
  bool m_Active = false;
  unsigned m_MinDepthBits = 16, m_MinStencilBits = 0;
  std::unique_ptr<DeviceSettings> m_Settings;  // adapters, devices, modes, present parameters
  bool m_Windowed = true;
  plat::d3d::Direct3D* m_D3D = nullptr;
  plat::d3d::Device* m_Device = nullptr;
  Matrix4 m_Projection;
  int m_BackBufferWidth = 800, m_BackBufferHeight = 600;
  CaptureState m_Capture;
  int m_RunningCommand = -1;
  std::deque<std::unique_ptr<AppCommand>> m_Commands;
  Matrix4 m_Identity;
  std::unique_ptr<CameraPath> m_CameraPath;  // "AutoMovement" while one plays
  // Per-level lists (null while no level is loaded), each owned by its slot
  // of m_LevelListStore.
  SafeList* m_Objects = nullptr;
  SafeList* m_SmallCovers = nullptr;
  SafeList* m_DeadActors = nullptr;
  SafeList* m_GroundObjects = nullptr;
  SafeList* m_Mines = nullptr;
  std::unique_ptr<SafeList> m_LevelListStore[5];
  bool m_ReleasePending = false;
  float m_TimeBeforeSwitchToPaused = 1.0f;
  Pauser m_Pauser;
  bool m_DoFlash = false;
  std::string m_GameOverText;
  bool m_GameInProgress = false;
  float m_MouseSensitivity = 0.002f;
  int m_VideoAfter = 0;
  int m_SetupState = 0;
  // The tactical frame's timers.
  float m_NoEnemyTimer = 0;
  float m_TacticalAiTimer = 0;
  bool m_ShowFps = false;
  // Set while the loading screen of a level change draws: the frame clears to black.
  bool m_HideLevel = false;
  // Between BeginScene and EndScene of a frame.
  bool m_InScene = false;

  // The game's managers, made by InitGame and freed by FinalCleanup in their
  // order; gMultiPlayer, gTimeManager, gSoundManager and gMusicManager name them.
  std::unique_ptr<MultiPlayerManager> m_MultiPlayer;
  std::unique_ptr<TimeManager> m_TimeManager;
  std::unique_ptr<SoundManager> m_SoundManager;
  std::unique_ptr<MusicManager> m_MusicManager;
};

extern GameApplication* gApp;

class RenderHooks;
// What the rendering core asks of the application and the camera: the
// clock's frame counter, the camera's view, the message box.
RenderHooks& GameRenderHooks();
// The screen size and the 800 x 600 design-space scales.
extern int ScreenWidth, ScreenHeight;
extern float LayoutScaleX, LayoutScaleY;

// One frame of the whole game (the main loop calls it while no message waits):
// the simulation of the current frame mode, then its drawing, then the
// upkeep after it (autosave check, timed command lines, deferred commands).
void FrameStep();
// The same frame without drawing: no device call is made. A server, a
// recording's playback and tests step the game this way.
void StepFrame();
// The current state drawn, without stepping anything: drawn twice, the same
// picture twice.
void DrawFrame();
