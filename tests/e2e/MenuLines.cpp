// The front end as "./run" shows it (no --level): the game starts on the main
// menu, and each line drives it with the mouse and keys as a player does.
// The lines run in order on one game.
#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <SDL.h>

#include "E2eGame.h"
#include "E2eInput.h"
#include "Monster/actions/Shots.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "app/AppUiHooks.h"
#include "app/GameApplication.h"
#include "app/LaterCommands.h"
#include "audio/ActorSounds.h"
#include "audio/SoundManager.h"
#include "core/LocalStrings.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/Options.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "game/GameModes.h"
#include "menus/CharCreateScreen.h"
#include "menus/CharSelectScreen.h"
#include "menus/EndScreens.h"
#include "menus/MainMenu.h"
#include "menus/NewGameStart.h"
#include "menus/OptionsPages.h"
#include "menus/Questionnaire.h"
#include "menus/SaveScreens.h"
#include "platform/d3d/Device.h"
#include "platform/fs/FileSystem.h"
#include "platform/text/Encoding.h"
#include "platform/window/Messages.h"
#include "quest/KeyPlaces.h"
#include "quest/QuestState.h"
#include "render/RenderContext.h"
#include "render/ScreenScale.h"
#include "rules/Cheats.h"
#include "rules/GameComplexity.h"
#include "strategic/StrategicWorld.h"
#include "tactical/camera/AutoCamera.h"
#include "tactical/hud/NameLabels.h"
#include "ui/Control.h"
#include "ui/EditBox.h"
#include "ui/MessageBox.h"
#include "ui/ScreenManager.h"
#include "ui/Scroller.h"
#include "ui/TextList.h"
#include "ui/UiHooks.h"
#include "ui/UiRender.h"
#include "world/World.h"

namespace {

using namespace e2e;

MainMenuScreen* Menu() { return dynamic_cast<MainMenuScreen*>(ScreenManager::Current()); }

void ClickMenuControl(Game& g, const Control* c) {
  ASSERT_NE(c, nullptr);
  Click(g, c->m_X + c->m_Width / 2, c->m_Y + c->m_Height / 2);
}

// The alpha of the picture drawn under a screen point, read from its texture.
int AlphaUnder(Control* c, int x, int y) {
  PictureInfo info;
  UiRenderer& r = UiRender();
  if (!c->m_Normal || !r.Info(c->m_Normal, &info)) return -1;
  float tx = float(x - c->m_X) / info.scaleX, ty = float(y - c->m_Y) / info.scaleY;
  if (info.subPicture) tx += info.originX, ty += info.originY;
  TexelFormat f;
  std::uint32_t v = 0;
  if (!r.ReadTexel(c->m_Normal, int(tx), int(ty), &f, &v)) return -1;
  return f == TexelFormat::kA8R8G8B8 ? int(v >> 24) : f == TexelFormat::kA4R4G4B4 ? int((v >> 12) & 15) : -1;
}

void StartsOnTheMainMenu(Game& g) {
  g.Frames(2);
  EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::MainMenu);
  MainMenuScreen* m = Menu();
  ASSERT_NE(m, nullptr) << "screen 6 is still the placeholder";
  // No game yet: Continue and Save are greyed, Quit is not.
  EXPECT_TRUE(m->m_Buttons[mmContinue]->m_Greyed);
  EXPECT_TRUE(m->m_Buttons[mmSaveGame]->m_Greyed);
  EXPECT_FALSE(m->m_Buttons[mmQuit]->m_Greyed);
  EXPECT_NE(m->m_Cursor, nullptr);
  EXPECT_EQ(UiController().CursorPicture(nullptr, nullptr), m->m_Cursor);
}

void ATargetShotLeavesAHole(Game& g) {
  MainMenuScreen* m = Menu();
  ASSERT_NE(m, nullptr);
  Control* t = m->m_Targets[2];
  const int x = t->m_X + t->m_Width / 2, y = t->m_Y + int(float(t->m_Height) * 0.35f);
  const int before = AlphaUnder(t, x, y);
  ASSERT_GT(before, 0) << "the target is not opaque where it is shot";
  Click(g, x, y);
  EXPECT_EQ(AlphaUnder(t, x, y), 0) << "no hole where the target was shot";
  EXPECT_GE(WavesRead("Sounds\\GUI\\5,7.wav"), 1) << "no shot was heard";
}

void GreyedContinueIsInert(Game& g) {
  MainMenuScreen* m = Menu();
  ASSERT_NE(m, nullptr);
  Control* cont = m->m_Buttons[mmContinue];
  const int x = cont->m_X + cont->m_Width / 2, y = cont->m_Y + cont->m_Height / 2;
  ClickMenuControl(g, cont);
  EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::MainMenu);
  // The press still shot the plate.
  EXPECT_EQ(AlphaUnder(cont, x, y), 0);
}

// The hero of the running game: the character of "ActorsINI\main.ini".
ZMonster* Hero() {
  ZMonster* hero = MainSelected();
  return hero && plat::text::AsciiUpper(hero->m_Identity.ININame) == "MAIN" ? hero : nullptr;
}

// On the new-game screen: the Demo button, Medium, the intro videos, then
// the campaign in its first sector with the hero.
void PlayTheDemoFromTheNewGameScreen(Game& g) {
  ASSERT_EQ(ScreenManager::OpenScreen(), ScreenId::NewGame);
  auto* ng = dynamic_cast<NewGameMenu*>(ScreenManager::Current());
  ASSERT_NE(ng, nullptr);
  // The Demo button asks for the difficulty; Enter takes Medium.
  const Control* demo = ng->m_Buttons[ngDemo];
  const int x = demo->m_X + demo->m_Width / 2, y = demo->m_Y + demo->m_Height / 2;
  MoveMouse(x, y);
  g.Frames(2);
  Button(x, y, true);
  g.Frames(1);
  Button(x, y, false);
  Key(SDL_SCANCODE_RETURN, SDLK_RETURN);
  g.Frames(2);
  EXPECT_EQ(GameType(), GameKind::Campaign);
  EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::Video) << "the intro does not play";
  // Two videos of two seconds, then the new game.
  g.Seconds(6);
  ASSERT_NE(CurrentWorld(), nullptr) << "the new game entered no level";
  const SectorInfo* sector = CurrentSectorInfo();
  ASSERT_NE(sector, nullptr);
  EXPECT_EQ(plat::text::AsciiUpper(sector->Pack), "STARTSECTOR");
  EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::MainHud);
  ASSERT_NE(Hero(), nullptr) << "the hero of main.ini leads";
  EXPECT_TRUE(g.App().IsGameInProgress());
}

