/*
 * Sets up, turns, moves, stops, saves and restores a world object's model and rigid-body state.
 * Placement runs in two halves around the model: BeginPlacement, then the handle, then
 * EndPlacement, whose InitPhysics measures the model's bounds. Turns and moves end in
 * UpdateTransform, which brings the matrix, the orientation rows, the Euler angles and the model
 * into line and carries the centre, box centre and pivot along. Save and Load share one fixed
 * field order, so a change to either needs the same change in the other.
 */
#include "objects/WorldObject.h"

#include <cmath>
#include <cstring>

#include "MultiPlayer/Manager.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "objects/ExplosionWave.h"
#include "objects/ObjectModels.h"
#include "objects/ObjectServices.h"
#include "objects/TransientObjects.h"

namespace {

// The angle reduced by whole turns and moved into [-pi, pi].
float WrapAngle(float a) {
  // After fmod the angle lies within one turn of zero, so a single correction is enough: 4.0
  // becomes about -2.28, and -4.0 becomes about 2.28.
  a = std::fmod(a, kTwoPi);
  if (a < -kPi) a += kTwoPi;
  if (a > kPi) a -= kTwoPi;
  return a;
}

}  // namespace

// The limit itself is accepted; NaN and both infinities are refused.
bool IsHoldable(float v) { return std::isfinite(v) && std::fabs(v) <= kMaxObjectValue; }
bool IsHoldable(const Vec3& v) { return IsHoldable(v.x) && IsHoldable(v.y) && IsHoldable(v.z); }

WorldObject::WorldObject() { SetCollisionClass(0); }

WorldObject::WorldObject(int id, const Vec3& position, const char* modelName, bool keepOutOfWorld, int drawFlags,
                         bool deferModel) {
  SetCollisionClass(0);
  // Place calls the virtual LoadModel, but during construction that is this class's own version,
  // even for a derived object.
  Place(id, position, modelName, keepOutOfWorld, drawFlags, deferModel);
  UncollidableActor = nullptr;
  m_FlightAxisReversed = 0;
  m_GravityScale = 1.0f;
  m_Shown = 1;
  VisibleMaster = nullptr;
}

WorldObject::WorldObject(int id, const Vec3& position, ModelRef* model) {
  SetCollisionClass(0);
  PlaceFixed(id, position, model);
  UncollidableActor = nullptr;
  m_FlightAxisReversed = 0;
  m_GravityScale = 1.0f;
  m_Shown = 1;
  VisibleMaster = nullptr;
}

WorldObject::~WorldObject() {
  // The ring of transient objects keeps a plain pointer: it forgets this one.
  ForgetTransientObject(this);
  // Also frees the blast ids. The virtual ReleaseModel is not used, as the derived part is already
  // gone here.
  ReleaseBaseModel();
}

// ---- virtual operations ----

void WorldObject::SetVisible(bool visible) {
  if (m_Model) SetModelVisible(m_Model, visible);
}

float WorldObject::OnBlast(const ExplosionWave& wave, float power) { return ApplyBlast(wave.Center, power); }

void WorldObject::SetAngles(const Vec3& angles) { SetAngles(angles.x, angles.y, angles.z); }

void WorldObject::SetAngles(float x, float y, float z) {
  // The turns are applied about x, then z, then y with its sign reversed; another order would give
  // another pose. m_Angles is not set from the arguments: UpdateTransform reads it back from the
  // finished matrix.
  x = WrapAngle(x);
  y = WrapAngle(y);
  z = WrapAngle(z);
  MatrixRotationX(m_World, x);
  MatrixRotateZ(m_World, z);
  MatrixRotateY(m_World, -y);
  UpdateTransform(false);
}

bool WorldObject::ReleaseModel() { return ReleaseBaseModel(); }

// The result is false in every case, which lets LoadModel return it directly as its failure. The
// handle is cleared after its release, so a second call does not release it again.
bool WorldObject::ReleaseBaseModel() {
  if (m_Model) {
    ReleaseObjectModel(m_Model);
    m_Model = nullptr;
  }
  FreeBlastIds();
  return false;
}

bool WorldObject::LoadModel(const char* name, bool keepOutOfWorld, int drawFlags) {
  if (m_Model) {  // a second load replaces the first handle
    ReleaseObjectModel(m_Model);
    m_Model = nullptr;
  }
  // The handle joins the current scene as it loads.
  (void)keepOutOfWorld;
  m_Model = LoadObjectModel(name, 9, drawFlags);
  // Only the handle goes: a ground item's own release would destroy its item.
  if (!m_Model) return ReleaseBaseModel();
  return true;
}

