/*
 * Runs the full-screen view of the player's people: a scrolling list of panels on the right and,
 * for the chosen one, a turning model, biography, contract line, skills and kill record. The
 * constructor makes the widgets, then BuildPanels adds a panel per roster entry. A click just
 * stores a GUMID in g_selected; the next Draw finds that it differs from m_Shown and calls
 * RebuildSelection. The buttons' callbacks are plain functions that reach the screen through
 * PersInfoScreen::instance. The destructor puts back the pause flags, inventory layouts and main
 * selected actor that the constructor noted.
 */
#include "strategic/screens/PersInfoScreen.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/StatsInfo.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "core/LocalStrings.h"
#include "core/Log.h"
#include "core/SafeList.h"
#include "game/GameModes.h"
#include "inventory/pockets/PocketData.h"
#include "inventory/pockets/PocketSet.h"
#include "inventory/windows/ItemInfoScreen.h"
#include "quest/QuestEvents.h"
#include "quest/QuestState.h"
#include "quest/Talk.h"
#include "render/Overlay2D.h"
#include "strategic/CharacterList.h"
#include "strategic/StratMapScreen.h"
#include "strategic/StratSquad.h"
#include "strategic/StrategicHooks.h"
#include "strategic/StrategicWorld.h"
#include "strategic/screens/PreviewBody.h"
#include "tactical/hud/ModelPreview.h"
#include "tactical/hud/SkillNotes.h"
#include "ui/ControllerLink.h"
#include "ui/FacePictures.h"
#include "ui/KeyBindings.h"
#include "ui/MessageBox.h"
#include "ui/ScreenManager.h"
#include "ui/Scroller.h"
#include "ui/TableList.h"
#include "ui/TextList.h"
#include "ui/UiHooks.h"
#include "ui/UiRender.h"

// Null while no such screen exists, so callbacks test it before use.
PersInfoScreen* PersInfoScreen::instance = nullptr;

