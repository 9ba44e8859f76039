// The demo soldier's animations: eased pose sequences and gaits whose planted
// feet move back exactly at the model's speed, keyed at 30 frames a second.
#pragma once
#include <array>
#include <map>
#include <string>
#include <vector>

#include "core/MathTypes.h"
#include "demo/SoldierRig.h"

namespace demo {

// One entry of the model's "Info" list and, when it owns data, its keys.
struct SoldierAnimation {
  std::string name;           // as listed (may contain blanks)
  std::string file;           // data member; empty: name + ".act.def"
  int first = -1, last = -1;  // frame range
  int cls = 0;
  bool full = false;                       // no compact keys
  std::vector<std::vector<Matrix4>> keys;  // per frame, per bone; empty for an alias
  std::vector<RigPose> poses;              // the frames' poses (for checks)
};

struct SoldierMotionSources {
  Rig rig;
  PoseLibrary poses;
  std::map<std::string, float> speeds;  // by the 22 speed names
};

// Reads "Speeds.txt" lines: name value.
bool ParseSpeeds(const std::string& text, std::map<std::string, float>& speeds, std::string& error);
// Builds every animation "Animations.txt" lists (DEFAULT and DEFAULT SNAP first).
bool BuildSoldierAnimations(const std::string& text, const SoldierMotionSources& src,
                            std::vector<SoldierAnimation>& out, std::string& error);
// The "Info" member listing them.
std::string SoldierInfoText(const std::vector<SoldierAnimation>& anims);
// The "Speed" member (all 22 speeds, named).
std::string SoldierSpeedText(const std::map<std::string, float>& speeds);

}  // namespace demo
