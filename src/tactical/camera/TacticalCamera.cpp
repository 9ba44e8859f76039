/*
 * Owns the tactical camera and the flights that move it by themselves. Update turns the camera by
 * the mouse, then steps it by keys and screen edges; the steps and the zoom go through Move, which
 * scales them by height, can stop them at walls and keeps them inside the bounds. A CameraPath is
 * a queue of nodes: BuildTo appends them, Step plays the front one and pops it, and the next
 * starts from that node's end. Changes of place or angle raise m_ViewStamp. Without a collision
 * world the segment tests find nothing, so no step is blocked.
 */
#include "tactical/camera/TacticalCamera.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "collision/CollideTri.h"
#include "collision/CollisionWorld.h"
#include "core/Maths.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "platform/window/Window.h"
#include "ui/KeyBindings.h"

namespace {

std::unique_ptr<TacticalCamera> g_camera;

// The ground under a point: the level's solid surfaces.
constexpr std::uint32_t kGroundFlags = 0x1009f;

// The first surface on the segment (false without a level or a hit).
bool SegmentHits(Vec3 from, Vec3 to, std::uint32_t flags, SegmentHit* out = nullptr) {
  CollisionWorld* w = CurrentCollisionWorld();
  if (!w || !Finite(from) || !Finite(to)) return false;
  SegmentHit hit;
  const bool hits = w->TestSegment(from, to, flags, 0xFFFFFFFFu, hit);
  if (hits && out) *out = hit;
  return hits;
}

// Brings an angle into one turn: -0.5 becomes about 5.78, and a value that is no number becomes 0.
float WrapTwoPi(float a) {
  if (!std::isfinite(a)) return 0;
  a = std::fmod(a, kTwoPi);
  return a < 0 ? a + kTwoPi : a;
}

// The flight's angles: pitch modulo a turn and not below straight down, yaw in [0, 2 pi).
CameraAngles Reduced(CameraAngles a) {
  a.pitch = std::max(std::fmod(a.pitch, kTwoPi), TacticalCamera::kMinPathPitch);
  a.yaw = WrapTwoPi(a.yaw);
  a.roll = std::fmod(a.roll, kTwoPi);
  return a;
}

// The angle unwrapped to lie within half a turn of `from`.
float Unwrapped(float from, float to) {
  while (to - from > kPi) to -= kTwoPi;
  while (to - from < -kPi) to += kTwoPi;
  return to;
}

}  // namespace

TacticalCamera& TheTacticalCamera() {
  if (!g_camera) g_camera = std::make_unique<TacticalCamera>();
  return *g_camera;
}
bool HasTacticalCamera() { return g_camera != nullptr; }
void CreateTacticalCamera() { TheTacticalCamera(); }
void FreeTacticalCamera() { g_camera.reset(); }

void TacticalCamera::Reset() {
  m_Position = Vec3(0, 9, -33);
  m_Angles = CameraAngles{};
  m_MoveDirection = Vec3(0, 0, 1);
  m_Speed = 2.0f;
  m_BoundsMin = Vec3(-100, 0, -100);
  m_BoundsMax = Vec3(100, 20, 100);
  m_OrbitPivot = Vec3();
  m_Stored = StoredView{};
  m_ObjectBelow = false;
  ++m_ViewStamp;
}

void TacticalCamera::SetBounds(float levelTop) {
  m_BoundsMin = Vec3(-100, 0, -100);
  // The ceiling is 10 above the level's top but never under 20: a top of 5 gives 20, a top of 30
  // gives 40.
  const float top = std::isfinite(levelTop) ? levelTop + 10 : 20;
  m_BoundsMax = Vec3(100, std::max(top, 20.0f), 100);
}

// The downward probe sets m_ObjectBelow, which Move reads for its speed; without findObjectBelow
// the earlier answer stays.
void TacticalCamera::SetPosition(const Vec3& p, bool findObjectBelow) {
  Vec3 q = p;
  if (!std::isfinite(q.x)) q.x = 0;
  if (!std::isfinite(q.z)) q.z = 0;
  if (!std::isfinite(q.y)) q.y = 15;
  if (findObjectBelow) {
    SegmentHit hit;
    m_ObjectBelow = SegmentHits(q, q - Vec3(0, 100, 0), kGroundFlags, &hit) && hit.m_Tri && hit.m_Tri->owner;
  }
  m_Position = q;
  ++m_ViewStamp;
}

