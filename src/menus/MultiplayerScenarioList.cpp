// The lobby's list of scenario files, and the weapon class pictures of the
// soldiers' hands items.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "MultiPlayer/Scenario.h"
#include "inventory/pockets/ItemNet.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemTables.h"
#include "menus/MultiplayerScreens.h"
#include "render/ScreenScale.h"
#include "strategic/StrategicWorld.h"
#include "ui/ControllerLink.h"
#include "ui/UiRender.h"

namespace {

constexpr const char* kListFolder = "Menu\\Multiplayer\\SessionConfiguring\\";

// "Scenarios\BaseCamp.sqs" -> "BaseCamp".
std::string ShortFileName(const std::string& path) {
  std::string base = path;
  // Both kinds of slash end the folder part, and a path without one is used whole.
  if (const std::size_t cut = base.find_last_of("\\/"); cut != std::string::npos) base = base.substr(cut + 1);
  // The last four characters are cut without a look at what they are, so this expects a
  // three-letter extension. A name of four characters or fewer stays whole.
  if (base.size() > 4) base.resize(base.size() - 4);
  return base;
}

// Falls back step by step: the sector's RealName, then its Name, and the path itself when there is
// no world or it doesn't know the sector.
std::string SectorName(const std::string& sector) {
  const StrategicWorld* world = TheStrategicWorld();
  const SectorInfo* s = world ? world->FindSectorByPath(sector) : nullptr;
  if (!s) return sector;
  return s->RealName.empty() ? s->Name : s->RealName;
}

void ScenarioListPress(Control* c) {
  // The cast relies on this handler being installed on a ScenarioListControl, as its constructor
  // does.
  auto* list = static_cast<ScenarioListControl*>(c);
  ControllerLink& ctl = UiController();
  const int line = list->LineAt(ctl.CursorX(), ctl.CursorY());
  // A press on the empty space below the last line gives -1 and leaves the selection alone.
  if (line >= 0) list->Select(line);
}

}  // namespace

ScenarioListControl::ScenarioListControl(int x, int y, int width, int height, Texture* above, Texture* below) {
  m_X = x;
  m_Y = y;
  m_Width = width;
  m_Height = height;
  // The frame pictures come from the caller and may be null, while the line, selection and knob
  // pictures are loaded here.
  m_Above = above;
  m_Below = below;
  UiRenderer& r = UiRender();
  m_Line = r.LoadBmpTexture((std::string(kListFolder) + "ScenarioLine.sqb").c_str(), "HUD\\");
  m_Selection = r.LoadBmpTexture((std::string(kListFolder) + "ScenarioSelection.sqb").c_str(), "HUD\\");
  m_Knob = r.LoadBmpTexture("Menu\\Controls\\pimpa.sqb", "HUD\\");
  m_OnPress = ScenarioListPress;
  m_OnRelease = NoAction;
}

int ScenarioListControl::Count() const { return int(GameScenarioList().Entries().size()); }

int ScenarioListControl::LineHeight() const {
  const float h = PictureHeight(m_Line);
  // Without a line picture the height is 22 layout units. It is never below 1, because LineAt
  // divides by it.
  return std::max(1, int(h > 0 ? h : 22 * UiScaleY()));
}

int ScenarioListControl::LineAt(int x, int y) const {
  // The right and bottom edges are outside, so a point there belongs to no line.
  if (x < m_X || x >= m_X + m_Width || y < m_Y || y >= m_Y + m_Height) return -1;
  const int line = int((float(y - m_Y) + m_Scroll) / float(LineHeight()));
  return line >= 0 && line < Count() ? line : -1;
}

void ScenarioListControl::Select(int index) {
  if (index < 0 || index >= Count()) return;
  m_Selected = index;
  ScrollToSelection();
}

void ScenarioListControl::SelectGuid(const std::string& guid) {
  // Cleared first, so a GUID that isn't in the list leaves nothing selected. The scroll position
  // then stays as it was.
  m_Selected = -1;
  const std::vector<ScenarioEntry>& list = GameScenarioList().Entries();
  // The loop runs to the end, so of several entries with the same GUID the last is selected.
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].guid == guid) Select(int(i));
}

const ScenarioEntry* ScenarioListControl::SelectedEntry() const {
  const std::vector<ScenarioEntry>& list = GameScenarioList().Entries();
  // The index is checked again on each call because the list lives outside this control and may
  // have become shorter. The pointer leads into that list and holds only until the list changes.
  return m_Selected >= 0 && m_Selected < int(list.size()) ? &list[std::size_t(m_Selected)] : nullptr;
}

void ScenarioListControl::ScrollToSelection() {
  if (m_Selected < 0) return;
  const float top = float(m_Selected * LineHeight()), bottom = top + float(LineHeight());
  if (top < m_Scroll) m_Scroll = top;
  if (bottom > m_Scroll + float(m_Height)) m_Scroll = bottom - float(m_Height);
  m_Scroll = std::max(0.0f, m_Scroll);
}

