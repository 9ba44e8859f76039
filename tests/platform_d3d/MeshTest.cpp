// The mesh container: meshes from .x objects, optimisation, clones, drawing
// by subset on the recording device, ray tests and software skinning.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <tuple>

#include "platform/d3d/Mesh.h"
#include "platform/d3d/RecordingDevice.h"
#include "platform/xfile/XFile.h"

using namespace plat::d3d;

namespace {

template <class T>
struct Releaser {
  void operator()(T* p) const {
    if (p) p->Release();
  }
};
template <class T>
using Ptr = std::unique_ptr<T, Releaser<T>>;

// A unit cube with one normal per side (8 positions, 24 vertices once split),
// sides as quads, two materials and a material list that stops short.
const char kCube[] = R"(xof 0302txt 0032
Mesh Cube {
 8;
 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;, 0;0;1;, 1;0;1;, 1;1;1;, 0;1;1;;
 6;
 4;0,3,2,1;, 4;4,5,6,7;, 4;0,1,5,4;, 4;3,7,6,2;, 4;0,4,7,3;, 4;1,2,6,5;;
 MeshNormals {
  6; 0;0;-1;, 0;0;1;, 0;-1;0;, 0;1;0;, -1;0;0;, 1;0;0;;
  6; 4;0,0,0,0;, 4;1,1,1,1;, 4;2,2,2,2;, 4;3,3,3,3;, 4;4,4,4,4;, 4;5,5,5,5;;
 }
 MeshTextureCoords { 8; 0;0;, 1;0;, 1;1;, 0;1;, 0;0;, 1;0;, 1;1;, 0;1;; }
 MeshMaterialList {
  2; 4; 1, 0, 1, 0;;
  Material { 1;0;0;1;; 5; 1;1;1;; 0;0;0;; TextureFilename { "crate.tga"; } }
  Material { 0;1;0;1;; 0; 0;0;0;; 0;0;0;; }
 }
}
)";

bool LoadText(const std::string& text, LoadedXMesh& out, bool skinned = false, Device* device = nullptr,
              std::string* error = nullptr) {
  plat::xfile::Document doc;
  if (!plat::xfile::Read(text.data(), text.size(), doc, error)) return false;
  const auto* mesh = FirstTopLevelMesh(doc);
  if (!mesh) return false;
  return LoadMeshFromXof(*mesh, D3DXMESH_SYSTEMMEM, device, skinned, &out, error);
}

std::vector<std::uint32_t> Indices(const Mesh* m) {
  std::vector<std::uint32_t> out;
  for (std::uint32_t f = 0; f < m->GetNumFaces(); ++f)
    for (int k = 0; k < 3; ++k) out.push_back(m->Index(f, k));
  return out;
}

// Triangles as position triples with their attribute, for order-free comparison.
std::multiset<std::tuple<std::uint32_t, float, float, float, float, float, float, float, float, float>> Geometry(
    const Mesh* m) {
  std::multiset<std::tuple<std::uint32_t, float, float, float, float, float, float, float, float, float>> out;
  for (std::uint32_t f = 0; f < m->GetNumFaces(); ++f) {
    D3DVECTOR p[3];
    for (int k = 0; k < 3; ++k) p[k] = m->Position(m->Index(f, k));
    out.emplace(m->AttributeData()[f], p[0].x, p[0].y, p[0].z, p[1].x, p[1].y, p[1].z, p[2].x, p[2].y, p[2].z);
  }
  return out;
}

}  // namespace

