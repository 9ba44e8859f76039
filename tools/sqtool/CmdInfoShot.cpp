// sqtool infoshot: the item information window over the tactical HUD as the
// game draws it, taken off-screen. The game starts headless in the demo
// level at a fixed seed; the window opens on the main mercenary's item of the
// asked kind (or a new one), with the asked add-ons plugged in and, with
// --graph, its damage button down.
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "app/GameApplication.h"
#include "console/Console.h"
#include "inventory/pockets/PocketSet.h"
#include "inventory/windows/ItemInfoScreen.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "render/ScreenScale.h"
#include "sqtool/Commands.h"
#include "sqtool/Offscreen.h"
#include "sqtool/OffscreenGame.h"
#include "sqtool/ShotFlags.h"
#include "tactical/hud/MainHud.h"

namespace sqtool {
namespace {

constexpr float kInfoShotStep = 1.0f / 60;

}  // namespace

int CmdInfoShot(const Args& args, std::ostream& out, std::ostream& err) {
  const char* usage =
      "usage: sqtool infoshot GAMEDIR OUT.png ENTRY [W H] [--addon KEY]... [--graph]\n"
      "  the information window on the item ENTRY (the main mercenary's, else a new one) over the demo level,\n"
      "  with add-ons plugged in and the damage graph shown\n";
  if (args.size() < 4) {
    err << usage;
    return 2;
  }
  const std::string entry = args[3];
  ShotFlags given;
  if (!given.Parse(args, 4, {{"--graph", 0}, {"--addon", 1}}, 2) || given.Bare().size() == 1) {
    err << usage;
    return 2;
  }
  Args sized = {args[0], args[1], args[2]};
  sized.insert(sized.end(), given.Bare().begin(), given.Bare().end());
  std::vector<std::string> addons;
  for (const auto& use : given.Uses("--addon")) addons.push_back(use.front());
  const bool graph = given.Has("--graph");
  int width = 800, height = 600;
  std::string outPath;
  OffscreenSession session;
  if (int rc = PrepareScreenCommand(sized, 3, "infoshot", width, height, outPath, err)) return rc;
  const std::vector<std::string> options{"--level", "DEMO", "--time", "12:00", "--seed", "1"};
  int rc = 0;
  GameApplication* app = session.Start("infoshot", width, height, options, rc, err);
  if (!app) return rc;
  RunOffscreenFrames(app, 90, kInfoShotStep);
  if (gConsole && gConsole->IsOpen()) gConsole->Close();
  if (MainHud* h = MainHud::Instance(); h && !app->m_Pauser.IsPaused()) h->ClickPauseControl(false);
  std::unique_ptr<Item> made;
  Item* item = nullptr;
  ZMonster* main = MainSelected();
  if (main && main->Inventory)
    for (Item* i : main->Inventory->CollectItems(false, true))
      if (!item && i->This && i->This->Name == entry) item = i;
  if (!item) {
    if (ItemDef* def = FindItemDef(entry)) {
      made.reset((new Item(0, 0, def, nullptr, 0))->InitSpecificData(0));
      item = made.get();
    }
  }
  if (!item || !MainHud::Instance()) {
    err << "infoshot: " << (item ? "the tactical screen did not open" : "no item \"" + entry + "\"") << "\n";
    return 1;
  }
  for (const std::string& key : addons)
    if (ItemDef* def = FindItemDef(key); !def || !item->AttachNewAddon(def, 0)) {
      err << "infoshot: \"" << key << "\" does not plug into " << entry << "\n";
      rc = 1;
    }
  OpenItemInfo(item);
  ItemInfoScreen* info = ShownInfoScreen();
  if (rc == 0 && !info) {
    err << "infoshot: the window did not open\n";
    rc = 1;
  }
  if (rc == 0) {
    // The window's place does not follow the cursor: the shot is the same
    // wherever the pointer was.
    info->MoveTo(int(380 * UiScaleX()), 0);
    if (graph) {
      info->m_DamageButton->m_On = 1;
      info->m_DamageButton->m_PressedLook = 1;
    }
    RunOffscreenFrames(app, 20, kInfoShotStep);
    rc = session.Capture("infoshot", width, height, outPath, out, err);
  }
  if (info) info->Close();
  return rc;
}

}  // namespace sqtool
