/*
 * Builds level objects from object files, hurts them, swaps their looks and carries them through a
 * save game. LoadWorldObject parses a file, constructs the object and can add navigation marks and
 * list it. Impacts and blasts meet in TakeImpact, which lowers health and then either changes the
 * look or deletes the object. The marks depend on the object's box: placing them closes the links
 * crossing it, and removing them opens those links again, so a moved object must remove its marks
 * before adding new ones. Saving writes records whose field order Load and SerializeSceneObjects
 * repeat exactly.
 */
#include "world/SceneObject.h"

#include <algorithm>
#include <cmath>

#include "collision/CollideTri.h"
#include "collision/CollisionObject.h"
#include "collision/CollisionWorld.h"
#include "collision/NavGraph.h"
#include "collision/NavMark.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "core/SmallBlockPool.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "items/ItemDefs.h"
#include "items/ItemTables.h"
#include "models/ModelRef.h"
#include "models/SceneModel.h"
#include "objects/ExplosionWave.h"
#include "objects/ObjectModels.h"
#include "packages/Package.h"
#include "platform/text/Encoding.h"

int gSceneObjectMaxId = 0;

namespace {

// Holds the registered objects. One made without registration is neither found by id nor saved
// from here, so its maker has to keep the pointer.
std::vector<SceneObject*> g_objects;

// A number a scene record may carry: finite and far from overflowing.
bool Bounded(float v) { return std::isfinite(v) && std::fabs(v) < 1e9f; }

// Marks can be taken one step from an object's corner to the marks around.
constexpr float kMarkReach = 2.5f;
constexpr float kDestroyed = 1000000.0f;

// The actor box swept between two mark centres.
SweepBox LinkSweep(const Vec3& from, const Vec3& to) {
  SweepBox s;
  s.Build(kLinkBoxMin, kLinkBoxMax, from, to);
  return s;
}

// Cheap first test: a link farther from the box than both can reach is out.
bool MayMeet(const SweepBox& box, const Vec3& a, const Vec3& b) {
  // The reach is half the box's diagonal plus 2 units for the actor. Half sizes 1, 2 and 2 give 3
  // + 2 = 5, so a link passing more than 5 from the box's centre skips the costly sweep.
  const float reach = std::sqrt(box.half0 * box.half0 + box.half1 * box.half1 + box.half2 * box.half2) + 2.0f;
  const Vec3 d = b - a;
  const float len = LengthSq(d);
  // The nearest point of the link is clamped to its two ends, and a link of no length is treated
  // as the point a, which avoids dividing by zero.
  float t = len > 0 ? Dot(box.centre - a, d) / len : 0;
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  return LengthSq(a + d * t - box.centre) <= reach * reach;
}

// Closes (or opens) for every slot the links whose actor sweep meets the box.
void SetLinksAcross(CollisionWorld& w, const SweepBox& box, bool close) {
  NavGraph& g = *w.m_Graph;
  // The last two nodes of the graph are left out here, as they are wherever this code places or
  // links marks.
  for (int i = 0; i < g.m_Count - 2; ++i) {
    NavNode* n = g.m_Nodes[i];
    if (!n || !n->mark) continue;
    const Vec3 a = n->mark->Centre(w.m_MarkScale);
    for (NavEdge* e = n->edges; e; e = e->next) {
      if (!e->target || !e->target->mark) continue;
      if (!close && !(e->flags & 1u)) continue;
      const Vec3 b = e->target->mark->Centre(w.m_MarkScale);
      if (!MayMeet(box, a, b) || !LinkSweep(a, b).IntersectsBox(box)) continue;
      if (close)
        e->flags |= neSlotMask;
      else
        e->flags &= ~std::uint32_t(neSlotMask);
    }
  }
}

// One above the highest id among the level's marks and their direct children, or 0 when there are
// none.
int NextMarkId(const CollisionWorld& w) {
  int id = -1;
  for (const CPList* n = w.m_Marks; n; n = n->next)
    if (n->mark) {
      id = std::max(id, n->mark->id);
      for (const CPList* c = n->mark->children; c; c = c->next)
        if (c->mark) id = std::max(id, c->mark->id);
    }
  return id + 1;
}

// Runs as the land callback that ApplyBlast sets. The old marks have to go first, because
// AddNavigationMarks does nothing while the object still has some.
void OnMoved(WorldObject* o) {
  auto* so = static_cast<SceneObject*>(o);
  if (!so->HasMarks()) return;
  so->RemoveNavigationMarks();
  so->AddNavigationMarks();
}

}  // namespace

