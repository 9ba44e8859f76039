// The level loader (index.s3p and the members around it), the reset for a
// new visit and the release of a level.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>
#include <string>

#include "collision/NavMark.h"
#include "collision/Portal.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/Options.h"
#include "core/TextReader.h"
#include "models/MeshObject.h"
#include "models/ModelHooks.h"
#include "models/SceneModel.h"
#include "packages/PackArchive.h"
#include "world/Fragile.h"
#include "world/LightManager.h"
#include "world/LightmapCompose.h"
#include "world/Materials.h"
#include "world/World.h"
#include "world/WorldEnv.h"

namespace {

World* g_current = nullptr;
constexpr int kMaxBuilding = 65535;
constexpr float kDefaultLod = 1000000.0f;
constexpr std::size_t kMaxQuestEventLength = 100;  // the quest events' own bound on a name

// Lends the level's package to the lightmap code. The pointer is borrowed from World::m_Package;
// Unload closes and reopens that same archive object, so it holds across visits.
class PackageLayers : public LayerSource {
 public:
  PackageLayers(const PackArchive* p, std::string level) : pack_(p), level_(std::move(level)) {}
  bool ReadLayer(const std::string& name, std::vector<std::uint8_t>& out) override {
    return pack_ && pack_->IsOpen() && pack_->ReadEntry(name, out);
  }
  void LayerDamaged(const std::string& name, const char* instead) override {
    // insert answers false for a name already in the set, so a layer that is asked for repeatedly
    // is logged once.
    if (!reported_.insert(name).second) return;
    LogMessage(5, "%s: the lightmap layer \"%s\" is cut short; %s", level_.c_str(), name.c_str(), instead);
  }

 private:
  const PackArchive* pack_;
  std::string level_;
  std::set<std::string> reported_;
};

}  // namespace

World* CurrentWorld() { return g_current; }

// Points the collision, glass, lighting and light group globals at one world together, or sets
// them all to null. They refer to parts of the world itself, so they must not outlast it; Free
// clears them as its last step.
void SetCurrentWorld(World* world) {
  g_current = world;
  SetCurrentCollisionWorld(world);
  SetCurrentLevelGlass(world ? world->Glass() : nullptr);
  SetLevelLighting(world ? &world->m_Lighting : nullptr);
  gLevelLightGroups = world ? world->m_LightGroups : nullptr;
}

GroupNode::GroupNode() = default;
GroupNode::~GroupNode() = default;

// Works from the leaves up: a child group computes its own box before it is merged here. Children
// at x 0..2 and 5..6 give 0..6. A group without children keeps the inverted start values (min 1e30
// above max -1e30) and gets a zero box at the origin instead.
void GroupNode::ComputeBounds() {
  if (!isGroup) return;
  Vec3 mn(1e30f, 1e30f, 1e30f), mx(-1e30f, -1e30f, -1e30f);
  for (const auto& c : children) {
    c->ComputeBounds();
    if (!c->object) continue;
    mn = Vec3Minimize(mn, c->object->m_BoxMin);
    mx = Vec3Maximize(mx, c->object->m_BoxMax);
  }
  if (!box) box = std::make_unique<MeshObject>();
  object = box.get();
  if (mn.x > mx.x) mn = mx = Vec3();
  object->m_BoxMin = mn;
  object->m_BoxMax = mx;
}

// ---- the index reader ----

class WorldLoader {
 public:
  WorldLoader(World& w, TextReader& r) : w_(w), r_(r) {}

  void Parse();

 private:
  struct Head {
    int complex = -1, level = -1;
    int building = 0;
    bool inner = false, portal = false;
    std::vector<LightSource*> switches;  // the last named first
    bool ground = false, passable = false, virtualFlag = false, alwaysVisible = false, tree = false;
    float lodSq = kDefaultLod;
    bool hasThrow = false;
    std::string throwName;
    std::string questEvent;  // "EVENT": using the object raises it
  };
  // A portal gives its door by name, and the door's record may come later in the index, so the
  // name waits here until Finish knows every door.
  struct PendingPortal {
    PortalPlane* portal;
    std::string linkedTo;
    int building;
  };