bool WorldObject::Step(float dt) {
  // The result of the physics step is dropped; the caller sees only what OnStep returns.
  PhysicsStep(dt);
  return OnStep(dt);
}

void WorldObject::Tick(float) {}
bool WorldObject::OnStep(float) { return true; }
BoundBox* WorldObject::GetCollisionBox() { return nullptr; }
bool WorldObject::IsGroundItem() const { return false; }

// ---- placement and transform ----

// The part of placement that the two forms share, before the model.
void WorldObject::BeginPlacement(int id, const Vec3& position) {
  // Placement clears these two, so a caller that wants them must set them afterwards.
  m_RealTime = 0;
  m_RaisedContactTimer = 0;
  UncollidableActor = nullptr;
  m_FlightAxis = -1;
  m_Id = id;
  m_WeightFactor = 1.0f;
  m_Position = position;
  m_Angles = Vec3();
}

// ... and after it.
void WorldObject::EndPlacement() {
  for (Vec3& row : m_Orientation) row = Vec3();
  m_Orientation[0].x = m_Orientation[1].y = m_Orientation[2].z = 1;
  m_PhysicsActive = 0;
  m_ContactCallback = nullptr;
  m_CallbackMode = 0;
  m_CallbackValue = 0;
  // Cleared before InitPhysics, because its Stop would otherwise call the previous land callback
  // in the middle of placement.
  m_LandCallback = nullptr;
  m_TouchingCount = 0;
  m_StepContactCount = 0;
  FreeBlastIds();
  // Needs the identity rows set above, since the box axes are copied from them. The mass stays 0
  // until the caller runs InitPhysics again with a real one.
  InitPhysics(0, true);
  m_SyncCountdown = kNeverSync;
  // Stop sends the state only when the interval is above 0, so -1 keeps the object out of that
  // until SetSyncInterval is called.
  m_SyncInterval = -1;
}

// Returns true even when the model fails to load; the object then exists without a handle. With
// deferModel only the name is kept, and ModelName reports it in place of the handle's name.
bool WorldObject::Place(int id, const Vec3& position, const char* modelName, bool keepOutOfWorld, int drawFlags,
                        bool deferModel) {
  BeginPlacement(id, position);
  m_Removed = 0;
  m_DeferredModelName.clear();
  if (!deferModel) {
    if (LoadModel(modelName, keepOutOfWorld, drawFlags)) SetModelTranslation(m_Model, position);
  } else {
    if (modelName) m_DeferredModelName = modelName;
  }
  EndPlacement();
  return true;
}

bool WorldObject::PlaceFixed(int id, const Vec3& position, ModelRef* model) {
  BeginPlacement(id, position);
  // The same handle may be passed in again; releasing it first would leave m_Model pointing at a
  // released model. From here on the object owns the handle.
  if (m_Model && m_Model != model) ReleaseBaseModel();
  m_Model = model;
  if (m_Model) SetModelTranslation(m_Model, position);
  EndPlacement();
  return true;
}

// Derives the box, centre and radius from the bounds, and resets the motion. For bounds (0,0,0) to
// (2,1,4) at position (10,0,0) the centre is (11,0.5,2), the offset (1,0.5,2), the half sizes 1,
// 0.5 and 2, and the radius about 2.29. Velocity and spin are lost, so callers set them
// afterwards.
void WorldObject::InitPhysics(float mass, bool rotates) {
  m_Mass = mass;
  m_Collides = 1;
  m_Rotates = rotates ? 1 : 0;
  Vec3 mn, mx;
  // Without a model, or when it gives no bounds, m_Bounds keeps the values it had, which lets a
  // caller supply a size of its own.
  if (m_Model && ModelLocalBounds(m_Model, mn, mx)) {
    m_Bounds.min = mn;
    m_Bounds.max = mx;
  }
  const Vec3& bmin = m_Bounds.min;
  const Vec3& bmax = m_Bounds.max;
  m_Bounds.height = bmax.y - bmin.y;
  m_Bounds.diagonal = std::fmax(bmax.x - bmin.x, bmax.z - bmin.z);  // the horizontal width here
  Vec3 ext = bmax - bmin;
  Vec3 mid = (bmax + bmin) * 0.5f;
  m_Centre = mid + m_Position;
  m_Velocity = Vec3();
  m_SpinAxis = {0, 1, 0};
  m_SpinRate = 0;
  m_Pivot = m_Centre;
  m_Box.centre = m_Box.startCentre = m_Box.endCentre = m_Centre;
  m_Box.axis0 = m_Orientation[0];
  m_Box.axis1 = m_Orientation[1];
  m_Box.axis2 = m_Orientation[2];
  m_Box.half0 = std::fabs(ext.x) * 0.5f;
  m_Box.half1 = std::fabs(ext.y) * 0.5f;
  m_Box.half2 = std::fabs(ext.z) * 0.5f;
  m_CentreOffset = m_Centre - m_Position;
  m_Radius = std::sqrt(m_Box.half0 * m_Box.half0 + m_Box.half1 * m_Box.half1 + m_Box.half2 * m_Box.half2);
  // Passing true keeps UncollidableActor. The transform is refreshed next because the centre above
  // was worked out as if the object were not turned.
  Stop(true);
  UpdateTransform(true);
}

