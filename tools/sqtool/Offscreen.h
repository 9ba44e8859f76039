// The OpenGL device of an off-screen window as the rendering core's device,
// for tools that draw pictures without starting the game.
#pragma once
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace plat::d3d {
class Device;
class Direct3D;
}  // namespace plat::d3d

namespace sqtool {

// The drawing commands' shared start: the screen size in words `sizeAt` and
// `sizeAt + 1` (800 x 600 without them), checked, the output path made
// absolute and the game folder made current. 0 when ready, else the exit code
// after saying why on `err`.
int PrepareScreenCommand(const std::vector<std::string>& args, std::size_t sizeAt, const char* name, int& width,
                         int& height, std::string& outPath, std::ostream& err);

// PrepareScreenCommand's second half, for commands whose size is an option:
// the output path made absolute and the game folder made current.
int EnterScreenCommandFolder(const std::string& gameFolder, const std::string& out, const char* name,
                             std::string& outPath, std::ostream& err);

// A read-back screen (rows from the top, R G B) written to `path`: a PNG when
// the name ends in .png, else a BMP; the file appears only when whole.
bool WriteScreenPicture(const std::vector<std::uint8_t>& rgb, int width, int height, const std::string& path);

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
