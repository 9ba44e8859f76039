// Items between an actor and the world: throwing and dropping, scripted
// gifts, throwing knives that stick in the body, the nearest live explosive
// and suspected traps.
#include "Monster/actors/ActorItems.h"

#include <algorithm>
#include <cmath>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/Hits.h"
#include "Monster/actions/ItemUseHooks.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorNetwork.h"
#include "Monster/actors/BodyModels.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "core/ByteCursor.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "core/SafeList.h"
#include "core/Utility.h"
#include "game/GameModes.h"
#include "game/RecorderState.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "objects/GroundItem.h"
#include "objects/ObjectLists.h"
#include "objects/ObjectState.h"

namespace {

// A quarter of pi, 45 degrees: knives meeting the body at less than this between axis and flight
// stick in it.
constexpr float kQuarterTurn = kPi / 4;
// Half of pi, 90 degrees: from this angle up a knife hits without sticking. It also scales the
// random spread of a throw's heading.
constexpr float kHalfRightAngle = kPi / 2;
// Float rounding of an angle computed from two directions.
constexpr float kAngleSlack = 1e-5f;
// A throw faster than this is no throw (peers cannot launch objects across the level).
constexpr float kMaxKnifeSpeed = 1000.0f;
constexpr float kRemovedKnifeBleed = 20.0f;
constexpr float kThrowSyncSeconds = 3.0f;

// Gives the log an empty string when the actor or its name is null, since a null passed to %s is
// undefined.
const char* NameOf(const ZMonster* a) { return a && a->Name ? a->Name : ""; }

SafeList* GroundList() { return LevelLists().ground; }

}  // namespace

// Only the rotation part of m_World is used. Its translation row is overwritten with m_Position,
// so the result can be multiplied with bone or hand matrices as one transform.
Matrix4 PlacedMatrix(const WorldObject& object) {
  Matrix4 m = object.m_World;
  m.m[3][0] = object.m_Position.x;
  m.m[3][1] = object.m_Position.y;
  m.m[3][2] = object.m_Position.z;
  m.m[3][3] = 1;
  return m;
}

// The inverse of PlacedMatrix: the rotation goes into m_World with an empty translation row, and
// the position is reached by a move. With the object at x 4 and the placed matrix at x 10, the
// move is 6.
void PlaceByMatrix(WorldObject& object, const Matrix4& placed) {
  Matrix4 rotation = placed;
  rotation.m[3][0] = rotation.m[3][1] = rotation.m[3][2] = 0;
  rotation.m[3][3] = 1;
  object.m_World = rotation;
  object.UpdateTransform(false);
  const Vec3 d = Vec3{placed.m[3][0], placed.m[3][1], placed.m[3][2]} - object.m_Position;
  object.Translate(d, d, d);
}

// ---- records ----

void LaunchRecord::Write(std::vector<std::uint8_t>& out) const {
  // The field order is the wire format and must stay the same as in Read: four vectors of 12
  // bytes, a 4-byte rate and a flag byte make the 53 of kWireSize.
  ByteSink s(out);
  s.V3(start);
  s.V3(angles);
  s.V3(velocity);
  s.V3(spinAxis);
  s.F32(spinRate);
  s.U8(flag);
}

bool LaunchRecord::Read(const std::uint8_t* data, std::size_t size) {
  ByteCursor c(data, size);
  // Everything is read into a local record and copied over at the end, so a refused message leaves
  // this record as it was.
  LaunchRecord r;
  r.start = c.V3();
  r.angles = c.V3();
  r.velocity = c.V3();
  r.spinAxis = c.V3();
  r.spinRate = c.F32();
  r.flag = c.U8();
  if (!data || c.Failed()) {
    LogMessage(4, "Launch record: %zu bytes, too short", size);
    return false;
  }
  if (r.flag != 1) {
    LogMessage(4, "Launch record: flag %u refused", unsigned(r.flag));
    return false;
  }
  if (!IsHoldable(r.start) || !IsHoldable(r.angles) || !IsHoldable(r.velocity) || !IsHoldable(r.spinAxis) ||
      !IsHoldable(r.spinRate)) {
    LogMessage(4, "Launch record: a value no object can hold");
    return false;
  }
  *this = r;
  return true;
}

