// The spread of shots and throws: a zone (half-width w, half-height h across
// the line of fire) and the chance of landing inside it give a normal spread
// whose chance within the zone is that chance; an offset is drawn from it.
// The only outside service is the program's generator, drawn in a fixed
// order: radius draws (two each) before the angle.
#pragma once

// The chance that a standard normal deviate lies between 0 and |z|, signed
// like z: sign(z) * (Phi(|z|) - 0.5). Finite for every finite z.
double GaussCentralProbability(double z);
// GaussCentralProbability(size / sigma).
double GaussZoneProbability(double sigma, double size);
// The spread for which a deviate lies within +-size with that chance (to
// within the tolerance, erring wider); 1,000,000 for a chance under 0.001.
double FindGaussSigma(double size, double probability, double tolerance);
// One normal deviate (two draws).
double GaussianDeviate(double sigma);

struct GaussDraw {
  float x = 0, y = 0;
  float angle = 0;
  int draws = 0;  // generator draws taken
};
// An offset inside radius w * maxFactor; no draw at all for a zone without
// width or a limit that is not positive.
GaussDraw SampleGaussianHit(float zoneWidth, float zoneHeight, float probability, float maxFactor);
GaussDraw SampleGaussianHitAtAngle(float zoneWidth, float zoneHeight, float probability, float angle, float maxFactor);
// The acceptance of the radius rejection below which the radius is drawn
// uniformly within the limit (the truncated law is flat there).
inline constexpr double kFlatAcceptance = 1.0 / 64.0;
