/*
 * Shows the saved games as a scrolled list with a picture of the selected one, and loads, replays,
 * deletes or writes them. BuildList fills m_Entries and the table together, so one index,
 * m_Selected, serves both, and each change on disk is followed by a new BuildList. The button
 * handlers find their screen through m_Owner, and the keys click the same buttons. The scroller's
 * position decides which rows DrawRows shows. The save screen adds one more row at the end for a
 * new save and lays an edit box over the row whose name is being typed.
 */
#include "menus/SaveScreens.h"

#include <strings.h>
#include <algorithm>
#include <cstdio>
#include <ctime>

#include "core/LocalStrings.h"
#include "core/Log.h"
#include "menus/MenuHooks.h"
#include "menus/SaveFiles.h"
#include "platform/fs/FileSystem.h"
#include "render/Texture.h"
#include "save/SaveName.h"
#include "ui/ControllerLink.h"
#include "ui/EditBox.h"
#include "ui/MessageBox.h"
#include "ui/ScreenManager.h"
#include "ui/Scroller.h"
#include "ui/TableList.h"

namespace {

// Shared by the scroller's range, the scrolling to the selection and the drawing, which must agree
// on how many rows are in sight.
constexpr int kVisibleRows = 11;
constexpr const char* kSaves = "Saves\\";
constexpr const char* kReplays = "Saves\\GamePlay\\";

// An unchecked cast: it suits only controls whose m_Owner is one of the two list screens, as
// SaveListPicture sets it.
SaveListScreen* ListOf(Control* c) { return static_cast<SaveListScreen*>(c->m_Owner); }

// The right and bottom edges are outside: a picture at 337 with width 80 covers 337 to 416.
bool CursorOn(const Control* c) {
  ControllerLink& ctl = UiController();
  const int x = ctl.CursorX(), y = ctl.CursorY();
  return x >= c->m_X && x < c->m_X + c->m_Width && y >= c->m_Y && y < c->m_Y + c->m_Height;
}

Control* SaveListPicture(SaveListScreen* s, float x, float y, const char* normal, const char* pressed) {
  Control* c = MenuScreenBase::MakeControl(x, y, normal, nullptr, nullptr);
  if (pressed) c->m_PressedPic = UiRender().LoadBmpTexture(pressed, "HUD\\");
  c->m_Owner = s;
  return c;
}

// While true, LocalDateTime shows g_fixedClock instead of the system's time.
bool g_clockFixed = false;
std::tm g_fixedClock{};

// tm counts months from 0 and years from 1900, so day 5, month 0, year 99 at 7:03 gives
// "05.01.1999 7:03".
std::string LocalDateTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  if (g_clockFixed) local = g_fixedClock;
  char text[32];
  std::snprintf(text, sizeof text, "%02d.%02d.%d %d:%02d", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900,
                local.tm_hour, local.tm_min);
  return text;
}

// Only the saves' own picture folder holds thumbnails to delete.
void DeleteThumbnail(const std::string& shot) {
  // Searching backwards from position 0 can only match at the very start, so this is a test for
  // the prefix.
  if (shot.rfind("Saves\\Shots\\", 0) == 0 && plat::fs::IsFile(shot)) plat::fs::Remove(shot);
}

// ---- handlers ----

void ListAreaPress(Control* c);
void DeleteRelease(Control* c);
void SaveListCloseRelease(Control* c) {
  Control::DefaultRelease(c);
  ListOf(c)->Leave();
}
void LoadPress(Control* c) {
  auto* s = static_cast<LoadScreen*>(c->m_Owner);
  if (s->m_Selected >= 0 && s->m_Selected < int(s->m_Entries.size()) &&
      s->m_Entries[std::size_t(s->m_Selected)].loadable)
    Control::DefaultPress(c);
}
void LoadRelease(Control* c) {
  // The row is tested again although LoadPress did so, because the selection can change between
  // press and release. LoadSelected uses the index unchecked and relies on this.
  auto* s = static_cast<LoadScreen*>(c->m_Owner);
  if (s->m_Selected < 0 || s->m_Selected >= int(s->m_Entries.size()) ||
      !s->m_Entries[std::size_t(s->m_Selected)].loadable)
    return;
  Control::DefaultRelease(c);
  if (CursorOn(c)) s->LoadSelected();
}
void LoadTabRelease(Control* c) {
  Control::DefaultRelease(c);
  static_cast<LoadScreen*>(c->m_Owner)->ToggleTab();
}
void SavePress(Control* c) {
  if (MenuNeighbours().IsGameInProgress()) Control::DefaultPress(c);
}
void SaveRelease(Control* c) {
  auto* s = static_cast<SaveScreen*>(c->m_Owner);
  if (!MenuNeighbours().IsGameInProgress()) return;
  Control::DefaultRelease(c);
  // The typed name must reach the entry first, because SaveSelected reads it from there and not
  // from the edit box.
  if (s->m_Editing) s->EndEdit(false);
  s->SaveSelected(true);
  s->Leave();
}

