/*
 * Adds up messages and bytes per type in each direction and packets per frame, then formats the
 * sums as text. The counting methods only add, so figures pile up until Reset; the text methods
 * change nothing.
 */
#include "MultiPlayer/NetStats.h"

#include <algorithm>
#include <cstdio>

#include "MultiPlayer/MessageWire.h"

namespace {

void CountInto(std::array<NetStats::ByType, kLastGameMessageType + 1>& table, long long& total, const GameMessage& m) {
  // The 2 is the header's type and side bytes: a 5-byte payload counts as 7.
  const long long bytes = 2 + static_cast<long long>(m.payload.size());
  total += bytes;
  // An unknown type counts in the bytes only.
  if (m.type <= 0 || m.type > kLastGameMessageType) return;
  ++table[std::size_t(m.type)].messages;
  table[std::size_t(m.type)].bytes += bytes;
}

}  // namespace

void NetStats::CountSent(const GameMessage& m) { CountInto(sent, bytesSent, m); }

void NetStats::CountReceived(const GameMessage& m) { CountInto(received, bytesReceived, m); }

void NetStats::CountFrame(long long n) {
  // A negative count would index before the histogram's first bucket.
  if (n < 0) return;
  packets += n;
  // A frame of 40 packets lands in bucket 16; one that sent none counts in bucket 0.
  ++framesByPackets[std::size_t(std::min<long long>(n, kPacketBuckets))];
}

std::vector<std::string> NetStats::TypeLines(bool sentWay) const {
  const auto& table = sentWay ? sent : received;
  std::vector<int> types;
  for (int t = 1; t <= kLastGameMessageType; ++t)
    if (table[std::size_t(t)].messages > 0) types.push_back(t);
  // Types with equal bytes stay in ascending type order, because the list was built that way and
  // the sort is stable.
  std::stable_sort(types.begin(), types.end(),
                   [&](int a, int b) { return table[std::size_t(a)].bytes > table[std::size_t(b)].bytes; });
  std::vector<std::string> lines;
  for (int t : types) {
    char line[96];
    std::snprintf(line, sizeof line, "%s %lld msgs %lld B", GameMessageName(t).c_str(), table[std::size_t(t)].messages,
                  table[std::size_t(t)].bytes);
    lines.emplace_back(line);
  }
  return lines;
}

std::string NetStats::HistogramLine() const {
  std::string line = "packets/frame";
  for (int i = 0; i <= kPacketBuckets; ++i) {
    char part[32];
    std::snprintf(part, sizeof part, " %d%s:%lld", i, i == kPacketBuckets ? "+" : "", framesByPackets[std::size_t(i)]);
    line += part;
  }
  return line;
}

NetStats& TheNetStats() {
  // Built on the first call and shared by every caller after it.
  static NetStats stats;
  return stats;
}

std::string NetStats::BatchLine() const {
  char line[128];
  std::snprintf(line, sizeof line, "packets %lld, messages sharing one %lld, forced flushes %lld", packets,
                sharedMessages, forcedFlushes);
  return line;
}
