// The base of every front-end screen: the map-table background, the title,
// the grass strip, three shooting targets, the two logos, the version text and
// the bottom caption, and the shot that burns a bullet hole into the picture
// under the cursor. Positions are in the 800 x 600 design space, scaled to
// the screen when the controls are made.
#pragma once
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "game/GameModes.h"
#include "ui/Control.h"
#include "ui/UiRender.h"
#include "ui/Window.h"

class Texture;

// The twelve hole pictures: variant v 0..3, kind k 0..2 at entry v * 3 + k.
inline constexpr int kHoleVariants = 4;
inline constexpr int kHoleKinds = 3;

class MenuScreenBase : public Window {
 public:
  explicit MenuScreenBase(ScreenId screen);
  ~MenuScreenBase() override;

  bool OnKey(InputCode code) override;
  void Draw(float dt) override;

  // Adds title, grass and the three targets below the controls the screen
  // added so far, and makes the background (drawn first, hit when nothing
  // else is).
  void CreateBackground();
  // A control below every control added before it (the first added lies on top).
  void AddBelow(Control* c);
  // The same for a control the screen owns from now on; answers it.
  template <class T>
  T* AddBelow(std::unique_ptr<T> c) {
    T* made = c.get();
    AddBelow(static_cast<Control*>(c.release()));
    return made;
  }
  // Makes a control below every control added before it.
  template <class T, class... Args>
  T& MakeBelow(Args&&... args) {
    return *AddBelow(std::make_unique<T>(std::forward<Args>(args)...));
  }
  // A picture "bmp\HUD\" + name at a design position.
  static std::unique_ptr<Control> MakeOwnedControl(float x, float y, const char* normal, const char* hover,
                                                   const char* disabled);
  // The same, handed over bare (for lists that take it later).
  static Control* MakeControl(float x, float y, const char* normal, const char* hover, const char* disabled) {
    return MakeOwnedControl(x, y, normal, hover, disabled).release();
  }

  Control* m_Background = nullptr;
  Control* m_Title = nullptr;
  Control* m_Grass = nullptr;
  Control* m_Targets[3] = {};
  Texture* m_Logos[2] = {};
  bool m_ShowLogos = true;
};

// The hole table (loaded by every menu screen; the cache shares the textures).
Texture* MenuHole(int variant, int kind);
void LoadMenuHoles();

// The shot effect of a menu button: a random hole into the button's pictures
// and the target's, the shot sound at the cursor, a kick of the cursor.
void MenuButtonHit(Control* button, Control* target, int kind);
// The same for a target alone.
void MenuTargetHit(Control* target, int kind);

// Burns the hole picture, centred on the cursor, into the picture drawn at
// (pictureX, pictureY); only A8R8G8B8 and A4R4G4B4 pictures change.
void StampHole(Texture* picture, int pictureX, int pictureY, Texture* hole);

// The stamping rule on texels: `hole` is w x h 8-bit ARGB; the target's
// texels of the rectangle [left, right) x [top, bottom) are changed where the
// hole (its top-left texel at holeLeft, holeTop) covers them, except the
// rectangle's first column and last row. Key hole texels (red and blue at
// least max - 2, green at most 2, alpha above max / 2) clear the target's
// alpha; others with alpha above 2 blend onto target texels whose alpha is at
// least 3.
struct HoleTexels {
  int width = 0, height = 0;
  std::vector<std::uint32_t> argb;
};
void StampHoleTexels(void* bits, int pitch, TexelFormat format, int left, int top, int right, int bottom,
                     const HoleTexels& hole, int holeLeft, int holeTop);
