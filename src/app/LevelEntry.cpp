/*
 * Brings a level into play from the command line or the console, keeps one loaded level for reuse,
 * and offers console commands that change the running level. Startup options are gathered into one
 * pending request, which is acted on later: the name is resolved, the level entered, its start
 * scene run, its quests started and then the requested command file run. The dev_level command
 * takes a shorter path without the scene file. The path of the level last entered is shared state,
 * used when a sector has no package path of its own.
 */
#include "app/LevelEntry.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SightTable.h"
#include "MultiPlayer/Manager.h"
#include "ai/TacticalAi.h"
#include "app/AppControllerHooks.h"
#include "app/AppQuestHooks.h"
#include "app/CommandFiles.h"
#include "app/DevArgs.h"
#include "app/GameApplication.h"
#include "app/GameState.h"
#include "app/Hooks.h"
#include "app/SceneManagers.h"
#include "app/TimeManager.h"
#include "app/WorldServices.h"
#include "console/Console.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "game/GameModes.h"
#include "packages/LevelNames.h"
#include "quest/QuestState.h"
#include "rules/Cheats.h"
#include "strategic/StrategicWorld.h"
#include "tactical/hud/NameLabels.h"
#include "ui/ScreenManager.h"
#include "world/Fog.h"
#include "world/Fragile.h"
#include "world/LightManager.h"
#include "world/SceneObject.h"
#include "world/World.h"

