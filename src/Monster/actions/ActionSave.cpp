// The action queue in saved games: one record per node, keys in a fixed
// order. References are written as ids (actors by GUMID, objects by their
// id), never as addresses; the reader resolves nothing into a pointer, skips
// a record it cannot read (logged) and stops at the end of the data.
#include <cmath>
#include <string>

#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/ActionSave.h"
#include "Monster/actors/ZMonster.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "items/Item.h"
#include "objects/WorldObject.h"

namespace {

// Writes an actor word as a side and an id. The id goes out even when no actor can be found for
// it, and only the side then falls back to -1. ReadActorRef parses the side to keep its place in
// the text but drops it, so the id alone carries the reference.
void WriteActorRef(TextWriter& w, const ActionWord& word) {
  const ZMonster* a = word.AsActor();
  w.WriteKey("Side");
  w.WriteInt(a ? a->SideIndex : -1);
  w.WriteKey("MonsterID", false);
  w.WriteInt(word.ActorId());
}

// Writes any word as one integer: an actor's id, an object's id (-1 when the object is gone) or
// the plain value. The tag itself is not saved, so an actor word with id 7 comes back from the
// default reader as the plain number 7. Kinds that need an actor word again have their own case in
// both switches.
void WriteWord(TextWriter& w, const ActionWord& word) {
  if (word.tag() == ActionWord::Tag::kActor) {
    w.WriteInt(word.ActorId());
  } else if (word.tag() == ActionWord::Tag::kObject) {
    const auto* o = static_cast<const WorldObject*>(word.AsObject());
    w.WriteInt(o ? o->m_Id : -1);
  } else {
    w.WriteInt(word.Int());
  }
}

// Reads the key and what follows; false when the key is not next.
bool Key(TextReader& r, const char* key) { return r.IsKeyword(key, true); }

// Fills `out` even when the numbers failed to parse; callers must go by the result, and
// ReadQueuedAction throws the whole node away on false.
bool ReadActorRef(TextReader& r, ActionWord& out) {
  if (!Key(r, "Side")) return false;
  r.ReadInt();
  if (!Key(r, "MonsterID")) return false;
  const int id = r.ReadInt();
  out = ActionWord::ActorId(id);
  return !r.Failed();
}

}  // namespace

