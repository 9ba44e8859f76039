// The game's music: the stream player (its worker feeds the sound device;
// a file's end comes back as a window message) and the music manager,
// stepped by the frames and the loading pump.
#include <cstring>
#include <memory>

#include "app/AppActorHooks.h"
#include "app/AppAudio.h"
#include "app/AppConsoleHost.h"
#include "app/GameState.h"
#include "app/TimeManager.h"
#include "audio/MusicManager.h"
#include "audio/MusicStreamPlayer.h"
#include "console/Console.h"
#include "core/Options.h"
#include "platform/stream/Stream.h"
#include "platform/window/Messages.h"
#include "platform/window/Window.h"

namespace win = plat::window;

namespace {
std::unique_ptr<MusicStreamPlayer> gMusicStreamPlayerOwned;
}  // namespace

void CreateMusicStreamPlayer() {
  plat::stream::StartWorker();
  gMusicStreamPlayerOwned.reset();
  gMusicStreamPlayer = nullptr;
  // Called on the stream worker: the window queue carries it to the main thread.
  gMusicStreamPlayerOwned = std::make_unique<MusicStreamPlayer>([](int slot) {
    const std::uint32_t msg = slot == 0 ? win::WM_MUSIC_SLOT0 : slot == 1 ? win::WM_MUSIC_SLOT1 : win::WM_MUSIC_SPEECH;
    win::PostMessage(msg, 0, 0);
  });
  gMusicStreamPlayer = gMusicStreamPlayerOwned.get();
  gMusicStreamPlayer->onTrackEnding = [] {
    if (gMusicManager) gMusicManager->OnTrackEnding();
  };
}

void FreeMusicStreamPlayer() {
  gMusicStreamPlayerOwned.reset();
  gMusicStreamPlayer = nullptr;
  // The worker stops before the effect manager closes the sound device.
  plat::stream::StopWorker();
}

void AppActorHooks::PostMusicEvent(int event) {
  if (gMusicManager) gMusicManager->PostEvent(event);
}

bool AppConsoleHost::SetMusicPosition(float seconds) {
  if (!gMusicStreamPlayer) return false;
  gMusicStreamPlayer->SeekCurrent(seconds);
  return true;
}

namespace {
bool gMusicDebug = false;
}  // namespace

void DrawMusicDebug() {
  if (gMusicDebug && gMusicStreamPlayer) gMusicStreamPlayer->DrawDebug();
}

// dev_musicdebug [on|off]: the stream slots' states and tracks over every screen.
void DevMusicDebug(int argc, char** argv) {
  if (argc > 2 || (argc == 2 && std::strcmp(argv[1], "on") != 0 && std::strcmp(argv[1], "off") != 0))
    return ConsolePrint("Usage: dev_musicdebug [on|off]");
  gMusicDebug = argc == 2 ? std::strcmp(argv[1], "on") == 0 : !gMusicDebug;
  ConsolePrintf("%s: the music slots are %s.", argv[0], gMusicDebug ? "shown" : "hidden");
}

// dev_music [EVENT]: the music's state, its slots and queued events; with
// an event name (UnderFire, EnterSector, ...) that event is posted first.
void DevMusic(int argc, char** argv) {
  if (argc > 2) return ConsolePrint("Usage: dev_music [EVENT]");
  if (!gMusicManager) return ConsolePrintf("%s: there is no music manager.", argv[0]);
  if (argc == 2) {
    const int event = MusicEventByName(argv[1]);
    if (event < 0) return ConsolePrintf("%s: no music event is named %s.", argv[0], argv[1]);
    ConsolePrintf("%s: %s %s.", argv[0], argv[1], gMusicManager->PostEvent(event) ? "posted" : "dropped as a repeat");
  }
  ConsolePrintf("%s: %s", argv[0], gMusicManager->Describe().c_str());
}
