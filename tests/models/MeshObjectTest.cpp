// Mesh objects: loading .x meshes, textures and materials, the distance
// fade, box and view-volume tests, the shader subset draw and the collision
// triangles they take out of the grid.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "collision/CollideTri.h"
#include "core/Frustum.h"
#include "core/Maths.h"
#include "core/Options.h"
#include "core/TextReader.h"
#include "models/ActorArchiveFixture.h"
#include "models/MeshObject.h"
#include "models/StaticModelFixture.h"
#include "platform/d3d/Mesh.h"
#include "platform/d3d/RecordingDevice.h"
#include "platform/fs/FileSystem.h"
#include "platform/xfile/XFile.h"
#include "render/RenderContext.h"
#include "support/RecordingDeviceScope.h"

using namespace modeltest;
namespace d3d = plat::d3d;

namespace {

// Write is the way in for these tests: a mesh goes to disk as text first, and LoadX then reads it
// back by the same relative path.
class MeshObjectTest : public sqtest::TempFolderTest {
 protected:
  // Makes the parent folder before the file, for a path that has one; "plain.x" has no backslash
  // and skips that step. A failed ASSERT ends just this helper, not the test that called it, so a
  // write that fails shows up again as a mesh without geometry.
  void Write(const std::string& path, const std::string& text) {
    const auto slash = path.rfind('\\');
    if (slash != std::string::npos) plat::fs::MakeFolder(path.substr(0, slash));
    ASSERT_TRUE(plat::fs::WriteAtomic(path, text.data(), text.size()));
  }
};

}  // namespace

// Follows a material from the .x file to its texture path. The mesh's folder decides the path: a
// mesh in Actors\Items looks in MEDIA\ITEMS, while one in ACTORS\WEAPONS looks in MEDIA itself.
// Plain names come out in upper case; the BLEND form gives a numbered name in lower case instead.
TEST_F(MeshObjectTest, XMaterialsTexturePathsAndFormat) {
  const struct {
    const char* meshPath;
    const char* texture;
    const char* expected;
  } cases[] = {
      {"Actors\\Items\\gun.x", "gun.tga", "MEDIA\\ITEMS\\GUN.TGA"},
      {"ACTORS\\WEAPONS\\GUN.X", "gun.tga", "MEDIA\\GUN.TGA"},
      {"Actors\\Items\\pool.x", "BLEND 'WATER'", "MEDIA\\ITEMS\\blend_01.tga"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.meshPath);
    Write(c.meshPath, BoxX(c.texture));
    MeshObject m;
    // Must be set before LoadX, which looks at the count to decide whether to load textures at
    // once. With three sets the paths are worked out but the texture pointers stay null.
    m.textureSetCount = 3;
    m.LoadX(7, nullptr, c.meshPath, nullptr, nullptr, false, false);
    ASSERT_TRUE(m.HasGeometry());
    EXPECT_EQ(m.objectIndex, 7);
    EXPECT_EQ(m.mesh->GetFVF(), kPlainFvf);
    ASSERT_EQ(m.subsetCount, 1u);
    EXPECT_EQ(m.texturePaths[0], c.expected);
    EXPECT_EQ(m.maskPaths[0], "");
    // Three sets: nothing loaded until drawn.
    EXPECT_EQ(m.textures[0], nullptr);
    const auto& n = m.materials[0];
    // A textured material loses its own colour: diffuse becomes white, with 0.3 emissive, so that
    // the texture shows unchanged. The untextured box further down keeps the 0.6 green from its
    // file.
    EXPECT_EQ(n.Diffuse.r, 1.0f);
    EXPECT_EQ(n.Emissive.r, 0.3f);
    EXPECT_EQ(n.Ambient.g, n.Diffuse.g);
    EXPECT_EQ(n.Specular.r, 0.0f);
    EXPECT_EQ(n.Power, 0.0f);
    // The alternate material is a green version of the same subset. Its ambient is copied from the
    // normal white diffuse, not from its own green one, which is why red is 1 here while the
    // alternate diffuse has red 0.
    const auto& a = m.alternateMaterials[0];
    EXPECT_EQ(a.Diffuse.r, 0.0f);
    EXPECT_EQ(a.Diffuse.g, 1.0f);
    EXPECT_EQ(a.Emissive.g, 0.9f);
    EXPECT_EQ(a.Ambient.r, 1.0f);  // the normal diffuse
    ASSERT_EQ(m.mesh->AttributeTable().size(), 1u);
    // Three neighbours for each triangle: a box has 6 sides of 2 triangles, so 12 * 3 = 36.
    EXPECT_EQ(m.adjacency.size(), 36u);
  }
  // An untextured material keeps its colour, with ambient = diffuse.
  Write("plain.x", BoxX(""));
  MeshObject m;
  m.LoadX(0, nullptr, "plain.x", nullptr, nullptr, false, false);
  ASSERT_EQ(m.subsetCount, 1u);
  EXPECT_FLOAT_EQ(m.materials[0].Diffuse.g, 0.6f);
  EXPECT_FLOAT_EQ(m.materials[0].Ambient.b, 0.7f);
  EXPECT_TRUE(m.texturePaths[0].empty());
}