void TacticalCamera::SetAngles(const CameraAngles& a) {
  m_Angles.pitch = std::isfinite(a.pitch) ? a.pitch : -0.5f;
  m_Angles.yaw = WrapTwoPi(a.yaw);
  m_Angles.roll = 0;
  ++m_ViewStamp;
}

void TacticalCamera::ClampToBounds(Vec3& p) const {
  p.x = std::clamp(p.x, m_BoundsMin.x, m_BoundsMax.x);
  p.z = std::clamp(p.z, m_BoundsMin.z, m_BoundsMax.z);
  p.y = std::min(p.y, m_BoundsMax.y);
  // Ground found under the point leaves it where it is. Ground found only above it lifts it, at
  // most to the lowest bound: with a bound of 0, a point at -5 under ground at -3 ends at -3, and
  // under a surface at 10 it ends at 0. With no ground at all it stays.
  if (p.y < m_BoundsMin.y) {
    // Below the lowest height only where the ground itself lies lower.
    SegmentHit hit;
    if (SegmentHits(p, p - Vec3(0, 200, 0), kGroundFlags, &hit) ||
        SegmentHits(p + Vec3(0, 200, 0), p, kGroundFlags, &hit))
      if (hit.m_Point.y > p.y) p.y = std::min(hit.m_Point.y, m_BoundsMin.y);
  }
}

// Yaw 0 looks along +z and a quarter turn along -x; a positive pitch looks up.
Vec3 TacticalCamera::Direction() const {
  const float cp = std::cos(m_Angles.pitch);
  return Vec3(-std::sin(m_Angles.yaw) * cp, std::sin(m_Angles.pitch), std::cos(m_Angles.yaw) * cp);
}

Vec3 TacticalCamera::Left() const { return Vec3(-std::cos(m_Angles.yaw), 0, -std::sin(m_Angles.yaw)); }

Vec3 TacticalCamera::Up() const { return Cross(Direction(), Left() * -1.0f); }

Matrix4 TacticalCamera::ViewMatrix() const {
  Matrix4 v;
  MatrixLookAtLH(v, m_Position, m_Position + Direction(), Vec3(0, 1, 0));
  return v;
}

bool TacticalCamera::FastKeyHeld() {
  return plat::window::IsKeyDown(KeyBindings::KeyForAction(BoundAction::FastCamera));
}

// The step grows with height, from a factor of 2 at the lowest bound to 12 at the highest. At
// height 10 in bounds 0 to 20 the factor is 7, so speed 2 and amount 0.1 give 1.4 units. Over an
// object or below the bounds it stays 2, and the fast key multiplies it by 4.
void TacticalCamera::Move(int sign, float amount, bool collide) {
  float f = 2;
  if (m_Position.y >= m_BoundsMin.y && !m_ObjectBelow && m_BoundsMax.y > m_BoundsMin.y)
    f = (m_Position.y - m_BoundsMin.y) * 10 / (m_BoundsMax.y - m_BoundsMin.y) + 2;
  if (FastKeyHeld()) f *= 4;
  const float d = float(sign) * m_Speed * f * amount;
  if (!std::isfinite(d)) return;
  Vec3 target = m_Position + m_MoveDirection * d;
  if (collide && d != 0 && !m_FreeFlight) {
    const Vec3 step = m_MoveDirection * d;
    const float len = std::sqrt(LengthSq(step));
    // The test reaches one unit past the target, so the camera halts before it touches the
    // surface.
    const Vec3 probe = target + step * (1.0f / std::max(len, 1e-6f));
    // A wall or roof in the way stops the step, upward ones too.
    if (SegmentHits(m_Position, probe, kCollideFlags)) return;
    // No surface below but one above means the camera is already under the level.
    if (step.y < 0 && !SegmentHits(m_Position, m_Position - Vec3(0, 100, 0), kCollideFlags) &&
        SegmentHits(m_Position, m_Position + Vec3(0, 100, 0), kCollideFlags))
      return;  // below the level's surface: no further down
  }
  // The orbit pivot follows by the same horizontal shift, measured after clamping, so its offset
  // from the camera survives a step cut short by the bounds. Its height stays.
  const Vec3 pivot = m_OrbitPivot - m_Position;
  ClampToBounds(target);
  SetPosition(target, true);
  m_OrbitPivot = Vec3(m_Position.x + pivot.x, m_OrbitPivot.y, m_Position.z + pivot.z);
}