void NewGameDemoStartsTheCampaign(Game& g) {
  MainMenuScreen* m = Menu();
  ASSERT_NE(m, nullptr);
  ClickMenuControl(g, m->m_Buttons[mmNewGame]);
  PlayTheDemoFromTheNewGameScreen(g);
}

void EscapeOpensTheMenuAndContinueReturns(Game& g) {
  Key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
  g.Frames(2);
  ASSERT_EQ(ScreenManager::OpenScreen(), ScreenId::MainMenu);
  MainMenuScreen* m = Menu();
  ASSERT_NE(m, nullptr);
  EXPECT_FALSE(m->m_Buttons[mmContinue]->m_Greyed);
  EXPECT_FALSE(m->m_Buttons[mmSaveGame]->m_Greyed);
  ClickMenuControl(g, m->m_Buttons[mmContinue]);
  EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::MainHud);
  EXPECT_NE(CurrentWorld(), nullptr);
}

// The actors alive, by name (one a line).
std::vector<std::string> LiveActorNames() {
  std::vector<std::string> names;
  for (int i = 0; ZMonster* a = LiveActor(i); ++i) names.push_back(a->Name ? a->Name : "?");
  std::sort(names.begin(), names.end());
  return names;
}

// A game played a while leaves its marks: a cheat, a console line waiting
// for later, the grace kills changed, a walk that ends on the right foot.
// Back on the main menu, New Game (confirmed) starts a game that meets none
// of them: the world is reset as on a fresh start.
void ANewGameAfterAGameStartsClean(Game& g) {
  ZMonster* hero = Hero();
  ASSERT_NE(hero, nullptr);
  const std::string heroName = hero->Name;
  const std::vector<std::string> cast = LiveActorNames();
  ASSERT_FALSE(cast.empty());
  g.Say("dev_after 30 dev_time 12 00");
  EXPECT_TRUE(Has(g.Say("dev_after list"), "1 line wait"));
  EXPECT_TRUE(Has(g.Say("dev_grace 3"), "3 kills left"));
  EXPECT_TRUE(Cheats().used) << "a cheat command did not mark the game";
  const Vec3 to = hero->m_Position + Vec3(3, 0, 0);
  g.Say("dev_move \"" + heroName + "\" " + PointWords(to) + " walk");
  for (int i = 0; i < 240 && !NextFootstepIsRight(); ++i) {
    Unpause(g);
    g.Frames(1);
  }
  ASSERT_TRUE(NextFootstepIsRight()) << "the hero never stepped with his left foot";
  const int lastGameActors = NextGUMID;
  const std::size_t places = KeyPlaces().size();

  Key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
  g.Frames(2);
  MainMenuScreen* m = Menu();
  ASSERT_NE(m, nullptr);
  ASSERT_FALSE(m->m_Buttons[mmContinue]->m_Greyed);
  // New Game asks whether the running game may go; Enter answers Yes.
  const Control* ng = m->m_Buttons[mmNewGame];
  const int x = ng->m_X + ng->m_Width / 2, y = ng->m_Y + ng->m_Height / 2;
  MoveMouse(x, y);
  g.Frames(2);
  Button(x, y, true);
  g.Frames(1);
  Button(x, y, false);
  Key(SDL_SCANCODE_RETURN, SDLK_RETURN);
  g.Frames(2);
  EXPECT_FALSE(g.App().IsGameInProgress());
  EXPECT_EQ(LiveActorCount(), 0) << "the last game's actors outlived it";
  PlayTheDemoFromTheNewGameScreen(g);

  EXPECT_FALSE(Cheats().used) << "the cheat of the last game marks the new one";
  // The new campaign's own count of easier first kills (Medium: one), not the last game's.
  EXPECT_EQ(GraceKillsLeft, GameComplexity == 0 ? 3 : GameComplexity == 2 ? 0 : 1);
  EXPECT_FALSE(NextFootstepIsRight()) << "the first step of the new game is not a left one";
  // (Asked directly: a console dev command would mark the new game cheated.)
  EXPECT_EQ(GameLaterCommands().Waiting(), 0u) << "a waiting line of the last game";
  // The same cast, once each, numbered from 0 again: the hero is GUMID 0.
  const std::vector<std::string> now = LiveActorNames();
  EXPECT_EQ(now, cast) << "the first sector's cast changed";
  EXPECT_EQ(std::adjacent_find(now.begin(), now.end()), now.end()) << "an actor is there twice";
  EXPECT_EQ(NextGUMID, lastGameActors);
  ZMonster* first = FindActorByGUMID(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, Hero());
  EXPECT_EQ(first->Name, heroName);
  EXPECT_STREQ(NameLabels::LabelText(*first), first->Name);
  EXPECT_EQ(g.App().m_SetupState, 2);
  // The key places went with the last game and were read again for this one.
  EXPECT_EQ(KeyPlaces().size(), places);
}

void OptionsGammaPreviewAndCloseRestores(Game& g) {
  Key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
  g.Frames(2);
  ASSERT_EQ(ScreenManager::OpenScreen(), ScreenId::MainMenu);
  ClickMenuControl(g, Menu()->m_Buttons[mmOptions]);
  ASSERT_EQ(ScreenManager::OpenScreen(), ScreenId::OptionsSystem);
  auto* page = dynamic_cast<OptionsSystemPage*>(ScreenManager::Current());
  ASSERT_NE(page, nullptr);
  const int before = gConfig.GammaValue;
  const int moved = before > 128 ? 20 : 230;
  // The slider as a drag leaves it: the page reads it back and the menu
  // frame sets the ramp.
  page->m_Sliders[3]->m_Pos = float(moved);
  g.Frames(3);
  EXPECT_EQ(gConfig.GammaValue, moved);
  EXPECT_FALSE(GammaChanged()) << "the menu frame did not set the ramp";
  plat::d3d::D3DGAMMARAMP ramp{};
  gRender.device->GetGammaRamp(&ramp);
  std::uint16_t expected[256];
  MakeGammaRamp(moved, expected);
  EXPECT_EQ(ramp.red[128], expected[128]);
  EXPECT_EQ(ramp.blue[200], expected[200]);
  ClickMenuControl(g, page->m_Close);
  EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::MainMenu);
  EXPECT_EQ(gConfig.GammaValue, before) << "Close did not restore the snapshot";
}

