// The mesh container the models draw and query: the utility library's mesh
// in the device's shape. Vertices of one flexible vertex format, 16- or
// 32-bit indices, one attribute (subset) id per face and an attribute table;
// clone to another format, optimise with adjacency, draw a subset, and CPU
// ray tests and bounds.
//
// The mesh keeps its own CPU copy of every buffer (queries never read the
// GPU). With a device, vertex and index buffers are made on the first draw
// and refreshed after each unlock that may have changed them; without one
// (tools, tests) the mesh is CPU-only and drawing does nothing.
//
// SkinInfo and SkinMesh add software skinning: bones with their vertex
// weights, and an update of a drawable copy from bone matrices.
// Main thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d/Device.h"

namespace plat::xfile {
class DataObject;
class Document;
}  // namespace plat::xfile

namespace plat::d3d {

// Mesh options.
constexpr std::uint32_t D3DXMESH_32BIT = 0x001;
constexpr std::uint32_t D3DXMESH_SYSTEMMEM = 0x110;
constexpr std::uint32_t D3DXMESH_MANAGED = 0x220;
// Optimisation flags.
constexpr std::uint32_t D3DXMESHOPT_COMPACT = 0x01000000;
constexpr std::uint32_t D3DXMESHOPT_ATTRSORT = 0x02000000;
constexpr std::uint32_t D3DXMESHOPT_VERTEXCACHE = 0x04000000;
constexpr std::uint32_t D3DXMESHOPT_STRIPREORDER = 0x08000000;
constexpr std::uint32_t D3DXMESHOPT_IGNOREVERTS = 0x10000000;
constexpr std::uint32_t D3DXMESHOPT_DONOTSPLIT = 0x20000000;
// No neighbour across an edge (adjacency) or no vertex.
constexpr std::uint32_t kNoFace = 0xFFFFFFFFu;

struct AttributeRange {
  std::uint32_t AttribId = 0;
  std::uint32_t FaceStart = 0;
  std::uint32_t FaceCount = 0;
  std::uint32_t VertexStart = 0;
  std::uint32_t VertexCount = 0;
};

// Where the parts of one vertex of a format lie (bytes from its start; -1 absent).
struct VertexParts {
  std::uint32_t size = 0;
  int position = -1, normal = -1, diffuse = -1, specular = -1;
  int texCoord[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  int texSize[8] = {};  // floats of each set
  int texCount = 0;
  bool valid = false;
};
VertexParts PartsOfFvf(std::uint32_t fvf);

class Mesh : public Unknown {
 public:
  // The utility library's D3DXCreateMeshFVF. `device` may be null (CPU only).
  // Fails for a format without a position, no faces or vertices, or more
  // than 65,535 vertices without the 32-bit option.
  static HRESULT Create(std::uint32_t faces, std::uint32_t vertices, std::uint32_t options, std::uint32_t fvf,
                        Device* device, Mesh** out);

  Device* GetDevice() const { return device_; }  // no reference added
  std::uint32_t GetNumFaces() const { return faces_; }
  std::uint32_t GetNumVertices() const { return vertices_; }
  std::uint32_t GetFVF() const { return fvf_; }
  std::uint32_t GetOptions() const { return options_; }
  std::uint32_t GetNumBytesPerVertex() const { return parts_.size; }
  const VertexParts& Parts() const { return parts_; }
  bool Has32BitIndices() const { return (options_ & D3DXMESH_32BIT) != 0; }

  // Locks hand out the CPU copy. Unlocking a buffer locked without
  // D3DLOCK_READONLY marks it for upload.
  HRESULT LockVertexBuffer(std::uint32_t flags, void** data);
  HRESULT UnlockVertexBuffer();
  HRESULT LockIndexBuffer(std::uint32_t flags, void** data);
  HRESULT UnlockIndexBuffer();
  HRESULT LockAttributeBuffer(std::uint32_t flags, std::uint32_t** data);
  HRESULT UnlockAttributeBuffer();

  HRESULT SetAttributeTable(const AttributeRange* table, std::uint32_t count);
  const std::vector<AttributeRange>& AttributeTable() const { return table_; }

  // A copy in another format and options: parts both formats hold are
  // copied, new ones are zero (diffuse colours white).
  HRESULT CloneMeshFVF(std::uint32_t options, std::uint32_t fvf, Device* device, Mesh** out) const;

