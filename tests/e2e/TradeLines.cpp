// Trade and the economy in the demo level as "./run --level DEMO" shows it,
// after Demo\Trade: the squad's money on the console, the HUD's plate and
// the doll; the quests' money and market functions; the markets' prices
// for the item rules; the economy's clock. The lines run in order on one game.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "E2eBoxes.h"
#include "E2eGame.h"
#include "E2eInput.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseCommon.h"
#include "MultiPlayer/Manager.h"
#include "app/AppUiHooks.h"
#include "core/HookTable.h"
#include "core/LocalStrings.h"
#include "inventory/pockets/PocketData.h"
#include "inventory/pockets/PocketSet.h"
#include "inventory/pockets/TradeHooks.h"
#include "inventory/trade/Economy.h"
#include "inventory/trade/TradeScreen.h"
#include "inventory/windows/ClipBox.h"
#include "inventory/windows/ItemInfoScreen.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemHooks.h"
#include "platform/window/Window.h"
#include "quest/KeyPlaces.h"
#include "quest/QuestHooks.h"
#include "render/ScreenScale.h"
#include "rules/GameComplexity.h"
#include "tactical/controller/Controller.h"
#include "tactical/hud/MainHud.h"
#include "ui/MessageBox.h"
#include "ui/ScreenManager.h"
#include "ui/TextList.h"
#include "ui/UiHooks.h"

namespace {

using namespace e2e;
namespace win = plat::window;

// Key code of Enter. The talk lines send it after the digit of an answer, and the repair line
// sends it alone to accept the trader's question.
constexpr int kTalkEnter = 0x0d;

// Keys the player presses while the dialogue waits (taken in order).
void TalkKeys(std::initializer_list<int> keys) {
  // The keys are posted to the window's message queue and wait there until the game reads its
  // messages. So a line calls this before the command that opens a talk or a question; called
  // afterwards, the keys would come too late for a command that waits on them.
  for (int k : keys) {
    win::PostMessage(win::WM_KEYDOWN, win::WPARAM(k), 0);
    win::PostMessage(win::WM_KEYUP, win::WPARAM(k), 0);
  }
}

// Plain substring search, line by line. A text broken over two console lines is not found, and
// empty output answers false. Callers pass a short piece such as "open" where the rest of the line
// does not matter, and a longer one where a number counts.
bool SaidLine(const std::vector<std::string>& out, const std::string& text) {
  for (const std::string& line : out)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

// The trade entries this step fills: none may answer its default.
const char* const kFilledTradeHooks[] = {"GetMoney",
                                         "SetMoney",
                                         "AddEconomyCoefficient",
                                         "SetRarityLimit",
                                         "ChangeShopStock",
                                         "ShopValue",
                                         "SetShopItem",
                                         "MarketPrices",
                                         "GlobalTradeMode",
                                         "MoneyText",
                                         "OpenClipExchange",
                                         "InfoWindowShows",
                                         "ClearInfoWindow",
                                         "RefreshInfoWindow",
                                         "OpenInfoWindow",
                                         "InfoWindowItem",
                                         "CompareInInfoWindow",
                                         "ShowItemInfo",
                                         "OpenTradeScreen",
                                         "SetTradeMode",
                                         "TradeCanAfford",
                                         "TradeBlink",
                                         "TradeRecordSale",
                                         "TradeInitItem",
                                         "TradeRefreshValue",
                                         "EconomyPricesOff",
                                         "TakeToDesk",
                                         "IsTradersPart",
                                         "RepriceItem",
                                         "RefreshAfterDrop",
                                         "ClearItemInfo",
                                         "QueueAmmoTransfer",
                                         "TradeDeskItemAt",
                                         "TradeRepairPrice",
                                         "TradeRepair"};

// Counts item objects, not units: a stack adds one however large its count is. A null actor, or
// one without an inventory, gives 0, and items without a definition are passed over. The trade
// lines compare the result before and after a deal, such as boxes + 1 after buying one.
int BoxesOf(ZMonster* a, const char* key) {
  int n = 0;
  if (a && a->Inventory)
    for (Item* i : a->Inventory->CollectItems(false, true)) n += i->This && i->This->Name == key;
  return n;
}

// The market's figures that a visit without a deal must leave as they were.
struct MarketFigures {
  // Six figures per item, one item after another: number, number target, high target, low target,
  // high price, low price. A mismatch reported at index i is figure i % 6 of item i / 6, so index
  // 20 means item 3 and its high target.
  std::vector<float> values;
  // Copies the values, so a later change in the market does not reach an object made earlier. The
  // economy must exist, since its item count sets the length. Two objects made from one market
  // under the same economy line up index by index.
  explicit MarketFigures(const Market& m) {
    for (std::size_t i = 0; i < std::size_t(GetEconomy()->ItemCount()); ++i)
      for (float v :
           {m.m_Number[i], m.m_NumberTarget[i], m.m_HighTarget[i], m.m_LowTarget[i], m.m_HighPrice[i], m.m_LowPrice[i]})
        values.push_back(v);
  }
};

// A pixel of the current shelf that shows the stack (x -1: none).
void ShelfPixelOf(TradeScreen* s, const Item* stack, int* x, int* y) {
  *x = *y = -1;
  // Scans the desk row by row and stops at the first hit, which is the topmost and then leftmost
  // pixel of the stack. Both loops test *x < 0, so setting it ends them together. The point
  // returned lies two pixels further in, off the very edge. StackAt answers for the shelf being
  // shown, so callers select the stack's tab first.
  const Control* desk = s->m_Desk_;
  for (int py = desk->m_Y; py < desk->m_Y + desk->m_Height && *x < 0; ++py)
    for (int px = desk->m_X; px < desk->m_X + desk->m_Width && *x < 0; ++px)
      if (const ShelfItem* under = s->StackAt(px, py); under && under->stack == stack) *x = px + 2, *y = py + 2;
}

// Where an item shows in its owner's pockets on the screen.
bool PixelOfItem(ZMonster* owner, Item* item, int* x, int* y) {
  // Follows the item to its pocket and the pocket to its widget. Without a pocket, or with a
  // missing or hidden widget, the answer is false and x and y stay as the caller set them.
  PocketData* p = owner->Inventory->FindPocketOf(item);
  if (!p || !p->m_Widget || p->m_Widget->IsHidden()) return false;
  // Gives the corner of the item's picture; the four pixels added next move the point inside it.
  p->ItemPictureAt(item, x, y);
  *x += 4, *y += 4;
  // The pixel is checked the other way round: the pocket must name this same item at that point.
  // On false here x and y have already been written, so callers must go by the result and not by
  // the coordinates.
  return p->ItemAt(*x, *y) == item;
}

// A menu entry chosen with the mouse whose message box the player answers:
// the box's text, lines joined by spaces.
std::string ChooseAnswering(Game& g, int x, int y, int row, int answer) {
  // The answerer has to exist before the entry is chosen, because the box comes up during that
  // call and waits there for its answer. It is released before its text is read.
  BoxAnswerer answering(answer);
  ChooseMenuEntry(g, x, y, row);
  answering.Release();
  return answering.Text();
}

// State passes from one line to the next: the money, the selected mercenary, positions and the
// open screen. Several lines therefore end by setting 2500 again, selecting Hale or leaving the
// trade screen. A failed ASSERT returns from its lambda at once and skips that closing part, so
// the lines after it may fail as a result.
const Line kTradeLines[] = {
    {"TheDemoStartsWithTheSquadsMoney",
     [](Game&) {
       // The demo quest's start-up gives it once.
       ASSERT_NE(EconomyIfMade(), nullptr);
       // Read before any line here has set or spent money, so the sum can come from the start-up
       // alone.
       EXPECT_EQ(EconomyIfMade()->GetMoney(), 2500);
     }},

    // Marlow keeps the stores from the start, once: one of him, at the back
    // of the shed, and a talk with him opens them before any scene ran.
    {"MarlowKeepsTheStoresFromTheStart",
     [](Game& g) {
       // The comparison adds 0 or 1 per actor, and actors without a name are passed over before a
       // string is made of it. Dead ones count too, so a second Marlow would show even if he had
       // been killed.
       int marlows = 0;
       senses::ForEachActor([&](ZMonster* a) { marlows += a->Name && std::string(a->Name) == "Marlow"; });
       EXPECT_EQ(marlows, 1);
       ZMonster* marlow = Actor("Marlow");
       ASSERT_NE(marlow, nullptr);
       EXPECT_NEAR(marlow->m_Position.x, -17.0f, 0.5f);
       EXPECT_NEAR(marlow->m_Position.z, 14.8f, 0.5f);
       ASSERT_EQ(ScreenManager::OpenScreen(), ScreenId::MainHud) << "the stores opened without a customer";
       g.Say("dev_select Hale");
       ZMonster* hale = Actor("Hale");
       ASSERT_NE(hale, nullptr);
       // Kept so that Hale can be put back at the end; the talk needs him beside Marlow, the next
       // lines do not.
       const Vec3 was = hale->m_Position;
       // Puts him 1.7 units from Marlow: the same x of -17, and z 16.5 against 14.8. The height
       // comes from looking down from y 3.
       PutActorAt(hale, {-17, GroundBelow({-17, 3, 16}), 16.5f});
       g.Frames(2);
       // Answer 1 opens the stores. The keys must be waiting before dev_talk runs, since the
       // dialogue takes its answers while that command is at work.
       TalkKeys({'1', kTalkEnter});
       g.Say("dev_talk Marlow Hale");
       g.Frames(2);
       ASSERT_EQ(ScreenManager::OpenScreen(), ScreenId::Trade);
       TradeScreen* s = TheTradeScreen();
       ASSERT_NE(s, nullptr);
       EXPECT_EQ(s->m_TraderName, "Marlow");
       // The shop and the trader are two separate names: the request carries the market's, the
       // screen also the man's whose talk opened it.
       EXPECT_EQ(TheTradeRequest().shop, "Quartermaster");
       // Posted before the cancel, because closing the stores brings the talk back and it then
       // waits for an answer. Answer 2 ends it, which is why the main HUD is expected two frames
       // later.
       TalkKeys({'2', kTalkEnter});
       EXPECT_TRUE(SaidLine(g.Say("dev_trade cancel"), "cancelled"));
       g.Frames(2);
       EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::MainHud);
       PutActorAt(hale, was);
       g.Frames(2);
     }},

    {"DemoTradeStandsTheSquadInTheShopAndOpensIt",
     [](Game& g) {
       // Emptied first, so that the 2500 read below must come from the Demo\Trade script and not
       // from the level's start-up, which gave the same sum.
       GetEconomy()->SetMoney(0);
       g.Exec("Demo\\Trade");
       const std::vector<std::string> out = g.Say("money");
       EXPECT_TRUE(SaidLine(out, "Money:  2500")) << (out.empty() ? "" : out.back());
       ASSERT_NE(EconomyIfMade(), nullptr);
       EXPECT_EQ(EconomyIfMade()->GetMoney(), 2500);
       // Marlow keeps the stores at the back of the shed, out of the shop's place.
       const ZMonster* marlow = Actor("Marlow");
       ASSERT_NE(marlow, nullptr);
       EXPECT_NEAR(marlow->m_Position.x, -17.0f, 0.5f);
       EXPECT_NEAR(marlow->m_Position.z, 14.8f, 0.5f);
       const KeyPlace* shed = FindKeyPlace("Quartermaster");
       ASSERT_NE(shed, nullptr);
       // Marlow stands at z 14.8, beyond the key place, although he trades for it. The place is
       // what opens the shop when a mercenary steps in, as a later line shows.
       EXPECT_FALSE(shed->Holds(marlow->m_Position));
       // The six stand in the shed and trade together with the quartermaster.
       ASSERT_EQ(ScreenManager::OpenScreen(), ScreenId::Trade);
       TradeScreen* s = TheTradeScreen();
       ASSERT_NE(s, nullptr);
       EXPECT_EQ(TheTradeRequest().shop, "Quartermaster");
       EXPECT_EQ(s->m_Mercs.size(), 6u);
       EXPECT_FALSE(s->m_Desk.empty());
       // The dolls stay where the screen lays them out, and move again after it.
       PocketSet* haleSet = Actor("Hale")->Inventory;
       // The pocket set belongs to Hale and not to the screen, so the same pointer serves for the
       // check after the trade screen has closed.
       ASSERT_NE(haleSet, nullptr);
       EXPECT_FALSE(haleSet->m_Draggable);
       for (const char* name : {"Hale", "Quist", "Venn", "Brandt", "Rey", "Lorne"}) {
         const ZMonster* a = Actor(name);
         ASSERT_NE(a, nullptr) << name;
         // These bounds are looser than the key place: Marlow at -17, 14.8 would pass them too,
         // though the place does not hold him. They show that the six are in the shed, while the
         // count of six in m_Mercs shows that they take part in the trade.
         EXPECT_GT(a->m_Position.x, -20.0f) << name;
         EXPECT_LT(a->m_Position.x, -14.0f) << name;
         EXPECT_GT(a->m_Position.z, 10.0f) << name;
         EXPECT_LT(a->m_Position.z, 16.0f) << name;
       }
       EXPECT_TRUE(SaidLine(g.Say("dev_trade cancel"), "cancelled"));
       g.Frames(2);
       EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::MainHud);
       EXPECT_TRUE(haleSet->m_Draggable);
     }},

