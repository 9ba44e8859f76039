/*
 * Shared checks for received messages; IsWhole and FromServer fail through Refuse, which logs and
 * returns false, so readers can return their result directly.
 */
#include "Monster/actors/MessageReading.h"

#include <cmath>

#include "Monster/actors/ActorItems.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ZMonster.h"
#include "core/ByteCursor.h"
#include "core/Log.h"

namespace msgread {

bool Refuse(const char* what, const char* why) {
  LogMessage(4, "%s message refused: %s", what, why);
  return false;
}

bool IsWhole(const ByteCursor& c, const char* what) {
  // Failed covers a failed read, AtEnd leftover bytes.
  if (c.Failed() || !c.AtEnd()) return Refuse(what, "wrong size");
  return true;
}

bool FromServer(const MessageSender& sender, const char* what) {
  if (sender.local || sender.fromServer) return true;
  return Refuse(what, "not from the server");
}

// Null comes back without a log line.
ZMonster* LiveActorById(int gumid) {
  ZMonster* a = FindMonsterByGUMID(gumid, false);
  return a && !a->IsDead() ? a : nullptr;
}

}  // namespace msgread
