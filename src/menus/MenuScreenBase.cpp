/*
 * Draws what the menu screens have in common and burns bullet holes into the texels of their
 * pictures. A shot starts in a press or release callback, goes through MenuTargetHit or
 * MenuButtonHit, which pick a random hole, and reaches StampHole for the pictures concerned.
 * StampHole reads the hole's texels, finds where they overlap the picture under the cursor, locks
 * that part and lets StampHoleTexels mix the two. Holes are written into the texture itself, so
 * they stay there and show on whatever else draws from it. The hole table is shared by all screens
 * and filled by the base constructor, so a shot before the first screen exists leaves no mark.
 */
#include "menus/MenuScreenBase.h"

#include <algorithm>
#include <cstdio>

#include "audio/SoundObject.h"
#include "core/LocalStrings.h"
#include "core/Log.h"
#include "core/MathTypes.h"
#include "core/Random.h"
#include "platform/d3d/Device.h"
#include "render/Texture.h"
#include "ui/ControllerLink.h"
#include "ui/ScreenManager.h"

namespace d3d = plat::d3d;

namespace {

// Variant 2 of kind 1 is entry 2 * 3 + 1 = 7. Entries are null until LoadMenuHoles runs.
Texture* g_holes[kHoleVariants * kHoleKinds] = {};

const char* const kTargetPictures[3] = {"Menu\\NewMainMenu\\Target1.sqb", "Menu\\NewMainMenu\\Target2.sqb",
                                        "Menu\\NewMainMenu\\Target3.sqb"};
// Design positions, in step with kTargetPictures; the same index is the target's place in
// m_Targets.
const float kTargetPlaces[3][2] = {{57, 0}, {531, 94}, {414, 215}};

// Tests the picture under the cursor again before shooting. The target's index doubles as the hole
// kind, so target 2 takes holes of kind 2. The default press runs whether or not the shot counted.
void TargetPress(Control* c) {
  auto* screen = static_cast<MenuScreenBase*>(c->m_Owner);
  ControllerLink& ctl = UiController();
  if (screen && c->HitPicture(ctl.CursorX(), ctl.CursorY(), false, true)) {
    for (int k = 0; k < 3; ++k)
      if (screen->m_Targets[k] == c) MenuTargetHit(c, k);
  }
  Control::DefaultPress(c);
}

// The texture that holds a picture's texels (a sub-picture's master).
Texture* TexelOwner(Texture* t) {
  // Sub-pictures may nest, so the walk goes up until a texture has its own texels. The limit of
  // eight steps ends it even if the masters form a loop.
  for (int guard = 0; t && t->subPicture && t->master && guard < 8; ++guard) t = t->master;
  return t;
}

// When this returns true the level is locked and the caller must unlock it through *dev. A null
// rect locks the whole level.
bool LockLevel0(Texture* owner, bool readOnly, const d3d::RECT* rect, d3d::D3DLOCKED_RECT* locked,
                d3d::D3DSURFACE_DESC* desc, d3d::Texture** dev) {
  *dev = owner ? owner->GetDeviceTexture() : nullptr;
  // A texture without a device texture gets one chance to be restored before the lock is given up.
  if (!*dev && owner) *dev = owner->Restore(true);
  if (!*dev || d3d::Failed((*dev)->GetLevelDesc(0, desc))) return false;
  return !d3d::Failed((*dev)->LockRect(0, locked, rect, readOnly ? d3d::D3DLOCK_READONLY : 0)) && locked->pBits;
}

// The hole's texels as 8-bit ARGB (a sub-picture: its own rectangle).
bool ReadHole(Texture* hole, HoleTexels* out) {
  PictureInfo info;
  if (!hole || !UiRender().Info(hole, &info)) return false;
  Texture* owner = TexelOwner(hole);
  d3d::D3DLOCKED_RECT locked{};
  d3d::D3DSURFACE_DESC desc{};
  d3d::Texture* dev = nullptr;
  if (!LockLevel0(owner, true, nullptr, &locked, &desc, &dev)) return false;
  int x0 = 0, y0 = 0, w = int(desc.Width), h = int(desc.Height);
  if (hole->subPicture) {
    x0 = int(hole->left), y0 = int(hole->top);
    w = int(hole->right - hole->left), h = int(hole->bottom - hole->top);
  }
  // The corner is clamped before the size, so the upper limit for the size cannot be negative. In
  // a texture 256 wide, a rectangle from 200 to 300 keeps x0 = 200 and has its width cut from 100
  // to 56, which keeps the reads inside the locked level.
  x0 = std::clamp(x0, 0, int(desc.Width));
  y0 = std::clamp(y0, 0, int(desc.Height));
  w = std::clamp(w, 0, int(desc.Width) - x0);
  h = std::clamp(h, 0, int(desc.Height) - y0);
  // An unsupported format clears ok instead of returning, so the unlock below is still reached.
  bool ok = desc.Format == d3d::D3DFMT_A8R8G8B8 || desc.Format == d3d::D3DFMT_A4R4G4B4;
  if (ok) {
    out->width = w, out->height = h;
    out->argb.assign(std::size_t(w) * std::size_t(h), 0);
    for (int y = 0; y < h; ++y) {
      const auto* row = static_cast<const std::uint8_t*>(locked.pBits) + std::size_t(y0 + y) * locked.Pitch;
      for (int x = 0; x < w; ++x) {
        std::uint32_t v;
        if (desc.Format == d3d::D3DFMT_A8R8G8B8) {
          v = reinterpret_cast<const std::uint32_t*>(row)[x0 + x];
        } else {
          const std::uint16_t p = reinterpret_cast<const std::uint16_t*>(row)[x0 + x];
          v = 0;
          // Multiplying by 17 spreads 0..15 over 0..255 exactly: 8 becomes 136 and 15 becomes 255.
          // Both formats keep blue lowest and alpha highest, so channel s moves from bit 4 * s to
          // bit 8 * s.
          for (int s = 0; s < 4; ++s) v |= std::uint32_t(((p >> (4 * s)) & 15) * 17) << (8 * s);
        }
        out->argb[std::size_t(y) * std::size_t(w) + std::size_t(x)] = v;
      }
    }
  }
  dev->UnlockRect(0);
  return ok;
}

}  // namespace

