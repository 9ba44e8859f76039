/*
 * Lays pictures and short texts over an item's cell area to show its rounds, condition, fit and
 * trade state. ItemIconTextsOf and ItemTradeTextsOf choose the words from the item's data without
 * drawing, and DrawItemIcon measures and places them. The icon texts are worked out before the
 * trade overlay, because the width of the rounds decides where the price goes. A list entry
 * without an item takes the same path by way of a temporary item. Later drawing covers earlier
 * drawing, so the order of the draw calls matters.
 */
#include "inventory/pockets/ItemIcon.h"

#include <algorithm>
#include <cstdio>

#include "Monster/actions/WeaponInHands.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "core/LocalStrings.h"
#include "inventory/pockets/PocketData.h"
#include "items/CombineItems.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemHooks.h"
#include "ui/ControllerLink.h"
#include "ui/ItemGrid.h"
#include "ui/ScreenManager.h"
#include "ui/UiRender.h"

namespace {

constexpr std::uint32_t kWhite = 0xffffffffu, kRed = 0xffff0000u, kGreen = 0xff00ff00u, kYellow = 0xffffff00u;

// The black copy goes down first, one pixel right and down, so that the coloured text lies over it
// and stays readable on a bright picture.
void ShadowText(int x, int y, const char* text, std::uint32_t colour, int font) {
  UiRenderer& r = UiRender();
  r.DrawText2D(x + 1, y + 1, text, 0xff000000u, font);
  r.DrawText2D(x, y, text, colour, font);
}

void Background(const char* name, int x, int y, float w, float h) {
  UiRenderer& r = UiRender();
  Texture* t = r.LoadBmpTexture(name, "HUD\\NewShop\\");
  // A picture that did not load counts as size 0 and is skipped, which also keeps the scale below
  // from dividing by zero. A picture 46 wide over an area 92 wide is drawn at scale 2.
  const float pw = t ? PictureWidth(t) : 0, ph = t ? PictureHeight(t) : 0;
  if (pw > 0 && ph > 0) r.DrawSpriteScaled(t, float(x), float(y), w / pw, h / ph);
}

// On the tactical screen, the weapon in the main selected actor's hands
// while he can set its bipod down.
bool ShowsBipodMark(const Item* item) {
  if (ScreenManager::OpenScreen() != ScreenId::MainHud) return false;
  ZMonster* main = MainSelected();
  // This compares the item itself, so a second weapon of the same kind in a pocket gets no mark.
  return main && main->BodyInfo.GetItemInHands() == item && CanDeployBipod(*main);
}

// The trade screen's marks, count and price; false when the item has no
// trade state there (it then gets no overlay at all). `roundsWidth` is what
// the rounds take of the bottom line: a price that does not fit beside them
// goes to the top line (a magazine in a small place).
bool DrawTradeOverlay(Item* item, int x, int y, float w, float h, int roundsWidth) {
  const ItemState* st = item->State.get();
  if (!st) return false;
  const std::uint8_t* f = st->TradeFlags;
  if (f[0] || f[2]) Background("BoughtItemBack.sqb", x, y, w, h);
  if (f[1] || f[3]) Background("SoldItemBack.sqb", x, y, w, h);
  ItemHooks& hooks = GetItemHooks();
  // Flags 0 and 2 rule this picture out whatever the price. Otherwise one of flags 4, 1 or 3 must
  // be set before the hook is asked whether the item can be afforded.
  if (!f[0] && !f[2] && (f[4] || f[1] || f[3]) && !hooks.TradeCanAfford(item))
    Background("TooExpensiveBack.sqb", x, y, w, h);
  const ItemTradeTexts t = ItemTradeTextsOf(item, !hooks.EconomyPricesOff());
  UiRenderer& r = UiRender();
  if (t.count[0]) ShadowText(x + int(6 * UiScaleX()), y, t.count, kYellow, 0);
  if (t.price[0]) {
    const int pw = r.GetTextWidth(t.price, 0);
    // With a width of 23, rounds taking 14 and a price taking 12 need 26, so the price moves to
    // the top line. With no rounds it stays at the bottom however wide it is.
    const bool raised = roundsWidth > 0 && roundsWidth + pw > int(w);
    ShadowText(x + int(w) - pw, raised ? y : y + int(h) - r.GetTextHeight(t.price, 0), t.price, kGreen, 0);
  }
  return true;
}

}  // namespace