// Turns a click on the list into a selection or an edit. During an edit, a click on the same row
// goes to the edit box, while one elsewhere in the list only ends the edit and drops what was
// typed. Without an edit, the save screen opens the name of the row that is already selected;
// another row is just selected.
void ListAreaPress(Control* c) {
  Control::DefaultPress(c);
  SaveListScreen* s = ListOf(c);
  ControllerLink& ctl = UiController();
  const int row = s->m_Table ? s->m_Table->HitRow(ctl.CursorX(), ctl.CursorY()) : -1;
  if (row < 0 || row >= int(s->m_Entries.size())) return;
  if (auto* save = dynamic_cast<SaveScreen*>(s)) {
    if (save->m_Editing) {
      if (row == save->m_Selected && save->m_Edit) {
        EditBox::OnPress(save->m_Edit);
      } else {
        save->EndEdit(true);
      }
      return;
    }
    if (row == save->m_Selected) {
      save->StartEdit();
      return;
    }
  }
  s->m_Selected = row;
  s->m_Table->Select(row);
}

void DeleteRelease(Control* c) {
  Control::DefaultRelease(c);
  if (!CursorOn(c)) return;
  // The two screens have separate DeleteSelected methods, so the cast finds out which one owns the
  // button; the other cast gives null.
  if (auto* load = dynamic_cast<LoadScreen*>(ListOf(c))) load->DeleteSelected();
  if (auto* save = dynamic_cast<SaveScreen*>(ListOf(c))) save->DeleteSelected(true);
}

}  // namespace

// Every save name passes the saves' one check; the screen's field holds 200 bytes.
bool IsValidSaveName(const std::string& name) {
  // The second argument picks the check from the saves' own header; with the name alone this
  // function would call itself.
  return name.size() <= 200 && ::IsValidSaveName(std::string_view(name), nullptr);
}

// Gives the first number not in use: with "Town_0.sav" and "Town_1.sav" present, the base "Town"
// becomes "Town_2". If all 100000 numbers are taken the bare base comes back.
std::string ProposeSaveName(const std::string& base) {
  char name[256];
  for (int k = 0; k < 100000; ++k) {
    std::snprintf(name, sizeof name, "%s_%d", base.c_str(), k);
    if (!plat::fs::IsFile(std::string(kSaves) + name + ".sav")) return name;
  }
  return base;
}

std::unique_ptr<Texture> LoadThumbnail(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  if (path.empty() || !plat::fs::IsFile(path) || !plat::fs::ReadWhole(path, bytes) || bytes.empty()) return nullptr;
  std::unique_ptr<Texture> t(Texture::LoadFromMemory(bytes.data(), bytes.size()));
  // A texture object may exist although its picture could not be read. Both cases end as null, so
  // callers need only one test.
  if (!t || t->LoadFailed()) {
    LogMessage(4, "Thumbnail %s is no picture", path.c_str());
    return nullptr;
  }
  return t;
}

bool SaveInPlaceOf(const std::string& name, const std::string& oldDescription, const std::string& oldShot) {
  if (!IsValidSaveName(name)) {
    LogMessage(4, "A save cannot be named \"%s\"", name.c_str());
    return false;
  }
  // The question was asked already: slot kind 3, no second one.
  if (!MenuNeighbours().SaveGame(name.c_str(), 3)) return false;
  // The old set's name is its description file's, less ".dsc".
  const std::string oldName = oldDescription.substr(0, oldDescription.size() >= 4 ? oldDescription.size() - 4 : 0);
  // Saving "Town_0.dsc" under the name "Camp" removes the Town_0 files afterwards. If the names
  // differ at most in case, the deletion is skipped, as it could hit the save just written. An
  // empty description means a new slot with nothing to replace.
  if (!oldDescription.empty() && strcasecmp(oldName.c_str(), name.c_str()) != 0) {
    DeleteThumbnail(oldShot);
    DeleteSaveSet(std::string(kSaves) + oldDescription);
  }
  return true;
}

// ---- the list base ----