Texture* MenuHole(int variant, int kind) {
  // An index out of range gives null, which the callers take as no hole to stamp.
  if (variant < 0 || variant >= kHoleVariants || kind < 0 || kind >= kHoleKinds) return nullptr;
  return g_holes[variant * kHoleKinds + kind];
}

void LoadMenuHoles() {
  for (int v = 0; v < kHoleVariants; ++v)
    for (int k = 0; k < kHoleKinds; ++k) {
      char name[96];
      std::snprintf(name, sizeof name, "bmp\\HUD\\Menu\\NewMainMenu\\Holes\\Hole%d_%d.tga", v, k);
      g_holes[v * kHoleKinds + k] = UiRender().LoadTexture(name, nullptr, false, -1);
    }
}

// ---- the screen base ----

MenuScreenBase::MenuScreenBase(ScreenId screen) {
  m_ScreenNumber = screen;
  // Draw returns at once while this is set, so a new screen stays unseen until it is cleared.
  m_Hidden = 1;
  UiRenderer& r = UiRender();
  m_Cursor = r.LoadBmpTexture("Menu\\Cursors\\CurMENUTarget.sqb", "HUD\\");
  // The hot spot is scaled like the positions and cut to whole pixels: at a scale of 1.28, 20
  // becomes 25.
  m_CursorHotX = int(20 * UiScaleX());
  m_CursorHotY = int(20 * UiScaleY());
  LoadMenuHoles();
  m_Logos[0] = r.LoadBmpTexture("Logo1.sqb", "");
  m_Logos[1] = r.LoadBmpTexture("Logo2.sqb", "");
}

// The background is kept out of the control list, so it has to be deleted here.
MenuScreenBase::~MenuScreenBase() {
  delete m_Background;
  m_Background = nullptr;
}

// The disabled picture is not passed to the constructor but loaded afterwards, and a null name
// skips that load. Both callbacks get defaults, so callers replace just the ones they need.
std::unique_ptr<Control> MenuScreenBase::MakeOwnedControl(float x, float y, const char* normal, const char* hover,
                                                          const char* disabled) {
  auto c = std::make_unique<Control>(int(x * UiScaleX()), int(y * UiScaleY()), normal, hover, nullptr);
  UiRenderer& r = UiRender();
  if (hover) c->m_HoverPic = r.LoadBmpTexture(hover, "HUD\\");
  if (disabled) c->m_DisabledPic = r.LoadBmpTexture(disabled, "HUD\\");
  c->m_OnPress = Control::DefaultPress;
  c->m_OnRelease = Control::DefaultRelease;
  return c;
}

