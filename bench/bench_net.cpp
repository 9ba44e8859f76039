// Game messages through the network path: written, batched, read, checked
// and dispatched, beside the least any transport does (copy the bytes, switch
// on the type). The mix is a 32-actor firefight as the server sends it.
// Then the wire's bytes a second while a hosted duel's soldiers walk, scaled
// to 32 actors, beside every actor's 32-byte state sent 60 times a second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "BenchGame.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/EnetTransport.h"
#include "console/Console.h"
#include "core/Maths.h"
#include "core/SafeList.h"
#include "platform/d3d/RecordingDevice.h"

#include "MultiPlayer/Loopback.h"
#include "MultiPlayer/Manager.h"
#include "MultiPlayer/MessageRoutes.h"
#include "MultiPlayer/MessageWire.h"
#include "MultiPlayer/NetStats.h"
#include "core/ByteCursor.h"
#include "game/GameModes.h"

namespace {

constexpr int kActors = 32;

std::vector<GameMessage> FirefightMix() {
  std::vector<GameMessage> mix;
  auto add = [&](GameMessageKind kind, std::vector<std::uint8_t> payload) {
    GameMessage m;
    m.type = WireType(kind);
    m.side = 0;
    m.payload = std::move(payload);
    mix.push_back(std::move(m));
  };
  for (int a = 0; a < kActors; ++a) {
    std::vector<std::uint8_t> sync;
    ByteSink s(sync);
    s.I32(1000 + a);
    s.I32(a * 7);
    s.F32(0.5f + a * 0.01f);
    add(GameMessageKind::kFirstAction, sync);  // every actor walks
    if (a % 2 == 0) add(GameMessageKind::kShoot, std::vector<std::uint8_t>(96, std::uint8_t(a)));
    if (a % 4 == 0) add(GameMessageKind::kActorHealth, std::vector<std::uint8_t>(13, 1));
    if (a % 8 == 0) add(GameMessageKind::kActorCommand, {0, 9, 1, 0, 0, 0, 0, 0, 0x80, 0x3f, 1});
    if (a % 16 == 0) add(GameMessageKind::kChat, {'c', 'o', 'v', 'e', 'r', 0, 0});
  }
  return mix;
}

std::size_t g_benchApplied = 0;
bool BenchCountApplied(const GameMessage&) {
  ++g_benchApplied;
  return true;
}

void BM_NetWriteBatchReadCheckDispatch(benchmark::State& state) {
  const std::vector<GameMessage> mix = FirefightMix();
  SetGameType(GameKind::Multiplayer);
  for (int t = 1; t <= kLastGameMessageType; ++t) SetGameMessageRoute(t, BenchCountApplied);
  MultiPlayerManager client;
  client.AttachTransport(std::make_unique<LoopbackTransport>(0), NetworkRole::Client);
  client.AddSide(false);
  client.m_MatchPhase = 2;
  std::vector<std::uint8_t> packet;
  TheNetStats().Reset();
  for (auto _ : state) {
    packet.clear();
    for (const GameMessage& m : mix) AppendToBatch(packet, m);
    BatchRead read = ReadGameMessageBatch(packet.data(), packet.size(), client.IncomingSource(), 0, client.Limits());
    for (GameMessagePtr& m : read.messages) client.Dispatch(*m);
  }
  benchmark::DoNotOptimize(g_benchApplied);
  state.SetItemsProcessed(state.iterations() * std::int64_t(mix.size()));
  state.SetBytesProcessed(state.iterations() * std::int64_t(packet.size()));
  // The mix's bytes by type, as the session's statistics count them.
  const NetStats& stats = TheNetStats();
  for (int t = 1; t <= kLastGameMessageType; ++t)
    if (const long long bytes = stats.received[std::size_t(t)].bytes; bytes > 0)
      state.counters[GameMessageName(t) + " B"] = double(bytes) / double(state.iterations());
  for (int t = 1; t <= kLastGameMessageType; ++t) SetGameMessageRoute(t, nullptr);
  SetGameType(GameKind::None);
}
BENCHMARK(BM_NetWriteBatchReadCheckDispatch);

// Yardstick: each message's bytes copied into one buffer and back out, and a
// switch on the type.
void BM_NetYardstickMemcpySwitch(benchmark::State& state) {
  const std::vector<GameMessage> mix = FirefightMix();
  std::vector<std::uint8_t> packet(64 * 1024);
  std::vector<std::uint8_t> out(1024);
  std::size_t counts[4] = {};
  for (auto _ : state) {
    std::size_t at = 0;
    for (const GameMessage& m : mix) {
      packet[at] = std::uint8_t(m.type);
      packet[at + 1] = std::uint8_t(m.side);
      std::memcpy(&packet[at + 2], m.payload.data(), m.payload.size());
      at += 2 + m.payload.size();
    }
    std::size_t pos = 0;
    for (const GameMessage& m : mix) {
      const std::size_t n = 2 + m.payload.size();
      std::memcpy(out.data(), &packet[pos], n);
      switch (out[0]) {
        case 19:
          ++counts[0];
          break;
        case 29:
          ++counts[1];
          break;
        case 53:
          ++counts[2];
          break;
        default:
          ++counts[3];
          break;
      }
      pos += n;
    }
    benchmark::DoNotOptimize(counts);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(mix.size()));
}
BENCHMARK(BM_NetYardstickMemcpySwitch);

// ---- a hosted duel's walks on the wire ----

constexpr float kWalkFrame = 1.0f / 30.0f;
// Every actor's 32-byte state at 60 Hz, for 32 actors.
constexpr double kNaiveBytesPerSecond = 32.0 * 32.0 * 60.0;

bool Smoke() {
  const char* smoke = std::getenv("SQ_BENCH_SMOKE");
  return smoke && *smoke == '1';
}

// The DEMO level hosting the duel for a peer in this process (a client's
// connection that says it has loaded and answers nothing else): every soldier
// walks to and fro for a minute of game time (5 s in a smoke run).
struct WalkGame : bench::BenchGame {
  MultiPlayerManager peerMp;
  std::unique_ptr<NetTransport> peer;
  double seconds = 0;
  long long bytes = 0;  // the server's game bytes to the peer meanwhile
  int walkers = 0;
  double walked = 0;  // metres, every soldier's

