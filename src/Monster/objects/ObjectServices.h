// What world objects use of their neighbours: models, the level, sound, the
// network, the clock, actors and the save code. Each neighbour is reached
// through one named operation here; the defaults answer "none" (no model, no
// level, no sound, a local game, time scale 1), so objects work on their own
// as model-less bodies. Subsystems install their own services as they land;
// tests install recording fakes.
#pragma once
#include <cstdint>

#include "core/MathTypes.h"

class ModelRef;
class SafeList;
class TextReader;
class TextWriter;
class WorldObject;
class ZMonster;
class Texture;

class ObjectServices {
 public:
  virtual ~ObjectServices() = default;

  // ---- models ----
  // A loaded model handle, or null when the model does not exist.
  virtual ModelRef* LoadModel(const char* /*name*/, int /*kind*/, int /*drawFlags*/, bool /*keepOutOfWorld*/) {
    return nullptr;
  }
  virtual void ReleaseModel(ModelRef* /*model*/) {}
  virtual const char* ModelName(const ModelRef* /*model*/) { return ""; }
  // A skinned actor model (its bounds are already in the world).
  virtual bool IsActorModel(const ModelRef* /*model*/) { return false; }
  virtual void SetModelTransform(ModelRef* /*model*/, const Matrix4& /*world*/, const Vec3& /*position*/) {}
  virtual void SetModelTranslation(ModelRef* /*model*/, const Vec3& /*position*/) {}
  // The model's own box; false keeps the caller's default.
  virtual bool ModelLocalBounds(const ModelRef* /*model*/, Vec3& /*min*/, Vec3& /*max*/) { return false; }
  virtual bool ModelWorldBounds(const ModelRef* /*model*/, Vec3& /*min*/, Vec3& /*max*/) { return false; }
  virtual void SetModelVisible(ModelRef* /*model*/, bool /*visible*/) {}
  virtual bool IsModelVisible(const ModelRef* /*model*/) { return false; }
  // Scene show/hide (the hidden mark).
  virtual void ShowModel(ModelRef* /*model*/, bool /*show*/) {}
  // The world object that owns the model, for picking (null to forget).
  virtual void SetModelOwner(ModelRef* /*model*/, WorldObject* /*owner*/) {}
  // Splinters: drawn in the transparent pass with every texture replaced.
  virtual void SetModelGlass(ModelRef* /*model*/, Texture* /*texture*/) {}

  // ---- the level ----
  virtual bool IsLevelLoaded() { return false; }
  virtual void AddDynamicObject(ModelRef* /*model*/) {}
  virtual void RemoveDynamicObject(ModelRef* /*model*/) {}
  virtual bool IsDynamicObject(const ModelRef* /*model*/) { return false; }
  // No level geometry between the two points (segment query flags 0x1009f).
  virtual bool IsSegmentClear(const Vec3& /*from*/, const Vec3& /*to*/) { return true; }
  // The level's box; false without a level.
  virtual bool LevelBounds(Vec3& /*min*/, Vec3& /*max*/) { return false; }

  // ---- sound ----
  // A collision class that has impact sounds.
  virtual bool HasImpactSounds(int /*collisionClass*/) { return false; }
  virtual void PlayImpactSound(int /*collisionClass*/, int /*material*/, const Vec3& /*at*/, float /*nearDist*/,
                               float /*farDist*/) {}

  // ---- network and clock ----
  // 0 none, 1 local, 2 client, 3 server.
  virtual int NetworkMode() { return 0; }
  // Message 43 with the object's id and state.
  virtual void SendObjectState(WorldObject* /*object*/) {}
  // The clock's time scale (real-time objects divide their step by it).
  virtual float TimeScale() { return 1.0f; }

  // ---- actors ----
  // An actor object whose fall animation still runs refuses to stop.
  virtual bool IsFallAnimationOver(WorldObject* /*actor*/) { return true; }
  virtual int ActorGumid(const ZMonster* /*actor*/) { return -1; }
  // Whether the main selected actor plans orders in hard pause.
  virtual bool IsMainSelectedPlanning() { return false; }
  // The local side's actors and a point: 0 none is closer than range, 1 some
  // are but none sees it, 2 one of them sees it.
  virtual int LocalSideSees(const Vec3& /*point*/, float /*range*/) { return 0; }
  // A thrown knife reached an actor other than its thrower: the actor's knife
  // test. True: a plain contact (it hit without sticking); false: it stuck in
  // the actor or missed it.
  virtual bool KnifeMeetsActor(WorldObject* /*knife*/, WorldObject* /*actor*/) { return true; }

  // ---- effects ----
  // The armed explosive's contact callback (mode 1), reinstalled on load.
  using ContactCallback = bool (*)(WorldObject*);
  virtual ContactCallback ExplosiveContactCallback() { return nullptr; }

  // ---- saves ----
  // A reference to fill after the last section of a save was read.
  virtual void RegisterPendingRef(int /*savedId*/, void** /*slot*/, const char* /*kind*/) {}
};

// The services in use (never null; the defaults unless replaced).
ObjectServices& Services();
// Replaces the services (null restores the defaults). The caller keeps ownership.
void SetObjectServices(ObjectServices* services);
