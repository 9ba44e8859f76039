// What the actors' senses read of the running game.
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseHooks.h"
#include "app/AppActorHooks.h"
#include "app/SenseDevCommands.h"
#include "models/ModelRef.h"
#include "models/SceneModel.h"
#include "models/SkeletonPose.h"
#include "world/Lightmaps.h"
#include "world/SkyManager.h"
#include "world/World.h"

namespace {

SceneModel* Body(const ModelRef* m) { return m && m->Model() && m->Model()->IsSkinned() ? m->Model() : nullptr; }

// What the senses read of the running game: the posed bodies and their
// skeletons, the sky's daylight and the lightmap pages' texels.
class AppSenseHooks : public SenseHooks {
 public:
  void UpdateModelBones(ModelRef* m) override {
    if (SceneModel* s = Body(m)) s->UpdateBoneMatrices();
  }
  bool SkeletonBox(const ModelRef* m, Vec3* min, Vec3* max) override {
    const SceneModel* s = Body(m);
    return s && min && max && PosedSkeletonBox(*s, *min, *max);
  }
  void SetModelBounds(ModelRef* m, const Vec3& min, const Vec3& max) override {
    if (SceneModel* s = Body(m)) SetBodyWorldBox(*s, min, max);
  }
  bool PoseSkeleton(ZMonster* a, const int* states, int count, int handsType) override {
    return a && PoseBodyForStates(*a, states, count, handsType);
  }
  void RestoreSkeleton(ZMonster* a) override {
    // Nothing playing yet: the pose's idle state, as a placed actor takes it.
    if (a && !ReapplyBodyPose(*a)) StandIdle(a);
  }
  bool ModelRayHit(ModelRef* m, const Vec3& origin, const Vec3& dir) override {
    float t = 0;
    return m && m->Model() && m->Model()->IntersectExact(origin, dir, t);
  }
  bool HasAnimationInstance(const ModelRef* m) override { return m && m->Model() && m->Model()->IsSkinned(); }
  CollisionObject* ModelCollisionObject(const ModelRef* m) override { return m ? m->Model() : nullptr; }
  bool HasSky() override { return gSkyManager != nullptr; }
  float Daylight() override { return gSkyManager ? gSkyManager->Daylight() : 0.0f; }
  bool LightmapTexelSum(int page, int s, int t, int* sum) override { return ::LightmapTexelSum(page, s, t, sum); }
  // The floor's level object: the cut-away reads the actor's complex and level from it.
  bool FloorOwnerPlace(const CollisionObject* owner, int* building, int* storey, int* room) override {
    return FloorPlaceOf(owner, building, storey, room);
  }
};

}  // namespace

void InstallSenseHooks(bool on) {
  static AppSenseHooks hooks;
  SetSenseHooks(on ? &hooks : nullptr);
}
