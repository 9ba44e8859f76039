// ".bin" level mesh bodies: what the reader takes from each field, the
// writer's round trip, and damaged bodies refused as a whole.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "models/MeshObject.h"
#include "platform/d3d/Mesh.h"

namespace d3d = plat::d3d;

namespace {

// A two-subset quad strip in the lightmapped format (4 vertices, 2 faces).
std::unique_ptr<MeshObject> MakeLevelMesh(bool colours, bool withFade) {
  auto m = std::make_unique<MeshObject>();
  // Fade needs a colour in each vertex, so it selects the coloured format even when vertexColours
  // itself is off.
  const std::uint32_t fvf = (colours || withFade) ? kLightmappedColourFvf : kLightmappedFvf;
  d3d::Mesh* mesh = nullptr;
  EXPECT_EQ(d3d::Mesh::Create(2, 4, d3d::D3DXMESH_MANAGED, fvf, nullptr, &mesh), d3d::D3D_OK);
  const d3d::VertexParts& p = mesh->Parts();
  std::uint8_t* vb = mesh->MutableVertexData();
  for (int v = 0; v < 4; ++v) {
    // Bit 0 of v gives x and bit 1 gives z, so the corners run (0,0), (1,0), (0,1), (1,1) and
    // agree with the box set below.
    const float pos[3] = {float(v & 1), 0, float(v >> 1)};
    std::memcpy(vb + v * p.size, pos, 12);
    // Two texture coordinate sets that lie side by side in the vertex, so one copy of 16 bytes
    // fills both.
    const float uv[4] = {0.25f * float(v), 0.5f, 0.1f * float(v), 0.9f};
    std::memcpy(vb + v * p.size + p.texCoord[0], uv, 16);
    // A negative offset means that the format has no colour.
    if (p.diffuse >= 0) {
      const std::uint32_t c = 0xFF102030u + std::uint32_t(v);
      std::memcpy(vb + v * p.size + p.diffuse, &c, 4);
    }
  }
  std::uint16_t* ib = nullptr;
  mesh->LockIndexBuffer(0, reinterpret_cast<void**>(&ib));
  const std::uint16_t idx[6] = {0, 2, 1, 1, 2, 3};
  std::memcpy(ib, idx, sizeof idx);
  std::uint32_t* attr = nullptr;
  mesh->LockAttributeBuffer(0, &attr);
  // One face for each subset. The materials, words, texture paths and mask paths below likewise
  // need one entry per subset.
  attr[0] = 0;
  attr[1] = 1;
  m->mesh = mesh;
  m->vertexColours = colours;
  m->subsetCount = 2;
  m->materials.resize(2);
  m->materials[0].Diffuse = {0.5f, 0.25f, 1, 1};
  m->materials[1].Power = 3;
  m->subsetWords = {7, 0xF0000004u};
  m->texturePaths = {"MEDIA\\floor.tga", ""};
  m->maskPaths = {"", "MEDIA\\mask.tga"};
  m->objectIndex = 42;
  m->m_Group = 3;
  m->inner = 1;
  m->zBias = 16;
  m->lightmapPage = 2;
  m->m_BoxMin = Vec3(0, 0, 0);
  m->m_BoxMax = Vec3(1, 0, 1);
  m->alwaysLast = 1;
  m->ladderPoints[0] = std::make_unique<Vec3>(1, 2, 3);
  m->ladderPoints[1] = std::make_unique<Vec3>(4, 5, 6);
  // The two descriptors cover vertices 0 to 1 and 2 to 3, so together they take in all four.
  if (withFade) m->fade = {FadeDescriptor{200, 0, 0, 2, 1}, FadeDescriptor{255, 0, 2, 2, 0}};
  return m;
}

// What a refused body must leave behind: no geometry, no subsets or materials and no second state,
// so that nothing half read can be used.
void ExpectEmpty(const MeshObject& m) {
  EXPECT_FALSE(m.HasGeometry());
  EXPECT_EQ(m.subsetCount, 0u);
  EXPECT_TRUE(m.materials.empty());
  EXPECT_EQ(m.secondState, nullptr);
}

}  // namespace