namespace {

// The one level kept in memory, owned here and deleted in FreeCachedLevel. It may also be the
// current world, so the two pointers have to be let go together.
World* g_cache = nullptr;
LevelEntryRequest g_request;
// Set by EnterLevel and kept afterwards; LevelPackageOf falls back on it.
std::string g_devPath;

// Accepts 1 to 64 letters, digits, underscores or hyphens. With no dots or separators let through,
// the name can be appended to "Media.pack\" and stay a single path element. The characters are
// read as unsigned because isalnum is undefined for negative values.
bool PlainName(const std::string& s) {
  if (s.empty() || s.size() > 64) return false;
  for (unsigned char c : s)
    if (!std::isalnum(c) && c != '_' && c != '-') return false;
  return true;
}

// The name of a level package in the game folder's Media.pack, from any of
// the names it goes by (DEMO, Media.pack\DEMO, DEMO.sqp); empty, with the
// reason in `why`, when it names none there.
std::string ResolveLevelName(const std::string& typed, std::string& why) {
  const LevelPackageName found = FindLevelPackage(typed);
  if (found.base.empty()) {
    why = "no level package " + typed + " (looked for " + found.tried + ")";
  } else if (found.name.empty() || !PlainName(found.name)) {
    why = found.base + " is no level package of the game folder's Media.pack";
  } else {
    return found.name;
  }
  return {};
}

// Prints the reason itself when there is no level, so a caller that gets null just returns.
World* Level(const char* command) {
  World* w = CurrentWorld();
  if (!w) ConsolePrintf("%s: no level is loaded (dev_level NAME enters one).", command);
  return w;
}

void DevLevel(int argc, char** argv) {
  if (argc != 2)
    return ConsolePrint("Usage: dev_level NAME   (a level package of Media.pack: DEMO, Media.pack\\DEMO or DEMO.sqp)");
  std::string why;
  const std::string name = ResolveLevelName(argv[1], why);
  if (name.empty()) return ConsolePrintf("%s: %s.", argv[0], why.c_str());
  // Calls EnterLevel directly, so neither the level's start file nor a time of day is applied; the
  // quests then have to be started here.
  if (!EnterLevel(name)) return ConsolePrintf("%s: the level %s could not be entered.", argv[0], name.c_str());
  ConsolePrintf("%s: %s entered.", argv[0], name.c_str());
  StartLevelQuests();
}

void DevTime(int argc, char** argv) {
  if (!gTimeManager) return ConsolePrintf("%s: there is no clock.", argv[0]);
  if (argc == 3) {
    float t[2];
    if (!DevNumbers(argc, argv, 1, t, 2) || t[0] < 0 || t[0] > 23 || t[1] < 0 || t[1] > 59)
      return ConsolePrint("Usage: dev_time [HH MM]");
    // Fractions are cut off after the range check: 5.7 becomes hour 5, while 23.5 is already
    // refused for being above 23.
    gTimeManager->SetTimeOfDay(int(t[0]), int(t[1]), 0);
  } else if (argc != 1) {
    return ConsolePrint("Usage: dev_time [HH MM]");
  }
  ConsolePrintf("Time: %d %d", gTimeManager->m_Hour, gTimeManager->m_Minute);
}

void DevTimeScale(int argc, char** argv) {
  if (!gTimeManager) return ConsolePrintf("%s: there is no clock.", argv[0]);
  float v;
  if (argc == 2) {
    if (!DevNumbers(argc, argv, 1, &v, 1)) return ConsolePrint("Usage: dev_timescale [factor]");
    // The asked scale holds: a running slow motion would set its own scale
    // back when it ends.
    gTimeManager->ClearSlowMotion();
    gTimeManager->SetVelocity(v);
  }
  ConsolePrintf("Time scale: %g", double(gTimeManager->Velocity()));
}

void DevCamera(int argc, char** argv) {
  if (argc == 6) {
    float v[5];
    if (!DevNumbers(argc, argv, 1, v, 5)) return ConsolePrint("Usage: dev_camera x y z yaw pitch   (degrees)");
    SetTacticalCameraView({v[0], v[1], v[2]}, v[3], v[4]);
    controller_shell::UpdateViewMatrix();
  } else if (argc != 1) {
    return ConsolePrint("Usage: dev_camera x y z yaw pitch   (degrees)");
  }
  // Read back from the camera instead of echoing the arguments, and printed in the order the
  // command takes them, so a reported view can be typed in again.
  Vec3 p;
  float yaw = 0, pitch = 0;
  if (!TacticalCameraView(&p, &yaw, &pitch)) return ConsolePrintf("%s: there is no camera.", argv[0]);
  ConsolePrintf("Camera: %.2f %.2f %.2f %.1f %.1f", double(p.x), double(p.y), double(p.z), double(yaw), double(pitch));
}

void DevSpawn(int argc, char** argv) {
  float v[4];
  if (argc != 6 || !DevNumbers(argc, argv, 2, v, 4)) return ConsolePrint("Usage: dev_spawn NAME x y z degrees");
  if (!CurrentWorld()) return ConsolePrintf("%s: no level is loaded.", argv[0]);
  Matrix4 m;
  // The angle is turned into radians, 90 degrees giving about 1.5708. The position then goes into
  // row 3, where this matrix layout keeps its translation.
  MatrixRotationY(m, v[3] * 3.14159265f / 180);
  m.m[3][0] = v[0], m.m[3][1] = v[1], m.m[3][2] = v[2];
  SceneObject* o = LoadWorldObject(-1, argv[1], m, true, true);
  if (!o) return ConsolePrintf("%s: no object file objects\\%s.", argv[0], argv[1]);
  ConsolePrintf("%s: object %d (%s) at %.2f %.2f %.2f", argv[0], o->m_Id, argv[1], double(v[0]), double(v[1]),
                double(v[2]));
}

void DevDoor(int argc, char** argv) {
  World* w = Level(argv[0]);
  float n;
  if (!w) return;
  // The level is fetched first because its list sets the valid range. The number is cut to a whole
  // index after the check: with 3 entries 2.9 passes and means entry 2, while 3 is refused.
  if (argc != 2 || !DevNumbers(argc, argv, 1, &n, 1) || n < 0 || n >= float(w->m_TwoStates.size()))
    return ConsolePrintf("Usage: dev_door N   (0..%d)", int(w->m_TwoStates.size()) - 1);
  const bool ok = w->SwitchObjectState(int(n), true, true);
  // The state is looked up after the switch, so the word printed is the new position.
  ConsolePrintf("%s %d: %s", argv[0], int(n),
                ok ? (w->m_TwoStates[std::size_t(n)].state ? "open" : "shut") : "refused (blocked)");
}

void DevSwitch(int argc, char** argv) {
  World* w = Level(argv[0]);
  float n;
  if (!w) return;
  if (argc != 2 || !DevNumbers(argc, argv, 1, &n, 1) || n < 0 || n >= float(w->m_SwitchLights.size()))
    return ConsolePrintf("Usage: dev_switch N   (0..%d)", int(w->m_SwitchLights.size()) - 1);
  if (gLightManager) gLightManager->ToggleLights(w->m_SwitchLights[std::size_t(n)]);
  ConsolePrintf("%s %d: switched.", argv[0], int(n));
}

void DevLampGroup(int argc, char** argv) {
  float g;
  if (argc == 1) return;  // a bare dev_light is the actors' light listing
  if (argc != 3 || !DevNumbers(argc, argv, 1, &g, 1) || g < 2 || g > 511)
    return ConsolePrint("Usage: dev_light GROUP on|off|break   (lamp groups 2..511)");
  if (!Level(argv[0]) || !gLightManager) return;
  // The group number selects a single lamp here, and the state printed at the end is that lamp's.
  LightSource* l = gLightManager->FindByGroup(int(g));
  if (!l) return ConsolePrintf("%s: the level has no lamp of group %d.", argv[0], int(g));
  const std::string what = argv[2];
  if (what == "on") {
    gLightManager->TurnOn(l, true);
  } else if (what == "off") {
    gLightManager->TurnOff(l, true);
  } else if (what == "break") {
    gLightManager->BreakLight(l, true);
  } else {
    return ConsolePrint("Usage: dev_light GROUP on|off|break");
  }
  // Broken is tested first, so a broken lamp is reported as broken whatever its on flag says.
  ConsolePrintf("%s %d: %s", argv[0], int(g), l->IsBroken() ? "broken" : l->on ? "on" : "off");
}

void DevBreak(int argc, char** argv) {
  World* w = Level(argv[0]);
  if (!w) return;
  float n = 0;
  const bool all = argc == 2 && std::strcmp(argv[1], "all") == 0;
  if (argc != 2 || (!all && (!DevNumbers(argc, argv, 1, &n, 1) || n < 0 || n >= float(w->m_Fragile.size()))))
    return ConsolePrintf("Usage: dev_break N|all   (0..%d)", int(w->m_Fragile.size()) - 1);
  // With "all" the number was never parsed and n is still 0; the test on all comes first, so that
  // 0 selects nothing by itself.
  for (std::size_t i = 0; i < w->m_Fragile.size(); ++i)
    if (all || i == std::size_t(n)) w->m_Fragile[i]->HitAll(1.0f);
  ConsolePrintf("%s: broken.", argv[0]);
}

void DevFog(int argc, char** argv) {
  if (!gFog || !gTimeManager) return ConsolePrintf("%s: there is no fog.", argv[0]);
  const int hour = gTimeManager->m_Hour;
  // A reference into the hourly table, so a sample created below lands in the fog itself. An hour
  // may have no sample: setting a distance or a colour creates one, a plain query does not.
  // Changes stay in memory until "save" is given.
  auto& slot = gFog->samples[hour];
  const std::string what = argc > 1 ? argv[1] : "";
  float v[3];
  if (what == "on" || what == "off") {
    gFog->enabled = what == "on";
  } else if (what == "save") {
    if (!gFog->Save()) return ConsolePrintf("%s: INI\\fog.ini could not be written.", argv[0]);
  } else if ((what == "min" || what == "max") && argc == 3 && DevNumbers(argc, argv, 2, v, 1)) {
    if (!slot) slot = Fog::Sample{};
    (what == "min" ? slot->minRange : slot->maxRange) = int(v[0]);
  } else if (what == "colour" && argc == 5 && DevNumbers(argc, argv, 2, v, 3)) {
    if (!slot) slot = Fog::Sample{};
    // Packs full alpha, red, green and blue from the top byte down: 128 64 32 gives 0xFF804020.
    // Each part keeps just its low 8 bits, so 300 wraps to 44.
    slot->colour = 0xFF000000u | std::uint32_t(int(v[0]) & 255) << 16 | std::uint32_t(int(v[1]) & 255) << 8 |
                   std::uint32_t(int(v[2]) & 255);
  } else if (argc != 1) {
    return ConsolePrint("Usage: dev_fog [on|off|save|min N|max N|colour R G B]   (the current hour's sample)");
  }
  gFog->Apply();
  ConsolePrintf("Fog enabled: %d", gFog->enabled ? 1 : 0);
  // An hour without a sample reports the enabled flag alone.
  if (slot) {
    ConsolePrintf("Fog mindist: %d", slot->minRange);
    ConsolePrintf("Fog maxdist: %d", slot->maxRange);
    ConsolePrintf("Fog color: %d %d %d", int(slot->colour >> 16 & 255), int(slot->colour >> 8 & 255),
                  int(slot->colour & 255));
  }
}

}  // namespace