// Puts the control at the head of the list, so the head is the lowest control and the first one
// added ends up last. The link is marked as owned, so the caller must not delete the control. Null
// is ignored.
void MenuScreenBase::AddBelow(Control* c) {
  if (!c) return;
  auto* node = new ControlLink;
  node->control = c;
  node->owned = 1;
  node->next = m_Controls;
  if (m_Controls) m_Controls->prev = node;
  m_Controls = node;
}

// Call this after the screen has added its own controls. Of the parts added here the title lies
// highest, then the grass, then targets 0, 1 and 2.
void MenuScreenBase::CreateBackground() {
  m_Title = AddBelow(MakeOwnedControl(229, 507, "MENU\\NewMainMenu\\Title.sqb", nullptr, nullptr));
  const int width = UiScreenWidth();
  char grass[64];
  // These widths have their own grass picture; another width, such as 1920, falls back to the 1024
  // one.
  if (width == 800 || width == 1024 || width == 1280)
    std::snprintf(grass, sizeof grass, "MENU\\NewMainMenu\\Grass%d.sqb", width);
  else
    std::snprintf(grass, sizeof grass, "MENU\\NewMainMenu\\Grass1024.sqb");
  m_Grass = AddBelow(MakeOwnedControl(0, 350, grass, nullptr, grass));
  for (int k = 0; k < 3; ++k) {
    Control* t =
        AddBelow(MakeOwnedControl(kTargetPlaces[k][0], kTargetPlaces[k][1], kTargetPictures[k], nullptr, nullptr));
    t->m_OnPress = TargetPress;
    t->m_Owner = this;
    m_Targets[k] = t;
  }
  // Held by bare pointer outside the list: Draw paints it before the listed controls, and
  // m_Default names it as the control to use when no other is hit.
  m_Background = MakeControl(0, 0, "MENU\\NewMainMenu\\MenuBackground1024.sqb", nullptr, nullptr);
  m_Background->m_OnPress = Control::NoAction;
  m_Background->m_OnRelease = Control::NoAction;
  m_Default = m_Background;
}

// Reports Escape as handled without acting on it; a screen that wants more overrides this.
bool MenuScreenBase::OnKey(InputCode code) {
  const int key = VirtualKey(code);
  return key == 27;
}

void MenuScreenBase::Draw(float dt) {
  if (m_Hidden) return;
  // The background must be painted before Window::Draw, or it would cover the controls.
  if (m_Background) m_Background->Draw(dt);
  Window::Draw(dt);
  UiRenderer& r = UiRender();
  const float xs = UiScaleX(), ys = UiScaleY();
  if (m_ShowLogos) {
    if (m_Logos[0]) r.DrawSprite(m_Logos[0], 20, 555 * ys);
    if (m_Logos[1]) r.DrawSprite(m_Logos[1], 90, 526 * ys);
    const char* version = "DEMO 6.02";
    r.DrawText2D(int(790 * xs) - r.GetTextWidth(version, 1), int(2 * xs), version, 0xffffffffu, 1);
  }
  const char* caption = GetLocalString(925);
  if (caption && *caption) {
    const int x = (UiScreenWidth() - r.GetTextWidth(caption, 1)) / 2;
    const int y = UiScreenHeight() - int(2 * ys) - r.GetTextHeight(caption, 1);
    // The black copy, one pixel down and right, goes first so that the white text lies over it as
    // over a shadow.
    r.DrawText2D(x + 1, y + 1, caption, 0xff000000u, 1);
    r.DrawText2D(x, y, caption, 0xffffffffu, 1);
  }
}

// ---- shots ----

