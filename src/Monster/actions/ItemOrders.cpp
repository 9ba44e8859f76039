// Orders that use items: throws, launches, putting down, inventory work,
// reloading, weapon checks, walking over to use something, and the reaction
// to a hand-to-hand attack. Each starts from the state at the end of the
// queue unless asked to act now, and queues nothing when the flight has no
// solution.
#include <cmath>
#include <vector>

#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/ItemActions.h"
#include "Monster/actions/QueueFitting.h"
#include "Monster/actions/Trajectory.h"
#include "Monster/actions/WeaponInHands.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/AnimStates.h"
#include "Monster/actors/BodyModels.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "core/SafeList.h"
#include "game/GameModes.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemTables.h"
#include "models/MotionData.h"
#include "models/SceneModel.h"
#include "objects/GroundItem.h"

// Turns orders that need an item into linked lists of queued actions. A throw at a point, a launch
// or a put-down takes its starting pose and position from StartOf and solves its flight before it
// allocates a node, so a hopeless order costs nothing to undo. Chain then strings the pose
// changes, turns and the action itself together, and Commit hands the list to the front or the
// back of the queue. New throws and launches first drop waiting ones of their own kind through
// RemoveUnstartedKind. Launches, put-downs and weapon checks draw from the random stream while
// they are queued, so the order of those draws matters.
void RemoveUnstartedKind(ZMonster& a, ActionKind kind) {
  QueuedAction** link = &a.m_Queue.Actions;
  while (QueuedAction* n = *link) {
    // The head may already be running, so it stays even when its kind matches.
    if (n->WType == kind && n != a.m_Queue.Actions) {
      *link = n->next;
      // The node is unlinked before it is destroyed, and link stays put, so two matching
      // neighbours both go.
      DestroyQueuedAction(n, true);
    } else {
      link = &n->next;
    }
  }
}

