// Laying, disarming and setting off mines from the actor's side: the orders,
// their executors and the dispatcher's handlers. The explosion and the
// string's own watch belong to the explosives; nodes keep a mine by its
// object id, so a mine that went off meanwhile is simply not found.
#include <cmath>

#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/ItemActions.h"
#include "Monster/actions/ItemUseHooks.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorNetwork.h"
#include "Monster/actors/AnimStates.h"
#include "Monster/actors/SkillInfo.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseCommon.h"
#include "Monster/senses/SenseHooks.h"
#include "MultiPlayer/Manager.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/SafeList.h"
#include "game/GameModes.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemTables.h"
#include "objects/GroundItem.h"
#include "objects/ObjectLists.h"

namespace {

constexpr float kNoWalkReach = 1.0f;
// Where a disarmer stops, from the mine: within reach, off a land mine's ring.
constexpr float kDisarmStop = 0.9f;
constexpr float kNeutralReach = 8.0f;
constexpr float kLayingNoise = 8.0f;

enum MineStateValue : int { kFirstEndPlaced = 1, kComplete = 3, kDisarmed = 4 };

const MineInfo* MineInfoOf(const Item* item) { return item && item->This ? item->This->Mine() : nullptr; }

Item* MineItemOf(WorldObject* object) {
  GroundItem* g = AsGroundItem(object);
  return g ? g->GetItem() : nullptr;
}

WorldObject* PlacedMineById(int id) {
  SafeList* mines = LevelLists().mines;
  return mines && id >= 0 ? FindObjectById(*mines, id) : nullptr;
}

QueuedAction* TrapNode(ZMonster& a, ActionKind kind, const Vec3& at, ActionWord options) {
  QueuedAction* n = NewQueuedAction(kind);
  if (!n) return nullptr;
  n->Origin = n->Destination = at;
  n->Options = options;
  SetActionDuration(&a, n);
  return n;
}

// The walk to a point farther than the reach from the queue's end; null
// (and *failed) when there is no way.
QueuedAction* WalkTo(ZMonster& a, const Vec3& point, bool* failed) {
  Vec3 from;
  a.m_Queue.GetQueuedEndPosition(from);
  *failed = false;
  if (LengthSq(point - from) <= kNoWalkReach * kNoWalkReach) return nullptr;
  QueuedAction* path = a.m_Path.BuildPath(point, a.m_Queue.GetQueuedEndWalkType(), false, 0, nullptr);
  *failed = path == nullptr;
  return path;
}

// A released item leaves the hands; the cursor takes it for the local
// player's actors, the hands or the feet for everybody else.
void GiveBackItem(ZMonster& a, Item* item) {
  if (!item) return;
  if (a.IsOnLocalSide()) {
    GetItemUseHooks().TakeItemOnCursor(&a, item);
  } else if (!a.BodyInfo.TakeInHands(item, true, 0, false)) {
    DropItemAt(&a, item, a.m_Position, true);
  }
}

// The first string template of the item tables (a general item of kind 2).
ItemDef* StringTemplateDef() {
  for (int i = 1; i < ItemDefs().Count(); ++i)
    if (ItemDef* d = GetItemDef(i);
        d && d->Family == ifStuff && d->Stuff() && d->Stuff()->StuffKind == skStringTemplate)
      return d;
  return nullptr;
}

}  // namespace

Item* UntieStringMine(Item* mine) {
  const MineInfo* info = MineInfoOf(mine);
  if (!info || info->Type != mtString) return nullptr;
  MineData* d = mine->Mine();
  Item* tied = d ? d->Grenade : nullptr;
  if (d) d->Grenade = nullptr;
  ClearItemGroundObject(tied);
  if (ItemDef* string = StringTemplateDef()) {
    mine->FreeSpecificData();
    mine->SetDefinition(string);
    mine->InitSpecificData(0);
  } else {
    LogMessage(4, "The item tables have no string template; the disarmed trip wire stays a mine");
  }
  return tied;
}

