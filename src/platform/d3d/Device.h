// The Direct3D-8-shaped device the game draws through. Two back ends share
// this interface and one state machine: OpenGL 3.3 core (the game, image
// tests on Mesa) and a recording back end that keeps the full state and logs
// every call and draw, for tests of drawing code without a GPU
// (see RecordingDevice.h).
//
// Conventions are Direct3D's: row vectors, left-handed, depth 0..1, clockwise
// front faces, texture row 0 at the top, pre-transformed (XYZRHW) vertices in
// back-buffer pixels with pixel centres on integer coordinates, ARGB colours
// stored as B, G, R, A bytes. Objects are reference counted: every Create/Get
// that hands out an object adds a reference, Release drops one.
// Everything here runs on the main thread.
#pragma once
#include <cstdint>
#include <string>

#include "platform/d3d/D3DTypes.h"

namespace plat::d3d {

class Device;

class Unknown {
 public:
  Unknown() = default;
  Unknown(const Unknown&) = delete;
  Unknown& operator=(const Unknown&) = delete;
  virtual std::uint32_t AddRef() { return ++refs_; }
  virtual std::uint32_t Release();

 protected:
  virtual ~Unknown() = default;
  // Called when the last reference goes; the default deletes the object.
  virtual void OnFinalRelease() { delete this; }

 private:
  std::uint32_t refs_ = 1;
};

class Surface : public Unknown {
 public:
  virtual HRESULT GetDesc(D3DSURFACE_DESC* desc) = 0;
  // Lockable surfaces: image surfaces, levels of lockable textures, and the
  // back buffer (read back from the GPU). `rect` null locks the whole surface.
  virtual HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, std::uint32_t flags) = 0;
  virtual HRESULT UnlockRect() = 0;
};

class Texture : public Unknown {
 public:
  virtual std::uint32_t GetLevelCount() = 0;
  virtual HRESULT GetLevelDesc(std::uint32_t level, D3DSURFACE_DESC* desc) = 0;
  virtual HRESULT GetSurfaceLevel(std::uint32_t level, Surface** surface) = 0;
  // Managed, system-memory and dynamic textures keep a CPU copy of every
  // level; locks write into it and the locked rectangle is uploaded before
  // the texture is next drawn. Render targets and depth textures cannot be locked.
  virtual HRESULT LockRect(std::uint32_t level, D3DLOCKED_RECT* locked, const RECT* rect, std::uint32_t flags) = 0;
  virtual HRESULT UnlockRect(std::uint32_t level) = 0;
  // Marks a rectangle of level 0 (null: everything) for upload.
  virtual HRESULT AddDirtyRect(const RECT* rect) = 0;
};

class VertexBuffer : public Unknown {
 public:
  // size 0 locks from offset to the end. DISCARD hands out the buffer's
  // memory for a complete rewrite.
  virtual HRESULT Lock(std::uint32_t offset, std::uint32_t size, void** data, std::uint32_t flags) = 0;
  virtual HRESULT Unlock() = 0;
  virtual HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) = 0;
};

class IndexBuffer : public Unknown {
 public:
  virtual HRESULT Lock(std::uint32_t offset, std::uint32_t size, void** data, std::uint32_t flags) = 0;
  virtual HRESULT Unlock() = 0;
  virtual HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) = 0;
};

// Counters of the device, for benchmarks and the developer console.
struct DeviceStats {
  std::uint64_t draws = 0;
  std::uint64_t primitives = 0;
  std::uint64_t programLookups = 0;  // generated-program cache look-ups
  std::uint64_t programHits = 0;     // ... answered from the cache
  std::uint64_t programsBuilt = 0;
  std::uint64_t textureUploads = 0;  // dirty rectangles sent to the GPU
  std::uint64_t refusedDraws = 0;    // draws refused by the checks
};

