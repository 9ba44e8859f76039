// Spent casings (see Casings.h).
#include "Monster/actions/Casings.h"

#include <cmath>
#include <string>

#include "Monster/actors/ZMonster.h"
#include "Monster/objects/TransientObjects.h"
#include "Monster/objects/WorldObject.h"
#include "core/Random.h"
#include "items/ItemTables.h"

namespace {

bool Named(const std::string& name) { return !name.empty() && name != "None" && name != "NONE" && name != "none"; }

WorldObject* Throw(ZMonster& shooter, const std::string& model, const Vec3& origin, float effectYaw,
                   const Vec3& direction, float speed) {
  const std::string path = model.find('\\') == std::string::npos ? "Items\\" + model : model;
  auto* o = new WorldObject(-1, origin, path.c_str(), false, 1, false);
  if (!o->m_Model) {
    delete o;
    return nullptr;
  }
  o->InitPhysics(0.0025f, true);
  o->m_CollisionClass = 2;
  o->SetAngles(0, 1.5707964f - effectYaw, 0);
  o->m_Velocity = direction * speed;
  o->m_SpinRate = (RandomFloat() - 0.5f) * 20 + 50;
  const float t = RandomFloat() * 0.7f;
  o->m_SpinAxis = direction * t + Vec3(0, 1, 0);
  o->m_Pivot = o->m_Centre;
  o->StartFalling();
  o->SetVisible(shooter.IsOnLocalSide() || shooter.GetLocalSideSpotter() != nullptr);
  AddTransientObject(&shooter, o, false);
  return o;
}

}  // namespace

void CasingThrows(float heading, Vec3 direction[2], float speed[2]) {
  for (int i = 0; i < 2; ++i) {
    const float turn = heading + (RandomFloat() - 0.5f) * 0.7853982f;
    // The side axis of the turned heading, lifted.
    Vec3 d(std::cos(turn), 0, -std::sin(turn));
    d.y += (RandomFloat() - 0.5f) * 0.15f + 0.45f;
    const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    direction[i] = l > 1e-6f ? d / l : Vec3(0, 1, 0);
  }
  for (int i = 0; i < 2; ++i) speed[i] = (RandomFloat() + 8) * 0.15f;
}

int EjectCasing(ZMonster& shooter, const AmmoInfo& ammo, const ClipInfo* magazine, float effectYaw) {
  if (!Named(ammo.ExtraModel1)) return 0;
  Vec3 origin;
  shooter.GetRightHandPosition(origin);
  origin.y += 0.08f;
  Vec3 direction[2];
  float speed[2];
  CasingThrows(shooter.m_Angles.y, direction, speed);
  int thrown = Throw(shooter, ammo.ExtraModel1, origin, effectYaw, direction[0], speed[0]) ? 1 : 0;
  if (magazine && Named(magazine->ChainName))
    thrown += Throw(shooter, magazine->ChainName, origin, effectYaw, direction[1], speed[1]) ? 1 : 0;
  return thrown;
}