void OptionsApplyWritesTheFiles(Game& g) {
  ClickMenuControl(g, Menu()->m_Buttons[mmOptions]);
  auto* page = dynamic_cast<OptionsSystemPage*>(ScreenManager::Current());
  ASSERT_NE(page, nullptr);
  page->m_Sliders[3]->m_Pos = 77;
  g.Frames(2);
  ClickMenuControl(g, page->m_Apply);
  ClickMenuControl(g, page->m_Close);
  EXPECT_EQ(gConfig.GammaValue, 77) << "Close after Apply keeps the applied value";
  Config read;
  ASSERT_TRUE(read.Load("Config.sqc"));
  EXPECT_EQ(read.GammaValue, 77);
  // The Events page: a toggle acts at once, Apply writes "AutoCamera.cfg".
  ClickMenuControl(g, Menu()->m_Buttons[mmOptions]);
  ClickMenuControl(g, dynamic_cast<OptionsPage*>(ScreenManager::Current())->m_Tabs[2]);
  auto* events = dynamic_cast<OptionsEventsPage*>(ScreenManager::Current());
  ASSERT_NE(events, nullptr);
  const int wounded = TheAutoCameraFlags()[3];
  ClickMenuControl(g, events->m_Toggles[2][2]);  // Wounded: Pause
  EXPECT_EQ(TheAutoCameraFlags()[3], wounded ^ cfPause);
  ClickMenuControl(g, events->m_Ok);
  EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::MainMenu);
  int fromFile[13] = {};
  AutoCamera reader(fromFile);
  ASSERT_TRUE(reader.Load("AutoCamera.cfg"));
  EXPECT_EQ(reader.Flags(3), wounded ^ cfPause);
  // Put it back for the lines that follow.
  TheAutoCameraFlags()[3] = wounded;
  WriteAutoCameraFile("AutoCamera.cfg", TheAutoCameraFlags());
  // The Game page's difficulty is inert while a game runs.
  ClickMenuControl(g, Menu()->m_Buttons[mmOptions]);
  ClickMenuControl(g, dynamic_cast<OptionsPage*>(ScreenManager::Current())->m_Tabs[1]);
  auto* game = dynamic_cast<OptionsGamePage*>(ScreenManager::Current());
  ASSERT_NE(game, nullptr);
  const int level = GameComplexity;
  ClickMenuControl(g, game->m_Levels[level == gcHard ? gcEasy : gcHard]);
  EXPECT_EQ(GameComplexity, level);
  ClickMenuControl(g, game->m_Close);
  ClickMenuControl(g, Menu()->m_Buttons[mmContinue]);
  EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::MainHud);
}

void F5SavesThroughTheSaveScreen(Game& g) {
  ASSERT_EQ(ScreenManager::OpenScreen(), ScreenId::MainHud);
  Key(SDL_SCANCODE_F5, SDLK_F5);
  g.Frames(2);
  ASSERT_EQ(ScreenManager::OpenScreen(), ScreenId::Save);
  auto* s = dynamic_cast<SaveScreen*>(ScreenManager::Current());
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(s->m_Editing);
  ASSERT_NE(s->m_Edit, nullptr);
  // The proposal is the display name of the level's sector, numbered.
  const SectorInfo* sector = TheStrategicWorld() ? TheStrategicWorld()->Sector(CurrentSector()) : nullptr;
  ASSERT_NE(sector, nullptr) << "the first sector's level stands in no sector";
  EXPECT_EQ(std::string(s->m_Edit->Text()), sector->RealName + "_0");
  EXPECT_NE(sector->RealName, GetLocalString(933));
  // A letter first replaces the proposal; a slash is refused as typed.
  TypeKey(SDL_SCANCODE_B, SDLK_b, "b");
  TypeKey(SDL_SCANCODE_SLASH, SDLK_SLASH, "/");
  TypeKey(SDL_SCANCODE_X, SDLK_x, "x");
  g.Frames(2);
  const std::string typed = s->m_Edit->Text();
  EXPECT_EQ(typed.size(), 2u) << typed;
  EXPECT_EQ(typed.find('/'), std::string::npos);
  Key(SDL_SCANCODE_RETURN, SDLK_RETURN);
  g.Frames(2);
  EXPECT_FALSE(AnsweredDefault("SaveGame")) << "the saves answer for themselves";
  EXPECT_TRUE(plat::fs::IsFile("Saves\\" + typed + ".sav")) << "the save was not written";
  EXPECT_TRUE(plat::fs::IsFile("Saves\\" + typed + ".dsc"));
  EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::MainHud);
}