bool ScenarioListControl::OnKey(int key) {
  if (key != 38 && key != 40) return false;
  // The arrow key counts as handled even with no selection, though nothing moves.
  if (m_Selected < 0) return true;
  // The clamp makes the selection stop at both ends instead of wrapping.
  Select(std::clamp(m_Selected + (key == 38 ? -1 : 1), 0, Count() - 1));
  return true;
}

void ScenarioListControl::OnWheel(float amount) {
  // A list shorter than the frame gives 0, which pins the scroll to the top.
  const float most = std::max(0.0f, float(Count() * LineHeight() - m_Height));
  // A positive amount moves towards the start of the list, by 15 layout units for each 1.0.
  m_Scroll = std::clamp(m_Scroll - 15.0f * amount * UiScaleY(), 0.0f, most);
}

void ScenarioListControl::Draw(float) {
  if (m_Hidden) return;
  UiRenderer& r = UiRender();
  const float xs = UiScaleX(), ys = UiScaleY();
  if (m_Above) r.DrawSprite(m_Above, float(m_X), float(m_Y) - PictureHeight(m_Above));
  if (m_Below) r.DrawSprite(m_Below, float(m_X), float(m_Y + m_Height));
  const int font = UiScreenWidth() > 800 ? 2 : 0;
  const int h = LineHeight();
  const std::vector<ScenarioEntry>& list = GameScenarioList().Entries();
  for (std::size_t i = 0; i < list.size(); ++i) {
    const float top = float(m_Y) + float(int(i) * h) - m_Scroll;
    // Lines that don't fit the frame completely are left out, so none is drawn over the pictures
    // above and below it.
    if (top < float(m_Y) || top + float(h) > float(m_Y + m_Height)) continue;
    if (m_Line) r.DrawSprite(m_Line, float(m_X), top);
    const ScenarioEntry& e = list[i];
    const int ty = int(top + 5 * ys);
    r.DrawText2D(m_X + int(6 * xs), ty, ShortFileName(e.path).c_str(), 0xff000000u, font);
    // The three columns start 6, 162 and 346 layout units from the left edge.
    r.DrawText2D(m_X + int((156 + 6) * xs), ty, SectorName(e.sector).c_str(), 0xff000000u, font);
    r.DrawText2D(m_X + int((156 + 184 + 6) * xs), ty, std::to_string(e.numRoles).c_str(), 0xff000000u, font);
    // Drawn after the texts, so the selection picture lies over its line.
    if (int(i) == m_Selected && m_Selection) r.DrawSprite(m_Selection, float(m_X), top);
  }
  // The knob at the right edge shows where the list stands.
  const float most = float(int(list.size()) * h - m_Height);
  // The test for most above 0 hides the knob when everything fits, and keeps the division below
  // from a zero. With most at 100 and a scroll of 50 the knob stands halfway down its travel.
  if (m_Knob && most > 0) {
    const float travel = float(m_Height) - PictureHeight(m_Knob);
    r.DrawSprite(m_Knob, float(m_X + m_Width) - 15 * xs, float(m_Y) + travel * std::clamp(m_Scroll / most, 0.0f, 1.0f));
  }
}

Texture* HandsClassPicture(const std::vector<std::uint8_t>& itemNet) {
  if (itemNet.empty()) return nullptr;
  std::size_t used = 0;
  // The item is built just to look up its definition, and the unique_ptr deletes it on return.
  const std::unique_ptr<Item> item(ReadItemNet(itemNet.data(), itemNet.size(), &used, 0));
  const ItemDef* def = item ? item->This : nullptr;
  if (!def) return nullptr;
  // The pictures lie in name order: Blade, Grenade, Launcher, Machinegun,
  // Pistol, Rifle, Shotgun, SMG, Sniper.
  int slot = 0;
  // The knife is known by how it is held, before the weapon class is looked at. A class listed
  // below replaces this slot; another class, or no weapon data, keeps it.
  if (def->HandsType == ahtKnife) slot = 1;
  if (const WeaponInfo* w = def->Weapon()) {
    switch (w->Class) {
      case wcPistol:
        slot = 5;
        break;
      case wcSMG:
        slot = 8;
        break;
      case wcSniper:
        slot = 9;
        break;
      case wcShotgun:
        slot = 7;
        break;
      case wcRifle:
        slot = 6;
        break;
      case wcMachinegun:
        slot = 4;
        break;
      case wcGrenade:
        slot = 2;
        break;
      case wcLauncher:
        slot = 3;
        break;
      default:
        break;
    }
  }
  // Slot 0 means no class was found, so the pictures are counted from 1.
  return slot ? ItemDefs().classPictures[slot] : nullptr;
}
