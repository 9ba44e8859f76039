// The traffic of a session since the match started: messages and bytes by
// type each way, and how many packets each frame sent (a histogram), for
// the statistics box, dev_netstat and the network benchmark.
#pragma once
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "MultiPlayer/GameMessage.h"

struct NetStats {
  // The histogram's last bucket counts frames of this many packets or more.
  static constexpr int kPacketBuckets = 16;

  struct ByType {
    long long messages = 0, bytes = 0;
  };
  std::array<ByType, kLastGameMessageType + 1> sent{}, received{};
  long long bytesSent = 0, bytesReceived = 0;
  long long packets = 0;
  // Messages that shared a packet with another; batches sent before the
  // frame's end (full, or a lone message had to follow them).
  long long sharedMessages = 0, forcedFlushes = 0;
  std::array<long long, kPacketBuckets + 1> framesByPackets{};

  void Reset() { *this = NetStats{}; }
  // A message as it goes out or comes in: its header and payload.
  void CountSent(const GameMessage& m);
  void CountReceived(const GameMessage& m);
  // One frame that sent `n` packets.
  void CountFrame(long long n);

  // "gmChat 3 msgs 41 B" per type that moved, most bytes first; each way.
  std::vector<std::string> TypeLines(bool sentWay) const;
  // "packets/frame 0:120 1:30 ... 16+:0"
  std::string HistogramLine() const;
  // "packets 150, messages sharing one 42, forced flushes 3"
  std::string BatchLine() const;
};

// The session's figures: the side table counts messages, the connection
// its packets at each frame's service; reset when a match starts.
NetStats& TheNetStats();
