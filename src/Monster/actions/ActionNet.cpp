/*
 * Turns one queued action into bytes and back. The writer lays down a fixed head and then lets the
 * row that ActionNetRowOf picks for the kind add that kind's own fields; a put-down takes a path
 * of its own because writing its item can fail. The reader checks the head, makes the node and has
 * the same row fill it through a NetActionReader, which carries the cursor, the first refusal
 * reason and any item made so far. The bytes hold no field tags, so each write/read pair must keep
 * the same fields in the same order and width. The item form is shared state that must be set
 * before items can travel.
 */
#include "Monster/actions/ActionNet.h"

#include <cmath>

#include "Monster/actions/ActionQueue.h"
#include "core/ByteCursor.h"
#include "core/Maths.h"
#include "items/Item.h"

namespace {

// Both pointers start null and each is tested just before its use, so a put-down without an item
// works with no form installed.
ActionNetItemForm g_actionNetItemForm;

// A turn smaller than this is not worth a round trip to the server.
constexpr float kReplicatedTurn = 0.17453293f;

// The reader's state: the cursor and the first reason it gave up.
struct NetActionReader {
  // Start of the whole record. The item form takes a raw pointer, so ReadPutDownNet adds the
  // cursor's position to this.
  const std::uint8_t* data = nullptr;
  // Running out of bytes is not tested field by field: ReadQueuedActionNet asks the cursor once
  // after the head and once after the kind's fields.
  ByteCursor c;
  std::string why;
  // Belongs to the reader until ReadQueuedActionNet hands it to the caller or deletes it.
  Item* item = nullptr;