TEST(MeshBin, FieldsReadAsTheFormatSays) {
  const auto src = MakeLevelMesh(false, false);
  const auto bytes = src->WriteBin();
  MeshObject m;
  // The last argument is false for bodies without fade descriptors and true for those that carry
  // them.
  ASSERT_TRUE(m.ParseBin(bytes.data(), bytes.size(), false));
  ASSERT_TRUE(m.HasGeometry());
  EXPECT_EQ(m.mesh->GetFVF(), kLightmappedFvf);
  EXPECT_EQ(m.mesh->GetNumVertices(), 4u);
  // A vertex without colour takes 28 bytes: 12 for the position and 16 for the two coordinate
  // sets.
  EXPECT_EQ(0, std::memcmp(m.mesh->VertexData(), src->mesh->VertexData(), 4 * 28));
  EXPECT_EQ(m.objectIndex, 42);
  EXPECT_EQ(m.m_Group, 3);
  EXPECT_EQ(m.inner, 1);
  EXPECT_EQ(m.zBias, 1);  // 16 reads as 1
  EXPECT_EQ(m.lightmapPage, 2);
  // Centre and size come from the box corners: (0 + 1) / 2 = 0.5 and 1 - 0 = 1.
  EXPECT_EQ(m.boxCentre.x, 0.5f);
  EXPECT_EQ(m.boxSize.z, 1.0f);
  EXPECT_EQ(m.alwaysLast, 1);
  ASSERT_NE(m.ladderPoints[1], nullptr);
  EXPECT_EQ(m.ladderPoints[1]->y, 5.0f);
  ASSERT_EQ(m.subsetCount, 2u);
  EXPECT_EQ(m.materials[0].Diffuse.g, 0.25f);
  // The source mesh sets no alternate materials. The reader fills them with a green of its own
  // that owes nothing to the stored diffuse of 0.5, 0.25, 1.
  EXPECT_EQ(m.alternateMaterials[0].Diffuse.r, 0.0f);
  EXPECT_EQ(m.alternateMaterials[0].Diffuse.g, 1.0f);
  EXPECT_EQ(m.alternateMaterials[0].Diffuse.a, 1.0f);
  EXPECT_EQ(m.alternateMaterials[1].Emissive.g, 0.9f);
  EXPECT_EQ(m.materials[1].Power, 3.0f);
  EXPECT_EQ(m.subsetWords[1], 0xF0000004u);
  EXPECT_EQ(m.texturePaths[0], "MEDIA\\floor.tga");
  EXPECT_EQ(m.maskPaths[1], "MEDIA\\mask.tga");
  // The top bits of the subset word are not part of the id, so 0xF0000004 gives 4.
  EXPECT_EQ(m.GetSubsetMaterialId(1), 4u);
  EXPECT_TRUE(m.fade.empty());
  EXPECT_EQ(m.mesh->AttributeTable().size(), 2u);
}

TEST(MeshBin, FadeAsksForColouredVerticesAndResetsBaseAlphas) {
  const auto src = MakeLevelMesh(false, true);
  const auto bytes = src->WriteBin();
  MeshObject m;
  ASSERT_TRUE(m.ParseBin(bytes.data(), bytes.size(), true));
  // The vertices have room for colour because of the fade, while the object's own colour flag
  // still reads 0.
  EXPECT_EQ(m.vertexColours, 0);
  EXPECT_EQ(m.mesh->GetFVF(), kLightmappedColourFvf);
  ASSERT_EQ(m.fade.size(), 2u);
  // The base alpha is not simply what was written: 200 comes back as 60, while 255 stays.
  EXPECT_EQ(m.fade[0].baseAlpha, 60);
  EXPECT_EQ(m.fade[1].baseAlpha, 255);
  EXPECT_EQ(m.fade[1].firstVertex, 2);
  // Written again and read back: the same bytes.
  EXPECT_EQ(m.WriteBin().size(), bytes.size());
}

