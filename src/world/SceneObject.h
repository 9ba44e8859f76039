// Movable, destructible objects placed on a level at run time (small covers,
// objects of quest scripts and of the strategic map): a world object with a
// model and an optional second model, health with two damaged looks, an
// armour coefficient, and a save record. Object files live under "objects\".
// Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Monster/WorldObject.h"
#include "core/MathTypes.h"

class TextReader;
class TextWriter;

// An object file as read: keys in their fixed order.
struct ObjectFile {
  std::string model, look1, look2;
  float weight = 0, health = 0, initialHealth = 0, armour = 0;
  bool hasSecondary = false;
  std::string secondary, secondaryLook1, secondaryLook2;
};
// False when the bytes are no object file (the model names missing, or a
// number that is not finite).
bool ReadObjectFile(const std::uint8_t* data, std::size_t size, ObjectFile& out);
// "objects\" + name, unless the name already starts there; empty for a name
// that would leave the folder (a save or a script cannot reach other files).
std::string ObjectFilePath(const std::string& name);

// The damaged look for a health: 2 below a quarter, 1 below 60%, else 0.
int DamageStateFor(float initialHealth, float health);

class SceneObject : public WorldObject {
 public:
  SceneObject(int id, const ObjectFile& file, const Matrix4& transform);
  ~SceneObject() override;

  BoundBox* GetCollisionBox() override { return nullptr; }
  void Tick(float dt) override;
  void Save(TextWriter& w) override;
  bool Load(TextReader& r) override;

  void AddSecondaryModel(const std::string& model, const std::string& look1, const std::string& look2);
  void UpdateDamageState();
  void SetTransform(const Matrix4& transform, const Vec3& position);
  // Sets the embedded contact to one point (the swept-box query's hit).
  void SetHitPoint(const Vec3& point);

  static int AssignNewId();

  int scType = 0;  // 0 from its file, 1 saved onto an existing object, 2 never saved
  std::string fileName;
  std::string looks[2];
  Matrix4 transform = Matrix4::Identity();
  float health = 0, initialHealth = 0, armour = 0;
  int damageState = 0;
  ModelRef* secondary = nullptr;
  std::string secondaryName, secondaryLooks[2];
  int building = 0;
  Vec3 hitPoint;

 private:
  std::string modelName_;
};

// The id counter: new objects take the next id.
extern int gSceneObjectMaxId;
// The level's scene objects, in creation order.
std::vector<SceneObject*>& SceneObjects();
SceneObject* FindSceneObject(int id);

// Reads "objects\NAME" and makes the object (-1: a new id); null when the
// file cannot be read. With `registerObject` it joins the list.
SceneObject* LoadWorldObject(int id, const std::string& name, const Matrix4& transform, bool registerObject);
void DestroySceneObject(SceneObject* object);
void DestroyAllSceneObjects();

// The save game's section (after its key): MaxID, Count, the records.
void SaveSceneObjects(TextWriter& w);
void SerializeSceneObjects(TextReader& r);
