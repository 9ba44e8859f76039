/*
 * Turns a zone and a chance of hitting it into a random offset. FindGaussSigma searches for the
 * matching spread, DrawRadius draws a radius from it within the limit, and the two samplers turn
 * that radius and an angle into x and y.
 */
#include "Monster/actions/HitSpread.h"

#include <cmath>

#include "core/Maths.h"
#include "core/Random.h"

namespace {

constexpr double kSigmaStart = double(0.01f);
constexpr double kSqrt2 = 1.4142135623730951;

// The chance of a radius within the limit; the radius draw of one sample.
float DrawRadius(double sigma, float limit, int& draws) {
  const double acceptance = std::erf(double(limit) / (sigma * kSqrt2));
  // At this threshold the loop below would need about 64 tries, or 128 draws, for one radius.
  if (acceptance < kFlatAcceptance) {
    // So wide a spread is flat within the limit: one draw instead of
    // thousands of refused ones.
    ++draws;
    return limit * RandomFloat();
  }
  for (;;) {
    const double d = GaussianDeviate(sigma);
    draws += 2;
    const float r = float(std::fabs(d));
    // A zero u1 makes the logarithm infinite, so the finite test refuses that sample too.
    if (std::isfinite(r) && r <= limit) return r;
  }
}

bool Usable(float w, float maxFactor) {
  return std::isfinite(w) && w > 0 && std::isfinite(maxFactor) && w * maxFactor > 0 && std::isfinite(w * maxFactor);
}

}  // namespace

double GaussCentralProbability(double z) {
  if (std::isnan(z)) return 1.0;
  const double p = 0.5 - 0.5 * std::erfc(std::fabs(z) / kSqrt2);
  return z < 0 ? -p : z > 0 ? p : 0.0;
}

double GaussZoneProbability(double sigma, double size) { return GaussCentralProbability(size / sigma); }

double FindGaussSigma(double size, double probability, double tolerance) {
  constexpr double kWidest = 1000000.0;
  // The negated comparison also catches a probability that is not a number.
  if (!(probability >= 0.001) || !std::isfinite(size)) return kWidest;
  double hi = kSigmaStart;
  while (2 * GaussZoneProbability(hi, size) > probability) {
    hi += 10.0;
    if (hi > kWidest) return kWidest;
  }
  double lo = kSigmaStart;
  // hi keeps meeting the chance and lo does not. For size 1 and chance 0.5, hi steps from 0.01 to
  // 10.01, then about 17 halvings close in on 1.483.
  while (hi - lo > tolerance) {
    const double mid = (hi + lo) * 0.5;
    if (2 * GaussZoneProbability(mid, size) <= probability) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  return hi;
}

double GaussianDeviate(double sigma) {
  const float u1 = RandomFloat();
  const float u2 = RandomFloat();
  return double(std::sqrt(-2.0f * std::log(u1))) * std::cos(double(u2 * kTwoPi)) * sigma;
}

GaussDraw SampleGaussianHitAtAngle(float w, float h, float probability, float angle, float maxFactor) {
  GaussDraw out;
  if (!Usable(w, maxFactor)) return out;
  const double sigma = FindGaussSigma(w, probability, 0.0001);
  const float r = DrawRadius(sigma, w * maxFactor, out.draws);
  out.angle = angle;
  out.x = r * std::cos(angle);
  // Scaling by h / w turns the circle into the zone's ellipse.
  out.y = std::isfinite(h) ? r * std::sin(angle) * h / w : 0.0f;
  return out;
}

GaussDraw SampleGaussianHit(float w, float h, float probability, float maxFactor) {
  GaussDraw out;
  if (!Usable(w, maxFactor)) return out;
  const double sigma = FindGaussSigma(w, probability, 0.0001);
  const float r = DrawRadius(sigma, w * maxFactor, out.draws);
  out.angle = RandomFloat() * kTwoPi;
  ++out.draws;
  out.x = r * std::cos(out.angle);
  out.y = std::isfinite(h) ? r * std::sin(out.angle) * h / w : 0.0f;
  return out;
}
