// sqtool level lightmap: one lightmap page of a level package composed as the
// game composes it, at a time of day and with chosen door and lamp states.
#include <cstdio>
#include <cstring>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "collision/HeadlessWorld.h"
#include "core/Random.h"
#include "demo/BuildSupport.h"
#include "demo/Image.h"
#include "packages/PackArchive.h"
#include "platform/text/Encoding.h"
#include "sqtool/Commands.h"
#include "sqtool/LevelLoad.h"
#include "sqtool/PackLayers.h"
#include "world/LightGroups.h"
#include "world/LightSource.h"
#include "world/LightmapCompose.h"
#include "world/Lightmaps.h"
#include "world/SunModel.h"
#include "world/TwoStateEntry.h"

namespace sqtool {
namespace {

constexpr const char* kLightmapUsage =
    "usage: sqtool level lightmap PACKAGE PAGE --time HH:MM [--doors 0,1,...] [--groups G=on|off|broken,...] [--nv]\n"
    "                             OUT.png\n"
    "  composes lightmap page PAGE of a level package (its name in the game folder's Media.pack, DEMO,\n"
    "  Media.pack\\DEMO, its .sqp or .sqi file or a path to either) as the game does at that time:\n"
    "  the listed doors open (switch numbers), lamp groups as given (all on otherwise), the night-vision set\n"
    "  with --nv; the page noise is seeded, so the picture is the same every run\n";

// Appends the items to out and drops empty ones, so "0,,2" gives "0" and "2". It returns false
// when nothing is left in out, so the caller does not take a bare comma for a list.
bool CommaList(const std::string& text, std::vector<std::string>& out) {
  std::stringstream s(text);
  for (std::string item; std::getline(s, item, ',');)
    if (!item.empty()) out.push_back(item);
  return !out.empty();
}

}  // namespace

// Returns 2 for bad arguments, including a door number the level does not have, and 1 when the
// level cannot be found or loaded or the picture cannot be written. The text is checked first, the
// level loaded next, and the page composed last from the two together.
int LevelLightmap(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() < 5) {
    err << kLightmapUsage;
    return 2;
  }
  const std::string base = args[2];
  // -1 marks a value not given yet. Hour and minute are read by the same scan, so a test of the
  // hour alone tells later whether --time was there.
  int page = -1, hour = -1, minute = -1;
  if (std::sscanf(args[3].c_str(), "%d", &page) != 1 || page < 0 || page > 31) {
    err << "sqtool: the page must be 0..31\n" << kLightmapUsage;
    return 2;
  }
  std::vector<int> openDoors;
  std::vector<std::pair<int, std::uint8_t>> groups;
  bool night = false;
  std::string outPath;
  for (std::size_t i = 4; i < args.size(); ++i) {
    std::vector<std::string> items;
    // An option that takes a value matches only when an argument follows it. As the last argument
    // it falls through to the usage text.
    if (args[i] == "--time" && i + 1 < args.size()) {
      if (std::sscanf(args[++i].c_str(), "%d:%d", &hour, &minute) != 2 || hour < 0 || hour > 23 || minute < 0 ||
          minute > 59) {
        err << "sqtool: " << args[i] << " is not a time of day\n";
        return 2;
      }
    } else if (args[i] == "--doors" && i + 1 < args.size() && CommaList(args[++i], items)) {
      // The numbers are only collected here, because how many doors there are is known once the
      // level is loaded.
      for (const std::string& d : items) openDoors.push_back(std::atoi(d.c_str()));
    } else if (args[i] == "--groups" && i + 1 < args.size() && CommaList(args[++i], items)) {
      for (const std::string& g : items) {
        // Without '=' the state stays empty, v becomes -1 and the item is refused. For "12=off",
        // atoi stops at the '=' and gives group 12, and the text after it gives kGroupOff.
        const std::size_t eq = g.find('=');
        const std::string state = eq == std::string::npos ? "" : g.substr(eq + 1);
        const int n = std::atoi(g.c_str());
        const int v = state == "on" ? kGroupOn : state == "off" ? kGroupOff : state == "broken" ? kGroupBroken : -1;
        if (v < 0 || n < 2 || n > 511) {
          err << "sqtool: '" << g << "' is not GROUP=on|off|broken with a lamp group 2..511\n";
          return 2;
        }
        groups.push_back({n, std::uint8_t(v)});
      }
    } else if (args[i] == "--nv") {
      // The first argument that does not begin with "--" is the output path; a second one ends in
      // the usage text.
      night = true;
    } else if (outPath.empty() && args[i].rfind("--", 0) != 0) {
      outPath = args[i];
    } else {
      err << kLightmapUsage;
      return 2;
    }
  }
  if (hour < 0 || outPath.empty()) {
    err << kLightmapUsage;
    return 2;
  }
  LevelArg level;
  if (!ResolveLevelArg(base, DefaultGameFolder(), false, level, err)) return 1;
  PackArchive pack;
  HeadlessWorld world;
  if (!pack.Open(level.path) || !world.Load(pack)) {
    err << "sqtool: '" << base << "' is not a level package with collision\n";
    return 1;
  }
  const int dim = SanitizeLightmapDim(world.m_LightmapDim);
  // One entry for each switch of the level, so a door number indexes this vector directly. With 4
  // switches the valid numbers are 0..3.
  std::vector<TwoStateEntry> doors(std::size_t(world.SwitchCount()));
  for (int d : openDoors) {
    if (d < 0 || d >= int(doors.size())) {
      err << "sqtool: the level has no door " << d << " (it has " << doors.size() << ")\n";
      return 2;
    }
    doors[std::size_t(d)].state = 1;
  }
  // Static storage keeps its contents from one call to the next, so the records are reset below
  // before Torch.ini is read into them.
  static LightGroupRecord records[kLightGroupCount];
  std::uint8_t states[kLightGroupCount] = {};
  for (auto& r : records) r = LightGroupRecord{};
  std::vector<std::uint8_t> torch;
  pack.ReadEntry("Torch.ini", torch);
  ReadTorchGroups(torch.data(), torch.size(), records, states);
  // The groups from the command line go in after Torch.ini so that they win over it, and before
  // the sky update, which is handed the same states. A group named twice keeps its last state.
  for (const auto& [g, s] : groups) states[g] = s;
  float ambient[3];
  // This call takes the time in seconds and the slot below takes it in minutes: 06:30 is 390
  // minutes and 23400 seconds.
  UpdateSkyLightGroups(float((hour * 60 + minute) * 60), records, states, ambient);

