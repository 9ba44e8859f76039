// Screen 6, the main menu, and screen 7, the new-game menu: buttons nailed to
// two shooting targets. A press shoots the button (a hole, the shot, a kick
// of the cursor); greyed buttons are still shot but do nothing else.
#pragma once
#include <memory>
#include "game/GameModes.h"
#include "menus/MenuScreenBase.h"

enum MainMenuButton : int {
  mmNewGame,
  mmLoadGame,
  mmSaveGame,
  mmContinue,
  mmQuit,
  mmReplayIntro,
  mmHallOfFame,
  mmCredits,
  mmOptions,
  kMainMenuButtons
};

// What the main menu's greying depends on, and what it greys.
struct MainMenuFacts {
  bool gameInProgress = false;
  bool anySave = false;  // a description file in "Saves\" or "Saves\GamePlay\"
  GameKind gameType = GameKind::None;
  bool hallOfFameEntries = false;
};
struct MainMenuLook {
  bool continueGreyed = false, saveGreyed = false, loadGreyed = false;
  bool hallOfFameDisabled = false;
};
MainMenuLook MainMenuGreying(const MainMenuFacts& facts);
// The facts of the running program.
MainMenuFacts CurrentMainMenuFacts();

class MainMenuScreen : public MenuScreenBase {
 public:
  MainMenuScreen();
  bool OnKey(InputCode code) override;
  void Draw(float dt) override;

  Control* m_Buttons[kMainMenuButtons] = {};
};

enum NewGameButton : int {
  ngTutorial,
  ngDemo,
  ngSkirmish,
  ngBack,
  ngReplayIntro,
  ngHallOfFame,
  ngCredits,
  ngOptions,
  ngMultiplayer,
  kNewGameButtons
};

class NewGameMenu : public MenuScreenBase {
 public:
  NewGameMenu();
  bool OnKey(InputCode code) override;

  Control* m_Buttons[kNewGameButtons] = {};
};

// Set by the Demo button's custom-difficulty choice; the Game options page
// reads it, and the campaign's start clears it.
bool& CustomDifficultyFromNewGame();

std::unique_ptr<Window> CreateMainMenuScreen();
std::unique_ptr<Window> CreateNewGameMenu();