SaveListScreen::SaveListScreen(ScreenId screen) : MenuScreenBase(screen) {
  m_ShowLogos = false;
  m_Cursor = UiRender().LoadBmpTexture("Menu\\Cursors\\CurMENUBullet.sqb", "HUD\\");
  m_CursorHotX = m_CursorHotY = 0;
  UiRenderer& r = UiRender();
  m_SlotBack = r.LoadBmpTexture("Menu\\Save\\SlotBack.sqb", "HUD\\");
  m_SlotSelected = r.LoadBmpTexture("Menu\\Save\\SlotSelected.sqb", "HUD\\");
  m_SlotEdit = r.LoadBmpTexture("Menu\\Save\\SlotEdit.sqb", "HUD\\");
  m_Shade = r.LoadBmpTexture("Menu\\Save\\Shade.sqb", "HUD\\");
}

SaveListScreen::~SaveListScreen() = default;

// Starts an empty table in place of the old one. All measures are design units times the screen's
// scale, and the row height differs between the two screens.
void SaveListScreen::MakeTable(float rowHeight) {
  m_Table.reset();
  const float xs = UiScaleX(), ys = UiScaleY();
  TableColumn columns[2];
  columns[0].width = 263 * xs;
  columns[0].font = 6;
  columns[1].width = 130 * xs;
  columns[1].align = 1;
  columns[1].font = UiScreenWidth() > 800 ? 1 : 0;
  // The texts stand in the middle of the slot pictures drawn behind the
  // rows (3 design units below each row's top).
  PictureInfo slot;
  if (m_SlotBack && UiRender().Info(m_SlotBack, &slot))
    for (TableColumn& c : columns)
      c.offsetY = std::max(0.0f, 3 * ys + (slot.height - float(UiRender().GetTextHeight("Ag", c.font))) / 2);
  m_Table = std::make_unique<TableList>(2, columns, int(396 * xs), int(365 * ys), int(83 * xs), int(114 * ys));
  m_Table->SetRowHeight(rowHeight * ys);
}

void SaveListScreen::LayOutScroller(int rows) {
  if (!m_Scroller) return;
  m_Scroller->m_Min = 0;
  // The range is the number of rows out of sight, and it runs upside down: m_Max is the top of the
  // list, 0 the end. With 15 rows m_Max is 4; position 4 shows rows 0 to 10, position 0 rows 4 to
  // 14. Up to 11 rows fit, so the scroller is hidden.
  m_Scroller->m_Max = float(std::max(0, rows - kVisibleRows));
  m_Scroller->m_Pos = m_Scroller->m_Max;  // the top
  m_Scroller->UpdateLayout();
  m_Scroller->m_Hidden = rows >= kVisibleRows + 1 ? 0 : 1;
}

// Turns the upside-down position into a row, rounded to the nearest: m_Max 4 and position 2.6 give
// 1.4, so row 1.
int SaveListScreen::FirstRow() const { return m_Scroller ? int(m_Scroller->m_Max - m_Scroller->m_Pos + 0.5f) : 0; }

void SaveListScreen::ScrollToSelection() {
  if (!m_Scroller) return;
  int first = FirstRow();
  // Going up keeps one row in sight above the selection: with row 5 on top, selecting row 5
  // scrolls to row 4. Going down scrolls just far enough: row 16 becomes the last in sight with
  // row 6 on top.
  if (m_Selected <= first) first = std::max(0, m_Selected - 1);
  if (m_Selected >= first + kVisibleRows) first = m_Selected - kVisibleRows + 1;
  m_Scroller->m_Pos = std::clamp(m_Scroller->m_Max - float(first), m_Scroller->m_Min, m_Scroller->m_Max);
}

void SaveListScreen::OnWheel(float delta) {
  if (!m_Scroller) return;
  // A positive delta moves towards m_Max and so towards the top of the list.
  m_Scroller->m_Pos = std::clamp(m_Scroller->m_Pos + delta, m_Scroller->m_Min, m_Scroller->m_Max);
}

void SaveListScreen::FollowPointer() {
  ControllerLink& ctl = UiController();
  const int x = ctl.CursorX(), y = ctl.CursorY();
  // Only a pointer that moved selects a row; a resting one would otherwise undo each selection
  // made with the keys. A negative m_PointerX means no earlier place is known, so that call only
  // notes the position.
  const bool moved = m_PointerX >= 0 && (x != m_PointerX || y != m_PointerY);
  m_PointerX = x, m_PointerY = y;
  if (!moved || !m_Table) return;
  const int row = m_Table->HitRow(x, y);
  if (row < 0 || row >= int(m_Entries.size()) || row == m_Selected) return;
  m_Selected = row;
  m_Table->Select(row);
}