  // Makes the group on first use; growing the table leaves null entries for the numbers between,
  // so walks over m_Groups test for null. The number must be checked beforehand, because a
  // negative one would wrap in the cast. The returned pointer survives later growth, as each group
  // is its own allocation.
  LevelGroup* Building(int b) {
    if (std::size_t(b) >= w_.m_Groups.size()) w_.m_Groups.resize(std::size_t(b) + 1);
    if (!w_.m_Groups[std::size_t(b)]) w_.m_Groups[std::size_t(b)] = std::make_unique<LevelGroup>();
    return w_.m_Groups[std::size_t(b)].get();
  }
  bool ReadHead(Head& h);
  void ReadPortal(const Head& h);
  void ReadObject(const Head& h);
  void GroupStart();
  void GroupEnd();
  void AddLeaf(MeshObject* m);
  static int CountObjects(const GroupNode* g);
  void Finish();

  World& w_;
  TextReader& r_;
  // A record without "comp" takes the level of the last record that had one, while its complex
  // stays -1.
  int lastLevel_ = -1;
  std::vector<GroupNode*> stack_;  // open groups
  std::vector<PendingPortal> portals_;
  std::vector<std::pair<MeshObject*, int>> twoStateOrder_;  // object, building
  std::vector<std::vector<LightSource*>> switchLists_;
};

// Takes the optional keywords in the fixed order of the file: IsKeyword with true moves past a
// match and otherwise leaves the token for the next test. A building out of range gives false only
// at the end, so the reader stays in step with the records.
bool WorldLoader::ReadHead(Head& h) {
  if (r_.IsKeyword("comp", true)) {
    h.complex = r_.ReadInt();
    r_.SkipToken();  // "level"
    h.level = r_.ReadInt();
    lastLevel_ = h.level;
  } else {
    h.level = lastLevel_;
  }
  if (r_.IsKeyword("Building", true)) {
    h.building = r_.ReadInt();
    if (r_.IsKeyword("INNER", true)) h.inner = true;
    if (r_.IsKeyword("PORTAL", true)) h.portal = true;
  }
  while (r_.IsKeyword("SWITCH", true)) {
    Vec3 p;
    r_.ReadVector(&p);
    // The lookup needs m_Lights filled, so Load reads Torch.ini before the index. Entries A then B
    // end up as B, A.
    if (LightSource* l = w_.FindNearestLight(p)) h.switches.insert(h.switches.begin(), l);
  }
  h.ground = r_.IsKeyword("GROUND", true);
  h.passable = r_.IsKeyword("PASSABLE", true);
  h.virtualFlag = r_.IsKeyword("VIRTUAL", true);
  h.alwaysVisible = r_.IsKeyword("ALWAYS_VISIBLE", true);
  h.tree = r_.IsKeyword("TREE", true);
  if (r_.IsKeyword("LOD", true)) {
    const float n = r_.ReadFloat();
    // Kept squared: LOD 50 becomes 2500, and the default of 1000000 stands for a distance of 1000.
    h.lodSq = n * n;
  }
  if (r_.IsKeyword("THROW", true)) {
    h.hasThrow = true;
    h.throwName = r_.ReadQuoted();
  }
  if (r_.IsKeyword("EVENT", true)) {
    std::string event = r_.ReadQuoted();
    // The bound is exclusive: 99 characters pass, 100 do not, and the object is then kept without
    // its event.
    if (event.size() < kMaxQuestEventLength)
      h.questEvent = std::move(event);
    else
      LogMessage(4, "%s: a level object's quest event name is %zu characters long; ignored", w_.m_LevelName.c_str(),
                 event.size());
  }
  return h.building >= 0 && h.building <= kMaxBuilding;
}

