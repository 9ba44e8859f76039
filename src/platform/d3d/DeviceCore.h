// The state machine both back ends share: every state, state blocks,
// resources with their CPU copies, the checks on draws, device loss and
// reset. A back end adds the GPU side through the Backend* hooks.
// Internal to platform/d3d.
#pragma once
#include <bitset>
#include <cstdarg>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/d3d/Device.h"
#include "platform/d3d/Formats.h"

namespace plat::d3d {

// The capabilities both back ends report: one hardware device.
D3DCAPS8 HalCaps();

class DeviceCore;

void LogD3D(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// What a back end keeps of a resource on the GPU.
struct GpuObject {
  virtual ~GpuObject() = default;
};

class CoreResource {
 public:
  virtual ~CoreResource();
  DeviceCore* device = nullptr;  // null once the device is gone
  Pool pool = D3DPOOL_MANAGED;
  std::uint32_t usage = 0;
  bool implicit = false;  // back buffer and automatic depth: owned by the device
  std::unique_ptr<GpuObject> gpu;
  std::uint64_t id = 0;  // creation number, for logs
};

class CoreTexture;

class CoreSurface final : public Surface, public CoreResource {
 public:
  enum class Kind { TextureLevel, BackBuffer, AutoDepth, DepthStencil, RenderTarget, Image };
  Kind kind = Kind::Image;
  Format format = D3DFMT_UNKNOWN;
  std::uint32_t width = 0, height = 0;
  CoreTexture* texture = nullptr;  // TextureLevel: the container (shares its count)
  std::uint32_t level = 0;
  bool lockable = false;
  // Image surfaces, and the read-back copy while a GPU surface is locked.
  std::vector<std::uint8_t> data;
  std::uint32_t pitch = 0;
  bool locked = false;
  RECT lockRect{};
  std::uint32_t lockFlags_ = 0;

  std::uint32_t AddRef() override;
  std::uint32_t Release() override;
  HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
  HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, std::uint32_t flags) override;
  HRESULT UnlockRect() override;
  bool IsDepth() const { return IsDepthFormat(format); }

 protected:
  void OnFinalRelease() override;
};

class CoreTexture final : public Texture, public CoreResource {
 public:
  struct Level {
    std::uint32_t width = 0, height = 0;
    std::uint32_t pitch = 0;         // bytes a row (a row of blocks for DXT)
    std::vector<std::uint8_t> data;  // the CPU copy (lockable textures)
    RECT dirty{};                    // to upload; empty when right == 0
    bool locked = false;
    RECT lockRect{};
    std::unique_ptr<CoreSurface> surface;
  };
  Format format = D3DFMT_UNKNOWN;
  std::uint32_t width = 0, height = 0;
  std::vector<Level> levels;
  bool lockable = false;
  bool anyDirty = false;

  bool IsRenderTarget() const { return usage & D3DUSAGE_RENDERTARGET; }
  bool IsDepth() const { return IsDepthFormat(format); }
  void MarkDirty(std::uint32_t level, const RECT& r);

  std::uint32_t GetLevelCount() override { return static_cast<std::uint32_t>(levels.size()); }
  HRESULT GetLevelDesc(std::uint32_t level, D3DSURFACE_DESC* desc) override;
  HRESULT GetSurfaceLevel(std::uint32_t level, Surface** surface) override;
  HRESULT LockRect(std::uint32_t level, D3DLOCKED_RECT* locked, const RECT* rect, std::uint32_t flags) override;
  HRESULT UnlockRect(std::uint32_t level) override;
  HRESULT AddDirtyRect(const RECT* rect) override;

 protected:
  void OnFinalRelease() override;
};

class CoreBuffer : public CoreResource {
 public:
  std::vector<std::uint8_t> data;  // the CPU copy, always kept
  std::uint32_t lockOffset = 0, lockSize = 0, lockFlags = 0;
  bool locked = false;
  // Bytes to upload before the next draw: [dirtyBegin, dirtyEnd); discard
  // means the GPU copy may be replaced whole.
  std::uint32_t dirtyBegin = 0, dirtyEnd = 0;
  bool dirtyDiscard = false;
  std::uint64_t version = 0;  // raised at every unlock
  HRESULT LockBytes(const char* what, std::uint32_t offset, std::uint32_t size, void** out, std::uint32_t flags);
  HRESULT UnlockBytes(const char* what);
};

class CoreVertexBuffer final : public VertexBuffer, public CoreBuffer {
 public:
  std::uint32_t fvf = 0;
  HRESULT Lock(std::uint32_t offset, std::uint32_t size, void** out, std::uint32_t flags) override {
    return LockBytes("vertex buffer", offset, size, out, flags);
  }
  HRESULT Unlock() override { return UnlockBytes("vertex buffer"); }
  HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;

