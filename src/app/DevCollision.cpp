/*
 * Answers ray and path questions typed on the console. Both commands check their words first, then
 * get a world from DevCollisionLevel, query it and print the result. The loaded level is
 * preferred; otherwise a demo world is loaded on first need and kept for later calls.
 */
#include "app/DevCollision.h"

#include <charconv>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/DevArgs.h"
#include "collision/CollideTri.h"
#include "collision/HeadlessWorld.h"
#include "collision/PathPlanner.h"
#include "console/Console.h"
#include "packages/PackArchive.h"

namespace {

// Every list but 5 and 7 (5 joins for a sloping segment), both sides.
constexpr std::uint32_t kEveryList = 0xD0BF;
constexpr const char* kDemoPackage = "Media.pack\\DEMO";

}  // namespace

CollisionWorld* DevCollisionLevel(const char* command) {
  // Asked on each call, so a level loaded later takes over from the demo world.
  if (CollisionWorld* w = CurrentCollisionWorld()) return w;
  static std::unique_ptr<HeadlessWorld> demo;
  // Remembers the attempt, not its success: after a failed load the package is not opened again in
  // this run.
  static bool tried = false;
  if (!tried) {
    tried = true;
    PackArchive pack;
    auto w = std::make_unique<HeadlessWorld>();
    // Only a world that loaded completely is kept. It stays owned here, so callers must not delete
    // the pointer they get.
    if (pack.Open(kDemoPackage) && w->Load(pack)) demo = std::move(w);
  }
  if (!demo) {
    ConsolePrintf("%s: no level is loaded and the package %s has no usable collision.", command, kDemoPackage);
    return nullptr;
  }
  ConsolePrintf("%s: no level is loaded; answering on %s.", command, kDemoPackage);
  return demo.get();
}

namespace {

void DevRay(int argc, char** argv) {
  float c[6];
  std::uint32_t flags = kEveryList;
  if (argc == 8) {
    const char* s = argv[7];
    const bool hex = s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
    // from_chars does not accept a 0x prefix, so it is skipped: "0x1F" is read as 1F in base 16
    // and gives 31, while "1F" is read as decimal, stops at the F and fails.
    const char* b = s + (hex ? 2 : 0);
    const char* end = s + std::char_traits<char>::length(s);
    const auto r = std::from_chars(b, end, flags, hex ? 16 : 10);
    // Setting argc to 0 sends a bad flags word to the usage message below.
    if (r.ec != std::errc() || r.ptr != end) argc = 0;
  }
  if ((argc != 7 && argc != 8) || !DevNumbers(argc, argv, 1, c, 6))
    return ConsolePrint("Usage: dev_ray x y z x y z [flags]");
  CollisionWorld* w = DevCollisionLevel(argv[0]);
  if (!w) return;
  Vec3 from{c[0], c[1], c[2]}, to{c[3], c[4], c[5]};
  SegmentHit hit;
  if (!w->TestSegment(from, to, flags, 0xFFFFFFFFu, hit)) return ConsolePrintf("%s: miss.", argv[0]);
  // A hit without a triangle has to leave here, as the full report reads uid and material from it.
  if (hit.m_Model || !hit.m_Tri)
    return ConsolePrintf("%s: a model at t %.4f, point (%.2f %.2f %.2f).", argv[0], double(hit.m_T),
                         double(hit.m_Point.x), double(hit.m_Point.y), double(hit.m_Point.z));
  // Only the low 28 bits of the material are printed: 0x10000005 shows as 5.
  ConsolePrintf("%s: t %.4f at (%.2f %.2f %.2f), normal (%.2f %.2f %.2f), triangle %d, material %d%s.", argv[0],
                double(hit.m_T), double(hit.m_Point.x), double(hit.m_Point.y), double(hit.m_Point.z),
                double(hit.m_Normal.x), double(hit.m_Normal.y), double(hit.m_Normal.z), int(hit.m_Tri->uid),
                int(hit.m_Tri->material & 0x0FFFFFFF), hit.m_Tri->SeeThroughMaterial() ? " (see-through)" : "");
}

void DevPath(int argc, char** argv) {
  float c[6];
  if (argc != 7 || !DevNumbers(argc, argv, 1, c, 6)) return ConsolePrint("Usage: dev_path x y z x y z");
  CollisionWorld* w = DevCollisionLevel(argv[0]);
  if (!w) return;
  PlannedPath path;
  // The planner fills in the expansion count on failure too, so the message shows how far the
  // search went.
  if (!PlanPath(*w, {c[0], c[1], c[2]}, {c[3], c[4], c[5]}, path))
    return ConsolePrintf("%s: no path (%d nodes expanded).", argv[0], path.expansions);
  int doors = 0, ladders = 0;
  // Doors are counted one by one, so a leg with two doors adds 2 here but gets a single line in
  // the list below.
  for (const PlannedLeg& l : path.legs) doors += int(l.doors.size()), ladders += l.ladder;
  ConsolePrintf("%s: %d legs, cost %.2f, %d doors, %d ladders (%d nodes expanded).", argv[0], int(path.legs.size()),
                double(path.total), doors, ladders, path.expansions);
  // Plain walking legs appear only in the total; just those with a door or ladder are listed.
  for (const PlannedLeg& l : path.legs)
    if (!l.doors.empty() || l.ladder)
      ConsolePrintf("  to (%.1f %.1f %.1f): %s%s", double(l.to.x), double(l.to.y), double(l.to.z),
                    l.doors.empty() ? "" : "through a door ", l.ladder ? "up or down a ladder" : "");
}

}  // namespace

// The last argument marks both commands as cheats, which keeps them out of the help list and Tab
// completion.
void RegisterCollisionDevCommands(Console& console) {
  console.RegisterCommand(DevRay, "dev_ray", true);
  console.RegisterCommand(DevPath, "dev_path", true);
}