namespace {

// Controller input modes whose payload limits a throw's apex.
constexpr int kThrowMode = 16;

// Passes the whole list to the queue, which holds it from then on. A null list, as from a chain
// that got no nodes, does nothing.
void Commit(ZMonster& a, QueuedAction* list, bool now) {
  if (!list) return;
  if (now) {
    a.m_Queue.InsertActions(list);
  } else {
    a.m_Queue.QueueActions(list);
  }
}

// Builds a singly linked list in order. It frees nothing itself: a caller that gives up must free
// head, as GoToAndUse does.
struct Chain {
  QueuedAction* head = nullptr;
  QueuedAction* tail = nullptr;
  void Add(QueuedAction* n) {
    // Node makers may return null when no step is needed or none could be made, and such a step is
    // simply left out.
    if (!n) return;
    if (tail) {
      tail->next = n;
    } else {
      head = n;
    }
    // The added piece may itself be a list, such as a walking path, so tail moves on to its last
    // node. Otherwise the next Add would cut off the rest.
    tail = n;
    while (tail->next) tail = tail->next;
  }
};

struct ItemOrderStart {
  int pose;
  Vec3 position;
};

// An order for now starts from the live pose and position. A queued one starts where the actions
// already waiting will leave the actor.
ItemOrderStart StartOf(ZMonster& a, bool now) {
  if (now) return {a.CurrentPose, a.m_Position};
  Vec3 p;
  a.m_Queue.GetQueuedEndPosition(p);
  return {a.m_Queue.GetQueuedEndPose(), p};
}

// The range record of a throw: none for a bot side; the controller's apex
// when it is in the given mode and the actor is ours, else none wanted.
ThrowRange* RangeRecord(ZMonster& a, int mode, ThrowRange& r) {
  // Null tells the solver there is no range record. Otherwise the result points at the caller's r,
  // which must outlive the solving.
  if (IsBotSideActor(&a)) return nullptr;
  r.wantedApex = kNoApexWanted;
  ActorHooks& h = ActorNeighbours();
  if (a.IsOnLocalSide() && h.ControllerMode() == mode) {
    // An apex that is negative or not finite is ignored and leaves kNoApexWanted in place.
    const float apex = h.ControllerThrowApex();
    if (std::isfinite(apex) && apex >= 0) r.wantedApex = apex;
  }
  return &r;
}

// The aim kind the actor's player (or its AI) chose for the launch; a kind
// no launch knows aims.
WeaponAim LaunchAimKind(const ZMonster& a) {
  const WeaponAim kind = a.m_Aim.CursorAimingType;
  // The range test relies on Snap being the lowest and Launcher the highest of the launch kinds in
  // the enumeration.
  return int(kind) >= int(WeaponAim::Snap) && int(kind) <= int(WeaponAim::Launcher) ? kind : WeaponAim::Aimed;
}

// The right hand's height above the feet with the model posed half way
// through the release motion; the pose box's share without a posed body.
float ReleaseHeight(ZMonster& a, int pose, bool launch) {
  // Poses the real model for a moment, reads the hand and puts the pose back. Any failure on the
  // way falls through to the pose box.
  const int p = PoseIndex(pose);
  SceneModel* s = a.BodyModel();
  if (s && s->IsSkinned() && a.m_Model) {
    int state = launch ? kPoseShootStates[p] : kPoseThrowStates[p];
    MotionLadder* ladder = a.ChooseMotions(state, a.GetHandsType(), false);
    float t = 0;
    if (ladder) {
      t = 0.5f * a.GetAnimStateDuration(state);
    } else {
      // Without a motion for the release, the idle motion of the same pose stands in, taken at or
      // just after its start.
      state = kPoseIdleStates[p];
      ladder = a.ChooseMotions(state, a.GetHandsType(), false);
      t = launch ? 0.0f : 0.001f;
    }
    if (ladder) {
      // The motion is written into the live bones, so they are saved first and restored below.
      // Without that, asking for a flight would visibly change the actor's pose.
      const std::vector<Matrix4> saved = s->boneMatrices;
      bool changed = false;
      ladder->Advance(std::isfinite(t) ? t : 0.0f, &changed);
      ladder->Apply(s->boneMatrices.data());
      s->UpdateBoneMatrices();
      Vec3 hand;
      const bool ok = ModelPointPosition(a.m_Model, "RHAND", &hand);
      // The ladder from ChooseMotions belongs to this function and is freed once the hand has been
      // read.
      delete ladder;
      s->boneMatrices = saved;
      s->UpdateBoneMatrices();
      const float height = hand.y - a.m_Position.y;
      // A height outside -0.5 to 3 is taken as a bad reading and not used.
      if (ok && std::isfinite(height) && height > -0.5f && height < 3) return height;
    }
  }
  // A box 1.8 high, for example, gives a release height of 1.08.
  return ActorPoseBoxes[p].max.y * 0.6f;
}

// Somebody hostile to the actor's side is alive on the level.
bool HostilesPresentFor(const ZMonster& a) {
  // Attitude 1 is the hostile value here. One living member of one such side is enough, so the
  // search stops at the first.
  if (!gMultiPlayer) return false;
  for (int s = 0; s < ZMonster::kSides; ++s) {
    GameSide* side = gMultiPlayer->Side(s);
    if (!side || gMultiPlayer->Attitude(a.SideIndex, s) != 1) continue;
    for (SafeListIter it(side->m_Members); it.Next();)
      if (ZMonster* m = ::AsActor(it.As<WorldObject>()); m && !m->IsDead()) return true;
  }
  return false;
}

}  // namespace

bool IsBotSideActor(const ZMonster* a) { return a && IsBotSide(a->SideIndex); }

// ---- flights ----

bool ActionQueueState::ComputeThrowTrajectory(Vec3& release, Vec3& velocity, const Vec3& target, float& angle,
                                              ThrowRange* range, int pose, Item* item, const Vec3& from) {
  // A null item means the one in the hands, and with empty hands there is no flight. The outputs
  // velocity and angle are set only on success, while release is written before solving.
  if (!item) item = m_Actor.BodyInfo.GetItemInHands();
  if (!item) return false;
  release = from + Vec3{0, ReleaseHeight(m_Actor, pose, false), 0};
  // The top speed depends on the actor's throwing skill and the item's weight, so the same point
  // can be in reach with a light item and out of reach with a heavy one.
  const float top = ThrowTopSpeed(m_Actor.SkillInfo.GetThrowSpeed(), item->GetWeight());
  LevelArcQuery q;
  ArcSolution s;
  if (!SolveThrow(q, release, target, HeadingDirection(m_Actor.m_Angles.y), top, range, s)) return false;
  velocity = s.velocity;
  angle = s.angle;
  return true;
}

