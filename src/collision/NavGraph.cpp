#include "collision/NavGraph.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "collision/CollisionWorld.h"
#include "collision/NavMark.h"
#include "collision/Routes.h"
#include "core/SmallBlockPool.h"

namespace {

constexpr int kBuckets = 500;
constexpr std::int16_t kUnreached = -1, kNowhere = -2, kSortedOpen = 500;

float AtLeast001(float c) { return c > 0 ? c : 0.01f; }

int SlotOf(const NavSearcher* s) {
  const int slot = s ? s->m_NavSlot : 0;
  return slot >= 0 && slot < kNavSlots ? slot : 0;
}

int BucketOf(float f) {
  if (!(f < 499.0f)) return 499;  // also infinity and not a number
  if (!(f >= 0)) return 0;
  return int(f);
}

void FreeAlternatives(NavSearchRecord* r) {
  while (r->alternatives) {
    NavAlternative* n = r->alternatives->next;
    PoolDelete(r->alternatives);
    r->alternatives = n;
  }
}

// Doubly linked record lists: the buckets, the unreached list, the sorted list.
struct RecordLists {
  NavSearchRecord* heads[kBuckets + 1] = {};  // 0..499 buckets, 500 the sorted open list
  NavSearchRecord* unreached = nullptr;
  NavSearchRecord* tail = nullptr;  // of the sorted open list

  NavSearchRecord*& Head(std::int16_t list) { return list == kUnreached ? unreached : heads[list]; }
  void Unlink(NavSearchRecord* r) {
    if (r->list == kNowhere) return;
    if (r->prev) {
      r->prev->next = r->next;
    } else {
      Head(r->list) = r->next;
    }
    if (r->next) {
      r->next->prev = r->prev;
    } else if (r->list == kSortedOpen) {
      tail = r->prev;
    }
    r->prev = r->next = nullptr;
    r->list = kNowhere;
  }
  void PushHead(NavSearchRecord* r, std::int16_t list) {
    r->list = list;
    r->prev = nullptr;
    r->next = Head(list);
    if (r->next) r->next->prev = r;
    Head(list) = r;
  }
  // Into the sorted open list after every record of g not above r's.
  void InsertSorted(NavSearchRecord* r) {
    NavSearchRecord* after = tail;
    while (after && after->g > r->g) after = after->prev;
    r->list = kSortedOpen;
    r->prev = after;
    r->next = after ? after->next : heads[kSortedOpen];
    if (r->next) {
      r->next->prev = r;
    } else {
      tail = r;
    }
    (after ? after->next : heads[kSortedOpen]) = r;
  }
};

void PushAlternative(NavSearchRecord* r, float g, float f, NavNode* pred, NavEdge* edge) {
  auto* a = PoolNew<NavAlternative>();
  a->g = g, a->f = f, a->predecessor = pred, a->edge = edge;
  a->next = r->alternatives;
  r->alternatives = a;
}

}  // namespace

void FreeNavEdge(NavEdge* e) {
  if (!e) return;
  delete[] e->doors;
  delete[] e->points;
  RoutePoint::FreeList(e->route);
  PoolDelete(e);
}

float NavEdge::CostWithDoors(const CollisionWorld* world) const {
  float c = cost;
  if (!doors) return c;
  if (!world) world = CurrentCollisionWorld();
  if (!world) return c;
  const int count = world->SwitchCount();
  for (int i = 1; i <= doors[0]; ++i) {
    const int r = doors[i];
    const int index = std::abs(r) - 1;
    if (r == 0 || index >= count) continue;
    const bool shut = world->SwitchState(index) == 0;
    if (r > 0 ? shut : !shut) c += 7;
  }
  return c;
}

bool NavEdge::NeedsDoorSwitch(const CollisionWorld* world) const {
  if (!doors) return false;
  if (!world) world = CurrentCollisionWorld();
  if (!world) return false;
  for (int i = 1; i <= doors[0]; ++i) {
    const int r = doors[i];
    if (r < 0 && -r - 1 < world->SwitchCount() && world->SwitchState(-r - 1) == 0) return true;
  }
  return false;
}

