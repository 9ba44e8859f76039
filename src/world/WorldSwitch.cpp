// Doors and other two-state objects switching between their two meshes.
#include <algorithm>
#include <string>
#include <vector>

#include "collision/CollideTri.h"
#include "collision/Portal.h"
#include "core/Log.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "models/MeshObject.h"
#include "world/Fragile.h"
#include "world/LightManager.h"
#include "world/Lightmaps.h"
#include "world/World.h"
#include "world/WorldEnv.h"

int World::TwoStateIndexOf(const MeshObject* mesh) const {
  if (!mesh) return -1;
  // An index that no longer fits the table gives -1 like a mesh with no entry, so callers have one
  // value to test.
  return mesh->twoStateIndex >= 0 && std::size_t(mesh->twoStateIndex) < m_TwoStates.size() ? mesh->twoStateIndex : -1;
}

// Returns false with state and shown mesh as before when the index is bad, the object is held,
// there is no second mesh, or the actors cannot be moved.
bool World::SwitchObjectState(int index, bool moveActors, bool respectBlocked) {
  if (index < 0 || std::size_t(index) >= m_TwoStates.size()) return false;
  TwoStateEntry& e = m_TwoStates[std::size_t(index)];
  // A block holds only an object in state 0; one in state 1 can still go back. Loading and
  // restoring pass false to get past it.
  if (respectBlocked && e.blocked && e.state == 0) return false;
  // The first state owns the second whichever is shown.
  MeshObject* first = index < int(m_TwoStateObjects.size()) ? m_TwoStateObjects[std::size_t(index)] : nullptr;
  if (!first || !first->secondState) return false;
  MeshObject* s = e.shown;
  MeshObject* o = s == first ? first->secondState.get() : first;
  // Takes both meshes as arguments so that the same steps, called the other way round, undo the
  // switch.
  auto exchange = [this, &e](MeshObject* from, MeshObject* to) {
    from->UnregisterTriangles(this);
    FreeGridNodeList(this, &to->m_HiddenTriangles);
    e.shown = to;
  };
  // The actors that stand where they are now must still stand after the switch.
  std::vector<WorldObject*> standing;
  if (moveActors) GetWorldEnv().StandingActors(standing);
  exchange(s, o);
  // The undo comes before the state flips, so a refused switch has not touched the lightmap pages
  // or render nodes either.
  if (!standing.empty() && !GetWorldEnv().MoveActorsOutOf(this, standing)) {
    exchange(o, s);
    return false;
  }
  // Flips between 0 and 1, so one call is enough to reach a saved state that differs.
  e.state ^= 1;
  // One bit for each page: a mask of 5 releases pages 0 and 2.
  for (int page = 0; page < 32; ++page)
    if (e.pageMask & (1u << page)) ReleaseLightmapPage(page);
  // The group's render nodes still name the mesh just hidden, so each one that does is pointed at
  // the new one.
  const int b = s->m_Group;
  if (b >= 0 && std::size_t(b) < m_Groups.size() && m_Groups[std::size_t(b)])
    for (ModelDistNode* n = m_Groups[std::size_t(b)]->renderNodes; n; n = n->next)
      if (n->object == s) n->object = o;
  // Sight lines cast through the old state are stale.
  NotifySwitchChanged();
  return true;
}

std::uint8_t World::SwitchLocked(int index) const {
  return index >= 0 && std::size_t(index) < m_TwoStates.size() ? m_TwoStates[std::size_t(index)].blocked : 0;
}

bool World::SwitchObjectBox(int index, Vec3& min, Vec3& max) const {
  // On false, min and max keep what the caller had in them.
  if (index < 0 || std::size_t(index) >= m_TwoStates.size() || !m_TwoStates[std::size_t(index)].shown) return false;
  const MeshObject* shown = m_TwoStates[std::size_t(index)].shown;
  min = shown->m_BoxMin;
  max = shown->m_BoxMax;
  return true;
}

// Replaces any earlier record; RestoreSwitchStates uses it up.
void World::RecordSwitchStates() {
  m_RecordedStates.clear();
  for (const TwoStateEntry& e : m_TwoStates) m_RecordedStates.push_back(e.state);
  for (FragileObject* f : m_Fragile) f->SnapshotDamage();
}

