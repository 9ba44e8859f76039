// The four sizes the sky is built from; the console's "sky" command sets them
// and resets the device, which builds the sky again.
#pragma once

struct SkyParameters {
  float scale = 1.0f;
  float bottom_height = -200.0f;
  float size = 400.0f;
  float max_height = 220.0f;

  // 400: the moon and the stars are placed at fractions of it.
  float Radius() const { return size * scale; }
};

extern SkyParameters gSkyParameters;

// Sets a parameter by its console name; false for an unknown name or a
// value that would leave the sky without a shape.
bool SetSkyParameter(const char* name, float value);
