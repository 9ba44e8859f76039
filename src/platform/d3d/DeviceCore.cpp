/*
 * Keeps the part of a Direct3D 8 device that belongs to no single back end: its life, loss and
 * reset, the implicit surfaces, default states, viewport, gamma, targets and surface copies. Calls
 * are checked against the CPU-side state first; accepted changes are stored with a bit raised in
 * dirty_, and GPU work goes out through the Backend* virtuals. InitCore and Reset share one order,
 * implicit surfaces and then default states, because the defaults read the back-buffer size and
 * bind those surfaces. Bound textures, buffers and targets are counted references, so code that
 * replaces or wipes state_ has to release them first.
 */
#include "platform/d3d/DeviceCore.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace plat::d3d {

// ---------------------------------------------------------------- the device

DeviceCore::DeviceCore() {
  // The pointers in state_ must be null before the first ResetStateToDeviceDefaults, which
  // releases every non-null one it finds.
  std::memset(&state_, 0, sizeof state_);
  // Multiplying by 257 spreads 8 bits over the full 16-bit range: 0 stays 0, 128 becomes 32896 and
  // 255 becomes 65535.
  for (int i = 0; i < 256; ++i) gamma_.red[i] = gamma_.green[i] = gamma_.blue[i] = static_cast<std::uint16_t>(i * 257);
}

// Does nothing when a back end has already shut the core down, since shutDown_ stops a second run.
// Virtual calls made from here no longer reach a derived class, so only the default hooks would
// run.
DeviceCore::~DeviceCore() { ShutdownCore(); }

void DeviceCore::ShutdownCore() {
  if (shutDown_) return;
  shutDown_ = true;
  // State blocks hold references of their own on textures and buffers, so they go before the
  // remaining resources are cut loose.
  recording_.reset();
  blocks_.clear();
  for (int i = 0; i < kMaxTextureStages; ++i) {
    if (state_.textures[i]) state_.textures[i]->Release();
    state_.textures[i] = nullptr;
  }
  for (StreamSource& s : state_.streams) {
    if (s.buffer) s.buffer->Release();
    // Clearing the slot as well as releasing it keeps a later pass over the streams from releasing
    // the buffer twice.
    s = StreamSource{};
  }
  if (state_.indices) state_.indices->Release();
  state_.indices = nullptr;
  SetTargetRefs(nullptr, nullptr);
  vertexShaders_.clear();
  pixelShaders_.clear();
  // Resources the game still holds outlive the device without their GPU side.
  for (CoreResource* r : resources_) {
    // Only resources somebody still references are left by now. The loop changes their fields but
    // releases none, so the set is not altered while it is walked.
    r->device = nullptr;
    r->gpu.reset();
  }
  resources_.clear();
  // The implicit surfaces are never passed to Register, so the loop above does not reach them and
  // their GPU side is dropped by hand.
  if (backBuffer_) backBuffer_->gpu.reset();
  if (autoDepth_) autoDepth_->gpu.reset();
}

void DeviceCore::OnFinalRelease() { delete this; }

// Sums pitch times rows over the registered resources, so the back buffer and automatic depth
// surface, which are not registered, are left out.
std::uint64_t DeviceCore::TextureBytes() const {
  std::uint64_t total = 0;
  for (const CoreResource* r : resources_) {
    if (r->pool == D3DPOOL_SYSTEMMEM) continue;
    if (const auto* t = dynamic_cast<const CoreTexture*>(r)) {
      for (const CoreTexture::Level& l : t->levels)
        total += std::uint64_t(RowPitch(t->format, l.width)) * RowCount(t->format, l.height);
    } else if (const auto* s = dynamic_cast<const CoreSurface*>(r)) {
      // Image surfaces are not counted, and a texture level would be counted twice, as its texture
      // is summed above.
      if (s->kind == CoreSurface::Kind::RenderTarget || s->kind == CoreSurface::Kind::DepthStencil)
        total += std::uint64_t(RowPitch(s->format, s->width)) * RowCount(s->format, s->height);
    }
  }
  return total;
}

