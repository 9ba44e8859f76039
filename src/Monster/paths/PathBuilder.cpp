// ZMonster::BuildPath: the direct route first, then the navigation graph,
// read back into walk steps, turns, entering steps, door and ladder actions.
#include "Monster/paths/PathBuilder.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/AnimStates.h"
#include "Monster/actors/BodyModels.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseCommon.h"
#include "Monster/senses/SenseHooks.h"
#include "collision/CollisionWorld.h"
#include "collision/NavGraph.h"
#include "collision/NavMark.h"
#include "collision/Routes.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/SafeList.h"
#include "core/SmallBlockPool.h"

namespace {

// ReadPath checks this cap only for actors on the local side; the others are stopped by the length
// of the graph alone.
constexpr int kLocalStepLimit = 200;

// What the graph's callbacks need of one build.
struct SearchParams {
  // The pose box of the build, already raised and narrowed. Its horizontal diagonal also sets
  // where MarkPoint places the body at a mark, so search and read-back have to use the same box to
  // agree on the points.
  BoundBox box;
  ZMonster* actor = nullptr;
};

// Lends one actor's tests to the graph for the length of a search. It keeps a reference to the
// params, so both have to stay alive until the graph's searcher pointer is put back.
class ActorSearcher : public NavSearcher {
 public:
  ActorSearcher(ZMonster* actor, const SearchParams& params) : actor_(actor), params_(params) {
    m_NavSlot = actor->m_Path.m_NavSlot;
    // The test is installed only when the actor has one. The graph then calls the static BlockTest
    // with this object as its data, and BlockTest passes the question on with the actor's own data
    // pointer.
    if (actor->m_Path.m_NavBlockTest) {
      m_NavBlockTest = &ActorSearcher::BlockTest;
      m_NavBlockTestData = this;
    }
  }
  float EstimateCost(NavNode* node, NavNode* goal, const void*) override {
    return NavEdgeCostOpen(node, goal, params_.box, actor_);
  }
  bool CheckLeg(NavLegContext& context) override { return NavEdgeCostBlocked(context); }
  int WatchLeg(NavNode* current, NavNode* previous, const void*) override {
    return NavEdgeCostWatched(current, previous, actor_, params_.box);
  }
  bool FallsBackOnBlockedWatch() const override {
    return senses::IsCountedSide(actor_->SideIndex) || actor_->m_Path.MoveFreely;
  }