NavGraph::NavGraph(int count) : m_Count(count < 2 ? 2 : count) { NavGraph::Init(); }

NavGraph::~NavGraph() { NavGraph::Clear(); }

void NavGraph::Init() {
  m_Nodes = new NavNode*[std::size_t(m_Count)]();
  m_Searcher = nullptr;
  for (auto& u : m_SlotUsers) u = 0;
}

void NavGraph::FreeNode(NavNode* n) {
  if (!n) return;
  if (n->record) {
    FreeAlternatives(n->record);
    PoolDelete(n->record);
  }
  FreeNavEdge(n->goalEdge);
  FreeNavEdge(n->startEdge);
  while (n->edges) {
    NavEdge* next = n->edges->next;
    FreeNavEdge(n->edges);
    n->edges = next;
  }
  PoolDelete(n);
}

void NavGraph::Clear() {
  if (!m_Nodes) return;
  for (int i = 0; i < m_Count; ++i) FreeNode(m_Nodes[i]);
  delete[] m_Nodes;
  m_Nodes = nullptr;
}

NavNode* NavGraph::SetNode(int index, NavMark* mark) {
  if (index < 0 || index >= m_Count) return nullptr;
  if (m_Nodes[index]) RemoveNode(index);
  auto* n = PoolNew<NavNode>();
  n->mark = mark;
  n->index = index;
  m_Nodes[index] = n;
  return n;
}

NavNode* NavGraph::FindNodeOfMark(const NavMark* mark) const {
  for (int i = 0; i < m_Count - 1; ++i)
    if (m_Nodes[i] && m_Nodes[i]->mark == mark) return m_Nodes[i];
  return nullptr;
}

NavEdge* NavGraph::AddEdge(NavNode* from, NavNode* to, float cost, bool proven, std::int16_t* doors,
                           std::int16_t pointCount, Vec3* points) {
  if (!from || !to) {
    delete[] doors;
    delete[] points;
    return nullptr;
  }
  auto* e = PoolNew<NavEdge>();
  e->target = to;
  e->cost = AtLeast001(cost);
  e->doors = doors;
  e->pointCount = points ? pointCount : 0;
  e->points = points;
  if (proven) e->flags |= neProven;
  if (m_Searcher && m_Searcher->m_NavBlockTest) e->flags |= 1u << (neCheckShift + SlotOf(m_Searcher));
  if (to == m_Nodes[GoalSlot()]) {
    FreeNavEdge(from->goalEdge);
    from->goalEdge = e;
  } else if (to == m_Nodes[StartSlot()]) {
    FreeNavEdge(from->startEdge);
    from->startEdge = e;
  } else {
    e->next = from->edges;
    from->edges = e;
  }
  return e;
}

NavEdge* NavGraph::AddEdge2(NavNode* from, NavNode* to, float cost, float secondCost, bool proven,
                            std::int16_t* doors) {
  NavEdge* e = AddEdge(from, to, cost, proven, doors, 0, nullptr);
  if (e) e->secondCost = AtLeast001(secondCost);
  return e;
}

NavEdge* NavGraph::FindEdge(NavNode* from, NavNode* to) const {
  if (!from || !to) return nullptr;
  if (from->goalEdge && from->goalEdge->target == to) return from->goalEdge;
  if (from->startEdge && from->startEdge->target == to) return from->startEdge;
  for (NavEdge* e = from->edges; e; e = e->next)
    if (e->target == to) return e;
  return nullptr;
}

void NavGraph::SetEdgeCosts(NavNode* from, NavNode* to, float cost, float secondCost) {
  if (NavEdge* e = FindEdge(from, to)) {
    e->cost = AtLeast001(cost);
    e->secondCost = AtLeast001(secondCost);
  }
}

void NavGraph::SetEdgeCost(NavNode* from, NavNode* to, float cost) {
  if (NavEdge* e = FindEdge(from, to)) e->cost = AtLeast001(cost);
}