bool ImpactFactsOf(const ItemDef* def, ImpactFacts& out) {
  out = ImpactFacts{};
  const AmmoInfo* a = def ? def->Ammo() : nullptr;
  if (!a) return false;
  out.mass = a->BulletMass;
  out.speedFactor = a->MuzzleSpeed;
  out.speedLoss = a->SpeedLoss;
  out.knockBack = a->AmmoCode;
  out.coef[0] = a->DamageFactors[0];
  out.coef[1] = a->DamageFactors[1];
  return true;
}

// Both results stay zero unless the reach is positive and both numbers are finite, so callers need
// to test only the reach. A first parameter of 2.5 gives a reach of 10.
void BlastReachOf(const ItemDef* source, float& reach, float& strength) {
  reach = strength = 0;
  const GrenadeInfo* g = source ? source->Grenade() : nullptr;
  if (!g) return;
  const float r = 4 * g->GrenadeParams[0], s = g->GrenadeParams[1];
  if (std::isfinite(r) && std::isfinite(s) && r > 0) reach = r, strength = s;
}

// Most keys are skipped by position without being compared, so their order matters. InitialHealth
// and Secondary are optional: without the first, the initial health equals the health, and an
// empty second model name counts as no second model.
bool ReadObjectFile(const std::uint8_t* data, std::size_t size, ObjectFile& out) {
  out = ObjectFile{};
  TextReader r(data, size, false);
  r.SkipToken();  // "Actor"
  out.model = r.ReadQuoted();
  out.look1 = r.ReadQuoted();
  out.look2 = r.ReadQuoted();
  r.SkipToken();  // "Weight"
  out.weight = r.ReadFloat();
  r.SkipToken();  // "Health"
  out.health = r.ReadFloat();
  out.initialHealth = r.IsKeyword("InitialHealth", true) ? r.ReadFloat() : out.health;
  r.SkipToken();  // "ArmourCoef"
  out.armour = r.ReadFloat();
  r.IsKeyword("Pos", true);
  if (r.IsKeyword("Secondary", true)) {
    r.SkipToken();  // "Actor"
    out.secondary = r.ReadQuoted();
    out.secondaryLook1 = r.ReadQuoted();
    out.secondaryLook2 = r.ReadQuoted();
    out.hasSecondary = !out.secondary.empty();
  }
  if (out.model.empty() || r.Failed()) return false;
  for (float v : {out.weight, out.health, out.initialHealth, out.armour})
    if (!Bounded(v)) return false;
  return true;
}

// The name "crate" becomes "objects\crate", and "Objects\crate" is returned as it stands. Parent
// steps, a leading slash, a colon or the folder name further inside give an empty path.
std::string ObjectFilePath(const std::string& name) {
  if (name.empty() || name.find("..") != std::string::npos || name[0] == '\\' || name[0] == '/' ||
      name.find(':') != std::string::npos)
    return {};
  if (plat::text::StartsWithNoCase(name, "objects\\")) return name;
  if (name.find("objects\\") != std::string::npos || name.find("OBJECTS\\") != std::string::npos) return {};
  return "objects\\" + name;
}