// Gives -1 for anything that cannot launch, which callers must tell apart from 0, a launcher
// weapon with no known round. An attached launcher is looked for first and wins over the weapon's
// own class. launcherOut, when given, receives the part that fires.
float LauncherSpeed(const Item* item, Item** launcherOut) {
  if (!item) return -1;
  if (Item* addon = item->FindAddon(apILauncher)) {
    if (launcherOut) *launcherOut = addon;
    const AddonData* d = addon->Addon();
    const Item* loaded = d ? d->Loaded : nullptr;
    // An empty attached launcher, or one holding only a case, still gets a speed, so its flight
    // can be worked out before it is loaded.
    if (!loaded || (loaded->Grenade && loaded->Grenade->IsCase)) return 76.0f;
    const AmmoInfo* ammo = loaded->AmmoInfoOf();
    return ammo ? ammo->MuzzleSpeed : 76.0f;
  }
  const WeaponInfo* w = item->WeaponInfoOf();
  if (!w || w->Class != wcLauncher) return -1;
  if (launcherOut) *launcherOut = const_cast<Item*>(item);
  const ItemDef* round = item->GetAmmoDef();
  const AmmoInfo* ammo = round ? round->Ammo() : nullptr;
  return ammo ? ammo->MuzzleSpeed : 0.0f;
}

// Works out the flight of a launch from the given pose and place. target is both input and output:
// on success it becomes the point the solver settled on, so callers that need the wanted point
// must pass a copy, as QueueLaunch does.
bool ActionQueueState::ComputeLaunchTrajectory(Vec3& release, Vec3& launch, Vec3& target, float& angle, int pose,
                                               Item* item, bool snap, const Vec3& from) {
  if (!item) item = m_Actor.BodyInfo.GetItemInHands();
  float v = LauncherSpeed(item, nullptr);
  if (v < 0) return false;
  const float k = ActorLauncherFiresWave(&m_Actor) ? 0.1f : 1.0f;
  // A snap launch leaves at 0.31 of the speed: 76 becomes 23.56.
  if (snap) v *= 0.31f;
  release = from + Vec3{0, ReleaseHeight(m_Actor, pose, true), 0};
  LevelArcQuery q;
  ArcSolution s;
  if (!SolveLaunch(q, release, target, HeadingDirection(m_Actor.m_Angles.y), v, k, snap, s)) return false;
  target = s.target;
  launch = s.velocity;
  angle = s.angle;
  return true;
}

// ---- throws, launches and putting down ----

void ActionQueueState::QueueThrowAt(const Vec3& point, bool now) {
  // A new throw replaces throws still waiting in the queue. This happens before the flight is
  // solved, so the old ones are gone even if the new one fails.
  RemoveUnstartedKind(m_Actor, ActionKind::akThrow);
  const ItemOrderStart st = StartOf(m_Actor, now);
  ThrowRange range;
  ThrowRange* record = RangeRecord(m_Actor, kThrowMode, range);
  Vec3 release, velocity;
  float angle = 0;
  if (!ComputeThrowTrajectory(release, velocity, point, angle, record, st.pose, nullptr, st.position)) {
    LogMessage(4, "%s: no throw to (%.2f %.2f %.2f): nothing in hands or no flight",
               m_Actor.Name ? m_Actor.Name : "actor", double(point.x), double(point.y), double(point.z));
    return;
  }
  auto* payload = NewPayload<ThrowVector>();
  // The node is only made once there is a payload. If the node fails, the payload has no owner yet
  // and must be released by hand.
  QueuedAction* node = payload ? NewQueuedAction(ActionKind::akThrow) : nullptr;
  if (!node) {
    if (payload) ActionWord::PoolRecord(payload).Release();
    return;
  }
  payload->Velocity = velocity;
  // The id is stored rather than a pointer, so the order does not hang on to the item while it
  // waits.
  if (const Item* held = m_Actor.BodyInfo.GetItemInHands()) payload->ItemId = held->m_Id;
  Chain c;
  // Nobody throws from pose 0, so the actor goes to pose 1 first. From pose 0 the chain is: change
  // to 1, turn, throw, change back to 0. From pose 2 it is just turn and throw.
  if (st.pose == 0) c.Add(NewPoseChange(&m_Actor, 1, 0));
  c.Add(MakeTurnAction(point, 0, now));
  node->Destination = point;
  node->Origin = st.position;
  node->Options = OwnedWord(payload);
  c.Add(node);
  SetActionDuration(&m_Actor, node);
  if (st.pose != 2) c.Add(NewPoseChange(&m_Actor, st.pose, 0));
  Commit(m_Actor, c.head, now);
}

