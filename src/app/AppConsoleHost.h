// What the developer console asks of the game, answered by the shell.
#pragma once
#include "console/ConsoleHost.h"
#include "game/GameModes.h"

class Console;

class AppConsoleHost : public ConsoleHost {
 public:
  static AppConsoleHost& Instance();

  void MarkGameCheated() override;
  void SetShowFps(bool on) override;
  NetworkRole NetworkMode() override;
  bool AddPauseTime(float seconds) override;
  bool SendChat(const std::string& text, bool teamOnly) override;
  int SideOfPlayerName(const char* name) override;
  float OwnPauseTime() override;
  bool SharePauseTime(int side, float seconds) override;
  bool SetMouseSensitivity(float value) override;
  bool SaveGameAs(const char* name) override;
  bool LoadGameNamed(const char* name) override;
  void PlayUiSound(const char* name) override;
  // Videos (defined in AppVideo.cpp).
  bool ShowVideo(const char* path, const char* text, ScreenId after) override;
  bool ShowDeathVideo(const char* text) override;
  bool EndWithDeathVideo(const char* text) override;
  bool ShowGameOver(const char* text) override;
  bool SoundCacheStatistics(int* entries, int* buckets, double* mean, double* deviation) override;  // AppAudio.cpp
  bool SetMusicPosition(float seconds) override;                                                    // AppMusic.cpp
  bool AvailableTextureMemory(std::uint64_t* bytes, bool* estimate) override;
  bool SetSkyParameter(const char* name, float value) override;
  bool UnblockDoors() override;
  void ResetDevice() override;
  const char* SkillConstant(int skill) override;
  // The economy's money (AppTrade.cpp).
  bool PlayerMoney(int* money) override;
  bool SetPlayerMoney(int money) override;
  bool MainActorSkill(int skill, int* value) override;
  bool SetMainActorSkill(int skill, int value) override;
  bool ChangeMainActorModel(const char* model) override;
  bool KnockOutMainActor() override;
  bool ShockMainActor() override;
  bool ShowMainActorPhrase(const char* text, float seconds, std::uint32_t argb, bool pause) override;
  bool ReattachMainHandModel(bool dropAttachment) override;
  bool WriteHandAttachFile(const float rotation[3], const float offset[3], std::string* file) override;
  int KillAllHostiles() override;
  std::optional<std::string> WalkToMainCharacter() override;
  int LoadActorGroupFile(const char* file, int* placed) override;
  int RemoveSide(int side) override;
  // Quests (defined in AppQuestHooks.cpp).
  bool SetGlobalRelation(int a, int b, int relation) override;
  bool RaiseQuestEvent(const char* name) override;
  // The behaviour graphs (defined in AppGraphHooks.cpp).
  int ThrowGraphEvent(int type, const float* point) override;
  bool OpenHireScreen(const char* const* names, int count) override;
  int ScreenWidth() override;
  int ScreenHeight() override;
  int TeleportSelected() override;
  // The HUD (defined in AppHudHooks.cpp).
  bool SetHudLogLines(int lines) override;
  // The gameplay recorder (AppRecorder.cpp).
  std::optional<std::string> RecorderCommand(const char* command, const char* name) override;
  std::string RenderRecording(const char* folder, float rate) override;
};

// The shell's developer commands, joined to every console made (ConnectGame
// names them to the console, so that "autoexec" may use them).
void RegisterShellCommands(Console& console);
// Makes the console unless it exists. Creating it runs the command file
// "autoexec".
void EnsureConsole();