 private:
  // The tactical AI's edge test, with its own user data.
  static bool BlockTest(void* self, NavNode* from, NavEdge* edge) {
    ZMonster* a = static_cast<ActorSearcher*>(self)->actor_;
    return a->m_Path.m_NavBlockTest && a->m_Path.m_NavBlockTest(a->m_Path.m_NavBlockTestData, from, edge);
  }
  ZMonster* actor_;
  const SearchParams& params_;
};

// A mark-shaped record of a point: no sides, id -1.
NavMark* PointRecord(const Vec3& p) {
  auto* m = new NavMark;
  m->position = p;
  return m;
}

// The start record a kept start node still points at (one per graph at a time).
struct KeptStart {
  NavGraph* graph = nullptr;
  std::unique_ptr<NavMark> record;
};
KeptStart g_keptStart;

// Dropping the record frees the mark, so any node still pointing at it must have been given
// another mark first. A record kept for another graph is left alone.
void ForgetKeptStart(NavGraph* graph) {
  if (g_keptStart.graph == graph) g_keptStart = KeptStart();
}

// Makes one timed move with its animation state, or null when no action can be had. The duration
// is set last, once the end points and the animation state are in the action.
QueuedAction* NewMove(ZMonster* actor, ActionKind kind, const Vec3& from, const Vec3& to, int walkType, int pose) {
  QueuedAction* q = NewQueuedAction(kind);
  if (!q) return nullptr;
  q->Origin = from;
  q->Destination = to;
  q->Options = actor->SelectMoveAnimState(kind, walkType, pose, false);
  SetActionDuration(actor, q);
  return q;
}

// A turn from a heading toward a move, timed, with the turn's animation state.
QueuedAction* NewTurn(ZMonster* actor, const Vec3& heading, const Vec3& from, const Vec3& to, int walkType, int pose) {
  QueuedAction* t = BuildTurnAction(heading, from, to, walkType);
  if (!t) return nullptr;
  t->Options = actor->SelectMoveAnimState(ActionKind::akTurn, walkType, pose, false);
  SetActionDuration(actor, t);
  return t;
}

// The six floats of an entering step's turn: its Origin, then its Destination.
bool GiveTurnRecord(QueuedAction* step, const QueuedAction* turn) {
  // The block is taken before the step's old word is released, so a failed allocation leaves the
  // step as it was. Afterwards the step's word holds the block; the turn is only read, and the
  // caller still has to destroy it.
  void* block = SmallBlockPool::Alloc(6 * sizeof(float));
  if (!block) return false;
  auto* f = static_cast<float*>(block);
  f[0] = turn->Origin.x, f[1] = turn->Origin.y, f[2] = turn->Origin.z;
  f[3] = turn->Destination.x, f[4] = turn->Destination.y, f[5] = turn->Destination.z;
  step->Options1.Release();
  step->Options1 = ActionWord::PoolRecord(block);
  return true;
}

// Walks to the last link, so it also works on an empty list and may be given a whole chain. The
// entering step after a finished path goes on this way, since the path is otherwise built by
// pushing to the front.
void Append(QueuedAction** list, QueuedAction* a) {
  while (*list) list = &(*list)->next;
  *list = a;
}

std::vector<int> DoorsOf(DoorNode* doors) {
  std::vector<int> out;
  for (DoorNode* d = doors; d; d = d->next) out.push_back(d->index);
  std::reverse(out.begin(), out.end());  // the list holds the newest first
  return out;
}

// A null mark counts as lacking the flags, so callers can pass the result of a child search
// straight in and a missing child is refused.
bool BothFlags(const NavMark* m) { return m && m->flag && m->value; }

// A yaw moved into (-pi, pi].
float WrappedYaw(float y) {
  // A yaw that is not finite becomes 0 instead of spreading to every later turn. The remainder
  // lies in [-pi, pi], and the lower end is moved to pi. For example, 3.5 pi becomes -0.5 pi.
  if (!std::isfinite(y)) return 0;
  y = std::remainder(y, kTwoPi);
  return y <= -kPi ? y + kTwoPi : y;
}

// A turn in front of every move, and the turn records of the entering
// steps. False when the pool ran out.
bool AddTurns(ZMonster* actor, QueuedAction** list, const Vec3& startAngles, int walkType, int pose) {
  Vec3 heading = startAngles;
  // First pass: a turn is linked in before each step, from the heading the previous turn ended
  // with. The pointer is moved on to the link behind the new turn, so the loop goes on after the
  // move and never treats it twice.
  for (QueuedAction** p = list; *p; p = &(*p)->next) {
    QueuedAction* a = *p;
    if (a->WType != ActionKind::akStep && a->WType != ActionKind::akStepTurn) continue;
    QueuedAction* turn = NewTurn(actor, heading, a->Origin, a->Destination, walkType, pose);
    if (!turn) return false;
    // A step that names an actor hands the same actor to the turn in front of it.
    if (a->WType == ActionKind::akStep && a->Options1.AsActor())
      turn->Options1 = ActionWord::Actor(a->Options1.AsActor());
    // The next turn starts from the heading wrapped into one turn, so that
    // yaws never pile up past a whole turn along a path.
    heading.y = WrappedYaw(turn->Destination.y);
    turn->next = a;
    *p = turn;
    p = &turn->next;
  }
  heading = startAngles;
  // Second pass: entering steps carry their turn as a record of six floats instead of a separate
  // action. Such a step takes over the turn that follows it, unlinking it from the list; when none
  // follows, a turn is built from the heading reached so far.
  for (QueuedAction* a = *list; a; a = a->next) {
    if (a->WType == ActionKind::akTurn) {
      heading = a->Destination;
      heading.y = WrappedYaw(heading.y);
      continue;
    }
    // An entering step whose word is already filled keeps what it has.
    if (a->WType != ActionKind::akStepTurn || !a->Options1.IsZero()) continue;
    QueuedAction* turn = nullptr;
    if (a->next && a->next->WType == ActionKind::akTurn) {
      turn = a->next;
      a->next = turn->next;
      turn->next = nullptr;
    } else {
      turn = BuildTurnAction(heading, a->Origin, a->Destination, 0);
      if (!turn) return false;
    }
    const bool ok = GiveTurnRecord(a, turn);
    heading = turn->Destination;
    // The numbers were copied into the step's record, so the turn is freed whether or not the copy
    // succeeded.
    DestroyQueuedAction(turn, true);
    if (!ok) return false;
  }
  return true;
}

}  // namespace

float NavEdgeCostOpen(NavNode* node, NavNode* goal, const BoundBox& box, ZMonster* searcher) {
  if (!node || !goal || !node->mark || !goal->mark) return 0;
  const Vec3 goalPos = goal->mark->position;
  const Vec3 point = MarkPoint(node->mark, box.diagonal);
  float h = Vec3Distance(goalPos, point);
  // Fresh corpses of the searcher's own side make a node look farther away. One within 5 units of
  // the straight line between node and goal adds 100 less twice its time dead: 80 at a time of 10,
  // 2 at 49, and nothing from 50 on. Several corpses add up.
  if (searcher && searcher->m_Path.AvoidFreshCorpses) {
    SafeList* dead = ActorNeighbours().DeadActors();
    if (dead) {
      for (SafeListIter it(*dead); it.Next();) {
        ZMonster* corpse = AsActor(it.As<WorldObject>());
        if (!corpse || corpse->SideIndex != searcher->SideIndex || !(corpse->m_Vitals.TimeIAmDead < 50)) continue;
        if (PointSegmentDistSq(corpse->m_Position, goalPos, point - goalPos, nullptr) < 25)
          h += 100 - 2 * corpse->m_Vitals.TimeIAmDead;
      }
    }
  }
  return h;
}

