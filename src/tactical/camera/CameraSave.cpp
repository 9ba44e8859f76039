/*
 * Writes the camera's position, angles, move direction and stored view under keys, and reads them
 * back in the same order. The key "Pos" occurs twice, so only the order tells the camera's own
 * place from the stored one. Loading first reads the block into locals, then checks each part by
 * itself, so one damaged value does not cost the others.
 */
#include "tactical/camera/CameraSave.h"

#include <cmath>

#include "core/Log.h"
#include "core/Maths.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "tactical/camera/TacticalCamera.h"

namespace {

// The stored view's statuses: none, or a view kept by the key.
constexpr int kLastStatus = 3;

}  // namespace

void SaveTacticalCamera(const TacticalCamera& c, TextWriter& w) {
  w.WriteKey("Camera");
  w.WriteKey("Pos");
  w.WriteVector(c.m_Position);
  w.WriteKey("Angles");
  w.WriteVector(Vec3(c.m_Angles.pitch, c.m_Angles.yaw, c.m_Angles.roll));
  w.WriteKey("MoveDirection");
  w.WriteVector(c.m_MoveDirection);
  w.WriteKey("RememberedCameraPosition");
  w.WriteKey("Pos");
  w.WriteVector(c.m_Stored.position);
  w.WriteKey("Angle");
  w.WriteVector(Vec3(c.m_Stored.angles.pitch, c.m_Stored.angles.yaw, c.m_Stored.angles.roll));
  w.WriteKey("Status");
  w.WriteInt(c.m_Stored.flag);
  w.WriteKey("AutomaticOffsetValid");
  // The zero tells the loader that no offset vectors follow; the key itself closes the block.
  w.WriteByte(0);
}

bool LoadTacticalCamera(TacticalCamera& c, TextReader& r) {
  Vec3 position, angles, move, storedPosition, storedAngles;
  r.SkipKeyword("Camera");
  r.SkipKeyword("Pos");
  r.ReadVector(&position);
  r.SkipKeyword("Angles");
  r.ReadVector(&angles);
  r.SkipKeyword("MoveDirection");
  r.ReadVector(&move);
  r.SkipKeyword("RememberedCameraPosition");
  r.SkipKeyword("Pos");
  r.ReadVector(&storedPosition);
  r.SkipKeyword("Angle");
  r.ReadVector(&storedAngles);
  r.SkipKeyword("Status");
  const int status = r.ReadInt();
  // The last key read tells a whole block from a cut one.
  const bool whole = r.IsKeyword("AutomaticOffsetValid", true);
  if (whole && r.ReadBool()) {
    // A camera keeps no offset from an actor; skip it when a writer gave one.
    Vec3 unused;
    r.SkipKeyword("AutomaticPos");
    r.ReadVector(&unused);
    r.SkipKeyword("AutomaticAngle");
    r.ReadVector(&unused);
  }
  const bool ended = r.Failed() || !whole;
  bool damaged = false;
  if (Finite(position)) {
    c.ClampToBounds(position);
    c.SetPosition(position, true);
  } else {
    damaged = true;
  }
  if (Finite(angles)) {
    // Roll is not taken from the save, and a pitch below the flights' lower limit is raised to it.
    c.SetAngles(CameraAngles{std::fmax(angles.x, TacticalCamera::kMinPathPitch), angles.y, 0});
  } else {
    damaged = true;
  }
  // Move multiplies this direction by a distance, so it has to have length 1: a saved (0, 0, 2)
  // becomes (0, 0, 1). A near-zero vector has no direction to scale and is refused.
  const float length = std::sqrt(move.x * move.x + move.y * move.y + move.z * move.z);
  if (Finite(move) && length > 1e-4f)
    c.m_MoveDirection = move * (1.0f / length);
  else
    damaged = true;
  // Cleared first, so a refused view leaves none instead of the one from before the load. Status 0
  // means nothing was stored and is no damage.
  c.m_Stored = StoredView{};
  if (status > 0 && status <= kLastStatus && Finite(storedPosition) && Finite(storedAngles)) {
    c.ClampToBounds(storedPosition);
    c.m_Stored.position = storedPosition;
    c.m_Stored.angles = CameraAngles{std::fmax(storedAngles.x, TacticalCamera::kMinPathPitch), storedAngles.y, 0};
    c.m_Stored.flag = status;
  } else if (status != 0) {
    damaged = true;
  }
  if (damaged || ended)
    LogMessage(4, "The saved camera was damaged%s; what could not be read keeps its value",
               ended ? " (its data ended early)" : "");
  return !ended;
}
