// The server's word on stamina (actor command 4) and on flying objects
// (message 43): what goes on the wire, and what a receiver takes or refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "Monster/ActorFakes.h"
#include "Monster/actions/ActorCommandRoutes.h"
#include "Monster/actors/ActorItems.h"
#include "Monster/actors/ActorNetState.h"
#include "MultiPlayer/Loopback.h"
#include "core/ByteCursor.h"
#include "core/SafeList.h"
#include "objects/ObjectLists.h"
#include "objects/ObjectState.h"
#include "objects/WorldObject.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

const MessageSender kFromServer{true, -1};
const MessageSender kFromClientSide1{false, 1};

// Plays the server: the loopback transport records what is sent, and the two lists stand in for
// the level's. Received payloads are handed to the readers directly, so no second machine is
// needed.
class ActorNetState : public ::testing::Test {
 protected:
  ActorNetState() {
    auto t = std::make_unique<LoopbackTransport>(0);
    // Taken before the move, since t is empty afterwards. The transport then belongs to world.mp,
    // and wire only borrows it.
    wire = t.get();
    world.mp.AttachTransport(std::move(t), NetworkRole::Server);
    ConnectActorNetState(true);
    SetLevelObjectLists(&objects, &ground, nullptr);
  }
  // Runs while the lists are still alive, so the registered pointers are withdrawn before the
  // members they point to are destroyed.
  ~ActorNetState() override {
    SetLevelObjectLists(nullptr, nullptr, nullptr);
    ConnectActorNetState(false);
  }
  // Builds the command's body alone: a four-byte id and a four-byte float. The command byte and
  // the length byte that precede it on the wire are left out, because ApplyStaminaCommand expects
  // them to be stripped.
  static Bytes Stamina(int gumid, float ph) {
    Bytes b;
    ByteSink s(b);
    s.I32(gumid);
    s.F32(ph);
    return b;
  }

  actortest::ActorWorld world;
  LoopbackTransport* wire = nullptr;
  SafeList objects, ground;
};

TEST_F(ActorNetState, StaminaGoesToEverybodyAndOnlyTheServersWordSetsIt) {
  ZMonster* rey = world.Make("Rey", 0);
  SendStamina(rey->GUMID, 12.5f);
  ASSERT_EQ(wire->sent.size(), 1u);
  const LoopbackTransport::Sent& sent = wire->sent[0];
  EXPECT_EQ(sent.route, "all");
  EXPECT_TRUE(IsKind(sent.message, GameMessageKind::kActorCommand));
  ByteCursor c(sent.message.payload);
  EXPECT_EQ(c.U8(), kStaminaCommand);
  // The length byte counts only the body: 4 bytes of id plus 4 of stamina. 12.5 has an exact
  // binary form, so plain equality holds after the trip.
  EXPECT_EQ(c.U8(), 8);
  EXPECT_EQ(c.I32(), rey->GUMID);
  EXPECT_EQ(c.F32(), 12.5f);
  EXPECT_TRUE(c.AtEnd());

  // The same bytes through the actor-command reader, as a client takes them.
  ASSERT_TRUE(ApplyActorCommandPayload(sent.message.payload.data(), sent.message.payload.size(), kFromServer));
  EXPECT_EQ(rey->BodyInfo.PH, 12.5f);

  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* why;
    Bytes bytes;
    MessageSender from;
  } kRefused[] = {
      {"from a client", Stamina(rey->GUMID, 40), kFromClientSide1},
      {"not finite", Stamina(rey->GUMID, nan), kFromServer},
      {"far past full", Stamina(rey->GUMID, 5000), kFromServer},
      {"unknown actor", Stamina(rey->GUMID + 100, 40), kFromServer},
      {"cut short", Bytes{1, 2, 3}, kFromServer},
  };
  // Each row spoils one thing and keeps the rest valid, so a refusal can be put down to that one
  // check. PH must still be 12.5 afterwards, not only the return value false.
  for (const auto& r : kRefused) {
    EXPECT_FALSE(ApplyStaminaCommand(r.bytes.data(), r.bytes.size(), r.from)) << r.why;
    EXPECT_EQ(rey->BodyInfo.PH, 12.5f) << r.why;
  }
  // No actor, no message.
  SendStamina(-1, 3);
  // Still the one message from the start, which also shows that applying or refusing a command
  // sends nothing on.
  EXPECT_EQ(wire->sent.size(), 1u);
}