TEST(MeshFromX, CubeIsFannedSplitByNormalAndGivenItsMaterials) {
  LoadedXMesh x;
  std::string error;
  ASSERT_TRUE(LoadText(kCube, x, false, nullptr, &error)) << error;
  Ptr<Mesh> hold(x.mesh);
  x.mesh = nullptr;
  const Mesh* m = hold.get();
  EXPECT_EQ(m->GetNumFaces(), 12u);
  EXPECT_EQ(m->GetNumVertices(), 24u);
  EXPECT_EQ(m->GetFVF(), D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
  ASSERT_EQ(x.fileVertex.size(), 24u);
  // Each vertex keeps its file position and the normal of its side.
  const VertexParts& parts = m->Parts();
  for (std::uint32_t f = 0; f < 12; ++f) {
    for (int k = 0; k < 3; ++k) {
      const std::uint32_t v = m->Index(f, k);
      const D3DVECTOR p = m->Position(v);
      const std::uint32_t fv = x.fileVertex[v];
      EXPECT_EQ(p.x, float(fv == 1 || fv == 2 || fv == 5 || fv == 6));
      float n[3];
      std::memcpy(n, m->VertexData() + v * parts.size + parts.normal, 12);
      EXPECT_FLOAT_EQ(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0f);
    }
  }
  // A quad becomes (0, 1, 2) and (0, 2, 3) of its corners.
  EXPECT_EQ(x.fileVertex[m->Index(0, 0)], 0u);
  EXPECT_EQ(x.fileVertex[m->Index(0, 1)], 3u);
  EXPECT_EQ(x.fileVertex[m->Index(0, 2)], 2u);
  EXPECT_EQ(x.fileVertex[m->Index(1, 2)], 1u);
  // Sides 4 and 5 are past the four list entries and take the last one.
  const std::uint32_t expected[6] = {1, 0, 1, 0, 0, 0};
  for (std::uint32_t f = 0; f < 12; ++f) EXPECT_EQ(m->AttributeData()[f], expected[f / 2]) << f;
  ASSERT_EQ(x.materials.size(), 2u);
  EXPECT_EQ(x.materials[0].textureFilename, "crate.tga");
  EXPECT_EQ(x.materials[0].material.Power, 5.0f);
  EXPECT_EQ(x.materials[0].material.Specular.r, 1.0f);
  EXPECT_EQ(x.materials[1].textureFilename, "");
  EXPECT_EQ(x.materials[1].material.Diffuse.g, 1.0f);
  // Every edge of a closed cube has a neighbour.
  ASSERT_EQ(x.adjacency.size(), 36u);
  for (std::uint32_t a : x.adjacency) EXPECT_LT(a, 12u);
}

TEST(MeshFromX, TextAndBinaryFilesGiveTheSameMesh) {
  plat::xfile::Document doc;
  ASSERT_TRUE(plat::xfile::Read(kCube, sizeof kCube - 1, doc));
  LoadedXMesh a, b;
  ASSERT_TRUE(LoadText(kCube, a));
  for (bool doubles : {false, true}) {
    const auto bytes = plat::xfile::Write(doc, plat::xfile::WriteOptions{true, doubles, false});
    ASSERT_TRUE(LoadText(std::string(bytes.begin(), bytes.end()), b));
    ASSERT_EQ(a.mesh->GetNumVertices(), b.mesh->GetNumVertices());
    EXPECT_EQ(0, std::memcmp(a.mesh->VertexData(), b.mesh->VertexData(),
                             a.mesh->GetNumVertices() * a.mesh->GetNumBytesPerVertex()));
    EXPECT_EQ(Indices(a.mesh), Indices(b.mesh));
    EXPECT_EQ(a.adjacency, b.adjacency);
    b.Release();
  }
  a.Release();
}

TEST(MeshFromX, WithoutNormalsTheyAreMadeAndWithoutAListEveryFaceIsSubsetZero) {
  LoadedXMesh x;
  ASSERT_TRUE(LoadText("xof 0302txt 0032\nMesh { 3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,2;; }", x));
  EXPECT_TRUE(x.materials.empty());
  EXPECT_EQ(x.mesh->AttributeData()[0], 0u);
  float n[3];
  std::memcpy(n, x.mesh->VertexData() + x.mesh->Parts().normal, 12);
  EXPECT_FLOAT_EQ(n[2], -1.0f);  // clockwise seen from -z
  x.Release();
}

TEST(MeshFromX, ObjectsThatDoNotFitAreRefused) {
  const char* cases[] = {
      "Mesh { 3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,3;; }",              // index past the vertices
      "Mesh { 3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 2;0,1;; }",                // no triangle at all
      "Mesh { 3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 9;0,1,2,0,1,2,0,1,2;; }",  // fits, fine
  };
  for (int i = 0; i < 3; ++i) {
    LoadedXMesh x;
    std::string error;
    const bool ok = LoadText(std::string("xof 0302txt 0032\n") + cases[i], x, false, nullptr, &error);
    EXPECT_EQ(ok, i == 2) << cases[i];
    if (!ok) {
      EXPECT_FALSE(error.empty());
      EXPECT_EQ(x.mesh, nullptr);
    }
    x.Release();
  }
  // Normals with other corner counts are ignored, not trusted.
  LoadedXMesh x;
  ASSERT_TRUE(
      LoadText("xof 0302txt 0032\nMesh { 3; 0;0;0;, 0;1;0;, 1;0;0;; 1; 3;0,1,2;; "
               "MeshNormals { 1; 0;0;1;; 1; 4;0,0,0,0;; } }",
               x));
  float n[3];
  std::memcpy(n, x.mesh->VertexData() + x.mesh->Parts().normal, 12);
  EXPECT_FLOAT_EQ(n[2], -1.0f);
  x.Release();
}

TEST(MeshOptimize, AttributeSortCompactAndCacheOrderKeepTheGeometry) {
  LoadedXMesh x;
  ASSERT_TRUE(LoadText(kCube, x));
  Mesh* m = x.mesh;
  const auto before = Geometry(m);
  std::vector<std::uint32_t> adjOut(36), faceRemap(12);
  std::vector<std::uint32_t> vertexRemap;
  ASSERT_EQ(m->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE, x.adjacency.data(),
                               adjOut.data(), faceRemap.data(), &vertexRemap),
            D3D_OK);
  EXPECT_EQ(Geometry(m), before);
  // Faces sorted by subset; each range's vertices lie inside its own range.
  ASSERT_EQ(m->AttributeTable().size(), 2u);
  for (const AttributeRange& r : m->AttributeTable()) {
    for (std::uint32_t f = r.FaceStart; f < r.FaceStart + r.FaceCount; ++f) {
      EXPECT_EQ(m->AttributeData()[f], r.AttribId);
      for (int k = 0; k < 3; ++k) {
        EXPECT_GE(m->Index(f, k), r.VertexStart);
        EXPECT_LT(m->Index(f, k), r.VertexStart + r.VertexCount);
      }
    }
  }
  EXPECT_EQ(m->AttributeTable()[0].AttribId, 0u);
  EXPECT_EQ(m->AttributeTable()[0].FaceCount, 8u);
  // Neighbours still share an edge (by position) after the move.
  for (std::uint32_t f = 0; f < 12; ++f)
    for (int k = 0; k < 3; ++k) {
      const std::uint32_t n = adjOut[f * 3 + std::uint32_t(k)];
      ASSERT_LT(n, 12u);
      const D3DVECTOR a = m->Position(m->Index(f, k)), b = m->Position(m->Index(f, (k + 1) % 3));
      int shared = 0;
      for (int j = 0; j < 3; ++j) {
        const D3DVECTOR p = m->Position(m->Index(n, j));
        if ((p.x == a.x && p.y == a.y && p.z == a.z) || (p.x == b.x && p.y == b.y && p.z == b.z)) ++shared;
      }
      EXPECT_EQ(shared, 2);
    }
  for (std::uint32_t f = 0; f < 12; ++f) EXPECT_LT(faceRemap[f], 12u);
  EXPECT_EQ(vertexRemap.size(), m->GetNumVertices());
  x.Release();
}

