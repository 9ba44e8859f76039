// What makes something leave an actor's hands: the grenade throw, the throw
// at an actor, the put-down toss and the launcher shot, and the dispatcher's
// handlers that run them half way through their motion. Every release ends
// in ThrowItemOutAt, which the network's throw message also uses.
#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/GrenadeLever.h"
#include "Monster/actions/HitSpread.h"
#include "Monster/actions/ItemActions.h"
#include "Monster/actions/ItemUseHooks.h"
#include "Monster/actions/Trajectory.h"
#include "Monster/actions/WeaponInHands.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorItems.h"
#include "Monster/actors/ActorNetwork.h"
#include "Monster/actors/ActorShooterFacts.h"
#include "Monster/actors/AnimStates.h"
#include "Monster/actors/BodyModels.h"
#include "Monster/actors/SkillInfo.h"
#include "Monster/actors/StatsInfo.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseHooks.h"
#include "MultiPlayer/Manager.h"
#include "core/LocalStrings.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "core/SafeList.h"
#include "game/GameModes.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemHooks.h"
#include "items/ItemTables.h"
#include "items/WeaponRules.h"
#include "models/ModelRef.h"
#include "models/SceneModel.h"
#include "objects/GroundItem.h"
#include "objects/ObjectLists.h"
#include "objects/WorldObject.h"

namespace {

constexpr float kLauncherSoundNear = 25.0f, kLauncherSoundFar = 300.0f, kLauncherNoise = 150.0f;
constexpr int kGrenadeCameraEvent = 9;
constexpr float kCameraReach = 30.0f;
constexpr std::uint32_t kRefusalColour = 0xFFFF0000u;

// unit(v.z, 0, -v.x); a flight straight up or down spins about x.
Vec3 SpinAxisFor(const Vec3& v) {
  const float len = std::hypot(v.z, v.x);
  if (!(len > 1e-6f) || !std::isfinite(len)) return {1, 0, 0};
  return {v.z / len, 0, -v.x / len};
}

void LogOnce(const std::string& text) {
  static std::set<std::string> logged;
  if (logged.insert(text).second) LogMessage(4, "%s", text.c_str());
}

// Where a release leaves from: the right hand (the model's point, else the
// pose box's share).
Vec3 HandPoint(const ZMonster& a) {
  Vec3 hand;
  a.GetRightHandPosition(hand);
  return hand;
}

// The held item leaves the hands (the model in hands goes with it).
void TakeOutOfHands(ZMonster& a, Item* item) {
  a.BodyInfo.ClearHandsModel();
  a.BodyInfo.RemoveItem(item);
}

// A grenade from another side: the automatic camera shows where it falls to
// the nearest of the player's actors that hears or sees it coming.
void ShowThrowToNearestListener(ZMonster& thrower, WorldObject* grenade, const Vec3& target) {
  if (thrower.IsOnLocalSide() || !gMultiPlayer) return;
  const int local = gMultiPlayer->LocalSideIndex();
  GameSide* side = local >= 0 && local < gMultiPlayer->SideCount() ? gMultiPlayer->Side(local) : nullptr;
  if (!side) return;
  ZMonster* nearest = nullptr;
  float best = kCameraReach;
  for (SafeListIter it(side->m_Members); it.Next();) {
    ZMonster* m = AsActor(it.As<WorldObject>());
    if (!m || m->IsDead()) continue;
    const float d = std::sqrt(LengthSq(m->m_Position - target));
    const bool hears = d < 5 + 0.04f * float(m->SkillInfo.Get(skHearing));
    if (d < best && (hears || (grenade && m->m_Perception.CanSeePoint(grenade->m_Centre, true, nullptr)))) {
      best = d;
      nearest = m;
    }
  }
  if (!nearest) return;
  ActionHooks& h = GetActionHooks();
  const Vec3 at = target + Vec3(0, 1.0f, 0);
  h.AutoCameraQueueEvent(0, 0, kGrenadeCameraEvent, nearest, nullptr, 5.0f, &at);
  if (h.AutoCameraFlags(kGrenadeCameraEvent) & kAutoCameraPauseFlag) SenseNeighbours().RequestHardPause(true);
}

// The computer's actors are warned where the grenade is going: a bot's
// smoke and its launcher rounds warn nobody, its flash as long as it blinds.
void WarnOfGrenade(ZMonster& thrower, const GrenadeInfo* info, const Vec3& target) {
  int kind = 1;
  float seconds = 4.0f;
  if (IsBotSideActor(&thrower) && info) {
    const int type = info->GrenadeType;
    if (type == 2 || type == 4 || type == 7) return;
    if (type == 3) {
      kind = 3;
      const float blind = info->GrenadeParams[5];
      seconds = std::isfinite(blind) ? std::fmax(4.0f, blind) : 4.0f;
    }
  }
  GetItemUseHooks().AddPointWarning(thrower.SideIndex, kind, seconds, thrower.m_Position, target);
}

// The flying object's model has the bones its flight turns.
bool HasFlightBones(const WorldObject& object) {
  const SceneModel* model = object.m_Model ? object.m_Model->Model() : nullptr;
  return model && model->BoneCount() > 0;
}

// A throw at an actor that cannot fly: the object goes, the item is back in
// the hands, the player is told (string 940) and the controller's mode is
// restored.
void RefuseThrowAtActor(ZMonster& thrower, WorldObject* object, Item* item) {
  if (GroundItem* ground = AsGroundItem(object)) {
    ground->TakeItem();
    RemoveGroundItem(ground);
  }
  if (!thrower.BodyInfo.TakeInHands(item, true, 0, false))
    DropItemAt(&thrower, item, thrower.m_Position, thrower.IsOnLocalSide());
  if (thrower.IsOnLocalSide()) {
    ActorNeighbours().HudMessage(GetLocalString(940, "That cannot be thrown"), kRefusalColour);
    GetItemUseHooks().PopControllerMode();
  }
}

}  // namespace

