#include "app/NetDevCommands.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "MultiPlayer/EnetTransport.h"
#include "MultiPlayer/Manager.h"
#include "app/AppMultiPlayerHooks.h"
#include "console/Console.h"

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

// dev_netstat: the session as this machine sees it.
void DevNetStat(int, char**) {
  if (!gMultiPlayer) return ConsolePrint("dev_netstat: no side table");
  const EnetTransportState* s = EnetStateOf(gMultiPlayer->Transport());
  const char* role = IsNetworkServer() ? "server" : IsNetworkClient() ? "client" : "none";
  if (!s) return ConsolePrintf("network: %s, no UDP session", role);
  ConsolePrintf("network: %s port %u connected %d players %d refused %d queued %zu", role, unsigned(s->port),
                s->connected ? 1 : 0, s->players, s->refusedPackets, gMultiPlayer->IncomingCount());
}

}  // namespace

void RegisterNetDevCommands(Console& console) {
  console.RegisterCommand(DevHost, "dev_host", true);
  console.RegisterCommand(DevJoin, "dev_join", true);
  console.RegisterCommand(DevNetStat, "dev_netstat", true);
}