namespace {

// Marks all the pictures of a control, so the hole stays visible when the control changes to its
// hover, pressed or disabled look.
void StampControl(Control* c, Texture* hole) {
  if (!c) return;
  Texture* done[4] = {};
  int n = 0;
  for (Texture* t : {c->m_Normal, c->m_PressedPic, c->m_HoverPic, c->m_DisabledPic}) {
    // A picture that serves twice (pressed and hover) takes one hole.
    if (!t || std::find(done, done + n, t) != done + n) continue;
    done[n++] = t;
    StampHole(t, c->m_X, c->m_Y, hole);
  }
}

void ShotSoundAndKick() {
  ControllerLink& ctl = UiController();
  // Screen pixels are turned into a sound position at 200 pixels per unit: a cursor at (400, 300)
  // gives x = 2 and z = 1.5, with y fixed at 6.
  const Vec3 at{float(ctl.CursorX()) / 200.0f, 6.0f, float(ctl.CursorY()) / 200.0f};
  PlaySoundAt("GUI\\5,7.wav", at, 0.4f, 0.0f, nullptr);
  // 10..17 pixels right, 11..18 up; the controller glides it back.
  ctl.ShakeCursor(10, -18, 18, -10);
}

}  // namespace

void MenuTargetHit(Control* target, int kind) {
  Texture* hole = MenuHole(LooksRandomInt(kHoleVariants), kind);
  if (target && hole) {
    StampHole(target->m_Normal, target->m_X, target->m_Y, hole);
    // A picture used for both states is stamped once; a second pass would blend the
    // half-transparent edge of the hole in again and darken or thicken it.
    if (target->m_PressedPic != target->m_Normal) StampHole(target->m_PressedPic, target->m_X, target->m_Y, hole);
  }
  ShotSoundAndKick();
}

// One hole is picked for button and target alike, and both stamps are centred on the cursor. Each
// is clipped to its own picture, so a shot on the button's edge continues in the target behind it.
// Sound and kick follow even when no hole is loaded.
void MenuButtonHit(Control* button, Control* target, int kind) {
  Texture* hole = MenuHole(LooksRandomInt(kHoleVariants), kind);
  if (hole) {
    StampControl(button, hole);
    if (target) {
      StampHole(target->m_Normal, target->m_X, target->m_Y, hole);
      if (target->m_PressedPic != target->m_Normal) StampHole(target->m_PressedPic, target->m_X, target->m_Y, hole);
    }
  }
  ShotSoundAndKick();
}

// All coordinates are relative to the texel that bits points at, so holeLeft and holeTop may be
// negative when the hole starts outside. Nothing is clipped against the buffer here; the caller
// must pass a rectangle that lies inside it.
void StampHoleTexels(void* bits, int pitch, TexelFormat format, int left, int top, int right, int bottom,
                     const HoleTexels& hole, int holeLeft, int holeTop) {
  if (!bits || (format != TexelFormat::kA8R8G8B8 && format != TexelFormat::kA4R4G4B4)) return;
  const bool wide = format == TexelFormat::kA8R8G8B8;
  const int max = wide ? 255 : 15;
  // The first column and the last row of the overlap stay as they are.
  for (int y = top; y < bottom - 1; ++y) {
    auto* row = static_cast<std::uint8_t*>(bits) + std::ptrdiff_t(y) * pitch;
    for (int x = left + 1; x < right; ++x) {
      const int hx = x - holeLeft, hy = y - holeTop;
      if (hx < 0 || hy < 0 || hx >= hole.width || hy >= hole.height) continue;
      const std::uint32_t hv = hole.argb[std::size_t(hy) * std::size_t(hole.width) + std::size_t(hx)];
      // The hole's channels in the target's range.
      int h[4];  // b g r a
      for (int s = 0; s < 4; ++s) {
        const int c8 = int((hv >> (8 * s)) & 255);
        // Scales to 0..15 with rounding: 128 gives (1920 + 127) / 255 = 8, and 255 gives 15.
        h[s] = wide ? c8 : (c8 * 15 + 127) / 255;
      }
      int t[4];
      std::uint32_t tv;
      if (wide) {
        tv = reinterpret_cast<std::uint32_t*>(row)[x];
        for (int s = 0; s < 4; ++s) t[s] = int((tv >> (8 * s)) & 255);
      } else {
        tv = reinterpret_cast<std::uint16_t*>(row)[x];
        for (int s = 0; s < 4; ++s) t[s] = int((tv >> (4 * s)) & 15);
      }
      // Magenta marks the part shot right through. In 8 bits that means red and blue from 253,
      // green up to 2 and alpha from 128; in 4 bits, red and blue from 13, green up to 2 and alpha
      // from 8.
      const bool key = h[2] >= max - 2 && h[0] >= max - 2 && h[1] <= 2 && h[3] > max / 2;
      if (key) {
        t[3] = 0;
      } else if (h[3] > 2 && t[3] >= 3) {
        const int q = h[3];
        // A plain mix by the hole's alpha: black at alpha 128 over 200 gives (0 + 200 * 127) / 255
        // = 99. The loop leaves out alpha, which is then set to full.
        for (int s = 0; s < 3; ++s) t[s] = (h[s] * q + t[s] * (max - q)) / max;
        t[3] = max;
      } else {
        continue;
      }
      if (wide) {
        reinterpret_cast<std::uint32_t*>(row)[x] =
            std::uint32_t(t[0]) | std::uint32_t(t[1]) << 8 | std::uint32_t(t[2]) << 16 | std::uint32_t(t[3]) << 24;
      } else {
        reinterpret_cast<std::uint16_t*>(row)[x] = std::uint16_t(t[0] | t[1] << 4 | t[2] << 8 | t[3] << 12);
      }
    }
  }
}

