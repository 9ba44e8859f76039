// Small fakes of the world objects' neighbours: models as boxes with names,
// a recording of sounds, state messages and pending references.
#pragma once
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Monster/objects/ObjectServices.h"
#include "Monster/objects/WorldObject.h"
#include "collision/SweepBox.h"
#include "core/Maths.h"
#include "models/ModelRef.h"

namespace objtest {

// A model of the fake: a name, a local box, flags. It is a model handle
// without a scene model, so that the item rules that look into a handle
// find nothing there.
struct FakeModel : ModelRef {
  // The copy constructor and assignment both go through CopyFrom and leave the ModelRef base out:
  // a copy gets a freshly constructed base and shares only the fake's own fields.
  FakeModel() = default;
  FakeModel(const FakeModel& o) : ModelRef() { CopyFrom(o); }
  FakeModel& operator=(const FakeModel& o) {
    CopyFrom(o);
    return *this;
  }
  // A field added to FakeModel has to be added here too. Otherwise the clones LoadModel makes of a
  // catalogue entry silently keep that field's default.
  void CopyFrom(const FakeModel& o) {
    name = o.name, min = o.min, max = o.max, actor = o.actor, visible = o.visible, shown = o.shown;
    dynamic = o.dynamic, owner = o.owner, world = o.world, translation = o.translation;
  }
  std::string name;
  Vec3 min{-0.1f, 0, -0.1f}, max{0.1f, 0.1f, 0.1f};
  bool actor = false;
  bool visible = false;
  bool shown = true;
  bool dynamic = false;
  WorldObject* owner = nullptr;
  Matrix4 world = Matrix4::Identity();
  Vec3 translation;
};

// An unchecked downcast, valid only for handles that really are FakeModels, such as those from
// LoadModel. It also drops const, so that the const queries and the setters can share it.
inline FakeModel* AsFake(const ModelRef* m) { return static_cast<FakeModel*>(const_cast<ModelRef*>(m)); }
inline ModelRef* AsRef(FakeModel* m) { return m; }

// Constructing one installs it as the current object services, and destroying it sets them to null
// whatever was installed before. Keep one alive at a time, and let it outlive the objects that
// call on it.
class FakeServices : public ObjectServices {
 public:
  FakeServices() { SetObjectServices(this); }
  ~FakeServices() override {
    SetObjectServices(nullptr);
    for (FakeModel* m : live) delete m;
  }

  // Models known by name; any other name does not exist.
  std::map<std::string, FakeModel> catalogue;
  // Owns the clones handed out by LoadModel until ReleaseModel takes them back; the destructor
  // deletes what is left.
  std::vector<FakeModel*> live;
  bool levelLoaded = false;
  int networkMode = 0;
  float timeScale = 1;
  Vec3 levelMin, levelMax;
  bool hasLevel = false;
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

  // Each call clones the catalogue entry, so two objects with the same model name have separate
  // visibility, owner and transform. The other arguments are ignored; a null or unknown name gives
  // null.
  ModelRef* LoadModel(const char* name, int, int, bool) override {
    if (!name) return nullptr;
    auto it = catalogue.find(name);
    if (it == catalogue.end()) return nullptr;
    FakeModel* m = new FakeModel(it->second);
    live.push_back(m);
    return AsRef(m);
  }
  void ReleaseModel(ModelRef* model) override {
    FakeModel* m = AsFake(model);
    // Leaves the list before the delete, or the destructor would delete the model a second time.
    std::erase(live, m);
    delete m;
  }
  const char* ModelName(const ModelRef* m) override { return AsFake(m)->name.c_str(); }
  bool IsActorModel(const ModelRef* m) override { return AsFake(m)->actor; }
  void SetModelTransform(ModelRef* m, const Matrix4& w, const Vec3& p) override {
    AsFake(m)->world = w;
    AsFake(m)->translation = p;
  }
  void SetModelTranslation(ModelRef* m, const Vec3& p) override { AsFake(m)->translation = p; }
  bool ModelLocalBounds(const ModelRef* m, Vec3& mn, Vec3& mx) override {
    mn = AsFake(m)->min;
    mx = AsFake(m)->max;
    return true;
  }
  // Only the translation moves the box; a rotation or scale in the world matrix is ignored. The
  // default box at x = 2 spans 1.9 to 2.1.
  bool ModelWorldBounds(const ModelRef* m, Vec3& mn, Vec3& mx) override {
    mn = AsFake(m)->min + AsFake(m)->translation;
    mx = AsFake(m)->max + AsFake(m)->translation;
    return true;
  }
  void SetModelVisible(ModelRef* m, bool v) override { AsFake(m)->visible = v; }
  bool IsModelVisible(const ModelRef* m) override { return AsFake(m)->visible; }
  void ShowModel(ModelRef* m, bool show) override { AsFake(m)->shown = show; }
  void SetModelOwner(ModelRef* m, WorldObject* o) override { AsFake(m)->owner = o; }
  bool IsLevelLoaded() override { return levelLoaded; }
  void AddDynamicObject(ModelRef* m) override { AsFake(m)->dynamic = true; }
  void RemoveDynamicObject(ModelRef* m) override { AsFake(m)->dynamic = false; }
  bool IsDynamicObject(const ModelRef* m) override { return AsFake(m)->dynamic; }
  // Both corners are written even when the result is false, so only the return value tells whether
  // there is a level.
  bool LevelBounds(Vec3& mn, Vec3& mx) override {
    mn = levelMin;
    mx = levelMax;
    return hasLevel;
  }
  bool HasImpactSounds(int cls) override {
    for (int c : soundClasses)
      if (c == cls) return true;
    return false;
  }
  void PlayImpactSound(int cls, int material, const Vec3& at, float nearDist, float) override {
    sounds.push_back({cls, material, at, nearDist});
  }
  int NetworkMode() override { return networkMode; }
  void SendObjectState(WorldObject* o) override { stateMessages.push_back(o); }
  float TimeScale() override { return timeScale; }
  // An actor with no entry in gumids gets -1.
  int ActorGumid(const ZMonster* a) override {
    auto it = gumids.find(a);
    return it == gumids.end() ? -1 : it->second;
  }
  bool IsMainSelectedPlanning() override { return planning; }
  int localSees = 0;  // what the local side's actors make of any point
  int LocalSideSees(const Vec3&, float) override { return localSees; }
  // The slot is only recorded, never filled in; a test that needs the reference resolved writes
  // through it itself.
  void RegisterPendingRef(int id, void** slot, const char* kind) override { refs.push_back({id, slot, kind}); }
};

// A model-less body: a box of the given half sizes about its position.
inline std::unique_ptr<WorldObject> Body(const Vec3& at, const Vec3& half, float mass) {
  auto o = std::make_unique<WorldObject>(1, at, nullptr, true, 0, true);
  o->m_Bounds.min = -half;
  o->m_Bounds.max = half;
  o->InitPhysics(mass, true);
  return o;
}

// A turned box may stand on any corner or edge, so all eight corners are compared. std::fmin skips
// a NaN height, and if all were NaN the result would stay 1e30.
inline float LowestCorner(const WorldObject& o) {
  Vec3 c[8];
  o.m_Box.Corners(c);
  float y = 1e30f;
  for (const Vec3& v : c) y = std::fmin(y, v.y);
  return y;
}

}  // namespace objtest
