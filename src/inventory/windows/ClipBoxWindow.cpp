// The clip box exchange window: two strips of cartridge pictures (the
// magazine's entries above, the sources below) with their scrollers, the OK
// and repeat buttons; it drags with the cursor and lives in the current
// screen's control list.
#include <algorithm>
#include <memory>
#include <string>

#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "core/LocalStrings.h"
#include "core/Log.h"
#include "inventory/windows/ClipBox.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemHooks.h"
#include "render/Texture.h"
#include "ui/Control.h"
#include "ui/ControllerLink.h"
#include "ui/MessageBox.h"
#include "ui/ScreenManager.h"
#include "ui/Scroller.h"
#include "ui/UiRender.h"
#include "ui/Window.h"

namespace {

constexpr const char* kClipBoxFolder = "HUD\\ClipBoxExchange\\";

class ClipIcon;

// The one open window and its model.
struct ClipBoxGlobals {
  ClipBoxState state;
  // Built by BuildClipBoxWindow and freed by CloseClipBox; the screen's control list merely links
  // to it. The two strips are its children and die with it, which is why all these pointers are
  // cleared together.
  Control* window = nullptr;
  Window* screen = nullptr;
  ClipIcon* entryStrip = nullptr;
  ClipIcon* sourceStrip = nullptr;
  bool dragging = false;
  // Distance from the window's corner to the cursor at the moment of the grab, in screen pixels.
  // It stays fixed during the drag.
  int dragX = 0, dragY = 0;
  BulletMap map;
  // The map is loaded at the first opening that gets past the checks and kept when the window
  // closes, so later openings skip the load.
  bool mapRead = false;
};

ClipBoxGlobals& ClipBox() {
  static ClipBoxGlobals g;
  return g;
}

// The panel owns the child from now on, placed relative to it; answers it.
template <class T>
T* ClipBoxAddChild(Control* panel, std::unique_ptr<T> child) {
  // The child arrives with panel-relative coordinates; they are kept as its offset before m_X and
  // m_Y become screen coordinates. A child made at x 133 for a panel at x 100 gets offset 133 and
  // m_X 233. Adding first would store the screen position as the offset.
  child->m_OffsetX = child->m_X;
  child->m_OffsetY = child->m_Y;
  child->m_X += panel->m_X;
  child->m_Y += panel->m_Y;
  return panel->AddChild(std::move(child));
}

Texture* ClipBoxPicture(const char* name) { return UiRender().LoadBmpTexture(name, kClipBoxFolder); }

// Ammunition is looked up by name in the bullet map, while other families use the definition's own
// picture. An item without a definition gives null, so callers must accept a missing picture.
Texture* CartridgePicture(const Item* item) {
  if (!item || !item->This) return nullptr;
  if (item->Family() == ifAmmo) {
    const std::string* name = ClipBox().map.PictureOf(item->This->Name);
    return ClipBoxPicture(name ? name->c_str() : "");
  }
  return item->This->GetPicture(false);
}

float StripWidth(const std::vector<Item*>& list) {
  float w = 0;
  for (const Item* i : list) w += PictureWidth(CartridgePicture(i));
  return w;
}

// One strip: its list, scroller and marks.
class ClipIcon : public Control {
 public:
  ClipIcon(int x, int y, bool sources)
      : Control(x, y, "ClipBoxExchange\\listback.sqb", nullptr, nullptr), sources_(sources) {}
  Scroller* scroller = nullptr;

  // Returns the live list of the model rather than a copy, so a strip shows a rebuilt list without
  // being told. The reference must not be held across a rebuild.
  const std::vector<Item*>& List() const { return sources_ ? ClipBox().state.sources : ClipBox().state.entries; }