class Device : public Unknown {
 public:
  // ---- Device life ----
  // D3D_OK, D3DERR_DEVICELOST (no drawing shows, wait) or D3DERR_DEVICENOTRESET (call Reset).
  virtual HRESULT TestCooperativeLevel() = 0;
  // Fails with D3DERR_INVALIDCALL while any default-pool resource lives.
  // All states return to the device's built-in values; state blocks, shader
  // programs and managed resources survive.
  virtual HRESULT Reset(D3DPRESENT_PARAMETERS* params) = 0;
  virtual HRESULT Present(const RECT* source, const RECT* dest, WindowHandle window, const void* dirtyRegion) = 0;
  virtual HRESULT GetDeviceCaps(D3DCAPS8* caps) = 0;
  virtual HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) = 0;
  virtual std::uint32_t GetAvailableTextureMem() = 0;
  // Whether the last GetAvailableTextureMem was the driver's own figure
  // rather than the device's estimate.
  virtual bool TextureMemoryIsMeasured() { return false; }
  // Evicts managed resources from video memory; nothing to do over OpenGL.
  virtual HRESULT ResourceManagerDiscardBytes(std::uint32_t bytes) = 0;

  // Fault injection: the device behaves as lost for `lostPolls` calls of
  // TestCooperativeLevel, then reports DEVICENOTRESET. OpenGL never loses the
  // device, so this is how the lost-device path is driven.
  virtual void SimulateDeviceLoss(int lostPolls = 1) = 0;
  // The next `count` calls of Reset fail with D3DERR_NOTAVAILABLE.
  virtual void SimulateResetFailures(int count) = 0;
  // The next `count` render targets or depth-stencil surfaces asked for (as
  // surfaces or textures) fail with D3DERR_OUTOFVIDEOMEMORY, as on a card
  // whose memory is full; 0 ends an unused injection.
  virtual void SimulateTargetFailures(int count) = 0;

  // ---- Frame ----
  virtual HRESULT BeginScene() = 0;
  virtual HRESULT EndScene() = 0;
  // Clears the viewport (cut to the rectangles when given) of the render target, depth and stencil.
  virtual HRESULT Clear(std::uint32_t count, const D3DRECT* rects, std::uint32_t flags, D3DCOLOR colour, float z,
                        std::uint32_t stencil) = 0;
  virtual HRESULT SetViewport(const D3DVIEWPORT8* viewport) = 0;
  virtual HRESULT GetViewport(D3DVIEWPORT8* viewport) = 0;
  // Set through the window system where it takes it, else applied when presenting.
  virtual void SetGammaRamp(std::uint32_t flags, const D3DGAMMARAMP* ramp) = 0;
  virtual void GetGammaRamp(D3DGAMMARAMP* ramp) = 0;

  // ---- Surfaces and targets ----
  virtual HRESULT GetBackBuffer(std::uint32_t index, BackBufferType type, Surface** surface) = 0;
  virtual HRESULT GetDepthStencilSurface(Surface** surface) = 0;
  virtual HRESULT GetRenderTarget(Surface** surface) = 0;
  // `target` null keeps the current colour target; `depth` null draws without depth.
  // The viewport becomes the whole target.
  virtual HRESULT SetRenderTarget(Surface* target, Surface* depth) = 0;
  // Copies rectangles (null: the whole surface) between surfaces of one format;
  // the source may be the back buffer or a render target.
  virtual HRESULT CopyRects(Surface* source, const RECT* rects, std::uint32_t count, Surface* dest,
                            const POINT* points) = 0;
  // The back buffer as 24-bit rows of the rectangle (x, y, w, h): rgbTopDown
  // gives rows top to bottom with bytes R, G, B, otherwise rows bottom to top
  // with bytes B, G, R. `out` must hold w * h * 3 bytes.
  virtual HRESULT ReadBackBuffer24(int x, int y, int width, int height, bool rgbTopDown, std::uint8_t* out) = 0;

  // ---- Resources ----
  // levels 0 makes the full mip chain.
  virtual HRESULT CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels, std::uint32_t usage,
                                Format format, Pool pool, Texture** texture) = 0;
  virtual HRESULT CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf, Pool pool,
                                     VertexBuffer** buffer) = 0;
  virtual HRESULT CreateIndexBuffer(std::uint32_t length, std::uint32_t usage, Format format, Pool pool,
                                    IndexBuffer** buffer) = 0;
  virtual HRESULT CreateDepthStencilSurface(std::uint32_t width, std::uint32_t height, Format format,
                                            std::uint32_t multiSample, Surface** surface) = 0;
  virtual HRESULT CreateRenderTarget(std::uint32_t width, std::uint32_t height, Format format,
                                     std::uint32_t multiSample, bool lockable, Surface** surface) = 0;
  // A system-memory surface for copies and reads.
  virtual HRESULT CreateImageSurface(std::uint32_t width, std::uint32_t height, Format format, Surface** surface) = 0;

  // ---- States ----
  virtual HRESULT SetRenderState(RenderState state, std::uint32_t value) = 0;
  virtual HRESULT GetRenderState(RenderState state, std::uint32_t* value) = 0;
  virtual HRESULT SetTextureStageState(std::uint32_t stage, TextureStageState type, std::uint32_t value) = 0;
  virtual HRESULT GetTextureStageState(std::uint32_t stage, TextureStageState type, std::uint32_t* value) = 0;
  virtual HRESULT SetTexture(std::uint32_t stage, Texture* texture) = 0;
  virtual HRESULT GetTexture(std::uint32_t stage, Texture** texture) = 0;
  virtual HRESULT SetTransform(TransformState state, const D3DMATRIX* matrix) = 0;
  virtual HRESULT GetTransform(TransformState state, D3DMATRIX* matrix) = 0;
  // Any record with float m[4][4] (the game's Matrix4) will do.
  template <class M>
  HRESULT SetTransform(TransformState state, const M* matrix) {
    static_assert(sizeof(matrix->m) == sizeof(D3DMATRIX), "4 x 4 floats expected");
    D3DMATRIX d;
    std::memcpy(&d, matrix->m, sizeof d);
    return SetTransform(state, &d);
  }
  virtual HRESULT SetLight(std::uint32_t index, const D3DLIGHT8* light) = 0;
  virtual HRESULT GetLight(std::uint32_t index, D3DLIGHT8* light) = 0;
  virtual HRESULT LightEnable(std::uint32_t index, bool enable) = 0;
  virtual HRESULT GetLightEnable(std::uint32_t index, bool* enable) = 0;
  virtual HRESULT SetMaterial(const D3DMATERIAL8* material) = 0;
  virtual HRESULT GetMaterial(D3DMATERIAL8* material) = 0;
  // Fixed-function planes are in world space, shader planes in clip space.
  virtual HRESULT SetClipPlane(std::uint32_t index, const float* plane) = 0;
  virtual HRESULT GetClipPlane(std::uint32_t index, float* plane) = 0;

  // ---- State blocks ----
  // While recording, Set calls go into the block and leave the device as it was.
  virtual HRESULT BeginStateBlock() = 0;
  virtual HRESULT EndStateBlock(std::uint32_t* token) = 0;
  // A block of every state (ALL), or of the pixel or vertex states, holding the current values.
  virtual HRESULT CreateStateBlock(StateBlockType type, std::uint32_t* token) = 0;
  // Applies the values of the states the block holds.
  virtual HRESULT ApplyStateBlock(std::uint32_t token) = 0;
  // Refreshes the block's values from the device, for the states it holds.
  virtual HRESULT CaptureStateBlock(std::uint32_t token) = 0;
  virtual HRESULT DeleteStateBlock(std::uint32_t token) = 0;

  // ---- Geometry ----
  virtual HRESULT SetStreamSource(std::uint32_t stream, VertexBuffer* buffer, std::uint32_t stride) = 0;
  virtual HRESULT SetIndices(IndexBuffer* buffer, std::uint32_t baseVertexIndex) = 0;
  // A flexible vertex format (even numbers) or a shader program handle (odd numbers).
  virtual HRESULT SetVertexShader(std::uint32_t fvfOrHandle) = 0;
  virtual HRESULT GetVertexShader(std::uint32_t* fvfOrHandle) = 0;
  virtual HRESULT DrawPrimitive(PrimitiveType type, std::uint32_t startVertex, std::uint32_t primitiveCount) = 0;
  virtual HRESULT DrawIndexedPrimitive(PrimitiveType type, std::uint32_t minIndex, std::uint32_t numVertices,
                                       std::uint32_t startIndex, std::uint32_t primitiveCount) = 0;
  virtual HRESULT DrawPrimitiveUP(PrimitiveType type, std::uint32_t primitiveCount, const void* vertices,
                                  std::uint32_t stride) = 0;
  virtual HRESULT DrawIndexedPrimitiveUP(PrimitiveType type, std::uint32_t minIndex, std::uint32_t numVertices,
                                         std::uint32_t primitiveCount, const void* indices, Format indexFormat,
                                         const void* vertices, std::uint32_t stride) = 0;

  // ---- Shader programs ----
  // A vertex program in GLSL with Direct3D-style registers. The declaration
  // binds stream data to input registers v0..v15 (vec4, missing components
  // 0, 0, 0, 1); constants are c[0..95]. The source defines `void VertexMain()`
  // and writes oPos (clip space as Direct3D has it, the device maps it to
  // OpenGL), and optionally oD0, oD1 (colours), oT0..oT3 (texture
  // coordinates), oFog and oPts. The usage argument is accepted and ignored.
  virtual HRESULT CreateVertexShader(const std::uint32_t* declaration, const char* glsl, std::uint32_t* handle,
                                     std::uint32_t usage) = 0;
  virtual HRESULT DeleteVertexShader(std::uint32_t handle) = 0;
  virtual HRESULT SetVertexShaderConstant(std::uint32_t reg, const void* data, std::uint32_t count) = 0;
  virtual HRESULT GetVertexShaderConstant(std::uint32_t reg, void* data, std::uint32_t count) = 0;
  // A pixel program in GLSL: defines `vec4 PixelMain()`; reads v0, v1 (the
  // colours), c[0..7], and samples stage n with `Tex0()`..`Tex3()` (stage n's
  // texture at texture coordinate n, projected when the stage asks for it,
  // compared when it holds a depth texture) or `TexCoord0()`..`TexCoord3()`.
  // Fog and the alpha test are added after it as in the fixed pipeline.
  virtual HRESULT CreatePixelShader(const char* glsl, std::uint32_t* handle) = 0;
  virtual HRESULT DeletePixelShader(std::uint32_t handle) = 0;
  virtual HRESULT SetPixelShader(std::uint32_t handle) = 0;
  virtual HRESULT GetPixelShader(std::uint32_t* handle) = 0;
  virtual HRESULT SetPixelShaderConstant(std::uint32_t reg, const void* data, std::uint32_t count) = 0;
  virtual HRESULT GetPixelShaderConstant(std::uint32_t reg, void* data, std::uint32_t count) = 0;

  virtual const DeviceStats& GetStats() const = 0;
  virtual void ResetStats() = 0;
};