  // Reorders faces (attribute sort; with the vertex-cache flag, walks of
  // neighbouring faces inside each subset) and, with the compact or
  // vertex-cache flags, vertices in order of first use (unused ones dropped
  // when compacting; with the attribute sort, a vertex that two subsets
  // share is split unless told not to). Adjacency in is optional (made from
  // positions when null); adjacency out, face remap (new face i = old face
  // remap[i]) and vertex remap (new vertex i = old vertex remap[i]) are
  // optional outputs.
  HRESULT OptimizeInplace(std::uint32_t flags, const std::uint32_t* adjacencyIn, std::uint32_t* adjacencyOut,
                          std::uint32_t* faceRemap, std::vector<std::uint32_t>* vertexRemap);
  // Three neighbour faces per face (kNoFace at an open edge): faces that
  // share an edge with opposite direction, vertices matched by position
  // (within epsilon).
  HRESULT GenerateAdjacency(float epsilon, std::uint32_t* adjacency) const;

  // Draws the faces of one attribute id with the mesh's format.
  HRESULT DrawSubset(std::uint32_t attribId);
  // The device buffers, up to date (one reference added); fails without a device.
  HRESULT GetVertexBuffer(VertexBuffer** out);
  HRESULT GetIndexBuffer(IndexBuffer** out);

  // ---- CPU access ----
  const std::uint8_t* VertexData() const { return vb_.data(); }
  std::uint8_t* MutableVertexData();  // marks the vertices for upload
  std::uint32_t Index(std::uint32_t face, int corner) const;
  const std::uint32_t* AttributeData() const { return attributes_.data(); }
  D3DVECTOR Position(std::uint32_t vertex) const;
  // How many times the vertex buffer was sent to the device (tests).
  std::uint32_t VertexUploads() const { return vbUploads_; }

  // ---- a device that goes away ----
  // Every mesh made on `device` lets go of its buffers and of the device and
  // waits for the next one; the CPU copies stay, so nothing else changes.
  static void ReleaseDevice(Device* device);
  // The meshes left waiting take `device` and make their buffers again from
  // the CPU copies when next drawn.
  static void AdoptWaiting(Device* device);

 protected:
  ~Mesh() override;

 private:
  Mesh() = default;
  bool SyncBuffers();
  void SetIndex(std::uint32_t face, int corner, std::uint32_t value);

  Device* device_ = nullptr;  // a reference is held
  std::uint32_t faces_ = 0, vertices_ = 0, options_ = 0, fvf_ = 0;
  VertexParts parts_;
  std::vector<std::uint8_t> vb_;
  std::vector<std::uint8_t> ib_;
  std::vector<std::uint32_t> attributes_;
  std::vector<AttributeRange> table_;
  VertexBuffer* gpuVb_ = nullptr;
  IndexBuffer* gpuIb_ = nullptr;
  bool vbDirty_ = true, ibDirty_ = true;
  bool waitsForDevice_ = false;
  // Meshes made on a device, linked so that they follow it to the next one.
  Mesh* prevOnDevice_ = nullptr;
  Mesh* nextOnDevice_ = nullptr;
  int locks_ = 0;
  std::uint32_t vbUploads_ = 0;
};

// The utility library's D3DXIntersect: the nearest face the ray (pos + t dir,
// t >= 0) meets from either side; u, v give the hit as v0 + u (v1 - v0) +
// v (v2 - v0). Outputs may be null.
HRESULT Intersect(const Mesh* mesh, const D3DVECTOR& pos, const D3DVECTOR& dir, bool* hit, std::uint32_t* face,
                  float* u, float* v, float* distance);
// The box of `count` positions found `stride` bytes apart.
HRESULT ComputeBoundingBox(const void* firstPosition, std::uint32_t count, std::uint32_t stride, D3DVECTOR* min,
                           D3DVECTOR* max);
// Vertex normals as the normalised, area-weighted sum of the normals of the
// faces that use each vertex (D3DXComputeNormals); the mesh needs normals.
HRESULT ComputeNormals(Mesh* mesh);

// ---- skinning ----

// Bones with their weights on a mesh's vertices (the utility library's skin
// information). Each bone is mapped to an entry of the matrix array passed to
// the update; a bone mapped to -1 is left out and the other weights of its
// vertices are scaled to sum to 1.
class SkinInfo {
 public:
  struct Bone {
    std::string name;
    D3DMATRIX offset = IdentityMatrix();  // kept, not applied by the update
    std::vector<std::uint32_t> vertices;
    std::vector<float> weights;
  };

  SkinInfo() = default;
  explicit SkinInfo(std::uint32_t vertexCount) : vertexCount_(vertexCount) {}

  std::uint32_t VertexCount() const { return vertexCount_; }
  std::uint32_t NumBones() const { return std::uint32_t(bones_.size()); }
  const Bone& GetBone(std::uint32_t i) const { return bones_[i]; }
  // False for a vertex index outside the mesh or a weight that is no number.
  bool AddBone(Bone bone);
  // Matrix index of each bone (size NumBones); by default bone i uses matrix i.
  void MapBones(const std::vector<int>& matrixOfBone);
  int MatrixOfBone(std::uint32_t bone) const { return bone < map_.size() ? map_[bone] : int(bone); }
  // The most weights any vertex has (after mapping).
  std::uint32_t MaxVertexInfluences() const;