void TurnNeutralsHostile(ZMonster& actor, const Vec3& noiseAt, const Vec3& at) {
  if (!actor.IsOnLocalSide() || IsMultiplayerGame() || IsPlayingBack() || !gMultiPlayer) return;
  ActorHooks& h = ActorNeighbours();
  h.MakeNoise(&actor, noiseAt, kLayingNoise);
  for (int s = 0; s < gMultiPlayer->SideCount(); ++s) {
    GameSide* side = gMultiPlayer->Side(s);
    if (!side || s == actor.SideIndex || gMultiPlayer->Attitude(s, actor.SideIndex) != 2) continue;
    ZMonster* near = nullptr;
    for (SafeListIter it(side->m_Members); it.Next() && !near;)
      if (ZMonster* m = AsActor(it.As<WorldObject>());
          m && LengthSq(m->m_Position - at) < kNeutralReach * kNeutralReach)
        near = m;
    if (!near) continue;
    near->m_Identity.SideType = 1;
    senses::ForEachSideActor(side, [](ZMonster* m) { m->m_Queue.ClearActions(true); });
    h.OnAttackQuestHook(near, &actor);
  }
}

float ActionQueueState::GetMineLayingRisk() const {
  const Item* item = m_Actor.BodyInfo.GetItemInHands();
  if (!item) return 0;
  const MineInfo* mine = MineInfoOf(item);
  return mine && mine->Type == mtControlled ? 0.0f : 0.1f;
}

// ---- laying ----

void ActionQueueState::QueuePlaceMine(const Vec3& first, const Vec3& second) {
  const MineInfo* mine = MineInfoOf(m_Actor.BodyInfo.GetItemInHands());
  if (!mine) return;
  if (!IsPlanningOrders()) RemoveUnstartedKind(m_Actor, ActionKind::akSetTrap);
  bool failed = false;
  QueuedAction* list = WalkTo(m_Actor, first, &failed);
  if (failed) return;
  // The mine's own type says whether a second end follows.
  const bool string = mine->Type == mtString;
  QueuedAction* firstEnd = TrapNode(m_Actor, ActionKind::akSetTrap, first, string ? 2 : 0);
  if (!firstEnd) {
    FreeActionList(&list);
    return;
  }
  list = AppendActionList(list, firstEnd);
  if (string) {
    QueueActions(list);
    list = nullptr;
    QueuedAction* walk = WalkTo(m_Actor, second, &failed);
    for (QueuedAction* n = walk; n; n = n->next) n->Deletable = 0;
    QueuedAction* secondEnd = TrapNode(m_Actor, ActionKind::akSetTrap, second, 1);
    if (secondEnd) secondEnd->Deletable = 0;
    list = AppendActionList(walk, secondEnd);
  }
  QueueActions(list);
}

void ActionQueueState::ExecutePlaceMine(const Vec3& point, int mode, QueuedAction* node) {
  ItemUseHooks& use = GetItemUseHooks();
  const bool planning = IsPlanningOrders();
  if (mode == 1) {
    if (planning) return;
    // The second end: the string is stretched to its second peg.
    WorldObject* placed = PlacedMineById(node ? node->Options1.Int() : -1);
    MineData* data = placed && MineItemOf(placed) ? MineItemOf(placed)->Mine() : nullptr;
    if (!data) return;
    data->State = kComplete;
    use.ShowStringModels(placed);
    placed->m_Position = data->EndPos;
    return;
  }
  Item* item = m_Actor.BodyInfo.GetItemInHands();
  const MineInfo* mine = MineInfoOf(item);
  if (!mine) return;
  const float risk = GetMineLayingRisk();
  m_Actor.BodyInfo.ClearHandsModel();
  m_Actor.BodyInfo.RemoveItem(item);
  if (m_Actor.IsOnLocalSide()) use.PopControllerMode();
  if (!planning) m_Actor.SkillInfo.Exercise(skSapper, 0.2f);
  if (MineData* d = item->Mine()) d->SkillSapper = float(m_Actor.SkillInfo.Get(skSapper));
  if (mine->Type == mtLand && !planning && RandomFloat() < risk) {
    // A clumsy hand: it goes off as it is laid.
    if (WorldObject* placed = use.PlaceExplosive(item, &m_Actor, point, false)) use.DetonatePlaced(placed);
    return;
  }
  WorldObject* placed = use.PlaceExplosive(item, &m_Actor, point, planning);
  if (!placed) {
    LogMessage(4, "%s: the mine found no place in the world; it is lost", m_Actor.Name ? m_Actor.Name : "actor");
    delete item;
    return;
  }
  placed->VisibleMaster = &m_Actor;
  if (mode == 2) {
    MineData* data = item->Mine();
    QueuedAction* second = node ? node->next : nullptr;
    while (second && second->WType != ActionKind::akSetTrap) second = second->next;
    if (data) {
      data->State = kFirstEndPlaced;
      data->Pos = point;
    }
    if (second && data) {
      second->Options1 = placed->m_Id;
      data->EndPos = second->Destination;
      use.CreateStringModels(placed);
    } else {
      LogMessage(4, "%s: a string mine's first end without its second; it stays half laid",
                 m_Actor.Name ? m_Actor.Name : "actor");
    }
  }
  if (!planning) m_Actor.m_Carried.SuspectTrap(placed, true);
  TurnNeutralsHostile(m_Actor, placed->m_Position, placed->m_Position);
}

