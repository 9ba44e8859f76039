/*
 * Builds and runs the panel that describes one item: figures, description text, turning model,
 * ammunition and plug places, and a range graph for firearms. A host window owns its panel through
 * m_InfoPart, and the free functions at the end find or create that panel for the current screen.
 * ShowItem empties the places, loads the text and passes on to LayOut, which fills places, curves
 * and tables; DrawPanel then runs as the panel's after-draw callback and positions whatever
 * depends on the panel's place. The panel has to be opened before a new item is shown, because
 * ShowItem skips LayOut while it is hidden. Items are borrowed, so an item about to be freed must
 * go through ForgetInfoScreenItem first.
 */
#include "inventory/windows/ItemInfoScreen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ActorShooterFacts.h"
#include "Monster/actors/ZMonster.h"
#include "core/LocalStrings.h"
#include "core/Log.h"
#include "inventory/pockets/PocketData.h"
#include "inventory/windows/GroundWindow.h"
#include "items/CombineItems.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemTables.h"
#include "items/ShooterFacts.h"
#include "items/WeaponRules.h"
#include "render/Overlay2D.h"
#include "tactical/hud/MainHud.h"
#include "tactical/hud/ModelPreview.h"
#include "ui/ControllerLink.h"
#include "ui/HintPopup.h"
#include "ui/ScreenManager.h"
#include "ui/Scroller.h"
#include "ui/TableList.h"
#include "ui/TextList.h"
#include "ui/UiRender.h"

namespace {

constexpr std::uint32_t kInfoWhite = 0xFFFFFFFFu, kInfoLabel = 0xFF23230Bu, kInfoText = 0xFFD2D2D2u;
constexpr float kInfoPi = 3.14159265358979f;
// The figures block's first line and the description's top (design space).
constexpr float kInfoFiguresTop = 217, kInfoDescriptionTop = 283;

// The fallback is an empty string, so a missing label leaves a gap in the line instead of a null
// pointer for the string to be built from.
std::string InfoLocal(int id) { return GetLocalString(id, ""); }

std::string InfoPrintf(const char* format, double a) { return FormatChecked(format, {LocalArg(a)}); }
std::string InfoPrintf(const char* format, double a, double b) {
  return FormatChecked(format, {LocalArg(a), LocalArg(b)});
}
// Whole numbers have overloads of their own so that a %d format is paired with an integer
// argument; passing them through InfoPrintf would turn them into doubles.
std::string InfoPrintInt(const char* format, int a) { return FormatChecked(format, {LocalArg(a)}); }
std::string InfoPrintInt(const char* format, int a, int b) { return FormatChecked(format, {LocalArg(a), LocalArg(b)}); }

// The rating is clamped to 0..5 and added to string 373, giving ids 373 to 378. The clamp matters
// because 379 is already the label of a figure line. Without weapon info the word is empty.
std::string RatingWord(const ItemDef* def, int figure, bool flag) {
  const WeaponInfo* w = def ? def->Weapon() : nullptr;
  if (!w) return {};
  const int r = std::clamp(RateWeaponFigure(*w, figure, flag), 0, 5);
  return InfoLocal(373 + r);
}

// Shared by grenades that are weapons and grenades that are ammunition, which differ in the count
// format passed in. It sets the value column and appends two or three lines.
void GrenadeFigures(const ItemDef* def, const GrenadeInfo& g, const char* countFormat, InfoFigures& out) {
  out.valueColumnString = 369;
  // The distance is cut to a whole number, so a value below 1 would read as 0 m; the whole line is
  // left out then.
  if (g.GrenadeValue2 >= 1)
    out.lines.push_back(
        {InfoLocal(366),
         InfoPrintInt(countFormat, g.GrenadeInt) + InfoLocal(365) + FormatLocal(364, "%d m", int(g.GrenadeValue2)), 1,
         RatingWord(def, 6, false)});
  // Hint areas are handed out in the order of the lines: if the line above took area 1 this one
  // gets 2, otherwise it gets 1.
  const int next = g.GrenadeValue2 >= 1 ? 2 : 1;
  out.lines.push_back(
      {InfoLocal(369), FormatLocal(364, "%d m", int(g.GrenadeParams[0])), next, RatingWord(def, 7, false)});
  // Parameters 4 and 5 and parameters 6 and 7 are two pairs shown by their means: 3 and 5 read as
  // 4.0. When the second mean is not above zero, a dash takes its place.
  const float second = (g.GrenadeParams[6] + g.GrenadeParams[7]) * 0.5f;
  std::string value = FormatLocal(367, "%.1f", double((g.GrenadeParams[4] + g.GrenadeParams[5]) * 0.5f));
  value += second > 0 ? FormatLocal(370, " / %.1f", double(second)) : std::string(" / - ");
  out.lines.push_back({InfoLocal(371), value});
}

}  // namespace

