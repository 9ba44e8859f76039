// The drawable static mesh of the 3D scene: one mesh with its subsets,
// per-subset materials and textures (up to three texture sets by size),
// lightmap binding, box and the flags level loading and culling read. Level
// objects, placed models (SceneModel derives from it), culling-group boxes
// and light beams are MeshObjects. Also: drawing (normal, shadow caster and
// receiver, one texture), the distance fade of transparent subsets, ray,
// distance and view-volume tests, and taking the object's collision
// triangles out of the level grid and back.
//
// Loading from .x data and from ".bin" level members lives in
// MeshFiles.cpp. Main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "collision/CollisionObject.h"
#include "core/MathTypes.h"
#include "platform/d3d/D3DTypes.h"
#include "render/MaterialShaders.h"

namespace plat::d3d {
class Mesh;
}
namespace plat::xfile {
class Document;
}
class PackArchive;
class TextReader;
class Texture;
class World;
struct CollideTri;
struct Frustum;
struct PortalPlane;
struct SMInfoObject;
struct TriCellRef;
struct ModelDistNode;

// The collision grid's record of a triangle taken out of a slot.
using GridTriangleLink = TriCellRef;

// Distance fade of one transparent subset (meshes with vertex colours only).
struct FadeDescriptor {
  std::int32_t baseAlpha = 255;  // 255: the subset does not fade
  std::int32_t currentAlpha = 0;
  std::int32_t firstVertex = 0;
  std::int32_t vertexCount = 0;
  std::uint8_t dirty = 0;
};

// A "Transparent" entry of a level object: a texture name with a mask
// texture, or with a fade alpha.
struct MaterialAlias {
  MaterialAlias(std::string_view textureName, std::string_view secondName, MaterialAlias* nextAlias);
  MaterialAlias(std::string_view textureName, int alphaValue, MaterialAlias* nextAlias);
  std::string texture;
  bool hasSecond = false;
  std::string second;
  int value = 255;
  MaterialAlias* next = nullptr;
  static void FreeList(MaterialAlias*& head);
};

// Vertex formats of meshes.
inline constexpr std::uint32_t kPlainFvf = 0x112;              // XYZ | NORMAL | TEX1, 32 bytes
inline constexpr std::uint32_t kLightmappedFvf = 0x202;        // XYZ | TEX2, 28 bytes
inline constexpr std::uint32_t kLightmappedColourFvf = 0x242;  // XYZ | DIFFUSE | TEX2, 32 bytes

class MeshObject : public CollisionObject {
 public:
  // Limits of ".bin" bodies beyond which they are refused.
  static constexpr int kMaxSecondStateDepth = 8;
  static constexpr int kMaxSubsets = 4096;

  MeshObject();
  // Clears the fields and loads the .x file (LoadX).
  MeshObject(int index, PackArchive* pack, std::string_view path, MaterialAlias* aliases,
             const SMInfoObject* lightmapInfo, bool vertexColours, bool fade);
  ~MeshObject() override;
  MeshObject(const MeshObject&) = delete;
  MeshObject& operator=(const MeshObject&) = delete;

  // ---- virtual operations ----
  // The ray in the mesh's own coordinates; false when the mesh has no geometry.
  // The face's texture coordinates and the alpha of its subset's texture in
  // the first texture set (the see-through test of a collision triangle).
  bool GetFaceTexture(int face, Point2 uv[3], AlphaPlane& alpha) const override;
  virtual bool Intersect(const Vec3& rayPos, const Vec3& rayDir, bool* hit, std::uint32_t* face, float* u, float* v,
                         float* distance);
  virtual void Render(bool unused);
  virtual void RenderShadowCaster();
  virtual void RenderShadowReceiver();
  virtual void RenderWithTexture(Texture* texture, int reserved, bool depthTestOff);
  // Distance from the point to the box (0 inside).
  float DistanceTo(const Vec3& point) const override;
  float DistanceTo(const Vec3* point) const { return DistanceTo(*point); }
  virtual int GetTextureSetIndex() const { return 0; }

  // ---- loading (MeshFiles.cpp) ----
  // Fills an empty object from a .x file: the pack member `path`, or the
  // plain file without a pack. The first top-level Mesh is the mesh. A file
  // that cannot be read or holds no such mesh leaves the object empty.
  void LoadX(int index, PackArchive* pack, std::string_view path, MaterialAlias* aliases,
             const SMInfoObject* lightmapInfo, bool vertexColours, bool fade);
  // Fills an empty object from a ".bin" member (or plain file). False, with
  // the object left empty and a log line, for a missing or damaged body.
  bool LoadBin(PackArchive* pack, std::string_view path, bool fade);
  // One body from memory (and its second-state bodies). Every count, index
  // and range is checked against the data and the mesh; on failure nothing
  // is kept. The textures of the subsets are fetched unless told not to.
  bool ParseBin(const std::uint8_t* data, std::size_t size, bool fade, bool loadTextures = true);
  // The body of this object (and its second states) in ".bin" form.
  std::vector<std::uint8_t> WriteBin() const;
  // One "SMInfo" object record (with the SpecularMaps option on).
  void ReadSmInfo(TextReader* reader);

  // ---- queries ----
  std::uint32_t GetSubsetMaterialId(int subset) const;
  bool HasFadeDescriptors() const { return !fade.empty(); }
  bool IsInFrustum(const Frustum* volume) const;
  bool HasGeometry() const { return mesh != nullptr; }
  int SubsetCount() const { return int(subsetCount); }

