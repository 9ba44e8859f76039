#include "app/NetDevCommands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/EnetTransport.h"
#include "MultiPlayer/Manager.h"
#include "MultiPlayer/NetStats.h"
#include "MultiPlayer/Scenario.h"
#include "app/AppMultiPlayerHooks.h"
#include "console/Console.h"
#include "core/LocalStrings.h"
#include "inventory/pockets/PocketSet.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "objects/GroundItem.h"
#include "objects/ObjectLists.h"

namespace {

// "29170", "any" (a free port): false for anything else.
bool ParsePortWord(const char* word, NetEndpoint& e) {
  if (std::strcmp(word, "any") == 0) {
    e.anyFreePort = true;
    e.port = 0;
    return true;
  }
  char* end = nullptr;
  const long port = std::strtol(word, &end, 10);
  if (!*word || *end || port < 0 || port > 65535) return false;
  e.anyFreePort = false;
  e.port = std::uint16_t(port);
  return true;
}

void DevNetStat(int, char**);

// dev_host [port|any] [password]: this game becomes a session's server;
// joining players must prove they know the password.
void DevHost(int argc, char** argv) {
  if (argc > 3) return ConsolePrint("Usage: dev_host [port|any] [password]");
  if (!gMultiPlayer) return ConsolePrint("dev_host: no side table");
  NetEndpoint& e = SessionEndpoint();
  e = NetEndpoint{};
  if (argc >= 2 && !ParsePortWord(argv[1], e)) return ConsolePrintf("dev_host: \"%s\" is no port", argv[1]);
  if (argc == 3) e.password = argv[2];
  if (gMultiPlayer->SetNetworkMode(NetworkRole::Server) != kNetOk) return ConsolePrint("dev_host: no session");
  DevNetStat(1, argv);
}

// dev_join host[:port] [password]: this game joins a session; how the join
// ended comes as a log line.
void DevJoin(int argc, char** argv) {
  if (argc < 2 || argc > 3) return ConsolePrint("Usage: dev_join host[:port] [password]");
  if (!gMultiPlayer) return ConsolePrint("dev_join: no side table");
  NetEndpoint& e = SessionEndpoint();
  e = NetEndpoint{};
  std::string where = argv[1];
  const std::size_t colon = where.rfind(':');
  if (colon != std::string::npos) {
    const std::string port = where.substr(colon + 1);
    if (!ParsePortWord(port.c_str(), e) || e.anyFreePort)
      return ConsolePrintf("dev_join: \"%s\" is no port", port.c_str());
    where.resize(colon);
  }
  e.host = where;
  if (argc == 3) e.password = argv[2];
  if (gMultiPlayer->SetNetworkMode(NetworkRole::Client) != kNetOk) return ConsolePrint("dev_join: no connection");
  ConsolePrintf("dev_join: on the way to %s:%u", e.host.c_str(), unsigned(e.port ? e.port : 29170));
}

// dev_netstat: the session as this machine sees it, then a line a peer:
// its traffic and the library's view of its link.
void DevNetStat(int, char**) {
  if (!gMultiPlayer) return ConsolePrint("dev_netstat: no side table");
  const EnetTransportState* s = EnetStateOf(gMultiPlayer->Transport());
  const char* role = IsNetworkServer() ? "server" : IsNetworkClient() ? "client" : "none";
  if (!s) return ConsolePrintf("network: %s, no UDP session", role);
  ConsolePrintf(
      "network: %s port %u connected %d players %d refused %d queued %zu sent %lld received %lld "
      "bytes; loss %d%% (%lld datagrams dropped)",
      role, unsigned(s->port), s->connected ? 1 : 0, s->players, s->refusedPackets, gMultiPlayer->IncomingCount(),
      s->bytesSent, s->bytesReceived, s->lossPercent, s->droppedDatagrams);
  for (const EnetPeerStat& p : s->peers)
    ConsolePrintf(
        "peer %d: sent %lld bytes %lld messages, received %lld bytes %lld messages, loss %.1f%%, "
        "round trip %d ms",
        p.player, p.bytesSent, p.messagesSent, p.bytesReceived, p.messagesReceived, double(p.loss * 100),
        p.roundTripMs);
  // The match's traffic: by type each way, and the packets of each frame.
  const NetStats& st = TheNetStats();
  ConsolePrintf("traffic: sent %lld B received %lld B packets %lld unguaranteed %lld/%lld", st.bytesSent,
                st.bytesReceived, st.packets, s->unguaranteedSent, s->unguaranteedReceived);
  for (const std::string& line : st.TypeLines(true)) ConsolePrintf("sent %s", line.c_str());
  for (const std::string& line : st.TypeLines(false)) ConsolePrintf("received %s", line.c_str());
  ConsolePrint(st.HistogramLine().c_str());
  ConsolePrint(st.BatchLine().c_str());
}

// dev_netloss PERCENT: that share of the datagrams arriving here is dropped
// (this session's and the later ones'); the library resends what counts.
void DevNetLoss(int argc, char** argv) {
  char* end = nullptr;
  const long percent = argc == 2 ? std::strtol(argv[1], &end, 10) : -1;
  if (argc != 2 || !*argv[1] || *end || percent < 0 || percent > 100)
    return ConsolePrint("Usage: dev_netloss PERCENT   (0..100 of the datagrams arriving are dropped)");
  SetNetLossPercent(int(percent));
  const bool now = SetLinkLossPercent(gMultiPlayer ? gMultiPlayer->Transport() : nullptr, int(percent));
  ConsolePrintf("dev_netloss: %ld%% of arriving datagrams dropped%s", percent,
                now ? "" : " (from the next session on)");
}

// dev_bot [LEVEL]: a computer side joins the session's lobby (LEVEL 0..2
// its skill, none: the default), as the lobby's bot button adds one; the
// players learn the new list.
void DevBot(int argc, char** argv) {
  char* end = nullptr;
  const long level = argc == 2 ? std::strtol(argv[1], &end, 10) : 255;
  if (argc > 2 || (argc == 2 && (!*argv[1] || *end || level < 0 || level > 2)))
    return ConsolePrint("Usage: dev_bot [LEVEL]   (0..2)");
  if (!gMultiPlayer) return ConsolePrint("dev_bot: no side table");
  if (IsNetworkClient()) return ConsolePrint("dev_bot: the server adds computer sides");
  const int side = gMultiPlayer->AddSide(true);
  if (side < 0) return ConsolePrint("dev_bot: no room for another side");
  GameSide* g = gMultiPlayer->Side(side);
  g->m_Player.type = int(level);
  g->m_Player.assignedToRole = -1;
  std::string name = GetLocalString(697, "Bot ");
  if (level <= 2) name += GetLocalString(962 + int(level), "");
  g->m_Player.SetName(name);
  if (IsNetworkServer()) {
    GameMessagePtr list = MakeGameMessage(GameMessageKind::kSidesChanged);
    gMultiPlayer->WritePlayerList(list->payload);
    gMultiPlayer->Send(*list, false);
  }
  ConsolePrintf("dev_bot: side %d, %s", side, g->m_Player.name.c_str());
}

}  // namespace

void RegisterNetDevCommands(Console& console) {
  console.RegisterCommand(DevHost, "dev_host", true);
  console.RegisterCommand(DevJoin, "dev_join", true);
  console.RegisterCommand(DevNetStat, "dev_netstat", true);
  console.RegisterCommand(DevNetLoss, "dev_netloss", true);
  console.RegisterCommand(DevBot, "dev_bot", true);
}