// Draws from back to front: the slot pictures, the marked slot, then the texts. The pictures are
// placed by row number from FirstRow, and m_Offset moves the table's texts by the same number of
// rows.
void SaveListScreen::DrawRows(bool editing) {
  if (!m_Table) return;
  UiRenderer& r = UiRender();
  const float xs = UiScaleX(), ys = UiScaleY();
  const int first = FirstRow();
  m_Table->m_Offset = float(first) * m_Table->m_RowHeight + 0.1f;
  for (int i = first; i < int(m_Entries.size()) && i < first + kVisibleRows; ++i)
    if (m_SlotBack)
      r.DrawSprite(m_SlotBack, float(m_Table->m_X) - 2 * xs,
                   float(m_Table->m_Y) + float(i - first) * m_Table->m_RowHeight + 3 * ys);
  const bool visible = m_Selected >= first && m_Selected < first + kVisibleRows;
  Texture* behind = editing ? m_SlotEdit : m_SlotSelected;
  if (visible && behind)
    r.DrawSprite(behind, float(m_Table->m_X) - 2 * xs,
                 float(m_Table->m_Y) + float(m_Selected - first) * m_Table->m_RowHeight + 3 * ys);
  // While a name is edited its row's name cell stays empty: the box shows it.
  const bool hideName = editing && m_Selected >= 0 && m_Selected < m_Table->Count();
  // The cell is emptied only for this one Draw and refilled at once, because other methods read
  // the name back from the table.
  std::string name;
  if (hideName) {
    name = m_Table->CellText(0, m_Selected);
    m_Table->SetCell(0, m_Selected, "");
  }
  m_Table->Draw(0);
  if (hideName) m_Table->SetCell(0, m_Selected, name.c_str());
}

void SaveListScreen::DrawThumbnail(int index) {
  if (index < 0 || index >= int(m_Entries.size()) || !m_ShotFrame) return;
  SaveEntry& e = m_Entries[std::size_t(index)];
  // The picture is read when its row is first shown, not while the list is built. The flag is set
  // before the attempt, so a missing or broken file is not read again on every frame.
  if (!e.thumbnailTried) {
    e.thumbnailTried = true;
    e.thumbnail = LoadThumbnail(e.shot);
  }
  if (!e.thumbnail) return;
  PictureInfo info;
  UiRenderer& r = UiRender();
  if (!r.Info(e.thumbnail.get(), &info) || info.width <= 0 || info.height <= 0) return;
  const float xs = UiScaleX(), ys = UiScaleY();
  // The picture is stretched to the inside of the frame, each direction on its own. At scale 1, a
  // frame 212 wide leaves 200, so a picture 400 wide is drawn at 0.5.
  const float w = float(m_ShotFrame->m_Width) - 12 * xs, h = float(m_ShotFrame->m_Height) - 12 * ys;
  r.DrawSpriteScaled(e.thumbnail.get(), float(m_ShotFrame->m_X) + 7 * xs, float(m_ShotFrame->m_Y) + 6 * ys,
                     w / info.width, h / info.height);
}

// Null goes back to the system's time. The value is copied, so the caller's tm need not outlive
// the call.
void FixSaveScreenClock(const std::tm* local) {
  g_clockFixed = local != nullptr;
  if (local) g_fixedClock = *local;
}

bool LeavesToTheGame(bool loadScreen) {
  MenuHooks& h = MenuNeighbours();
  // A load screen opened in a sector the squads have all left goes to the menu.
  return h.IsLevelLoaded() && h.LocalSideHasMembers() && (!loadScreen || h.PlayerSquadInSector());
}

void SaveListScreen::Leave() {
  if (LeavesToTheGame(m_ScreenNumber == ScreenId::Load)) {
    ScreenManager::Open(ScreenId::MainHud);
    gScreenStack.Pop();
  } else {
    ScreenManager::Open(ScreenId::MainMenu);
  }
}

// ---- load screen ----