  WalkGame() : BenchGame("net", {"--level", "DEMO", "--seed", "5"}, kWalkFrame) {
    if (!error.empty()) return;
    if (auto* device = dynamic_cast<plat::d3d::RecordingDevice*>(app->GetDevice()))
      device->keepCalls = device->keepDraws = device->tracing = false;
    Frames(2);
    SetGameType(GameKind::Multiplayer);
    Say("dev_host any");
    const EnetTransportState* server = EnetStateOf(gMultiPlayer->Transport());
    if (!server) {
      error = "the game did not host";
      return;
    }
    NetEndpoint e;
    e.host = "127.0.0.1";
    e.port = server->port;
    std::string why;
    peer = CreateEnetTransport(peerMp, NetworkRole::Client, e, &why);
    if (!peer) {
      error = "no peer: " + why;
      return;
    }
    if (!Until(5, [] { return gMultiPlayer->FindSideByPlayer(1) != kNoSide; })) {
      error = "the peer was not admitted";
      return;
    }
    Say("dev_scenario duel");
    Say("dev_role " + std::to_string(gMultiPlayer->LocalSideIndex()) + " 0");
    Say("dev_role " + std::to_string(gMultiPlayer->FindSideByPlayer(1)) + " 1");
    Say("dev_start");
    if (!Until(20, [] { return gMultiPlayer->m_MatchPhase == 2; })) {
      error = "the match did not start";
      return;
    }
    // The match opens hard-paused once its level is in: the host lets its
    // time run.
    Until(3, [this] {
      if (app->m_Pauser.m_HardPause || app->m_Pauser.m_Pause) Say("dev_pause off");
      return false;
    });
    std::vector<ZMonster*> soldiers;
    for (int s = 0; s < gMultiPlayer->SideCount(); ++s)
      for (SafeListIter it(gMultiPlayer->Side(s)->m_Members); it.Next();)
        if (ZMonster* a = AsActor(static_cast<WorldObject*>(it.Value())); a && !a->IsDead()) soldiers.push_back(a);
    walkers = int(soldiers.size());
    if (walkers == 0) {
      error = "the match has no soldiers";
      return;
    }
    std::vector<Vec3> last;
    for (ZMonster* a : soldiers) last.push_back(a->m_Position);
    const long long before = server->bytesSent;
    seconds = Smoke() ? 5.0 : 60.0;
    const int frames = int(seconds / kWalkFrame);
    for (int f = 0; f < frames; ++f) {
      if (f % 90 == 0 && (app->m_Pauser.m_HardPause || app->m_Pauser.m_Pause)) Say("dev_pause off");
      if (f % 90 == 0)
        for (std::size_t i = 0; i < soldiers.size(); ++i) {
          ZMonster* a = soldiers[i];
          if (a->IsDead()) continue;
          const float side = (f / 90) % 2 ? -3.0f : 3.0f;
          const Vec3 to = a->m_Position + Vec3(side, 0, i % 2 ? 1.0f : -1.0f);
          char line[160];
          std::snprintf(line, sizeof line, "dev_move \"%s\" %.2f %.2f %.2f", a->Name ? a->Name : "", double(to.x),
                        double(to.y), double(to.z));
          Say(line);
        }
      Step();
      for (std::size_t i = 0; i < soldiers.size(); ++i) {
        walked += Vec3Length(soldiers[i]->m_Position - last[i]);
        last[i] = soldiers[i]->m_Position;
      }
    }
    bytes = EnetStateOf(gMultiPlayer->Transport())->bytesSent - before;
  }
  ~WalkGame() {
    if (peer) peer->Close();
    if (gMultiPlayer) gMultiPlayer->SetNetworkMode(NetworkRole::Local);
  }

