// The base of everything placed in a tactical sector that can move, fall, be
// pushed or be saved with the sector: ground items, fragments and debris,
// glass splinters, destructible scene objects and actors. It owns the
// transform, the model handle, the collision box, the rigid-body state of the
// physics step, the step's callbacks and the network sync countdown.
//
// Objects are created, stepped and deleted on the main thread only. They are
// never deleted inside a list walk: they are flagged removed and the list
// purge destroys them at the end of the tactical frame.
#pragma once
#include <cstdint>
#include <string>

#include "collision/SweepBox.h"
#include "core/MathTypes.h"

class ModelRef;
class TextReader;
class TextWriter;
class ZMonster;
struct CollideTri;
struct ExplosionWave;
struct ObjectState;

// A level contact the object rests on, carried from step to step.
struct TouchingContact {
  int id = 0;
  const CollideTri* triangle = nullptr;
  Vec3 point;
};

// A contact found while trying to move during the current step.
struct StepContact {
  int id = 0;
  Vec3 point;
  std::uint8_t dynamic = 0;  // another object's box, not a level triangle
  const CollideTri* triangle = nullptr;
  Vec3 normal;
};

// Ids of the explosion waves that already reached the object.
struct BlastIdNode {
  int id = 0;
  BlastIdNode* next = nullptr;
};

class WorldObject {
 public:
  // Called after a step in which the object touched something; false marks
  // the object removed.
  using ContactCallback = bool (*)(WorldObject*);
  // Called once when the physics stops, then cleared.
  using LandCallback = void (*)(WorldObject*);

  static constexpr int kMaxTouching = 2;
  static constexpr int kMaxStepContacts = 5;
  static constexpr float kNeverSync = 1000000.0f;
  // The contact callback mode of armed explosives: the only callback a
  // loaded object gets back.
  static constexpr int kExplosiveCallbackMode = 1;

  // Default: no model, identity transform, inactive; the position is left
  // to the caller.
  WorldObject();
  // Placement: Place with these arguments.
  WorldObject(int id, const Vec3& position, const char* modelName, bool keepOutOfWorld, int drawFlags, bool deferModel);
  // Placement that takes over a loaded model handle (PlaceFixed).
  WorldObject(int id, const Vec3& position, ModelRef* model);
  WorldObject(const WorldObject&) = delete;
  WorldObject& operator=(const WorldObject&) = delete;

  // ---- virtual operations, in their fixed order ----
  virtual void SetVisible(bool visible);
  // The blast push; the effective distance, or -1 when too weak to move it.
  virtual float ApplyBlast(const Vec3& centre, float power);
  // The explosion code's call; the base pushes from the wave's centre.
  virtual float OnBlast(const ExplosionWave& wave, float power);
  // Runs the base ReleaseModel body whatever the dynamic type.
  virtual ~WorldObject();
  virtual void SetAngles(const Vec3& angles);
  virtual void SetAngles(float x, float y, float z);
  virtual bool ReleaseModel();
  virtual bool LoadModel(const char* name, bool keepOutOfWorld, int drawFlags);
  // PhysicsStep, then OnStep; its result.
  virtual bool Step(float dt);
  virtual void Tick(float dt);
  virtual bool OnStep(float dt);
  virtual BoundBox* GetCollisionBox();
  virtual void Save(TextWriter& w);
  // Reads the base record after the caller took the quoted model name.
  // False when the record carries values no object can hold (not finite):
  // the caller drops the object.
  virtual bool Load(TextReader& r);
  virtual bool IsGroundItem() const;

  // ---- placement and transform ----
  bool Place(int id, const Vec3& position, const char* modelName, bool keepOutOfWorld, int drawFlags, bool deferModel);
  bool PlaceFixed(int id, const Vec3& position, ModelRef* model);
  void InitPhysics(float mass, bool rotates);
  // True: the world matrix from the orientation rows; false: the rows from
  // the world matrix. Every move or turn ends here.
  void UpdateTransform(bool fromOrientation);
  void Translate(const Vec3& centreDelta, const Vec3& positionDelta, const Vec3& pivotDelta);
  void ApplyMatrix(const Matrix4& m);
  void SetCollisionClass(int c);
  bool IsVisible() const;
  // The bounds placed at the object's position (the box the list searches use).
  BoundBox WorldBox() const { return BoundBox(m_Bounds.min + m_Position, m_Bounds.max + m_Position); }
  void SetNetId(int id) { m_Id = id; }
  // The segment from the point to the box centre meets no level geometry.
  bool IsReachableFrom(const Vec3& point) const;
  bool HasClearLineFrom(const Vec3& point) const { return IsReachableFrom(point); }
  void SetCallback(int mode, ContactCallback callback, float value);
  void SetLandCallback(LandCallback callback) { m_LandCallback = callback; }
  void SetSyncInterval(float seconds) { m_SyncInterval = m_SyncCountdown = seconds; }
  // The model name of the handle, or the deferred name; "" for none.
  const char* ModelName() const;
  bool HasBlastId(int id) const;
  void AddBlastId(int id);
  void RemoveBlastId(int id);
  void FreeBlastIds();

