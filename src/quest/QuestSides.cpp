/*
 * Keeps relations at two levels: a small matrix between the fixed quest sides, and a hash table of
 * relations between particular actors. Both are file-level state, so one set serves the whole
 * program. The matrix gets its defaults on first use, while the pair table starts empty and grows
 * as relations are set. Setters refuse relation values out of range and change nothing, lookups
 * answer kRelationNotSet where nothing is known, and each table has its own text form in a save.
 */
#include "quest/QuestSides.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "core/Log.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "quest/QuestHooks.h"

namespace {

const char* const kSideNames[kQuestSideCount] = {"Player", "None", "NPC", "Merc", "NDF", "General", "Contra"};

std::uint8_t g_matrix[kQuestSideCount][kQuestSideCount];
// False until the matrix is reset or loaded. Its zero-initialised bytes would otherwise read as
// every side allied with every other.
bool g_matrixReady = false;

void EnsureMatrix() {
  if (!g_matrixReady) ResetQuestSides();
}

struct PairRecord {
  std::uint8_t relation;
  long serial;  // newer records have larger serials
  // The two actors in the order first given. The key holds them sorted, so this is where the save
  // and RemoveActorPairs get them from.
  int first, second;
};
std::unordered_map<std::uint64_t, PairRecord> g_pairs;
long g_pairSerial = 0;
constexpr int kMaxSavedPairs = 1 << 16;

// Sorts the two ids so that both directions share one record: (7, 3) and (3, 7) both give 3 in the
// high half and 7 in the low half.
std::uint64_t PairKey(int a, int b) {
  const auto lo = std::uint32_t(std::min(a, b)), hi = std::uint32_t(std::max(a, b));
  return (std::uint64_t(lo) << 32) | hi;
}

bool ValidRelation(int r) { return r >= 0 && r <= 2; }

}  // namespace

bool IsQuestSideId(int id) { return id >= kFirstQuestSideId && id < kFirstQuestSideId + kQuestSideCount; }

const char* QuestSideName(int id) { return IsQuestSideId(id) ? kSideNames[id - kFirstQuestSideId] : nullptr; }

int FindQuestSideByName(const char* name) {
  if (!name) return 0;
  for (int i = 0; i < kQuestSideCount; ++i)
    if (std::strcmp(kSideNames[i], name) == 0) return kFirstQuestSideId + i;
  return 0;
}

std::uint8_t GetQuestSideRelation(int a, int b) {
  if (!IsQuestSideId(a) || !IsQuestSideId(b)) return kRelationNotSet;
  EnsureMatrix();
  return g_matrix[a - kFirstQuestSideId][b - kFirstQuestSideId];
}

bool SetQuestSideRelation(int a, int b, int relation) {
  if (!IsQuestSideId(a) || !IsQuestSideId(b) || !ValidRelation(relation)) return false;
  EnsureMatrix();
  const std::uint8_t r = a == b ? 0 : std::uint8_t(relation);
  g_matrix[a - kFirstQuestSideId][b - kFirstQuestSideId] = r;
  g_matrix[b - kFirstQuestSideId][a - kFirstQuestSideId] = r;
  return true;
}

void ResetQuestSides() {
  for (int i = 0; i < kQuestSideCount; ++i)
    for (int j = 0; j < kQuestSideCount; ++j) g_matrix[i][j] = i == j ? 0 : 2;
  g_matrixReady = true;
}

std::uint8_t GetPairRelation(int a, int b) {
  if (a == b) return 0;
  const auto it = g_pairs.find(PairKey(a, b));
  return it == g_pairs.end() ? kRelationNotSet : it->second.relation;
}

bool SetPairRelation(int a, int b, int relation) {
  if (a == b || !ValidRelation(relation)) return false;
  // An existing pair changes only its relation: it keeps its serial, and so its place in the save,
  // and its first and second. The counter still advances, so serials can have gaps.
  auto [it, added] = g_pairs.try_emplace(PairKey(a, b), PairRecord{std::uint8_t(relation), ++g_pairSerial, a, b});
  if (!added) it->second.relation = std::uint8_t(relation);
  return true;
}