// The flag becomes the state's active field, so a record that passed Read always yields an active
// object.
ObjectState LaunchRecord::ToState() const {
  ObjectState s;
  s.position = start;
  s.angles = angles;
  s.active = flag;
  s.velocity = velocity;
  s.spinAxis = spinAxis;
  s.spinRate = spinRate;
  return s;
}

void KnifeHitRecord::Write(std::vector<std::uint8_t>& out) const {
  // Five fields in the order Read expects: four of 4 bytes and a 12-byte point, 28 bytes in all.
  ByteSink s(out);
  s.I32(seed);
  s.F32(angle);
  s.I32(knifeId);
  s.F32(speed);
  s.V3(point);
}

bool KnifeHitRecord::Read(const std::uint8_t* data, std::size_t size) {
  ByteCursor c(data, size);
  KnifeHitRecord r;
  r.seed = c.I32();
  r.angle = c.F32();
  r.knifeId = c.I32();
  r.speed = c.F32();
  r.point = c.V3();
  if (!data || c.Failed()) {
    LogMessage(4, "Knife hit: %zu bytes, too short", size);
    return false;
  }
  // The ranges are written as negated conditions so that a NaN, which fails each comparison, is
  // refused too.
  if (!(r.angle >= 0 && r.angle <= kPi) || !(r.speed >= 0 && r.speed <= kMaxKnifeSpeed) || !IsHoldable(r.point)) {
    LogMessage(4, "Knife hit: angle %g, speed %g or point out of range", double(r.angle), double(r.speed));
    return false;
  }
  *this = r;
  return true;
}

// The slack is taken off the limit, so an angle that rounding puts just under 45 degrees still
// counts as exactly 45 and does not stick.
bool KnifeHitRecord::Sticks() const { return angle < kQuarterTurn - kAngleSlack; }

// ---- throwing out ----

WorldObject* ActorCarried::ThrowItemOut(Item* item, const Matrix4* from, const LaunchRecord* given,
                                        const ItemPlace* place, bool newItem) {
  // Clients and playback create no throws of their own here; they get null. Otherwise the record
  // is filled in, the object launched through ThrowItemOutAt, and the throw announced if there is
  // a network game or recorder state 1.
  if (!item || IsNetworkClient() || IsPlayingBack()) return nullptr;
  ActorHooks& h = ActorNeighbours();
  LaunchRecord r;
  if (from) {
    r.start = {from->m[3][0], from->m[3][1], from->m[3][2]};
  } else {
    // Without a matrix to start from, the item leaves from the middle of the actor's bounds and
    // its angles keep their defaults.
    Vec3 bmin, bmax;
    m_Actor.GetBounds(bmin, bmax);
    r.start = (bmin + bmax) * 0.5f;
  }
  // The spread is not symmetric: a draw of 0 turns the throw by -36 degrees from the heading, 0.4
  // leaves it straight, and a draw near 1 turns it by almost 54.
  const Vec3 direction = HeadingDirection(m_Actor.m_Angles.y + (RandomFloat() - 0.4f) * kHalfRightAngle);
  // Of a given record only the velocity is taken; start, angles and spin are worked out here in
  // any case. Without one the direction is scaled by 4.2 for a draw of 0, up to 5.4 for a draw of
  // 1.
  r.velocity = given ? given->velocity : direction * (3.0f * (1.4f + 0.4f * RandomFloat()));
  // A horizontal axis at right angles to the flight, so the item tumbles along its path: a
  // velocity of (2, 0, 0) gives the axis (0, 0, 1).
  r.spinAxis = Vec3Normalize({-r.velocity.z, 0.0f, r.velocity.x});
  r.spinRate = 5.0f + (RandomFloat() - 0.5f) * 0.5f;
  if (from) MatrixToEuler(*from, r.angles);
  r.flag = 1;

  int id;
  // An armed item may still have its ground object, which is thrown again under its old id. Other
  // items need a new id, because a new object is made for them.
  WorldObject* carrier = IsItemArmed(item, true) ? ItemGroundObject(item) : nullptr;
  id = carrier ? carrier->m_Id : NextGroundObjectId();
  WorldObject* object = ThrowItemOutAt(item, id, r);
  if (object && (IsMultiplayerGame() || RecorderStateNow() == 1)) {
    object->SetNetId(id);
    object->SetSyncInterval(kThrowSyncSeconds);
    h.SendThrow(&m_Actor, object, place, newItem);
  }
  return object;
}

