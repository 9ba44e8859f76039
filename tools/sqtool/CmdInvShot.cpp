// sqtool invshot: an actor's body doll with its kit, drawn off-screen as the
// game's doll window shows it (every pinned container's panel open, or the
// quick bar), written as a picture. For checking the inventory's pictures
// and layout at any screen size without starting the game.
#include <cctype>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "Monster/actors/ZMonster.h"
#include "app/AppHudHooks.h"
#include "core/Options.h"
#include "demo/Image.h"
#include "inventory/pockets/PocketSet.h"
#include "platform/d3d/Device.h"
#include "platform/fs/FileSystem.h"
#include "render/Overlay2D.h"
#include "render/Picture.h"
#include "render/RenderContext.h"
#include "render/RenderStates.h"
#include "render/Texture.h"
#include "render/TextureFont.h"
#include "sqtool/ActorReading.h"
#include "sqtool/Commands.h"
#include "sqtool/Offscreen.h"
#include "ui/ScreenManager.h"
#include "ui/Window.h"

namespace d3d = plat::d3d;

namespace sqtool {

int CmdInvShot(const Args& args, std::ostream& out, std::ostream& err) {
  Args words = {"invshot"};
  bool quick = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--quick")
      quick = true;
    else
      words.push_back(args[i]);
  }
  if (words.size() != 4 && words.size() != 6) {
    err << "usage: invshot GAMEDIR OUT.png|OUT.bmp FILE [WIDTH HEIGHT] [--quick]\n"
           "  FILE  an actor definition (Squad\\Hale); --quick draws the quick bar instead of the doll\n";
    return 2;
  }
  const std::string file = words[3];
  // The size words follow the file: move them to where the shared start reads them.
  Args sized = {words[0], words[1], words[2]};
  if (words.size() == 6) sized.insert(sized.end(), {words[4], words[5]});
  int width = 0, height = 0;
  std::string outPath;
  if (int code = PrepareScreenCommand(sized, 3, "invshot", width, height, outPath, err)) return code;
  gConfig.SetDefaults();
  OffscreenDevice screen;
  std::string why;
  if (!screen.Create(width, height, "invshot", why)) {
    err << "invshot: " << why << "\n";
    return 1;
  }
  TextureCache::Init();
  int code = 0;
  {
    ActorReading reading("", 0, 1, err);
    if (LoadFonts() != 0) err << "invshot: the fonts did not load; the picture has no text\n";
    TextureFont::RestoreShared();
    CreateSpriteStateBlock();
    std::string shown;
    const std::vector<ZMonster*> actors = reading.Read(file, nullptr, false, "invshot", shown, err);
    PocketSet* doll = actors.empty() ? nullptr : actors.front()->Inventory;
    if (!actors.empty() && !doll) err << "invshot: " << shown << " gives an actor without pockets\n";
    std::vector<std::uint8_t> rgb;
    if (doll) {
      // The doll alone, on a bare tactical screen (no HUD plates around it).
      ShowHudOnTacticalScreen(false);
      ScreenManager::Open(0);
      Window* shownOn = ScreenManager::Current();
      // As the doll window opens it: the doll and every pinned container's panel.
      std::function<void(PocketSet*)> layout = [&](PocketSet* set) {
        if (quick)
          set->UseAltLayout(true);
        else
          set->m_AltLayout = false;
        for (int k = 0; k < set->PinCount(); ++k)
          if (PocketSet* nested = set->Pin(k)->Nested()) layout(nested);
      };
      layout(doll);
      if (shownOn) doll->AttachWidgets(shownOn->m_Controls, false, quick);
      d3d::Device* dev = gRender.device;
      dev->Clear(0, nullptr, d3d::D3DCLEAR_TARGET | d3d::D3DCLEAR_ZBUFFER, 0xff203040u, 1.0f, 0);
      dev->BeginScene();
      ScreenManager::Draw(0.016f);
      FlushOverlay();
      dev->EndScene();
      if (!shownOn || !screen.Read(rgb)) rgb.clear();
      if (shownOn) doll->DetachWidgets(shownOn->m_Controls, false, quick);
      ScreenManager::CloseAll();
    }
    if (!doll) {
      code = 1;
    } else if (rgb.size() != std::size_t(width) * std::size_t(height) * 3) {
      err << "invshot: the frame could not be read back\n";
      code = 1;
    } else if (!WriteScreenPicture(rgb, width, height, outPath)) {
      err << "invshot: cannot write " << outPath << "\n";
      code = 1;
    } else {
      out << "wrote " << outPath << " (" << width << " x " << height << ")\n";
    }
    ReleaseSpriteStateBlock();
    TextureFont::InvalidateShared();
    FreeFonts();
  }
  TextureCache::Free();
  return code;
}

}  // namespace sqtool
