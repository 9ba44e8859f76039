// The application object: window, device, main loop, window procedure, the
// lost-device path and the end-of-program clean-up.
#include "app/GameApplication.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "MultiPlayer/Manager.h"
#include "MultiPlayer/Recorder.h"
#include "app/AppHudHooks.h"
#include "app/AppMenus.h"
#include "app/DebugLineList.h"
#include "app/DeviceSettings.h"
#include "app/GameState.h"
#include "app/Hooks.h"
#include "app/InputRouting.h"
#include "app/LevelEntry.h"
#include "app/Questions.h"
#include "app/SceneManagers.h"
#include "app/TimeManager.h"
#include "audio/MusicManager.h"
#include "audio/MusicStreamPlayer.h"
#include "audio/SoundManager.h"
#include "console/Console.h"
#include "core/LocalStrings.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/Options.h"
#include "effects/MuzzleFlash.h"
#include "effects/Smoke.h"
#include "game/GameModes.h"
#include "items/ItemDefs.h"
#include "menus/CharSelectScreen.h"
#include "models/MeshObject.h"
#include "platform/d3d/Device.h"
#include "platform/d3d/Mesh.h"
#include "platform/fs/FileSystem.h"
#include "platform/msgbox/MessageBox.h"
#include "platform/window/Window.h"
#include "render/MaterialShaders.h"
#include "render/Overlay2D.h"
#include "render/RenderBatch.h"
#include "render/RenderContext.h"
#include "render/RenderStates.h"
#include "render/Texture.h"
#include "render/TextureFont.h"
#include "strategic/ai/FacePortraits.h"
#include "tactical/camera/TacticalCamera.h"
#include "ui/KeyBindings.h"
#include "ui/ScreenManager.h"
#include "world/Lightmaps.h"
#include "world/ShadowMap.h"
#include "world/SkyManager.h"
#include "world/World.h"

namespace d3d = plat::d3d;
namespace win = plat::window;
namespace mb = plat::msgbox;

// Set by the constructor and cleared by the destructor. The window procedure tests it, because
// messages can arrive while no application exists.
GameApplication* gApp = nullptr;
int ScreenWidth = 800, ScreenHeight = 600;
// The screen's size over the 800 by 600 layout: a 1024 by 768 screen gives 1.28 for both.
float LayoutScaleX = 1.0f, LayoutScaleY = 1.0f;

// Create makes its Direct3D object through this pointer, so it can be exchanged before Create
// runs. A null pointer ends like a missing Direct3D.
GameApplication::Direct3DFactory GameApplication::s_CreateDirect3D = &d3d::Direct3DCreate8;

namespace {

constexpr const char* kCaption = "SQ Project";
// Negative as a signed number, so the Failed checks on the set-up's results take it for a failure.
constexpr int kDeviceError = static_cast<int>(0x80004005u);

// The platform takes a plain function, so this one passes messages on to the application object,
// or to the default handling when there is none.
win::LRESULT WindowProc(std::uint32_t msg, win::WPARAM wParam, win::LPARAM lParam) {
  if (gApp) return gApp->MsgProc(msg, wParam, lParam);
  return win::DefWindowProc(msg, wParam, lParam);
}

int ClockFrame() { return gTimeManager ? gTimeManager->m_FrameCount : -1; }

void RenderMessageBox(const char* text, const char* caption) {
  mb::MessageBox(text, caption, mb::MB_OK | mb::MB_ICONERROR);
}

// The camera's view and, from it, its position: the view's fourth row is the
// eye moved onto the camera's axes (its first three columns).
void TakeCameraView() {
  Matrix4 view;
  // With no camera view to take, the last view and eye position stay in force.
  if (!controller_shell::GetViewMatrix(&view)) return;
  gRender.view = view;
  Vec3 eye;
  // The rotation part is undone by multiplying with its rows. For an unturned view from (0, 2,
  // -10) the fourth row is (0, -2, 10), and the three sums give (0, 2, -10) back.
  eye.x = -(view.m[3][0] * view.m[0][0] + view.m[3][1] * view.m[0][1] + view.m[3][2] * view.m[0][2]);
  eye.y = -(view.m[3][0] * view.m[1][0] + view.m[3][1] * view.m[1][1] + view.m[3][2] * view.m[1][2]);
  eye.z = -(view.m[3][0] * view.m[2][0] + view.m[3][1] * view.m[2][1] + view.m[3][2] * view.m[2][2]);
  gRender.cameraPosition = eye;
}

// The shader materials go with the glass shader recorded among them.
void ReleaseShaderMaterials() {
  MaterialShaders::Release();
  ReleaseGlassShader();
}

// The controller has to renew its matrix first; the other way round the rendering core would get
// the view from before the update.
void UpdateRenderView() {
  controller_shell::UpdateViewMatrix();
  TakeCameraView();
}

// What the rendering core asks of the application and the camera.
class AppRenderHooks : public RenderHooks {
 public:
  int FrameCounter() override { return ClockFrame(); }
  void UpdateViewMatrix() override { UpdateRenderView(); }
  void ShowMessageBox(const char* text, const char* caption) override { RenderMessageBox(text, caption); }
};

}  // namespace

// One hooks object, made at the first call and kept until the program ends, so the reference stays
// valid for whoever stores it.
RenderHooks& GameRenderHooks() {
  static AppRenderHooks hooks;
  return hooks;
}

// Takes the application's own error codes as well as raw results from the device; whatever has no
// case here gets the generic text.
const char* ErrorText(std::uint32_t code) {
  switch (code) {
    case kErrOutOfMemory:
      return "Not enough memory.";
    case kErrNoDirect3D:
      return "Could not initialize Direct3D. You may\nwant to check that the latest version of\nDirectX is correctly "
             "installed on your\nsystem.  Also make sure that this program\nwas compiled with header files that "
             "match\nthe installed DirectX DLLs.";
    case kErrNoCompatibleDevices:
      return "Could not find any compatible Direct3D\ndevices.";
    case kErrNoWindowableDevices:
      return "This sample cannot run in a desktop\nwindow with the current display settings.\nPlease change your "
             "desktop settings to a\n16- or 32-bit display mode and re-run this\nsample.";
    case kErrNoHardwareDevice:
      return "No hardware-accelerated Direct3D devices\nwere found.";
    case kErrHalNotCompatible:
      return "This application requires functionality that is\nnot available on your Direct3D hardware\naccelerator.";
    case kErrNoWindowedHal:
      return "Your Direct3D hardware accelerator cannot\nrender into a window.\n";
    case kErrNoDesktopHal:
      return "Your Direct3D hardware accelerator cannot\nrender into a window with the current\ndesktop display "
             "settings.\n";
    case kErrNoHalThisMode:
      return "This application requires functionality that is\nnot available on your Direct3D hardware\naccelerator "
             "with the current desktop display\nsettings.\n";
    case kErrOutOfVideoMemory:
      return "Not enough video memory.";
    default:
      return "Generic application error. Enable\ndebug output for detailed information.";
  }
}