// An alias ties a texture name to either a mask texture or a fade alpha. The upper-case alias
// names match the lower-case names in the mesh.
TEST_F(MeshObjectTest, AliasesGiveMasksOrFadeAlpha) {
  Write("glass.x", TwoMaterialBoxX("glass.tga", "frame.tga"));
  // Each constructor takes the list so far as its tail, so the alias made last is the head. LoadX
  // is given aliases->next, and its search therefore starts at the GLASS.TGA entry with 90 and
  // goes on to FRAME.TGA.
  MaterialAlias* aliases = new MaterialAlias("FRAME.TGA", "frame_mask.tga", nullptr);
  aliases = new MaterialAlias("GLASS.TGA", 90, aliases);
  aliases = new MaterialAlias("GLASS.TGA", "ignored.tga", aliases);  // a later alias is not looked at
  MeshObject m;
  m.LoadX(0, nullptr, "glass.x", aliases->next, nullptr, false, true);
  ASSERT_EQ(m.subsetCount, 2u);
  // There is one fade entry for each subset, also for those that do not fade. The glass gets base
  // alpha 90 and no mask; the frame gets a mask and keeps 255, which is opaque.
  ASSERT_EQ(m.fade.size(), 2u);
  EXPECT_EQ(m.fade[0].baseAlpha, 90);
  EXPECT_EQ(m.maskPaths[0], "");
  EXPECT_EQ(m.maskPaths[1], "MEDIA\\frame_mask.tga");
  EXPECT_EQ(m.fade[1].baseAlpha, 255);
  // Freed from the true head, not from the pointer LoadX was given, or the first entry would leak.
  // The list pointer is taken by reference and set to null.
  MaterialAlias::FreeList(aliases);
  EXPECT_EQ(aliases, nullptr);
}

// A mesh inside a frame, a file that breaks off and a file that does not exist all end the same
// way: no geometry and no subsets, with no crash. Callers must therefore check HasGeometry before
// they touch the mesh.
TEST_F(MeshObjectTest, FilesWithoutATopLevelMeshOrListGiveNoSubsets) {
  Write("framed.x", BoxX("a.tga", -0.5f, 0.5f, true, true));
  Write("nolist.x", BoxX("a.tga", -0.5f, 0.5f, false));
  // Announces three vertices but stops after the first, so the parser runs out of input in the
  // middle of the mesh.
  Write("broken.x", "xof 0302txt 0032\nMesh { 3; 0;0;0;;");
  for (const char* path : {"framed.x", "broken.x", "missing.x"}) {
    MeshObject m;
    m.LoadX(0, nullptr, path, nullptr, nullptr, false, false);
    EXPECT_FALSE(m.HasGeometry()) << path;
    EXPECT_EQ(m.subsetCount, 0u) << path;
  }
  // Without a material list the mesh loads but has no subsets to draw.
  MeshObject m;
  m.LoadX(0, nullptr, "nolist.x", nullptr, nullptr, false, false);
  EXPECT_TRUE(m.HasGeometry());
  EXPECT_EQ(m.subsetCount, 0u);
}