namespace {

constexpr int kPlayerQuestSide = 1001;
constexpr std::uint32_t kTableColour = 0xff9ab278u;
constexpr std::uint32_t kGreen = 0xff00ff00u, kRed = 0xffff0000u, kBlack = 0xff000000u;
// Bits of the saved pause flags, tested one by one when the destructor puts them back.
constexpr int kPauseSoft = 1, kPauseHard = 2;
// The talk button's hint: 26 is an action name ("Disarming").
constexpr int kTalkHint = 137;
// The model view and where the preview's rectangle sits inside it.
constexpr float kViewX = 53, kViewY = 34, kViewW = 342, kViewH = 344;
constexpr float kPreviewDx = 5, kPreviewDy = 35, kPreviewShrink = 10;
constexpr float kZoomMin = 0.5f, kZoomMax = 1.4f, kZoomStep = 0.1f;
constexpr float kListScrollStep = 40.0f;
constexpr float kListX = 590, kListY = 13, kListW = 184, kListH = 573;
// How long a skill's rise shows as its bonus (game seconds).
constexpr float kSkillRisePeriod = 12.0f;
const char* const kDisabledScreen = "This screen is disabled in Demo";

// GUMID of the chosen character, -1 for none. The main character's GUMID is 0, so the test for no
// choice has to be below zero and not a plain truth test.
int g_selected = -1;

// Positions in this screen are written in layout units and turned into pixels here: at a scale of
// 1.5, x 440 becomes 660.
float SX(float v) { return v * UiScaleX(); }
float SY(float v) { return v * UiScaleY(); }

// A text of 53 pixels in a width of 73 starts 10 pixels in. One wider than the width gets a
// negative offset and sticks out evenly on both sides.
void DrawTextCentred(int x, int y, int width, const std::string& text, std::uint32_t colour, int font) {
  UiRenderer& r = UiRender();
  r.DrawText2D(x + (width - r.GetTextWidth(text.c_str(), font)) / 2, y, text.c_str(), colour, font);
}

// State and look are changed together, so that the picture shown agrees with the m_On that
// RestRelease reads.
void SetOn(Control* c, bool on) {
  if (c) c->m_On = c->m_PressedLook = on ? 1 : 0;
}

// The press is the default one, while the release callback replaces the default; each release
// function passed here therefore calls Control::DefaultRelease itself. A hint number of 0 or less
// leaves the button without a hint.
Control* MakeButton(PersInfoScreen& s, float x, float y, const char* normal, const char* pressed, int hint,
                    ControlCallback release) {
  auto* c = new Control(int(SX(x)), int(SY(y)), normal, pressed, nullptr);
  c->m_OnPress = Control::DefaultPress;
  c->m_OnRelease = release;
  if (hint > 0) c->SetHint(GetLocalString(hint, ""));
  AppendControl(s.m_Controls, c, true);
  return c;
}

// Finds the panel whose four controls include c, then looks its character up by GUMID at the
// moment of the click. One who has left the character list since the panels were built gives null.
CharacterEntry* EntryOfPanelControl(const Control* c) {
  PersInfoScreen* s = PersInfoScreen::instance;
  if (!s || !c) return nullptr;
  for (const PersInfoScreen::Panel& p : s->m_Panels)
    if (c == p.area || c == p.inventory || c == p.talk || c == p.rest) return FindCharacterByGUMID(p.gumid);
  return nullptr;
}

// Back to the screen it was opened from, in one press every time: a screen
// the stack cannot reopen, or this one remembered by a screen built while
// it was still open, is passed over.
void CloseScreen() {
  // An entry that names this screen is popped unopened; another is tried through Back. With
  // MainHud below PersonalInfo on the stack, the first pass pops PersonalInfo, the second goes
  // back to MainHud and the loop ends. It relies on Back shortening the stack even when no screen
  // opens.
  while (gScreenStack.Count() > 0 && ScreenManager::OpenScreen() == ScreenId::PersonalInfo) {
    if (gScreenStack.m_Numbers[gScreenStack.Count() - 1] == ScreenId::PersonalInfo) {
      gScreenStack.Pop();
      continue;
    }
    gScreenStack.Back();
  }
  if (ScreenManager::OpenScreen() != ScreenId::PersonalInfo) return;
  // The screen built next must not remember this one to come back to.
  gScreenStack.m_Remembered = ScreenId::PersonalInfo;
  // The stack is used up: the level's own screen if a sector is loaded, otherwise the main menu.
  if (CurrentSector() >= 0)
    ScreenManager::Open(ScreenId::MainHud);
  else
    StrategicNeighbours().OpenMainMenu();
}

void CloseRelease(Control* c) {
  // The release is finished first, since closing may take the control away together with its
  // screen.
  Control::DefaultRelease(c);
  CloseScreen();
}

void ModeRelease(Control* c) {
  Control::DefaultRelease(c);
  PersInfoScreen* s = PersInfoScreen::instance;
  if (!s) return;
  if (c == s->m_ModeButtons[3]) {
    // Set before the map opens, so that the map finds the mode when it is built.
    TheStratMapState().viewMode = 2;
    ScreenManager::Open(ScreenId::StrategicMap);
    return;
  }
  // Map, quest notes and this screen itself.
  SetOn(c, c == s->m_ModeButtons[2]);
  AskStrategic(kDisabledScreen, mbOk);
}

// The choice is made on the press and not on the release. Only the GUMID changes here; the widgets
// follow in the next Draw.
void PanelPress(Control* c) {
  Control::DefaultPress(c);
  if (CharacterEntry* e = EntryOfPanelControl(c); e && PersInfoScreen::instance)
    PersInfoScreen::instance->Select(e->GUMID);
}

void InventoryRelease(Control* c) {
  Control::DefaultRelease(c);
  CharacterEntry* e = EntryOfPanelControl(c);
  ZMonster* a = e ? e->actor : nullptr;
  // a comes from e, so e is not null by the time its sector is read. The inventory needs an actor
  // in the loaded sector, and being in the character list is not enough.
  if (!a || !a->Inventory || CurrentSector() < 0 || e->sector != CurrentSector()) {
    AskStrategic(GetLocalString(146, "The character is not in this sector."), mbOk);
    return;
  }
  // Flips between the two layouts. BuildPanels puts the inventories on the second one, so the
  // first click on a panel takes this branch.
  if (a->Inventory->m_AltLayout)
    a->Inventory->UseMainLayout(true);
  else
    a->Inventory->UseAltLayout(true);
}

// The player's own man: "MainPlayer" on a side the local side is allied with.
ZMonster* FindMainPlayer() {
  if (!gMultiPlayer) return nullptr;
  const int local = gMultiPlayer->LocalSideIndex();
  for (int s = 0; s < gMultiPlayer->SideCount(); ++s) {
    // Attitude 0 counts as allied. The local side is searched whatever its attitude to itself, and
    // without a local side (-1) no side is skipped.
    if (local >= 0 && gMultiPlayer->Attitude(local, s) != 0 && s != local) continue;
    for (SafeListNode* n = gMultiPlayer->Side(s)->m_Members.Head(); n; n = n->next)
      if (ZMonster* a = AsActor(static_cast<WorldObject*>(n->value));
          a && a->m_Identity.RoomName && *a->m_Identity.RoomName == "MainPlayer")
        return a;
  }
  return nullptr;
}

void TalkRelease(Control* c) {
  Control::DefaultRelease(c);
  CharacterEntry* e = EntryOfPanelControl(c);
  if (CurrentSector() < 0 || !e || !e->actor) {
    AskStrategic(GetLocalString(147, "There is nobody to talk to here."), mbOk);
    return;
  }
  // The one who speaks is the main player, whichever character is selected; the panel's character
  // is the one spoken to.
  ZMonster* speaker = FindMainPlayer();
  if (!speaker) {
    LogMessage(4, "Personal info: no \"MainPlayer\" on the player's sides to talk with %s", e->actor->Name);
    return;
  }
  StartTalk(speaker, e->actor);
}

void RestRelease(Control* c) {
  Control::DefaultRelease(c);
  CharacterEntry* e = EntryOfPanelControl(c);
  // Rest is a matter of the whole squad: one panel's button sends every member to sleep or wakes
  // them. A character without a squad has nothing to switch.
  StratSquad* q = e ? FindSquadOfEntry(e) : nullptr;
  if (!q) return;
  q->goStopPressed = false;
  // The rest button is a toggle, so after press and release m_On holds the new state: on means
  // sleep, off means wake.
  if (c->m_On)
    q->GoToSleep();
  else
    q->WakeUp();
}

void ModelViewPress(Control* c) {
  Control::DefaultPress(c);
  // A click on the model stops its turning, or starts it again at rate 1. Draw hands the value to
  // the preview as its turn rate.
  if (PersInfoScreen* s = PersInfoScreen::instance) s->m_Speed = s->m_Speed != 0 ? 0.0f : 1.0f;
}

// The next of the demonstration animations.
void ModelViewRightRelease(Control*) {
  PersInfoScreen* s = PersInfoScreen::instance;
  if (!s) return;
  if (!s->m_Body) return;
  s->m_Body->Play(s->m_Body->Demo() + 1);
  // Read back from the body instead of counted here, so the number is the one the body really
  // settled on.
  s->m_Animation = s->m_Body->Demo();
}

// Runs later than the Draw that queued it. The pointer is compared with instance before it is
// used, because the screen may have closed in between.
void DrawPreviewCallback(std::intptr_t a, std::intptr_t) {
  auto* s = reinterpret_cast<PersInfoScreen*>(a);
  if (s == PersInfoScreen::instance && s->m_Preview) s->m_Preview->Draw();
}

// A two-column table: the title, 93 units, left; the value, 22, right.
std::unique_ptr<TableList> MakeTable(float x, float y, float w, float h) {
  TableColumn cols[2];
  cols[0].width = SX(93);
  cols[0].font = 1;
  cols[1].width = SX(22);
  cols[1].align = 2;
  cols[1].font = 1;
  auto t = std::make_unique<TableList>(2, cols, int(SX(w)), int(SY(h)), int(SX(x)), int(SY(y)));
  // Both states share one colour, so a selected row looks like the others.
  t->m_StateNormal = kTableColour;
  t->m_StateSelected = kTableColour;
  return t;
}

// The hint over a table is its cell's under the cursor.
std::string TableHint(const void*) {
  // The control's own argument is not needed: the cursor position alone decides the table and the
  // cell.
  const PersInfoScreen* s = PersInfoScreen::instance;
  ControllerLink& c = UiController();
  const char* hint = s ? s->TableHintAt(c.CursorX(), c.CursorY()) : nullptr;
  return hint ? hint : "";
}

// Goes by GUMID each time, since the actor may have gone while the screen was open. Null when the
// entry, its actor or its inventory is missing.
PocketSet* InventoryOf(int gumid) {
  const CharacterEntry* e = FindCharacterByGUMID(gumid);
  return e && e->actor ? e->actor->Inventory : nullptr;
}

}  // namespace

