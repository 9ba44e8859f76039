// What the console needs of the rest of the game: the game's state flags,
// the few services its commands call, the 2D drawing and the key state. The
// game installs its own host once its application object exists; the default
// host stands alone (no drawing, nothing to act on), and tests install a
// recording one.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include "game/GameModes.h"

class ConsoleHost {
 public:
  virtual ~ConsoleHost() = default;

  // ---- game state ----
  // Sets the game's cheated flag (rules/Cheats.h: saved with the game and
  // shown by the name label, the HUD and the hall of fame); the game's host
  // also refreshes the name label.
  virtual void MarkGameCheated();
  // The frame counter ("FPS:%.1f") drawn by the tactical and menu frames.
  virtual void SetShowFps(bool /*on*/) {}
  // This machine's network role.
  virtual NetworkRole NetworkMode() { return NetworkRole::None; }
  // Adds pause time to every side of a multiplayer match; false when there is no match.
  virtual bool AddPauseTime(float /*seconds*/) { return false; }
  // The chat's text to everybody or the own team; false without a game to send it in.
  virtual bool SendChat(const std::string& /*text*/, bool /*teamOnly*/) { return false; }
  // The side whose player has exactly that name, -1 for none.
  virtual int SideOfPlayerName(const char* /*name*/) { return -1; }
  // The local side's own pause time left (seconds).
  virtual float OwnPauseTime() { return 0; }
  // Seconds of the local side's pause time go to the side; false when they cannot be sent.
  virtual bool SharePauseTime(int /*side*/, float /*seconds*/) { return false; }
  // The console's save command: a named save (ssNamed, no question), or
  // without a name the autosave rotation titled "ConsoleSave". False when
  // nothing was saved (no game, a refused name, a failed write).
  virtual bool SaveGameAs(const char* /*name*/) { return false; }
  // Posts the load of "Saves\NAME.sav" (a trailing ".dsc" or ".sav" is
  // dropped); false for a refused name or a missing save.
  virtual bool LoadGameNamed(const char* /*name*/) { return false; }
  // False when there is no application to take the value.
  virtual bool SetMouseSensitivity(float /*value*/) { return false; }
  // The selected mercenaries stand under the cursor; -1 without a tactical
  // controller, else how many moved.
  virtual int TeleportSelected() { return -1; }
  // The HUD message log's line limit; false while there is no log.
  virtual bool SetHudLogLines(int /*lines*/) { return false; }
  virtual void PlayUiSound(const char* /*name*/) {}
  // The video screen plays a game file with subtitle lines ("^" between
  // them), then opens `after` (0 or 6); false while there is no video screen.
  virtual bool ShowVideo(const char* /*path*/, const char* /*text*/, ScreenId /*after*/) { return false; }
  virtual bool ShowDeathVideo(const char* /*text*/) { return false; }
  // Ends the game with the death video and the text.
  virtual bool EndWithDeathVideo(const char* /*text*/) { return false; }
  // The game ends with that outcome (the outro's number): statistics, outro.
  virtual bool ShowGameOver(const char* /*text*/) { return false; }
  // The sound cache's table: entries, buckets, mean chain and its deviation;
  // false without a sound cache.
  virtual bool SoundCacheStatistics(int* /*entries*/, int* /*buckets*/, double* /*mean*/, double* /*deviation*/) {
    return false;
  }
  // Moves the current music stream; false without music.
  virtual bool SetMusicPosition(float /*seconds*/) { return false; }
  // Opens a screen by number through the screen switch; false when the
  // switch refused it.
  virtual bool OpenScreen(ScreenId screen);
  // The hire screen offers the named actors (at most six). Without the
  // game's hire screen only the screen itself opens: false when names were
  // given.
  virtual bool OpenHireScreen(const char* const* names, int count);
  // The gameplay recorder: "status", "start" (NAME, or empty for the next
  // number), "stop" and "play" (NAME); the line to print (empty: nothing to
  // print), none without a recorder.
  virtual std::optional<std::string> RecorderCommand(const char* /*command*/, const char* /*name*/) {
    return std::nullopt;
  }
  // "Rec render FOLDER RATE": the open recording's frames written as
  // pictures; the line to print, empty without a recorder.
  virtual std::string RenderRecording(const char* /*folder*/, float /*rate*/) { return std::string(); }
  // Releases the textures not drawn lately; false without a texture cache.
  virtual bool PurgeUnusedTextures();
  // The device's free texture memory; false without a device. `estimate` is
  // set when the figure is not measured (OpenGL does not report it).
  virtual bool AvailableTextureMemory(std::uint64_t* /*bytes*/, bool* /*estimate*/) { return false; }
  // Sets one of the sky's sizes by name (false for an unknown name or an
  // unusable value) and resets the device so that the sky is built again.
  virtual bool SetSkyParameter(const char* /*name*/, float /*value*/) { return false; }
  virtual void ResetDevice() {}
  // Clears the blocked mark of every door of the loaded level; false without a level.
  virtual bool UnblockDoors() { return false; }