void F6ListsTheSavesWithThumbnails(Game& g) {
  // A description as the save code writes it, and its thumbnail.
  plat::fs::MakeFolder("Saves\\Shots");
  {
    TextWriter w("Saves\\Menu_0.dsc", true);
    w.WriteKey("Save");
    w.WriteQuoted("Menu_0");
    w.WriteKey("Time");
    w.WriteQuoted("1 day 12:00");
    w.WriteKey("Money");
    w.WriteInt(100);
    w.WriteKey("Shot");
    w.WriteQuoted("Saves\\Shots\\Menu_0.jpg");
    ASSERT_TRUE(w.Close());
  }
  // The save itself, so that loading it reaches the save code.
  ASSERT_TRUE(plat::fs::WriteAtomic("Saves\\Menu_0.sav", "x", 1));
  std::vector<std::uint8_t> jpeg;
  ASSERT_TRUE(plat::fs::ReadWhole("bmp\\MissingTexture.jpg", jpeg));
  ASSERT_TRUE(plat::fs::WriteAtomic("Saves\\Shots\\Menu_0.jpg", jpeg.data(), jpeg.size()));
  plat::fs::InvalidateCache();
  Key(SDL_SCANCODE_F6, SDLK_F6);
  g.Frames(3);
  ASSERT_EQ(ScreenManager::OpenScreen(), ScreenId::Load);
  auto* l = dynamic_cast<LoadScreen*>(ScreenManager::Current());
  ASSERT_NE(l, nullptr);
  // The save F5 wrote is listed too, older than this one.
  ASSERT_EQ(l->m_Entries.size(), 2u);
  EXPECT_EQ(l->m_Entries[0].name, "Menu_0");
  EXPECT_TRUE(l->m_Entries[0].loadable);
  EXPECT_NE(l->m_Entries[0].thumbnail, nullptr) << "the thumbnail was not shown";
  // F5 kept the game's picture: the save made from the save screen has its thumbnail.
  EXPECT_NE(l->m_Entries[1].shot, "");
  EXPECT_TRUE(plat::fs::IsFile(l->m_Entries[1].shot)) << l->m_Entries[1].shot;
  Key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
  g.Frames(2);
  EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::MainHud);
}

// Escape to the menu, Save Game, a typed name, Enter: the game goes on and
// the save is on the disk with its thumbnail; the load screen lists it
// newest with that picture, and loading it puts back what was saved.
void SaveGameThenLoadItBack(Game& g) {
  ASSERT_EQ(ScreenManager::OpenScreen(), ScreenId::MainHud);
  ZMonster* hero = Hero();
  ASSERT_NE(hero, nullptr);
  const std::string heroName = hero->Name;
  const Vec3 saved = hero->m_Position;
  Key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
  g.Frames(2);
  ASSERT_NE(Menu(), nullptr);
  ClickMenuControl(g, Menu()->m_Buttons[mmSaveGame]);
  ASSERT_EQ(ScreenManager::OpenScreen(), ScreenId::Save);
  auto* s = dynamic_cast<SaveScreen*>(ScreenManager::Current());
  ASSERT_NE(s, nullptr);
  EXPECT_NE(s->m_Entries.back().thumbnail, nullptr) << "the new slot shows no picture of the game";
  for (auto [code, sym, text] : {std::tuple{SDL_SCANCODE_C, SDLK_c, "C"}, std::tuple{SDL_SCANCODE_A, SDLK_a, "a"},
                                 std::tuple{SDL_SCANCODE_M, SDLK_m, "m"}, std::tuple{SDL_SCANCODE_P, SDLK_p, "p"}})
    TypeKey(code, sym, text);
  g.Frames(2);
  ASSERT_EQ(std::string(s->m_Edit->Text()), "Camp");
  Key(SDL_SCANCODE_RETURN, SDLK_RETURN);
  g.Frames(2);
  EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::MainHud);
  for (const char* file : {"Saves\\Camp.sav", "Saves\\Camp.dsc", "Saves\\Shots\\Camp.jpg"})
    EXPECT_TRUE(plat::fs::IsFile(file)) << file;

  PutActorAt(hero, saved + Vec3(4, 0, 0));
  g.Frames(2);
  Key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
  g.Frames(2);
  ASSERT_NE(Menu(), nullptr);
  ClickMenuControl(g, Menu()->m_Buttons[mmLoadGame]);
  ASSERT_EQ(ScreenManager::OpenScreen(), ScreenId::Load);
  auto* l = dynamic_cast<LoadScreen*>(ScreenManager::Current());
  ASSERT_NE(l, nullptr);
  ASSERT_FALSE(l->m_Entries.empty());
  EXPECT_EQ(l->m_Entries[0].name, "Camp");
  EXPECT_NE(l->m_Entries[0].thumbnail, nullptr) << "the save's thumbnail was not shown";
  Key(SDL_SCANCODE_RETURN, SDLK_RETURN);
  g.Frames(4);
  EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::MainHud);
  ZMonster* back = Actor(heroName.c_str());
  ASSERT_NE(back, nullptr) << "the actors after the load: " << Joined(LiveActorNames());
  EXPECT_LT(Vec3Distance(back->m_Position, saved), 0.05f) << "the load did not put the hero back";
}

void LoadFromTheMainMenu(Game& g) {
  ASSERT_EQ(ScreenManager::OpenScreen(), ScreenId::MainMenu);
  MainMenuScreen* m = Menu();
  ASSERT_NE(m, nullptr);
  EXPECT_FALSE(m->m_Buttons[mmLoadGame]->m_Greyed) << "a save is there";
  ClickMenuControl(g, m->m_Buttons[mmLoadGame]);
  ASSERT_EQ(ScreenManager::OpenScreen(), ScreenId::Load);
  auto* l = dynamic_cast<LoadScreen*>(ScreenManager::Current());
  ASSERT_NE(l, nullptr);
  // Down to Menu_0, below the newer Camp.
  for (int i = 0;
       i < 4 && l->m_Selected < int(l->m_Entries.size()) && l->m_Entries[std::size_t(l->m_Selected)].name != "Menu_0";
       ++i) {
    Key(SDL_SCANCODE_DOWN, SDLK_DOWN);
    g.Frames(1);
  }
  ASSERT_EQ(l->m_Entries[std::size_t(l->m_Selected)].name, "Menu_0");
  Key(SDL_SCANCODE_RETURN, SDLK_RETURN);
  g.Frames(3);
  EXPECT_FALSE(AnsweredDefault("LoadGame")) << "the saves answer for themselves";
  // The newest listed save (Menu_0, one byte long) is no save: the load
  // says so and changes nothing.
  EXPECT_NE(g.RunLog().find("Load Saves\\Menu_0.sav: no save"), std::string::npos);
}

