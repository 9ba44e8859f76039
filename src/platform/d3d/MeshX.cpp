// Meshes from .x Mesh data objects: polygons fanned into triangles, vertices
// split where faces give one position different normals, materials from the
// material list, skin weights from SkinWeights.
#include <cmath>
#include <cstring>

#include "platform/d3d/DeviceCore.h"
#include "platform/d3d/Mesh.h"
#include "platform/xfile/XFile.h"

namespace plat::d3d {
namespace {

using plat::xfile::DataObject;
using plat::xfile::ValueCursor;

// One face as a run in a shared corner list: a triangle followed by a quad is stored as {0, 3} and
// {3, 4}.
struct Polygon {
  std::uint32_t first;  // into corners
  std::uint32_t count;
};

// Reads each face as a corner count followed by that many indices. Indices from all faces go into
// one flat list, and polys records where each run starts. Returns false for a count larger than
// the values left or an index not below indexLimit; both outputs may then be partly filled. Faces
// with fewer than three corners are accepted here and make no triangles later.
bool ReadPolygons(ValueCursor& c, std::uint32_t faces, std::uint32_t indexLimit, std::vector<Polygon>& polys,
                  std::vector<std::uint32_t>& corners) {
  polys.resize(faces);
  // Every corner is one of the values left.
  corners.reserve(corners.size() + c.Left());
  for (std::uint32_t f = 0; f < faces; ++f) {
    const std::uint32_t n = c.Dword();
    // Checking n against the values left, before the inner loop, keeps a corrupt count from
    // driving a huge loop.
    if (!c.Ok() || n > c.Left()) return false;
    polys[f] = {std::uint32_t(corners.size()), n};
    for (std::uint32_t k = 0; k < n; ++k) {
      const std::uint32_t i = c.Dword();
      if (!c.Ok() || i >= indexLimit) return false;
      corners.push_back(i);
    }
  }
  return true;
}

// Each component is read in its own statement because the cursor moves on with every call; the
// order r, g, b, a must stay. Without alpha only three values are consumed and the colour is
// opaque.
D3DCOLORVALUE Colour(ValueCursor& c, bool alpha) {
  D3DCOLORVALUE v;
  v.r = c.Float();
  v.g = c.Float();
  v.b = c.Float();
  v.a = alpha ? c.Float() : 1.0f;
  return v;
}

// Maps 0..1 to 0..255 with rounding: 0.5 gives 127.5 + 0.5 = 128. Values outside the range are
// clamped first, and NaN or either infinity becomes 0, so the conversion to an integer stays in
// range.
std::uint32_t Byte(float f) {
  const float clamped = std::isfinite(f) ? std::fmin(std::fmax(f, 0.0f), 1.0f) : 0.0f;
  return std::uint32_t(clamped * 255.0f + 0.5f);
}

}  // namespace

// The skin mesh holds its own reference on the mesh, so both pointers are released. Setting them
// to null makes a second call harmless.
void LoadedXMesh::Release() {
  if (mesh) mesh->Release();
  if (skinMesh) skinMesh->Release();
  mesh = nullptr;
  skinMesh = nullptr;
  adjacency.clear();
  materials.clear();
  fileVertex.clear();
}

const xfile::DataObject* FirstTopLevelMesh(const xfile::Document& doc) { return doc.FirstTopOfType("Mesh"); }

// Reads and checks the data first, then builds the vertex split, the mesh, its adjacency and last
// the skin. Every failing return comes before out->mesh is set, so a failed load leaves no mesh to
// release, although materials and fileVertex may already hold entries.
bool LoadMeshFromXof(const xfile::DataObject& object, std::uint32_t options, Device* device, bool skinned,
                     LoadedXMesh* out, std::string* error) {
  auto fail = [&](const char* why) {
    if (error) *error = why;
    return false;
  };
  if (!out) return fail("no output");
  // Whatever an earlier load left is dropped even if this one fails. The split below also relies
  // on fileVertex starting empty, since its size is the next vertex number.
  out->Release();
  if (!object.IsType("Mesh")) return fail("not a Mesh object");

  // Positions and polygons.
  ValueCursor c(object);
  const std::uint32_t fileVertices = c.Dword();
  // Dividing the values left by 3, rather than multiplying the count, avoids 32-bit overflow, and
  // the check bounds the allocation that follows.
  if (!c.Ok() || fileVertices == 0 || fileVertices > c.Left() / 3) return fail("vertex count does not fit");
  std::vector<float> positions(std::size_t(fileVertices) * 3);
  for (float& p : positions) p = c.Float();
  const std::uint32_t fileFaces = c.Dword();
  // Each face needs at least its own count value, so a face count above the values left cannot be
  // right.
  if (!c.Ok() || fileFaces == 0 || fileFaces > c.Left()) return fail("face count does not fit");
  std::vector<Polygon> polys;
  std::vector<std::uint32_t> corners;
  if (!ReadPolygons(c, fileFaces, fileVertices, polys, corners)) return fail("a face is cut short or names no vertex");
  if (!c.Ok()) return fail("mesh values cut short");

  // Normals, when they fit the faces.
  std::vector<float> normals;
  std::vector<std::uint32_t> normalCorners;
  if (const DataObject* n = object.FirstChildOfType("MeshNormals")) {
    ValueCursor nc(*n);
    const std::uint32_t count = nc.Dword();
    bool ok = nc.Ok() && count <= nc.Left() / 3;
    if (ok) {
      normals.resize(std::size_t(count) * 3);
      for (float& v : normals) v = nc.Float();
      const std::uint32_t faces = nc.Dword();
      std::vector<Polygon> np;
      ok = nc.Ok() && faces == fileFaces && faces <= nc.Left() && ReadPolygons(nc, faces, count, np, normalCorners);
      // With equal corner counts face by face, normalCorners runs parallel to corners, and one
      // index k serves both in the split below.
      for (std::uint32_t f = 0; ok && f < fileFaces; ++f) ok = np[f].count == polys[f].count;
    }
    if (!ok) {
      LogD3D(4, "Mesh %s: normals that do not fit its faces are ignored", object.name.c_str());
      normals.clear();
      normalCorners.clear();
    }
  }

  std::vector<float> uvs;
  if (const DataObject* t = object.FirstChildOfType("MeshTextureCoords")) {
    ValueCursor tc(*t);
    const std::uint32_t count = tc.Dword();
    if (tc.Ok() && count == fileVertices && count <= tc.Left() / 2) {
      uvs.resize(std::size_t(count) * 2);
      for (float& v : uvs) v = tc.Float();
    }
    if (!tc.Ok() || uvs.empty()) {
      LogD3D(4, "Mesh %s: texture coordinates that do not fit its vertices are ignored", object.name.c_str());
      uvs.clear();
    }
  }

  std::vector<std::uint32_t> colours;
  if (const DataObject* vc = object.FirstChildOfType("MeshVertexColors")) {
    ValueCursor cc(*vc);
    const std::uint32_t count = cc.Dword();
    // An entry takes five values: a vertex index and four colour components. Vertices that no
    // entry names stay white.
    if (cc.Ok() && count <= cc.Left() / 5) {
      colours.assign(fileVertices, 0xFFFFFFFFu);
      for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t index = cc.Dword();
        const D3DCOLORVALUE v = Colour(cc, true);
        // The entry has been read whole by now, so skipping a bad index keeps the cursor in step.
        // Packing is alpha, red, green, blue from the top byte: opaque red gives 0xFFFF0000. A
        // later entry for the same vertex wins.
        if (cc.Ok() && index < fileVertices)
          colours[index] = Byte(v.a) << 24 | Byte(v.r) << 16 | Byte(v.g) << 8 | Byte(v.b);
      }
    }
  }

