// sqtool blast, smoke, notice: the explosives' figures without a level, for
// tuning. "blast" shows an explosive's wave step by step and when it reaches
// a point; "smoke" runs a smoke cloud in open air and reports each smoke
// second; "notice" shows every term of the time an actor needs to notice a
// placed explosive.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "collision/CollisionWorld.h"
#include "collision/HeadlessWorld.h"
#include "core/Random.h"
#include "effects/EffectManager.h"
#include "effects/Explosions.h"
#include "effects/FlashBang.h"
#include "effects/Smoke.h"
#include "effects/TripWires.h"
#include "items/ItemDefs.h"
#include "items/ItemTables.h"
#include "platform/fs/FileSystem.h"
#include "render/Picture.h"
#include "sqtool/ArgNumbers.h"
#include "sqtool/CmdItemSupport.h"
#include "sqtool/Commands.h"
#include "sqtool/LevelLoad.h"

namespace sqtool {

namespace {

// At the default 60 frames a second the radius grows by 0.25 a step, so a target at 2.1 lies
// between 2.00 and 2.25, the span of step 9, at 0.150 s.
constexpr float kWaveSpeed = 15.0f;  // units a second, as the game's wave

// Reads "--name value" pairs (and bare flags listed in `flags`) from
// args[first..]; false with a message on a word it does not know or a bad
// number.
struct Options {
  // Numbers are kept in the order given, with repeats. The list words holds names and values by
  // turns, so its even indexes are names.
  std::vector<std::pair<std::string, float>> numbers;
  std::vector<std::string> words, flags;
  bool Has(const std::string& name) const {
    for (const auto& f : flags)
      if (f == name) return true;
    for (const auto& n : numbers)
      if (n.first == name) return true;
    // Stepping by two looks at names only, so a value that happens to read like an option is not
    // taken for one.
    for (std::size_t i = 0; i + 1 < words.size(); i += 2)
      if (words[i] == name) return true;
    return false;
  }
  // The last one given wins.
  float Get(const std::string& name, float fallback) const {
    // The scan does not stop at a match but overwrites the fallback each time, which is how a
    // later option replaces an earlier one.
    for (const auto& n : numbers)
      if (n.first == name) fallback = n.second;
    return fallback;
  }
  // A missing option gives an empty string; callers that must know whether it was given ask Has.
  std::string Word(const std::string& name) const {
    for (std::size_t i = 0; i + 1 < words.size(); i += 2)
      if (words[i] == name) return words[i + 1];
    return "";
  }
};

bool ReadOptions(const Args& args, std::size_t first, const std::vector<std::string>& numberNames,
                 const std::vector<std::string>& wordNames, const std::vector<std::string>& flagNames, Options& o,
                 std::ostream& err) {
  auto in = [](const std::vector<std::string>& list, const std::string& s) {
    for (const auto& x : list)
      if (x == s) return true;
    return false;
  };
  for (std::size_t i = first; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Flags are tried first and take no value. A number or word option standing last fails its i +
    // 1 test and falls through to the error branch, hence the "incomplete" in that message.
    if (in(flagNames, a)) {
      o.flags.push_back(a);
    } else if (in(numberNames, a) && i + 1 < args.size()) {
      float v = 0;
      if (!Float(args[i + 1], v)) {
        err << args[0] << ": " << a << " wants a number, not \"" << args[i + 1] << "\"\n";
        return false;
      }
      // The value is skipped with the name, so a negative number such as -1 is never looked at as
      // an option.
      o.numbers.emplace_back(a, v);
      ++i;
    } else if (in(wordNames, a) && i + 1 < args.size()) {
      o.words.push_back(a);
      o.words.push_back(args[i + 1]);
      ++i;
    } else {
      err << args[0] << ": unknown or incomplete option \"" << a << "\"\n";
      return false;
    }
  }
  return true;
}

// Takes "NAME x y z" out of the arguments (at most once).
bool TakePoint(Args& args, const char* name, Vec3& out, bool& given, std::ostream& err) {
  // args[0] is the command's own name, used in the messages, so the search starts after it.
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] != name) continue;
    float c[3];
    if (i + 3 >= args.size() || !Float(args[i + 1], c[0]) || !Float(args[i + 2], c[1]) || !Float(args[i + 3], c[2])) {
      err << args[0] << ": " << name << " wants three numbers\n";
      return false;
    }
    // The caller must pass given as false; it is set at the first point found, and a second one is
    // then an error.
    if (given) {
      err << args[0] << ": " << name << " given twice\n";
      return false;
    }
    out = Vec3(c[0], c[1], c[2]);
    given = true;
    // Name and numbers are removed together, so ReadOptions, which would not know the name, does
    // not meet them. Stepping i back cancels the loop's increment, as the next word has moved into
    // this place.
    args.erase(args.begin() + std::ptrdiff_t(i), args.begin() + std::ptrdiff_t(i) + 4);
    --i;
  }
  return true;
}

