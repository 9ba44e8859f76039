// The OpenGL 3.3 core back end of the device. Internal to platform/d3d.
//
// Everything is drawn into framebuffer objects whose row 0 is the top of the
// picture (the back buffer too; Present copies it to the window upside down),
// so textures, render targets and read-backs share Direct3D's row order. The
// fixed-function pipeline is a GLSL program generated from a key of the
// states that shape it and kept in a cache.
#pragma once
#include <epoxy/gl.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/d3d/DeviceCore.h"

namespace plat::d3d {

// What decides the generated program. Zero-filled before use so that it can
// be hashed and compared as bytes.
struct StageKey {
  std::uint8_t colorOp, colorArg0, colorArg1, colorArg2;
  std::uint8_t alphaOp, alphaArg0, alphaArg1, alphaArg2;
  std::uint8_t resultTemp;
  std::uint8_t texKind;      // 0 none, 1 colour, 2 depth (24 bits), 3 depth (16 bits), 4 planar 4:2:0
  std::uint8_t coordSource;  // 0..7 a coordinate set, 8 camera-space normal, 9 position, 10 reflection
  std::uint8_t coordDims;    // floats of the set (1..4)
  std::uint8_t ttfCount;     // texture transform: 0 none, else the output count 1..4
  std::uint8_t projected;
  std::uint8_t pad[2];
};

struct ProgramKey {
  std::uint32_t vertexProgram;  // a program handle, or 0 for the fixed pipeline
  std::uint32_t pixelProgram;
  std::uint8_t rhw, hasNormal, hasDiffuse, hasSpecular, hasPsize, texSets, lighting, flat;
  std::uint8_t lightTypes[kMaxLights];
  std::uint8_t diffuseSrc, ambientSrc, specularSrc, emissiveSrc;  // 0 material, 1 diffuse, 2 specular
  std::uint8_t specularEnable, localViewer, normalize, fogMode;
  std::uint8_t rangeFog, fog, pointScale, pointSprite;
  std::uint8_t clipMask, alphaFunc, numStages, pad;
  StageKey stages[kMaxTextureStages];
};

struct ProgramKeyHash {
  std::size_t operator()(const ProgramKey& k) const;
};
struct ProgramKeyEq {
  bool operator()(const ProgramKey& a, const ProgramKey& b) const;
};

// Groups of uniforms, uploaded to a program when their serial changed.
enum UniformGroup {
  kUTransform,
  kUTexMat,
  kULights,
  kUMaterial,
  kUStates,
  kUViewport,
  kUClip,
  kUVsConst,
  kUPsConst,
  kUGroupCount
};

struct GlProgram {
  GLuint program = 0;
  std::uint64_t uploaded[kUGroupCount] = {};
  // Uniform locations (-1 where the program has none).
  GLint worldView = -1, proj = -1, normalMat = -1, world = -1, texMat = -1;
  GLint lightPos = -1, lightDir = -1, lightDiffuse = -1, lightSpecular = -1, lightAmbient = -1, lightAtt = -1,
        lightSpot = -1;
  GLint matDiffuse = -1, matAmbient = -1, matSpecular = -1, matEmissive = -1, matPower = -1, globalAmbient = -1;
  GLint fog = -1, viewport = -1, depthRange = -1, point = -1, pointScale = -1, clipPlanes = -1;
  GLint tfactor = -1, fogColour = -1, alphaRef = -1, vsConst = -1, psConst = -1;
  ~GlProgram();
};

// GLSL of the generated programs (GlPrograms.cpp). `vs`/`ps` are the game's
// programs when the key names them.
std::string BuildVertexShader(const ProgramKey& key, const VertexShaderProgram* vs);
std::string BuildFragmentShader(const ProgramKey& key, const PixelShaderProgram* ps);
// Compiles and links; logs and returns 0 on failure.
GLuint CompileProgram(const std::string& vertex, const std::string& fragment);
// Compiles one stage alone to find errors in the game's source early.
bool CheckShaderCompiles(GLenum stage, const std::string& source, std::string* log);

// A colour as red, green, blue, alpha in 0..1.
void Colour4(D3DCOLOR c, float out[4]);

struct GlTexture final : GpuObject {
  GLuint name = 0;
  GLenum internalFormat = 0, format = 0, type = 0;
  bool converted = false;  // uploaded as B, G, R, A bytes after conversion
  ~GlTexture() override;
};
struct GlRenderbuffer final : GpuObject {
  GLuint name = 0;
  ~GlRenderbuffer() override;
};
struct GlBuffer final : GpuObject {
  GLuint name = 0;
  std::uint32_t size = 0;
  ~GlBuffer() override;
};

class GlDevice final : public DeviceCore {
 public:
  GlDevice() = default;
  ~GlDevice() override;
  HRESULT Init(const D3DPRESENT_PARAMETERS& params, const D3DCAPS8& caps, const D3DDISPLAYMODE& mode);