 protected:
  void OnFinalRelease() override;
};

class CoreIndexBuffer final : public IndexBuffer, public CoreBuffer {
 public:
  Format format = D3DFMT_INDEX16;
  std::uint32_t IndexSize() const { return format == D3DFMT_INDEX32 ? 4 : 2; }
  // Largest index in the buffer, refreshed after unlocks.
  std::uint32_t MaxIndex();
  HRESULT Lock(std::uint32_t offset, std::uint32_t size, void** out, std::uint32_t flags) override {
    return LockBytes("index buffer", offset, size, out, flags);
  }
  HRESULT Unlock() override { return UnlockBytes("index buffer"); }
  HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;

 protected:
  void OnFinalRelease() override;

 private:
  std::uint64_t maxVersion_ = ~0ull;
  std::uint32_t max_ = 0;
};

// One input of the vertex layout: where the bytes come from and which
// attribute (0 position, 1 normal, 2 diffuse, 3 specular, 4..7 texture sets
// 0..3, 8 point size for fixed function; the register number for programs).
struct VertexElement {
  std::uint8_t stream = 0;
  std::uint8_t location = 0;
  std::uint16_t offset = 0;
  VertexDataType type = D3DVSDT_FLOAT3;
};
std::uint32_t VertexDataSize(VertexDataType type);

struct VertexLayout {
  VertexElement elements[16];
  int count = 0;
  std::uint32_t streamBytes[kMaxStreams] = {};  // bytes of a vertex read from each stream
  std::uint32_t streamMask = 0;
  bool valid = false;
};
// The layout of a vertex declaration and the registers it fills; false for a
// malformed one.
bool LayoutFromDeclaration(const std::uint32_t* tokens, VertexLayout* layout, std::uint32_t* inputMask);
// The layout of a flexible vertex format; false for formats the device does
// not draw (blend weights, more than four texture sets).
bool LayoutFromFvf(std::uint32_t fvf, VertexLayout* layout);
// Texture coordinate set i of an FVF has this many floats (1..4).
int FvfTexCoordSize(std::uint32_t fvf, int set);

struct VertexShaderProgram {
  VertexLayout layout;
  std::uint32_t inputMask = 0;  // registers the declaration fills
  std::string glsl;
  std::unique_ptr<GpuObject> gpu;
};
struct PixelShaderProgram {
  std::string glsl;
  std::unique_ptr<GpuObject> gpu;
};

struct StreamSource {
  CoreVertexBuffer* buffer;
  std::uint32_t stride;
};

struct DeviceState {
  std::uint32_t rs[D3DRS_COUNT];
  std::uint32_t tss[kMaxTextureStages][D3DTSS_COUNT];
  CoreTexture* textures[kMaxTextureStages];
  D3DMATRIX transforms[D3DTS_COUNT];
  D3DLIGHT8 lights[kMaxLights];
  bool lightEnabled[kMaxLights];
  D3DMATERIAL8 material;
  D3DVIEWPORT8 viewport;
  float clipPlanes[kMaxClipPlanes][4];
  StreamSource streams[kMaxStreams];
  CoreIndexBuffer* indices;
  std::uint32_t baseVertexIndex;
  std::uint32_t vertexShader;
  std::uint32_t pixelShader;
  float vsConst[kMaxVertexShaderConstants][4];
  float psConst[kMaxPixelShaderConstants][4];
};

// Which states a block holds; the values are in `values`.
struct StateBlock {
  std::bitset<D3DRS_COUNT> rs;
  std::bitset<D3DTSS_COUNT> tss[kMaxTextureStages];
  std::bitset<kMaxTextureStages> textures;
  std::bitset<D3DTS_COUNT> transforms;
  std::bitset<kMaxLights> lights;
  std::bitset<kMaxLights> lightEnable;
  bool material = false;
  bool viewport = false;
  std::bitset<kMaxClipPlanes> clipPlanes;
  std::bitset<kMaxStreams> streams;
  bool indices = false;
  bool vertexShader = false;
  bool pixelShader = false;
  std::bitset<kMaxVertexShaderConstants> vsConst;
  std::bitset<kMaxPixelShaderConstants> psConst;
  DeviceState values;
  StateBlock();
  ~StateBlock();
  StateBlock(const StateBlock&) = delete;
  StateBlock& operator=(const StateBlock&) = delete;
  // Holds references on the textures and buffers in `values`.
  void SetTexture(int stage, CoreTexture* t);
  void SetStream(int stream, CoreVertexBuffer* b, std::uint32_t stride);
  void SetIndices(CoreIndexBuffer* b, std::uint32_t base);
  std::size_t Count() const;  // number of states held, for logs and tests
};

// Dirty bits the back end consumes before a draw.
enum DirtyBits : std::uint64_t {
  kDirtyRenderStates = 1ull << 0,
  kDirtyStageStates = 1ull << 1,
  kDirtyTextures = 1ull << 2,
  kDirtyWorld = 1ull << 3,
  kDirtyView = 1ull << 4,
  kDirtyProjection = 1ull << 5,
  kDirtyTextureTransforms = 1ull << 6,
  kDirtyLights = 1ull << 7,
  kDirtyMaterial = 1ull << 8,
  kDirtyViewport = 1ull << 9,
  kDirtyClipPlanes = 1ull << 10,
  kDirtyStreams = 1ull << 11,
  kDirtyVertexShader = 1ull << 12,
  kDirtyPixelShader = 1ull << 13,
  kDirtyVsConst = 1ull << 14,
  kDirtyPsConst = 1ull << 15,
  kDirtyRenderTarget = 1ull << 16,
  kDirtyAll = ~0ull
};

// A draw as the checks passed it to the back end.
struct DrawCall {
  PrimitiveType type = D3DPT_TRIANGLELIST;
  std::uint32_t primitiveCount = 0;
  std::uint32_t elementCount = 0;  // vertices (or indices) the primitives use
  bool indexed = false;
  bool user = false;              // vertices (and indices) from the caller's memory
  std::uint32_t startVertex = 0;  // non-indexed stream draws
  std::uint32_t baseVertex = 0;   // indexed: added to every index
  std::uint32_t minIndex = 0, numVertices = 0, startIndex = 0;
  const std::uint8_t* userVertices = nullptr;
  std::uint32_t userStride = 0;
  std::uint32_t userVertexBytes = 0;  // bytes of userVertices the draw may read
  const void* userIndices = nullptr;
  Format userIndexFormat = D3DFMT_INDEX16;
  const VertexLayout* layout = nullptr;
};

// A non-empty rectangle inside a w x h surface.
bool ValidRect(const RECT& r, std::uint32_t w, std::uint32_t h);
RECT WholeRect(std::uint32_t w, std::uint32_t h);
std::uint32_t ElementsForPrimitives(PrimitiveType type, std::uint32_t count);
const char* RenderStateName(RenderState s);
const char* StageStateName(TextureStageState s);
const char* TransformName(TransformState s);

class DeviceCore : public Device {
 public:
  DeviceCore();
  ~DeviceCore() override;