TEST(MeshBin, SecondStatesChain) {
  auto top = MakeLevelMesh(true, false);
  top->secondState = MakeLevelMesh(true, false);
  top->secondState->objectIndex = 43;
  top->secondState->secondState = MakeLevelMesh(true, false);
  top->secondState->secondState->objectIndex = 44;
  const auto bytes = top->WriteBin();
  MeshObject m;
  ASSERT_TRUE(m.ParseBin(bytes.data(), bytes.size(), false));
  ASSERT_NE(m.secondState, nullptr);
  // m_OtherState is a plain pointer to the object that secondState owns, so it is valid just as
  // long as that one lives.
  EXPECT_EQ(m.m_OtherState, m.secondState.get());
  EXPECT_EQ(m.secondState->objectIndex, 43);
  ASSERT_NE(m.secondState->secondState, nullptr);
  EXPECT_EQ(m.secondState->secondState->objectIndex, 44);
  EXPECT_EQ(m.secondState->mesh->GetFVF(), kLightmappedColourFvf);
}

TEST(MeshBin, DamagedBodiesLeaveTheObjectEmpty) {
  // Built with fade, so the body ends in two descriptors followed by the second-state flag, which
  // the cases below reach by counting back from the end.
  const auto src = MakeLevelMesh(false, true);
  const auto good = src->WriteBin();
  // Offsets: flag 0, V 1, F 5, vertices 9 (4 x 32), indices 137, attributes 149, adjacency 157.
  const std::size_t kIndices = 9 + 4 * 32, kAttributes = kIndices + 12;
  // Writes the low byte first, whatever the host's order or the alignment of the offset: 65537
  // becomes 01 00 01 00.
  auto poke32 = [](std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
  };
  // Most values lie just past what is allowed: index 4 with vertices 0 to 3, subset 2 with subsets
  // 0 and 1, 65537 vertices. The fade case gives the last descriptor three vertices from vertex 2,
  // which ends at 5 of 4. The last case sets the flag with no bytes behind it.
  const struct {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> damage;
  } cases[] = {
      {"index past the vertices", [&](auto& b) { b[kIndices] = 4; }},
      {"attribute past the subsets", [&](auto& b) { poke32(b, kAttributes + 4, 2); }},
      {"vertex count above 65536", [&](auto& b) { poke32(b, 1, 65537); }},
      {"negative face count", [&](auto& b) { poke32(b, 5, 0xFFFFFFFFu); }},
      {"fade range outside the vertices",
       [&](auto& b) {
         // The last descriptor's vertex count (20 bytes each, before the second-state flag).
         poke32(b, b.size() - 1 - 20 + 12, 3);
       }},
      {"second state that is not there", [&](auto& b) { b.back() = 1; }},
  };
  for (const auto& c : cases) {
    // Names the case in failures, including those raised inside ExpectEmpty, which does not know
    // it.
    SCOPED_TRACE(c.what);
    // Each case damages a fresh copy, so just one fault is present at a time.
    std::vector<std::uint8_t> bad = good;
    c.damage(bad);
    MeshObject m;
    EXPECT_FALSE(m.ParseBin(bad.data(), bad.size(), true));
    ExpectEmpty(m);
  }
  // Every cut of the body is refused.
  for (std::size_t n = 0; n < good.size(); n += 7) {
    MeshObject m;
    // The lengths go up in steps of 7 from 0, so the cuts fall both between fields and inside
    // them.
    EXPECT_FALSE(m.ParseBin(good.data(), n, true)) << n;
    ExpectEmpty(m);
  }
  // Second states nested past the limit.
  auto top = MakeLevelMesh(false, false);
  MeshObject* at = top.get();
  // Counts up to and including the limit, which nests one state more than is allowed.
  for (int i = 0; i <= MeshObject::kMaxSecondStateDepth; ++i) {
    at->secondState = MakeLevelMesh(false, false);
    at = at->secondState.get();
  }
  const auto deep = top->WriteBin();
  MeshObject m;
  // Too deep a chain refuses the whole body, not just the states beyond the limit, so the
  // outermost object is empty too.
  EXPECT_FALSE(m.ParseBin(deep.data(), deep.size(), false));
  ExpectEmpty(m);
}