// ---- the throw record ----

void ThrowRecord::Write(std::vector<std::uint8_t>& out) const {
  auto put = [&out](const void* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
  };
  for (const Vec3* v : {&hand, &target}) {
    put(&v->x);
    put(&v->y);
    put(&v->z);
  }
  put(&id);
  put(&spin);
  put(&velocity.x);
  put(&velocity.y);
  put(&velocity.z);
}

bool ThrowRecord::Read(const std::uint8_t* data, std::size_t size) {
  if (!data || size < kWireSize) {
    LogMessage(4, "Throw record: %zu bytes, %zu wanted; refused", size, kWireSize);
    return false;
  }
  float f[11];
  for (int i = 0; i < 11; ++i) {
    std::uint32_t v = 0;
    for (int b = 0; b < 4; ++b) v |= std::uint32_t(data[i * 4 + b]) << (8 * b);
    std::memcpy(&f[i], &v, 4);
  }
  ThrowRecord r;
  r.hand = {f[0], f[1], f[2]};
  r.target = {f[3], f[4], f[5]};
  std::memcpy(&r.id, &f[6], 4);
  r.spin = f[7];
  r.velocity = {f[8], f[9], f[10]};
  const float limit = 1000000.0f;
  auto inside = [limit](const Vec3& v) {
    return Finite(v) && std::fabs(v.x) < limit && std::fabs(v.y) < limit && std::fabs(v.z) < limit;
  };
  if (!inside(r.hand) || !inside(r.target) || !inside(r.velocity) || !std::isfinite(r.spin) ||
      std::fabs(r.spin) > 1000 || LengthSq(r.velocity) > 300.0f * 300.0f || r.id < -1) {
    LogMessage(4, "Throw record: a value no throw can have; refused");
    return false;
  }
  *this = r;
  return true;
}

// ---- grenades ----

void ActionQueueState::ExecuteGrenadeThrow(const Vec3& destination, const Vec3& velocity) {
  if (!IsPlanningOrders() && (IsNetworkClient() || IsPlayingBack())) return;
  ThrowRecord r;
  if (!PrepareGrenadeThrow(r, destination, velocity)) return;
  const WeaponInfo* held =
      m_Actor.BodyInfo.GetItemInHands() ? m_Actor.BodyInfo.GetItemInHands()->WeaponInfoOf() : nullptr;
  const GrenadeInfo* kind = held ? held->Grenade.get() : nullptr;
  WorldObject* object = ReleaseGrenade(r);
  if (object && !IsPlanningOrders()) {
    WarnOfGrenade(m_Actor, kind, r.target);
    TurnNeutralsHostile(m_Actor, m_Actor.m_Position, r.target);
    ShowThrowToNearestListener(m_Actor, object, r.target);
  }
  // The other machines release their copy's grenade with the same record.
  if (object && !IsPlanningOrders() && IsMultiplayerOrRecording()) {
    object->SetNetId(r.id);
    SendGrenadeThrow(m_Actor, r);
  }
}

