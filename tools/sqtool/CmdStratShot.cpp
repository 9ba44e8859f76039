// sqtool stratshot: the strategic map as the game draws it, taken
// off-screen. The game starts headless in the game folder with the demo's
// travel scene ("--level DEMO --exec Demo\Travel", fixed seed and time), the
// squad walks into the gate's zone and leaves by it as the leave button
// does, and the map opens with time stopped; with
// --travel the squad gets a flag at that sector and its route is drawn.
// "--view sector": the squad stays in the base camp (the demo's start-up
// scene) and the HUD's map button opens the map on the sector's view.
// "--view persinfo": the squad stays in the base camp and screen 4 opens
// on its main character, turned a little after a second.
// "--view field": the squad meets the raiders at the river crossing (the
// FIELD level): the squad enters it as an encounter does, a raider squad of
// seven comes in by the nearest exit, and the sector view shows both under
// VisibleSectorCheat 1.
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "Monster/actors/ZMonster.h"
#include "app/GameApplication.h"
#include "console/Console.h"
#include "sqtool/Commands.h"
#include "sqtool/Offscreen.h"
#include "sqtool/OffscreenGame.h"
#include "sqtool/ShotFlags.h"
#include "strategic/CharacterList.h"
#include "strategic/StratMapScreen.h"
#include "strategic/StratSquad.h"
#include "strategic/StrategicWorld.h"
#include "strategic/screens/PersInfoScreen.h"
#include "tactical/hud/MainHud.h"
#include "ui/ScreenManager.h"

