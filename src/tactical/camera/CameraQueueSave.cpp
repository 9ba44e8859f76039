// The automatic camera's queue in the level's save. Grenade entries keep
// their place under an extra key, "GrenadePos": without it (older saves)
// the camera would have nowhere to fly, so the actor's head stands in.
#include <cmath>

#include "Monster/actors/ZMonster.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "tactical/camera/AutoCamera.h"

namespace {

// Events whose other field is a plain number, not an actor.
bool OtherIsNumber(int event) { return event == ceOutOfActions || event == ceIsExploded || event == ceNoTarget; }

}  // namespace

void AutoCamera::SaveQueue(TextWriter& w, bool notSaved) const {
  if (notSaved) {
    w.WriteKey("CameraQueueNotSaved");
    return;
  }
  w.WriteKey("CameraSwitchEnabled");
  w.WriteByte(m_Enabled ? 1 : 0);
  w.WriteKey("BeginCameraQueue");
  for (const CameraEvent& e : m_Queue) {
    w.NewLine();
    w.WriteFloat(e.m_Wait);
    w.WriteFloat(e.m_Delay);
    w.WriteFloat(e.m_Life);
    w.WriteFloat(e.m_IconTime);
    w.WriteInt(e.m_Event);
    w.WriteInt(e.m_Actor ? e.m_Actor->GUMID : -1);
    w.WriteByte(e.m_Done ? 1 : 0);
    w.WriteByte(e.m_Clicked ? 1 : 0);
    if (OtherIsNumber(e.m_Event))
      w.WriteInt(0);
    else if (e.m_Event == ceNewSound)
      w.WriteVector(e.m_Pos);
    else
      w.WriteInt(e.m_Other ? e.m_Other->GUMID : -1);
    if (e.m_Event == ceGrenade) {
      w.WriteKey("GrenadePos", false);
      w.WriteVector(e.m_Pos);
    }
  }
  w.WriteKey("EndCameraQueue");
}

bool AutoCamera::LoadQueue(TextReader& r) {
  ClearQueue();
  m_Enabled = true;
  if (r.IsKeyword("CameraQueueNotSaved", true)) return true;
  if (r.IsKeyword("CameraSwitchEnabled", true)) m_Enabled = r.ReadInt() != 0;
  if (!r.IsKeyword("BeginCameraQueue", true)) {
    LogMessage(4, "Saved camera queue: no \"BeginCameraQueue\"; the queue stays empty");
    return false;
  }
  int dropped = 0;
  while (!r.AtEnd() && !r.Failed()) {
    if (r.IsKeyword("EndCameraQueue", true)) {
      if (dropped) LogMessage(4, "Saved camera queue: %d entr%s dropped", dropped, dropped == 1 ? "y" : "ies");
      return true;
    }
    CameraEvent e;
    e.m_Wait = r.ReadFloat();
    e.m_Delay = r.ReadFloat();
    e.m_Life = r.ReadFloat();
    e.m_IconTime = r.ReadFloat();
    e.m_Event = r.ReadInt();
    const int actor = r.ReadInt();
    e.m_Done = r.ReadInt() != 0;
    e.m_Clicked = r.ReadInt() != 0;
    int other = -1;
    if (OtherIsNumber(e.m_Event))
      r.ReadInt();
    else if (e.m_Event == ceNewSound)
      r.ReadVector(&e.m_Pos);
    else
      other = r.ReadInt();
    const bool placed = r.IsKeyword("GrenadePos", true);
    if (placed) r.ReadVector(&e.m_Pos);
    if (r.Failed()) break;
    e.m_Actor = m_Host->FindActor(actor);
    // An unknown event, a number that is no number or an actor that is gone.
    if (e.m_Event <= ceManualSelect || e.m_Event >= ceEventCount || !e.m_Actor || !std::isfinite(e.m_Wait) ||
        !std::isfinite(e.m_Delay) || !std::isfinite(e.m_Life) || !std::isfinite(e.m_IconTime) || !Finite(e.m_Pos)) {
      ++dropped;
      continue;
    }
    if (e.m_Delay < 0) e.m_Delay = 0;
    if (other >= 0) e.m_Other = m_Host->FindActor(other);
    if (e.m_Event == ceGrenade && !placed) e.m_Pos = e.m_Actor->m_Position + Vec3(0, 1.0f, 0);
    m_Queue.push_back(e);
  }
  LogMessage(4, "Saved camera queue: cut short after %d entr%s", int(m_Queue.size()),
             m_Queue.size() == 1 ? "y" : "ies");
  return false;
}
