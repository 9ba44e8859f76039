// The action hooks the item-using actions answer: night vision, walking
// over to pick something up and the camera's view tests, picks and flights.
#include "Monster/actions/CameraFraming.h"
#include "Monster/actions/GameActionHooks.h"
#include "Monster/actors/ZMonster.h"

Item* GameActionHooks::GetLightSource(ZMonster* a, bool any, bool onlyIfOn) {
  return a ? a->GetNightVision(any, onlyIfOn) : nullptr;
}

// The mode is the walk type.
void GameActionHooks::GoToAndUse(ZMonster* a, WorldObject* object, const Vec3& point, int mode) {
  if (!a) return;
  Vec3 at = point;
  a->GoToAndUse(object, at, mode);
}

bool GameActionHooks::IsSeenByCamera(ZMonster* a, bool extraTest) { return a && a->IsSeenByCamera(extraTest); }

bool GameActionHooks::TestLineOfFire(const Vec3& point, const Vec3& cameraPos, const Vec3& cameraAngles, bool pickCheck,
                                     ZMonster*, bool) {
  return TestCameraSight(point, cameraPos, cameraAngles, pickCheck);
}

void GameActionHooks::PickPointFromCamera(const Vec3& cameraPos, const Vec3& cameraAngles, Vec3* out) {
  ::PickPointFromCamera(cameraPos, cameraAngles, out);
}

void GameActionHooks::BeginFireLine(ZMonster*, const Vec3& cameraPos, const Vec3& cameraAngles, Vec3* out) {
  StartCameraFlight(cameraPos, cameraAngles, out ? *out : cameraPos);
}