LoadScreen::LoadScreen() : SaveListScreen(ScreenId::Load) {
  m_Load = SaveListPicture(this, 337, 503, "Menu\\Load\\LoadUp.sqb", "Menu\\Load\\LoadDown.sqb");
  m_Load->m_OnPress = LoadPress;
  m_Load->m_OnRelease = LoadRelease;
  m_Delete = SaveListPicture(this, 422, 503, "Menu\\Save\\DeleteUp.sqb", "Menu\\Save\\DeleteDown.sqb");
  m_Delete->m_OnRelease = DeleteRelease;
  m_Close = SaveListPicture(this, 653, 513, "Menu\\Save\\CloseUp.sqb", "Menu\\Save\\CloseDown.sqb");
  m_Close->m_OnRelease = SaveListCloseRelease;
  m_TabsUp[0] = SaveListPicture(this, 50, 41.40625f, "Menu\\Load\\LoadTabUp.sqb", nullptr);
  m_TabsUp[1] = SaveListPicture(this, 188.28125f, 41.40625f, "Menu\\Load\\ReplaysTabUp.sqb", nullptr);
  m_TabsDown[0] = SaveListPicture(this, 50, 41.40625f, "Menu\\Load\\LoadTabDown.sqb", nullptr);
  m_TabsDown[1] = SaveListPicture(this, 188.28125f, 41.40625f, "Menu\\Load\\ReplaysTabDown.sqb", nullptr);
  // Each tab has two pictures in the same place. BuildList hides the up picture of the tab that is
  // not open, which leaves its down picture to take the click that switches over.
  for (Control* t : m_TabsUp) t->m_OnPress = t->m_OnRelease = Control::NoAction;
  for (Control* t : m_TabsDown) t->m_OnRelease = LoadTabRelease;
  m_Scroller =
      new Scroller(int(478.90625f * UiScaleX()), int(114.84375f * UiScaleY()), "Menu\\Save\\tbarback.sqb", nullptr);
  m_Scroller->m_Vertical = 1;
  m_Scroller->m_Integer = 1;
  m_Scroller->m_Thumb = m_Scroller->m_GrabbedThumb = UiRender().LoadBmpTexture("Menu\\Save\\pimpa.sqb", "HUD\\");
  m_ShotFrame = SaveListPicture(this, 522, 83, "Menu\\Load\\ShotBack.sqb", nullptr);
  m_ListArea = SaveListPicture(this, 35.9375f, 23.4375f, "Menu\\Save\\Back.sqb", nullptr);
  m_ListArea->m_OnPress = ListAreaPress;
  for (Control* c : {m_Load, m_Delete, m_Close, m_TabsUp[0], m_TabsUp[1], m_TabsDown[0], m_TabsDown[1],
                     static_cast<Control*>(m_Scroller), m_ShotFrame, m_ListArea})
    AddBelow(c);
  // BuildList uses the scroller and the tab pictures, so it has to come after they are made.
  BuildList();
  CreateBackground();
}

void LoadScreen::BuildList() {
  m_Entries.clear();
  MakeTable(33.8f);
  const char* folder = m_Replays ? kReplays : kSaves;
  for (const std::string& file : ListSaveFiles(80, folder, false)) {
    SaveEntry e;
    e.file = file;
    const int before = m_Table->Count();
    m_Table->AddSaveFileRow(file.c_str(), &e.name, &e.shot, folder);
    // When no row was added the loop stops before storing the entry; otherwise entries and rows
    // would no longer share their index.
    if (m_Table->Count() == before) break;
    e.loadable = m_Table->RowState(m_Table->Count() - 1) != m_Table->m_StateDisabled;
    m_Entries.push_back(std::move(e));
  }
  // This is 0 even for an empty list, so the index must be checked against m_Entries before use.
  m_Selected = 0;
  m_Table->Select(m_Entries.empty() ? -1 : 0);
  LayOutScroller(int(m_Entries.size()));
  m_TabsUp[0]->m_Hidden = m_Replays;
  m_TabsUp[1]->m_Hidden = !m_Replays;
}

void LoadScreen::ToggleTab() {
  m_Replays = !m_Replays;
  BuildList();
}

// Needs a valid selection, which LoadRelease has checked. A saved game is passed on with its
// ".dsc", a recording without: "Fight.dsc" is played as "Fight".
void LoadScreen::LoadSelected() {
  const SaveEntry& e = m_Entries[std::size_t(m_Selected)];
  if (!m_Replays) {
    MenuNeighbours().LoadGameByName(e.file.c_str());
    return;
  }
  // A recording: its name without ".dsc".
  MenuNeighbours().PlayRecording(e.file.substr(0, e.file.size() >= 4 ? e.file.size() - 4 : 0).c_str());
}

void LoadScreen::DeleteSelected() {
  if (m_Selected < 0 || m_Selected >= int(m_Entries.size())) return;
  if (MessageBoxWindow::Show(GetLocalString(88), mbYes | mbNo) != mbYes) return;
  // This reference is good only until BuildList clears the entries, so both deletions have to come
  // first.
  const SaveEntry& e = m_Entries[std::size_t(m_Selected)];
  DeleteThumbnail(e.shot);
  DeleteSaveSet(std::string(m_Replays ? kReplays : kSaves) + e.file);
  BuildList();
}