void NavGraph::UnlinkIncoming(int index) {
  NavNode* gone = Node(index);
  if (!gone) return;
  for (int i = 0; i < m_Count; ++i) {
    NavNode* n = m_Nodes[i];
    if (!n || n == gone) continue;
    // No link may survive into a node that goes: edges, and the last
    // search's way back.
    if (n->predecessor == gone) n->predecessor = nullptr, n->pathEdge = nullptr;
    auto drop = [&](NavEdge*& slot) {
      if (!slot || slot->target != gone) return;
      if (n->pathEdge == slot) n->pathEdge = nullptr;
      FreeNavEdge(slot);
      slot = nullptr;
    };
    drop(n->goalEdge);
    drop(n->startEdge);
    for (NavEdge** p = &n->edges; *p;) {
      if ((*p)->target == gone) {
        NavEdge* dead = *p;
        *p = dead->next;
        if (n->pathEdge == dead) n->pathEdge = nullptr;
        FreeNavEdge(dead);
      } else {
        p = &(*p)->next;
      }
    }
    if (n->record) {
      // Alternatives through the node would restore a dangling way.
      for (NavAlternative** a = &n->record->alternatives; *a;) {
        if ((*a)->predecessor == gone || ((*a)->edge && (*a)->edge->target == gone)) {
          NavAlternative* dead = *a;
          *a = dead->next;
          PoolDelete(dead);
        } else {
          a = &(*a)->next;
        }
      }
    }
  }
}

void NavGraph::RemoveNode(int index) {
  if (!Node(index)) return;
  UnlinkIncoming(index);
  FreeNode(m_Nodes[index]);
  m_Nodes[index] = nullptr;
}

void NavGraph::RemoveNodes(int n, NavNode** nodes) {
  if (n <= 0 || !nodes) return;
  for (int i = 0; i < n; ++i)
    if (nodes[i]) UnlinkIncoming(nodes[i]->index);
  RemoveNode(StartSlot());
  RemoveNode(GoalSlot());
  auto listed = [&](const NavNode* node) {
    for (int i = 0; i < n; ++i)
      if (nodes[i] == node) return true;
    return false;
  };
  int removed = 0;
  for (int i = 0; i < m_Count; ++i)
    if (m_Nodes[i] && listed(m_Nodes[i])) ++removed;
  const int count = m_Count - removed < 2 ? 2 : m_Count - removed;
  auto** slots = new NavNode*[std::size_t(count)]();
  int k = 0;
  for (int i = 0; i < m_Count - 2; ++i) {
    NavNode* node = m_Nodes[i];
    if (node && listed(node)) {
      FreeNode(node);
      continue;
    }
    if (k < count - 2) {
      slots[k] = node;
      if (node) node->index = k;
      ++k;
    } else {
      FreeNode(node);
    }
  }
  delete[] m_Nodes;
  m_Nodes = slots;
  m_Count = count;
}

void NavGraph::Grow(int extra) {
  if (extra <= 0) return;
  RemoveNode(StartSlot());
  RemoveNode(GoalSlot());
  auto** slots = new NavNode*[std::size_t(m_Count + extra)]();
  for (int i = 0; i < m_Count; ++i) slots[i] = m_Nodes[i];
  delete[] m_Nodes;
  m_Nodes = slots;
  m_Count += extra;
}

