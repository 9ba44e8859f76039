// The action code's received messages: who may send them, what they may
// carry, and what they do; and the routes that take each type to its reader.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Monster/ActorFakes.h"
#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionMessages.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/ActorCommandRoutes.h"
#include "Monster/actors/ActorItems.h"
#include "MultiPlayer/GameMessage.h"
#include "MultiPlayer/MessageRoutes.h"
#include "core/ByteCursor.h"

namespace {

using Apply = bool (*)(const std::uint8_t*, std::size_t, const MessageSender&);

// Each test gets its own world and freshly installed routes. The routes are reached through free
// functions and not through the world, so the destructor has to take them out again.
class ActionMessages : public ::testing::Test {
 protected:
  ActionMessages() { InstallActionMessageRoutes(); }
  ~ActionMessages() override {
    RemoveActionMessageRoutes();
    // Accepted stuns leave actions queued on the actors. The destructor's body runs before the
    // member world is destroyed, so the actors are still there to be emptied.
    for (ZMonster* a : world.actors) FreeActionList(&a->m_Queue.Actions);
  }
  actortest::ActorWorld world;
};

// The writer takes the flag as a bool, so a bad value such as 2 is put into the last byte
// afterwards.
std::vector<std::uint8_t> Stun(int gumid, float seconds, int flag) {
  std::vector<std::uint8_t> b;
  WriteStunPayload(b, gumid, seconds, flag != 0);
  if (flag > 1) b.back() = std::uint8_t(flag);
  return b;
}
std::vector<std::uint8_t> Step(int walker, int blocker, Vec3 p) {
  std::vector<std::uint8_t> b;
  WriteStepAsidePayload(b, walker, blocker, p);
  return b;
}
// Just the actor's id, four bytes. The cases also use it as a seen flag whose flag byte is absent.
std::vector<std::uint8_t> Lie(int gumid) {
  std::vector<std::uint8_t> b;
  ByteSink(b).I32(gumid);
  return b;
}
std::vector<std::uint8_t> Sighting(int watcher, int seen, int flags) {
  std::vector<std::uint8_t> b;
  WriteSightingPayload(b, watcher, seen, flags);
  return b;
}
// Built by hand as the id followed by one flag byte, which is the whole record that
// ApplySeenFlagCommand accepts.
std::vector<std::uint8_t> Seen(int gumid, int flag) {
  std::vector<std::uint8_t> b;
  ByteSink(b).I32(gumid);
  b.push_back(std::uint8_t(flag));
  return b;
}
// The spotter comes first and the actor that is spotted second; -1 as the spotter stands for
// nobody.
std::vector<std::uint8_t> Spotter(int spotter, int gumid) {
  std::vector<std::uint8_t> b;
  ByteSink s(b);
  s.I32(spotter);
  s.I32(gumid);
  return b;
}
std::vector<std::uint8_t> AdrenalineMessage(int gumid, int cause, float amount) {
  std::vector<std::uint8_t> b;
  WriteAdrenalinePayload(b, gumid, cause, amount);
  return b;
}
// The id fills bytes 0 to 3, so byte 4 is the flag. It is overwritten because the writer's bool
// could not carry a 2.
std::vector<std::uint8_t> Creep(int gumid, int on) {
  std::vector<std::uint8_t> b;
  WriteCreepPayload(b, gumid, on != 0);
  b[4] = std::uint8_t(on);
  return b;
}

// Runs one table of messages against the same four actors, in order, and compares only the return
// value in the loop. What the accepted ones did, and the refused ones did not do, is read from the
// actors at the end, so the order of the rows matters to those last checks.
TEST_F(ActionMessages, EachMessageIsCheckedWholeBeforeItActs) {
  ZMonster* rey = world.Make("Rey", 0);
  ZMonster* moss = world.Make("Moss", 0);
  const int enemies = world.AddSide(true, 1);
  ZMonster* raider = world.Make("Raider", enemies);
  ZMonster* lorne = world.Make("Lorne", 0);
  // This makes lorne the actor whose lie-down is accepted, while raider, who is not stunned, is
  // refused the same message.
  lorne->BodyInfo.m_LegsDamaged = true;  // stunned for good
  const int ours = rey->GUMID, mate = moss->GUMID, theirs = raider->GUMID, lame = lorne->GUMID;
  // A NaN compares false with every limit, so a plain "greater than" test would let it through;
  // the stun, step and adrenaline rows each send one.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  MessageSender local;
  local.local = true;
  // The first value is fromServer, the second the side. The two peers differ only in side, which
  // decides whether a player may make rey creep.
  const MessageSender server{true, -1}, peerOfSide0{false, 0}, peerOfEnemies{false, enemies};
  struct Case {
    const char* what;
    int mode;  // 0 local, 2 client, 3 server
    std::vector<std::uint8_t> bytes;
    MessageSender sender;
    Apply apply;
    // The return value expected from apply.
    bool ok;
  };
  // Refused rows stand near accepted ones that differ in little, which shows where the limit lies:
  // adrenaline of cause 3 passes and causes 0 and 5 do not, and a step aside to x = 1 passes where
  // x = 6 is too far.
  const std::vector<Case> cases = {
      {"a stun of our actor", 2, Stun(ours, 2, 0), server, ApplyStunCommand, true},
      {"a stun of the actor's own length", 2, Stun(mate, -1, 1), server, ApplyStunCommand, true},
      {"a stun of an actor played elsewhere", 2, Stun(theirs, 2, 0), server, ApplyStunCommand, false},
      {"a stun over a minute", 2, Stun(ours, 61, 0), server, ApplyStunCommand, false},
      {"a stun of no number", 2, Stun(ours, nan, 0), server, ApplyStunCommand, false},
      {"a stun with a bad flag", 2, Stun(ours, 1, 2), server, ApplyStunCommand, false},
      {"a short stun", 2, std::vector<std::uint8_t>(5, 0), server, ApplyStunCommand, false},
      {"a step aside within reach", 2, Step(theirs, mate, {1, 0, 0}), server, ApplyStepAsideCommand, true},
      {"a step aside too far", 2, Step(theirs, mate, {6, 0, 0}), server, ApplyStepAsideCommand, false},
      {"a step aside of one played elsewhere", 2, Step(ours, theirs, {1, 0, 0}), server, ApplyStepAsideCommand, false},
      {"a step aside to nowhere", 2, Step(theirs, mate, {nan, 0, 0}), server, ApplyStepAsideCommand, false},
      {"a step aside of an unknown walker", 2, Step(999, mate, {1, 0, 0}), server, ApplyStepAsideCommand, false},
      {"lie down, not stunned", 2, Lie(theirs), server, ApplyLieDownCommand, false},
      {"lie down, stunned", 2, Lie(lame), server, ApplyLieDownCommand, true},
      {"a sighting from the server", 2, Sighting(ours, theirs, 3), server, ApplySightingPayload, true},
      {"a sighting of nobody", 2, Sighting(ours, -1, 1), server, ApplySightingPayload, true},
      {"a sighting from a peer", 3, Sighting(ours, theirs, 3), peerOfSide0, ApplySightingPayload, false},
      {"a sighting with flag 16", 2, Sighting(ours, theirs, 16), server, ApplySightingPayload, false},
      {"a sighting of an unknown actor", 2, Sighting(ours, 999, 1), server, ApplySightingPayload, false},
      {"a local sighting", 3, Sighting(ours, theirs, 1), local, ApplySightingPayload, true},
      {"adrenaline from the server", 2, AdrenalineMessage(ours, 3, 1), server, ApplyAdrenalinePayload, true},
      {"adrenaline from a peer", 3, AdrenalineMessage(ours, 3, 1), peerOfSide0, ApplyAdrenalinePayload, false},
      {"adrenaline of cause 0", 2, AdrenalineMessage(ours, 0, 1), server, ApplyAdrenalinePayload, false},
      {"adrenaline of cause 5", 2, AdrenalineMessage(ours, 5, 1), server, ApplyAdrenalinePayload, false},
      {"adrenaline over 100", 2, AdrenalineMessage(ours, 1, 101), server, ApplyAdrenalinePayload, false},
      {"adrenaline of no number", 2, AdrenalineMessage(ours, 1, nan), server, ApplyAdrenalinePayload, false},
      {"creeping from the actor's player", 3, Creep(ours, 1), peerOfSide0, ApplyCreepPayload, true},
      {"creeping from another player", 3, Creep(ours, 0), peerOfEnemies, ApplyCreepPayload, false},
      {"creeping from the server", 2, Creep(theirs, 1), server, ApplyCreepPayload, true},
      {"creeping 2", 2, Creep(theirs, 2), server, ApplyCreepPayload, false},
      {"a seen flag from the server", 2, Seen(theirs, 1), server, ApplySeenFlagCommand, true},
      {"a seen flag from a peer", 3, Seen(theirs, 0), peerOfSide0, ApplySeenFlagCommand, false},
      {"a short seen flag", 2, Lie(theirs), server, ApplySeenFlagCommand, false},
      {"a seen flag of an unknown actor", 2, Seen(999, 0), server, ApplySeenFlagCommand, false},
      {"nobody spots", 2, Spotter(-1, theirs), server, ApplySpotterMessage, true},
      {"a spotter from a peer", 3, Spotter(mate, theirs), peerOfSide0, ApplySpotterMessage, false},
      {"an unknown spotter", 2, Spotter(999, theirs), server, ApplySpotterMessage, false},
      {"a spotter of an unknown actor", 2, Spotter(ours, 999), server, ApplySpotterMessage, false},
      {"a long spotter record", 2, AdrenalineMessage(ours, 1, 1), server, ApplySpotterMessage, false},
      {"a local spotter", 3, Spotter(ours, theirs), local, ApplySpotterMessage, true},
  };
  for (const Case& c : cases) {
    // Set anew for each row, because client and server rows are mixed and the mode is part of what
    // decides.
    world.SetNetworkMode(c.mode);
    EXPECT_EQ(c.apply(c.bytes.data(), c.bytes.size(), c.sender), c.ok) << c.what;
  }
  // The accepted stun of rey has to show as a queued hit reaction; the ASSERT stops the test
  // before a null head is read.
  ASSERT_NE(rey->m_Queue.Actions, nullptr);
  EXPECT_EQ(rey->m_Queue.Actions->WType, ActionKind::akHitReaction);
  EXPECT_EQ(lorne->CurrentPose, 0);
  // The creep accepted for raider carried 1. The row after it carried 2 and was refused, so it
  // must not have changed the walk type.
  EXPECT_EQ(raider->m_CurWalkType, 6);
  // The server's 1 came first and a peer's 0 after it; a 1 here shows that the refused message
  // left the flag alone.
  EXPECT_EQ(raider->m_Perception.SeenBySide[0], 1);
  // An earlier row set nobody as the spotter, and the last row, sent locally, names rey.
  EXPECT_EQ(raider->m_Perception.SpotterSlots[0], rey);
}

TEST_F(ActionMessages, TheSightBookkeepingArrivesThroughTheTables) {
  ZMonster* rey = world.Make("Rey", 0);
  const int enemies = world.AddSide(true, 1);
  ZMonster* raider = world.Make("Raider", enemies);
  world.SetNetworkMode(2);
  GameMessage m;
  m.player = 0;  // from the server
  // Sub-type 2 leads to the reader of the seen flag. The spotter message further down has a type
  // of its own and goes without this wrapping.
  WriteActorCommand(m.payload, 2, Seen(raider->GUMID, 1));
  m.type = WireType(GameMessageKind::kActorCommand);
  EXPECT_TRUE(RouteGameMessage(m));
  EXPECT_EQ(raider->m_Perception.SeenBySide[0], 1);
  m.type = WireType(GameMessageKind::kSeenBy);
  m.payload = Spotter(rey->GUMID, raider->GUMID);
  EXPECT_TRUE(RouteGameMessage(m));
  EXPECT_EQ(raider->m_Perception.SpotterSlots[0], rey);
  // The message that was just accepted is now refused, so it was the installed table that led it
  // to its reader.
  RemoveActionMessageRoutes();
  EXPECT_FALSE(RouteGameMessage(m));
  // Put back so that the fixture's destructor finds the routes in place when it removes them.
  InstallActionMessageRoutes();
}

TEST_F(ActionMessages, ActorCommandsGoByTheirSubType) {
  ZMonster* rey = world.Make("Rey", 0);
  MessageSender local;
  local.local = true;
  std::vector<std::uint8_t> whole;
  // Sub-type 0 is the stun, as the hit reaction queued at the end shows.
  WriteActorCommand(whole, 0, Stun(rey->GUMID, 1, 0));
  std::vector<std::uint8_t> lying = whole;
  // Byte 0 is the sub-type and the size starts at byte 1, so adding one claims a byte that the
  // buffer does not hold.
  lying[1] = std::uint8_t(lying[1] + 1);  // the size says more than there is
  EXPECT_FALSE(ApplyActorCommandPayload(lying.data(), lying.size(), local));
  std::vector<std::uint8_t> unknown;
  WriteActorCommand(unknown, 200, {1, 2, 3});
  EXPECT_FALSE(ApplyActorCommandPayload(unknown.data(), unknown.size(), local));
  // Checked before the good message goes out; otherwise an action queued by a refused one could
  // pass for its result.
  EXPECT_EQ(rey->m_Queue.Actions, nullptr);
  // Through the type table, as the dispatcher hands it over.
  GameMessage m;
  m.type = WireType(GameMessageKind::kActorCommand);
  m.payload = whole;
  EXPECT_TRUE(RouteGameMessage(m));
  ASSERT_NE(rey->m_Queue.Actions, nullptr);
  EXPECT_EQ(rey->m_Queue.Actions->WType, ActionKind::akHitReaction);
  m.type = 40;  // a type no subsystem reads yet
  EXPECT_FALSE(RouteGameMessage(m));
}

TEST_F(ActionMessages, TheSenderComesFromTheConnectionNotThePayload) {
  const int other = world.AddSide(true, 0);
  // The sender's side is found by this number: player 3 gives the side just added, while player 9,
  // which no side has, gives -1.
  world.mp.Side(other)->m_Player.playerNumber = 3;
  GameMessage m;
  // Player -1 marks a message made on this machine.
  m.player = -1;
  EXPECT_TRUE(SenderOf(m).local);
  m.player = 3;
  // In server mode a numbered player is a peer, never the server.
  world.SetNetworkMode(3);
  EXPECT_FALSE(SenderOf(m).fromServer);
  EXPECT_EQ(SenderOf(m).side, other);
  m.player = 9;
  EXPECT_EQ(SenderOf(m).side, -1);
  // The message still says player 9, yet in client mode it counts as the server's: the mode
  // decides, not the number.
  world.SetNetworkMode(2);
  EXPECT_TRUE(SenderOf(m).fromServer);
}

}  // namespace