// Neighbours are found by position, whatever vertices carry it: a face's
// neighbour across an edge is the first other face holding that edge the
// other way round; -0 and +0 are one position, an edge of one position and
// an edge nobody shares have none. Checked against the plain search on
// flat-shaded grids (each face with vertices of its own) in shuffled order.
TEST(MeshAdjacency, NeighboursByPositionAsThePlainSearchFindsThem) {
  std::mt19937 rng(3);
  for (int round = 0; round < 6; ++round) {
    const int n = 2 + round * 3;  // n x n quads, two triangles each
    std::vector<std::array<float, 3>> corners;
    for (int z = 0; z < n; ++z)
      for (int x = 0; x < n; ++x) {
        // Some corners at -0: the same place as +0.
        auto at = [&](int cx, int cz) {
          const float fx = cx == 0 && rng() % 2 ? -0.0f : float(cx);
          return std::array<float, 3>{fx, float((cx * 3 + cz) % 4), float(cz)};
        };
        for (const auto& t : {std::array{at(x, z), at(x, z + 1), at(x + 1, z + 1)},
                              std::array{at(x, z), at(x + 1, z + 1), at(x + 1, z)}})
          for (const auto& c : t) corners.push_back(c);
      }
    // A degenerate face (all at one place) and a loose one.
    for (int k = 0; k < 3; ++k) corners.push_back({0.5f, 9, 0.5f});
    for (const auto& c : {std::array<float, 3>{50, 0, 0}, {51, 0, 0}, {50, 0, 1}}) corners.push_back(c);
    const std::uint32_t faces = std::uint32_t(corners.size() / 3);
    std::vector<std::uint32_t> order(faces);
    for (std::uint32_t f = 0; f < faces; ++f) order[f] = f;
    std::shuffle(order.begin(), order.end(), rng);
    Mesh* raw = nullptr;
    ASSERT_EQ(Mesh::Create(faces, faces * 3, D3DXMESH_32BIT, D3DFVF_XYZ, nullptr, &raw), D3D_OK);
    Ptr<Mesh> m(raw);
    float* v = nullptr;
    m->LockVertexBuffer(0, reinterpret_cast<void**>(&v));
    std::uint32_t* ib = nullptr;
    m->LockIndexBuffer(0, reinterpret_cast<void**>(&ib));
    std::vector<std::array<float, 3>> at(std::size_t(faces) * 3);
    for (std::uint32_t f = 0; f < faces; ++f)
      for (int k = 0; k < 3; ++k) {
        at[f * 3 + k] = corners[order[f] * 3 + k];
        std::memcpy(v + (f * 3 + k) * 3, at[f * 3 + k].data(), 12);
        ib[f * 3 + k] = f * 3 + std::uint32_t(k);
      }
    auto same = [](const std::array<float, 3>& a, const std::array<float, 3>& b) {
      return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];  // -0 == +0
    };
    std::vector<std::uint32_t> adjacency(std::size_t(faces) * 3, 0);
    ASSERT_EQ(m->GenerateAdjacency(0.0f, adjacency.data()), D3D_OK);
    for (std::uint32_t f = 0; f < faces; ++f)
      for (int k = 0; k < 3; ++k) {
        const auto& a = at[f * 3 + k];
        const auto& b = at[f * 3 + (k + 1) % 3];
        std::uint32_t want = kNoFace;
        for (std::uint32_t g = 0; g < faces && want == kNoFace && !same(a, b); ++g)
          for (int j = 0; j < 3 && g != f; ++j)
            if (same(at[g * 3 + j], b) && same(at[g * 3 + (j + 1) % 3], a)) {
              want = g;
              break;
            }
        EXPECT_EQ(adjacency[f * 3 + k], want) << "round " << round << " face " << f << " edge " << k;
      }
  }
}

