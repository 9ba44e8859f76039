/*
 * Keeps the two forms of a colour in step: each setter stores its own form and then derives the
 * other, RGB through UpdateRgb and HSV through UpdateHsv. Code that writes the public fields
 * directly must call the matching update itself. ToArgb reads only the RGB side and alpha, so a
 * stale RGB would show there.
 */
#include "core/Colour.h"

#include <algorithm>
#include <cmath>

ColourHsv::ColourHsv(int mode, float a, float b, float c, float d) {
  if (mode == 0)
    SetRgba(a, b, c, d);
  else if (mode == 1)
    SetHsva(a, b, c, d);
}

void ColourHsv::SetRgba(float r, float g, float b, float a) {
  red = r, green = g, blue = b, alpha = a;
  UpdateHsv();
}

void ColourHsv::SetHsva(float h, float s, float v, float a) {
  hue = h, saturation = s, value = v, alpha = a;
  UpdateRgb();
}

void ColourHsv::SetHue(float h) {
  hue = h;
  UpdateRgb();
}
void ColourHsv::SetSaturation(float s) {
  saturation = s;
  UpdateRgb();
}
void ColourHsv::SetValue(float v) {
  value = v;
  UpdateRgb();
}

void ColourHsv::UpdateHsv() {
  float r = red / 255.0f, g = green / 255.0f, b = blue / 255.0f;
  float mx = std::max({r, g, b}), mn = std::min({r, g, b});
  value = mx;
  saturation = mx != 0 ? (mx - mn) / mx : 0;
  // Greys and black have no hue; leaving here also avoids dividing by a delta of 0.
  if (saturation == 0) {
    hue = -1;
    return;
  }
  float delta = mx - mn;
  float h;
  if (r == mx)
    h = (g - b) / delta;
  else if (g == mx)
    h = 2 + (b - r) / delta;
  else
    h = 4 + (r - g) / delta;
  h *= 60;
  // Reds leaning to blue come out negative: r 1, g 0, b 0.5 gives -0.5, so -30, stored as 330.
  if (h < 0) h += 360;
  hue = h;
}

void ColourHsv::UpdateRgb() {
  float v = value, s = saturation;
  if (s == 0) {
    red = green = blue = v * 255;
    return;
  }
  float h = hue >= 360 ? 0 : hue;
  // A grey's hue of -1 (or NaN) counts as red rather than indexing past the table.
  if (!(h >= 0)) h = 0;
  h /= 60;
  int i = static_cast<int>(std::floor(h));
  float f = h - i;
  // Hue 90 with s and v 1 gives i 1 and f 0.5, so p 0, q 0.5 and the colour (127.5, 255, 0).
  float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  float rgb[3];
  switch (i) {
    case 0:
      rgb[0] = v, rgb[1] = t, rgb[2] = p;
      break;
    case 1:
      rgb[0] = q, rgb[1] = v, rgb[2] = p;
      break;
    case 2:
      rgb[0] = p, rgb[1] = v, rgb[2] = t;
      break;
    case 3:
      rgb[0] = p, rgb[1] = q, rgb[2] = v;
      break;
    case 4:
      rgb[0] = t, rgb[1] = p, rgb[2] = v;
      break;
    default:
      rgb[0] = v, rgb[1] = p, rgb[2] = q;
      break;
  }
  red = rgb[0] * 255, green = rgb[1] * 255, blue = rgb[2] * 255;
}

std::uint32_t ColourHsv::ToArgb() const {
  auto byte = [](float c) -> std::uint32_t {
    if (!(c > 0)) return 0;  // NaN too
    return c >= 255 ? 255u : static_cast<std::uint32_t>(c + 0.5f);
  };
  return byte(alpha) << 24 | byte(red) << 16 | byte(green) << 8 | byte(blue);
}

ColourHsv ColourWhite() { return ColourHsv(0, 255, 255, 255, 255); }