void WorldLoader::ReadPortal(const Head& h) {
  auto* p = new PortalPlane;
  p->Init(nullptr);
  r_.SkipToken();  // "Normal"
  r_.ReadVector(&p->normal);
  r_.SkipToken();  // "Bounds"
  Vec3 sum;
  for (Vec3& c : p->corners) {
    r_.ReadVector(&c);
    sum += c;
  }
  p->centre = sum * 0.25f;
  std::string linked;
  if (r_.IsKeyword("LinkedTo", true)) linked = r_.ReadQuoted();
  if (r_.IsKeyword("OPEN_PORTAL", true)) p->open = 1;
  if (r_.IsKeyword("Target", true)) p->target = r_.ReadInt();
  // Tested only after the last field is read, so that dropping a portal does not leave the reader
  // in the middle of its record.
  if (h.building < 0 || h.building > kMaxBuilding || p->target < 0 || p->target > kMaxBuilding) {
    LogMessage(5, "%s: a portal names a building outside 0..%d; dropped", w_.m_LevelName.c_str(), kMaxBuilding);
    delete p;
    return;
  }
  p->Update();
  LevelGroup* g = Building(h.building);
  p->next = g->portals;
  g->portals = p;
  portals_.push_back({p, linked, h.building});
  // A portal to the outside is entered from both sides. One in building 7 with target 0 gets a
  // copy in building 0 with the normal turned round and target 7. The copy waits for its door
  // under the same name, but Finish resolves it by its own building and target.
  if (p->target == 0) {
    auto* m = new PortalPlane(*p);
    m->normal = -p->normal;
    m->target = h.building;
    m->Update();
    LevelGroup* outside = Building(0);
    m->next = outside->portals;
    outside->portals = m;
    portals_.push_back({m, linked, 0});
  }
}

// Inside an open group leaves keep the file's order; at the top level each goes to the front, so
// m_Roots runs backwards through the file.
void WorldLoader::AddLeaf(MeshObject* m) {
  auto leaf = std::make_unique<GroupNode>();
  leaf->object = m;
  if (!stack_.empty())
    stack_.back()->children.push_back(std::move(leaf));
  else
    w_.m_Roots.insert(w_.m_Roots.begin(), std::move(leaf));
}

// Reads one object record to its end before deciding whether to keep it, since a record left half
// read would shift all that follow. A kept object goes into its building's group, which owns it,
// and into the culling tree, which only points at it.
void WorldLoader::ReadObject(const Head& h) {
  const bool animated = r_.IsKeyword("HasAnimation", true);
  const std::string mesh = r_.ReadToken();
  if (animated) r_.SkipToken();
  bool alpha = false, op = false;
  if (r_.IsKeyword("Transparent", true)) {
    // The clamp and the AtEnd test bound the loop when the count is damaged.
    const int n = std::clamp(r_.ReadInt(), 0, 4096);
    for (int i = 0; i < n && !r_.AtEnd(); ++i) {
      r_.ReadQuoted();
      if (r_.IsKeyword("GRADIENT", true)) {
        alpha = true;
      } else if (r_.IsKeyword("OP", true)) {
        alpha = op = true;
        r_.ReadInt();
      } else {
        r_.ReadQuoted();
      }
    }
  }
  const bool alwaysLast = r_.IsKeyword("AlwaysLast", true);
  if (!r_.IsKeyword("Ladder", true) && !r_.IsKeyword("Stair", true)) r_.IsKeyword("VerticalStair", true);
  const std::string name = r_.ReadQuoted();
  r_.SkipToken();
  auto* m = new MeshObject;
  const bool loaded = h.building >= 0 && h.building <= kMaxBuilding && w_.m_Package &&
                      m->LoadBin(w_.m_Package.get(), mesh + ".bin", op) && m->HasGeometry();
  // Three numbers that nothing here uses; they are read before the drop below so that ZBias and
  // the next record are found.
  for (int i = 0; i < 3; ++i) r_.ReadFloat();
  const int zBias = r_.IsKeyword("ZBias", true) ? r_.ReadInt() : 0;
  if (!loaded) {
    LogMessage(5, "%s: the level object \"%s\" (%s.bin) has no mesh; dropped", w_.m_LevelName.c_str(), name.c_str(),
               mesh.c_str());
    delete m;
    return;
  }
  for (std::uint32_t s = 0; s < m->subsetCount; ++s) {
    // The low 28 bits hold the material's number; the top four are masked off before it indexes
    // gMaterialDescs.
    const std::uint32_t id = m->GetSubsetMaterialId(int(s)) & 0x0FFFFFFFu;
    if (id < std::uint32_t(kMaterialCount) && gMaterialDescs[id].fragile) {
      w_.m_Fragile.insert(w_.m_Fragile.begin(), new FragileObject(m));
      // One fragile subset is enough: without the break a mesh with two of them would get two
      // FragileObjects.
      break;
    }
  }
  // Both states of a door get the same record data, so a switch changes the mesh but not its
  // building, level or flags.
  auto apply = [&](MeshObject* o) {
    if (alpha) o->alpha = 1;
    o->complex = h.complex;
    o->complexLevel = h.level;
    o->name = name;
    o->alwaysLast = alwaysLast ? 1 : 0;
    o->m_Group = h.building;
    o->inner = h.inner;
    o->lodDistanceSq = h.lodSq;
    o->m_Tree = h.tree;
    o->alwaysVisible = h.alwaysVisible;
    o->passable = h.passable;
    o->ground = h.ground;
    o->virtualFlag = h.virtualFlag;
    o->hasThrowName = h.hasThrow;
    o->throwName = h.throwName;
    o->zBias = zBias;
  };
  apply(m);
  if (!h.switches.empty()) {
    // The index is the place the list is about to take in switchLists_, so it must be read before
    // the push_back. Finish copies the lists to m_SwitchLights in the same order.
    w_.m_LightSwitchOf[m] = int(switchLists_.size());
    switchLists_.push_back(h.switches);
  }
  if (!h.questEvent.empty()) w_.m_QuestEventOf[m] = h.questEvent;
  w_.m_Objects.push_back(m);
  if (m->secondState) {
    apply(m->secondState.get());
    m->m_Twin = m->secondState.get();
    twoStateOrder_.push_back({m, h.building});
    w_.m_Objects.push_back(m->secondState.get());
  }
  // Only the first state enters the group and the tree; the second is owned by the first through
  // secondState. A door therefore counts once in m_RecordCount but twice in m_Objects.
  Building(h.building)->AddObject(m);
  ++w_.m_RecordCount;
  AddLeaf(m);
}