NavGraph* NavGraph::CopyWithout(int n, NavNode** nodes) const {
  auto listed = [&](const NavNode* node) {
    for (int i = 0; i < n; ++i)
      if (nodes && nodes[i] == node) return true;
    return false;
  };
  int kept = 0;
  for (int i = 0; i < m_Count; ++i)
    if (!(m_Nodes[i] && listed(m_Nodes[i]))) ++kept;
  auto* g = new NavGraph(kept);
  g->m_World = m_World;
  std::vector<NavNode*> map(std::size_t(m_Count), nullptr);
  int k = 0;
  for (int i = 0; i < m_Count; ++i) {
    if (m_Nodes[i] && listed(m_Nodes[i])) continue;
    if (m_Nodes[i]) map[std::size_t(i)] = g->SetNode(k, m_Nodes[i]->mark);
    ++k;
  }
  for (int i = 0; i < m_Count; ++i) {
    NavNode* from = map[std::size_t(i)];
    if (!from) continue;
    auto copy = [&](const NavEdge* e) {
      if (!e || !e->target) return;
      NavNode* to = map[std::size_t(e->target->index)];
      if (to && m_Nodes[e->target->index] == e->target) g->AddEdge(from, to, e->cost, true);
    };
    copy(m_Nodes[i]->goalEdge);
    copy(m_Nodes[i]->startEdge);
    // Keep the list order: add the copies from the tail of the list.
    std::vector<const NavEdge*> list;
    for (const NavEdge* e = m_Nodes[i]->edges; e; e = e->next) list.push_back(e);
    for (auto it = list.rbegin(); it != list.rend(); ++it) copy(*it);
  }
  return g;
}

NavGraph* NavGraph::Copy() const { return CopyWithout(0, nullptr); }

void NavGraph::BlockEdgeForSlot(NavNode* from, NavNode* to) {
  if (NavEdge* e = FindEdge(from, to)) e->flags |= 1u << SlotOf(m_Searcher);
}

void NavGraph::ClearEdgeCheck(NavNode* from, NavNode* to) {
  if (NavEdge* e = FindEdge(from, to)) e->flags &= ~(1u << (neCheckShift + SlotOf(m_Searcher)));
}

NavGraph* NavGraph::BlockEdgesForSlot(int n, NavEdge** edges, int slot) {
  if (slot >= 0 && slot < kNavSlots && edges)
    for (int i = 0; i < n; ++i)
      if (edges[i]) edges[i]->flags |= 1u << slot;
  return this;
}

void NavGraph::ResetSlot(const NavSearcher* searcher) {
  const int slot = SlotOf(searcher);
  for (int i = 0; i < m_Count - 2; ++i) {
    NavNode* n = m_Nodes[i];
    if (!n) continue;
    for (NavEdge* e = n->edges; e; e = e->next) e->flags |= 1u << (neCheckShift + slot);
    n->closedSlots &= ~(1u << slot);
  }
}

void NavGraph::FreeSearchRecords() {
  for (int i = 0; i < m_Count; ++i) {
    NavNode* n = m_Nodes[i];
    if (!n) continue;
    if (!n->record) n->record = PoolNew<NavSearchRecord>();
    FreeAlternatives(n->record);
    *n->record = NavSearchRecord{};
    n->record->node = n;
    n->predecessor = nullptr;
    n->pathEdge = nullptr;
  }
}

bool NavGraph::FindPath(NavNode* start, NavNode* goal, float* maxCost) {
  return Search(start, goal, 0, maxCost, false);
}

bool NavGraph::FindPathLegLimit(NavNode* start, NavNode* goal, float maxLeg, float* maxCost) {
  return Search(start, goal, maxLeg, maxCost, true);
}