void TacticalCamera::StepForward(float dt) {
  // The direction leaves out the pitch, so going forward while looking down does not lose height.
  m_MoveDirection = Vec3(-std::sin(m_Angles.yaw), 0, std::cos(m_Angles.yaw));
  Move(1, dt, true);
}
void TacticalCamera::StepBackward(float dt) {
  m_MoveDirection = Vec3(-std::sin(m_Angles.yaw), 0, std::cos(m_Angles.yaw));
  Move(-1, dt, true);
}
void TacticalCamera::StepLeft(float dt) {
  m_MoveDirection = Left();
  Move(1, dt, true);
}
void TacticalCamera::StepRight(float dt) {
  m_MoveDirection = Left();
  Move(-1, dt, true);
}
void TacticalCamera::StepUp(float dt) {
  m_MoveDirection = Vec3(0, 1, 0);
  // Climbing skips the collision test, so a roof overhead does not hold the camera down.
  Move(1, dt, false);
}
void TacticalCamera::StepDown(float dt) {
  m_MoveDirection = Vec3(0, 1, 0);
  Move(-1, dt, true);
}

void TacticalCamera::ZoomTo(const Vec3& target, float amount) {
  Vec3 d = target - m_Position;
  const float len = std::sqrt(LengthSq(d));
  // Written as a negated comparison so that a distance that is no number is refused as well.
  if (!(len > 1e-4f) || !std::isfinite(amount)) return;
  m_MoveDirection = d * (1.0f / len);
  if (amount > 0)
    Move(1, amount, true);
  else
    Move(-1, -amount, true);
}

// Returns true when the mouse changed nothing. Which button orbits depends on the control scheme,
// and Alt swaps orbiting with turning on the spot.
bool TacticalCamera::MouseTurn(const CameraFrameInput& in, int dx, int dy, bool altHeld) {
  if (!in.rightHeld && !in.middleHeld) return true;
  bool orbit = in.alternativeControl ? in.rightHeld : (in.middleHeld && !in.rightHeld);
  if (altHeld) orbit = !orbit;
  if (dx == 0 && dy == 0) return true;
  const float fx = float(dx) * in.sensitivity, fy = float(dy) * in.sensitivity;
  bool orbited = false;
  if (orbit && std::fabs(fx) > 0) {
    // Round the vertical line through the pivot by -fx.
    const float c = std::cos(-fx), s = std::sin(-fx);
    const Vec3 rel = m_Position - m_OrbitPivot;
    Vec3 eye(m_OrbitPivot.x + rel.x * c + rel.z * s, m_Position.y, m_OrbitPivot.z - rel.x * s + rel.z * c);
    ClampToBounds(eye);
    const Vec3 step = eye - m_Position;
    const float len = std::sqrt(LengthSq(step));
    const Vec3 probe = len > 1e-6f ? eye + step * (1.0f / len) : eye;
    // Place and yaw change together, which keeps the pivot at the same side of the view. If a wall
    // blocks the way both stay, and only the pitch below still follows the mouse.
    if (in.freeFlight || !SegmentHits(m_Position, probe, kCollideFlags)) {
      SetPosition(eye, true);
      m_Angles.yaw += fx;
      orbited = true;
    }
  }
  if (!orbited && !orbit) m_Angles.yaw += fx;
  m_Angles.pitch = std::clamp(m_Angles.pitch + fy, -kMaxMousePitch, kMaxMousePitch);
  m_Angles.yaw = WrapTwoPi(m_Angles.yaw);
  ++m_ViewStamp;
  return false;
}