TEST_F(ActorNetState, AnObjectsStateMovesTheObjectItsIdNamesWhereverItIsKept) {
  WorldObject stone, crate;
  // The ids are consecutive and differ only in their lowest byte: 60001 is 0xEA61 and 60002 is
  // 0xEA62. The test readdresses a payload below by changing that single byte.
  stone.m_Id = 60001;
  crate.m_Id = 60002;
  ground.PushBack(&stone);
  objects.PushBack(&crate);
  stone.m_Position = {1, 0, 1};
  stone.m_Velocity = {0, 3, 2};
  stone.m_SpinAxis = {1, 0, 0};
  stone.m_SpinRate = 4;
  stone.m_PhysicsActive = 1;

  SendObjectState(stone);
  ASSERT_EQ(wire->sent.size(), 1u);
  const GameMessage& m = wire->sent[0].message;
  EXPECT_EQ(wire->sent[0].route, "all");
  EXPECT_TRUE(IsKind(m, GameMessageKind::kWorldObjectState));
  // Four bytes of id, then the state in its moving form. This is an ASSERT because the code below
  // indexes and slices the payload.
  ASSERT_EQ(m.payload.size(), 4 + ObjectState::kMovingWireSize);
  EXPECT_EQ(ByteCursor(m.payload).I32(), 60001);

  // Read on another machine: the crate of that id (in the level's list) flies.
  Bytes forCrate = m.payload;
  forCrate[0] = 0x62;  // 60002
  ASSERT_TRUE(ApplyObjectStatePayload(forCrate.data(), forCrate.size(), kFromServer));
  EXPECT_EQ(crate.m_Position, stone.m_Position);
  EXPECT_EQ(crate.m_Velocity, stone.m_Velocity);
  EXPECT_EQ(crate.m_SpinRate, 4);
  // The lookup covers both lists: the stone lies in ground, the crate in objects.
  EXPECT_EQ(FindNetworkObject(60001), &stone);
  EXPECT_EQ(FindNetworkObject(60002), &crate);

  Bytes unknown = m.payload;
  // 0x63 makes the id 60003, which is in neither list.
  unknown[0] = 0x63;
  Bytes longer = m.payload;
  longer.push_back(0);
  const struct {
    const char* why;
    Bytes bytes;
    MessageSender from;
  } kRefused[] = {
      {"from a client", m.payload, kFromClientSide1},
      {"unknown id", unknown, kFromServer},
      {"bytes behind the state", longer, kFromServer},
      {"cut short", Bytes(m.payload.begin(), m.payload.begin() + 10), kFromServer},
  };
  for (const auto& r : kRefused) EXPECT_FALSE(ApplyObjectStatePayload(r.bytes.data(), r.bytes.size(), r.from)) << r.why;

  // A client speaks for no object.
  auto client = std::make_unique<LoopbackTransport>(1);
  LoopbackTransport* clientWire = client.get();
  world.mp.AttachTransport(std::move(client), NetworkRole::Client);
  // The server transport has been replaced, so the borrowed pointer is dropped; clientWire watches
  // the new one.
  wire = nullptr;
  SendObjectState(stone);
  EXPECT_TRUE(clientWire->sent.empty());
  // The lists belong to the fixture and outlive these two locals, so both are taken out before the
  // test body ends.
  objects.Remove(&crate);
  ground.Remove(&stone);
}

}  // namespace
