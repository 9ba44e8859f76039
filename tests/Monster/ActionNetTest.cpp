/*
 * Checks the byte form in which queued actions travel between machines. KindCases gives each
 * action kind its expected length, a function that fills its fields and one that checks what came
 * back. The tests send these rows through WriteQueuedActionNet and ReadQueuedActionNet whole, cut
 * short and with single values spoiled. Three of them also compare the count of live pool blocks
 * before and after, so a node or payload left behind by a refused read fails the test. The last
 * two tests cover the put-down that cannot be written and the choice of which actions are
 * replicated.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Monster/ActorFakes.h"
#include "Monster/actions/ActionNet.h"
#include "Monster/actions/ActionQueue.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Nodes are given back through the action code and not with delete, which is what lets the pool
// counts in the tests come out even.
struct NodeDeleter {
  void operator()(QueuedAction* a) const { DestroyQueuedAction(a, true); }
};
using NodePtr = std::unique_ptr<QueuedAction, NodeDeleter>;

// A node of the kind with every head field and both points set apart from
// their defaults, so a field left out or swapped shows.
NodePtr Sample(ActionKind kind) {
  NodePtr a(NewQueuedAction(kind));
  // The id depends on the kind, so a node read back as another kind would show in the id too.
  a->NetId = 1000 + KindNumber(kind);
  // The two flags get different values, so a reader that swaps them is caught.
  a->Breakable = 0;
  a->Deletable = 1;
  // Both times are exact in binary, so the tests can compare them with plain equality.
  a->InitTime = 2.5f;
  a->Time = 1.25f;
  a->Origin = {1, 2, 3};
  a->Destination = {4, 5, 6};
  return a;
}

// A kind may have more than one row, for its form with and without a payload. The row with the
// payload has to come first, because the test of bad values takes the first row of a kind.
struct KindCase {
  ActionKind kind;
  std::size_t size;                                // the form's length for the kind
  std::function<void(QueuedAction&)> fill;         // the kind's own fields
  std::function<void(const QueuedAction&)> check;  // what the reader made of them
};

void NoFields(QueuedAction&) {}
void NoCheck(const QueuedAction&) {}

// The lengths build on a head of 15 bytes: kind 1, id 4, two flags, and two times of 4 each. A
// point adds 12. Every kind ends up with at least one row, since the loop at the end fills in
// those not listed.
std::vector<KindCase> KindCases() {
  std::vector<KindCase> cases;
  // Shared by step and turn: 15 for the head, 24 for both points and 4 for Options make 43.
  auto step = [](QueuedAction& a) { a.Options = 135; };
  auto stepCheck = [](const QueuedAction& a) {
    EXPECT_EQ(a.Options.Int(), 135);
    EXPECT_EQ(a.Origin.z, 3);
    EXPECT_EQ(a.Destination.x, 4);
  };
  cases.push_back({ActionKind::akStep, 43, step, stepCheck});
  cases.push_back({ActionKind::akTurn, 43, step, stepCheck});
  // The 43 bytes of a step, then one byte that tells whether angles follow, then two angles of 12:
  // 68.
  cases.push_back({ActionKind::akStepTurn, 68,
                   [](QueuedAction& a) {
                     a.Options = 7;
                     auto* t = NewPayload<TurnAngles>();
                     t->OriginAngle = {0, 0.5f, 0};
                     t->DestinationAngle = {0, 1.5f, 0.25f};
                     a.Options1 = OwnedWord(t);
                   },
                   [](const QueuedAction& a) {
                     const auto* t = a.Options1.AsRecord<TurnAngles>();
                     ASSERT_NE(t, nullptr);
                     EXPECT_EQ(t->OriginAngle.y, 0.5f);
                     EXPECT_EQ(t->DestinationAngle.z, 0.25f);
                     EXPECT_EQ(a.Options.Int(), 7);
                   }});
  // Without the angles only the telling byte remains, 43 + 1 = 44, and the reader leaves Options1
  // zero.
  cases.push_back({ActionKind::akStepTurn, 44, [](QueuedAction& a) { a.Options = 7; },
                   [](const QueuedAction& a) { EXPECT_TRUE(a.Options1.IsZero()); }});
  // Three single bytes follow the head, 15 + 3 = 18; the pose is at offset 15 and the walk type at
  // 16.
  cases.push_back({ActionKind::akPose, 18,
                   [](QueuedAction& a) {
                     auto* p = NewPayload<PoseChange>();
                     p->Pose = 0;
                     p->WalkType = 5;
                     a.Options = OwnedWord(p);
                     a.Options1 = 1;
                   },
                   [](const QueuedAction& a) {
                     const auto* p = a.Options.AsRecord<PoseChange>();
                     ASSERT_NE(p, nullptr);
                     EXPECT_EQ(p->Pose, 0);
                     EXPECT_EQ(p->WalkType, 5);
                     EXPECT_EQ(a.Options1.Int(), 1);
                   }});
  // After the head come a point at 15, the Absolute flag at 27, the aim kind at 28, the target at
  // 32, and Point and Extra from 36 on: 36 + 24 = 60.
  cases.push_back({ActionKind::akAim, 60,
                   [](QueuedAction& a) {
                     auto* o = NewPayload<AimOrder>();
                     o->Absolute = 0;
                     o->AimKind = WeaponAim::Optic;
                     // The target travels as an actor id, since a pointer would mean nothing on
                     // another machine.
                     o->Target = ActionWord::ActorId(77);
                     o->Point = {7, 8, 9};
                     o->Extra = {-1, -2, -3};
                     a.Options = OwnedWord(o);
                   },
                   [](const QueuedAction& a) {
                     const auto* o = a.Options.AsRecord<AimOrder>();
                     ASSERT_NE(o, nullptr);
                     EXPECT_EQ(o->Absolute, 0);
                     EXPECT_EQ(o->AimKind, WeaponAim::Optic);
                     EXPECT_EQ(o->Target.ActorId(), 77);
                     EXPECT_EQ(o->Point.y, 8);
                     EXPECT_EQ(o->Extra.z, -3);
                     // Not carried: the reader's defaults.
                     EXPECT_EQ(o->Repeat, 0);
                     EXPECT_EQ(o->TargetSeen, 1);
                   }});
  // Head and both points end at 39, where the target's id starts; with Options1 after it the
  // length is 39 + 8 = 47.
  cases.push_back({ActionKind::akShot, 47,
                   [](QueuedAction& a) {
                     a.Options = ActionWord::ActorId(12);
                     a.Options1 = 3;
                   },
                   [](const QueuedAction& a) {
                     EXPECT_EQ(a.Options.ActorId(), 12);
                     EXPECT_EQ(a.Options1.Int(), 3);
                   }});
  // Without a target the length stays 47, and the reader gives an actor id of -1 instead of an
  // empty word.
  cases.push_back({ActionKind::akShot, 47, [](QueuedAction& a) { a.Options1 = 1; },
                   [](const QueuedAction& a) { EXPECT_EQ(a.Options.ActorId(), -1); }});
  cases.push_back({ActionKind::akThrow, 39,
                   [](QueuedAction& a) {
                     auto* v = NewPayload<ThrowVector>();
                     v->Velocity = {0.5f, 6, -2};
                     // Set to a real value on purpose: the reader must come back with -1 and not
                     // with this 44.
                     v->ItemId = 44;
                     a.Options = OwnedWord(v);
                   },
                   [](const QueuedAction& a) {
                     const auto* v = a.Options.AsRecord<ThrowVector>();
                     ASSERT_NE(v, nullptr);
                     EXPECT_EQ(v->Velocity.z, -2);
                     EXPECT_EQ(v->ItemId, -1);  // this machine's id stays here
                   }});
  // One point ends at 27, where a byte tells that an order follows: angle at 28, grenade id at 32,
  // ricochet at 36. Options1 closes the form at 37 + 4 = 41.
  cases.push_back({ActionKind::akLaunch, 41,
                   [](QueuedAction& a) {
                     auto* l = NewPayload<LaunchOrder>();
                     l->Angle = 0.75f;
                     l->GrenadeId = 901;
                     l->Ricochet = 1;
                     a.Options = OwnedWord(l);
                     a.Options1 = 2;
                   },
                   [](const QueuedAction& a) {
                     const auto* l = a.Options.AsRecord<LaunchOrder>();
                     ASSERT_NE(l, nullptr);
                     EXPECT_EQ(l->Angle, 0.75f);
                     EXPECT_EQ(l->GrenadeId, 901);
                     EXPECT_EQ(l->Ricochet, 1);
                     EXPECT_EQ(a.Options1.Int(), 2);
                   }});
  // Leaving out the order saves its 4 + 4 + 1 bytes, 41 - 9 = 32, and Options1 still arrives.
  cases.push_back({ActionKind::akLaunch, 32, [](QueuedAction& a) { a.Options1 = 2; },
                   [](const QueuedAction& a) {
                     EXPECT_TRUE(a.Options.IsZero());
                     EXPECT_EQ(a.Options1.Int(), 2);
                   }});
  for (ActionKind kind :
       std::initializer_list<ActionKind>{ActionKind::akSetTrap, ActionKind::akDisarm, ActionKind::akReload,
                                         ActionKind::akPickUp, ActionKind::akUseKit})
    cases.push_back({kind, 19, [](QueuedAction& a) { a.Options = -123456; },
                     [](const QueuedAction& a) { EXPECT_EQ(a.Options.Int(), -123456); }});
  // The 17 bytes after the head have room for one point only, the destination. A 200 would come
  // back negative from a signed byte.
  cases.push_back({ActionKind::akPrepareFire, 32,
                   [](QueuedAction& a) {
                     a.Options = 3;
                     a.Options1 = 200;
                   },
                   [](const QueuedAction& a) {
                     EXPECT_EQ(a.Options.Int(), 3);
                     EXPECT_EQ(a.Options1.Int(), 200);
                     EXPECT_EQ(a.Destination.y, 5);
                   }});
  // The longest form but two. Both points end at 39, where one byte tells that an order follows
  // and the next that an item does; then come Point at 41, ArmedId at 53 and Stamp at 57, which
  // ends at 61.
  cases.push_back({ActionKind::akPutDown, 61,
                   [](QueuedAction& a) {
                     auto* p = NewPayload<PutDownOrder>();
                     p->ItemId = 55;
                     p->Point = {1, 2, -1};
                     p->ArmedId = 612;
                     p->Stamp = 0x7abc1234;
                     p->PlaceholderId = 9;
                     a.Options = OwnedWord(p);
                   },
                   [](const QueuedAction& a) {
                     const auto* p = a.Options.AsRecord<PutDownOrder>();
                     ASSERT_NE(p, nullptr);
                     // Owner has to be the node just read, not the one that was written, so the
                     // reader sets it itself.
                     EXPECT_EQ(p->Owner, &a);
                     EXPECT_EQ(p->ItemId, -1);
                     EXPECT_EQ(p->Point.z, -1);
                     EXPECT_EQ(p->ArmedId, 612);
                     EXPECT_EQ(p->Stamp, 0x7abc1234);
                   }});
  // With no order the form stops after the telling byte: 15 + 24 + 1 = 40.
  cases.push_back(
      {ActionKind::akPutDown, 40, NoFields, [](const QueuedAction& a) { EXPECT_TRUE(a.Options.IsZero()); }});
  cases.push_back({ActionKind::akInventory, 20,
                   [](QueuedAction& a) {
                     // 65537 needs more than 16 bits; cut to a short it would come back as 1.
                     a.Options = 65537;
                     a.Options1 = 9;
                   },
                   [](const QueuedAction& a) {
                     EXPECT_EQ(a.Options.Int(), 65537);
                     EXPECT_EQ(a.Options1.Int(), 9);
                   }});
  for (ActionKind kind : std::initializer_list<ActionKind>{ActionKind::akDoor, ActionKind::akDeferred})
    cases.push_back({kind, 23,
                     [](QueuedAction& a) {
                       // Two full numbers after the head, 15 + 8 = 23; the -8 checks that the
                       // second keeps its sign.
                       a.Options = 4;
                       a.Options1 = -8;
                     },
                     [](const QueuedAction& a) {
                       EXPECT_EQ(a.Options.Int(), 4);
                       EXPECT_EQ(a.Options1.Int(), -8);
                     }});
  // Only two bytes follow the head. 0xbeef has its top bit set, so reading it as a signed short
  // would give -16657.
  cases.push_back({ActionKind::akLightSwitch, 17, [](QueuedAction& a) { a.Options = 0xbeef; },
                   [](const QueuedAction& a) { EXPECT_EQ(a.Options.Int(), 0xbeef); }});
  for (ActionKind kind : std::initializer_list<ActionKind>{ActionKind::akLadderClimb, ActionKind::akLadderEnd})
    cases.push_back({kind, 44,
                     [](QueuedAction& a) {
                       a.Options = 2;
                       a.Options1 = 31;
                     },
                     [](const QueuedAction& a) {
                       EXPECT_EQ(a.Options.Int(), 2);
                       EXPECT_EQ(a.Options1.Int(), 31);
                     }});
  // Eight bytes for strike and row lead to the opponent's id at 23, the first-step flag at 27 and
  // the body part at 28: 28 + 4 = 32.
  cases.push_back({ActionKind::akHandToHand, 32,
                   [](QueuedAction& a) {
                     auto* h = NewPayload<HandToHandRecord>();
                     h->Strike = 3;
                     h->Row = 1;
                     h->BodyPart = 2;
                     h->Opponent = ActionWord::ActorId(40);
                     h->FirstStep = 1;
                     a.Options = OwnedWord(h);
                   },
                   [](const QueuedAction& a) {
                     const auto* h = a.Options.AsRecord<HandToHandRecord>();
                     ASSERT_NE(h, nullptr);
                     EXPECT_EQ(h->Strike, 3);
                     EXPECT_EQ(h->Row, 1);
                     EXPECT_EQ(h->BodyPart, 2);
                     EXPECT_EQ(h->Opponent.ActorId(), 40);
                     EXPECT_EQ(h->FirstStep, 1);
                   }});
  // The id comes straight after the head at 15, then the destination, then Options1: 15 + 4 + 12 +
  // 4 = 35.
  cases.push_back({ActionKind::akThrowToActor, 35,
                   [](QueuedAction& a) {
                     a.Options = ActionWord::ActorId(6);
                     a.Options1 = 333;
                   },
                   [](const QueuedAction& a) {
                     EXPECT_EQ(a.Options.ActorId(), 6);
                     EXPECT_EQ(a.Options1.Int(), 333);
                     EXPECT_EQ(a.Destination.z, 6);
                   }});
  // A single byte follows the head, so these are the shortest forms with a field of their own.
  for (ActionKind kind : std::initializer_list<ActionKind>{ActionKind::akHitReaction, ActionKind::akWeaponCheck})
    cases.push_back({kind, 16, [](QueuedAction& a) { a.Options = 4; },
                     [](const QueuedAction& a) { EXPECT_EQ(a.Options.Int(), 4); }});
  cases.push_back({ActionKind::akFirstAid, 19, [](QueuedAction& a) { a.Options = ActionWord::ActorId(3); },
                   [](const QueuedAction& a) { EXPECT_EQ(a.Options.ActorId(), 3); }});
  // Every other kind is the head alone.
  for (int number = 0; number < kActionKindCount; ++number) {
    const auto kind = static_cast<ActionKind>(number);
    bool listed = false;
    for (const KindCase& c : cases) listed = listed || c.kind == kind;
    if (!listed) cases.push_back({kind, 15, NoFields, NoCheck});
  }
  return cases;
}

// Owning the result at once means that a node is freed even where a test expected a refusal and
// got one.
NodePtr Read(const Bytes& bytes, std::size_t* used, std::string* why) {
  return NodePtr(ReadQueuedActionNet(bytes.data(), bytes.size(), used, why));
}

// Each kind writes the length its form has, reads back the head and the
// fields it carries, and writes the same bytes again.
TEST(ActionNet, EveryKindRoundTripsAtItsLength) {
  actortest::RecordingActions actions;
  // Taken before the first node is made; each pass of the loop frees its own nodes, so the count
  // must be the same at the end.
  const int before = actortest::LivePoolBlocks();
  for (const KindCase& c : KindCases()) {
    SCOPED_TRACE("kind " + std::to_string(KindNumber(c.kind)) + " size " + std::to_string(c.size));
    NodePtr a = Sample(c.kind);
    c.fill(*a);
    // A writer that cleared the buffer or wrote over its start would miss the length of 1 + size
    // below.
    Bytes bytes{0xee};  // the form appends
    ASSERT_TRUE(WriteQueuedActionNet(*a, bytes));
    ASSERT_EQ(bytes.size(), 1 + c.size);
    bytes.erase(bytes.begin());
    // One foreign byte after the record; used must still equal the form's size, so records can
    // follow each other in one buffer.
    bytes.push_back(0xcc);  // the reader stops at the form's end
    std::size_t used = 0;
    std::string why;
    NodePtr b = Read(bytes, &used, &why);
    ASSERT_NE(b, nullptr) << why;
    EXPECT_EQ(used, c.size);
    EXPECT_EQ(b->WType, c.kind);
    EXPECT_EQ(b->NetId, 1000 + KindNumber(c.kind));
    EXPECT_EQ(b->Breakable, 0);
    EXPECT_EQ(b->Deletable, 1);
    EXPECT_EQ(b->InitTime, 2.5f);
    EXPECT_EQ(b->Time, 1.25f);
    EXPECT_EQ(b->next, nullptr);
    c.check(*b);
    // Writing the node that was read catches carried fields that the row's check does not look at.
    Bytes again;
    ASSERT_TRUE(WriteQueuedActionNet(*b, again));
    // Takes off the foreign byte again, so that only the record itself is compared.
    bytes.pop_back();
    EXPECT_EQ(again, bytes);
  }
  EXPECT_EQ(actortest::LivePoolBlocks(), before);
}

// A record cut anywhere short is refused whole and leaves nothing behind.
TEST(ActionNet, EveryShorterPrefixIsRefused) {
  actortest::RecordingActions actions;
  const int before = actortest::LivePoolBlocks();
  for (const KindCase& c : KindCases()) {
    NodePtr a = Sample(c.kind);
    c.fill(*a);
    Bytes bytes;
    ASSERT_TRUE(WriteQueuedActionNet(*a, bytes));
    // Starts at 0, so empty input is tried too. A step of 43 bytes is cut in 43 ways, from 0 to 42
    // bytes.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
      const Bytes cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(n));
      std::string why;
      EXPECT_EQ(Read(cut, nullptr, &why), nullptr) << "kind " << KindNumber(c.kind) << " cut at " << n;
      // A refusal must also come with a reason, whichever byte was the first to be absent.
      EXPECT_FALSE(why.empty());
    }
  }
  // Some cuts fall after the reader has already made a payload, as in an aim cut at 59 of its 60
  // bytes; that payload has to be freed with the node.
  EXPECT_EQ(actortest::LivePoolBlocks(), before);
}

// Overwrites four bytes in place and does not grow the buffer, so the offset plus 4 must lie
// within the record.
void PutF32(Bytes& b, std::size_t at, float f) { std::memcpy(b.data() + at, &f, 4); }
void PutI32(Bytes& b, std::size_t at, std::int32_t v) { std::memcpy(b.data() + at, &v, 4); }

// Values a kind cannot take refuse the record, with the reason.
TEST(ActionNet, ValuesOutOfRangeRefuseTheRecord) {
  actortest::RecordingActions actions;
  const int before = actortest::LivePoolBlocks();
  struct Bad {
    ActionKind kind;
    // Changes a valid record in one place, so only the named check should have cause to refuse it.
    std::function<void(Bytes&)> spoil;
    const char* why;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The offsets count from the record's start: kind 0, id 1, flags 5 and 6, times 7 and 11, and
  // from 15 on the kind's own part. In a step the points lie at 15 and 27, so offset 35 is the z
  // of Destination. A change to the byte form moves these offsets and the lengths in KindCases
  // together.
  const Bad cases[] = {
      {ActionKind::akStep, [](Bytes& b) { b[0] = kActionKindCount; }, "unknown action kind"},
      {ActionKind::akStep, [](Bytes& b) { b[0] = 255; }, "unknown action kind"},
      {ActionKind::akStep, [](Bytes& b) { PutI32(b, 1, -2); }, "bad action id"},
      {ActionKind::akStep, [](Bytes& b) { b[5] = 2; }, "flag not 0 or 1"},
      {ActionKind::akStep, [](Bytes& b) { b[6] = 7; }, "flag not 0 or 1"},
      {ActionKind::akStep, [&](Bytes& b) { PutF32(b, 7, nan); }, "time out of range"},
      {ActionKind::akStep, [&](Bytes& b) { PutF32(b, 11, -1); }, "time out of range"},
      {ActionKind::akStep, [&](Bytes& b) { PutF32(b, 11, inf); }, "time out of range"},
      {ActionKind::akStep, [&](Bytes& b) { PutF32(b, 15, nan); }, "point not finite"},
      {ActionKind::akStep, [&](Bytes& b) { PutF32(b, 35, inf); }, "point not finite"},
      {ActionKind::akPose, [](Bytes& b) { b[15] = 3; }, "pose out of range"},
      {ActionKind::akPose, [](Bytes& b) { b[16] = 8; }, "pose out of range"},
      {ActionKind::akAim, [](Bytes& b) { b[27] = 2; }, "flag not 0 or 1"},
      {ActionKind::akAim, [](Bytes& b) { PutI32(b, 28, -1); }, "bad aim kind"},
      {ActionKind::akAim, [](Bytes& b) { PutI32(b, 28, 6); }, "bad aim kind"},
      {ActionKind::akAim, [](Bytes& b) { PutI32(b, 32, -5); }, "bad actor id"},
      {ActionKind::akAim, [&](Bytes& b) { PutF32(b, 56, nan); }, "point not finite"},
      {ActionKind::akShot, [](Bytes& b) { PutI32(b, 39, -9); }, "bad actor id"},
      {ActionKind::akLaunch, [](Bytes& b) { b[27] = 9; }, "flag not 0 or 1"},
      {ActionKind::akLaunch, [&](Bytes& b) { PutF32(b, 28, inf); }, "angle not finite"},
      {ActionKind::akLaunch, [](Bytes& b) { PutI32(b, 32, -3); }, "bad ground object id"},
      {ActionKind::akLaunch, [](Bytes& b) { b[36] = 2; }, "flag not 0 or 1"},
      {ActionKind::akPutDown, [](Bytes& b) { b[39] = 2; }, "flag not 0 or 1"},
      {ActionKind::akPutDown, [](Bytes& b) { b[40] = 1; }, "no item form"},
      {ActionKind::akPutDown, [](Bytes& b) { PutI32(b, 53, -7); }, "bad ground object id"},
      {ActionKind::akHandToHand, [](Bytes& b) { PutI32(b, 23, -2); }, "bad actor id"},
      {ActionKind::akHandToHand, [](Bytes& b) { b[27] = 3; }, "flag not 0 or 1"},
      {ActionKind::akHandToHand, [](Bytes& b) { PutI32(b, 28, 6); }, "bad body part"},
      {ActionKind::akThrowToActor, [](Bytes& b) { PutI32(b, 15, -4); }, "bad actor id"},
      {ActionKind::akFirstAid, [](Bytes& b) { PutI32(b, 15, -100); }, "bad actor id"},
  };
  const std::vector<KindCase> kinds = KindCases();
  for (const Bad& bad : cases) {
    SCOPED_TRACE(std::string("kind ") + std::to_string(KindNumber(bad.kind)) + ": " + bad.why);
    const KindCase* kc = nullptr;
    // Takes the first row of the kind, which is the one with the payload. A put-down without its
    // order has only 40 bytes, so writing at offset 53 would go past its end.
    for (const KindCase& k : kinds)
      if (k.kind == bad.kind && !kc) kc = &k;
    NodePtr a = Sample(bad.kind);
    kc->fill(*a);
    Bytes bytes;
    ASSERT_TRUE(WriteQueuedActionNet(*a, bytes));
    std::string why;
    // The record has to be readable before it is spoiled; otherwise the refusal below would prove
    // nothing about the changed value.
    ASSERT_NE(Read(bytes, nullptr, &why), nullptr) << why;
    bad.spoil(bytes);
    // Emptied so that the text compared below can only come from the second read.
    why.clear();
    EXPECT_EQ(Read(bytes, nullptr, &why), nullptr);
    // The exact reason is compared, so a record turned away by some other check does not pass.
    EXPECT_EQ(why, bad.why);
  }
  EXPECT_EQ(actortest::LivePoolBlocks(), before);
}

// Without the pockets' item form a put-down with an item is not written.
TEST(ActionNet, PutDownItemNeedsTheItemForm) {
  actortest::RecordingActions actions;
  // An empty form stands for a program in which the pockets have not supplied theirs.
  SetActionNetItemForm({});
  NodePtr a = Sample(ActionKind::akPutDown);
  auto* p = NewPayload<PutDownOrder>();
  a->Options = OwnedWord(p);
  // The two bytes stand for what a caller has already written; a refused write must leave them as
  // they were.
  Bytes bytes{1, 2};
  // The pointer only has to be non-null. It does not lead to an Item, so the writer must refuse
  // before it looks at what is there.
  const auto* anyItem = reinterpret_cast<const Item*>(&bytes);
  EXPECT_FALSE(WriteQueuedActionNet(*a, bytes, anyItem));
  EXPECT_EQ(bytes, (Bytes{1, 2}));
}

TEST(ActionNet, ReplicatedKinds) {
  actortest::RecordingActions actions;
  // These are the numbers of the kinds, so the list has to change whenever the kinds are
  // renumbered.
  const std::vector<int> always = {0,  2,  3,  6,  7,  8,  9,  10, 13, 14, 15, 16, 17, 18,
                                   19, 20, 21, 22, 23, 24, 27, 28, 29, 32, 35, 38, 39};
  for (int number = 0; number < kActionKindCount; ++number) {
    const auto kind = static_cast<ActionKind>(number);
    // Whether a turn is sent depends on its angle, so it has its own table below.
    if (kind == ActionKind::akTurn) continue;
    NodePtr a = Sample(kind);
    const bool expected = std::find(always.begin(), always.end(), number) != always.end();
    EXPECT_EQ(IsReplicatedAction(*a), expected) << "kind " << number;
  }
  // A turn only when it turns by more than 10 degrees.
  struct Turn {
    float from, to;
    bool replicated;
  };
  // Ten degrees are about 0.17453 radians: 0.17 stays under and 0.1746 is just over. From 1 to 0.8
  // is 0.2 radians, about 11.5 degrees, so turning back counts as well. From 2 to -2 is over the
  // limit whichever way round it is measured.
  const Turn turns[] = {{0, 0.17f, false}, {0, 0.1746f, true}, {1, 0.8f, true}, {-3, -3.1f, false}, {2, -2, true}};
  for (const Turn& t : turns) {
    NodePtr a = Sample(ActionKind::akTurn);
    // The angle is in y. The other two values are 9 at both ends, so they cannot be what makes a
    // turn count.
    a->Origin = {9, t.from, 9};
    a->Destination = {9, t.to, 9};
    EXPECT_EQ(IsReplicatedAction(*a), t.replicated) << t.from << " -> " << t.to;
  }
}

}  // namespace
