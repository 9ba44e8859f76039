// The blast wave record of an explosion, as world objects and actors read it
// when the wave reaches them.
#pragma once
#include "core/MathTypes.h"

class ItemDef;

struct ExplosionWave {
  int ID = -1;  // network id
  Vec3 Center;  // centre of the blast
  float Radius = 0;
  float LastRadius = 0;
  const ItemDef* Weapon = nullptr;
  // Who set it off, by GUMID (-1 none): looked up where the wave hits, as he
  // may have left the world meanwhile.
  int MasterGUMID = -1;
};