// The first 13 titles do not stand in skill order among the strings, hence the table; from 13 on
// they run straight. Skill 6 gives 822, skill 13 gives 835 and skill 15 gives 837. A number out of
// range gives -1.
int SkillTitleString(int skill) {
  static const int kFirst[13] = {831, 832, 823, 824, 833, 834, 822, 825, 826, 827, 828, 829, 830};
  if (skill < 0 || skill >= kSkillCount) return -1;
  return skill < 13 ? kFirst[skill] : 835 + (skill - 13);
}

// The notes stand in the same order as the titles, kSkillCount numbers lower, so moving one block
// of strings means moving the other.
int SkillNoteString(int skill) {
  const int title = SkillTitleString(skill);
  return title < 0 ? -1 : title - kSkillCount;
}

// The character list is walked from its end and GUMID 0 is then put in front: a list of 0, 4, 7
// comes out as 0, 7, 4. Entries without an actor or on another quest side are left out, so the
// result can be empty.
std::vector<CharacterEntry*> PersInfoRoster() {
  std::vector<CharacterEntry*> out;
  CharacterEntry* main = nullptr;
  const auto& list = GMList();
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    CharacterEntry* e = it->get();
    if (!e->actor || e->actor->m_Identity.QuestSide != kPlayerQuestSide) continue;
    if (e->GUMID == 0)
      main = e;
    else
      out.push_back(e);
  }
  if (main) out.insert(out.begin(), main);
  return out;
}

std::string ContractLine(const int contract[4], bool mainCharacter) {
  // The fourth value is the daily pay and decides alone whether there is a contract at all.
  const int daily = contract[3];
  if (daily == -1) {
    return mainCharacter ? GetLocalString(953, "You work for yourself.")
                         : GetLocalString(906, "No contract is offered.");
  }
  // The three period prices count only as a set. With {700, -1, 2000, 110} the line reads 110 a
  // day and 0 for 7, 14 and 21 days.
  const bool priced = contract[0] != -1 && contract[1] != -1 && contract[2] != -1;
  const int p[3] = {priced ? contract[0] : 0, priced ? contract[1] : 0, priced ? contract[2] : 0};
  return FormatLocal(905, "%i a day. %i days: %i, %i days: %i, %i days: %i", daily, 7, p[0], 14, p[1], 21, p[2]);
}

