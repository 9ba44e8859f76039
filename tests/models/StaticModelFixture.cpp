/*
 * Builds text .x files as strings and keeps a collision grid that tests fill and inspect. BoxX and
 * TwoMaterialBoxX put the file header and a material list around the mesh that Box prints.
 * AddTriangle and TrianglesInCell work on the same list of one cell, so the count follows what was
 * added, less the slots that are null by then.
 */
#include "models/StaticModelFixture.h"

#include <cstdio>

#include "collision/CollideTri.h"

namespace modeltest {

namespace {
std::string Material(const std::string& texture) {
  std::string m = "  Material { 0.5;0.6;0.7;1.0;; 12.0; 0.2;0.2;0.2;; 0.1;0.1;0.1;;";
  if (!texture.empty()) m += " TextureFilename { \"" + texture + "\"; }";
  return m + " }\n";
}

// The first four corners lie at z = lo, the last four at z = hi. Each quad uses the normal of its
// own index: face 0 (0,3,2,1) is the z = lo side and takes normal 0, which is (0, 0, -1).
std::string Box(float lo, float hi, const std::string& list) {
  char v[512];
  std::snprintf(v, sizeof v,
                "Mesh Box {\n 8;\n %g;%g;%g;, %g;%g;%g;, %g;%g;%g;, %g;%g;%g;,\n %g;%g;%g;, %g;%g;%g;, %g;%g;%g;, "
                "%g;%g;%g;;\n",
                lo, lo, lo, hi, lo, lo, hi, hi, lo, lo, hi, lo, lo, lo, hi, hi, lo, hi, hi, hi, hi, lo, hi, hi);
  return std::string(v) +
         " 6;\n 4;0,3,2,1;, 4;4,5,6,7;, 4;0,1,5,4;, 4;3,7,6,2;, 4;0,4,7,3;, 4;1,2,6,5;;\n"
         " MeshNormals { 6; 0;0;-1;, 0;0;1;, 0;-1;0;, 0;1;0;, -1;0;0;, 1;0;0;;\n"
         "  6; 4;0,0,0,0;, 4;1,1,1,1;, 4;2,2,2,2;, 4;3,3,3,3;, 4;4,4,4,4;, 4;5,5,5,5;; }\n"
         " MeshTextureCoords { 8; 0;0;, 1;0;, 1;1;, 0;1;, 0;0;, 1;0;, 1;1;, 0;1;; }\n" +
         list + "}\n";
}
}  // namespace

std::string BoxX(const std::string& texture, float lo, float hi, bool withList, bool frame) {
  const std::string list = withList ? " MeshMaterialList { 1; 1; 0;;\n" + Material(texture) + " }\n" : "";
  const std::string mesh = Box(lo, hi, list);
  return "xof 0302txt 0032\n" + (frame ? "Frame Root {\n" + mesh + "}\n" : mesh);
}

std::string TwoMaterialBoxX(const std::string& texture0, const std::string& texture1) {
  // The three quads of each material split into two triangles apiece, which gives triangles 0..5
  // and 6..11.
  return "xof 0302txt 0032\n" +
         Box(-0.5f, 0.5f,
             " MeshMaterialList { 2; 6; 0,0,0,1,1,1;;\n" + Material(texture0) + Material(texture1) + " }\n");
}

RecordingModelHooks::RecordingModelHooks() {
  grid.m_Grid = std::make_unique<CollisionWorld::GridCell[][CollisionWorld::kGrid]>(CollisionWorld::kGrid);
  grid.m_CellSize = 1;
  storage_.reserve(1024);
}

RecordingModelHooks::~RecordingModelHooks() = default;

CollideTri* RecordingModelHooks::AddTriangle(const CollisionObject* owner) {
  auto* t = new CollideTri;
  t->Init();
  t->refCount = 1;
  t->owner = const_cast<CollisionObject*>(owner);
  CollisionWorld::TriList& l = grid.m_Grid[32][32].lists[4];
  // The old slots are copied before their array is freed. As delete[] frees it, the array must
  // come from new[].
  auto** slots = new CollideTri*[std::size_t(l.count) + 1];
  for (int i = 0; i < l.count; ++i) slots[i] = l.slots[i];
  slots[l.count] = t;
  delete[] l.slots;
  l.slots = slots;
  ++l.count;
  return t;
}

int RecordingModelHooks::TrianglesInCell() const {
  const CollisionWorld::TriList& l = grid.m_Grid[32][32].lists[4];
  int n = 0;
  for (int i = 0; i < l.count; ++i) n += l.slots[i] != nullptr;
  return n;
}

}  // namespace modeltest
