// The scroll bar and slider of the game: a track with a thumb that the player
// drags, optional arrow buttons at both ends, and a fill mode that draws the
// track only up to the thumb (level sliders). A horizontal bar grows to the
// right; a vertical one grows upward (the maximum puts the thumb at the top),
// so content lists keep their scroll offset as position - maximum.
#pragma once
#include <cstdint>

#include "ui/Control.h"

class Scroller : public Control {
 public:
  // Track pictures from "bmp\HUD\"; no hit mask.
  Scroller(int x, int y, const char* track, const char* pressedTrack, int slideMode = 0, int slideLimit = 0,
           bool clipSide = false);

  void Draw(float dt) override;

  // Two arrow buttons (pictures from "bmp\HUD\") as owned children.
  void CreateArrows(const char* firstNormal, const char* firstPressed, const char* secondNormal,
                    const char* secondPressed);
  void UpdateLayout();
  void SetTrackSize(float total, float visible);
  void ScrollBy(float delta);
  void ScrollBack(float delta);
  void ClampPosition();
  // Thumb offset along the track and the thumb's top-left corner.
  float ThumbOffset() const;
  void ThumbOrigin(float* x, float* y) const;
  void UpdateDrag();
  void DrawThumb();

  static void Grab(Control* c);
  static void Release(Control* c);

  Texture* m_Thumb = nullptr;
  Texture* m_GrabbedThumb = nullptr;
  float m_ThumbScaleX = 1.0f, m_ThumbScaleY = 1.0f;
  float m_Min = 0, m_Max = 0, m_Pos = 0;
  int m_ArrowWidth = 0, m_ArrowHeight = 0;
  float m_Travel = 0;
  std::uint8_t m_Vertical = 0;
  int m_GrabOffset = 0;
  std::uint8_t m_StretchThumb = 0;
  float m_ArrowStep = 0;
  std::uint8_t m_Integer = 0;
  std::uint8_t m_Fill = 0;
  std::uint8_t m_ArrowHeld = 0;
  Control* m_FirstArrow = nullptr;
  Control* m_SecondArrow = nullptr;

 private:
  float GrabbedThumbSize() const;
};