// The top view of a cloud: each live cluster's density laid on the ground
// plan as a soft disc of its size, summed, white where it is thick (1 or
// more), a grey cross on the origin.
constexpr int kViewPixels = 256;
constexpr float kViewHalf = 40.0f;  // units either side of the origin

std::vector<std::uint8_t> TopViewDensity(const SmokeCloud& cloud, const Vec3& origin) {
  std::vector<float> sum(std::size_t(kViewPixels) * kViewPixels, 0.0f);
  // 80 units over 256 pixels make 0.3125 units a pixel.
  const float perPixel = 2 * kViewHalf / float(kViewPixels);
  for (int i = 0; i < cloud.SlotRange(); ++i) {
    const SmokeCluster& c = cloud.Cluster(i);
    // Written as "not greater than zero", the tests also turn away values that are not numbers.
    if (!c.live || !(c.size > 0) || !(c.density > 0)) continue;
    // Shifting by the half width puts the origin in the middle: a cluster right on it lands at 40
    // / 0.3125 = 128.
    const float cx = (c.position.x - origin.x + kViewHalf) / perPixel;
    const float cz = (c.position.z - origin.z + kViewHalf) / perPixel;
    // A size of 5 units gives a radius of 16 pixels. The lower limit of half a pixel keeps the
    // division by r below from blowing up for tiny clusters.
    const float r = std::max(c.size / perPixel, 0.5f);
    // The square round the disc is clipped to the picture. For a cluster wholly outside, the first
    // index ends up beyond the last and the loops do nothing.
    const int x0 = std::max(0, int(cx - r)), x1 = std::min(kViewPixels - 1, int(cx + r));
    const int z0 = std::max(0, int(cz - r)), z1 = std::min(kViewPixels - 1, int(cz + r));
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x) {
        // Distance is measured from the pixel's centre, hence the 0.5, and as a fraction of the
        // radius. The weight 1 - d * d is 1 in the middle, 0.75 halfway out and 0 at the rim, so
        // the disc has no hard edge.
        const float d = std::hypot(float(x) + 0.5f - cx, float(z) + 0.5f - cz) / r;
        if (d < 1) sum[std::size_t(z) * kViewPixels + std::size_t(x)] += c.density * (1 - d * d);
      }
  }
  std::vector<std::uint8_t> rgb(sum.size() * 3);
  for (std::size_t p = 0; p < sum.size(); ++p) {
    // Overlapping clusters can add up to more than 1, so the sum is clamped before the conversion,
    // which is not defined for values a byte cannot hold. A sum of 0.5 becomes 127.
    const auto v = std::uint8_t(std::clamp(sum[p], 0.0f, 1.0f) * 255.0f);
    rgb[p * 3] = rgb[p * 3 + 1] = rgb[p * 3 + 2] = v;
  }
  // North (+z) is up: rows run from the far side down.
  for (int z = 0; z < kViewPixels / 2; ++z)
    std::swap_ranges(rgb.begin() + std::ptrdiff_t(z) * kViewPixels * 3,
                     rgb.begin() + std::ptrdiff_t(z + 1) * kViewPixels * 3,
                     rgb.begin() + std::ptrdiff_t(kViewPixels - 1 - z) * kViewPixels * 3);
  // The cross is drawn after the flip, which sends row z to 255 - z and would have moved its
  // centre from row 128 to 127.
  for (int k = -4; k <= 4; ++k)
    for (const auto& [x, z] :
         {std::pair{kViewPixels / 2 + k, kViewPixels / 2}, std::pair{kViewPixels / 2, kViewPixels / 2 + k}})
      for (int ch = 0; ch < 3; ++ch) rgb[(std::size_t(z) * kViewPixels + std::size_t(x)) * 3 + std::size_t(ch)] = 128;
  return rgb;
}

