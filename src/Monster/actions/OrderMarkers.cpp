/*
 * Turns one actor's queued actions into a list of marker records and then into textured quads in
 * the world. DrawOrderMarkers decides whether the actor qualifies, fills a MarkerView from the
 * recorder state, the sign switch and the camera, and has CollectOrderMarkers build the list:
 * ground marks first, then at most one head sign. It then finds each picture and queues its quad.
 * The depth bias must be set straight after each add, because the quad is found by its place at
 * the end of the runs. Collecting reads neither file-level switch, so a list can be built without
 * drawing.
 */
#include "Monster/actions/OrderMarkers.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Monster/actions/ActionQueue.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorPictures.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "game/GameModes.h"
#include "game/RecorderState.h"
#include "render/RenderBatch.h"
#include "render/Texture.h"

namespace {

constexpr float kPixelSize = 0.0375f;
// Ground pictures sit a little over the floor and are drawn over it.
constexpr float kLift = 0.05f;
constexpr float kGroundBias = 5, kSignBias = 3;

// Indexed by MarkerPicture, so the order must match the enum. An enum entry without a name here
// would leave a null pointer, which MarkerTexture would append to a std::string.
const char* const kNames[kMarkerPictureCount] = {
    "Path",
    "EndPath2",
    "YellowArrow",
    "Target",
    "TaskSignes\\Wait",
    "SnapAim0017",
    "RoughAim0017",
    "Aim0017",
    "AimOpt0017",
    "TaskSignes\\Fires",
    "TaskSignes\\Reload",
    "TaskSignes\\Pickup",
    "TaskSignes\\Stand",
    "TaskSignes\\Sit",
    "Shock",
};

bool g_signs = false;
bool g_markers = true;

bool IsWalk(ActionKind kind) { return kind == ActionKind::akStep || kind == ActionKind::akStepTurn; }

void Ground(std::vector<OrderMarker>& out, int picture, const Vec3& at, const Vec3& along) {
  OrderMarker m;
  m.picture = picture;
  m.shape = OrderMarker::kGround;
  m.position = {at.x, at.y + kLift, at.z};
  // Height is dropped so the picture lies flat: a leg of (3, 1, 4) gives (0.6, 0, 0.8). A vertical
  // or zero leg has no heading, so +z stands in for it.
  Vec3 d{along.x, 0, along.z};
  m.direction = LengthSq(d) > 0 ? Vec3Normalize(d) : Vec3(0, 0, 1);
  out.push_back(m);
}

void GroundMarkers(const ZMonster& a, bool playback, std::vector<OrderMarker>& out) {
  float carry = -0.5f;
  Vec3 running = a.m_Position;
  for (const QueuedAction* n = a.m_Queue.Actions; n; n = n->next) {
    const float init = n->InitTime;
    if (IsWalk(n->WType)) {
      const Vec3 leg = n->Destination - n->Origin;
      const float length = std::sqrt(LengthSq(leg));
      if (length >= 0.15f && init > 0 && std::isfinite(init) && init < kTimeFromAnimation) {
        // Half a second of walking apart, but 0.3 to 2.5 units.
        float interval = 0.5f;
        // The interval is in seconds, the limits in units: 10 units walked in 1 second would put
        // marks 5 units apart, so the interval becomes 2.5 * 1 / 10 = 0.25 seconds.
        const float spacing = 0.5f * length / init;
        if (spacing > 2.5f) interval = 2.5f * init / length;
        if (spacing < 0.3f) interval = 0.3f * init / length;
        // Counts the time to go until the leg's end: init is the origin, 0 the destination. With
        // init 2, length 4 and carry -0.5, marks fall at 1.5 and 1.0, which is 1 and 2 units
        // along; the remaining 0.5 does not exceed the interval and is carried on.
        float f = carry + init;
        for (int guard = 0; f > interval && guard < 4096; ++guard) {
          if (f <= n->Time) Ground(out, mpPath, n->Origin + leg * (1 - f / init), leg);
          f -= interval;
        }
        carry = f;
        if (HasNoMoveAfter(n->next)) {
          Ground(out, mpEndPath, n->Destination, leg);
          carry = 0;
        }
      }
      // Updated even for a leg too short for footprints, so a later turn arrow lands where the
      // walk ends.
      running = n->Destination;
      continue;
    }
    if (n->WType == ActionKind::akTurn && !playback) {
      const bool ownAnimation = !(n->Options1.IsValue() && n->Options1.Int() == -1);
      if (ownAnimation && HasNoMoveAfter(n->next) && HasNoShotAfter(n->next)) {
        OrderMarker m;
        m.picture = mpTurnArrow;
        m.shape = OrderMarker::kTurned;
        m.position = {running.x, running.y + kLift, running.z};
        // For this shape the vector holds angles; the turn's Destination.y is a heading here, not
        // a height.
        m.direction = {kPi / 2, n->Destination.y + kPi, 0};
        out.push_back(m);
      }
    }
    // Other timed actions use up the initial delay, but the result is capped at zero: -0.5 and 0.3
    // seconds give -0.2, while 0.4 left over from a walk becomes 0.
    if (std::isfinite(init) && init < kTimeFromAnimation) carry = std::min(carry + init, 0.0f);
  }
}

int AimSign(int aim) {
  switch (aim) {
    case 1:
      return mpSnapAim;
    case 2:
      return mpRoughAim;
    case 3:
      return mpAim;
    case 4:
      return mpAimOpt;
    default:
      return -1;
  }
}

// The first queued action that has a case below decides, even when its answer is -1 for no sign;
// the others are passed over.
int HeadSign(const ZMonster& a, const MarkerView& view) {
  const int aim = int(a.m_Aim.GetPendingAimKind(false));
  if (!a.m_Queue.Actions) return view.signs && aim >= 1 && aim <= 4 ? mpTarget : -1;
  if (view.playback) return -1;
  for (const QueuedAction* n = a.m_Queue.Actions; n; n = n->next) {
    // Tested ahead of the signs switch, so it shows with the signs off. With them on, a deciding
    // action earlier in the queue wins, such as a step.
    if (n->WType == ActionKind::akHitReaction) return mpShock;
    if (!view.signs) continue;
    switch (n->WType) {
      case ActionKind::akStep:
      case ActionKind::akLadderClimb:
        return -1;
      case ActionKind::akPose:
        if (const auto* change = n->Options.AsRecord<PoseChange>())
          return change->Pose > a.CurrentPose ? mpStand : mpSit;
        return -1;
      case ActionKind::akHold:
        if (aim == 0) return mpWait;
        return aim >= 1 && aim <= 4 ? mpTarget : -1;
      case ActionKind::akAim:
      case ActionKind::akPrepareFire:
        return AimSign(aim);
      case ActionKind::akShot:
        return mpFires;
      case ActionKind::akReload:
        return mpReload;
      case ActionKind::akPickUp:
        return mpPickup;
      default:
        break;
    }
  }
  return -1;
}

bool IsPlayback() {
  const int state = RecorderStateNow();
  return state == 2 || state == 3;
}

// Sets the depth bias of the quad just queued (the queue has no call for it).
template <class Run>
void BiasLast(std::vector<Run>& runs, std::size_t before, float bias) {
  // An unchanged total means the add queued nothing; without this test the bias would land on an
  // older quad.
  std::size_t count = 0;
  for (const Run& r : runs) count += r.quads.size();
  if (count > before && !runs.empty() && !runs.back().quads.empty()) runs.back().quads.back().zBias = bias;
}

template <class Run>
std::size_t QuadCount(const std::vector<Run>& runs) {
  std::size_t count = 0;
  for (const Run& r : runs) count += r.quads.size();
  return count;
}

}  // namespace