  // The player's money; false where no economy answers.
  virtual bool PlayerMoney(int* /*money*/) { return false; }
  virtual bool SetPlayerMoney(int /*money*/) { return false; }

  // ---- actors (the defaults: no actors exist) ----
  // The constant name of skill i ("skHP" ... "skTrade"); null past the last.
  virtual const char* SkillConstant(int /*skill*/) { return nullptr; }
  // False without a main selected actor.
  virtual bool MainActorSkill(int /*skill*/, int* /*value*/) { return false; }
  virtual bool SetMainActorSkill(int /*skill*/, int /*value*/) { return false; }
  virtual bool ChangeMainActorModel(const char* /*model*/) { return false; }
  // Its stamina set to -1 (not at once); false without a main selected actor.
  virtual bool KnockOutMainActor() { return false; }
  // The main selected actor's queue cleared and a ten-second hurt reaction
  // queued; false without a main selected actor.
  virtual bool ShockMainActor() { return false; }
  // The main selected actor's line on the HUD for `seconds` in colour
  // `argb`; with `pause` a hard pause is asked for (not in multiplayer).
  // False without a main selected actor or a screen to show it on.
  virtual bool ShowMainActorPhrase(const char* /*text*/, float /*seconds*/, std::uint32_t /*argb*/, bool /*pause*/) {
    return false;
  }
  // The main selected actor's hand model attached again (dropAttachment:
  // its present attachment let go first); false without a main selected
  // actor.
  virtual bool ReattachMainHandModel(bool /*dropAttachment*/) { return false; }
  // "ACTORS\" + the main selected actor's hand model name + ".att" with the
  // tuned rotation (radians) and then the offset; the file name written in
  // *file. False without a hand model or when the file cannot be written.
  virtual bool WriteHandAttachFile(const float /*rotation*/[3], const float /*offset*/[3], std::string* /*file*/) {
    return false;
  }
  // Every member of the sides hostile to the player's takes a fatal hit:
  // how many were struck, -1 without actors.
  virtual int KillAllHostiles() { return -1; }
  // The main selected actor walks to within 2 units of the main character
  // (GUMID 0 of the list of characters): "" when ordered, else why not;
  // none without actors.
  virtual std::optional<std::string> WalkToMainCharacter() { return std::nullopt; }
  // "ActorsINI" + file as a group on a new counted side allied with the
  // player, in a row; the side, -1 when the file cannot be read.
  // The side the group went to (-1 when the file cannot be read) and how many
  // of its actors were placed.
  virtual int LoadActorGroupFile(const char* /*file*/, int* placed) {
    if (placed) *placed = 0;
    return -1;
  }
  // The side with its actors taken out: how many actors went; -1 for no such side.
  virtual int RemoveSide(int /*side*/) { return -1; }
  // The relation between two quest sides (both directions; 0 for one side
  // with itself), relations then recomputed; false without quests.
  virtual bool SetGlobalRelation(int /*a*/, int /*b*/, int /*relation*/) { return false; }
  // A quest event by name; false without quests.
  virtual bool RaiseQuestEvent(const char* /*name*/) { return false; }
  // A behaviour-graph event of the type for the main selected actor, at the
  // point (null: the point under the cursor): the graph's answer code, -1
  // without a selected actor, -2 without behaviour graphs.
  virtual int ThrowGraphEvent(int /*type*/, const float* /*point*/) { return -2; }

  // ---- drawing (back-buffer pixels, 32-bit ARGB) ----
  // The defaults draw through the rendering core's 2D overlay and fonts.
  virtual int ScreenWidth() { return 800; }
  virtual int ScreenHeight() { return 600; }
  // Screen size / 800 x 600 design space.
  virtual float ScaleX() { return float(ScreenWidth()) / 800.0f; }
  virtual float ScaleY() { return float(ScreenHeight()) / 600.0f; }
  // Pixel height and width of a text in one of the eleven fonts (0 without fonts).
  virtual int TextHeight(const char* text, int font);
  virtual int TextWidth(const char* text, int font);
  // A picture drawn scaled to width x height (0: its own size), with black
  // as the transparent colour when asked; -1 when it cannot be loaded.
  virtual int LoadPicture(const char* path, int width, int height, bool blackKey);
  virtual void DrawPicture(int picture, float x, float y);
  virtual void DrawText(const char* text, float x, float y, std::uint32_t argb, int font);

  // ---- keys ----
  // The key (Windows virtual-key number) is held.
  virtual bool KeyDown(int vk);
  // The Windows-1251 character the last key typed, or -1 (as ToAscii).
  virtual int CharacterForKey(int vk);
};

// The host in use (never null; the stand-alone default unless replaced).
ConsoleHost& GetConsoleHost();
// Replaces the host (null restores the default). The caller keeps ownership.
void SetConsoleHost(ConsoleHost* host);
