// sqtool spottime: the spot time formula alone, for tuning: view cone and
// range, exposure and the seconds an observer needs to notice a target.
#include <cstdio>
#include <ostream>

#include "Monster/senses/SenseCommon.h"
#include "Monster/senses/SpotState.h"
#include "Monster/senses/Spotting.h"
#include "sqtool/Commands.h"
#include "sqtool/SenseTool.h"

namespace sqtool {

namespace {
// Returns the exit code 2 along with printing, so that each failing test in the parser can leave
// with a single return.
int SpotTimeUsage(std::ostream& err) {
  err << "usage: sqtool spottime --eye E --aim K --dist D --light L --daylight G --pose P [--stealth S]\n"
         "                       [--yaw U] [--vision V] [--scope KIND ANGLE DISTANCE SHADOW] [--lamp] [--local]\n"
         "  E eyesight skill 0..100, K aim kind -1..5, D horizontal distance, L light at the target 0..1,\n"
         "  G daylight 0..1, P target pose 0 lie 1 sit 2 stand, U yaw off the heading (radians).\n";
  return 2;
}
}  // namespace

int CmdSpotTime(const Args& args, std::ostream& out, std::ostream& err) {
  using senses_tool::Number;
  SpotInputs in;
  ScopeFacts scope;
  // One mark for each required option, in the order eye, aim, dist, light, daylight, pose. The
  // other options may be left out and then keep the defaults of SpotInputs.
  bool need[6] = {};
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& f = args[i];
    float v = 0;
    // Looks ahead without consuming: the value is skipped further down, so --lamp and --local can
    // be followed directly by the next option.
    const bool hasValue = i + 1 < args.size() && Number(args[i + 1], v);
    if (f == "--lamp") {
      in.observerLight = true;
    } else if (f == "--local") {
      in.observerIsLocal = true;
    } else if (f == "--scope" && i + 4 < args.size()) {
      float k = 0;
      if (!Number(args[i + 1], k) || !Number(args[i + 2], scope.viewAngle) || !Number(args[i + 3], scope.distance) ||
          !Number(args[i + 4], scope.shadowImpact))
        return SpotTimeUsage(err);
      scope.kind = int(k);
      // The inputs keep a pointer, so scope is declared at function level to live until
      // ComputeSpotTime has run.
      in.scope = &scope;
      // Skips the four values; the loop's own step then moves on to the next option.
      i += 4;
    } else if (!hasValue) {
      return SpotTimeUsage(err);
    } else {
      ++i;
      if (f == "--eye" && v >= 0 && v <= 100) {
        // The skill is given in percent and used as a fraction: 75 becomes 0.75.
        in.eyeSight = v / 100, need[0] = true;
      } else if (f == "--aim" && v >= -1 && v <= 5) {
        // The cast cuts towards zero, so 2.7 is taken as kind 2.
        in.aimKind = int(v), need[1] = true;
      } else if (f == "--dist" && v >= 0) {
        in.distance = v, need[2] = true;
      } else if (f == "--light" && v >= 0 && v <= 1) {
        in.light = v, need[3] = true;
      } else if (f == "--daylight" && v >= 0 && v <= 1) {
        in.daylight = v, need[4] = true;
      } else if (f == "--pose" && v >= 0 && v <= 2) {
        in.targetPose = int(v), need[5] = true;
      } else if (f == "--stealth" && v >= 0 && v <= 1) {
        in.stealth = v;
      } else if (f == "--yaw" && v >= 0 && v <= 3.1416f) {
        in.yawDifference = v;
      } else if (f == "--vision" && v >= 0) {
        in.visionFactor = v;
      } else {
        // Reached by an unknown option and also by a known one whose value is out of range.
        return SpotTimeUsage(err);
      }
    }
  }
  for (bool n : need)
    if (!n) return SpotTimeUsage(err);
  const SpotResult r = ComputeSpotTime(in);
  char line[200];
  std::snprintf(line, sizeof line, "H %.5f  N %.5f  R %.3f\n", double(r.halfAngle), double(r.innerAngle),
                double(r.range));
  out << line;
  // kNotSpotted and above stand for no finite result, so exposure and time are each tested before
  // they are printed as numbers.
  if (r.exposure >= kNotSpotted)
    out << "T never (outside the cone, or a lamp in too bright a light)\n";
  else
    std::snprintf(line, sizeof line, "T %.3f\n", double(r.exposure)), out << line;
  if (r.time >= kNotSpotted)
    out << "time never\n";
  else
    std::snprintf(line, sizeof line, "time %.1f s\n", double(r.time)), out << line;
  return 0;
}

}  // namespace sqtool