bool ActionQueueState::PrepareGrenadeThrow(ThrowRecord& r, const Vec3& destination, const Vec3& velocity) {
  Item* item = m_Actor.BodyInfo.GetItemInHands();
  const WeaponInfo* w = item ? item->WeaponInfoOf() : nullptr;
  if (!w || w->Class != wcGrenade) return false;
  r.hand = HandPoint(m_Actor);
  WorldObject* armed = IsItemArmed(item, true) ? ItemGroundObject(item) : nullptr;
  r.id = armed ? armed->m_Id : NextGroundObjectId();
  r.spin = (RandomFloat() - 0.5f) * 10 + 7;
  r.velocity = Finite(velocity) ? velocity : Vec3{};
  m_Actor.SkillInfo.Exercise(skThrowing, 1);
  // The draws, in this order: theta, h (a bot side's thrower draws them too).
  const float s = ThrowSpread(m_Actor.SkillInfo.Get(skThrowing), IsBotSideActor(&m_Actor));
  const float d = std::hypot(destination.x - r.hand.x, destination.z - r.hand.z);
  const float theta = RandomFloat() * kTwoPi;
  const float h = RandomFloat();
  const Vec3 u{std::sin(theta), 0, std::cos(theta)};
  r.target = destination + u * (d * h * s);
  return true;
}

WorldObject* ActionQueueState::ReleaseGrenade(const ThrowRecord& r) {
  Item* item = m_Actor.BodyInfo.GetItemInHands();
  if (!item) return nullptr;
  if (m_Actor.StatsInfo) m_Actor.StatsInfo->CountGrenadeThrow();
  TakeOutOfHands(m_Actor, item);
  LaunchRecord launch;
  launch.start = r.hand;
  launch.angles = m_Actor.m_Angles;
  launch.velocity = r.velocity;
  launch.spinAxis = SpinAxisFor(r.velocity);
  launch.spinRate = r.spin;
  WorldObject* object = m_Actor.m_Carried.ThrowItemOutAt(item, r.id, launch);
  if (!object) {
    LogMessage(4, "%s: the thrown grenade found no place in the world; it is lost",
               m_Actor.Name ? m_Actor.Name : "actor");
    delete item;
    return nullptr;
  }
  object->VisibleMaster = &m_Actor;
  if (item->Grenade) {
    item->Grenade->GroundObjectID = object->m_Id;
    item->Grenade->Destination = r.target;
  }
  // The fuse starts (the explosives' own rules).
  GetActionHooks().ArmExplosive(item, &m_Actor);
  if (!IsPlanningOrders()) {
    ReleaseGrenadeLever(m_Actor, item, object);
    object->SetLandCallback(&GrenadeLanded);
  }
  return object;
}

void GrenadeLanded(WorldObject* object) {
  GroundItem* ground = AsGroundItem(object);
  Item* item = ground ? ground->GetItem() : nullptr;
  // Only the grenade still lying in its own object is worth a warning (one
  // taken up or gone off in the air has nothing to tell).
  if (!item || !item->Grenade || item->Grenade->GroundObjectID != object->m_Id) return;
  NotifyNearbyOfGrenade(object, item);
}

// ---- putting down ----

