/*
 * Ties each front-end screen id to the function that creates its screen. RegisterMenuScreens
 * passes function addresses to ScreenManager and calls none of them itself, so it has to run
 * before the first ScreenManager::Open of one of these ids.
 */
#include "menus/Menus.h"

#include "game/GameModes.h"
#include "menus/CharCreateScreen.h"
#include "menus/CharSelectScreen.h"
#include "menus/EndScreens.h"
#include "menus/HireScreen.h"
#include "menus/MainMenu.h"
#include "menus/MultiplayerScreens.h"
#include "menus/OptionsPages.h"
#include "menus/SaveScreens.h"
#include "ui/ScreenManager.h"

void RegisterMenuScreens() {
  ScreenManager::RegisterScreen(ScreenId::MainMenu, &CreateMainMenuScreen);
  ScreenManager::RegisterScreen(ScreenId::NewGame, &CreateNewGameMenu);
  ScreenManager::RegisterScreen(ScreenId::Load, &CreateLoadScreen);
  ScreenManager::RegisterScreen(ScreenId::Save, &CreateSaveScreen);
  ScreenManager::RegisterScreen(ScreenId::OptionsSystem, &CreateOptionsSystemPage);
  ScreenManager::RegisterScreen(ScreenId::OptionsEvents, &CreateOptionsEventsPage);
  ScreenManager::RegisterScreen(ScreenId::OptionsGame, &CreateOptionsGamePage);
  ScreenManager::RegisterScreen(ScreenId::OptionsControls, &CreateOptionsControlsPage);
  ScreenManager::RegisterScreen(ScreenId::Credits, &CreateCreditsScreen);
  ScreenManager::RegisterScreen(ScreenId::Outro, &CreateOutroScreen);
  ScreenManager::RegisterScreen(ScreenId::HallOfFame, &CreateHallOfFameScreen);
  ScreenManager::RegisterScreen(ScreenId::CharSelect, &CreateCharSelectScreen);
  ScreenManager::RegisterScreen(ScreenId::CharCreate, &CreateCharCreateScreen);
  ScreenManager::RegisterScreen(ScreenId::Hire, &CreateHireScreen);
  // The multiplayer screens are registered by a function of their own. Ids such as FindGame,
  // NetSetup and Lobby are therefore not in the list above and depend on this call.
  RegisterMultiplayerScreens();
}