PersInfoScreen::PersInfoScreen() {
  instance = this;
  m_ScreenNumber = ScreenId::PersonalInfo;
  UiRenderer& r = UiRender();
  m_Back = r.LoadBmpTexture("NewPersInfo\\Back.sqb", "HUD\\");
  m_Close = MakeButton(*this, 0, 546, "NewStratMap\\CloseButton.sqb", nullptr, 126, CloseRelease);
  m_Close->m_BlinkPic = r.LoadBmpTexture("NewStratMap\\CloseButton_Blink.sqb", "HUD\\");
  static const char* const kModeNames[4] = {"MapMode", "QuestsMode", "PersInfoMode", "SectorMode"};
  static const int kModeY[4] = {14, 99, 186, 272};
  for (int i = 0; i < 4; ++i) {
    const std::string base = std::string("NewStratMap\\") + kModeNames[i] + "Button";
    // The picture named Pressed is passed as the normal look and the plain one as the pressed
    // look. The hints run from 122 to 125 in the order of the names.
    m_ModeButtons[i] = MakeButton(*this, 12, float(kModeY[i]), (base + "Pressed.sqb").c_str(), (base + ".sqb").c_str(),
                                  122 + i, ModeRelease);
  }
  SetOn(m_ModeButtons[2], true);
  // Building: the Sector mode button only with a current sector.
  m_ModeButtons[3]->SetVisible(CurrentSectorInfo() != nullptr);
  m_ModelView = new Control(int(SX(kViewX)), int(SY(kViewY)), nullptr, nullptr, nullptr);
  // The control has no picture, so its size is set by hand; OnWheel tests the cursor against the
  // same rectangle.
  m_ModelView->m_Width = int(SX(kViewW));
  m_ModelView->m_Height = int(SY(kViewH));
  m_ModelView->m_OnPress = ModelViewPress;
  m_ModelView->m_OnRelease = Control::DefaultRelease;
  m_ModelView->m_OnRightRelease = ModelViewRightRelease;
  AppendControl(m_Controls, m_ModelView, true);
  m_SkillsOne = MakeTable(440, 37, 118.75f, 140.625f);
  m_SkillsTwo = MakeTable(440, 204, 118.75f, 173.4375f);
  m_Stats = MakeTable(440, 405, 142, 140);
  m_Note = MakeTable(440, 551, 142, 14);
  for (TableList* t : {m_SkillsOne.get(), m_SkillsTwo.get(), m_Stats.get(), m_Note.get()}) {
    // Over each table a hint area: the cell under the cursor speaks.
    auto* area = new Control(t->m_X, t->m_Y, nullptr, nullptr, nullptr);
    area->m_Width = t->m_Width + 1;
    area->m_Height = t->m_Height + 1;
    // Draw raises m_HintVersion on each frame, so the area asks TableHint again and the hint
    // follows the cursor from cell to cell.
    area->SetLazyHint(TableHint, this, &m_HintVersion);
    AppendControl(m_Controls, area, true);
  }
  m_Bio = std::make_unique<TextList>(int(SX(342)), int(SY(130)), int(SX(55)), int(SY(404)), 6);
  m_BioScroller = new Scroller(int(SX(390)), int(SY(404)), "NewPersInfo\\InfoScroller.sqb", nullptr);
  m_BioScroller->m_Vertical = 1;
  m_BioScroller->m_Thumb = m_BioScroller->m_GrabbedThumb =
      r.LoadBmpTexture("NewPersInfo\\InfoScrollerPimpa.sqb", "HUD\\");
  AppendControl(m_Controls, m_BioScroller, true);
  m_Bio->AttachScroller(m_BioScroller);
  m_ListScroller = new Scroller(int(SX(774)), int(SY(29)), "NewPersInfo\\Slider.sqb", nullptr);
  m_ListScroller->m_Vertical = 1;
  m_ListScroller->m_Thumb = m_ListScroller->m_GrabbedThumb = r.LoadBmpTexture("NewPersInfo\\SliderPimpa.sqb", "HUD\\");
  m_ListScroller->CreateArrows("NewPersInfo\\SliderUpBtn.sqb", "NewPersInfo\\SliderUpBtn_Sel.sqb",
                               "NewPersInfo\\SliderDownBtn.sqb", "NewPersInfo\\SliderDownBtn_Sel.sqb");
  m_ListScroller->m_ArrowStep = kListScrollStep;
  // Hidden until BuildPanels knows whether the panels overflow the list.
  m_ListScroller->Hide();
  AppendControl(m_Controls, m_ListScroller, true);
  m_PanelPic = r.LoadBmpTexture("NewStratMap\\PersInfoPanel.sqb", "HUD\\");
  m_PanelShadow = r.LoadBmpTexture("NewStratMap\\PersInfoPanelShadow.sqb", "HUD\\");
  m_Frame = r.LoadBmpTexture("NewPersInfo\\Frame.sqb", "HUD\\");

  UiHooks& h = GetUiHooks();
  // From the map, the flags the map found (it gives them back only later).
  m_SavedPauseBits = StratMapScreen::instance ? StratMapScreen::instance->SavedPauseBits() : h.PauseBits();
  // Kept as a GUMID and not as a pointer, since the actor may be gone when the destructor wants to
  // select it again.
  if (const ZMonster* chosen = AsActor(h.MainSelectedActor())) m_MainSelected = chosen->GUMID;
  // Must follow the reading of the pause bits above; otherwise the screen's own pause state would
  // be saved and put back on closing. A multiplayer game is not paused.
  if (!IsMultiplayerGame()) {
    h.SetPause(false);
    h.SetHardPause(false);
    h.SetSystemPause(true);
  }
  // Comes last because it needs the panel picture for the heights and the list scroller for the
  // range.
  BuildPanels();
}

PersInfoScreen::~PersInfoScreen() {
  if (!IsMultiplayerGame()) {
    UiHooks& h = GetUiHooks();
    h.SetPause((m_SavedPauseBits & kPauseSoft) != 0);
    h.SetHardPause((m_SavedPauseBits & kPauseHard) != 0);
    h.SetSystemPause(false);
  }
  // Each inventory leaves this screen and takes back the layout it had.
  for (const SavedLayout& saved : m_SavedLayouts)
    if (PocketSet* set = InventoryOf(saved.gumid)) {
      // The body of a destructor runs before the members go, so the control list still exists
      // while the inventories take their widgets out of it.
      set->DetachWidgets(m_Controls, true, true);
      set->DetachWidgets(m_Controls, true, false);
      set->m_AltLayout = saved.alt;
    }
  g_selected = -1;
  // The main selected man the screen found, found again by his GUMID: the
  // level may have been unloaded under the screen.
  if (const CharacterEntry* e = m_MainSelected >= 0 ? FindCharacterByGUMID(m_MainSelected) : nullptr;
      e && e->actor && GetUiHooks().MainSelectedActor() != e->actor)
    GetUiHooks().SetMainSelected(e->actor);
  // The preview goes first, because it was made on the model that the body supplies.
  m_Preview.reset();
  m_Body.reset();
  // If a newer screen has taken over the pointer by now, it must not be cleared.
  if (instance == this) instance = nullptr;
}

