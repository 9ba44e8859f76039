// Shader materials: the hook that mesh drawing offers every mesh before it
// draws it normally. Two looks are drawn: the highlight of glass (a sky
// reflection through a vertex program on the blended subsets of meshes with
// fade descriptors, with the option Highlights) and a lightning pass for
// scene models that carry an active lightning effect. The metal and wet
// materials and four pixel programs exist but no drawing path selects them.
// Main thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/MathTypes.h"

namespace plat::d3d {
class Texture;
}
class Texture;

// What the materials need of a mesh; the mesh objects of the models
// subsystem implement it.
class MaterialMesh {
 public:
  virtual ~MaterialMesh() = default;
  // Transparent subsets with per-vertex colour (glass).
  virtual bool HasFadeDescriptors() const = 0;
  // Single triangles were taken out (broken glass).
  virtual bool HasRemovedTriangles() const = 0;
  virtual bool HasNormals() const = 0;
  virtual void StripNormals() = 0;
  virtual void ComputeFade() = 0;
  virtual int SubsetCount() const = 0;
  virtual std::uint32_t SubsetWord(int subset) const = 0;
  virtual int BrokenSubset() const = 0;  // -1 when none
  virtual Vec3 CentrePoint() const = 0;
  // A system-memory clone with normals (and diffuse colours when asked).
  virtual bool CloneWithNormals(bool withDiffuse) = 0;
  virtual void ComputeNormals() = 0;
  virtual int VertexCount() const = 0;
  virtual Vec3 VertexPosition(int vertex) const = 0;
  virtual void SetVertexNormal(int vertex, const Vec3& normal) = 0;
  // The mesh's own preparation before a pass (stream, vertex format).
  virtual void PrepareForDraw() = 0;
  virtual void DrawSubset(int subset) = 0;
  virtual void DrawSubsetWithShader(int subset, std::uint32_t shader) = 0;
};

// The effect record a scene model fills in before it draws.
struct MaterialEffectRecord {
  int kind = 0;
  int value1 = 0, value2 = 0;
  std::uint8_t active = 0;
};
inline constexpr int kLightningEffect = 3;

void SetLightningFlash(const MaterialEffectRecord& record);
void ClearLightningFlash();

// True when the mesh was fully drawn here. `textures` are the mesh's own
// textures, one per subset (may be null).
bool MaterialRenderCallback(MaterialMesh* mesh, plat::d3d::Texture* lightmapTexture, Texture* const* textures);
// Subsets the glass highlight drew (the normal drawing skips them).
const std::vector<std::uint8_t>& HighlightDrawnSubsets();
int HighlightDrawnCount();

class VertexShaderHolder {
 public:
  VertexShaderHolder() = default;
  ~VertexShaderHolder();
  VertexShaderHolder(const VertexShaderHolder&) = delete;
  VertexShaderHolder& operator=(const VertexShaderHolder&) = delete;

  void SetSource(const std::string& glsl, const std::uint32_t* declaration);
  // Makes the program; false when the source does not compile.
  bool Compile();
  void Release();
  void SetConstants(std::uint32_t reg, const void* data, std::uint32_t count);
  std::uint32_t Handle() const { return handle_; }

 private:
  std::uint32_t handle_ = 0;
  std::vector<std::uint32_t> declaration_;  // with its end token
  std::string source_;
};

// Compiles, showing "Shader Compilation Error:" ("Error") after each failed
// try; after three failures it gives up and returns false.
bool CompileShaderOrWarn(VertexShaderHolder& holder);
inline constexpr int kShaderCompileTries = 3;

void ReleaseGlassShader();

struct MaterialShaders {
  static void CreateStateBlocks();
  static void Release();
  // The lightning projection's angle (radians, kept within one turn).
  static float LightningAngle();
  // The projection turns with real time (the simulation's step; drawing
  // never moves it).
  static void StepLightning(float real);
};

// The glass vertex program (GLSL for the device's register model).
const char* GlassShaderSource();