bool FindActorPath(NavGraph& g, NavNode* start, NavNode* goal, ZMonster* actor, const BoundBox& box, float legLimit) {
  if (!actor || !start || !goal) return false;
  SearchParams params{box, actor};
  ActorSearcher searcher(actor, params);
  // The graph's previous params and searcher are saved and put back, because the ones set here
  // live on this stack frame and would dangle after the return. It also lets a search be started
  // while another one's settings are in place.
  const void* oldParams = g.m_PathParams;
  NavSearcher* oldSearcher = g.m_Searcher;
  g.m_PathParams = &params;
  g.m_Searcher = &searcher;
  const bool ok = legLimit > 0 ? g.FindPathVia(start, goal, legLimit) : g.FindPath(start, goal);
  g.m_PathParams = oldParams;
  g.m_Searcher = oldSearcher;
  return ok;
}

// Despite the name, true means the leg can be walked. Short legs at either end of the path may get
// a detailed route search while the budget lasts; the rest get one box sweep and a ground check,
// which is cheaper.
bool NavEdgeCostBlocked(NavLegContext& c) {
  const auto* params = static_cast<const SearchParams*>(c.pathParams);
  if (!params || !c.node || !c.previous || !c.edge || !c.node->mark || !c.previous->mark) return false;
  const BoundBox& box = params->box;
  const Vec3 a = MarkPoint(c.node->mark, box.diagonal);
  const Vec3 b = MarkPoint(c.previous->mark, box.diagonal);
  bool detailed = false;
  // Only edges cheaper than 20 qualify. budget[1] pays for legs at the goal and budget[0] for legs
  // at the start, each use taking one off, so a search does a bounded number of detailed tests.
  if (c.edge->cost < 20) {
    if (c.budget[1] > 0 && c.node == c.goal) {
      --c.budget[1];
      detailed = true;
    } else if (c.budget[0] > 0 && c.previous == c.start) {
      --c.budget[0];
      detailed = true;
    }
  }
  if (detailed) {
    RoutePoint* chain = nullptr;
    const float r = FindRoute(a, b, box, 70, nullptr, &chain);
    if (r <= 20) {
      // The route found is handed to the edge, which then owns it, and ReadPath later turns it
      // into steps. An edge that has its own points keeps those, so the chain is freed. A null
      // chain is stored too and means a straight leg.
      if (c.edge->pointCount > 0) {
        RoutePoint::FreeList(chain);
      } else {
        RoutePoint::FreeList(c.edge->route);
        c.edge->route = chain;
      }
      return true;
    }
    RoutePoint::FreeList(chain);
    // A detour costing more than 20 but still possible is not stored; the leg then passes only if
    // there is floor along the straight line.
    if (r >= kNavImpossible) return false;
    return HasGroundAlong(a, b, box);
  }
  CollisionWorld* w = CurrentCollisionWorld();
  if (!w) return false;
  // The sweep works on copies, so the ground check below gets the mark points exactly as computed.
  Vec3 from = a, to = b;
  if (w->TestSweptBox(from, to, box.min, box.max, nullptr, nullptr)) return false;
  return HasGroundAlong(a, b, box);
}

int NavEdgeCostWatched(NavNode* node, NavNode* previous, ZMonster* searcher, const BoundBox& box) {
  if (!searcher || senses::IsCountedSide(searcher->SideIndex) || !node || !previous) return 0;
  CollisionWorld* w = CurrentCollisionWorld();
  if (!w || !node->mark || !previous->mark) return 0;
  // Each planning pass takes a fresh query stamp before it looks at the actors, as Run and
  // ReadPath also do.
  searcher->m_Path.m_PathStamp = int(w->NextQueryStamp());
  DetourNode* tree = nullptr;
  const int r = PlanActorDetour(MarkPoint(previous->mark, box.diagonal), MarkPoint(node->mark, box.diagonal), searcher,
                                box, &tree);
  // Only the verdict matters during the search. The detour is thrown away here and planned again
  // in ReadPath for the legs that end up on the path and carry neWatched.
  DetourNode::Free(tree);
  return r;
}

