/*
 * Loads the pictures the HUD shares and draws the level-loading bar. Pictures go through
 * HudPicture, so the preloaded list and the bar's own lookups ask for them with the same options.
 * The bar is one shared object: Init resets its progress and frame count, and each Show records
 * the progress and draws at once.
 */
#include "tactical/hud/HudPictures.h"

#include <cstdio>

#include "ui/UiRender.h"

namespace {

const char* const kShared[] = {
    "bmp\\HUD\\Hint\\Top.tga",
    "bmp\\HUD\\Hint\\Bottom.tga",
    "bmp\\HUD\\Hint\\Middle.tga",
    "bmp\\HUD\\Monsters\\Corpse.tga",
    "bmp\\HUD\\Main\\EnemyFrame.sqb",
    "bmp\\HUD\\Main\\GreyEnemyFrame.sqb",
    "bmp\\HUD\\Main\\PoseSliderArrow.sqb",
    "bmp\\HUD\\Main\\EyeRed.sqb",
    "bmp\\HUD\\Main\\EyeYellow.sqb",
    "bmp\\HUD\\Main\\EyeGreen.sqb",
    "bmp\\HUD\\Main\\EarRed.sqb",
    "bmp\\HUD\\Main\\EarYellow.sqb",
    "bmp\\HUD\\Main\\EarGreen.sqb",
    "bmp\\HUD\\Main\\MercFaceFrame.sqb",
    "bmp\\HUD\\Main\\SelectedMercFrame.sqb",
    "bmp\\HUD\\Main\\CamInd.sqb",
    "bmp\\HUD\\NewStratMap\\LoadingProgressBar.sqb",
    "bmp\\HUD\\NewStratMap\\Entering0.sqb",
    "bmp\\HUD\\NewStratMap\\Entering1.sqb",
    "bmp\\HUD\\NewStratMap\\Entering2.sqb",
    "bmp\\HUD\\NewStratMap\\Entering3.sqb",
};

int g_loaded = 0;

}  // namespace

Texture* HudPicture(const char* name) { return UiRender().LoadTexture(name, nullptr, true, 0); }

void LoadHudPictures() {
  // The count stays 0 when no picture could be loaded, so a later call tries the whole list again;
  // a single success ends that.
  if (g_loaded) return;
  for (const char* name : kShared)
    if (HudPicture(name)) ++g_loaded;
}

LoadingProgress& TheLoadingProgress() {
  static LoadingProgress p;
  return p;
}

void LoadingProgress::Init(bool fullScreen) {
  m_FullScreen = fullScreen;
  m_Last = 0;
  m_Frame = 0;
}

void LoadingProgress::Show(float p) {
  UiRenderer& r = UiRender();
  const float sx = UiScaleX(), sy = UiScaleY();
  m_Last = p;
  // A window keeps what was drawn at 0 under the bar; a full screen draws
  // the background again under every step.
  if (m_Background && (p == 0 || (m_FullScreen && p > 0 && p <= 1))) m_Background();
  if (p > 1) {
    // Draws the full bar first, as the ground for the picture below. The inner call leaves m_Last
    // at 1, so p is put back after it.
    Show(1.0f);
    m_Last = p;
    ++m_Frame;
    char name[64];
    std::snprintf(name, sizeof name, "bmp\\HUD\\NewStratMap\\Entering%d.sqb", m_Frame % 4);
    if (Texture* t = HudPicture(name)) r.DrawSprite(t, float(int(181.25f * sx)), float(int(533.59f * sy)));
    return;
  }
  if (!(p > 0)) return;
  Texture* bar = HudPicture("bmp\\HUD\\NewStratMap\\LoadingProgressBar.sqb");
  if (!bar) return;
  PictureInfo info;
  if (!r.Info(bar, &info) || info.height <= 0) return;
  // The bar fills upwards: its top is cut away.
  const float texH = info.height / (info.scaleY > 0 ? info.scaleY : 1.0f);
  const float texW = info.width / (info.scaleX > 0 ? info.scaleX : 1.0f);
  SpriteRect rect;
  rect.left = 0;
  rect.right = texW;
  // The cut is in texture pixels, the shift below in drawn ones: at p = 0.25 and texH = 100, rows
  // 75 to 100 are drawn 0.75 of info.height lower, which keeps the bottom edge in place.
  rect.top = (1 - p) * texH;
  rect.bottom = texH;
  r.DrawSpriteRect(bar, rect, float(int(536 * sx)), float(int(35.4f * sy)) + (1 - p) * info.height);
}