  // Walks the pictures as drawn; fn(item, x, picture, countText) per shown node.
  template <class Fn>
  void Walk(Fn&& fn) const {
    // Scrolling moves the starting point left: a strip at x 115 with the scroller at 40 starts its
    // first picture at 75. Drawing and hit tests both go through here, so they agree on where a
    // picture is.
    float x = float(m_X) - (scroller ? scroller->m_Pos : 0);
    for (const ClipStripNode& node : ClipStripNodes(List())) {
      Texture* pic = CartridgePicture(node.item);
      // A true result from fn ends the walk; EntryAt uses this to stop at its hit, and Draw
      // returns false to see all nodes.
      if (fn(node.item, x, pic, node.count.c_str())) return;
      x += PictureWidth(pic);
    }
  }

  Item* EntryAt(int cx, int cy) const {
    // Pictures scrolled past the strip's edges still have positions in Walk, so a cursor outside
    // the strip has to be refused first. The right and bottom edges are exclusive.
    if (cx < m_X || cy < m_Y || cx >= m_X + m_Width || cy >= m_Y + m_Height) return nullptr;
    Item* found = nullptr;
    Walk([&](Item* item, float x, Texture* pic, const char*) {
      if (float(cx) >= x && float(cx) < x + PictureWidth(pic)) found = item;
      return found != nullptr;
    });
    return found;
  }

  void Draw(float dt) override {
    Control::Draw(dt);
    UiRenderer& r = UiRender();
    const float left = float(m_X), right = float(m_X + m_Width);
    Walk([&](Item*, float x, Texture* pic, const char* count) {
      const float w = PictureWidth(pic), h = PictureHeight(pic);
      if (pic && x + w > left && x < right) {
        // Cuts the picture to the strip. With the strip from 115 to 235, a 50 wide picture at x
        // 100 shows its columns 15 to 50, drawn from 115; one at x 200 shows columns 0 to 35.
        SpriteRect rect{std::max(0.0f, left - x), std::min(w, right - x), 0, std::min(h, float(m_Height))};
        r.DrawSpriteRect(pic, rect, std::max(x, left), float(m_Y));
      }
      // The text is not cut like the pictures, so a count whose start has scrolled out of the
      // strip is left out altogether.
      if (x >= left && x < right) r.DrawText2D(int(x), m_Y, count, 0xff000000u, 0);
      return false;
    });
    ControllerLink& ui = UiController();
    Texture* shade = ClipBoxPicture("listback2.sqb");
    if (sources_) {
      if (ui.Mode() == cmItemOnCursor && shade) r.DrawSprite(shade, float(m_X), float(m_Y));
      return;
    }
    // Over the entry strip: the part right of the entry that can be taken.
    const int cx = ui.CursorX(), cy = ui.CursorY();
    if (!shade || cx < m_X || cy < m_Y || cx >= m_X + m_Width || cy >= m_Y + m_Height || List().empty()) return;
    const float firstW = PictureWidth(CartridgePicture(List().front()));
    // The shade starts where the first entry ends, scrolled along with it but not left of the
    // strip. It is then narrowed so its right end stays put: a 120 wide shade after a 20 wide
    // entry is drawn at scale 100/120.
    const float x = std::max(left, left - (scroller ? scroller->m_Pos : 0) + firstW);
    const float pw = PictureWidth(shade);
    // Guards the division by the shade's width below.
    if (pw <= 0) return;
    r.DrawSpriteScaled(shade, x, float(m_Y + 4), (pw - (x - left)) / pw, 1.0f);
  }

