#include "menus/Menus.h"

#include "game/GameModes.h"
#include "menus/MainMenu.h"
#include "ui/ScreenManager.h"

void RegisterMenuScreens() {
  ScreenManager::RegisterScreen(ScreenId::MainMenu, &CreateMainMenuScreen);
  ScreenManager::RegisterScreen(ScreenId::NewGame, &CreateNewGameMenu);
}