  // Sets up the implicit surfaces and the default states; the back end's
  // constructor calls it once its own set-up worked.
  HRESULT InitCore(const D3DPRESENT_PARAMETERS& params, const D3DCAPS8& caps, const D3DDISPLAYMODE& mode);
  // Drops every state reference, block and program and cuts the resources the
  // game still holds loose. A back end calls it in its destructor while its
  // context still exists.
  void ShutdownCore();
  // The dirty rectangles of a texture (level, rectangle), cleared; for uploads.
  static void TakeDirtyRects(CoreTexture& t, std::vector<std::pair<std::uint32_t, RECT>>* out);

  // ---- Device ----
  HRESULT TestCooperativeLevel() override;
  HRESULT Reset(D3DPRESENT_PARAMETERS* params) override;
  HRESULT Present(const RECT* source, const RECT* dest, WindowHandle window, const void* dirtyRegion) override;
  HRESULT GetDeviceCaps(D3DCAPS8* caps) override;
  HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) override;
  // OpenGL does not say how much texture memory is free: unless the back end
  // can ask the driver, this is kAssumedTextureMemory less what this device's
  // textures, render targets and depth surfaces take, in whole megabytes.
  std::uint32_t GetAvailableTextureMem() override;
  static constexpr std::uint64_t kAssumedTextureMemory = 256ull << 20;
  // Bytes of every texture (all levels), render target and depth surface
  // made on this device and still alive; system-memory resources not counted.
  std::uint64_t TextureBytes() const;
  HRESULT ResourceManagerDiscardBytes(std::uint32_t bytes) override;
  void SimulateDeviceLoss(int lostPolls) override;
  void SimulateResetFailures(int count) override;
  void SimulateTargetFailures(int count) override;
  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT Clear(std::uint32_t count, const D3DRECT* rects, std::uint32_t flags, D3DCOLOR colour, float z,
                std::uint32_t stencil) override;
  HRESULT SetViewport(const D3DVIEWPORT8* viewport) override;
  HRESULT GetViewport(D3DVIEWPORT8* viewport) override;
  void SetGammaRamp(std::uint32_t flags, const D3DGAMMARAMP* ramp) override;
  void GetGammaRamp(D3DGAMMARAMP* ramp) override;
  HRESULT GetBackBuffer(std::uint32_t index, BackBufferType type, Surface** surface) override;
  HRESULT GetDepthStencilSurface(Surface** surface) override;
  HRESULT GetRenderTarget(Surface** surface) override;
  HRESULT SetRenderTarget(Surface* target, Surface* depth) override;
  HRESULT CopyRects(Surface* source, const RECT* rects, std::uint32_t count, Surface* dest,
                    const POINT* points) override;
  HRESULT ReadBackBuffer24(int x, int y, int width, int height, bool rgbTopDown, std::uint8_t* out) override;
  HRESULT CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels, std::uint32_t usage,
                        Format format, Pool pool, Texture** texture) override;
  HRESULT CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf, Pool pool,
                             VertexBuffer** buffer) override;
  HRESULT CreateIndexBuffer(std::uint32_t length, std::uint32_t usage, Format format, Pool pool,
                            IndexBuffer** buffer) override;
  HRESULT CreateDepthStencilSurface(std::uint32_t width, std::uint32_t height, Format format, std::uint32_t multiSample,
                                    Surface** surface) override;
  HRESULT CreateRenderTarget(std::uint32_t width, std::uint32_t height, Format format, std::uint32_t multiSample,
                             bool lockable, Surface** surface) override;
  HRESULT CreateImageSurface(std::uint32_t width, std::uint32_t height, Format format, Surface** surface) override;
  HRESULT SetRenderState(RenderState state, std::uint32_t value) override;
  HRESULT GetRenderState(RenderState state, std::uint32_t* value) override;
  HRESULT SetTextureStageState(std::uint32_t stage, TextureStageState type, std::uint32_t value) override;
  HRESULT GetTextureStageState(std::uint32_t stage, TextureStageState type, std::uint32_t* value) override;
  HRESULT SetTexture(std::uint32_t stage, Texture* texture) override;
  HRESULT GetTexture(std::uint32_t stage, Texture** texture) override;
  using Device::SetTransform;
  HRESULT SetTransform(TransformState state, const D3DMATRIX* matrix) override;
  HRESULT GetTransform(TransformState state, D3DMATRIX* matrix) override;
  HRESULT SetLight(std::uint32_t index, const D3DLIGHT8* light) override;
  HRESULT GetLight(std::uint32_t index, D3DLIGHT8* light) override;
  HRESULT LightEnable(std::uint32_t index, bool enable) override;
  HRESULT GetLightEnable(std::uint32_t index, bool* enable) override;
  HRESULT SetMaterial(const D3DMATERIAL8* material) override;
  HRESULT GetMaterial(D3DMATERIAL8* material) override;
  HRESULT SetClipPlane(std::uint32_t index, const float* plane) override;
  HRESULT GetClipPlane(std::uint32_t index, float* plane) override;
  HRESULT BeginStateBlock() override;
  HRESULT EndStateBlock(std::uint32_t* token) override;
  HRESULT CreateStateBlock(StateBlockType type, std::uint32_t* token) override;
  HRESULT ApplyStateBlock(std::uint32_t token) override;
  HRESULT CaptureStateBlock(std::uint32_t token) override;
  HRESULT DeleteStateBlock(std::uint32_t token) override;
  HRESULT SetStreamSource(std::uint32_t stream, VertexBuffer* buffer, std::uint32_t stride) override;
  HRESULT SetIndices(IndexBuffer* buffer, std::uint32_t baseVertexIndex) override;
  HRESULT SetVertexShader(std::uint32_t fvfOrHandle) override;
  HRESULT GetVertexShader(std::uint32_t* fvfOrHandle) override;
  HRESULT DrawPrimitive(PrimitiveType type, std::uint32_t startVertex, std::uint32_t primitiveCount) override;
  HRESULT DrawIndexedPrimitive(PrimitiveType type, std::uint32_t minIndex, std::uint32_t numVertices,
                               std::uint32_t startIndex, std::uint32_t primitiveCount) override;
  HRESULT DrawPrimitiveUP(PrimitiveType type, std::uint32_t primitiveCount, const void* vertices,
                          std::uint32_t stride) override;
  HRESULT DrawIndexedPrimitiveUP(PrimitiveType type, std::uint32_t minIndex, std::uint32_t numVertices,
                                 std::uint32_t primitiveCount, const void* indices, Format indexFormat,
                                 const void* vertices, std::uint32_t stride) override;
  HRESULT CreateVertexShader(const std::uint32_t* declaration, const char* glsl, std::uint32_t* handle,
                             std::uint32_t usage) override;
  HRESULT DeleteVertexShader(std::uint32_t handle) override;
  HRESULT SetVertexShaderConstant(std::uint32_t reg, const void* data, std::uint32_t count) override;
  HRESULT GetVertexShaderConstant(std::uint32_t reg, void* data, std::uint32_t count) override;
  HRESULT CreatePixelShader(const char* glsl, std::uint32_t* handle) override;
  HRESULT DeletePixelShader(std::uint32_t handle) override;
  HRESULT SetPixelShader(std::uint32_t handle) override;
  HRESULT GetPixelShader(std::uint32_t* handle) override;
  HRESULT SetPixelShaderConstant(std::uint32_t reg, const void* data, std::uint32_t count) override;
  HRESULT GetPixelShaderConstant(std::uint32_t reg, void* data, std::uint32_t count) override;
  const DeviceStats& GetStats() const override { return stats_; }
  void ResetStats() override { stats_ = DeviceStats{}; }

  // ---- For the back ends, resources and tests ----
  const DeviceState& State() const { return state_; }
  const D3DPRESENT_PARAMETERS& PresentParams() const { return params_; }
  CoreSurface* CurrentTarget() const { return target_; }
  CoreSurface* CurrentDepth() const { return depth_; }
  CoreSurface* BackBufferSurface() const { return backBuffer_.get(); }
  CoreSurface* AutoDepthSurface() const { return autoDepth_.get(); }
  const D3DGAMMARAMP& Gamma() const { return gamma_; }
  bool GammaIsIdentity() const;
  const VertexShaderProgram* FindVertexShader(std::uint32_t handle) const;
  const PixelShaderProgram* FindPixelShader(std::uint32_t handle) const;
  VertexShaderProgram* FindVertexShader(std::uint32_t handle);
  PixelShaderProgram* FindPixelShader(std::uint32_t handle);
  const StateBlock* FindStateBlock(std::uint32_t token) const;
  bool IsLost() const { return lostPolls_ > 0 || needsReset_; }
  std::uint64_t TakeDirty() {
    std::uint64_t d = dirty_;
    dirty_ = 0;
    return d;
  }
  void MarkDirty(std::uint64_t bits) { dirty_ |= bits; }
  DeviceStats& MutableStats() { return stats_; }

  void Register(CoreResource* r);
  void Unregister(CoreResource* r);

  // Back-end hooks.
  virtual HRESULT BackendCreateTexture(CoreTexture&) { return D3D_OK; }
  virtual HRESULT BackendCreateSurface(CoreSurface&) { return D3D_OK; }
  virtual void BackendResourceGone(CoreResource&) {}
  virtual void BackendUnlockTexture(CoreTexture&, std::uint32_t /*level*/) {}
  virtual void BackendClear(std::uint32_t /*count*/, const D3DRECT* /*rects*/, std::uint32_t /*flags*/,
                            D3DCOLOR /*colour*/, float /*z*/, std::uint32_t /*stencil*/) {}
  virtual void BackendDraw(const DrawCall&) {}
  virtual HRESULT BackendPresent() { return D3D_OK; }
  virtual HRESULT BackendResize() { return D3D_OK; }
  virtual void BackendGamma() {}
  // Fills `out` (BGRA rows of `pitch` bytes) with the rectangle of a GPU surface.
  virtual bool BackendReadSurface(CoreSurface&, const RECT&, std::uint8_t* /*out*/, std::uint32_t /*pitch*/) {
    return false;
  }
  // Writes BGRA rows into a render-target surface (CopyRects onto the GPU).
  virtual bool BackendWriteSurface(CoreSurface&, const RECT&, const std::uint8_t* /*bgra*/, std::uint32_t /*pitch*/) {
    return false;
  }
  virtual HRESULT BackendCreateVertexShader(VertexShaderProgram&) { return D3D_OK; }
  virtual HRESULT BackendCreatePixelShader(PixelShaderProgram&) { return D3D_OK; }
  virtual void BackendBeginScene() {}
  virtual void BackendEndScene() {}

  // The recording back end logs every call; the others leave it off.
  bool tracing = false;
  virtual void TraceLine(const std::string&) {}
  void Trace(const char* format, ...) __attribute__((format(printf, 2, 3)));

 protected:
  void OnFinalRelease() override;
  void ResetStateToDeviceDefaults();
  HRESULT CheckAndDraw(DrawCall& call);

  D3DPRESENT_PARAMETERS params_{};
  D3DCAPS8 caps_{};
  D3DDISPLAYMODE mode_{};
  DeviceStats stats_;

 private:
  HRESULT Invalid(const char* call, const char* why);
  bool CheckStage(const char* call, std::uint32_t stage);
  HRESULT MakeImplicitSurfaces();
  const VertexLayout* CurrentLayout(const char* call);
  bool CheckStreams(const char* call, const VertexLayout& layout, std::uint64_t lastVertex);
  void ApplyBlock(const StateBlock& b);
  void CaptureInto(StateBlock& b);
  void FillBlock(StateBlock& b, StateBlockType type);
  void SetTargetRefs(CoreSurface* target, CoreSurface* depth);
  std::uint32_t AnyDefaultPoolResources(std::string* names) const;
  HRESULT SelectProgram(const char* call, std::uint32_t handle, bool known, std::uint32_t DeviceState::*field,
                        bool StateBlock::*flag, std::uint64_t dirtyBit);
  template <std::size_t N>
  HRESULT SetConstants(const char* call, float (DeviceState::*bank)[N][4], std::bitset<N> StateBlock::*mask,
                       std::uint64_t dirtyBit, std::uint32_t reg, const void* data, std::uint32_t count);
  template <class Map>
  HRESULT DeleteProgram(const char* call, Map& programs, std::uint32_t handle, std::uint32_t* current,
                        std::uint64_t dirtyBit);

  DeviceState state_;
  std::uint64_t dirty_ = kDirtyAll;
  std::unique_ptr<StateBlock> recording_;
  std::map<std::uint32_t, std::unique_ptr<StateBlock>> blocks_;
  std::uint32_t nextBlock_ = 1;
  std::map<std::uint32_t, std::unique_ptr<VertexShaderProgram>> vertexShaders_;
  std::map<std::uint32_t, std::unique_ptr<PixelShaderProgram>> pixelShaders_;
  std::uint32_t nextShader_ = 1;
  std::map<std::uint32_t, VertexLayout> fvfLayouts_;
  std::unique_ptr<CoreSurface> backBuffer_;
  std::unique_ptr<CoreSurface> autoDepth_;
  CoreSurface* target_ = nullptr;  // each holds a reference
  CoreSurface* depth_ = nullptr;
  std::set<CoreResource*> resources_;
  std::uint64_t nextId_ = 1;
  D3DGAMMARAMP gamma_{};
  bool inScene_ = false;
  int lostPolls_ = 0;
  bool needsReset_ = false;
  int resetFailures_ = 0;
  int targetFailures_ = 0;
  // True (and one injected failure used up) when a target is to be refused.
  bool RefuseTarget(const char* call);
  bool shutDown_ = false;
};

}  // namespace plat::d3d
