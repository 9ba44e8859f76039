// The game's videos: screen 28 (registered by ConnectAudio), the death
// video's ending, the console's video commands and dev_video.
#include <string>

#include "app/AppAudio.h"
#include "app/AppConsoleHost.h"
#include "app/GameApplication.h"
#include "audio/VideoScreen.h"
#include "console/Console.h"
#include "game/GameModes.h"
#include "platform/fs/FileSystem.h"
#include "platform/video/Video.h"
#include "ui/ScreenManager.h"

bool AppConsoleHost::ShowVideo(const char* path, const char* text, ScreenId after) {
  return ::ShowVideo(path, text, after);
}

bool AppConsoleHost::ShowDeathVideo(const char* text) {
  ::ShowDeathVideo(text);
  return true;
}

bool AppConsoleHost::EndWithDeathVideo(const char* text) {
  if (!gApp) return false;
  gApp->PlayVideoByName(text);
  return true;
}

// dev_video [FILE [TEXT]]: plays a video of the game folder (the logo when
// none is named) with subtitle lines ("^" between them), whatever the
// options say, and goes back to the screen that was open.
void DevVideo(int argc, char** argv) {
  const std::string path = argc >= 2 ? argv[1] : "Media\\Video\\logo.bik";
  std::string text;
  for (int i = 2; i < argc; ++i) text += std::string(i > 2 ? " " : "") + argv[i];
  std::string why;
  const auto file = plat::video::VideoFile::Open(plat::fs::Resolve(path).string(), &why);
  if (!file) return ConsolePrintf("%s: %s is no video that plays (%s).", argv[0], path.c_str(), why.c_str());
  ConsolePrintf("%s: %s: %d x %d, %.3g fps, %d frame(s), %s%s%s.", argv[0], path.c_str(), file->Width(), file->Height(),
                file->FrameRate(), file->FrameCount(), file->CodecName().c_str(),
                file->HasSound() ? " with " : ", silent", file->SoundCodecName().c_str());
  const ScreenId back = ScreenManager::OpenScreen();
  if (!::ShowVideo(path.c_str(), text.c_str(), IsScreen(back) && back != ScreenId::Video ? back : ScreenId::MainMenu))
    ConsolePrintf("%s: the video screen did not open.", argv[0]);
}