// Puts the item into the world at the record's start and sets it flying. The id is passed in, so
// the caller can give the object the same net id that other machines use.
WorldObject* ActorCarried::ThrowItemOutAt(Item* item, int objectId, const LaunchRecord& r) {
  if (!item) return nullptr;
  // The actor that carried the explosive lets go of it.
  if (item->Grenade) item->Grenade->OwnerGUMID = -1;
  WorldObject* object = nullptr;
  // An armed item's existing object is moved to the start point instead of making a second object
  // for the same item.
  if (IsItemArmed(item, true) && (object = ItemGroundObject(item)) != nullptr) {
    const Vec3 delta = r.start - object->m_Position;
    object->Translate(delta, delta, delta);
    object->SetVisible(true);
  } else {
    object = DropItemAt(&m_Actor, item, r.start, m_Actor.IsOnLocalSide());
  }
  if (!object) return nullptr;
  if (IsMultiplayerGame() || RecorderStateNow() != 0) object->SetNetId(objectId);
  // It counts as taken from the ground: its owner threw it.
  if (GroundItem* g = AsGroundItem(object)) g->TakeFromGround = 1;
  // Keeps the thrown object from colliding with its thrower. ApplyKnifeHit later reads the same
  // field to tell TakeImpact whose knife it was.
  object->UncollidableActor = &m_Actor;
  // A throw by another side is shown only when someone on the local side has spotted the thrower.
  object->SetVisible(m_Actor.IsOnLocalSide() || m_Actor.m_Perception.GetLocalSideSpotter() != nullptr);
  object->InitPhysics(item->GetWeight() * 0.001f, true);
  object->Launch(r.ToState());
  object->StartFalling();
  if (m_Actor.m_Queue.IsPlanningOrders()) SettleObject(object);
  return object;
}

WorldObject* ActorCarried::DropItemFromHands(const LaunchRecord* record) {
  // A client only asks (DropHandsItem): taking the item out here would lose it.
  if (IsPlayingBack() || IsNetworkClient()) return nullptr;
  Item* item = m_Actor.BodyInfo.GetItemInHands();
  if (!item) return nullptr;
  Matrix4 hand;
  // The hand's matrix has to be fetched before ClearHandsModel below, while the model in the hands
  // is still there.
  bool haveHand = m_Actor.InHandsModel && HandModelMatrix(m_Actor.InHandsModel, &hand);
  if (haveHand) {
    const float scale = m_Actor.m_Model ? ModelScale(m_Actor.m_Model) : 1.0f;
    // The model's scale is divided out of the rotation and the offset, because PlacedMatrix of the
    // actor does not put it back. A zero or non-finite scale is skipped to keep bad numbers out of
    // the matrix.
    if (std::isfinite(scale) && scale > 0)
      for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 3; ++col) hand.m[row][col] /= scale;
    hand = hand * PlacedMatrix(m_Actor);
  }
  m_Actor.BodyInfo.ClearHandsModel();
  m_Actor.BodyInfo.RemoveItem(item);
  return ThrowItemOut(item, haveHand ? &hand : nullptr, record);
}

// On a client the item leaves the hands at once and only a request goes out; the throw itself
// comes from the server. Elsewhere the item is dropped directly with a random throw.
void ActorCarried::DropHandsItem() {
  if (IsNetworkClient()) {
    Item* item = m_Actor.BodyInfo.GetItemInHands();
    if (!item) return;
    m_Actor.BodyInfo.ClearHandsModel();
    m_Actor.BodyInfo.RemoveItem(item);
    ActorNeighbours().SendDropFromHands(&m_Actor, item);
    return;
  }
  DropItemFromHands(nullptr);
}

// Makes an item from its definition and puts it in the actor's hands. Null means that the name was
// null, empty or unknown, or that the hands could not take the item.
Item* ActorCarried::GiveNewItem(const char* itemName) {
  ActorHooks& h = ActorNeighbours();
  ItemDef* def = itemName && *itemName ? FindItemDef(itemName) : nullptr;
  std::unique_ptr<Item> made = def ? MakeItem(def) : nullptr;
  if (!made) {
    LogMessage(4, "Actor \"%s\": no item definition \"%s\" to give", NameOf(&m_Actor), itemName ? itemName : "");
    return nullptr;
  }
  // The unique_ptr still owns the item during this call, so a refusal destroys it on return.
  // Ownership is released only after the hands have accepted it.
  if (!m_Actor.BodyInfo.TakeInHands(made.get(), true, 0, true)) {
    // No pockets to hold it: the gift has nowhere to go.
    LogMessage(4, "Actor \"%s\": \"%s\" cannot be held and is destroyed", NameOf(&m_Actor), itemName);
    return nullptr;
  }
  Item* item = made.release();  // the hands' pocket chain holds it
  m_Actor.m_Queue.ItemUse = item;
  // The peers hear of the gift; in a game of one nobody needs telling, and
  // the message would let the gift go again at the actor's feet.
  if (IsMultiplayerGame() || RecorderStateNow() != 0) h.SendGiveItem(&m_Actor, item, -1);
  return item;
}

