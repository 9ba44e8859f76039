// Writes animation data files and their header companions (the tools'
// and tests' side of Animation::Parse). Keys are stored in the smallest form
// that gives them back: shared with the previous frame, compact (angles and
// a translation, kinds 1 and 2) or full.
#pragma once
#include <cstdint>
#include <vector>

#include "core/MathTypes.h"

struct AnimationWriteOptions {
  int ticksPerFrame = 160;  // 30 frames a second
  bool compact = true;      // write the magic and compact keys where exact
  bool share = true;        // share keys equal to the previous frame's
  float tolerance = 1e-5f;  // largest element error a compact key may have
  int kept = -1;            // kept frame count; -1: every frame
};

struct AnimationWriteStats {
  int full = 0, compact1 = 0, compact2 = 0, shared = 0;
};

// frames[f][b]: the key of bone b in frame f (every frame the same size).
std::vector<std::uint8_t> WriteAnimationData(const std::vector<std::vector<Matrix4>>& frames,
                                             const AnimationWriteOptions& options,
                                             AnimationWriteStats* stats = nullptr);
// The companion: the same header followed by the kept frame count.
std::vector<std::uint8_t> WriteAnimationHeader(int frames, int bones, const AnimationWriteOptions& options);

// The keys of one frame from the bones' frames in the pose (`posed`) and in
// the bind pose (`bind`), both bone space to model space: the delta of bone
// i is D_i = inverse(bind_i) x posed_i and its key inverse(D_parent) x D_i.
void KeysFromFrames(const std::vector<int>& parents, const std::vector<Matrix4>& bind,
                    const std::vector<Matrix4>& posed, std::vector<Matrix4>& keys);

// Angles (x, y, z) of a compact key of `kind` giving the rotation of `m`,
// and whether they give it back within the tolerance.
bool CompactAngles(const Matrix4& m, int kind, float tolerance, float out[3]);