// Turns a definition into label and value lines without drawing, so the shown item and the
// compared one can use the same code. The damage array matters for firearms alone: near energy,
// maximum energy, range. A null definition or one lacking its family's info gives no lines, which
// DrawFigures takes as nothing to draw.
InfoFigures InfoFiguresOf(const ItemDef* def, const int damage[3]) {
  InfoFigures out;
  if (!def) return out;
  switch (def->Family) {
    case ifWeapon: {
      const WeaponInfo* w = def->Weapon();
      if (!w) break;
      // A grenade is a weapon by family but has none of the firearm figures, so it leaves the case
      // here, with no lines at all if its grenade info is absent.
      if (w->Class == wcGrenade) {
        if (w->Grenade) GrenadeFigures(def, *w->Grenade, "%d", out);
        break;
      }
      out.valueColumnString = 372;
      out.lines.push_back({InfoLocal(379), InfoPrintInt("%d", damage[2])});
      // Weapons with no calibre name, or with the name "None", get no energy line; the range line
      // above stays.
      const char* calibre = GetCalibreName(w->Caliber);
      if (calibre && std::string(calibre) != "None")
        out.lines.push_back({InfoLocal(380), InfoPrintInt("%d - %d", damage[0], damage[1])});
      // Both resources are scaled down and cut to whole numbers: 5050 and 20500 read as 50 / 20.
      // The line uses hint area 3, whose text joins two rating words with a slash.
      out.lines.push_back({InfoLocal(372),
                           FormatLocal(363, "%d / %d", int(w->Resource * 0.01f), int(w->DirtResource * 0.001f)), 3,
                           RatingWord(def, 0, false) + " / " + RatingWord(def, 1, false)});
      // Two halves joined by a slash, with a dash for a fire mode the weapon lacks: a single time
      // of 0.5 and no burst gives "0.50 / - " with the fallback format. The hint below is put
      // together from the same two flags.
      std::string fire = w->Single ? FormatLocal(382, "%.2f", double(w->SingleFireTime)) + " /" : " - /";
      fire += w->Burst ? FormatLocal(382, "%.2f", double(w->BurstFireTime)) : std::string(" - ");
      std::string fireHint = w->Single ? RatingWord(def, 2, true) + " " : std::string();
      if (w->Burst) fireHint += "/ " + RatingWord(def, 3, true) + " ";
      out.lines.push_back({InfoLocal(383), fire, 4, fireHint});
      out.lines.back().columnString = 381;  // two times need a wider column of their own
      out.lines.push_back(
          {InfoLocal(385), FormatLocal(386, "%.2f", double(w->PrepareTime)), 2, RatingWord(def, 4, true), 1});
      // Balance is shown in hundredths, rounded down: 0.375 reads 37. The floor also rounds a
      // negative balance downwards, so -0.375 would read -38.
      out.lines.push_back(
          {InfoLocal(387), InfoPrintInt("%d", int(std::floor(w->Balance * 100))), 1, RatingWord(def, 5, false), 1});
      if (w->CutOff >= 1) out.lines.push_back({InfoLocal(389), FormatLocal(388, "%d", w->CutOff), 0, {}, 1});
      break;
    }
    case ifAmmo: {
      const AmmoInfo* a = def->Ammo();
      if (!a) break;
      // Ammunition with grenade info is described by its blast figures, and the bullet energy
      // below is not computed for it.
      if (a->Grenade) {
        GrenadeFigures(def, *a->Grenade, "%d ", out);
        break;
      }
      out.valueColumnString = 390;
      // Kinetic energy, half the mass times the speed squared. The mass is in grams, so the factor
      // is 0.5 / 1000: a bullet of 8 g at 700 gives 1960. The damage factors then scale this one
      // energy for the lines below.
      const float E = a->MuzzleSpeed * a->MuzzleSpeed * a->BulletMass * 0.0005f;
      out.lines.push_back({InfoLocal(392), FormatLocal(391, "%.1f g", double(a->BulletMass))});
      out.lines.push_back({InfoLocal(394), InfoPrintf("%3.1f ", double(a->MuzzleSpeed)) + InfoLocal(393)});
      out.lines.push_back({InfoLocal(390), InfoPrintf("%4.1f / %4.1f", double(E * a->DamageFactors[0]),
                                                      double(E * a->DamageFactors[1]))});
      out.lines.push_back({InfoLocal(395), InfoPrintf("%4.1f", double(E * a->DamageFactors[2]))});
      break;
    }
    case ifClip: {
      const ClipInfo* c = def->Clip();
      if (!c) break;
      out.valueColumnString = 350;
      const char* calibre = GetCalibreName(c->Calibre);
      // A calibre without a name leaves the value empty, since a string must not be built from a
      // null pointer.
      out.lines.push_back({InfoLocal(352), calibre ? calibre : ""});
      out.lines.push_back({InfoLocal(350), InfoPrintInt("%d", c->Capacity)});
      break;
    }
    case ifAddon: {
      const AddonInfo* a = def->Addon();
      if (!a) break;
      out.valueColumnString = 350;
      switch (a->Place) {
        case apScope:
          out.lines.push_back({InfoLocal(397), FormatLocal(396, "%d m", int(a->Distance))});
          if (a->ViewAngle > 0) out.lines.push_back({InfoLocal(398), InfoPrintf("%3.2f ", double(a->ViewAngle))});
          break;
        case apILauncher:
          out.lines.push_back({InfoLocal(399), InfoPrintInt("%d", a->GrenadeCount)});
          break;
        case apLaser:
        // Lasers and lights share their lines; the place decides which pair of fields is read. The
        // extra line appears when the beam is not visible.
        case apLight: {
          const float d = a->Place == apLaser ? a->LaserDistance : a->LightDistance;
          const bool visible = a->Place == apLaser ? a->LaserVisible : a->LightVisible;
          out.lines.push_back({InfoLocal(397), FormatLocal(396, "%d m", int(d))});
          if (!visible) out.lines.push_back({InfoLocal(400), ""});
          break;
        }
        case apSilencer:
          // The silencing value is a fraction shown in percent: 0.75 reads "75 %". The doubled
          // sign in the format prints a single one.
          out.lines.push_back({InfoLocal(401), InfoPrintInt("%d %%", int(a->SilencingValue * 100))});
          if (a->SingleUse) out.lines.push_back({InfoLocal(402), ""});
          break;
        default:
          break;
      }
      break;
    }
    case ifMine: {
      const MineInfo* m = def->Mine();
      if (!m) break;
      out.valueColumnString = 356;
      static const int kTypeString[] = {357, 358, 359, 360};
      // A type outside 0..3 leaves the name empty rather than reading past the table; the angle
      // suffix may still follow.
      std::string type = m->Type >= 0 && m->Type < 4 ? InfoLocal(kTypeString[m->Type]) : std::string();
      // The limit is 95% of two pi, so a mine that bursts through nearly the full circle gets no
      // suffix.
      if (m->BurstAngle < 5.969026f) type += InfoLocal(361);
      out.lines.push_back({InfoLocal(362), type});
      // This leaves the switch, so mines of this type show their type line and none of the blast,
      // fragment or delay lines.
      if (m->Type == mtString) break;
      out.lines.push_back({InfoLocal(356), FormatLocal(363, "%d / %d", int(m->ExplForce), int(m->ExplWaveDist))});
      out.lines.push_back({InfoLocal(366), InfoPrintInt("%d", m->ShiversCount) + InfoLocal(365) +
                                               FormatLocal(364, "%d m", int(m->ShiversDist))});
      out.lines.push_back({InfoLocal(368), FormatLocal(367, "%.1f", double(m->ActivationTime))});
      break;
    }
    default:
      break;
  }
  return out;
}

// The result has one bit for each plug place, bit g standing for pocket g + 1 since pocket 0 is
// the ammunition place. Bits 0 to 6 can be set; bit 7 stays clear although callers loop over eight
// places.
unsigned ShownPlugPlaces(const ItemDef* def) {
  const WeaponInfo* w = def ? def->Weapon() : nullptr;
  if (!w) return 0;
  const BitSet& points = def->ModelPoints;
  unsigned shown = 0;
  for (int g = 0; g <= 6; ++g)
    if (points.Test(g)) shown |= 1u << g;
  // This one model point opens two places at once, the laser's (3) and the light's (6), even where
  // neither has a point of its own.
  if (points.Test(mpLaserTL)) shown |= (1u << 3) | (1u << 6);
  // A flash point takes a silencer only where the weapon accepts one.
  bool silencer = false;
  // One accepted silencer type is enough. If the set is empty, bit 0 is cleared below, whatever
  // the model points said.
  for (int t = 0; t < w->AllowedTypes[apSilencer].BitCount(); ++t)
    silencer = silencer || w->AllowedTypes[apSilencer].Test(t);
  if (!silencer) shown &= ~1u;
  return shown;
}

// The numbers match the bits of ShownPlugPlaces. An add-on kind without a place gives -1, which
// LayOut has to test before it uses the number as a pocket index.
int PlugPlaceOfAddon(int addonPlace) {
  switch (addonPlace) {
    case apSilencer:
      return 0;
    case apILauncher:
      return 1;
    case apScope:
      return 2;
    case apLaser:
      return 3;
    case apBayonet:
      return 4;
    case apBipod:
      return 5;
    case apLight:
      return 6;
    default:
      return -1;
  }
}

namespace {

constexpr const char* kInfoFolder = "HUD\\InfoScreen\\";

Texture* InfoPicture(const char* name) { return UiRender().LoadBmpTexture(name, kInfoFolder); }

// The panel owns the child from now on; answers it.
template <class T>
T* InfoAddChild(Control* panel, std::unique_ptr<T> child, int x, int y) {
  // The position is given in design units and scaled here. The absolute and home positions are
  // derived from the panel's, so the panel must stand at its place before children are added; the
  // offset is what remains valid relative to it.
  const float sx = UiScaleX(), sy = UiScaleY();
  child->m_OffsetX = int(float(x) * sx);
  child->m_OffsetY = int(float(y) * sy);
  child->m_X = panel->m_X + child->m_OffsetX;
  child->m_Y = panel->m_Y + child->m_OffsetY;
  child->m_HomeX = child->m_X;
  child->m_HomeY = child->m_Y;
  return panel->AddChild(std::move(child));
}

// Climbs from a control to the nearest one tied to a pocket set, which for the buttons is the main
// panel. The dynamic cast gives null when that set is of another kind, so the callbacks below test
// the result before using it.
ItemInfoScreen* InfoOwner(Control* c) {
  Control* panel = c;
  while (panel && !panel->m_PocketSet) panel = panel->m_Parent;
  return panel ? dynamic_cast<ItemInfoScreen*>(static_cast<PocketSet*>(panel->m_PocketSet)) : nullptr;
}

// Close hides the panel and takes its widgets off the host's list, so the button's own release
// handling is finished first.
void InfoCloseRelease(Control* c) {
  Control::DefaultRelease(c);
  if (ItemInfoScreen* s = InfoOwner(c)) s->Close();
}
void InfoBackRelease(Control* c) {
  Control::DefaultRelease(c);
  if (ItemInfoScreen* s = InfoOwner(c)) s->StepAmmo(-1);
}
void InfoForwardRelease(Control* c) {
  Control::DefaultRelease(c);
  if (ItemInfoScreen* s = InfoOwner(c)) s->StepAmmo(1);
}
void InfoDamageRelease(Control* c) {
  // A toggle: the graph stays while it is down.
  c->m_On = c->m_On ? 0 : 1;
  // DrawPanel reads m_On at each drawing to choose between graph and text; the pressed look merely
  // follows it.
  c->m_PressedLook = c->m_On;
}
// A press on the description starts or stops scrolling, and a press elsewhere drags the panel.
// While the graph covers the text m_TextDrawn is false, so a press on that area drags too.
void InfoPanelPress(Control* c) {
  Control::DefaultPress(c);
  ItemInfoScreen* s = InfoOwner(c);
  if (!s) return;
  ControllerLink& ctl = UiController();
  const int x = ctl.CursorX(), y = ctl.CursorY();
  TextList& list = *s->m_Description;
  if (s->m_TextDrawn && x >= list.m_X && y >= list.m_Y && x < list.m_X + list.m_Width && y < list.m_Y + list.m_Height) {
    if (list.m_ClickScrolling) {
      list.StopClickScroll();
    } else {
      // The half that was pressed gives the direction: in a list 137 pixels high, an offset of 68
      // or more scrolls with 1, less with -1. The next press on the text stops it.
      const bool lower = y >= list.m_Y + list.m_Height / 2;
      list.StartClickScroll(lower ? 1 : -1);
    }
    return;
  }
  s->BeginDrag(&ctl);
}
void InfoPanelDraw(Control* c, float dt) {
  if (ItemInfoScreen* s = InfoOwner(c)) s->DrawPanel(dt);
}

// The button is made at 0,0 because InfoAddChild gives it its real place when the panel takes it
// over.
std::unique_ptr<Control> InfoButton(const char* normal, const char* pressed, ControlCallback release) {
  auto b = std::make_unique<Control>(0, 0, normal, pressed, nullptr);
  b->m_OnPress = Control::DefaultPress;
  b->m_OnRelease = release;
  return b;
}

}  // namespace