void PersInfoScreen::BuildPanels() {
  const std::vector<CharacterEntry*> roster = PersInfoRoster();
  if (g_selected < 0 && !roster.empty()) g_selected = roster.front()->GUMID;
  float y = kListY;
  // The picture's height in pixels is turned back into layout units, 80 without a picture.
  // DrawPanels works out the same value; the two must agree, or the click areas would no longer
  // cover the drawn panels.
  const float panelH = m_PanelPic ? PictureHeight(m_PanelPic) / UiScaleY() : 80.0f;
  for (CharacterEntry* e : roster) {
    Panel p;
    p.gumid = e->GUMID;
    p.area = new Control(int(SX(kListX)), int(SY(y)), nullptr, nullptr, nullptr);
    p.area->m_Width = int(SX(kListW));
    p.area->m_Height = int(SY(panelH));
    p.area->m_OnPress = PanelPress;
    p.area->m_OnRelease = Control::DefaultRelease;
    AppendControl(m_Controls, p.area, true);
    // The offsets 4, 26 and 48 of the three buttons appear again in DrawPanels, which moves the
    // buttons on each frame; change both places together.
    p.inventory = MakeButton(*this, kListX + 159, y + 4, "NewStratMap\\PersInfoInvBtn.sqb",
                             "NewStratMap\\PersInfoInvBtnPressed.sqb", 285, InventoryRelease);
    p.talk = MakeButton(*this, kListX + 159, y + 26, "NewStratMap\\PersInfoTalkBtn.sqb",
                        "NewStratMap\\PersInfoTalkBtnPressed.sqb", kTalkHint, TalkRelease);
    p.rest = MakeButton(*this, kListX + 159, y + 48, "NewStratMap\\PersInfoSleepBtn.sqb",
                        "NewStratMap\\PersInfoSleepBtnPressed.sqb", 734, RestRelease);
    p.rest->m_Toggle = 1;
    m_Panels.push_back(p);
    // The inventory shows its second layout here; the first comes back on closing.
    if (PocketSet* set = e->actor ? e->actor->Inventory : nullptr) {
      // Noted before the layout is switched, with the GUMID by which the destructor finds the
      // inventory again.
      m_SavedLayouts.push_back({e->GUMID, set->m_AltLayout});
      set->m_SavedAltLayout = set->m_AltLayout;
      set->m_AltLayout = true;
    }
    y += panelH;
  }
  // The list scroller only when the panels pass the list's area.
  const float overflow = y - kListY - kListH;
  m_ListScroller->SetVisible(overflow > 0);
  m_ListScroller->m_Min = 0;
  m_ListScroller->m_Max = std::max(0.0f, overflow);
  // The highest position is the top of the list: DrawPanels scrolls by m_Max - m_Pos, which is 0
  // here.
  m_ListScroller->m_Pos = m_ListScroller->m_Max;
  m_ListScroller->UpdateLayout();
}

// An unknown GUMID leaves the old choice standing.
void PersInfoScreen::Select(int gumid) {
  if (!FindCharacterByGUMID(gumid)) return;
  g_selected = gumid;
}

