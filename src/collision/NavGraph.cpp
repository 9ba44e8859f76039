#include "collision/NavGraph.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "collision/CollisionWorld.h"
#include "collision/NavMark.h"
#include "collision/Routes.h"
#include "core/SmallBlockPool.h"

// The search's inner steps are lambdas called from several places; the
// compiler would otherwise keep them out of line.
#if defined(__GNUC__)
#define SQ_INLINE __attribute__((always_inline))
#else
#define SQ_INLINE
#endif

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

}  // namespace

// The open records of the bucketed search. A bucket hands out its lowest f,
// the newest record first among equal f. Buckets 0..498 share one four-way
// heap ordered by (f, newest first) with each record's place in it, so a
// record leaves it at once when its way improves (the lowest bucket holding
// records is the top's); the last bucket, which also takes infinite and
// not-a-number estimates, is a list scanned as it stands.
struct NavOpenBuckets {
  // f and the push count folded into one key that orders as (f, newest
  // first): f's bits flipped to sort as unsigned, -0 taken as +0 first.
  struct Entry {
    std::uint64_t key;
    NavSearchRecord* record;
  };
  static std::uint64_t Key(float f, std::uint32_t seq) {
    f += 0.0f;
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    u = (u & 0x80000000u) ? ~u : (u | 0x80000000u);
    return (std::uint64_t(u) << 32) | std::uint32_t(~seq);
  }

  std::vector<Entry> heap;
  int live[kBuckets] = {};
  NavSearchRecord* last = nullptr;
  std::uint32_t seq = 0;

  void Reset() {
    heap.clear();
    std::fill(std::begin(live), std::end(live), 0);
    last = nullptr;
    seq = 0;
  }
  SQ_INLINE void Place(std::size_t at, const Entry& e) {
    heap[at] = e;
    e.record->heapAt = std::int32_t(at);
  }
  void SiftUp(std::size_t at, Entry e) {
    while (at > 0) {
      const std::size_t parent = (at - 1) / 4;
      if (heap[parent].key <= e.key) break;
      Place(at, heap[parent]);
      at = parent;
    }
    Place(at, e);
  }
  void SiftDown(std::size_t at, Entry e) {
    const std::size_t n = heap.size();
    for (;;) {
      const std::size_t first = 4 * at + 1;
      if (first >= n) break;
      std::size_t best = first;
      const std::size_t end = std::min(first + 4, n);
      for (std::size_t c = first + 1; c < end; ++c)
        if (heap[c].key < heap[best].key) best = c;
      if (heap[best].key >= e.key) break;
      Place(at, heap[best]);
      at = best;
    }
    Place(at, e);
  }
  SQ_INLINE void Push(NavSearchRecord* r, int b) {
    r->list = std::int16_t(b);
    ++live[b];
    if (b == kBuckets - 1) {
      r->prev = nullptr;
      r->next = last;
      if (last) last->prev = r;
      last = r;
      return;
    }
    r->seq = ++seq;
    heap.push_back({});
    SiftUp(heap.size() - 1, {Key(r->f, r->seq), r});
  }
  SQ_INLINE void Remove(NavSearchRecord* r) {
    const int b = r->list;
    r->list = kNowhere;
    if (b < 0 || b >= kBuckets) return;
    --live[b];
    if (b != kBuckets - 1) {
      const std::size_t at = std::size_t(r->heapAt);
      r->heapAt = -1;
      const Entry moved = heap.back();
      heap.pop_back();
      if (at < heap.size()) {
        if (at > 0 && moved.key < heap[(at - 1) / 4].key) {
          SiftUp(at, moved);
        } else {
          SiftDown(at, moved);
        }
      }
      return;
    }
    if (r->prev) {
      r->prev->next = r->next;
    } else {
      last = r->next;
    }
    if (r->next) r->next->prev = r->prev;
    r->prev = r->next = nullptr;
  }
  // The bucket's best record, taken out (the bucket holds one, and none
  // below it holds any).
  NavSearchRecord* Take(int b) {
    NavSearchRecord* best;
    if (b == kBuckets - 1) {
      best = last;
      for (NavSearchRecord* r = best->next; r; r = r->next)
        if (r->f < best->f) best = r;
    } else {
      best = heap.front().record;
    }
    Remove(best);
    return best;
  }
};

// The edges of each node copied into one array with their targets' indices,
// so that an expansion reads them side by side instead of chasing the list.
// A node's copy is dropped whenever the graph changes its list, and made
// again when it is next expanded.
struct NavEdgeView {
  struct Entry {
    NavEdge* edge;
    std::int32_t target;
  };
  static constexpr int kStale = -1, kUnusable = -2;
  std::vector<std::int32_t> begin, count;  // by node index; count kStale or kUnusable
  std::vector<Entry> entries;
  std::size_t live = 0;