// The ground object of an item carried in the actor's pockets.
WorldObject* ActorCarried::FindItemObjectById(int id) {
  // The callback takes no captures, so the id and the result travel through the data pointer. The
  // walk has no early stop; the check on found makes the first match win.
  struct Search {
    int id;
    WorldObject* found;
  } search{id, nullptr};
  ActorNeighbours().ForEachSetItem(
      m_Actor.Inventory,
      [](Item* item, void* data) {
        auto* s = static_cast<Search*>(data);
        if (s->found) return;
        WorldObject* o = ItemGroundObject(item);
        if (o && o->m_Id == s->id) s->found = o;
      },
      &search);
  return search.found;
}

// Moves a ground item into the actor's hands, or returns false with the item still on the ground.
// An armed item keeps its ground object, merely hidden, so that a later throw can reuse it; for
// any other item the object is removed.
bool ActorCarried::TakeGroundItem(GroundItem& ground) {
  Item* item = ground.GetItem();
  if (!item) return false;
  const bool armed = IsItemArmed(item, true);
  if (armed) {
    if (item->Grenade) item->Grenade->OwnerGUMID = m_Actor.GUMID;
    ground.Hide();
  }
  if (!m_Actor.BodyInfo.TakeInHands(item, true, 0, false)) {
    // An armed one is shown again, held by nobody.
    if (armed) {
      if (item->Grenade) item->Grenade->OwnerGUMID = -1;
      ground.Show();
    }
    return false;
  }
  if (!armed) {
    // The item is taken out of the ground object before that object is removed, since the actor
    // now holds it.
    ground.TakeItem();
    RemoveGroundItem(&ground);
  }
  return true;
}

bool LiftTakenItemOntoCursor(ZMonster& actor, Item* item) {
  if (!item || !actor.Inventory || !actor.IsOnLocalSide() || IsBotSide(actor.SideIndex) || IsPlayingBack())
    return false;
  // Only from the hands, whose changes every machine hears: one the take put
  // in another pocket (or merged into a stack there) stays where it went.
  if (actor.BodyInfo.GetItemInHands() != item || !actor.BodyInfo.RemoveItem(item)) return false;
  // The former owner is cleared before the item goes to the cursor, as it is no longer in the
  // actor's pockets.
  item->SetStuffOwner(nullptr);
  GetItemUseHooks().TakeItemOnCursor(&actor, item);
  return true;
}

// ---- knives ----

