/*
 * Draws the pause panel, its bars and its texts through the UI renderer, from lines the caller has
 * filled in. Places are held in design units and scaled by X and Y just before drawing, while text
 * widths and picture sizes are used as the renderer gives them. DrawPausePanel hands its lower
 * edge back in design units, which lets DrawLocalPauseSign put its hint under a panel of one line.
 */
#include "app/PauseBars.h"

#include <algorithm>

#include "core/Colour.h"
#include "ui/UiRender.h"

namespace {

constexpr std::uint32_t kNameColour = 0xFFE6DCB9u;
constexpr int kRealTimeFont = 10;
constexpr int kNameFont = 0;
// Design units inside the panel.
constexpr float kLineHeight = 24;
constexpr float kInset = 4;
constexpr float kBarY = 15;
constexpr float kBarLength = 96;

struct Pictures {
  Texture* top;
  Texture* middle;
  Texture* bottom;
  Texture* playerLine;
  Texture* enemyLine;
  Texture* redBar;
  Texture* greenBar;
  Texture* redTri;
  Texture* greenTri;
};

// The texture cache loads each picture once and finds it again every frame;
// holding the pointers here would outlive a cache that was freed.
Pictures LoadPictures() {
  UiRenderer& r = UiRender();
  const char* folder = "HUD\\Main\\Multiplayer\\";
  return Pictures{r.LoadBmpTexture("Back_Top.sqb", folder),      r.LoadBmpTexture("Back_Middle.sqb", folder),
                  r.LoadBmpTexture("Back_Bottom.sqb", folder),   r.LoadBmpTexture("PlayerSideLine.sqb", folder),
                  r.LoadBmpTexture("EnemySideLine.sqb", folder), r.LoadBmpTexture("RedBar.sqb", folder),
                  r.LoadBmpTexture("GreenBar.sqb", folder),      r.LoadBmpTexture("RedTri.sqb", folder),
                  r.LoadBmpTexture("GreenTri.sqb", folder)};
}

float X(float design) { return design * UiScaleX(); }
float Y(float design) { return design * UiScaleY(); }

}  // namespace

void DrawPauseRealTime() {
  UiRenderer& r = UiRender();
  const char* text = "Real-Time";
  // The edge is scaled first (800 - 4 = 796 design units) and the text width, which is not in
  // design units, is taken off afterwards.
  int right = int(X(800 - kPauseRealTimeRight));
  r.DrawText2D(right - r.GetTextWidth(text, kRealTimeFont), int(Y(kPauseRealTimeY)), text, kArgbRed, kRealTimeFont);
}

float DrawPausePanel(const std::vector<PauseBarLine>& lines) {
  if (lines.empty()) return kPausePanelY;
  UiRenderer& r = UiRender();
  const Pictures p = LoadPictures();
  float x = X(kPausePanelX), y = Y(kPausePanelY);
  float topHeight = PictureHeight(p.top);
  if (p.top) r.DrawSprite(p.top, x, y);
  y += topHeight;
  float lineHeight = Y(kLineHeight);
  if (p.middle) {
    float h = PictureHeight(p.middle);
    // One picture is stretched behind the whole list: at scale 1, three lines of 24 over a picture
    // 8 high give a factor of 72 / 8 = 9.
    r.DrawSpriteScaled(p.middle, x, y, 1.0f, h > 0 ? lineHeight * float(lines.size()) / h : 1.0f);
  }
  for (const PauseBarLine& line : lines) {
    Texture* plate = line.local ? p.playerLine : p.enemyLine;
    if (plate) r.DrawSprite(plate, x + X(kInset), y + Y(2));
    std::string name = r.EllipsizeText(line.name.c_str(), kNameFont, int(X(kBarLength + 10)));
    r.DrawText2D(int(x + X(kInset + 3)), int(y + Y(3)), name.c_str(), kNameColour, kNameFont);
    Texture* bar = line.requesting ? p.redBar : p.greenBar;
    Texture* tri = line.requesting ? p.redTri : p.greenTri;
    float fraction = std::clamp(line.fraction, 0.0f, 1.0f);
    float barX = x + X(kInset + 3), barY = y + Y(kBarY);
    float barWidth = PictureWidth(bar);
    // The width test guards the division. At scale 1, half a bar from a picture 48 wide is
    // stretched by 96 * 0.5 / 48 = 1.
    if (bar && fraction > 0 && barWidth > 0)
      r.DrawSpriteScaled(bar, barX, barY, X(kBarLength) * fraction / barWidth, 1.0f);
    // Half the height difference centres the marker on the bar, at the point where the filled part
    // ends.
    if (tri) r.DrawSprite(tri, barX + X(kBarLength) * fraction, barY - (PictureHeight(tri) - PictureHeight(bar)) / 2);
    y += lineHeight;
  }
  if (p.bottom) r.DrawSprite(p.bottom, x, y);
  const float scale = UiScaleY();
  // Undoes the scaling, since callers pass the result through Y again; a scale of 0 cannot be
  // divided by.
  return scale > 0 ? (y + PictureHeight(p.bottom)) / scale : float(kPausePanelY);
}

void DrawLocalPauseSign(const char* what, const char* hint) {
  PauseBarLine line;
  line.name = what ? what : "";
  line.fraction = 1.0f;
  line.requesting = true;
  line.local = true;
  const float bottom = DrawPausePanel({line});
  if (!hint || !*hint) return;
  UiRenderer& r = UiRender();
  int right = int(X(800 - kPauseRealTimeRight));
  r.DrawText2D(right - r.GetTextWidth(hint, kNameFont), int(Y(bottom + 2)), hint, kNameColour, kNameFont);
}