int DamageStateFor(float initialHealth, float health) {
  // Fifths and quarters: 0.6 has no exact float, and 60 of 100 is still whole.
  if (initialHealth / 4.0f > health) return 2;
  // With an initial health of 100, 60 is still state 0, 59 is state 1, 25 is still state 1 and 24
  // is state 2, since both limits are compared strictly.
  if (initialHealth * 3.0f / 5.0f > health) return 1;
  return 0;
}

// ---------------------------------------------------------------------------

SceneObject::SceneObject(int id, const ObjectFile& file, const Matrix4& t)
    : WorldObject(id < 0 ? AssignNewId() : id, Vec3(t.m[3][0], t.m[3][1], t.m[3][2]), file.model.c_str(), false, 1,
                  false),
      transform(t),
      modelName_(file.model) {
  // An id given by the caller can lie above the counter. Raising the counter here keeps
  // AssignNewId from handing out the same number later.
  gSceneObjectMaxId = std::max(gSceneObjectMaxId, m_Id);
  hitTriangle_.Init();
  SetHitPoint(m_Position);
  ClaimModel();
  InitPhysics(file.weight, true);
  looks[0] = file.look1;
  looks[1] = file.look2;
  initialHealth = health = file.initialHealth;
  armour = file.armour;
  SetTransform(t, Vec3(t.m[3][0], t.m[3][1], t.m[3][2]));
  if (file.hasSecondary) AddSecondaryModel(file.secondary, file.secondaryLook1, file.secondaryLook2);
  health = file.health;
}

SceneObject::~SceneObject() {
  // Its marks go with it, and the links it closed open again.
  RemoveNavigationMarks();
  if (secondary) {
    ReleaseObjectModel(secondary);
    secondary = nullptr;
  }
}

int SceneObject::AssignNewId() { return ++gSceneObjectMaxId; }

float SceneObject::ApplyBlast(const Vec3& centre, float power) {
  if (HasMarks()) SetLandCallback(&OnMoved);
  return WorldObject::ApplyBlast(centre, power);
}

// The push comes first, and a result that is not positive ends the matter without damage. The
// wave's strength then serves as the speed and b * b / reach as the distance: b = 4 with a reach
// of 10 counts as 1.6.
float SceneObject::OnBlast(const ExplosionWave& wave, float power) {
  const float b = ApplyBlast(wave.Center, power);
  if (!(b > 0)) return b;
  float reach = 0, strength = 0;
  BlastReachOf(wave.Weapon, reach, strength);
  if (!(reach > 0)) return b;
  ImpactFacts facts;
  // The wave hits with the facts of the item named "Wave". Without that ammunition record the
  // facts stay zero and the damage comes to nothing.
  ImpactFactsOf(FindItemDef("Wave"), facts);
  // After a true result this object no longer exists, so nothing but the constant may be used on
  // the way out.
  if (TakeImpact(nullptr, strength, facts, b * b / reach)) return kDestroyed;
  return b;
}

bool SceneObject::TakeImpact(WorldObject* attacker, float speed, const ImpactFacts& item, float distance) {
  // Speed is lost linearly with distance, and a spent or NaN speed becomes zero on the next line.
  // Speed 1, factor 300, loss 1 and distance 100 leave 200.
  float v = speed * item.speedFactor - distance * item.speedLoss;
  if (!(v > 0)) v = 0;
  // Kinetic energy with the mass turned from grams to kilograms, scaled by the coefficients and a
  // random factor. At speed 200 and 10 grams the energy is 200; coefficients adding up to 1,
  // armour 1 and a factor of 0.8 give 80 damage. Armour multiplies, so a larger value means more
  // damage.
  const float damage = (RandomFloat() * 0.4f + 0.6f) * (v * v * 0.5f * item.mass * 0.001f) *
                       ((item.coef[0] + item.coef[1]) * armour) * 0.5f;
  if (!(damage > 0) || !std::isfinite(damage)) return false;
  health -= damage;
  if (!(health > 0)) {
    DestroySceneObject(this);
    return true;
  }
  UpdateDamageState();
  if (item.knockBack > 1 && attacker && Vec3Distance(attacker->m_Position, m_Position) < 4)
    WorldObject::ApplyBlast(attacker->m_Position, 100);
  return false;
}

