// sqtool autocamera: the automatic camera's reactions as the game reads them
// from a flag file ("AutoCamera.cfg" by default), one event a line, so a
// hand-edited file can be checked before a game starts.
#include <ostream>
#include <string>

#include "core/TextReader.h"
#include "sqtool/Commands.h"
#include "tactical/camera/AutoCamera.h"

namespace sqtool {

int CmdAutoCamera(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() > 2) {
    err << "usage: sqtool autocamera [FILE]  (FILE defaults to AutoCamera.cfg)\n";
    return 2;
  }
  const std::string path = args.size() < 2 ? "AutoCamera.cfg" : args[1];
  int flags[ceEventCount] = {};
  AutoCamera camera(flags);
  if (!camera.Load(path.c_str())) {
    err << "autocamera: cannot read " << path << " (the game would turn every event off)\n";
    return 1;
  }
  static const struct {
    int bit;
    const char* name;
  } kBits[] = {
      {cfPause, "Pause"}, {cfSelect, "Select"}, {cfDrawShortcut, "DrawShortcut"}, {cfMoveCamera, "MoveCamera"}};
  for (int e = 1; e < ceEventCount; ++e) {
    out << e << ' ' << CameraEventName(e) << ':';
    if (flags[e] == 0) out << " off";
    for (const auto& b : kBits)
      if (flags[e] & b.bit) out << ' ' << b.name;
    out << '\n';
  }
  return 0;
}

}  // namespace sqtool