void World::RestoreSwitchStates() {
  const std::size_t n = std::min(m_RecordedStates.size(), m_TwoStates.size());
  // Blocks are ignored and actors are not moved, so neither can stop an object from returning to
  // its recorded state.
  for (std::size_t i = 0; i < n; ++i)
    if (m_TwoStates[i].state != m_RecordedStates[i]) SwitchObjectState(int(i), false, false);
  m_RecordedStates.clear();
  for (FragileObject* f : m_Fragile) f->Reset(this, true);
}

// ---- the save game's bytes ----

namespace {
constexpr const char* kBlockedKey = "BlockedDoorsInfo";

// Each value a small decimal number (any other than 0 counts as set); a
// short list must not swallow the key that follows it.
bool ReadBytes(TextReader& r, std::size_t count, std::vector<std::uint8_t>& out) {
  out.assign(count, 0);
  for (std::size_t i = 0; i < count; ++i) {
    // Only peeked at: a refused token stays unread for the caller.
    const std::string t = r.PeekToken();
    // "255" passes; "1000", "-1" and a key such as BlockedDoorsInfo do not.
    if (t.empty() || t.size() > 3 || t.find_first_not_of("0123456789") != std::string::npos) return false;
    r.Commit();
    // Looks for a digit other than 0, so "000" gives 0 and "010" gives 1.
    out[i] = t.find_first_not_of('0') != std::string::npos ? 1 : 0;
  }
  return !r.Failed();
}
}  // namespace

// False means that the states are unusable. Damaged blocks still give true, with hasBlocked left
// false.
bool ReadTwoStateBytes(TextReader& r, std::size_t count, TwoStateBytes& out) {
  out = TwoStateBytes{};
  if (!ReadBytes(r, count, out.states)) {
    LogMessage(5, "The saved states of the level's doors are damaged; they stay as they are");
    out = TwoStateBytes{};
    return false;
  }
  // A save without the block list is accepted and leaves hasBlocked false.
  if (!r.IsKeyword(kBlockedKey, true)) return true;
  if (!ReadBytes(r, count, out.blocked)) {
    LogMessage(5, "The saved %s are damaged; the doors keep their blocks", kBlockedKey);
    out.blocked.clear();
    return true;
  }
  out.hasBlocked = true;
  return true;
}

// The order of states, key and blocks is the one ReadTwoStateBytes expects.
void World::SaveTwoStates(TextWriter& w) const {
  for (const TwoStateEntry& e : m_TwoStates) w.WriteByte(e.state);
  w.WriteKey(kBlockedKey);
  for (const TwoStateEntry& e : m_TwoStates) w.WriteByte(e.blocked);
}

void World::LoadTwoStates(TextReader& r) {
  TwoStateBytes bytes;
  // Leaves before any object has switched, so damaged states change nothing.
  if (!ReadTwoStateBytes(r, m_TwoStates.size(), bytes)) return;
  // Only the entries that differ switch, so a level that was played in is
  // set right too.
  for (std::size_t i = 0; i < m_TwoStates.size(); ++i)
    if (m_TwoStates[i].state != bytes.states[i]) SwitchObjectState(int(i), false, false);
  // Both lists were read with the table's size as their count, so index i is in range.
  if (bytes.hasBlocked)
    for (std::size_t i = 0; i < m_TwoStates.size(); ++i) m_TwoStates[i].blocked = bytes.blocked[i];
}

CollideTri* World::FindTriangleByUID(int uid) {
  if (uid == -1 || !m_Grid) return nullptr;
  // Within a cell, lists 10 and 9 are searched before 7 and 8; the first triangle with the uid
  // wins.
  static constexpr int kOrder[] = {0, 1, 2, 3, 4, 5, 6, 10, 9, 7, 8};
  for (int x = 0; x < kGrid; ++x)
    for (int z = 0; z < kGrid; ++z)
      for (int l : kOrder) {
        const TriList& list = m_Grid[x][z].lists[l];
        for (int i = 0; i < list.count; ++i)
          if (list.slots[i] && list.slots[i]->uid == uid) return list.slots[i];
      }
  return nullptr;
}

// The :: reaches the free function; the bare name would find this member, which takes only a
// point.
LightSource* World::FindNearestLight(const Vec3& p) const { return ::FindNearestLight(m_Lights, p); }