// Queues a throw to another actor. No flight is solved here, so unlike QueueThrowAt this does not
// refuse a target out of reach.
void ActionQueueState::QueueThrowToMonster(ZMonster* target, float x, float y, float z, bool now) {
  if (!target) return;
  RemoveUnstartedKind(m_Actor, ActionKind::akThrowToActor);
  const ItemOrderStart st = StartOf(m_Actor, now);
  QueuedAction* node = NewQueuedAction(ActionKind::akThrowToActor);
  if (!node) return;
  const Vec3 aim = target->m_Position + Vec3{x, y, z};
  Chain c;
  if (st.pose == 0) c.Add(NewPoseChange(&m_Actor, 1, 0));
  c.Add(MakeTurnAction(aim, 0, now));
  // Destination holds the offset from the target, not a point in the level. Only the turn uses the
  // summed point, as the target stands now.
  node->Destination = {x, y, z};
  node->Origin = m_Actor.m_Position;
  node->Options = ActionWord::Actor(target);
  node->Options1 = -1;
  c.Add(node);
  SetActionDuration(&m_Actor, node);
  if (st.pose == 0) c.Add(NewPoseChange(&m_Actor, 0, 0));
  Commit(m_Actor, c.head, now);
}

void ActionQueueState::QueueLaunch(Vec3& point, bool now) {
  RemoveUnstartedKind(m_Actor, ActionKind::akLaunch);
  const ItemOrderStart st = StartOf(m_Actor, now);
  ActorHooks& h = ActorNeighbours();
  // Practice is counted before the flight is solved, so an order that turns out to have no
  // solution still trains the skill.
  if (h.HasController() && !h.ControllerEventsSuppressed()) m_Actor.SkillInfo.Exercise(skHeavyWeapons, 1);
  const WeaponAim aimKind = LaunchAimKind(m_Actor);
  float aimFactor = 1;
  const float spread = LaunchSpread(m_Actor.SkillInfo.Get(skHeavyWeapons), int(aimKind), &aimFactor);
  // Snap decides three things below: the slower launch speed, the Ricochet mark and the flag in
  // Options1.
  const bool snap = aimKind == WeaponAim::Snap;
  // The draws, in this order: r1, r2, r3.
  const float d = std::sqrt(LengthSq(point - m_Actor.m_Position));
  // Separate declarations fix the order of the draws. As arguments of one call their order would
  // be open, and the random stream could differ between builds.
  const float r1 = RandomFloat(), r2 = RandomFloat(), r3 = RandomFloat();
  // The miss grows with distance: at 40 units, a spread of 0.1 and r3 of 0.5 move the point by 2.
  // point is the caller's variable, so the caller sees the scattered point.
  point = point + ScatterDirection(r1, r2) * (d * r3 * spread);

  Vec3 release, launch;
  float angle = 0;
  // A copy, because the solver may move its target, while the nodes below keep the scattered
  // point.
  Vec3 target = point;
  if (!ComputeLaunchTrajectory(release, launch, target, angle, st.pose, nullptr, snap, st.position)) {
    LogMessage(4, "%s: no launch: no loaded launcher in hands", m_Actor.Name ? m_Actor.Name : "actor");
    return;
  }
  auto* order = NewPayload<LaunchOrder>();
  QueuedAction* node = order ? NewQueuedAction(ActionKind::akLaunch) : nullptr;
  if (!node) {
    if (order) ActionWord::PoolRecord(order).Release();
    return;
  }
  order->Angle = angle;
  order->GrenadeId = -1;
  order->Ricochet = snap ? 1 : 0;
  if (const Item* held = m_Actor.BodyInfo.GetItemInHands()) order->LauncherId = held->m_Id;
  node->Destination = point;
  node->Origin = st.position;
  node->Options = OwnedWord(order);
  node->Options1 = snap ? 0x10000 : 0;

  QueuedAction* aim = NewQueuedAction(ActionKind::akAim);
  auto* aimOrder = aim ? NewPayload<AimOrder>() : nullptr;
  if (aim && aimOrder) {
    aimOrder->Absolute = 1;
    aimOrder->AimKind = aimKind;
    // The aim gets the solved launch velocity, so aiming and launching follow the same arc.
    aimOrder->Extra = launch;
    aim->Options = OwnedWord(aimOrder);
    aim->Destination = point;
    aim->Origin = st.position;
    SetActionDuration(&m_Actor, aim);
    // aimFactor from LaunchSpread stretches or shortens the aiming. Time and InitTime are set
    // together so that they still agree.
    aim->Time = aim->InitTime = aim->InitTime * aimFactor;
  } else if (aim) {
    // Without its order the aim is useless and is dropped, but the launch itself is still queued.
    DestroyQueuedAction(aim, true);
    aim = nullptr;
  }
  Chain c;
  c.Add(MakeTurnAction(point, 0, now));
  // The switch to another aim kind is only queued when an aim follows and the pending kind
  // differs.
  if (aim && aimKind != m_Actor.m_Aim.GetPendingAimKind(true))
    c.Add(MakePrepareFireAction(st.position, point, aimKind, nullptr));
  c.Add(aim);
  c.Add(node);
  SetActionDuration(&m_Actor, node);
  Commit(m_Actor, c.head, now);
}