  // Materials and the material of each face.
  std::vector<std::uint32_t> faceMaterial(fileFaces, 0);
  if (const DataObject* list = object.FirstChildOfType("MeshMaterialList")) {
    ValueCursor lc(*list);
    const std::uint32_t declared = lc.Dword();
    const std::uint32_t indexes = lc.Dword();
    if (!lc.Ok() || indexes > lc.Left()) return fail("material list cut short");
    std::uint32_t last = 0;
    for (std::uint32_t f = 0; f < indexes; ++f) {
      const std::uint32_t m = lc.Dword();
      // Entries beyond the last face are read but not used. With four faces and the list 2, 1 the
      // faces get 2, 1, 1, 1; an empty list gives 0 to all.
      if (f < fileFaces) faceMaterial[f] = last = m;
    }
    // Faces the list does not reach take its last entry.
    for (std::uint32_t f = indexes; f < fileFaces; ++f) faceMaterial[f] = last;
    for (const DataObject* m : list->ChildrenOfType("Material")) {
      ValueCursor mc(*m);
      XMaterial x;
      x.material.Diffuse = Colour(mc, true);
      x.material.Power = mc.Float();
      x.material.Specular = Colour(mc, false);
      x.material.Emissive = Colour(mc, false);
      if (const DataObject* tex = m->FirstChildOfType("TextureFilename")) {
        ValueCursor tc(*tex);
        x.textureFilename = tc.String();
      }
      out->materials.push_back(std::move(x));
    }
    if (out->materials.size() != declared)
      LogD3D(4, "Mesh %s: material list declares %u materials and holds %zu", object.name.c_str(), declared,
             out->materials.size());
    int bad = 0;
    for (std::uint32_t& m : faceMaterial)
      if (m >= out->materials.size()) {
        m = 0;
        ++bad;
      }
    if (bad > 0) LogD3D(4, "Mesh %s: %d faces name no material and use the first", object.name.c_str(), bad);
  }

