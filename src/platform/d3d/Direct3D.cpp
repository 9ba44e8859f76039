// The Direct3D object: one adapter with one hardware device, display modes
// from SDL (a fixed list without a display), the format checks the game
// makes, and device creation for either back end.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/d3d/DeviceCore.h"
#include "platform/d3d/RecordingDevice.h"

namespace plat::d3d {

// Factory of the OpenGL back end, called by CreateDevice with the adjusted parameters, the HalCaps
// record and the desktop mode.
HRESULT CreateGlDevice(const D3DPRESENT_PARAMETERS& params, const D3DCAPS8& caps, const D3DDISPLAYMODE& mode,
                       Device** out);

// Builds the capability record from constants, without asking the driver. GetDeviceCaps and
// CreateDevice both use it, so the limits the game reads are the ones the GL device is given.
D3DCAPS8 HalCaps() {
  // Value-initialised, so a capability not set below reads as zero.
  D3DCAPS8 c{};
  c.DeviceType = D3DDEVTYPE_HAL;
  c.AdapterOrdinal = 0;
  c.Caps2 = D3DCAPS2_CANRENDERWINDOWED;
  c.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE;
  c.MaxTextureWidth = c.MaxTextureHeight = 8192;
  c.MaxTextureBlendStages = kMaxTextureStages;
  c.MaxSimultaneousTextures = kMaxTextureStages;
  c.MaxActiveLights = kMaxLights;
  c.MaxUserClipPlanes = kMaxClipPlanes;
  c.MaxStreams = kMaxStreams;
  c.MaxAnisotropy = 16;
  c.MaxPointSize = 256.0f;
  c.MaxPrimitiveCount = 0xFFFFF;
  c.MaxVertexIndex = 0xFFFFFF;
  c.VertexShaderVersion = D3DVS_VERSION(1, 1);
  c.MaxVertexShaderConst = kMaxVertexShaderConstants;
  c.PixelShaderVersion = D3DPS_VERSION(1, 4);
  return c;
}

namespace {

// Covers the three formats FormatFromSdl can return, so a listed mode's format passes
// CheckDeviceType. A new format there must be added here too.
bool IsDisplayFormat(Format f) { return f == D3DFMT_X8R8G8B8 || f == D3DFMT_R5G6B5 || f == D3DFMT_X1R5G5B5; }

bool IsRenderTargetFormat(Format f) {
  switch (f) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
      return true;
    default:
      return false;
  }
}

// Shared by CheckDeviceFormat and CheckDepthStencilMatch, so a depth format accepted by one is not
// unknown to the other.
bool IsOfferedDepth(Format f) { return f == D3DFMT_D16 || f == D3DFMT_D24S8 || f == D3DFMT_D24X8; }

// The mode list and desktop mode are gathered once in the constructor, and later calls only read
// them. A display change after that is not seen by this object.
class D3DObject final : public Direct3D {
 public:
  // FindModes reads recording_, so the flag has to be set in the initialiser list before the body
  // runs.
  explicit D3DObject(bool recording) : recording_(recording) { FindModes(); }

  std::uint32_t GetAdapterCount() override { return 1; }

  // The record is zeroed first, so fields not written here read as zero, and snprintf cuts long
  // text to fit. SDL returns a null driver name while video is not initialised, which becomes "no
  // display".
  HRESULT GetAdapterIdentifier(std::uint32_t adapter, std::uint32_t, D3DADAPTER_IDENTIFIER8* id) override {
    if (adapter != 0 || !id) return D3DERR_INVALIDCALL;
    std::memset(id, 0, sizeof *id);
    std::snprintf(id->Driver, sizeof id->Driver, "%s", recording_ ? "recording" : "OpenGL 3.3 core");
    const char* video = recording_ ? nullptr : SDL_GetCurrentVideoDriver();
    std::snprintf(id->Description, sizeof id->Description, "OpenGL through SDL (%s)", video ? video : "no display");
    return D3D_OK;
  }

  std::uint32_t GetAdapterModeCount(std::uint32_t adapter) override {
    return adapter == 0 ? static_cast<std::uint32_t>(modes_.size()) : 0;
  }

  HRESULT EnumAdapterModes(std::uint32_t adapter, std::uint32_t mode, D3DDISPLAYMODE* out) override {
    if (adapter != 0 || mode >= modes_.size() || !out) return D3DERR_INVALIDCALL;
    *out = modes_[mode];
    return D3D_OK;
  }

  HRESULT GetAdapterDisplayMode(std::uint32_t adapter, D3DDISPLAYMODE* mode) override {
    if (adapter != 0 || !mode) return D3DERR_INVALIDCALL;
    *mode = desktop_;
    return D3D_OK;
  }

