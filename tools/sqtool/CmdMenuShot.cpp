// sqtool menushot: a front-end screen as the game draws it, taken off-screen
// (the game started headless in the game folder at the asked size, as
// "./run" starts it, the command file run, the screen opened, a few seconds
// of fixed frames, the back buffer written); and the readers of the front
// end's files as text: hof (the hall of fame), credits and outro.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/CommandFiles.h"
#include "app/Entry.h"
#include "app/GameApplication.h"
#include "app/LevelEntry.h"
#include "app/TimeManager.h"
#include "console/Console.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/TextReader.h"
#include "game/GameModes.h"
#include "menus/EndScreens.h"
#include "menus/HallOfFame.h"
#include "menus/SaveScreens.h"
#include "platform/d3d/Device.h"
#include "platform/fs/FileSystem.h"
#include "platform/msgbox/MessageBox.h"
#include "platform/window/Messages.h"
#include "platform/window/Window.h"
#include "sqtool/Commands.h"
#include "sqtool/Offscreen.h"
#include "sqtool/OffscreenGame.h"
#include "sqtool/ShotFlags.h"
#include "ui/ScreenManager.h"

namespace sqtool {
namespace {

// Length of one frame in seconds. Dividing a time by it gives a frame count, so the number of
// frames run does not depend on how fast the machine is.
constexpr float kMenuStep = 1.0f / 60;

// The game folder made current; false (said on err) when it is not one.
bool EnterFolder(const Args& args, const char* name, std::ostream& err, std::filesystem::path& back) {
  // Saved before the change, so the caller can go back. On failure the current folder has not
  // moved and the caller has nothing to restore.
  back = std::filesystem::current_path();
  const std::string folder = args.size() >= 2 ? args[1] : "build/game";
  // With an error code the call reports a bad folder here instead of throwing.
  std::error_code ec;
  std::filesystem::current_path(folder, ec);
  if (ec) {
    err << name << ": cannot enter the game folder " << folder << "\n";
    return false;
  }
  // The folder was changed through std::filesystem and not through plat::fs, so what plat::fs has
  // cached is dropped before files are read from the new place.
  plat::fs::InvalidateCache();
  return true;
}

}  // namespace

// Checks all its own options before the game starts, so a typing mistake costs no start-up. After
// that it works by running frames: start, command file, screen, clicks, a last wait and the
// capture. Bad options give 2; a screen that is not open at the end gives 1.
int CmdMenuShot(const Args& args, std::ostream& out, std::ostream& err) {
  const char* usage =
      "usage: sqtool menushot GAMEDIR SCREEN OUT.png [--size W H] [--exec FILE] [--seed N] [--time S]\n"
      "                       [--click X Y]... [--clock \"YYYY-MM-DD HH:MM\"] [--level NAME] [--settle S]\n"
      "  a front-end screen (6 main menu ... 28) drawn off-screen after S seconds (0.5 unless given),\n"
      "  the game started as ./run starts it with seed N (1 unless given); FILE a command file run first;\n"
      "  each --click a left click at X Y (800 x 600 design units) once the screen is open; --clock the\n"
      "  date and time the save screen's new slot shows; NAME a level loaded first (./run --level NAME);\n"
      "  S seconds of frames between opening the screen and the first click (a screen that loads first)\n";
  if (args.size() < 4) {
    err << usage;
    return 2;
  }
  const int screen = std::atoi(args[2].c_str());
  // atoi reads "6x" as 6, so the search for a character that is not a digit is what refuses such
  // text.
  if (screen < 0 || screen >= kScreenCount || args[2].find_first_not_of("0123456789") != std::string::npos) {
    err << "menushot: no screen " << args[2] << "\n" << usage;
    return 2;
  }
  ShotFlags given;
  // The number beside each flag is how many values follow it: --size takes two, --seed one.
  if (!given.Parse(args, 4,
                   {{"--size", 2},
                    {"--exec", 1},
                    {"--seed", 1},
                    {"--click", 2},
                    {"--clock", 1},
                    {"--level", 1},
                    {"--settle", 1},
                    {"--time", 1}},
                   0)) {
    err << usage;
    return 2;
  }
  std::string width = "800", height = "600";
  // When --size is given more than once, the last one counts.
  if (const auto sizes = given.Uses("--size"); !sizes.empty()) width = sizes.back()[0], height = sizes.back()[1];
  const std::string exec = given.Value("--exec"), seed = given.Value("--seed", "1"), level = given.Value("--level");
  std::vector<std::pair<float, float>> clicks;
  for (const auto& use : given.Uses("--click")) {
    const float x = std::strtof(use[0].c_str(), nullptr), y = std::strtof(use[1].c_str(), nullptr);
    // Written as a negated test so that "nan", which strtof accepts, is refused too. The upper
    // edges are outside: 799 is a valid x and 800 is not.
    if (!(x >= 0 && x < 800 && y >= 0 && y < 600)) {
      err << "menushot: a click outside 800 x 600\n" << usage;
      return 2;
    }
    clicks.emplace_back(x, y);
  }
  std::tm clock{};
  bool clockFixed = false;
  // Each --clock given must be valid, and the last one is used.
  for (const auto& use : given.Uses("--clock")) {
    std::tm& t = clock;
    if (std::sscanf(use[0].c_str(), "%d-%d-%d %d:%d", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min) != 5 ||
        t.tm_mon < 1 || t.tm_mon > 12 || t.tm_mday < 1 || t.tm_mday > 31 || t.tm_hour < 0 || t.tm_hour > 23 ||
        t.tm_min < 0 || t.tm_min > 59) {
      err << "menushot: --clock takes \"YYYY-MM-DD HH:MM\"\n" << usage;
      return 2;
    }
    // The ranges are checked on the numbers as typed, then turned into what std::tm holds: years
    // since 1900 and months from 0. "2024-05-09" ends as year 124, month 4, day 9.
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    clockFixed = true;
  }
  float settle = 0, seconds = 0.5f;
  if (given.Has("--settle")) {
    settle = std::strtof(given.Value("--settle").c_str(), nullptr);
    // A value out of range or not a number falls back to the default without a message, unlike a
    // bad click or clock. The same holds for --time below.
    if (!(settle >= 0 && settle <= 60)) settle = 0;
  }
  if (given.Has("--time")) {
    seconds = std::strtof(given.Value("--time").c_str(), nullptr);
    if (!(seconds >= 0 && seconds <= 600)) seconds = 0.5f;
  }
  // The arguments put in the order the shared screen command reads them: folder, output, then the
  // size, which starts at index 3.
  const Args sized = {args[0], args[1], args[3], width, height};
  int w = 800, h = 600;
  std::string outPath;
  // Whichever way the command leaves, the game ends and the folder is put back.
  OffscreenSession session;
  if (int rc = PrepareScreenCommand(sized, 3, "menushot", w, h, outPath, err)) return rc;
  int rc = 0;
  std::vector<std::string> gameArgs = {"--seed", seed};
  if (!level.empty()) gameArgs.insert(gameArgs.end(), {"--level", level});
  GameApplication* app = session.Start("menushot", w, h, gameArgs, rc, err);
  if (!app) return rc;
  // The looks (hole variants, the cursor's kick) repeat too.
  SeedLooksRandom(std::uint32_t(std::strtoul(seed.c_str(), nullptr, 10)));
  RunOffscreenFrames(app, 2, kMenuStep);
  // Run before the screen is opened, so what the commands change is already in place when it
  // opens.
  if (!exec.empty()) RunCommandFile(exec);
  // The command file may leave the console open; it is closed so that it does not stay up over the
  // screen.
  if (gConsole && gConsole->IsOpen()) gConsole->Close();
  // Clears the fixed clock on each return below. It is declared after both the session and the
  // clock, so it is destroyed first, while the game still runs and the clock still exists.
  struct ClockBack {
    ~ClockBack() { FixSaveScreenClock(nullptr); }
  } clockBack;
  if (clockFixed) FixSaveScreenClock(&clock);
  ScreenManager::Open(ScreenId(screen));
  // Two frames at least, plus the settle time rounded to whole frames: 1.5 s gives 2 + 90 = 92.
  RunOffscreenFrames(app, 2 + int(settle / kMenuStep + 0.5f), kMenuStep);
  // Clicks as the window gets them: the pointer over the point, a press, a release.
  for (auto [x, y] : clicks) {
    // Design units scaled to the real size: at 1600 x 1200 a click at 400 300 lands on pixel 800
    // 600. Mouse messages carry x in the low 16 bits and y in the high 16.
    const int px = int(x * float(w) / 800), py = int(y * float(h) / 600);
    const plat::window::LPARAM at = plat::window::LPARAM((py << 16) | (px & 0xffff));
    plat::window::SetCursorPos(px, py);
    plat::window::PostMessage(plat::window::WM_MOUSEMOVE, 0, at);
    RunOffscreenFrames(app, 2, kMenuStep);
    // PostMessage only queues. The frame run between press and release lets the game handle them
    // apart instead of finding both in the queue at once.
    plat::window::PostMessage(plat::window::WM_LBUTTONDOWN, plat::window::MK_LBUTTON, at);
    RunOffscreenFrames(app, 1, kMenuStep);
    plat::window::PostMessage(plat::window::WM_LBUTTONUP, 0, at);
    // A shot kicks the pointer: it glides home before the next click.
    RunOffscreenFrames(app, 60, kMenuStep);
  }
  // Even --time 0 runs two frames, so the effect of the last click can be drawn. The default 0.5 s
  // is 30 frames.
  RunOffscreenFrames(app, std::max(2, int(seconds / kMenuStep + 0.5f)), kMenuStep);
  // A click, or the game itself, may have led to another screen. That is an error and no picture
  // is written, so a file is not mistaken for the screen asked for.
  if (ScreenManager::OpenScreen() != ScreenId(screen)) {
    err << "menushot: screen " << screen << " is not open (it opened "
        << ScreenManager::NameOf(ScreenManager::OpenScreen()) << ")\n";
    return 1;
  }
  if (int captured = session.Capture("menushot", w, h, outPath, out, err)) return captured;
  out << "menushot: screen " << screen << " " << ScreenManager::NameOf(ScreenId(screen)) << "\n";
  return 0;
}

// The folder is put back as soon as the file has been read and before the result is tested, so
// both outcomes leave the caller where it was.
int CmdHof(const Args& args, std::ostream& out, std::ostream& err) {
  std::filesystem::path back;
  if (!EnterFolder(args, "hof", err, back)) return 1;
  HallOfFame hof;
  const bool read = hof.Read(kHallOfFameFile, false);
  std::filesystem::current_path(back);
  if (!read) {
    err << "hof: no " << kHallOfFameFile << " in the game folder\n";
    return 1;
  }
  out << "Number " << hof.Number << ", LineID " << hof.LineID << "\n";
  // One line for each entry, fields split by tabs. The play time is cut to whole hours: 9000 s
  // prints as 2 h.
  for (const HallOfFameEntry& e : hof.entries)
    out << e.name << "\t" << e.score << "\t" << int(e.stats.RealTime / 3600) << " h\t" << e.stats.LoadsCount
        << " loads\t" << e.stats.FinishedOn << "\tShot" << e.shot << ".bmp\n";
  return 0;
}

int CmdCredits(const Args& args, std::ostream& out, std::ostream& err) {
  std::filesystem::path back;
  if (!EnterFolder(args, "credits", err, back)) return 1;
  TextReader r("INI\\Credits.ini", true);
  CreditsData c;
  // Taken before parsing, so a file that did not open is never handed to ReadCredits and its error
  // is told after the folder is restored.
  const bool ok = !r.Failed();
  if (ok) ReadCredits(r, c);
  std::filesystem::current_path(back);
  if (!ok) {
    err << "credits: no INI\\Credits.ini in the game folder\n";
    return 1;
  }
  out << "ShotPause " << c.shotPause << ", Speed " << c.speed << ", " << c.shots.size() << " picture(s)\n";
  for (const std::string& s : c.shots) out << "  bmp\\" << s << "\n";
  // The elements are printed in file order. std::hex stays set on a stream, so the colour is
  // followed by std::dec; otherwise the next font number would come out in hex.
  for (const CreditsElement& e : c.elements) {
    if (e.image)
      out << "<image> " << e.text << "\n";
    else
      out << "font " << e.font << " colour " << std::hex << e.colour << std::dec << "  " << e.text << "\n";
  }
  return 0;
}

int CmdOutro(const Args& args, std::ostream& out, std::ostream& err) {
  std::filesystem::path back;
  if (!EnterFolder(args, "outro", err, back)) return 1;
  TextReader r("INI\\Outro", true);
  const bool ok = !r.Failed();
  // Declared outside the test so that the list outlives the reading and is printed after the
  // folder is put back. It stays empty when the file did not open.
  std::vector<Outro> outros;
  if (ok) outros = ReadOutros(r);
  std::filesystem::current_path(back);
  if (!ok) {
    err << "outro: no INI\\Outro in the game folder\n";
    return 1;
  }
  for (std::size_t i = 0; i < outros.size(); ++i) {
    out << "outro " << i << ": " << outros[i].size() << " frame(s)\n";
    // The sound and music names are printed only for frames that have them; the comment text goes
    // on a line of its own.
    for (const OutroFrame& f : outros[i])
      out << "  " << f.delay << " s  " << f.picture << (f.wav.empty() ? "" : "  wav " + f.wav)
          << (f.mp3.empty() ? "" : "  mp3 " + f.mp3) << "\n    " << f.comments << "\n";
  }
  return 0;
}

}  // namespace sqtool