// The comparison keeps the unsigned subtraction from wrapping once more than the assumed amount is
// in use. The mask then rounds down to whole megabytes: with 10.5 MB used, 245.5 MB are left and
// 245 MB are reported.
std::uint32_t DeviceCore::GetAvailableTextureMem() {
  const std::uint64_t used = TextureBytes();
  const std::uint64_t left = used < kAssumedTextureMemory ? kAssumedTextureMemory - used : 0;
  return static_cast<std::uint32_t>(left & ~((1ull << 20) - 1));
}

// Formats into a fixed buffer, so a line longer than 511 characters is cut off rather than
// overrunning it.
void DeviceCore::Trace(const char* format, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  TraceLine(buf);
}

// Logs and hands back the error code in one step, so that a failed check can be a single return
// statement.
HRESULT DeviceCore::Invalid(const char* call, const char* why) {
  LogD3D(5, "%s: %s", call, why);
  return D3DERR_INVALIDCALL;
}

// Only logs and reports; the caller chooses what to return for a bad stage.
bool DeviceCore::CheckStage(const char* call, std::uint32_t stage) {
  if (stage < kMaxTextureStages) return true;
  LogD3D(5, "%s: stage %u (the device has stages 0..%d)", call, stage, kMaxTextureStages - 1);
  return false;
}

// Yields at most one rectangle per level and replaces whatever was in the output. The marks are
// cleared as they are taken, so the caller must upload everything it gets or those changes are
// lost to the GPU copy.
void DeviceCore::TakeDirtyRects(CoreTexture& t, std::vector<std::pair<std::uint32_t, RECT>>* out) {
  out->clear();
  if (!t.anyDirty) return;
  for (std::uint32_t i = 0; i < t.levels.size(); ++i) {
    CoreTexture::Level& l = t.levels[i];
    // A right edge of 0 is the mark for an empty rectangle; no valid dirty area can end there.
    if (l.dirty.right == 0) continue;
    out->emplace_back(i, l.dirty);
    l.dirty = RECT{};
  }
  t.anyDirty = false;
}

// Numbers start at 1 and are not reused, so an id in the log names one resource for the whole life
// of the device.
void DeviceCore::Register(CoreResource* r) {
  r->device = this;
  r->id = nextId_++;
  resources_.insert(r);
}

// The hook runs first, while the resource still has its device pointer and GPU object for the back
// end to work with. The resource itself is not deleted here.
void DeviceCore::Unregister(CoreResource* r) {
  BackendResourceGone(*r);
  resources_.erase(r);
  r->device = nullptr;
}

HRESULT DeviceCore::InitCore(const D3DPRESENT_PARAMETERS& params, const D3DCAPS8& caps, const D3DDISPLAYMODE& mode) {
  params_ = params;
  caps_ = caps;
  mode_ = mode;
  // Has to come before the defaults: it may fill in params_, and it makes the surfaces that the
  // defaults bind as targets.
  HRESULT hr = MakeImplicitSurfaces();
  if (Failed(hr)) return hr;
  ResetStateToDeviceDefaults();
  return D3D_OK;
}

