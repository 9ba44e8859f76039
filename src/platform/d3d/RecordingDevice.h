// The recording back end: the device's full state machine without a GPU. It
// logs every call as a line of text and every draw with a copy of the state
// and of the vertices it read, and keeps a CPU picture of each render target
// that Clear fills, so tests of drawing code can check what was drawn and how.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/d3d/DeviceCore.h"

namespace plat::d3d {

struct RecordedDraw {
  DrawCall call;                  // userVertices/userIndices point nowhere afterwards
  DeviceState state;              // the state at the draw (texture pointers not referenced)
  CoreSurface* target = nullptr;  // render target and depth at the draw
  CoreSurface* depth = nullptr;
  std::vector<std::uint8_t> vertices;  // stream 0 (or the caller's) bytes from vertex 0 of the draw
  std::uint32_t stride = 0;
  std::vector<std::uint32_t> indices;  // indexed draws: the indices used (base vertex not added)
};

struct RecordedUpload {
  CoreTexture* texture = nullptr;
  std::uint32_t level = 0;
  RECT rect{};
};

class RecordingDevice final : public DeviceCore {
 public:
  ~RecordingDevice() override { ShutdownCore(); }
  // Lines such as "SetRenderState ZENABLE 1"; off with keepCalls = false.
  std::vector<std::string> calls;
  std::vector<RecordedDraw> draws;
  // Texture rectangles sent "to the GPU": uploaded at the first draw after a
  // change, for the textures that draw uses.
  std::vector<RecordedUpload> uploads;
  bool keepCalls = true;
  bool keepDraws = true;

  void ClearLog() {
    calls.clear();
    draws.clear();
    uploads.clear();
  }
  // Number of logged calls that start with `prefix`.
  std::size_t CountCalls(const std::string& prefix) const;

  // The CPU picture of a render target (B, G, R, A rows), made on first use.
  std::vector<std::uint8_t>& Picture(CoreSurface* surface);

  void TraceLine(const std::string& line) override;
  void BackendClear(std::uint32_t count, const D3DRECT* rects, std::uint32_t flags, D3DCOLOR colour, float z,
                    std::uint32_t stencil) override;
  void BackendDraw(const DrawCall& call) override;
  bool BackendReadSurface(CoreSurface& s, const RECT& r, std::uint8_t* out, std::uint32_t pitch) override;
  bool BackendWriteSurface(CoreSurface& s, const RECT& r, const std::uint8_t* bgra, std::uint32_t pitch) override;
  void BackendResourceGone(CoreResource& r) override;
  HRESULT BackendResize() override;

 private:
  // A clear of the whole target only notes its colour; the pixels are
  // filled when the picture is first read or partly changed.
  struct CpuPicture {
    std::vector<std::uint8_t> bytes;
    bool solid = false;
    std::uint8_t colour[4] = {};
  };
  std::map<const CoreSurface*, CpuPicture> pictures_;
};

// A recording device of the given back-buffer size, without any window.
RecordingDevice* CreateRecordingDevice(std::uint32_t width = 800, std::uint32_t height = 600, bool autoDepth = true);
// Used by the Direct3D object of the recording back end.
HRESULT CreateRecordingDevice(const D3DPRESENT_PARAMETERS& params, Device** out);
// A Direct3D object whose devices record (enumeration as without a display).
Direct3D* CreateRecordingDirect3D();

}  // namespace plat::d3d