void WorldLoader::GroupStart() {
  auto made = std::make_unique<GroupNode>();
  GroupNode* g = made.get();
  g->isGroup = true;
  if (!stack_.empty())
    stack_.back()->children.push_back(std::move(made));
  else
    w_.m_Roots.insert(w_.m_Roots.begin(), std::move(made));
  // The raw pointer stays good after the move above, which hands over ownership but leaves the
  // node where it is.
  stack_.push_back(g);
}

int WorldLoader::CountObjects(const GroupNode* g) {
  if (!g->isGroup) return 1;
  int n = 0;
  for (const auto& c : g->children) n += CountObjects(c.get());
  return n;
}

// Counts the objects of the group just closed and keeps it only with three or more, or as a root.
// An inner group of two leaves is removed and its leaves join the end of the parent's list; the
// parent counts them when it closes in turn. A GroupEnd without an open group is ignored.
void WorldLoader::GroupEnd() {
  if (stack_.empty()) return;
  GroupNode* closed = stack_.back();
  stack_.pop_back();
  closed->count = CountObjects(closed);
  if (closed->count >= 3 || stack_.empty()) return;
  // A small inner group is dissolved into its parent.
  auto& siblings = stack_.back()->children;
  auto it = std::find_if(siblings.begin(), siblings.end(), [&](const auto& c) { return c.get() == closed; });
  if (it == siblings.end()) return;
  std::unique_ptr<GroupNode> dissolved = std::move(*it);
  siblings.erase(it);
  for (auto& c : dissolved->children) siblings.push_back(std::move(c));
}

// The leading number counts objects only, so each group mark or portal raises both counters. With
// n = 2 and the records GroupStart, object, object, GroupEnd, the pair read/expected goes 1/3,
// 2/3, 3/3, 4/4.
void WorldLoader::Parse() {
  r_.SetSeparator('=');
  const int n = std::max(0, r_.ReadInt());
  long long expected = n, read = 0;
  const float progressDiv = float(std::max(1, n - 1));
  for (;;) {
    if (r_.AtEnd()) break;
    // With the count reached, closing marks and records that start with "Building" are still
    // taken. The tests only peek (false), leaving the keyword for the code below.
    if (read >= expected && !r_.IsKeyword("GroupEnd", false) && !r_.IsKeyword("Building", false)) break;
    GetWorldEnv().LoadingPump(std::min(1.0f, float(read) / progressDiv));
    if (r_.IsKeyword("GroupStart", true)) {
      GroupStart();
      ++read, ++expected;
      continue;
    }
    if (r_.IsKeyword("GroupEnd", true)) {
      GroupEnd();
      ++read, ++expected;
      continue;
    }
    Head h;
    const bool inRange = ReadHead(h);
    // The record is only reported here; ReadPortal and ReadObject test the building again and drop
    // it after reading it through.
    if (!inRange)
      LogMessage(5, "%s: a record names building %d, outside 0..%d; dropped", w_.m_LevelName.c_str(), h.building,
                 kMaxBuilding);
    if (h.portal) {
      ReadPortal(h);
      ++read, ++expected;
      continue;
    }
    ReadObject(h);
    ++read;
  }
  GetWorldEnv().LoadingPump(1.0f);
  Finish();
}