bool LoadScreen::OnKey(InputCode code) {
  const int key = VirtualKey(code);
  if (code != InputCode::LeftClick) ScrollToSelection();
  if (code == InputCode::DoubleClick) {
    // Double click and keys go through the button rather than call LoadSelected, which does not
    // check the row itself.
    UiController().ClickWidget(m_Load);
    return true;
  }
  switch (key) {
    case 9:
      ToggleTab();
      return true;
    case 13:
      UiController().ClickWidget(m_Load);
      return true;
    case 27:
      UiController().ClickWidget(m_Close);
      return true;
    case 46:
      UiController().ClickWidget(m_Delete);
      return true;
    case 38:
    case 40: {
      const int step = key == 38 ? -1 : 1;
      // Steps over rows that cannot be loaded: from row 0, with row 1 not loadable, it lands on
      // row 2. If none is left in that direction the selection stays.
      for (int i = m_Selected + step; i >= 0 && i < int(m_Entries.size()); i += step)
        if (m_Entries[std::size_t(i)].loadable) {
          m_Selected = i;
          m_Table->Select(i);
          break;
        }
      ScrollToSelection();
      return true;
    }
    default:
      return false;
  }
}

void LoadScreen::Draw(float dt) {
  if (m_Hidden) return;
  // An empty tab is never drawn: the other one is opened instead, and if that is empty too the
  // screen gives way to the main menu with a message. This happens only while this screen is the
  // current one.
  if (m_Entries.empty() && ScreenManager::Current() == this) {
    ToggleTab();
    if (m_Entries.empty()) {
      m_Load->m_Disabled = m_Delete->m_Disabled = m_Close->m_Disabled = 1;
      ScreenManager::Open(ScreenId::MainMenu);
      MessageBoxWindow::Show(GetLocalString(87), mbOk);
    }
    return;
  }
  MenuScreenBase::Draw(dt);
  FollowPointer();
  DrawRows(false);
  const bool loadable =
      m_Selected >= 0 && m_Selected < int(m_Entries.size()) && m_Entries[std::size_t(m_Selected)].loadable;
  // A row that cannot be loaded darkens the Load button and shows no picture.
  if (!loadable) {
    if (m_Shade) UiRender().DrawSprite(m_Shade, float(m_Load->m_X), float(m_Load->m_Y));
    return;
  }
  DrawThumbnail(m_Selected);
}

// ---- save screen ----

SaveScreen::SaveScreen() : SaveListScreen(ScreenId::Save) {
  m_Save = SaveListPicture(this, 337, 503, "Menu\\Save\\SaveUp.sqb", "Menu\\Save\\SaveDown.sqb");
  m_Save->m_OnPress = SavePress;
  m_Save->m_OnRelease = SaveRelease;
  m_Delete = SaveListPicture(this, 422, 503, "Menu\\Save\\DeleteUp.sqb", "Menu\\Save\\DeleteDown.sqb");
  m_Delete->m_OnRelease = DeleteRelease;
  m_Close = SaveListPicture(this, 653, 513, "Menu\\Save\\CloseUp.sqb", "Menu\\Save\\CloseDown.sqb");
  m_Close->m_OnRelease = SaveListCloseRelease;
  Control* tab = SaveListPicture(this, 88.28125f, 49.21875f, "Menu\\Save\\TabName.sqb", nullptr);
  tab->m_OnPress = tab->m_OnRelease = Control::NoAction;
  m_Scroller =
      new Scroller(int(478.90625f * UiScaleX()), int(114.84375f * UiScaleY()), "Menu\\Save\\tbarback.sqb", nullptr);
  m_Scroller->m_Vertical = 1;
  m_Scroller->m_Integer = 1;
  m_Scroller->m_Thumb = m_Scroller->m_GrabbedThumb = UiRender().LoadBmpTexture("Menu\\Save\\pimpa.sqb", "HUD\\");
  m_ShotFrame = SaveListPicture(this, 522, 83, "Menu\\Load\\ShotBack.sqb", nullptr);
  m_ListArea = SaveListPicture(this, 35.9375f, 23.4375f, "Menu\\Save\\Back.sqb", nullptr);
  m_ListArea->m_OnPress = ListAreaPress;
  for (Control* c : {m_Save, m_Delete, m_Close, tab, static_cast<Control*>(m_Scroller), m_ShotFrame, m_ListArea})
    AddBelow(c);
  BuildList();
  // Must follow BuildList, because the new slot has to be the last row and takes the picture
  // BuildList prepared.
  AddNewSlot();
  CreateBackground();
}

SaveScreen::~SaveScreen() { DropEdit(); }

// The edit box stands in the control list (on top), so that the characters
// typed reach it as the focused box; the list owns it.
void SaveScreen::DropEdit() {
  if (!m_Edit) return;
  RemoveControl(m_Controls, m_Edit, true);
  m_Edit = nullptr;
}