TEST(MeshOptimize, SharedVerticesAreSplitBetweenSubsetsUnlessAsked) {
  // Two triangles of different subsets sharing an edge.
  Mesh* raw = nullptr;
  ASSERT_EQ(Mesh::Create(2, 4, 0, D3DFVF_XYZ, nullptr, &raw), D3D_OK);
  Ptr<Mesh> m(raw);
  float* v = nullptr;
  m->LockVertexBuffer(0, reinterpret_cast<void**>(&v));
  const float pos[12] = {0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 1, 0};
  std::memcpy(v, pos, sizeof pos);
  std::uint16_t* ib = nullptr;
  m->LockIndexBuffer(0, reinterpret_cast<void**>(&ib));
  const std::uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
  std::memcpy(ib, idx, sizeof idx);
  std::uint32_t* attr = nullptr;
  m->LockAttributeBuffer(0, &attr);
  attr[0] = 1;
  attr[1] = 0;
  Ptr<Mesh> copy;
  {
    Mesh* c = nullptr;
    ASSERT_EQ(m->CloneMeshFVF(0, D3DFVF_XYZ, nullptr, &c), D3D_OK);
    copy.reset(c);
  }
  ASSERT_EQ(m->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT, nullptr, nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_EQ(m->GetNumVertices(), 6u);
  EXPECT_EQ(m->AttributeTable()[0].VertexStart, 0u);
  EXPECT_EQ(m->AttributeTable()[1].VertexStart, 3u);
  ASSERT_EQ(copy->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_DONOTSPLIT, nullptr, nullptr,
                                  nullptr, nullptr),
            D3D_OK);
  EXPECT_EQ(copy->GetNumVertices(), 4u);
  // Sorting alone leaves the vertices where they are.
  ASSERT_EQ(copy->OptimizeInplace(D3DXMESHOPT_ATTRSORT, nullptr, nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_EQ(copy->GetNumVertices(), 4u);
}

TEST(MeshClone, PartsCarryOverAndNewOnesStartNeutral) {
  LoadedXMesh x;
  ASSERT_TRUE(LoadText(kCube, x));
  Mesh* c = nullptr;
  ASSERT_EQ(x.mesh->CloneMeshFVF(D3DXMESH_32BIT, D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2, nullptr, &c), D3D_OK);
  Ptr<Mesh> clone(c);
  EXPECT_TRUE(clone->Has32BitIndices());
  EXPECT_EQ(clone->GetNumBytesPerVertex(), 32u);
  EXPECT_EQ(Indices(clone.get()), Indices(x.mesh));
  for (std::uint32_t v = 0; v < clone->GetNumVertices(); ++v) {
    const std::uint8_t* d = clone->VertexData() + v * 32;
    EXPECT_EQ(std::memcmp(d, x.mesh->VertexData() + v * 32, 12), 0);
    std::uint32_t colour;
    std::memcpy(&colour, d + 12, 4);
    EXPECT_EQ(colour, 0xFFFFFFFFu);
    float uv2[2];
    std::memcpy(uv2, d + 24, 8);
    EXPECT_EQ(uv2[0], 0.0f);
  }
  // A format without a plain position is refused.
  EXPECT_NE(x.mesh->CloneMeshFVF(0, D3DFVF_NORMAL, nullptr, &c), D3D_OK);
  x.Release();
}

TEST(MeshClone, SameLayoutCopiesEveryByteAndPointSizesStayNeutral) {
  LoadedXMesh x;
  ASSERT_TRUE(LoadText(kCube, x));
  const std::uint32_t fvf = x.mesh->GetFVF();
  const std::size_t bytes = std::size_t(x.mesh->GetNumVertices()) * x.mesh->GetNumBytesPerVertex();
  Mesh* c = nullptr;
  ASSERT_EQ(x.mesh->CloneMeshFVF(x.mesh->GetOptions(), fvf, nullptr, &c), D3D_OK);
  Ptr<Mesh> same(c);
  EXPECT_EQ(std::memcmp(same->VertexData(), x.mesh->VertexData(), bytes), 0);
  EXPECT_EQ(Indices(same.get()), Indices(x.mesh));
  // A point size is not a part a clone carries: a mesh that has one keeps
  // it zero in its clone of the same format too.
  ASSERT_EQ(x.mesh->CloneMeshFVF(0, D3DFVF_XYZ | D3DFVF_PSIZE, nullptr, &c), D3D_OK);
  Ptr<Mesh> sized(c);
  std::uint8_t* v = sized->MutableVertexData();
  for (std::uint32_t i = 0; i < sized->GetNumVertices(); ++i) std::memset(v + i * 16 + 12, 0x7F, 4);
  ASSERT_EQ(sized->CloneMeshFVF(0, D3DFVF_XYZ | D3DFVF_PSIZE, nullptr, &c), D3D_OK);
  Ptr<Mesh> again(c);
  for (std::uint32_t i = 0; i < again->GetNumVertices(); ++i) {
    const std::uint8_t* d = again->VertexData() + i * 16;
    EXPECT_EQ(std::memcmp(d, sized->VertexData() + i * 16, 12), 0);
    EXPECT_EQ(std::memcmp(d + 12, "\0\0\0\0", 4), 0);
  }
  x.Release();
}

TEST(MeshQueries, RayHitsTheNearestFaceFromEitherSideAndBoundsCoverEveryVertex) {
  LoadedXMesh x;
  ASSERT_TRUE(LoadText(kCube, x));
  const struct {
    D3DVECTOR pos, dir;
    bool hit;
    float distance;
  } rays[] = {
      {{0.25f, 0.5f, -2}, {0, 0, 1}, true, 2.0f},    // front side
      {{0.25f, 0.5f, 0.5f}, {0, 0, 1}, true, 0.5f},  // from inside, the far side
      {{0.5f, 3, 0.5f}, {0, -1, 0}, true, 2.0f},     // from above
      {{2, 2, 2}, {1, 0, 0}, false, 0},              // away
      {{0.5f, 0.5f, 2}, {0, 0, 1}, false, 0},        // behind the ray's start
  };
  for (const auto& r : rays) {
    bool hit = false;
    float u, v, d;
    std::uint32_t face;
    ASSERT_EQ(Intersect(x.mesh, r.pos, r.dir, &hit, &face, &u, &v, &d), D3D_OK);
    EXPECT_EQ(hit, r.hit);
    if (hit) {
      EXPECT_NEAR(d, r.distance, 1e-5f);
      EXPECT_GE(u, 0.0f);
      EXPECT_LE(u + v, 1.0f);
    }
  }
  D3DVECTOR lo, hi;
  ASSERT_EQ(
      ComputeBoundingBox(x.mesh->VertexData(), x.mesh->GetNumVertices(), x.mesh->GetNumBytesPerVertex(), &lo, &hi),
      D3D_OK);
  EXPECT_EQ(lo.x, 0.0f);
  EXPECT_EQ(hi.z, 1.0f);
  x.Release();
}

TEST(MeshDraw, SubsetsDrawTheirRangesAndUploadOnlyAfterChanges) {
  std::unique_ptr<RecordingDevice, Releaser<RecordingDevice>> dev(CreateRecordingDevice(32, 32));
  LoadedXMesh x;
  ASSERT_TRUE(LoadText(kCube, x, false, dev.get()));
  Mesh* m = x.mesh;
  dev->BeginScene();
  // Without a table, each run of the subset is one draw.
  dev->ClearLog();
  ASSERT_EQ(m->DrawSubset(1), D3D_OK);
  ASSERT_EQ(dev->draws.size(), 2u);
  EXPECT_EQ(dev->draws[0].call.startIndex, 0u);
  EXPECT_EQ(dev->draws[0].call.primitiveCount, 2u);
  EXPECT_EQ(dev->draws[1].call.startIndex, 12u);
  m->OptimizeInplace(D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_COMPACT, x.adjacency.data(), nullptr, nullptr, nullptr);
  dev->ClearLog();
  m->DrawSubset(0);
  m->DrawSubset(1);
  m->DrawSubset(7);  // no such subset: nothing
  ASSERT_EQ(dev->draws.size(), 2u);
  EXPECT_EQ(dev->draws[0].call.primitiveCount, 8u);
  EXPECT_EQ(dev->draws[1].call.startIndex, 24u);
  EXPECT_EQ(dev->draws[1].call.primitiveCount, 4u);
  EXPECT_EQ(dev->draws[1].call.minIndex, m->AttributeTable()[1].VertexStart);
  const std::uint32_t uploads = m->VertexUploads();
  m->DrawSubset(0);
  EXPECT_EQ(m->VertexUploads(), uploads);
  void* data = nullptr;
  m->LockVertexBuffer(D3DLOCK_READONLY, &data);
  m->UnlockVertexBuffer();
  m->DrawSubset(0);
  EXPECT_EQ(m->VertexUploads(), uploads);
  m->LockVertexBuffer(0, &data);
  m->UnlockVertexBuffer();
  m->DrawSubset(0);
  EXPECT_EQ(m->VertexUploads(), uploads + 1);
  // A mesh without a device draws nothing and says so.
  LoadedXMesh cpu;
  ASSERT_TRUE(LoadText(kCube, cpu));
  EXPECT_NE(cpu.mesh->DrawSubset(0), D3D_OK);
  cpu.Release();
  dev->EndScene();
  x.Release();
}

// References others hold on a device (besides the caller's).
std::uint32_t OtherRefs(Device* dev) {
  const std::uint32_t n = dev->AddRef();
  dev->Release();
  return n - 2;
}

// The device goes away with a level loaded: its meshes let go of it and of
// their buffers, and draw on the next device from their CPU copies. Meshes
// of another device and CPU-only meshes stay where they are.
TEST(MeshDraw, MeshesOfADeletedDeviceDrawOnTheNext) {
  Ptr<RecordingDevice> oldDev(CreateRecordingDevice(32, 32)), newDev(CreateRecordingDevice(32, 32));
  LoadedXMesh level, other, cpu;
  ASSERT_TRUE(LoadText(kCube, level, false, oldDev.get()));
  ASSERT_TRUE(LoadText(kCube, other, false, newDev.get()));
  ASSERT_TRUE(LoadText(kCube, cpu));
  ASSERT_EQ(level.mesh->DrawSubset(0), D3D_OK);
  const std::vector<std::uint32_t> indices = Indices(level.mesh);
  const std::uint32_t uploads = level.mesh->VertexUploads();

  Mesh::ReleaseDevice(oldDev.get());
  EXPECT_EQ(level.mesh->GetDevice(), nullptr);
  EXPECT_EQ(OtherRefs(oldDev.get()), 0u);  // nothing keeps the old device alive
  EXPECT_NE(level.mesh->DrawSubset(0), D3D_OK);
  EXPECT_EQ(other.mesh->GetDevice(), newDev.get());
  oldDev.reset();

  Mesh::AdoptWaiting(newDev.get());
  EXPECT_EQ(level.mesh->GetDevice(), newDev.get());
  EXPECT_EQ(cpu.mesh->GetDevice(), nullptr);
  EXPECT_EQ(OtherRefs(newDev.get()), 2u);
  newDev->BeginScene();
  newDev->ClearLog();
  ASSERT_EQ(level.mesh->DrawSubset(0), D3D_OK);
  EXPECT_EQ(newDev->draws.size(), 2u);
  newDev->EndScene();
  EXPECT_EQ(level.mesh->VertexUploads(), uploads + 1);
  EXPECT_EQ(Indices(level.mesh), indices);

  other.Release();
  level.Release();
  cpu.Release();
  EXPECT_EQ(OtherRefs(newDev.get()), 0u);
}

namespace {
// A bar along x from 0 to 2 made of two quads; the joint is at x = 1.
// Bone "a" holds x <= 1 fully, bone "b" holds x = 2 fully and shares x = 1.
const char kBar[] = R"(xof 0302txt 0032
Mesh Bar {
 6; 0;0;0;, 0;1;0;, 1;0;0;, 1;1;0;, 2;0;0;, 2;1;0;;
 2; 4;0,1,3,2;, 4;2,3,5,4;;
 MeshNormals { 1; 0;0;-1;; 2; 4;0,0,0,0;, 4;0,0,0,0;; }
 MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } }
 XSkinMeshHeader { 2; 4; 3; }
 SkinWeights { "a"; 4; 0,1,2,3; 1,1,0.5,0.5; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }
 SkinWeights { "b"; 4; 2,3,4,5; 0.5,0.5,1,1; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }
 SkinWeights { "c"; 1; 9; 1; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }
}
)";