ItemTradeTexts ItemTradeTextsOf(const Item* item, bool marketPrices) {
  ItemTradeTexts t;
  const ItemState* st = item ? item->State.get() : nullptr;
  if (!st || !item->This) return t;
  if (st->Count >= 100)
    std::snprintf(t.count, sizeof t.count, ">99");
  else if (st->Count >= 2)
    std::snprintf(t.count, sizeof t.count, "%d", st->Count);
  if (marketPrices) {
    const float price = st->WeightCache;
    // Written as a negation so that a price that is not a number is turned away too; the count
    // filled in above is still returned.
    if (!(price > 0.01f)) return t;
    // The cast drops the fraction, so 12.9 gives "12$", and the cap at 1e15 keeps the value within
    // the integer's range and the text within its buffer. Below 1, a price of 0.37 gives "0.4$".
    if (price >= 1)
      std::snprintf(t.price, sizeof t.price, "%lld$", (long long)std::min(price, 1e15f));
    else
      std::snprintf(t.price, sizeof t.price, "%.1g$", double(price));
  } else {
    // Whole-number division drops the rest: a weight of 1900 shows as 1.
    std::snprintf(t.price, sizeof t.price, "%d%s", item->This->Weight / 1000, GetLocalString(415, " kg"));
  }
  return t;
}

ItemIconTexts ItemIconTextsOf(const Item* item) {
  ItemIconTexts t;
  const ItemDef* def = item ? item->This : nullptr;
  if (!def) return t;
  switch (def->Family) {
    case ifWeapon: {
      const WeaponData* w = item->Weapon();
      if (!w) break;
      const int hands = def->GetHandsType(item->AltMode != 0);
      // Grenades and knives get neither a round count nor a jam or heat warning, but the add-on
      // search below still runs for them.
      if (hands != ahtGrenade && hands != ahtKnife) {
        const Item* launcher = item->FindAddon(apILauncher);
        if (launcher) {
          // The launcher's number is written twice: inside the joined text that is drawn, such as
          // "30/1", and alone so that DrawItemIcon can measure it for the shift.
          std::snprintf(t.rounds, sizeof t.rounds, "%d/%d", item->GetRounds(), launcher->GetRounds());
          std::snprintf(t.launcherRounds, sizeof t.launcherRounds, "%d", launcher->GetRounds());
        } else {
          std::snprintf(t.rounds, sizeof t.rounds, "%d", item->GetRounds());
        }
        const WeaponInfo* info = def->Weapon();
        // There is room for one warning, and a jam wins over heat. A heat capacity of 0 or less
        // means the weapon is not shown as overheated.
        if (w->Jammed)
          t.warning = GetLocalString(416, "Jammed");
        else if (info && info->HeatCapacity > 0 && w->Heat > info->HeatCapacity)
          t.warning = GetLocalString(417, "Overheated");
      }
      // One add-on with a non-zero AttachType is enough for the mark; those with type 0 do not
      // count.
      for (const Item* a = w->Addons; a; a = a->next)
        if (const AddonInfo* ai = a->This ? a->This->Addon() : nullptr; ai && ai->AttachType != 0) t.addonMark = true;
      break;
    }
    case ifAmmo: {
      const AmmoInfo* ai = def->Ammo();
      // Ammunition whose definition is marked as a grenade shows no number.
      if (!(ai && ai->Grenade)) std::snprintf(t.rounds, sizeof t.rounds, "%d", item->GetRounds());
      break;
    }
    case ifClip:
      std::snprintf(t.rounds, sizeof t.rounds, "%d", item->GetRounds());
      break;
    case ifStuff: {
      // A spare barrel hotter than its weapon takes.
      const StuffInfo* si = def->Stuff();
      const ItemUsage* u = item->Usage();
      // The barrel is held against the weapons it fits, and the first capacity it exceeds settles
      // it. At heat 80, capacities of 100 and 70 give the warning because of the second.
      if (si && si->StuffKind == skBarrel && u)
        for (const WeaponInfo* w : si->ForWeapons)
          if (w && w->HeatCapacity > 0 && u->HeatAmount > w->HeatCapacity) {
            t.warning = GetLocalString(417, "Overheated");
            break;
          }
      break;
    }
    default:
      break;
  }
  // Exactly 0.15 is not yet worn. The text is for weapons, while DrawItemIcon makes the same test
  // without the family and so tints other worn items as well.
  if (item->HasCondition() && item->GetConditionRatio() < 0.15f && def->Family == ifWeapon)
    t.worn = GetLocalString(418, "Worn out");
  return t;
}