void RemoveActorPairs(int gumid) {
  // The key needs both actors, so finding the pairs of one means walking the whole table.
  std::erase_if(g_pairs, [gumid](const auto& kv) { return kv.second.first == gumid || kv.second.second == gumid; });
}

void ClearPairRelations() { g_pairs.clear(); }

int PairRelationCount() { return int(g_pairs.size()); }

void SavePairRelations(TextWriter& w) {
  std::vector<const PairRecord*> order;
  order.reserve(g_pairs.size());
  for (const auto& kv : g_pairs) order.push_back(&kv.second);
  // The hash table has no useful order of its own, so the records are sorted by serial to make the
  // saved order definite.
  std::sort(order.begin(), order.end(), [](const PairRecord* x, const PairRecord* y) { return x->serial > y->serial; });
  w.WriteKey("Count");
  w.WriteInt(int(order.size()));
  for (const PairRecord* p : order) {
    w.WriteKey("GUMID1");
    w.WriteInt(p->first);
    w.WriteKey("GUMID2", false);
    w.WriteInt(p->second);
    w.WriteKey("Att", false);
    w.WriteInt(p->relation);
  }
}

bool LoadPairRelations(TextReader& r) {
  ClearPairRelations();
  if (!r.IsKeyword("Count", true)) {
    LogMessage(5, "Quest section: no relation \"Count\" in %s", r.Path().c_str());
    return false;
  }
  const int count = r.ReadInt();
  // Checked before the loop, so a damaged count cannot drive a huge read. The old pairs are
  // already cleared by then.
  if (count < 0 || count > kMaxSavedPairs) {
    LogMessage(5, "Quest section: %d relation pairs refused in %s", count, r.Path().c_str());
    return false;
  }
  for (int i = 0; i < count; ++i) {
    // Pairs read before the damaged one stay in the table.
    if (!r.IsKeyword("GUMID1", true)) {
      LogMessage(5, "Quest section: relation pair %d is damaged in %s", i, r.Path().c_str());
      return false;
    }
    const int a = r.ReadInt();
    r.SkipKeyword("GUMID2");
    const int b = r.ReadInt();
    r.SkipKeyword("Att");
    const int rel = r.ReadInt();
    // Read in saved order (newest first), each put at the head: the last read is the newest.
    if (!SetPairRelation(a, b, rel)) LogMessage(3, "Quest section: relation pair %d (%d %d %d) dropped", i, a, b, rel);
  }
  return true;
}

void SaveGlobalSides(TextWriter& w) {
  EnsureMatrix();
  w.WriteKey("GlobalSides");
  w.WriteKey("GlobalRelations");
  for (int i = 0; i < kQuestSideCount; ++i) {
    for (int j = 0; j < kQuestSideCount; ++j) w.WriteInt(g_matrix[i][j]);
    if (i + 1 < kQuestSideCount) w.NewLine();
  }
}

bool LoadGlobalSides(TextReader& r) {
  if (!r.IsKeyword("GlobalSides", true) || !r.IsKeyword("GlobalRelations", true)) {
    LogMessage(5, "Save: no \"GlobalSides\" section in %s; the quest sides keep their relations", r.Path().c_str());
    return false;
  }
  // Read into a local copy first, so that a refused section leaves the live matrix untouched.
  std::uint8_t m[kQuestSideCount][kQuestSideCount];
  bool ok = true;
  for (int i = 0; i < kQuestSideCount; ++i)
    for (int j = 0; j < kQuestSideCount; ++j) {
      const int v = r.ReadInt();
      // One bad value refuses the whole matrix, but reading goes on so that all 49 values are
      // consumed.
      if (!ValidRelation(v)) ok = false;
      m[i][j] = std::uint8_t(ValidRelation(v) ? v : 2);
    }
  if (!ok) {
    LogMessage(5, "Save: quest side relations outside 0..2 in %s; the quest sides keep their relations",
               r.Path().c_str());
    return false;
  }
  std::memcpy(g_matrix, m, sizeof m);
  // Without this the next EnsureMatrix would overwrite the loaded matrix with the defaults.
  g_matrixReady = true;
  return true;
}