// ---- construction ----

GameApplication::GameApplication() : m_Settings(std::make_unique<DeviceSettings>()) {
  // The bindings are loaded first because the mouse sensitivity further down is read from them.
  KeyBindings::Load();
  gApp = this;
  ScreenWidth = gConfig.ScreenSizeX > 0 ? gConfig.ScreenSizeX : 800;
  ScreenHeight = gConfig.ScreenSizeY > 0 ? gConfig.ScreenSizeY : 600;
  LayoutScaleX = float(ScreenWidth) / 800.0f;
  LayoutScaleY = float(ScreenHeight) / 600.0f;
  m_BackBufferWidth = ScreenWidth;
  m_BackBufferHeight = ScreenHeight;
  // Negative values are raised to 0 before the conversion. As an unsigned number, -1 would be a
  // huge minimum that no depth format meets.
  m_MinDepthBits = unsigned(std::max(0, gConfig.MinDepthBits));
  m_MinStencilBits = unsigned(std::max(0, gConfig.MinStencilBits));
  m_Windowed = !gConfig.FullScreen;
  m_Capture.thumbWidth = 256;
  // The thumbnail keeps the screen's proportions in whole pixels: 1024 by 768 gives 256 by 192,
  // and 1280 by 1024 gives 256 by 204.
  m_Capture.thumbHeight = 256 * ScreenHeight / ScreenWidth;
  // The default, unless "keys.cfg" named its own.
  m_MouseSensitivity = 0.002f;
  float sensitivity = 0;
  if (KeyBindings::MouseSensitivity(&sensitivity)) m_MouseSensitivity = sensitivity;
  MatrixIdentity(m_Identity);
  MatrixIdentity(m_Projection);
  menus_shell::ResetGameStats();
}

// After Cleanup the device and the Direct3D object are already null, so the releases here serve an
// application that goes without it.
GameApplication::~GameApplication() {
  ::FreeFonts();
  m_Capture.buffer.clear();
  menus_shell::ClearGameStats();
  DestroyConsole();
  KeyBindings::Clear();
  ClearCommands();
  FreeLevelLists();
  if (m_Device) {
    // The rendering core holds a plain pointer; it is cleared before the release so that nothing
    // draws through a dead device.
    if (gRender.device == m_Device) gRender.device = nullptr;
    m_Device->Release();
  }
  if (m_D3D) m_D3D->Release();
  if (gApp == this) gApp = nullptr;
}

// Logs and shows the text for the code, then asks an existing window to close. It returns the code
// unchanged, so that a caller can report and return in one statement.
std::uint32_t GameApplication::DisplayErrorMsg(std::uint32_t code, int kind) {
  std::string text = ErrorText(code);
  // The text is cut before the closing lines are added, so those are never lost.
  if (text.size() > 511) text.resize(511);
  if (kind == emExit) text += "\n\nThe application will now exit.";
  if (kind == emNoHardware) text += "\n\nThere is no avaiable hardware rasterizer.\n";
  LogMessage(5, "%s", text.c_str());
  mb::MessageBox(text.c_str(), kCaption, mb::MB_ICONERROR);
  // During the first start Create builds the device list before the window, so errors and warnings
  // from there have no window to close.
  if (win::HasWindow()) win::SendMessage(win::WM_CLOSE, 0, 0);
  return code;
}

// ---- device creation ----

namespace {

// Returns the first format in the table that has enough bits and that the device accepts, so the
// table's order is the order of preference. Minimums of 16 and 0 take D16 if it works; 24 and 8
// leave only D24S8. When none fits the result is D3DFMT_UNKNOWN and the caller drops the colour
// format.
d3d::Format FindDepthStencil(d3d::Direct3D* direct3d, std::uint32_t adapter, d3d::DevType type, d3d::Format format,
                             unsigned d, unsigned s) {
  struct Candidate {
    d3d::Format format;
    unsigned maxDepth, maxStencil;
  };
  static const Candidate kCandidates[] = {
      {d3d::D3DFMT_D16, 16, 0},   {d3d::D3DFMT_D15S1, 15, 1},   {d3d::D3DFMT_D24X8, 24, 0},
      {d3d::D3DFMT_D24S8, 24, 8}, {d3d::D3DFMT_D24X4S4, 24, 4}, {d3d::D3DFMT_D32, 32, 0},
  };
  for (const Candidate& c : kCandidates) {
    if (d > c.maxDepth || s > c.maxStencil) continue;
    if (d3d::Failed(direct3d->CheckDeviceFormat(adapter, type, format, d3d::D3DUSAGE_DEPTHSTENCIL,
                                                d3d::D3DRTYPE_SURFACE, c.format)))
      continue;
    // A depth format the device can make may still not work together with this colour format, so
    // the pair is asked for separately.
    if (d3d::Failed(direct3d->CheckDepthStencilMatch(adapter, type, format, format, c.format))) continue;
    return c.format;
  }
  return d3d::D3DFMT_UNKNOWN;
}

}  // namespace