  // Returns false so that a check can give its reason and fail in one expression. The first reason
  // stays: after a flag byte of 2, a later "short" changes nothing.
  bool Bad(const char* reason) {
    if (why.empty()) why = reason;
    return false;
  }
  bool Flag(std::uint8_t* out) {
    const std::uint8_t v = c.U8();
    if (v > 1) return Bad("flag not 0 or 1");
    *out = v;
    return true;
  }
  bool Point(Vec3* out) {
    *out = c.V3();
    // The value is stored before it is tested, so a refused point is left in the node; the false
    // result makes ReadQueuedActionNet destroy that node.
    return Finite(*out) || Bad("point not finite");
  }
  // -1 passes as no actor and -2 is refused. The id is not looked up here, so an actor unknown on
  // this machine does not refuse the record.
  bool ActorRef(ActionWord* out) {
    const int id = c.I32();
    if (id < -1) return Bad("bad actor id");
    *out = ActionWord::ActorId(id);
    return true;
  }
};

void WriteOriginDestination(ByteSink& s, const QueuedAction& a) {
  s.V3(a.Origin);
  s.V3(a.Destination);
}
bool ReadOriginDestination(NetActionReader& r, QueuedAction& a) {
  return r.Point(&a.Origin) && r.Point(&a.Destination);
}

// ---- the kinds' own fields ----

// 0, 1: origin, destination, the gait.
void WriteMoveNet(ByteSink& s, const QueuedAction& a, const Item*) {
  WriteOriginDestination(s, a);
  s.I32(a.Options.Int());
}
bool ReadMoveNet(NetActionReader& r, QueuedAction& a) {
  if (!ReadOriginDestination(r, a)) return false;
  a.Options = r.c.I32();
  return true;
}

// 2: as a step, and the two headings when the node has them.
void WriteStepTurnNet(ByteSink& s, const QueuedAction& a, const Item*) {
  WriteMoveNet(s, a, nullptr);
  const auto* t = a.Options1.AsRecord<TurnAngles>();
  // The presence byte lets a node without headings travel: 0 ends the form, 1 is followed by both
  // angles.
  s.U8(t ? 1 : 0);
  if (!t) return;
  s.V3(t->OriginAngle);
  s.V3(t->DestinationAngle);
}
bool ReadStepTurnNet(NetActionReader& r, QueuedAction& a) {
  std::uint8_t present = 0;
  if (!ReadMoveNet(r, a) || !r.Flag(&present)) return false;
  if (!present) return true;
  auto* t = NewPayload<TurnAngles>();
  if (!t) return r.Bad("out of action records");
  // The record is hung on the node before its fields are read, so a refused heading needs no
  // clean-up here; the node is destroyed with what it holds. The other readers that make a record
  // do the same.
  a.Options1 = OwnedWord(t);
  return r.Point(&t->OriginAngle) && r.Point(&t->DestinationAngle);
}

// 3: pose and gait as bytes, the second option as a byte.
void WritePoseNet(ByteSink& s, const QueuedAction& a, const Item*) {
  // A node without a pose record must still fill its bytes, so the defaults of a fresh PoseChange
  // go out in its place.
  const PoseChange none;
  const PoseChange* p = a.Options.AsRecord<PoseChange>();
  if (!p) p = &none;
  s.U8(std::uint8_t(p->Pose));
  s.U8(std::uint8_t(p->WalkType));
  // Only the low eight bits travel; the reader gets back a number from 0 to 255.
  s.U8(std::uint8_t(a.Options1.Int()));
}
bool ReadPoseNet(NetActionReader& r, QueuedAction& a) {
  const int pose = r.c.U8();
  const int walkType = r.c.U8();
  const int second = r.c.U8();
  // Poses 0 to 2 and gaits 0 to 7 pass. The test stands before NewPayload so that a refusal takes
  // no record.
  if (pose > 2 || walkType > 7) return r.Bad("pose out of range");
  auto* p = NewPayload<PoseChange>();
  if (!p) return r.Bad("out of action records");
  p->Pose = pose;
  p->WalkType = walkType;
  a.Options = OwnedWord(p);
  a.Options1 = second;
  return true;
}

// 6: the destination, then the aim: absolute flag, aim kind, target, point
// and extra. Repeat and the seen mark stay at their defaults.
void WriteAimNet(ByteSink& s, const QueuedAction& a, const Item*) {
  s.V3(a.Destination);
  const AimOrder none;
  const AimOrder* o = a.Options.AsRecord<AimOrder>();
  if (!o) o = &none;
  s.U8(o->Absolute);
  s.I32(int(o->AimKind));
  s.I32(o->Target.ActorId());
  s.V3(o->Point);
  s.V3(o->Extra);
}
bool ReadAimNet(NetActionReader& r, QueuedAction& a) {
  if (!r.Point(&a.Destination)) return false;
  auto* o = NewPayload<AimOrder>();
  if (!o) return r.Bad("out of action records");
  a.Options = OwnedWord(o);
  if (!r.Flag(&o->Absolute)) return false;
  // Two separate refusals: a number that names no WeaponAim, and Lowered, which is a valid
  // WeaponAim but not a valid aim order.
  if (!WeaponAimFromNumber(r.c.I32(), &o->AimKind) || o->AimKind == WeaponAim::Lowered) return r.Bad("bad aim kind");
  return r.ActorRef(&o->Target) && r.Point(&o->Point) && r.Point(&o->Extra);
}

// 8: origin, destination, the target actor, the second option.
void WriteShotNet(ByteSink& s, const QueuedAction& a, const Item*) {
  WriteOriginDestination(s, a);
  s.I32(a.Options.ActorId());
  s.I32(a.Options1.Int());
}
bool ReadShotNet(NetActionReader& r, QueuedAction& a) {
  // The target stays an actor word and not a plain number, so later code such as SplitActionsAt
  // can ask it for the actor.
  if (!ReadOriginDestination(r, a) || !r.ActorRef(&a.Options)) return false;
  a.Options1 = r.c.I32();
  return true;
}

// 9: the destination and the launch velocity; the grenade is whatever the
// actor holds on this machine.
void WriteThrowNet(ByteSink& s, const QueuedAction& a, const Item*) {
  s.V3(a.Destination);
  const auto* v = a.Options.AsRecord<ThrowVector>();
  // There is no presence byte here: a throw without a vector sends zero velocity, and the reader
  // makes a ThrowVector in either case.
  s.V3(v ? v->Velocity : Vec3());
}
bool ReadThrowNet(NetActionReader& r, QueuedAction& a) {
  if (!r.Point(&a.Destination)) return false;
  auto* v = NewPayload<ThrowVector>();
  if (!v) return r.Bad("out of action records");
  a.Options = OwnedWord(v);
  return r.Point(&v->Velocity);
}

// 10: the destination; when ordered: angle, the grenade's ground object id,
// ricochet; then the second option.
void WriteLaunchNet(ByteSink& s, const QueuedAction& a, const Item*) {
  s.V3(a.Destination);
  const auto* l = a.Options.AsRecord<LaunchOrder>();
  // Angle, grenade id and ricochet are in the bytes only after a 1; the second option follows in
  // both cases, so the reader must not return early on a 0.
  s.U8(l ? 1 : 0);
  if (l) {
    s.F32(l->Angle);
    s.I32(l->GrenadeId);
    s.U8(l->Ricochet);
  }
  s.I32(a.Options1.Int());
}
bool ReadLaunchNet(NetActionReader& r, QueuedAction& a) {
  std::uint8_t present = 0;
  if (!r.Point(&a.Destination) || !r.Flag(&present)) return false;
  if (present) {
    auto* l = NewPayload<LaunchOrder>();
    if (!l) return r.Bad("out of action records");
    a.Options = OwnedWord(l);
    l->Angle = r.c.F32();
    l->GrenadeId = r.c.I32();
    if (!std::isfinite(l->Angle)) return r.Bad("angle not finite");
    // -1 is accepted here, anything lower is not.
    if (l->GrenadeId < -1) return r.Bad("bad ground object id");
    if (!r.Flag(&l->Ricochet)) return false;
  }
  a.Options1 = r.c.I32();
  return true;
}

// 11, 12, 14, 15, 18: the option.
void WriteOptionNet(ByteSink& s, const QueuedAction& a, const Item*) { s.I32(a.Options.Int()); }
bool ReadOptionNet(NetActionReader& r, QueuedAction& a) {
  a.Options = r.c.I32();
  return true;
}

// 13: destination, option, the second option as a byte.
void WritePrepareFireNet(ByteSink& s, const QueuedAction& a, const Item*) {
  s.V3(a.Destination);
  s.I32(a.Options.Int());
  s.U8(std::uint8_t(a.Options1.Int()));
}
bool ReadPrepareFireNet(NetActionReader& r, QueuedAction& a) {
  if (!r.Point(&a.Destination)) return false;
  a.Options = r.c.I32();
  a.Options1 = r.c.U8();
  return true;
}

// 16: origin, destination; when ordered: the item (when one is let go),
// the launch velocity, the ground object id and the random seed.
bool WritePutDownFields(std::vector<std::uint8_t>& out, const QueuedAction& a, const Item* item) {
  // The sink and the item form append to the same vector in turn, which is why this form takes
  // `out` and not a ByteSink like the row writers.
  ByteSink s(out);
  WriteOriginDestination(s, a);
  const auto* p = a.Options.AsRecord<PutDownOrder>();
  s.U8(p ? 1 : 0);
  if (!p) return true;
  s.U8(item ? 1 : 0);
  // A failure here leaves the head and some fields behind in `out`; WriteQueuedActionNet cuts them
  // off again.
  if (item && (!g_actionNetItemForm.write || !g_actionNetItemForm.write(item, out))) return false;
  s.V3(p->Point);
  s.I32(p->ArmedId);
  s.I32(p->Stamp);
  return true;
}
bool ReadPutDownNet(NetActionReader& r, QueuedAction& a) {
  std::uint8_t present = 0;
  if (!ReadOriginDestination(r, a) || !r.Flag(&present)) return false;
  if (!present) return true;
  auto* p = NewPayload<PutDownOrder>();
  if (!p) return r.Bad("out of action records");
  a.Options = OwnedWord(p);
  // The order points back at the node that holds it. CloneAction has to set the same pointer again
  // for a copy.
  p->Owner = &a;
  std::uint8_t hasItem = 0;
  if (!r.Flag(&hasItem)) return false;
  if (hasItem) {
    if (!g_actionNetItemForm.read) return r.Bad("no item form");
    std::size_t used = 0;
    std::string why;
    // The form is offered all the remaining bytes and reports in `used` how many it took. The
    // result goes into the reader at once, so that a later refusal, such as a bad ground object
    // id, still gets the item deleted.
    r.item = g_actionNetItemForm.read(r.data + r.c.Pos(), r.c.Left(), &used, &why);
    if (!r.item) return r.Bad(why.empty() ? "bad item" : why.c_str());
    // Moves the cursor past the item's bytes; a form that claims more than are left refuses the
    // record.
    if (!r.c.Skip(used)) return r.Bad("item past the end");
  }
  if (!r.Point(&p->Point)) return false;
  p->ArmedId = r.c.I32();
  p->Stamp = r.c.I32();
  if (p->ArmedId < -1) return r.Bad("bad ground object id");
  return true;
}

// 17: option, the second option as a byte.
void WriteInventoryNet(ByteSink& s, const QueuedAction& a, const Item*) {
  s.I32(a.Options.Int());
  s.U8(std::uint8_t(a.Options1.Int()));
}
bool ReadInventoryNet(NetActionReader& r, QueuedAction& a) {
  a.Options = r.c.I32();
  a.Options1 = r.c.U8();
  return true;
}

// 19, 37: both options.
void WriteTwoOptionsNet(ByteSink& s, const QueuedAction& a, const Item*) {
  s.I32(a.Options.Int());
  s.I32(a.Options1.Int());
}
bool ReadTwoOptionsNet(NetActionReader& r, QueuedAction& a) {
  a.Options = r.c.I32();
  a.Options1 = r.c.I32();
  return true;
}

// 20: the switch's 16-bit number.
void WriteLightSwitchNet(ByteSink& s, const QueuedAction& a, const Item*) {
  // Only the low 16 bits are sent: 0x12345 would go out as 0x2345.
  s.U16(std::uint16_t(a.Options.Int() & 0xffff));
}
bool ReadLightSwitchNet(NetActionReader& r, QueuedAction& a) {
  a.Options = int(r.c.U16());
  return true;
}

// 21, 22: origin, destination, the option as a byte, the second option.
void WriteLadderNet(ByteSink& s, const QueuedAction& a, const Item*) {
  WriteOriginDestination(s, a);
  s.U8(std::uint8_t(a.Options.Int()));
  // Sent in full because this is the ladder's number, as GetQueuedEndLadder reads it, and
  // CanHandleItems treats a negative one as being on no ladder.
  s.I32(a.Options1.Int());
}
bool ReadLadderNet(NetActionReader& r, QueuedAction& a) {
  if (!ReadOriginDestination(r, a)) return false;
  a.Options = r.c.U8();
  a.Options1 = r.c.I32();
  return true;
}

// 23: strike, row, the opponent, the first-step mark, the body part.
void WriteHandToHandNet(ByteSink& s, const QueuedAction& a, const Item*) {
  const HandToHandRecord none;
  const HandToHandRecord* h = a.Options.AsRecord<HandToHandRecord>();
  if (!h) h = &none;
  s.I32(h->Strike);
  s.I32(h->Row);
  s.I32(h->Opponent.ActorId());
  s.U8(h->FirstStep);
  s.I32(h->BodyPart);
}
bool ReadHandToHandNet(NetActionReader& r, QueuedAction& a) {
  auto* h = NewPayload<HandToHandRecord>();
  if (!h) return r.Bad("out of action records");
  a.Options = OwnedWord(h);
  h->Strike = r.c.I32();
  h->Row = r.c.I32();
  if (!r.ActorRef(&h->Opponent) || !r.Flag(&h->FirstStep)) return false;
  h->BodyPart = r.c.I32();
  // Parts 0 to 5 pass; the record is already on the node, so a 6 simply fails the read.
  if (h->BodyPart < 0 || h->BodyPart > 5) return r.Bad("bad body part");
  return true;
}

// 24: the catcher, the destination, the ground object id.
void WriteThrowToActorNet(ByteSink& s, const QueuedAction& a, const Item*) {
  s.I32(a.Options.ActorId());
  s.V3(a.Destination);
  s.I32(a.Options1.Int());
}
bool ReadThrowToActorNet(NetActionReader& r, QueuedAction& a) {
  if (!r.ActorRef(&a.Options) || !r.Point(&a.Destination)) return false;
  a.Options1 = r.c.I32();
  return true;
}

// 27, 35: the option as a byte.
void WriteByteOptionNet(ByteSink& s, const QueuedAction& a, const Item*) { s.U8(std::uint8_t(a.Options.Int())); }
bool ReadByteOptionNet(NetActionReader& r, QueuedAction& a) {
  a.Options = r.c.U8();
  return true;
}

// 29: the patient.
void WriteActorOptionNet(ByteSink& s, const QueuedAction& a, const Item*) { s.I32(a.Options.ActorId()); }
bool ReadActorOptionNet(NetActionReader& r, QueuedAction& a) { return r.ActorRef(&a.Options); }

// Other kinds carry the head alone.
void WriteNothingNet(ByteSink&, const QueuedAction&, const Item*) {}
// Having nothing to read is a success, so such a record ends after its 15-byte head.
bool ReadNothingNet(NetActionReader&, QueuedAction&) { return true; }

// Writer and reader of one layout, chosen together so that both directions cannot drift to
// different rows for the same kind.
struct ActionNetRow {
  void (*write)(ByteSink&, const QueuedAction&, const Item*);
  bool (*read)(NetActionReader&, QueuedAction&);
};

// The kinds' forms by kind; a put-down (16) writes through WritePutDownFields.
ActionNetRow ActionNetRowOf(ActionKind kind) {
  // Kinds with the same layout share a row: a reload and a pick-up both carry one 32-bit option. A
  // kind that is not listed falls to the default and arrives without its options, so a new kind
  // with fields needs a case here.
  switch (kind) {
    case ActionKind::akStep:
    case ActionKind::akTurn:
      return {&WriteMoveNet, &ReadMoveNet};
    case ActionKind::akStepTurn:
      return {&WriteStepTurnNet, &ReadStepTurnNet};
    case ActionKind::akPose:
      return {&WritePoseNet, &ReadPoseNet};
    case ActionKind::akAim:
      return {&WriteAimNet, &ReadAimNet};
    case ActionKind::akShot:
      return {&WriteShotNet, &ReadShotNet};
    case ActionKind::akThrow:
      return {&WriteThrowNet, &ReadThrowNet};
    case ActionKind::akLaunch:
      return {&WriteLaunchNet, &ReadLaunchNet};
    case ActionKind::akSetTrap:
    case ActionKind::akDisarm:
    case ActionKind::akReload:
    case ActionKind::akPickUp:
    case ActionKind::akUseKit:
      return {&WriteOptionNet, &ReadOptionNet};
    case ActionKind::akPrepareFire:
      return {&WritePrepareFireNet, &ReadPrepareFireNet};
    case ActionKind::akPutDown:
      // The writer is null, so WriteQueuedActionNet must branch off for a put-down before it calls
      // through the row.
      return {nullptr, &ReadPutDownNet};
    case ActionKind::akInventory:
      return {&WriteInventoryNet, &ReadInventoryNet};
    case ActionKind::akDoor:
    case ActionKind::akDeferred:
      return {&WriteTwoOptionsNet, &ReadTwoOptionsNet};
    case ActionKind::akLightSwitch:
      return {&WriteLightSwitchNet, &ReadLightSwitchNet};
    case ActionKind::akLadderClimb:
    case ActionKind::akLadderEnd:
      return {&WriteLadderNet, &ReadLadderNet};
    case ActionKind::akHandToHand:
      return {&WriteHandToHandNet, &ReadHandToHandNet};
    case ActionKind::akThrowToActor:
      return {&WriteThrowToActorNet, &ReadThrowToActorNet};
    case ActionKind::akHitReaction:
    case ActionKind::akWeaponCheck:
      return {&WriteByteOptionNet, &ReadByteOptionNet};
    case ActionKind::akFirstAid:
      return {&WriteActorOptionNet, &ReadActorOptionNet};
    default:
      return {&WriteNothingNet, &ReadNothingNet};
  }
}

}  // namespace

