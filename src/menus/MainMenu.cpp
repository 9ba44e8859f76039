/*
 * Builds the main menu and the new-game menu from two button tables and decides what a click or
 * key does on them. The constructors turn table entries into controls, attach press and release
 * callbacks by index and then add the shared background, which has to come after the buttons so
 * that it lies below them. A typical handler shoots its button, tests whether the button is
 * usable, and then opens the next screen through ScreenManager or calls the application through
 * MenuNeighbours. A handler gets back to its menu through the control's m_Owner. Letter keys and
 * Escape are turned into clicks on the matching button.
 */
#include "menus/MainMenu.h"

#include <string>

#include "audio/VideoScreen.h"
#include "core/LocalStrings.h"
#include "core/Log.h"
#include "menus/HallOfFame.h"
#include "menus/MenuHooks.h"
#include "menus/NewGameStart.h"
#include "menus/SaveFiles.h"
#include "platform/text/Encoding.h"
#include "ui/ControllerLink.h"
#include "ui/DifficultyDialog.h"
#include "ui/MessageBox.h"
#include "ui/ScreenManager.h"

namespace {

// The name is the stem of the picture files as well as the label of the entry. Positions are in
// design units, scaled when the control is made. The key must be a capital letter, because
// ClickKey raises the typed key before comparing.
struct ButtonSpec {
  const char* name;
  float x, y;
  bool disabledPicture;
  int key;  // 0: none
};

// The order must match MainMenuButton: entry i becomes m_Buttons[i] and takes callback i, so
// moving a row alone would give a button another one's action.
const ButtonSpec kMainButtons[kMainMenuButtons] = {
    {"NewGameBtn", 103, 74, true, 'N'},   {"LoadGameBtn", 107, 152, true, 'L'}, {"SaveGameBtn", 104, 233, true, 'S'},
    {"ContinueBtn", 81, 311, true, 'C'},  {"QuitBtn", 150, 382, false, 'Q'},    {"ReplayIntroBtn", 548, 221, true, 0},
    {"HallOfFameBtn", 546, 277, true, 0}, {"CreditsBtn", 557, 333, true, 0},    {"OptionsBtn", 557, 385, false, 0},
};

// Same rule, with NewGameButton as the order. Entries 4 to 7 repeat the names and places of the
// main menu's right-hand buttons.
const ButtonSpec kNewGameButtonSpecs[kNewGameButtons] = {
    {"TutorialBtn", 118, 104, true, 'T'},    {"DemoBtn", 110, 189, true, 'C'},
    {"SkirmishBtn", 90, 275, true, 'M'},     {"BackBtn", 152, 360, false, 'B'},
    {"ReplayIntroBtn", 548, 221, true, 0},   {"HallOfFameBtn", 546, 277, true, 0},
    {"CreditsBtn", 557, 333, true, 0},       {"OptionsBtn", 557, 385, false, 0},
    {"MultiplayerBtn", 100, 432, true, 'N'},
};

// DemoRelease raises this before it opens the game options. Nothing in this file lowers it; other
// code does that through the reference that CustomDifficultyFromNewGame returns.
bool g_customFromNewGame = false;

// Joins folder and name, so "NewGameBtn" yields NewGameBtn.sqb, NewGameBtn_Sel.sqb for hover and
// NewGameBtn_Dis.sqb when the entry has a disabled picture. The owner is set here because
// MakeOwnedControl is static and knows no screen; without it Target would return null and the shot
// would miss the target.
std::unique_ptr<Control> MakeButton(MenuScreenBase* screen, const ButtonSpec& spec, const char* folder) {
  const std::string base = std::string(folder) + spec.name;
  const std::string sel = base + "_Sel.sqb", dis = base + "_Dis.sqb";
  auto c = MenuScreenBase::MakeOwnedControl(spec.x, spec.y, (base + ".sqb").c_str(), sel.c_str(),
                                            spec.disabledPicture ? dis.c_str() : nullptr);
  c->m_Owner = screen;
  return c;
}

// The cast is unchecked, so these handlers may be attached only to controls whose owner is a
// MenuScreenBase or null.
MenuScreenBase* ScreenOf(Control* c) { return static_cast<MenuScreenBase*>(c->m_Owner); }
// The index is not checked and must be 0 to 2. Null is an acceptable answer, since MenuButtonHit
// then marks the button alone.
Control* Target(Control* c, int k) { return ScreenOf(c) ? ScreenOf(c)->m_Targets[k] : nullptr; }
bool Usable(const Control* c) { return !c->m_Greyed && !c->m_Disabled; }

// ---- main menu handlers ----

void NewGameRelease(Control* c) {
  Control::DefaultRelease(c);
  auto* menu = dynamic_cast<MainMenuScreen*>(ScreenOf(c));
  if (!Usable(c)) return;
  Control* cont = menu ? menu->m_Buttons[mmContinue] : nullptr;
  // The question is put only when Continue is usable, meaning there is a game to lose. It comes
  // before any reset, so an answer other than yes leaves that game untouched.
  if (cont && Usable(cont) && MessageBoxWindow::Show(GetLocalString(89), mbYes | mbNo) != mbYes) return;
  MenuHooks& h = MenuNeighbours();
  h.ResetWorld();
  h.UnloadLevel();
  // The kind of game stays None until a button of the new-game menu picks one.
  SetGameType(GameKind::None);
  ScreenManager::Open(ScreenId::NewGame);
}

void ShootLeftPress(Control* c) {
  Control::DefaultPress(c);
  MenuButtonHit(c, Target(c, 0), 0);
}

void LoadGamePress(Control* c) {
  ShootLeftPress(c);
  if (Usable(c)) ScreenManager::Open(ScreenId::Load);
}

void SaveGamePress(Control* c) {
  ShootLeftPress(c);
  // The game is asked for again at the press, because m_Greyed holds the answer from when the menu
  // was built.
  if (Usable(c) && MenuNeighbours().IsGameInProgress()) ScreenManager::Open(ScreenId::Save);
}

void ContinuePress(Control* c) {
  ShootLeftPress(c);
  if (!Usable(c)) return;
  // A player who is out of a running match gets the timed message instead of the HUD, and this
  // path returns before the screen stack is popped.
  if (GameType() == GameKind::Multiplayer && MenuNeighbours().IsLocalPlayerOutOfMatch()) {
    ScreenManager::Open(ScreenId::TimedMessage);
    return;
  }
  ScreenManager::Open(ScreenId::MainHud);
  gScreenStack.Pop();
}

void QuitPress(Control* c) {
  ShootLeftPress(c);
  MenuNeighbours().ConfirmQuit();
}

// Serves both menus. The shot falls on release because the press callback is the default one. On
// the new-game menu the button is greyed, so the handler ends after the shot.
void ReplayIntroRelease(Control* c) {
  Control::DefaultRelease(c);
  MenuButtonHit(c, Target(c, 1), 1);
  if (!Usable(c)) return;
  // The main menu is handed to ShowVideo as the screen to go with the video; when ShowVideo
  // reports failure it is opened directly, so the player still lands there.
  if (!ShowVideo("Media\\Video\\promo.bik", "", ScreenId::MainMenu)) ScreenManager::Open(ScreenId::MainMenu);
}

void HallOfFamePress(Control* c) {
  Control::DefaultPress(c);
  MenuButtonHit(c, Target(c, 1), 1);
  if (Usable(c)) ScreenManager::Open(ScreenId::HallOfFame);
}

void CreditsPress(Control* c) {
  Control::DefaultPress(c);
  MenuButtonHit(c, Target(c, 1), 1);
  if (Usable(c)) ScreenManager::Open(ScreenId::Credits);
}

void OptionsPress(Control* c) {
  Control::DefaultPress(c);
  MenuButtonHit(c, Target(c, 1), 0);
  ScreenManager::Open(ScreenId::OptionsSystem);
}

// ---- new-game menu handlers ----

void ShootLeftRelease(Control* c) {
  Control::DefaultRelease(c);
  MenuButtonHit(c, Target(c, 0), 0);
}

// The game type is set before StartNewGame, so it is already Tutorial when the hook runs.
void TutorialRelease(Control* c) {
  ShootLeftRelease(c);
  if (!Usable(c)) return;
  SetGameType(GameKind::Tutorial);
  MenuNeighbours().StartNewGame();
}

void DemoRelease(Control* c) {
  MenuButtonHit(c, Target(c, 0), 0);
  const int answer = OpenDifficultyDialog();
  // The box's loop may have drawn frames; the button lets go now.
  Control::DefaultRelease(c);
  // The answer is a set of bits and cancelling is tested first, so it wins even if the custom bit
  // is set too.
  if (answer & ddCancelled) return;
  if (answer & ddCustomChosen) {
    g_customFromNewGame = true;
    ScreenManager::Open(ScreenId::OptionsGame);
    return;
  }
  if (!Usable(c)) return;
  SetGameType(GameKind::Campaign);
  ScreenManager::Open(ScreenId::CharSelect);
  ClearChosenCharacter();
  // The selection screen is replaced at once by the intro: the quick start,
  // with no specialisation and the hero's file as it stands.
  QuickStart();
}

void BackRelease(Control* c) {
  ShootLeftRelease(c);
  if (Usable(c)) ScreenManager::Open(ScreenId::MainMenu);
}

// Network games: the multiplayer menu.
void MultiplayerRelease(Control* c) {
  ShootLeftRelease(c);
  if (Usable(c)) ScreenManager::Open(ScreenId::MultiplayerMenu);
}

// Returns true when a button took the key. A typed 'n' (110) becomes 'N' (78) and clicks the first
// entry with that key. The range test keeps codes outside ASCII from being cut down to a char and
// matching by accident, and entries with key 0 are skipped.
bool ClickKey(Control* const* buttons, const ButtonSpec* specs, int count, int key) {
  if (key >= 0 && key < 128) key = plat::text::AsciiUpper(char(key));
  for (int i = 0; i < count; ++i)
    if (specs[i].key && specs[i].key == key && buttons[i]) {
      UiController().ClickWidget(buttons[i]);
      return true;
    }
  return false;
}

}  // namespace