void WinShowsOutroHallOfFameAndCredits(Game& g) {
  ASSERT_TRUE(g.App().IsGameInProgress());
  g.Say("win 0");
  g.Frames(2);
  ASSERT_EQ(ScreenManager::OpenScreen(), ScreenId::Outro);
  auto* outro = dynamic_cast<OutroScreen*>(ScreenManager::Current());
  ASSERT_NE(outro, nullptr);
  ASSERT_NE(outro->m_Outro, nullptr) << "outro 0 was not read";
  EXPECT_EQ(outro->m_Outro->size(), 3u);
  EXPECT_EQ(outro->m_Clock->Frame(), 0);
  EXPECT_NE(outro->m_Picture, nullptr);
  // The frames follow their delays (six seconds each).
  g.Seconds(6.5f);
  EXPECT_EQ(outro->m_Clock->Frame(), 1);
  Key(SDL_SCANCODE_SPACE, SDLK_SPACE);
  g.Frames(1);
  EXPECT_EQ(outro->m_Clock->Frame(), 2);
  // Space on the last frame finishes into the hall of fame.
  Key(SDL_SCANCODE_SPACE, SDLK_SPACE);
  g.Frames(2);
  ASSERT_EQ(ScreenManager::OpenScreen(), ScreenId::HallOfFame);
  auto* hof = dynamic_cast<HallOfFameScreen*>(ScreenManager::Current());
  ASSERT_NE(hof, nullptr);
  ASSERT_FALSE(hof->m_Hof.entries.empty()) << "the game was not filed";
  // The hero (GUMID 0) gives the name: the cheat mark of "win" comes after it ran.
  ZMonster* first = FindActorByGUMID(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(hof->m_Hof.entries.front().name, first->Name);
  EXPECT_TRUE(plat::fs::IsFile("Saves\\HallOfFame\\Shot" + std::to_string(hof->m_Hof.entries.front().shot) + ".bmp"));
  // Closing plays the outro video, then the credits.
  Key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
  g.Frames(2);
  EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::Video);
  g.Seconds(3);
  ASSERT_EQ(ScreenManager::OpenScreen(), ScreenId::Credits);
  auto* credits = dynamic_cast<CreditsScreen*>(ScreenManager::Current());
  ASSERT_NE(credits, nullptr);
  EXPECT_EQ(credits->m_Shots.size(), 3u);
  EXPECT_FALSE(credits->m_Data.elements.empty());
  g.Seconds(1);
  EXPECT_LT(credits->m_Scroll, float(UiScreenHeight())) << "the credits do not scroll";
  Key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
  g.Frames(2);
  EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::MainMenu);
  // The game is over: nothing to continue.
  ASSERT_NE(Menu(), nullptr);
  EXPECT_TRUE(Menu()->m_Buttons[mmContinue]->m_Greyed);
  EXPECT_FALSE(Menu()->m_Buttons[mmHallOfFame]->m_Disabled);
}

void OptionsAmbienceSliderIsHeardInTheMenu(Game& g) {
  Key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
  g.Frames(2);
  ASSERT_EQ(ScreenManager::OpenScreen(), ScreenId::MainMenu);
  ClickMenuControl(g, Menu()->m_Buttons[mmOptions]);
  auto* page = dynamic_cast<OptionsSystemPage*>(ScreenManager::Current());
  ASSERT_NE(page, nullptr);
  ASSERT_NE(gSoundManager, nullptr);
  const int before = gSoundManager->PlayingCount(kGroupTactical);
  ClickMenuControl(g, page->m_Sliders[2]);
  EXPECT_EQ(gSoundManager->PlayingCount(kGroupTactical), before + 1) << "the ambience test sound was refused";
  EXPECT_FALSE(gSoundManager->MayPlay(kGroupTactical)) << "the menu left every group let through";
  ClickMenuControl(g, page->m_Close);
  ClickMenuControl(g, Menu()->m_Buttons[mmContinue]);
  EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::MainHud);
}

// The custom difficulty chosen for a new campaign (New Game, Demo, Custom in
// the question) opens the Game page; its OK applies the page, writing
// "Config.sqc" and the difficulty, and then starts that campaign.
void CustomDifficultyOkStartsTheCampaign(Game& g) {
  Key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
  g.Frames(2);
  ASSERT_EQ(ScreenManager::OpenScreen(), ScreenId::MainMenu);
  ClickMenuControl(g, Menu()->m_Buttons[mmOptions]);
  ClickMenuControl(g, dynamic_cast<OptionsPage*>(ScreenManager::Current())->m_Tabs[1]);
  auto* game = dynamic_cast<OptionsGamePage*>(ScreenManager::Current());
  ASSERT_NE(game, nullptr);
  const int level = GameComplexity;
  const int slomo = gConfig.SlomoEnabled;
  // As the question leaves it when Custom was chosen last.
  SetGameComplexity(gcCustom);
  CustomDifficultyFromNewGame() = true;
  ClickMenuControl(g, game->m_Slomo);
  ASSERT_NE(gConfig.SlomoEnabled, slomo);
  ClickMenuControl(g, game->m_Ok);
  EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::Video) << "the campaign's intro does not play";
  Config read;
  ASSERT_TRUE(read.Load("Config.sqc"));
  EXPECT_EQ(read.SlomoEnabled, gConfig.SlomoEnabled) << "OK did not apply the page";
  EXPECT_EQ(LoadGameComplexity(), gcCustom);
  g.Seconds(6);
  EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::MainHud);
  const SectorInfo* sector = CurrentSectorInfo();
  ASSERT_NE(sector, nullptr);
  EXPECT_EQ(plat::text::AsciiUpper(sector->Pack), "STARTSECTOR");
  EXPECT_EQ(GameComplexity, gcCustom);
  EXPECT_FALSE(CustomDifficultyFromNewGame()) << "a later OK would start the campaign again";
  // Put the options back for the lines that follow.
  gConfig.SlomoEnabled = slomo;
  EXPECT_TRUE(gConfig.Save("Config.sqc"));
  SetGameComplexity(level);
  SaveGameComplexity(level);
}