namespace {

struct StartState {
  Vec3 position, angles;
  int pose = 2, ladder = -1;
};

// Holds the state of one build. Run settles the start and tries the direct route; Direct turns
// that route into actions or asks for the graph; Graph searches and has ReadPath produce the
// actions from goal to start. A null list can mean that no path exists or that no move was needed.
class PathBuild {
 public:
  PathBuild(ZMonster* actor, const Vec3& destination, int walkType, bool now, int approach, PathRequest* request)
      : a_(actor), dest_(destination), walk_(walkType), now_(now), approach_(approach), request_(request) {}

  QueuedAction* Run(bool withLadderExit);

 private:
  QueuedAction* Direct(DoorNode* doors, RoutePoint* route, DetourNode* tree, bool& toGraph);
  QueuedAction* Graph();
  bool ReadPath(NavGraph& g, NavNode* start, NavNode* goal, QueuedAction** list);
  QueuedAction* Finish(QueuedAction* list, bool withLadderExit) {
    // The ladder exit goes on after everything else, since it has to run before the path, which
    // was planned from the ladder's upper end.
    if (withLadderExit) PrependLadderExit(&list, start_.ladder, ladderStart_, a_);
    return list;
  }

  ZMonster* a_;
  Vec3 dest_;
  int walk_;
  bool now_;
  int approach_;
  PathRequest* request_;
  CollisionWorld* world_ = nullptr;
  StartState start_;
  // Where the actor really is, kept apart because start_.position is moved to the ladder's upper
  // end for planning.
  Vec3 ladderStart_;
  BoundBox box_;
  bool counted_ = false;
  bool local_ = false;
  float limit_ = kNavImpossible;
};

QueuedAction* PathBuild::Run(bool withLadderExit) {
  world_ = CurrentCollisionWorld();
  limit_ = request_ ? request_->limit : kNavImpossible;
  // A path for now starts from the actor's present state; otherwise it starts where the actions
  // already queued will leave the actor, so it can be added behind them.
  if (now_) {
    start_ = {a_->m_Position, a_->m_Angles, a_->CurrentPose, a_->m_Path.OnLadderID};
  } else {
    start_ = {QueuedEndPosition(*a_), QueuedEndHeading(*a_), a_->m_Queue.GetQueuedEndPose(),
              a_->m_Queue.GetQueuedEndLadder()};
  }
  box_ = MakePathBox(start_.pose);
  ladderStart_ = start_.position;
  if (!world_ || !world_->HasCollision()) return nullptr;
  // A ladder index beyond this level's ladders is treated as not being on one.
  if (start_.ladder >= int(world_->m_Ladders.size())) start_.ladder = -1;
  if (start_.ladder >= 0) {
    const CollisionWorld::Ladder& l = world_->m_Ladders[std::size_t(start_.ladder)];
    const NavMark* upper =
        l.ends[0] && l.ends[1] && l.ends[1]->position.y > l.ends[0]->position.y ? l.ends[1] : l.ends[0];
    if (upper) {
      start_.position = MarkPoint(upper, box_.diagonal);
    } else {
      start_.ladder = -1;
    }
  }
  counted_ = senses::IsCountedSide(a_->SideIndex);
  local_ = a_->IsOnLocalSide();
  const Vec3 p = start_.position;

  DoorNode* doors = nullptr;
  RoutePoint* route = nullptr;
  float cost = FindRoute(p, dest_, box_, limit_, &doors, &route);
  // Close enough already: the place is set to the destination outright and the empty list means
  // nothing has to be walked. Counted sides accept a cost up to 0.1, others only up to 0.005. A
  // door on the way rules this out, however short the route.
  if (cost <= 0.1f && !doors && (counted_ || cost <= 0.005f)) {
    if (now_) {
      a_->m_Position = dest_;
    } else {
      a_->m_Queue.SetQueuedEndPosition(dest_);
    }
    RoutePoint::FreeList(route);
    return nullptr;
  }
  // A detour tree, when one is needed, decides the direct actions.
  DetourNode* tree = nullptr;
  if (cost < kNavImpossible) {
    // Direct routes cheaper than 20 skip the floor test. Only a straight line, with no route
    // points, is tested against standing actors: result 1 gives up the direct way, while 2 leaves
    // a detour in the tree for Direct to use.
    if (cost >= 20 && !HasGroundAlong(p, dest_, box_)) {
      cost = kNavImpossible;
    } else if (!route) {
      a_->m_Path.m_PathStamp = int(world_->NextQueryStamp());
      const int r = SegmentBlockedByActor(p, dest_, a_, true, box_, &tree, false);
      if (r == 1) cost = kNavImpossible;
    }
  }
  if (cost < kNavImpossible && counted_ && a_->m_Path.m_NavRouteTest) {
    // The test takes marks, so both ends are wrapped in records that live just for this call.
    std::unique_ptr<NavMark> from(PointRecord(p)), to(PointRecord(dest_));
    if (a_->m_Path.m_NavRouteTest(a_->m_Path.m_NavBlockTestData, from.get(), to.get(), cost)) cost = kNavImpossible;
  }
  if (cost < kNavImpossible) {
    bool toGraph = false;
    QueuedAction* list = Direct(doors, route, tree, toGraph);
    // Without toGraph an empty list is final: a direct route that failed while being turned into
    // actions is not tried again on the graph.
    if (!toGraph) return list ? Finish(list, withLadderExit) : nullptr;
    // Direct has already freed all three lists, so the pointers are cleared before the frees
    // below.
    doors = nullptr, route = nullptr, tree = nullptr;
  }
  DoorNode::FreeList(doors);
  RoutePoint::FreeList(route);
  DetourNode::Free(tree);
  box_ = MakePathBox(start_.pose);
  QueuedAction* list = Graph();
  return list ? Finish(list, withLadderExit) : nullptr;
}

// The direct route becomes actions. The lists handed in
// are freed here; toGraph asks for the graph search instead.
QueuedAction* PathBuild::Direct(DoorNode* doors, RoutePoint* route, DetourNode* tree, bool& toGraph) {
  const Vec3 p = start_.position;
  auto release = [&] {
    DoorNode::FreeList(doors);
    RoutePoint::FreeList(route);
    DetourNode::Free(tree);
  };
  // With an approach asked for, a destination at a mark is entered through its best child mark: a
  // path to the child, then an entering step from there to the destination.
  if (approach_ != 0) {
    if (NavMark* m = world_->FindNearestMark(dest_, world_->m_MarkScale, 0.01f)) {
      NavMark* g = FindBestChildMark(p, m, box_);
      if (g && (!counted_ || BothFlags(g))) {
        release();
        const Vec3 gp = MarkPoint(g, box_.diagonal);
        // The inner build has approach 0, so it skips this block and the nesting stops at one
        // level. It adds no ladder exit, because the outer build puts that in front of the
        // finished list.
        QueuedAction* list = PathBuild(a_, gp, walk_, now_, 0, nullptr).Run(false);
        // An empty inner list is fine when the actor already stands within 0.1 of the child mark;
        // farther off it means failure.
        if (!list && Vec3Distance(p, gp) > 0.1f) return nullptr;  // no way to the child mark
        // The entering turn starts from the heading of the last turn in the inner path, or from
        // the starting heading when that path has none.
        Vec3 heading = start_.angles;
        for (QueuedAction* x = list; x; x = x->next)
          if (x->WType == ActionKind::akTurn) heading = x->Destination;
        QueuedAction* turn = BuildTurnAction(heading, gp, dest_, walk_);
        QueuedAction* enter = NewMove(a_, ActionKind::akStepTurn, gp, dest_, walk_, start_.pose);
        if (!turn || !enter || !GiveTurnRecord(enter, turn)) {
          DestroyQueuedAction(turn, true);
          DestroyQueuedAction(enter, true);
          FreeActionList(&list);
          return nullptr;
        }
        DestroyQueuedAction(turn, true);
        Append(&list, enter);
        return list;
      }
      // The plain direct walk goes on only if no child is better and, for a counted side, the mark
      // itself has both flags. A counted side whose best child or mark lacks them is sent to the
      // graph.
      if (!(!g && (!counted_ || BothFlags(m)))) {
        release();
        toGraph = true;
        return nullptr;
      }
    }
  }
  QueuedAction* list = nullptr;
  bool ok = true;
  if (tree) {
    ok = BuildDetourActions(a_, p, dest_, tree, &list, walk_, start_.pose, box_);
    // BuildDetourActions has freed the tree, so the pointer is cleared to keep release() from
    // freeing it again.
    tree = nullptr;
  } else {
    std::vector<Vec3> points{p};
    for (RoutePoint* c = route; c; c = c->next) points.push_back({c->x, c->y, c->z});
    points.push_back(dest_);
    // The steps are made from the last pair of points to the first, because each is pushed to the
    // front. Points p, a, b, dest give b-dest, then a-b, then p-a, and the list reads in walking
    // order.
    for (std::size_t i = points.size() - 1; i > 0 && ok; --i) {
      QueuedAction* step = NewMove(a_, ActionKind::akStep, points[i - 1], points[i], walk_, start_.pose);
      if (!step) {
        ok = false;
        break;
      }
      PushFrontAction(&list, step);
    }
  }
  // Doors go in once the steps exist, since they split them. A locked door makes the build fail
  // only for an actor on the local side; others keep the path.
  if (ok && !InsertDoorActions(&list, a_, DoorsOf(doors)) && local_) ok = false;
  if (ok) {
    QueuedAction* turn = NewTurn(a_, start_.angles, p, dest_, walk_, start_.pose);
    if (turn) {
      PushFrontAction(&list, turn);
    } else {
      ok = false;
    }
  }
  release();
  if (!ok) FreeActionList(&list);
  return list;
}

QueuedAction* PathBuild::Graph() {
  NavGraph* graph = world_->m_Graph.get();
  // A counted side searches its group's plan graph when the hook supplies one, and the level's
  // graph otherwise.
  if (counted_)
    if (NavGraph* plan = GetActionHooks().GetGroupPlanArea(a_)) graph = plan;
  if (!graph || graph->m_Count < 3) return nullptr;
  NavGraph& g = *graph;
  const float d = box_.diagonal;

  // A computer actor standing by a child mark starts from it.
  Vec3 start = start_.position;
  bool entered = false;
  const Vec3 remembered = start;
  if (counted_ && senses::SideKind(a_->SideIndex) == 1) {
    NavMark* child = world_->FindNearestChildMark(start, world_->m_MarkScale, 0.225f);
    if (child && !BothFlags(child)) {
      start = MarkPoint(child, d);
      entered = true;
    }
  }

  // The temporary start and goal nodes.
  std::unique_ptr<NavMark> startRecord(PointRecord(start)), goalRecord(PointRecord(dest_));
  NavNode* startNode = g.Node(g.StartSlot());
  bool newStart = true;
  // A reused start node keeps the edges of the build that left it and none are worked out anew, so
  // it suits only a search from the same place. It gets the new record here, before
  // ForgetKeptStart frees the old one it pointed at.
  if (request_ && request_->reuseStart && startNode) {
    startNode->SetMark(startRecord.get());
    newStart = false;
  } else {
    startNode = g.SetNode(g.StartSlot(), startRecord.get());
  }
  ForgetKeptStart(&g);
  NavNode* goalNode = g.SetNode(g.GoalSlot(), goalRecord.get());
  if (!startNode || !goalNode) {
    g.RemoveNode(g.StartSlot());
    g.RemoveNode(g.GoalSlot());
    return nullptr;
  }

  // How far the whole way and each leg may go.
  float limit = limit_, legLimit = 0;
  PathSearchLimits(start, dest_, limit_, a_->m_Path.MoveFreely != 0, &limit, &legLimit);

  // Edges into the goal: copied from the mark asked for, or from every mark
  // that faces the goal and reaches it within a leg.
  NavMark* atDest = world_->FindNearestMark(dest_, world_->m_MarkScale, 0.01f);
  NavNode* destNode = request_ && request_->destMark ? g.FindNodeOfMark(request_->destMark) : nullptr;
  // Nodes below the start slot stand for the level's marks; the temporary start and goal are not
  // accepted as the source.
  if (destNode && destNode->index < g.StartSlot()) {
    // The edges run outward from the mark, so each is copied the other way round, from neighbour
    // to goal, at the same cost. This saves a route search for every neighbour.
    for (NavEdge* e = destNode->edges; e; e = e->next) {
      NavNode* t = e->target;
      if (!t || !t->mark) continue;
      // When the destination lies at a mark, a neighbour gets an edge only if the best child seen
      // from it exists and has both flags.
      if (atDest && !BothFlags(FindBestChildMark(MarkPoint(t->mark, d), atDest, box_))) continue;
      if (NavEdge* copy = g.AddEdge(t, goalNode, e->cost, true)) copy->flags = e->flags | neProven;
    }
  } else {
    for (int i = 0; i < g.StartSlot(); ++i) {
      NavNode* n = g.Node(i);
      if (!n || !n->mark) continue;
      const NavMark* m = n->mark;
      // A mark counts as facing the goal when the goal lies on the front of either side vector,
      // the plane itself included. This cheap test runs before the costly distance search.
      if (!(Dot(dest_ - m->position, m->side1) >= 0 || Dot(dest_ - m->position, m->side2) >= 0)) continue;
      const Vec3 mp = MarkPoint(m, d);
      const float e = DistanceCostWithin(mp, dest_, box_, legLimit);
      if (!(e >= 0 && e < kNavImpossible)) continue;
      if (atDest && !BothFlags(FindBestChildMark(mp, atDest, box_))) continue;
      g.AddEdge(n, goalNode, e, false);
    }
  }
  // Edges out of the start, from every mark facing it within a leg.
  if (newStart) {
    for (int i = 0; i < g.StartSlot(); ++i) {
      NavNode* n = g.Node(i);
      if (!n || !n->mark) continue;
      const NavMark* m = n->mark;
      if (!(Dot(start - m->position, m->side1) >= 0 || Dot(start - m->position, m->side2) >= 0)) continue;
      const float e = DistanceCostWithin(start, MarkPoint(m, d), box_, legLimit);
      if (e >= 0 && e < kNavImpossible) g.AddEdge(startNode, n, e, false);
    }
  }

  // The search, with this actor's checks on each edge.
  SearchParams params{box_, a_};
  ActorSearcher searcher(a_, params);
  const void* oldParams = g.m_PathParams;
  NavSearcher* oldSearcher = g.m_Searcher;
  g.m_PathParams = &params;
  g.m_Searcher = &searcher;
  float found = limit;
  // found goes in as the limit and comes back as the cost; the request's limit is overwritten with
  // it only on success.
  const bool ok = g.FindPath(startNode, goalNode, &found);
  if (ok && request_) request_->limit = found;

  QueuedAction* list = nullptr;
  // The way back is stored on the nodes and edges, so it has to be read before the temporary nodes
  // are removed. A half-built list is freed and becomes null.
  if (ok && !ReadPath(g, startNode, goalNode, &list)) FreeActionList(&list);
  if (list && !AddTurns(a_, &list, start_.angles, walk_, start_.pose)) FreeActionList(&list);
  g.m_PathParams = oldParams;
  g.m_Searcher = oldSearcher;

  // The temporary nodes go (a kept start keeps its record alive).
  if (request_ && request_->keepStart) {
    g_keptStart.graph = &g;
    g_keptStart.record = std::move(startRecord);
  } else {
    g.RemoveNode(g.StartSlot());
  }
  g.RemoveNode(g.GoalSlot());

  // The step from where the actor stands into the child mark.
  if (entered) {
    QueuedAction* step = NewMove(a_, ActionKind::akStepTurn, remembered, start, 1, start_.pose);
    QueuedAction* turn = BuildTurnAction(start_.angles, start, remembered, 0);
    if (step && turn && GiveTurnRecord(step, turn)) {
      PushFrontAction(&list, step);
    } else {
      DestroyQueuedAction(step, true);
    }
    DestroyQueuedAction(turn, true);
  }
  return list;
}

// From the goal back to the start, each action put in front.
bool PathBuild::ReadPath(NavGraph& g, NavNode* startNode, NavNode* goalNode, QueuedAction** list) {
  const float d = box_.diagonal;
  const float k = LadderOffset(a_->m_Model);
  Vec3 x = dest_;
  NavMark* previousMark = nullptr;
  bool lastLeg = true;
  int counter = 0;
  NavEdge* e = goalNode->pathEdge;
  NavMark* mark = nullptr;
  NavNode* n = NavGraph::StepPath(startNode, goalNode, &mark);
  // A chain longer than the graph has nodes runs in a circle.
  const int chainLimit = g.m_Count + 2;
  while (n) {
    if (!n->mark) return false;
    const Vec3 q = MarkPoint(n->mark, d);
    // Approach 1 enters every mark on the way through a child; approach 2 only the last mark
    // before the goal. In the first round previousMark is null, and lastLeg turns false after the
    // second, so approach 2 can act in the second round alone.
    if (previousMark && (approach_ == 1 || (approach_ == 2 && lastLeg))) {
      if (NavMark* child = FindBestChildMark(q, previousMark, box_)) {
        const Vec3 cp = MarkPoint(child, d);
        QueuedAction* enter = NewMove(a_, ActionKind::akStepTurn, cp, x, walk_, start_.pose);
        if (!enter) return false;
        PushFrontAction(list, enter);
        // The entering step covers the child mark to x, so the leg built below has to end at the
        // child instead.
        x = cp;
      }
    }
    if (e && (e->flags & neWatched)) {
      // The actors are looked at again, as the search kept no detour. x may also have moved to a
      // child mark since. BuildDetourActions takes over the tree and frees it.
      a_->m_Path.m_PathStamp = int(world_->NextQueryStamp());
      DetourNode* tree = nullptr;
      PlanActorDetour(q, x, a_, box_, &tree);
      if (!BuildDetourActions(a_, q, x, tree, list, walk_, start_.pose, box_)) return false;
    } else if (e && (e->flags & neLink)) {
      int ladder = world_->FindLadderAtMark(n->mark);
      if (ladder < 0 && e->target) ladder = world_->FindLadderAtMark(e->target->mark);
      const bool up = q.y < x.y;
      // The meeting point of the two ladder actions lies k below the top, above or below the lower
      // end. With ends at heights 0 and 4 and k = 1 it is at 3: going up climbs 0 to 3 and then
      // gets off to 4, going down gets on from 4 to 3 and then climbs to 0.
      const Vec3 t = up ? Vec3{q.x, x.y - k, q.z} : Vec3{x.x, q.y - k, x.z};
      QueuedAction* first = NewQueuedAction(up ? ActionKind::akLadderClimb : ActionKind::akLadderEnd);
      QueuedAction* second = NewQueuedAction(up ? ActionKind::akLadderEnd : ActionKind::akLadderClimb);
      if (!first || !second) {
        DestroyQueuedAction(first, true);
        DestroyQueuedAction(second, true);
        return false;
      }
      first->Origin = q, first->Destination = t;
      second->Origin = t, second->Destination = x;
      for (QueuedAction* l : {first, second}) {
        l->Options = up ? 1 : 0;
        l->Options1 = ladder;
        SetActionDuration(a_, l);
      }
      // The second action is pushed first, so that the first ends up in front of it.
      PushFrontAction(list, second);
      PushFrontAction(list, first);
    } else if (LengthSq(q - x) > 0.00001f) {
      std::vector<Vec3> points{q};
      if (e && e->pointCount > 0 && e->points) {
        for (int i = 0; i < e->pointCount; ++i) points.push_back(e->points[i]);
      } else if (e && e->route) {
        std::vector<Vec3> chain;
        for (RoutePoint* r = e->route; r; r = r->next) chain.push_back({r->x, r->y, r->z});
        // A stored route may run either way along the edge. If its first point is at least as far
        // from x as its second, it already leads towards x; otherwise it is reversed. With x at 0,
        // points at 8 and 3 stay, while 3 and 8 are turned round.
        const bool forwards = chain.size() > 1 && Vec3Distance(chain[0], x) >= Vec3Distance(chain[1], x);
        if (!forwards) std::reverse(chain.begin(), chain.end());
        points.insert(points.end(), chain.begin(), chain.end());
      }
      points.push_back(x);
      for (std::size_t i = points.size() - 1; i > 0; --i) {
        QueuedAction* step = NewMove(a_, ActionKind::akStep, points[i - 1], points[i], walk_, start_.pose);
        if (!step) return false;
        PushFrontAction(list, step);
      }
    }
    if (e && e->doors) {
      std::vector<int> doors;
      // doors[0] is the count and the entries are door numbers plus one, so 0 marks an empty
      // place. The array 2, 5, 0 gives door 4 alone.
      for (int i = 1; i <= e->doors[0]; ++i)
        if (e->doors[i] > 0) doors.push_back(e->doors[i] - 1);
      if (!InsertDoorActions(list, a_, doors) && local_) return false;
    }
    x = q;
    previousMark = n->mark;
    e = n->pathEdge;
    ++counter;
    if (counter == 2) lastLeg = false;
    if (counter > kLocalStepLimit && local_) return false;
    if (counter > chainLimit) {
      LogMessage(5, "Path of \"%s\": the graph's way back runs in a circle", a_->Name ? a_->Name : "");
      return false;
    }
    // Checked after the leg is built, so the leg out of the start node is part of the list.
    if (n == startNode) return true;
    n = NavGraph::StepPath(startNode, n, &mark);
  }
  return false;  // the way back never reached the start
}

}  // namespace

