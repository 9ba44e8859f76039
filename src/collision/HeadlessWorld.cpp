/*
 * Builds a collision world from level members and lets its two-state objects be switched. Load
 * first frees the old level, then reads the object text, the marks and the collision grid, and
 * last takes the second states' triangles out and attaches the ladders. The door, state and lock
 * tables share one switch index, and state 0 means that the first object's triangles are in the
 * grid. WriteLevelObjects produces the same text that ReadLevelObjects parses, so the two must
 * change together.
 */
#include "collision/HeadlessWorld.h"

#include <charconv>
#include <string>

#include "collision/CollideTri.h"
#include "collision/NavMark.h"
#include "core/Log.h"
#include "core/TextReader.h"
#include "packages/PackArchive.h"

// "LevelObjects": "LevelObjects" 1, "Switches" n, then per object, in the
// order the level loader reads them (each pushed at the front of its
// group's list): "Object" group flags (1 tree, 2 twin follows, 4 ladder)
// switch box-min box-max "name"; a "Twin" box-min box-max "name" line;
// a "Ladder" x y z x y z line; "End".
namespace {

bool ReadBox(TextReader& r, CollisionObject& o) {
  r.ReadVector(&o.m_BoxMin);
  r.ReadVector(&o.m_BoxMax);
  return true;
}

}  // namespace

HeadlessWorld::~HeadlessWorld() { Free(); }

// Lists first-state objects only: a twin is not linked into its group and has to be reached
// through m_Twin.
std::vector<StandInObject*> HeadlessWorld::Objects() const {
  std::vector<StandInObject*> out;
  for (const auto& g : m_Groups)
    if (g)
      for (ModelDistNode* n = g->renderNodes; n; n = n->next) out.push_back(static_cast<StandInObject*>(n->object));
  return out;
}

// Also runs at the start of Load, so one world can be loaded repeatedly. The tables are cleared
// along with the objects because m_Doors points at them.
void HeadlessWorld::Free() {
  // Hidden triangles go back first so that the grid releases every one.
  for (StandInObject* o : Objects()) {
    PutBackTriangles(&o->m_HiddenTriangles);
    if (o->m_Twin) PutBackTriangles(&o->m_Twin->m_HiddenTriangles);
  }
  FreeAllAndGroups();
  m_Doors.clear();
  m_SwitchStates.clear();
  m_SwitchLocks.clear();
}

// False means that reading stopped early; objects read up to then stay in their groups.
bool HeadlessWorld::ReadLevelObjects(const std::vector<std::uint8_t>& data) {
  TextReader r(data.data(), data.size(), false);
  if (!r.IsKeyword("LevelObjects", true)) {
    LogMessage(5, "Level objects: the member does not start with \"LevelObjects\"; no objects");
    return false;
  }
  // The number after the keyword is read to move past it and is not checked.
  r.ReadInt();
  if (!r.IsKeyword("Switches", true)) return false;
  const int switches = r.ReadInt();
  if (switches < 0 || switches > 65535) return false;
  // All three tables get the same length, so a switch number that passes the range check below is
  // valid in each of them.
  m_SwitchStates.assign(std::size_t(switches), 0);
  m_SwitchLocks.assign(std::size_t(switches), 0);
  m_Doors.assign(std::size_t(switches), nullptr);
  while (r.IsKeyword("Object", true)) {
    const int group = r.ReadInt(), flags = r.ReadInt(), sw = r.ReadInt();
    // Switch -1 stands for an object without a switch. The check comes before the allocation, so
    // this return leaves no object behind.
    if (group < 0 || group > 0x7FFF || sw < -1 || sw >= switches) {
      LogMessage(5, "Level objects: an object names group %d and switch %d; the rest is not read", group, sw);
      return false;
    }
    auto* o = new StandInObject;
    ReadBox(r, *o);
    o->m_Name = r.ReadQuoted();
    o->m_Group = group;
    o->m_Tree = flags & 1;
    o->m_SwitchIndex = sw;
    // Groups are made on demand. If the first object names group 5, the table grows to 6 entries
    // and 0 to 4 stay null, which is why walks over m_Groups test for null.
    if (std::size_t(group) >= m_Groups.size()) m_Groups.resize(std::size_t(group) + 1);
    if (!m_Groups[std::size_t(group)]) m_Groups[std::size_t(group)] = std::make_unique<LevelGroup>();
    m_Groups[std::size_t(group)]->AddObject(o);
    // The keyword is looked for only when the flag is set. The twin belongs to the first object,
    // whose destructor deletes it; m_OtherState links both ways, but m_Twin is set on the first
    // alone, so deletion does not run in a circle.
    if ((flags & 2) && r.IsKeyword("Twin", true)) {
      auto* t = new StandInObject;
      ReadBox(r, *t);
      t->m_Name = r.ReadQuoted();
      t->m_Group = group;
      t->m_Tree = o->m_Tree;
      t->m_SwitchIndex = sw;
      o->m_Twin = t;
      o->m_OtherState = t;
      t->m_OtherState = o;
      // Only an object with a twin is entered, which lets SwitchDoor use m_Twin without a test. A
      // later object with the same switch number takes the entry over.
      if (sw >= 0) m_Doors[std::size_t(sw)] = o;
    }
    if ((flags & 4) && r.IsKeyword("Ladder", true)) {
      o->m_IsLadder = true;
      r.ReadVector(&o->m_LadderEnds[0]);
      r.ReadVector(&o->m_LadderEnds[1]);
    }
  }
  return r.IsKeyword("End", true);
}

