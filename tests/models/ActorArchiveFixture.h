// Small actor model archives written into a test's temporary folder.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "core/MathTypes.h"
#include "support/TestSupport.h"

namespace modeltest {

using Members = std::map<std::string, std::vector<std::uint8_t>>;

std::vector<std::uint8_t> Text(const std::string& s);
// Writes BASE.sqp / BASE.sqi holding the members.
void WriteArchive(const std::string& base, const Members& members);

// A five-bone skeleton: Bip01 -> Bip01 Spine1 -> {Bip01 L Clavicle, Bip01 R
// Clavicle -> RHAND (dummy)}, with bind pivots one unit apart.
std::string SkeletonText();
// Bind frames of that skeleton (the DEFAULT SNAP keys).
std::vector<Matrix4> BindFrames();
constexpr int kSkeletonBones = 5;

// The bones' frames (bone to model space) when every joint turns about z by `angle`.
std::vector<Matrix4> PosedFrames(float angle);
// Adds "NAME.act.def" and its companion: every bone's key turns about z by
// angle(frame) (key = rotation about the joint, parent deltas composed).
void AddAnimation(Members& m, const std::string& file, int frames, float anglePerFrame, int kept = -1);
void AddSnap(Members& m);

// The whole small model: skeleton, Attach (no turns), Speed, Info with
// DEFAULT, DEFAULT SNAP, IDLE, WALK and STEP (frames 2..4), AnimInfo.
Members SmallModel();

}  // namespace modeltest