LevelEntryRequest& PendingLevelEntry() { return g_request; }
// The sector's own package path wins. The path of the level last entered steps in when there is no
// strategic world or it gives no path for this sector.
std::string LevelPackageOf(int sector) {
  const StrategicWorld* w = TheStrategicWorld();
  const std::string path = w ? w->GetSectorPackPath(sector) : std::string();
  return path.empty() ? g_devPath : path;
}

// True means the option was one of these four, even when its value was bad, so the caller has to
// look at error as well. On a value, i is moved on to it, and the caller's own loop step then
// passes both words.
bool TakeLevelOption(int argc, char** argv, int& i, std::string& error) {
  const std::string a = argv[i];
  if (a != "--level" && a != "--time" && a != "--exec" && a != "--seed") return false;
  if (i + 1 >= argc) {
    error = a + " needs a value";
    return true;
  }
  const std::string v = argv[++i];
  if (a == "--level") {
    // Resolved once the game folder is known.
    g_request.level = v;
  } else if (a == "--time") {
    int h = -1, m = -1;
    if (std::sscanf(v.c_str(), "%d:%d", &h, &m) != 2 || h < 0 || h > 23 || m < 0 || m > 59)
      error = "--time takes HH:MM";
    g_request.hour = h, g_request.minute = m;
  } else if (a == "--seed") {
    std::uint32_t seed = 0;
    // The parse must end exactly at the end of the text, so "12x" is refused, as is 4294967296,
    // which overflows 32 bits.
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), seed);
    if (ec != std::errc() || end != v.data() + v.size()) error = "--seed takes a whole number from 0 to 4294967295";
    // A separate flag, because 0 is a valid seed and could not also stand for "none given".
    g_request.seeded = true;
    g_request.seed = seed;
  } else {
    // Only the path is checked here; the file runs in EnterRequestedLevel, after the level is in
    // place.
    if (!IsGameFolderPath(v)) error = "the command file '" + v + "' is not a path inside the game folder";
    g_request.exec = v;
  }
  return true;
}