namespace {
// Every window alive, so that an item that is freed is forgotten by all.
std::vector<ItemInfoScreen*>& LiveInfoScreens() {
  // Created at the first call, so the list exists before the first window registers itself,
  // whatever the order in which source files are initialised.
  static std::vector<ItemInfoScreen*> screens;
  return screens;
}
}  // namespace

// Takes its position in design units. The window registers itself, moves the panel, adds the
// children, places the pockets and ends hidden without an item; Open puts it on the screen.
ItemInfoScreen::ItemInfoScreen(int x, int y, bool compact, Window* host) : PocketSet(pkInfoScreen), m_Host(host) {
  LiveInfoScreens().push_back(this);
  const float sx = UiScaleX(), sy = UiScaleY();
  m_LineHeight = int(float(compact ? 15 : 18) * sx);
  // Has to come before the children are added: InfoAddChild and PlacePocket compute absolute
  // positions from the panel's current one.
  MoveTo(int(float(x) * sx), int(float(y) * sy));
  Control* panel = m_MainPanel;
  panel->m_OnPress = InfoPanelPress;
  panel->m_AfterDraw = InfoPanelDraw;
  m_CloseButton = InfoAddChild(
      panel, InfoButton("InfoScreen\\CloseButton.sqb", "InfoScreen\\CloseButton_Pressed.sqb", InfoCloseRelease), 267,
      9);
  m_BackButton = InfoAddChild(
      panel, InfoButton("InfoScreen\\BackButton.sqb", "InfoScreen\\BackButton_Pressed.sqb", InfoBackRelease), 11, 191);
  // A disabled arrow keeps the look of a pressed one, so reaching either end of the ammunition
  // list shows on the button itself.
  m_BackButton->m_DisabledPic = InfoPicture("BackButton_Pressed.sqb");
  m_ForwardButton = InfoAddChild(
      panel, InfoButton("InfoScreen\\ForwardButton.sqb", "InfoScreen\\ForwardButton_Pressed.sqb", InfoForwardRelease),
      36, 191);
  m_ForwardButton->m_DisabledPic = InfoPicture("ForwardButton_Pressed.sqb");
  m_DamageButton = InfoAddChild(
      panel, InfoButton("InfoScreen\\DamageBut.sqb", "InfoScreen\\DamageBut_Pressed.sqb", InfoDamageRelease), 116, 216);
  m_DamageButton->m_Toggle = 1;
  auto scroller = std::make_unique<Scroller>(0, 0, "InfoScreen\\Scroller.sqb", nullptr);
  scroller->m_Thumb = UiRender().LoadBmpTexture("InfoScreen\\ScrollerPimpa.sqb", "hud\\");
  scroller->m_Vertical = 1;
  scroller->m_ArrowStep = 8 * sy;
  m_Scroller = InfoAddChild(panel, std::move(scroller), 279, 284);
  m_Scroller->UpdateLayout();
  // The text list is held by this window and is not a child of the panel, so it does not move with
  // it; DrawPanel sets its position again before drawing.
  m_Description = std::make_unique<TextList>(int(260 * sx), int(137 * sy), panel->m_X + int(16 * sx),
                                             panel->m_Y + int(283 * sy), 2);
  m_Description->m_Rate = 30 * sy;
  m_Description->AttachScroller(m_Scroller);
  for (Control*& area : m_HintAreas) {
    // Invisible controls that exist for their hover text. They start one pixel in size with empty
    // text, and DrawFigures later stretches them over the values they explain.
    area = InfoAddChild(panel, std::make_unique<Control>(), 0, 0);
    area->m_Width = area->m_Height = 1;
    area->SetHint("");
  }
  // The places: the ammunition place, then plug places 0..7.
  for (int i = 0; i < PocketCount(); ++i) {
    // The plug places form rows of four, 56 units apart across and 36 down. Pocket 6, for example,
    // is plug place 5: column 1, row 1, so x = 68 + 56 = 124 and y = 142 + 36 = 178.
    PocketData* p = Pocket(i);
    if (i == 0)
      PlacePocket(p, 11, 142);
    else
      PlacePocket(p, 68 + 56 * ((i - 1) % 4), 142 + 36 * ((i - 1) / 4));
  }
  // Hidden before the empty item is shown: with a visible panel, LayOut would answer a null item
  // and keepOpen false by clicking the close button.
  panel->Hide();
  ShowItem(nullptr, false);
}

// Leaves the live list first, so that no later Forget reaches this window, and then takes its
// widgets off the host's list. The places are emptied last because their items belong to others
// and must not be there when the base class is torn down.
ItemInfoScreen::~ItemInfoScreen() {
  auto& live = LiveInfoScreens();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  m_Preview.reset();
  if (m_Host) DetachWidgets(m_Host->m_Controls, false, true);
  for (PocketData* p : m_Pockets) p->m_Items = nullptr;
}

// The pocket's widget already exists, so it is moved rather than added as a child. A missing
// pocket or widget is skipped.
void ItemInfoScreen::PlacePocket(PocketData* p, int x, int y) {
  Control* w = p ? p->m_Widget : nullptr;
  if (!w) return;
  const float sx = UiScaleX(), sy = UiScaleY();
  w->m_OffsetX = int(float(x) * sx);
  w->m_OffsetY = int(float(y) * sy);
  w->m_X = m_MainPanel->m_X + w->m_OffsetX;
  w->m_Y = m_MainPanel->m_Y + w->m_OffsetY;
  // Where a place holds nothing its own background shows.
  w->m_DisabledPic = nullptr;
}

bool ItemInfoScreen::IsShown() const { return m_MainPanel && !m_MainPanel->IsHidden(); }

void ItemInfoScreen::Open() {
  if (!m_Host) return;
  // Detaching before attaching keeps the widgets from being listed twice when the window is opened
  // while already open.
  DetachWidgets(m_Host->m_Controls, false, true);
  AttachWidgets(m_Host->m_Controls, false, true);
  m_MainPanel->m_Hidden = 0;
}

// The panel is hidden before the item is cleared, so ShowItem returns before LayOut. The old item
// remains in m_Previous and perhaps in the preview, which is why Refers and Forget look at both.
void ItemInfoScreen::Close() {
  if (m_Host) DetachWidgets(m_Host->m_Controls, false, true);
  m_MainPanel->Hide();
  ShowItem(nullptr, true);
  if (m_Host && m_Host->m_HintPopup) m_Host->m_HintPopup->Reset();
}