// Checks params_, fills in its open values and brings the implicit surfaces into line with it. The
// back buffer already has its new size when the depth format is checked, so a failure can leave it
// changed; Reset answers that by running this again with the old parameters.
HRESULT DeviceCore::MakeImplicitSurfaces() {
  if (params_.BackBufferWidth == 0 || params_.BackBufferHeight == 0 || params_.BackBufferWidth > 16384 ||
      params_.BackBufferHeight > 16384)
    return Invalid("CreateDevice", "back-buffer size out of range");
  // Written into params_ rather than a local, so later readers, and the caller of Reset, see the
  // format really used.
  if (params_.BackBufferFormat == D3DFMT_UNKNOWN) params_.BackBufferFormat = D3DFMT_X8R8G8B8;
  if (params_.BackBufferFormat != D3DFMT_X8R8G8B8 && params_.BackBufferFormat != D3DFMT_A8R8G8B8 &&
      params_.BackBufferFormat != D3DFMT_R5G6B5)
    return Invalid("CreateDevice", "back-buffer format not offered");
  if (params_.BackBufferCount == 0) params_.BackBufferCount = 1;
  // The object is made once and only resized afterwards, so a back-buffer pointer the game holds
  // keeps pointing at the current back buffer after a reset.
  if (!backBuffer_) {
    backBuffer_ = std::make_unique<CoreSurface>();
    backBuffer_->kind = CoreSurface::Kind::BackBuffer;
    backBuffer_->implicit = true;
    backBuffer_->pool = D3DPOOL_DEFAULT;
    backBuffer_->usage = D3DUSAGE_RENDERTARGET;
    backBuffer_->device = this;
    backBuffer_->lockable = true;
  }
  backBuffer_->format = params_.BackBufferFormat;
  backBuffer_->width = params_.BackBufferWidth;
  backBuffer_->height = params_.BackBufferHeight;
  if (params_.EnableAutoDepthStencil) {
    if (!IsDepthFormat(params_.AutoDepthStencilFormat))
      return Invalid("CreateDevice", "automatic depth-stencil format not offered");
    if (!autoDepth_) {
      autoDepth_ = std::make_unique<CoreSurface>();
      autoDepth_->kind = CoreSurface::Kind::AutoDepth;
      autoDepth_->implicit = true;
      autoDepth_->pool = D3DPOOL_DEFAULT;
      autoDepth_->usage = D3DUSAGE_DEPTHSTENCIL;
      autoDepth_->device = this;
    }
    autoDepth_->format = params_.AutoDepthStencilFormat;
    autoDepth_->width = params_.BackBufferWidth;
    autoDepth_->height = params_.BackBufferHeight;
  } else {
    autoDepth_.reset();
  }
  return D3D_OK;
}

// The new references are taken before the old ones are dropped. Setting the same surface again
// then takes its count from 1 to 2 and back to 1, instead of through 0, which would trigger its
// final release.
void DeviceCore::SetTargetRefs(CoreSurface* target, CoreSurface* depth) {
  if (target) target->AddRef();
  if (depth) depth->AddRef();
  CoreSurface* oldT = target_;
  CoreSurface* oldD = depth_;
  target_ = target;
  depth_ = depth;
  if (oldT) oldT->Release();
  if (oldD) oldD->Release();
  dirty_ |= kDirtyRenderTarget;
}

