// Explosions shake the tactical camera: each blast adds an impulse that
// starts after a delay growing with its distance, oscillates fast and dies
// within a fraction of a second. The sum of the running impulses is added to
// the camera's angles every frame, and last frame's sum is taken back first,
// so the camera never drifts.
#pragma once
#include <vector>

#include "core/MathTypes.h"

class TacticalCamera;

struct ShakeImpulse {
  Vec3 Position;
  float Amplitude = 0;
  float TimeLeft = 0;
  float StartTime = 0;
  float Delay = 0;
};

class CameraShake {
 public:
  // An explosion at the point; an id seen before shakes nothing. The camera
  // (null: none) gives the distance.
  void Add(const Vec3& position, float amplitude, float duration, int id, const TacticalCamera* camera);
  // Once per tactical frame with the real time step.
  void Step(float dt, TacticalCamera* camera);
  // Forgets every impulse and every seen id (a loaded save repeats ids).
  void Clear();

  const std::vector<ShakeImpulse>& Impulses() const { return m_Impulses; }
  const Vec3& Offset() const { return m_Offset; }

 private:
  std::vector<int> m_SeenIds;
  float m_Clock = 0;
  Vec3 m_Offset;
  std::vector<ShakeImpulse> m_Impulses;  // front: the newest
};

CameraShake& TheCameraShake();