// Points a place at an item it does not own and reveals its widget. A null item is allowed and
// shows an empty place. ItemsChanged has to follow a change of m_Items so that the pocket notices
// it.
void ItemInfoScreen::ShowInPlace(PocketData* place, Item* item, bool lock) {
  if (!place) return;
  place->m_Items = item;
  place->ItemsChanged();
  if (place->m_Widget) {
    place->m_Widget->m_Hidden = 0;
    place->m_Widget->m_Locked = lock ? 1 : 0;
  }
}

// Gives the magazine in a weapon or the shown clip itself, so the arrow buttons work the same for
// both. It is null for an unloaded weapon and for other families.
Item* ItemInfoScreen::MagazineOfShown() const {
  if (!m_Item) return nullptr;
  if (const WeaponData* w = m_Item->Weapon()) return w->Clip;
  return m_Item->Family() == ifClip ? m_Item : nullptr;
}

// Resets the comparison and the places on each call, but reloads the text and its scrolling just
// when the item differs. Showing the same item again therefore refreshes its places and figures
// while the reader's position in the text is kept.
void ItemInfoScreen::ShowItem(Item* item, bool keepOpen) {
  m_Previous = m_Item;
  m_Compare = nullptr;
  for (Control* area : m_HintAreas) area->Hide();
  for (PocketData* p : m_Pockets) {
    p->m_Items = nullptr;
    p->ItemsChanged();
    if (p->m_Widget) p->m_Widget->Hide();
  }
  if (PocketData* ammo = Pocket(0); ammo && ammo->m_Widget) ammo->m_Widget->m_Locked = 0;
  m_AmmoEntry = nullptr;
  if (item != m_Item) {
    m_Item = item;
    m_Description->Clear();
    if (item && item->This)
      for (const std::string& line : item->This->Description) m_Description->AddLine(line.c_str(), kInfoText, 2, 0);
    // The scroll range is the part of the text that does not fit: 200 pixels of text in a view of
    // 137 give a maximum of 63, and a short text gives 0. A new text starts with the scroller at
    // its maximum.
    const float content = float(m_Description->ContentHeight()), visible = float(m_Description->m_Height);
    m_Scroller->m_Min = 0;
    m_Scroller->m_Max = std::max(0.0f, content - visible);
    m_Scroller->m_Pos = m_Scroller->m_Max;
    m_Description->ScrollFromScroller(m_Scroller);
    // A hidden window remembers the new item and its text but computes no layout, so callers that
    // want it laid out open the window first.
    if (!IsShown()) return;
  }
  LayOut(item, keepOpen);
}

// Decides from the item's definition which places, buttons and tables appear. It relies on
// ShowItem having hidden and emptied the places just before, since it mostly turns things on.
void ItemInfoScreen::LayOut(Item* item, bool keepOpen) {
  m_DamageButton->Hide();
  const ItemDef* def = item ? item->This : nullptr;
  const WeaponInfo* weapon = def ? def->Weapon() : nullptr;
  const bool firearm = weapon && weapon->Class != wcGrenade;
  const AddonInfo* addonInfo = def ? def->Addon() : nullptr;
  // The arrows are shown for firearms, clips, body armour and underbarrel launchers. Both begin
  // disabled, and forward is enabled below only if the magazine holds a second ammunition entry.
  const bool stepping = firearm || (def && (def->Family == ifClip || def->Family == ifBodyArmour)) ||
                        (addonInfo && addonInfo->Place == apILauncher);
  for (Control* b : {m_BackButton, m_ForwardButton}) {
    b->m_Hidden = stepping ? 0 : 1;
    b->m_Disabled = 1;
  }
  m_ArmourTable.reset();
  if (!item || !def) {
    if (!keepOpen) {
      m_Preview.reset();
      // Closed as by a click on its close button.
      if (IsShown())
        UiController().ClickWidget(m_CloseButton);
      else
        m_Item = nullptr;
    }
    return;
  }
  if (Item* magazine = MagazineOfShown();
      magazine && magazine->Clip() && magazine->Clip()->Ammo && magazine->Clip()->Ammo->next)
    m_ForwardButton->m_Disabled = 0;
  if (weapon)
    for (Control* area : m_HintAreas) area->m_Hidden = 0;
  PocketData* ammoPlace = Pocket(0);
  if (firearm) {
    ZMonster* main = MainSelected();
    // The curves are computed for the selected mercenary if there is one; otherwise a reference
    // shooter built from the item stands in, so the figures exist without a selection.
    std::unique_ptr<ShooterFacts> facts;
    if (main)
      facts = std::make_unique<ActorShooterFacts>(*main);
    else
      facts = std::make_unique<ReferenceShooter>(item);
    float nearEnergy = 0, maxEnergy = 0;
    int range = 0;
    static const int kKinds[] = {3, 1, 2, 0};
    // The calls share the two energies and the range as outputs, and m_Damage is taken from what
    // stands there after the last one, including the scope's call below. Changing the order of the
    // kinds can therefore change the numbers shown.
    for (int k = 0; k < 4; ++k) GetWeaponRanges(*facts, item, kKinds[k], m_Curves[k], nearEnergy, maxEnergy, range);
    // Either scope parameter being nonzero counts as a scope. Without one the fourth aim curve is
    // zeroed so that no values of an earlier weapon remain, and DrawGraph leaves it out.
    m_HasScope = item->GetAddonParam(apScope, 0) != 0 || item->GetAddonParam(apScope, 2) != 0;
    if (m_HasScope)
      GetWeaponRanges(*facts, item, 4, m_Curves[kAim4], nearEnergy, maxEnergy, range);
    else
      std::fill(std::begin(m_Curves[kAim4]), std::end(m_Curves[kAim4]), 0.0f);
    m_Damage[0] = int(nearEnergy);
    m_Damage[1] = int(maxEnergy);
    m_Damage[2] = range;
    m_DamageButton->m_Hidden = 0;
    if (ammoPlace) {
      ammoPlace->m_Widget->m_Hidden = 0;
      ammoPlace->SetHint(GetLocalString(328, ""));
    }
  }
  if (weapon) {
    const unsigned shown = ShownPlugPlaces(def);
    for (int g = 0; g < 8; ++g) {
      PocketData* place = Pocket(g + 1);
      if (!place || !(shown & (1u << g))) continue;
      place->m_Widget->m_Hidden = 0;
      place->m_Widget->m_Locked = 0;
      // The hint of a plug place does not depend on the item, so it is set once per window. Places
      // 0 to 7 use strings 329 to 336.
      if (!m_PlugHintSet[g]) {
        place->SetHint(GetLocalString(329 + g, ""));
        m_PlugHintSet[g] = true;
      }
    }
    if (const WeaponData* w = item->Weapon()) {
      if (Item* magazine = w->Clip) {
        // A magazine with a model is shown as itself. One without shows its first ammunition entry
        // instead, and m_AmmoEntry records it as the starting point for StepAmmo.
        if (!magazine->This->GetModelName(magazine->AltMode != 0).empty()) {
          ShowInPlace(ammoPlace, magazine, false);
        } else if (const ClipData* c = magazine->Clip(); c && c->Ammo) {
          Item* entry = c->Ammo;
          // The entry is locked in its place for launchers and for grenades marked as a case;
          // StepAmmo later keeps this lock.
          const bool lock = weapon->Class == wcLauncher || (entry->Grenade && entry->Grenade->IsCase);
          ShowInPlace(ammoPlace, entry, lock);
          m_AmmoEntry = entry;
        }
      }
      for (Item* a = w->Addons; a; a = a->next) {
        const AddonInfo* ai = a->AddonInfoOf();
        const int g = ai ? PlugPlaceOfAddon(ai->Place) : -1;
        PocketData* place = g >= 0 ? Pocket(g + 1) : nullptr;
        if (!place) continue;
        // Attach type 0 marks an add-on that is part of the weapon: it is locked in its place and
        // gets a background of its own.
        const bool builtIn = ai->AttachType == 0;
        ShowInPlace(place, a, builtIn);
        place->m_Widget->m_DisabledPic = builtIn ? InfoPicture("BuiltInBack.sqb") : nullptr;
      }
    }
  }
  // For body armour the ammunition place is reused for the first plate, with a hint of its own;
  // without armour data it is shown empty.
  if (def->Family == ifBodyArmour && ammoPlace) {
    ammoPlace->SetHint(GetLocalString(337, ""));
    const ArmourData* a = item->Armour();
    ShowInPlace(ammoPlace, a ? a->Plates[0] : nullptr, false);
  }
  if (const ArmourInfo* armour = def->Armour()) {
    const float sx = UiScaleX(), sy = UiScaleY();
    // The five widths add up to 265, the width of the table below, so a change to one has to be
    // balanced by another.
    static const float kWidths[] = {25, 65, 85, 40, 50};
    TableColumn columns[5];
    for (int i = 0; i < 5; ++i) {
      columns[i].width = kWidths[i] * sx;
      columns[i].font = 0;
    }
    m_ArmourTable = std::make_unique<TableList>(5, columns, int(265 * sx), int(49 * sy),
                                                m_MainPanel->m_X + int(16 * sx), m_MainPanel->m_Y + int(217 * sy));
    m_ArmourTable->SetRowHeight(12 * sy);
    TableCell header[5] = {InfoLocal(338), InfoLocal(339), InfoLocal(340), InfoLocal(341), InfoLocal(342)};
    m_ArmourTable->AddRow(header, kInfoLabel);
    const ArmourData* data = item->Armour();
    // At most three zones are listed, however many the armour has, and the rows are numbered from
    // 1.
    for (int z = 0; z < std::min(armour->ZoneCount, 3); ++z) {
      const ArmourZone& zone = armour->Zones[z];
      // What is left of the zone in percent: 30 of 40 gives 75. A zone without a maximum, or an
      // item without armour data, counts as 100, which also avoids dividing by zero.
      const float condition = zone.MaxValue > 0 && data ? data->ZoneValues[z] / zone.MaxValue * 100 : 100;
      char material[96], protection[32], percents[48];
      std::snprintf(material, sizeof material, "%s (%d%%)", InfoLocal(410 + zone.Material).c_str(), int(condition));
      // Protection is the inverse of the zone's value times ten, so a smaller value protects more:
      // 4 gives 2.50. A zero value prints 0.00 instead of dividing by it.
      std::snprintf(protection, sizeof protection, "%3.2f ", zone.Value != 0 ? double(10 / zone.Value) : 0.0);
      std::snprintf(percents, sizeof percents, "%d%% / %d%%", int(zone.ZoneParams[1]), int(zone.ZoneParams[0]));
      TableCell row[5] = {InfoPrintInt("%d", z + 1), InfoLocal(405 + zone.Covers), std::string(material),
                          std::string(protection), std::string(percents)};
      m_ArmourTable->AddRow(row, kInfoWhite);
    }
  }
  if (def->Family == ifClip && ammoPlace) {
    const ClipData* c = item->Clip();
    ShowInPlace(ammoPlace, c ? c->Ammo : nullptr, false);
    m_AmmoEntry = c ? c->Ammo : nullptr;
  }
  if (addonInfo && addonInfo->Place == apILauncher && ammoPlace) {
    const AddonData* a = item->Addon();
    Item* grenade = a ? a->Loaded : nullptr;
    // The launcher's place is shown even when nothing is loaded; a loaded grenade marked as a case
    // is locked there.
    ShowInPlace(ammoPlace, grenade, grenade && grenade->Grenade && grenade->Grenade->IsCase);
  }
  // The model follows at the next drawing.
  m_LastPanelX = m_LastPanelY = -100000;
}