 private:
  bool sources_;
};

// The drop of a taken entry back on the entry strip.
class ClipBoxDrop : public ControlAttachment {
 public:
  void Draw(float) override {}
  bool DropHeld() override { return ClipBoxDropBox(); }
};

// The drop object holds no state, so one static instance serves whichever window is open and does
// not depend on a window's lifetime.
ClipBoxDrop& TheClipBoxDrop() {
  static ClipBoxDrop drop;
  return drop;
}

// Has to run after anything that changes either list. A shortened list also shortens the track,
// and the clamp then pulls a scroller position that lies past the new end back into range.
void UpdateStripRanges() {
  ClipBoxGlobals& g = ClipBox();
  for (ClipIcon* strip : {g.entryStrip, g.sourceStrip})
    if (strip && strip->scroller) {
      strip->scroller->SetTrackSize(StripWidth(strip->List()), float(strip->m_Width));
      strip->scroller->ClampPosition();
    }
}

// The first selected member of the local side: the main selected actor.
ZMonster* ClipBoxMercenary() { return MainSelected(); }

// Compares addresses, so another magazine of the same kind does not count. A missing mercenary,
// inventory or item answers false, which makes ClipBoxFrame close the window.
bool MercenaryCarries(ZMonster* merc, const Item* item) {
  if (!merc || !merc->Inventory || !item) return false;
  for (const Item* i : merc->Inventory->CollectItems(false, true))
    if (i == item) return true;
  return false;
}

void ClipBoxAfterDraw(Control* window, float) {
  ClipBoxGlobals& g = ClipBox();
  if (window != g.window) return;
  ControllerLink& ui = UiController();
  if (g.dragging) {
    // The children follow their parent when they are drawn.
    if (!ui.LeftButtonDown()) {
      g.dragging = false;
    } else {
      window->m_X = ui.CursorX() - g.dragX;
      window->m_Y = ui.CursorY() - g.dragY;
    }
  }
  // The two names keep to the window's corner in screen pixels, unscaled.
  UiRenderer& r = UiRender();
  if (Item* mag = g.state.magazine; mag && mag->This) {
    std::string name = mag->This->DisplayName;
    if (mag->GetRounds() >= mag->GetCapacity()) name += GetLocalString(211, " (full)");
    r.DrawText2D(window->m_X + 25, window->m_Y + 20, name.c_str(), 0xffffffffu, 2);
  }
  if (g.sourceStrip)
    if (Item* under = g.sourceStrip->EntryAt(ui.CursorX(), ui.CursorY()); under && under->This)
      r.DrawText2D(window->m_X + 30, window->m_Y + 165, under->This->DisplayName.c_str(), 0xffffffffu, 2);
}

void WindowPress(Control* c) {
  ClipBoxGlobals& g = ClipBox();
  if (c != g.window || !g.screen) return;
  // To the front, and dragged from where it was taken.
  delete RemoveControl(g.screen->m_Controls, c, false);
  AppendControl(g.screen->m_Controls, c, false);
  ControllerLink& ui = UiController();
  g.dragging = true;
  // With the window at x 100 and the cursor at 130 this gives 30; once the cursor is at 150,
  // ClipBoxAfterDraw puts the window at 120.
  g.dragX = ui.CursorX() - c->m_X;
  g.dragY = ui.CursorY() - c->m_Y;
}
// Also set as the right button's press and release handler, so a right click ends a drag too.
void WindowRelease(Control*) { ClipBox().dragging = false; }

// CloseClipBox deletes the window and with it the button c, so the default release has to come
// first and nothing may touch c afterwards.
void OkRelease(Control* c) {
  Control::DefaultRelease(c);
  CloseClipBox();
}
void RepeatRelease(Control* c) {
  Control::DefaultRelease(c);
  RepeatClipBoxPattern(ClipBox().state);
  UpdateStripRanges();
}

void SourceRelease(Control* c) {
  ClipBoxGlobals& g = ClipBox();
  // The cast holds because BuildClipBoxWindow sets this handler on the source strip alone; on
  // another kind of control it would be undefined behaviour.
  auto* strip = static_cast<ClipIcon*>(c);
  ControllerLink& ui = UiController();
  if (Item* source = strip->EntryAt(ui.CursorX(), ui.CursorY())) {
    AddClipBoxRound(g.state, source);
    UpdateStripRanges();
  }
}

void EntryPress(Control* c) {
  ClipBoxGlobals& g = ClipBox();
  auto* strip = static_cast<ClipIcon*>(c);
  ControllerLink& ui = UiController();
  Item* under = strip->EntryAt(ui.CursorX(), ui.CursorY());
  // Only the round that leaves first can be taken.
  if (!under || g.state.entries.empty() || under != g.state.entries.front()) return;
  if (Item* taken = TakeFirstClipBoxEntry(g.state)) {
    // The window is recorded as the source of the held item; ClipBoxDropBox takes back only an
    // item that carries this mark.
    ui.TakeItem(taken, g.window);
    UpdateStripRanges();
  }
}

std::unique_ptr<Scroller> StripScroller(int x, int y) {
  const float sx = UiScaleX(), sy = UiScaleY();
  auto s = std::make_unique<Scroller>(int(float(x) * sx), int(float(y) * sy), "ClipBoxExchange\\tbback.sqb",
                                      "ClipBoxExchange\\tbback.sqb");
  s->m_Thumb = UiRender().LoadBmpTexture("pimpa.sqb", "hud\\ClipBoxExchange\\");
  s->m_GrabbedThumb = s->m_Thumb;
  return s;
}

// x and y are screen pixels, while the children's positions are multiplied by the UI scale. The
// window is returned unlinked: the caller stores it in the globals and appends it to the screen's
// list.
Control* BuildClipBoxWindow(int x, int y) {
  ClipBoxGlobals& g = ClipBox();
  const float sx = UiScaleX(), sy = UiScaleY();
  auto* window = new Control(x, y, nullptr, nullptr, nullptr);
  window->SetPicture(ClipBoxPicture("back.sqb"));
  window->m_OnPress = WindowPress;
  window->m_OnRelease = WindowRelease;
  window->m_OnRightPress = WindowRelease;
  window->m_OnRightRelease = WindowRelease;
  window->m_AfterDraw = ClipBoxAfterDraw;

  Control* ok =
      ClipBoxAddChild(window, std::make_unique<Control>(int(133 * sx), int(232 * sy), "ClipBoxExchange\\ok.sqb",
                                                        "ClipBoxExchange\\okup.sqb", nullptr));
  ok->m_OnPress = Control::DefaultPress;
  ok->m_OnRelease = OkRelease;
  Control* repeat = ClipBoxAddChild(
      window, std::make_unique<Control>(int(53.5f * sx), int(232.5f * sy), "ClipBoxExchange\\repeat.sqb",
                                        "ClipBoxExchange\\repeatup.sqb", nullptr));
  repeat->m_OnPress = Control::DefaultPress;
  repeat->m_OnRelease = RepeatRelease;

  g.entryStrip = ClipBoxAddChild(window, std::make_unique<ClipIcon>(int(15 * sx), int(39 * sy), false));
  g.entryStrip->m_OnPress = EntryPress;
  g.entryStrip->m_UserFlags[0] = 1;  // takes the item on the cursor
  g.entryStrip->m_DropBox = &TheClipBoxDrop();
  g.entryStrip->scroller = ClipBoxAddChild(window, StripScroller(16, 95));
  g.sourceStrip = ClipBoxAddChild(window, std::make_unique<ClipIcon>(int(15 * sx), int(156 * sy), true));
  g.sourceStrip->m_OnRelease = SourceRelease;
  g.sourceStrip->scroller = ClipBoxAddChild(window, StripScroller(16, 209));
  return window;
}

}  // namespace

