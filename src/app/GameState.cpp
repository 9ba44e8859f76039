/*
 * Switches the screen and frame mode together, then notifies music and sound once the new values
 * stand.
 */
#include "app/GameState.h"

#include "app/Hooks.h"
#include "audio/MusicManager.h"
#include "audio/SoundManager.h"
#include "game/GameModes.h"

FrameMode GameState = FrameMode::Menus;
ScreenId HUDState = ScreenId::MainMenu;
ScreenId LastGameScreen = ScreenId::MainHud;
FrameMode LastGameMode = FrameMode::Tactical;

void SetGameState(ScreenId screen, FrameMode frameMode) {
  if (frameMode != FrameMode::Menus) {
    LastGameScreen = screen;
    LastGameMode = frameMode;
  } else if (GameState != FrameMode::Menus) {
    // Must run before the globals are overwritten; going from menu to menu takes neither branch,
    // so the remembered pair survives.
    LastGameScreen = HUDState;
    LastGameMode = GameState;
  }
  // Taken before GameState is assigned, since afterwards the two would always match.
  bool changed = frameMode != GameState;
  HUDState = screen;
  GameState = frameMode;
  if (changed && gMusicManager) gMusicManager->PostEvent(3);
  if (gSoundManager) gSoundManager->OnScreenChange();
}