  // ---- physics ----
  bool PhysicsStep(float dt);
  bool Stop(bool keep);
  void StartFalling();
  bool ApplyImpulse(const Vec3& direction, float power);
  void FindFarCorner(const Vec3& point, Vec3& corner) const;
  void Launch(const ObjectState& state);
  // Mass as the pushes divide by it: a weightless item still moves finitely.
  float PushMass() const;

  // ---- fields, in declaration order ----
  int m_Id = -1;
  std::uint8_t m_Removed = 0;
  ModelRef* m_Model = nullptr;
  std::string m_DeferredModelName;
  Matrix4 m_World = Matrix4::Identity();
  Vec3 m_Position;
  Vec3 m_Angles;
  std::uint8_t m_PhysicsActive = 0;
  BlastIdNode* m_BlastIds = nullptr;
  BoundBox m_Bounds;
  float m_GravityScale = 1.0f;
  float m_Mass = 0;
  float m_WeightFactor = 1.0f;
  std::uint8_t m_Rotates = 0;
  std::uint8_t m_Collides = 0;
  Vec3 m_Centre;
  Vec3 m_Velocity;
  Vec3 m_CentreOffset;
  Vec3 m_Orientation[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  Vec3 m_SpinAxis{0, 1, 0};
  float m_SpinRate = 0;
  Vec3 m_Pivot;
  SweepBox m_Box;
  float m_Radius = 0;
  float m_RaisedContactTimer = 0;
  // Height of the floor under the pane a splinter came from; the raised
  // contacts are measured from it.
  float m_RaisedContactFloor = 0;
  ZMonster* UncollidableActor = nullptr;
  int m_FlightAxis = -1;
  std::uint8_t m_FlightAxisReversed = 0;
  std::uint8_t m_Shown = 1;
  ZMonster* VisibleMaster = nullptr;
  float m_ImpactThreshold = 0;
  std::uint8_t m_FirstImpactSeen = 0;
  int m_ImpactCount = 0;
  int m_CollisionClass = 0;
  std::uint8_t m_RealTime = 0;
  float m_RestTime = 0;
  TouchingContact m_Touching[kMaxTouching];
  int m_TouchingCount = 0;
  StepContact m_StepContacts[kMaxStepContacts];
  int m_StepContactCount = 0;
  float m_SyncCountdown = kNeverSync;
  float m_SyncInterval = -1;
  int m_CallbackMode = 0;
  ContactCallback m_ContactCallback = nullptr;
  LandCallback m_LandCallback = nullptr;
  float m_CallbackValue = 0;

 protected:
  // The release of this class alone (the destructor's tail).
  bool ReleaseBaseModel();

 private:
  void BeginPlacement(int id, const Vec3& position);
  void EndPlacement();
  bool Advance(float dt, bool& contact, int depth);
};

// Values a world object can hold: finite and within a million units (a save
// or a peer's message with more is refused, so that nothing overflows into
// infinities while the object moves).
inline constexpr float kMaxObjectValue = 1.0e6f;
bool IsHoldable(float v);
bool IsHoldable(const Vec3& v);

// Runs PhysicsStep(0.1) while the object is active, for at most 60 s of
// simulated time; a body that after 10 s only turns where it rests is
// stopped there.
void SettleObject(WorldObject* object);
// The rest test of actors' bodies (a contact callback): stops the object once
// its speed is at most 0.1.
bool StopWhenSlow(WorldObject* object);
// Steps run by the physics so far (sub-steps of split steps included).
long long PhysicsSubSteps();
// Moves made so far: the steps and halves of steps that moved a body (a split
// step counts its halves, not itself).
long long PhysicsMoves();