bool NavGraph::Search(NavNode* start, NavNode* goal, float maxLeg, float* maxCost, bool legLimit) {
  m_LastExpansions = 0;
  if (!start || !goal || !m_Searcher) return false;
  FreeSearchRecords();
  RecordLists lists;
  for (int i = 0; i < m_Count; ++i)
    if (m_Nodes[i]) lists.PushHead(m_Nodes[i]->record, kUnreached);
  const int slot = SlotOf(m_Searcher);
  const std::uint32_t slotBit = 1u << slot, checkBit = 1u << (neCheckShift + slot);
  const bool blockTest = m_Searcher->m_NavBlockTest != nullptr;
  start->record->g = 0;
  float limit = maxCost ? *maxCost : kNavImpossible;
  int goalBucket = 501, lowest = kBuckets;
  int expansions = 0, remembered = -1;
  NavLegContext ctx;
  ctx.pathParams = m_PathParams;
  ctx.start = start;
  ctx.goal = goal;

  auto insert = [&](NavSearchRecord* r) {
    const int b = BucketOf(r->f);
    r->closed = 0;
    lists.PushHead(r, std::int16_t(b));
    if (b < lowest) lowest = b;
  };
  auto pop = [&]() -> NavNode* {
    while (lowest < kBuckets && !lists.heads[lowest]) ++lowest;
    if (lowest >= kBuckets) return nullptr;
    NavSearchRecord* best = lists.heads[lowest];
    for (NavSearchRecord* r = best->next; r; r = r->next)
      if (r->f < best->f) best = r;
    lists.Unlink(best);
    best->closed = 1;
    return best->node;
  };
  // The way by which a node was reached is refused: its best alternative, if any.
  auto fallBack = [&](NavNode* n) {
    NavSearchRecord* r = n->record;
    if (!r->alternatives) return;
    NavAlternative** bestAt = &r->alternatives;
    for (NavAlternative** a = &(*bestAt)->next; *a; a = &(*a)->next)
      if ((*a)->f < (*bestAt)->f) bestAt = a;
    NavAlternative* best = *bestAt;
    *bestAt = best->next;
    r->g = best->g, r->f = best->f;
    n->predecessor = best->predecessor;
    n->pathEdge = best->edge;
    r->proven = best->edge && (best->edge->flags & neProven) ? 1 : 0;
    PoolDelete(best);
    if (r->f == kNavImpossible) {
      r->closed = 0;
      lists.PushHead(r, kUnreached);
    } else {
      insert(r);
    }
  };

  NavNode* current = start;
  while (current) {
    // Expand (step 2).
    ++m_LastExpansions;
    if (!legLimit && ++expansions > m_Count / 4) {
      if (remembered < 0) {
        remembered = current->index;
      } else if (current->index == remembered) {
        break;
      }
    }
    const float gCur = current->record->g;
    NavEdge* first[2] = {current->goalEdge, current->startEdge};
    for (int pass = 0; pass < 3; ++pass) {
      for (NavEdge* e = pass < 2 ? first[pass] : current->edges; e; e = pass < 2 ? nullptr : e->next) {
        NavNode* t = e->target;
        if (!t || !t->record) continue;
        if (e->flags & slotBit) continue;
        const float withDoors = e->CostWithDoors(m_World);
        if (legLimit && !(withDoors < maxLeg)) continue;
        if (t->closedSlots & slotBit) continue;
        const float c = withDoors + gCur;
        NavSearchRecord* tr = t->record;
        const bool proven = (e->flags & neProven) != 0;
        if (proven && !(tr->g > c || !tr->proven || (blockTest && (e->flags & checkBit)))) continue;
        if (!(limit > c)) continue;
        if (tr->g > c) {
          const float h = m_Searcher->EstimateCost(t, goal, m_PathParams);
          if (tr->list != kNowhere) lists.Unlink(tr);
          if (!proven) PushAlternative(tr, tr->g, tr->f, t->predecessor, t->pathEdge);
          tr->g = c;
          tr->f = c + h;
          tr->proven = proven ? 1 : 0;
          insert(tr);
          t->predecessor = current;
          t->pathEdge = e;
          if (!legLimit) e->flags |= neTree;
        } else {
          const float h = m_Searcher->EstimateCost(t, goal, m_PathParams);
          PushAlternative(tr, c, c + h, current, e);
        }
      }
    }
    // Step 4.
    if (current == goal && limit > goal->record->g) {
      goalBucket = lowest;
      limit = goal->record->g;
    }
    // Pop until a node's way holds (steps 5 to 8).
    for (;;) {
      current = pop();
      if (!current || lowest > goalBucket || goalBucket == 499) {
        current = nullptr;
        break;
      }
      NavEdge* e = current->pathEdge;
      NavNode* p = current->predecessor;
      if (!e || !p) break;  // nothing to check
      bool refused = (e->flags & slotBit) != 0;
      bool checked = false;
      if (!refused && !(e->flags & neProven)) {
        ctx.previous = p, ctx.node = current, ctx.edge = e;
        const bool ok = m_Searcher->CheckLeg(ctx);
        e->flags |= neProven;
        checked = true;
        if (ok) {
          e->flags &= ~std::uint32_t(neSlotMask);
        } else {
          e->flags |= neSlotMask;
          refused = true;
        }
      }
      if (!refused && blockTest && (e->flags & checkBit) && !(legLimit && checked)) {
        if (m_Searcher->m_NavBlockTest(m_Searcher->m_NavBlockTestData, p, e)) {
          e->flags |= slotBit;
          BlockEdgeForSlot(current, p);
          refused = true;
        } else {
          ClearEdgeCheck(current, p);
          e->flags &= ~checkBit;
        }
      }
      if (!refused && (e->flags & neTree)) {
        e->flags &= ~std::uint32_t(neTree);
        if (e->pointCount == 0) {
          const int w = m_Searcher->WatchLeg(current, p, m_PathParams);
          if (w == 0) {
            e->flags &= ~std::uint32_t(neWatched);
          } else if (w == -1) {
            if (m_Searcher->FallsBackOnBlockedWatch()) {
              refused = true;
            } else {
              e->flags &= ~std::uint32_t(neWatched);
            }
          } else {
            e->flags |= neWatched;
          }
        }
      }
      if (!refused) break;
      fallBack(current);
    }
  }
  const float found = limit;
  if (maxCost) {
    const bool ok = found < *maxCost;
    *maxCost = found;
    return ok;
  }
  return found < kNavImpossible;
}

