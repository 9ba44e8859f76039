#include "app/GameState.h"

#include "app/Hooks.h"
#include "audio/MusicManager.h"
#include "audio/SoundManager.h"

int GameState = gsMenus;
int HUDState = 6;
int GameType = gtNone;
int LastGameScreen = 0;
int LastGameMode = gsTactical;

int FrameModeOfScreen(int screen) {
  switch (screen) {
    case 0:
    case 1:
    case 2:
    case 5:
    case 15:
    case 20:
    case 24:
    case 26:
      return gsTactical;
    case 3:
    case 4:
      return gsStrategic;
    default:
      return gsMenus;
  }
}

void SetGameState(int screen, int frameMode) {
  if (frameMode != gsMenus) {
    LastGameScreen = screen;
    LastGameMode = frameMode;
  } else if (GameState != gsMenus) {
    LastGameScreen = HUDState;
    LastGameMode = GameState;
  }
  bool changed = frameMode != GameState;
  HUDState = screen;
  GameState = frameMode;
  if (changed && gMusicManager) gMusicManager->PostEvent(3);
  if (gSoundManager) gSoundManager->OnScreenChange();
}