WorldObject* ActionQueueState::ReleaseItem(const Vec3&, PutDownOrder& order) {
  const int itemId = order.ItemId;
  if (itemId <= 0) return nullptr;
  order.ItemId = kPutDownReleased;
  Item* item = FindItemById(itemId);
  if (!item) {
    LogMessage(4, "%s: the item to put down (id %d) is gone; nothing is put down",
               m_Actor.Name ? m_Actor.Name : "actor", itemId);
    return nullptr;
  }
  SafeList* ground = LevelLists().ground;
  if (!IsItemArmed(item, true) && ground && FindGroundItemByItem(*ground, item)) {
    LogMessage(4, "%s: the item to put down (id %d) already lies on the ground", m_Actor.Name ? m_Actor.Name : "actor",
               itemId);
    return nullptr;
  }
  // Wherever it sits among the actor's things (a planned put-down may name
  // one still in a pocket), it leaves them first. Every machine runs the
  // put-down itself: an item-moved message besides it would take the item
  // from the others' copy before their own put-down lets go of it.
  QuietPockets quiet(m_Actor.m_Carried);
  if (m_Actor.BodyInfo.GetItemInHands() == item) m_Actor.BodyInfo.ClearHandsModel();
  m_Actor.BodyInfo.RemoveItem(item);
  // The spin is the put-down's own draw, the same on every machine.
  SeededRandomScope seeded(std::uint32_t(order.Stamp));
  const Vec3 v = Finite(order.Point) ? order.Point : Vec3{};
  LaunchRecord launch;
  launch.start = HandPoint(m_Actor);
  launch.angles = m_Actor.m_Angles;
  launch.velocity = v;
  launch.spinAxis = SpinAxisFor(v);
  launch.spinRate = (RandomFloat() - 0.5f) * 5 + 3;
  const int id = order.ArmedId != -1 ? order.ArmedId : NextGroundObjectId();
  WorldObject* object = m_Actor.m_Carried.ThrowItemOutAt(item, id, launch);
  if (!object) {
    delete item;
    return nullptr;
  }
  object->VisibleMaster = &m_Actor;
  if (IsMultiplayerOrRecording()) object->SetSyncInterval(2.0f);
  return object;
}

// ---- a throw at an actor ----

namespace {

struct ThrowZone {
  float halfWidth, halfHeight;
};

// The zone about the aim a thrown item scatters in, by the body part aimed at.
ThrowZone ThrowZoneOf(int part) {
  if (part == bpHead) return {0.2f, 0.2f};
  if (part == bpRightArm || part == bpLeftArm || part == bpLegs) return {0.4f, 0.6f};
  return {0.5f, 0.8f};
}

// The thrown item leaves the hand along its flight: its model's negated x
// axis is turned onto the velocity.
void TurnTowardFlight(WorldObject& object, const Vec3& hand, const Vec3& velocity) {
  const Vec3 back = Vec3Normalize({-object.m_World.m[0][0], -object.m_World.m[0][1], -object.m_World.m[0][2]});
  const Vec3 dir = Vec3Normalize(velocity);
  if (!Finite(back) || !Finite(dir)) return;
  const float angle = std::acos(std::fmax(-1.0f, std::fmin(1.0f, Dot(back, dir))));
  if (!(angle > 0.01f)) return;
  Vec3 axis = Vec3Normalize(Cross(back, dir));
  // Opposite directions: any axis across them will do.
  if (!Finite(axis) || LengthSq(axis) < 0.5f) axis = Vec3Normalize(Cross(back, Vec3(0, 1, 0)));
  if (!Finite(axis) || LengthSq(axis) < 0.5f) axis = Vec3(0, 0, 1);
  Matrix4 turn;
  MatrixRotationAxis(turn, axis, angle);
  Matrix4 rotation = object.m_World;
  rotation.m[3][0] = rotation.m[3][1] = rotation.m[3][2] = 0;
  Matrix4 world = rotation * turn;
  world.m[3][0] = hand.x;
  world.m[3][1] = hand.y;
  world.m[3][2] = hand.z;
  object.m_World = world;
  object.UpdateTransform(false);
}

}  // namespace

