// sqtool sight: the line-of-sight ray between two points of a level as an
// actor's eyes cast it, and the light at the target as spotting sees it at a
// time of day: the brightest lightmap texel under the target, the pages
// composed as the game composes them then (sun or moon, lamps burning from
// 19:00 to 05:30, doors shut), over the daylight.
#include <cstdio>
#include <cstring>
#include <map>
#include <ostream>
#include <vector>

#include "Monster/senses/Spotting.h"
#include "collision/CollideTri.h"
#include "collision/HeadlessWorld.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "packages/PackArchive.h"
#include "sqtool/Commands.h"
#include "sqtool/PackLayers.h"
#include "sqtool/SenseTool.h"
#include "world/LightGroups.h"
#include "world/LightManager.h"
#include "world/LightSource.h"
#include "world/LightmapCompose.h"
#include "world/Lightmaps.h"
#include "world/SunModel.h"

namespace sqtool {

namespace {

int SightUsage(std::ostream& err) {
  err << "usage: sqtool sight GAMEDIR PACK EX EY EZ TX TY TZ [--time HH:MM]\n"
         "  PACK is a level package by its name in GAMEDIR's Media.pack (DEMO), Media.pack\\DEMO, its .sqp or\n"
         "  .sqi file or a path to either, or a level description (.txt or its folder);\n"
         "  the sight ray from the eye to the target (solid lists and scene objects), what it hits,\n"
         "  and the light spotting sees at the target (12:00 unless given): the brightest lightmap texel\n"
         "  under it over the daylight (a description has no lightmaps: daylight only).\n";
  return 2;
}

// The light of the asked time: the daylight, and the lightmap pages of the
// package composed on demand with the lamps as the game has them then.
struct ToolLight {
  float daylight = 1;
  int minutes = 12 * 60;
  const PackArchive* pack = nullptr;
  int dim = 256;
  bool lampsOn = false;
  LightGroupRecord records[kLightGroupCount];
  std::uint8_t states[kLightGroupCount] = {};
  float ambient[3] = {};
  std::map<int, std::vector<std::uint8_t>> pages;

  void Prepare(const PackArchive& p, int lightmapDim) {
    pack = &p;
    dim = SanitizeLightmapDim(lightmapDim);
    std::vector<std::uint8_t> torch;
    p.ReadEntry("Torch.ini", torch);
    LevelLightList lights;
    ReadTorchIni(torch.data(), torch.size(), "Torch.ini", lights, records, states);
    lampsOn = LightManager::IsNightWindow(minutes / 60, minutes % 60);
    // By day the level's lamps are out unless they always burn.
    if (!lampsOn)
      for (const LevelLight& l : lights.Items())
        if (l.light->group > 1 && l.light->group < kLightGroupCount && !records[l.light->group].alwaysOn)
          states[l.light->group] = kGroupOff;
    UpdateSkyLightGroups(float(minutes * 60), records, states, ambient);
  }

  bool LightmapTexelSum(int page, int s, int t, int* sum) {
    if (!pack || !sum || page < 0 || page > 31 || s < 0 || t < 0 || s >= dim || t >= dim) return false;
    auto it = pages.find(page);
    if (it == pages.end()) {
      std::vector<std::uint8_t> texels(std::size_t(dim) * std::size_t(dim) * 4);
      PackLayers layers(*pack);
      ComposeJob job;
      job.dim = dim;
      job.page = page;
      job.slot = TimeSlotForMinute(minutes);
      job.states = states;
      job.records = records;
      job.ambient = ambient;
      job.layers = &layers;
      SeedLooksRandom(1);
      ComposeLightmap(job, texels.data(), dim * 4);
      it = pages.emplace(page, std::move(texels)).first;
    }
    std::uint32_t v = 0;
    std::memcpy(&v, it->second.data() + (std::size_t(t) * std::size_t(dim) + std::size_t(s)) * 4, 4);
    *sum = int(v >> 16 & 255) + int(v >> 8 & 255) + int(v & 255);
    return true;
  }
};

ToolLight* g_light = nullptr;
bool ToolTexels(int page, int s, int t, int* sum) { return g_light && g_light->LightmapTexelSum(page, s, t, sum); }

bool NoTexels(int, int, int, int*) { return false; }

}  // namespace

int CmdSight(const Args& args, std::ostream& out, std::ostream& err) {
  using namespace senses_tool;
  Vec3 eye, target;
  if (args.size() < 9 || !Point(args, 3, eye) || !Point(args, 6, target)) return SightUsage(err);
  int minutes = 12 * 60;
  for (std::size_t i = 9; i < args.size(); ++i) {
    if (args[i] == "--time" && i + 1 < args.size() && TimeOfDay(args[i + 1], minutes)) {
      ++i;
    } else {
      return SightUsage(err);
    }
  }
  Scene scene;
  if (!scene.Load(args[1], args[2], err)) return 1;
  static ToolLight light;  // large; one at a time
  light = ToolLight{};
  light.daylight = DaylightAt(minutes);
  light.minutes = minutes;
  PackArchive pack;
  const bool lightmaps = !scene.Level().description && pack.Open(scene.Level().path);
  if (lightmaps) light.Prepare(pack, scene.World().m_LightmapDim);
  g_light = &light;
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
  std::snprintf(line, sizeof line, "time %02d:%02d  daylight %.3f  %s  light at the target %.3f%s\n", minutes / 60,
                minutes % 60, double(light.daylight),
                !lightmaps      ? "no lightmaps"
                : light.lampsOn ? "lamps burning"
                                : "lamps out",
                double(LightLevelAt(target, light.daylight, lightmaps ? &ToolTexels : &NoTexels)),
                lightmaps ? "" : " (daylight only)");
  out << line;
  g_light = nullptr;
  light.pages.clear();
  return blocked ? 1 : 0;
}

}  // namespace sqtool