// Collects adapters, their devices and each device's modes, then chooses the first device that
// suits the window or full-screen option. Returns 0 with the choice stored in the settings, or an
// error code: no compatible device when the list is empty, no windowable device when nothing in it
// suits.
std::int32_t GameApplication::BuildDeviceList() {
  DeviceSettings& ds = *m_Settings;
  ds.adapters.clear();
  // These four gather over all adapters how far the hardware devices got; they only choose the
  // warning's text at the end.
  bool halExists = false, halCompatible = false, halWindowed = false, halDesktop = false;
  std::uint32_t adapterCount = m_D3D->GetAdapterCount();
  for (std::uint32_t a = 0; a < adapterCount && int(ds.adapters.size()) < DeviceSettings::kMaxAdapters; ++a) {
    AdapterRecord ar;
    m_D3D->GetAdapterIdentifier(a, 0, &ar.id);
    m_D3D->GetAdapterDisplayMode(a, &ar.desktop);

    std::vector<d3d::D3DDISPLAYMODE> modes;
    std::uint32_t modeCount = m_D3D->GetAdapterModeCount(a);
    for (std::uint32_t m = 0; m < modeCount; ++m) {
      d3d::D3DDISPLAYMODE dm = {};
      if (d3d::Failed(m_D3D->EnumAdapterModes(a, m, &dm))) continue;
      if (dm.Width < 800 || dm.Height < 600) continue;
      // Direct3D lists a mode once for each refresh rate. Such entries become one that keeps the
      // highest rate, so 1024 by 768 at 60 and 85 Hz is one mode with 85.
      auto same = std::find_if(modes.begin(), modes.end(), [&](const d3d::D3DDISPLAYMODE& o) {
        return o.Width == dm.Width && o.Height == dm.Height && o.Format == dm.Format;
      });
      if (same != modes.end())
        same->RefreshRate = std::max(same->RefreshRate, dm.RefreshRate);
      else if (int(modes.size()) < DeviceSettings::kMaxListedModes)
        modes.push_back(dm);
    }
    // The desktop's format has to stay first: index 0 is taken for it in the format loop below.
    std::vector<d3d::Format> formats{ar.desktop.Format};
    for (const auto& dm : modes)
      if (std::find(formats.begin(), formats.end(), dm.Format) == formats.end() &&
          int(formats.size()) < DeviceSettings::kMaxFormats)
        formats.push_back(dm.Format);
    // Groups the modes by format, smaller sizes first within a format. The search for the options'
    // size runs over the modes in this order.
    std::stable_sort(modes.begin(), modes.end(), [](const d3d::D3DDISPLAYMODE& x, const d3d::D3DDISPLAYMODE& y) {
      if (x.Format != y.Format) return x.Format > y.Format;
      if (x.Width != y.Width) return x.Width < y.Width;
      return x.Height < y.Height;
    });

    // Hardware is tried before the reference device, so the first match in the final choice is the
    // hardware one when both suit.
    for (d3d::DevType type : {d3d::D3DDEVTYPE_HAL, d3d::D3DDEVTYPE_REF}) {
      DeviceRecord dr;
      dr.type = type;
      if (d3d::Failed(m_D3D->GetDeviceCaps(a, type, &dr.caps))) continue;
      struct Usable {
        d3d::Format format;
        std::uint32_t behaviour;
        d3d::Format depth;
      };
      std::vector<Usable> usable;
      bool canWindow = false, suitsDesktop = false;
      // Finds the colour formats this device can show and, for each, the vertex processing and the
      // depth format it will be created with.
      for (std::size_t fi = 0; fi < formats.size(); ++fi) {
        d3d::Format f = formats[fi];
        if (d3d::Failed(m_D3D->CheckDeviceType(a, type, f, f, false))) continue;
        if (type == d3d::D3DDEVTYPE_HAL) {
          halExists = true;
          canWindow = (dr.caps.Caps2 & d3d::D3DCAPS2_CANRENDERWINDOWED) != 0;
          if (fi == 0) suitsDesktop = true;
        }
        // Software vertex processing is the fallback. A pure device is asked for only together
        // with hardware transform and lighting, since Direct3D allows it only then.
        std::uint32_t behaviour = d3d::D3DCREATE_SOFTWARE_VERTEXPROCESSING;
        if (dr.caps.DevCaps & d3d::D3DDEVCAPS_HWTRANSFORMANDLIGHT) {
          behaviour = d3d::D3DCREATE_HARDWARE_VERTEXPROCESSING;
          if (dr.caps.DevCaps & d3d::D3DDEVCAPS_PUREDEVICE) behaviour |= d3d::D3DCREATE_PUREDEVICE;
        }
        d3d::Format depth = FindDepthStencil(m_D3D, a, type, f, m_MinDepthBits, m_MinStencilBits);
        // Without a depth buffer that meets the minimums the format is of no use, and the modes in
        // it are left out below.
        if (depth == d3d::D3DFMT_UNKNOWN) continue;
        usable.push_back({f, behaviour, depth});
      }
      if (type == d3d::D3DDEVTYPE_HAL) {
        halWindowed = halWindowed || canWindow;
        halDesktop = halDesktop || suitsDesktop;
      }
      for (const auto& dm : modes) {
        // A display mode counts only if its format passed the tests above; it then takes over that
        // format's vertex processing and depth format.
        auto u = std::find_if(usable.begin(), usable.end(), [&](const Usable& x) { return x.format == dm.Format; });
        if (u == usable.end() || int(dr.modes.size()) >= DeviceSettings::kMaxModes) continue;
        dr.modes.push_back({dm.Width, dm.Height, dm.Format, u->behaviour, u->depth});
        if (type == d3d::D3DDEVTYPE_HAL) halCompatible = true;
      }
      // The mode of the options' size, 32-bit when there is one.
      dr.currentMode = 0;
      // Say the options want 1024 by 768 and it exists in 16 and 32 bits: the 32-bit one ends the
      // search. With only 16-bit ones the last of them is taken, and with none of that size mode 0
      // stays.
      int lastOfSize = -1;
      bool found = false;
      for (int m = 0; m < int(dr.modes.size()); ++m) {
        const ModeRecord& mr = dr.modes[m];
        if (int(mr.width) != gConfig.ScreenSizeX || int(mr.height) != gConfig.ScreenSizeY) continue;
        if (mr.format == d3d::D3DFMT_A8R8G8B8 || mr.format == d3d::D3DFMT_X8R8G8B8) {
          dr.currentMode = m;
          found = true;
          break;
        }
        lastOfSize = m;
      }
      if (!found && lastOfSize >= 0) dr.currentMode = lastOfSize;
      // Both flags are raised only for the hardware type, so the reference device is never marked
      // as fit for a window.
      if (suitsDesktop && canWindow) {
        dr.canRenderWindowed = true;
        dr.windowed = true;
      }
      // Devices without modes are left out, and after them adapters without devices, so the choice
      // below meets no empty record.
      if (!dr.modes.empty()) ar.devices.push_back(dr);
    }
    if (!ar.devices.empty()) ds.adapters.push_back(ar);
  }
  if (ds.adapters.empty()) return static_cast<std::int32_t>(kErrNoCompatibleDevices);

  for (int a = 0; a < int(ds.adapters.size()); ++a) {
    for (int d = 0; d < int(ds.adapters[a].devices.size()); ++d) {
      DeviceRecord& dr = ds.adapters[a].devices[d];
      // Full screen takes the first device of the list; a window needs one that can render into
      // it.
      if (!gConfig.FullScreen && !dr.canRenderWindowed) continue;
      ds.currentAdapter = a;
      ds.adapters[a].currentDevice = d;
      m_Windowed = !gConfig.FullScreen;
      if (dr.type == d3d::D3DDEVTYPE_REF) {
        // Reaching the reference device means that no hardware device before it in the list was
        // taken. The tests go from the broadest reason to the narrowest, so the first that holds
        // is the one shown: hardware that exists but has no usable mode gives the "not compatible"
        // text.
        std::uint32_t warning = !halExists       ? kErrNoHardwareDevice
                                : !halCompatible ? kErrHalNotCompatible
                                : !halWindowed   ? kErrNoWindowedHal
                                : !halDesktop    ? kErrNoDesktopHal
                                                 : kErrNoHalThisMode;
        DisplayErrorMsg(warning, emNoHardware);
      }
      return 0;
    }
  }
  return static_cast<std::int32_t>(kErrNoWindowableDevices);
}