class Direct3D : public Unknown {
 public:
  virtual std::uint32_t GetAdapterCount() = 0;
  virtual HRESULT GetAdapterIdentifier(std::uint32_t adapter, std::uint32_t flags, D3DADAPTER_IDENTIFIER8* id) = 0;
  virtual std::uint32_t GetAdapterModeCount(std::uint32_t adapter) = 0;
  virtual HRESULT EnumAdapterModes(std::uint32_t adapter, std::uint32_t mode, D3DDISPLAYMODE* out) = 0;
  virtual HRESULT GetAdapterDisplayMode(std::uint32_t adapter, D3DDISPLAYMODE* mode) = 0;
  virtual HRESULT CheckDeviceType(std::uint32_t adapter, DevType type, Format displayFormat, Format backBufferFormat,
                                  bool windowed) = 0;
  virtual HRESULT CheckDeviceFormat(std::uint32_t adapter, DevType type, Format adapterFormat, std::uint32_t usage,
                                    ResourceType resourceType, Format checkFormat) = 0;
  virtual HRESULT CheckDepthStencilMatch(std::uint32_t adapter, DevType type, Format adapterFormat,
                                         Format renderTargetFormat, Format depthStencilFormat) = 0;
  virtual HRESULT GetDeviceCaps(std::uint32_t adapter, DevType type, D3DCAPS8* caps) = 0;
  // The hardware device over OpenGL on the presentation window; there is no
  // reference device. A full-screen refresh rate must be one the display lists.
  virtual HRESULT CreateDevice(std::uint32_t adapter, DevType type, WindowHandle focusWindow,
                               std::uint32_t behaviourFlags, D3DPRESENT_PARAMETERS* params, Device** device) = 0;
};

// The Direct3D object of the OpenGL back end (null for a wrong version).
// Display modes come from SDL; without a display, a fixed list.
Direct3D* Direct3DCreate8(std::uint32_t sdkVersion);

// Messages of the device layer (level 5 and up are faults). The game sends
// them to its log; by default they go to stderr.
using LogHook = void (*)(int level, const char* text);
void SetLogHook(LogHook hook);
// The hook in use (the layer's own when none was set).
LogHook LogHookInUse();

}  // namespace plat::d3d
