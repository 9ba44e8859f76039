// sqtool pick: what the tactical controller's cursor meets in a level, seen
// from a camera (for level makers: where a click lands, which door it opens).
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "collision/CollideTri.h"
#include "collision/HeadlessWorld.h"
#include "core/Maths.h"
#include "level/LevelScene.h"
#include "sqtool/Commands.h"
#include "sqtool/LevelLoad.h"
#include "tactical/camera/TacticalCamera.h"

namespace sqtool {

namespace {

// The controller's world pick: the solid surfaces.
constexpr std::uint32_t kPickFlags = 0x1009f;

// Accepts a word only if strtof uses all of it and the value is finite: 12px, an empty word, nan
// and 1e99, which overflows a float, are refused.
bool Num(const std::string& s, float& v) {
  char* end = nullptr;
  v = std::strtof(s.c_str(), &end);
  return end && *end == 0 && end != s.c_str() && std::isfinite(v);
}

std::string P(const Vec3& v) {
  char b[96];
  std::snprintf(b, sizeof b, "%.3f %.3f %.3f", double(v.x), double(v.y), double(v.z));
  return b;
}

}  // namespace

int CmdPick(const Args& args, std::ostream& out, std::ostream& err) {
  float cam[5] = {}, at[2] = {}, size[2] = {800, 600};
  bool haveCamera = false, haveAt = false, ok = args.size() >= 2;
  // "pick GAMEDIR LEVEL ..." as the other commands, or "pick LEVEL ...".
  const bool gameDirGiven = args.size() >= 3 && args[2].rfind("--", 0) != 0;
  // pick GAME DEMO --camera ... puts the level at index 2, pick DEMO --camera ... at 1. Options
  // are read from the word after it.
  const std::size_t levelArg = gameDirGiven ? 2 : 1;
  for (std::size_t i = levelArg + 1; ok && i < args.size(); ++i) {
    if (args[i] == "--camera" && i + 5 < args.size()) {
      // After a bad number ok stays false: the && skips the remaining reads and the outer loop
      // ends.
      for (float& c : cam) ok = ok && Num(args[++i], c);
      haveCamera = true;
    } else if (args[i] == "--at" && i + 2 < args.size()) {
      for (float& c : at) ok = ok && Num(args[++i], c);
      haveAt = true;
    } else if (args[i] == "--size" && i + 2 < args.size()) {
      // A size of at least 1 keeps the aspect ratio and the pixel divisions below away from zero.
      for (float& c : size) ok = ok && Num(args[++i], c) && c >= 1 && c <= 16384;
    } else {
      ok = false;
    }
  }
  if (!ok || !haveCamera || !haveAt) {
    err << "usage: sqtool pick [GAMEDIR] LEVEL --camera x y z yaw pitch --at X Y [--size W H]   (exit 1 on a miss)\n"
           "  yaw and pitch in degrees as dev_camera takes them; X Y a pixel of a W x H screen (800 x 600).\n  "
        << kLevelForms << ".\n";
    return 2;
  }
  const std::string game = gameDirGiven ? args[1] : DefaultGameFolder();
  if (std::error_code ec; gameDirGiven && !std::filesystem::is_directory(game, ec)) {
    err << "sqtool pick: no game folder '" << game << "'\n";
    return 2;
  }
  HeadlessWorld w;
  LevelArg level;
  std::vector<std::uint8_t> index;
  // index is filled during loading and read again at the end for the objects' uses. A failure
  // returns 2, which leaves 1 to mean a miss.
  if (!ResolveLevelArg(args[levelArg], game, true, level, err, "sqtool pick") ||
      !LoadLevel(level, w, err, "sqtool pick", &index))
    return 2;
  TacticalCamera camera;
  camera.m_Position = Vec3(cam[0], cam[1], cam[2]);
  camera.m_Angles.yaw = cam[3] * kPi / 180.0f;
  camera.m_Angles.pitch = cam[4] * kPi / 180.0f;
  const Matrix4 view = camera.ViewMatrix();
  Matrix4 projection;
  // The vertical angle is 45 degrees. The vector below undoes this scaling: on 800 x 600, pixel
  // (400, 300) gives (0, 0, 1), straight ahead, and (800, 300) gives x = 1 / 1.811 = 0.552. Y is
  // negated because pixel rows count downwards.
  MatrixPerspectiveFovLH(projection, kPi / 4, size[0] / size[1], 0.1f, 1000.0f);
  // The ray through the pixel, as the controller casts it.
  const Vec3 v((2.0f * at[0] / size[0] - 1.0f) / projection.m[0][0],
               -(2.0f * at[1] / size[1] - 1.0f) / projection.m[1][1], 1.0f);
  Matrix4 inv;
  if (!MatrixInverse(inv, nullptr, view)) {
    err << "sqtool pick: the camera's view cannot be inverted\n";
    return 2;
  }
  // A direction must be turned but not moved, so only the 3 x 3 part of the inverse view is
  // applied. Its row 3, the camera's position, becomes the start of the ray.
  Vec3 d(v.x * inv.m[0][0] + v.y * inv.m[1][0] + v.z * inv.m[2][0],
         v.x * inv.m[0][1] + v.y * inv.m[1][1] + v.z * inv.m[2][1],
         v.x * inv.m[0][2] + v.y * inv.m[1][2] + v.z * inv.m[2][2]);
  // Unit length makes the factor 1000 below the ray's reach in world units.
  d = d * (1.0f / std::sqrt(Vec3LengthSq(d)));
  Vec3 from(inv.m[3][0], inv.m[3][1], inv.m[3][2]), to = from + d * 1000.0f;
  SegmentHit hit;
  if (!w.TestSegment(from, to, kPickFlags, 0xFFFFFFFFu, hit)) {
    out << "miss: the ray from " << P(from) << " along " << P(d) << " meets nothing\n";
    return 1;
  }
  out << "point " << P(hit.m_Point) << "\n";
  out << "normal " << P(hit.m_Normal) << "\n";
  // The cast is unchecked: it relies on the owners of this world's triangles being StandInObject.
  // Without a triangle or an owner the hit counts as ground.
  const auto* owner = hit.m_Tri ? static_cast<const StandInObject*>(hit.m_Tri->owner) : nullptr;
  out << "object " << (owner ? "\"" + owner->m_Name + "\"" : std::string("none (the ground)")) << "\n";
  // The place in w.m_Doors is the value printed for a switch object; -1 means the object is not
  // listed there.
  int door = -1;
  for (std::size_t i = 0; i < w.m_Doors.size(); ++i)
    if (owner && w.m_Doors[i] == owner) door = int(i);
  // In the order the controller tests them: lamps, doors, passages, quest objects.
  const std::map<std::string, level::ObjectUse> uses = level::ReadObjectUses(index);
  const auto use = owner ? uses.find(owner->m_Name) : uses.end();
  // The first match wins: an object that is both a light switch and listed in m_Doors prints kind
  // 3, not 2. Without an owner, use is uses.end() and door is -1, so the chain falls through to
  // kind 0.
  if (use != uses.end() && use->second.lightSwitch)
    out << "kind 3 (light switch: a click switches its lamps)\n";
  else if (door >= 0)
    out << "kind 2 (switch object), value " << door << "\n";
  else if (owner && owner->m_IsLadder)
    out << "kind 4 (passage: a click climbs it)\n";
  else if (use != uses.end() && !use->second.event.empty())
    out << "kind 9 (quest object: a man beside it raises \"" << use->second.event << "\")\n";
  else
    out << "kind 0 (ground: a click walks there)\n";
  return 0;
}

}  // namespace sqtool
