// sqtool gauss: the spread of a missed shot for a zone and a chance: the
// spread found, the closed form beside it, the radius acceptance, and drawn
// offsets with the generator draws each took.
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>

#include "Monster/actions/HitSpread.h"
#include "core/Random.h"
#include "sqtool/ArgNumbers.h"
#include "sqtool/Commands.h"

namespace sqtool {
namespace {

// w / (sqrt 2 erf^-1(p)), by bisection on erf.
double ClosedSigma(double w, double p) {
  if (!(p > 0 && p < 1)) return NAN;
  double lo = 0, hi = 10;
  for (int i = 0; i < 200; ++i) {
    const double mid = (lo + hi) / 2;
    (std::erf(mid) < p ? lo : hi) = mid;
  }
  return w / (std::sqrt(2.0) * lo);
}

}  // namespace

int CmdGauss(const Args& args, std::ostream& out, std::ostream& err) {
  const char* usage = "usage: sqtool gauss W H P MAXF [--seed S] [--n N]\n";
  float v[4];
  long seed = 1, n = 5;
  std::size_t given = 0;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--seed" && i + 1 < args.size()) {
      if (!Whole(args[++i], 0, 0x7fffffffL, seed)) return err << usage, 2;
    } else if (args[i] == "--n" && i + 1 < args.size()) {
      if (!Whole(args[++i], 0, 100000, n)) return err << usage, 2;
    } else if (given < 4 && Float(args[i], v[given])) {
      ++given;
    } else {
      return err << usage, 2;
    }
  }
  if (given != 4) return err << usage, 2;
  const float w = v[0], h = v[1], p = v[2], maxFactor = v[3];
  const double sigma = FindGaussSigma(w, p, 0.0001);
  const double limit = double(w) * maxFactor;
  out << "sigma " << sigma << "  closed form " << ClosedSigma(w, p) << "\n";
  out << "limit " << limit << "  acceptance " << std::erf(limit / (sigma * std::sqrt(2.0)))
      << (std::erf(limit / (sigma * std::sqrt(2.0))) < kFlatAcceptance ? "  (flat: one radius draw)" : "") << "\n";
  SeedRandom(std::uint32_t(seed));
  long draws = 0;
  for (long i = 0; i < n; ++i) {
    const GaussDraw d = SampleGaussianHit(w, h, p, maxFactor);
    draws += d.draws;
    out << "offset " << d.x << " " << d.y << "  angle " << d.angle << "  draws " << d.draws << "\n";
  }
  out << "draws used " << draws << "\n";
  return 0;
}

}  // namespace sqtool