const char* MarkerPictureName(int picture) {
  return picture >= 0 && picture < kMarkerPictureCount ? kNames[picture] : "";
}

// Callers pass a node's successor, so null is normal input at the end of the queue and gives true.
bool HasNoMoveAfter(const QueuedAction* node) {
  for (; node; node = node->next)
    if (IsWalk(node->WType)) return false;
  return true;
}

bool HasNoShotAfter(const QueuedAction* node) {
  for (; node; node = node->next)
    if (node->WType == ActionKind::akShot) return false;
  return true;
}

bool ActionSignsShown() { return g_signs; }
void ShowActionSigns(bool on) { g_signs = on; }
bool OrderMarkersShown() { return g_markers; }
void ShowOrderMarkers(bool on) { g_markers = on; }

void CollectOrderMarkers(ZMonster& a, const MarkerView& view, std::vector<OrderMarker>& out) {
  GroundMarkers(a, view.playback, out);
  const int sign = HeadSign(a, view);
  if (sign < 0) return;
  float scale = 1, lift = 0;
  OverheadMarkerScale(view.cameraDistance, scale, lift);
  const bool selected = a.Selected != 0;
  OrderMarker m;
  m.picture = sign;
  m.shape = OrderMarker::kHead;
  m.scale = scale;
  // With a lift of 0.25 the sign sits 1.25 above the head, or 0.5625 + 0.5 = 1.0625 for a selected
  // actor.
  m.position = {a.m_Position.x, a.GetHeadHeight() + (selected ? 0.5625f : 1.0f) + lift * (selected ? 2 : 1),
                a.m_Position.z};
  out.push_back(m);
}

