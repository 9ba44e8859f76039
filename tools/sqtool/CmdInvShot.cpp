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
#include "inventory/pockets/ItemIcon.h"
#include "inventory/pockets/PocketSet.h"
#include "inventory/pockets/PocketTypes.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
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
#include "ui/BasicController.h"
#include "ui/ScreenManager.h"
#include "ui/UiRender.h"
#include "ui/Window.h"

namespace d3d = plat::d3d;

namespace sqtool {

// Reads an actor definition, lays out its pockets on a bare tactical screen, draws one frame and
// writes it to the picture file. The flags are separated from the positional words first, and the
// size words are then moved to where PrepareScreenCommand expects them. The device comes up before
// the texture cache, and the cache before the fonts and the actor; they are released in an order
// that leaves the cache and then the device until last. A failure after setup sets code and falls
// through, so that this release still happens.
int CmdInvShot(const Args& args, std::ostream& out, std::ostream& err) {
  Args words = {"invshot"};
  bool quick = false, bad = false;
  std::string holdKey, overType;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--quick") {
      quick = true;
    } else if (args[i] == "--hold" || args[i] == "--over") {
      if (i + 1 >= args.size()) {
        bad = true;
        break;
      }
      (args[i] == "--hold" ? holdKey : overType) = args[i + 1];
      ++i;
    } else {
      words.push_back(args[i]);
    }
  }
  // Four words mean no size was given and six mean both numbers were. --hold and --over are valid
  // only together.
  if (bad || (words.size() != 4 && words.size() != 6) || holdKey.empty() != overType.empty()) {
    err << "usage: invshot GAMEDIR OUT.png|OUT.bmp FILE [WIDTH HEIGHT] [--quick] [--hold KEY --over TYPE]\n"
           "  FILE  an actor definition (Squad\\Hale); --quick draws the quick bar instead of the doll\n"
           "  --hold KEY --over TYPE  a new KEY item on the cursor over the first pocket of TYPE (VestPocketMain)\n";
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
  // The inner block ends the life of the reading and its actors before TextureCache::Free runs.
  int code = 0;
  {
    ActorReading reading("", 0, 1, err);
    // Missing fonts are only reported; the picture is still made.
    if (LoadFonts() != 0) err << "invshot: the fonts did not load; the picture has no text\n";
    TextureFont::RestoreShared();
    CreateSpriteStateBlock();
    std::string shown;
    const std::vector<ZMonster*> actors = reading.Read(file, nullptr, false, "invshot", shown, err);
    // Only the first actor of the file is drawn. A null doll skips the drawing and ends in code 1.
    PocketSet* doll = actors.empty() ? nullptr : actors.front()->Inventory;
    if (!actors.empty() && !doll) err << "invshot: " << shown << " gives an actor without pockets\n";
    std::vector<std::uint8_t> rgb;
    if (doll) {
      // The doll alone, on a bare tactical screen (no HUD plates around it).
      ShowHudOnTacticalScreen(false);
      ScreenManager::Open(ScreenId::MainHud);
      Window* shownOn = ScreenManager::Current();
      // As the doll window opens it: the doll and every pinned container's panel.
      std::function<void(PocketSet*)> layout = [&](PocketSet* set) {
        if (quick)
          set->UseAltLayout(true);
        else
          set->m_AltLayout = false;
        // Goes down through containers within containers, so a pouch pinned to a vest gets the
        // same layout choice as the doll.
        for (int k = 0; k < set->PinCount(); ++k)
          if (PocketSet* nested = set->Pin(k)->Nested()) layout(nested);
      };
      layout(doll);
      // Comes after the layout choice has reached every set, and before the lookup below, which
      // needs the pockets' current widgets.
      if (shownOn) doll->AttachWidgets(shownOn->m_Controls, false, quick);
      // An item on the cursor over a pocket: the pocket marks where it would go.
      BasicController& cursor = GetBasicController();
      Item* held = nullptr;
      if (!holdKey.empty()) {
        ItemDef* def = FindItemDef(holdKey);
        const int type = PocketTypeByName(overType);
        // An unknown type name and a type the doll does not show both end with a null widget and
        // the same message.
        PocketData* over = type > 0 ? doll->FindPocket(type) : nullptr;
        Control* widget = over ? over->CurrentWidget() : nullptr;
        if (!def) err << "invshot: no item is called \"" << holdKey << "\"\n";
        if (!widget) err << "invshot: " << shown << " shows no pocket " << overType << "\n";
        // The frame is still drawn, but code 1 keeps it from being written. Both messages can
        // appear in one run.
        if (!def || !widget) code = 1;
        if (def && widget) {
          held = (new Item(0, 0, def, nullptr, 0))->InitSpecificData(0);
          // The middle of the pocket: a widget at x 100 and 40 wide puts the cursor at 120.
          cursor.SetCursor(widget->m_X + widget->m_Width / 2, widget->m_Y + widget->m_Height / 2);
          cursor.TakeItem(held, nullptr);
          if (HeldItem* h = cursor.CursorItem()) {
            if (const Texture* pic = def->GetPicture(false)) {
              h->width = int(PictureWidth(pic));
              h->height = int(PictureHeight(pic));
            }
            // Shifts the picture by half its size so that it is centred on the cursor: a width of
            // 50 gives -25.
            h->offsetX = -h->width / 2;
            h->offsetY = -h->height / 2;
          }
        }
      }
      d3d::Device* dev = gRender.device;
      dev->Clear(0, nullptr, d3d::D3DCLEAR_TARGET | d3d::D3DCLEAR_ZBUFFER, 0xff203040u, 1.0f, 0);
      dev->BeginScene();
      ScreenManager::Draw(0.016f);
      // Drawn after the screen, so that the held item lies over the pockets.
      if (HeldItem* h = held ? cursor.CursorItem() : nullptr) {
        const int x = cursor.CursorX() + h->offsetX, y = cursor.CursorY() + h->offsetY;
        if (Texture* pic = held->This->GetPicture(false)) UiRender().DrawSprite(pic, float(x), float(y));
        DrawItemIcon(held, x, y, 1, 1, false);
      }
      // Flushed while the scene is still open, so that overlay drawing belongs to this frame.
      FlushOverlay();
      dev->EndScene();
      // An empty buffer stands for a failed read and is caught by the size test below; a good 800
      // x 600 frame holds 1440000 bytes.
      if (!shownOn || !screen.Read(rgb)) rgb.clear();
      // Takes the same arguments as AttachWidgets and runs before CloseAll, while the window's
      // control list still exists.
      if (shownOn) doll->DetachWidgets(shownOn->m_Controls, false, quick);
      if (held) {
        // The cursor leaves its holding mode before the item is deleted, so that it is not left
        // holding a freed item.
        cursor.PopMode();
        delete held;
      }
      ScreenManager::CloseAll();
    }
    if (!doll || code != 0) {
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
    // Undoes the sprite states, shared font data and fonts in the reverse of the order they were
    // set up, while the device still exists.
    ReleaseSpriteStateBlock();
    TextureFont::InvalidateShared();
    FreeFonts();
  }
  TextureCache::Free();
  return code;
}

}  // namespace sqtool
