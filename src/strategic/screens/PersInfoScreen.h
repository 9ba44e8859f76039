// Screen 4, the personal info screen: the roster of the player's
// characters down the right, the selected one turning in the model view,
// its skills and kill statistics in three tables, its biography, the
// contract line the quest scripts supply, and per character the inventory,
// talk and rest buttons. It shares the view buttons and the close button of
// the strategic map. The selected character is kept across openings until
// the screen closes. Main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/Window.h"

class ActorPreview;
class Item;
class PocketData;
class PreviewBody;
class CharacterEntry;
class Scroller;
class TableList;
class TextList;

// The local string of a skill's name (first) and its description (second).
int SkillTitleString(int skill);
int SkillNoteString(int skill);
// The characters of the player's side: the main character (GUMID 0) first,
// then the others in the reverse of the character list's order.
std::vector<CharacterEntry*> PersInfoRoster();
// The contract line: the daily figure and three prices the scripts set
// (ints 12, 9, 10, 11; -1 when not supplied), or the main character's or
// another's line without them.
std::string ContractLine(const int contract[4], bool mainCharacter);

// What the cursor rests on becomes the shown item only once the same item
// in the same pocket has stayed under it a while, so a sweep across a
// pocket does not lay the window out for each item it passes.
struct HoverDelay {
  static constexpr float kDelay = 0.1f;
  const void* item = nullptr;
  const void* pocket = nullptr;
  float held = 0;
  // True when the item is due to be shown (at once with `now`).
  bool Step(const void* item, const void* pocket, float dt, bool now);
};

class PersInfoScreen : public Window {
 public:
  PersInfoScreen();
  ~PersInfoScreen() override;
  bool OnKey(InputCode code) override;
  void Draw(float dt) override;
  void OnWheel(float delta) override;

  static PersInfoScreen* instance;

  // A panel press: the character becomes the selected one.
  void Select(int gumid);
  // What the selection shows was built for this character (-2: none yet).
  int ShownCharacter() const { return m_Shown; }
  // The tables' hint under a screen point, null when none.
  const char* TableHintAt(int x, int y) const;
  // The item information window (the context menu's Information): beside
  // the cursor, kept on the screen, owned by the selected character. A
  // window already shown stays where it is.
  void ShowInventoryWindow();
  // The item under the cursor in an inventory window reaches the shown
  // information window after the hover delay (at once with `now`); true when
  // the window shows it.
  bool HoverItem(Item* item, PocketData* pocket, float dt, bool now);

  struct Panel {
    int gumid = -1;
    Control* area = nullptr;
    Control* inventory = nullptr;
    Control* talk = nullptr;
    Control* rest = nullptr;
  };
  std::vector<Panel> m_Panels;
  Control* m_Close = nullptr;
  Control* m_ModelView = nullptr;
  Control* m_ModeButtons[4] = {};
  Scroller* m_ListScroller = nullptr;
  Scroller* m_BioScroller = nullptr;
  std::unique_ptr<TableList> m_SkillsOne, m_SkillsTwo, m_Stats, m_Note;
  std::unique_ptr<TextList> m_Bio;
  // The selected man's own body and the camera going round it.
  std::unique_ptr<PreviewBody> m_Body;
  std::unique_ptr<ActorPreview> m_Preview;
  float m_Zoom = 1.0f, m_Angle = 3.14f, m_Speed = 1.0f;
  int m_Animation = 0;
  HoverDelay m_Hover;
  // How many times a selection raised the contract event (tests, tools).
  int m_ContractAsks = 0;

 private:
  void BuildPanels();
  void RebuildSelection(CharacterEntry* e);
  void DrawPanels();
  int m_Shown = -2;
  std::uint32_t m_HintVersion = 0;
  int m_SavedPauseBits = 0;
  int m_MainSelected = -1;  // his GUMID
  Texture* m_Back = nullptr;
  Texture* m_PanelPic = nullptr;
  Texture* m_PanelShadow = nullptr;
  Texture* m_Frame = nullptr;
  struct SavedLayout {
    int gumid;
    bool alt;
  };
  std::vector<SavedLayout> m_SavedLayouts;
};

// Registers screen 4.
void ConnectPersInfoScreen();
