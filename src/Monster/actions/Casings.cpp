// Spent casings (see Casings.h).
#include "Monster/actions/Casings.h"

#include <cmath>
#include <string>

#include "Monster/actors/BodyModels.h"
#include "Monster/actors/ZMonster.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemTables.h"
#include "models/SceneModel.h"
#include "objects/TransientObjects.h"
#include "objects/WorldObject.h"

namespace {

// A spent case is a small thing: the shot, sight and path queries pass
// through it as through an item (a case at a target's feet stopped the
// rounds aimed at him).
void MarkSmall(WorldObject& o) {
  if (SceneModel* s = SceneOf(o.m_Model)) s->m_ClassMask = 0;
}

bool Named(const std::string& name) { return !name.empty() && name != "None" && name != "NONE" && name != "none"; }

// A small falling object of an item model (a bare name lies under Items\),
// null when the model does not load.
WorldObject* NewSmallObject(const std::string& model, const Vec3& origin, float mass) {
  const std::string path = model.find('\\') == std::string::npos ? "Items\\" + model : model;
  auto* o = new WorldObject(-1, origin, path.c_str(), false, 1, false);
  if (!o->m_Model) {
    delete o;
    return nullptr;
  }
  MarkSmall(*o);
  o->InitPhysics(mass, true);
  o->m_CollisionClass = 2;
  return o;
}

WorldObject* Throw(ZMonster& shooter, const std::string& model, const Vec3& origin, float effectYaw,
                   const Vec3& direction, float speed) {
  WorldObject* o = NewSmallObject(model, origin, 0.0025f);
  if (!o) return nullptr;
  o->SetAngles(0, 1.5707964f - effectYaw, 0);
  o->m_Velocity = direction * speed;
  o->m_SpinRate = (RandomFloat() - 0.5f) * 20 + 50;
  const float t = RandomFloat() * 0.7f;
  o->m_SpinAxis = direction * t + Vec3(0, 1, 0);
  o->m_Pivot = o->m_Centre;
  o->StartFalling();
  o->SetVisible(shooter.IsOnLocalSide() || shooter.m_Perception.GetLocalSideSpotter() != nullptr);
  AddTransientObject(&shooter, o, false);
  return o;
}

}  // namespace

void CasingThrows(float heading, Vec3 direction[2], float speed[2]) {
  for (int i = 0; i < 2; ++i) {
    const float turn = heading + (RandomFloat() - 0.5f) * 0.7853982f;
    // The right-hand side of the turned heading, lifted.
    Vec3 d = HeadingRight(turn);
    d.y += (RandomFloat() - 0.5f) * 0.15f + 0.45f;
    const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    direction[i] = l > 1e-6f ? d / l : Vec3(0, 1, 0);
  }
  for (int i = 0; i < 2; ++i) speed[i] = (RandomFloat() + 8) * 0.15f;
}

bool EjectionPoint(const ZMonster& shooter, const char* point, Vec3* origin, Vec3* axis, float* length) {
  // The model's own named point (the fixed few of the body models do not
  // name these).
  SceneModel* model = shooter.InHandsModel ? SceneOf(shooter.InHandsModel) : nullptr;
  Matrix4 m;
  if (!model || !model->GetPointWorldMatrix(model->FindBone(point), &m, true)) return false;
  const Vec3 a(m.m[0][0], m.m[0][1], m.m[0][2]);
  const float l = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
  // A point without a usable direction throws as if it were not there.
  if (!(l >= 1e-6f) || !std::isfinite(l)) return false;
  *origin = Vec3(m.m[3][0], m.m[3][1], m.m[3][2]);
  *axis = a / l;
  *length = l;
  return true;
}

void ExtractThrows(const Vec3& axis, float length, Vec3 direction[2], float speed[2]) {
  for (int i = 0; i < 2; ++i) speed[i] = length * (RandomFloat() * 0.4f + 0.8f) * 0.1f;
  float w[6];
  for (float& v : w) v = (2 * RandomFloat() - 1) * 0.2f;
  for (int i = 0; i < 2; ++i) {
    const Vec3 d = axis + Vec3(w[3 * i], w[3 * i + 1], w[3 * i + 2]);
    const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    direction[i] = l > 1e-6f ? d / l : axis;
  }
}

int EjectCasing(ZMonster& shooter, const AmmoInfo& ammo, const ClipInfo* magazine, float effectYaw) {
  if (!Named(ammo.ExtraModel1)) return 0;
  Vec3 origin, direction[2];
  float speed[2];
  Vec3 axis;
  float length = 0;
  if (EjectionPoint(shooter, "EXTRACT", &origin, &axis, &length)) {
    ExtractThrows(axis, length, direction, speed);
  } else {
    shooter.GetRightHandPosition(origin);
    origin.y += 0.08f;
    CasingThrows(shooter.m_Angles.y, direction, speed);
  }
  int thrown = Throw(shooter, ammo.ExtraModel1, origin, effectYaw, direction[0], speed[0]) ? 1 : 0;
  if (magazine && Named(magazine->ChainName))
    thrown += Throw(shooter, magazine->ChainName, origin, effectYaw, direction[1], speed[1]) ? 1 : 0;
  return thrown;
}

WorldObject* EjectLauncherShell(ZMonster& shooter, const Item& shell) {
  if (!shell.This || shell.This->ModelName.empty()) return nullptr;
  Vec3 origin, axis, direction[2];
  float length = 0, speed[2];
  if (EjectionPoint(shooter, "LAUNCHER", &origin, &axis, &length)) {
    // One throw: the second direction's draws are not made.
    speed[0] = length * (RandomFloat() * 0.4f + 0.8f) * 0.1f;
    float w[3];
    for (float& v : w) v = (2 * RandomFloat() - 1) * 0.2f;
    const Vec3 d = axis + Vec3(w[0], w[1], w[2]);
    const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    direction[0] = l > 1e-6f ? d / l : axis;
  } else {
    shooter.GetRightHandPosition(origin);
    origin.y += 0.08f;
    const float turn = shooter.m_Angles.y + (RandomFloat() - 0.5f) * 0.7853982f;
    Vec3 d = HeadingRight(turn);
    d.y += (RandomFloat() - 0.5f) * 0.15f + 0.45f;
    const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    direction[0] = l > 1e-6f ? d / l : Vec3(0, 1, 0);
    speed[0] = (RandomFloat() + 8) * 0.15f;
  }
  const float weight = shell.GetWeight();
  WorldObject* o =
      NewSmallObject(shell.This->ModelName, origin, std::isfinite(weight) && weight > 0 ? weight * 0.001f : 0.0025f);
  if (!o) return nullptr;
  // The shell lies along its throw.
  o->SetAngles(0, Vec3YawTo(Vec3(), direction[0]), 0);
  o->m_Velocity = direction[0] * speed[0];
  o->m_SpinRate = (RandomFloat() - 0.5f) * 10 + 5;
  const float t = RandomFloat() * 0.7f;
  o->m_SpinAxis = direction[0] * t + Vec3(0, 1, 0);
  o->m_Pivot = o->m_Centre;
  o->StartFalling();
  o->SetVisible(true);
  AddTransientObject(&shooter, o, false);
  return o;
}
