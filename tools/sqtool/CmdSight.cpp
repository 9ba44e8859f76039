// sqtool sight: the line-of-sight ray between two points of a level as an
// actor's eyes cast it, and the light at the target at a time of day.
#include <cstdio>
#include <ostream>

#include "Monster/senses/Spotting.h"
#include "collision/CollideTri.h"
#include "collision/HeadlessWorld.h"
#include "core/Maths.h"
#include "sqtool/Commands.h"
#include "sqtool/SenseTool.h"

namespace sqtool {

namespace {

int Usage(std::ostream& err) {
  err << "usage: sqtool sight GAMEDIR PACK EX EY EZ TX TY TZ [--time HH:MM]\n"
         "  the sight ray from the eye to the target (solid lists and scene objects), what it hits,\n"
         "  and the light level at the target by daylight (12:00 unless given).\n";
  return 2;
}

}  // namespace

int CmdSight(const Args& args, std::ostream& out, std::ostream& err) {
  using namespace senses_tool;
  Vec3 eye, target;
  if (args.size() < 9 || !Point(args, 3, eye) || !Point(args, 6, target)) return Usage(err);
  int minutes = 12 * 60;
  for (std::size_t i = 9; i < args.size(); ++i) {
    if (args[i] == "--time" && i + 1 < args.size() && TimeOfDay(args[i + 1], minutes)) {
      ++i;
    } else {
      return Usage(err);
    }
  }
  Scene scene;
  if (!scene.Load(args[1], args[2], err)) return 1;
  // Daylight of the asked time; no lightmap texels (they are composed by the game).
  const float daylight = DaylightAt(minutes);
  Vec3 a = eye, b = target;
  SegmentHit hit;
  const bool blocked = scene.World().TestSegment(a, b, 0x1049F, 2, hit) && hit.m_T < 1.0f;
  char line[256];
  if (blocked) {
    std::snprintf(line, sizeof line, "ray blocked at t %.4f, point (%.3f %.3f %.3f)%s\n", double(hit.m_T),
                  double(hit.m_Point.x), double(hit.m_Point.y), double(hit.m_Point.z),
                  hit.m_Model ? ", a scene object" : "");
  } else {
    std::snprintf(line, sizeof line, "ray clear over %.3f\n", double(Vec3Length(target - eye)));
  }
  out << line;
  std::snprintf(line, sizeof line, "time %02d:%02d  daylight %.3f  light at the target %.3f\n", minutes / 60,
                minutes % 60, double(daylight), double(LightLevelAt(target, daylight)));
  out << line;
  return blocked ? 1 : 0;
}

}  // namespace sqtool
