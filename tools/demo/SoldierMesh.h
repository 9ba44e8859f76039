// The demo soldier's meshes: lofted torso and limbs, fists with thumbs,
// boots, a head with nose and ears, and the gear parts (helmet, vest,
// backpack), all made by one generator at three levels of detail. Skinned
// parts carry at most four weights a vertex, by bone name.
#pragma once
#include <string>
#include <vector>

#include "demo/SoldierRig.h"
#include "demo/XMeshWriter.h"

namespace demo {

// Mesh parts of the soldier, in "actor.act.descr" order.
enum SoldierPart { kPartBody, kPartHead, kPartHelmet, kPartVest, kPartBackPack, kSoldierPartCount };

struct SoldierMeshNames {
  std::string body = "soldier_BODY.tga";  // the body texture (its variants follow its name)
  std::string head = "soldier_head.tga";
  std::string gear = "soldier_gear.tga";
};

// One part at one level (0 finest).
XMesh MakeSoldierPart(const Rig& rig, int part, int level, const SoldierMeshNames& textures);
// The member name of a part's level-0 mesh ("body.act", ...).
const char* SoldierPartMember(int part);
// The "actor.act.descr" text.
std::string SoldierDescrText();

}  // namespace demo