bool ActorCarried::TryStickKnife(WorldObject* knife, const Vec3& velocity, KnifeHitRecord& record) {
  // Tests a flying knife against this actor. True means only that it hit without sticking, with
  // the record filled in for the caller; a knife that sticks is handled here completely and gives
  // false, as does a miss.
  if (!knife || IsNetworkClient() || IsPlayingBack()) return false;
  ActorHooks& h = ActorNeighbours();
  Matrix4 centre;
  if (!knife->m_Model || !ModelPointMatrix(knife->m_Model, "CENTER", &centre)) return false;
  Vec3 from, direction;
  const Vec3 local{centre.m[3][0], centre.m[3][1], centre.m[3][2]};
  // The knife's pointing axis is the negated first column of its CENTER matrix. It is turned into
  // world space as a direction, the centre as a point, and the ray to the body runs from there.
  const Vec3 axis{-centre.m[0][0], -centre.m[1][0], -centre.m[2][0]};
  const Matrix4 placed = PlacedMatrix(*knife);
  Vec3TransformCoord(from, local, placed);
  Vec3TransformNormal(direction, axis, placed);
  direction = Vec3Normalize(direction);
  float distance = 0;
  if (!m_Actor.m_Model || !RayHitsModel(m_Actor.m_Model, from, direction, &distance)) return false;

  const float reach = (0.1f + 0.3f * RandomFloat()) * 0.17f;
  const float speed = Vec3Length(velocity);
  if (distance > reach) {
    // The knife is not yet in reach but its speed would carry it there, so it is slowed to a
    // fifth. With reach 0.04 and speed 0.5, a distance of 0.3 is under 0.52 and the speed falls to
    // 0.1.
    if (distance <= speed + reach * 0.5f) {
      knife->m_Velocity *= 0.2f;
      knife->m_SpinRate *= 0.2f;
    }
    return false;
  }
  const Vec3 flight = Vec3Normalize(velocity);
  // Rounding can push the product of two unit vectors slightly past 1, for which acos gives NaN.
  const float cosine = std::clamp(Dot(direction, flight), -1.0f, 1.0f);
  const float angle = speed > 0 ? std::acos(cosine) : 0.0f;
  // Between 45 and 90 degrees the knife has no effect: 0.5 radians sticks, 1.2 returns here, and
  // 2.0 goes on as a hit without sticking.
  if (angle > kQuarterTurn + kAngleSlack && angle < kHalfRightAngle - kAngleSlack) return false;

  record = KnifeHitRecord{};
  record.knifeId = knife->m_Id;
  record.angle = angle;
  // The seed travels in the record, so each machine that applies the hit repeats the same random
  // draws.
  record.seed = RandomNext();
  const bool sticks = record.Sticks();
  if (sticks) {
    record.speed = speed;
    record.point = from + direction * distance;
  }
  if ((IsNetworkServer()) || RecorderStateNow() == 1) h.SendKnifeHit(&m_Actor, &record);
  if (sticks) {
    ApplyKnifeHit(record);
    return false;
  }
  return true;
}

// Applies a sticking hit from the record alone, whether it was made here or received. The seeded
// scope must be open before TakeImpact, and the knife must still be in the ground list.
void ActorCarried::ApplyKnifeHit(const KnifeHitRecord& record) {
  SeededRandomScope seeded{std::uint32_t(record.seed)};
  SafeList* ground = GroundList();
  WorldObject* knife = ground ? FindObjectById(*ground, record.knifeId) : nullptr;
  if (!knife) {
    LogMessage(4, "Actor \"%s\": knife %d not on the ground", NameOf(&m_Actor), record.knifeId);
    return;
  }
  const GroundItem* g = AsGroundItem(knife);
  const Item* item = g ? g->GetItem() : nullptr;
  const float weight = item ? item->GetWeight() : 0.0f;
  // Weights up to 250 leave the speed unchanged and heavier ones raise it by a square root. The
  // two meet at 250, where the root is 1; a weight of 1000 doubles the speed.
  const float factor = weight > 250 ? std::sqrt(weight * 0.004f) : 1.0f;
  TakeImpact(m_Actor, knife->UncollidableActor, record.point, record.speed * factor);
  knife->Stop(false);
  StickKnife(knife, record.point);
}

void ActorCarried::StickKnife(WorldObject* knife, const Vec3& point) {
  if (!knife) return;
  // Once off the ground list the knife belongs to the actor's Knives, which must free it or hand
  // it back.
  if (SafeList* ground = GroundList()) ground->Remove(knife);
  if (!Knives) Knives = std::make_unique<PtrList>();
  auto* stuck = new StuckKnife;
  stuck->object = knife;
  stuck->relative = PlacedMatrix(*knife);
  const int bones = m_Actor.m_Model ? ModelBoneCount(m_Actor.m_Model) : 0;
  float best = 1000000.0f;
  Matrix4 bestMatrix;
  // Looks for the bone nearest to the entry point, starting at bone 1, so bone 0 is never chosen.
  // Bones without a matrix are passed over.
  for (int b = 1; b < bones; ++b) {
    Matrix4 m;
    if (!BoneWorldMatrix(m_Actor.m_Model, b, &m)) continue;
    const float d = Vec3Distance({m.m[3][0], m.m[3][1], m.m[3][2]}, point);
    if (d < best) {
      best = d;
      stuck->bone = b;
      bestMatrix = m;
    }
  }
  Matrix4 inverse;
  // Storing placed times inverse bone means that relative times bone gives the placed matrix
  // again, which is how UpdateKnives carries the knife along.
  if (stuck->bone >= 0 && MatrixInverse(inverse, nullptr, bestMatrix))
    stuck->relative = stuck->relative * inverse;
  else
    stuck->bone = -1;  // stays where it entered
  Knives->PushBack(stuck);
}

