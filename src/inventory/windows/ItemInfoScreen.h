// The item information window: one item in detail (name, turning model,
// weight and condition, a block of figures by family, the description, the
// plug places of a weapon with its add-ons, the ammunition place, and for a
// firearm the hit-chance and damage curves). It is a pocket set of kind
// InfoScreen: its nine places are pockets that show parts of the item, and
// dropping onto them combines with the item. Each host screen (the tactical
// HUD, the trade screen, the personal-information screen) keeps at most one,
// made on first use and deleted with the screen.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "inventory/pockets/PocketSet.h"
#include "ui/Window.h"

class ItemDef;
class ItemPreview;
class Scroller;
class TableList;
class TextList;

// One line of the figures block: a label, its value, and the hint area
// (1..4, 0 none) moved over the value with its rating text.
struct InfoFigure {
  InfoFigure(std::string l, std::string v, int area = 0, std::string h = {}, int in = 0)
      : label(std::move(l)), value(std::move(v)), hintArea(area), hint(std::move(h)), indent(in) {}
  std::string label, value;
  int hintArea = 0;
  std::string hint;
  int indent = 0;        // 1: indented by the width of local string 384
  int columnString = 0;  // its own value column's local string (0: the block's)
};
struct InfoFigures {
  std::vector<InfoFigure> lines;
  int valueColumnString = 0;  // the local string whose width is the value column
};
// The figures of a definition; the damage figures are low, high, range.
InfoFigures InfoFiguresOf(const ItemDef* def, const int damage[3]);

// The condition lines right of the weight: a weapon's cleanliness and wear,
// coloured by their product; any other item's condition ratio. Per cent of
// what is left; y in design units from the panel's top.
struct InfoConditionLine {
  std::string text;
  int y = 0;
  std::uint32_t colour = 0;
};
std::vector<InfoConditionLine> InfoConditionOf(const Item* item);

// Plug places 0..7 that a weapon definition shows (bit g).
unsigned ShownPlugPlaces(const ItemDef* def);
// The plug place of an add-on place (-1: Stock, none).
int PlugPlaceOfAddon(int addonPlace);

class ItemInfoScreen : public PocketSet, public WindowPart {
 public:
  static constexpr int kCurveSamples = 201;
  enum Curve { kAim3, kAim1, kAim2, kDamage, kAim4, kScratch, kCurveCount };

  ItemInfoScreen(int x, int y, bool compact, Window* host);
  ~ItemInfoScreen() override;

  void ShowItem(Item* item, bool keepOpen);
  void SetDamageCurve(Item* item);
  // The wheel in notches while the panel is shown; false lets the screen have it.
  bool OnWheel(float notches) override;
  // Shows the panel on the host (its widgets at the front).
  void Open();
  // The close button's work: off the host, hidden, no item.
  void Close();
  bool IsShown() const;
  bool Shown() const override { return IsShown(); }
  // Back (-1) and forward (+1) through the magazine's entries.
  void StepAmmo(int direction);

  void DrawExtras(float) override {}
  Item* ShownItem() const override { return m_Item; }
  void ShowAgain() override { ShowItem(m_Item, true); }
  bool ShownItemInPocket() const override { return m_Source != nullptr; }
  // Whether the item is shown, lent to a place or remembered here.
  bool Refers(const Item* item) const;
  // A freed item: no pointer to it is kept (closed when it was shown).
  void Forget(const Item* item);
  // Free shown plug places (bit g) that carry the can't-plug mark while the
  // item is held over the window: all of them when it is an add-on the shown
  // weapon cannot take, none otherwise.
  unsigned CantPlugPlaces(const Item* held) const;
  // The model, after the 2D overlay of the frame.
  void DrawModel(float real);
  // The panel's own drawing (its draw callback).
  void DrawPanel(float dt);

  Item* m_Item = nullptr;
  Item* m_Previous = nullptr;
  const ItemDef* m_Compare = nullptr;
  PocketData* m_Source = nullptr;
  float m_Curves[kCurveCount][kCurveSamples] = {};
  int m_Damage[3] = {}, m_CompareDamage[3] = {};
  bool m_HasScope = false;
  int m_LineHeight = 18;
  bool m_TextDrawn = true;
  int m_LastPanelX = -100000, m_LastPanelY = -100000;
  Window* m_Host = nullptr;
  Control* m_CloseButton = nullptr;
  Control* m_BackButton = nullptr;
  Control* m_ForwardButton = nullptr;
  Control* m_DamageButton = nullptr;
  Scroller* m_Scroller = nullptr;
  Control* m_HintAreas[4] = {};
  std::unique_ptr<TextList> m_Description;
  std::unique_ptr<TableList> m_ArmourTable;
  std::unique_ptr<ItemPreview> m_Preview;
  float m_PreviewSpeed = 0, m_PreviewAngle = 0;
  bool m_PlugHintSet[8] = {};
  // The ammunition entry the ammo place shows while stepping.
  Item* m_AmmoEntry = nullptr;
  // The hover record: what the cursor rests on (ShowItemInfo without open).
  Item* m_HoverItem = nullptr;
  PocketData* m_HoverPocket = nullptr;

 private:
  void PlacePocket(PocketData* p, int x, int y);
  void LayOut(Item* item, bool keepOpen);
  void ShowInPlace(PocketData* place, Item* item, bool lock);
  Item* MagazineOfShown() const;
  void DrawFigures(const ItemDef* def, const int damage[3], float top, bool own, bool* drew);
  void DrawGraph();
  void DrawWeightAndCondition();
};

// The information window of a host screen (made on first use); null for a
// screen that has none (only the tactical HUD, the personal-information and
// trade screens do) or without a host.
ItemInfoScreen* InfoScreenOf(Window* host);
// The current screen's window when it exists and is shown.
ItemInfoScreen* ShownInfoScreen();
// The item goes to the current screen's window as its hover item; with open
// it is laid out and the pocket kept as its source (on the tactical screen
// the window opens for it).
void ShowItemInfo(Item* item, PocketData* pocket, bool open);
// Opens the current screen's window for the item (the context menu's
// Information): on the tactical screen placed at the cursor or beside the
// ground window, owned by the main mercenary.
void OpenItemInfo(Item* item);
// The item's figures and damage go under the shown item's (the context menu's compare).
void CompareInItemInfo(Item* item);
// The item the current screen's shown window lays out, or null.
const Item* ShownInfoItem();
// Any window alive refers to the item; it forgets it.
bool InfoScreenRefers(const Item* item);
void ForgetInfoScreenItem(const Item* item);
// Windows that show the item lay it out again.
void RefreshItemInfo(const Item* item);
// The model of the current screen's window, over the frame's 2D overlay.
void DrawItemInfoModel(float real);
