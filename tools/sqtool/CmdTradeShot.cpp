// sqtool tradeshot: the trade screen as the game draws it, taken off-screen.
// The game starts headless in the demo level at a fixed seed; the squad's
// main mercenary trades with the quartermaster's stores (Marlow's portrait
// and name on the trader's box), one box of rounds is bought, and the
// information window shows a rifle of the offer.
#include <ostream>
#include <string>
#include <vector>

#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "app/GameApplication.h"
#include "console/Console.h"
#include "inventory/trade/Economy.h"
#include "inventory/trade/TradeScreen.h"
#include "inventory/windows/ItemInfoScreen.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "render/ScreenScale.h"
#include "sqtool/Commands.h"
#include "sqtool/Offscreen.h"
#include "sqtool/OffscreenGame.h"
#include "sqtool/ShotFlags.h"
#include "ui/ScreenManager.h"

namespace sqtool {
namespace {

constexpr float kTradeShotStep = 1.0f / 60;

}  // namespace

int CmdTradeShot(const Args& args, std::ostream& out, std::ostream& err) {
  const char* usage =
      "usage: sqtool tradeshot GAMEDIR OUT.png [W H] [--exec FILE]\n"
      "  the trade screen on the quartermaster's stores over the demo level: a box bought, a rifle shown\n";
  ShotFlags given;
  if (args.size() < 3 || !given.Parse(args, 3, {{"--exec", 1}}, 2) || given.Bare().size() == 1) {
    err << usage;
    return 2;
  }
  const std::string exec = given.Value("--exec");
  Args sized = {args[0], args[1], args[2]};
  sized.insert(sized.end(), given.Bare().begin(), given.Bare().end());
  int width = 800, height = 600;
  std::string outPath;
  OffscreenSession session;
  if (int rc = PrepareScreenCommand(sized, 3, "tradeshot", width, height, outPath, err)) return rc;
  const std::vector<std::string> options{"--level", "DEMO", "--time", "12:00", "--seed", "1"};
  int rc = 0;
  GameApplication* app = session.Start("tradeshot", width, height, options, rc, err);
  if (!app) return rc;
  RunOffscreenFrames(app, 90, kTradeShotStep);
  if (!exec.empty() && gConsole) {
    gConsole->Execute(("dev_exec " + exec).c_str());
    RunOffscreenFrames(app, 10, kTradeShotStep);
  }
  if (gConsole && gConsole->IsOpen()) gConsole->Close();
  ZMonster* main = MainSelected();
  Market* market = GetEconomy()->FindMarket("Quartermaster");
  if (!main || !market) {
    err << "tradeshot: " << (main ? "no shop \"Quartermaster\"" : "no main mercenary") << "\n";
    return 1;
  }
  // The week's draw does not decide what the shot shows.
  for (const char* key : {"5.56 Box", "Falcon AR", "Kestrel P9", "Combat Helmet"})
    if (const ItemDef* d = FindItemDef(key)) {
      market->m_Offered[std::size_t(d->Index)] = true;
      if (market->m_Number[std::size_t(d->Index)] < 2) market->m_Number[std::size_t(d->Index)] = 2;
    }
  TradeRequest& r = TheTradeRequest();
  r.mode = tmMarket;
  r.point = main->m_Position;
  SetTradePriceFactors(1, 1);
  // Demo\Trade opens the stores itself: the shot's request then reopens them.
  if (!TheTradeScreen()) ScreenManager::Open(ScreenId::Trade);
  OpenTradeScreen("Quartermaster", "Marlow");
  TradeScreen* s = TheTradeScreen();
  if (!s) {
    err << "tradeshot: the trade screen did not open\n";
    return 1;
  }
  s->EnsureInit();
  RunOffscreenFrames(app, 5, kTradeShotStep);
  if (Item* box = s->FindDeskStack("5.56 Box", true)) s->GiveUnitToCurrent(box);
  if (Item* rifle = s->FindDeskStack("Falcon AR", true)) {
    s->ShowMercPockets(false);
    ShowItemInfo(rifle, nullptr, true);
  }
  RunOffscreenFrames(app, 20, kTradeShotStep);
  rc = session.Capture("tradeshot", width, height, outPath, out, err);
  if (TheTradeScreen()) TheTradeScreen()->PressCancel(false);
  return rc;
}

}  // namespace sqtool