void PersInfoScreen::RebuildSelection(CharacterEntry* e) {
  // Set before the early return below, so that an empty selection is also recorded as shown and
  // Draw does not rebuild it on each frame.
  m_Shown = e ? e->GUMID : -1;
  m_Preview.reset();
  m_Body.reset();
  m_Bio->Clear();
  for (TableList* t : {m_SkillsOne.get(), m_SkillsTwo.get(), m_Stats.get(), m_Note.get()}) t->Clear();
  if (!e || !e->actor) return;
  ZMonster* a = e->actor;
  // The preview: a body of the screen's own, playing the first
  // demonstration animation and turning in the view; zoom, angle and speed
  // are kept from the one before.
  m_Animation = 0;
  auto body = std::make_unique<PreviewBody>();
  // Body and preview are set together or not at all, which is why Draw tests m_Preview alone and
  // then uses both. If the build fails, the texts and tables are still filled.
  if (body->Build(*a)) {
    // In layout units the rectangle runs from 58 to 390 across and from 69 to 403 down, given as
    // left, right, top, bottom.
    const PreviewRect rect{SX(kViewX + kPreviewDx), SX(kViewX + kPreviewDx + kViewW - kPreviewShrink),
                           SY(kViewY + kPreviewDy), SY(kViewY + kPreviewDy + kViewH - kPreviewShrink)};
    m_Body = std::move(body);
    m_Preview = std::make_unique<ActorPreview>(rect, m_Body->Model());
  }
  // The scripts answer the contract event by setting the four ints.
  for (int& v : TheQuestFlags().contract) v = -1;
  // Raised after the four values were reset to -1, so a character no script answers for shows no
  // offer instead of the previous one's prices. Draw reads the values on each frame, so they need
  // not be copied here.
  RaiseQuestEventWithSuffix("Get Merc Contract ", a->Name ? a->Name : "");
  ++m_ContractAsks;
  m_Bio->AddLine(a->m_Identity.Biography.c_str(), kTableColour, 6, -1);
  // Skills: title and value, the value green or red with a recent rise or fall.
  static const int kTableOne[9] = {6, 7, 8, 10, 9, 11, 12, 2, 3};
  // Skill numbers in display order, which is not numeric order: skill 15 stands above 13.
  static const int kTableTwo[11] = {15, 13, 14, 16, 17, 18, 19, 20, 21, 24, 25};
  const float gameNow = ActorNeighbours().GameTime();
  auto fill = [&](TableList& t, const int* skills, int count) {
    for (int i = 0; i < count; ++i) {
      const int k = skills[i];
      const int value = a->SkillInfo.Get(k);
      int bonus = 0;
      // Fills in the bonus of a recent change; it stays 0 when there was none, and the cell then
      // keeps the table's colour.
      TheSkillHighlighter().Check(a, k, kSkillRisePeriod, false, &bonus, gameNow, gameNow);
      char valueText[32];
      std::snprintf(valueText, sizeof valueText, "%i", value);
      const TableCell cells[2] = {GetLocalString(SkillTitleString(k), SkillName(k)), valueText};
      // The result less one serves as the row's index. A result of 0 thus becomes -1, and the row
      // is passed over.
      const int row = t.AddRow(cells, kTableColour) - 1;
      if (row < 0) continue;
      if (bonus != 0) t.SetCellColour(row, 1, bonus > 0 ? kGreen : kRed);
      t.SetCellData(row, 0, GetLocalString(SkillNoteString(k), ""));
      // Progress is held as a fraction and cut to whole percent, not rounded: 0.259 shows as 25.
      const int progress = int(a->SkillInfo.SkillProgressInfo[k] * 100.0f);
      const std::string hint =
          FormatChecked("%s: %i. %s: %i. %s: %i%%", {GetLocalString(896, "Value"), value, GetLocalString(897, "Bonus"),
                                                     bonus, GetLocalString(914, "Progress"), progress});
      t.SetCellData(row, 1, hint.c_str());
    }
  };
  // The counts must match the lengths of the two arrays, as fill cannot check them.
  fill(*m_SkillsOne, kTableOne, 9);
  fill(*m_SkillsTwo, kTableTwo, 11);
  // The kill statistics.
  const StatsInfo* st = a->StatsInfo.get();
  // A character without statistics gets rows of zeros instead of missing rows.
  auto stat = [&](int i) { return st ? st->GetStat(i) : 0; };
  // Both cells carry the same hint, so title and value explain themselves alike under the cursor.
  auto row = [&](int title, const std::string& value, const std::string& hint) {
    const TableCell cells[2] = {GetLocalString(title, ""), value};
    const int r = m_Stats->AddRow(cells, kTableColour) - 1;
    if (r < 0) return;
    m_Stats->SetCellData(r, 0, hint.c_str());
    m_Stats->SetCellData(r, 1, hint.c_str());
  };
  // For rows with a single statistic: title is the string of the first cell, index the statistic,
  // hint the string that introduces the same number in the hint.
  auto simple = [&](int title, int index, int hint) {
    row(title, FormatCount(stat(index)), FormatChecked("%s: %i", {GetLocalString(hint, ""), stat(index)}));
  };
  // The row itself shows statistic 14; the hits (13) and shots (12) appear in its hint.
  row(789, FormatCount(stat(14)),
      FormatChecked("%s: %i; %s: %i", {GetLocalString(768, "Hits"), stat(13), GetLocalString(767, "Shots"), stat(12)}));
  row(795, FormatChecked("%s (%s)", {FormatCount(stat(20)), FormatCount(stat(18))}),
      FormatChecked("%s (%s)", {GetLocalString(775, "Luck"), GetLocalString(773, "Serious wounds")}));
  simple(779, 4, 759);
  simple(782, 7, 762);
  simple(780, 5, 760);
  simple(783, 8, 763);
  simple(781, 6, 761);
  // What the four kinds listed above leave of the total: a total of 20 with 3, 8, 2 and 4 leaves
  // 3.
  const int other = stat(4) - stat(7) - stat(5) - stat(8) - stat(6);
  row(898, FormatCount(other), FormatChecked("%s: %i", {GetLocalString(899, "Other kills"), other}));
  simple(776, 1, 756);
  const TableCell note[2] = {st ? st->Nickname() : "", ""};
  m_Note->AddRow(note, kTableColour);
}

// The first table with an entry at that point wins. The text belongs to the table and goes when
// the table is refilled, so TableHint copies it.
const char* PersInfoScreen::TableHintAt(int x, int y) const {
  for (const TableList* t : {m_SkillsOne.get(), m_SkillsTwo.get(), m_Stats.get(), m_Note.get()})
    if (const char* hint = t->EntryAt(x, y)) return hint;
  return nullptr;
}

