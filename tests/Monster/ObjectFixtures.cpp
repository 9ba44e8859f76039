/*
 * Writes box models as text mesh files and puts a bare collision grid in place as the current
 * world. BoxLevel owns the world it installs, so it has to outlive whatever uses that level.
 */
#include "Monster/ObjectFixtures.h"

#include <cstdio>
#include <filesystem>

#include "support/TestSupport.h"

namespace objtest {

void WriteBoxModel(const std::string& name, const Vec3& lo, const Vec3& hi) {
  char v[640];
  // Corners 0 to 3 lie at lo.z and 4 to 7 at hi.z, both rings in the same order; the face indices
  // that follow rely on this.
  std::snprintf(
      v, sizeof v,
      "xof 0302txt 0032\nMesh Box {\n 8;\n %g;%g;%g;, %g;%g;%g;, %g;%g;%g;, %g;%g;%g;,\n %g;%g;%g;, %g;%g;%g;, "
      "%g;%g;%g;, %g;%g;%g;;\n",
      lo.x, lo.y, lo.z, hi.x, lo.y, lo.z, hi.x, hi.y, lo.z, lo.x, hi.y, lo.z, lo.x, lo.y, hi.z, hi.x, lo.y, hi.z, hi.x,
      hi.y, hi.z, lo.x, hi.y, hi.z);
  std::string text = std::string(v) +
                     " 6;\n 4;0,3,2,1;, 4;4,5,6,7;, 4;0,1,5,4;, 4;3,7,6,2;, 4;0,4,7,3;, 4;1,2,6,5;;\n"
                     " MeshNormals { 6; 0;0;-1;, 0;0;1;, 0;-1;0;, 0;1;0;, -1;0;0;, 1;0;0;;\n"
                     "  6; 4;0,0,0,0;, 4;1,1,1,1;, 4;2,2,2,2;, 4;3,3,3,3;, 4;4,4,4,4;, 4;5,5,5,5;; }\n"
                     " MeshTextureCoords { 8; 0;0;, 1;0;, 1;1;, 0;1;, 0;0;, 1;0;, 1;1;, 0;1;; }\n"
                     " MeshMaterialList { 1; 1; 0;;\n  Material { 0.5;0.6;0.7;1.0;; 12.0; 0.2;0.2;0.2;; "
                     "0.1;0.1;0.1;; }\n }\n}\n";
  std::string path = "Actors/" + name;
  // Turns "Items\Rifle.act" into Actors/Items/Rifle.act, so that parent_path finds the folders to
  // create.
  for (char& c : path)
    if (c == '\\') c = '/';
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  sqtest::WriteFile(path, text);
}

BoxLevel::BoxLevel(float extent, float lowest, float highest) {
  world.m_Grid = std::make_unique<CollisionWorld::GridCell[][CollisionWorld::kGrid]>(CollisionWorld::kGrid);
  world.m_Extent = extent;
  world.m_CellSize = 2 * extent / CollisionWorld::kGrid;
  world.m_LowestY = lowest;
  world.m_HighestY = highest;
  SetCurrentCollisionWorld(&world);
}

BoxLevel::~BoxLevel() {
  // Another world may have become current since; clearing just its own leaves that one installed.
  if (CurrentCollisionWorld() == &world) SetCurrentCollisionWorld(nullptr);
}

}  // namespace objtest
