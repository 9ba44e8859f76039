/*
 * Keeps a table of 256 reader functions indexed by a command's sub-type byte, and hands each
 * received payload to the reader registered for it. An entry is null until a reader is set, so
 * registration must come before the first command of that sub-type arrives. The sender is worked
 * out separately, from the player number and the network role, and reaches the reader unchanged.
 */
#include "Monster/actions/ActorCommandRoutes.h"

#include "Monster/actions/ActionQueue.h"
#include "Monster/actors/ActorItems.h"
#include "MultiPlayer/GameMessage.h"
#include "MultiPlayer/Manager.h"
#include "core/ByteCursor.h"
#include "core/Log.h"

namespace {

ActorCommandRoute g_commands[256] = {};

}  // namespace

void SetActorCommandRoute(int subType, ActorCommandRoute route) {
  if (subType >= 0 && subType < 256) g_commands[subType] = route;
}

ActorCommandRoute GetActorCommandRoute(int subType) {
  return subType >= 0 && subType < 256 ? g_commands[subType] : nullptr;
}

bool ApplyActorCommandPayload(const std::uint8_t* data, std::size_t size, const MessageSender& sender) {
  ByteCursor c(data, size);
  const int subType = c.U8();
  const std::size_t n = c.U8();
  // Short and padded messages are both refused: a size byte of 4 needs exactly 6 bytes in all.
  if (c.Failed() || c.Left() != n) {
    LogMessage(4, "Actor command message refused: wrong size");
    return false;
  }
  ActorCommandRoute route = GetActorCommandRoute(subType);
  if (!route) {
    LogOncePerKey("Actor command message refused: no reader for sub-type", subType);
    return false;
  }
  return route(data + 2, n, sender);
}

MessageSender SenderOf(const GameMessage& m) {
  MessageSender s;
  if (m.player < 0) {
    s.local = true;
    return s;
  }
  const NetworkRole mode = CurrentNetworkRole();
  if (mode == NetworkRole::Server) {
    s.side = gMultiPlayer->FindSideByPlayer(m.player);
    if (s.side == kNoSide) s.side = -1;
  } else {
    // A client hears only the server; a local game only a recording of it.
    s.fromServer = true;
  }
  return s;
}