// Makes the cached level current again when the path matches, otherwise replaces it. An empty path
// changes nothing.
void FindCachedLevel(const std::string& path, int sector) {
  if (path.empty()) return;
  // Every visit starts with whole glass, the physics' record of it too.
  MendLevelPhysicsPanes();
  if (g_cache && g_cache->m_LevelName == path) {
    g_cache->Unload();
    // The same level may be another sector's (the battle locations share one).
    g_cache->m_Sector = sector;
    SetCurrentWorld(g_cache);
    return;
  }
  // The old level goes before the new one is loaded, so the cache never holds two at once.
  FreeCachedLevel();
  g_cache = World::Load(path, sector);
}

// The order matters: scene objects are destroyed while their world still exists, then the current
// world is cleared so it cannot point at freed memory, and the world is deleted last. Clearing the
// cache pointer turns a second call into a no-op.
void FreeCachedLevel() {
  if (!g_cache) return;
  DestroyAllSceneObjects();
  if (CurrentWorld() == g_cache) SetCurrentWorld(nullptr);
  delete g_cache;
  g_cache = nullptr;
}

// Returns false in two different situations. Without an application or with a malformed name
// nothing has changed; when no world is current after the load, the previous level has already
// been unloaded and the stored path replaced.
bool EnterLevel(const std::string& name, int sectorIndex) {
  if (!gApp || !PlainName(name)) return false;
  GameApplication& app = *gApp;
  // The application counts as entering a sector during the unload and the load. The earlier
  // command is put back before the result is checked, so a failed load restores it too.
  const int running = app.m_RunningCommand;
  app.m_RunningCommand = acEnterSector;
  app.UnloadLevel();
  // Set ahead of the lookup and the load, as both the sector search by path and LevelPackageOf
  // read it.
  g_devPath = "Media.pack\\" + name;
  // The sector whose level this is (its zones and key places come with
  // it); a level of no sector is entered on its own.
  const StrategicWorld* world = TheStrategicWorld();
  // kSectorOfPath asks for the sector that owns this package; other values are taken as the
  // sector's index. If either finds none, the load is given -1.
  const SectorInfo* sector = !world                         ? nullptr
                             : sectorIndex == kSectorOfPath ? world->FindSectorByPath(g_devPath)
                                                            : world->Sector(sectorIndex);
  app.CreateLevelLists();
  app.FindLoadedLevel(sector ? sector->index : -1);
  app.m_RunningCommand = running;
  if (!CurrentWorld()) return false;
  BuildSightTable();
  // The computer sides start afresh on the level's marks.
  StartTacticalAi();
  // A level entered on its own is played as a skirmish, or as a campaign
  // when the game folder holds a quest program: its clock runs either way.
  if (GameType() == GameKind::None) SetGameType(QuestProgramPresent() ? GameKind::Campaign : GameKind::Skirmish);
  app.SetGameInProgress();
  // A game was started (the stand-in for the saves' new game): the next new
  // or loaded game resets the world it leaves.
  app.m_SetupState = 2;
  // A game runs in a level now: the frame's idle check and the selected
  // actor's label follow the match phase.
  if (gMultiPlayer && gMultiPlayer->m_MatchPhase == 0) gMultiPlayer->m_MatchPhase = 2;
  SetGameState(ScreenId::MainHud, FrameMode::Tactical);
  ScreenManager::Open(ScreenId::MainHud);
  // Five numbers in the order of dev_camera: x, y, z, yaw, pitch.
  const float* c = kLevelStartCamera;
  SetTacticalCameraView({c[0], c[1], c[2]}, c[3], c[4]);
  controller_shell::UpdateViewMatrix();
  RefreshSky();
  LogMessage(4, "Level %s entered with the tactical camera", g_devPath.c_str());
  return true;
}

