// sqtool ricochet: what one kind of round does to a surface at an angle, by
// the effects' own rules: how often it glances off and with what energy, and
// whether it goes on through a wall of the given thickness. For tuning the
// ammunition and material tables without firing a shot in the game.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>

#include "core/Random.h"
#include "core/TextReader.h"
#include "effects/ShootData.h"
#include "items/ItemTables.h"
#include "platform/fs/FileSystem.h"
#include "sqtool/Commands.h"
#include "world/Materials.h"

namespace sqtool {
namespace {

// Works out two separate things for one round and one material: how often it glances off, by many
// seeded draws, and what energy it keeps after a wall, by plain arithmetic. CmdRicochet fills
// Inputs from the options, enters the game folder and calls RunRicochet, which loads the tables,
// prints both results and frees the tables again. The folder has to be entered first because the
// tables are read by paths relative to it. The through figures do not depend on the trials.
int RicochetUsage(std::ostream& err) {
  err << "usage: sqtool ricochet GAMEDIR AMMO --material M --angle DEG [--energy E] [--pass N] [--thickness T]\n"
         "                        [--seed S] [--trials N]\n"
         "  DEG from the surface normal; E the round's energy (1 fresh); N surfaces already passed;\n"
         "  T the wall's thickness in units for the way out.\n";
  return 2;
}

// The whole text must be one number: from_chars takes no leading space or '+', and "12x" leaves
// r.ptr short of the end. "inf" and "nan" do parse, so isfinite turns them away.
bool FiniteDouble(const std::string& s, double& v) {
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(v);
}

struct Inputs {
  std::string game, ammo, material;
  // An angle of -1 marks "not given", since the option itself accepts 0 to 90 only. An empty
  // material means the same.
  double angle = -1, energy = 1, thickness = 0.2;
  int pass = 0;
  std::uint32_t seed = 1;
  long trials = 100000;
};

// Returns false on the first bad option, and the caller then prints the usage under the message.
bool ParseRicochetArgs(const Args& args, Inputs& in, std::ostream& err) {
  if (args.size() < 3) return false;
  in.game = args[1];
  in.ammo = args[2];
  for (std::size_t i = 3; i < args.size(); ++i) {
    const std::string& f = args[i];
    if (i + 1 >= args.size()) {
      err << "ricochet: " << f << " wants a value\n";
      return false;
    }
    const std::string& v = args[++i];
    double n = 0;
    // Handled before the number test because a material may be given by name.
    if (f == "--material") {
      in.material = v;
      continue;
    }
    if (!FiniteDouble(v, n)) {
      err << "ricochet: " << f << ": not a number: " << v << "\n";
      return false;
    }
    // Each branch tests name and range together, so an option out of range falls through to the
    // same message as an unknown one. Whole-number options are cut, not rounded: --pass 2.7 gives
    // 2.
    if (f == "--angle" && n >= 0 && n <= 90) {
      in.angle = n;
    } else if (f == "--energy" && n >= 0 && n <= 100) {
      in.energy = n;
    } else if (f == "--pass" && n >= 0 && n <= 64) {
      in.pass = int(n);
    } else if (f == "--thickness" && n >= 0 && n <= 300) {
      in.thickness = n;
    } else if (f == "--seed" && n >= 0 && n <= 4294967295.0) {
      in.seed = std::uint32_t(n);
    } else if (f == "--trials" && n >= 1 && n <= 10000000) {
      // At least one trial is required, which keeps the later division by the number of trials
      // valid.
      in.trials = long(n);
    } else {
      err << "ricochet: " << f << " " << v << ": unknown or out of range\n";
      return false;
    }
  }
  if (in.material.empty() || in.angle < 0) {
    err << "ricochet: --material and --angle (0..90) are needed\n";
    return false;
  }
  return true;
}

// Must run inside the game folder. An unknown material or ammunition returns 2, an unreadable
// material file 1.
int RunRicochet(const Inputs& in, std::ostream& out, std::ostream& err) {
  int material = MaterialIdByName(in.material);
  // The name is tried first, then the text as a decimal index. The index must use up the whole
  // text and lie below kMaterialCount, so it can be used on the tables directly.
  if (material < 0) {
    char* end = nullptr;
    const long n = std::strtol(in.material.c_str(), &end, 10);
    if (end && !*end && n >= 0 && n < kMaterialCount) material = int(n);
  }
  if (material < 0) {
    err << "ricochet: no material " << in.material << " (names:";
    for (const char* n : kMaterialNames) err << " " << n;
    err << ")\n";
    return 2;
  }
  TextReader descs;
  if (!descs.Open("INI\\MatDesc.", true) || descs.Failed()) {
    err << "ricochet: INI\\MatDesc. cannot be read\n";
    return 1;
  }
  ReadMaterialDescs(descs, false);
  LoadItemTables();
  const AmmoInfo* ammo = Tables().FindAmmoInfo(in.ammo);
  // Both tables are loaded by now, so this early return has to free both, while the returns above
  // come before any loading.
  if (!ammo) {
    err << "ricochet: no ammunition " << in.ammo << " in INI\\Items\\AmmoInfo\n";
    FreeWeaponInfos();
    FreeMaterialDescs();
    return 2;
  }
  // desc and ammo refer to the loaded tables, so the two Free calls must stay after their last
  // use.
  const MaterialDesc& desc = gMaterialDescs[material];
  const float probability = ammo->AmmoParamA;

  // A wall standing upright (its normal along +x), the round coming in at
  // the angle from the normal.
  const double a = in.angle * 3.14159265358979 / 180.0;
  ShootData b;
  b.hitNormal = Vec3(1, 0, 0);
  // The direction has unit length and points into the wall: 0 degrees gives (-1, 0, 0), 60 degrees
  // about (-0.5, 0, 0.87).
  b.direction = Vec3(float(-std::cos(a)), 0, float(std::sin(a)));
  b.energy = float(in.energy);
  b.passCount = in.pass;

  char line[256];
  std::snprintf(line, sizeof line,
                "%s on %s at %.1f deg from the normal: energy %.2f, surfaces passed %d\n"
                "  ammunition: ricochet probability %.2f, deformation %.2f\n"
                "  material: glances off from %.1f deg (%.3f rad), takes %.0f%% of the energy passed through\n",
                ammo->Name.c_str(), kMaterialNames[material], in.angle, in.energy, in.pass, double(probability),
                double(ammo->DamageFactors[3]), double(desc.ricochetAngle) * 180.0 / 3.14159265358979,
                double(desc.ricochetAngle), double(desc.decCoeff) * 100.0);
  out << line;

  // The rules without the draw say whether a ricochet can happen at all;
  // the trials draw as the game does.
  const bool possible = DecideRicochet(b, desc.ricochetAngle, probability, 0.0f);
  long ricochets = 0;
  double outAngle = 0;
  {
    // The seed holds for this block, so the same options and seed draw the same series again.
    SeededRandomScope seeded(in.seed);
    for (long t = 0; t < in.trials; ++t) {
      // When a ricochet is ruled out, nothing is drawn at all. Otherwise a draw above the
      // probability counts as a miss.
      if (!possible || RandomFloat() > probability) continue;
      ++ricochets;
      const float r = RandomFloat();
      const Vec3 jitter(RandomFloat() - 0.5f, RandomFloat() - 0.5f, RandomFloat() - 0.5f);
      const Vec3 d = RicochetDirection(b.direction, b.hitNormal, r, jitter);
      // Rounding can push the dot product just past 1, where acos would give NaN, hence the clamp.
      outAngle += std::acos(std::clamp(double(Dot(d, b.hitNormal)), -1.0, 1.0)) * 180.0 / 3.14159265358979;
    }
  }
  const double rate = double(ricochets) / double(in.trials);
  std::snprintf(line, sizeof line, "ricochet: %s; %ld of %ld trials (%.2f%%), seed %u\n",
                possible ? "possible" : "never (energy, angle or an upward face)", ricochets, in.trials, rate * 100.0,
                in.seed);
  out << line;
  // Without a ricochet there is no average angle, and the division would be by zero.
  if (ricochets) {
    std::snprintf(line, sizeof line, "  glances off with energy %.3f, on average %.1f deg from the normal\n",
                  in.energy * 0.5, outAngle / double(ricochets));
    out << line;
  }

  // Through: the way in takes the material's share; the way out of a wall
  // of the thickness loses a little more with the distance inside it.
  const double in1 = in.energy * (1.0 - desc.decCoeff);
  const double h = in1 * (1.0 - in.thickness * 0.0033333334);
  const double leaving = h - h * desc.decCoeff;
  const bool through = leaving >= 0.3;
  std::snprintf(line, sizeof line,
                "through (when it does not glance off): energy %.3f inside, %.3f out of %.2f units -> %s\n", in1,
                leaving, in.thickness, through ? "goes on" : "stops");
  out << line;
  FreeWeaponInfos();
  FreeMaterialDescs();
  return 0;
}

}  // namespace

// The old folder is put back whatever code RunRicochet returns. A failed change of folder returns
// earlier, with nothing to undo.
int CmdRicochet(const Args& args, std::ostream& out, std::ostream& err) {
  Inputs in;
  if (!ParseRicochetArgs(args, in, err)) return RicochetUsage(err);
  const std::string old = plat::fs::CurrentFolder();
  if (!plat::fs::ChangeFolder(in.game)) {
    err << "ricochet: no game folder " << in.game << "\n";
    return 1;
  }
  const int code = RunRicochet(in, out, err);
  plat::fs::ChangeFolder(old);
  return code;
}

}  // namespace sqtool
