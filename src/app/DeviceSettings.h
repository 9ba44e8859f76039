// The adapters, devices and display modes found at start-up, and the present
// parameters of the device made from them.
#pragma once
#include <vector>

#include "platform/d3d/D3DTypes.h"

struct ModeRecord {
  std::uint32_t width = 0, height = 0;
  plat::d3d::Format format = plat::d3d::D3DFMT_UNKNOWN;
  std::uint32_t behaviour = 0;
  plat::d3d::Format depthStencil = plat::d3d::D3DFMT_UNKNOWN;
};

// modes is indexed by currentMode, so refilling the list means setting the index again.
struct DeviceRecord {
  plat::d3d::DevType type = plat::d3d::D3DDEVTYPE_HAL;
  plat::d3d::D3DCAPS8 caps = {};
  bool canRenderWindowed = false;
  std::vector<ModeRecord> modes;  // at most kMaxModes
  int currentMode = 0;
  bool windowed = false;
  std::uint32_t multiSample = 0;
};

struct AdapterRecord {
  plat::d3d::D3DADAPTER_IDENTIFIER8 id = {};
  plat::d3d::D3DDISPLAYMODE desktop = {};
  std::vector<DeviceRecord> devices;  // at most 2
  int currentDevice = 0;
};

// The three accessors walk down by index: adapter, then its device, then that device's mode. Their
// pointers lead into vectors, so adding or removing records can leave them dangling.
struct DeviceSettings {
  static constexpr int kMaxAdapters = 10;
  static constexpr int kMaxListedModes = 100;
  static constexpr int kMaxFormats = 20;
  static constexpr int kMaxModes = 150;

  std::vector<AdapterRecord> adapters;
  int currentAdapter = 0;
  plat::d3d::D3DPRESENT_PARAMETERS present = {};
  plat::d3d::D3DCAPS8 caps = {};
  plat::d3d::D3DSURFACE_DESC backBuffer = {};

  // Null when the index is at or past the end, so index 0 with no adapters found gives null.
  AdapterRecord* Adapter() { return currentAdapter < int(adapters.size()) ? &adapters[currentAdapter] : nullptr; }
  DeviceRecord* Device() {
    AdapterRecord* a = Adapter();
    return a && a->currentDevice < int(a->devices.size()) ? &a->devices[a->currentDevice] : nullptr;
  }
  // A missing adapter or device gives null here too; callers need to test just this result.
  ModeRecord* Mode() {
    DeviceRecord* d = Device();
    return d && d->currentMode < int(d->modes.size()) ? &d->modes[d->currentMode] : nullptr;
  }
};