void SaveScreen::BuildList() {
  m_Entries.clear();
  MakeTable(33.5f);
  // With 79 files the new slot makes 80 rows. Oldest first puts the newest saves at the end, next
  // to that slot.
  for (const std::string& file : ListSaveFiles(79, kSaves, true)) {
    SaveEntry e;
    e.file = file;
    m_Table->AddSaveFileRow(file.c_str(), &e.name, &e.shot, kSaves);
    // A row that gave no name uses the file's: "Town_0.dsc" becomes "Town_0".
    if (e.name.empty()) e.name = file.substr(0, file.size() >= 4 ? file.size() - 4 : 0);
    m_Entries.push_back(std::move(e));
  }
  // The new slot shows the picture of the game it saves: the one the game
  // kept when it went to the menu, written as the slot's picture file.
  m_GamePicture.reset();
  plat::fs::MakeFolder("Saves\\Shots");
  // Removed first, so that an earlier game's picture is not left behind when no new one can be
  // written.
  if (plat::fs::IsFile(kNewSlotPicture)) plat::fs::Remove(kNewSlotPicture);
  if (MenuNeighbours().WriteGamePicture(kNewSlotPicture)) m_GamePicture = LoadThumbnail(kNewSlotPicture);
  m_ShowsPlaceholder = false;
}

void SaveScreen::AddNewSlot() {
  MenuHooks& h = MenuNeighbours();
  const char* sector = h.IsLevelLoaded() ? h.CurrentSectorName() : nullptr;
  SaveEntry slot;
  slot.name = ProposeSaveName(sector && *sector ? sector : GetLocalString(933));
  slot.thumbnail = std::move(m_GamePicture);
  // The slot has no picture file to read; its texture was handed over above, or there is none. The
  // flag keeps DrawThumbnail from trying.
  slot.thumbnailTried = true;
  // Made before the slot is moved into the list, which takes its name away.
  const TableCell cells[2] = {TableCell(slot.name), TableCell(LocalDateTime())};
  m_Entries.push_back(std::move(slot));
  m_Table->AddRow(cells, 0xffffffffu);
  m_Selected = NewSlot();
  m_Table->Select(m_Selected);
  LayOutScroller(int(m_Entries.size()));
  // The list opens scrolled to its end.
  if (m_Scroller) m_Scroller->m_Pos = m_Scroller->m_Min;
  // Comes after the scrolling, because the box is placed by the first row in sight.
  StartEdit();
}

// Puts a fresh edit box over the selected row, which must exist. With row 12 selected, row 2 on
// top and rows 33.5 high, the row starts 335 below the table's top.
void SaveScreen::StartEdit() {
  DropEdit();
  const float xs = UiScaleX(), ys = UiScaleY();
  const int rowTop = m_Table->m_Y + int(float(m_Selected - FirstRow()) * m_Table->m_RowHeight);
  m_Edit = &Add<EditBox>(m_Table->m_X - int(3 * xs), rowTop + int(5 * ys), int(5 * xs), int(5 * ys), int(264 * xs),
                         "Menu\\Save\\SlotSelected.sqb", "BlinkCursor.ifl", 6, 0xffffffffu);
  m_Edit->m_MaxLength = 200;
  m_Edit->m_FileNameOnly = 1;
  m_Edit->SetText(m_Entries[std::size_t(m_Selected)].name.c_str());
  m_Edit->SetFocus(true);
  m_Editing = true;
  m_Typed = false;
}

void SaveScreen::EndEdit(bool cancel) {
  m_Typed = false;
  // An empty box counts like a cancel: the entry and its cell keep the old name.
  if (!cancel && m_Edit && m_Edit->Length() > 0) {
    m_Entries[std::size_t(m_Selected)].name = m_Edit->Text();
    m_Table->SetCell(0, m_Selected, m_Edit->Text());
  }
  // On the new slot the box is kept; Draw hides it while m_Editing is false.
  if (m_Selected != NewSlot()) DropEdit();
  m_Editing = false;
}

void SaveScreen::DeleteSelected(bool ask) {
  // The new slot has no files yet, so it is refused along with indices out of range.
  if (m_Selected < 0 || m_Selected >= NewSlot()) return;
  if (ask && MessageBoxWindow::Show(GetLocalString(88), mbYes | mbNo) != mbYes) return;
  const SaveEntry& e = m_Entries[std::size_t(m_Selected)];
  DeleteThumbnail(e.shot);
  DeleteSaveSet(std::string(kSaves) + e.file);
  const std::string kept = m_Table->CellText(0, NewSlot());
  BuildList();
  AddNewSlot();
  m_Table->SetCell(0, NewSlot(), kept.c_str());
}

void SaveScreen::SaveSelected(bool ask) {
  if (m_Selected < 0 || m_Selected >= int(m_Entries.size())) return;
  const SaveEntry& e = m_Entries[std::size_t(m_Selected)];
  // An existing row asks before it is replaced and hands over its old description file, so a
  // renamed save takes the old one's place. The new slot passes an empty one, and nothing is
  // deleted.
  const bool existing = m_Selected < NewSlot();
  if (existing && ask && MessageBoxWindow::Show(GetLocalString(92), mbYes | mbNo) != mbYes) return;
  SaveInPlaceOf(e.name, existing ? e.file : std::string(), e.shot);
}

