// The sky's sun model: the tilted celestial sphere that turns once per 24
// game hours, with the sun and the moon on opposite sides. Used by the sky,
// the lightmaps and the sun shadow map.
#pragma once
#include "core/MathTypes.h"

// Game seconds since 14:25 that the clock sets for a time of day.
inline constexpr float kSkyTimeOrigin = 51900.0f;

// The sixteen time slots of the day: the minute each slot's lightmaps are
// lit for. A time belongs to the nearest slot, boundaries halfway between.
inline constexpr int kTimeSlotMinutes[16] = {10,  180,  300,  360,  420,  500,  580,  660,
                                             960, 1020, 1080, 1140, 1200, 1260, 1320, 1380};
inline int TimeSlotForMinute(int minuteOfDay) {
  for (int n = 0; n < 15; ++n)
    if (kTimeSlotMinutes[n] + (kTimeSlotMinutes[n + 1] - kTimeSlotMinutes[n]) / 2 > minuteOfDay) return n;
  return 15;
}

// The sky rotation for theta (radians of the day from 14:25):
// RotationY(30 deg) x RotationZ(25 deg) x RotationX(theta), row vectors.
void SkyRotation(float theta, Matrix4& out);
// theta of a time of day (seconds since midnight): 0 at 14:25. Taken from
// the clock's hour, minute and seconds, never from its float total, which
// stops resolving minutes after a few game days.
float SkyAngle(float secondsOfDay);
// The sun and moon positions before the sky turns them (radius 200 x scale).
Vec3 SunBasePosition(float scale = 1.0f);
Vec3 MoonBasePosition(float radius);
// clamp((h + 0.3) / 0.6, 0, 1): 0 at night, 1 in full day.
float DaylightFor(float sunHeight);

// The sun model for a time of day (seconds since midnight).
void ComputeSunState(float secondsOfDay, Vec3* sunDir, Vec3* moonDir, float sunColour[3], float moonColour[4],
                     float* ambient, bool* sunGroupOn, bool* moonGroupOn);