void ActorCarried::UpdateKnives() {
  if (!Knives || !m_Actor.m_Model) return;
  Knives->ForEach([&](void* value) {
    auto* stuck = static_cast<StuckKnife*>(value);
    Matrix4 bone;
    // A knife without a bone holds a world matrix in relative, so it must not be multiplied by a
    // bone.
    if (stuck->bone < 0 || !BoneWorldMatrix(m_Actor.m_Model, stuck->bone, &bone)) return;
    PlaceByMatrix(*stuck->object, stuck->relative * bone);
  });
}

int ActorCarried::KnifeCount() const { return Knives ? Knives->Count() : 0; }

// Takes one knife out of the body and returns its item, or null when it is not stuck here. The
// list is dropped with its last knife.
Item* ActorCarried::RemoveKnife(WorldObject* knife) {
  if (!Knives || !knife) return nullptr;
  StuckKnife* found = nullptr;
  Knives->ForEach([&](void* value) {
    if (static_cast<StuckKnife*>(value)->object == knife) found = static_cast<StuckKnife*>(value);
  });
  if (!found) return nullptr;
  Knives->Remove(found);
  delete found;
  if (Knives->Count() == 0) Knives.reset();
  // Wounds remember the knife by object id, so they are updated before the object is detached.
  for (Wound* w = m_Actor.BodyInfo.wounds; w; w = w->next)
    if (w->KnifeGOID == knife->m_Id) w->bleed = kRemovedKnifeBleed;
  return DetachGroundItem(knife);
}

void FreeStuckKnives(ZMonster* actor) {
  if (!actor || !actor->m_Carried.Knives) return;
  // The knives' objects left the ground list when they stuck: they go with the actor.
  actor->m_Carried.Knives->DeleteAll([](void* value) {
    auto* stuck = static_cast<StuckKnife*>(value);
    if (stuck->object) delete DetachGroundItem(stuck->object);
    delete stuck;
  });
  actor->m_Carried.Knives.reset();
}

// ---- explosives and traps ----

WorldObject* ActorCarried::FindNearestGroundItem() {
  SafeList* ground = GroundList();
  if (!ground) return nullptr;
  WorldObject* best = nullptr;
  float bestDistance = 1000000.0f;
  for (SafeListIter it(*ground); it.Next();) {
    GroundItem* o = AsGroundItem(it.As<WorldObject>());
    const Item* item = o ? o->GetItem() : nullptr;
    // Its explosive's fuse is burning.
    if (!o || o->m_Removed || !item || !item->Grenade || !item->Grenade->ExplosionTimer) continue;
    const float d = Vec3Distance(o->m_Position, m_Actor.m_Position);
    if (d < bestDistance) {
      bestDistance = d;
      best = o;
    }
  }
  if (!best) return nullptr;
  Vec3 at = best->m_Position;
  m_Actor.m_Queue.GoToAndUse(best, at, 2);
  // The follow-up is linked in directly behind the first pick-up, ahead of anything queued after
  // it, so the throw comes as soon as the item is held.
  for (QueuedAction* a = m_Actor.m_Queue.Actions; a; a = a->next) {
    if (a->WType != ActionKind::akPickUp) continue;
    if (QueuedAction* marker = NewQueuedAction(ActionKind::akGraphCommand)) {
      marker->Time = marker->InitTime = 0;
      marker->Options1 = 2;  // the picked object is thrown away
      marker->Breakable = 1;
      marker->next = a->next;
      a->next = marker;
    }
    break;
  }
  return best;
}

// With add set, the wire is registered as watched for the actor's side and then noticed. Without
// it nothing is registered, and a local actor only voices the suspicion.
void ActorCarried::SuspectTrap(WorldObject* tripWire, bool add) {
  if (!tripWire) return;
  if (add) {
    ActionHooks& act = GetActionHooks();
    act.TripWireAddWatched(tripWire, &m_Actor, m_Actor.SideIndex);
    act.TripWireNotice(tripWire, &m_Actor);
  } else if (m_Actor.IsOnLocalSide()) {
    ActorNeighbours().SayPhrase(&m_Actor, "PC suspects a trap or mine ");
  }
}