// Moves the ammunition place one entry back or forward in the magazine. The list is linked
// forwards only, so the entry before the current one is found by walking from the head.
void ItemInfoScreen::StepAmmo(int direction) {
  m_BackButton->m_Disabled = 0;
  m_ForwardButton->m_Disabled = 0;
  Item* magazine = MagazineOfShown();
  const ClipData* c = magazine ? magazine->Clip() : nullptr;
  if (!c || !c->Ammo) return;
  Item* current = m_AmmoEntry ? m_AmmoEntry : c->Ammo;
  Item* predecessor = nullptr;
  for (Item* e = c->Ammo; e && e != current; e = e->next) predecessor = e;
  Item* next = direction < 0 ? predecessor : current->next;
  // At either end the current entry stays, so stepping too far changes nothing.
  if (!next) next = current;
  m_AmmoEntry = next;
  // The lock chosen by LayOut is read back and passed on, so stepping through the entries does not
  // unlock the place.
  ShowInPlace(Pocket(0), next, Pocket(0)->m_Widget->m_Locked != 0);
  Item* before = nullptr;
  for (Item* e = c->Ammo; e && e != next; e = e->next) before = e;
  // The buttons mirror the neighbours of the new entry. With A, B, C and B shown, a step back
  // shows A: nothing stands before it, so back is disabled and forward stays enabled.
  m_BackButton->m_Disabled = before ? 0 : 1;
  m_ForwardButton->m_Disabled = next->next ? 0 : 1;
}

// Sets the item whose figures are drawn under the shown one's; null ends the comparison. The
// definition is kept, not the item, so Refers need not know about it. A grenade or a thing that is
// no weapon is still compared, with zero damage numbers.
void ItemInfoScreen::SetDamageCurve(Item* item) {
  m_Compare = item ? item->This : nullptr;
  m_CompareDamage[0] = m_CompareDamage[1] = m_CompareDamage[2] = 0;
  const WeaponInfo* w = m_Compare ? m_Compare->Weapon() : nullptr;
  if (!w || w->Class == wcGrenade) return;
  ReferenceShooter facts(item);
  float nearEnergy = 0, maxEnergy = 0;
  int range = 0;
  // Goes to a scratch curve so that the shown weapon's curves in the graph are not overwritten;
  // just the three numbers are used.
  GetWeaponRanges(facts, item, 0, m_Curves[kScratch], nearEnergy, maxEnergy, range);
  m_CompareDamage[0] = int(nearEnergy);
  m_CompareDamage[1] = int(maxEnergy);
  m_CompareDamage[2] = range;
}

// The answer tells whether the wheel was taken. A shown window takes it even when its scroller is
// hidden and nothing moves.
bool ItemInfoScreen::OnWheel(float notches) {
  if (!IsShown()) return false;
  if (m_Scroller->IsHidden()) return true;
  m_Scroller->m_Pos += 10 * notches;
  m_Scroller->ClampPosition();
  m_Description->ScrollFromScroller(m_Scroller);
  return true;
}

// Gives a bit for each visible, empty plug place if the held add-on cannot go onto the shown
// weapon, and 0 if it can or if the question does not arise. The refusal is for the weapon as a
// whole, so all free places are marked alike.
unsigned ItemInfoScreen::CantPlugPlaces(const Item* held) const {
  if (!held || held->Family() != ifAddon || !m_Item || !m_Item->Weapon()) return 0;
  // The drop's own question, asked without doing it.
  Item* dropped = const_cast<Item*>(held);
  Item* target = m_Item;
  bool done = false;
  if (CombineItems(m_Actor, dropped, target, done, true) || done) return 0;
  unsigned marks = 0;
  for (int g = 0; g < 8; ++g)
    if (const PocketData* place = Pocket(g + 1);
        place && place->m_Widget && !place->m_Widget->IsHidden() && !place->m_Items)
      marks |= 1u << g;
  return marks;
}

// ---- drawing ----

