/*
 * Answers the world scene's questions about the running game's actors. The table object holds no
 * state: each answer is read from the selection, the recorder, the actors and the side attitudes
 * when the scene asks. Own and hostile are judged against the local side, which is looked up again
 * on each call.
 */
#include "app/AppSceneHooks.h"

#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseCommon.h"
#include "MultiPlayer/Recorder.h"
#include "app/AppScenario.h"
#include "app/GameState.h"
#include "audio/Noise.h"
#include "models/ModelRef.h"
#include "models/SceneModel.h"
#include "render/RenderContext.h"
#include "world/SceneHooks.h"

namespace {

ZMonster* ActorOf(ModelActor* a) { return dynamic_cast<ZMonster*>(a); }

// What the scene reads of the running game's actors.
class AppSceneHooks : public SceneHooks {
 public:
  ModelActor* MainSelectedActor() override { return MainSelected(); }
  bool RecorderPlaying() override { return TheRecorder().IsPlayingBack(); }

  void RefreshFloors(ModelActor* except) override {
    const int local = senses::LocalSide();
    senses::ForEachActor([&](ZMonster* a) {
      if (a == except) return;
      const bool own = a->SideIndex == local;
      // An enemy counts only while the local side sees it, so this call leaves the floors of
      // unseen enemies as they were.
      const bool seenEnemy = senses::AttitudeOf(a->SideIndex, local) == atHostile && senses::IsSeenBy(*a, local);
      if (own || seenEnemy) a->m_Perception.UpdateFloor(false);
    });
  }

  bool ActorFacts(ModelActor* actor, bool refreshFloor, bool morePoints, SceneActorFacts* out) override {
    ZMonster* a = ActorOf(actor);
    // A null actor and a model that is no ZMonster both end here, since dynamic_cast gives null
    // for either; out is then left untouched.
    if (!a || !out) return false;
    // The search has to run before building, storey and room are copied below, or the facts would
    // carry the previous result.
    if (refreshFloor) a->m_Perception.UpdateFloor(false);
    SceneActorFacts& f = *out;
    f = SceneActorFacts{};
    f.position = a->m_Position;
    // The floor search keeps building, storey (the complex's level) and room (the complex).
    f.building = a->m_Perception.m_Building;
    f.level = a->m_Perception.m_Storey;
    f.complex = a->m_Perception.m_Room;
    f.alive = !a->IsDead();
    f.highlighted = a->HighlightTime > 0;
    const int local = senses::LocalSide();
    f.playerSide = a->SideIndex == local;
    f.hostileBot = IsBotSide(a->SideIndex) && senses::AttitudeOf(a->SideIndex, local) == atHostile;
    f.secondModel = a->InHandsModel ? a->InHandsModel->Model() : nullptr;
    Vec3 mn, mx;
    a->GetBounds(mn, mx);
    // Point 0 is the middle of the body at the actor's own x and z: bounds from y 2 to y 4 give
    // height 3.
    f.points[0] = {a->m_Position.x, (mn.y + mx.y) * 0.5f, a->m_Position.z};
    a->GetHeadPosition(f.points[1]);
    f.pointCount = 2;
    if (morePoints) {
      a->GetRightHandPosition(f.points[2]);
      a->GetLeftHandPosition(f.points[3]);
      // Points 2 and 3 are written only in this branch, so pointCount tells which entries hold
      // places.
      f.pointCount = 4;
    }
    return true;
  }

  void PlayerActorPositions(std::vector<Vec3>* out) override {
    if (!out) return;
    const int local = senses::LocalSide();
    senses::ForEachActor([&](ZMonster* a) {
      if (a->SideIndex == local && !a->IsDead()) out->push_back(a->m_Position);
    });
  }

  void DrawSoundMarkers() override { DrawHeardMarkers(); }
  // A match's check place: its turning ring of markers.
  void DrawNetworkZones() override { QueueCheckPlaceRing(); }
};

}  // namespace

SceneHooks& GameSceneHooks() {
  static AppSceneHooks hooks;
  return hooks;
}