// The game folder's definition of `key`; null with a message.
const ItemDef* OpenDef(const Args& args, std::ostream& err) {
  // On success the item game stays open and the caller must call CloseItemGame once it is done
  // with the definition. When the result is null there is nothing left for the caller to close.
  if (!OpenItemGame(args[1], err)) return nullptr;
  const ItemDef* def = FindItemDef(args[2]);
  if (!def) {
    err << args[0] << ": no item \"" << args[2] << "\" in " << args[1] << "\n";
    CloseItemGame();
  }
  return def;
}

}  // namespace

int CmdBlast(const Args& given, std::ostream& out, std::ostream& err) {
  const char* usage =
      "usage: sqtool blast GAME KEY [--level PKG --at X Y Z] [--seed S] [--fps F] [--probe D]  an explosive's "
      "fragments, its wave, when it reaches D\n";
  // A copy, because TakePoint removes words from the list it is given.
  Args args = given;
  Vec3 at;
  bool placed = false;
  Options o;
  // TakePoint has to run before ReadOptions, which would report --at as an unknown option.
  if (args.size() < 3 || !TakePoint(args, "--at", at, placed, err) ||
      !ReadOptions(args, 3, {"--fps", "--probe", "--seed"}, {"--level"}, {}, o, err)) {
    err << usage;
    return 2;
  }
  const float fps = o.Get("--fps", 60);
  // The default of -1 stands for no probe, so a probe at distance 0 is still a real one.
  const float probe = o.Get("--probe", -1);
  const float seed = o.Get("--seed", 1);
  // Testing for "not inside the range" also refuses values that are not numbers, which a plain
  // "below or above" test would let through.
  if (!(fps >= 1 && fps <= 1000) || !(seed >= 0 && seed <= 4294967295.0f)) {
    err << "blast: --fps wants 1..1000, --seed 0..4294967295\n";
    return 2;
  }
  // The level first: its name may be a path from where the tool was started.
  HeadlessWorld world;
  const bool level = o.Has("--level");
  if (level && !LoadLevelArg(o.Word("--level"), args[1], world, err, "blast")) return 1;
  const ItemDef* def = OpenDef(args, err);
  if (!def) return 1;
  ExplosiveFigures f;
  if (!FiguresOf(def, f)) {
    err << "blast: \"" << args[2] << "\" is no explosive\n";
    // From here on the item game is open, so each way out of the function has to close it.
    CloseItemGame();
    return 1;
  }
  char line[256];
  // A negative type marks a placed explosive, which has no fuse or smoke figures to print; other
  // types are grenades.
  if (f.type < 0)
    std::snprintf(line, sizeof line, "%s: placed explosive; %d fragments reaching %.1f\n", args[2].c_str(), f.fragments,
                  double(f.fragmentReach));
  else
    std::snprintf(line, sizeof line,
                  "%s: grenade type %d; %d fragments reaching %.1f, damage x%.2f; fuse %.2f..%.2f s; smoke %.1f s\n",
                  args[2].c_str(), f.type, f.fragments, double(f.fragmentReach), double(f.fragmentDamage),
                  double(f.fuseMin), double(f.fuseMax), double(f.smoke));
  out << line;
  // The game's own blast, seeded as a record's, in the level when one is given.
  if (f.type != gtHFlash) {
    // The world is a local of this function, so it is made current only for the blast and taken
    // back right after. Without a level the current world is not touched at all.
    if (level) SetCurrentCollisionWorld(&world);
    CreateEffectManager();
    ExplosionRecord r;
    r.position = at;
    // Going through the unsigned type first keeps the bits of seeds above the signed range:
    // 3000000000 is stored as -1294967296.
    r.seed = std::int32_t(std::uint32_t(seed));
    std::vector<FragmentFlight> flights;
    {
      // The seeded random numbers last only for this block, so the blast draws from the given seed
      // and freeing the effect manager happens after the scope has ended.
      SeededRandomScope seeded{std::uint32_t(seed)};
      ExplosionBlast(r, nullptr, def, nullptr, &flights);
    }
    FreeEffectManager();
    if (level) SetCurrentCollisionWorld(nullptr);
    int hits = 0;
    for (const FragmentFlight& x : flights) hits += x.hit;
    std::snprintf(line, sizeof line, "seed %u at (%.2f %.2f %.2f)%s: %d fragments, %d hit something\n",
                  unsigned(std::uint32_t(seed)), double(at.x), double(at.y), double(at.z), level ? "" : " in open air",
                  int(flights.size()), hits);
    out << line;
    for (std::size_t i = 0; i < flights.size(); ++i) {
      const FragmentFlight& x = flights[i];
      std::snprintf(line, sizeof line,
                    "fragment %3d: direction (%.3f %.3f %.3f), end (%.2f %.2f %.2f), speed x%.3f, %s\n", int(i),
                    double(x.direction.x), double(x.direction.y), double(x.direction.z), double(x.end.x),
                    double(x.end.y), double(x.end.z), double(x.speedFactor), x.hit ? "hit" : "-");
      out << line;
    }
  }
  // The wave steps as the game's does: each frame's shell [last, radius],
  // the step that passes the distance still reaching it.
  const float dt = 1 / fps;
  float last = 0, radius = 0;
  int steps = 0, probeStep = 0;
  float probeFrom = 0, probeTo = 0;
  // An explosive without a wave distance takes no step at all. The limit on steps ends the loop
  // even if the shell would go on: at 1000 frames a second it allows a radius of about 1500 units.
  for (bool goesOn = f.waveDistance > 0; goesOn && steps < 100000;) {
    last = radius;
    radius += dt * kWaveSpeed;
    float from = 0, to = 0;
    // WaveShell fills in the span this step covers and tells whether another step follows. The
    // last step, for which it returns false, is still counted and tested against the probe.
    goesOn = WaveShell(last, radius, f.waveDistance, &from, &to);
    ++steps;
    // Steps count from 1, so 0 means not hit yet, and only the first shell that holds the probe is
    // kept. Both ends are included, so a target exactly on the border of two shells counts for the
    // earlier one.
    if (!probeStep && probe >= from && probe <= to) probeStep = steps, probeFrom = from, probeTo = to;
  }
  std::snprintf(line, sizeof line, "wave: distance %.2f, force %.2f, %.0f units/s; %d steps at %.0f fps, %.3f s\n",
                double(f.waveDistance), double(f.waveForce), double(kWaveSpeed), steps, double(fps),
                double(steps * dt));
  out << line;
  if (probe >= 0) {
    if (probeStep)
      std::snprintf(line, sizeof line, "a target at %.2f is hit in step %d (%.3f s, shell %.2f..%.2f)\n", double(probe),
                    probeStep, double(probeStep * dt), double(probeFrom), double(probeTo));
    else
      std::snprintf(line, sizeof line, "a target at %.2f is never hit\n", double(probe));
    out << line;
    if (f.type == gtHFlash) {
      // For a flash the wave force figure is used as its radius.
      std::snprintf(line, sizeof line, "flash: radius %.2f, effect at %.2f: %.3f\n", double(f.waveForce), double(probe),
                    double(FlashEffect(probe, f.waveForce)));
      out << line;
    }
  }
  CloseItemGame();
  return 0;
}