  // dst = sum of w (src x M[matrix of bone]) for positions, and the same
  // with the 3 x 3 parts, normalised, for normals; other parts are left as
  // they are in dst. A vertex without weights is copied. False (nothing
  // written) when a mapped index is not below `matrixCount`. Both buffers
  // are of `parts` and hold VertexCount() vertices.
  // Four lanes at a time where SSE2 is there, else UpdateScalar; the two
  // give the same bits.
  bool Update(const D3DMATRIX* matrices, std::size_t matrixCount, const std::uint8_t* src, std::uint8_t* dst,
              const VertexParts& parts) const;
  bool UpdateScalar(const D3DMATRIX* matrices, std::size_t matrixCount, const std::uint8_t* src, std::uint8_t* dst,
                    const VertexParts& parts) const;

 private:
  void BuildTable() const;
  void BuildSets() const;

  std::uint32_t vertexCount_ = 0;
  std::vector<Bone> bones_;
  std::vector<int> map_;
  // Per vertex: influences [start[v], start[v + 1]) of (matrix, weight).
  mutable bool built_ = false;
  mutable std::vector<std::uint32_t> start_;
  mutable std::vector<std::uint32_t> matrix_;
  mutable std::vector<float> weight_;
  mutable std::uint32_t matrixEnd_ = 0;  // highest mapped index + 1
  // Vertices of a limb share their bones and weights: the distinct lists of
  // (matrix, weight), each blended once an update, and the list of each
  // vertex (kNoSet without weights). Empty when most lists are distinct.
  static constexpr std::uint32_t kNoSet = 0xFFFFFFFFu;
  mutable std::vector<std::uint32_t> setStart_;
  mutable std::vector<std::uint32_t> setOf_;
  // With sets: every vertex once, the first 4 x groups_ in fours of one set.
  mutable std::vector<std::uint32_t> order_;
  mutable std::uint32_t groups_ = 0;
};

// A bind-pose mesh with its skin (the utility library's skin mesh).
class SkinMesh : public Unknown {
 public:
  // Takes a reference on the mesh.
  static SkinMesh* Create(Mesh* bindPose, SkinInfo info);

  Mesh* GetOriginalMesh() const { return mesh_; }  // no reference added
  const SkinInfo& Skin() const { return skin_; }
  SkinInfo& Skin() { return skin_; }

  // A drawable copy: the same vertices in the same order, faces sorted by
  // attribute with the attribute table set. `minWeight` is accepted and has
  // no effect (every weight is used).
  HRESULT GenerateSkinnedMesh(std::uint32_t options, float minWeight, const std::uint32_t* adjacencyIn,
                              std::uint32_t* adjacencyOut, Device* device, Mesh** out) const;
  // Writes the skinned positions and normals into `dst` (same vertex count
  // and format as the bind-pose mesh).
  HRESULT UpdateSkinnedMesh(const D3DMATRIX* matrices, std::size_t matrixCount, Mesh* dst) const;

 protected:
  ~SkinMesh() override;

 private:
  SkinMesh() = default;
  Mesh* mesh_ = nullptr;
  SkinInfo skin_;
};

// ---- meshes from .x data ----

struct XMaterial {
  D3DMATERIAL8 material{};
  std::string textureFilename;  // empty: none
};

struct LoadedXMesh {
  Mesh* mesh = nullptr;          // owned by the caller (Release)
  SkinMesh* skinMesh = nullptr;  // skinned loads with SkinWeights: owned by the caller
  std::vector<std::uint32_t> adjacency;
  std::vector<XMaterial> materials;
  // The file's vertex each mesh vertex came from (vertices are split where
  // faces give one position different normals).
  std::vector<std::uint32_t> fileVertex;
  void Release();
};

// The utility library's loaders: a Mesh data object becomes a triangle mesh
// (polygons fanned from their first corner), with normals (made from the
// faces when the object has none), texture coordinates and colours when it
// has them, one attribute per face from its material list (0 without one),
// and the materials in list order. With `skinned`, SkinWeights children
// become the skin of a SkinMesh around the mesh. False with a reason for an
// object whose counts or indices do not fit.
bool LoadMeshFromXof(const xfile::DataObject& meshObject, std::uint32_t options, Device* device, bool skinned,
                     LoadedXMesh* out, std::string* error);
// The first top-level Mesh object of a document.
const xfile::DataObject* FirstTopLevelMesh(const xfile::Document& doc);

}  // namespace plat::d3d