// Where a point of the selection stage shows on the screen: the stage's
// camera looks from (0, 2.5, 5) at (0, 1.5, 0) with a quarter-pi field of
// view on a 2:1 picture that fills the preview's 800 x 400 design units.
void StagePointOnScreen(const Vec3& p, int& x, int& y) {
  Matrix4 view, projection, world = Matrix4::Identity();
  MatrixLookAtLH(view, Vec3(0, 2.5f, 5), Vec3(0, 1.5f, 0), Vec3(0, 1, 0));
  MatrixPerspectiveFovLH(projection, kPi / 4, 2, 0.1f, 400);
  Viewport vp;
  vp.width = int(800 * UiScaleX());
  vp.height = int(400 * UiScaleY());
  Vec3 out;
  Vec3Project(out, p, vp, projection, view, world);
  x = int(out.x), y = int(out.y);
}

// dev_newgame hero: the selection screen. A click on the third soldier
// walks him forward and shows his history, a click beside the soldiers
// changes nothing; "Sam" typed and Enter (Test) start the questionnaire,
// answered by keys (the first answer each time, the first two marks where
// several may be marked); main.ini then holds byte 1 and "Sam" with the
// skills the answers made, and the campaign starts with that hero.
void AHeroThroughTheQuestionnaire(Game& g) {
  std::vector<std::uint8_t> shipped;
  ASSERT_TRUE(plat::fs::ReadWhole("ActorsINI\\main.ini", shipped));
  struct PutBack {
    std::vector<std::uint8_t>& bytes;
    ~PutBack() { plat::fs::WriteAtomic("ActorsINI\\main.ini", bytes.data(), bytes.size()); }
  } putBack{shipped};
  const int listed = LiveActorCount(), nextId = NextGUMID;
  // As on a first run: the questionnaire was never taken.
  gConfig.FastStartEnabled = 0;
  EXPECT_TRUE(Has(g.Say("dev_newgame hero"), "selection screen"));
  g.Frames(8);
  ASSERT_EQ(ScreenManager::OpenScreen(), ScreenId::CharSelect);
  auto* select = dynamic_cast<CharSelectScreen*>(ScreenManager::Current());
  ASSERT_NE(select, nullptr);
  ASSERT_TRUE(select->IsReady()) << "the six soldiers did not load";
  ASSERT_EQ(select->m_Models.size(), 6u);
  EXPECT_EQ(LiveActorCount(), listed) << "the preview's soldiers joined the actor list";
  EXPECT_EQ(NextGUMID, nextId) << "the preview's soldiers used up actor ids";
  EXPECT_TRUE(select->m_Test->m_Disabled) << "Test before a soldier is chosen";
  // A lost device: the preview gives its targets back for the reset and makes them again.
  plat::d3d::Device* device = g.App().GetDevice();
  ASSERT_NE(device, nullptr);
  device->SimulateDeviceLoss(0);
  EXPECT_TRUE(g.App().CheckDevice()) << "the reset was refused";
  ASSERT_TRUE(g.App().m_Running);
  EXPECT_TRUE(select->m_Preview->IsReady()) << "the preview lost its targets for good";
  g.Frames(2);
  ASSERT_EQ(ScreenManager::OpenScreen(), ScreenId::CharSelect);
  // Beside the row: nobody.
  Click(g, int(40 * UiScaleX()), int(40 * UiScaleY()));
  EXPECT_EQ(select->m_Selected, -1) << "a click on the background chose a soldier";
  int x = 0, y = 0;
  StagePointOnScreen(PreviewRowPoint(2) + Vec3(0, 1.1f, 0), x, y);
  Click(g, x, y);
  ASSERT_EQ(select->m_Selected, 2) << "the click at " << x << "," << y << " chose no soldier or another";
  ZMonster* third = select->m_Models[2].get();
  EXPECT_GT(third->QueuedActionCount(), 0) << "the chosen soldier does not walk";
  EXPECT_GT(select->m_History->Count(), 1) << "no history shown";
  // Another soldier may be chosen at once (the third walks back); the third,
  // still walking, may not.
  int x4 = 0, y4 = 0;
  StagePointOnScreen(PreviewRowPoint(4) + Vec3(0, 1.1f, 0), x4, y4);
  Click(g, x4, y4);
  ASSERT_EQ(select->m_Selected, 4);
  Click(g, x, y);
  EXPECT_EQ(select->m_Selected, 4) << "a walking soldier was chosen";
  g.Seconds(4);
  Click(g, x, y);
  ASSERT_EQ(select->m_Selected, 2) << "the third soldier, back in the row, could not be chosen again";
  g.Seconds(4);
  EXPECT_LT(Vec3Length(select->m_Models[4]->m_Position - PreviewRowPoint(4)), 0.3f) << "the fifth did not walk back";
  EXPECT_LT(Vec3Length(third->m_Position - PreviewFrontPoint(2)), 0.3f) << "the soldier did not step forward";
  for (auto [code, sym, text] : {std::tuple{SDL_SCANCODE_S, SDLK_s, "S"}, std::tuple{SDL_SCANCODE_A, SDLK_a, "a"},
                                 std::tuple{SDL_SCANCODE_M, SDLK_m, "m"}})
    TypeKey(code, sym, text);
  g.Frames(2);
  ASSERT_EQ(std::string(select->TypedName()), "Sam");
  EXPECT_FALSE(select->m_Test->m_Disabled) << "Test with a soldier and a name";
  EXPECT_TRUE(select->m_Start->m_Disabled) << "Start before the questionnaire was ever taken";
  Key(SDL_SCANCODE_RETURN, SDLK_RETURN);
  g.Frames(2);
  EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::Video) << "the first intro does not play";
  g.Seconds(3);
  ASSERT_EQ(ScreenManager::OpenScreen(), ScreenId::CharCreate);
  auto* screen = dynamic_cast<CharCreateDialogScreen*>(ScreenManager::Current());
  ASSERT_NE(screen, nullptr);
  EXPECT_NE(screen->m_PhotoPicture, nullptr);
  std::vector<std::vector<int>> given;
  std::set<int> photos;
  for (int asked = 0; asked < 20 && ScreenManager::OpenScreen() == ScreenId::CharCreate; ++asked) {
    ASSERT_EQ(screen, ScreenManager::Current());
    photos.insert(screen->m_Photo);
    EXPECT_TRUE(screen->m_Ok->m_Disabled) << "OK before an answer";
    given.push_back({0});
    if (asked == 0) {
      // The first by the mouse: a click chooses the first answer, a second click on it confirms.
      const TextList& list = *screen->m_AnswerList;
      const int x = list.m_X + 12, y = list.m_Y + list.EntryTop(0) + 4;
      Click(g, x, y);
      EXPECT_FALSE(screen->m_Ok->m_Disabled) << "a click chose no answer";
      ASSERT_EQ(screen->m_Questionnaire.Position(), 0);
      Click(g, x, y);
      EXPECT_EQ(screen->m_Questionnaire.Answered().size(), 1u) << "the second click did not confirm";
      continue;
    }
    if (asked == 1) {
      // A key past the offered answers chooses nothing.
      ASSERT_EQ(screen->m_Questionnaire.AnswersShown().size(), 3u);
      Key(SDL_SCANCODE_4, SDLK_4);
      g.Frames(1);
      EXPECT_TRUE(screen->m_Ok->m_Disabled) << "key 4 chose an answer of three";
    }
    Key(SDL_SCANCODE_1, SDLK_1);
    if (screen->m_Questionnaire.Multi()) {
      Key(SDL_SCANCODE_2, SDLK_2);
      given.back().push_back(1);
    }
    g.Frames(1);
    EXPECT_FALSE(screen->m_Ok->m_Disabled) << "OK after an answer";
    Key(SDL_SCANCODE_RETURN, SDLK_RETURN);
    g.Frames(2);
  }
  // Seven questions on the path of first answers, each beside another photograph.
  EXPECT_EQ(given.size(), 7u);
  EXPECT_EQ(photos.size(), given.size());
  EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::Video) << "the second intro does not play";

  // The hero as the game made him, made again here from the same files.
  const std::vector<PreparedCharacter> prepared = LoadPreparedCharacters();
  ASSERT_GE(prepared.size(), 3u);
  SetCreatedFrom(prepared[2], "Sam");
  ApplyFastStart(-1);
  Questionnaire q;
  ASSERT_TRUE(q.Load());
  q.Start(prepared[2].sex, prepared[2].country, 0);
  for (const auto& lines : given) q.Answer(lines);
  ASSERT_EQ(q.GetState(), Questionnaire::State::Finished);
  EXPECT_EQ(q.SpecialisationResult(), 0);
  SkillSet expected = TheCreatedCharacter().skills;
  ApplyQuestionnaireModifiers(q.Answered(), q.Tables(), expected);
  EXPECT_NE(expected, prepared[2].skills) << "the answers changed no skill";
  TextReader r("ActorsINI\\main.ini", true);
  ASSERT_FALSE(r.Failed());
  ASSERT_TRUE(r.FindKeyword("Name", true));
  EXPECT_EQ(r.ReadQuoted(), "\x01Sam");
  ASSERT_TRUE(r.FindKeyword("SNP", true));
  EXPECT_EQ(r.ReadInt(), expected[14]);
  ASSERT_TRUE(r.FindKeyword("CAM", true));
  EXPECT_EQ(r.ReadInt(), expected[19]);

  g.Seconds(3);
  ASSERT_EQ(ScreenManager::OpenScreen(), ScreenId::MainHud);
  const SectorInfo* sector = CurrentSectorInfo();
  ASSERT_NE(sector, nullptr);
  EXPECT_EQ(plat::text::AsciiUpper(sector->Pack), "STARTSECTOR");
  ZMonster* hero = Hero();
  ASSERT_NE(hero, nullptr);
  EXPECT_EQ(std::string(hero->Name), "\x01Sam");
  EXPECT_EQ(TheQuestFlags().QuestSide, 1007) << "the marksman's script code";
  EXPECT_EQ(MainCharacterFullName(), prepared[2].name);
}