bool TacticalCamera::Update(float dt, const CameraFrameInput& in, int cursorX, int cursorY, int turnDx, int turnDy,
                            bool altHeld) {
  namespace w = plat::window;
  m_FreeFlight = in.freeFlight;
  // The mouse goes first, so the steps below already use the new yaw. It works in counts and not
  // in time, so dt does not matter to it.
  bool idle = MouseTurn(in, turnDx, turnDy, altHeld);
  // A long frame counts as 0.1 seconds at most, which keeps a stall from becoming a huge step.
  dt = std::clamp(std::isfinite(dt) ? dt : 0.0f, 0.0f, 0.1f);
  auto held = [](BoundAction action) { return w::IsKeyDown(KeyBindings::KeyForAction(action)); };
  if (!in.keysTaken) {
    if (held(BoundAction::CameraForward)) StepForward(dt), idle = false;
    if (held(BoundAction::CameraBack)) StepBackward(dt), idle = false;
    if (held(BoundAction::CameraLeft)) StepLeft(dt), idle = false;
    if (held(BoundAction::CameraRight)) StepRight(dt), idle = false;
    if (held(BoundAction::CameraUp)) StepUp(dt), idle = false;
    if (held(BoundAction::CameraDown)) StepDown(dt), idle = false;
  }
  if (in.edgeScroll) {
    if (cursorY < 1) StepForward(dt), idle = false;
    if (cursorY >= in.screenHeight - 1) StepBackward(dt), idle = false;
    if (cursorX < 1) StepLeft(dt), idle = false;
    if (cursorX >= in.screenWidth - 1) StepRight(dt), idle = false;
  }
  return idle;
}

void TacticalCamera::SaveView(bool flightRunning) {
  // A view in the middle of a flight is only passing and is not kept.
  if (flightRunning) return;
  m_Stored.position = m_Position;
  m_Stored.angles = m_Angles;
  m_Stored.flag = 1;
}

std::unique_ptr<CameraPath> TacticalCamera::ReturnToSavedView() {
  if (!m_Stored.flag) return nullptr;
  auto path = std::make_unique<CameraPath>(*this);
  // The path has to be built before the stored view is overwritten. The two views trade places, so
  // using the key again after arrival flies back.
  path->BuildTo(m_Stored.position, m_Stored.angles, nullptr);
  m_Stored.position = m_Position;
  m_Stored.angles = m_Angles;
  return path;
}

// ---- flights ----

CameraPath::CameraPath(TacticalCamera& camera) : m_Camera(camera) {
  // The build values hold the end of the last queued node, from which BuildTo plans; the start
  // values belong to the node now playing.
  m_BuildPosition = m_StartPosition = camera.m_Position;
  m_BuildAngles = m_StartAngles = Reduced(camera.m_Angles);
}

void CameraPath::Append(const CameraPathNode& node) {
  m_Nodes.push_back(node);
  m_BuildPosition = node.position;
  m_BuildAngles = node.angles;
  // Only the first node starts at once; later ones wait until Step has popped those before them.
  if (m_Nodes.size() == 1) StartNode();
}