// ---- disarming and remote firing ----

bool ActionQueueState::QueueDisarm(WorldObject* mine) {
  if (!mine) return false;
  // The walk ends short of the mine, within reach: a land mine goes off
  // under the foot of one who does not know it lies there.
  Vec3 from;
  GetQueuedEndPosition(from);
  const Vec3 to{mine->m_Position.x - from.x, 0, mine->m_Position.z - from.z};
  const float flat = std::sqrt(LengthSq(to));
  bool failed = false;
  QueuedAction* walk = nullptr;
  if (flat > kDisarmStop) walk = WalkTo(m_Actor, mine->m_Position - to * (kDisarmStop / flat), &failed);
  if (flat <= kDisarmStop || failed) walk = WalkTo(m_Actor, mine->m_Position, &failed);
  if (failed) return false;
  QueuedAction* node = TrapNode(m_Actor, ActionKind::akDisarm, mine->m_Position, mine->m_Id);
  if (!node) {
    FreeActionList(&walk);
    return false;
  }
  QueueActions(AppendActionList(walk, node));
  return true;
}

void ActionQueueState::ExecuteDisarm(WorldObject* mine) {
  if (!mine) return;
  if (IsPlanningOrders()) {
    mine->m_Removed = 1;
    return;
  }
  const float risk = GetMineDisarmRisk(mine);
  ItemUseHooks& use = GetItemUseHooks();
  if (m_Actor.IsOnLocalSide()) use.PopControllerMode();
  m_Actor.SkillInfo.Exercise(skSapper, 1);
  if (RandomFloat() < risk) {
    use.DetonatePlaced(mine);
    return;
  }
  mine->m_Removed = 1;
  GroundItem* ground = AsGroundItem(mine);
  Item* item = ground ? ground->GetItem() : nullptr;
  if (item)
    if (MineData* d = item->Mine()) d->State = kDisarmed;
  use.ReleaseStringModels(mine);
  if (ground) {
    Item* taken = ground->TakeItem();
    ClearItemGroundObject(taken);
    // A trip wire comes apart: its grenade and the string it was made from.
    if (Item* tied = UntieStringMine(taken)) GiveBackItem(m_Actor, tied);
    GiveBackItem(m_Actor, taken);
  }
}

void ActionQueueState::TriggerRemoteMines(Item* controller) {
  // A rehearsal or the controller's preview of a click fires nothing.
  if (!controller || IsPlanningOrders() || SenseNeighbours().ControllerPlanning()) return;
  const ItemUsage* usage = controller->Usage();
  SafeList* mines = LevelLists().mines;
  if (!usage || !mines) return;
  std::vector<WorldObject*> bound;
  for (SafeListIter it(*mines); it.Next();) {
    WorldObject* o = it.As<WorldObject>();
    Item* item = MineItemOf(o);
    const MineData* d = item ? item->Mine() : nullptr;
    if (d && !o->m_Removed && d->ControllerID == usage->GUID) bound.push_back(o);
  }
  for (WorldObject* o : bound) GetItemUseHooks().DetonatePlaced(o);
}

// ---- the dispatcher's handlers ----

namespace {

bool SetTrapHandler(ZMonster& a, QueuedAction& head, float, bool) {
  a.PlayAnimState(kPoseUseStates[PoseIndex(a.CurrentPose)]);
  if (head.Time <= 0 && !a.m_Queue.IsPlanningOrders())
    a.m_Queue.ExecutePlaceMine(head.Destination, head.Options.Int(), &head);
  return true;
}

bool DisarmHandler(ZMonster& a, QueuedAction& head, float, bool) {
  a.PlayAnimState(kPoseUseStates[PoseIndex(a.CurrentPose)]);
  if (head.Time <= 0) a.m_Queue.ExecuteDisarm(PlacedMineById(head.Options.Int()));
  return true;
}

}  // namespace

void InstallMineActionHandlers() {
  SetActionKindHandler(ActionKind::akSetTrap, SetTrapHandler);
  SetActionKindHandler(ActionKind::akDisarm, DisarmHandler);
}
