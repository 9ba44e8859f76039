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

#include "collision/CollideTri.h"
#include "collision/CollisionObject.h"
#include "collision/SweepBox.h"
#include "core/MathTypes.h"
#include "objects/WorldObject.h"

class CollisionWorld;
class ItemDef;
class TextReader;
class TextWriter;
struct NavMark;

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

// What an impact takes from the item that strikes: its ammunition record's
// speed factor, speed loss per unit of distance, mass (grams) and knock-back
// class, and the two coefficients of its hit record.
struct ImpactFacts {
  float speedFactor = 0, speedLoss = 0, mass = 0;
  int knockBack = 0;
  float coef[2] = {};
};
// False (facts zero) for an item that is no ammunition.
bool ImpactFactsOf(const ItemDef* def, ImpactFacts& out);
// The reach and strength a blast's source gives a wave: a grenade's record
// reaches 4 x its wave reach with its wave force; other sources do no harm.
void BlastReachOf(const ItemDef* source, float& reach, float& strength);

class SceneObject : public WorldObject {
 public:
  SceneObject(int id, const ObjectFile& file, const Matrix4& transform);
  ~SceneObject() override;

  // The push remembers the box the marks stand around and moves them when
  // the object comes to rest.
  float ApplyBlast(const Vec3& centre, float power) override;
  // The push, then the wave's damage; 1000000 when it destroyed the object
  // (which is deleted by then).
  float OnBlast(const ExplosionWave& wave, float power) override;
  BoundBox* GetCollisionBox() override { return nullptr; }
  void Tick(float dt) override;
  void Save(TextWriter& w) override;
  bool Load(TextReader& r) override;

  void AddSecondaryModel(const std::string& model, const std::string& look1, const std::string& look2);
  void UpdateDamageState();
  // Damage of an item striking at a speed from a distance; true when it
  // destroyed the object, which is then deleted.
  bool TakeImpact(WorldObject* attacker, float speed, const ImpactFacts& item, float distance);
  // Four marks at the bottom corners of the box, taking graph nodes
  // firstIndex..+3 (grown beforehand), linked to the marks around; the links
  // that cross the box are closed. Needs the current level's marks.
  void AddNavigationMarks(int firstIndex);
  // Grows the graph by four nodes and adds the marks there.
  void AddNavigationMarks();
  void RemoveNavigationMarks();
  bool HasMarks() const { return marks[0] != nullptr; }
  void SetTransform(const Matrix4& transform, const Vec3& position);
  // Sets the embedded contact to one point (the swept-box query's hit).
  void SetHitPoint(const Vec3& point);
  // What answers the swept-box queries for the object's model.
  CollisionObject* StandIn() { return &standIn_; }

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
  NavMark* marks[4] = {};
  SweepBox markBox;                     // the box the marks stand around
  CollisionWorld* markWorld = nullptr;  // the level that holds them

 private:
  // What answers the swept-box queries for the object's model: its box and
  // its own triangle.
  class SweepStandIn : public CollisionObject {
   public:
    explicit SweepStandIn(SceneObject& o) : o_(o) {}
    const SweepBox* ObjectBox() const override { return &o_.m_Box; }
    CollideTri* ProxyTriangle(const Vec3& at) override {
      o_.SetHitPoint(at);
      return &o_.hitTriangle_;
    }

   private:
    SceneObject& o_;
  };
  // The model is this object's: its owner, class 2 and the stand-in.
  void ClaimModel();

  std::string modelName_;
  SweepStandIn standIn_{*this};
  CollideTri hitTriangle_;
  Vec3 hitCorner_, hitEdges_[3], hitNormal_{0, 1, 0};
};

// The id counter: new objects take the next id.
extern int gSceneObjectMaxId;
// The level's scene objects, in creation order.
std::vector<SceneObject*>& SceneObjects();
SceneObject* FindSceneObject(int id);

// Reads "objects\NAME" and makes the object (-1: a new id); null when the
// file cannot be read. With `addMarks` it gets its marks on the current
// level; with `registerObject` it joins the list.
SceneObject* LoadWorldObject(int id, const std::string& name, const Matrix4& transform, bool addMarks,
                             bool registerObject);
void DestroySceneObject(SceneObject* object);
void DestroyAllSceneObjects();

// The save game's section (after its key): MaxID, Count, the records.
void SaveSceneObjects(TextWriter& w);
void SerializeSceneObjects(TextReader& r);
