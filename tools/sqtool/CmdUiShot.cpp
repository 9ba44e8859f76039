// sqtool uishot: draws a screen with a modal message box over it from a game
// folder's pictures and fonts, on the OpenGL device of an off-screen window,
// and writes the picture as a BMP file. For checking layouts at any screen
// size without starting the game.
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "core/LocalStrings.h"
#include "core/Options.h"
#include "demo/Image.h"
#include "platform/d3d/Device.h"
#include "platform/fs/FileSystem.h"
#include "platform/text/Encoding.h"
#include "platform/window/Window.h"
#include "render/Overlay2D.h"
#include "render/Picture.h"
#include "render/RenderContext.h"
#include "render/RenderStates.h"
#include "render/Texture.h"
#include "render/TextureFont.h"
#include "sqtool/Commands.h"
#include "sqtool/Offscreen.h"
#include "ui/BasicController.h"
#include "ui/MessageBox.h"
#include "ui/ScreenManager.h"
#include "ui/UiHooks.h"

namespace d3d = plat::d3d;

namespace sqtool {
namespace {

// The frame of the message box's loop: draws, keeps the picture, answers.
class UiShotHooks : public UiHooks {
 public:
  void FrameStep() override {
    d3d::Device* dev = gRender.device;
    dev->Clear(0, nullptr, d3d::D3DCLEAR_TARGET | d3d::D3DCLEAR_ZBUFFER, 0xff203040u, 1.0f, 0);
    dev->BeginScene();
    ScreenManager::Draw(0.016f);
    FlushOverlay();
    dev->EndScene();
    ok = screen->Read(rgb);
    MessageBoxWindow::AnswerRunning(mbOk);
  }
  const OffscreenDevice* screen = nullptr;
  bool ok = false;
  std::vector<std::uint8_t> rgb;
};

}  // namespace

int CmdUiShot(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() < 3) {
    err << "usage: uishot GAMEFOLDER OUT.bmp|OUT.png [WIDTH HEIGHT] [TEXT]\n"
           "  TEXT is UTF-8; the game shows it in Windows-1251\n";
    return 2;
  }
  int width = 0, height = 0;
  std::string outPath;
  // Command-line words are UTF-8; the game's texts are Windows-1251.
  const std::string text = plat::text::Utf8ToCp1251(
      args.size() > 5 ? args[5] : "Do you really want to leave the sector? Your squad stays behind.");
  if (int code = PrepareScreenCommand(args, 3, "uishot", width, height, outPath, err)) return code;
  gConfig.SetDefaults();
  LoadLocalStrings();
  OffscreenDevice screen;
  std::string why;
  if (!screen.Create(width, height, "uishot", why)) {
    err << "uishot: " << why << "\n";
    return 1;
  }
  TextureCache::Init();
  if (LoadFonts() != 0) err << "uishot: the fonts did not load; the picture has no text\n";
  TextureFont::RestoreShared();
  CreateSpriteStateBlock();

  UiShotHooks hooks;
  hooks.screen = &screen;
  SetUiHooks(&hooks);
  ScreenManager::Open(ScreenId::MainMenu);
  const int answer = MessageBoxWindow::Show(text.c_str(), mbYes | mbNo, true);
  SetUiHooks(nullptr);
  ScreenManager::CloseAll();

  int code = 0;
  if (!hooks.ok || answer != mbOk) {
    err << "uishot: the frame could not be read back\n";
    code = 1;
  } else if (!WriteScreenPicture(hooks.rgb, width, height, outPath)) {
    err << "uishot: cannot write " << outPath << "\n";
    code = 1;
  } else {
    out << "wrote " << outPath << " (" << width << " x " << height << ")\n";
  }
  ReleaseSpriteStateBlock();
  TextureFont::InvalidateShared();
  FreeFonts();
  TextureCache::Free();
  return code;
}

}  // namespace sqtool
