#include "Monster/actors/ShadowCasters.h"

#include <vector>

#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "core/Frustum.h"
#include "core/SafeList.h"
#include "models/ModelRef.h"
#include "models/SceneModel.h"
#include "objects/WorldObject.h"
#include "world/SceneObject.h"
#include "world/ShadowMap.h"
#include "world/View.h"

namespace {

// As far as the scene itself is drawn.
constexpr float kCasterViewDistance = 500.0f;

SceneModel* ModelOf(const ModelRef* ref) { return ref ? ref->Model() : nullptr; }

}  // namespace

void CollectLevelShadowCasters(std::vector<ShadowCasterSource>& out, int detail) {
  Frustum view;
  CameraFrustum(kCasterViewDistance, view);
  if (gMultiPlayer)
    for (int s = 0; s < gMultiPlayer->SideCount(); ++s) {
      GameSide* side = gMultiPlayer->Side(s);
      if (!side) continue;
      for (SafeListIter it(side->m_Members); it.Next();) {
        ZMonster* actor = AsActor(it.As<WorldObject>());
        // Building 0 is the open ground of a level: only roofs keep the sun off.
        if (!actor || actor->m_Perception.m_Building > 0) continue;
        SceneModel* body = actor->BodyModel();
        if (!body || !body->IsVisible() || !body->IsInFrustum(&view)) continue;
        out.push_back({body, ModelOf(actor->InHandsModel), actor});
      }
    }
  // Scene objects carry a model and a second one as actors do; they cast at
  // the higher details, which only a device with depth textures reaches.
  if (detail < 2) return;
  for (SceneObject* o : SceneObjects()) {
    SceneModel* m = ModelOf(o->m_Model);
    if (!m || !m->IsVisible() || !m->IsInFrustum(&view)) continue;
    out.push_back({m, ModelOf(o->secondary), o});
  }
}