// Writes one parsed document back as binary, once with floats and once with doubles, and expects
// the same mesh as from the text. Both files lie in Actors\Items because the folder takes part in
// the texture path.
TEST_F(MeshObjectTest, TextAndBinaryFilesOfOneMeshLoadIdentically) {
  const std::string text = BoxX("crate.tga");
  Write("Actors\\Items\\t.x", text);
  plat::xfile::Document doc;
  ASSERT_TRUE(plat::xfile::Read(text.data(), text.size(), doc));
  for (bool doubles : {false, true}) {
    const auto bytes = plat::xfile::Write(doc, plat::xfile::WriteOptions{true, doubles, true});
    Write("Actors\\Items\\b.x", std::string(bytes.begin(), bytes.end()));
    MeshObject a, b;
    a.LoadX(0, nullptr, "Actors\\Items\\t.x", nullptr, nullptr, false, false);
    b.LoadX(0, nullptr, "Actors\\Items\\b.x", nullptr, nullptr, false, false);
    ASSERT_TRUE(a.HasGeometry() && b.HasGeometry());
    ASSERT_EQ(a.mesh->GetNumVertices(), b.mesh->GetNumVertices());
    // Compares raw bytes, so even a last-bit rounding difference from the double form would fail.
    // The vertex counts have to be equal before this, or the comparison could run past the end of
    // the smaller buffer.
    EXPECT_EQ(0, std::memcmp(a.mesh->VertexData(), b.mesh->VertexData(),
                             a.mesh->GetNumVertices() * a.mesh->GetNumBytesPerVertex()));
    for (std::uint32_t f = 0; f < a.mesh->GetNumFaces(); ++f)
      for (int k = 0; k < 3; ++k) EXPECT_EQ(a.mesh->Index(f, k), b.mesh->Index(f, k));
    EXPECT_EQ(a.texturePaths, b.texturePaths);
    EXPECT_EQ(0, std::memcmp(a.materials.data(), b.materials.data(), sizeof(a.materials[0])));
  }
}

// ComputeFade turns the camera's distance from the box into an alpha and writes it into the vertex
// colours. It returns true when the alpha has moved: going from 10 to 12 leaves it at 160 and
// reports no change, while 22.3 to 22.32 moves it from 254 to 255.
TEST_F(MeshObjectTest, FadeFollowsTheCameraDistance) {
  MeshObject m;
  d3d::Mesh* mesh = nullptr;
  ASSERT_EQ(d3d::Mesh::Create(1, 3, 0, kLightmappedColourFvf, nullptr, &mesh), d3d::D3D_OK);
  m.mesh = mesh;
  m.subsetCount = 2;
  // The first subset fades from base alpha 60 and has vertices 0 and 1. The second is opaque at
  // 255, has vertex 2 and must be left alone.
  m.fade = {FadeDescriptor{60, 0, 0, 2, 0}, FadeDescriptor{255, 0, 2, 1, 0}};
  m.m_BoxMin = m.m_BoxMax = Vec3(0, 0, 0);
  // Needed after the box corners are written directly, since the values ComputeFade takes from the
  // box do not follow by themselves.
  m.UpdateBoxDerived();
  const struct {
    float distance;
    int alpha;
    bool changed;
  } steps[] = {{10, 160, true},    {12, 160, false},    {20, 225, true},
               {22.3f, 254, true}, {22.32f, 255, true}, {40, 255, false}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.distance);
    gRender.cameraPosition = Vec3(s.distance, 0, 0);
    EXPECT_EQ(m.ComputeFade(), s.changed);
    EXPECT_EQ(m.fade[0].currentAlpha, s.alpha);
    std::uint32_t colour;
    // The colour follows the three position floats, at byte 12 of a 32-byte vertex. Alpha is its
    // top byte; the other three stay zero, as they were in the new mesh.
    std::memcpy(&colour, mesh->VertexData() + 12, 4);
    if (s.changed) {
      EXPECT_EQ(colour, std::uint32_t(s.alpha) << 24);
    }
    std::memcpy(&colour, mesh->VertexData() + 2 * 32 + 12, 4);
    EXPECT_EQ(colour, 0u);  // the non-fading subset's vertex
  }
  // A box that is no number counts as far away.
  m.m_BoxMin.x = m.m_BoxMax.x = std::nanf("");
  m.UpdateBoxDerived();
  // The last step left the alpha at 255, which is also the far-away result. Without this reset
  // ComputeFade would see no change and return false.
  m.fade[0].currentAlpha = 0;
  EXPECT_TRUE(m.ComputeFade());
  EXPECT_EQ(m.fade[0].currentAlpha, 255);
  // gRender is shared by the whole program, so the camera goes back to the origin for the tests
  // that follow.
  gRender.cameraPosition = Vec3();
}