  void Drop(int index) {
    if (index < 0 || std::size_t(index) >= count.size() || count[std::size_t(index)] < 0) return;
    live -= std::size_t(count[std::size_t(index)]);
    count[std::size_t(index)] = kStale;
  }
  void DropAll() {
    begin.clear(), count.clear(), entries.clear();
    live = 0;
  }
  // The node's edges, or null when the list must be walked as it stands.
  const Entry* Edges(NavNode* const* nodes, int nodeCount, const NavNode* n, int& size) {
    const auto i = std::size_t(n->index);
    if (count.size() != std::size_t(nodeCount)) {
      DropAll();
      begin.assign(std::size_t(nodeCount), 0);
      count.assign(std::size_t(nodeCount), kStale);
    }
    if (n->index < 0 || n->index >= nodeCount || nodes[i] != n) return nullptr;
    if (count[i] == kStale) {
      // Copies made again leave their old places behind: start over when
      // most of the array is such garbage.
      if (entries.size() > 2 * live + 4096) {
        entries.clear();
        live = 0;
        std::fill(count.begin(), count.end(), kStale);
      }
      const std::size_t first = entries.size();
      bool usable = true;
      for (NavEdge* e = n->edges; e && usable; e = e->next) {
        NavNode* t = e->target;
        usable = t && t->index >= 0 && t->index < nodeCount && nodes[t->index] == t;
        if (usable) entries.push_back({e, t->index});
      }
      if (!usable) {
        entries.resize(first);
        count[i] = kUnusable;
      } else {
        begin[i] = std::int32_t(first);
        count[i] = std::int32_t(entries.size() - first);
        live += std::size_t(count[i]);
      }
    }
    if (count[i] < 0) return nullptr;
    size = count[i];
    return entries.data() + begin[i];
  }
};

struct NavSearchScratch {
  NavOpenBuckets open;
  NavEdgeView view;
  std::vector<NavSearchRecord> records;  // by node index
  // A copy of each record's g and proven flag, small enough to stay in the
  // cache: most edges are refused on these two alone.
  struct Hot {
    float g;
    std::uint32_t proven;
  };
  std::vector<Hot> hot;
  std::vector<int> touched;  // indices of the records the last search changed
  bool resetAll = true;      // nodes were added, moved or reset outside a search
};

