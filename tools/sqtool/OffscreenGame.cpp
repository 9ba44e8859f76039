/*
 * Runs the real game with no visible window and saves what it draws as a picture. Start-up
 * rewrites Config.sqc to the wanted size for as long as the game reads it, frames then run at a
 * forced step, and the back buffer is read into a picture file. Config.sqc is opened by its bare
 * name, so the game folder must be current before the start. OffscreenSession ties these steps
 * together and shuts the game down before it leaves that folder.
 */
#include "sqtool/OffscreenGame.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <utility>

#include "app/Entry.h"
#include "app/GameApplication.h"
#include "app/LevelEntry.h"
#include "app/TimeManager.h"
#include "core/Log.h"
#include "platform/d3d/Device.h"
#include "platform/fs/FileSystem.h"
#include "platform/msgbox/MessageBox.h"
#include "sqtool/Offscreen.h"

namespace sqtool {
namespace {

bool ReadWholeConfig(const std::string& path, std::string& out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char buf[4096];
  std::size_t n;
  out.clear();
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  std::fclose(f);
  return true;
}

bool WriteWholeConfig(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose stands first so the file is closed even after a short write; its result counts because
  // buffered bytes may reach the disk only then.
  return std::fclose(f) == 0 && ok;
}

// The configuration with the screen size replaced; false when a key is missing.
bool ConfigWithScreenSize(std::string config, int width, int height, std::string& out) {
  for (auto [key, value] : {std::pair{"ScreenSizeX", width}, std::pair{"ScreenSizeY", height}}) {
    const auto at = config.find(key);
    if (at == std::string::npos) return false;
    const auto end = config.find('\n', at);
    // The newline itself stays: with width 800, "ScreenSizeX 1024\r\n" becomes "ScreenSizeX  800
    // \r\n". A last line without a newline is replaced up to the end of the text.
    config.replace(at, end == std::string::npos ? std::string::npos : end - at,
                   std::string(key) + "  " + std::to_string(value) + " \r");
  }
  out = config;
  return true;
}

}  // namespace

GameApplication* StartOffscreenGame(const char* name, int width, int height, const std::vector<std::string>& options,
                                    int& rc, std::ostream& err) {
  rc = 1;
  std::string config, sized;
  if (!ReadWholeConfig("Config.sqc", config) || !ConfigWithScreenSize(config, width, height, sized)) {
    err << name << ": the game folder has no Config.sqc with the screen size\n";
    return nullptr;
  }
  // The final 0 keeps a video driver that the environment already names.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  plat::msgbox::SetHeadless(true);
  plat::fs::InvalidateCache();
  PendingLevelEntry() = LevelEntryRequest{};
  std::vector<std::string> words{"sqtool"};
  words.insert(words.end(), options.begin(), options.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of `words`, which must not grow or be changed in length
  // from here on.
  for (std::string& word : words) argv.push_back(word.data());
  for (int i = 1; i < int(argv.size()); ++i) {
    std::string why;
    // Options are read before Config.sqc is touched, so a bad one leaves the file alone.
    if (!TakeLevelOption(int(argv.size()), argv.data(), i, why) || !why.empty()) {
      err << name << ": " << (why.empty() ? "bad option " + words[std::size_t(i)] : why) << "\n";
      rc = 2;
      return nullptr;
    }
  }
  if (!WriteWholeConfig("Config.sqc", sized)) {
    err << name << ": cannot write Config.sqc\n";
    return nullptr;
  }
  GameApplication* app = StartUpGame("");
  // The old bytes go back before `app` is tested, so a failed start takes this step too.
  WriteWholeConfig("Config.sqc", config);
  if (!app) {
    err << name << ": the game did not start (see " << GetLogFileName() << ")\n";
    return nullptr;
  }
  rc = 0;
  return app;
}

void RunOffscreenFrames(GameApplication* app, int frames, float step) {
  // The bound follows the frames still to draw: for 10 frames it starts at 2000 passes and falls
  // by 100 with each one drawn.
  for (int pass = 0; frames > 0 && pass < 100 * frames + 1000 && app->m_Running; ++pass) {
    if (gTimeManager) gTimeManager->ForceNextStep(step);
    if (app->RunPass()) --frames;
  }
}

bool CaptureOffscreenGame(GameApplication* app, int width, int height, const std::string& path) {
  std::vector<std::uint8_t> rgb(std::size_t(width) * std::size_t(height) * 3);
  plat::d3d::Device* dev = app->GetDevice();
  return dev && plat::d3d::Succeeded(dev->ReadBackBuffer24(0, 0, width, height, true, rgb.data())) &&
         WriteScreenPicture(rgb, width, height, path);
}

void EndOffscreenGame(GameApplication* app) {
  ShutDownGame(app);
  PendingLevelEntry() = LevelEntryRequest{};
}

OffscreenSession::~OffscreenSession() {
  // The shutdown comes first, while the game folder is still current.
  if (app_) EndOffscreenGame(app_);
  std::error_code ignored;
  // The error_code form keeps a failed folder change from throwing out of the destructor.
  std::filesystem::current_path(back_, ignored);
}

GameApplication* OffscreenSession::Start(const char* name, int width, int height,
                                         const std::vector<std::string>& options, int& rc, std::ostream& err) {
  app_ = StartOffscreenGame(name, width, height, options, rc, err);
  return app_;
}

int OffscreenSession::Capture(const char* name, int width, int height, const std::string& path, std::ostream& out,
                              std::ostream& err) {
  if (!app_ || !CaptureOffscreenGame(app_, width, height, path)) {
    err << name << ": cannot write " << path << "\n";
    return 1;
  }
  out << name << ": " << path << " (" << width << " x " << height << ")\n";
  return 0;
}

}  // namespace sqtool
