// The fire-trigger panel over the HUD's fire-trigger button: a table of the
// aim kinds the weapon in hands allows (rows) by fire kind (columns), a
// burst-length slider under it, and the indicators of the chosen pair. For
// an actor without a firearm the same corner shows the non-firearm action.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ui/Scroller.h"

class MainHud;
class TableList;
class Texture;
class ZMonster;

// Non-firearm action kinds of the action button (-1: a firearm in hands).
enum HudActionKind : int {
  hakFirearm = -1,
  hakThrow = 0,
  hakPlace = 1,
  hakLaunch = 2,
  hakHandToHand = 3,
};

// Rounds the burst of length n may miss by either way (n below the rounds
// loaded; else 0), for an actor of experience e.
int FireTriggerSpread(int n, int roundsLoaded, int experience);
// The burst length the panel and the fire code work with (10 for a new actor).
int BurstLength(const ZMonster& actor);
void SetBurstLength(ZMonster& actor, int n);
// The action kind of the item in hands; true with a firearm in hands (else
// the action button shows the kind).
bool RefreshActionKind(ZMonster& actor);
int ActionKindOf(const ZMonster& actor);
// The shared cell picture of a pair for the actor (null for no valid row).
Texture* FireTriggerCellPicture(ZMonster& actor, int aimKind, int fireKind);

// The burst slider: the value printed on the thumb and the band of the
// spread drawn around it.
class BurstSlider : public Scroller {
 public:
  BurstSlider(int x, int y);
  void Draw(float dt) override;
  // Band width in pixels for the current value (the spread's share of the travel).
  float BandWidth() const;

  Texture* m_FillLeft = nullptr;
  Texture* m_FillRight = nullptr;
  Texture* m_CapLeft = nullptr;
  Texture* m_CapRight = nullptr;
};

class FireTriggerPanel {
 public:
  static constexpr int kMaxSprites = 50;
  explicit FireTriggerPanel(Control* back);

  // The table's origin, the slider and the frame sprites for the main
  // selected actor; false without a firearm (the panel is then closed).
  bool Layout(MainHud& hud, TableList& table);
  void DrawSprites() const;

  float m_Height = 0;
  float m_RowHeight, m_BandHeight, m_MarginLeft, m_SliderInset, m_Bottom;
  BurstSlider* m_Slider = nullptr;  // a child of the panel's frame
  int m_Columns[4] = {0, 1, 3, 7};
  // The aim kind of each table row, and which aim kinds have a row.
  std::vector<int> m_RowAim;
  bool m_Available[6] = {};
  struct Sprite {
    Texture* picture;
    float x, y;
  };
  std::vector<Sprite> m_Sprites;
  Control* m_Back;
};

namespace hud {
// Key handlers: the fire kind stepped through 0..3 until one is allowed
// with the current aim kind; a pair taken when allowed; the single-kind keys
// (AimAimed .. FireAutomatic), for every member too with `all`.
void CycleFireKind(int step);
bool SetAimAndFireKind(int aimKind, int fireKind);
void SetAimOrFireKindByKey(BoundAction action, bool all);
// A release on the panel's frame: the pair of the cell under the cursor.
void ClickFireTable(int x, int y);
}  // namespace hud