void CameraPath::StartNode() {
  const CameraPathNode& n = m_Nodes.front();
  const Vec3 d = n.position - m_StartPosition;
  m_TurnOnly = std::fabs(d.x) <= 0.01f && std::fabs(d.y) <= 0.01f && std::fabs(d.z) <= 0.01f;
  m_Elapsed = 0;
  m_TargetAngles = n.angles;
  m_TargetAngles.yaw = Unwrapped(m_StartAngles.yaw, n.angles.yaw);
  m_TargetAngles.pitch = Unwrapped(m_StartAngles.pitch, n.angles.pitch);
  m_Distance = std::sqrt(LengthSq(d));
  if (m_TurnOnly) {
    // A turn begins from the camera's real angles, since a flight that followed a look point may
    // have ended with others than its node names.
    m_StartAngles = Reduced(m_Camera.m_Angles);
    m_TargetAngles.yaw = Unwrapped(m_StartAngles.yaw, n.angles.yaw);
    m_TargetAngles.pitch = Unwrapped(m_StartAngles.pitch, n.angles.pitch);
  } else {
    m_Direction = d * (1.0f / m_Distance);
  }
  // Unwrapping picks the short way round: from yaw 0.1 to 6.2 the target becomes about -0.08, a
  // turn of 0.18 instead of 6.1. The larger of the two turns sets the time.
  const float turn = std::max(std::fabs(m_TargetAngles.yaw - m_StartAngles.yaw),
                              std::fabs(m_TargetAngles.pitch - m_StartAngles.pitch));
  // A flight speeds up and slows down over 2 * m_Half and covers 4/3 * m_Peak * m_Half, hence the
  // 0.75. Distance 40 in 2 seconds gives half 1 and peak 30. A turn runs evenly and ends after one
  // m_Half.
  const float span = m_TurnOnly ? turn : 0.75f * m_Distance;
  if (n.speed > 0) {
    m_Peak = n.speed;
    m_Half = span / m_Peak;
  } else {
    m_Half = std::max(n.time * 0.5f, 1e-4f);
    m_Peak = span / m_Half;
    // A negative speed is a least peak that overrules the time: distance 40, time 2 and speed -50
    // raise the peak from 30 to 50, and the flight takes 1.2 seconds instead of 2.
    if (n.speed < 0 && m_Peak < -n.speed) {
      m_Peak = -n.speed;
      m_Half = span / m_Peak;
    }
  }
  // Step divides by m_Half, so it must not be zero.
  if (!std::isfinite(m_Half) || m_Half < 1e-4f) m_Half = 1e-4f;
}

void CameraPath::PopNode() {
  m_StartPosition = m_Nodes.front().position;
  m_StartAngles = Reduced(m_Nodes.front().angles);
  m_Nodes.erase(m_Nodes.begin());
}

bool CameraPath::Step(float dt, bool immediately) {
  if (m_Nodes.empty()) return false;
  const CameraPathNode n = m_Nodes.front();
  // Ten halves lie past the end of a turn or a flight, so an immediate step finishes the front
  // node, and only that one. Skipping a whole path takes repeated calls until the result is false.
  m_Elapsed = immediately ? m_Half * 10 : m_Elapsed + std::max(0.0f, dt);
  TacticalCamera& c = m_Camera;
  if (m_TurnOnly) {
    if (m_Elapsed < m_Half) {
      const float k = m_Elapsed / m_Half;
      c.SetAngles({m_StartAngles.pitch + k * (m_TargetAngles.pitch - m_StartAngles.pitch),
                   m_StartAngles.yaw + k * (m_TargetAngles.yaw - m_StartAngles.yaw), 0});
      return true;
    }
    c.SetAngles(n.angles);
  } else {
    if (m_Elapsed < 2 * m_Half) {
      const float e = m_Elapsed, t = m_Half;
      // The speed behind this curve is zero at the start, m_Peak at e = t and zero again at 2t.
      // The distance is capped because rounding could overshoot the node.
      const float s = m_Peak * (e * e / t - e * e * e / (3 * t * t));
      Vec3 p = m_StartPosition + m_Direction * std::min(s, m_Distance);
      c.ClampToBounds(p);
      c.SetPosition(p, true);
    } else {
      c.SetPosition(n.position, true);
    }
    // A look point overrides the node's angles, on arrival too. Without one the angles hold during
    // the flight and change to the node's at its end.
    if (n.HasLookAt()) {
      const Vec3 eye = c.m_Position;
      const float flat =
          std::sqrt((n.lookAt.x - eye.x) * (n.lookAt.x - eye.x) + (n.lookAt.z - eye.z) * (n.lookAt.z - eye.z));
      CameraAngles a = c.m_Angles;
      a.yaw = Vec3YawTo(eye, n.lookAt);
      // An eye 10 above and 10 away from the point gets a pitch of minus an eighth of a turn.
      // Right above or below it the slope is undefined and the old pitch stays.
      if (flat > 1e-4f) a.pitch = std::max(-std::atan((eye.y - n.lookAt.y) / flat), TacticalCamera::kMinPathPitch);
      c.SetAngles(a);
    } else if (m_Elapsed >= 2 * m_Half) {
      c.SetAngles(n.angles);
    }
    if (m_Elapsed < 2 * m_Half) return true;
  }
  PopNode();
  if (m_Nodes.empty()) return false;
  StartNode();
  return true;
}