  HRESULT BackendCreateTexture(CoreTexture& t) override;
  HRESULT BackendCreateSurface(CoreSurface& s) override;
  void BackendResourceGone(CoreResource& r) override;
  void BackendClear(std::uint32_t count, const D3DRECT* rects, std::uint32_t flags, D3DCOLOR colour, float z,
                    std::uint32_t stencil) override;
  void BackendDraw(const DrawCall& call) override;
  HRESULT BackendPresent() override;
  HRESULT BackendResize() override;
  void BackendGamma() override;
  bool BackendReadSurface(CoreSurface& s, const RECT& r, std::uint8_t* out, std::uint32_t pitch) override;
  bool BackendWriteSurface(CoreSurface& s, const RECT& r, const std::uint8_t* bgra, std::uint32_t pitch) override;
  HRESULT BackendCreateVertexShader(VertexShaderProgram& p) override;
  HRESULT BackendCreatePixelShader(PixelShaderProgram& p) override;
  // What the driver reports through GL_NVX_gpu_memory_info or GL_ATI_meminfo;
  // the device's own estimate when it has neither.
  std::uint32_t GetAvailableTextureMem() override;
  bool TextureMemoryIsMeasured() override { return memoryMeasured_; }

 private:
  struct FixedState {  // what was last handed to OpenGL
    bool valid = false;
    bool blend = false;
    GLenum blendSrc = 0, blendDst = 0, blendEq = 0;
    bool depthTest = false;
    GLenum depthFunc = 0;
    bool depthMask = true;
    int cull = -1;  // 0 none, GL_FRONT, GL_BACK
    GLenum polygonMode = 0;
    float offsetFactor = 0, offsetUnits = 0;
    bool stencil = false;
    GLenum stencilFunc = 0, sFail = 0, sZFail = 0, sPass = 0;
    GLint stencilRef = 0;
    GLuint stencilMask = 0, stencilWriteMask = 0;
    std::uint32_t colourMask = 15;
    std::uint32_t clipMask = 0;
    GLint vp[4] = {};
    float depthRange[2] = {-1, -1};
  };
  struct SamplerKey {
    GLint minFilter = 0, magFilter = 0, wrapS = 0, wrapT = 0;
    float anisotropy = 0, lodBias = 0, minLod = 0;
    std::uint32_t border = 0;
    bool compare = false;
    bool operator==(const SamplerKey& o) const;
  };

  GLuint FramebufferFor(CoreSurface* colour, CoreSurface* depth);
  void BindTarget();
  void ApplyFixedState(PrimitiveType type);
  void ApplyTextures();
  void UploadTexture(CoreTexture& t);
  void UploadRect(CoreTexture& t, std::uint32_t level, const RECT& r);
  GLuint BufferFor(CoreBuffer& b, GLenum target);
  bool ChooseProgram(PrimitiveType type);
  void BuildKey(ProgramKey* key, PrimitiveType type);
  void RefreshUniformData(std::uint64_t dirty);
  void UploadUniforms(GlProgram& p);
  void SetupAttributes(const DrawCall& call, GLuint userBuffer, std::uintptr_t userOffset);
  std::uintptr_t StreamWrite(GLuint* buffer, GLenum target, std::uint32_t* cursor, std::uint32_t* capacity,
                             const void* data, std::uint32_t bytes);
  void PresentQuad(const RECT& dst, int drawableH);
  void PaceFrame();

  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  GLuint vao_ = 0;
  GLuint samplers_[kMaxTextureStages] = {};
  SamplerKey samplerKeys_[kMaxTextureStages];
  GLuint boundTex_[kMaxTextureStages] = {};
  std::uint32_t enabledAttribs_ = 0;
  GLuint streamVbo_ = 0, streamIbo_ = 0;
  std::uint32_t streamVboCursor_ = 0, streamVboSize_ = 0, streamIboCursor_ = 0, streamIboSize_ = 0;
  std::map<std::pair<const CoreSurface*, const CoreSurface*>, GLuint> fbos_;
  GLuint boundFbo_ = ~0u;
  std::unordered_map<ProgramKey, std::unique_ptr<GlProgram>, ProgramKeyHash, ProgramKeyEq> programs_;
  GlProgram* current_ = nullptr;
  ProgramKey currentKey_{};
  bool currentPoints_ = false;
  bool keyDirty_ = true;
  FixedState fixed_;
  bool hasAnisotropy_ = false;
  bool hasNvxMemoryInfo_ = false;
  bool memoryMeasured_ = false;
  bool hasAtiMemoryInfo_ = false;
  // Uniform data, refreshed from the state when its group is dirty.
  std::uint64_t serial_[kUGroupCount] = {};
  float worldView_[16], proj_[16], world_[16], normalMat_[9], texMat_[kMaxTextureStages][16];
  float lightPos_[kMaxLights][4], lightDir_[kMaxLights][4], lightDiffuse_[kMaxLights][4], lightSpecular_[kMaxLights][4],
      lightAmbient_[kMaxLights][4], lightAtt_[kMaxLights][4], lightSpot_[kMaxLights][4];
  float fog_[4], viewportU_[4], depthRange_[2], point_[4], pointScale_[4], clip_[kMaxClipPlanes][4];
  float tfactor_[4], fogColour_[4], ambient_[4], alphaRef_ = 0;
  // Present.
  GLuint presentProgram_ = 0, gammaTex_ = 0;
  bool hardwareGamma_ = false;
  bool wantVsync_ = true, vsync_ = false;
  std::chrono::steady_clock::time_point nextFrame_{};
  bool gammaDirty_ = true;
};

HRESULT CreateGlDevice(const D3DPRESENT_PARAMETERS& params, const D3DCAPS8& caps, const D3DDISPLAYMODE& mode,
                       Device** out);

}  // namespace plat::d3d