namespace sqtool {
namespace {

constexpr float kStratStep = 1.0f / 60;
// The walk out of the level takes some seconds; a minute at most. The six
// stand in the gate's zone after 25 s.
constexpr int kWalkOutFrames = 3600;
constexpr int kLeaveFrame = 1500;
// The start-up scene settles (the raiders take their places) before the map
// button is pressed.
constexpr int kSectorSettleFrames = 120;

// The sector view of the base camp, opened by the HUD's map button.
int ShootSectorView(OffscreenSession& session, GameApplication* app, int width, int height, const std::string& outPath,
                    std::ostream& out, std::ostream& err) {
  RunOffscreenFrames(app, kSectorSettleFrames, kStratStep);
  if (gConsole && gConsole->IsOpen()) gConsole->Close();
  TheHudHost().OpenStrategicMap();
  RunOffscreenFrames(app, 30, kStratStep);
  if (ScreenManager::OpenScreen() != ScreenId::StrategicMap || !StratMapScreen::instance ||
      TheStratMapState().viewMode != 2) {
    err << "stratshot: the map button did not open the sector view\n";
    return 1;
  }
  return session.Capture("stratshot", width, height, outPath, out, err);
}

// The level change to the crossing takes some frames; a few seconds at most.
constexpr int kFieldEnterFrames = 600;
constexpr int kFieldSettleFrames = 30;

// The sector view of the crossing with the squad and seven raiders in it.
int ShootFieldView(OffscreenSession& session, GameApplication* app, int width, int height, const std::string& outPath,
                   std::ostream& out, std::ostream& err) {
  RunOffscreenFrames(app, kSectorSettleFrames, kStratStep);
  if (!gConsole) {
    err << "stratshot: no console\n";
    return 1;
  }
  gConsole->Execute("dev_encounter Crossing");
  auto inField = [] {
    const SectorInfo* s = CurrentSectorInfo();
    return s && s->Name == "Crossing" && ScreenManager::OpenScreen() == ScreenId::MainHud;
  };
  for (int i = 0; i < kFieldEnterFrames && !inField(); i += 10) RunOffscreenFrames(app, 10, kStratStep);
  if (!inField()) {
    err << "stratshot: the squad did not reach the crossing\n";
    return 1;
  }
  gConsole->Execute("dev_patrol 1007 7");
  gConsole->Execute("VisibleSectorCheat 1");
  RunOffscreenFrames(app, kFieldSettleFrames, kStratStep);
  if (gConsole->IsOpen()) gConsole->Close();
  TheHudHost().OpenStrategicMap();
  RunOffscreenFrames(app, 30, kStratStep);
  if (ScreenManager::OpenScreen() != ScreenId::StrategicMap || !StratMapScreen::instance ||
      TheStratMapState().viewMode != 2) {
    err << "stratshot: the map button did not open the sector view\n";
    return 1;
  }
  out << "stratshot: the crossing with " << StratMapScreen::instance->m_SectorMarks.size() << " marks\n";
  return session.Capture("stratshot", width, height, outPath, out, err);
}

// The start-up scene settles before the screen opens; the model turns a
// second before the shot.
constexpr int kPersInfoSettleFrames = 120;
constexpr int kPersInfoTurnFrames = 60;

// Screen 4 on the main character, as "dev_screen 4" opens it.
int ShootPersInfo(OffscreenSession& session, GameApplication* app, int width, int height, const std::string& outPath,
                  std::ostream& out, std::ostream& err) {
  RunOffscreenFrames(app, kPersInfoSettleFrames, kStratStep);
  if (gConsole && gConsole->IsOpen()) gConsole->Close();
  ScreenManager::Open(ScreenId::PersonalInfo);
  RunOffscreenFrames(app, kPersInfoTurnFrames, kStratStep);
  const PersInfoScreen* screen = PersInfoScreen::instance;
  const CharacterEntry* shown = screen ? FindCharacterByGUMID(screen->ShownCharacter()) : nullptr;
  if (ScreenManager::OpenScreen() != ScreenId::PersonalInfo || !shown || !shown->actor) {
    err << "stratshot: the personal info screen did not open on a character\n";
    return 1;
  }
  out << "stratshot: personal info of " << (shown->actor->Name ? shown->actor->Name : "?") << "\n";
  return session.Capture("stratshot", width, height, outPath, out, err);
}

}  // namespace

int CmdStratShot(const Args& args, std::ostream& out, std::ostream& err) {
  const char* usage =
      "usage: sqtool stratshot GAMEDIR OUT.png [W H] [--travel SECTOR] [--seed N] [--view map|sector|persinfo|field]\n"
      "  the strategic map after the demo's squad walked out of Base (seed 1 unless given), time stopped;\n"
      "  SECTOR (a Name of the world file) gets the squad's flag and its route;\n"
      "  --view sector: the base camp's sector view, opened by the HUD's map button\n"
      "  --view persinfo: the personal info screen of the squad's main character in Base\n"
      "  --view field: the sector view of the river crossing (FIELD) with the squad and seven raiders\n";
  if (args.size() < 3) {
    err << usage;
    return 2;
  }
  ShotFlags given;
  if (!given.Parse(args, 3, {{"--travel", 1}, {"--seed", 1}, {"--view", 1}}, 2) || given.Bare().size() == 1) {
    err << usage;
    return 2;
  }
  const std::string view = given.Value("--view", "map");
  if (view != "map" && view != "sector" && view != "persinfo" && view != "field") {
    err << usage;
    return 2;
  }
  std::vector<std::string> options{"--level", "DEMO", "--time", "12:00", "--seed", given.Value("--seed", "1")};
  if (view == "map") options.insert(options.end(), {"--exec", "Demo\\Travel"});
  const std::string travel = given.Value("--travel");
  Args sized = {args[0], args[1], args[2]};
  sized.insert(sized.end(), given.Bare().begin(), given.Bare().end());
  int width = 800, height = 600;
  std::string outPath;
  OffscreenSession session;
  if (int rc = PrepareScreenCommand(sized, 3, "stratshot", width, height, outPath, err)) return rc;
  int rc = 0;
  GameApplication* app = session.Start("stratshot", width, height, options, rc, err);
  if (!app) return rc;
  if (view == "sector") return ShootSectorView(session, app, width, height, outPath, out, err);
  if (view == "field") return ShootFieldView(session, app, width, height, outPath, out, err);
  if (view == "persinfo") return ShootPersInfo(session, app, width, height, outPath, out, err);
  // The six walk into the gate's zone; then the leave button's work.
  for (int i = 0; i < kWalkOutFrames && ScreenManager::OpenScreen() != ScreenId::StrategicMap; i += 30) {
    RunOffscreenFrames(app, 30, kStratStep);
    if (i + 30 == kLeaveFrame && gConsole) gConsole->Execute("dev_leave");
  }
  if (gConsole && gConsole->IsOpen()) gConsole->Close();
  StratMapScreen* map = StratMapScreen::instance;
  if (ScreenManager::OpenScreen() != ScreenId::StrategicMap || !map || StratSquads().empty()) {
    err << "stratshot: the strategic map did not open (the squad did not leave Base)\n";
    rc = 1;
  } else if (!travel.empty()) {
    const StrategicWorld* w = TheStrategicWorld();
    const SectorInfo* s = w ? w->FindSectorByName(travel) : nullptr;
    map->SelectSquad(StratSquads().front().get());
    if (!s || !map->AddWayPointAt(s->x, s->z)) {
      err << "stratshot: no way to sector \"" << travel << "\"\n";
      rc = 1;
    }
  }
  if (rc == 0) {
    RunOffscreenFrames(app, 30, kStratStep);
    rc = session.Capture("stratshot", width, height, outPath, out, err);
  }
  return rc;
}

}  // namespace sqtool