// The form is copied, so the caller's struct need not outlive the call.
void SetActionNetItemForm(const ActionNetItemForm& form) { g_actionNetItemForm = form; }
const ActionNetItemForm& ActionNetItemFormInUse() { return g_actionNetItemForm; }

bool IsReplicatedAction(const QueuedAction& a) {
  // Kinds 7 and 28 have no builder; a peer may still name them.
  switch (const int kind = KindNumber(a.WType)) {
    case 7:
    case 28:
      return true;
    default:
      switch (a.WType) {
        case ActionKind::akStep:
        case ActionKind::akStepTurn:
        case ActionKind::akPose:
        case ActionKind::akAim:
        case ActionKind::akShot:
        case ActionKind::akThrow:
        case ActionKind::akLaunch:
        case ActionKind::akHitReaction:
        case ActionKind::akFirstAid:
        case ActionKind::akLeaveSector:
        case ActionKind::akWeaponCheck:
        case ActionKind::akWakeUp:
        case ActionKind::akVictory:
          return true;
        case ActionKind::akTurn:
          // Only the y angle counts, in radians: from 1.0 to 1.1 the turn is 0.1 and the answer is
          // false, from 1.0 to 1.3 it is 0.3 and the answer is true.
          return std::fabs(a.Destination.y - a.Origin.y) > kReplicatedTurn;
        default:
          // Weapon raise through the throw to an actor.
          return kind >= KindNumber(ActionKind::akPrepareFire) && kind <= KindNumber(ActionKind::akThrowToActor);
      }
  }
}