  // ---- drawing support ----
  // Updates the fade alphas for the camera distance; true when any changed.
  bool ComputeFade();
  // Draws one subset through a vertex program from a vertex stream. The range
  // is the attribute table's entry of that attribute id; nothing is drawn for
  // a subset without one.
  void DrawSubsetWithShader(int subset, std::uint32_t vertexShader, std::uint32_t stream);
  // The texture of a subset in the current set, loaded on first use.
  Texture* SubsetTexture(int subset, int set);
  MaterialMesh* AsMaterialMesh() { return &materialView_; }

  // ---- the collision grid ----
  // Takes this object's triangles out of the grid cells under its box (after
  // putting back any it still holds) and keeps them.
  void UnregisterTriangles(World* world);
  // Takes one triangle out of the cells under the box and keeps it.
  void UnregisterTriangle(World* world, CollideTri* triangle);
  GridTriangleLink*& TakenSingleTrianglesList() { return takenSingle_; }

  // ---- fields ----
  plat::d3d::Mesh* mesh = nullptr;  // owned (one reference)
  MaterialEffectRecord effect;
  std::string name;
  int objectIndex = 0;
  std::uint8_t inner = 0, secondFlag = 0, vertexColours = 0, alwaysVisible = 0, passable = 0, ground = 0,
               virtualFlag = 0;
  float lodDistanceSq = 1000000.0f;
  std::unique_ptr<Vec3> ladderPoints[2];
  int complex = -1, complexLevel = -1;
  std::uint8_t silhouette = 0;
  std::vector<std::uint32_t> adjacency;
  std::vector<plat::d3d::D3DMATERIAL8> materials;
  std::vector<plat::d3d::D3DMATERIAL8> alternateMaterials;
  int textureSetCount = 1;
  std::vector<Texture*> textures;         // [set * subsetCount + subset], not owned
  std::vector<std::string> texturePaths;  // empty: none
  std::vector<std::string> maskPaths;
  std::uint32_t subsetCount = 0;
  std::vector<std::uint32_t> subsetWords;
  std::vector<FadeDescriptor> fade;
  int zBias = 0;
  int lightmapPage = -1;
  plat::d3d::Texture* lightmapTexture = nullptr;
  int smInfoMap = -1;
  float smInfoValue = 0;
  // Specular-map (u, v) of each vertex, set by ReadSmInfo.
  std::vector<Point2> smInfoUv;
  std::unique_ptr<Matrix4> worldMatrix;
  Vec3 boxCentre, boxSize;  // the corners are m_BoxMin and m_BoxMax
  std::uint8_t alpha = 0, alwaysLast = 0;
  std::unique_ptr<MeshObject> secondState;
  int twoStateIndex = -1, brokenSubset = -1;
  bool hasThrowName = false;
  std::string throwName;

  // Box centre and size from m_BoxMin and m_BoxMax.
  void UpdateBoxDerived();
  // Frees everything the object owns (the destructor's order); the object is empty after.
  void Clear();

 protected:
  // Sets the material and texture of a subset; true when it has a texture.
  bool SetSubsetMaterial(int subset, int set);

 private:
  friend class MeshMaterialView;
  class MaterialView : public MaterialMesh {
   public:
    explicit MaterialView(MeshObject* m) : m_(m) {}
    bool HasFadeDescriptors() const override;
    bool HasRemovedTriangles() const override;
    bool HasNormals() const override;
    void StripNormals() override;
    void ComputeFade() override;
    int SubsetCount() const override;
    std::uint32_t SubsetWord(int subset) const override;
    int BrokenSubset() const override;
    Vec3 CentrePoint() const override;
    bool CloneWithNormals(bool withDiffuse) override;
    void ComputeNormals() override;
    int VertexCount() const override;
    Vec3 VertexPosition(int vertex) const override;
    void SetVertexNormal(int vertex, const Vec3& normal) override;
    void PrepareForDraw() override;
    void DrawSubset(int subset) override;
    void DrawSubsetWithShader(int subset, std::uint32_t shader) override;

   private:
    MeshObject* m_;
  };
  bool ParseBody(const std::uint8_t*& p, const std::uint8_t* end, bool fade, int depth);
  void WriteBody(std::vector<std::uint8_t>& out) const;
  void SelectCells(World* world, int& x0, int& z0, int& x1, int& z1) const;

  MaterialView materialView_{this};
  GridTriangleLink* takenSingle_ = nullptr;
};

// A .x file (pack member, or plain file without a pack) read into `doc`;
// false, logged, when it is missing or damaged.
bool ReadXDocument(PackArchive* pack, std::string_view path, plat::xfile::Document& doc);

// One subset (attribute id) of a mesh through a vertex program from a stream;
// nothing when the mesh's attribute table has no faces for it.
void DrawMeshSubsetWithShader(plat::d3d::Mesh* mesh, int subset, std::uint32_t vertexShader, std::uint32_t stream);

// Puts every kept triangle back into its slot and frees the links.
void FreeGridNodeList(World* world, GridTriangleLink** list);

// The mesh drawing state blocks (device objects).
void CreateMeshStateBlock();
void DeleteMeshStateBlock();
void RecordMeshStateBlocks();
void ReleaseMeshStateBlocks();

// The scene's stack of per-object state changes while it draws meshes.
struct RenderStateStack {
  int kind = -1;               // the mesh flags (or the run) being drawn, -1 none
  std::uint32_t captured = 0;  // block captured at the start of the run, 0 none
  std::vector<std::uint32_t> pushed;
  // Captures the device's current values into the save block and keeps it.
  void Push(std::uint32_t saveBlock);
  // Applies the kept blocks, newest first, and forgets them.
  void PopAll();
};
// Switches the draw states between consecutive meshes of the scene's draw list.
void UpdateMeshRenderFlags(RenderStateStack* stack, MeshObject* mesh);