// The steps build on each other: the Direct3D object, the device list, the window, then the device
// in that window. Each failure is shown to the player, releases the Direct3D object, leaves m_D3D
// null and returns a code other than 0.
std::int32_t GameApplication::Create() {
  m_D3D = s_CreateDirect3D ? s_CreateDirect3D(d3d::D3D_SDK_VERSION) : nullptr;
  if (!m_D3D) return static_cast<std::int32_t>(DisplayErrorMsg(kErrNoDirect3D, emExit));
  std::int32_t hr = BuildDeviceList();
  if (hr != 0) {
    DisplayErrorMsg(static_cast<std::uint32_t>(hr), emExit);
    m_D3D->Release();
    m_D3D = nullptr;
    return hr;
  }
  // A window that is already there is kept, so only the device side is built anew; the window
  // procedure and the message boxes' parent stay as they were set.
  if (!win::HasWindow()) {
    win::WindowDesc desc;
    desc.title = GetLocalString(930, kCaption);
    desc.width = gConfig.ScreenSizeX;
    desc.height = gConfig.ScreenSizeY;
    desc.fullScreen = gConfig.FullScreen != 0;
    std::string error;
    if (!win::CreateMainWindow(desc, &error)) {
      LogMessage(5, "The game window could not be made: %s", error.c_str());
      DisplayErrorMsg(static_cast<std::uint32_t>(kDeviceError), emExit);
      m_D3D->Release();
      m_D3D = nullptr;
      return kDeviceError;
    }
    win::SetWindowProc(&WindowProc);
    mb::SetParentWindow(win::GetSdlWindow());
  }
  m_Windowed = !gConfig.FullScreen;
  hr = Initialize3DEnvironment();
  if (hr != 0) {
    DisplayErrorMsg(static_cast<std::uint32_t>(hr), emExit);
    m_D3D->Release();
    m_D3D = nullptr;
    return hr;
  }
  DeviceSettings& ds = *m_Settings;
  // Without DXT1 textures in the back buffer's format the option for compressed textures is turned
  // off.
  if (d3d::Failed(m_D3D->CheckDeviceFormat(0, d3d::D3DDEVTYPE_HAL, ds.present.BackBufferFormat, 0,
                                           d3d::D3DRTYPE_TEXTURE, d3d::D3DFMT_DXT1)))
    gConfig.CompressedTextures = 0;
  return 0;
}