// Puts an item down by tossing it to the point, with the same flight as a throw. With instant set,
// the put-down node gets no duration from SetActionDuration.
void ActionQueueState::QueuePutItem(Item* item, const Vec3& point, bool now, bool instant) {
  if (!item) return;
  const ItemOrderStart st = StartOf(m_Actor, now);
  ThrowRange range;
  ThrowRange* record = RangeRecord(m_Actor, kItemOnCursorMode, range);
  Vec3 release, velocity;
  float angle = 0;
  if (!ComputeThrowTrajectory(release, velocity, point, angle, record, st.pose, item, st.position)) {
    LogMessage(4, "%s: no toss to (%.2f %.2f %.2f)", m_Actor.Name ? m_Actor.Name : "actor", double(point.x),
               double(point.y), double(point.z));
    return;
  }
  auto* order = NewPayload<PutDownOrder>();
  QueuedAction* node = order ? NewQueuedAction(ActionKind::akPutDown) : nullptr;
  if (!node) {
    if (order) ActionWord::PoolRecord(order).Release();
    return;
  }
  Chain c;
  const float dx = point.x - st.position.x, dz = point.z - st.position.z;
  // The limit is squared, so a point within 0.1 sideways needs no turn; so close by, the direction
  // would mean little.
  if (dx * dx + dz * dz > 0.01f) c.Add(MakeTurnAction(point, 0, now));
  order->ItemId = item->m_Id;
  // Despite its name, Point carries the release velocity. The wanted place is in the node's
  // Destination.
  order->Point = velocity;
  WorldObject* armed = IsItemArmed(item, true) ? ItemGroundObject(item) : nullptr;
  // An armed item already has an object of its own in the level, and its id goes along; -1 means
  // there is none.
  order->ArmedId = armed ? armed->m_Id : -1;
  order->Owner = node;
  order->PlaceholderId = -1;
  // The seed of the put-down's own draws (its spin), one draw of the stream.
  order->Stamp = RandomNext();
  node->Destination = point;
  node->Origin = st.position;
  node->Options = OwnedWord(order);
  c.Add(node);
  if (!instant) SetActionDuration(&m_Actor, node);
  // Turns off breaking and deleting for each step, the turn included, so the chain is not marked
  // as one that can be cut halfway.
  for (QueuedAction* n = c.head; n; n = n->next) n->Breakable = n->Deletable = 0;
  Commit(m_Actor, c.head, now);
}

