// The blast wave record of an explosion, as world objects and actors read it
// when the wave reaches them.
#pragma once
#include "core/MathTypes.h"

class ZMonster;
class ItemDef;

struct ExplosionWave {
  int ID = -1;  // network id
  Vec3 Center;  // centre of the blast
  float Radius = 0;
  float LastRadius = 0;
  const ItemDef* Weapon = nullptr;
  ZMonster* Master = nullptr;
};