void CameraPath::BuildTo(const Vec3& p, const CameraAngles& target, const Vec3* lookAt) {
  const Vec3 s = m_BuildPosition;
  const CameraAngles start = m_BuildAngles;
  const Vec3 none(-4000, -4000, -4000);
  const Vec3 look = lookAt ? *lookAt : none;
  auto node = [&](const Vec3& at, const CameraAngles& a, float time, float speed, const Vec3& l) {
    CameraPathNode n;
    n.position = at;
    n.angles = Reduced(a);
    n.time = time;
    n.speed = speed;
    n.lookAt = l;
    Append(n);
  };
  // Height to cross at: 14, or the start's own height if the straight line or the level line to
  // above the goal is free. In the second case there is no climb.
  float h = 14.0f;
  if (!SegmentHits(p, s, TacticalCamera::kCollideFlags) ||
      !SegmentHits(Vec3(p.x, s.y, p.z), s, TacticalCamera::kCollideFlags))
    h = s.y;
  // Already there, so a single turn is enough.
  if (std::fabs(s.x - p.x) <= 0.1f && std::fabs(s.y - p.y) <= 0.1f && std::fabs(s.z - p.z) <= 0.1f) {
    node(s, target, 1.0f, -1.0f, none);
    return;
  }
  Vec3 at = s;
  const bool climb = s.y < h;
  if (climb) {
    at = Vec3(s.x, h, s.z);
    node(at, start, 2.0f, -50.0f, none);
  }
  const float flat = std::sqrt((p.x - at.x) * (p.x - at.x) + (p.z - at.z) * (p.z - at.z));
  CameraAngles facing = start;
  // For short hops the camera flies with its angles unchanged and turns at the goal. The second
  // node covers no distance, so it plays as a turn to the target angles and its look point goes
  // unused.
  if (flat < 30) {
    node(p, start, 2.0f, -50.0f, none);
    node(p, target, 1.0f, -1.0f, look);
    return;
  }
  if (lookAt) {
    facing.yaw = Vec3YawTo(at, *lookAt);
    const float lf = std::sqrt((lookAt->x - at.x) * (lookAt->x - at.x) + (lookAt->z - at.z) * (lookAt->z - at.z));
    if (lf > 1e-4f) facing.pitch = std::max(-std::atan((at.y - lookAt->y) / lf), TacticalCamera::kMinPathPitch);
  } else {
    facing = target;
  }
  // Long trips turn first, then travel. From (0, 5, 0) to (60, 5, 0) behind a wall the nodes stand
  // at (0, 14, 0) twice, for climb and turn, then at (60, 14, 0) and (60, 5, 0).
  node(at, facing, 1.0f, -1.0f, none);
  if (climb) node(Vec3(p.x, h, p.z), facing, 2.0f, -200.0f, look);
  node(p, lookAt ? facing : target, 2.0f, -100.0f, look);
}

// ---- a flight in a save ----

namespace {

constexpr int kMaxSavedPathNodes = 1024;

Vec3 AnglesVector(const CameraAngles& a) { return Vec3(a.pitch, a.yaw, a.roll); }
CameraAngles VectorAngles(const Vec3& v) { return CameraAngles{v.x, v.y, v.z}; }

}  // namespace