// The selection screen opened and ready, nobody chosen yet.
CharSelectScreen* OpenTheSelection(Game& g) {
  if (!Has(g.Say("dev_newgame hero"), "selection screen")) return nullptr;
  g.Frames(8);
  auto* select = dynamic_cast<CharSelectScreen*>(ScreenManager::Current());
  return select && select->IsReady() && select->m_Selected < 0 ? select : nullptr;
}

// While a message box waits, its own frames click its OK as a player does;
// the texts asked are kept. A box left unanswered for long ends the game.
class OkOnEveryBox : public AppUiHooks {
 public:
  void FrameStep() override {
    MessageBoxWindow* box = MessageBoxWindow::Running();
    if (box != box_) {
      box_ = box, frames_ = 0;
      if (box && box->Text() && box->Text()->Count() > 0) asked.push_back(box->Text()->EntryText(0));
    }
    if (box && box->m_Ok) {
      const int x = box->m_Ok->m_X + box->m_Ok->m_Width / 2, y = box->m_Ok->m_Y + box->m_Ok->m_Height / 2;
      const int step = frames_++ % 30;
      if (step == 2) MoveMouse(x, y);
      if (step == 4) Button(x, y, true);
      if (step == 5) Button(x, y, false);
      if (frames_ > 600) plat::window::PostQuitMessage(0);
    }
    AppUiHooks::FrameStep();
  }
  std::vector<std::string> asked;

 private:
  MessageBoxWindow* box_ = nullptr;
  int frames_ = 0;
};

// A card whose memory is full cannot give the stage its targets: the screen
// says so (string 934) and, once the player has read it, the main menu opens.
void ASelectionWithoutItsStageSaysSo(Game& g) {
  plat::d3d::Device* device = g.App().GetDevice();
  ASSERT_NE(device, nullptr);
  UiHooks* before = &GetUiHooks();
  OkOnEveryBox answering;
  SetUiHooks(&answering);
  device->SimulateTargetFailures(1);
  EXPECT_TRUE(Has(g.Say("dev_newgame hero"), "selection screen"));
  for (int i = 0; i < 120 && ScreenManager::OpenScreen() != ScreenId::MainMenu; ++i) g.Frames(1);
  SetUiHooks(before);
  device->SimulateTargetFailures(0);
  ASSERT_TRUE(g.App().m_Running);
  EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::MainMenu);
  ASSERT_EQ(answering.asked.size(), 1u) << Joined(answering.asked);
  std::string said = answering.asked[0];  // as the box wrapped it
  std::replace(said.begin(), said.end(), '\n', ' ');
  EXPECT_EQ(said, GetLocalString(934, "?"));
  // A later visit, with memory to spare, has its stage again.
  CharSelectScreen* select = OpenTheSelection(g);
  ASSERT_NE(select, nullptr);
  EXPECT_TRUE(select->m_Preview->IsReady());
}