// DistanceTo measures to the nearest point of the box and gives 0 inside it. From (5, 6, 1) the
// gaps are 3 in x and 4 in y, hence 5. Both DistanceTo and IsInFrustum read the box corners
// directly, so no UpdateBoxDerived is needed between cases.
TEST(MeshObjectGeometry, DistanceToTheBoxAndTheViewVolume) {
  MeshObject m;
  m.m_BoxMin = Vec3(0, 0, 0);
  m.m_BoxMax = Vec3(2, 2, 2);
  EXPECT_EQ(m.DistanceTo(Vec3(1, 1, 1)), 0.0f);
  EXPECT_FLOAT_EQ(m.DistanceTo(Vec3(5, 1, 1)), 3.0f);
  EXPECT_FLOAT_EQ(m.DistanceTo(Vec3(5, 6, 1)), 5.0f);

  // A volume from the eye at the origin looking down +z, 10 deep, 10 wide.
  Frustum f;
  // The eye and the four far corners, listed in order round the face, must be set before
  // FromCorners builds the planes. The half width is half the depth: at z = 6 it is 3, which
  // leaves out the box that starts at x = 7. The widest box has no corner inside the volume and
  // still counts, so testing corners alone would not do.
  f.eye = Vec3(0, 0, 0);
  f.corners[0] = Vec3(-5, -5, 10);
  f.corners[1] = Vec3(5, -5, 10);
  f.corners[2] = Vec3(5, 5, 10);
  f.corners[3] = Vec3(-5, 5, 10);
  f.FromCorners();
  const struct {
    Vec3 lo, hi;
    bool inside;
  } boxes[] = {
      {{-1, -1, 4}, {1, 1, 6}, true},      // in the middle
      {{-1, -1, 10}, {1, 1, 12}, true},    // touching the far face
      {{-1, -1, 11}, {1, 1, 12}, false},   // beyond it
      {{-1, -1, -3}, {1, 1, -1}, false},   // behind the eye
      {{7, -1, 4}, {9, 1, 6}, false},      // beside the side face
      {{-20, -20, 2}, {20, 20, 3}, true},  // larger than the volume across
  };
  for (const auto& b : boxes) {
    m.m_BoxMin = b.lo;
    m.m_BoxMax = b.hi;
    EXPECT_EQ(m.IsInFrustum(&f), b.inside) << b.lo.x << " " << b.lo.z;
  }
  // The arguments are the point, the plane's normal and a point on the plane. A point lying in the
  // plane, such as (3, 0, 0), is not in front of it.
  const Vec3 n(0, 1, 0), at(0, 0, 0), above(0, 1, 0), on(3, 0, 0);
  EXPECT_TRUE(IsPointInFrontOfPlane(&above, &n, &at));
  EXPECT_FALSE(IsPointInFrontOfPlane(&on, &n, &at));
}

