// What the world objects' tests stand on: box models written as plain model
// files into the test's folder (the model cache loads them as the game does),
// a recording table of the services that are still seams (the clock's time
// scale, the actors' answers, impact sounds, state messages, pending
// references), and a side table whose network mode a test sets.
#pragma once
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "MultiPlayer/Manager.h"
#include "collision/CollisionWorld.h"
#include "collision/SweepBox.h"
#include "core/Maths.h"
#include "models/ModelHooks.h"
#include "models/ModelRef.h"
#include "models/SceneModel.h"
#include "objects/ObjectServices.h"
#include "objects/WorldObject.h"

namespace objtest {

// A box from min to max as a text mesh file "Actors\<name>" under the current
// folder; the name may hold folders ("Items\Rifle.act").
void WriteBoxModel(const std::string& name, const Vec3& min, const Vec3& max);

inline SceneModel* Scene(const ModelRef* m) { return m ? m->Model() : nullptr; }
// The translation of a model's world matrix.
inline Vec3 Translation(const ModelRef* m) {
  const Matrix4& w = *Scene(m)->worldMatrix;
  return {w.m[3][0], w.m[3][1], w.m[3][2]};
}

class RecordingServices : public ObjectServices {
 public:
  RecordingServices() { SetObjectServices(this); }
  ~RecordingServices() override { SetObjectServices(nullptr); }

  float timeScale = 1;
  std::vector<int> soundClasses;  // classes with impact sounds
  struct Sound {
    int cls, material;
    Vec3 at;
    float nearDist;
  };
  std::vector<Sound> sounds;
  std::vector<WorldObject*> stateMessages;
  struct Ref {
    int id;
    void** slot;
    std::string kind;
  };
  std::vector<Ref> refs;
  std::map<const void*, int> gumids;
  bool planning = false;
  int localSees = 0;  // what the local side's actors make of any point

  float TimeScale() override { return timeScale; }
  bool HasImpactSounds(int cls) override {
    for (int c : soundClasses)
      if (c == cls) return true;
    return false;
  }
  void PlayImpactSound(int cls, int material, const Vec3& at, float nearDist, float) override {
    sounds.push_back({cls, material, at, nearDist});
  }
  void SendObjectState(WorldObject* o) override { stateMessages.push_back(o); }
  int ActorGumid(const ZMonster* a) override {
    auto it = gumids.find(a);
    return it == gumids.end() ? -1 : it->second;
  }
  bool IsMainSelectedPlanning() override { return planning; }
  int LocalSideSees(const Vec3&, float) override { return localSees; }
  void RegisterPendingRef(int id, void** slot, const char* kind) override { refs.push_back({id, slot, kind}); }
};

// A connection that goes nowhere.
struct NullTransport : NetTransport {
  void SendToServer(const GameMessage&) override {}
  void SendToAll(const GameMessage&) override {}
  void SendToPlayer(int, const GameMessage&) override {}
  void RelayToSide(int, const GameMessage&) override {}
};

// A side table of the test's own; 0 none, 1 local, 2 client, 3 server.
class NetworkSides {
 public:
  NetworkSides() { gMultiPlayer = &mp; }
  ~NetworkSides() { gMultiPlayer = nullptr; }
  // 0 none, 1 local, 2 client, 3 server.
  void SetMode(int mode) { mp.AttachTransport(std::make_unique<NullTransport>(), NetworkRole(mode)); }
  MultiPlayerHooks hooks;
  MultiPlayerManager mp{&hooks};
};

// The level scene as the models see it: a token level that records the
// models joining and leaving it; installed while it lives.
class SceneRecord : public ModelHooks {
 public:
  SceneRecord() { SetModelHooks(this); }
  ~SceneRecord() override { SetModelHooks(nullptr); }
  World* CurrentWorld() override { return reinterpret_cast<World*>(&token_); }
  void AddDynamicObject(World*, SceneModel* m) override { added.push_back(m); }
  void RemoveDynamicObject(World*, SceneModel* m) override { removed.push_back(m); }
  bool Holds(const ModelRef* m) const { return Holds(Scene(m)); }
  // By the scene model itself: its handle may be gone already.
  bool Holds(const SceneModel* m) const {
    int n = 0;
    for (SceneModel* a : added) n += a == m;
    for (SceneModel* r : removed) n -= r == m;
    return n > 0;
  }
  std::vector<SceneModel*> added, removed;

 private:
  int token_ = 0;
};

// A level that is only a box: an empty collision grid over -extent..extent
// and lowest..highest, current while it lives.
class BoxLevel {
 public:
  BoxLevel(float extent, float lowest, float highest);
  ~BoxLevel();
  CollisionWorld world;
};

// A model-less body: a box of the given half sizes about its position.
inline std::unique_ptr<WorldObject> Body(const Vec3& at, const Vec3& half, float mass) {
  auto o = std::make_unique<WorldObject>(1, at, nullptr, true, 0, true);
  o->m_Bounds.min = -half;
  o->m_Bounds.max = half;
  o->InitPhysics(mass, true);
  return o;
}

inline float LowestCorner(const WorldObject& o) {
  Vec3 c[8];
  o.m_Box.Corners(c);
  float y = 1e30f;
  for (const Vec3& v : c) y = std::fmin(y, v.y);
  return y;
}

}  // namespace objtest