    {"ThePlateAndTheDollShowTheMoney",
     [](Game&) {
       char money[64], time[64];
       TheHudHost().MoneyAndTime(money, sizeof money, time, sizeof time);
       // The two displays write one sum differently: the HUD's plate puts a dollar sign before
       // plain digits, the doll has no sign and a gap between the thousands. A change of one
       // format must not be carried over to the other.
       EXPECT_STREQ(money, "$ 2500");
       std::string doll;
       ASSERT_TRUE(GetTradeHooks().MoneyText(&doll));
       EXPECT_EQ(doll, "2 500");
     }},

    {"CheatMoneySetsAndReadsBack",
     [](Game& g) {
       EXPECT_TRUE(SaidLine(g.Say("CheatMoney 1234"), ">Money:1234"));
       EXPECT_EQ(GetEconomy()->GetMoney(), 1234);
       // Both console commands set the sum. This one also puts back the 2500 that the next line
       // expects to read through the quest functions.
       g.Say("money 2500");
       EXPECT_EQ(GetEconomy()->GetMoney(), 2500);
     }},

    {"QuestFunctionsReachTheMoneyAndTheMarkets",
     [](Game&) {
       QuestHooks& q = QuestNeighbours();
       EXPECT_EQ(q.GetMoney(), 2500);
       q.SetMoney(2600);
       EXPECT_EQ(GetEconomy()->GetMoney(), 2600);
       q.SetMoney(2500);
       // Read beforehand because the function adds to the script income. The check is on the
       // difference of 40, so it holds whatever scripts have already added.
       const float income = GetEconomy()->m_ScriptIncome;
       q.AddEconomyCoefficient(1, 40);
       EXPECT_EQ(GetEconomy()->m_ScriptIncome, income + 40);
       EXPECT_EQ(q.ShopValue("Quartermaster", "5.56 Box"), 20);
       // The change is relative: a stock of 20 becomes 23 with +3, and the -3 below takes it back
       // so that later lines trade with the stock they expect.
       q.ChangeShopStock("Quartermaster", "5.56 Box", 3, 0);
       EXPECT_EQ(q.ShopValue("Quartermaster", "5.56 Box"), 23);
       q.ChangeShopStock("Quartermaster", "5.56 Box", -3, 0);
       // The two numbers end up in different arrays of the market. The 4 goes into m_Production as
       // it is, while the 50 is a percentage and is stored in m_OfferChance as 0.5.
       q.SetShopItem("Harbour", "Duct Tape", 4, 50);
       const Market* h = GetEconomy()->FindMarket("Harbour");
       ASSERT_NE(h, nullptr);
       // An item definition's Index is its position in the market's and the economy's per-item
       // arrays, so one lookup by name serves all of them.
       const std::size_t tape = std::size_t(FindItemDef("Duct Tape")->Index);
       EXPECT_EQ(h->m_Production[tape], 4.0f);
       EXPECT_FLOAT_EQ(h->m_OfferChance[tape], 0.5f);
       q.SetRarityLimit(0.8f);
       EXPECT_FLOAT_EQ(GetEconomy()->m_RarityLimit, 0.8f);
       // Left at 1.0 for the rest of the run. The repair refusals further down build their "too
       // rare" case from this limit plus 0.5.
       q.SetRarityLimit(1.0f);
     }},

    {"ItemRulesReadTheMarketsPrices",
     [](Game&) {
       const Market* m = GetEconomy()->FindMarket("Quartermaster");
       ASSERT_NE(m, nullptr);
       const int id = FindItemDef("Falcon AR")->Index;
       float sell = 0, buy = 0, sellFactor = 0, buyFactor = 0;
       // The hook takes the market as a plain pointer and writes its results through the four
       // pointers; its return value says whether there was a market to read.
       ASSERT_TRUE(GetItemHooks().MarketPrices(m, id, &sell, &buy, &sellFactor, &buyFactor));
       // From the player's side: he sells at the low price, buys at the high one.
       EXPECT_EQ(sell, m->m_LowPrice[std::size_t(id)]);
       EXPECT_EQ(buy, m->m_HighPrice[std::size_t(id)]);
       // The gap between the prices is the trader's margin: what the player pays for an item must
       // exceed what he gets for it.
       EXPECT_GT(buy, sell);
       EXPECT_EQ(sellFactor, 1.0f);
       // No market means no prices: the answer is false, and the numbers left in the variables are
       // not to be used.
       EXPECT_FALSE(GetItemHooks().MarketPrices(nullptr, id, &sell, &buy, &sellFactor, &buyFactor));
       // Compared with the complexity flag itself rather than with a fixed value, so the check
       // holds whether the game runs with the option on or off.
       EXPECT_EQ(GetItemHooks().GlobalTradeMode(), ComplexityFlags[7] != 0);
     }},

    {"TheEconomyRunsOnGameTime",
     [](Game& g) {
       // One second of play must move the timer. The check asks for growth alone and leaves the
       // rate of the economy's clock open.
       const float before = GetEconomy()->m_DayTimer;
       g.Seconds(1);
       EXPECT_GT(GetEconomy()->m_DayTimer, before);
     }},

    {"TakenGoodsGetDearerOverAWeek",
     [](Game& g) {
       Market* m = GetEconomy()->FindMarket("Quartermaster");
       ASSERT_NE(m, nullptr);
       const int box = FindItemDef("5.56 Box")->Index;
       // Taken before the units leave, since it is the figure that the week must raise.
       const float before = m->m_HighPrice[std::size_t(box)];
       // Five boxes go to a shelf, as the trade screen takes them.
       for (int k = 0; k < 5; ++k) m->TakeUnit(box, true);
       // Taking the five boxes does not stand as the proof; the price is compared after the
       // economy has run its seven days. Jumping days by the console avoids playing them, and the
       // market pointer is used again afterwards.
       EXPECT_TRUE(SaidLine(g.Say("dev_economy days 7"), "7 day(s) later"));
       EXPECT_GT(m->m_HighPrice[std::size_t(box)], before);
       // With a shop's name the command lists that shop's goods and prices; without one, as in the
       // next check, it lists the markets.
       EXPECT_TRUE(SaidLine(g.Say("dev_economy Quartermaster"), "5.56 Box: high"));
       EXPECT_TRUE(SaidLine(g.Say("dev_economy"), "\"Harbour\""));
     }},

    {"ClipBoxFillsAMagazineAndChargesOneTransfer",
     [](Game& g) {
       g.Say("dev_select Hale");
       g.Frames(1);
       ZMonster* hale = MainSelected();
       ASSERT_NE(hale, nullptr);
       ASSERT_NE(hale->Inventory, nullptr);
       // A loose box of rounds, and the first spare magazine ten short.
       Item* box = (new Item(0, 0, FindItemDef("5.56 Ball"), nullptr, 0))->InitSpecificData(0);
       // Sixty rounds are more than the clip box needs here, so the five it takes leave a known
       // 55.
       box->Ammo()->RoundsLeft = 60;
       // From here the inventory holds the box. The pointer is kept just to read how many rounds
       // are left in it.
       ASSERT_TRUE(hale->Inventory->AutoPlace(box));
       Item* magazine = nullptr;
       for (Item* i : hale->Inventory->CollectItems(false, true))
         if (!magazine && i->This->Name == "Falcon Magazine") magazine = i;
       ASSERT_NE(magazine, nullptr);
       ASSERT_NE(magazine->Clip()->Ammo, nullptr);
       // A magazine holds its cartridges as an item of its own, so the count sits one level down,
       // in the ammo data of the item inside the clip. With room for 30, the 20 set here leaves
       // space for ten; adding five gives 25/30.
       magazine->Clip()->Ammo->Ammo()->RoundsLeft = 20;

       // The log's length now is the starting point of the search below, so a resource reported
       // missing earlier in the run does not fail this line.
       const std::size_t logFrom = g.RunLog().size();
       EXPECT_TRUE(SaidLine(g.Say("dev_clipbox"), "Falcon Magazine open, 20/30"));
       ASSERT_NE(ClipBoxNow(), nullptr);
       EXPECT_TRUE(SaidLine(g.Say("dev_clipbox add 5"), "5 round(s) added, 25/30"));
       g.Frames(2);
       EXPECT_EQ(box->GetRounds(), 55) << "the box gave five rounds";
       // The window's pictures and the cartridges are all in the game folder.
       EXPECT_EQ(g.RunLog().find("Resource is missing", logFrom), std::string::npos)
           << g.RunLog().substr(g.RunLog().find("Resource is missing", logFrom), 200);
       // The rounds have already moved when they were added. Closing the window is what charges
       // for them, as one queued action for the whole session and not one per round, so the queue
       // is counted on both sides of the close.
       int before = 0;
       for (QueuedAction* a = hale->m_Queue.Actions; a; a = a->next) ++before;
       EXPECT_TRUE(SaidLine(g.Say("dev_clipbox close"), "closed, 5 round(s) charged"));
       EXPECT_EQ(ClipBoxNow(), nullptr);
       int after = 0;
       for (QueuedAction* a = hale->m_Queue.Actions; a; a = a->next) ++after;
       EXPECT_EQ(after, before + 1) << "one transfer for the five rounds";
       g.Seconds(2);
     }},