void StampHole(Texture* picture, int pictureX, int pictureY, Texture* hole) {
  if (!picture || !hole) return;
  HoleTexels texels;
  // The hole is copied out and unlocked before the picture is locked, so the two locks never
  // overlap.
  if (!ReadHole(hole, &texels) || texels.width <= 0 || texels.height <= 0) return;
  PictureInfo info;
  if (!UiRender().Info(picture, &info)) return;
  // A scale of zero counts as 1, since both are divisors below.
  const float sx = info.scaleX != 0 ? info.scaleX : 1.0f, sy = info.scaleY != 0 ? info.scaleY : 1.0f;
  // The picture's own rectangle in its texture's texels.
  const int picLeft = int(info.subPicture ? info.originX : 0), picTop = int(info.subPicture ? info.originY : 0);
  const int picRight = picLeft + int(info.width / sx + 0.5f), picBottom = picTop + int(info.height / sy + 0.5f);
  ControllerLink& ctl = UiController();
  // Takes the cursor from screen pixels to texels of the owning texture. With the cursor at 300,
  // the picture at 100, a scale of 2 and a sub-picture origin of 64, cx is 64 + 100 = 164, and a
  // hole 32 wide starts at 148.
  const int cx = picLeft + int(float(ctl.CursorX() - pictureX) / sx);
  const int cy = picTop + int(float(ctl.CursorY() - pictureY) / sy);
  const int holeLeft = cx - texels.width / 2, holeTop = cy - texels.height / 2;
  Texture* owner = TexelOwner(picture);
  d3d::D3DSURFACE_DESC desc{};
  d3d::Texture* dev = owner ? owner->GetDeviceTexture() : nullptr;
  if (!dev && owner) dev = owner->Restore(true);
  if (!dev || d3d::Failed(dev->GetLevelDesc(0, &desc))) return;
  // The overlap of hole, picture and texture. Keeping to the picture's own rectangle protects
  // neighbours that share the same master texture.
  const int left = std::max({holeLeft, picLeft, 0}), top = std::max({holeTop, picTop, 0});
  const int right = std::min({holeLeft + texels.width, picRight, int(desc.Width)});
  const int bottom = std::min({holeTop + texels.height, picBottom, int(desc.Height)});
  if (left >= right || top >= bottom) return;
  TexelFormat format = TexelFormat::kOther;
  if (desc.Format == d3d::D3DFMT_A8R8G8B8) format = TexelFormat::kA8R8G8B8;
  if (desc.Format == d3d::D3DFMT_A4R4G4B4) format = TexelFormat::kA4R4G4B4;
  if (format == TexelFormat::kOther) return;
  // Just the overlap is locked, so the coordinates passed on are shifted by left and top. A hole
  // starting at 148 with left at 160 is passed as -12, and its first 12 columns are skipped.
  const d3d::RECT rect{left, top, right, bottom};
  d3d::D3DLOCKED_RECT locked{};
  if (d3d::Failed(dev->LockRect(0, &locked, &rect, 0)) || !locked.pBits) return;
  // The lock hands out the rectangle's first texel.
  StampHoleTexels(locked.pBits, locked.Pitch, format, 0, 0, right - left, bottom - top, texels, holeLeft - left,
                  holeTop - top);
  dev->UnlockRect(0);
}