void WorldObject::UpdateTransform(bool fromOrientation) {
  if (fromOrientation) {
    // The matrix holds rotation only; the position goes to the model separately.
    m_World = Matrix4::Identity();
    for (int r = 0; r < 3; ++r) {
      m_World.m[r][0] = m_Orientation[r].x;
      m_World.m[r][1] = m_Orientation[r].y;
      m_World.m[r][2] = m_Orientation[r].z;
    }
    m_Box.axis0 = m_Orientation[0];
    m_Box.axis1 = m_Orientation[1];
    m_Box.axis2 = m_Orientation[2];
  } else {
    for (int r = 0; r < 3; ++r) m_Orientation[r] = {m_World.m[r][0], m_World.m[r][1], m_World.m[r][2]};
  }
  MatrixToEuler(m_World, m_Angles);
  if (m_Model) SetModelTransform(m_Model, m_World, m_Position);
  // m_CentreOffset is kept in the object's own axes, so it is turned before the position is added.
  // One shift then serves the centre, the box and the pivot, which keeps their distances from each
  // other. With position (10,0,0) and offset (1,0,0), a half turn about y moves the box centre
  // from 11 to 9 in x, so d is -2. If nothing changed, d is zero.
  Vec3 w;
  Vec3TransformNormal(w, m_CentreOffset, m_World);
  Vec3 d = w + m_Position - m_Box.centre;
  m_Box.centre += d;
  m_Centre += d;
  m_Pivot += d;
}

void WorldObject::Translate(const Vec3& centreDelta, const Vec3& positionDelta, const Vec3& pivotDelta) {
  m_Position += positionDelta;
  m_Centre += centreDelta;
  m_Box.centre += centreDelta;
  m_Pivot += pivotDelta;
  m_RestTime = 0;
  // This puts the box centre back at the position plus the turned offset. If centreDelta differs
  // from positionDelta, the position wins, and the correction is added to the centre and pivot
  // too.
  UpdateTransform(true);
}

void WorldObject::ApplyMatrix(const Matrix4& m) {
  m_World = m_World * m;
  for (Vec3& row : m_Orientation) Vec3TransformCoord(row, row, m_World);
  UpdateTransform(true);
}

// Chooses the impact threshold and makes the next impact count as the first again. Class 1, used
// by the glass splinters, gets 0.5; a number outside 0 to 6, which a saved record could hold, gets
// 0.
void WorldObject::SetCollisionClass(int c) {
  m_CollisionClass = c;
  switch (c) {
    case 0:
    case 3:
    case 4:
    case 5:
    case 6:
      m_ImpactThreshold = 1.0f;
      break;
    case 1:
    case 2:
      m_ImpactThreshold = 0.5f;
      break;
    default:
      m_ImpactThreshold = 0;
      break;
  }
  m_FirstImpactSeen = 0;
}

bool WorldObject::IsVisible() const { return m_Model && IsModelVisible(m_Model); }

bool WorldObject::IsReachableFrom(const Vec3& point) const { return IsSegmentClear(point, m_Box.centre); }

void WorldObject::SetCallback(int mode, ContactCallback callback, float value) {
  m_CallbackMode = mode;
  m_ContactCallback = callback;
  m_CallbackValue = value;
}

const char* WorldObject::ModelName() const {
  if (m_Model) return ObjectModelName(m_Model);
  // This pointer belongs to m_DeferredModelName and is good only until that string changes or the
  // object goes.
  return m_DeferredModelName.c_str();
}

bool WorldObject::HasBlastId(int id) const {
  for (const BlastIdNode* n = m_BlastIds; n; n = n->next)
    if (n->id == id) return true;
  return false;
}

void WorldObject::AddBlastId(int id) {
  // Appended, so a saved list reads back in its order.
  BlastIdNode** tail = &m_BlastIds;
  while (*tail) tail = &(*tail)->next;
  *tail = new BlastIdNode{id, nullptr};
}