void ActionQueueState::ThrowAtMonster(ZMonster* target, float x, float y, float z, int objectId) {
  if (IsNetworkClient() || IsPlayingBack() || !target) return;
  Item* item = m_Actor.BodyInfo.GetItemInHands();
  if (!item) return;
  const Vec3 hand = HandPoint(m_Actor);
  Vec3 aim = target->m_Position + Vec3{x, y, z};
  const int thr = m_Actor.SkillInfo.Get(skThrowing);
  const int part = thr > 40 ? target->GetBodyPartAt(&aim) : 5;
  // The item lands about the aim by the thrower's chance of hitting the
  // part, within the part's zone.
  const ThrowZone zone = ThrowZoneOf(part);
  const float p = ActorThrowHitChance(ActorShooterFacts(m_Actor), ActorShooterFacts(*target), part);
  const GaussDraw offset = SampleGaussianHit(zone.halfWidth, zone.halfHeight, p, 2.0f);
  const float ox = offset.x, oy = offset.y;
  const Vec3 d = aim - hand;
  const Vec3 across = Vec3Normalize({-d.z, 0, d.x});
  const Vec3 down = Vec3Normalize({d.x * d.y, -(d.x * d.x + d.z * d.z), d.y * d.z});
  if (Finite(across) && Finite(down)) aim = aim + across * ox + down * oy;

  const Vec3 dir = Vec3Normalize(aim - hand);
  const Vec3 velocity =
      Finite(dir) ? dir * ((float(thr) * 0.099999994f + 10) * 3) : HeadingDirection(m_Actor.m_Angles.y) * 30.0f;
  const float horizontal = std::fmax(0.01f, std::hypot(velocity.x, velocity.z));
  const float t = std::fmax(0.01f, std::sqrt(LengthSq(aim - hand)) / horizontal);
  const float spin = (RandomFloat() * 7 + 3) * kTwoPi;
  const float turns = std::fmin(1000.0f, std::fmax(1.0f, std::trunc(spin * t * 0.15915494f)));

  LaunchRecord launch;
  launch.start = hand;
  launch.angles = m_Actor.m_Angles;
  launch.velocity = velocity;
  launch.spinAxis = SpinAxisFor(velocity);
  launch.spinRate = turns * kTwoPi / t;
  TakeOutOfHands(m_Actor, item);
  const int id = objectId != -1 ? objectId : NextGroundObjectId();
  WorldObject* object = m_Actor.m_Carried.ThrowItemOutAt(item, id, launch);
  if (!object) {
    delete item;
    return;
  }
  if (!HasFlightBones(*object)) {
    // Nothing of it can tumble through the air: the throw is called off and
    // the item stays with the thrower.
    RefuseThrowAtActor(m_Actor, object, item);
    return;
  }
  object->VisibleMaster = &m_Actor;
  TurnTowardFlight(*object, hand, velocity);
  if (!IsPlanningOrders() && IsMultiplayerOrRecording()) {
    object->SetNetId(id);
    object->SetSyncInterval(1.0f);
    SendHandLaunch(m_Actor, *object, id);
  }
}

// ---- the launcher ----

// The angles of a placed model's matrix, its scale taken out first.
static Vec3 LaunchAnglesOfMatrix(Matrix4 m) {
  for (int row = 0; row < 3; ++row) {
    const float len = std::sqrt(m.m[row][0] * m.m[row][0] + m.m[row][1] * m.m[row][1] + m.m[row][2] * m.m[row][2]);
    if (len > 1e-6f && std::isfinite(len))
      for (int col = 0; col < 3; ++col) m.m[row][col] /= len;
  }
  Vec3 angles;
  MatrixToEuler(m, angles);
  return angles;
}