// ---- inventory work, reloads and checks ----

float ActionQueueState::GetPocketAccessTime(PocketData* pocket, Item*) {
  // Seconds needed to reach into a pocket. Listed pocket types last as long as their animation,
  // some by pose. Others cost time only while a living hostile is about.
  if (!pocket) return 0;
  const int p = PoseIndex(m_Actor.CurrentPose);
  auto byPose = [&](int lie, int sit, int stand) {
    const int state = p == 0 ? lie : p == 1 ? sit : stand;
    return m_Actor.GetAnimStateDuration(state);
  };
  ActorHooks& h = ActorNeighbours();
  switch (h.PocketDataType(pocket)) {
    case 3:
      return m_Actor.GetAnimStateDuration(60);
    case 6:
      return byPose(29, 22, 15);
    case 7:
      return byPose(27, 20, 13);
    case 8:
      return byPose(28, 21, 14);
    case 9:
      return m_Actor.GetAnimStateDuration(8);
    case 13:
    case 14:
      return m_Actor.GetAnimStateDuration(11);
    case 15:
    case 16:
      return m_Actor.GetAnimStateDuration(12);
    default:
      break;
  }
  if (!HostilesPresentFor(m_Actor)) return 0;
  const float t = h.PocketDataAccessTime(pocket);
  const int dxt = m_Actor.SkillInfo.Get(skDexterity);
  // Dexterity 100 leaves the time as it is, 25 doubles it and 10 gives about 3.16 times. Below 10
  // a fixed 3.6 applies, which also keeps zero out of the division.
  return dxt < 10 ? t * 3.6f : t * std::sqrt(100.0f / float(dxt));
}

void ActionQueueState::QueueInventoryAction(float seconds, PocketData* pocket, int value, bool now) {
  const ScreenId screen = ActorNeighbours().HudState();
  // Under other screens no time is charged at all: the call returns without a node, and the caller
  // is not told.
  if (screen != ScreenId::MainHud && screen != ScreenId::PersonalInfo && screen != ScreenId::None) return;
  CancelAiming(m_Actor, true);
  QueuedAction* n = NewQueuedAction(ActionKind::akInventory);
  if (!n) return;
  // A negative or non-finite time becomes 0, so a bad value cannot stall the queue.
  n->Time = n->InitTime = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
  n->Origin = n->Destination = m_Actor.m_Position;
  n->Options = pocket ? ActorNeighbours().PocketDataType(pocket) : 0;
  n->Options1 = value;
  n->Breakable = n->Deletable = 0;
  if (now) {
    // The node goes straight to the head, ahead of an action already there, without passing
    // through InsertActions.
    n->next = Actions;
    Actions = n;
  } else {
    QueueActions(n);
  }
}

// Charges a tenth of a second per round, plus 2 seconds for each of the two items whose magazine
// is of type 1. Thirty rounds between two such magazines take 3 + 4 = 7 seconds. A negative count
// adds nothing.
void ActionQueueState::QueueAmmoTransfer(int rounds, Item* from, Item* to, bool now) {
  float seconds = 0.1f * float(rounds > 0 ? rounds : 0);
  for (const Item* m : {from, to}) {
    const ClipInfo* clip = m ? m->ClipInfoOf() : nullptr;
    if (clip && clip->MagazineType == 1) seconds += 2;
  }
  QueueInventoryAction(seconds, m_Actor.BodyInfo.FindHandsPocket(), 1, now);
}