void WorldLoader::Finish() {
  w_.m_SwitchLights = switchLists_;
  // Two-state objects in file order.
  for (auto& [m, building] : twoStateOrder_) {
    const int index = int(w_.m_TwoStates.size());
    TwoStateEntry e;
    e.shown = m;
    w_.m_TwoStates.push_back(e);
    w_.m_TwoStateObjects.push_back(m);
    // Both states carry the same index, so the entry can be found from whichever mesh is shown.
    m->twoStateIndex = index;
    m->secondState->twoStateIndex = index;
    m->m_SwitchIndex = index;
    m->secondState->m_SwitchIndex = index;
    m->secondState->m_OtherState = m;
  }
  // Portals link to the door whose name they give.
  for (PendingPortal& pp : portals_) {
    PortalPlane& p = *pp.portal;
    p.link = -1;
    if (pp.linkedTo.empty()) continue;
    int candidate = -1;
    bool decided = false;
    for (std::size_t i = 0; i < w_.m_TwoStateObjects.size() && !decided; ++i) {
      const MeshObject* o = w_.m_TwoStateObjects[i];
      if (o->name != pp.linkedTo) continue;
      if (o->m_Group == pp.building && (pp.building != 0 || p.target == 0)) {
        p.link = int(i);
        decided = true;
      } else if (candidate < 0 || o->m_Group == p.target) {
        candidate = int(i);
      }
    }
    if (decided || candidate < 0) continue;
    p.link = candidate;
    MeshObject* o = w_.m_TwoStateObjects[std::size_t(candidate)];
    // Reached only for a fallback door; both states are marked so that the flag outlasts a switch.
    o->alwaysVisible = 1;
    if (o->secondState) o->secondState->alwaysVisible = 1;
  }
}

// ---- the level ----

World::World() : m_Glass(std::make_unique<WorldGlass>(*this)) {
  for (auto& r : m_LightGroups) r = LightGroupRecord{};
}

World::~World() { Free(); }

// Relies on the package for the meshes, m_Lights for the switches and the material table for
// fragile objects, so all three must be ready before this call.
void World::ReadIndex(const std::uint8_t* data, std::size_t size) {
  TextReader r(data, size, false);
  WorldLoader loader(*this, r);
  loader.Parse();
}