QueuedAction* ActorPathState::BuildPath(const Vec3& destination, int walkType, bool now, int approach,
                                        PathRequest* request) {
  return PathBuild(&m_Actor, destination, walkType, now, approach, request).Run(true);
}

// Asks by building a real path and throwing it away. It reuses a start node left by an earlier
// build with keepStart, and since keepStart is not set here, a graph search removes that node
// again.
bool ActorPathState::CanReachMark(NavMark* mark) {
  if (!mark) return false;
  PathRequest request;
  request.limit = kNavImpossible;
  request.reuseStart = 1;
  request.destMark = mark;
  // The same test as a walk would use, but with the diagonal of the actor's present collision box.
  const Vec3 point = MarkPoint(mark, m_Actor.GetCollisionBox()->diagonal);
  QueuedAction* list = BuildPath(point, 0, true, 0, &request);
  // A build that collapsed to nothing put the actor on the point: reached too.
  const bool found = list != nullptr || m_Actor.m_Position == point;
  FreeActionList(&list);
  return found;
}

void PathSearchLimits(const Vec3& start, const Vec3& dest, float asked, bool moveFreely, float* limit,
                      float* legLimit) {
  *limit = asked;
  // On level ground a way of 10 gives a limit of 30, which also caps the legs; a way of 100 gives
  // 165 with legs of 75. A distance of 5 with a climb of 3 gives 7.5 + 15 + 15 = 37.5. A limit the
  // caller chose is used unchanged.
  if (asked == kNavImpossible && !moveFreely)
    *limit = 1.5f * Vec3Distance(start, dest) + 5 * std::fabs(start.y - dest.y) + 15;
  *legLimit = std::min(*limit, 75.0f);
}

// Overwrites the action's next pointer, so it takes a single action, not a chain; anything linked
// behind it would be lost.
void PushFrontAction(QueuedAction** list, QueuedAction* a) {
  a->next = *list;
  *list = a;
}