  // One mesh vertex per (position, normal) pair that a corner uses.
  const bool withNormals = !normals.empty();
  // The mesh vertices of each file vertex are chained (a vertex has few normals).
  std::vector<std::uint32_t> head(fileVertices, kNoFace), next;
  std::vector<std::uint32_t> cornerVertex(corners.size());
  std::vector<std::uint32_t> vertexNormal;
  for (std::size_t k = 0; k < corners.size(); ++k) {
    // Without normals every corner uses 0, so each used file vertex yields exactly one mesh
    // vertex. With them, a file vertex met with normals 2, 7 and 2 yields two, the third corner
    // finding the first again.
    const std::uint32_t n = withNormals ? normalCorners[k] : 0;
    std::uint32_t v = head[corners[k]];
    while (v != kNoFace && vertexNormal[v] != n) v = next[v];
    if (v == kNoFace) {
      // New vertices are numbered in order of first use. fileVertex, vertexNormal and next grow
      // together, so v indexes all three. File vertices that no corner uses get no mesh vertex.
      v = std::uint32_t(out->fileVertex.size());
      out->fileVertex.push_back(corners[k]);
      vertexNormal.push_back(n);
      next.push_back(head[corners[k]]);
      head[corners[k]] = v;
    }
    cornerVertex[k] = v;
  }
  std::uint32_t triangles = 0;
  // A fan of n corners makes n - 2 triangles; the test keeps the unsigned subtraction from
  // wrapping for smaller faces. The total must match what the fan loop below writes, as it sizes
  // the index and attribute buffers.
  for (const Polygon& p : polys)
    if (p.count >= 3) triangles += p.count - 2;
  if (triangles == 0) return fail("no triangles");
  const std::uint32_t vertexCount = std::uint32_t(out->fileVertex.size());
  if (vertexCount > 65536u) options |= D3DXMESH_32BIT;