namespace {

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

NavGraph::~NavGraph() {
  NavGraph::Clear();
  delete m_Scratch;
}

void NavGraph::Init() {
  m_Nodes = new NavNode*[std::size_t(m_Count)]();
  m_Searcher = nullptr;
  for (auto& u : m_SlotUsers) u = 0;
}

void NavGraph::FreeNode(NavNode* n) {
  if (!n) return;
  if (m_Scratch && n->index >= 0 && n->index < m_Count && m_Nodes[n->index] == n) m_Scratch->view.Drop(n->index);
  if (n->record) {
    // The record belongs to the search's array: left clean for the slot.
    FreeAlternatives(n->record);
    *n->record = NavSearchRecord{};
    n->record = nullptr;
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
  if (m_Scratch) m_Scratch->view.DropAll();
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
  if (m_Scratch) m_Scratch->view.Drop(index);
  if (m_Scratch && std::size_t(index) < m_Scratch->records.size()) {
    n->record = &m_Scratch->records[std::size_t(index)];
    n->record->node = n;
  }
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
    if (m_Scratch) m_Scratch->view.Drop(from->index);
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
        if (m_Scratch) m_Scratch->view.Drop(i);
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
  ResetAllRecords();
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
  ResetAllRecords();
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

void NavGraph::ResetAllRecords() {
  if (!m_Scratch) return;
  m_Scratch->resetAll = true;
  m_Scratch->view.DropAll();
}

void NavGraph::Touch(NavSearchRecord* r, int index) {
  if (r->touched) return;
  r->touched = 1;
  m_Scratch->touched.push_back(index);
}

void NavGraph::FreeSearchRecords() {
  if (!m_Scratch) m_Scratch = new NavSearchScratch;
  NavSearchScratch& s = *m_Scratch;
  auto reset = [&s](NavNode* n, NavSearchRecord& r) {
    FreeAlternatives(&r);
    r = NavSearchRecord{};
    r.node = n;
    s.hot[std::size_t(&r - s.records.data())] = {r.g, r.proven};
    if (!n) return;
    n->record = &r;
    n->predecessor = nullptr;
    n->pathEdge = nullptr;
  };
  if (s.resetAll || s.records.size() != std::size_t(m_Count)) {
    // Nodes' records only ever lie in this array.
    for (NavSearchRecord& r : s.records) FreeAlternatives(&r);
    s.records.assign(std::size_t(m_Count), NavSearchRecord{});
    s.hot.resize(std::size_t(m_Count));
    for (int i = 0; i < m_Count; ++i) reset(m_Nodes[i], s.records[std::size_t(i)]);
    s.resetAll = false;
  } else {
    // Every record the last search left untouched is still clean.
    for (const int i : s.touched)
      if (i >= 0 && i < m_Count) reset(m_Nodes[i], s.records[std::size_t(i)]);
  }
  s.touched.clear();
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
  NavOpenBuckets& open = m_Scratch->open;
  open.Reset();
  NavEdgeView& view = m_Scratch->view;
  NavSearchRecord* const records = m_Scratch->records.data();
  NavSearchScratch::Hot* const hot = m_Scratch->hot.data();
  NavNode* const* const nodes = m_Nodes;
  // Index of a record in the array, or -1 for one outside it.
  auto indexOf = [&](const NavSearchRecord* r) -> std::ptrdiff_t {
    const auto at = reinterpret_cast<std::uintptr_t>(r), first = reinterpret_cast<std::uintptr_t>(records);
    if (at < first) return -1;
    const std::uintptr_t i = (at - first) / sizeof(NavSearchRecord);
    return i < std::uintptr_t(m_Count) && records + i == r ? std::ptrdiff_t(i) : -1;
  };
  auto sync = [&](const NavSearchRecord* r) {
    if (const std::ptrdiff_t i = indexOf(r); i >= 0) hot[i] = {r->g, r->proven};
  };
  const int slot = SlotOf(m_Searcher);
  const std::uint32_t slotBit = 1u << slot, checkBit = 1u << (neCheckShift + slot);
  const bool blockTest = m_Searcher->m_NavBlockTest != nullptr;
  Touch(start->record, start->index);
  start->record->g = 0;
  sync(start->record);
  float limit = maxCost ? *maxCost : kNavImpossible;
  int goalBucket = 501, lowest = kBuckets;
  int expansions = 0, remembered = -1;
  NavLegContext ctx;
  ctx.pathParams = m_PathParams;
  ctx.start = start;
  ctx.goal = goal;

  auto insert = [&](NavSearchRecord* r) SQ_INLINE {
    const int b = BucketOf(r->f);
    r->closed = 0;
    open.Push(r, b);
    if (b < lowest) lowest = b;
  };
  auto pop = [&]() -> NavNode* {
    while (lowest < kBuckets && !open.live[lowest]) ++lowest;
    if (lowest >= kBuckets) return nullptr;
    NavSearchRecord* best = open.Take(lowest);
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
    sync(r);
    PoolDelete(best);
    if (r->f == kNavImpossible) {
      r->closed = 0;
      r->list = kUnreached;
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
    // t is null for an edge of the view (its record is in the array).
    auto relax = [&](NavEdge* e, NavNode* t, NavSearchRecord* tr, std::ptrdiff_t ti) SQ_INLINE {
      const std::uint32_t flags = e->flags;
      if (flags & slotBit) return;
      const float withDoors = e->doors ? e->CostWithDoors(m_World) : e->cost;
      if (legLimit && !(withDoors < maxLeg)) return;
      const float c = withDoors + gCur;
      const bool proven = (flags & neProven) != 0;
      // The record's test comes before the node's closed slots (both only
      // read): most edges stop here without touching the node.
      if (proven) {
        const float g = ti >= 0 ? hot[ti].g : tr->g;
        const bool reachedProven = ti >= 0 ? hot[ti].proven != 0 : tr->proven != 0;
        if (!(g > c || !reachedProven || (blockTest && (flags & checkBit)))) return;
      }
      if (!(limit > c)) return;
      if (!t) t = nodes[tr - records];
      if (t->closedSlots & slotBit) return;
      Touch(tr, t->index);
      if (tr->g > c) {
        const float h = m_Searcher->EstimateCost(t, goal, m_PathParams);
        open.Remove(tr);
        if (!proven) PushAlternative(tr, tr->g, tr->f, t->predecessor, t->pathEdge);
        tr->g = c;
        tr->f = c + h;
        tr->proven = proven ? 1 : 0;
        if (ti >= 0) hot[ti] = {tr->g, tr->proven};
        insert(tr);
        t->predecessor = current;
        t->pathEdge = e;
        if (!legLimit) e->flags |= neTree;
      } else {
        const float h = m_Searcher->EstimateCost(t, goal, m_PathParams);
        PushAlternative(tr, c, c + h, current, e);
      }
    };
    for (NavEdge* e : {current->goalEdge, current->startEdge}) {
      NavNode* t = e ? e->target : nullptr;
      if (t && t->record) relax(e, t, t->record, indexOf(t->record));
    }
    int size = 0;
    if (const NavEdgeView::Entry* v = view.Edges(nodes, m_Count, current, size)) {
      // Ask for every edge at once: the tests below branch on them, which
      // would otherwise wait for one miss at a time.
      for (int k = 0; k < size; ++k) __builtin_prefetch(v[k].edge);
      for (int k = 0; k < size; ++k) relax(v[k].edge, nullptr, records + v[k].target, v[k].target);
    } else {
      for (NavEdge* e = current->edges; e; e = e->next) {
        NavNode* t = e->target;
        if (t && t->record) relax(e, t, t->record, indexOf(t->record));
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
  // Every record went through the lists: the next search starts afresh.
  ResetAllRecords();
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