  PackLayers layers(pack);
  std::vector<std::uint8_t> texels(std::size_t(dim) * std::size_t(dim) * 4);
  // The job holds bare pointers to the states, records, ambient colour, doors and layers declared
  // above. They must stay alive and the doors vector must not grow until ComposeLightmap returns.
  ComposeJob job;
  job.dim = dim;
  job.page = page;
  job.slot = TimeSlotForMinute(hour * 60 + minute);
  job.nightVision = night;
  job.states = states;
  job.records = records;
  job.ambient = ambient;
  job.twoStates = doors.data();
  job.twoStateCount = int(doors.size());
  job.layers = &layers;
  // The seed has to be set just before composing; a random number drawn in between would change
  // the page noise.
  SeedLooksRandom(1);
  ComposeLightmap(job, texels.data(), dim * 4);

  demo::Image img(dim, dim);
  // Each texel is four bytes, copied out with memcpy so that alignment does not matter. Its top
  // byte is replaced to make the picture opaque: 0x40123456 becomes 0xFF123456.
  for (int i = 0; i < dim * dim; ++i) {
    std::uint32_t v;
    std::memcpy(&v, texels.data() + std::size_t(i) * 4, 4);
    img.pixels[std::size_t(i)] = 0xFF000000u | (v & 0x00FFFFFFu);
  }
  if (!demo::WriteHost(plat::text::Utf8ToCp1251(outPath), demo::EncodePng(img))) {
    err << "sqtool: cannot write " << outPath << "\n";
    return 1;
  }
  // Read after composing, since this function itself sets only the doors' state and not their page
  // masks. The masks are joined just to learn whether any bit is set.
  std::uint32_t mask = 0;
  for (const TwoStateEntry& d : doors) mask |= d.pageMask;
  char line[160];
  std::snprintf(line, sizeof line, "%s: page %d of %d x %d at %02d:%02d (slot %d)%s; doors named here: %s\n",
                outPath.c_str(), page, dim, dim, hour, minute, job.slot, night ? ", night vision" : "",
                mask ? "yes" : "none");
  out << line;
  return 0;
}

}  // namespace sqtool
