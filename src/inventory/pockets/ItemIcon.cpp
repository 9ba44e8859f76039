#include "inventory/pockets/ItemIcon.h"

#include <cstdio>

#include "Monster/actors/ActorHooks.h"
#include "core/LocalStrings.h"
#include "inventory/pockets/PocketData.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "ui/ItemGrid.h"
#include "ui/UiRender.h"

namespace {

constexpr std::uint32_t kWhite = 0xffffffffu, kRed = 0xffff0000u, kGreen = 0xff00ff00u, kYellow = 0xffffff00u;

void ShadowText(int x, int y, const char* text, std::uint32_t colour, int font) {
  UiRenderer& r = UiRender();
  r.DrawText2D(x + 1, y + 1, text, 0xff000000u, font);
  r.DrawText2D(x, y, text, colour, font);
}

void Background(const char* name, int x, int y, float w, float h) {
  UiRenderer& r = UiRender();
  Texture* t = r.LoadBmpTexture(name, "HUD\\NewShop\\");
  const float pw = t ? PictureWidth(t) : 0, ph = t ? PictureHeight(t) : 0;
  if (pw > 0 && ph > 0) r.DrawSpriteScaled(t, float(x), float(y), w / pw, h / ph);
}

}  // namespace

ItemIconTexts ItemIconTextsOf(const Item* item) {
  ItemIconTexts t;
  const ItemDef* def = item ? item->This : nullptr;
  if (!def) return t;
  switch (def->Family) {
    case ifWeapon: {
      const WeaponData* w = item->Weapon();
      if (!w) break;
      const int hands = def->GetHandsType(item->AltMode != 0);
      if (hands != ahtGrenade && hands != ahtKnife) {
        const Item* launcher = item->FindAddon(apILauncher);
        if (launcher)
          std::snprintf(t.rounds, sizeof t.rounds, "%d/%d", item->GetRounds(), launcher->GetRounds());
        else
          std::snprintf(t.rounds, sizeof t.rounds, "%d", item->GetRounds());
        const WeaponInfo* info = def->Weapon();
        if (w->Jammed)
          t.warning = GetLocalString(416, "Jammed");
        else if (info && info->HeatCapacity > 0 && w->Heat > info->HeatCapacity)
          t.warning = GetLocalString(417, "Overheated");
      }
      for (const Item* a = w->Addons; a; a = a->next)
        if (const AddonInfo* ai = a->This ? a->This->Addon() : nullptr; ai && ai->AttachType != 0) t.addonMark = true;
      break;
    }
    case ifAmmo: {
      const AmmoInfo* ai = def->Ammo();
      if (!(ai && ai->Grenade)) std::snprintf(t.rounds, sizeof t.rounds, "%d", item->GetRounds());
      break;
    }
    case ifClip:
      std::snprintf(t.rounds, sizeof t.rounds, "%d", item->GetRounds());
      break;
    default:
      break;
  }
  if (item->HasCondition() && item->GetConditionRatio() < 0.15f && def->Family == ifWeapon)
    t.warning = GetLocalString(418, "Worn out");
  return t;
}

void DrawItemIcon(Item* item, int x, int y, float scaleX, float scaleY, bool onHud) {
  if (!item || !item->This) return;
  UiRenderer& r = UiRender();
  const float sx = UiScaleX(), sy = UiScaleY();
  int cols, rows;
  ItemCells(item, &cols, &rows);
  const float W = float(cols) * 23.0f * sx * scaleX, H = float(rows) * 23.0f * sy * scaleY;
  const ItemIconTexts t = ItemIconTextsOf(item);
  int tx = x + int(2 * sx + 0.5f);
  int ty = y + int(H) - r.GetTextHeight("10", 0);
  int font = 0;
  if (onHud) {
    tx = int(240 * sx);
    ty = int(573 * sy);
    font = 1;
  }
  if (t.rounds[0]) ShadowText(tx, ty, t.rounds, kWhite, font);
  if (t.warning) r.DrawText2D(tx, ty - r.GetTextHeight(t.warning, 6), t.warning, kRed, 6);
  if (t.addonMark) r.DrawText2D(x + int(W) - r.GetTextWidth("*", 3), y, "*", kGreen, 3);
  if (item->This->Family == ifAddon) {
    const AddonData* a = item->Addon();
    if (a && a->Loaded) r.DrawText2D(x + int(W) - r.GetTextWidth("*", 1), y, "*", kGreen, 1);
  }
  if (item->HasCondition() && item->GetConditionRatio() < 0.15f) Background("TooExpensiveBack.sqb", x, y, W, H);
  (void)kYellow;
}

void DrawItemEntryIcon(const ItemEntry* entry, float x, float y) {
  // A list entry is a definition without an item: a new item of it shows
  // what a fresh one would (a weapon's empty magazine, a box's rounds).
  if (!entry || !entry->def) return;
  Item fresh(0, 0, const_cast<ItemDef*>(entry->def), nullptr, 0);
  fresh.AltMode = entry->alternative ? 1 : 0;
  DrawItemIcon(&fresh, int(x), int(y), 1, 1, false);
}

// ---- the plain grid ----

Item* PocketGrid::Place(int col, int row, Item* item, bool anywhere) {
  if (!item || !item->This) return nullptr;
  int cols, rows;
  ItemCells(item, &cols, &rows);
  if (!anywhere && (col < 0 || row < 0 || col + cols > m_Cols || row + rows > m_Rows)) return nullptr;
  for (Item* i = m_Items; i; i = i->next) {
    int c, r;
    ItemCells(i, &c, &r);
    if (col < i->CellX + c && i->CellX < col + cols && row < i->CellY + r && i->CellY < row + rows) return i;
  }
  item->CellX = col;
  item->CellY = row;
  item->next = m_Items;
  m_Items = item;
  return item;
}

void PocketGrid::Remove(Item* item) {
  for (Item** link = &m_Items; *link; link = &(*link)->next)
    if (*link == item) {
      *link = item->next;
      item->next = nullptr;
      return;
    }
}

void PocketGrid::Clear() {
  while (m_Items) {
    Item* next = m_Items->next;
    m_Items->next = nullptr;
    delete m_Items;
    m_Items = next;
  }
}

Item* PocketGrid::ItemAt(int x, int y, const Control* widget) const {
  if (!widget) return nullptr;
  const float cw = 23.0f * UiScaleX(), ch = 23.0f * UiScaleY();
  const float fx = float(x - widget->m_X), fy = float(y - widget->m_Y);
  if (fx < 0 || fy < 0) return nullptr;
  const int col = int(fx / cw), row = int(fy / ch);
  for (Item* i = m_Items; i; i = i->next) {
    int c, r;
    ItemCells(i, &c, &r);
    if (col >= i->CellX && col < i->CellX + c && row >= i->CellY && row < i->CellY + r) return i;
  }
  return nullptr;
}
