#include "world/SceneObject.h"

#include <algorithm>
#include <cmath>

#include "Monster/ObjectServices.h"
#include "core/Log.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "packages/Package.h"

int gSceneObjectMaxId = 0;

namespace {

std::vector<SceneObject*> g_objects;

bool Finite(float v) { return std::isfinite(v) && std::fabs(v) < 1e9f; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool StartsNoCase(const std::string& s, const char* prefix) {
  std::size_t i = 0;
  for (; prefix[i]; ++i)
    if (i >= s.size() || Lower(s[i]) != Lower(prefix[i])) return false;
  return true;
}

}  // namespace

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
    if (!Finite(v)) return false;
  return true;
}

std::string ObjectFilePath(const std::string& name) {
  if (name.empty() || name.find("..") != std::string::npos || name[0] == '\\' || name[0] == '/' ||
      name.find(':') != std::string::npos)
    return {};
  if (StartsNoCase(name, "objects\\")) return name;
  if (name.find("objects\\") != std::string::npos || name.find("OBJECTS\\") != std::string::npos) return {};
  return "objects\\" + name;
}

int DamageStateFor(float initialHealth, float health) {
  // Fifths and quarters: 0.6 has no exact float, and 60 of 100 is still whole.
  if (initialHealth / 4.0f > health) return 2;
  if (initialHealth * 3.0f / 5.0f > health) return 1;
  return 0;
}

// ---------------------------------------------------------------------------

SceneObject::SceneObject(int id, const ObjectFile& file, const Matrix4& t)
    : WorldObject(id < 0 ? AssignNewId() : id, Vec3(t.m[3][0], t.m[3][1], t.m[3][2]), file.model.c_str(), false, 1,
                  false),
      transform(t),
      modelName_(file.model) {
  gSceneObjectMaxId = std::max(gSceneObjectMaxId, m_Id);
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
  if (secondary) {
    ObjectServices& s = Services();
    if (s.IsLevelLoaded() && s.IsDynamicObject(secondary)) s.RemoveDynamicObject(secondary);
    s.ReleaseModel(secondary);
    secondary = nullptr;
  }
}

int SceneObject::AssignNewId() { return ++gSceneObjectMaxId; }

void SceneObject::AddSecondaryModel(const std::string& model, const std::string& look1, const std::string& look2) {
  secondaryName = model;
  secondaryLooks[0] = look1;
  secondaryLooks[1] = look2;
  ObjectServices& s = Services();
  if (secondary) s.ReleaseModel(secondary);
  secondary = s.LoadModel(model.c_str(), 9, 1, false);
  if (secondary && s.IsLevelLoaded() && !s.IsDynamicObject(secondary)) s.AddDynamicObject(secondary);
  Tick(0);
}

void SceneObject::Tick(float) {
  if (secondary) Services().SetModelTranslation(secondary, m_Position);
}

void SceneObject::UpdateDamageState() {
  const int state = DamageStateFor(initialHealth, health);
  if (state == damageState) return;
  damageState = state;
  const std::string& name = state == 0 ? modelName_ : looks[state - 1];
  LoadModel(name.c_str(), false, 1);
  if (m_Model) Services().SetModelTranslation(m_Model, m_Position);
  if (secondary && state > 0 && !secondaryLooks[state - 1].empty()) {
    ObjectServices& s = Services();
    if (s.IsLevelLoaded() && s.IsDynamicObject(secondary)) s.RemoveDynamicObject(secondary);
    s.ReleaseModel(secondary);
    secondary = s.LoadModel(secondaryLooks[state - 1].c_str(), 9, 1, false);
    if (secondary && s.IsLevelLoaded() && !s.IsDynamicObject(secondary)) s.AddDynamicObject(secondary);
    Tick(0);
  }
}

void SceneObject::SetTransform(const Matrix4& t, const Vec3& position) {
  transform = t;
  for (int row = 0; row < 3; ++row) m_Orientation[row] = Vec3(t.m[row][0], t.m[row][1], t.m[row][2]);
  m_Position = position;
  UpdateTransform(true);
  if (m_Model) Services().SetModelTranslation(m_Model, m_Position);
  Tick(0);
}

void SceneObject::SetHitPoint(const Vec3& point) { hitPoint = point; }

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
    if (!Finite(t.m[i / 4][i % 4])) return false;
  if (!Finite(h) || !Finite(p.x) || !Finite(p.y) || !Finite(p.z)) return false;
  health = h;
  SetTransform(t, p);
  UpdateDamageState();
  return true;
}

// ---------------------------------------------------------------------------

std::vector<SceneObject*>& SceneObjects() { return g_objects; }

SceneObject* FindSceneObject(int id) {
  for (SceneObject* o : g_objects)
    if (o->m_Id == id) return o;
  return nullptr;
}

SceneObject* LoadWorldObject(int id, const std::string& name, const Matrix4& transform, bool registerObject) {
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
  o->fileName = name;
  if (registerObject) g_objects.push_back(o);
  return o;
}

void DestroySceneObject(SceneObject* object) {
  if (!object) return;
  g_objects.erase(std::remove(g_objects.begin(), g_objects.end(), object), g_objects.end());
  delete object;
}

void DestroyAllSceneObjects() {
  std::vector<SceneObject*> all;
  all.swap(g_objects);
  for (SceneObject* o : all) delete o;
}

void SaveSceneObjects(TextWriter& w) {
  w.WriteKey("MaxID");
  w.WriteInt(gSceneObjectMaxId);
  int count = 0;
  for (SceneObject* o : g_objects) count += o->scType != 2;
  w.WriteKey("Count");
  w.WriteInt(count);
  for (SceneObject* o : g_objects)
    if (o->scType != 2) o->Save(w);
}

void SerializeSceneObjects(TextReader& r) {
  const int maxId = r.IsKeyword("MaxID", true) ? r.ReadInt() : -1;
  r.SkipToken();  // "Count"
  const int count = r.ReadInt();
  for (int i = 0; i < count && !r.AtEnd() && !r.Failed(); ++i) {
    if (r.IsKeyword("m_Objects", false)) break;
    r.SkipToken();  // "UID"
    // Older saves wrote ids as floats; one no int holds names no object.
    const float savedId = r.ReadFloat();
    const bool idOk = std::isfinite(savedId) && std::fabs(savedId) < 2.0e9f;
    const int id = idOk ? int(savedId) : -1;
    int type = id < 10000 ? 1 : 2;
    if (r.IsKeyword("SCType", true)) type = r.ReadInt();
    if (SceneObject* o = idOk ? FindSceneObject(id) : nullptr) {
      if (type == 0) r.ReadQuoted();
      if (!o->Load(r)) LogMessage(4, "Scene object %d: its saved record holds values no object can take", id);
      continue;
    }
    if (type == 0) {
      const std::string name = r.ReadQuoted();
      if (SceneObject* o = idOk ? LoadWorldObject(id, name, Matrix4::Identity(), true) : nullptr) {
        o->scType = 0;
        if (!o->Load(r)) DestroySceneObject(o);
        continue;
      }
    }
    // Nothing to restore it onto: read and dropped, the rest stays readable.
    r.SkipToken();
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
