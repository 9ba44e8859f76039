// The camera's side of looking at an actor: view tests on a copy of the
// camera, the point a view shows at the screen's centre, the flight, and the
// ordered views tried when an actor is framed.
#pragma once
#include <vector>

#include "core/MathTypes.h"

struct CameraRecord;
struct CollideTri;
class ZMonster;

// One candidate view: where the camera stands, how it looks, what the flight
// keeps in sight (the point under the screen's centre when pickLookAt).
struct FramingView {
  Vec3 position;
  Vec3 angles;
  Vec3 lookAt;
  bool hideTest = true;
  bool pickLookAt = false;
};

// The point lies on the screen of a camera at that place and angles.
bool PointInCameraView(const CameraRecord& camera, const Vec3& cameraPos, const Vec3& cameraAngles, const Vec3& point);
// The point is on that view's screen with nothing of the level in between;
// with pickCheck, a view whose centre meets something far up above the
// point does not count.
bool TestCameraSight(const Vec3& point, const Vec3& cameraPos, const Vec3& cameraAngles, bool pickCheck);
// The level point at the centre of that view (the far end when none); the
// camera is not moved.
bool PickPointFromCamera(const Vec3& cameraPos, const Vec3& cameraAngles, Vec3* out);
// Flies the real camera there (angles wrapped, pitch no lower than straight down).
void StartCameraFlight(const Vec3& position, const Vec3& angles, const Vec3& lookAt);
// A view that shows A at the screen fractions (fx, fy), from the far side
// of A along -D, at the wanted height.
void PlaceCameraToFrame(const CameraRecord& camera, const Vec3& a, float fx, float fy, Vec3 d, float wanted,
                        Vec3& position, Vec3& angles);
// The largest horizontal square length of the triangle's edges (0 for none).
float CameraViewExtent(const CollideTri* tri);
// The general framing's views in the order they are tried (the last one,
// above the actor, is flown to untested).
void FramingCandidates(ZMonster& actor, const CameraRecord& camera, std::vector<FramingView>& out);
