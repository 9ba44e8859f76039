// A colour kept in both RGB (0..255, alpha too) and HSV (hexcone model: hue
// 0..360 or -1 for grey, saturation and value 0..1); setting one form
// recomputes the other.
#pragma once
#include <cstdint>

class ColourHsv {
 public:
  float red = 0, green = 0, blue = 0, alpha = 0;
  float hue = -1, saturation = 0, value = 0;

  ColourHsv() = default;
  // mode 0: (r, g, b, a); mode 1: (h, s, v, a); other modes leave it unset.
  ColourHsv(int mode, float a, float b, float c, float d);

  void SetRgba(float r, float g, float b, float a);
  void SetHsva(float h, float s, float v, float a);
  void SetHue(float h);
  void SetSaturation(float s);
  void SetValue(float v);
  void UpdateHsv();
  void UpdateRgb();
  // 0xAARRGGBB, channels rounded and clamped.
  std::uint32_t ToArgb() const;
};

// Plain opaque colours as the drawing and log calls take them (0xAARRGGBB).
inline constexpr std::uint32_t kArgbWhite = 0xFFFFFFFFu;
inline constexpr std::uint32_t kArgbRed = 0xFFFF0000u;
inline constexpr std::uint32_t kArgbGreen = 0xFF00FF00u;
inline constexpr std::uint32_t kArgbYellow = 0xFFFFFF00u;

// The colours the modules share.
ColourHsv ColourWhite();
