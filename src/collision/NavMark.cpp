/*
 * Reads, writes, copies and frees lists of navigation marks as text, and holds small geometry
 * helpers for packing mark positions and judging links between them. A mark with id -1 is a free
 * point, stored inline with its children and owned by the list that holds it; another id refers to
 * a mark of the level, which is looked up and not owned. Reader and writer recurse in step, from
 * list to entry to child list, so their field order must change together. A failed read returns
 * what was built so far, linked and ready to free.
 */
#include "collision/NavMark.h"

#include <charconv>
#include <cmath>
#include <string>

#include "collision/CollisionWorld.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/SmallBlockPool.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"

namespace {

// The top list is level 0 and the children of a free point lie one level deeper, which bounds the
// recursion on nested input.
constexpr int kMaxNesting = 16;

void FreeList(CPList** head, bool owning, int depth);

void FreePoint(NavMark* point, int depth) {
  // A chain of free points; a level mark at its end stays.
  while (point && point->id == -1) {
    // The link is saved first because the point is gone after the delete.
    NavMark* next = point->next;
    FreeList(&point->children, true, depth + 1);
    delete point;
    point = next;
  }
}

// Unlinks each node before freeing it, so the caller's head ends up null. Without owning, only the
// list nodes go and free points survive.
void FreeList(CPList** head, bool owning, int depth) {
  while (*head) {
    CPList* n = *head;
    *head = n->next;
    if (owning && n->mark && n->mark->id == -1) FreePoint(n->mark, depth);
    PoolDelete(n);
  }
}

// An integer token; false (nothing taken) at the end of the data or for a
// token that is no integer.
bool ReadIntToken(TextReader& r, int& value) {
  const std::string t = r.PeekToken();
  long long v = 0;
  const auto res = std::from_chars(t.data(), t.data() + t.size(), v);
  // The whole token has to be used up, so "12.5" or "7x" is refused rather than read as 12 or 7.
  // Parsing in 64 bits allows the range check before narrowing.
  if (t.empty() || res.ec != std::errc() || res.ptr != t.data() + t.size() || v < INT32_MIN || v > INT32_MAX) {
    r.Rewind();
    return false;
  }
  r.Commit();
  value = int(v);
  return true;
}

// The token stays unread on failure, but value may already hold a number parsed from its front.
bool ReadFloatToken(TextReader& r, float& value) {
  const std::string t = r.PeekToken();
  const auto res = std::from_chars(t.data(), t.data() + t.size(), value);
  if (t.empty() || res.ec != std::errc() || res.ptr != t.data() + t.size()) {
    r.Rewind();
    return false;
  }
  r.Commit();
  return true;
}

bool ReadVectorToken(TextReader& r, Vec3& v) {
  return ReadFloatToken(r, v.x) && ReadFloatToken(r, v.y) && ReadFloatToken(r, v.z);
}

CPList* ReadList(TextReader& r, CollisionWorld* world, int depth, bool& failed);

// Fills point and, in the loop, the free points chained behind it. After each child list comes a
// link number: -2 ends the chain, -1 means another free point follows inline, and another value is
// the id of a level mark that closes the chain. On failure the points made so far stay reachable
// from point, so its owner can still free them.
bool ReadEntry(TextReader& r, NavMark* point, CollisionWorld* world, int depth, bool& failed) {
  for (NavMark* p = point;;) {
    int flag = 0, second = 0, value = 0;
    if (!ReadVectorToken(r, p->position) || !ReadVectorToken(r, p->side1) || !ReadVectorToken(r, p->side2) ||
        !ReadIntToken(r, flag) || !ReadIntToken(r, second) || !ReadIntToken(r, value))
      return !(failed = true);
    p->flag = std::uint8_t(flag);
    p->value = std::uint8_t(second);
    p->occupancy = std::int16_t(value);
    p->children = ReadList(r, world, depth + 1, failed);
    if (failed) return false;
    int next = 0;
    if (!ReadIntToken(r, next)) return !(failed = true);
    if (next == -2) return true;
    if (next != -1) {
      p->next = world ? world->FindMarkById(next) : nullptr;
      return true;
    }
    auto* more = new NavMark;
    // Linked before it is filled, so a failure in the next round doesn't lose it.
    p->next = more;
    p = more;
  }
}

// Appends through a pointer to the last link, which keeps the order of the data. Data that ends
// without the end key is accepted, while a stray token or too deep nesting sets failed for all the
// enclosing lists.
CPList* ReadList(TextReader& r, CollisionWorld* world, int depth, bool& failed) {
  CPList* head = nullptr;
  CPList** tail = &head;
  if (depth > kMaxNesting) {
    LogMessage(5, "Checkpoint list nested deeper than %d; the rest is not read", kMaxNesting);
    failed = true;
    return head;
  }
  while (!failed) {
    if (r.IsKeyword("EndCPList", true)) break;
    int id = 0;
    if (!ReadIntToken(r, id)) {
      // The end of the data, or something that is no entry: stop here.
      if (!r.PeekToken().empty()) failed = true;
      r.Rewind();
      break;
    }
    NavMark* mark = nullptr;
    if (id == -1) {
      mark = new NavMark;
      *tail = PoolNew<CPList>(mark, nullptr);
      tail = &(*tail)->next;
      // The result can be ignored: a failure also sets failed, which ends the loop, and the mark
      // already hangs in the list.
      ReadEntry(r, mark, world, depth, failed);
      continue;
    }
    mark = world ? world->FindMarkById(id) : nullptr;
    *tail = PoolNew<CPList>(mark, nullptr);
    tail = &(*tail)->next;
  }
  return head;
}

void WriteList(TextWriter& w, const CPList* head, int depth);

// Mirrors ReadEntry: a level mark is written as its id alone, a free point with all its fields and
// its chain.
void WriteEntry(TextWriter& w, const NavMark* mark, int depth) {
  if (!mark) {
    w.WriteInt(-2);  // reads back as an entry without a mark
    return;
  }
  w.WriteInt(mark->id);
  if (mark->id != -1) return;
  for (const NavMark* p = mark;;) {
    w.WriteVector(p->position);
    w.WriteVector(p->side1);
    w.WriteVector(p->side2);
    w.WriteInt(p->flag);
    w.WriteInt(p->value);
    w.WriteInt(p->occupancy);
    WriteList(w, p->children, depth + 1);
    if (!p->next) {
      w.WriteInt(-2);
      return;
    }
    w.WriteInt(p->next->id);
    // A level mark at the end of the chain needs no -2 after it, since its id already ends the
    // entry for the reader.
    if (p->next->id != -1) return;
    p = p->next;
  }
}

void WriteList(TextWriter& w, const CPList* head, int depth) {
  if (depth <= kMaxNesting)
    for (const CPList* n = head; n; n = n->next) WriteEntry(w, n->mark, depth);
  w.WriteKey("EndCPList");
}

}  // namespace

