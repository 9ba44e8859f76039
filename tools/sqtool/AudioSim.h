// The sound tool's offline runs: a sound rendered to a wave, the music
// manager's choices over a script of events.
#pragma once
#include <ostream>

#include "sqtool/Commands.h"

namespace sqtool {

int SoundRender(const Args& args, std::ostream& out, std::ostream& err);
int MusicSimulate(const Args& args, std::ostream& out, std::ostream& err);

}  // namespace sqtool
