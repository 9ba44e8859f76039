/*
 * Draws a linked list of items on a grid of cells inside a frame, and steps a counter that runs
 * back and forth between two limits. Pictures, offsets and item icons come from the hooks. The
 * drawing borrows the inventory's cell size while it runs.
 */
#include "ui/ItemGrid.h"

#include <algorithm>
#include <cmath>

#include "core/HookTable.h"

ItemGridHooks& GetItemGridHooks() { return HookSlot<ItemGridHooks>::Get(); }

void SetItemGridHooks(ItemGridHooks* hooks) { HookSlot<ItemGridHooks>::Set(hooks); }

void DrawClippedItemList(const Control* frame, const ItemEntry* first, int visibleRows, float scrollOffset) {
  if (!frame) return;
  ItemGridHooks& h = GetItemGridHooks();
  UiRenderer& r = UiRender();
  float savedW, savedH;
  h.CellSize(&savedW, &savedH);
  const float cw = 23 * UiScaleX(), ch = 23 * UiScaleY();
  // The saved size is put back after the loop, so a return from inside the loop would leave the
  // inventory with this one.
  h.SetCellSize(cw, ch);
  const float bottom = float(visibleRows) * ch;
  for (const ItemEntry* e = first; e; e = e->next) {
    Texture* pic = h.Picture(e->def, e->alternative);
    if (!pic) continue;
    float ox, oy;
    h.CentringOffset(e->def, e->alternative, &ox, &oy);
    // Counted from the frame's top edge: with cells 23 high, row 2, scroll -50 and no centring
    // give -4, so the picture loses its first 4 pixels.
    const float top = scrollOffset + float(e->row) * ch + oy;
    const float height = PictureHeight(pic);
    if (top + height <= 0 || top >= bottom) continue;
    const float x = float(frame->m_X) + float(e->column) * cw + ox;
    if (top < 0 || top + height > bottom) {
      // Partly hidden: the rows outside are cut off.
      SpriteRect rect{0, PictureWidth(pic), top < 0 ? -top : 0, top + height > bottom ? bottom - top : height};
      r.DrawSpriteRect(pic, rect, x, float(frame->m_Y) + (top < 0 ? 0 : top));
    } else {
      r.DrawSprite(pic, x, float(frame->m_Y) + top);
    }
    h.DrawItemIcon(e, float(frame->m_X) + float(e->column) * cw, float(frame->m_Y) + float(e->row) * ch + scrollOffset);
  }
  h.SetCellSize(savedW, savedH);
}

void PingPongCounter::Step(float dt) {
  if (rate == 0 || !std::isfinite(dt) || !std::isfinite(rate)) return;
  accumulated += dt;
  // From zero at rate 100, a step of 0.016 gives 1.6: the value moves by 1 and 0.006 stays for the
  // next step.
  const int d = int(std::clamp(std::trunc(accumulated * rate), -1e6f, 1e6f));
  if (d != 0) value += d;
  if (value > kTop || value < 0) {
    value = value > kTop ? kTop : 0;
    accumulated = 0;
    rate = -rate;
  }
  // After a bounce the new rate's sign leaves the step's time to count back.
  accumulated = std::max(0.0f, accumulated - float(d) / rate);
}