// Removes the first match only; AddBlastId does not look for duplicates. Because p addresses the
// link and not the node, the head of the list needs no special case. The return is needed, as p's
// loop step belongs to a search that is over.
void WorldObject::RemoveBlastId(int id) {
  for (BlastIdNode** p = &m_BlastIds; *p; p = &(*p)->next) {
    if ((*p)->id == id) {
      BlastIdNode* gone = *p;
      *p = gone->next;
      delete gone;
      return;
    }
  }
}

void WorldObject::FreeBlastIds() {
  while (m_BlastIds) {
    // Read before the delete, since the node is gone afterwards. The list ends up empty and can be
    // filled again.
    BlastIdNode* next = m_BlastIds->next;
    delete m_BlastIds;
    m_BlastIds = next;
  }
}

// ---- physics state changes ----

bool WorldObject::Stop(bool keep) {
  ObjectServices& s = Services();
  // An actor whose fall animation is still running is not stopped: nothing has changed yet, and
  // false tells the caller so.
  if (m_Model && IsActorModel(m_Model) && !s.IsFallAnimationOver(this)) return false;
  m_RestTime = 0;
  m_TouchingCount = 0;
  m_StepContactCount = 0;
  m_PhysicsActive = 0;
  if (LandCallback land = m_LandCallback) {
    // Cleared before the call, so the callback can stop the object again without being re-entered,
    // or install a new callback that survives.
    m_LandCallback = nullptr;
    land(this);
  }
  if (!keep) UncollidableActor = nullptr;
  // Sent after the land callback, so the state includes what that changed. Objects with id -1,
  // such as the splinters, are not sent.
  if (IsNetworkServer() && m_SyncInterval > 0 && m_Id != -1) s.SendObjectState(this);
  if (!keep) UpdateTransform(true);
  return true;
}

float WorldObject::PushMass() const { return std::fmax(m_Mass, 0.01f); }

// ---- save record ----

void WorldObject::Save(TextWriter& w) {
  ObjectServices& s = Services();
  // The name comes first because the caller of Load takes it before the rest is read. Most fields
  // have no key and are known only by their place in the record.
  w.WriteQuoted(ModelName());
  w.WriteByte(m_PhysicsActive);
  w.WriteByte(m_Removed);
  w.WriteVector(m_Position);
  w.WriteVector(m_Angles);
  w.WriteFloat(m_Mass);
  w.WriteFloat(m_WeightFactor);
  w.WriteVector(m_Centre);
  w.WriteVector(m_Velocity);
  w.WriteVector(m_CentreOffset);
  for (const Vec3& row : m_Orientation) w.WriteVector(row);
  w.WriteVector(m_SpinAxis);
  w.WriteFloat(m_SpinRate);
  w.WriteVector(m_Pivot);
  w.WriteVector(m_Box.startCentre);
  w.WriteVector(m_Box.endCentre);
  w.WriteVector(m_Box.centre);
  w.WriteVector(m_Box.axis0);
  w.WriteVector(m_Box.axis1);
  w.WriteVector(m_Box.axis2);
  w.WriteFloat(m_Box.half0);
  w.WriteFloat(m_Box.half1);
  w.WriteFloat(m_Box.half2);
  w.WriteFloat(m_Radius);
  w.WriteFloat(m_RestTime);
  // Each id carries its own key, so no count is needed: ids 4 and 9 are written as two IdList
  // entries, and Load stops at the first different word.
  for (const BlastIdNode* n = m_BlastIds; n; n = n->next) {
    w.WriteKey("IdList");
    w.WriteInt(n->id);
  }
  w.WriteInt(m_CallbackMode);
  w.WriteInt(m_CollisionClass);
  // Actors are saved by number, as a pointer means nothing in a later run. With no actor the key
  // is left out, and Load takes its absence as null.
  if (UncollidableActor) {
    w.WriteKey("UncollidableActor");
    w.WriteInt(s.ActorGumid(UncollidableActor));
  }
  w.WriteByte(m_Shown);
  if (VisibleMaster) {
    w.WriteKey("VisibleMaster");
    w.WriteInt(s.ActorGumid(VisibleMaster));
  }
}

