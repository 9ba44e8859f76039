// Screen 8, the load screen (saves and recordings on two tabs), and screen 9,
// the save screen (the saves with a new slot whose name the player types).
// Reading and writing the saves themselves belongs to the save code; these
// screens list their description files, show their thumbnails and ask.
#pragma once
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "menus/MenuScreenBase.h"

class EditBox;
class Scroller;
class TableList;

// A name the save code can take: not empty, at most 200 bytes, every
// character allowed, not made of dots alone.
bool IsValidSaveName(const std::string& name);
// "%s_%d" with the first k = 0, 1, ... for which "Saves\%s_%d.sav" does not exist.
std::string ProposeSaveName(const std::string& base);

// The overwrite order of the save screen: the new set is written first; the
// old set (its description file name, or empty for the new slot) goes only
// after the write succeeded and only when the name changed (the folder's
// names ignore case, so "old" is the set "Old.sav" written again). True when
// saved.
bool SaveInPlaceOf(const std::string& name, const std::string& oldDescription, const std::string& oldShot);
// Where the load (or save) screen goes when it is left: back to the game
// when a level is loaded, the player's side has members and, for the load
// screen, a squad of the player stands in the level's sector; else the menu.
bool LeavesToTheGame(bool loadScreen);
// The date and time the new slot shows: the computer's local clock, or this
// one (null: the clock again) so that a picture of the screen repeats.
void FixSaveScreenClock(const std::tm* local);

// A thumbnail read from its file now, owned by its entry: a save written
// again under the same name brings a new picture, which a texture kept by
// its path would hide. Null when the file is missing or no picture.
std::unique_ptr<Texture> LoadThumbnail(const std::string& path);

// Where the save screen puts the game picture of its new slot.
inline constexpr const char* kNewSlotPicture = "Saves\\Shots\\Temp.jpg";

struct SaveEntry {
  std::string file;  // the description file's name
  std::string name;  // the "Save" value
  std::string shot;  // the thumbnail's game path, or empty
  std::unique_ptr<Texture> thumbnail;
  bool thumbnailTried = false;
  bool loadable = true;
};

class SaveListScreen : public MenuScreenBase {
 public:
  explicit SaveListScreen(ScreenId screen);
  ~SaveListScreen() override;
  void OnWheel(float delta) override;

  // The first visible row.
  int FirstRow() const;
  void ScrollToSelection();
  void DrawRows(bool editing);
  // The selection follows the pointer onto a row (once it moves: a row
  // that happens to lie under a resting pointer does not take the
  // selection from the keys).
  void FollowPointer();
  void DrawThumbnail(int index);
  void Leave();

  std::vector<SaveEntry> m_Entries;
  std::unique_ptr<TableList> m_Table;
  Scroller* m_Scroller = nullptr;
  Control* m_ListArea = nullptr;
  Control* m_Delete = nullptr;
  Control* m_Close = nullptr;
  Control* m_ShotFrame = nullptr;
  Texture* m_SlotBack = nullptr;
  Texture* m_SlotSelected = nullptr;
  Texture* m_SlotEdit = nullptr;  // behind the row whose name is edited
  Texture* m_Shade = nullptr;
  int m_Selected = 0;
  int m_PointerX = -1, m_PointerY = -1;

 protected:
  void MakeTable(float rowHeight);
  void LayOutScroller(int rows);
};

class LoadScreen : public SaveListScreen {
 public:
  LoadScreen();
  bool OnKey(InputCode code) override;
  void Draw(float dt) override;
  void BuildList();
  void ToggleTab();
  void LoadSelected();
  void DeleteSelected();

  bool m_Replays = false;
  Control* m_Load = nullptr;
  Control* m_TabsUp[2] = {};  // saves, replays
  Control* m_TabsDown[2] = {};
};

class SaveScreen : public SaveListScreen {
 public:
  SaveScreen();
  ~SaveScreen() override;
  bool OnKey(InputCode code) override;
  void Draw(float dt) override;
  void BuildList();
  void AddNewSlot();
  void StartEdit();
  void EndEdit(bool cancel);
  void DeleteSelected(bool ask);
  void SaveSelected(bool ask);
  int NewSlot() const { return int(m_Entries.size()) - 1; }
  void DropEdit();

  Control* m_Save = nullptr;
  EditBox* m_Edit = nullptr;
  bool m_Editing = false;
  bool m_Typed = false;
  bool m_ShowsPlaceholder = false;
  // The game picture made for the new slot by the last BuildList.
  std::unique_ptr<Texture> m_GamePicture;
};

std::unique_ptr<Window> CreateLoadScreen();
std::unique_ptr<Window> CreateSaveScreen();