// Builds a level in an order its steps depend on: lights and materials before the index, the index
// before marks and collision, and these before ladders. The world is made current first and
// returned as a plain pointer made with new.
World* World::Load(std::string_view packagePath, int sector) {
  auto* w = new World;
  for (auto& r : w->m_LightGroups) r.portal = r.alwaysOn = 0;
  SetCurrentWorld(w);
  w->m_LevelName = std::string(packagePath);
  w->m_Sector = sector;
  w->m_Package = std::make_unique<PackArchive>();
  if (!w->m_Package->Open(w->m_LevelName))
    LogMessage(5, "The level package \"%s\" cannot be opened; the level is empty", w->m_LevelName.c_str());
  w->m_Layers = std::make_unique<PackageLayers>(w->m_Package.get(), w->m_LevelName);
  LoadVisionOverlays();
  if (gLightManager) gLightManager->ResetLevel();
  std::vector<std::uint8_t> torch;
  if (w->m_Package->ReadEntry("Torch.ini", torch))
    ReadTorchIni(torch.data(), torch.size(), w->m_LevelName + ": Torch.ini", w->m_Lights, w->m_LightGroups,
                 gLightGroupStates);
  w->ReadDim(*w->m_Package);
  const int dim = SanitizeLightmapDim(w->m_LightmapDim);
  if (dim != w->m_LightmapDim)
    LogMessage(5, "%s: a lightmap page size of %d is not a power of two in 16..1024; 256 is used",
               w->m_LevelName.c_str(), w->m_LightmapDim);
  w->m_LightmapDim = dim;
  std::vector<std::uint8_t> index;
  w->m_Package->ReadEntry("index.s3p", index);
  {
    TextReader kinds;
    kinds.Open("INI\\Materials.", true);
    ReadMaterialKinds(kinds);
    TextReader descs;
    descs.Open("INI\\MatDesc.", true);
    ReadMaterialDescs(descs);
  }
  w->ReadIndex(index.data(), index.size());
  w->m_Lighting.dim = dim;
  w->m_Lighting.records = w->m_LightGroups;
  // Taken after ReadIndex has added every entry; if the vector grew later, this pointer would be
  // left behind.
  w->m_Lighting.twoStates = w->m_TwoStates.data();
  w->m_Lighting.twoStateCount = int(w->m_TwoStates.size());
  w->m_Lighting.layers = w->m_Layers.get();

  w->ComputeBounds();
  w->LoadMarks(*w->m_Package);
  w->LoadCollision(*w->m_Package);
  // Marks settle on the ground under them.
  for (CPList* l = w->m_Marks; l; l = l->next) {
    auto settle = [&](NavMark* mark) {
      // Starting 0.1 higher finds ground level with the mark. A mark at 2.0 is tried from 2.1:
      // ground at 1.5 is 0.6 below and takes it, ground at 1.0 is 1.1 below and the mark stays at
      // 2.1.
      Vec3 raised = mark->position + Vec3(0, 0.1f, 0), ground;
      DropPointToGround(raised, ground, w);
      if (raised.y - ground.y < 0.7f)
        mark->position = ground;
      else
        mark->position = raised;
    };
    settle(l->mark);
    for (CPList* c = l->mark->children; c; c = c->next) settle(c->mark);
  }
  // A level starts with every door in its first state, so the triangles of the second must not
  // collide.
  for (MeshObject* m : w->m_TwoStateObjects) m->secondState->UnregisterTriangles(w);
  // Complexes: the levels of each and the buildings on them.
  for (std::size_t b = 0; b < w->m_Groups.size(); ++b) {
    if (!w->m_Groups[b]) continue;
    for (ModelDistNode* n = w->m_Groups[b]->renderNodes; n; n = n->next) {
      auto* m = static_cast<MeshObject*>(n->object);
      if (m->complex < 0) continue;
      if (std::size_t(m->complex) >= w->m_Complexes.size()) w->m_Complexes.resize(std::size_t(m->complex) + 1);
      CompLevels& c = w->m_Complexes[std::size_t(m->complex)];
      // Levels count from 0, so the highest one plus 1 is the number of lists: levels 0 and 2
      // alone still give three.
      c.levelCount = std::max(c.levelCount, m->complexLevel + 1);
    }
  }
  for (CompLevels& c : w->m_Complexes) c.buildings.assign(std::size_t(std::max(c.levelCount, 0)), {});
  for (std::size_t b = 1; b < w->m_Groups.size(); ++b) {
    if (!w->m_Groups[b]) continue;
    for (ModelDistNode* n = w->m_Groups[b]->renderNodes; n; n = n->next) {
      auto* m = static_cast<MeshObject*>(n->object);
      if (m->complex < 0 || m->complexLevel < 0) continue;
      auto& list = w->m_Complexes[std::size_t(m->complex)].buildings[std::size_t(m->complexLevel)];
      // Buildings come in rising order, so a repeat can only be at the front. Buildings 3 and 5 on
      // one level give 5, 3, however many objects each has there.
      if (list.empty() || list.front() != int(b)) list.insert(list.begin(), int(b));
    }
  }
  // Ladders: their two points become the marks nearest to them.
  for (std::size_t b = 0; b < w->m_Groups.size(); ++b) {
    if (!w->m_Groups[b]) continue;
    for (ModelDistNode* n = w->m_Groups[b]->renderNodes; n; n = n->next) {
      auto* m = static_cast<MeshObject*>(n->object);
      if (!m->ladderPoints[0] || !m->ladderPoints[1]) continue;
      w->AttachLadder(m, *m->ladderPoints[0], *m->ladderPoints[1]);
      m->ladderPoints[0].reset();
      m->ladderPoints[1].reset();
    }
  }
  for (const auto& g : w->m_Roots) g->ComputeBounds();
  w->LoadSMInfo(GetWorldEnv().SunIndex());
  for (FragileObject* f : w->m_Fragile) f->Prepare(*w);
  if (gLightManager) gLightManager->AddLevelLights(w->m_Lights);
  FreeMaterialKinds();
  return w;
}