// Escape leaves for the main menu while nobody is chosen.
void EscapeLeavesTheSelectionWithNobodyChosen(Game& g) {
  CharSelectScreen* select = OpenTheSelection(g);
  ASSERT_NE(select, nullptr);
  Key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
  g.Frames(2);
  EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::MainMenu);
}

// Once the questionnaire was taken (the option is on the disk), a later
// visit offers Start: a soldier, a name typed to 21 letters (the box keeps
// 20), Start, the intro videos, and the campaign begins with the hero of
// the last questionnaire: main.ini untouched, no specialisation.
void StartAfterTheFirstTestKeepsTheLastHero(Game& g) {
  Config onDisk;
  ASSERT_TRUE(onDisk.Load("Config.sqc"));
  ASSERT_EQ(onDisk.FastStartEnabled, 1) << "the first Test did not save the option";
  std::vector<std::uint8_t> hero;
  ASSERT_TRUE(plat::fs::ReadWhole("ActorsINI\\main.ini", hero));
  CharSelectScreen* select = OpenTheSelection(g);
  ASSERT_NE(select, nullptr);
  EXPECT_TRUE(select->m_Start->m_Disabled) << "Start with nobody chosen";
  int x = 0, y = 0;
  StagePointOnScreen(PreviewRowPoint(0) + Vec3(0, 1.1f, 0), x, y);
  Click(g, x, y);
  ASSERT_EQ(select->m_Selected, 0);
  EXPECT_TRUE(select->m_Start->m_Disabled) << "Start without a name";
  const std::string typed = "abcdefghijklmnopqrstu";
  for (std::size_t i = 0; i < typed.size(); ++i)
    TypeKey(SDL_Scancode(SDL_SCANCODE_A + int(i)), SDL_Keycode(SDLK_a + int(i)), typed.substr(i, 1).c_str());
  g.Frames(2);
  EXPECT_EQ(std::string(select->TypedName()), typed.substr(0, 20));
  ASSERT_FALSE(select->m_Start->m_Disabled) << "Start after the questionnaire was taken once";
  ClickMenuControl(g, select->m_Start);
  g.Frames(2);
  EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::Video) << "the intro does not play";
  for (int i = 0; i < 20 && ScreenManager::OpenScreen() != ScreenId::MainHud; ++i) g.Seconds(1);
  ASSERT_EQ(ScreenManager::OpenScreen(), ScreenId::MainHud);
  const SectorInfo* sector = CurrentSectorInfo();
  ASSERT_NE(sector, nullptr);
  EXPECT_EQ(plat::text::AsciiUpper(sector->Pack), "STARTSECTOR");
  EXPECT_EQ(Specialisation(), -1);
  EXPECT_EQ(TheQuestFlags().QuestSide, 0) << "a script code without a questionnaire";
  std::vector<std::uint8_t> after;
  ASSERT_TRUE(plat::fs::ReadWhole("ActorsINI\\main.ini", after));
  EXPECT_EQ(after, hero) << "Start wrote the hero's file";
  EXPECT_NE(Hero(), nullptr);
}

void DevHooksNameTheSeams(Game& g) {
  const std::vector<std::string> lines = g.Say("dev_hooks");
  // The menus' saving answers for itself ...
  EXPECT_FALSE(AnswersDefault(lines, "SaveGame")) << Joined(lines);
  // ... and the front end's hooks of the lower layers are connected (the
  // shell calls the menus directly).
  for (const char* hook : {"CountGameStat", "ShowOutro", "ShowGameOver", "OpenHireScreen"})
    EXPECT_FALSE(AnsweredDefault(hook)) << hook;
}

const Line kMenuLines[] = {
    {"StartsOnTheMainMenu", StartsOnTheMainMenu},
    {"ATargetShotLeavesAHole", ATargetShotLeavesAHole},
    {"GreyedContinueIsInert", GreyedContinueIsInert},
    {"NewGameDemoStartsTheCampaign", NewGameDemoStartsTheCampaign},
    {"EscapeOpensTheMenuAndContinueReturns", EscapeOpensTheMenuAndContinueReturns},
    {"ANewGameAfterAGameStartsClean", ANewGameAfterAGameStartsClean},
    {"OptionsGammaPreviewAndCloseRestores", OptionsGammaPreviewAndCloseRestores},
    {"OptionsApplyWritesTheFiles", OptionsApplyWritesTheFiles},
    {"OptionsAmbienceSliderIsHeardInTheMenu", OptionsAmbienceSliderIsHeardInTheMenu},
    {"CustomDifficultyOkStartsTheCampaign", CustomDifficultyOkStartsTheCampaign},
    {"F5SavesThroughTheSaveScreen", F5SavesThroughTheSaveScreen},
    {"F6ListsTheSavesWithThumbnails", F6ListsTheSavesWithThumbnails},
    {"SaveGameThenLoadItBack", SaveGameThenLoadItBack},
    {"WinShowsOutroHallOfFameAndCredits", WinShowsOutroHallOfFameAndCredits},
    {"LoadFromTheMainMenu", LoadFromTheMainMenu},
    {"AHeroThroughTheQuestionnaire", AHeroThroughTheQuestionnaire},
    {"ASelectionWithoutItsStageSaysSo", ASelectionWithoutItsStageSaysSo},
    {"EscapeLeavesTheSelectionWithNobodyChosen", EscapeLeavesTheSelectionWithNobodyChosen},
    {"StartAfterTheFirstTestKeepsTheLastHero", StartAfterTheFirstTestKeepsTheLastHero},
    {"DevHooksNameTheSeams", DevHooksNameTheSeams},
};

}  // namespace

SQ_E2E_LINES(MenuLines, kMenuLines);