// Must stay in step with ReadQueuedAction token for token: the reader expects each mandatory key
// at its exact place and gives the record up when one is missing. A payload that is absent is
// still written, either as a 0 flag or as default values, so that the layout for a kind does not
// shift.
void WriteQueuedAction(TextWriter& w, const QueuedAction& a) {
  w.WriteKey("WType");
  w.WriteInt(KindNumber(a.WType));
  if (a.WType == ActionKind::akQuestEvent) {
    // The event's name goes with it, or the event is lost on loading.
    w.WriteKey("Event", false);
    // A missing name is written as an empty quoted string, since the reader expects a quoted token
    // after the key.
    w.WriteQuoted(a.Options.AsText() ? a.Options.AsText() : "");
  }
  w.WriteKey("Time", false);
  w.WriteFloat(a.Time);
  w.WriteKey("Origin", false);
  w.WriteVector(a.Origin);
  w.WriteKey("Destination", false);
  w.WriteVector(a.Destination);
  w.WriteKey("Options", false);
  switch (a.WType) {
    case ActionKind::akPose: {
      const auto* p = a.Options.AsRecord<PoseChange>();
      // The 1 or 0 tells the reader whether the fields follow. After 0 it makes no payload and
      // leaves Options as the new node had it.
      w.WriteInt(p ? 1 : 0);
      if (p) {
        w.WriteKey("Pose", false);
        w.WriteInt(p->Pose);
        w.WriteKey("WalkType", false);
        w.WriteInt(p->WalkType);
      }
      break;
    }
    case ActionKind::akAim: {
      const auto* o = a.Options.AsRecord<AimOrder>();
      w.WriteInt(o ? 1 : 0);
      if (o) {
        w.WriteKey("Absolute", false);
        w.WriteByte(o->Absolute);
        w.WriteKey("AimKind", false);
        w.WriteInt(int(o->AimKind));
        w.WriteKey("Target", false);
        w.WriteInt(o->Target.ActorId());
        w.WriteKey("Point", false);
        w.WriteVector(o->Point);
        w.WriteKey("Extra", false);
        w.WriteVector(o->Extra);
        // The key alone is the value: present means 1, absent means 0. No number may follow it, as
        // the reader takes none.
        if (o->Repeat) w.WriteKey("Repeat", false);
      }
      break;
    }
    case ActionKind::akShot:
    case ActionKind::akPush:
    case ActionKind::akFirstAid:
    case ActionKind::akTalk:
      WriteActorRef(w, a.Options);
      break;
    case ActionKind::akThrow: {
      const auto* v = a.Options.AsRecord<ThrowVector>();
      // There is no presence flag here, so a throw without its record is written as a default
      // vector and comes back with a payload holding that vector.
      w.WriteVector(v ? v->Velocity : Vec3());
      break;
    }
    case ActionKind::akLaunch: {
      const auto* l = a.Options.AsRecord<LaunchOrder>();
      w.WriteKey("Angle", false);
      w.WriteFloat(l ? l->Angle : 0);
      w.WriteKey("Ricochet", false);
      w.WriteByte(l ? l->Ricochet : 0);
      break;
    }
    case ActionKind::akPickUp:
      w.WriteKey("GroundObjectID", false);
      WriteWord(w, a.Options);
      break;
    case ActionKind::akPutDown: {
      const auto* p = a.Options.AsRecord<PutDownOrder>();
      w.WriteKey("Item", false);
      // Only whether there was an item is kept, not its id. The reader takes the id from whatever
      // the owner holds at loading time.
      w.WriteInt(p && p->ItemId > 0 ? 1 : 0);
      w.WriteKey("Point", false);
      w.WriteVector(p ? p->Point : Vec3());
      w.WriteKey("ArmedId", false);
      w.WriteInt(p ? p->ArmedId : -1);
      w.WriteKey("PlaceholderId", false);
      w.WriteInt(p ? p->PlaceholderId : -1);
      w.WriteKey("Stamp", false);
      w.WriteInt(p ? p->Stamp : 0);
      break;
    }
    case ActionKind::akHandToHand: {
      const auto* h = a.Options.AsRecord<HandToHandRecord>();
      // Five bare numbers without keys, told apart only by position: strike, row, body part,
      // opponent, first step. The default body part 5 is the top of the 0 to 5 range that the
      // reader accepts, so a record without its payload still loads.
      w.WriteInt(h ? h->Strike : -1);
      w.WriteInt(h ? h->Row : -1);
      w.WriteInt(h ? h->BodyPart : 5);
      w.WriteInt(h ? h->Opponent.ActorId() : -1);
      w.WriteInt(h ? h->FirstStep : 0);
      break;
    }
    case ActionKind::akThrowToActor:
      w.WriteKey("MonsterGUMID", false);
      w.WriteInt(a.Options.ActorId());
      break;
    case ActionKind::akGraphCommand:
      // The graph node by AUID, looked up when the command is carried out.
      w.WriteKey("ActionAUID", false);
      w.WriteInt(a.Options.Int());
      break;
    case ActionKind::akPocketTransfer: {
      const auto* t = a.Options.AsRecord<PocketTransfer>();
      w.WriteInt(t ? 1 : 0);
      if (t) {
        w.WriteInt(t->X);
        w.WriteInt(t->Y);
        w.WriteByte(t->Take);
        w.WriteInt(t->PocketId);
      }
      break;
    }
    default:
      // Quest events have no case above and land here too, so one integer follows their name; the
      // reader's own case for them consumes it.
      WriteWord(w, a.Options);
      break;
  }
  // Left out when zero, which is why the reader treats this key as optional. A put-down order with
  // a nonzero word writes the bare key with no value, and the reader likewise takes nothing after
  // it.
  if (!a.Options1.IsZero()) {
    w.WriteKey("Options1", false);
    if (a.WType == ActionKind::akStepTurn) {
      if (const auto* t = a.Options1.AsRecord<TurnAngles>()) {
        w.WriteVector(t->OriginAngle);
        w.WriteVector(t->DestinationAngle);
      } else {
        // Stands in for the two vectors when the word holds no angles record, so the reader knows
        // not to look for them.
        w.WriteKey("NULL", false);
      }
    } else if (a.WType == ActionKind::akWait) {
      WriteActorRef(w, a.Options1);
    } else if (a.WType == ActionKind::akDeferred) {
      const auto* c = a.Options1.AsRecord<ContextActionOrder>();
      w.WriteInt(c ? 1 : 0);
      if (c) {
        w.WriteInt(c->Action);
        w.WriteInt(c->PocketType);
        w.WriteInt(c->CellX);
        w.WriteInt(c->CellY);
      }
    } else if (a.WType != ActionKind::akPutDown) {
      WriteWord(w, a.Options1);
    }
  }
  w.WriteKey("InitTime", false);
  w.WriteFloat(a.InitTime);
  w.WriteKey("Breakable", false);
  w.WriteByte(a.Breakable);
  w.WriteKey("Deletable", false);
  w.WriteByte(a.Deletable);
}