void PersInfoScreen::DrawPanels() {
  UiRenderer& r = UiRender();
  // Turns the scroller's position into an offset from the top: at the maximum nothing is scrolled,
  // at 0 the list stands at its end.
  const float scroll = m_ListScroller->IsHidden() ? 0.0f : m_ListScroller->m_Max - m_ListScroller->m_Pos;
  const float panelH = m_PanelPic ? PictureHeight(m_PanelPic) / UiScaleY() : 80.0f;
  float y = kListY - scroll;
  for (Panel& p : m_Panels) {
    CharacterEntry* e = FindCharacterByGUMID(p.gumid);
    ZMonster* a = e ? e->actor : nullptr;
    // A panel that is partly inside the list counts as shown. At height 80 and list top 13, y -66
    // still shows a strip, while y -67 ends exactly on the edge and is hidden.
    const bool shown = y + panelH > kListY && y < kListY + kListH;
    for (Control* c : {p.area, p.inventory, p.talk, p.rest}) c->SetVisible(shown && a);
    // The controls are moved along with the scrolled picture on each frame, even while hidden, so
    // they are in place as soon as they show.
    p.area->m_Y = int(SY(y));
    p.inventory->m_Y = int(SY(y + 4));
    p.talk->m_Y = int(SY(y + 26));
    p.rest->m_Y = int(SY(y + 48));
    if (shown && a) {
      const bool selected = p.gumid == g_selected;
      if (m_PanelPic) r.DrawSprite(m_PanelPic, SX(kListX), SY(y));
      // The selected panel asks for the large picture, the others for the plain face.
      Texture* face = selected ? LargeOrFace(a->m_Identity.Face) : FacePicture(a->m_Identity.Face, FaceKind::Face);
      // The picture's size is tested first because it is the divisor below. At a UI scale of 1, a
      // face 112 wide is drawn at 0.5 to fill 56.
      if (face && PictureWidth(face) > 0 && PictureHeight(face) > 0)
        r.DrawSpriteScaled(face, SX(kListX + 5), SY(y + 9), SX(56) / PictureWidth(face), SY(77) / PictureHeight(face));
      a->BodyInfo.DrawHealthBarAt(int(SX(kListX + 51)), int(SY(y + 5)), false);
      std::string text = FormatLocal(140, "%s", a->Name ? a->Name : "");
      if (StratSquad* q = FindSquadOfEntry(e))
        text += std::string("\n") + GetLocalString(96, "Squad ") + "   " + q->Name();
      r.DrawText2D(int(SX(kListX + 75)), int(SY(y + 5)), text.c_str(), kTableColour, 1);
      if (!selected && m_PanelShadow) r.DrawSprite(m_PanelShadow, SX(kListX), SY(y));
      // The inventory button is on while the inventory shows its first layout.
      SetOn(p.inventory, a->Inventory && !a->Inventory->m_AltLayout);
      StratSquad* q = FindSquadOfEntry(e);
      const bool asleep = q && q->sleepPressed;
      // Taken from the squad on each frame and not from the last click, so a squad that wakes by
      // other means, or through another member's panel, shows correctly here.
      SetOn(p.rest, asleep);
      p.rest->SetHint(GetLocalString(asleep ? 29 : 734, ""));
    }
    // Advances for hidden panels and for characters without an actor too: the latter leave a gap,
    // and the panels below keep their places.
    y += panelH;
  }
}

// A change of item or pocket starts the wait again, and that frame's time does not count: with
// frames of 0.1 s the third frame on one item has held 0.2. A dt that is zero, negative or not
// finite adds nothing. With now the wait is skipped, but without an item the answer is still
// false.
bool HoverDelay::Step(const void* i, const void* p, float dt, bool now) {
  if (i != item || p != pocket) {
    item = i;
    pocket = p;
    held = 0;
  } else if (std::isfinite(dt) && dt > 0) {
    held += dt;
  }
  return item && (now || held >= kDelay);
}

void PersInfoScreen::ShowInventoryWindow() {
  ItemInfoScreen* info = InfoScreenOf(this);
  // A window already open stays where it is, with its owner and its item.
  if (!info || info->IsShown()) return;
  const CharacterEntry* e = FindCharacterByGUMID(g_selected);
  ControllerLink& ctl = UiController();
  const Control* panel = info->m_MainPanel;
  const int w = panel ? panel->m_Width : 0, h = panel ? panel->m_Height : 0;
  // The window opens 20 units off the cursor but is pulled back inside the screen. At scale 1,
  // with 800 pixels, a window of 300 and the cursor at 700, x becomes 500 and not 720. A window
  // larger than the screen would give a negative place, which MoveTo below gets as 0.
  const int x = std::min(ctl.CursorX() + int(SX(20)), UiScreenWidth() - w);
  const int y = std::min(ctl.CursorY() + int(SY(20)), UiScreenHeight() - h);
  info->MoveTo(std::max(0, x), std::max(0, y));
  info->SetOwner(e ? e->actor : nullptr);
  info->Open();
}

bool PersInfoScreen::HoverItem(Item* item, PocketData* pocket, float dt, bool now) {
  // Counted before the early returns, so the wait runs on, or starts again, even while the window
  // is closed.
  const bool due = m_Hover.Step(item, pocket, dt, now);
  ItemInfoScreen* info = InfoScreenOf(this);
  // The window's own places show parts of its item; they never replace it.
  if (!info || !info->IsShown() || !item || (pocket && pocket->m_Owner == info)) return false;
  // True means that the window shows this item, whether it did so before or changes to it now.
  if (info->m_Item == item) return true;
  if (!due) return false;
  // The pocket is set first, so that it is in place when the window takes up the item.
  info->m_Source = pocket;
  info->ShowItem(item, true);
  return true;
}