// The subset number is matched with the AttribId of the table entries and is not an index into the
// table. Subset 5 has no entry and draws nothing, so three calls leave two draws.
TEST_F(MeshObjectTest, ShaderSubsetDrawFindsItsRangeByAttributeId) {
  sqtest::RecordingDeviceScope scope(64, 64);
  Write("two.x", TwoMaterialBoxX("", ""));
  MeshObject m;
  m.LoadX(0, nullptr, "two.x", nullptr, nullptr, false, false);
  ASSERT_EQ(m.mesh->AttributeTable().size(), 2u);
  // Reverse the table so that entry [subset] is the other subset's range.
  std::vector<d3d::AttributeRange> table = m.mesh->AttributeTable();
  std::swap(table[0], table[1]);
  m.mesh->SetAttributeTable(table.data(), 2);
  scope.Device()->ClearLog();
  m.DrawSubsetWithShader(0, 0x112, 0);
  m.DrawSubsetWithShader(1, 0x112, 0);
  m.DrawSubsetWithShader(5, 0x112, 0);
  ASSERT_EQ(scope.Device()->draws.size(), 2u);
  // After the swap, table[1] is the range of subset 0. Start indices are three per face.
  EXPECT_EQ(scope.Device()->draws[0].call.startIndex, table[1].FaceStart * 3);
  EXPECT_EQ(scope.Device()->draws[1].call.startIndex, table[0].FaceStart * 3);
  // A gap in the ids: subset 1 absent draws nothing (not another's range).
  table[0].AttribId = 2;
  // Subset 1's entry now has id 2, so the table holds ids 2 and 0. Asking for 1 must find nothing
  // even though the table has an entry at index 1.
  m.mesh->SetAttributeTable(table.data(), 2);
  scope.Device()->ClearLog();
  m.DrawSubsetWithShader(1, 0x112, 0);
  m.DrawSubsetWithShader(2, 0x112, 0);
  ASSERT_EQ(scope.Device()->draws.size(), 1u);
  EXPECT_EQ(scope.Device()->draws[0].call.primitiveCount, table[0].FaceCount);
}

// The untextured subset comes first on purpose of the check: were its texture stage setting left
// behind, the textured draw after it would record SELECTARG2 as well.
TEST_F(MeshObjectTest, RenderDrawsEverySubsetWithItsMaterialAndUntexturedOnesFromTheDiffuseColour) {
  sqtest::RecordingDeviceScope scope(64, 64);
  Write("two.x", TwoMaterialBoxX("", "wall.tga"));
  MeshObject m;
  m.LoadX(0, nullptr, "two.x", nullptr, nullptr, false, false);
  scope.Device()->ClearLog();
  m.Render(true);
  ASSERT_EQ(scope.Device()->draws.size(), 2u);
  // The untextured subset draws its diffuse colour alone, and the stage is put back.
  EXPECT_EQ(scope.Device()->draws[0].state.tss[0][d3d::D3DTSS_COLOROP], d3d::D3DTOP_SELECTARG2);
  EXPECT_EQ(scope.Device()->draws[1].state.tss[0][d3d::D3DTSS_COLOROP], d3d::D3DTOP_SELECTARG1);
  EXPECT_FLOAT_EQ(scope.Device()->draws[0].state.material.Diffuse.r, 0.5f);
  // One texture set: the texture came with the mesh.
  EXPECT_NE(m.textures[1], nullptr);
  m.ForgetTextures();
  EXPECT_EQ(m.textures[1], nullptr);
}