Texture* MarkerTexture(int picture) {
  static TextureSlot slots[kMarkerPictureCount];
  if (picture < 0 || picture >= kMarkerPictureCount) return nullptr;
  return slots[picture].Get([picture] {
    const std::string name = std::string("bmp\\NewController\\") + kNames[picture] + ".sqb";
    Texture* t = LoadTexture(name);
    if (!t) LogMessage(4, "Order markers: the picture \"%s\" is missing", name.c_str());
    return t;
  });
}

void DrawOrderMarkers(ZMonster& a) {
  if (!g_markers || a.IsDead() || a.IsIncapacitated() || !gMultiPlayer) return;
  const int local = gMultiPlayer->LocalSideIndex();
  const bool own = a.IsOnLocalSide();
  const bool ally = IsMultiplayerGame() && gMultiPlayer->Attitude(local, a.SideIndex) == atAllied;
  if (!own && !ally) return;
  MarkerView view;
  view.playback = IsPlayback();
  view.signs = g_signs;
  Vec3 camera;
  // Without a camera position the view keeps its default distance of 20.
  if (ActorNeighbours().CameraPosition(&camera)) view.cameraDistance = std::sqrt(LengthSq(camera - a.m_Position));
  std::vector<OrderMarker> markers;
  CollectOrderMarkers(a, view, markers);
  for (const OrderMarker& m : markers) {
    Texture* t = MarkerTexture(m.picture);
    if (!t) continue;
    const float pixel = m.picture == mpPickup ? 0.02625f : kPixelSize;
    if (m.shape == OrderMarker::kHead) {
      auto& runs = WorldQuadQueue::FlatRuns();
      const std::size_t before = QuadCount(runs);
      WorldQuadQueue::AddScaled(t, m.position, pixel * m.scale, false);
      BiasLast(runs, before, kSignBias);
      continue;
    }
    // The quad queue stretches a laid picture by its layout scale once more.
    const float sx = t->scaleX > 0 ? t->scaleX : 1, sy = t->scaleY > 0 ? t->scaleY : 1;
    // A display width of 64 with scaleX 2 gives 64 * 0.0375 / 2 = 1.2, which the queue stretches
    // back to 2.4.
    const float w = t->displayWidth * pixel / sx, h = t->displayHeight * pixel / sy;
    auto& runs = WorldQuadQueue::SpannedRuns();
    const std::size_t before = QuadCount(runs);
    if (m.shape == OrderMarker::kGround) {
      // The direction turned a quarter within the ground plane: (0, 0, 1) gives (1, 0, 0).
      const Vec3 right{m.direction.z, 0, -m.direction.x};
      WorldQuadQueue::AddSpanned(t, m.position, right, m.direction, w, h, false);
      BiasLast(runs, before, kGroundBias);
    } else {
      WorldQuadQueue::AddOriented(t, m.position, m.direction, w, h, false);
      BiasLast(runs, before, kSignBias);
    }
  }
}