// "Speed" and "Angle" occur both in the nodes and after them, so the order of the keys must match
// Load, which begins at "Pointsnumber".
void CameraPath::Save(TextWriter& w) const {
  w.WriteKey("CamCheckPoints");
  w.WriteKey("Pointsnumber");
  w.WriteInt(int(m_Nodes.size()));
  for (const CameraPathNode& n : m_Nodes) {
    w.WriteKey("Pos");
    w.WriteVector(n.position);
    w.WriteKey("Angle");
    w.WriteVector(AnglesVector(n.angles));
    w.WriteKey("LinkTo");
    w.WriteVector(n.lookAt);
    w.WriteKey("Time");
    w.WriteFloat(n.time);
    w.WriteKey("Speed");
    w.WriteFloat(n.speed);
  }
  w.WriteKey("Speed");
  w.WriteFloat(m_Peak);
  w.WriteKey("TimeToArrive");
  w.WriteFloat(m_Half);
  w.WriteKey("CurrentTime");
  w.WriteFloat(m_Elapsed);
  w.WriteKey("InitialPos");
  w.WriteVector(m_StartPosition);
  w.WriteKey("Angle");
  w.WriteVector(AnglesVector(m_StartAngles));
  w.WriteKey("IsATurn");
  w.WriteByte(m_TurnOnly ? 1 : 0);
}

bool CameraPath::Load(TextReader& r) {
  m_Nodes.clear();
  // A refused load leaves an empty path, on which Step returns false at once.
  const auto refuse = [this] {
    m_Nodes.clear();
    return false;
  };
  if (!r.IsKeyword("Pointsnumber", true)) return refuse();
  const int count = r.ReadInt();
  if (count < 0 || count > kMaxSavedPathNodes) return refuse();
  // Nodes gather here and replace the path's own only after the whole block has passed its checks.
  std::vector<CameraPathNode> nodes;
  for (int i = 0; i < count; ++i) {
    // Each node starts with the camera's view; what the save holds replaces it.
    CameraPathNode n;
    n.position = m_Camera.m_Position;
    n.angles = m_Camera.m_Angles;
    Vec3 v;
    if (r.IsKeyword("Pos", true)) {
      r.ReadVector(&v);
      if (Finite(v)) n.position = v;
    }
    if (r.IsKeyword("Angle", true)) {
      r.ReadVector(&v);
      if (Finite(v)) n.angles = Reduced(VectorAngles(v));
    }
    if (r.IsKeyword("LinkTo", true)) {
      r.ReadVector(&v);
      if (Finite(v)) n.lookAt = v;
    }
    if (r.IsKeyword("Time", true)) n.time = r.ReadFloat();
    if (r.IsKeyword("Speed", true)) n.speed = r.ReadFloat();
    // The figures of the running node must still follow, so an end of data here means a cut save.
    if (r.Failed() || r.AtEnd() || !std::isfinite(n.time) || !std::isfinite(n.speed)) return refuse();
    nodes.push_back(n);
  }
  float peak = 0, half = 0, elapsed = 0;
  Vec3 start = m_Camera.m_Position, angles = AnglesVector(m_Camera.m_Angles);
  r.SkipKeyword("Speed");
  peak = r.ReadFloat();
  r.SkipKeyword("TimeToArrive");
  half = r.ReadFloat();
  r.SkipKeyword("CurrentTime");
  elapsed = r.ReadFloat();
  r.SkipKeyword("InitialPos");
  r.ReadVector(&start);
  r.SkipKeyword("Angle");
  r.ReadVector(&angles);
  if (!r.IsKeyword("IsATurn", true)) return refuse();
  // The value is read only to move past it; StartNode works out a turn from the positions.
  r.ReadInt();
  if (r.Failed() || !Finite(start) || !Finite(angles) || !std::isfinite(peak) || !std::isfinite(half) ||
      !std::isfinite(elapsed))
    return refuse();
  m_StartPosition = start;
  m_StartAngles = Reduced(VectorAngles(angles));
  m_Nodes = std::move(nodes);
  // StartNode reads the front node, so an empty path must leave before it.
  if (m_Nodes.empty()) return true;
  m_BuildPosition = m_Nodes.back().position;
  m_BuildAngles = m_Nodes.back().angles;
  // The node's flight is worked out again from its start; the saved
  // figures take its place when they are usable.
  StartNode();
  if (peak > 0 && half >= 1e-4f) {
    m_Peak = peak;
    m_Half = half;
  }
  // Set after StartNode, which puts the elapsed time back to zero.
  m_Elapsed = std::max(0.0f, elapsed);
  return true;
}