void ItemInfoScreen::DrawPanel(float dt) {
  // Draws from back to front: place pictures, marks, graph or text, then figures. On the way it
  // also recomputes what the panel's position decides, so the window follows a drag without being
  // laid out again.
  UiRenderer& r = UiRender();
  const float sx = UiScaleX(), sy = UiScaleY();
  const int px = m_MainPanel->m_X, py = m_MainPanel->m_Y;
  // Free shown plug places show their own picture.
  for (int g = 0; g < 8; ++g) {
    PocketData* place = Pocket(g + 1);
    if (!place || !place->m_Widget || place->m_Widget->IsHidden() || place->m_Items) continue;
    char name[48];
    std::snprintf(name, sizeof name, "PlugPlaceBack%d.sqb", g + 1);
    if (Texture* t = InfoPicture(name)) r.DrawSprite(t, float(place->m_Widget->m_X), float(place->m_Widget->m_Y));
  }
  // An add-on the weapon cannot take marks every free place while it is held.
  const HeldItem* held = UiController().CursorItem();
  if (const unsigned marks = CantPlugPlaces(held ? held->item : nullptr))
    if (Texture* t = InfoPicture("CantPlug.sqb"))
      for (int g = 0; g < 8; ++g)
        if (marks & (1u << g)) {
          const Control* w = Pocket(g + 1)->m_Widget;
          r.DrawSprite(t, float(w->m_X), float(w->m_Y));
        }
  if (PocketData* ammo = Pocket(0); ammo && ammo->m_Widget && !ammo->m_Widget->IsHidden())
    if (Texture* t = InfoPicture("AmmoBack.sqb"))
      r.DrawSprite(t, float(ammo->m_Widget->m_X), float(ammo->m_Widget->m_Y));
  // The model: laid out again when the panel moved, while it is dragged and
  // while the HUD still slides.
  const MainHud* hud = MainHud::Instance();
  const bool sliding = hud && m_Host == hud && !hud->m_Slide.settled;
  const bool dragged = UiController().Mode() == cmInventoryDrag && UiController().PayloadControl() == m_MainPanel;
  // The preview is built for a fixed rectangle, so it is made anew whenever that rectangle may
  // have moved. LayOut sets the last position to an impossible one to force this for a new item.
  if (m_Item && (sliding || dragged || px != m_LastPanelX || py != m_LastPanelY)) {
    // Turn rate and heading are carried over into the new preview, so the model does not jump back
    // to its first angle during a drag.
    const float speed = m_Preview ? m_Preview->turnRate : m_PreviewSpeed;
    const float angle = m_Preview ? m_Preview->heading : m_PreviewAngle;
    m_Preview.reset();
    // An item without a model of its own, such as loose ammunition might be, leaves the previously
    // shown item's model standing; with no previous item there is no preview.
    Item* shown = m_Item->This && !m_Item->This->GetModelName(false).empty() ? m_Item : m_Previous;
    const float left = float(px) + 24 * sx, top = float(py) + 46 * sy;
    if (shown && shown->This) {
      m_Preview = std::make_unique<ItemPreview>(left, left + 249 * sx, top, top + 76 * sy, shown);
      m_Preview->turnRate = speed;
      m_Preview->heading = angle;
    }
    m_LastPanelX = px;
    m_LastPanelY = py;
  }
  if (m_ArmourTable) {
    m_ArmourTable->m_X = px + int(16 * sx);
    m_ArmourTable->m_Y = py + int(217 * sy);
  }
  // The model turns while the cursor is over it and waits while the panel slides. When the cursor
  // leaves, it finishes the turn it is in and stops at heading 0, facing as it began.
  if (m_Preview && m_MainPanel->m_SlideMode == smNone) {
    ControllerLink& ctl = UiController();
    const PreviewRect& rect = m_Preview->Rect();
    const float cx = float(ctl.CursorX()), cy = float(ctl.CursorY());
    const bool inside = cx >= rect.left && cx < rect.right && cy >= rect.top && cy < rect.bottom;
    if (inside) {
      // A full turn takes 8 units of dt at this rate. On leaving at heading 6.2 with dt 0.2, the
      // next heading would be about 6.36, past two pi, so the model stops there.
      m_Preview->turnRate = kInfoPi / 4;
    } else if (m_Preview->turnRate != 0 && m_Preview->heading + dt * m_Preview->turnRate >= 2 * kInfoPi) {
      m_Preview->turnRate = 0;
      m_Preview->heading = 0;
    }
    m_Preview->Step(dt);
    m_PreviewSpeed = m_Preview->turnRate;
    m_PreviewAngle = m_Preview->heading;
  }
  // Set before DrawGraph, which clears it again. The scroller and the text below depend on the
  // result, and InfoPanelPress reads it between drawings.
  m_TextDrawn = true;
  if (m_DamageButton->m_On && !m_DamageButton->IsHidden()) DrawGraph();
  m_Description->m_X = px + int(16 * sx);
  m_Description->m_Y = py + int(kInfoDescriptionTop * sy);
  // The scroller is of use just when the description is what is shown and is longer than its view,
  // so a comparison or the graph hides it.
  m_Scroller->m_Hidden =
      !(m_Compare == nullptr && m_TextDrawn && m_Description->ContentHeight() > m_Description->m_Height);
  if (!m_Item || !m_Item->This) return;
  const int nameFont = UiScreenWidth() <= 800 ? 0 : 2;
  r.DrawText2D(px + int(18 * sx), py + int(14 * sy), m_Item->This->DisplayName.c_str(), kInfoWhite, nameFont);
  DrawWeightAndCondition();
  bool drew = false;
  DrawFigures(m_Item->This, m_Damage, float(py) + kInfoFiguresTop * sy, true, &drew);
  if (m_ArmourTable) m_ArmourTable->Draw(dt);
  if (!m_TextDrawn) return;
  if (!m_Compare) {
    m_Description->Draw(dt);
    return;
  }
  const int fontLine = r.GetTextHeight("T", UiScreenWidth() <= 800 ? 0 : 2);
  // The compared block begins a little over five lines below the top of the own figures, in place
  // of the description.
  const float top = float(py) + 217 * sy + 5.2f * float(fontLine);
  bool compareDrew = false;
  // The figures start one small line lower to leave room for the name, which is drawn afterwards
  // because it is wanted only if there were figures.
  DrawFigures(m_Compare, m_CompareDamage, top + float(r.GetTextHeight("T", 6)), false, &compareDrew);
  if (compareDrew) r.DrawText2D(px + int(16 * sx), int(top), m_Compare->DisplayName.c_str(), 0xFF00FF00u, 6);
}

std::vector<InfoConditionLine> InfoConditionOf(const Item* item) {
  std::vector<InfoConditionLine> out;
  if (!item) return out;
  if (const WeaponData* w = item->Weapon()) {
    // Dirt and wear both count down from their maximum: the ratio is what is left.
    const WeaponInfo* info = item->WeaponInfoOf();
    // A missing or zero maximum counts as fully clean, and likewise as fully whole below, so
    // nothing is divided by zero.
    const float clean = info && info->DirtResource > 0 ? w->Dirt / info->DirtResource : 1;
    const float whole = info && info->Resource > 0 ? w->Resource / info->Resource : 1;
    const float product = clean * whole;
    // Both lines share one colour, taken from the product: 0.9 clean and 0.9 whole give 0.81,
    // which is yellow, though each alone is high. White starts at 0.95, and below 0.5 it is red.
    const std::uint32_t colour = product >= 0.95f ? kInfoWhite : product >= 0.5f ? 0xFFFFFF00u : 0xFFFF0000u;
    out.push_back({FormatLocal(913, "Clean %d%%", int(clean * 100)), 119, colour});
    out.push_back({FormatLocal(355, "Condition %d%%", int(whole * 100)), 102, colour});
    return out;
  }
  // The condition ratio is what is left of the item (1 new, 0 used up), as
  // for a weapon's wear above: a new vest reads 100%, not the wear's 0%. A
  // kit's ratio is its uses left; items without wear read 1.
  out.push_back({FormatLocal(355, "Condition %d%%", int(item->GetConditionRatio() * 100)), 119, kInfoWhite});
  return out;
}

