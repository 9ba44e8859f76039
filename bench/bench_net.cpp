// Game messages through the network path: written, batched, read, checked
// and dispatched, beside the least any transport does (copy the bytes, switch
// on the type). The mix is a 32-actor firefight as the server sends it.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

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

}  // namespace