bool WorldObject::Load(TextReader& r) {
  ObjectServices& s = Services();
  // Gives the fields that the record does not hold, such as the bounds and the collision flags,
  // their starting values. It must run before the reads, because it clears m_PhysicsActive.
  InitPhysics(1.0f, true);
  m_PhysicsActive = r.ReadBool() ? 1 : 0;
  m_Removed = r.ReadBool() ? 1 : 0;
  // The pose and motion are read into locals and checked together, so a refused record does not
  // leave them half replaced. The flags and blast ids are written straight to the object.
  Vec3 position, angles, centre, velocity, offset, rows[3], spinAxis, pivot, start, end, boxCentre, axes[3];
  r.ReadVector(&position);
  r.ReadVector(&angles);
  float mass = r.ReadFloat();
  float weightFactor = r.ReadFloat();
  r.ReadVector(&centre);
  r.ReadVector(&velocity);
  r.ReadVector(&offset);
  for (Vec3& row : rows) r.ReadVector(&row);
  r.ReadVector(&spinAxis);
  float spinRate = r.ReadFloat();
  r.ReadVector(&pivot);
  r.ReadVector(&start);
  r.ReadVector(&end);
  r.ReadVector(&boxCentre);
  for (Vec3& axis : axes) r.ReadVector(&axis);
  float half[3];
  for (float& h : half) h = r.ReadFloat();
  float radius = r.ReadFloat();
  float restTime = r.ReadFloat();
  FreeBlastIds();
  while (r.IsKeyword("IdList", true)) AddBlastId(r.ReadInt());
  int mode = r.ReadInt();
  int collisionClass = r.ReadInt();
  bool hasUncollidable = r.IsKeyword("UncollidableActor", true);
  int uncollidable = hasUncollidable ? r.ReadInt() : -1;
  m_Shown = r.ReadBool() ? 1 : 0;
  bool hasMaster = r.IsKeyword("VisibleMaster", true);
  int master = hasMaster ? r.ReadInt() : -1;

  bool finite = IsHoldable(position) && IsHoldable(angles) && IsHoldable(mass) && IsHoldable(weightFactor) &&
                IsHoldable(centre) && IsHoldable(velocity) && IsHoldable(offset) && IsHoldable(rows[0]) &&
                IsHoldable(rows[1]) && IsHoldable(rows[2]) && IsHoldable(spinAxis) && IsHoldable(spinRate) &&
                IsHoldable(pivot) && IsHoldable(start) && IsHoldable(end) && IsHoldable(boxCentre) &&
                IsHoldable(axes[0]) && IsHoldable(axes[1]) && IsHoldable(axes[2]) && IsHoldable(half[0]) &&
                IsHoldable(half[1]) && IsHoldable(half[2]) && IsHoldable(radius) && IsHoldable(restTime);
  if (!finite || r.Failed()) {
    LogMessage(5, "World object \"%s\": saved record has values out of range; object dropped", ModelName());
    // The record may already have switched the physics on; a refused object is left inactive.
    m_PhysicsActive = 0;
    return false;
  }
  m_Position = position;
  m_Angles = angles;
  m_Mass = mass;
  m_WeightFactor = weightFactor;
  m_Centre = centre;
  m_Velocity = velocity;
  m_CentreOffset = offset;
  for (int i = 0; i < 3; ++i) m_Orientation[i] = rows[i];
  m_SpinAxis = spinAxis;
  m_SpinRate = spinRate;
  m_Pivot = pivot;
  m_Box.startCentre = start;
  m_Box.endCentre = end;
  m_Box.centre = boxCentre;
  m_Box.axis0 = axes[0];
  m_Box.axis1 = axes[1];
  m_Box.axis2 = axes[2];
  m_Box.half0 = half[0];
  m_Box.half1 = half[1];
  m_Box.half2 = half[2];
  m_Radius = radius;
  m_RestTime = restTime;
  // A callback cannot be saved, only its mode. Explosives get theirs back with the value 0.2;
  // another mode keeps its number but has no callback.
  if (mode == kExplosiveCallbackMode)
    SetCallback(mode, s.ExplosiveContactCallback(), 0.2f);
  else
    SetCallback(mode, nullptr, 0);
  SetCollisionClass(collisionClass);
  UncollidableActor = nullptr;
  VisibleMaster = nullptr;
  // The saved number is registered with the address of the field, which stays null until the
  // reference is resolved, so the object must stay in place until then.
  if (hasUncollidable) s.RegisterPendingRef(uncollidable, reinterpret_cast<void**>(&UncollidableActor), "Monster");
  if (hasMaster) s.RegisterPendingRef(master, reinterpret_cast<void**>(&VisibleMaster), "Monster");
  // Rebuilds the matrix from the saved rows. The angles and box axes are derived from them again,
  // so the rows win where the record disagrees.
  UpdateTransform(true);
  return true;
}