void FreeCPList(CPList** head, bool owning) {
  if (head) FreeList(head, owning, 0);
}

void FreeTimedCPList(TimedCPList** head, bool owning) {
  if (!head) return;
  while (*head) {
    TimedCPList* n = *head;
    *head = n->next;
    if (owning && n->mark && n->mark->id == -1) FreePoint(n->mark, 0);
    PoolDelete(n);
  }
}

void NavMark::FreeCPList(NavMark* mark) {
  if (mark) ::FreeCPList(&mark->children, true);
}

// Looks at direct children only and returns the first flagged one in list order.
NavMark* NavMark::FindFlaggedChild(NavMark* mark) {
  if (!mark) return nullptr;
  for (CPList* n = mark->children; n; n = n->next)
    if (n->mark && n->mark->flag) return n->mark;
  return nullptr;
}

// Copies children recursively, and an entry without a mark stays as one. Each copy is put in
// front, so children A, B, C come out as C, B, A. The chain link and occupancy are not copied.
NavMark* NavMark::Clone(const NavMark* mark) {
  if (!mark) return nullptr;
  auto* c = new NavMark;
  c->id = mark->id;
  c->position = mark->position;
  c->side1 = mark->side1;
  c->side2 = mark->side2;
  c->flag = mark->flag;
  c->value = mark->value;
  c->building = mark->building;
  for (const CPList* n = mark->children; n; n = n->next) c->children = PoolNew<CPList>(Clone(n->mark), c->children);
  return c;
}

CPList* ReadCPList(TextReader& reader, CollisionWorld* world) {
  if (!world) world = CurrentCollisionWorld();
  bool failed = false;
  CPList* list = ReadList(reader, world, 0, failed);
  if (failed) LogMessage(5, "Checkpoint list: a damaged entry ends the list");
  return list;
}

// The caller keeps ownership of point, which may be partly filled when this returns false.
bool ReadCPEntry(TextReader& reader, NavMark* point, CollisionWorld* world) {
  if (!world) world = CurrentCollisionWorld();
  bool failed = false;
  return ReadEntry(reader, point, world, 0, failed);
}

void WriteCPList(TextWriter& writer, const CPList* head) { WriteList(writer, head, 0); }
void WriteCPList(const CPList* head, TextWriter& writer) { WriteList(writer, head, 0); }
void WriteCPEntry(TextWriter& writer, const NavMark* mark) { WriteEntry(writer, mark, 0); }
void WriteCPEntry(const NavMark* mark, TextWriter& writer) { WriteEntry(writer, mark, 0); }