void DrawItemIcon(Item* item, int x, int y, float scaleX, float scaleY, bool onHud) {
  if (!item || !item->This) return;
  UiRenderer& r = UiRender();
  const float sx = UiScaleX(), sy = UiScaleY();
  int cols, rows;
  ItemCells(item, &cols, &rows);
  // A cell is 23 units wide and high before scaling: an item of 2 by 1 cells at interface scale 2
  // and own scale 1 covers 92 by 46.
  const float W = float(cols) * 23.0f * sx * scaleX, H = float(rows) * 23.0f * sy * scaleY;
  const ItemIconTexts t = ItemIconTextsOf(item);
  // The left margin, the text and one space as a gap before the price. On the HUD the rounds are
  // drawn elsewhere, so they take nothing from this line.
  const int roundsWidth =
      t.rounds[0] && !onHud ? int(2 * sx + 0.5f) + r.GetTextWidth(t.rounds, 0) + r.GetTextWidth(" ", 0) : 0;
  if (GetItemHooks().CurrentScreen() == ScreenId::Trade && !DrawTradeOverlay(item, x, y, W, H, roundsWidth)) return;
  // While nothing rides the cursor, what combines with the item the
  // information window shows is framed.
  if (UiController().Mode() == cmUserInterface && ScreenManager::Current())
    if (const Item* shown = GetItemHooks().InfoWindowItem(); shown && shown != item && CanCombineItems(item, shown)) {
      // An add-on with AttachType 0 gets no frame even though it combines.
      const AddonInfo* a = item->AddonInfoOf();
      if (!a || a->AttachType != 0) Background("FitsFrame.sqb", x, y, W, H);
    }
  int tx = x + int(2 * sx + 0.5f);
  // The line height comes from a fixed sample, so the rounds sit at the same height whatever their
  // digits.
  int ty = y + int(H) - r.GetTextHeight("10", 0);
  int font = 0;
  // The hands item's texts leave the picture for a fixed place on the HUD, given in unscaled
  // units, and use another font.
  if (onHud) {
    tx = int(240 * sx);
    ty = int(573 * sy);
    font = 1;
  }
  if (t.rounds[0]) {
    // "rounds/launcher" moves left by half the widths of "/" and the second number.
    const int shift =
        t.launcherRounds[0] ? (r.GetTextWidth("/", font) + r.GetTextWidth(t.launcherRounds, font)) / 2 : 0;
    ShadowText(tx - shift, ty, t.rounds, kWhite, font);
  }
  if (t.warning) r.DrawText2D(tx, ty - r.GetTextHeight(t.warning, 6), t.warning, kRed, 6);
  if (t.addonMark) r.DrawText2D(x + int(W) - r.GetTextWidth("*", 3), y, "*", kGreen, 3);
  // The mark keeps one asterisk's width free at the right edge, so it does not cover the add-on
  // mark when both show.
  if (item->This->Family == ifWeapon && ShowsBipodMark(item))
    r.DrawText2D(x + int(W) - r.GetTextWidth("^", 3) - r.GetTextWidth("*", 3), y, "^", kYellow, 3);
  if (item->This->Family == ifAddon) {
    const AddonData* a = item->Addon();
    if (a && a->Loaded) r.DrawText2D(x + int(W) - r.GetTextWidth("*", 1), y, "*", kGreen, 1);
  }
  if (item->HasCondition() && item->GetConditionRatio() < 0.15f) {
    Background("TooExpensiveBack.sqb", x, y, W, H);
    // Beside a jam or heat warning, not instead of it.
    if (t.worn) r.DrawText2D(tx, ty - r.GetTextHeight(t.worn, 6), t.worn, kRed, 6);
  }
}

void DrawItemEntryIcon(const ItemEntry* entry, float x, float y) {
  // A list entry without an item (a definition only): a new item of it
  // shows what a fresh one would (a weapon's empty magazine, a box's rounds).
  if (!entry || !entry->def) return;
  if (entry->item) return DrawItemIcon(entry->item, int(x), int(y), 1, 1, false);
  // The temporary item lives on the stack and is gone on return, so nothing may keep a pointer to
  // it.
  Item fresh(0, 0, const_cast<ItemDef*>(entry->def), nullptr, 0);
  fresh.AltMode = entry->alternative ? 1 : 0;
  DrawItemIcon(&fresh, int(x), int(y), 1, 1, false);
}