// Releases what is bound, wipes state_ and writes the defaults that are not zero. It relies on
// params_ and the implicit surfaces being up to date.
void DeviceCore::ResetStateToDeviceDefaults() {
  for (int i = 0; i < kMaxTextureStages; ++i) {
    if (state_.textures[i]) state_.textures[i]->Release();
  }
  for (StreamSource& s : state_.streams)
    if (s.buffer) s.buffer->Release();
  if (state_.indices) state_.indices->Release();
  // Must follow the releases above, as it overwrites the only copies of those pointers. Every
  // state not named below keeps the value 0 from here, including disabled lights and unbound
  // shaders.
  std::memset(&state_, 0, sizeof state_);
  std::uint32_t* rs = state_.rs;
  // Depth testing starts switched on only when the device has an automatic depth surface to test
  // against.
  rs[D3DRS_ZENABLE] = params_.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
  rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
  rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
  rs[D3DRS_ZWRITEENABLE] = 1;
  rs[D3DRS_LASTPIXEL] = 1;
  rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
  rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
  rs[D3DRS_CULLMODE] = D3DCULL_CCW;
  rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
  rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
  // Render states are 32-bit integers, so float-valued ones are stored as their bit pattern: 1.0f
  // is kept as 0x3F800000, not as 1.
  rs[D3DRS_FOGEND] = FloatBits(1.0f);
  rs[D3DRS_FOGDENSITY] = FloatBits(1.0f);
  rs[D3DRS_STENCILFAIL] = rs[D3DRS_STENCILZFAIL] = rs[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
  rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
  rs[D3DRS_STENCILMASK] = rs[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFFu;
  rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFFu;
  rs[D3DRS_CLIPPING] = 1;
  rs[D3DRS_LIGHTING] = 1;
  rs[D3DRS_COLORVERTEX] = 1;
  rs[D3DRS_LOCALVIEWER] = 1;
  rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
  rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
  rs[D3DRS_AMBIENTMATERIALSOURCE] = D3DMCS_MATERIAL;
  rs[D3DRS_EMISSIVEMATERIALSOURCE] = D3DMCS_MATERIAL;
  rs[D3DRS_POINTSIZE] = FloatBits(1.0f);
  rs[D3DRS_POINTSCALE_A] = FloatBits(1.0f);
  rs[D3DRS_MULTISAMPLEANTIALIAS] = 1;
  rs[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFFu;
  rs[D3DRS_PATCHSEGMENTS] = FloatBits(1.0f);
  rs[D3DRS_POINTSIZE_MAX] = FloatBits(64.0f);
  // 15 is 1 + 2 + 4 + 8, one bit for each of red, green, blue and alpha.
  rs[D3DRS_COLORWRITEENABLE] = 15;
  rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
  for (int s = 0; s < kMaxTextureStages; ++s) {
    std::uint32_t* t = state_.tss[s];
    // Only stage 0 works by default; a disabled colour operation ends the texture cascade at stage
    // 1.
    t[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    t[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    t[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    t[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    t[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    t[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    // Each stage reads the texture coordinate set with its own number until told otherwise.
    t[D3DTSS_TEXCOORDINDEX] = static_cast<std::uint32_t>(s);
    t[D3DTSS_ADDRESSU] = t[D3DTSS_ADDRESSV] = t[D3DTSS_ADDRESSW] = D3DTADDRESS_WRAP;
    t[D3DTSS_MAGFILTER] = t[D3DTSS_MINFILTER] = D3DTEXF_POINT;
    t[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
    t[D3DTSS_MAXANISOTROPY] = 1;
    t[D3DTSS_COLORARG0] = t[D3DTSS_ALPHAARG0] = t[D3DTSS_RESULTARG] = D3DTA_CURRENT;
  }
  // The zeros left by the wipe would collapse every vertex to one point.
  for (D3DMATRIX& m : state_.transforms) m = IdentityMatrix();
  for (D3DLIGHT8& l : state_.lights) {
    l.Type = D3DLIGHT_DIRECTIONAL;
    l.Diffuse = {1, 1, 1, 0};
    l.Direction = {0, 0, 1};
  }
  state_.viewport = D3DVIEWPORT8{0, 0, params_.BackBufferWidth, params_.BackBufferHeight, 0.0f, 1.0f};
  SetTargetRefs(backBuffer_.get(), autoDepth_.get());
  // Assigned rather than or-ed in, after SetTargetRefs has raised its single bit, so that the back
  // end sends everything again before the next draw.
  dirty_ = kDirtyAll;
}

// ---------------------------------------------------------------- life of the device

HRESULT DeviceCore::TestCooperativeLevel() {
  // Each poll uses up one count. After SimulateDeviceLoss(2), two calls answer DEVICELOST and
  // later ones DEVICENOTRESET, until a Reset succeeds.
  if (lostPolls_ > 0) {
    --lostPolls_;
    return D3DERR_DEVICELOST;
  }
  if (needsReset_) return D3DERR_DEVICENOTRESET;
  return D3D_OK;
}

// Zero or a negative count skips the lost phase, so the device asks for a reset at once. An open
// scene is forgotten here, which lets BeginScene succeed again later.
void DeviceCore::SimulateDeviceLoss(int lostPolls) {
  lostPolls_ = std::max(lostPolls, 0);
  needsReset_ = true;
  inScene_ = false;
  if (tracing) Trace("SimulateDeviceLoss %d", lostPolls);
}

// The count replaces an earlier one and is not added to it.
void DeviceCore::SimulateResetFailures(int count) { resetFailures_ = std::max(count, 0); }

void DeviceCore::SimulateTargetFailures(int count) { targetFailures_ = std::max(count, 0); }

bool DeviceCore::RefuseTarget(const char* call) {
  if (targetFailures_ <= 0) return false;
  --targetFailures_;
  LogD3D(4, "%s: out of video memory (simulated)", call);
  return true;
}

// Counts the resources that must be gone before a reset. Managed and system-memory ones do not
// stand in its way.
std::uint32_t DeviceCore::AnyDefaultPoolResources(std::string* names) const {
  std::uint32_t n = 0;
  for (CoreResource* r : resources_) {
    if (r->implicit || r->pool != D3DPOOL_DEFAULT) continue;
    ++n;
    // The limit is tested before a name is added, so the text may end slightly past 200 characters
    // but no name is cut. Counting goes on after the list stops growing.
    if (names && names->size() < 200) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%s#%llu", names->empty() ? "" : " ", static_cast<unsigned long long>(r->id));
      *names += buf;
    }
  }
  return n;
}

// Refusals come before any change to the parameters or surfaces, so a refused reset leaves both as
// they were. On success the caller's structure receives the values in use: a back-buffer count of
// 0, for example, comes back as 1.
HRESULT DeviceCore::Reset(D3DPRESENT_PARAMETERS* params) {
  if (tracing) Trace("Reset");
  if (!params) return Invalid("Reset", "no parameters");
  if (lostPolls_ > 0) return D3DERR_DEVICELOST;
  std::string names;
  // Tested ahead of the simulated failures, so a reset refused for live resources does not use one
  // up.
  if (std::uint32_t n = AnyDefaultPoolResources(&names)) {
    LogD3D(5, "Reset: %u default-pool resources are still alive (%s); release them before the reset", n, names.c_str());
    return D3DERR_INVALIDCALL;
  }
  if (resetFailures_ > 0) {
    --resetFailures_;
    needsReset_ = true;
    LogD3D(4, "Reset: failed (simulated)");
    return D3DERR_NOTAVAILABLE;
  }
  if (!blocks_.empty()) LogD3D(3, "Reset: %u state blocks survive the reset", static_cast<unsigned>(blocks_.size()));
  // Kept so that a failure further down can put the old set-up back.
  D3DPRESENT_PARAMETERS old = params_;
  params_ = *params;
  if (params_.hDeviceWindow == nullptr) params_.hDeviceWindow = old.hDeviceWindow;
  // An unfinished recording would otherwise go on catching Set calls after the reset. Finished
  // blocks are kept.
  recording_.reset();
  HRESULT hr = MakeImplicitSurfaces();
  if (Succeeded(hr)) hr = BackendResize();
  // Goes back to the old sizes in the surfaces and the back end alike. The results of these calls
  // are ignored and the first error is returned; the device stays lost until another Reset
  // succeeds.
  if (Failed(hr)) {
    params_ = old;
    MakeImplicitSurfaces();
    BackendResize();
    needsReset_ = true;
    return hr;
  }
  *params = params_;
  // Comes after the resize, since the default viewport and targets are taken from the new
  // surfaces.
  ResetStateToDeviceDefaults();
  needsReset_ = false;
  inScene_ = false;
  return D3D_OK;
}

// The rectangles, window and region are ignored: the whole back buffer is presented. An open scene
// only earns a log line.
HRESULT DeviceCore::Present(const RECT*, const RECT*, WindowHandle, const void*) {
  if (tracing) Trace("Present");
  // Covers both phases of a loss; a caller learns from TestCooperativeLevel whether it may reset
  // yet.
  if (IsLost()) return D3DERR_DEVICELOST;
  if (inScene_) LogD3D(4, "Present inside BeginScene/EndScene");
  return BackendPresent();
}

HRESULT DeviceCore::GetDeviceCaps(D3DCAPS8* caps) {
  if (!caps) return D3DERR_INVALIDCALL;
  *caps = caps_;
  return D3D_OK;
}

HRESULT DeviceCore::GetDisplayMode(D3DDISPLAYMODE* mode) {
  if (!mode) return D3DERR_INVALIDCALL;
  *mode = mode_;
  // The size follows the current back buffer, so it changes with Reset, while the other fields
  // stay as given to InitCore.
  mode->Width = params_.BackBufferWidth;
  mode->Height = params_.BackBufferHeight;
  return D3D_OK;
}

HRESULT DeviceCore::ResourceManagerDiscardBytes(std::uint32_t bytes) {
  if (tracing) Trace("ResourceManagerDiscardBytes %u", bytes);
  return D3D_OK;
}

HRESULT DeviceCore::BeginScene() {
  if (tracing) Trace("BeginScene");
  // Scenes do not nest: a second begin fails and leaves the open scene as it is.
  if (inScene_) return Invalid("BeginScene", "a scene is open already");
  inScene_ = true;
  BackendBeginScene();
  return D3D_OK;
}

HRESULT DeviceCore::EndScene() {
  if (tracing) Trace("EndScene");
  if (!inScene_) return Invalid("EndScene", "no scene is open");
  inScene_ = false;
  BackendEndScene();
  return D3D_OK;
}

// Arguments are checked before the loss test, so a wrong call is reported even on a lost device. A
// correct call on a lost device reports success and draws nothing.
HRESULT DeviceCore::Clear(std::uint32_t count, const D3DRECT* rects, std::uint32_t flags, D3DCOLOR colour, float z,
                          std::uint32_t stencil) {
  if (tracing) Trace("Clear %u flags %u colour %08X z %g stencil %u", count, flags, colour, z, stencil);
  if (count > 0 && !rects) return Invalid("Clear", "rectangle count without rectangles");
  if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !depth_)
    return Invalid("Clear", "depth or stencil cleared without a depth surface");
  if (IsLost()) return D3D_OK;
  BackendClear(count, rects, flags, colour, std::clamp(z, 0.0f, 1.0f), stencil);
  return D3D_OK;
}

HRESULT DeviceCore::SetViewport(const D3DVIEWPORT8* vp) {
  if (!vp) return Invalid("SetViewport", "no viewport");
  if (tracing) Trace("SetViewport %u %u %u %u %g %g", vp->X, vp->Y, vp->Width, vp->Height, vp->MinZ, vp->MaxZ);
  const CoreSurface* t = target_;
  if (vp->Width == 0 || vp->Height == 0 ||
      (t && (static_cast<std::uint64_t>(vp->X) + vp->Width > t->width ||
             static_cast<std::uint64_t>(vp->Y) + vp->Height > t->height)))
    return Invalid("SetViewport", "viewport outside the render target");
  // Written as the negation of what is allowed, so that a NaN, which fails every comparison, is
  // refused too.
  if (!(vp->MinZ >= 0.0f && vp->MaxZ <= 1.0f && vp->MinZ <= vp->MaxZ))
    return Invalid("SetViewport", "depth range outside 0..1");
  // While a block is being recorded the value goes into the block alone; the device and
  // GetViewport keep the old viewport.
  if (recording_) {
    recording_->viewport = true;
    recording_->values.viewport = *vp;
    return D3D_OK;
  }
  state_.viewport = *vp;
  dirty_ |= kDirtyViewport;
  return D3D_OK;
}

HRESULT DeviceCore::GetViewport(D3DVIEWPORT8* vp) {
  if (!vp) return D3DERR_INVALIDCALL;
  *vp = state_.viewport;
  return D3D_OK;
}

// The ramp lives outside state_, so the return to default states in Reset does not touch it.
void DeviceCore::SetGammaRamp(std::uint32_t, const D3DGAMMARAMP* ramp) {
  if (!ramp) return;
  if (tracing) Trace("SetGammaRamp");
  gamma_ = *ramp;
  BackendGamma();
}

void DeviceCore::GetGammaRamp(D3DGAMMARAMP* ramp) {
  if (ramp) *ramp = gamma_;
}

// The tolerance is just under one 8-bit step of 257. A ramp built as i * 256 still counts as
// identity, being off by 255 at the top entry, while one shifted by a whole step does not.
bool DeviceCore::GammaIsIdentity() const {
  for (int i = 0; i < 256; ++i) {
    const int want = i * 257;
    if (std::abs(gamma_.red[i] - want) > 256 || std::abs(gamma_.green[i] - want) > 256 ||
        std::abs(gamma_.blue[i] - want) > 256)
      return false;
  }
  return true;
}

// ---------------------------------------------------------------- surfaces and targets

HRESULT DeviceCore::GetBackBuffer(std::uint32_t index, BackBufferType, Surface** surface) {
  // Index 0 is the only one accepted, whatever BackBufferCount says, and the type is ignored. The
  // caller gets a reference and has to release it.
  if (!surface || index != 0 || !backBuffer_) return Invalid("GetBackBuffer", "only back buffer 0 exists");
  backBuffer_->AddRef();
  *surface = backBuffer_.get();
  return D3D_OK;
}

// The output is written before the test, so without a depth surface the caller gets null along
// with the error.
HRESULT DeviceCore::GetDepthStencilSurface(Surface** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = depth_;
  if (!depth_) return D3DERR_NOTAVAILABLE;
  depth_->AddRef();
  return D3D_OK;
}

HRESULT DeviceCore::GetRenderTarget(Surface** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = target_;
  if (target_) target_->AddRef();
  return D3D_OK;
}

// A null target keeps the current one, whereas a null depth surface unbinds depth. All checks
// precede the switch, so a refused call changes nothing.
HRESULT DeviceCore::SetRenderTarget(Surface* target, Surface* depth) {
  auto* t = static_cast<CoreSurface*>(target);
  auto* d = static_cast<CoreSurface*>(depth);
  if (tracing) Trace("SetRenderTarget %p %p", static_cast<void*>(t), static_cast<void*>(d));
  if (!t) t = target_;
  const bool colourOk = t && (t->kind == CoreSurface::Kind::BackBuffer || t->kind == CoreSurface::Kind::RenderTarget ||
                              (t->kind == CoreSurface::Kind::TextureLevel && t->texture->IsRenderTarget()));
  if (!colourOk) return Invalid("SetRenderTarget", "the colour surface is not a render target");
  if (d) {
    const bool depthOk = d->kind == CoreSurface::Kind::AutoDepth || d->kind == CoreSurface::Kind::DepthStencil ||
                         (d->kind == CoreSurface::Kind::TextureLevel && d->texture->IsDepth());
    if (!depthOk) return Invalid("SetRenderTarget", "the depth surface is not a depth-stencil surface");
    // Depth may be larger than the target but not smaller: 1024x1024 serves a 1024x768 target,
    // 1024x512 does not.
    if (d->width < t->width || d->height < t->height)
      return Invalid("SetRenderTarget", "the depth surface is smaller than the render target");
  }
  SetTargetRefs(t, d);
  // Every successful call puts the viewport back to the whole target, so a smaller one has to be
  // set again afterwards. This goes straight to the device even during a recording.
  state_.viewport = D3DVIEWPORT8{0, 0, t->width, t->height, 0.0f, 1.0f};
  dirty_ |= kDirtyViewport;
  return D3D_OK;
}

// Carries each rectangle through a temporary 32-bit BGRA buffer, which lets the two formats
// differ; sizes are never scaled. Rectangles are checked one at a time, so those before a bad one
// have already been copied when the call fails.
HRESULT DeviceCore::CopyRects(Surface* source, const RECT* rects, std::uint32_t count, Surface* dest,
                              const POINT* points) {
  auto* s = static_cast<CoreSurface*>(source);
  auto* d = static_cast<CoreSurface*>(dest);
  if (tracing) Trace("CopyRects %u", count);
  if (!s || !d || s == d) return Invalid("CopyRects", "two different surfaces are needed");
  if (count > 0 && !rects) return Invalid("CopyRects", "rectangle count without rectangles");
  if (s->IsDepth() || d->IsDepth() || GetFormatInfo(s->format).compressed || GetFormatInfo(d->format).compressed ||
      GetFormatInfo(s->format).planar || GetFormatInfo(d->format).planar)
    return Invalid("CopyRects", "depth, compressed and planar surfaces are not copied");
  // A count of 0 stands for one pass over the whole source.
  const std::uint32_t n = count ? count : 1;
  for (std::uint32_t i = 0; i < n; ++i) {
    RECT r = count ? rects[i] : WholeRect(s->width, s->height);
    // Without points a rectangle lands at the position it had in the source.
    POINT p = points ? points[i] : POINT{r.left, r.top};
    if (!ValidRect(r, s->width, s->height)) return Invalid("CopyRects", "source rectangle outside the surface");
    const std::uint32_t w = r.right - r.left, h = r.bottom - r.top;
    // The destination takes its size from the source: {10, 10, 42, 42} sent to point (100, 50)
    // becomes {100, 50, 132, 82}.
    RECT dr{p.x, p.y, p.x + static_cast<std::int32_t>(w), p.y + static_cast<std::int32_t>(h)};
    if (!ValidRect(dr, d->width, d->height)) return Invalid("CopyRects", "destination outside the surface");
    std::vector<std::uint8_t> bgra(static_cast<std::size_t>(w) * h * 4);
    // Read the source.
    if (s->kind == CoreSurface::Kind::Image || (s->kind == CoreSurface::Kind::TextureLevel && s->texture->lockable)) {
      const std::vector<std::uint8_t>& src =
          s->kind == CoreSurface::Kind::Image ? s->data : s->texture->levels[s->level].data;
      const std::uint32_t pitch = s->kind == CoreSurface::Kind::Image ? s->pitch : s->texture->levels[s->level].pitch;
      const std::uint32_t bpp = GetFormatInfo(s->format).bytes;
      // The start is rows times pitch plus columns times pixel size: left 10, top 4, a pitch of
      // 256 and 2 bytes a pixel give byte 1044.
      ConvertToBgra8(s->format, src.data() + r.top * pitch + r.left * bpp, pitch, w, h, bgra.data(), w * 4);
    } else if (!BackendReadSurface(*s, r, bgra.data(), w * 4)) {
      return Invalid("CopyRects", "the source cannot be read");
    }
    // Write the destination.
    if (d->kind == CoreSurface::Kind::Image || (d->kind == CoreSurface::Kind::TextureLevel && d->texture->lockable)) {
      std::vector<std::uint8_t>& dst =
          d->kind == CoreSurface::Kind::Image ? d->data : d->texture->levels[d->level].data;
      const std::uint32_t pitch = d->kind == CoreSurface::Kind::Image ? d->pitch : d->texture->levels[d->level].pitch;
      const std::uint32_t bpp = GetFormatInfo(d->format).bytes;
      ConvertFromBgra8(d->format, bgra.data(), w * 4, w, h, dst.data() + dr.top * pitch + dr.left * bpp, pitch);
      // The write reached only the CPU copy; without this mark the rectangle would not be among
      // those taken for upload.
      if (d->kind == CoreSurface::Kind::TextureLevel) d->texture->MarkDirty(d->level, dr);
    } else if (!BackendWriteSurface(*d, dr, bgra.data(), w * 4)) {
      return Invalid("CopyRects", "the destination cannot be written");
    }
  }
  return D3D_OK;
}

// Writes tightly packed 3-byte pixels, so out needs width * height * 3 bytes. The flag picks both
// row order and channel order: RGB from the top row down, or BGR from the bottom row up.
HRESULT DeviceCore::ReadBackBuffer24(int x, int y, int width, int height, bool rgbTopDown, std::uint8_t* out) {
  if (!out || !backBuffer_) return D3DERR_INVALIDCALL;
  RECT r{x, y, x + width, y + height};
  if (width <= 0 || height <= 0 || !ValidRect(r, backBuffer_->width, backBuffer_->height))
    return Invalid("ReadBackBuffer24", "rectangle outside the back buffer");
  std::vector<std::uint8_t> bgra(static_cast<std::size_t>(width) * height * 4);
  if (!BackendReadSurface(*backBuffer_, r, bgra.data(), width * 4)) return D3DERR_INVALIDCALL;
  for (int row = 0; row < height; ++row) {
    const std::uint8_t* s = bgra.data() + static_cast<std::size_t>(row) * width * 4;
    // Bottom-up output mirrors the row number: with a height of 3, row 0 is written to row 2 and
    // row 2 to row 0.
    std::uint8_t* d = out + static_cast<std::size_t>(rgbTopDown ? row : height - 1 - row) * width * 3;
    for (int i = 0; i < width; ++i, s += 4, d += 3) {
      if (rgbTopDown) {
        // The source pixel is BGRA, so red and blue change places here; the other branch copies
        // them in order, and both drop alpha.
        d[0] = s[2], d[1] = s[1], d[2] = s[0];
      } else {
        d[0] = s[0], d[1] = s[1], d[2] = s[2];
      }
    }
  }
  return D3D_OK;
}

}  // namespace plat::d3d
