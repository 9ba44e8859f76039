// The one camera of the tactical level: a position and three angles that the
// player moves with the bound keys, the screen edges, the wheel and the right
// or middle button, kept inside the level's bounds and off its surfaces, and
// the camera flights (paths of way points) that fly it to a stored view.
//
// Angles: pitch about x (negative looks down), yaw about y (the view looks
// along (-sin yaw, 0, cos yaw) at pitch 0), roll about z (kept 0).
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/MathTypes.h"

class CollisionWorld;
struct CameraPath;
class TextReader;
class TextWriter;

struct CameraAngles {
  float pitch = -0.5f, yaw = 0, roll = 0;
};

// A stored view: where the camera stood and how it looked (flag 0: none).
struct StoredView {
  Vec3 position;
  CameraAngles angles;
  int flag = 0;
};

// What the camera reads of the player and the shell once a frame.
struct CameraFrameInput {
  bool rightHeld = false, middleHeld = false;
  // The developer console or a modal box takes the keys.
  bool keysTaken = false;
  // Screen-edge scrolling: only on the tactical screen with the pointer in
  // the focused window.
  bool edgeScroll = false;
  int screenWidth = 800, screenHeight = 600;
  float sensitivity = 0.002f;
  bool alternativeControl = false;
  // The console's free-camera switch: no collision.
  bool freeFlight = false;
};

class TacticalCamera {
 public:
  static constexpr float kMaxMousePitch = 1.4959966f;
  static constexpr float kMinPathPitch = -1.5704823f;
  static constexpr std::uint32_t kCollideFlags = 0x8000;  // list 10: roofs and walls the camera stays off

  TacticalCamera() { Reset(); }

  void Reset();
  void SetBounds(float levelTop);
  // Nan guarded: x and z become 0 and y 15.
  void SetPosition(const Vec3& p, bool findObjectBelow);
  void SetAngles(const CameraAngles& a);
  void ClampToBounds(Vec3& p) const;
  void ClampSelf() { ClampToBounds(m_Position); }

  Vec3 Direction() const;
  Vec3 Left() const;
  Vec3 Up() const;
  Matrix4 ViewMatrix() const;

  // One move step along the move direction (sign +1 or -1, amount seconds).
  void Move(int sign, float amount, bool collide);
  void StepForward(float dt);
  void StepBackward(float dt);
  void StepLeft(float dt);
  void StepRight(float dt);
  void StepUp(float dt);
  void StepDown(float dt);
  // Moves toward (positive) or away from the point under the cursor.
  void ZoomTo(const Vec3& target, float amount);
  // Turns by the mouse's motion (dx, dy: centre minus cursor in pixels);
  // false when it turned.
  bool MouseTurn(const CameraFrameInput& in, int dx, int dy, bool altHeld);
  // Keys, edges and the mouse; true when the player did not move the camera.
  bool Update(float dt, const CameraFrameInput& in, int cursorX, int cursorY, int turnDx, int turnDy, bool altHeld);

  // The key to hold for four times the speed is the one bound to -128.
  static bool FastKeyHeld();

  // Unless a flight runs, the stored view takes the current one.
  void SaveView(bool flightRunning);
  // A flight to the stored view (the caller runs and frees it), and the
  // stored view takes the current one so that the key toggles; null when
  // no view is stored.
  std::unique_ptr<CameraPath> ReturnToSavedView();

  Vec3 m_Position{0, 9, -33};
  CameraAngles m_Angles;
  Vec3 m_MoveDirection{0, 0, 1};
  float m_Speed = 2.0f;
  Vec3 m_BoundsMin{-100, 0, -100}, m_BoundsMax{100, 20, 100};
  Vec3 m_OrbitPivot;
  StoredView m_Stored;
  bool m_ObjectBelow = false;
  // The console's free-camera switch: moves pass through the level.
  bool m_FreeFlight = false;
  // Bumped whenever the view changes: the controller's pick cache keys on it.
  unsigned m_ViewStamp = 0;
};

// A camera flight: way points with their own timing.
struct CameraPathNode {
  Vec3 position;
  CameraAngles angles;
  Vec3 lookAt{-4000, -4000, -4000};
  float time = 1.0f, speed = -1.0f;
  bool HasLookAt() const { return lookAt.x > -3999.0f; }
};

struct CameraPath {
 public:
  explicit CameraPath(TacticalCamera& camera);
  void Append(const CameraPathNode& node);
  // One frame of the flight; false when no node is left.
  bool Step(float dt, bool immediately);
  // Fills the path from its start state to the view; travel height over walls.
  void BuildTo(const Vec3& position, const CameraAngles& angles, const Vec3* lookAt);
  bool Empty() const { return m_Nodes.empty(); }
  std::size_t NodeCount() const { return m_Nodes.size(); }
  // A save's "CamCheckPoints" block: the nodes, then the flight of the
  // current one. Load (after the key) reads it into this path, started at
  // the camera's view; a damaged block leaves the path empty (false).
  void Save(TextWriter& w) const;
  bool Load(TextReader& r);

 private:
  void StartNode();
  void PopNode();
  TacticalCamera& m_Camera;
  std::vector<CameraPathNode> m_Nodes;  // front: the current one
  float m_Peak = 0, m_Half = 0, m_Elapsed = 0;
  Vec3 m_StartPosition, m_Direction;
  CameraAngles m_StartAngles, m_TargetAngles;
  float m_Distance = 0;
  bool m_TurnOnly = false;
  // The state the next node starts from (the end of the last one).
  Vec3 m_BuildPosition;
  CameraAngles m_BuildAngles;
};

TacticalCamera& TheTacticalCamera();
bool HasTacticalCamera();
void CreateTacticalCamera();
void FreeTacticalCamera();
