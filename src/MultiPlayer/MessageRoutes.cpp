/*
 * Keeps one receiver per message type in a fixed table and hands messages to it; type 0 and types
 * above 63 never have one.
 */
#include "MultiPlayer/MessageRoutes.h"

#include "MultiPlayer/GameMessage.h"

namespace {

constexpr int kTypes = 64;
GameMessageRoute g_routes[kTypes] = {};

}  // namespace

void SetGameMessageRoute(int type, GameMessageRoute route) {
  if (type > 0 && type < kTypes) g_routes[type] = route;
}

GameMessageRoute GetGameMessageRoute(int type) { return type > 0 && type < kTypes ? g_routes[type] : nullptr; }

bool RouteGameMessage(const GameMessage& message) {
  GameMessageRoute route = GetGameMessageRoute(message.type);
  return route && route(message);
}