bool HeadlessWorld::Load(const PackArchive& package) {
  LevelMembers members;
  for (const char* name : {"Dim", "LevelObjects", "marks.CP", "leafs.cp", "VertexPool", "CollideTri", "LMPInfo"}) {
    std::vector<std::uint8_t> data;
    // A member that cannot be read is left out of the map; the overload below decides whether the
    // level can do without it.
    if (package.ReadEntry(name, data)) members[name] = std::move(data);
  }
  return Load(members);
}

bool HeadlessWorld::Load(const LevelMembers& members) {
  Free();
  auto member = [&](const char* name) -> const std::vector<std::uint8_t>* {
    auto it = members.find(name);
    return it == members.end() ? nullptr : &it->second;
  };
  // Defaults for a level without "Dim", also needed to wipe the values of a level loaded before.
  m_LightmapDim = 256;
  m_DoubleLightmaps = false;
  if (const auto* dim = member("Dim")) {
    TextReader r(dim->data(), dim->size(), false);
    m_LightmapDim = r.ReadInt();
    m_DoubleLightmaps = r.IsKeyword("DOUBLE", false);
  }
  // The result is ignored on purpose of the flow here: a broken object list does not stop the
  // marks and the collision from loading.
  if (const auto* objects = member("LevelObjects")) ReadLevelObjects(*objects);
  ComputeBounds();
  static const std::vector<std::uint8_t> kNone;
  const auto* marks = member("marks.CP");
  if (!marks) LogMessage(5, "Navigation: the level has no \"marks.CP\"; no marks");
  LoadMarks(marks ? *marks : kNone, member("leafs.cp"));
  const auto* pool = member("VertexPool");
  const auto* tris = member("CollideTri");
  // Objects and marks stay loaded on this return, but no twin is hidden and no ladder attached.
  if (!pool || !tris) {
    LogMessage(5, "Level collision: \"VertexPool\" or \"CollideTri\" is missing; the level has no collision");
    return false;
  }
  const auto* planes = member("LMPInfo");
  if (!LoadCollision(*pool, *tris, planes ? *planes : kNone)) return false;
  // The grid has just been filled with both states of a door. Removing the twins' triangles brings
  // it in line with the switch states, which start at 0.
  for (StandInObject* o : Objects())
    if (o->m_Twin) TakeOutTriangles(o->m_Twin, &o->m_Twin->m_HiddenTriangles);
  for (StandInObject* o : Objects())
    if (o->m_IsLadder) AttachLadder(o, o->m_LadderEnds[0], o->m_LadderEnds[1]);
  return true;
}

