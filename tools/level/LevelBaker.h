// The level baker: a description becomes the collision and navigation
// members of its level package ("Dim", "VertexPool", "CollideTri",
// "LMPInfo", "marks.CP", "leafs.cp", and the tools' "LevelObjects"),
// byte-identical for identical input.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "collision/HeadlessWorld.h"
#include "level/LevelDesc.h"
#include "level/LevelLighting.h"
#include "level/LevelScene.h"

namespace level {

// Raise when the baker's output for an unchanged description changes.
inline constexpr const char* kBakerVersion = "level-baker 6";

struct BakeOptions {
  int triVersion = 2;    // "CollideTri" version 1 or 2
  bool lighting = true;  // "Torch.ini" and the lightmap layers
  bool scene = true;     // "index.s3p", the meshes and "SMInfo.*"
  LightingOptions lightingOptions;
};

// The stages of a bake, in order, as BakeReport::seconds counts them.
enum BakeStage {
  kStageGeometry,
  kStageMarks,
  kStageCollision,
  kStageCharts,
  kStageLinks,
  kStageScene,
  kStageLighting,
  kBakeStages
};
const char* BakeStageName(int stage);

struct BakeReport {
  int objects = 0, twins = 0, triangles = 0, slots = 0, vectors = 0;
  int marks = 0, childMarks = 0, links = 0, doorLinks = 0, ladderLinks = 0;
  int leafBits = 0, planes = 0, pages = 0;
  float extent = 0, cellSize = 0;
  bool compactMarks = false;
  int compactPlanes = 0;
  LightingReport lighting;
  SceneReport scene;
  double seconds[kBakeStages] = {};  // wall-clock time of each stage
};

bool BakeLevel(const LevelDesc& desc, const BakeOptions& options, LevelMembers& out, std::string& error,
               BakeReport* report = nullptr);
// A mark as the "marks.CP" member stores it (a unit square: its corner half
// a metre from the centre along both sides) and a link of one.
struct BakedMark {
  Vec3 centre;  // on the floor
  Vec3 side1{1, 0, 0}, side2{0, 0, 1};
  int building = 0;
  bool childA = false, childB = false;
  int valueA = 0, valueB = 0;
  bool explicitMark = false;
};
struct BakedLink {
  int target = 0;
  std::vector<std::int16_t> doors;
  std::vector<Vec3> points;
  bool flag = false;
};
// Gives the generated marks at the outer corners of cover their two child
// marks: the squares beside the corner, each hidden behind the cover from
// one side, from which a man steps out onto the mark to fire past the
// corner. `coverBlocks` tells whether a line at eye height meets the cover
// (the blocks written as cover); the mark must see past the corner by the
// level's sight test. The mark's corner and sides turn so that its mirror
// images are those squares; each child's value byte is set (a firing
// position). `links` are the marks' walkable neighbours; marks in `keep` are
// left as they are. Returns the number of children.
int GiveChildMarks(CollisionWorld& level, const std::function<bool(const Vec3&, const Vec3&)>& coverBlocks,
                   std::vector<BakedMark>& marks, const std::vector<std::vector<BakedLink>>& links,
                   const std::vector<bool>& keep, float extent);

// The "marks.CP" member; `compact` tells whether the 16-bit form was taken
// (it is whenever every count, id and point fits it).
std::vector<std::uint8_t> WriteMarks(const std::vector<BakedMark>& marks,
                                     const std::vector<std::vector<BakedLink>>& links, bool withPoints, bool& compact);

// Writes the members as the package OUTBASE.sqp / OUTBASE.sqi.
bool WriteLevelPackage(const LevelMembers& members, const std::string& outBase, std::string& error);
// The members in the order the package holds them.
const std::vector<std::string>& LevelMemberOrder();

}  // namespace level