void OpenClipBox(Item* magazine) {
  ClipBoxGlobals& g = ClipBox();
  if (!magazine || magazine->Family() != ifClip || !magazine->Clip()) return;
  if (g.window) {
    // A window still linked into the current screen is left as it is, whichever magazine was
    // passed. If the screen has changed or dropped the window, it is closed and built anew.
    if (g.screen == ScreenManager::Current() && g.screen && FindControlNode(g.screen->m_Controls, g.window)) return;
    CloseClipBox();
  }
  if (!g.mapRead) {
    g.map.Load();
    g.mapRead = true;
  }
  g.state = ClipBoxState{};
  g.state.magazine = magazine;
  g.state.mercenary = ClipBoxMercenary();
  // The lists are built before any window exists, so a magazine without sources leads just to the
  // message. The early exits reset the state so that no item or actor pointer is left behind in
  // it.
  RebuildClipBoxLists(g.state);
  if (g.state.sources.empty()) {
    g.state = ClipBoxState{};
    MessageBoxWindow::Show(GetLocalString(912, "No ammunition fits this magazine."), mbOk);
    return;
  }
  g.screen = ScreenManager::Current();
  if (!g.screen) {
    g.state = ClipBoxState{};
    return;
  }
  g.window = BuildClipBoxWindow(100, 100);
  AppendControl(g.screen->m_Controls, g.window, false);
  UpdateStripRanges();
}