// Expects m_Item and its definition to be set; DrawPanel returns before this call otherwise.
void ItemInfoScreen::DrawWeightAndCondition() {
  UiRenderer& r = UiRender();
  const float sx = UiScaleX(), sy = UiScaleY();
  const int px = m_MainPanel->m_X, py = m_MainPanel->m_Y;
  std::string weight;
  const float grams = m_Item->GetWeight();
  // A stack of rounds shows its count and the weight of one round, while a single round falls
  // through to the plain forms below.
  if (m_Item->Family() == ifAmmo && m_Item->GetRounds() > 1) {
    weight = FormatLocal(353, "%d x %.0f g", m_Item->GetRounds(), double(float(m_Item->This->Weight)));
  } else if (grams / 1000 >= 1) {
    // From 1000 g up the weight is in kilograms, 1500 reading 1.50 kg. Below that it is rounded
    // down, so 999.6 stays 999 g and never shows as 1000 g.
    weight = FormatLocal(354, "%.2f kg", double(grams / 1000));
  } else {
    weight = FormatLocal(887, "%d g", int(std::floor(grams)));
  }
  r.DrawText2D(px + int(24 * sx), py + int(119 * sy), weight.c_str(), kInfoWhite, 2);
  const int right = px + int(273 * sx);
  // Aligns to the right edge by subtracting the measured width, so lines of different length end
  // at the same place.
  auto rightText = [&](const std::string& text, int y, std::uint32_t colour) {
    r.DrawText2D(right - r.GetTextWidth(text.c_str(), 2), y, text.c_str(), colour, 2);
  };
  for (const InfoConditionLine& l : InfoConditionOf(m_Item)) rightText(l.text, py + int(float(l.y) * sy), l.colour);
}

// Draws the lines of InfoFiguresOf as labels and values. With own set it also moves the hint areas
// and the damage button to fit; the compared item passes false so that these stay with the shown
// item.
void ItemInfoScreen::DrawFigures(const ItemDef* def, const int damage[3], float top, bool own, bool* drew) {
  *drew = false;
  // Armour has its table instead of figure lines.
  if (!def || def->Armour()) return;
  const InfoFigures f = InfoFiguresOf(def, damage);
  if (f.lines.empty()) return;
  *drew = true;
  UiRenderer& r = UiRender();
  const float sx = UiScaleX();
  const bool small = UiScreenWidth() <= 800;
  const int lineFont = small ? 0 : 2, textFont = small ? 0 : 1;
  int line = r.GetTextHeight("T", lineFont);
  // The shown item's block keeps to its paper above the description: on a
  // small screen a firearm's seven lines close up to fit.
  const int room = int((kInfoDescriptionTop - kInfoFiguresTop) * UiScaleY());
  // With 66 pixels of room, seven lines of 12 would need 84, so the step becomes 66 / 7 = 9. It
  // never falls below 1.
  if (own && int(f.lines.size()) * line > room) line = std::max(1, room / int(f.lines.size()));
  const int x = m_MainPanel->m_X + int(16 * sx);
  // The value column is as wide as one chosen label of the block in the current language, so
  // values line up without fixed positions. A line may name another string for a wider column.
  const int column = r.GetTextWidth(InfoLocal(f.valueColumnString).c_str(), textFont);
  const int indent = r.GetTextWidth(InfoLocal(384).c_str(), textFont);
  const int indentColumn = r.GetTextWidth(InfoLocal(385).c_str(), textFont);
  for (std::size_t n = 0; n < f.lines.size(); ++n) {
    const InfoFigure& l = f.lines[n];
    const int y = int(top) + int(n) * line;
    const int lx = x + (l.indent ? indent : 0);
    const int lineColumn = l.columnString ? r.GetTextWidth(InfoLocal(l.columnString).c_str(), textFont) : column;
    const int vx = l.indent ? lx + indentColumn : x + lineColumn;
    r.DrawText2D(lx, y, l.label.c_str(), kInfoLabel, textFont);
    r.DrawText2D(vx, y, l.value.c_str(), kInfoWhite, textFont);
    // Area numbers start at 1, and 0 means no hover text. The area is laid over the value just
    // drawn, so it follows the panel and the text's actual width.
    if (own && l.hintArea >= 1 && l.hintArea <= 4) {
      Control* area = m_HintAreas[l.hintArea - 1];
      area->m_X = vx;
      area->m_Y = y;
      area->m_OffsetX = vx - m_MainPanel->m_X;
      area->m_OffsetY = y - m_MainPanel->m_Y;
      area->m_Width = std::max(1, r.GetTextWidth(l.value.c_str(), textFont));
      area->m_Height = std::max(1, line);
      if (area->m_Hint) area->m_Hint->SetText(l.hint.c_str());
    }
  }
  // The damage button's left edge 3 pixels left of the weapon value column.
  if (own && def->Weapon() && def->Weapon()->Class != wcGrenade)
    m_DamageButton->m_OffsetX = std::max(0, x + column - int(3 * sx) - m_MainPanel->m_X);
}

namespace {

// Greedy word wrap: as many words on a line as fit in `width` pixels; a word
// longer than the width gets a line of its own; '^' still breaks a line.
std::vector<std::string> WrapInfoNoteToWidth(UiRenderer& r, const std::string& text, int font, int width) {
  // Runs of spaces shrink to one and empty parts give no line, so "a^^b" yields two lines and an
  // empty text none.
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from <= text.size()) {
    std::size_t stop = text.find('^', from);
    if (stop == std::string::npos) stop = text.size();
    const std::string part = text.substr(from, stop - from);
    std::string line;
    std::size_t at = 0;
    while (at < part.size()) {
      const std::size_t start = part.find_first_not_of(' ', at);
      if (start == std::string::npos) break;
      std::size_t end = part.find(' ', start);
      if (end == std::string::npos) end = part.size();
      const std::string word = part.substr(start, end - start);
      const std::string joined = line.empty() ? word : line + " " + word;
      // The width is tested only if the line already has a word; otherwise an overlong word would
      // keep pushing out empty lines.
      if (!line.empty() && r.GetTextWidth(joined.c_str(), font) > width) {
        lines.push_back(line);
        line = word;
      } else {
        line = joined;
      }
      at = end;
    }
    if (!line.empty()) lines.push_back(line);
    // Skips the break sign. After the last part this passes the end of the text and stops the
    // loop.
    from = stop + 1;
  }
  return lines;
}

}  // namespace

void ItemInfoScreen::DrawGraph() {
  UiRenderer& r = UiRender();
  const float sx = UiScaleX(), sy = UiScaleY();
  const float px = float(m_MainPanel->m_X), py = float(m_MainPanel->m_Y);
  // Tells DrawPanel, which tests the flag after this call, to leave out the description and any
  // comparison.
  m_TextDrawn = false;
  if (Texture* grid = InfoPicture("Setka.sqb")) r.DrawSprite(grid, px + 24 * sx, py + 284 * sy);
  struct Shown {
    int curve;
    std::uint32_t colour;
    int legend;
    float divide;
  };
  // The last number brings a curve to the scale of the grid: the aim curves are full height at 1,
  // the damage curve at 100.
  const Shown curves[] = {{kAim1, 0xFFFF0000u, 344, 1},
                          {kAim2, 0xFFFFFF00u, 345, 1},
                          {kAim3, 0xFF00FF00u, 346, 1},
                          {kAim4, 0xFF0000FFu, 347, 1},
                          {kDamage, 0xFF000000u, 348, 100}};
  int legendY = int(py + 288 * sy);
  for (const Shown& s : curves) {
    if (s.curve == kAim4 && !m_HasScope) continue;
    const float* v = m_Curves[s.curve];
    // The 200 points make 199 segments, so the loop stops one short. Across, 199 steps of 1.285
    // cover about 256 units; upwards, 0 lies at 410 and 1 at 284.
    for (int i = 0; i + 1 < 200; ++i) {
      const int x0 = int(px + (24 + 1.285f * float(i)) * sx), x1 = int(px + (24 + 1.285f * float(i + 1)) * sx);
      const int y0 = int(py + (410 - 126 * v[i] / s.divide) * sy);
      const int y1 = int(py + (410 - 126 * v[i + 1] / s.divide) * sy);
      DrawLine2D(x0, y0, x1, y1, s.colour, s.colour);
    }
    const std::string legend = InfoLocal(s.legend);
    r.DrawText2D(int(px + (24 + 256) * sx) - r.GetTextWidth(legend.c_str(), 6), legendY, legend.c_str(), s.colour, 6);
    // The position advances just for curves that were drawn, so a weapon without a scope leaves no
    // gap in the legend.
    legendY += r.GetTextHeight(legend.c_str(), 6) + 5;
  }
  // The note is wrapped to the grid's width, so that it stays inside the
  // window at every size; its last line stays where a single one stood.
  const std::string note = InfoLocal(343) + InfoLocal(349);
  const std::vector<std::string> lines = WrapInfoNoteToWidth(r, note, 0, int(256 * sx));
  const int lineHeight = r.GetTextHeight(note.c_str(), 0);
  // Counts up from the bottom so that the last line stays put: with lines of 12 at scale 1, three
  // start at 372 and end at 396, and a single one starts at 396.
  int y = int(py + 420 * sy) - (int(lines.size()) + 1) * lineHeight;
  for (const std::string& line : lines) {
    r.DrawText2D(int(px + 24 * sx), y, line.c_str(), kInfoWhite, 0);
    y += lineHeight;
  }
}

