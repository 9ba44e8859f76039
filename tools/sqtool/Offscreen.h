// The OpenGL device of an off-screen window as the rendering core's device,
// for tools that draw pictures without starting the game.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace plat::d3d {
class Device;
class Direct3D;
}  // namespace plat::d3d

namespace sqtool {

class OffscreenDevice {
 public:
  OffscreenDevice() = default;
  ~OffscreenDevice();
  OffscreenDevice(const OffscreenDevice&) = delete;
  OffscreenDevice& operator=(const OffscreenDevice&) = delete;

  // A window of the size and its device, installed in gRender with the
  // default render states; false with the reason.
  bool Create(int width, int height, const char* title, std::string& why);
  plat::d3d::Device* Device() const { return device_; }
  // The back buffer, rows from the top, R G B.
  bool Read(std::vector<std::uint8_t>& rgb) const;

 private:
  int width_ = 0, height_ = 0;
  plat::d3d::Direct3D* d3d_ = nullptr;
  plat::d3d::Device* device_ = nullptr;
  bool ownsWindow_ = false;
};

}  // namespace sqtool