D3DMATRIX Translation(float x, float y, float z) {
  D3DMATRIX m = IdentityMatrix();
  m.m[3][0] = x;
  m.m[3][1] = y;
  m.m[3][2] = z;
  return m;
}
}  // namespace

TEST(MeshSkin, WeightsBlendTheBoneMatricesAndBindPoseIsExact) {
  LoadedXMesh x;
  std::string error;
  ASSERT_TRUE(LoadText(kBar, x, true, nullptr, &error)) << error;
  ASSERT_NE(x.skinMesh, nullptr);
  const SkinInfo& skin = x.skinMesh->Skin();
  ASSERT_EQ(skin.NumBones(), 2u);  // "c" names no vertex of the mesh
  EXPECT_EQ(skin.GetBone(0).name, "a");
  EXPECT_EQ(skin.MaxVertexInfluences(), 2u);
  Mesh* out = nullptr;
  std::vector<std::uint32_t> adj(x.mesh->GetNumFaces() * 3);
  ASSERT_EQ(x.skinMesh->GenerateSkinnedMesh(D3DXMESH_MANAGED, 0, x.adjacency.data(), adj.data(), nullptr, &out),
            D3D_OK);
  Ptr<Mesh> drawn(out);
  ASSERT_EQ(drawn->GetNumVertices(), x.mesh->GetNumVertices());

  // Bind pose: identity matrices give the file positions back.
  const D3DMATRIX identity[2] = {IdentityMatrix(), IdentityMatrix()};
  ASSERT_EQ(x.skinMesh->UpdateSkinnedMesh(identity, 2, drawn.get()), D3D_OK);
  for (std::uint32_t v = 0; v < drawn->GetNumVertices(); ++v) {
    const D3DVECTOR p = drawn->Position(v), q = x.mesh->Position(v);
    EXPECT_EQ(p.x, q.x);
    EXPECT_EQ(p.y, q.y);
  }
  // Moving bone b up by 1 moves the tip by 1 and the joint by a half.
  const D3DMATRIX moved[2] = {IdentityMatrix(), Translation(0, 1, 0)};
  ASSERT_EQ(x.skinMesh->UpdateSkinnedMesh(moved, 2, drawn.get()), D3D_OK);
  for (std::uint32_t v = 0; v < drawn->GetNumVertices(); ++v) {
    const float fx = x.mesh->Position(v).x, fy = x.mesh->Position(v).y;
    EXPECT_NEAR(drawn->Position(v).y, fy + fx / 2, 1e-6f) << v;
  }
  // Too few matrices for the mapping: refused, nothing written.
  EXPECT_NE(x.skinMesh->UpdateSkinnedMesh(moved, 1, drawn.get()), D3D_OK);
  // Bone b left out: its vertices follow a alone, with their whole weight.
  x.skinMesh->Skin().MapBones({0, -1});
  const D3DMATRIX shifted[1] = {Translation(0, 0, 3)};
  ASSERT_EQ(x.skinMesh->UpdateSkinnedMesh(shifted, 1, drawn.get()), D3D_OK);
  for (std::uint32_t v = 0; v < drawn->GetNumVertices(); ++v) {
    const float fx = x.mesh->Position(v).x;
    EXPECT_NEAR(drawn->Position(v).z, fx <= 1 ? 3.0f : 0.0f, 1e-6f) << v;
  }
  x.Release();
}