    // The rounds Hale moved are his, though Quist is selected when it closes.
    {"ClipBoxClosesWhenTheSelectionChangesAndChargesTheFirstMercenary",
     [](Game& g) {
       // Hale is still selected from the line before; the check against Quist below makes sure of
       // it, since the line is pointless if both names mean one man.
       ZMonster* hale = MainSelected();
       ZMonster* quist = Actor("Quist");
       ASSERT_NE(hale, nullptr);
       ASSERT_NE(quist, nullptr);
       ASSERT_NE(hale, quist);
       ASSERT_TRUE(SaidLine(g.Say("dev_clipbox"), "open"));
       ASSERT_NE(ClipBoxNow(), nullptr);
       ASSERT_TRUE(SaidLine(g.Say("dev_clipbox add 3"), "3 round(s) added"));
       auto queued = [](ZMonster* a) {
         int n = 0;
         for (QueuedAction* q = a->m_Queue.Actions; q; q = q->next) ++n;
         return n;
       };
       // Both queues are counted before the selection changes. Hale's must grow by one and Quist's
       // not at all, which tells the man who opened the window from the man selected when it
       // closes.
       const int haleBefore = queued(hale), quistBefore = queued(quist);
       g.Say("dev_select Quist");
       // The window notices the new selection while frames run, so it gets up to five of them and
       // the loop ends as soon as it is gone.
       for (int f = 0; f < 5 && ClipBoxNow(); ++f) g.Frames(1);
       EXPECT_EQ(ClipBoxNow(), nullptr);
       EXPECT_EQ(queued(hale), haleBefore + 1) << "the transfer is Hale's";
       EXPECT_EQ(queued(quist), quistBefore) << "nothing is charged to Quist";
       g.Say("dev_select Hale");
       g.Frames(1);
     }},

    {"InformationShowsTheRifleWithItsScope",
     [](Game& g) {
       g.Say("dev_select Hale");
       g.Frames(1);
       ZMonster* hale = MainSelected();
       ASSERT_NE(hale, nullptr);
       Item* rifle = hale->BodyInfo.GetItemInHands();
       ASSERT_NE(rifle, nullptr);
       ASSERT_EQ(rifle->This->Name, "Falcon AR");
       // The scope is added when it is missing and left alone otherwise, so the line does not
       // depend on how the rifle came to this point. The output below must list it under plug
       // place 2.
       if (!rifle->FindAddon(apScope)) {
         ASSERT_TRUE(rifle->AttachNewAddon(FindItemDef("Longbow Scope"), 0));
       }
       const std::vector<std::string> out = g.Say("dev_info \"Falcon AR\"");
       EXPECT_TRUE(SaidLine(out, "Falcon AR shown"));
       EXPECT_TRUE(SaidLine(out, "plug place 2: Longbow Scope"));
       EXPECT_TRUE(SaidLine(out, "ammo place: "));
       ItemInfoScreen* info = ShownInfoScreen();
       ASSERT_NE(info, nullptr);
       // The window hangs on the screen that was current when it opened and remembers the pocket
       // the item came from.
       EXPECT_EQ(info->m_Host, ScreenManager::Current());
       EXPECT_EQ(info->m_Source, hale->Inventory->FindPocketOf(rifle));
       const std::size_t logFrom = g.RunLog().size();
       g.Frames(3);
       // The window's pictures are in the game folder and the model turns.
       EXPECT_EQ(g.RunLog().find("Resource is missing", logFrom), std::string::npos)
           << g.RunLog().substr(g.RunLog().find("Resource is missing", logFrom), 200);
       // The preview is checked after three frames, not right after the command, to give the
       // window time to make it.
       EXPECT_NE(info->m_Preview, nullptr);
       // The compare entry on Hale's pistol, through the real menu.
       Item* pistol = nullptr;
       for (Item* i : hale->Inventory->CollectItems(false, true))
         if (!pistol && i->This->Name == "Kestrel P9") pistol = i;
       ASSERT_NE(pistol, nullptr);
       Controller* c = TheController();
       const std::vector<int> rows = c->BuildItemMenu(hale, pistol);
       // Must hold before the next check, which steps back two rows from the end; with fewer rows
       // that would leave the vector.
       ASSERT_GE(rows.size(), 2u);
       // The menu for an item in the pockets ends with Information (12) and then Compare (55)
       // while an information window is open on another item. The order counts here, so a new row
       // at the end of the menu would fail this.
       EXPECT_EQ(std::vector<int>(rows.end() - 2, rows.end()), (std::vector<int>{12, 55}));
       // The action is run by its number, without the mouse. It sets the pistol as the window's
       // comparison and leaves the rifle as the item shown; a later line makes the same choice by
       // real clicks.
       c->RunMenuAction(hale, 55, pistol, nullptr, false);
       EXPECT_EQ(info->m_Compare, pistol->This);
       // The wheel scrolls the window, not the camera; the close button closes it.
       ScreenManager::OnWheel(-1);
       UiController().ClickWidget(info->m_CloseButton);
       EXPECT_EQ(ShownInfoScreen(), nullptr);
       // Information on the menu opens it again.
       c->RunMenuAction(hale, 12, rifle, nullptr, false);
       // The window is asked for anew after the reopening; the pointer from before the close is
       // not used again.
       ASSERT_NE(ShownInfoScreen(), nullptr);
       EXPECT_EQ(ShownInfoScreen()->m_Item, rifle);
       UiController().ClickWidget(ShownInfoScreen()->m_CloseButton);
       g.Frames(1);
     }},

    {"TheSaveCarriesTheEconomy",
     [](Game& g) {
       const std::string name = "e2e_trade_lines";
       // A sum the other lines do not use. After the save it is overwritten with 5, so reading
       // 3100 again proves that the value came out of the file.
       GetEconomy()->SetMoney(3100);
       const int box = FindItemDef("5.56 Box")->Index;
       // Rounding to six significant digits moves a number by at most 5 parts in a million, half
       // of what the comparison below allows. For a price of 20 the allowance is 0.0002.
       const float high = GetEconomy()->FindMarket("Quartermaster")->m_HighPrice[std::size_t(box)];
       g.Say("DoSave " + name);
       GetEconomy()->SetMoney(5);
       ASSERT_TRUE(SaidLine(g.Say("LoadSave " + name), "loading"));
       // The command reports "loading", and the state is read after three more frames. The market
       // is then looked up again by name rather than through a pointer from before the load.
       g.Frames(3);
       EXPECT_EQ(GetEconomy()->GetMoney(), 3100);
       // Saves keep six significant digits.
       EXPECT_NEAR(GetEconomy()->FindMarket("Quartermaster")->m_HighPrice[std::size_t(box)], high, high * 1e-5f);
       g.Say("money 2500");
     }},