// Makes the device for the chosen adapter, device and mode and everything that hangs on it.
// Returns 0 or the failed step's code, which Create shows to the player.
std::int32_t GameApplication::Initialize3DEnvironment() {
  DeviceSettings& ds = *m_Settings;
  AdapterRecord* ar = ds.Adapter();
  DeviceRecord* dr = ds.Device();
  ModeRecord* mode = ds.Mode();
  if (!ar || !dr || !mode) return static_cast<std::int32_t>(kErrNoCompatibleDevices);
  // The parameters are filled in within the settings because ResetDevice hands this same block to
  // the device's Reset.
  d3d::D3DPRESENT_PARAMETERS& pp = ds.present;
  pp = {};
  pp.BackBufferWidth = std::uint32_t(gConfig.ScreenSizeX);
  pp.BackBufferHeight = std::uint32_t(gConfig.ScreenSizeY);
  pp.BackBufferCount = 1;
  pp.MultiSampleType = dr->multiSample;
  pp.SwapEffect = d3d::D3DSWAPEFFECT_DISCARD;
  pp.hDeviceWindow = win::GetSdlWindow();
  pp.Windowed = m_Windowed;
  pp.EnableAutoDepthStencil = true;
  pp.AutoDepthStencilFormat = mode->depthStencil;
  pp.Flags = d3d::D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
  pp.FullScreen_PresentationInterval = d3d::D3DPRESENT_INTERVAL_DEFAULT;
  // A windowed Direct3D 8 device has to use the desktop's format and a refresh rate of 0; full
  // screen uses the chosen mode's format.
  if (m_Windowed) {
    pp.BackBufferFormat = ar->desktop.Format;
    pp.FullScreen_RefreshRateInHz = 0;
  } else {
    pp.BackBufferFormat = mode->format;
    // Only the first try. When the device cannot be made at this rate, the loop below goes down
    // through 100, 85 and 75 Hz to 0, the adapter's default.
    pp.FullScreen_RefreshRateInHz = 120;
  }
  d3d::HRESULT hr = m_D3D->CreateDevice(ds.currentAdapter, dr->type, pp.hDeviceWindow, mode->behaviour, &pp, &m_Device);
  if (d3d::Failed(hr) && !m_Windowed) {
    // The rate that works stays in the parameters, so a later reset asks for the same one.
    for (std::uint32_t rate : {100u, 85u, 75u, 0u}) {
      pp.FullScreen_RefreshRateInHz = rate;
      hr = m_D3D->CreateDevice(ds.currentAdapter, dr->type, pp.hDeviceWindow, mode->behaviour, &pp, &m_Device);
      if (d3d::Succeeded(hr)) break;
    }
  }
  if (d3d::Failed(hr)) {
    m_Device = nullptr;
    // When a hardware device fails, the shadow details are also turned off, so InitDeviceObjects
    // makes no shadow renderer on a later try.
    if (dr->type == d3d::D3DDEVTYPE_HAL) {
      DisplayErrorMsg(static_cast<std::uint32_t>(hr), emNoHardware);
      gConfig.ShadowDetails = 0;
    }
    return hr;
  }
  // Shows one black picture at once, so the window is not left with old contents while the rest is
  // set up.
  m_Device->Clear(0, nullptr, d3d::D3DCLEAR_TARGET | d3d::D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
  m_Device->Present(nullptr, nullptr, nullptr, nullptr);
  SetDefaultRenderStates(m_Device);
  // A window as large as the back buffer, at the desktop's corner.
  if (m_Windowed) win::SetWindowPlacement(0, 0, gConfig.ScreenSizeX, gConfig.ScreenSizeY);
  m_Device->GetDeviceCaps(&ds.caps);
  d3d::Surface* back = nullptr;
  // The size is read back from the device: the projection and the rendering core use what was
  // really made. GetBackBuffer adds a reference, which is given back here.
  if (d3d::Succeeded(m_Device->GetBackBuffer(0, d3d::D3DBACKBUFFER_TYPE_MONO, &back)) && back) {
    back->GetDesc(&ds.backBuffer);
    back->Release();
    m_BackBufferWidth = int(ds.backBuffer.Width);
    m_BackBufferHeight = int(ds.backBuffer.Height);
  }
  BindRenderContext();
  // Meshes of the level a deleted device left behind draw on this one.
  plat::d3d::Mesh::AdoptWaiting(m_Device);
  // The texture format of the options must be one the device can make.
  plat::d3d::Texture* test = nullptr;
  // A small managed texture is made just to test the format and is released at once. When that
  // fails, the replacement is saved, so the next start does not run into it again.
  if (d3d::Failed(m_Device->CreateTexture(256, 256, 1, 0, static_cast<d3d::Format>(gConfig.TextureFormat),
                                          d3d::D3DPOOL_MANAGED, &test)) ||
      !test) {
    LogMessage(5, "Texture format %d cannot be made; %d is used", gConfig.TextureFormat, int(d3d::D3DFMT_A4R4G4B4));
    gConfig.TextureFormat = d3d::D3DFMT_A4R4G4B4;
    gConfig.Save("Config.sqc");
  } else {
    test->Release();
  }
  // InitDeviceObjects runs once for a device; RestoreDeviceObjects runs here and again after each
  // successful reset.
  hr = InitDeviceObjects();
  if (d3d::Failed(hr)) return hr;
  hr = RestoreDeviceObjects();
  if (d3d::Failed(hr)) return hr;
  // A new device after the old one was deleted: the sky's buffers went with
  // it, so the sky is made again as after a reset.
  if (m_SetupState != 0) MakeSkyManager();
  return 0;
}

// Makes the camera, the texture cache, the fonts and the state blocks of the drawing modules.
// DeleteDeviceObjects holds the matching releases. Something added here needs one there and, if it
// would block a device reset, a release and a remake in ResetDevice too. Only missing fonts make
// it fail.
std::int32_t GameApplication::InitDeviceObjects() {
  ::CreateTacticalCamera();
  TextureCache::Init();
  if (::LoadFonts() != 0) {
    LogMessage(5, "InitFont FAILED!");
    return kDeviceError;
  }
  ::CreateSpriteStateBlock();
  ShadowMapRenderer::CreateStateBlocks();
  WorldQuadQueue::CreateDeviceObjects();
  World::CreateStateBlocks();
  CreateBatchStateBlocks();
  ::CreateMeshStateBlock();
  // The material state blocks are recorded with the mesh device objects.
  MaterialShaders::CreateStateBlocks();
  CreateSmokeDeviceObjects();
  SkyManager::CreateStateBlocks();
  // With the shadow details at 0 there is no renderer and gShadowMap has to be tested before use.
  if (gConfig.ShadowDetails > 0) ShadowMapRenderer::Create();
  return 0;
}

// Restores the shared text drawing and sets the projection, the part that is the same for a new
// device and for one that was reset.
std::int32_t GameApplication::RestoreDeviceObjects() {
  if (!TextureFont::RestoreShared()) {
    LogMessage(5, "InitTextHandler FAILED!");
    return kDeviceError;
  }
  float horizontal = 0, vertical = 0;
  // The camera's angles count only when both are above zero; otherwise the ratio below could
  // divide by zero.
  if (!controller_shell::CameraFieldOfView(&horizontal, &vertical) || !(vertical > 0) || !(horizontal > 0)) {
    vertical = 0.7853982f;  // a quarter turn over two
    // At 1024 by 768 this is 0.785 * 1.333 = 1.047, so the ratio handed on below is the picture's
    // own 4:3. The max guards the division against a height of 0.
    horizontal = vertical * float(m_BackBufferWidth) / float(std::max(1, m_BackBufferHeight));
  }
  MatrixPerspectiveFovLH(m_Projection, vertical, horizontal / vertical, 0.3f, 2000.0f);
  if (m_Device) m_Device->SetTransform(d3d::D3DTS_PROJECTION, &m_Projection);
  gRender.projection = m_Projection;
  return 0;
}

// Needed after each new device, because the rendering core keeps its own copies of the pointer,
// the size and the matrices. A reset keeps the device, and its projection is written by
// RestoreDeviceObjects.
void GameApplication::BindRenderContext() {
  gRender.device = m_Device;
  gRender.screenWidth = m_BackBufferWidth;
  gRender.screenHeight = m_BackBufferHeight;
  gRender.identity = m_Identity;
  gRender.projection = m_Projection;
}

// Runs before the effects step and again in BeginFrame, so both use the camera as it stands at
// that moment.
void GameApplication::SyncRenderContext() {
  gRender.realTimeStep = gTimeManager ? gTimeManager->m_RealStep : 0.0f;
  TakeCameraView();
}

// Works in three stages: release what the device must not hold during a reset, reset it, make the
// same things again. Direct3D 8 refuses a reset while state blocks or default-pool resources are
// alive, so a release missing from the first stage makes the whole reset fail. On failure the
// released objects stay released and CheckDevice ends the game.
std::int32_t GameApplication::ResetDevice() {
  TextureFont::InvalidateShared();
  ReleaseSmokeDeviceObjects();
  SkyManager::ReleaseStateBlocks();
  ReleaseBatchStateBlocks();
  WorldQuadQueue::ReleaseDeviceObjects();
  ::ReleaseSpriteStateBlock();
  World::ReleaseStateBlocks();
  ShadowMapRenderer::ReleaseStateBlocks();
  ReleaseShaderMaterials();
  DeleteMeshStateBlock();
  ReleaseSelectionPreview();
  // Noted before the release, so that only a renderer that was in use is brought back.
  const bool shadowRenderer = gShadowMap != nullptr;
  if (shadowRenderer) gShadowMap->Release();
  // While m_SetupState is 0 the debug lines, the muzzle flash renderer and the sky are left alone;
  // the same test below decides whether lines and sky are made again.
  if (m_SetupState != 0) {
    DebugLineList::Destroy();
    // The muzzle flashes' program and state block follow the device; their
    // meshes keep their CPU copies and need nothing when it comes back.
    if (gWeaponFireFx) gWeaponFireFx->renderer.Release();
    FreeSkyManager();
  }
  if (!m_Device) return kDeviceError;
  // What the device still has bound holds references: the released buffers
  // would stay alive and the reset would be refused.
  for (int stage = 0; stage < d3d::kMaxTextureStages; ++stage) m_Device->SetTexture(std::uint32_t(stage), nullptr);
  for (int stream = 0; stream < d3d::kMaxStreams; ++stream)
    m_Device->SetStreamSource(std::uint32_t(stream), nullptr, 0);
  m_Device->SetIndices(nullptr, 0);
  d3d::HRESULT hr = m_Device->Reset(&m_Settings->present);
  if (d3d::Failed(hr)) return hr;
  // A reset puts the device's states back to Direct3D's defaults, so the game's own have to be
  // written again before the state blocks are recorded.
  SetDefaultRenderStates(m_Device);
  hr = RestoreDeviceObjects();
  if (d3d::Failed(hr)) return hr;
  CreateSmokeDeviceObjects();
  SkyManager::CreateStateBlocks();
  CreateBatchStateBlocks();
  WorldQuadQueue::CreateDeviceObjects();
  ::CreateSpriteStateBlock();
  World::CreateStateBlocks();
  ShadowMapRenderer::CreateStateBlocks();
  MaterialShaders::CreateStateBlocks();
  ::CreateMeshStateBlock();
  RestoreSelectionPreview();
  // When the renderer cannot be restored it is destroyed and the reset still counts as done: the
  // game goes on without it.
  if (shadowRenderer && gShadowMap && !gShadowMap->Restore()) ShadowMapRenderer::Destroy();
  if (m_SetupState != 0) {
    DebugLineList::Create();
    MakeSkyManager();
  }
  return 0;
}

// Tells whether this pass may run a frame. A working device gives true. A lost one that cannot be
// reset yet gives false, and the next pass asks again. One ready for a reset is reset here; if
// that fails, the game is saved if possible, the player is told and the main loop ends.
bool GameApplication::CheckDevice() {
  if (!m_Device) return false;
  d3d::HRESULT hr = m_Device->TestCooperativeLevel();
  if (d3d::Succeeded(hr)) return true;
  if (hr != d3d::D3DERR_DEVICENOTRESET) return false;
  if (ResetDevice() == 0) return true;
  std::string text = GetLocalString(929, "The display device was lost and could not be restored.");
  std::string path;
  // The path is added to the message only when the save was really written.
  if (EmergencySave(path)) text += std::string("\n\n") + GetLocalString(956, "The game was saved to ") + path + ".";
  LogMessage(5, "%s", text.c_str());
  mb::MessageBox(text.c_str(), GetLocalString(930, kCaption), mb::MB_SYSTEMMODAL | mb::MB_ICONERROR);
  m_QuitReason = "the display device was lost and could not be restored";
  m_Running = false;
  return false;
}

// Returns true only when a save was written; path then names it. Nothing is tried without a game
// in progress or while saving is not allowed. Exceptions stop here, so that the caller still gets
// to its message and the orderly end.
bool GameApplication::EmergencySave(std::string& path) {
  try {
    if (!IsGameInProgress() || !CanSave()) return false;
    // Every file of the save is written beside its old one and renamed over
    // it only when complete, so a failed save leaves the last emergency save.
    path = "Emergency.sav";
    return SaveGame("Emergency.sav", nullptr, 3, false) == 1;
  } catch (...) {
    LogMessage(5, "Emergency save failed");
    return false;
  }
}

// ---- frames ----

void GameApplication::BeginFrame() {
  // Pictures follow the screen size outside the items' own setters: pockets
  // work out their taken cells again at least once a frame.
  ItemSizesChanged();
  // Black is the rule. The sky's colour is used only on a scene screen with a level that is
  // loaded, not hidden and not changing, and only by day.
  std::uint32_t colour = 0xFF000000u;
  bool sceneScreen = IsSceneScreen(HUDState);
  if (!m_HideLevel && CurrentWorld() && !IsLevelChanging() && sceneScreen && gSkyManager && !gSkyManager->IsNight())
    colour = gSkyManager->GetClearColour();
  if (!m_Device) return;
  // The view is taken before the scene opens, so the whole picture is drawn with one camera.
  SyncRenderContext();
  m_Device->Clear(0, nullptr, d3d::D3DCLEAR_TARGET | d3d::D3DCLEAR_ZBUFFER, colour, 1.0f, 0);
  // m_InScene remembers whether the scene really opened; EndFrame and ModalFrame close it only
  // then.
  m_InScene = d3d::Succeeded(m_Device->BeginScene());
}

void GameApplication::EndFrame() {
  // Other threads (the network handlers) get the game lock while the frame is shown.
  bool released = gMultiPlayer && gMultiPlayer->ReleaseLockOnce();
  if (m_Device) {
    if (m_InScene) m_Device->EndScene();
    m_InScene = false;
    m_Device->Present(nullptr, nullptr, nullptr, nullptr);
  }
  // Taken back only if it was given up above. The guard in RunPass counts on holding the lock when
  // the frame returns.
  if (released) gMultiPlayer->Lock();
}

// Called during loading with the progress from 0 to 1. Each call handles at most one window
// message and keeps the music going; the picture is drawn only when it would visibly change.
void GameApplication::RunLoadingPump(float progress) {
  {
    // The lock covers just the message handling; the inner block ends before the music and the
    // drawing.
    GameLockGuard lock(gMultiPlayer);
    win::Msg msg;
    if (win::PeekMessage(&msg, true)) {
      win::TranslateMessage(&msg);
      win::DispatchMessage(&msg);
    }
  }
  float real = gTimeManager ? gTimeManager->QueryElapsed() : 0.0f;
  if (gMusicStreamPlayer) gMusicStreamPlayer->Tick(real);
  if (gMusicManager) gMusicManager->Tick(real);
  if (progress == 0) hud_shell::ResetLoadingScreen();
  // Steps under 0.03 are not drawn: after a picture at 0.40, 0.42 is skipped and 0.44 is shown. 0
  // and 1 always pass, so the first and the full bar are seen.
  if (progress > 0 && progress < 1 && progress - hud_shell::LoadingScreenProgress() < 0.03f) return;
  // In a window only the first picture clears the back buffer; full screen goes through
  // BeginFrame, which clears each time.
  if (m_Windowed) {
    if (m_Device) {
      m_InScene = d3d::Succeeded(m_Device->BeginScene());
      if (progress == 0)
        m_Device->Clear(0, nullptr, d3d::D3DCLEAR_TARGET | d3d::D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    }
  } else {
    BeginFrame();
  }
  hud_shell::DrawLoadingScreen(progress);
  ::FlushOverlay();
  EndFrame();
}

void GameApplication::ConfirmQuit() {
  // Yes only lowers the flag: the current pass still finishes, and Run leaves its loop at the next
  // test.
  if (AskYesNo(GetLocalString(694, "Do you really want to quit?"))) {
    m_QuitReason = "the player quit";
    m_Running = false;
  }
}

// ---- window procedure and main loop ----

win::LRESULT GameApplication::MsgProc(std::uint32_t msg, win::WPARAM wParam, win::LPARAM lParam) {
  // RunLoadingPump hands out messages while a level is being exchanged. Keys and mouse must not
  // reach a half-built level, so only closing, activation, system commands and the music's events
  // go further.
  if (IsLevelChanging() && msg != win::WM_DESTROY && msg != win::WM_ACTIVATE && msg != win::WM_SYSCOMMAND &&
      msg != win::WM_MUSIC_SLOT0 && msg != win::WM_MUSIC_SLOT1 && msg != win::WM_MUSIC_SPEECH)
    return win::DefWindowProc(msg, wParam, lParam);
  // The range holds the three buttons' presses, releases and double clicks. The wheel lies outside
  // it and still works with the console open.
  bool mouseButton = msg >= win::WM_LBUTTONDOWN && msg <= win::WM_MBUTTONDBLCLK;
  if (mouseButton && IsConsoleOpen()) return win::DefWindowProc(msg, wParam, lParam);

  // False means there is no tactical camera to turn; the callers then do not report the button as
  // pressed.
  auto cameraTurnStart = [&]() {
    if (!::HasTacticalCamera()) return false;
    controller_shell::CameraTurnStart();
    return true;
  };
  switch (msg) {
    case win::WM_DESTROY:
      m_QuitReason = "the window was closed";
      m_Running = false;
      break;
    case win::WM_ACTIVATE:
      // The low word is 0 when the window loses the focus. RunPass then sleeps until a message
      // comes, which a network server must not do, so a server always counts as active.
      m_Active = win::LoWord(wParam) != 0;
      if (IsNetworkServer()) m_Active = true;
      break;
    case win::WM_KEYDOWN:
    case win::WM_SYSKEYDOWN:
      // Noted before the key's code is routed, so the handlers can already ask for it; the release
      // sets it to -1.
      controller_shell::ControllerSetLastKey(int(wParam));
      RouteInputCode(KeyCode(int(wParam)));
      break;
    case win::WM_CHAR:
      // Text that came without a key of its own (input method, compose); what
      // a key typed reaches the focused line through the key already.
      if (!(lParam & win::kCharTypedByKey) && wParam >= 0x20 && wParam <= 0xFF) RouteTypedCharacter(int(wParam));
      break;
    case win::WM_KEYUP:
    case win::WM_SYSKEYUP:
      // Letting go of the key bound to Take ends what was shown while it was held, but only on the
      // main screen.
      if (KeyBindings::ActionForKey(int(wParam)) == BoundAction::Take && HUDState == ScreenId::MainHud)
        hud_shell::ClearHoldToShowFlags();
      controller_shell::ControllerSetLastKey(-1);
      break;
    case win::WM_SYSCOMMAND:
      if (!m_Windowed) {
        // Windows uses the low four bits of a system command itself, so they are masked off before
        // comparing. In full screen, moving, sizing, the key menu and the monitor's power saving
        // are swallowed here.
        unsigned sc = unsigned(wParam) & 0xFFF0u;
        if (sc == win::SC_SIZE || sc == win::SC_MOVE || sc == win::SC_MAXIMIZE || sc == win::SC_KEYMENU ||
            sc == win::SC_MONITORPOWER)
          return 1;
      }
      break;
    case win::WM_LBUTTONDOWN:
      RouteLeftButton(true);
      break;
    case win::WM_LBUTTONUP:
      // The button's state is released first, then the click is sent, so a click acts on letting
      // go and its handlers find the button up.
      RouteLeftButton(false);
      RouteInputCode(InputCode::LeftClick);
      break;
    case win::WM_LBUTTONDBLCLK:
      RouteInputCode(InputCode::DoubleClick);
      break;
    case win::WM_RBUTTONDOWN:
      RouteRightButton(true);
      if (GameState == FrameMode::Tactical) {
        bool turned = true;
        // Right and middle button share the camera turn: with the alternative control or Alt held
        // the right one turns, otherwise the middle one. The middle button's test is the exact
        // opposite, so one press never starts two turns.
        if (gConfig.AlternativeControl || win::IsKeyDown(0x12 /* VK_MENU */)) turned = cameraTurnStart();
        if (turned) RouteRightButton(true);
        controller_shell::ControllerCapture(true);
      }
      break;
    case win::WM_RBUTTONUP:
      // Undoes the press in order: the capture, the button's state, the general release, and last
      // the click itself.
      controller_shell::ControllerCapture(false);
      RouteRightButton(false);
      RouteInputCode(InputCode::ButtonRelease);
      RouteInputCode(InputCode::RightClick);
      break;
    case win::WM_MBUTTONDOWN:
      // The middle button works on every screen outside the menus, while the right button's camera
      // part needs the tactical frame mode.
      if (GameState != FrameMode::Menus) {
        bool turned = true;
        if (!gConfig.AlternativeControl && !win::IsKeyDown(0x12 /* VK_MENU */)) turned = cameraTurnStart();
        if (turned) controller_shell::ControllerMiddleButton(true);
        controller_shell::ControllerCapture(true);
      }
      break;
    case win::WM_MBUTTONUP:
      controller_shell::ControllerCapture(false);
      controller_shell::ControllerMiddleButton(false);
      RouteInputCode(InputCode::ButtonRelease);
      break;
    case win::WM_MOUSEWHEEL: {
      // One notch of the wheel is 120 units, so a delta of -240 gives -2 steps.
      float steps = float(win::WheelDelta(wParam)) / 120.0f;
      // Scrolling comes first. Only a wheel turn that scrolled nothing zooms the camera, by 0.2 a
      // notch, while the screens are told of the turn in both cases.
      if (!ScrollByWheel(steps) && ::HasTacticalCamera() &&
          (HUDState == ScreenId::MainHud || HUDState == ScreenId::RecorderPanel)) {
        // Zooming drops a button release still waiting for the next frame's input.
        m_ReleasePending = false;
        controller_shell::CameraZoom(steps * 0.2f);
      }
      ScreenManager::OnWheel(steps);
      break;
    }
    // The music player's events arrive as window messages, so they are handled on the main loop's
    // thread. -1 stands for the speech, beside slots 0 and 1.
    case win::WM_MUSIC_SLOT0:
      if (gMusicStreamPlayer) gMusicStreamPlayer->OnGraphEvent(0);
      break;
    case win::WM_MUSIC_SLOT1:
      if (gMusicStreamPlayer) gMusicStreamPlayer->OnGraphEvent(1);
      break;
    case win::WM_MUSIC_SPEECH:
      if (gMusicStreamPlayer) gMusicStreamPlayer->OnGraphEvent(-1);
      break;
    default:
      break;
  }
  // Handled messages get the default treatment too, except for the cases above that return early.
  return win::DefWindowProc(msg, wParam, lParam);
}

void GameApplication::Run() {
  win::Msg msg;
  win::PeekMessage(&msg, false);
  // With no display to wait for, each frame would follow the last at once and
  // a headless game (a server, a test's second player) would spin a core:
  // its frames keep a display's sixty a second. The game's clock is the real
  // one either way; only the number of frames changes.
  const bool paced = win::DrawsWithoutDisplay();
  constexpr auto kPeriod = std::chrono::nanoseconds(1000000000 / 60);
  auto next = std::chrono::steady_clock::now();
  while (m_Running) {
    // Only passes that ran a frame are paced. A pass that handled a message goes straight on, so
    // waiting messages are not held to sixty a second.
    if (!RunPass() || !paced) continue;
    const auto now = std::chrono::steady_clock::now();
    if (next > now) std::this_thread::sleep_until(next);
    // Lost time is not caught up. A frame due at 100 ms and ready at 95 waits, and the next is due
    // at about 117; one ready only at 130 puts the next at about 147 instead of starting a burst.
    next = std::max(next, now) + kPeriod;
  }
}

// Handles one message or runs one frame, never both; true means a frame ran. The game lock is held
// for the whole pass, apart from the moment EndFrame gives it up.
bool GameApplication::RunPass() {
  if (!m_Running) return false;
  GameLockGuard lock(gMultiPlayer);
  win::Msg msg;
  // An active game only looks for a message and goes on to its frame. An inactive one waits inside
  // GetMessage and uses no time until something arrives.
  bool got = m_Active ? win::PeekMessage(&msg, true) : win::GetMessage(&msg);
  if (!m_Active && !got) {
    m_QuitReason = "the window system ended the message loop";
    m_Running = false;  // WM_QUIT
    return false;
  }
  if (got) {
    if (msg.message == win::WM_QUIT) {
      m_QuitReason = "the message loop was asked to end";
      m_Running = false;
      return false;
    }
    win::TranslateMessage(&msg);
    win::DispatchMessage(&msg);
    // Frames wait until the queue is empty, so a frame sees all the input that came before it.
    return false;
  }
  // While the device is lost there is no frame at all, so the simulation stands still along with
  // the picture.
  if (m_Active && CheckDevice()) {
    FrameStep();
    return true;
  }
  return false;
}

// ---- shutdown ----

void GameApplication::Cleanup() {
  ShellHooks& h = Hooks();
  // A recording running is written before the game it records goes.
  TheRecorder().Stop(true);
  plat::fs::Remove("Saves\\Temp.sav");
  plat::fs::Remove("Saves\\Actors.sav");
  // The order goes from the users to what they use: screens, scenario, game and level go while the
  // device still exists, and the device objects follow.
  ScreenManager::CloseAll();
  h.FreeScenario();
  ShutdownGame();
  FinalCleanup();
  FreeCachedLevel();
  // The current world is cleared once the cached level is freed, so the later steps find no level.
  SetCurrentWorld(nullptr);
  ::FreeFacePortraits();
  h.FreeMultiplayerNodes();
  TextureFont::InvalidateShared();
  DeleteDeviceObjects();
  TheRecorder().ClearQueue();
  // Done last, so that commands queued during the clean-up are dropped as well.
  ClearCommands();
}

// Takes down all that InitDeviceObjects made, then the device and the Direct3D object. Loaded data
// that does not belong to the device stays, so a new device can take over the running level.
void GameApplication::DeleteDeviceObjects() {
  for (int i = 0; i < kFontCount; ++i)
    if (TextureFont* font = GetFont(i)) font->InvalidateDeviceObjects();
  TextureFont::InvalidateShared();
  ::ReleaseSpriteStateBlock();
  WorldQuadQueue::ReleaseDeviceObjects();
  ReleaseSmokeDeviceObjects();
  SkyManager::ReleaseStateBlocks();
  // The sky's buffers belong to this device (a new device makes a new sky).
  if (m_SetupState != 0) FreeSkyManager();
  // The level stays loaded: its lightmap pages are composed again and its
  // meshes upload their CPU copies again on the next device.
  ::ReleaseLightmapPages();
  // The meshes are told before the device is released; AdoptWaiting binds them to the next one.
  if (m_Device) plat::d3d::Mesh::ReleaseDevice(m_Device);
  ReleaseBatchStateBlocks();
  World::ReleaseStateBlocks();
  ShadowMapRenderer::ReleaseStateBlocks();
  // Only the device textures go: the world, models and screens keep their
  // handles across a device, and the handles load again on the next device.
  TextureCache::ReleaseDevice();
  DeleteMeshStateBlock();
  controller_shell::FreeTacticalCamera();
  if (gShadowMap) gShadowMap->Release();
  ReleaseShaderMaterials();
  if (m_Device) {
    // The order matters: first the rendering core forgets the device, then the device goes, then
    // the Direct3D object that made it. Both members end as null, so the destructor does not
    // release them a second time.
    if (gRender.device == m_Device) gRender.device = nullptr;
    m_Device->Release();
    m_Device = nullptr;
  }
  if (m_D3D) {
    m_D3D->Release();
    m_D3D = nullptr;
  }
}