bool& CustomDifficultyFromNewGame() { return g_customFromNewGame; }

// Depends on nothing but its argument. With a tutorial running and a save on disk, Continue and
// Load stay usable while Save is greyed, because the tutorial and multiplayer rule overrides the
// game in progress.
MainMenuLook MainMenuGreying(const MainMenuFacts& f) {
  MainMenuLook look;
  look.continueGreyed = look.saveGreyed = !f.gameInProgress;
  look.loadGreyed = !f.anySave;
  if (f.gameType == GameKind::Multiplayer || f.gameType == GameKind::Tutorial) look.saveGreyed = true;
  look.hallOfFameDisabled = !f.hallOfFameEntries;
  return look;
}

MainMenuFacts CurrentMainMenuFacts() {
  MainMenuFacts f;
  f.gameInProgress = MenuNeighbours().IsGameInProgress();
  // The second folder is listed only when the first has nothing.
  f.anySave = !ListSaveFiles(1, "Saves\\", false).empty() || !ListSaveFiles(1, "Saves\\GamePlay\\", false).empty();
  f.gameType = GameType();
  f.hallOfFameEntries = HallOfFameHasEntries();
  return f;
}

MainMenuScreen::MainMenuScreen() : MenuScreenBase(ScreenId::MainMenu) {
  // Indexed by MainMenuButton. New Game shoots on press and acts on release, while Replay Intro
  // does both on release, so each click fires one shot.
  static const ControlCallback kPress[kMainMenuButtons] = {ShootLeftPress,  LoadGamePress, SaveGamePress,
                                                           ContinuePress,   QuitPress,     Control::DefaultPress,
                                                           HallOfFamePress, CreditsPress,  OptionsPress};
  for (int i = 0; i < kMainMenuButtons; ++i) {
    Control* b = AddBelow(MakeButton(this, kMainButtons[i], "Menu\\NewMainMenu\\"));
    b->m_OnPress = kPress[i];
    m_Buttons[i] = b;
  }
  m_Buttons[mmNewGame]->m_OnRelease = NewGameRelease;
  m_Buttons[mmReplayIntro]->m_OnRelease = ReplayIntroRelease;
  CreateBackground();

  // The greying is worked out once, here; a later change of the facts shows when the menu is built
  // again.
  const MainMenuLook look = MainMenuGreying(CurrentMainMenuFacts());
  m_Buttons[mmContinue]->m_Greyed = look.continueGreyed;
  m_Buttons[mmSaveGame]->m_Greyed = look.saveGreyed;
  m_Buttons[mmLoadGame]->m_Greyed = look.loadGreyed;
  m_Buttons[mmHallOfFame]->m_Disabled = look.hallOfFameDisabled;
  MenuNeighbours().ResetEndOfGame();
}