  // Normals are part of the format even when the data has none, because ComputeNormals needs
  // somewhere to write them.
  std::uint32_t fvf = D3DFVF_XYZ | D3DFVF_NORMAL;
  if (!colours.empty()) fvf |= D3DFVF_DIFFUSE;
  if (!uvs.empty()) fvf |= D3DFVF_TEX1;
  Mesh* mesh = nullptr;
  if (Failed(Mesh::Create(triangles, vertexCount, options, fvf, device, &mesh))) return fail("mesh too large");
  const VertexParts& parts = mesh->Parts();
  std::uint8_t* vb = nullptr;
  mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&vb));
  for (std::uint32_t v = 0; v < vertexCount; ++v) {
    std::uint8_t* d = vb + std::size_t(v) * parts.size;
    // Positions, colours and texture coordinates are looked up by file vertex, normals by the
    // index recorded in the split.
    const std::uint32_t fv = out->fileVertex[v];
    std::memcpy(d + parts.position, &positions[std::size_t(fv) * 3], 12);
    if (withNormals) std::memcpy(d + parts.normal, &normals[std::size_t(vertexNormal[v]) * 3], 12);
    if (parts.diffuse >= 0) std::memcpy(d + parts.diffuse, &colours[fv], 4);
    if (parts.texCount > 0) std::memcpy(d + parts.texCoord[0], &uvs[std::size_t(fv) * 2], 8);
  }
  mesh->UnlockVertexBuffer();
  void* ib = nullptr;
  std::uint32_t* attributes = nullptr;
  mesh->LockIndexBuffer(0, &ib);
  mesh->LockAttributeBuffer(0, &attributes);
  std::uint32_t t = 0;
  for (std::uint32_t f = 0; f < fileFaces; ++f) {
    const Polygon& p = polys[f];
    // Corner vertices 4, 5, 6, 7 become (4, 5, 6) and (4, 6, 7), keeping the winding. t runs on
    // across faces, and faces with fewer than three corners add nothing.
    for (std::uint32_t k = 1; k + 1 < p.count; ++k, ++t) {
      const std::uint32_t tri[3] = {cornerVertex[p.first], cornerVertex[p.first + k], cornerVertex[p.first + k + 1]};
      for (int j = 0; j < 3; ++j) {
        if (mesh->Has32BitIndices())
          static_cast<std::uint32_t*>(ib)[std::size_t(t) * 3 + std::size_t(j)] = tri[j];
        else
          static_cast<std::uint16_t*>(ib)[std::size_t(t) * 3 + std::size_t(j)] = std::uint16_t(tri[j]);
      }
      attributes[t] = faceMaterial[f];
    }
  }
  mesh->UnlockAttributeBuffer();
  mesh->UnlockIndexBuffer();
  // Runs only once positions and indices are both in place, since the normals are summed from the
  // faces.
  if (!withNormals) ComputeNormals(mesh);
  out->mesh = mesh;
  out->adjacency.assign(std::size_t(triangles) * 3, kNoFace);
  // Neighbours are matched by position, so faces still join across vertices that were split for
  // different normals.
  mesh->GenerateAdjacency(0.0f, out->adjacency.data());

  if (skinned) {
    // Mesh vertices of each file vertex, for weights given per file vertex.
    std::vector<std::uint32_t> firstOf(fileVertices + 1, 0);
    // A counting sort: counts are stored one place up, then summed into start offsets. For
    // fileVertex {2, 0, 2} and three file vertices, firstOf becomes {0, 1, 1, 3} and byFile {1, 0,
    // 2}: file vertex 2 owns slots 1 and 2, holding mesh vertices 0 and 2, and file vertex 1 owns
    // none.
    for (std::uint32_t fv : out->fileVertex) ++firstOf[fv + 1];
    for (std::uint32_t i = 0; i < fileVertices; ++i) firstOf[i + 1] += firstOf[i];
    std::vector<std::uint32_t> byFile(vertexCount);
    // A separate copy of the starts is advanced while filling, because firstOf is still needed for
    // the ranges below.
    std::vector<std::uint32_t> fill(firstOf.begin(), firstOf.end() - 1);
    for (std::uint32_t v = 0; v < vertexCount; ++v) byFile[fill[out->fileVertex[v]]++] = v;

    SkinInfo skin(vertexCount);
    for (const DataObject* w : object.ChildrenOfType("SkinWeights")) {
      ValueCursor wc(*w);
      SkinInfo::Bone bone;
      bone.name = wc.String();
      const std::uint32_t n = wc.Dword();
      if (!wc.Ok() || n > wc.Left() / 2) {
        LogD3D(4, "Mesh %s: skin weights of %s cut short are dropped", object.name.c_str(), bone.name.c_str());
        continue;
      }
      // The values come as three runs, all indices, then all weights, then the 16 matrix entries,
      // so the reading order matters.
      std::vector<std::uint32_t> indices(n);
      for (std::uint32_t& i : indices) i = wc.Dword();
      std::vector<float> weights(n);
      for (float& x : weights) x = wc.Float();
      for (int r = 0; r < 4; ++r)
        for (int col = 0; col < 4; ++col) bone.offset.m[r][col] = wc.Float();
      bool ok = wc.Ok();
      for (std::uint32_t i = 0; ok && i < n; ++i) {
        ok = indices[i] < fileVertices && std::isfinite(weights[i]);
        if (!ok) break;
        // Every mesh vertex split from this file vertex gets the same weight, so the copies move
        // together and no seam opens. A file vertex without mesh vertices has an empty range and
        // its weight is passed over.
        for (std::uint32_t j = firstOf[indices[i]]; j < firstOf[indices[i] + 1]; ++j) {
          bone.vertices.push_back(byFile[j]);
          bone.weights.push_back(weights[i]);
        }
      }
      // One bad index or weight drops the whole bone, while the load goes on with the others.
      if (!ok || !skin.AddBone(std::move(bone))) {
        LogD3D(4, "Mesh %s: skin weights naming no vertex are dropped", object.name.c_str());
        continue;
      }
    }
    out->skinMesh = SkinMesh::Create(mesh, std::move(skin));
  }
  return true;
}

}  // namespace plat::d3d