bool ActionQueueState::ExecuteLaunch(const Vec3& destination, LaunchOrder* order) {
  if (!order) return false;
  Item* held = m_Actor.BodyInfo.GetItemInHands();
  Item* launcher = nullptr;
  if (LauncherSpeed(held, &launcher) < 0 || !launcher) return false;
  const bool addon = launcher != held;
  Item** loaded = nullptr;
  if (addon) {
    AddonData* d = launcher->Addon();
    if (d) loaded = &d->Loaded;
  } else {
    WeaponData* w = launcher->Weapon();
    ClipData* c = w && w->Clip ? w->Clip->Clip() : nullptr;
    if (c) loaded = &c->Ammo;
  }
  Item* x = loaded ? *loaded : nullptr;
  if (!x || x->GetRounds() <= 0 || (x->Grenade && x->Grenade->IsCase)) return false;
  const AmmoInfo* ammo = x->AmmoInfoOf();
  if (!ammo) return false;
  const bool wave = LauncherFiresWave(held);
  float speed = ammo->MuzzleSpeed;
  if (order->Ricochet) speed *= 0.31f;
  if (!(speed > 0) || !std::isfinite(speed)) return false;

  // The launch point and the way the round leaves: the round shown in the
  // launcher, else the launcher's own point, else the right hand's.
  Vec3 point;
  Matrix4 launchMatrix;
  bool oriented = false;
  const SceneModel* shown = x->Grenade && x->Grenade->Model ? x->Grenade->Model->Model() : nullptr;
  if (shown && shown->worldMatrix) {
    launchMatrix = *shown->worldMatrix;
    point = {launchMatrix.m[3][0], launchMatrix.m[3][1], launchMatrix.m[3][2]};
    oriented = true;
  } else if (!addon && m_Actor.InHandsModel && ModelPointWorldMatrix(m_Actor.InHandsModel, "LAUNCHER", &launchMatrix)) {
    point = {launchMatrix.m[3][0], launchMatrix.m[3][1], launchMatrix.m[3][2]};
    oriented = true;
  } else if (addon) {
    if (!m_Actor.m_Aim.GetMuzzlePosition(point, true)) point = HandPoint(m_Actor);
  } else {
    point = HandPoint(m_Actor);
  }
  if (x->Grenade) x->Grenade->ReleaseModel();

  // One round flies; the rest stays loaded.
  Item* rest = nullptr;
  if (x->GetRounds() > 1) {
    rest = x->Clone(0, true);
    if (rest) {
      rest->next = x->next;
      rest->TakeRound();
    }
  } else {
    rest = x->next;
  }
  x->next = nullptr;
  x->SetRounds(1);
  *loaded = rest;
  if (addon && !IsPlanningOrders() && !ammo->ExtraModel2.empty() && ammo->ExtraModel2 != "None") {
    // The spent shell stays in the add-on in front of the rest.
    std::string name = ammo->ExtraModel2;
    if (name.size() >= 6 && strncasecmp(name.c_str(), "Items\\", 6) == 0) name = name.substr(6);
    if (ItemDef* def = FindItemDef(name.c_str())) {
      Item* shell = new Item(0, 0, def, rest, 0);
      shell->InitSpecificData(0);
      if (!shell->Grenade) shell->Grenade = std::make_unique<GrenadeState>();
      shell->Grenade->IsCase = true;
      *loaded = shell;
    } else {
      LogOnce("Launcher: no item \"" + name + "\" for the spent shell; none is left in the launcher");
    }
  }

  Vec3 dir{destination.x - point.x, 0, destination.z - point.z};
  const float flat = std::hypot(dir.x, dir.z);
  dir = flat > 1e-6f ? Vec3{dir.x / flat, 0, dir.z / flat} : HeadingDirection(m_Actor.m_Angles.y);
  dir.y = std::isfinite(order->Angle) ? std::tan(std::fmax(-1.5f, std::fmin(1.5f, order->Angle))) : 0.0f;
  dir = Vec3Normalize(dir);

  const WeaponInfo* w = launcher->WeaponInfoOf();
  const AddonInfo* ai = launcher->AddonInfoOf();
  const std::string& sound = addon ? (ai ? ai->LauncherSound : std::string()) : (w ? w->ShootSound : std::string());
  if (!sound.empty())
    ActorNeighbours().PlaySoundAt(sound.c_str(), point, kLauncherSoundNear, kLauncherSoundFar, kLauncherNoise,
                                  &m_Actor);

  LaunchRecord launch;
  launch.start = point;
  launch.angles = m_Actor.m_Angles;
  if (oriented) launch.angles = LaunchAnglesOfMatrix(launchMatrix);
  launch.velocity = dir * speed;
  launch.spinAxis = SpinAxisFor(launch.velocity);
  launch.spinRate = (RandomFloat() - 0.5f) * 0.5f + 25;
  const int id = order->GrenadeId != -1 ? order->GrenadeId : NextGroundObjectId();
  WorldObject* object = m_Actor.m_Carried.ThrowItemOutAt(x, id, launch);
  if (!object) {
    delete x;
    return true;
  }
  object->VisibleMaster = &m_Actor;
  if (GroundItem* g = AsGroundItem(object)) g->TakeFromGround = 1;
  // The round's fuse finds its object by this id, as a thrown grenade's does.
  if (x->Grenade) {
    x->Grenade->GroundObjectID = object->m_Id;
    x->Grenade->Destination = destination;
  }
  // A rocket (wave ammunition) flies nearly flat: a tenth of the fall.
  if (wave) object->m_GravityScale = 0.1f;
  if (!IsPlanningOrders()) GetActionHooks().ArmExplosive(x, &m_Actor);
  return true;
}

// ---- the dispatcher's handlers ----