  void Say(const std::string& line) {
    if (gConsole) gConsole->Execute(line.c_str());
  }
  void Step() {
    Frames(1);
    peer->Service();
    // The peer loads at once: the server starts the match once every side
    // has said so.
    while (GameMessagePtr m = peerMp.TakeIncoming()) {
      if (!IsKind(*m, GameMessageKind::kGameComplexity)) continue;
      GameMessage loaded;
      loaded.type = WireType(GameMessageKind::kPlayerLoaded);
      loaded.side = 0;
      peer->SendToServer(loaded);
    }
  }
  template <class F>
  bool Until(float limit, F done) {
    for (int i = 0; i < int(limit / kWalkFrame); ++i) {
      Step();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
};

std::unique_ptr<WalkGame>& WalkSlot() {
  static std::unique_ptr<WalkGame> game;
  return game;
}

// The server's bytes a second to one client, per walking soldier scaled to
// 32 actors, beside the naive 61,440 B/s (goal: a tenth of it or less).
void BM_NetWalkBytesPerSecond(benchmark::State& state) {
  if (!WalkSlot()) WalkSlot() = std::make_unique<WalkGame>();
  WalkGame& g = *WalkSlot();
  if (!g.error.empty()) return state.SkipWithError(g.error.c_str());
  for (auto _ : state) benchmark::DoNotOptimize(g.bytes);
  const double perSecond = double(g.bytes) / g.seconds;
  const double scaled = perSecond * 32.0 / double(g.walkers);
  state.counters["walkers"] = g.walkers;
  state.counters["metres_walked"] = g.walked;
  state.counters["bytes_per_s"] = perSecond;
  state.counters["bytes_per_s_32_actors"] = scaled;
  state.counters["yardstick_bytes_per_s"] = kNaiveBytesPerSecond;
  state.counters["share_of_yardstick"] = scaled / kNaiveBytesPerSecond;
}
BENCHMARK(BM_NetWalkBytesPerSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  WalkSlot().reset();
  benchmark::Shutdown();
  return 0;
}