// Like ReadCPList, but each entry is followed by an integer. A token that is no integer where an
// id is due ends the list without a message; a missing value after an entry counts as damage and
// leaves 0.
TimedCPList* ReadTimedCPList(TextReader& reader, CollisionWorld* world) {
  if (!world) world = CurrentCollisionWorld();
  TimedCPList* head = nullptr;
  TimedCPList** tail = &head;
  bool failed = false;
  while (!failed) {
    if (reader.IsKeyword("EndCPList", true)) break;
    int id = 0;
    if (!ReadIntToken(reader, id)) break;
    auto* node = PoolNew<TimedCPList>();
    *tail = node;
    tail = &node->next;
    if (id == -1) {
      node->mark = new NavMark;
      ReadEntry(reader, node->mark, world, 0, failed);
    } else {
      node->mark = world ? world->FindMarkById(id) : nullptr;
    }
    int value = 0;
    if (!failed && !ReadIntToken(reader, value)) failed = true;
    node->value = value;
  }
  if (failed) LogMessage(5, "Checkpoint list: a damaged entry ends the list");
  return head;
}

void WriteTimedCPList(TextWriter& writer, const TimedCPList* head) {
  for (const TimedCPList* n = head; n; n = n->next) {
    WriteEntry(writer, n->mark, 0);
    writer.WriteInt(n->value);
  }
  writer.WriteKey("EndCPList");
}

// Bits 0 to 14 of w hold x, bits 15 to 29 hold z, and bits 30 and 31 are the top two bits of a
// ten-bit y whose low eight are b. That covers about -105 to 105 across and -15 to 39.9 in height,
// in steps of about 0.0064 and 0.054.
Vec3 UnpackMarkPoint(std::uint32_t w, std::uint8_t b) {
  constexpr float kXz = 1.0f / 156.0f;
  constexpr float kY = 55.0f / 1024.0f;
  return {float(w & 0x7FFF) * kXz - 105.0f, float(((w >> 30) << 8) | b) * kY - 15.0f,
          float((w >> 15) & 0x7FFF) * kXz - 105.0f};
}

// The inverse of UnpackMarkPoint, up to rounding. For the origin, x and z become 16380 and y
// becomes 279, stored as 1 in the top bits and 23 in b; it unpacks to a height of about -0.015.
bool PackMarkPoint(const Vec3& p, std::uint32_t& w, std::uint8_t& b) {
  const float fx = std::round((p.x + 105.0f) * 156.0f), fz = std::round((p.z + 105.0f) * 156.0f);
  const float fy = std::round((p.y + 15.0f) * 1024.0f / 55.0f);
  // Written as a negated test so that NaN is refused too; w and b are then left untouched.
  if (!(fx >= 0 && fx <= 32767 && fz >= 0 && fz <= 32767 && fy >= 0 && fy <= 1023)) return false;
  const std::uint32_t y = std::uint32_t(fy);
  w = std::uint32_t(fx) | std::uint32_t(fz) << 15 | (y >> 8) << 30;
  b = std::uint8_t(y & 0xFF);
  return true;
}

// Returns the straight distance from a to b, or 0 when the leg can't be walked. The ground is
// probed at each quarter, and no height may differ from the one before by more than kStep. An even
// rise of 1.2 gives steps of 0.3 and passes this test; 1.6 gives 0.4 and fails.
float NavStepCost(CollisionWorld& level, const Vec3& a, const Vec3& b) {
  const float across = std::hypot(b.x - a.x, b.z - a.z), rise = std::fabs(b.y - a.y);
  if (!(across > 0) || !IsWalkableRise(across, rise)) return 0;
  constexpr float kStep = 0.35f;
  float last = a.y;
  for (float q : {0.25f, 0.5f, 0.75f}) {
    const Vec3 p = a + (b - a) * q;
    const float top = std::fmax(a.y, b.y) + 0.5f;
    SegmentHit probe;
    // Each probe runs from 0.5 above the higher end to 1 below the lower one: with ends at heights
    // 0 and 1, from 1.5 down to -1.
    if (!level.TraceSegmentGrid({p.x, top, p.z}, {p.x, top - 1.5f - rise, p.z}, 0x10BF, 0, probe) ||
        std::fabs(probe.m_Point.y - last) > kStep)
      return 0;
    last = probe.m_Point.y;
  }
  // The last quarter has no probe of its own, so b's height is compared with the third one.
  if (std::fabs(b.y - last) > kStep) return 0;
  return Vec3Distance(a, b);
}

// Lifts the bottom of the link box by 0.3 on steep links: a rise of 0.8 over 2 is 0.4 and does so,
// 0.6 over 2 is 0.3 and doesn't. Links no more than 0.1 across keep the plain box, which also
// avoids dividing by zero.
Vec3 LinkBoxMinFor(const Vec3& a, const Vec3& b) {
  const float across = std::hypot(b.x - a.x, b.z - a.z), rise = std::fabs(b.y - a.y);
  Vec3 mn = kLinkBoxMin;
  if (across > 0.1f && rise / across > 0.325f) mn.y += 0.3f;
  return mn;
}