// Covers each pointer through which this window could still reach the item: shown, previous,
// hovered, ammunition entry, preview and places. A new item pointer in the class has to be added
// here and in Forget.
bool ItemInfoScreen::Refers(const Item* item) const {
  if (!item) return false;
  if (item == m_Item || item == m_Previous || item == m_HoverItem || item == m_AmmoEntry) return true;
  if (m_Preview && m_Preview->GetItem() == item) return true;
  for (const PocketData* p : m_Pockets)
    if (p->m_Items == item) return true;
  return false;
}

void ItemInfoScreen::Forget(const Item* item) {
  if (!Refers(item)) return;
  // The preview goes first, since it holds the item itself and closing the window does not release
  // it.
  if (m_Preview && m_Preview->GetItem() == item) m_Preview.reset();
  if (item == m_Item) {
    if (IsShown()) {
      Close();
    } else {
      ShowItem(nullptr, true);
      m_Item = nullptr;
    }
  }
  // Must come after the closing above, because ShowItem moves the item from m_Item into m_Previous
  // on the way.
  if (m_Previous == item) m_Previous = nullptr;
  if (m_HoverItem == item) m_HoverItem = nullptr;
  if (m_AmmoEntry == item) m_AmmoEntry = nullptr;
  for (PocketData* p : m_Pockets)
    if (p->m_Items == item) {
      p->m_Items = nullptr;
      p->ItemsChanged();
    }
}

void ItemInfoScreen::DrawModel(float real) {
  (void)real;
  // The model is drawn by a separate call from the panel's; DrawPanel only builds and turns it.
  if (m_Preview && IsShown()) m_Preview->Draw();
}

// ---- the hosts ----

namespace {

// The horizontal place of the window on each screen that can host one, in design units. A result
// of -1 means the screen has none, and InfoScreenOf then creates nothing.
int InfoHostX(ScreenId screen) {
  switch (screen) {
    case ScreenId::MainHud:
      return 380;
    case ScreenId::PersonalInfo:
    case ScreenId::Trade:
      return 420;
    default:
      return -1;
  }
}

}  // namespace

// Creates the window at the first request and leaves it with the host, so the pointer is borrowed
// and lasts no longer than the host's m_InfoPart.
ItemInfoScreen* InfoScreenOf(Window* host) {
  if (!host) return nullptr;
  if (host->m_InfoPart) return dynamic_cast<ItemInfoScreen*>(host->m_InfoPart.get());
  const int x = InfoHostX(host->m_ScreenNumber);
  if (x < 0) return nullptr;
  auto screen = std::make_unique<ItemInfoScreen>(x, 0, false, host);
  ItemInfoScreen* made = screen.get();
  host->m_InfoPart = std::move(screen);
  return made;
}

// Unlike InfoScreenOf this never creates a window, so it can be asked at each drawing.
ItemInfoScreen* ShownInfoScreen() {
  Window* w = ScreenManager::Current();
  auto* s = w && w->m_InfoPart ? dynamic_cast<ItemInfoScreen*>(w->m_InfoPart.get()) : nullptr;
  return s && s->IsShown() ? s : nullptr;
}

void ShowItemInfo(Item* item, PocketData* pocket, bool open) {
  Window* host = ScreenManager::Current();
  ItemInfoScreen* s = host ? InfoScreenOf(host) : nullptr;
  if (!s) return;
  // The hovered item and pocket are noted even if nothing is opened, which is why Refers has to
  // check the hovered item as well.
  s->m_HoverItem = item;
  s->m_HoverPocket = pocket;
  if (!open) return;
  // The tactical screen lays out only a window already open.
  if (host->m_ScreenNumber == ScreenId::MainHud && !s->IsShown()) return;
  s->m_Source = pocket;
  // A null item on an open window passes keepOpen as false, and LayOut then closes the window.
  s->ShowItem(item, item != nullptr);
}

// Asks the windows of all hosts, not just the current screen's, since a hidden one may still hold
// the pointer.
bool InfoScreenRefers(const Item* item) {
  for (const ItemInfoScreen* s : LiveInfoScreens())
    if (s->Refers(item)) return true;
  return false;
}

void ForgetInfoScreenItem(const Item* item) {
  // A copy: closing may run callbacks.
  const std::vector<ItemInfoScreen*> screens = LiveInfoScreens();
  for (ItemInfoScreen* s : screens) s->Forget(item);
}

// Lays the item out again after it changed, for instance in its load or add-ons; windows showing
// something else are left alone.
void RefreshItemInfo(const Item* item) {
  for (ItemInfoScreen* s : LiveInfoScreens())
    if (item && s->m_Item == item) s->ShowItem(s->m_Item, true);
}

// On the tactical screen a closed window is placed and opened first, because ShowItemInfo ignores
// a closed one there. A window already open keeps its place and just changes its item.
void OpenItemInfo(Item* item) {
  Window* host = ScreenManager::Current();
  ItemInfoScreen* s = host ? InfoScreenOf(host) : nullptr;
  if (!s || !item) return;
  ZMonster* main = MainSelected();
  if (host->m_ScreenNumber == ScreenId::MainHud && !s->IsShown()) {
    // Placed at the cursor, or beside an open ground window.
    if (MainHud* hud = MainHud::Instance()) hud->m_Slide.settled = 0;
    const float sx = UiScaleX(), sy = UiScaleY();
    const int w = s->m_MainPanel->m_Width, h = s->m_MainPanel->m_Height;
    const int screenW = UiScreenWidth(), screenH = UiScreenHeight();
    int x, y;
    const GroundWindow* ground = TheGroundWindow();
    if (ground && ground->m_Panel) {
      const Control* g = ground->m_Panel;
      // Stands to the right of the ground window if it fits, otherwise to its left. With a screen
      // of 1024 and a right edge at 700, a width of 300 fits (1000), while 350 goes left.
      x = g->m_X + g->m_Width + w <= screenW ? g->m_X + g->m_Width : g->m_X - w;
      y = std::max(0, g->m_Y);
    } else {
      ControllerLink& ctl = UiController();
      // Offset from the cursor and pulled back so that the window ends inside the screen; the
      // later limit at 0 wins if the window is larger than the screen.
      x = std::min(ctl.CursorX() + int(20 * sx), screenW - w);
      y = std::min(ctl.CursorY() + int(20 * sy), screenH - h);
    }
    s->MoveTo(std::max(0, x), std::max(0, y));
    s->SetOwner(main);
    s->Open();
  }
  // The item's pocket in the selected mercenary's inventory, or null without a mercenary or
  // inventory.
  PocketData* source = main && main->Inventory ? main->Inventory->FindPocketOf(item) : nullptr;
  ShowItemInfo(item, source, true);
}

// Does nothing unless a window is shown on the current screen, because the comparison is drawn
// inside it.
void CompareInItemInfo(Item* item) {
  if (ItemInfoScreen* s = ShownInfoScreen(); s && item) s->SetDamageCurve(item);
}

const Item* ShownInfoItem() {
  const ItemInfoScreen* s = ShownInfoScreen();
  return s ? s->m_Item : nullptr;
}

void DrawItemInfoModel(float real) {
  if (ItemInfoScreen* s = ShownInfoScreen()) s->DrawModel(real);
}
