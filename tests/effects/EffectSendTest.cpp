// Who hears an effect's message and how often a recording keeps it.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "MultiPlayer/Loopback.h"
#include "MultiPlayer/Manager.h"
#include "effects/EffectMessages.h"

namespace {

// Answers as if a recording were running and keeps each message's type in call order, so a second
// recording would show as an extra entry.
struct RecorderHooks : MultiPlayerHooks {
  std::vector<int> recorded;
  bool IsRecording() override { return true; }
  void RecordOutgoing(const GameMessage& m) override { recorded.push_back(m.type); }
};

TEST(EffectSend, TheServerSendsAndRecordsOnceOthersOnlyRecord) {
  MultiPlayerManager* saved = gMultiPlayer;
  for (NetworkRole mode : {NetworkRole::Server, NetworkRole::Client, NetworkRole::None}) {
    RecorderHooks hooks;
    MultiPlayerManager mp{&hooks};
    auto t = std::make_unique<LoopbackTransport>(0);
    // Kept because the move below empties t; without a role t keeps the transport, unattached.
    LoopbackTransport* link = t.get();
    if (mode != NetworkRole::None) mp.AttachTransport(std::move(t), mode);
    gMultiPlayer = &mp;
    SendEffectMessage(GameMessageKind::kEffectRemoved, {1, 0, 0, 0});
    // Comparing the whole list checks count and type together: none or two entries fail, whatever
    // the role.
    EXPECT_EQ(hooks.recorded, std::vector<int>{WireType(GameMessageKind::kEffectRemoved)}) << int(mode);
    if (mode != NetworkRole::None) {
      EXPECT_EQ(link->sent.size(), mode == NetworkRole::Server ? 1u : 0u) << int(mode);
    }
  }
  // The last mp died with its loop pass, so its address must not stay in the global.
  gMultiPlayer = saved;
}

}  // namespace