// In state 0 the first object's triangles move to its hidden list, the twin's return and the state
// becomes 1; a second call reverses this.
bool HeadlessWorld::SwitchDoor(int index) {
  if (index < 0 || std::size_t(index) >= m_Doors.size() || !m_Doors[std::size_t(index)]) return false;
  StandInObject* first = m_Doors[std::size_t(index)];
  CollisionObject* second = first->m_Twin;
  std::uint8_t& state = m_SwitchStates[std::size_t(index)];
  CollisionObject* shown = state == 0 ? static_cast<CollisionObject*>(first) : second;
  CollisionObject* hidden = state == 0 ? second : static_cast<CollisionObject*>(first);
  TakeOutTriangles(shown, &shown->m_HiddenTriangles);
  PutBackTriangles(&hidden->m_HiddenTriangles);
  state = state == 0 ? 1 : 0;
  // Sent after both the grid and the state have changed, so that a listener sees the finished
  // switch.
  NotifySwitchChanged();
  return true;
}

bool HeadlessWorld::SwitchObjectState(int index, bool, bool respectLocks) {
  if (index < 0 || index >= SwitchCount()) return false;
  // A lock holds only in state 0: a locked door already in state 1 can still be switched back.
  if (respectLocks && SwitchLocked(index) && SwitchState(index) == 0) return false;
  return SwitchDoor(index);
}

// Gives the first state's box whatever the current state is; min and max are untouched on false.
bool HeadlessWorld::SwitchObjectBox(int index, Vec3& min, Vec3& max) const {
  if (index < 0 || std::size_t(index) >= m_Doors.size() || !m_Doors[std::size_t(index)]) return false;
  min = m_Doors[std::size_t(index)]->m_BoxMin;
  max = m_Doors[std::size_t(index)]->m_BoxMax;
  return true;
}

std::vector<std::uint8_t> HeadlessWorld::WriteLevelObjects(const std::vector<std::unique_ptr<LevelGroup>>& groups,
                                                           int switchCount) {
  std::string t = "LevelObjects 1\r\nSwitches " + std::to_string(switchCount) + "\r\n";
  // to_chars without a precision gives the shortest text that reads back as the same float,
  // independent of the locale.
  auto num = [](float f) {
    char b[32];
    const auto r = std::to_chars(b, b + sizeof b, f);
    return std::string(b, r.ptr);
  };
  auto box = [&](const CollisionObject& o) {
    return num(o.m_BoxMin.x) + " " + num(o.m_BoxMin.y) + " " + num(o.m_BoxMin.z) + " " + num(o.m_BoxMax.x) + " " +
           num(o.m_BoxMax.y) + " " + num(o.m_BoxMax.z);
  };
  for (std::size_t g = 0; g < groups.size(); ++g) {
    if (!groups[g]) continue;
    // Objects read as A, B, C stand in the list as C, B, A.
    std::vector<const StandInObject*> list;
    for (const ModelDistNode* n = groups[g]->renderNodes; n; n = n->next)
      list.push_back(static_cast<const StandInObject*>(n->object));
    // Written in reading order: the loader pushes each at the front again.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
      const StandInObject& o = **it;
      // The bits match those tested in ReadLevelObjects: a tree with a twin gives 1 + 2 = 3.
      const int flags = (o.m_Tree ? 1 : 0) | (o.m_Twin ? 2 : 0) | (o.m_IsLadder ? 4 : 0);
      t += "Object " + std::to_string(g) + " " + std::to_string(flags) + " " + std::to_string(o.m_SwitchIndex) + " " +
           box(o) + " \"" + o.m_Name + "\"\r\n";
      // The twin line must precede the ladder line, since the reader looks for them in that order.
      if (o.m_Twin) {
        const auto& tw = static_cast<const StandInObject&>(*o.m_Twin);
        t += "  Twin " + box(tw) + " \"" + tw.m_Name + "\"\r\n";
      }
      if (o.m_IsLadder) {
        t += "  Ladder " + num(o.m_LadderEnds[0].x) + " " + num(o.m_LadderEnds[0].y) + " " + num(o.m_LadderEnds[0].z) +
             " " + num(o.m_LadderEnds[1].x) + " " + num(o.m_LadderEnds[1].y) + " " + num(o.m_LadderEnds[1].z) + "\r\n";
      }
    }
  }
  t += "End\r\n";
  return {t.begin(), t.end()};
}