bool WriteQueuedActionNet(const QueuedAction& a, std::vector<std::uint8_t>& out, const Item* putDownItem) {
  // Marks where this record starts, so that a failed put-down is taken back whole while earlier
  // records in `out` stay.
  const std::size_t before = out.size();
  ByteSink s(out);
  // The head is 1 + 4 + 1 + 1 + 4 + 4 = 15 bytes and has to agree with kActionNetHeadSize and with
  // the order in ReadQueuedActionNet.
  s.U8(std::uint8_t(KindNumber(a.WType)));
  s.I32(a.NetId);
  // Reduced to 0 or 1 because the reader's Flag refuses any other byte.
  s.U8(a.Breakable ? 1 : 0);
  s.U8(a.Deletable ? 1 : 0);
  s.F32(a.InitTime);
  s.F32(a.Time);
  if (a.WType == ActionKind::akPutDown) {
    if (!WritePutDownFields(out, a, putDownItem)) {
      out.resize(before);
      return false;
    }
    return true;
  }
  ActionNetRowOf(a.WType).write(s, a, putDownItem);
  return true;
}

QueuedAction* ReadQueuedActionNet(const std::uint8_t* data, std::size_t size, std::size_t* used, std::string* why,
                                  Item** putDownItem) {
  // Cleared first, so that after a refusal the caller finds null and not an old pointer.
  if (putDownItem) *putDownItem = nullptr;
  NetActionReader r;
  r.data = data;
  r.c = ByteCursor(data, size);
  const int number = r.c.U8();
  ActionKind kind = ActionKind::akStep;
  const int id = r.c.I32();
  std::uint8_t breakable = 0, deletable = 0;
  // A bad first flag skips the second, and the times below are then read one byte early. That has
  // no effect, since a false `flags` refuses the record.
  const bool flags = r.Flag(&breakable) && r.Flag(&deletable);
  const float initTime = r.c.F32();
  const float time = r.c.F32();
  QueuedAction* a = nullptr;
  bool ok = false;
  // Shortness is tested before the other values, which mean nothing once the bytes have run out.
  if (r.c.Failed()) {
    r.Bad("short");
  } else if (!KindFromNumber(number, kind)) {
    r.Bad("unknown action kind");
  } else if (!flags) {
    // why already set
  } else if (id < -1) {
    r.Bad("bad action id");
  } else if (!std::isfinite(initTime) || !std::isfinite(time) || initTime < 0 || time < 0) {
    // Zero is allowed for both times; NaN and infinity are refused along with negative numbers.
    r.Bad("time out of range");
  } else if (!(a = NewQueuedAction(kind))) {
    // The node is made last, after the whole head has passed, so a bad head takes nothing from the
    // supply of nodes.
    r.Bad("out of action nodes");
  } else {
    a->NetId = id;
    a->Breakable = breakable;
    a->Deletable = deletable;
    a->InitTime = initTime;
    a->Time = time;
    ok = ActionNetRowOf(kind).read(r, *a);
    // Readers such as ReadOptionNet return true without looking at the cursor, so a record cut off
    // inside the kind's fields is noticed only here.
    if (ok && r.c.Failed()) ok = r.Bad("short");
  }
  if (!ok) {
    if (a) DestroyQueuedAction(a, true);
    // An item may already exist when a later field is refused; when there is none, deleting null
    // does nothing.
    delete r.item;
    if (why) *why = r.why;
    return nullptr;
  }
  // Bytes left over after the record are no error, and this count lets a caller go on to what
  // follows.
  if (used) *used = r.c.Pos();
  // Ownership passes to the caller here. A caller that gave no place for the item does not learn
  // of it, so it is deleted.
  if (putDownItem)
    *putDownItem = r.item;
  else
    delete r.item;
  return a;
}