    {"TheShopSellsABoxAndOkPaysTheShownPrice",
     [](Game& g) {
       g.Say("dev_select Hale");
       g.Frames(1);
       ZMonster* hale = MainSelected();
       ASSERT_NE(hale, nullptr);
       Market* m = GetEconomy()->FindMarket("Quartermaster");
       ASSERT_NE(m, nullptr);
       // This week's offer is drawn: the boxes are on it.
       const std::size_t box = std::size_t(FindItemDef("5.56 Box")->Index);
       // Set before the screen opens, because the box is then looked for on the desk laid out from
       // the offer. Without it the line would hang on which goods the week's draw had picked.
       m->m_Offered[box] = true;
       const int money = GetEconomy()->GetMoney();
       const int boxes = BoxesOf(hale, "5.56 Box");
       EXPECT_TRUE(SaidLine(g.Say("dev_trade Quartermaster"), "\"Quartermaster\" open"));
       EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::Trade);
       g.Frames(2);
       TradeScreen* s = TheTradeScreen();
       ASSERT_NE(s, nullptr);
       EXPECT_FALSE(s->m_Mercs.empty());
       Item* stack = s->FindDeskStack("5.56 Box", true);
       ASSERT_NE(stack, nullptr);
       // The stack's price is that of one unit: buying a single box moves the balance by exactly
       // this much. The fraction is dropped, so a price of 20.7 would be paid as 20.
       const int price = int(stack->State->m_Price());
       EXPECT_GT(price, 0);
       EXPECT_TRUE(SaidLine(g.Say("dev_trade buy \"5.56 Box\""), "1 \"5.56 Box\" bought"));
       // Buying changes the balance and not the money. A negative balance is what the squad owes,
       // and OK takes it from the purse, as the check of money - price below shows.
       EXPECT_EQ(int(s->m_Balance), -price);
       EXPECT_TRUE(SaidLine(g.Say("dev_pockets Hale"), "5.56 Box"));
       EXPECT_TRUE(SaidLine(g.Say("dev_trade ok"), "settled"));
       g.Frames(2);
       EXPECT_EQ(GetEconomy()->GetMoney(), money - price);
       EXPECT_EQ(BoxesOf(hale, "5.56 Box"), boxes + 1);
       EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::MainHud);
       // The trade screen is gone after the deal, so a pointer to it or to a stack on its desk
       // must not be carried into the next visit.
       EXPECT_EQ(TheTradeScreen(), nullptr);
     }},

    {"ARightClickPutsATakenDeskItemBack",
     [](Game& g) {
       ASSERT_TRUE(SaidLine(g.Say("dev_trade Quartermaster"), "open"));
       g.Frames(2);
       TradeScreen* s = TheTradeScreen();
       ASSERT_NE(s, nullptr);
       Item* stack = s->FindDeskStack("5.56 Box", true);
       ASSERT_NE(stack, nullptr);
       // The shop's stack is one item with a count. Taking a unit from it and putting it back must
       // end at this same number.
       const int count = stack->State->Count;
       // The stack's shelf shown, a unit taken at its cells.
       s->SelectTab(ShelfOf(stack, -1));
       int x = -1, y = -1;
       // StackAt knows the shelf being shown, hence the tab chosen first. If the scan finds
       // nothing, x stays at -1 and the check below stops the line before the press.
       for (int py = s->m_Desk_->m_Y; py < s->m_Desk_->m_Y + s->m_Desk_->m_Height && x < 0; ++py)
         for (int px = s->m_Desk_->m_X; px < s->m_Desk_->m_X + s->m_Desk_->m_Width && x < 0; ++px)
           if (const ShelfItem* under = s->StackAt(px, py); under && under->stack == stack) x = px, y = py;
       ASSERT_GE(x, 0) << "the box is on no shelf cell";
       // Pressing a stack the squad can pay for lifts one unit onto the cursor as an item of its
       // own.
       s->DeskPress(x, y, false);
       ASSERT_EQ(UiController().Mode(), cmItemOnCursor);
       ASSERT_NE(UiController().CursorItem(), nullptr);
       EXPECT_EQ(UiController().CursorItem()->item->This->Name, "5.56 Box");
       Controller* c = TheController();
       // A full click, down and up. With an item on the cursor it returns that item to where it
       // came from.
       c->OnRightButton(true);
       c->OnRightButton(false);
       g.Frames(1);
       EXPECT_NE(UiController().Mode(), cmItemOnCursor) << "the stack was popped";
       // Looked up again by name, so the check is on whatever the desk now holds and would also
       // catch a unit that came back as a separate stack with a count of its own.
       Item* back = s->FindDeskStack("5.56 Box", true);
       ASSERT_NE(back, nullptr);
       EXPECT_EQ(back->State->Count, count) << "the unit merged back into the shop's stack";
       EXPECT_TRUE(SaidLine(g.Say("dev_trade cancel"), "cancelled"));
       g.Frames(2);
     }},

    {"CancelTakesTheBoughtBoxBackAndChargesNothing",
     [](Game& g) {
       ZMonster* hale = MainSelected();
       ASSERT_NE(hale, nullptr);
       const int money = GetEconomy()->GetMoney();
       const int boxes = BoxesOf(hale, "5.56 Box");
       ASSERT_TRUE(SaidLine(g.Say("dev_trade Quartermaster"), "open"));
       const std::vector<std::string> bought = g.Say("dev_trade buy \"5.56 Box\"");
       EXPECT_TRUE(SaidLine(bought, "1 \"5.56 Box\" bought")) << (bought.empty() ? "" : bought.back());
       // The box lies in Hale's pockets as soon as it is bought, before anything is paid. That is
       // what the cancel has to undo, along with the debt.
       EXPECT_EQ(BoxesOf(hale, "5.56 Box"), boxes + 1);
       EXPECT_TRUE(SaidLine(g.Say("dev_trade cancel"), "cancelled"));
       g.Frames(2);
       EXPECT_EQ(GetEconomy()->GetMoney(), money);
       EXPECT_EQ(BoxesOf(hale, "5.56 Box"), boxes);
     }},

    {"VisitsWithoutADealChangeNoMarketValue",
     [](Game& g) {
       const Market* m = GetEconomy()->FindMarket("Quartermaster");
       ASSERT_NE(m, nullptr);
       ASSERT_EQ(TheTradeScreen(), nullptr) << "a line before left the trade screen open";
       const MarketFigures before(*m);
       // Three ways of leaving, twenty visits each, make sixty openings. Repeating them lets a
       // small drift add up: a rounding loss too small to see after one visit would show after
       // many.
       for (const char* leave : {"dev_trade ok", "dev_trade cancel", "dev_screen 0"})
         for (int n = 0; n < 20; ++n) {
           ASSERT_TRUE(SaidLine(g.Say("dev_trade Quartermaster"), "open")) << leave;
           g.Say(leave);
           g.Frames(1);
           ASSERT_EQ(ScreenManager::OpenScreen(), ScreenId::MainHud) << leave;
         }
       const MarketFigures after(*m);
       ASSERT_EQ(before.values.size(), after.values.size());
       // The allowance is absolute near zero and relative for large values: 0.001 for a figure of
       // 0, and 0.021 for a figure of 20. Over sixty visits the latter leaves about 0.00035 per
       // visit.
       for (std::size_t i = 0; i < before.values.size(); ++i)
         ASSERT_NEAR(after.values[i], before.values[i], 1e-3f * (1 + std::fabs(before.values[i]))) << i;
     }},

    {"TheTraderRepairsAWornRifleFromTheMenu",
     [](Game& g) {
       g.Say("dev_select Hale");
       g.Frames(1);
       ZMonster* hale = MainSelected();
       ASSERT_NE(hale, nullptr);
       Item* rifle = hale->BodyInfo.GetItemInHands();
       ASSERT_NE(rifle, nullptr);
       ASSERT_TRUE(SaidLine(g.Say("dev_trade Quartermaster"), "open"));
       TradeScreen* s = TheTradeScreen();
       ASSERT_NE(s, nullptr);
       // Half worn, so that there is something to repair and the price is above zero. The price is
       // read before the repair, while the rifle is still in this state.
       rifle->SetConditionRatio(0.5f, 0);
       const int price = s->RepairPrice(rifle);
       EXPECT_GT(price, 0);
       Controller* c = TheController();
       const std::vector<int> rows = c->BuildItemMenu(hale, rifle);
       // Row 13 is the repair. It is asked for while the trade screen is open, and its position
       // among the other rows does not matter here.
       EXPECT_NE(std::find(rows.begin(), rows.end(), 13), rows.end()) << "repair at the trader";
       EXPECT_STREQ(GetLocalString(717, "?"), "Repair") << "the row has its text";
       // A shop's box on the desk offers no unloading, only what leaves it whole.
       Item* box = s->FindDeskStack("5.56 Box", true);
       ASSERT_NE(box, nullptr);
       const std::vector<int> deskRows = c->BuildItemMenu(hale, box);
       // Row 0 is the unloading, which must be absent for goods on the desk, while Information
       // (12) stays.
       EXPECT_EQ(std::find(deskRows.begin(), deskRows.end(), 0), deskRows.end());
       EXPECT_NE(std::find(deskRows.begin(), deskRows.end(), 12), deskRows.end());
       const int money = GetEconomy()->GetMoney();
       // Enter is waiting before the action runs, because the repair asks a question first and
       // goes on when it is answered.
       TalkKeys({kTalkEnter});
       c->RunMenuAction(hale, 13, rifle, nullptr, false);
       // A repair is paid from the purse at once and does not go through the balance: the money
       // has already dropped here, before the trade is settled.
       EXPECT_EQ(GetEconomy()->GetMoney(), money - price);
       EXPECT_FLOAT_EQ(rifle->GetConditionRatio(), 1.0f);
       EXPECT_TRUE(SaidLine(g.Say("dev_trade ok"), "settled"));
       g.Frames(2);
     }},

    {"SteppingIntoTheShedOpensTheShopOnce",
     [](Game& g) {
       ZMonster* hale = MainSelected();
       ASSERT_NE(hale, nullptr);
       ASSERT_EQ(TheTradeScreen(), nullptr);
       // He starts outside and the game runs two frames with him there, so that the next move
       // counts as stepping in.
       PutActorAt(hale, {-17, GroundBelow({-17, 3, 8}), 8});
       g.Frames(2);
       ASSERT_EQ(ScreenManager::OpenScreen(), ScreenId::MainHud);
       // Into the shed, the quartermaster's key place (from under its roof).
       const KeyPlace* shed = FindKeyPlace("Quartermaster");
       ASSERT_NE(shed, nullptr);
       // The ground is looked for from y 1.2 here instead of 3 as in the yard; from above, the
       // roof would be met first and Hale would be set on top of it.
       PutActorAt(hale, {-17, GroundBelow({-17, 1.2f, 11.5f}), 11.5f});
       // The shop opens while frames run, at the latest within thirty; the loop stops at the frame
       // that brings the trade screen.
       for (int f = 0; f < 30 && ScreenManager::OpenScreen() != ScreenId::Trade; ++f) g.Frames(1);
       ASSERT_TRUE(shed->Holds(hale->m_Position))
           << hale->m_Position.x << " " << hale->m_Position.y << " " << hale->m_Position.z;
       ASSERT_EQ(ScreenManager::OpenScreen(), ScreenId::Trade);
       g.Frames(2);
       ASSERT_NE(TheTradeScreen(), nullptr);
       EXPECT_EQ(TheTradeRequest().shop, "Quartermaster");
       EXPECT_TRUE(SaidLine(g.Say("dev_trade cancel"), "cancelled"));
       // Three seconds with Hale still inside the place. Opening depends on entering it, so a
       // closed shop must stay closed until he has left and come back.
       g.Seconds(3);
       EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::MainHud) << "opened once while he stays inside";
       // Out again, so that the place is empty of him and a later entry can open the shop once
       // more.
       PutActorAt(hale, {-17, GroundBelow({-17, 3, 8}), 8});
       g.Frames(2);
     }},

    {"MarlowShowsHisWaresFromTheTalk",
     [](Game& g) {
       ZMonster* marlow = Actor("Marlow");
       ASSERT_NE(marlow, nullptr);
       EXPECT_EQ(marlow->m_Identity.QuestSide, 1003);  // the camp's side, with Kade
       ZMonster* squad = Actor("Hale");
       ASSERT_NE(squad, nullptr);
       // An attitude of 1 means an enemy, the value the scouts have towards Hale in the talk
       // lines. Everything else will do for a trader.
       EXPECT_NE(gMultiPlayer->Attitude(marlow->SideIndex, squad->SideIndex), 1);
       // The room's name is optional, so its presence must be settled before the next check reads
       // through it.
       ASSERT_TRUE(marlow->m_Identity.HasRoom());
       EXPECT_EQ(*marlow->m_Identity.RoomName, "Store");
       ZMonster* hale = Actor("Hale");
       ASSERT_NE(hale, nullptr);
       PutActorAt(hale, {-17, GroundBelow({-17, 3, 16}), 16.5f});
       g.Frames(2);
       TalkKeys({'1', kTalkEnter});
       g.Say("dev_talk Marlow Hale");
       g.Frames(2);
       ASSERT_EQ(ScreenManager::OpenScreen(), ScreenId::Trade);
       TradeScreen* s = TheTradeScreen();
       ASSERT_NE(s, nullptr);
       EXPECT_EQ(s->m_TraderName, "Marlow");
       EXPECT_EQ(TheTradeRequest().shop, "Quartermaster");
       EXPECT_FALSE(s->m_Desk.empty());
       // Leaving the stores goes back to the talk: "Nothing, thanks" ends it.
       TalkKeys({'2', kTalkEnter});
       EXPECT_TRUE(SaidLine(g.Say("dev_trade cancel"), "cancelled"));
       g.Frames(2);
       EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::MainHud);
     }},

    {"InformationOnTheDeskComesBesideTheCursor",
     [](Game& g) {
       ASSERT_TRUE(SaidLine(g.Say("dev_trade Quartermaster"), "open"));
       g.Frames(2);
       TradeScreen* s = TheTradeScreen();
       ASSERT_NE(s, nullptr);
       Item* stack = s->FindDeskStack("5.56 Box", true);
       ASSERT_NE(stack, nullptr);
       s->SelectTab(ShelfOf(stack, -1));
       g.Frames(1);
       int x = -1, y = -1;
       ShelfPixelOf(s, stack, &x, &y);
       ASSERT_GE(x, 0) << "the box is on no shelf cell";
       // The player's right click on the desk itself, then Information.
       ChooseMenuEntry(g, x, y, 12);
       ItemInfoScreen* info = ShownInfoScreen();
       ASSERT_NE(info, nullptr);
       EXPECT_EQ(info->m_Item, stack);
       // Beside the cursor (20 scaled pixels right of and below it), kept on the screen.
       const int w = info->m_MainPanel->m_Width, h = info->m_MainPanel->m_Height;
       // Asked from the controller after the choice rather than taken from x and y, since choosing
       // a menu row may have moved the mouse away from the shelf.
       const int cx = UiController().CursorX(), cy = UiController().CursorY();
       // The inner limit keeps the right edge on the screen, the outer one the left. At scale 1,
       // with a screen 1920 wide, a window of 400 and the cursor at 1700, the wished 1720 becomes
       // 1520. Should the window be wider than the screen, the 0 wins and its left side shows.
       EXPECT_EQ(info->m_MainPanel->m_X, std::max(0, std::min(cx + int(20 * UiScaleX()), UiScreenWidth() - w)));
       EXPECT_EQ(info->m_MainPanel->m_Y, std::max(0, std::min(cy + int(20 * UiScaleY()), UiScreenHeight() - h)));
       EXPECT_NE(info->m_MainPanel->m_X, int(420 * UiScaleX())) << "left at the screen's own place";
       EXPECT_TRUE(SaidLine(g.Say("dev_trade cancel"), "cancelled"));
       g.Frames(2);
     }},

    {"TheEndOfOrderPlanningForgetsTheHoveredItem",
     [](Game& g) {
       g.Say("dev_select Hale");
       g.Frames(1);
       ZMonster* hale = Actor("Hale");
       ZMonster* quist = Actor("Quist");
       ASSERT_NE(hale, nullptr);
       ASSERT_NE(quist, nullptr);
       ASSERT_NE(quist->Inventory, nullptr);
       // Started directly on the queue, without the controls. Hale's plan is then ended by
       // choosing another man, which is the path under test.
       hale->m_Queue.BeginOrderPlanning();
       ASSERT_TRUE(hale->m_Queue.IsPlanningOrders());
       // The window's hover record names an item the plan does not free.
       const std::vector<Item*> items = quist->Inventory->CollectItems(false, true);
       ASSERT_FALSE(items.empty());
       // With false as its last argument the call records a hovered item, found in m_HoverItem.
       // With true, as in the scope line further down, it opens the window on the item. Because
       // this item is Quist's, the record can be cleared by the end of Hale's plan and not by the
       // loss of the item.
       ShowItemInfo(items[0], quist->Inventory->FindPocketOf(items[0]), false);
       ItemInfoScreen* info = InfoScreenOf(ScreenManager::Current());
       ASSERT_NE(info, nullptr);
       ASSERT_EQ(info->m_HoverItem, items[0]);
       // Another man chosen: Hale's plan ends, and the record with it.
       g.Say("dev_select Quist");
       g.Frames(1);
       EXPECT_FALSE(hale->m_Queue.IsPlanningOrders());
       EXPECT_EQ(info->m_HoverItem, nullptr);
       g.Say("dev_select Hale");
       g.Frames(1);
     }},

    {"AClickOnTheDamageValuesOpensTheCurves",
     [](Game& g) {
       g.Say("dev_select Hale");
       g.Frames(1);
       ASSERT_TRUE(SaidLine(g.Say("dev_info \"Falcon AR\""), "shown"));
       ItemInfoScreen* info = ShownInfoScreen();
       ASSERT_NE(info, nullptr);
       g.Frames(2);
       Control* button = info->m_DamageButton;
       ASSERT_FALSE(button->IsHidden());
       // The button must start switched off, or the 1 expected after the click would prove
       // nothing.
       ASSERT_EQ(button->m_On, 0);
       // The button lies over the range and damage values: a click there opens the curves.
       const int x = button->m_X + button->m_Width / 2, y = button->m_Y + button->m_Height / 2;
       // A real click at the button's middle rather than ClickWidget, so that another control
       // lying over the values would be noticed.
       Click(g, x, y);
       EXPECT_EQ(button->m_On, 1) << "the click on the values missed the damage button";
       UiController().ClickWidget(info->m_CloseButton);
       g.Frames(1);
     }},

    {"AScopeFromTheInformationWindowDroppedOnAPortraitLeavesTheRifleShown",
     [](Game& g) {
       g.Say("dev_select Hale");
       g.Frames(1);
       ZMonster* hale = MainSelected();
       ASSERT_NE(hale, nullptr);
       Item* rifle = hale->BodyInfo.GetItemInHands();
       ASSERT_NE(rifle, nullptr);
       if (!rifle->FindAddon(apScope)) {
         ASSERT_TRUE(rifle->AttachNewAddon(FindItemDef("Longbow Scope"), 0));
       }
       ASSERT_TRUE(SaidLine(g.Say("dev_trade Quartermaster"), "open"));
       g.Frames(2);
       TradeScreen* s = TheTradeScreen();
       ASSERT_NE(s, nullptr);
       s->ShowMercPockets(false);
       ShowItemInfo(rifle, hale->Inventory->FindPocketOf(rifle), true);
       ItemInfoScreen* info = ShownInfoScreen();
       ASSERT_NE(info, nullptr);
       ASSERT_EQ(info->m_Item, rifle);
       // The scope taken out of its plug place onto the cursor, as a press there does.
       PocketData* place = nullptr;
       // Looks at the first item in each place from number 1 on and takes the place that holds the
       // scope. Going by name avoids relying on which plug place a scope uses.
       for (int i = 1; i < info->PocketCount() && !place; ++i)
         if (PocketData* p = info->Pocket(i); p->m_Items && p->m_Items->This->Name == "Longbow Scope") place = p;
       ASSERT_NE(place, nullptr);
       Item* scope = place->m_Items;
       // The order is that of a press: the item leaves its place, its owner is set to the place it
       // left, and the controller then takes it along with that place's widget.
       ASSERT_TRUE(place->Take(scope));
       scope->SetOwner(place);
       UiController().TakeItem(scope, place->m_Widget);
       ASSERT_EQ(UiController().CursorItem()->item, scope);
       // Let go on Hale's portrait: into his pockets, the window still on the rifle.
       ASSERT_TRUE(s->DropHeldOnPortrait(0));
       EXPECT_EQ(info->m_Item, rifle) << "the window went over to the scope it gave";
       EXPECT_NE(hale->Inventory->FindPocketOf(scope), nullptr);
       EXPECT_TRUE(SaidLine(g.Say("dev_trade cancel"), "cancelled"));
       g.Frames(2);
     }},

    {"TradeHooksOfTheEconomyAreConnected",
     [](Game& g) {
       const std::vector<std::string> out = g.Say("dev_hooks");
       for (const std::string& line : out)
         for (const char* name : kFilledTradeHooks) {
           const std::string hook = std::string(name) + ":";
           // rfind with position 0 returns 0 exactly when the line begins with the text, so these
           // two checks demand that no line names the hook, with or without the "NOT CONNECTED" in
           // front. The colon keeps "TradeRepair:" from matching a line on "TradeRepairPrice:".
           EXPECT_NE(line.rfind(hook, 0), 0u) << line;
           EXPECT_NE(line.rfind("NOT CONNECTED " + hook, 0), 0u) << line;
         }
     }},

    {"AShiftClickOnAPocketItemOffersItAndBlinksTheSoldTab",
     [](Game& g) {
       g.Say("dev_select Hale");
       g.Frames(1);
       ZMonster* hale = MainSelected();
       ASSERT_NE(hale, nullptr);
       ASSERT_TRUE(SaidLine(g.Say("dev_trade Quartermaster"), "open"));
       g.Frames(2);
       TradeScreen* s = TheTradeScreen();
       ASSERT_NE(s, nullptr);
       // An item of Hale's in a pocket that screen 5 shows.
       Item* offer = nullptr;
       PocketData* from = nullptr;
       // Takes the first item whose pocket is visible on this screen. Plug and ammo places are
       // left out, as what sits there is a part of another item and not something lying in a
       // pocket.
       for (Item* i : hale->Inventory->CollectItems(false, false)) {
         PocketData* p = hale->Inventory->FindPocketOf(i);
         if (p && p->m_Items && p->m_Widget && !p->m_Widget->IsHidden() && p->m_Type != ptPlugPlace &&
             p->m_Type != ptAmmoPlace) {
           offer = i, from = p;
           break;
         }
       }
       ASSERT_NE(offer, nullptr) << "no item of Hale's shows on the trade screen";
       int x = 0, y = 0;
       from->ItemPictureAt(offer, &x, &y);
       const std::string name = offer->This->Name;
       // Makes sure that the pixel to be clicked belongs to this item; otherwise the click could
       // offer a neighbour and the later checks would mislead.
       ASSERT_EQ(from->ItemAt(x + 2, y + 2), offer);
       // Cleared so that a time above zero afterwards can come from this click alone and not from
       // a blink still running.
       s->m_Tabs[5]->m_BlinkTimeLeft = 0;
       // Shift goes down a frame before the click, so that the game already sees it held when the
       // button comes. It is let go afterwards, or it would stay down for the lines that follow.
       KeyEvent(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, true);
       g.Frames(1);
       Click(g, x + 2, y + 2);
       KeyEvent(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, false);
       g.Frames(1);
       // On the desk as an offer from his pocket, the Sold tab blinking.
       const Item* onDesk = s->FindDeskStack(name, false);
       ASSERT_NE(onDesk, nullptr) << name << " stayed in the pocket";
       EXPECT_TRUE(onDesk->State && onDesk->State->m_OfferedFromPocket()) << name;
       EXPECT_GT(s->m_Tabs[5]->m_BlinkTimeLeft, 0.0f);
       EXPECT_NE(UiController().Mode(), cmItemOnCursor) << "the item went onto the cursor";
       EXPECT_TRUE(SaidLine(g.Say("dev_trade cancel"), "cancelled"));
       g.Frames(2);
     }},

    {"OkKeepsThePocketsAndDropsTheirSnapshots",
     [](Game& g) {
       ASSERT_TRUE(SaidLine(g.Say("dev_trade Quartermaster"), "open"));
       g.Frames(2);
       PocketSet* set = Actor("Hale")->Inventory;
       ASSERT_NE(set, nullptr);
       // Counts the snapshots on the ordinary pockets and on the pins, since the screen's copies
       // may sit on either.
       const auto snapshots = [set] {
         int n = 0;
         for (int p = 0; p < set->PocketCount(); ++p) n += set->Pocket(p)->m_Snapshot != nullptr;
         for (int p = 0; p < set->PinCount(); ++p) n += set->Pin(p)->m_Snapshot != nullptr;
         return n;
       };
       ASSERT_GT(snapshots(), 0) << "the screen took no snapshot of Hale's pockets";
       EXPECT_TRUE(SaidLine(g.Say("dev_trade buy \"5.56 Box\""), "bought"));
       // Counted after the purchase and before OK. If settling restored the old pockets, as a
       // cancel does, the bought box would be missing from the second count.
       const int boxes = BoxesOf(Actor("Hale"), "5.56 Box");
       EXPECT_TRUE(SaidLine(g.Say("dev_trade ok"), "settled"));
       g.Frames(2);
       EXPECT_EQ(snapshots(), 0);
       EXPECT_EQ(BoxesOf(Actor("Hale"), "5.56 Box"), boxes) << "the pockets went back to their snapshot";
     }},

    {"ABoxTakenFromTheDeskAndLetGoInAPocketIsBoughtAtItsPrice",
     [](Game& g) {
       g.Say("dev_select Hale");
       g.Frames(1);
       ZMonster* hale = MainSelected();
       ASSERT_NE(hale, nullptr);
       ASSERT_TRUE(SaidLine(g.Say("dev_trade Quartermaster"), "open"));
       g.Frames(2);
       TradeScreen* s = TheTradeScreen();
       ASSERT_NE(s, nullptr);
       Item* stack = s->FindDeskStack("5.56 Box", true);
       ASSERT_NE(stack, nullptr);
       s->SelectTab(ShelfOf(stack, -1));
       g.Frames(1);
       int x = -1, y = -1;
       ShelfPixelOf(s, stack, &x, &y);
       ASSERT_GE(x, 0) << "the box is on no shelf cell";
       // The mouse is brought to the stack before the press, so that the cursor and the point
       // pressed agree when the unit is lifted.
       MoveMouse(x, y);
       g.Frames(2);
       s->DeskPress(x, y, false);
       ASSERT_EQ(UiController().Mode(), cmItemOnCursor);
       const HeldItem* held = UiController().CursorItem();
       ASSERT_NE(held, nullptr);
       Item* box = held->item;
       ASSERT_EQ(box->This->Name, "5.56 Box");
       // A point over one of Hale's shown pockets where the held box finds a free cell.
       int cols = 1, rows = 1;
       // The size of the box in pocket cells, needed to ask whether it fits at a given place.
       ItemCells(box, &cols, &rows);
       int dropX = -1, dropY = -1;
       for (int p = 0; p < hale->Inventory->PocketCount() && dropX < 0; ++p) {
         PocketData* pocket = hale->Inventory->Pocket(p);
         const Control* w = pocket->m_Widget;
         // Passes over pockets that are not shown, that hold a single item, or that do not accept
         // a box; the others have cells to search.
         if (!w || w->IsHidden() || pocket->m_SingleItem || !pocket->Takes(box)) continue;
         for (int py = w->m_Y + 2; py < w->m_Y + w->m_Height && dropX < 0; py += 4)
           for (int px = w->m_X + 2; px < w->m_X + w->m_Width && dropX < 0; px += 4) {
             int cx = 0, cy = 0;
             // The held picture is drawn at an offset from the cursor, so the offset is added
             // before the point is rounded to a cell. Leaving it out would test a different cell
             // from the one the click drops into. A cell that is free counts, and every other
             // outcome of the test is passed over.
             pocket->SnapToCell(w, px + held->offsetX, py + held->offsetY, cols, rows, &cx, &cy);
             if (pocket->TestPlace(box, cx, cy) == PlaceTest::kFree) dropX = px, dropY = py;
           }
       }
       ASSERT_GE(dropX, 0) << "no free cell in Hale's shown pockets";
       Click(g, dropX, dropY);
       EXPECT_NE(UiController().Mode(), cmItemOnCursor) << "the box stayed on the cursor";
       PocketData* into = hale->Inventory->FindPocketOf(box);
       ASSERT_NE(into, nullptr) << "the box is in none of Hale's pockets";
       ASSERT_NE(box->State, nullptr);
       EXPECT_TRUE(box->State->m_Bought());
       // Repriced as a bought unit, and the balance owes exactly that.
       EXPECT_GT(box->State->m_Price(), 0.0f);
       // The visit began with nothing owed, so the balance is this box alone. Prices enter it
       // without their fraction: a price of 20.7 gives a balance of -20.
       EXPECT_FLOAT_EQ(s->m_Balance, -std::trunc(box->State->m_Price()));
       EXPECT_TRUE(SaidLine(g.Say("dev_trade cancel"), "cancelled"));
       g.Frames(2);
     }},

    {"FillMagazineFromTheItemMenuOpensTheClipWindow",
     [](Game& g) {
       g.Say("dev_select Hale");
       g.Frames(1);
       ZMonster* hale = MainSelected();
       ASSERT_NE(hale, nullptr);
       ASSERT_TRUE(SaidLine(g.Say("dev_inv Hale"), "open"));
       g.Frames(2);
       // A spare magazine where a pocket on the screen shows it.
       Item* magazine = nullptr;
       int x = -1, y = -1;
       for (Item* i : hale->Inventory->CollectItems(false, true)) {
         // Once a magazine has been chosen the remaining items are skipped, so the first one that
         // passes all the tests is used.
         if (magazine || !i->Clip()) continue;
         PocketData* p = hale->Inventory->FindPocketOf(i);
         if (!p || !p->m_Widget || p->m_Widget->IsHidden()) continue;
         int px = 0, py = 0;
         p->ItemPictureAt(i, &px, &py);
         if (p->ItemAt(px + 3, py + 3) == i) magazine = i, x = px + 3, y = py + 3;
       }
       ASSERT_NE(magazine, nullptr) << "no magazine of Hale's shows";
       constexpr int kFillMagazine = 26;
       ChooseMenuEntry(g, x, y, kFillMagazine);
       ASSERT_NE(ClipBoxNow(), nullptr) << "Fill magazine opened no clip window";
       EXPECT_TRUE(SaidLine(g.Say("dev_clipbox close"), "closed"));
       EXPECT_EQ(ClipBoxNow(), nullptr);
       // Back to the main HUD: closing the clip window leaves the inventory screen open behind it.
       g.Say("dev_screen 0");
       g.Frames(2);
     }},

    {"ABoughtBoxLetGoOnTheDeskIsNoLongerOwed",
     [](Game& g) {
       g.Say("dev_select Hale");
       g.Frames(1);
       ZMonster* hale = MainSelected();
       ASSERT_NE(hale, nullptr);
       ASSERT_TRUE(SaidLine(g.Say("dev_trade Quartermaster"), "open"));
       g.Frames(2);
       TradeScreen* s = TheTradeScreen();
       ASSERT_NE(s, nullptr);
       const float before = s->m_Balance;
       ASSERT_TRUE(SaidLine(g.Say("dev_trade buy \"5.56 Box\""), "bought"));
       Item* box = nullptr;
       // Hale already has boxes from earlier deals, so the name alone is not enough; the bought
       // mark picks out the one from this visit. If several matched, the last would be kept.
       for (Item* i : hale->Inventory->CollectItems(false, true))
         if (i->State && i->State->m_Bought() && i->This->Name == "5.56 Box") box = i;
       ASSERT_NE(box, nullptr) << "the bought box is in none of Hale's pockets";
       // Truncated like the balance itself, so that the two can be compared without a stray
       // fraction.
       const float price = std::trunc(box->State->m_Price());
       ASSERT_GT(price, 0.0f);
       EXPECT_FLOAT_EQ(s->m_Balance, before - price);
       // Taken out of its pocket onto the cursor, as a press there does, and
       // let go by a click over the desk.
       PocketData* from = hale->Inventory->FindPocketOf(box);
       ASSERT_NE(from, nullptr);
       ASSERT_TRUE(from->Take(box));
       box->SetOwner(from);
       UiController().TakeItem(box, from->m_Widget);
       ASSERT_EQ(UiController().Mode(), cmItemOnCursor);
       const Control* desk = s->m_Desk_;
       // The middle of the desk, not the box's old shelf: letting go anywhere over the desk hands
       // the goods back.
       Click(g, desk->m_X + desk->m_Width / 2, desk->m_Y + desk->m_Height / 2);
       EXPECT_NE(UiController().Mode(), cmItemOnCursor) << "the box stayed on the cursor";
       EXPECT_EQ(hale->Inventory->FindPocketOf(box), nullptr);
       // Returned goods must cancel the debt exactly, bringing the balance to where it stood
       // before the purchase.
       EXPECT_FLOAT_EQ(s->m_Balance, before) << "the balance rose by the box's price";
       EXPECT_TRUE(SaidLine(g.Say("dev_trade cancel"), "cancelled"));
       g.Frames(2);
     }},

    // Without the money for it, a press on the desk takes nothing: the
    // information window opens on the stack beside the cursor.
    {"APressOnAStackThePlayerCannotPayForOpensItsInformation",
     [](Game& g) {
       g.Say("dev_select Hale");
       g.Frames(1);
       const std::size_t box = std::size_t(FindItemDef("5.56 Box")->Index);
       // The box is put on offer by hand, since the desk must show it for the press to have a
       // target.
       GetEconomy()->FindMarket("Quartermaster")->m_Offered[box] = true;
       g.Say("money 0");
       ASSERT_TRUE(SaidLine(g.Say("dev_trade Quartermaster"), "open"));
       g.Frames(2);
       TradeScreen* s = TheTradeScreen();
       ASSERT_NE(s, nullptr);
       Item* stack = s->FindDeskStack("5.56 Box", true);
       ASSERT_NE(stack, nullptr);
       // The condition the whole line rests on: with no money the price cannot be met. If this
       // were true, the press would lift a box instead.
       ASSERT_FALSE(s->CanAfford(stack));
       s->SelectTab(ShelfOf(stack, -1));
       g.Frames(1);
       int x = -1, y = -1;
       ShelfPixelOf(s, stack, &x, &y);
       ASSERT_GE(x, 0) << "the box is on no shelf cell";
       ASSERT_EQ(ShownInfoScreen(), nullptr);
       const int count = stack->State->Count;
       Click(g, x, y);
       EXPECT_NE(UiController().Mode(), cmItemOnCursor) << "an unpaid box came onto the cursor";
       ItemInfoScreen* info = ShownInfoScreen();
       ASSERT_NE(info, nullptr) << "the press had no answer";
       EXPECT_EQ(info->m_Item, stack);
       // The count and the balance below show that the press neither took a unit nor charged for
       // one.
       EXPECT_EQ(stack->State->Count, count);
       EXPECT_EQ(s->m_Balance, 0.0f);
       EXPECT_TRUE(SaidLine(g.Say("dev_trade cancel"), "cancelled"));
       g.Frames(2);
       g.Say("money 2500");
     }},

    // Exactly 15 units from the trade point is out of reach; a little nearer is in.
    {"AMemberFifteenUnitsFromTheTradePointTakesNoPart",
     [](Game& g) {
       g.Say("dev_select Hale");
       g.Frames(1);
       ZMonster* hale = MainSelected();
       ZMonster* quist = Actor("Quist");
       ZMonster* venn = Actor("Venn");
       ASSERT_NE(hale, nullptr);
       ASSERT_NE(quist, nullptr);
       ASSERT_NE(venn, nullptr);
       const Vec3 back[] = {hale->m_Position, quist->m_Position, venn->m_Position};
       // Whole coordinates keep the distances exact.
       const Vec3 point{-17, std::floor(hale->m_Position.y), 12};
       // The positions are written directly and not through PutActorAt, which is used with a
       // ground height elsewhere; here the exact coordinates matter more than where the feet
       // stand.
       hale->m_Position = point;
       // A step of 9 and 12 is the 3-4-5 triangle times three, so the distance is exactly 15: 81 +
       // 144 = 225. Venn's 14.5 in the next line falls just inside.
       quist->m_Position = point + Vec3{9, 0, -12};
       venn->m_Position = point + Vec3{0, 0, -14.5f};
       ASSERT_EQ(LengthSq(quist->m_Position - point), 225.0f);
       ASSERT_TRUE(SaidLine(g.Say("dev_trade Quartermaster"), "open"));
       TradeScreen* s = TheTradeScreen();
       ASSERT_NE(s, nullptr);
       // The request's point is the selected mercenary's own position, so the distances above are
       // measured from Hale.
       EXPECT_EQ(TheTradeRequest().point, point);
       auto takesPart = [s](ZMonster* a) {
         return std::any_of(s->m_Mercs.begin(), s->m_Mercs.end(),
                            [a](const TradeScreen::Mercenary& m) { return m.member == a; });
       };
       EXPECT_TRUE(takesPart(hale));
       EXPECT_TRUE(takesPart(venn));
       EXPECT_FALSE(takesPart(quist));
       EXPECT_TRUE(SaidLine(g.Say("dev_trade cancel"), "cancelled"));
       // The three go back to their places by the usual call, since the lines after this one share
       // the same game.
       PutActorAt(hale, back[0]);
       PutActorAt(quist, back[1]);
       PutActorAt(venn, back[2]);
       g.Frames(2);
     }},

    // The balance button lists the week's money in a box that its OK closes.
    {"TheBalanceButtonListsTheWeeksMoney",
     [](Game& g) {
       g.Say("dev_select Hale");
       g.Frames(1);
       ASSERT_TRUE(SaidLine(g.Say("dev_trade Quartermaster"), "open"));
       g.Frames(2);
       TradeScreen* s = TheTradeScreen();
       ASSERT_NE(s, nullptr);
       const Control* b = s->m_BalanceButton;
       ASSERT_NE(b, nullptr);
       // The box's lines are read while it waits, then its OK answers it.
       BoxAnswerer reading;
       // The answerer above is already in place when the click opens the box. Made afterwards it
       // would be too late, because the box waits for its answer inside this call.
       Click(g, b->m_X + b->m_Width / 2, b->m_Y + b->m_Height / 2);
       reading.Release();
       EXPECT_EQ(MessageBoxWindow::Running(), nullptr);
       EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::Trade);
       std::vector<std::string> expected;
       // The expected text comes from the function that prepares the balance lines, so this
       // compares what the box shows with that list and does not recompute the sums.
       for (const BalanceLine& l : BalanceDetailLines(*GetEconomy())) expected.push_back(l.text);
       EXPECT_EQ(reading.lines, expected);
       EXPECT_TRUE(SaidLine(g.Say("dev_trade cancel"), "cancelled"));
       g.Frames(2);
     }},
    // The newcomer's command: Hale walks from the yard into the shed and the
    // stores open for him, once.
    {"DevMoveWalksHaleIntoTheShedAndTheStoresOpen",
     [](Game& g) {
       g.Say("dev_select Hale");
       g.Frames(1);
       ZMonster* hale = Actor("Hale");
       ASSERT_NE(hale, nullptr);
       ASSERT_EQ(TheTradeScreen(), nullptr);
       const KeyPlace* shed = FindKeyPlace("Quartermaster");
       ASSERT_NE(shed, nullptr);
       PutActorAt(hale, {-17, GroundBelow({-17, 3, 6}), 6});
       g.Frames(2);
       ASSERT_EQ(ScreenManager::OpenScreen(), ScreenId::MainHud);
       // Hale must be outside to begin with, or the opening could not be put down to his walking
       // in.
       ASSERT_FALSE(shed->Holds(hale->m_Position));
       EXPECT_TRUE(SaidLine(g.Say("dev_move Hale -17 0 11.5"), "Hale goes"));
       // Up to thirty rounds of ten frames, 300 in all, for the walk. The loop ends at the first
       // round that finds the trade screen open, and the failure text tells where he stopped.
       for (int s = 0; s < 30 && ScreenManager::OpenScreen() != ScreenId::Trade; ++s) g.Frames(10);
       ASSERT_EQ(ScreenManager::OpenScreen(), ScreenId::Trade)
           << "Hale stopped at " << hale->m_Position.x << " " << hale->m_Position.z;
       EXPECT_TRUE(shed->Holds(hale->m_Position)) << "the stores opened before he came in";
       g.Frames(2);
       TradeScreen* s = TheTradeScreen();
       ASSERT_NE(s, nullptr);
       EXPECT_EQ(TheTradeRequest().shop, "Quartermaster");
       EXPECT_TRUE(std::any_of(s->m_Mercs.begin(), s->m_Mercs.end(),
                               [hale](const TradeScreen::Mercenary& m) { return m.member == hale; }));
       EXPECT_FALSE(s->m_Desk.empty());
       EXPECT_TRUE(SaidLine(g.Say("dev_trade cancel"), "cancelled"));
       g.Seconds(3);
       EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::MainHud) << "opened again while he stays inside";
     }},

    // A trader named by the request shows with the shop's own words in the
    // text box (his name is under his portrait already).
    {"AQuestTradeNamingMarlowShowsTheShopsWords",
     [](Game& g) {
       ASSERT_NE(Actor("Marlow"), nullptr);
       ASSERT_EQ(TheTradeScreen(), nullptr);
       // Opens the shop by the quest function with the trader's name, without a talk. So the
       // cancel at the end needs no answer waiting for a dialogue to come back.
       QuestNeighbours().OpenTradeScreen("Quartermaster", "Marlow", Actor("Hale"));
       g.Frames(3);
       ASSERT_EQ(ScreenManager::OpenScreen(), ScreenId::Trade);
       TradeScreen* s = TheTradeScreen();
       ASSERT_NE(s, nullptr);
       EXPECT_EQ(s->m_TraderName, "Marlow");
       ASSERT_NE(s->m_Market, nullptr);
       ASSERT_EQ(s->m_TraderText->Count(), 1);
       std::string shown = s->m_TraderText->EntryText(0);
       // The box breaks its text by putting line ends where spaces were; turning them back gives
       // the shop's text as it was stored, whatever the width of the box.
       std::replace(shown.begin(), shown.end(), '\n', ' ');  // wrapped to the box
       EXPECT_EQ(shown, s->m_Market->m_Info);
       EXPECT_NE(s->m_Market->m_Info.find("stores"), std::string::npos) << s->m_Market->m_Info;
       EXPECT_TRUE(SaidLine(g.Say("dev_trade cancel"), "cancelled"));
       g.Frames(2);
     }},

    // The player's right clicks on the trade screen: Repair on the worn rifle
    // (its question answered Yes), then Information on it and Compare on the pistol.
    {"RepairAndCompareAreChosenWithTheMouse",
     [](Game& g) {
       g.Say("dev_select Hale");
       g.Frames(1);
       ZMonster* hale = MainSelected();
       ASSERT_NE(hale, nullptr);
       Item* rifle = hale->BodyInfo.GetItemInHands();
       ASSERT_NE(rifle, nullptr);
       Item* pistol = nullptr;
       for (Item* i : hale->Inventory->CollectItems(false, true))
         if (!pistol && i->This->Name == "Kestrel P9") pistol = i;
       ASSERT_NE(pistol, nullptr);
       ASSERT_TRUE(SaidLine(g.Say("dev_trade Quartermaster"), "open"));
       g.Frames(3);
       TradeScreen* s = TheTradeScreen();
       ASSERT_NE(s, nullptr);
       int rx = 0, ry = 0, px = 0, py = 0;
       // Both pixels are found before an information window is open, as they are needed later for
       // clicks that the window might cover.
       ASSERT_TRUE(PixelOfItem(hale, rifle, &rx, &ry)) << "the rifle does not show on the trade screen";
       ASSERT_TRUE(PixelOfItem(hale, pistol, &px, &py)) << "the pistol does not show on the trade screen";
       rifle->SetConditionRatio(0.5f, 1);
       const int price = s->RepairPrice(rifle);
       ASSERT_GT(price, 0);
       const int money = GetEconomy()->GetMoney();
       const std::string asked = ChooseAnswering(g, rx, ry, 13, mbYes);
       // The question has to name the price that is then charged, the same one read from the
       // screen beforehand.
       EXPECT_NE(asked.find(std::to_string(price)), std::string::npos) << asked;
       EXPECT_EQ(GetEconomy()->GetMoney(), money - price);
       EXPECT_FLOAT_EQ(rifle->GetConditionRatio(), 1.0f);
       // Information on the rifle; the window is put where the pistol shows.
       ChooseMenuEntry(g, rx, ry, 12);
       ItemInfoScreen* info = ShownInfoScreen();
       ASSERT_NE(info, nullptr);
       ASSERT_EQ(info->m_Item, rifle);
       const Control* panel = info->m_MainPanel;
       // The left and top edges belong to the panel, the right and bottom ones do not: a panel at
       // 100 that is 50 wide covers 100 to 149.
       auto covers = [panel](int x, int y) {
         return x >= panel->m_X && x < panel->m_X + panel->m_Width && y >= panel->m_Y &&
                y < panel->m_Y + panel->m_Height;
       };
       if (covers(px, py)) {
         // Dragged away by its panel, as the player would.
         const int gx = panel->m_X + panel->m_Width - 6, gy = panel->m_Y + 4;
         // Sends the panel to the side away from the pistol. On a screen 1280 wide with a panel of
         // 400, a pistol at 900 sends it to 0 and one at 300 sends it to 880.
         const int to = px > UiScreenWidth() / 2 ? 0 : UiScreenWidth() - panel->m_Width;
         MoveMouse(gx, gy);
         g.Frames(2);
         Button(gx, gy, true);
         g.Frames(1);
         MoveMouse(gx + (to - panel->m_X), gy);
         g.Frames(2);
         Button(gx + (to - panel->m_X), gy, false);
         g.Frames(2);
       }
       ASSERT_FALSE(covers(px, py)) << "the window could not be dragged off the pistol";
       // Compare is chosen on the pistol while the window shows the rifle: the comparison changes
       // and the item shown does not, as the next two checks ask.
       ChooseMenuEntry(g, px, py, 55);
       EXPECT_EQ(info->m_Compare, pistol->This);
       EXPECT_EQ(info->m_Item, rifle);
       EXPECT_TRUE(SaidLine(g.Say("dev_trade ok"), "settled"));
       g.Frames(2);
     }},
    // The repair's refusals and a No: each leaves the rifle worn and the money as it was.
    {"TheRepairsRefusalsAndANoLeaveTheRifleWorn",
     [](Game& g) {
       g.Say("dev_select Hale");
       g.Frames(1);
       ZMonster* hale = MainSelected();
       ASSERT_NE(hale, nullptr);
       Item* rifle = hale->BodyInfo.GetItemInHands();
       ASSERT_NE(rifle, nullptr);
       ASSERT_TRUE(SaidLine(g.Say("dev_trade Quartermaster"), "open"));
       g.Frames(3);
       TradeScreen* s = TheTradeScreen();
       ASSERT_NE(s, nullptr);
       Economy* e = GetEconomy();
       int rx = 0, ry = 0;
       ASSERT_TRUE(PixelOfItem(hale, rifle, &rx, &ry)) << "the rifle does not show on the trade screen";
       const int id = rifle->This->Index;
       // The rarity belongs to the item's kind in the economy, not to this rifle, so the changed
       // value must be put back or the whole game would go on with it.
       const float rarity = e->m_Rarity[std::size_t(id)];
       const int savedMoney = e->GetMoney();
       // One row per way the repair can fail to happen. The money of -1 leaves the purse alone,
       // and a message of 0 means that the question itself comes up instead of a refusal.
       struct Case {
         const char* what;
         int money;     // -1: as it is
         float rarity;  // the rifle's kind
         int answer;
         int message;  // the refusal's string, 0 for the question
       } cases[] = {
           {"rarer than the trader repairs", -1, e->m_RarityLimit + 0.5f, mbOk, 42},
           {"more than the squad has", 1, rarity, mbOk, 43},
           {"the question answered No", -1, rarity, mbNo, 0},
       };
       for (const Case& c : cases) {
         // Set again in each round, so that a case starts from a worn rifle even if the one before
         // had repaired it.
         rifle->SetConditionRatio(0.5f, 1);
         e->m_Rarity[std::size_t(id)] = c.rarity;
         if (c.money >= 0) e->SetMoney(c.money);
         const int money = e->GetMoney();
         const std::string asked = ChooseAnswering(g, rx, ry, 13, c.answer);
         // Read before the purse is restored below; afterwards a wrong charge could no longer be
         // seen.
         const int moneyAfter = e->GetMoney();
         // Rarity and money are put back before the checks, so the next case and the later lines
         // start from the same values.
         e->m_Rarity[std::size_t(id)] = rarity;
         e->SetMoney(savedMoney);
         if (c.message) {
           EXPECT_EQ(asked, GetLocalString(c.message, "?")) << c.what;
         } else {
           // The question is searched for the price and not compared as a whole. The price can be
           // worked out here because the rifle is still half worn and its rarity is restored.
           EXPECT_NE(asked.find(std::to_string(s->RepairPrice(rifle))), std::string::npos) << c.what << ": " << asked;
         }
         EXPECT_EQ(moneyAfter, money) << c.what;
         EXPECT_FLOAT_EQ(rifle->GetConditionRatio(), 0.5f) << c.what;
       }
       // Made whole for the lines that follow, since in none of the three cases did the trader
       // repair it.
       rifle->SetConditionRatio(1.0f, 1);
       EXPECT_TRUE(SaidLine(g.Say("dev_trade cancel"), "cancelled"));
       g.Frames(2);
     }},
    // A launcher held over the pistol's information: its free places carry the
    // can't-plug mark, and a click on one leaves the launcher on the cursor.
    {"ALauncherHeldOverThePistolsInformationMarksItsPlaces",
     [](Game& g) {
       g.Say("dev_select Hale");
       g.Frames(1);
       ZMonster* hale = MainSelected();
       ASSERT_NE(hale, nullptr);
       Item* launcher = (new Item(0, 0, FindItemDef("GL40 Launcher"), nullptr, 0))->InitSpecificData(0);
       ASSERT_TRUE(hale->Inventory->AutoPlace(launcher));
       Item* pistol = nullptr;
       for (Item* i : hale->Inventory->CollectItems(false, true))
         if (!pistol && i->This->Name == "Kestrel P9") pistol = i;
       ASSERT_NE(pistol, nullptr);
       ASSERT_TRUE(SaidLine(g.Say("dev_trade Quartermaster"), "open"));
       g.Frames(2);
       TradeScreen* s = TheTradeScreen();
       ASSERT_NE(s, nullptr);
       s->ShowMercPockets(false);
       ShowItemInfo(pistol, hale->Inventory->FindPocketOf(pistol), true);
       ItemInfoScreen* info = ShownInfoScreen();
       ASSERT_NE(info, nullptr);
       ASSERT_EQ(info->m_Item, pistol);
       PocketData* from = hale->Inventory->FindPocketOf(launcher);
       ASSERT_NE(from, nullptr);
       ASSERT_TRUE(from->Take(launcher));
       // Again taken out, given its old pocket as owner and put on the cursor, as with the scope
       // above.
       launcher->SetOwner(from);
       UiController().TakeItem(launcher, from->m_Widget);
       const std::size_t logFrom = g.RunLog().size();
       g.Frames(2);
       // One bit per place, bit n standing for pocket n + 1 of the window. At least one must be
       // set, or the search below for the lowest bit would have nothing to find.
       const unsigned marks = info->CantPlugPlaces(launcher);
       ASSERT_NE(marks, 0u);
       EXPECT_EQ(g.RunLog().find("CantPlug", logFrom), std::string::npos)
           << g.RunLog().substr(g.RunLog().find("CantPlug", logFrom), 200);
       int first = 0;
       while (!(marks & (1u << first))) ++first;
       // With marks of binary 110 the lowest set bit is 1, so the click goes to pocket 2.
       const Control* place = info->Pocket(first + 1)->m_Widget;
       Click(g, place->m_X + place->m_Width / 2, place->m_Y + place->m_Height / 2);
       // Both sides are checked: the launcher is still held, and the pistol has gained no launcher
       // among its addons.
       EXPECT_EQ(UiController().Mode(), cmItemOnCursor) << "the pistol took the launcher";
       EXPECT_EQ(pistol->FindAddon(apILauncher), nullptr);
       // Back into Hale's pockets by his portrait.
       ASSERT_TRUE(s->DropHeldOnPortrait(0));
       EXPECT_NE(hale->Inventory->FindPocketOf(launcher), nullptr);
       EXPECT_TRUE(SaidLine(g.Say("dev_trade cancel"), "cancelled"));
       g.Frames(2);
     }},
    // No fast save or quick load in the middle of a deal: the keys are swallowed.
    {"FastSaveAndQuickLoadKeysWaitForTheDeal",
     [](Game& g) {
       g.Say("dev_select Hale");
       g.Frames(1);
       ASSERT_TRUE(SaidLine(g.Say("dev_trade Quartermaster"), "open"));
       g.Frames(2);
       // An unsettled purchase is what makes this the middle of a deal; the balance it leaves must
       // survive the two keys.
       ASSERT_TRUE(SaidLine(g.Say("dev_trade buy \"5.56 Box\""), "bought"));
       TradeScreen* s = TheTradeScreen();
       ASSERT_NE(s, nullptr);
       const float balance = s->m_Balance;
       const std::size_t logFrom = g.RunLog().size();
       Key(SDL_SCANCODE_F2, SDLK_F2);
       g.Frames(2);
       Key(SDL_SCANCODE_F3, SDLK_F3);
       g.Frames(3);
       // The absence of log entries since the noted position shows that neither key reached the
       // saving or the loading. The next check adds that the same screen object is still there.
       EXPECT_EQ(g.RunLog().find("Save Saves\\", logFrom), std::string::npos) << "a save in the deal";
       EXPECT_EQ(g.RunLog().find("Load Saves\\", logFrom), std::string::npos) << "a load in the deal";
       ASSERT_EQ(TheTradeScreen(), s);
       EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::Trade);
       EXPECT_EQ(s->m_Balance, balance);
       EXPECT_TRUE(SaidLine(g.Say("dev_trade cancel"), "cancelled"));
       g.Frames(2);
     }},
    // The information window tells what is left of Hale's vest: whole at
    // first, half after its zones lost half their protection.
    {"TheVestsInformationShowsWhatIsLeftOfIt",
     [](Game& g) {
       g.Say("dev_select Hale");
       g.Frames(1);
       const std::vector<std::string> out = g.Say("dev_info \"Guardian Vest\"");
       ASSERT_TRUE(SaidLine(out, "Guardian Vest shown")) << (out.empty() ? "" : out.back());
       ItemInfoScreen* info = ShownInfoScreen();
       ASSERT_NE(info, nullptr);
       Item* vest = info->m_Item;
       ASSERT_NE(vest, nullptr);
       ArmourData* a = vest->Armour();
       ASSERT_NE(a, nullptr);
       const ArmourInfo* zones = vest->This->Armour();
       // Holds the vest's five zone values while the line overwrites them, so that the vest is
       // handed back as it was found.
       float was[5] = {};
       std::copy(a->ZoneValues, a->ZoneValues + 5, was);
       // The definition gives each zone's full value and the item keeps its present one. Equal
       // values in the zones the vest has make it whole, whatever wear it had before.
       for (int z = 0; z < zones->ZoneCount; ++z) a->ZoneValues[z] = zones->Zones[z].Value;
       g.Frames(1);
       std::vector<InfoConditionLine> lines = InfoConditionOf(vest);
       ASSERT_EQ(lines.size(), 1u);
       EXPECT_EQ(lines[0].text, "Condition 100%");
       // Half of the full value in each zone, not half of what was left, so the expected 50% does
       // not depend on the vest's earlier state.
       for (int z = 0; z < zones->ZoneCount; ++z) a->ZoneValues[z] = zones->Zones[z].Value * 0.5f;
       g.Frames(1);
       // Asked for again after the change, since the lines returned before hold the old text.
       lines = InfoConditionOf(vest);
       ASSERT_EQ(lines.size(), 1u);
       EXPECT_EQ(lines[0].text, "Condition 50%");
       std::copy(was, was + 5, a->ZoneValues);
       UiController().ClickWidget(info->m_CloseButton);
       g.Frames(1);
     }},
};

// Starts the game on the DEMO level alone, without a script to run; the line on Demo\Trade runs it
// itself, so the lines before it meet the level as it begins.
SQ_E2E_LINES(TradeLines, kTradeLines, "--level", "DEMO");

}  // namespace