// UnregisterTriangles moves the cell references of the mesh's own triangles from the grid to
// m_HiddenTriangles, where they wait to be put back. The foreign triangle in the same cell stays,
// so 3 goes down to 1.
TEST(MeshObjectGrid, TrianglesTakenOutTwiceAreNeverLostAndGoBack) {
  RecordingModelHooks hooks;
  // Declared after hooks and before the meshes, so the meshes are destroyed while the hooks are
  // still in place, and the hooks object goes last.
  ScopedModelHooks scoped(&hooks);
  MeshObject door;
  door.m_BoxMin = Vec3(0.2f, 0, 0.2f);
  door.m_BoxMax = Vec3(0.8f, 2, 0.8f);
  MeshObject other;
  hooks.AddTriangle(&door);
  hooks.AddTriangle(&door);
  CollideTri* foreign = hooks.AddTriangle(&other);
  ASSERT_EQ(hooks.TrianglesInCell(), 3);
  door.UnregisterTriangles(nullptr);
  EXPECT_EQ(hooks.TrianglesInCell(), 1);
  // A second call without putting back first keeps every triangle.
  door.UnregisterTriangles(nullptr);
  EXPECT_EQ(hooks.TrianglesInCell(), 1);
  int held = 0;
  for (TriCellRef* r = door.m_HiddenTriangles; r; r = r->next) ++held;
  EXPECT_EQ(held, 2);
  // Despite its name this puts the triangles back into their cells, then empties the list.
  FreeGridNodeList(nullptr, &door.m_HiddenTriangles);
  EXPECT_EQ(door.m_HiddenTriangles, nullptr);
  EXPECT_EQ(hooks.TrianglesInCell(), 3);

  // One triangle (breaking glass): the effects hear of it first.
  door.UnregisterTriangle(nullptr, foreign);
  EXPECT_EQ(hooks.removedTriangles, std::vector<CollideTri*>{foreign});
  EXPECT_EQ(hooks.TrianglesInCell(), 2);
  EXPECT_TRUE(door.AsMaterialMesh()->HasRemovedTriangles());
  RestoreGridSlots(&door.TakenSingleTrianglesList(), nullptr);
  EXPECT_EQ(hooks.TrianglesInCell(), 3);
}

// ReadSmInfo finds the mesh's vertices from the triangle positions in the text and stores a second
// texture pair for each in smInfoUv, which is indexed like the vertex buffer.
TEST_F(MeshObjectTest, SpecularMapPairsGoToASideArrayPerVertex) {
  Write("plain.x", BoxX(""));
  MeshObject m;
  m.LoadX(0, nullptr, "plain.x", nullptr, nullptr, false, false);
  ASSERT_TRUE(m.HasGeometry());
  // The triangle of the first face, as the level's SMInfo member lists it.
  Vec3 c[3];
  // The corners come from the loaded mesh, since the text has to name positions that the mesh
  // really has.
  for (int k = 0; k < 3; ++k) {
    const d3d::D3DVECTOR p = m.mesh->Position(m.mesh->Index(0, k));
    c[k] = {p.x, p.y, p.z};
  }
  char text[512];
  std::snprintf(text, sizeof text,
                "Object \"box\" map 3 default_mapping 0.25 0.75\n"
                "tri %g %g %g 0.1 0.2  %g %g %g 0.3 0.4  %g %g %g 0.5 0.6\n",
                c[0].x, c[0].y, c[0].z, c[1].x, c[1].y, c[1].z, c[2].x, c[2].y, c[2].z);
  const std::uint8_t oldOption = gConfig.SpecularMaps;
  gConfig.SpecularMaps = 0;
  TextReader off;
  off.OpenMemory(text, std::strlen(text), false);
  m.ReadSmInfo(&off);
  EXPECT_TRUE(m.smInfoUv.empty());
  gConfig.SpecularMaps = 1;
  TextReader on;
  on.OpenMemory(text, std::strlen(text), false);
  m.ReadSmInfo(&on);
  // Put back before the checks, because a failing ASSERT leaves the test at once and would keep
  // the changed option for later tests.
  gConfig.SpecularMaps = oldOption;
  EXPECT_EQ(m.smInfoMap, 3);
  ASSERT_EQ(m.smInfoUv.size(), m.mesh->GetNumVertices());
  // Corner 1 of the face takes the second pair on the line, 0.3 0.4.
  EXPECT_FLOAT_EQ(m.smInfoUv[m.mesh->Index(0, 1)].x, 0.3f);
  // A vertex no listed face uses keeps the default pair.
  std::uint32_t other = 0;
  while (other == m.mesh->Index(0, 0) || other == m.mesh->Index(0, 1) || other == m.mesh->Index(0, 2)) ++other;
  EXPECT_FLOAT_EQ(m.smInfoUv[other].y, 0.75f);
  // The mesh itself is untouched: 32-byte vertices of position, normal and one pair.
  EXPECT_EQ(m.mesh->GetNumBytesPerVertex(), 32u);
}