// Builds the node step by step and hands it to the caller, who owns it. Each payload is attached
// to the node as soon as it is allocated, before its fields are read, so that a failure halfway
// leaves nothing allocated outside the node.
QueuedAction* ReadQueuedAction(TextReader& r, ZMonster* owner) {
  if (!Key(r, "WType")) return nullptr;
  ActionKind kind = ActionKind::akStep;
  // An unknown kind number ends here before anything is allocated. "WType" is already consumed by
  // then, so ReadActionQueue can search on for the next record.
  if (!KindFromNumber(r.ReadInt(), kind) || r.Failed()) return nullptr;
  QueuedAction* a = NewQueuedAction(kind);
  if (!a) return nullptr;
  // The single way out once the node exists: destroys it with whatever was attached so far and
  // yields null.
  auto fail = [&a] {
    DestroyQueuedAction(a, true);
    return nullptr;
  };
  if (kind == ActionKind::akQuestEvent) {
    if (!Key(r, "Event")) return fail();
    const std::string text = r.ReadQuoted();
    // The word needs its own heap copy, because the string read here ends with this block.
    a->Options = ActionWord::HeapText(DupString(text.c_str()));
  }
  if (!Key(r, "Time")) return fail();
  a->Time = r.ReadFloat();
  if (!Key(r, "Origin")) return fail();
  r.ReadVector(&a->Origin);
  if (!Key(r, "Destination")) return fail();
  r.ReadVector(&a->Destination);
  if (!Key(r, "Options")) return fail();
  switch (kind) {
    case ActionKind::akPose:
      if (r.ReadInt() != 0) {
        auto* p = NewPayload<PoseChange>();
        if (!p) return fail();
        a->Options = OwnedWord(p);
        if (!Key(r, "Pose")) return fail();
        p->Pose = r.ReadInt();
        if (!Key(r, "WalkType")) return fail();
        p->WalkType = r.ReadInt();
        // Poses outside 0 to 2 and walk types outside 0 to 7 are refused while loading, so they
        // never reach code that uses them as table indexes.
        if (p->Pose < 0 || p->Pose > 2 || p->WalkType < 0 || p->WalkType > 7) return fail();
      }
      break;
    case ActionKind::akAim:
      if (r.ReadInt() != 0) {
        auto* o = NewPayload<AimOrder>();
        if (!o) return fail();
        a->Options = OwnedWord(o);
        if (!Key(r, "Absolute")) return fail();
        o->Absolute = r.ReadInt() != 0;
        if (!Key(r, "AimKind")) return fail();
        const int aimKind = r.ReadInt();
        // Refuses numbers that name no aim kind, and also Lowered, which is a valid kind but not
        // accepted in an aim order.
        if (!WeaponAimFromNumber(aimKind, &o->AimKind) || o->AimKind == WeaponAim::Lowered) return fail();
        if (!Key(r, "Target")) return fail();
        o->Target = ActionWord::ActorId(r.ReadInt());
        if (!Key(r, "Point")) return fail();
        r.ReadVector(&o->Point);
        if (!Key(r, "Extra")) return fail();
        r.ReadVector(&o->Extra);
        // Optional: when the next token is something else, Key leaves it in place for the reads
        // that follow.
        o->Repeat = Key(r, "Repeat") ? 1 : 0;
        if (!Finite(o->Point) || !Finite(o->Extra)) return fail();
      }
      break;
    case ActionKind::akShot:
    case ActionKind::akPush:
    case ActionKind::akFirstAid:
    case ActionKind::akTalk:
      if (!ReadActorRef(r, a->Options)) return fail();
      break;
    case ActionKind::akThrow: {
      auto* v = NewPayload<ThrowVector>();
      if (!v) return fail();
      a->Options = OwnedWord(v);
      r.ReadVector(&v->Velocity);
      if (!Finite(v->Velocity)) return fail();
      break;
    }
    case ActionKind::akLaunch: {
      auto* l = NewPayload<LaunchOrder>();
      if (!l) return fail();
      a->Options = OwnedWord(l);
      if (!Key(r, "Angle")) return fail();
      l->Angle = r.ReadFloat();
      if (!Key(r, "Ricochet")) return fail();
      l->Ricochet = r.ReadInt() != 0;
      if (!std::isfinite(l->Angle)) return fail();
      break;
    }
    case ActionKind::akPickUp:
      if (!Key(r, "GroundObjectID")) return fail();
      a->Options = r.ReadInt();
      break;
    case ActionKind::akPutDown: {
      auto* p = NewPayload<PutDownOrder>();
      if (!p) return fail();
      a->Options = OwnedWord(p);
      // The order points back to the node that holds it; the address is new on each load and is
      // therefore set here rather than saved.
      p->Owner = a;
      if (!Key(r, "Item")) return fail();
      // The item is the one in hands: it is saved with the pockets.
      const bool hadItem = r.ReadInt() != 0;
      // Looks at the owner's hands as they are now, so the actor's items must be restored before
      // the queue is read. Without an owner, or with empty hands, the order gets item id -1.
      const Item* held = hadItem && owner ? owner->BodyInfo.GetItemInHands() : nullptr;
      p->ItemId = held ? held->m_Id : -1;
      if (!Key(r, "Point")) return fail();
      r.ReadVector(&p->Point);
      if (!Key(r, "ArmedId")) return fail();
      p->ArmedId = r.ReadInt();
      if (!Key(r, "PlaceholderId")) return fail();
      p->PlaceholderId = r.ReadInt();
      if (!Key(r, "Stamp")) return fail();
      p->Stamp = r.ReadInt();
      if (!Finite(p->Point)) return fail();
      break;
    }
    case ActionKind::akHandToHand: {
      auto* h = NewPayload<HandToHandRecord>();
      if (!h) return fail();
      a->Options = OwnedWord(h);
      h->Strike = r.ReadInt();
      h->Row = r.ReadInt();
      h->BodyPart = r.ReadInt();
      h->Opponent = ActionWord::ActorId(r.ReadInt());
      h->FirstStep = r.ReadInt() != 0;
      if (h->BodyPart < 0 || h->BodyPart > 5) return fail();
      break;
    }
    case ActionKind::akThrowToActor:
      if (!Key(r, "MonsterGUMID")) return fail();
      a->Options = ActionWord::ActorId(r.ReadInt());
      break;
    case ActionKind::akGraphCommand:
      if (!Key(r, "ActionAUID")) return fail();
      a->Options = r.ReadInt();
      break;
    case ActionKind::akPocketTransfer:
      if (r.ReadInt() != 0) {
        auto* t = NewPayload<PocketTransfer>();
        if (!t) return fail();
        a->Options = OwnedWord(t);
        t->X = r.ReadInt();
        t->Y = r.ReadInt();
        t->Take = r.ReadInt() != 0;
        t->PocketId = r.ReadInt();
      }
      break;
    case ActionKind::akQuestEvent:
      // Takes the integer the writer's default branch put after "Options" and drops it; the name
      // already in Options must not be overwritten.
      r.ReadInt();
      break;
    default:
      // Plain values; an object is kept by its id.
      a->Options = r.ReadInt();
      break;
  }
  if (Key(r, "Options1")) {
    if (kind == ActionKind::akStepTurn) {
      if (!Key(r, "NULL")) {
        auto* t = NewPayload<TurnAngles>();
        if (!t) return fail();
        a->Options1 = OwnedWord(t);
        r.ReadVector(&t->OriginAngle);
        r.ReadVector(&t->DestinationAngle);
        if (!Finite(t->OriginAngle) || !Finite(t->DestinationAngle)) return fail();
      }
    } else if (kind == ActionKind::akWait) {
      if (!ReadActorRef(r, a->Options1)) return fail();
    } else if (kind == ActionKind::akDeferred) {
      if (r.ReadInt() != 0) {
        auto* c = NewPayload<ContextActionOrder>();
        if (!c) return fail();
        a->Options1 = OwnedWord(c);
        c->Action = r.ReadInt();
        c->PocketType = r.ReadInt();
        c->CellX = r.ReadInt();
        c->CellY = r.ReadInt();
      }
    } else if (kind != ActionKind::akPutDown) {
      a->Options1 = r.ReadInt();
    }
  }
  if (!Key(r, "InitTime")) return fail();
  a->InitTime = r.ReadFloat();
  if (!Key(r, "Breakable")) return fail();
  a->Breakable = r.ReadInt() != 0;
  if (!Key(r, "Deletable")) return fail();
  a->Deletable = r.ReadInt() != 0;
  // Last check for the whole record. Numbers that failed to parse in the cases above are mostly
  // not tested on the spot but show up here, and infinite or NaN times and positions are turned
  // away before the node can enter a queue.
  if (r.Failed() || !std::isfinite(a->Time) || !std::isfinite(a->InitTime) || !Finite(a->Origin) ||
      !Finite(a->Destination))
    return fail();
  return a;
}

