// Spotting: how long an observer with a clear line of sight needs to notice
// a target (view cone and range by aim kind, eyesight and scope; the light at
// the target; its pose, stealth and camouflage), the light level at a point
// from the lightmaps, the daylight and the light sources, and the per-frame
// countdown of every actor's observers.
#pragma once
#include <cstdint>

#include "core/MathTypes.h"

class ZMonster;
struct ScopeFacts;
struct SpotState;
struct SpotEntryMemo;

// What the spot time formula works from once the scene was asked.
struct SpotInputs {
  int aimKind = 0;
  const ScopeFacts* scope = nullptr;
  float eyeSight = 1;      // skEyeSight / 100 of the observer (1 without one)
  float visionFactor = 1;  // the observer's third HearVisCam value
  bool nightVision = false;
  bool observerLight = false;    // the observer carries a light that is on
  bool observerIsLocal = false;  // on the local player's side, outside multiplayer
  bool hasSky = true;
  float daylight = 1;
  float yawDifference = 0;  // 0..pi
  float distance = 0;       // horizontal
  float light = 1;          // at the target, 0..1
  int targetPose = 2;
  float stealth = 0;
};

struct SpotResult {
  float halfAngle = 0;   // H
  float innerAngle = 0;  // N
  float range = 0;       // R
  float exposure = 0;    // T (1,000,000 when the light makes the target unnoticeable)
  float time = 0;        // seconds, or 1,000,000
};

SpotResult ComputeSpotTime(const SpotInputs& in);

// The whole formula on the scene: the observer under test of the target's
// spot state (or none) gives eyesight, vision, night vision and its light;
// the state's cached light at the target (sampled when stale) gives c.
float SpotTime(const Vec3& observerPos, int aimKind, const Vec3& observerAngles, const Vec3& targetPos, int targetPose,
               const ScopeFacts* scope, SpotState* target, float stealth);
// The same with a fresh spot state and no observer.
float EstimateSpotTime(const Vec3& from, int aimKind, const Vec3& heading, const Vec3& point, int pose,
                       const ScopeFacts* scope, float stealth);

// The target's spot state sees the observer look at it (entry, time, pose
// and place looked at: ActorPerception::UpdateSpottedBy); answers whether
// the observer's side has still not spotted it after that (its least spot
// time, SpotState::MinTimeForSide, above 0). A memo of where the observer's
// entry stands spares the walk to it while the list is unchanged; it is
// brought up to date.
bool UpdateSpottedByFor(ZMonster& target, ZMonster* observer, SpotEntryMemo* memo = nullptr);

float ExposureByPose(int pose, bool observerLight);
float ExposureByPose(int pose, bool observerLight, bool hasSky, float daylight);

// 0.2 .. 1: lightmap texels under the point, the daylight, or the base level.
float LightLevelAt(const Vec3& p);
// The same at a given daylight (0..1; no sky: 0) instead of the sky's, with
// the texels read by `texels` (the lightmap pages' own reader by default).
using TexelReader = bool (*)(int page, int s, int t, int* sum);
float LightLevelAt(const Vec3& p, float daylight, TexelReader texels = nullptr);

// The movement weights of a move step at the head of the queue (pose x move
// class) and the HUD's concealment weights (pose x walk type).
extern const float kSpotMoveFactor[3][8];
extern const float kConcealFactor[3][8];

// Every side's actors count their observers down, then the trip wires are tested.
void UpdateSpotting(float dt);
void TickTripWires(float dt);

// Applies a received actor command of sub-type 2 (an actor's per-side seen
// flag: GUMID, byte) or a spotter record (type 47: spotter GUMID or -1,
// actor GUMID). Only a message from the server is taken; unknown actors or
// sides outside 0..15 refuse it whole (logged). seenSide is the receiving side.
bool ApplySeenFlagPayload(const std::uint8_t* data, int size, bool fromServer, int seenSide);
bool ApplySpotterPayload(const std::uint8_t* data, int size, bool fromServer, int side);
