/*
 * Keeps the one list of quest groups that scripts fill and look up by id, and carries it through
 * saves. The list owns the groups, so a pointer handed out by NewQuestGroup or a finder stays good
 * until that group is erased or the list is freed or loaded anew. Removed actors come in through
 * OnActorRemovedFromQuestGroups, which erases the groups this empties and only then raises an
 * event. Ids come from a counter that is saved beside the groups.
 */
#include "quest/QuestGroups.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Monster/actors/ActorHooks.h"
#include "core/Log.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "quest/QuestEvents.h"

namespace {

std::vector<std::unique_ptr<QuestGroup>> g_groups;  // newest first
int g_nextGroupId = 0;

// A saved group holds at most this many members and a save this many groups:
// a damaged count never makes the reader allocate without bound.
constexpr int kMaxSavedGroups = 4096;
constexpr int kMaxSavedMembers = 4096;
constexpr int kMaxId = 0x7fffffff;

bool IsTracked(int gumid) { return ActorNeighbours().CharacterEntry(gumid) != nullptr; }

// Tells where an "IdList" ends, as the list has no count: "-12" and "+5" are numbers, while "",
// "-" and "12a" are not.
bool IsNumberToken(const std::string& t) {
  if (t.empty()) return false;
  std::size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
  if (i >= t.size()) return false;
  for (; i < t.size(); ++i)
    if (t[i] < '0' || t[i] > '9') return false;
  return true;
}

}  // namespace

void QuestGroup::AddMember(int gumid) {
  // A tracked character first leaves every listed group, this one included, so adding it again
  // moves it to the front. A group emptied this way stays in the list and raises nothing.
  if (IsTracked(gumid))
    for (auto& g : g_groups) g->RemoveMember(gumid);
  else if (HasMember(gumid))
    return;
  members.insert(members.begin(), gumid);
}

bool QuestGroup::RemoveMember(int gumid) {
  const auto it = std::find(members.begin(), members.end(), gumid);
  if (it == members.end()) return false;
  members.erase(it);
  return true;
}

bool QuestGroup::HasMember(int gumid) const {
  return std::find(members.begin(), members.end(), gumid) != members.end();
}

QuestGroup* NewQuestGroup() {
  auto g = std::make_unique<QuestGroup>();
  g->id = g_nextGroupId;
  if (g_nextGroupId < kMaxId) ++g_nextGroupId;
  g_groups.insert(g_groups.begin(), std::move(g));
  return g_groups.front().get();
}

void RemoveQuestGroup(QuestGroup* group) {
  // Matches by address, so null or a pointer no longer in the list erases nothing. No event is
  // raised here.
  std::erase_if(g_groups, [group](const std::unique_ptr<QuestGroup>& g) { return g.get() == group; });
}

QuestGroup* FindQuestGroup(int id) {
  for (auto& g : g_groups)
    if (g->id == id) return g.get();
  return nullptr;
}

QuestGroup* FindGroupOfActor(int gumid) {
  for (auto& g : g_groups)
    if (g->HasMember(gumid)) return g.get();
  return nullptr;
}

void FreeQuestGroups() {
  g_groups.clear();
  g_nextGroupId = 0;
}

const std::vector<std::unique_ptr<QuestGroup>>& QuestGroups() { return g_groups; }

void OnActorRemovedFromQuestGroups(int gumid) {
  std::string event;
  for (auto it = g_groups.begin(); it != g_groups.end();) {
    QuestGroup& g = **it;
    // A group that was already empty stays, because RemoveMember finds nothing in it; only the
    // loss of its last member here erases a group.
    if (!g.RemoveMember(gumid) || !g.members.empty()) {
      ++it;
      continue;
    }
    if (g.CurrentState != QuestGroup::kSilentState) event = "Quest group killed " + std::to_string(g.id);
    it = g_groups.erase(it);
  }
  // Raised after the loop because a handler can run at once and may create or remove groups, which
  // would invalidate the iterator.
  if (!event.empty()) RaiseQuestEvent(event.c_str());
}

void SaveQuestGroups(TextWriter& w) {
  w.WriteKey("QuestGroups");
  w.WriteKey("Count", false);
  w.WriteInt(int(g_groups.size()));
  for (const auto& g : g_groups) {
    w.WriteKey("UID");
    w.WriteInt(g->id);
    w.WriteKey("IdList");
    for (int m : g->members) w.WriteInt(m);
    w.WriteKey("CurrentState");
    w.WriteInt(g->CurrentState);
  }
  w.WriteKey("NextQGUID");
  w.WriteInt(g_nextGroupId);
}

bool LoadQuestGroups(TextReader& r) {
  FreeQuestGroups();
  if (!r.IsKeyword("QuestGroups", true)) {
    LogMessage(5, "Quest section: no \"QuestGroups\" in %s", r.Path().c_str());
    return false;
  }
  r.SkipKeyword("Count");
  const int count = r.ReadInt();
  if (count < 0 || count > kMaxSavedGroups) {
    LogMessage(5, "Quest section: %d quest groups refused in %s", count, r.Path().c_str());
    return false;
  }
  // The list is read in its saved order (newest first) and kept so.
  std::vector<std::unique_ptr<QuestGroup>> read;
  for (int i = 0; i < count; ++i) {
    if (!r.IsKeyword("UID", true)) {
      LogMessage(5, "Quest section: group %d has no \"UID\" in %s", i, r.Path().c_str());
      break;
    }
    auto g = std::make_unique<QuestGroup>();
    g->id = r.ReadInt();
    if (r.IsKeyword("SectorID", true)) r.ReadInt();
    if (r.IsKeyword("IdList", true)) {
      for (;;) {
        const std::string t = r.PeekToken();
        if (!IsNumberToken(t)) {
          // The token that ends the list is the next keyword, so it is put back for the checks
          // below.
          r.Rewind();
          break;
        }
        r.Commit();
        const long long v = std::strtoll(t.c_str(), nullptr, 10);
        const int m = int(std::clamp<long long>(v, -kMaxId - 1, kMaxId));
        // Members over the limit and duplicates are dropped but still consumed, so the reader
        // reaches the next keyword.
        if (int(g->members.size()) < kMaxSavedMembers && !g->HasMember(m)) g->members.push_back(m);
      }
    }
    if (r.IsKeyword("CurrentState", true)) g->CurrentState = r.ReadInt();
    read.push_back(std::move(g));
  }
  g_groups = std::move(read);
  if (r.IsKeyword("NextQGUID", true)) g_nextGroupId = std::max(0, r.ReadInt());
  // Ids handed out later never repeat a loaded one.
  for (const auto& g : g_groups)
    if (g->id >= g_nextGroupId) g_nextGroupId = g->id < kMaxId ? g->id + 1 : kMaxId;
  return int(g_groups.size()) == count;
}