void CloseClipBox() {
  ClipBoxGlobals& g = ClipBox();
  // The transfer has to be queued before the state is reset, since the mercenary, the magazine and
  // the count come from it. A count of zero queues nothing.
  if (g.state.roundsMoved != 0 && g.state.mercenary && g.state.magazine)
    GetItemHooks().QueueAmmoTransfer(g.state.mercenary, g.state.roundsMoved, g.state.magazine, g.state.magazine);
  g.state = ClipBoxState{};
  if (g.window) {
    ControllerLink& ui = UiController();
    // A round on the cursor outlives the window, so its source is cleared; otherwise it would
    // point at a deleted control.
    if (HeldItem* h = ui.Mode() == cmItemOnCursor ? ui.CursorItem() : nullptr; h && h->source == g.window)
      h->source = nullptr;
    // The screen's link to the window is ours to free; the window too.
    if (g.screen) delete RemoveControl(g.screen->m_Controls, g.window, false);
    delete g.window;
  }
  g.window = nullptr;
  g.screen = nullptr;
  g.entryStrip = g.sourceStrip = nullptr;
  g.dragging = false;
}

ClipBoxState* ClipBoxNow() { return ClipBox().window ? &ClipBox().state : nullptr; }

bool ClipBoxDropBox() {
  ClipBoxGlobals& g = ClipBox();
  ControllerLink& ui = UiController();
  HeldItem* held = ui.Mode() == cmItemOnCursor ? ui.CursorItem() : nullptr;
  if (!g.window || !held || !held->item || held->source != g.window || !g.entryStrip) return false;
  const int cx = ui.CursorX(), cy = ui.CursorY();
  const ClipIcon* strip = g.entryStrip;
  if (cx < strip->m_X || cy < strip->m_Y || cx >= strip->m_X + strip->m_Width || cy >= strip->m_Y + strip->m_Height)
    return false;
  Item* item = held->item;
  // A result of zero or less refuses the drop and leaves the cursor alone. After a partial drop
  // the ranges are still updated, because the entries have changed although the function answers
  // false.
  if (DropBackIntoMagazine(g.state, item) <= 0) return false;
  UpdateStripRanges();
  if (item) return false;  // the rest stays on the cursor
  // The held item is emptied before the mode is popped, so leaving the cursor mode finds no item
  // that the magazine has already absorbed.
  held->item = nullptr;
  ui.PopMode();
  return true;
}

void ClipBoxFrame() {
  ClipBoxGlobals& g = ClipBox();
  if (!g.window) return;
  CleanMercenaryAmmo(g.state.mercenary);
  // Selecting another actor or moving the magazine out of the inventory closes the window. The
  // test comes before the rebuild, so the lists are not rebuilt for a magazine the mercenary no
  // longer has.
  if (ClipBoxMercenary() != g.state.mercenary || !MercenaryCarries(g.state.mercenary, g.state.magazine)) {
    CloseClipBox();
    return;
  }
  RebuildClipBoxLists(g.state);
  UpdateStripRanges();
}