  // The windowed flag has no effect on the answer. A back buffer may match the display or be one
  // of three fixed formats: on an R5G6B5 display A8R8G8B8 passes, while X1R5G5B5 fails because it
  // is only accepted on a display of that same format.
  HRESULT CheckDeviceType(std::uint32_t adapter, DevType type, Format displayFormat, Format backBufferFormat,
                          bool) override {
    if (adapter != 0 || type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
    if (!IsDisplayFormat(displayFormat)) return D3DERR_NOTAVAILABLE;
    if (backBufferFormat != displayFormat && backBufferFormat != D3DFMT_A8R8G8B8 &&
        backBufferFormat != D3DFMT_X8R8G8B8 && backBufferFormat != D3DFMT_R5G6B5)
      return D3DERR_NOTAVAILABLE;
    return D3D_OK;
  }

  // The display format is ignored. Usage decides first, and the resource type and colour format
  // matter for plain textures and surfaces.
  HRESULT CheckDeviceFormat(std::uint32_t adapter, DevType type, Format, std::uint32_t usage, ResourceType resourceType,
                            Format checkFormat) override {
    if (adapter != 0 || type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
    // Tested before the render target flag, so a request with both flags is answered from the
    // depth list alone.
    if (usage & D3DUSAGE_DEPTHSTENCIL) {
      if ((resourceType == D3DRTYPE_SURFACE || resourceType == D3DRTYPE_TEXTURE) && IsOfferedDepth(checkFormat))
        return D3D_OK;
      return D3DERR_NOTAVAILABLE;
    }
    if (usage & D3DUSAGE_RENDERTARGET) return IsRenderTargetFormat(checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
    // Planar pictures are textures only.
    if (resourceType == D3DRTYPE_SURFACE && GetFormatInfo(checkFormat).planar) return D3DERR_NOTAVAILABLE;
    if (resourceType == D3DRTYPE_TEXTURE || resourceType == D3DRTYPE_SURFACE)
      return IsColourTextureFormat(checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
    return D3DERR_NOTAVAILABLE;
  }

  HRESULT CheckDepthStencilMatch(std::uint32_t adapter, DevType type, Format, Format renderTargetFormat,
                                 Format depthStencilFormat) override {
    if (adapter != 0 || type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
    if (!IsRenderTargetFormat(renderTargetFormat) || !IsOfferedDepth(depthStencilFormat)) return D3DERR_NOTAVAILABLE;
    return D3D_OK;
  }

  HRESULT GetDeviceCaps(std::uint32_t adapter, DevType type, D3DCAPS8* caps) override {
    if (adapter != 0 || !caps) return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
    *caps = HalCaps();
    return D3D_OK;
  }

  // Works on a copy of the parameters, so a refused call leaves the caller's structure as it was.
  // The output pointer is cleared before the later checks, so those failures hand back null.
  HRESULT CreateDevice(std::uint32_t adapter, DevType type, WindowHandle focusWindow, std::uint32_t,
                       D3DPRESENT_PARAMETERS* params, Device** device) override {
    if (!device || !params) return D3DERR_INVALIDCALL;
    *device = nullptr;
    if (adapter != 0 || type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
    D3DPRESENT_PARAMETERS p = *params;
    if (!p.hDeviceWindow) p.hDeviceWindow = focusWindow;
    if (p.Windowed) {
      // A window shares the desktop's pixels, so an unknown back buffer format is resolved to the
      // desktop format here.
      if (p.BackBufferFormat == D3DFMT_UNKNOWN) p.BackBufferFormat = desktop_.Format;
    } else if (p.FullScreen_RefreshRateInHz != D3DPRESENT_RATE_DEFAULT) {
      // Full screen asks for a rate the display must list for that size.
      bool listed = std::any_of(modes_.begin(), modes_.end(), [&](const D3DDISPLAYMODE& m) {
        // Size and rate must match, but the colour format is not compared. With the fixed list,
        // 1024x768 at 60 Hz passes and at 75 Hz fails. The default rate skips this search.
        return m.Width == p.BackBufferWidth && m.Height == p.BackBufferHeight &&
               m.RefreshRate == p.FullScreen_RefreshRateInHz;
      });
      if (!listed) {
        LogD3D(3, "CreateDevice: %u Hz is not listed for %ux%u", p.FullScreen_RefreshRateInHz, p.BackBufferWidth,
               p.BackBufferHeight);
        return D3DERR_INVALIDCALL;
      }
    }
    if (p.MultiSampleType != 0) return D3DERR_NOTAVAILABLE;
    HRESULT hr;
    if (recording_) {
      hr = CreateRecordingDevice(p, device);
    } else {
      // Only the GL path needs a window; the recording device is created without one.
      if (!p.hDeviceWindow) {
        LogD3D(5, "CreateDevice: no window to present into");
        return D3DERR_INVALIDCALL;
      }
      hr = CreateGlDevice(p, HalCaps(), desktop_, device);
    }
    // Tells the caller which window and back buffer format were filled in, on success only.
    if (Succeeded(hr)) *params = p;
    return hr;
  }

 protected:
  // Shuts video down only if this object started it, so video started elsewhere keeps its own
  // count.
  ~D3DObject() override {
    if (ownsVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

 private:
  // Drops exact repeats. SDL can list one size in a 24-bit and a 32-bit format, and both become
  // X8R8G8B8 here.
  void AddMode(std::uint32_t w, std::uint32_t h, std::uint32_t rate, Format f) {
    for (D3DDISPLAYMODE& m : modes_)
      if (m.Width == w && m.Height == h && m.RefreshRate == rate && m.Format == f) return;
    modes_.push_back(D3DDISPLAYMODE{w, h, rate, f});
  }

  // Goes by bits per pixel only, not channel order; an unknown SDL format falls to the 32-bit
  // default.
  static Format FormatFromSdl(Uint32 f) {
    switch (SDL_BITSPERPIXEL(f)) {
      case 15:
        return D3DFMT_X1R5G5B5;
      case 16:
        return D3DFMT_R5G6B5;
      default:
        return D3DFMT_X8R8G8B8;
    }
  }

  // Starts from a usable desktop mode that SDL's answer replaces, so a failure at any later step
  // still leaves desktop_ filled.
  void FindModes() {
    desktop_ = D3DDISPLAYMODE{1024, 768, 60, D3DFMT_X8R8G8B8};
    if (!recording_) {
      // Video that is already running is left alone and not owned. The hint must come before
      // initialisation, because SDL installs its handlers then.
      if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        // The game handles SIGINT/SIGTERM itself: SDL must never take them over.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        ownsVideo_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
      }
      // Asks SDL again rather than testing ownsVideo_, since video may have been running before.
      if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetNumVideoDisplays() > 0) {
        // A negative error count simply makes the loop run zero times.
        int n = SDL_GetNumDisplayModes(0);
        for (int i = 0; i < n; ++i) {
          SDL_DisplayMode m;
          if (SDL_GetDisplayMode(0, i, &m) != 0 || m.w <= 0 || m.h <= 0) continue;
          // SDL uses 0 for an unspecified rate; the clamp keeps a negative one from turning into a
          // huge unsigned number.
          AddMode(static_cast<std::uint32_t>(m.w), static_cast<std::uint32_t>(m.h),
                  static_cast<std::uint32_t>(std::max(m.refresh_rate, 0)), FormatFromSdl(m.format));
        }
        SDL_DisplayMode d;
        if (SDL_GetDesktopDisplayMode(0, &d) == 0 && d.w > 0 && d.h > 0)
          desktop_ = D3DDISPLAYMODE{static_cast<std::uint32_t>(d.w), static_cast<std::uint32_t>(d.h),
                                    static_cast<std::uint32_t>(std::max(d.refresh_rate, 0)), FormatFromSdl(d.format)};
      }
    }
    // Also reached when a display exists but gives no usable mode; desktop_ then keeps whatever
    // SDL reported.
    if (modes_.empty()) {
      // No display to ask (headless runs): the common sizes at 60 Hz.
      static const std::uint32_t kSizes[][2] = {{640, 480},  {800, 600},   {1024, 768},  {1152, 864},
                                                {1280, 960}, {1280, 1024}, {1600, 1200}, {1920, 1080}};
      for (const auto& s : kSizes) AddMode(s[0], s[1], 60, D3DFMT_X8R8G8B8);
    }
  }

  bool recording_;
  // True only if FindModes initialised SDL video itself; the destructor relies on it.
  bool ownsVideo_ = false;
  std::vector<D3DDISPLAYMODE> modes_;
  // Also supplies the format for windowed devices and is passed to the GL back end.
  D3DDISPLAYMODE desktop_{};
};

}  // namespace

// Returns null, not an error code, when the caller was built against a different SDK version.
Direct3D* Direct3DCreate8(std::uint32_t sdkVersion) {
  if (sdkVersion != D3D_SDK_VERSION) {
    LogD3D(5, "Direct3DCreate8: version %u asked for, %u offered", sdkVersion, D3D_SDK_VERSION);
    return nullptr;
  }
  return new D3DObject(false);
}

// Never touches SDL: the modes are the fixed list and the desktop is 1024x768 at 60 Hz.
Direct3D* CreateRecordingDirect3D() { return new D3DObject(true); }

}  // namespace plat::d3d