// All meshes share one reader, so the order of this walk decides which part of the data each of
// them reads.
void World::LoadSMInfo(int sunIndex) {
  if (!gConfig.SpecularMaps || !m_Package) return;
  std::vector<std::uint8_t> data;
  m_Package->ReadEntry("SMInfo." + std::to_string(sunIndex), data);
  TextReader r(data.data(), data.size(), false);
  for (const auto& g : m_Groups) {
    if (!g) continue;
    for (ModelDistNode* n = g->renderNodes; n; n = n->next) static_cast<MeshObject*>(n->object)->ReadSmInfo(&r);
  }
}

void World::Unload() {
  // Off, and its buffer back to the device: a device reset must not find it.
  m_ViewArea.shown = false;
  m_ViewArea.ReleaseBuffer();
  for (PortalPlane* p : m_OpenedPortals) p->open = 0;
  m_Viewer = m_ViewerCandidate = nullptr;
  m_ViewerTimer = m_CandidateTimer = 0;
  m_ViewerComplex = -1;
  m_Visible.clear();
  ForgetDynamicObjects();
  m_BuildingDynamic.clear();
  // Doors go back to their first state with no actor moved and no block respected, so locked ones
  // return too.
  for (int i = int(m_TwoStates.size()) - 1; i >= 0; --i)
    if (m_TwoStates[std::size_t(i)].state) SwitchObjectState(i, false, false);
  if (m_Package) {
    m_Package->Close();
    m_Package->Open(m_LevelName);
  }
  LoadVisionOverlays();
  for (FragileObject* f : m_Fragile) f->Reset(this, false);
  // The models have already dropped their own grid records in ForgetDynamicObjects; this frees the
  // cells' side of the link.
  if (m_Grid)
    for (int x = 0; x < kGrid; ++x)
      for (int z = 0; z < kGrid; ++z) ModelDistNode::FreeList(m_Grid[x][z].models);
  if (gLightManager) {
    gLightManager->ResetLevel();
    gLightManager->AddLevelLights(m_Lights);
  }
}

// A model that has since joined another world keeps its scene and grid record; only those still
// pointing here are reset.
void World::ForgetDynamicObjects() {
  for (SceneModel* m : m_Dynamic)
    if (m && m->scene == this) {
      m->scene = nullptr;
      m->grid = GridRecord{};
    }
  m_Dynamic.clear();
}

void World::Free() {
  // The groups own the meshes they list: every door goes back to the state
  // it owns the other with.
  for (int i = int(m_TwoStates.size()) - 1; i >= 0; --i)
    if (m_TwoStates[std::size_t(i)].state) SwitchObjectState(i, false, false);
  // These are plain pointers to portals, so the list is emptied before the groups go.
  m_OpenedPortals.clear();
  m_ViewArea.Free();
  // Each of these was made around a mesh, so they are deleted while the meshes still exist.
  for (FragileObject* f : m_Fragile) delete f;
  m_Fragile.clear();
  // The manager was given the level's lights, so it is switched off before they are cleared.
  if (gLightManager) gLightManager->DisableAll();
  m_Lights.Clear();
  m_Roots.clear();
  m_Visible.clear();
  FreeAllAndGroups();
  m_SwitchLights.clear();
  // The keys are pointers to meshes already released; clearing the maps does not look behind them.
  m_LightSwitchOf.clear();
  m_QuestEventOf.clear();
  ForgetDynamicObjects();
  m_BuildingDynamic.clear();
  m_Viewer = m_ViewerCandidate = nullptr;
  m_TwoStates.clear();
  m_TwoStateObjects.clear();
  m_Objects.clear();
  m_Complexes.clear();
  m_States.clear();
  FreeMaterialDescs();
  ReleaseLightmapPages();
  if (m_Package) m_Package->Close();
  // If another world has become current meanwhile, its globals are left alone.
  if (g_current == this) SetCurrentWorld(nullptr);
}