// Escape goes back to the running game when there is one and otherwise acts as Quit.
bool MainMenuScreen::OnKey(InputCode code) {
  const int key = VirtualKey(code);
  if (key == 27) {
    Control* cont = m_Buttons[mmContinue];
    UiController().ClickWidget(Usable(cont) ? cont : m_Buttons[mmQuit]);
    return true;
  }
  return ClickKey(m_Buttons, kMainButtons, kMainMenuButtons, key);
}

void MainMenuScreen::Draw(float dt) {
  MenuScreenBase::Draw(dt);
  // The hover pictures follow the mouse every frame.
  if (!m_Hidden && ScreenManager::Current() == this) {
    ControllerLink& c = UiController();
    HitTest(c.CursorX(), c.CursorY(), true, true);
  }
}

NewGameMenu::NewGameMenu() : MenuScreenBase(ScreenId::NewGame) {
  static const ControlCallback kRelease[kNewGameButtons] = {TutorialRelease,         DemoRelease,
                                                            ShootLeftRelease,        BackRelease,
                                                            ReplayIntroRelease,      Control::DefaultRelease,
                                                            Control::DefaultRelease, Control::DefaultRelease,
                                                            MultiplayerRelease};
  // For a given button the shot is in either its press or its release callback; putting it in both
  // would burn two holes per click.
  static const ControlCallback kPress[kNewGameButtons] = {
      Control::DefaultPress, Control::DefaultPress, Control::DefaultPress, Control::DefaultPress, Control::DefaultPress,
      HallOfFamePress,       CreditsPress,          OptionsPress,          Control::DefaultPress};
  for (int i = 0; i < kNewGameButtons; ++i) {
    // The first four buttons and Multiplayer have pictures in this menu's own folder; the rest
    // borrow the main menu's.
    const bool own = i < 4 || i == ngMultiplayer;
    Control* b = AddBelow(MakeButton(this, kNewGameButtonSpecs[i], own ? "Menu\\NewGame\\" : "Menu\\NewMainMenu\\"));
    b->m_OnPress = kPress[i];
    b->m_OnRelease = kRelease[i];
    m_Buttons[i] = b;
  }
  // Greyed here, and their handlers honour it.
  m_Buttons[ngReplayIntro]->m_Greyed = 1;
  m_Buttons[ngHallOfFame]->m_Greyed = 1;
  CreateBackground();
}

bool NewGameMenu::OnKey(InputCode code) {
  const int key = VirtualKey(code);
  if (key == 27) {
    UiController().ClickWidget(m_Buttons[ngBack]);
    return true;
  }
  return ClickKey(m_Buttons, kNewGameButtonSpecs, kNewGameButtons, key);
}

std::unique_ptr<Window> CreateMainMenuScreen() { return std::make_unique<MainMenuScreen>(); }
std::unique_ptr<Window> CreateNewGameMenu() { return std::make_unique<NewGameMenu>(); }