void PersInfoScreen::Draw(float dt) {
  CharacterEntry* selected = FindCharacterByGUMID(g_selected);
  // A character without an actor, or no longer on the player's side, counts as no selection.
  // g_selected keeps the GUMID, so the view returns if the character does.
  if (selected && (!selected->actor || selected->actor->m_Identity.QuestSide != kPlayerQuestSide)) selected = nullptr;
  const int want = selected ? selected->GUMID : -1;
  // The one place that rebuilds the view: with 3 shown and 7 clicked, this frame rebuilds and sets
  // m_Shown to 7, and the next finds them equal.
  if (want != m_Shown) RebuildSelection(selected);
  ++m_HintVersion;  // the cursor may have moved to another cell
  UiRenderer& r = UiRender();
  if (m_Back) r.DrawSprite(m_Back, 0, 0);
  if (m_Preview) {
    m_Body->Step(std::isfinite(dt) ? dt : 0.0f);
    m_Preview->zoom = m_Zoom;
    m_Preview->turnRate = m_Speed;
    m_Preview->heading = m_Angle;
    m_Preview->Step(std::isfinite(dt) ? dt : 0.0f);
    // Read back after the step, so the angle lives in the screen and carries over when the next
    // selection gets a new preview.
    m_Angle = m_Preview->heading;
    // Queued after the background and before the frame; the drawing itself happens later, in
    // DrawPreviewCallback.
    QueueOverlayCallback(DrawPreviewCallback, reinterpret_cast<std::intptr_t>(this), 0);
  }
  // Checked again on each frame, since the current sector can change while the screen is open.
  m_ModeButtons[3]->SetVisible(CurrentSectorInfo() != nullptr);
  if (m_Frame) r.DrawSprite(m_Frame, SX(kViewX), SY(kViewY));
  const int font = UiScreenWidth() > 800 ? 6 : 0;
  DrawTextCentred(int(SX(69)), int(SY(23.4f)), int(SX(73)), GetLocalString(141, "Character"), kBlack, font);
  DrawTextCentred(int(SX(69)), int(SY(392)), int(SX(73)), GetLocalString(142, "Biography"), kBlack, font);
  DrawTextCentred(int(SX(460)), int(SY(23)), int(SX(73)), GetLocalString(143, "Abilities"), kBlack, font);
  DrawTextCentred(int(SX(460)), int(SY(191)), int(SX(73)), GetLocalString(144, "Skills"), kBlack, font);
  DrawTextCentred(int(SX(460)), int(SY(392)), int(SX(73)), GetLocalString(145, "Record"), kBlack, font);
  if (selected)
    r.DrawText2D(int(SX(55)), int(SY(552)), ContractLine(TheQuestFlags().contract, selected->GUMID == 0).c_str(),
                 kTableColour, 6);
  DrawPanels();
  // The inventory windows leave what the cursor rests on with the window.
  if (ItemInfoScreen* info = InfoScreenOf(this)) HoverItem(info->m_HoverItem, info->m_HoverPocket, dt, false);
  for (TableList* t : {m_SkillsOne.get(), m_SkillsTwo.get(), m_Stats.get(), m_Note.get()}) t->Draw(dt);
  m_Bio->Draw(dt);
  // The scroll bar appears only when the biography is longer than its view.
  m_BioScroller->SetVisible(m_Bio->ContentHeight() > m_Bio->m_Height);
  // Comes last, when DrawPanels has set this frame's places and visibility of the panel controls.
  Window::Draw(dt);
}

bool PersInfoScreen::OnKey(InputCode code) {
  const int key = VirtualKey(code);
  // Codes that are no keyboard key go straight to the base window.
  if (key == 0) return Window::OnKey(code);
  const BoundAction action = KeyBindings::ActionForKey(key);
  // 27 is Escape. It closes the screen before any bound action is considered.
  if (key == 27) {
    CloseScreen();
    return true;
  }
  // Swallowed, so quick saving and quick loading do nothing while this screen is open.
  if (action == BoundAction::QuickLoad || action == BoundAction::QuickSave) return true;
  // Tab stands for the Sector mode button and runs the same press and release as a click. While
  // the button is hidden the key is still used up.
  if (key == 9) {
    if (!m_ModeButtons[3]->IsHidden()) {
      Control::DefaultPress(m_ModeButtons[3]);
      ModeRelease(m_ModeButtons[3]);
    }
    return true;
  }
  // Works on the selected character's panel like a click on its inventory button; the key then
  // goes on to the base window as well.
  if (key == 'I')
    for (Panel& p : m_Panels)
      if (p.gumid == g_selected) InventoryRelease(p.inventory);
  return Window::OnKey(code);
}

void PersInfoScreen::OnWheel(float delta) {
  if (!std::isfinite(delta)) return;
  ControllerLink& c = UiController();
  const int x = c.CursorX(), y = c.CursorY();
  if (x >= m_ModelView->m_X && x < m_ModelView->m_X + m_ModelView->m_Width && y >= m_ModelView->m_Y &&
      y < m_ModelView->m_Y + m_ModelView->m_Height)
    m_Zoom = std::clamp(m_Zoom + kZoomStep * delta, kZoomMin, kZoomMax);
  // The list follows the wheel wherever the cursor stands. With a range of 67 and the list at its
  // top, a delta of -1 takes the position from 67 to 27 and so scrolls the panels by 40.
  if (!m_ListScroller->IsHidden())
    m_ListScroller->m_Pos = std::clamp(m_ListScroller->m_Pos + kListScrollStep * delta, 0.0f, m_ListScroller->m_Max);
}

namespace {
std::unique_ptr<Window> CreatePersInfoScreen() { return std::make_unique<PersInfoScreen>(); }
}  // namespace

// Hands over only the function that makes the screen, so it must run before the screen is first
// opened.
void ConnectPersInfoScreen() { ScreenManager::RegisterScreen(ScreenId::PersonalInfo, &CreatePersInfoScreen); }