void WriteActionQueue(TextWriter& w, const ZMonster& actor, ActionQueueWriteBetween between) {
  w.WriteKey("Actions");
  w.WriteKey("ActionsCount");
  w.WriteInt(CountActions(actor.m_Queue.Actions));
  // Nodes go out from the head on, so the file order is the order of execution that the reader
  // rebuilds.
  for (const QueuedAction* a = actor.m_Queue.Actions; a; a = a->next) WriteQueuedAction(w, *a);
  if (between) between(w, actor);
  w.WriteKey("LastPerformedAction");
  w.WriteInt(KindNumber(actor.m_Queue.LastPerformedAction));
}

bool ReadActionQueue(TextReader& r, ZMonster& actor, ActionQueueReadBetween between) {
  // The records end at the actor record's block between them and the last kind.
  auto blockEnds = [&r] { return r.IsKeyword("LastPerformedAction", false) || r.IsKeyword("EmergencyPlan", false); };
  // The old queue is freed before anything is checked, so a false result leaves the actor with an
  // empty queue, not with its former one.
  FreeActionList(&actor.m_Queue.Actions);
  if (!Key(r, "Actions")) return false;
  if (!Key(r, "ActionsCount")) return false;
  int count = r.ReadInt();
  if (r.Failed() || count < 0) return false;
  // With 5000 saved actions the first 4096 are read; the other 904 are passed over by the skipping
  // loop after the records.
  if (count > kMaxSavedActions) {
    LogMessage(4, "Actor %d: %d saved actions; the first %d are read", actor.GUMID, count, kMaxSavedActions);
    count = kMaxSavedActions;
  }
  // Points at the link to fill next, so the first node and later ones are appended the same way
  // and a dropped record leaves no gap.
  QueuedAction** tail = &actor.m_Queue.Actions;
  // A record that cannot be read still uses up one count. Of three records with a bad second one,
  // i = 1 is spent on the bad one, the third is read at i = 2 and is linked straight behind the
  // first.
  for (int i = 0; i < count && !r.AtEnd(); ++i) {
    if (!r.IsKeyword("WType", false)) {
      // Skip to the next record.
      while (!r.AtEnd() && !r.IsKeyword("WType", false) && !blockEnds()) r.SkipToken();
      // The search ran into the closing block or the end of the data: there are fewer records than
      // the count claimed, and what was read so far stands.
      if (!r.IsKeyword("WType", false)) break;
    }
    // The failure flag must be clear here, because ReadQueuedAction judges its record by it and
    // would otherwise reject a good one for an earlier error.
    r.ClearFailed();
    const auto before = r.Consumed();
    QueuedAction* a = ReadQueuedAction(r, &actor);
    if (!a) {
      LogMessage(4, "Actor %d: saved action %d could not be read; left out", actor.GUMID, i);
      r.ClearFailed();
      // Guarantees progress: a failed read that consumed nothing still moves on by one token.
      if (r.Consumed() == before) r.SkipToken();
      continue;
    }
    *tail = a;
    tail = &a->next;
  }
  while (!r.AtEnd() && !blockEnds()) r.SkipToken();
  if (r.IsKeyword("EmergencyPlan", false)) {
    // The callback may stop anywhere in its block, or be absent altogether; the flag is cleared
    // and the rest skipped up to "LastPerformedAction" either way.
    if (between) between(r, actor);
    r.ClearFailed();
    while (!r.AtEnd() && !r.IsKeyword("LastPerformedAction", false)) r.SkipToken();
  }
  if (Key(r, "LastPerformedAction")) {
    ActionKind last = ActionKind::akHold;
    // A number that cannot be read or names no kind leaves the actor's present value as it is.
    if (KindFromNumber(r.ReadInt(), last) && !r.Failed()) actor.m_Queue.LastPerformedAction = last;
  }
  // Errors inside the block have been dealt with, so the flag is cleared for the caller's further
  // reading; true does not mean that every record was kept.
  r.ClearFailed();
  return true;
}
