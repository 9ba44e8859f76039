/*
 * Lets a command draw the game's screens without a visible window and save the result.
 * PrepareScreenCommand checks the size and enters the game folder, OffscreenDevice::Create makes
 * the window and device and publishes them in gRender, and after the drawing Read fetches the
 * pixels for WriteScreenPicture. The output path is made absolute before the folder changes.
 */
#include "sqtool/Offscreen.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <ostream>

#include "demo/Image.h"
#include "platform/d3d/Device.h"
#include "platform/fs/FileSystem.h"
#include "platform/text/Encoding.h"
#include "platform/window/Window.h"
#include "render/Picture.h"
#include "render/RenderContext.h"
#include "render/RenderStates.h"

namespace d3d = plat::d3d;

namespace sqtool {

// The caller must have checked that args[1] and args[2] exist. The size counts only when both
// numbers are there: with sizeAt = 3 and four words it stays 800 x 600. A word that is no number
// reads as 0 and is refused by the range test.
int PrepareScreenCommand(const std::vector<std::string>& args, std::size_t sizeAt, const char* name, int& width,
                         int& height, std::string& outPath, std::ostream& err) {
  width = args.size() > sizeAt + 1 ? std::atoi(args[sizeAt].c_str()) : 800;
  height = args.size() > sizeAt + 1 ? std::atoi(args[sizeAt + 1].c_str()) : 600;
  if (width < 320 || height < 240 || width > 4096 || height > 4096) {
    err << name << ": the screen size must be between 320 x 240 and 4096 x 4096\n";
    return 2;
  }
  return EnterScreenCommandFolder(args[1], args[2], name, outPath, err);
}

int EnterScreenCommandFolder(const std::string& gameFolder, const std::string& out, const char* name,
                             std::string& outPath, std::ostream& err) {
  // Must come before ChangeFolder, or a relative name would end up inside the game folder.
  outPath = std::filesystem::absolute(out).string();
  if (!plat::fs::ChangeFolder(gameFolder)) {
    err << name << ": no game folder " << gameFolder << "\n";
    return 1;
  }
  return 0;
}

OffscreenDevice::~OffscreenDevice() {
  // Cleared only while it is still this device, so one published later by someone else is left
  // alone.
  if (gRender.device == device_) gRender.device = nullptr;
  if (device_) device_->Release();
  if (d3d_) d3d_->Release();
  // The window goes too, so that a tool can draw again in the same process.
  if (ownsWindow_) plat::window::DestroyMainWindow();
}

// On failure `why` has the reason and the destructor frees whatever was already made.
bool OffscreenDevice::Create(int width, int height, const char* title, std::string& why) {
  // The last 0 keeps a driver already set in the environment. It has to be set before the window
  // is made, as SDL picks its driver when video starts.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  plat::window::WindowDesc desc;
  desc.title = title;
  desc.width = width;
  desc.height = height;
  if (!plat::window::CreateMainWindow(desc, &why)) {
    why = "no window: " + why;
    return false;
  }
  // Set only once the window exists, so the destructor never closes one that was not made here.
  ownsWindow_ = true;
  d3d_ = d3d::Direct3DCreate8(d3d::D3D_SDK_VERSION);
  d3d::D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = std::uint32_t(width);
  pp.BackBufferHeight = std::uint32_t(height);
  pp.BackBufferFormat = d3d::D3DFMT_X8R8G8B8;
  pp.BackBufferCount = 1;
  pp.SwapEffect = d3d::D3DSWAPEFFECT_DISCARD;
  pp.hDeviceWindow = plat::window::GetSdlWindow();
  pp.Windowed = true;
  pp.EnableAutoDepthStencil = true;
  pp.AutoDepthStencilFormat = d3d::D3DFMT_D24S8;
  pp.Flags = d3d::D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
  if (!d3d_ || d3d::Failed(d3d_->CreateDevice(0, d3d::D3DDEVTYPE_HAL, pp.hDeviceWindow,
                                              d3d::D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device_))) {
    why = "no OpenGL device";
    return false;
  }
  width_ = width;
  height_ = height;
  gRender.device = device_;
  gRender.screenWidth = width;
  gRender.screenHeight = height;
  SetDefaultRenderStates(device_);
  return true;
}

// Three bytes a pixel: 800 x 600 needs 1,440,000. The buffer has its full size even on failure, so
// the result tells whether it holds a picture, not the size.
bool OffscreenDevice::Read(std::vector<std::uint8_t>& rgb) const {
  rgb.assign(std::size_t(width_) * std::size_t(height_) * 3, 0);
  return device_ && d3d::Succeeded(device_->ReadBackBuffer24(0, 0, width_, height_, true, rgb.data()));
}

// ".png" in any case gives a PNG, and every other ending gives a BMP. A buffer that does not fit
// the size exactly is refused, which keeps the loop below within it.
bool WriteScreenPicture(const std::vector<std::uint8_t>& rgb, int width, int height, const std::string& path) {
  const std::size_t count = std::size_t(width) * std::size_t(height);
  if (width <= 0 || height <= 0 || rgb.size() != count * 3) return false;
  std::vector<std::uint32_t> pixels(count);
  // Packs each pixel as opaque ARGB: bytes 12 34 56 (hex) become ff123456.
  for (std::size_t i = 0; i < count; ++i)
    pixels[i] = 0xff000000u | std::uint32_t(rgb[i * 3]) << 16 | std::uint32_t(rgb[i * 3 + 1]) << 8 | rgb[i * 3 + 2];
  const std::string ext = plat::text::AsciiLower(std::filesystem::path(path).extension().string());
  std::vector<std::uint8_t> bytes;
  if (ext == ".png") {
    demo::Image image;
    image.width = width;
    image.height = height;
    image.pixels = std::move(pixels);
    bytes = demo::EncodePng(image);
  } else {
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.pixels = std::move(pixels);
    WriteBmp(picture, bytes);
  }
  // No bytes means the encoding failed; nothing is written then, so an existing picture stays.
  return !bytes.empty() && plat::fs::WriteAtomic(path, bytes.data(), bytes.size());
}

}  // namespace sqtool