// The vector update gives the portable loop's bits: random bones with one to
// six influences a vertex, vertices without any, normals that vanish, big and
// odd numbers in the matrices and a 32-byte vertex with parts after the normal.
// Odd rounds draw every vertex's influences from a few lists (the limbs of a
// model), which the update blends once each; in half of them the vertices
// come in runs of one limb (four of one list go as one block) and the first
// limbs hang on the collapsed or a broken bone alone.
TEST(MeshSkin, VectorUpdateMatchesTheScalarLoopBitForBit) {
  std::mt19937 rng(52);
  std::uniform_real_distribution<float> any(-3, 3), weight(0, 1);
  // Normals in the middle, last or absent; a position alone (shorter than
  // a 16-byte read).
  const std::uint32_t formats[] = {D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, D3DFVF_XYZ | D3DFVF_NORMAL,
                                   D3DFVF_XYZ | D3DFVF_TEX1, D3DFVF_XYZ};
  for (int round = 0; round < 80; ++round) {
    SCOPED_TRACE(round);
    const VertexParts parts = PartsOfFvf(formats[round % 4]);
    const std::uint32_t vertices = 1 + rng() % 400, bones = 1 + rng() % 40;
    SkinInfo skin(vertices);
    std::vector<SkinInfo::Bone> table(bones);
    using Influences = std::vector<std::pair<std::uint32_t, float>>;
    auto draw = [&] {
      Influences list;
      const std::uint32_t n = 1 + rng() % 6;
      for (std::uint32_t k = 0; k < n; ++k) list.push_back({std::uint32_t(rng() % bones), weight(rng)});
      return list;
    };
    std::vector<Influences> limbs(1 + rng() % 8);
    for (Influences& l : limbs) l = draw();
    const bool limbed = (round / 4) % 2, runs = limbed && (round / 8) % 2;
    if (runs)
      for (std::uint32_t k = 0; k < std::min<std::size_t>(3, limbs.size()) && k < bones; ++k)
        limbs[k] = {{k, 0.5f + 0.25f * float(k)}};
    for (std::uint32_t v = 0; v < vertices; ++v) {
      if (v % 17 == 3) continue;  // no weights: copied
      for (const auto& [bone, w] : !limbed ? draw()
                                   : runs  ? limbs[v / 6 % limbs.size()]
                                           : limbs[rng() % limbs.size()]) {
        table[bone].vertices.push_back(v);
        table[bone].weights.push_back(w);
      }
    }
    for (SkinInfo::Bone& b : table) ASSERT_TRUE(skin.AddBone(b));
    // Some bones left out: the others carry their weight (scaled).
    std::vector<int> map(bones);
    for (std::uint32_t b = 0; b < bones; ++b) map[b] = rng() % 9 == 0 ? -1 : int(b);
    skin.MapBones(map);
    std::vector<D3DMATRIX> m(bones);
    for (D3DMATRIX& x : m)
      for (auto& row : x.m)
        for (float& c : row) c = rng() % 23 == 0 ? any(rng) * 1e6f : any(rng);
    m[0] = D3DMATRIX{};  // a collapsed bone: normals of zero length
    // A broken bone: normals of no number and of no finite length.
    if (bones > 2) {
      m[1].m[0][1] = std::numeric_limits<float>::quiet_NaN();
      m[2].m[1][2] = std::numeric_limits<float>::infinity();
    }
    std::vector<std::uint8_t> src(std::size_t(vertices) * parts.size), a(src.size(), 0xAB), b(src.size(), 0xAB);
    for (std::size_t i = 0; i + 4 <= src.size(); i += 4) {
      const float f = any(rng);
      std::memcpy(&src[i], &f, 4);
    }
    ASSERT_TRUE(skin.Update(m.data(), m.size(), src.data(), a.data(), parts));
    ASSERT_TRUE(skin.UpdateScalar(m.data(), m.size(), src.data(), b.data(), parts));
    ASSERT_EQ(0, std::memcmp(a.data(), b.data(), a.size()));
    // In place (one buffer read and written) as well.
    std::vector<std::uint8_t> c = src, d = src;
    ASSERT_TRUE(skin.Update(m.data(), m.size(), c.data(), c.data(), parts));
    ASSERT_TRUE(skin.UpdateScalar(m.data(), m.size(), d.data(), d.data(), parts));
    ASSERT_EQ(0, std::memcmp(c.data(), d.data(), c.size()));
    // Every byte beside the position and the normal stays as it was.
    for (std::size_t i = 0; i < a.size(); ++i) {
      const int at = int(i % parts.size);
      if (at >= 12 && (parts.normal < 0 || at < parts.normal || at >= parts.normal + 12)) {
        ASSERT_EQ(a[i], 0xAB) << i;
      }
    }
  }
}
