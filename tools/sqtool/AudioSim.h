// The sound tool's offline runs: a sound rendered to a wave, the music
// manager's choices over a script of events.
#pragma once
#include <ostream>
#include <string>

#include "audio/AudioServices.h"
#include "platform/fs/FileSystem.h"
#include "sqtool/Commands.h"

namespace sqtool {

// Runs `body` in the game folder `dir` and goes back; 1 (said on `err` under
// `what`) when there is no such folder.
template <class Body>
int InGameFolder(const std::string& dir, const char* what, std::ostream& err, Body&& body) {
  const std::string old = plat::fs::CurrentFolder();
  if (!plat::fs::ChangeFolder(dir)) {
    err << what << ": no game folder " << dir << "\n";
    return 1;
  }
  const int code = body();
  plat::fs::ChangeFolder(old);
  return code;
}

// The command's view of the game over the game's own while it runs; the
// game's comes back after.
class ToolAudioServices {
 public:
  explicit ToolAudioServices(AudioServices& services) : before_(GetAudioServices()) { SetAudioServices(&services); }
  ~ToolAudioServices() { SetAudioServices(&before_); }
  ToolAudioServices(const ToolAudioServices&) = delete;
  ToolAudioServices& operator=(const ToolAudioServices&) = delete;

 private:
  AudioServices& before_;
};

int SoundRender(const Args& args, std::ostream& out, std::ostream& err);
int MusicSimulate(const Args& args, std::ostream& out, std::ostream& err);

}  // namespace sqtool