bool NavGraph::FindWeightedPath(float weight, NavNode* start, NavNode* goal, float maxLeg) {
  m_LastExpansions = 0;
  if (!start || !goal) return false;
  FreeSearchRecords();
  RecordLists lists;
  for (int i = 0; i < m_Count; ++i)
    if (m_Nodes[i] && m_Nodes[i] != start) lists.PushHead(m_Nodes[i]->record, kUnreached);
  start->record->g = 0;
  lists.InsertSorted(start->record);
  float limit = kNavImpossible;
  for (;;) {
    NavSearchRecord* head = lists.heads[kSortedOpen];
    if (!head || !(head->g < limit)) break;
    lists.Unlink(head);
    head->closed = 1;
    NavNode* cur = head->node;
    ++m_LastExpansions;
    NavEdge* first[2] = {cur->goalEdge, cur->startEdge};
    for (int pass = 0; pass < 3; ++pass)
      for (NavEdge* e = pass < 2 ? first[pass] : cur->edges; e; e = pass < 2 ? nullptr : e->next) {
        NavNode* t = e->target;
        if (!t || !t->record) continue;
        const float leg = (1 - weight) * e->cost + weight * e->secondCost;
        if (!(leg < maxLeg)) continue;
        const float c = leg + head->g;
        NavSearchRecord* tr = t->record;
        if (!(tr->g > c && limit > c)) continue;
        if (t == goal) limit = c;
        lists.Unlink(tr);
        PushAlternative(tr, tr->g, tr->f, t->predecessor, t->pathEdge);
        tr->g = c;
        lists.InsertSorted(tr);
        t->predecessor = cur;
      }
  }
  return limit < kNavImpossible;
}

NavNode* NavGraph::StepPath(NavNode* start, NavNode* node, NavMark** mark) {
  if (!start || !node) return nullptr;
  if (mark) *mark = node->mark;
  return node->predecessor;
}

void NavGraph::ReversePath(NavNode* goal) {
  NavNode* next = nullptr;
  NavEdge* nextEdge = nullptr;
  // Guard against a cycle of stale links: at most every node once.
  for (int steps = 0; goal && steps <= m_Count; ++steps) {
    NavNode* prev = goal->predecessor;
    NavEdge* edge = goal->pathEdge;
    goal->predecessor = next;
    goal->pathEdge = nextEdge;
    next = goal;
    nextEdge = edge;
    goal = prev;
  }
}