int CmdSmoke(const Args& given, std::ostream& out, std::ostream& err) {
  Args args = given;
  Vec3 at;
  bool placed = false;
  Options o;
  // The command has no fixed arguments, so options start at 1. --param and --seconds are required
  // here, which is why the zero fallbacks given to Get below are not reached.
  if (!TakePoint(args, "--at", at, placed, err) ||
      !ReadOptions(args, 1, {"--param", "--seconds", "--fps"}, {"--level", "--png"}, {}, o, err) || !o.Has("--param") ||
      !o.Has("--seconds")) {
    err << "usage: sqtool smoke [--level PKG --at X Y Z] --param P --seconds T [--fps F] [--png OUT]  a smoke "
           "grenade's cloud, each smoke second, and a top view of its density\n";
    return 2;
  }
  const float param = o.Get("--param", 0), seconds = o.Get("--seconds", 0), fps = o.Get("--fps", 60);
  if (!(param >= 0 && param <= 1000) || !(seconds >= 0 && seconds <= 2000) || !(fps >= 1 && fps <= 1000)) {
    err << "smoke: --param wants 0..1000, --seconds 0..2000, --fps 1..1000\n";
    return 2;
  }
  // In a level the cloud measures its walls there, as the game's does.
  HeadlessWorld world;
  const bool level = o.Has("--level");
  // There is no game folder among the arguments, so the level is loaded with the default one.
  if (level && !LoadLevelArg(o.Word("--level"), DefaultGameFolder(), world, err, "smoke")) return 1;
  if (level) SetCurrentCollisionWorld(&world);
  // As a grenade starts it: the parameter in game seconds, the cloud's own
  // clock running faster.
  SmokeCloud cloud(at, kSmokeTimeScale * param, 1.0f, -1, level);
  // The level's world is current only while the cloud is constructed; the steps below run without
  // it.
  if (level) SetCurrentCollisionWorld(nullptr);
  // One frame's time in the cloud's faster clock. The time t adds up these steps, so --seconds
  // means smoke seconds, not game seconds.
  const float step = kSmokeTimeScale / fps;
  char line[256];
  std::snprintf(line, sizeof line, "emission %.1f s of smoke time; steps of %.4f s; at (%.1f %.1f %.1f)%s\n",
                double(kSmokeTimeScale * param), double(step), double(at.x), double(at.y), double(at.z),
                level ? "" : " in open air");
  out << line;
  float t = 0;
  int reported = 0;
  // With --seconds 0 no step is made and no line printed, though a picture can still be written.
  while (t < seconds) {
    cloud.Step(step);
    t += step;
    // Reports at the first step that reaches a new whole second, and always at the last step. A
    // step longer than a second still gives one line, as reported jumps straight to the second
    // reached.
    if (int(t) > reported || t >= seconds) {
      reported = int(t);
      // Where the live clusters are, and the box of the spheres that block sight.
      Vec3 lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
      for (int i = 0; i < cloud.SlotRange(); ++i) {
        const SmokeCluster& c = cloud.Cluster(i);
        if (!c.live) continue;
        lo = Vec3(std::min(lo.x, c.position.x), std::min(lo.y, c.position.y), std::min(lo.z, c.position.z));
        hi = Vec3(std::max(hi.x, c.position.x), std::max(hi.y, c.position.y), std::max(hi.z, c.position.z));
      }
      const int live = cloud.LiveClusters();
      // With no live cluster the bounds still hold their starting values of plus and minus 1e9, so
      // they are replaced before printing.
      if (!live) lo = hi = Vec3();
      std::snprintf(line, sizeof line, "%6.2f s: %d emitters, %3d clusters in (%.1f %.1f %.1f)..(%.1f %.1f %.1f)",
                    double(t), cloud.EmitterCount(), live, double(lo.x), double(lo.y), double(lo.z), double(hi.x),
                    double(hi.y), double(hi.z));
      out << line;
      const int spheres = int(cloud.Spheres().size());
      if (spheres) {
        // The two corners are reused for the spheres' box; the clusters' box is already printed by
        // now.
        cloud.Box(&lo, &hi);
        std::snprintf(line, sizeof line, ", %d spheres in (%.1f %.1f %.1f)..(%.1f %.1f %.1f)", spheres, double(lo.x),
                      double(lo.y), double(lo.z), double(hi.x), double(hi.y), double(hi.z));
        out << line;
      }
      out << "\n";
    }
  }
  if (o.Has("--png")) {
    const std::string path = o.Word("--png");
    // The picture shows the cloud as the last step left it, centred on the point given with --at.
    std::vector<std::uint8_t> rgb = TopViewDensity(cloud, at), png;
    // The file is written only if the encoding succeeded; both failures share one message.
    if (!EncodePng(rgb.data(), kViewPixels, kViewPixels, 3, png) ||
        !plat::fs::WriteAtomic(path, png.data(), png.size())) {
      err << "smoke: cannot write " << path << "\n";
      return 1;
    }
    std::snprintf(line, sizeof line, "top view: %s, %d x %d pixels over %.0f x %.0f units round (%.1f %.1f)\n",
                  path.c_str(), kViewPixels, kViewPixels, double(2 * kViewHalf), double(2 * kViewHalf), double(at.x),
                  double(at.z));
    out << line;
  }
  return 0;
}