bool SaveScreen::OnKey(InputCode code) {
  const int key = VirtualKey(code);
  if (code != InputCode::LeftClick) ScrollToSelection();
  if (m_Editing && m_Edit) {
    // While the name is edited the keys are its: a click that let go over
    // another control (the menu button that opened this screen) took the
    // box's focus, and the letters typed next would go nowhere.
    if (code != InputCode::LeftClick && code != InputCode::RightClick && code != InputCode::DoubleClick)
      m_Edit->SetFocus(true);
    switch (key) {
      case 13:
        // The button's release handler ends the edit and takes over the typed name before it
        // saves.
        UiController().ClickWidget(m_Save);
        return true;
      case 27:
        // This key only ends the edit; pressed again, it clicks Close.
        EndEdit(true);
        return true;
      case 46:
        // Always counts as handled, whatever the box answers, so during an edit this key never
        // reaches the branch below that deletes a save.
        return m_Edit->OnChar(key) || true;
      default:
        break;
    }
    // Applies to the first key of an edit only. A letter or digit clears the proposed name and
    // then goes to the box as its first character; any other key leaves the name to be changed.
    if (!m_Typed && code != InputCode::LeftClick && code != InputCode::RightClick) {
      m_Typed = true;
      m_Edit->m_Colour = 0xff141414u;
      // A letter or digit first replaces the proposed name.
      if ((key >= 48 && key <= 57) || (key >= 65 && key <= 90) || (key >= 97 && key <= 122)) m_Edit->SetText("");
    }
    return m_Edit->OnChar(int(code));  // the edit box sorts out the mouse's codes
  }
  if (code == InputCode::DoubleClick) {
    StartEdit();
    return true;
  }
  switch (key) {
    case 13:
      UiController().ClickWidget(m_Save);
      return true;
    case 27:
      UiController().ClickWidget(m_Close);
      return true;
    case 46:
      if (m_Selected < NewSlot()) UiController().ClickWidget(m_Delete);
      return true;
    case 38:
    case 40: {
      // Unlike the load screen, this skips no row. Arriving at the new slot makes the next Draw
      // start its edit.
      m_Selected = std::clamp(m_Selected + (key == 38 ? -1 : 1), 0, NewSlot());
      m_Table->Select(m_Selected);
      ScrollToSelection();
      return true;
    }
    default:
      return false;
  }
}

void SaveScreen::Draw(float dt) {
  // Switches the new slot's row between a placeholder and its own name and time as the selection
  // leaves or returns. The flag makes each switch happen once, so the edit is not restarted on
  // every frame. The name comes back from the entry, where EndEdit stored it.
  if (m_Selected != NewSlot() && !m_ShowsPlaceholder) {
    m_Table->SetCell(0, NewSlot(), GetLocalString(91));
    m_Table->SetCell(1, NewSlot(), "");
    m_ShowsPlaceholder = true;
  } else if (m_Selected == NewSlot() && m_ShowsPlaceholder) {
    m_Table->SetCell(1, NewSlot(), LocalDateTime().c_str());
    m_Table->SetCell(0, NewSlot(), m_Entries.back().name.c_str());
    m_ShowsPlaceholder = false;
    StartEdit();
  }
  if (m_Hidden) return;
  if (m_Edit) {
    // The box follows its row and shows only while the row does.
    const int first = FirstRow();
    m_Edit->m_Y = m_Table->m_Y + int(float(m_Selected - first) * m_Table->m_RowHeight) + int(5 * UiScaleY());
    m_Edit->m_Hidden = !m_Editing || m_Selected < first || m_Selected >= first + kVisibleRows;
  }
  MenuScreenBase::Draw(dt);
  // During an edit the selection must stay put, since the box is placed over m_Selected and its
  // text is stored there.
  if (!m_Editing) FollowPointer();
  DrawRows(m_Editing);
  // The box over its slot.
  if (m_Edit && !m_Edit->m_Hidden) m_Edit->Draw(dt);
  // Darkens the Delete button, as the new slot cannot be deleted.
  if (m_Selected == NewSlot() && m_Shade) UiRender().DrawSprite(m_Shade, float(m_Delete->m_X), float(m_Delete->m_Y));
  DrawThumbnail(m_Selected);
}

std::unique_ptr<Window> CreateLoadScreen() { return std::make_unique<LoadScreen>(); }
std::unique_ptr<Window> CreateSaveScreen() { return std::make_unique<SaveScreen>(); }