namespace {

bool SecondHalf(const QueuedAction& n) { return n.Time <= n.InitTime * 0.5f; }

constexpr std::int32_t kThrown = -2;

// Whether the item an order named is the one in the actor's hands (an order
// that names none takes whatever is there). When it is not, the order is
// called off, logged.
bool HandsHoldOrdered(ZMonster& a, std::int32_t id, const char* what) {
  if (id <= 0) return true;
  const Item* held = a.BodyInfo.GetItemInHands();
  if (held && held->m_Id == id) return true;
  LogMessage(4, "%s: the %s (id %d) is no longer in hands; the order is called off", a.Name ? a.Name : "actor", what,
             int(id));
  return false;
}

bool ThrowHandler(ZMonster& a, QueuedAction& head, float, bool) {
  a.PlayAnimState(kPoseThrowStates[PoseIndex(a.CurrentPose)]);
  auto* v = head.Options.AsRecord<ThrowVector>();
  if (v && v->ItemId != kThrown && SecondHalf(head)) {
    if (HandsHoldOrdered(a, v->ItemId, "grenade to throw")) {
      a.m_Queue.ExecuteGrenadeThrow(head.Destination, v->Velocity);
    } else {
      head.Time = 0;
    }
    v->ItemId = kThrown;  // one release per node
  }
  CancelAiming(a, true);
  return true;
}

bool ThrowToActorHandler(ZMonster& a, QueuedAction& head, float, bool) {
  a.PlayAnimState(kPoseThrowStates[PoseIndex(a.CurrentPose)]);
  if (SecondHalf(head) && a.BodyInfo.GetItemInHands()) {
    ZMonster* target = head.Options.AsActor();
    a.m_Queue.ThrowAtMonster(target, head.Destination.x, head.Destination.y, head.Destination.z, head.Options1.Int());
    // A target that is gone, or a throw that was refused, ends the node.
    if (!target || a.BodyInfo.GetItemInHands()) head.Time = 0;
  }
  CancelAiming(a, true);
  return true;
}

// A launcher weapon with nothing left to fire is put down where the man
// stands once its shot is over (the single-use tubes).
void DropSpentLauncher(ZMonster& a, const QueuedAction& head) {
  if (head.Time > 0 || !IsControlledHere(&a) || IsPlayingBack()) return;
  Item* held = a.BodyInfo.GetItemInHands();
  const WeaponInfo* w = held ? held->WeaponInfoOf() : nullptr;
  if (!w || w->Class != wcLauncher || IsLauncherLoaded(a)) return;
  for (const QueuedAction* n = a.m_Queue.Actions; n; n = n->next)
    if (n->WType == ActionKind::akPutDown) return;  // already on its way down
  a.m_Queue.QueuePutItem(held, a.m_Position, false, false);
}

bool LaunchHandler(ZMonster& a, QueuedAction& head, float, bool) {
  if (SecondHalf(head) && !head.Options.IsZero()) {
    LaunchOrder* order = head.Options.AsRecord<LaunchOrder>();
    if (order && HandsHoldOrdered(a, order->LauncherId, "launcher")) {
      a.m_Queue.ExecuteLaunch(head.Destination, order);
    } else {
      head.Time = 0;
    }
    head.Options.Release();
  }
  a.PlayAnimState(kPoseShootStates[PoseIndex(a.CurrentPose)]);
  DropSpentLauncher(a, head);
  return true;
}

bool PutDownHandler(ZMonster& a, QueuedAction& head, float, bool) {
  a.PlayAnimState(kPoseThrowStates[PoseIndex(a.CurrentPose)]);
  auto* order = head.Options.AsRecord<PutDownOrder>();
  // Nothing put down (the item is gone): the node ends.
  if (order && order->ItemId > 0 && SecondHalf(head) && !a.m_Queue.ReleaseItem(head.Destination, *order)) head.Time = 0;
  return true;
}

}  // namespace

void InstallItemActionHandlers() {
  SetActionKindHandler(ActionKind::akThrow, ThrowHandler);
  SetActionKindHandler(ActionKind::akThrowToActor, ThrowToActorHandler);
  SetActionKindHandler(ActionKind::akLaunch, LaunchHandler);
  SetActionKindHandler(ActionKind::akPutDown, PutDownHandler);
  InstallFirstAidHandlers();
  InstallMineActionHandlers();
  InstallTalkActionHandlers();
  InstallDeferredActionHandlers();
  InstallWeaponHandlingHandlers();
}