int CmdNotice(const Args& args, std::ostream& out, std::ostream& err) {
  Options o;
  if (args.size() < 3 ||
      !ReadOptions(args, 3, {"--perception", "--distance", "--angle", "--light", "--sap", "--optic", "--optic-light"},
                   {"--aim"}, {"--lit", "--wide"}, o, err)) {
    err << "usage: sqtool notice GAME MINE --aim rough|aimed|optic|other --perception P --distance D --angle DEG "
           "--light C [--lit] [--sap S] [--optic DEG [--optic-light G] | --wide]\n";
    return 2;
  }
  const std::string aim = o.Word("--aim");
  NoticeInputs in;
  // Turns the word into the number the calculation expects: rough 2, aimed 3, optic 4, and 1 for
  // other or when --aim is missing.
  if (aim == "rough")
    in.aimKind = 2;
  else if (aim == "aimed")
    in.aimKind = 3;
  else if (aim == "optic")
    in.aimKind = 4;
  else if (aim == "other" || aim.empty())
    in.aimKind = 1;
  else {
    err << "notice: --aim wants rough, aimed, optic or other\n";
    return 2;
  }
  // Each value left out has a default, so a bare call answers for perception 50 at distance 5,
  // straight ahead, in light 1 and with no sapper skill.
  in.perception = o.Get("--perception", 50);
  in.distance = o.Get("--distance", 5);
  // Typed in degrees and passed on in radians: 90 becomes about 1.571. The optic's own angle below
  // is passed on as typed, in degrees.
  in.angle = o.Get("--angle", 0) * 0.017453293f;
  in.light = o.Get("--light", 1);
  in.lit = o.Has("--lit");
  in.camouflage = o.Get("--sap", 0);
  // A scope of its own angle, or a wide one (a collimator); without either
  // the optic aim has none.
  in.wideOptic = o.Has("--wide");
  // --wide counts as having an optic even without --optic, and the printed label names the wide
  // one when both are given.
  in.hasOptic = in.wideOptic || o.Has("--optic");
  in.opticAngle = o.Get("--optic", 0);
  in.opticLight = o.Get("--optic-light", 0);
  // The options are checked before the game is opened, so the earlier errors can return without
  // closing it.
  const ItemDef* def = OpenDef(args, err);
  if (!def) return 1;
  const MineInfo* mine = def->Mine();
  if (!mine) {
    err << "notice: \"" << args[2] << "\" is no placed explosive\n";
    CloseItemGame();
    return 1;
  }
  in.explosiveKind = mine->Type;
  const NoticeTerms t = ComputeNoticeTime(in);
  char line[256];
  // An optic is mentioned only for the optic aim, even if --optic or --wide came with another one.
  const char* optic = in.aimKind != 4 ? "" : in.wideOptic ? ", wide optic" : in.hasOptic ? ", optic" : ", no optic";
  std::snprintf(line, sizeof line, "%s: kind %d%s; aim %s (%d)%s; no actor: own factor 1\n", args[2].c_str(),
                in.explosiveKind, mine->Hidden ? ", hidden" : "", aim.empty() ? "other" : aim.c_str(), in.aimKind,
                optic);
  out << line;
  std::snprintf(line, sizeof line, "perception p %.2f; optic light g %.2f\n", double(t.p), double(t.g));
  out << line;
  std::snprintf(line, sizeof line, "view: half angle %.3f rad, inner %.3f rad; range %.2f, effective %.2f\n",
                double(t.halfAngle), double(t.innerAngle), double(t.range), double(t.effectiveRange));
  out << line;
  std::snprintf(line, sizeof line, "kind: range factor %.1f, base %.1f; camouflage x%.2f (sapper %.0f)\n",
                double(t.kindFactor), double(t.base), double(t.camouflage), double(in.camouflage));
  out << line;
  std::snprintf(line, sizeof line, "light m %.3f, seen distance o %.2f, base v %.3f, angle a %.3f\n", double(t.m),
                double(t.o), double(t.v), double(t.a));
  out << line;
  // The reason decides the verdict. The two cases that are never noticed print no time; the others
  // print it, with a remark when light alone settled it.
  if (t.why == neOutsideView)
    out << "never noticed: outside the view\n";
  else if (t.why == neBeyondRange)
    out << "never noticed: seen distance beyond the effective range\n";
  else {
    std::snprintf(line, sizeof line, "noticed after %.2f s%s\n", double(t.time),
                  t.why == neLitAtOnce ? " (lit and bright: at once)" : "");
    out << line;
  }
  // Closed only now, because the mine data came from the definition and is used up to the printing
  // above.
  CloseItemGame();
  return 0;
}

}  // namespace sqtool
