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

// dev_netstat: the session as this machine sees it.
void DevNetStat(int, char**) {
  if (!gMultiPlayer) return ConsolePrint("dev_netstat: no side table");
  const EnetTransportState* s = EnetStateOf(gMultiPlayer->Transport());
  const char* role = IsNetworkServer() ? "server" : IsNetworkClient() ? "client" : "none";
  if (!s) return ConsolePrintf("network: %s, no UDP session", role);
  ConsolePrintf("network: %s port %u connected %d players %d refused %d queued %zu", role, unsigned(s->port),
                s->connected ? 1 : 0, s->players, s->refusedPackets, gMultiPlayer->IncomingCount());
  // The match's traffic: by type each way, and the packets of each frame.
  const NetStats& st = TheNetStats();
  ConsolePrintf("traffic: sent %lld B received %lld B packets %lld unguaranteed %lld/%lld", st.bytesSent,
                st.bytesReceived, st.packets, s->unguaranteedSent, s->unguaranteedReceived);
  for (const std::string& line : st.TypeLines(true)) ConsolePrintf("sent %s", line.c_str());
  for (const std::string& line : st.TypeLines(false)) ConsolePrintf("received %s", line.c_str());
  ConsolePrint(st.HistogramLine().c_str());
}

// A coordinate on the 5 cm grid: machines that agree within it print the same.
std::string DigestGrid(const Vec3& p) {
  char buf[64];
  auto cell = [](float v) { return std::isfinite(v) ? std::lround(v / 0.05f) : 0L; };
  std::snprintf(buf, sizeof buf, "%ld %ld %ld", cell(p.x), cell(p.y), cell(p.z));
  return buf;
}

std::string DigestItemName(const Item* item) { return item && item->This ? item->This->Name : "?"; }

}  // namespace

std::vector<std::string> MatchDigestLines() {
  std::vector<std::string> lines;
  char buf[256];
  if (gMultiPlayer) {
    for (int i = 0; i < gMultiPlayer->SideCount(); ++i) {
      const GameSide* g = gMultiPlayer->Side(i);
      std::snprintf(buf, sizeof buf, "side %d %s%s role %d members %d", i, g->m_Player.name.c_str(),
                    g->m_Player.ai ? " ai" : "", g->m_Player.assignedToRole, g->MemberCount());
      lines.emplace_back(buf);
    }
  }
  std::vector<const ZMonster*> actors;
  for (int i = 0; ZMonster* a = LiveActor(i); ++i) actors.push_back(a);
  std::sort(actors.begin(), actors.end(), [](const ZMonster* x, const ZMonster* y) { return x->GUMID < y->GUMID; });
  for (const ZMonster* a : actors) {
    std::snprintf(buf, sizeof buf, "actor %d side %d at %s hp %.0f ph %.0f pose %d%s", a->GUMID, int(a->SideIndex),
                  DigestGrid(a->m_Position).c_str(), double(a->BodyInfo.HP), double(a->BodyInfo.PH), a->CurrentPose,
                  a->IsDead() ? " dead" : "");
    std::string line = buf;
    std::vector<std::string> carried;
    if (a->Inventory)
      for (const Item* item : a->Inventory->CollectItems(false, true)) carried.push_back(DigestItemName(item));
    std::sort(carried.begin(), carried.end());
    for (const std::string& name : carried) line += " | " + name;
    lines.push_back(line);
  }
  if (SafeList* ground = LevelLists().ground) {
    std::vector<std::string> objects;
    for (SafeListIter it(*ground); it.Next();) {
      WorldObject* o = static_cast<WorldObject*>(it.Value());
      const GroundItem* g = AsGroundItem(o);
      if (!g || o->m_Removed) continue;
      std::snprintf(buf, sizeof buf, "ground %d %s at %s", o->m_Id, DigestItemName(g->GetItem()).c_str(),
                    DigestGrid(o->m_Position).c_str());
      objects.emplace_back(buf);
    }
    std::sort(objects.begin(), objects.end());
    lines.insert(lines.end(), objects.begin(), objects.end());
  }
  const Scenario& s = CurrentScenario();
  if (s.valid) {
    const MatchRules& m = s.rules;
    std::snprintf(buf, sizeof buf, "timers limit %ld spent %ld own %ld holder %d", std::lround(m.timeLimit),
                  std::lround(m.timeSpent), std::lround(m.ownTimeLeft), m.holder);
    lines.emplace_back(buf);
  }
  return lines;
}

void RegisterNetDevCommands(Console& console) {
  console.RegisterCommand(DevHost, "dev_host", true);
  console.RegisterCommand(DevJoin, "dev_join", true);
  console.RegisterCommand(DevNetStat, "dev_netstat", true);
}