void EnterRequestedLevel(GameApplication& /*app*/) {
  // From here on the run repeats: the level's scene and what follows draw the same numbers.
  if (g_request.seeded) SeedRandom(g_request.seed);
  // A command file without a level runs by itself. If a level was asked for and cannot be entered,
  // the file is skipped and the failure is only logged.
  if (g_request.level.empty()) {
    if (!g_request.exec.empty()) RunCommandFile(g_request.exec);
    return;
  }
  std::string why;
  const std::string name = ResolveLevelName(g_request.level, why);
  if (name.empty()) {
    LogMessage(5, "--level %s: %s", g_request.level.c_str(), why.c_str());
    return;
  }
  if (!EnterLevelWithScene(name, g_request.hour, g_request.minute)) {
    LogMessage(5, "The level %s could not be entered", name.c_str());
    return;
  }
  if (!g_request.exec.empty()) RunCommandFile(g_request.exec);
}

bool EnterLevelWithScene(const std::string& name, int hour, int minute) {
  if (!EnterLevel(name)) return false;
  // A negative hour leaves the clock as it is. The time is set before the scene file runs, so
  // commands in that file already see the requested hour.
  if (hour >= 0 && gTimeManager) gTimeManager->SetTimeOfDay(hour, minute, 0);
  // The level's own scene first (the demo's squad), then what was asked for.
  // The scene is the game's data setting itself up, not the player cheating:
  // its developer commands leave the game unmarked.
  const bool cheated = Cheats().used;
  RunCommandFileIfPresent(LevelStartFile(name));
  // The flag is taken back only if the scene itself raised it; a cheat used earlier stays on
  // record. Labels are rebuilt after the flag is cleared, and the first null from LiveActor ends
  // the walk.
  if (!cheated && Cheats().used) {
    Cheats().used = false;
    for (int i = 0; ZMonster* a = LiveActor(i); ++i) TheNameLabels().Rebuild(*a);
  }
  // Quests start once the scene file has run, and before the requested command file, which the
  // caller runs after this returns.
  StartLevelQuests();
  return true;
}

// The commands are registered as cheats, and a level's start file may use them; that is the mark
// EnterLevelWithScene takes back.
void RegisterLevelDevCommands(Console& console) {
  console.RegisterCommand(DevLevel, "dev_level", true);
  console.RegisterCommand(DevTime, "dev_time", true);
  console.RegisterCommand(DevTimeScale, "dev_timescale", true);
  console.RegisterCommand(DevCamera, "dev_camera", true);
  console.RegisterCommand(DevDoor, "dev_door", true);
  console.RegisterCommand(DevSwitch, "dev_switch", true);
  console.RegisterCommand(DevLampGroup, "dev_light", true);
  console.RegisterCommand(DevBreak, "dev_break", true);
  console.RegisterCommand(DevFog, "dev_fog", true);
  console.RegisterCommand(DevSpawn, "dev_spawn", true);
}