// The returned node belongs to the queue, so callers must not free it. Null means the trade screen
// is open or no node could be made.
QueuedAction* ActionQueueState::QueueReload(bool now, bool launcher) {
  if (ActorNeighbours().HudState() == ScreenId::Trade) return nullptr;
  QueuedAction* n = NewQueuedAction(ActionKind::akReload);
  if (!n) return nullptr;
  n->Origin = n->Destination = m_Actor.m_Position;
  n->Options = launcher ? 1 : 0;
  SetActionDuration(&m_Actor, n);
  n->Deletable = 0;
  Commit(m_Actor, n, now);
  return n;
}

void ActionQueueState::QueueWeaponCheck(bool now) {
  Item* item = m_Actor.BodyInfo.GetItemInHands();
  if (!item) return;
  QueuedAction* n = NewQueuedAction(ActionKind::akWeaponCheck);
  if (!n) return;
  n->Origin = n->Destination = m_Actor.m_Position;
  SetActionDuration(&m_Actor, n);
  // The outcome is drawn when the check is queued, not when it is carried out. With a condition
  // ratio of 0.7, a draw of 0.6 passes and 0.8 does not.
  n->Options = RandomFloat() <= item->GetConditionRatio() ? 1 : 0;
  Commit(m_Actor, n, now);
}

// Walks close to the point if needed, then picks up. The old queue is cleared first, so it is gone
// even when this returns false.
bool ActionQueueState::GoToAndUse(WorldObject* object, Vec3& point, int walkType) {
  ClearActions(true);
  Chain c;
  const Vec3 toActor = m_Actor.m_Position - point;
  const float d = std::sqrt(LengthSq(toActor));
  if (d > 1.5f) {
    // Stops 0.27 short of the point on the actor's side: from 3 units away the factor is 0.09, and
    // 0.09 of 3 is 0.27. Beyond 1.5 units d cannot be zero, so the division holds.
    const Vec3 stop = point + toActor * (0.27f / d);
    // The caller's point becomes the stopping place, even if the actor turns out unable to stand
    // there.
    point = stop;
    if (!m_Actor.CanStandAt(stop)) return false;
    QueuedAction* path = m_Actor.m_Path.BuildPath(stop, walkType, false, 0, nullptr);
    if (!path) return false;
    c.Add(path);
  }
  QueuedAction* pick = NewQueuedAction(ActionKind::akPickUp);
  if (!pick) {
    // The path is not in the queue yet, so it has to be freed here.
    FreeActionList(&c.head);
    return false;
  }
  pick->Origin = pick->Destination = m_Actor.m_Position;
  pick->Options = object ? object->m_Id : -1;
  pick->Options1 = -1;
  c.Add(pick);
  SetActionDuration(&m_Actor, pick);
  // This is asked before the chain is queued, so it tells the pose before the walk and the
  // pick-up. An actor that stood goes back to standing.
  if (GetQueuedEndPose() == 2) c.Add(NewPoseChange(&m_Actor, 2, m_Actor.m_CurWalkType));
  QueueActions(c.head);
  return Actions != nullptr;
}

// Drops everything and starts an emergency plan, but only against a hostile attacker. A plan
// already under way is left alone, so repeated blows do not restart it.
void ActionQueueState::ReactToMeleeAttack(ZMonster* attacker) {
  if (!attacker || attacker == &m_Actor || !gMultiPlayer) return;
  ActorHooks& h = ActorNeighbours();
  if (GameType() == GameKind::Tutorial || m_Actor.m_Path.m_EmergencyPlan) return;
  if (gMultiPlayer->Attitude(m_Actor.SideIndex, attacker->SideIndex) != 1) return;
  bool seen = false;
  for (int s = 0; s < ZMonster::kSides && !seen; ++s)
    if (gMultiPlayer->Attitude(m_Actor.SideIndex, s) == 0 && attacker->m_Perception.GetSpotter(s)) seen = true;
  if (!seen) return;
  // The queue is emptied before the plan starts, so old orders do not run ahead of it.
  ClearActions(true);
  h.StartEmergencyPlan(&m_Actor, attacker);
}
