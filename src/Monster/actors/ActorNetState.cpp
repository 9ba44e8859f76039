/*
 * Carries actor stamina and world object state from the machine that decides them to those that
 * follow. The send functions build a payload and pass it to SendGameMessage; the apply functions
 * take one only from the server, check its size and find the target by id before changing
 * anything. ConnectActorNetState hooks the receiving side into the message routes, so it has to be
 * switched on before incoming messages reach this code.
 */
#include "Monster/actors/ActorNetState.h"

#include <cmath>

#include "Monster/actions/ActorCommandRoutes.h"
#include "Monster/actors/ActorItems.h"
#include "Monster/actors/MessageReading.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/GameMessage.h"
#include "MultiPlayer/Manager.h"
#include "MultiPlayer/MessageRoutes.h"
#include "core/ByteCursor.h"
#include "objects/ObjectLists.h"
#include "objects/ObjectState.h"
#include "objects/WorldObject.h"

namespace {

using msgread::FromServer;
using msgread::IsWhole;
using msgread::Refuse;

// Stamina runs below zero when an actor is spent, and never far past full.
constexpr float kStaminaSpan = 10.0f;

// Returns true even when the payload was refused; the result of the apply is dropped here.
bool RouteObjectState(const GameMessage& m) {
  ApplyObjectStatePayload(m.payload.data(), m.payload.size(), SenderOf(m));
  return true;
}

}  // namespace

void SendStamina(int gumid, float ph) {
  // Sessions only: a recording's playback keeps its own count (applied at a
  // seek's coarser steps, the recorded values led the playback astray).
  if (gumid < 0 || !IsNetworkServer()) return;
  // The command byte is followed by the body's length: 8 is four bytes of id plus four of stamina,
  // and must change along with the fields below. ApplyStaminaCommand expects its data to start
  // after these two bytes.
  std::vector<std::uint8_t> payload{std::uint8_t(kStaminaCommand), 8};
  ByteSink b(payload);
  b.I32(gumid);
  b.F32(ph);
  // To everybody, not run here: the caller has set it.
  SendGameMessage(GameMessageKind::kActorCommand, payload);
}

bool ApplyStaminaCommand(const std::uint8_t* data, std::size_t size, const MessageSender& sender) {
  constexpr const char* kWhat = "Stamina";
  if (!FromServer(sender, kWhat)) return false;
  ByteCursor c(data, size);
  const int gumid = c.I32();
  const float ph = c.F32();
  if (!IsWhole(c, kWhat)) return false;
  ZMonster* a = msgread::LiveActorById(gumid);
  if (!a) return Refuse(kWhat, "unknown actor");
  // An InitPH of 80 allows -800 to 800; one below 1 counts as 1, so the span is never less than
  // 10.
  const float span = kStaminaSpan * std::fmax(a->BodyInfo.InitPH, 1.0f);
  // The finite test is needed on its own, because a NaN compares false with span and would pass
  // the range test.
  if (!std::isfinite(ph) || std::fabs(ph) > span) return Refuse(kWhat, "stamina out of range");
  a->BodyInfo.SetPH(ph, true);
  return true;
}

// An object with a negative id can't be named to others: nothing is written and the result is
// false, so SendObjectState sends nothing.
bool WriteObjectStatePayload(std::vector<std::uint8_t>& out, const WorldObject& object) {
  if (object.m_Id < 0) return false;
  ObjectState state;
  state.Capture(object);
  ByteSink(out).I32(object.m_Id);
  state.Write(out);
  return true;
}

void SendObjectState(const WorldObject& object) {
  // A client's objects follow the server's; it never speaks for them.
  if (!gMultiPlayer || IsNetworkClient()) return;
  std::vector<std::uint8_t> payload;
  if (WriteObjectStatePayload(payload, object)) SendGameMessage(GameMessageKind::kWorldObjectState, payload);
}

// Looks through the ground, then each side's members, then the level's objects, and the first
// match wins. Negative ids are turned away at once, so an object that has no id yet is not
// matched.
WorldObject* FindNetworkObject(int id) {
  if (id < 0) return nullptr;
  LevelObjectLists& lists = LevelLists();
  if (lists.ground)
    if (WorldObject* o = FindObjectById(*lists.ground, id)) return o;
  if (gMultiPlayer)
    for (int s = 0; s < gMultiPlayer->SideCount(); ++s)
      for (SafeListIter it(gMultiPlayer->Side(s)->m_Members); it.Next();)
        if (WorldObject* o = static_cast<WorldObject*>(it.Value()); o && o->m_Id == id) return o;
  if (lists.objects)
    if (WorldObject* o = FindObjectById(*lists.objects, id)) return o;
  return nullptr;
}

bool ApplyObjectStatePayload(const std::uint8_t* data, std::size_t size, const MessageSender& sender) {
  constexpr const char* kWhat = "World object state";
  if (!FromServer(sender, kWhat)) return false;
  ByteCursor c(data, size);
  const int id = c.I32();
  if (c.Failed()) return Refuse(kWhat, "wrong size");
  ObjectState state;
  std::size_t used = 0;
  // The state must fill the payload exactly, with nothing left over. The earlier check on the id
  // guarantees at least four bytes, so size - 4 can't wrap round.
  if (!state.Read(data + 4, size - 4, &used) || 4 + used != size) return Refuse(kWhat, "wrong size");
  WorldObject* o = FindNetworkObject(id);
  if (!o) return Refuse(kWhat, "unknown object");
  // The state read above only proves the bytes well formed and gives their length; the raw bytes
  // are what gets applied.
  return ApplyReceivedState(*o, data + 4, used);
}

// Off puts null in both routes, undoing what on installed.
void ConnectActorNetState(bool on) {
  SetActorCommandRoute(kStaminaCommand, on ? &ApplyStaminaCommand : nullptr);
  SetGameMessageRoute(GameMessageKind::kWorldObjectState, on ? &RouteObjectState : nullptr);
}
