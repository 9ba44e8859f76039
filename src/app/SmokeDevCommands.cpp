/*
 * Makes smoke clouds for testing and reports on the running ones, through a single console
 * command. The words are read left to right: an optional duration, then an optional point, and
 * whatever is left over brings up the usage line. A cloud is started only after all the words have
 * been accepted.
 */
#include "app/SmokeDevCommands.h"

#include <cstring>

#include "app/DevArgs.h"
#include "console/Console.h"
#include "effects/EffectManager.h"
#include "effects/Smoke.h"

namespace {

constexpr const char* kSmokeUsage = "Usage: dev_smoke [SECONDS] [at X Y Z | here] | dev_smoke list";

void ListClouds() {
  if (SmokeClouds().empty()) return ConsolePrint("dev_smoke: no smoke.");
  for (const SmokeCloud* c : SmokeClouds()) {
    Vec3 low, high;
    c->Box(&low, &high);
    ConsolePrintf("dev_smoke: cloud %d at (%.1f %.1f %.1f), %.1f s of smoke: %d emitters, %d clusters, %d spheres",
                  c->EffectId(), double(c->Origin().x), double(c->Origin().y), double(c->Origin().z),
                  double(c->Elapsed()), c->EmitterCount(), c->LiveClusters(), int(c->Spheres().size()));
  }
}

// A cloud of a smoke grenade emitting SECONDS (20) of game time.
void DevSmoke(int argc, char** argv) {
  // Handled before the level check, so listing works with no level loaded.
  if (argc == 2 && std::strcmp(argv[1], "list") == 0) return ListClouds();
  if (!gEffectManager) return ConsolePrint("dev_smoke: no level is loaded.");
  int i = 1;
  float seconds = 20;
  // A first word that is no number is left for the point, and the 20 seconds stand.
  if (i < argc && DevNumber(argv[i], seconds)) {
    if (seconds < 0 || seconds > 600) return ConsolePrint(kSmokeUsage);
    ++i;
  }
  Vec3 point;
  int next = i;
  if (i == argc) {
    // No point: the ground under the cursor, or the view.
    char here[] = "here";
    // DevPoint reads words, so a command line saying "here" is built for it.
    char* words[] = {argv[0], here};
    if (!DevPoint(2, words, 1, point, next)) return ConsolePrint(kSmokeUsage);
  } else {
    if (std::strcmp(argv[i], "at") == 0) ++i;
    // The "at" is optional; words after the point are refused.
    if (!DevPoint(argc, argv, i, point, next) || next != argc) return ConsolePrint(kSmokeUsage);
  }
  EffItem* e = StartSmokeCloud(point, kSmokeTimeScale * seconds, 1, -1);
  if (!e) return ConsolePrint("dev_smoke: no cloud could be made there.");
  ConsolePrintf("dev_smoke: cloud %d at (%.1f %.1f %.1f) for %.0f s.", e->GEIID, double(point.x), double(point.y),
                double(point.z), double(seconds));
}

}  // namespace

void RegisterSmokeDevCommands(Console& console) { console.RegisterCommand(DevSmoke, "dev_smoke", true); }