void SceneObject::AddNavigationMarks() {
  CollisionWorld* w = CurrentCollisionWorld();
  if (!w || !w->m_Graph || !w->m_MarkGrid || HasMarks()) return;
  // Taken before the graph grows, so the four new places lie just ahead of the last two nodes. A
  // count of 102 gives 100 here, and the marks then take nodes 100 to 103 of 106.
  const int first = w->m_Graph->m_Count - 2;
  w->m_Graph->Grow(4);
  AddNavigationMarks(first);
}

void SceneObject::AddNavigationMarks(int firstIndex) {
  CollisionWorld* w = CurrentCollisionWorld();
  if (!w || !w->m_Graph || !w->m_MarkGrid || HasMarks()) return;
  NavGraph& g = *w->m_Graph;
  if (firstIndex < 0 || firstIndex + 4 > g.m_Count - 2) return;
  // Box and level are remembered because m_Box may have moved by the time the marks are removed,
  // and the links to open are those this box crossed.
  markBox = m_Box;
  markWorld = w;
  SetLinksAcross(*w, m_Box, true);
  const Vec3 A = m_Box.axis0, C = m_Box.axis2;
  const float hA = m_Box.half0, hC = m_Box.half2;
  const Vec3 base = m_Box.centre - Vec3(0, m_Box.half1, 0);
  // The signs walk round the bottom of the box corner by corner. They also turn each mark's two
  // sides outwards, away from the object.
  const float signs[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
  int id = NextMarkId(*w);
  for (int i = 0; i < 4; ++i) {
    auto* m = new NavMark;
    m->id = id++;
    m->position = base + A * (hA * signs[i][0]) + C * (hC * signs[i][1]);
    m->side1 = A * signs[i][0];
    m->side2 = C * signs[i][1];
    marks[i] = m;
    NavNode* node = g.SetNode(firstIndex + i, m);
    w->m_Marks = PoolNew<CPList>(m, w->m_Marks);
    // The mark joins the grid before the search below, so each later corner finds the earlier ones
    // and a pair of corners is considered once, then joined in both directions.
    w->InsertMark(m);
    const Vec3 a = m->Centre(w->m_MarkScale);
    // Every mark within a step that a walk reaches without crossing the box.
    CPList* near = nullptr;
    w->NextQueryStamp();
    w->CollectMarksInRadius(a, kMarkReach, &near);
    for (CPList* n = near; n; n = n->next) {
      NavMark* other = n->mark;
      if (!other || other == m) continue;
      const Vec3 b = other->Centre(w->m_MarkScale);
      const float across = std::hypot(b.x - a.x, b.z - a.z);
      // The distance is measured on the ground plane. A mark straight above or below has none and
      // gets no link.
      if (!(across > 0) || across > kMarkReach) continue;
      if (LinkSweep(a, b).IntersectsBox(m_Box)) continue;
      NavNode* to = g.FindNodeOfMark(other);
      if (!to || to->index >= g.m_Count - 2) continue;
      // The baker's own step rule: no link up a step or over a gap it would refuse.
      const float cost = NavStepCost(*w, a, b);
      if (cost == 0) continue;
      Vec3 f = a, t = b;
      DoorNode* doors = nullptr;
      // A blocked sweep drops the link. Doors met on the way do not block it but come back in a
      // list, which has to be freed on both paths.
      if (w->TestSweptBox(f, t, LinkBoxMinFor(a, b), kLinkBoxMax, nullptr, &doors)) {
        DoorNode::FreeList(doors);
        continue;
      }
      std::vector<std::int16_t> refs;
      for (DoorNode* d = doors; d; d = d->next)
        if (std::find(refs.begin(), refs.end(), std::int16_t(d->index + 1)) == refs.end())
          refs.push_back(std::int16_t(d->index + 1));
      DoorNode::FreeList(doors);
      // The array starts with its length, followed by door indices raised by one. Doors 4, 7 and 4
      // again give 2, 5, 8. It is built anew for each direction, so the two edges do not share
      // memory.
      auto doorArray = [&]() -> std::int16_t* {
        if (refs.empty()) return nullptr;
        auto* arr = new std::int16_t[refs.size() + 1];
        arr[0] = std::int16_t(refs.size());
        std::copy(refs.begin(), refs.end(), arr + 1);
        return arr;
      };
      g.AddEdge(node, to, cost, true, doorArray());
      g.AddEdge(to, node, cost, true, doorArray());
    }
    // Frees just the list's cells; the marks it names are still in use by the level.
    FreeCPList(&near, false);
  }
  // The building under the object.
  Vec3 from = m_Position + Vec3(0, 0.5f, 0), to = m_Position - Vec3(0, 10, 0);
  SegmentHit hit;
  // Looks from half a unit above the object's position to 10 units below. Where nothing with an
  // owner is hit, the building is 0.
  building = w->TestSegment(from, to, 159, 0, hit) && hit.m_Tri && hit.m_Tri->owner ? hit.m_Tri->owner->m_Group : 0;
  for (NavMark* m : marks) m->building = std::int16_t(building);
}

// The level that took the marks must still exist, as its graph is read here. Links are opened and
// the graph, grid and list let go of the marks before these are deleted, since all three refer to
// them. Calling it again does nothing.
void SceneObject::RemoveNavigationMarks() {
  if (!HasMarks()) return;
  CollisionWorld* w = markWorld;
  markWorld = nullptr;
  if (w && w->m_Graph && w->m_MarkGrid) {
    SetLinksAcross(*w, markBox, false);
    NavNode* nodes[4] = {};
    for (int i = 0; i < 4; ++i) {
      // Nodes are looked up one by one but removed together after the loop, so no removal can
      // shift the nodes still to be found.
      nodes[i] = w->m_Graph->FindNodeOfMark(marks[i]);
      w->RemoveMark(marks[i]);
      for (CPList** p = &w->m_Marks; *p; p = &(*p)->next)
        if ((*p)->mark == marks[i]) {
          CPList* gone = *p;
          *p = gone->next;
          PoolDelete(gone);
          break;
        }
    }
    w->m_Graph->RemoveNodes(4, nodes);
  }
  for (NavMark*& m : marks) {
    FreeCPList(&m->children, true);
    delete m;
    m = nullptr;
  }
}

void SceneObject::AddSecondaryModel(const std::string& model, const std::string& look1, const std::string& look2) {
  secondaryName = model;
  secondaryLooks[0] = look1;
  secondaryLooks[1] = look2;
  if (secondary) ReleaseObjectModel(secondary);
  secondary = LoadObjectModel(model.c_str(), 9, 1);
  Tick(0);
}

// The second model follows the position alone; turning the object does not turn it.
void SceneObject::Tick(float) {
  if (secondary) SetModelTranslation(secondary, m_Position);
}

// Models are loaded only when the state changes, in either direction: a healthier save record
// brings back the whole look. States 1 and 2 use looks 0 and 1. An empty second look leaves the
// second model as it is.
void SceneObject::UpdateDamageState() {
  const int state = DamageStateFor(initialHealth, health);
  if (state == damageState) return;
  damageState = state;
  const std::string& name = state == 0 ? modelName_ : looks[state - 1];
  LoadModel(name.c_str(), false, 1);
  ClaimModel();
  // The new look stands turned as the object stands, not only where it stands.
  if (m_Model) SetModelTransform(m_Model, m_World, m_Position);
  if (secondary && state > 0 && !secondaryLooks[state - 1].empty()) {
    ReleaseObjectModel(secondary);
    secondary = LoadObjectModel(secondaryLooks[state - 1].c_str(), 9, 1);
    Tick(0);
  }
}

// The rotation comes from the matrix rows but the place from the separate position, which wins if
// the matrix holds another translation.
void SceneObject::SetTransform(const Matrix4& t, const Vec3& position) {
  transform = t;
  for (int row = 0; row < 3; ++row) m_Orientation[row] = Vec3(t.m[row][0], t.m[row][1], t.m[row][2]);
  m_Position = position;
  UpdateTransform(true);
  if (m_Model) SetModelTranslation(m_Model, m_Position);
  Tick(0);
}

void SceneObject::SetHitPoint(const Vec3& point) {
  hitPoint = point;
  // All three corners at the point, no edges, facing up.
  hitCorner_ = point;
  hitTriangle_.c0 = hitTriangle_.c1 = hitTriangle_.c2 = &hitCorner_;
  hitTriangle_.e0 = &hitEdges_[0];
  hitTriangle_.e1 = &hitEdges_[1];
  hitTriangle_.e2 = &hitEdges_[2];
  hitTriangle_.normal = &hitNormal_;
  // The plane satisfies normal · p + d = 0. With the normal straight up, a point at height 3 gives
  // d = -3.
  hitTriangle_.planeD = -point.y;
}

void SceneObject::ClaimModel() {
  if (!m_Model) return;
  SetModelOwner(m_Model, this);
  // The segment queries meet a scene object as class 2; the swept-box
  // queries through its own box.
  if (SceneModel* m = m_Model->Model()) {
    m->standIn = StandIn();
    m->m_ClassMask = 2;
  }
}

void SceneObject::Save(TextWriter& w) {
  // Ids as integers: seven-digit ids would lose digits as floats.
  w.WriteKey("UID");
  w.WriteInt(m_Id);
  w.WriteKey("SCType", false);
  w.WriteInt(scType);
  if (scType == 0) w.WriteQuoted(fileName);
  w.WriteKey("Health", false);
  w.WriteFloat(health);
  w.WriteKey("XForm", false);
  w.WriteMatrix(transform);
  w.WriteKey("Pos", false);
  w.WriteVector(m_Position);
}

// Expects the reader just past the id, type and file name. The whole record is read before any
// check, so after a refusal the reader still stands at the next record and the object is
// unchanged.
bool SceneObject::Load(TextReader& r) {
  r.SkipToken();  // "Health"
  const float h = r.ReadFloat();
  r.SkipToken();  // "XForm"
  Matrix4 t;
  r.ReadMatrix(&t);
  r.SkipToken();  // "Pos"
  Vec3 p;
  r.ReadVector(&p);
  for (int i = 0; i < 16; ++i)
    if (!Bounded(t.m[i / 4][i % 4])) return false;
  if (!Bounded(h) || !Bounded(p.x) || !Bounded(p.y) || !Bounded(p.z)) return false;
  health = h;
  // Moving comes before the marks are rebuilt below, because their corners are taken from the box
  // at the new place.
  SetTransform(t, p);
  UpdateDamageState();
  // Marks placed before the record was read stand where it was made.
  if (HasMarks()) {
    RemoveNavigationMarks();
    AddNavigationMarks();
  }
  return true;
}

// ---------------------------------------------------------------------------

std::vector<SceneObject*>& SceneObjects() { return g_objects; }

SceneObject* FindSceneObject(int id) {
  for (SceneObject* o : g_objects)
    if (o->m_Id == id) return o;
  return nullptr;
}

SceneObject* LoadWorldObject(int id, const std::string& name, const Matrix4& transform, bool addMarks,
                             bool registerObject) {
  const std::string path = ObjectFilePath(name);
  if (path.empty()) {
    LogMessage(4, "Scene object %s: not a name under objects\\", name.c_str());
    return nullptr;
  }
  TextReader reader;
  ObjectFile file;
  if (!reader.Open(path, true) || !ReadObjectFile(reader.WholeFileData().data(), reader.WholeFileData().size(), file)) {
    LogMessage(4, "Scene object file %s cannot be read", path.c_str());
    return nullptr;
  }
  auto* o = new SceneObject(id, file, transform);
  // Keeps the name as given rather than the path; a saved name passes through ObjectFilePath again
  // on loading.
  o->fileName = name;
  if (addMarks) o->AddNavigationMarks();
  if (registerObject) g_objects.push_back(o);
  return o;
}

// Leaves the list before it is deleted, so no lookup meets a dead pointer. This shifts the list,
// so a loop over SceneObjects() that may destroy objects should walk a copy.
void DestroySceneObject(SceneObject* object) {
  if (!object) return;
  g_objects.erase(std::remove(g_objects.begin(), g_objects.end(), object), g_objects.end());
  delete object;
}

void DestroyAllSceneObjects() {
  std::vector<SceneObject*> all;
  // The list is already empty while the destructors run.
  all.swap(g_objects);
  for (SceneObject* o : all) delete o;
}

void SaveSceneObjects(TextWriter& w) {
  w.WriteKey("MaxID");
  w.WriteInt(gSceneObjectMaxId);
  int count = 0;
  // The count must match the records written below, so both loops skip type 2.
  for (SceneObject* o : g_objects) count += o->scType != 2;
  w.WriteKey("Count");
  w.WriteInt(count);
  for (SceneObject* o : g_objects)
    if (o->scType != 2) o->Save(w);
}

void SerializeSceneObjects(TextReader& r) {
  // Set aside until the end, because objects created while reading raise the counter themselves.
  // Without the key the counter stays where they left it.
  const int maxId = r.IsKeyword("MaxID", true) ? r.ReadInt() : -1;
  r.SkipToken();  // "Count"
  const int count = r.ReadInt();
  for (int i = 0; i < count && !r.AtEnd() && !r.Failed(); ++i) {
    // The next section's key means fewer records than counted; it is left unread for whoever reads
    // that section.
    if (r.IsKeyword("m_Objects", false)) break;
    r.SkipToken();  // "UID"
    // Older saves wrote ids as floats; one no int holds names no object.
    const float savedId = r.ReadFloat();
    // The limit lies below the largest int, 2147483647, since converting a float beyond that range
    // is undefined. Whole ids up to 16777216 survive the float exactly.
    const bool idOk = std::isfinite(savedId) && std::fabs(savedId) < 2.0e9f;
    const int id = idOk ? int(savedId) : -1;
    int type = id < 10000 ? 1 : 2;
    if (r.IsKeyword("SCType", true)) type = r.ReadInt();
    if (SceneObject* o = idOk ? FindSceneObject(id) : nullptr) {
      // The stored name is not needed for an object already present, but has to be read past to
      // reach the health.
      if (type == 0) r.ReadQuoted();
      if (!o->Load(r)) LogMessage(4, "Scene object %d: its saved record holds values no object can take", id);
      continue;
    }
    if (type == 0) {
      const std::string name = r.ReadQuoted();
      // Created at the identity transform and then moved by Load, which also rebuilds the marks
      // there. If the record is refused, the new object is destroyed again.
      if (SceneObject* o = idOk ? LoadWorldObject(id, name, Matrix4::Identity(), true, true) : nullptr) {
        o->scType = 0;
        if (!o->Load(r)) DestroySceneObject(o);
        continue;
      }
    }
    // Nothing to restore it onto: read and dropped, the rest stays readable.
    r.SkipToken();
    // These reads mirror Load's: a key and a value each for health, transform and position. A
    // field added to the record has to be added here too.
    r.ReadFloat();
    r.SkipToken();
    Matrix4 t;
    r.ReadMatrix(&t);
    r.SkipToken();
    Vec3 p;
    r.ReadVector(&p);
  }
  // Stopped early or not, the counter follows what the save said.
  if (maxId >= 0) gSceneObjectMaxId = maxId;
}
