/*
 * Runs the strategic map: builds its controls, turns clicks, keys and the wheel into squad orders,
 * and draws the map, the quest notes or the sector view. Control callbacks are free functions that
 * reach the screen through the static instance, while g_mapState outlives the screen. Each Draw
 * first matches the squad buttons to the squads, then handles clock, flag drag and scroller, draws
 * the controls and lays the current view over them. The constructor saves clock and pauses and the
 * destructor gives them back; the loading background is the same class but leaves both alone.
 */
#include "strategic/StratMapScreen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseCommon.h"
#include "MultiPlayer/Manager.h"
#include "audio/MusicManager.h"
#include "console/ConsoleVariables.h"
#include "core/LocalStrings.h"
#include "core/Log.h"
#include "core/SafeList.h"
#include "game/GameModes.h"
#include "quest/KeyPlaces.h"
#include "render/Overlay2D.h"
#include "render/ScreenScale.h"
#include "strategic/CharacterList.h"
#include "strategic/SectorMapData.h"
#include "strategic/StratSquad.h"
#include "strategic/StrategicHooks.h"
#include "strategic/StrategicWorld.h"
#include "ui/ControllerLink.h"
#include "ui/FacePictures.h"
#include "ui/KeyBindings.h"
#include "ui/MessageBox.h"
#include "ui/ScreenManager.h"
#include "ui/Scroller.h"
#include "ui/TextList.h"
#include "ui/UiHooks.h"
#include "ui/UiRender.h"
#include "world/SectorZones.h"

// Set by the ordinary screen alone; the loading background does not register, so callbacks and
// StopMapTime do not reach it through this pointer.
StratMapScreen* StratMapScreen::instance = nullptr;

namespace {

// Outlives the screen, so filters, notes, info lines and the time rate are still there when the
// map is opened again; ClearStrategicMapState resets it.
StratMapState g_mapState;

constexpr int kInfoLinesKept = 80;
constexpr int kInfoLinesAfterRefusal = 30;
constexpr std::uint32_t kInfoWhite = 0xffffffffu;
constexpr std::uint32_t kSectorDescGrey = 0xffd2d2d2u;
constexpr int kPauseSoft = 1, kPauseHard = 2;
constexpr float kTimeScalePerRate = 10000.0f;
constexpr float kBlinkSeconds = 8.0f;
constexpr float kModeBlinkSeconds = 10.0f;
constexpr float kBlinkRhythm = 0.8f;
constexpr int kPanelX = 578;
constexpr int kHintFrames = 102;
// The pace slider moved this far plans the route again while held.
constexpr float kPaceReplanStep = 10.0f;
// NoteAtY and DrawNotes step down by the same two heights; using another height in one of them
// would make clicks hit the wrong note.
constexpr int kNoteLineHeight = 16, kNoteCaptionHeight = 20;
// Named friends this close to the main selected actor show on the sector view.
constexpr float kNearNamedActor = 40.0f;
// Key place signs are placed in units of 400 to the level picture's 512.
constexpr float kKeyPlaceUnit = 0.78125f;
// The info frame's area and the wheel's step on the scrollers.
constexpr int kInfoAreaX = 53, kInfoAreaY = 514, kInfoAreaW = 346, kInfoAreaH = 54;
constexpr float kWheelStep = 20.0f;
// A member's cell on the squad panel: the portrait's frame and the row.
constexpr float kPortraitW = 18.0f, kPortraitH = 20.0f, kMemberRowHeight = 21.0f;
constexpr std::size_t kPanelMembers = 9;  // three rows of three
const char* const kDisabledScreen = "This screen is disabled in Demo";

float SX(float v) { return v * UiScaleX(); }
float SY(float v) { return v * UiScaleY(); }

void PostMusicEvent(int e) {
  if (gMusicManager) gMusicManager->PostEvent(e);
}

// x and y are in the layout's own units and are scaled to the screen here. A hint number of 0 or
// less leaves the button without a hint.
Control* MakeButton(StratMapScreen& s, int x, int y, const char* normal, const char* pressed, int hint,
                    ControlCallback release) {
  auto* c = new Control(int(SX(float(x))), int(SY(float(y))), normal, pressed, nullptr);
  c->m_OnPress = Control::DefaultPress;
  c->m_OnRelease = release;
  if (hint > 0) c->SetHint(GetLocalString(hint, ""));
  AppendControl(s.m_Controls, c, true);
  return c;
}

// Sets state and look together without running a callback, so code can show a button as on without
// acting as if it was clicked.
void SetOn(Control* c, bool on) {
  if (c) c->m_On = c->m_PressedLook = on ? 1 : 0;
}

void PauseRelease(Control* c) {
  Control::DefaultRelease(c);
  if (StratMapScreen::instance) StratMapScreen::instance->ClickPause();
}

void PlayRelease(Control* c) {
  Control::DefaultRelease(c);
  if (StratMapScreen::instance) StratMapScreen::instance->ClickPlay();
}

void CloseMapScreen() {
  // Without a loaded level there is no game to go back to, so closing leads to the main menu.
  if (CurrentSector() >= 0) {
    gScreenStack.Back();
    return;
  }
  StrategicNeighbours().OpenMainMenu();
}

void CloseRelease(Control* c) {
  Control::DefaultRelease(c);
  CloseMapScreen();
}

void FilterRelease(Control* c) {
  Control::DefaultRelease(c);
  StratMapScreen* s = StratMapScreen::instance;
  if (!s) return;
  if (c == s->m_SchemaFilter) g_mapState.schemaFilter = c->m_On != 0;
  if (c == s->m_GridFilter) g_mapState.gridFilter = c->m_On != 0;
}

// The bar's value becomes the time flowing rate when it is let go.
void TimeBarRelease(Control* c) {
  Scroller::Release(c);
  auto* bar = static_cast<Scroller*>(c);
  // Draw multiplies this by 10000 for the clock: 0.5 gives a time scale of 5000. At 0 Draw leaves
  // the scale as it is.
  g_mapState.timeFlowingRate = std::clamp(bar->m_Pos, 0.0f, 1.0f);
}

void ModeRelease(Control* c) {
  Control::DefaultRelease(c);
  StratMapScreen* s = StratMapScreen::instance;
  if (!s) return;
  if (c == s->m_ModeButtons[0]) s->SetMode(0);
  if (c == s->m_ModeButtons[1]) s->SetMode(1);
  if (c == s->m_ModeButtons[2]) {
    // This button opens no view: it is switched off again, a message is shown, and the current
    // view stays.
    SetOn(c, false);
    AskStrategic(kDisabledScreen, mbOk);
  }
  // Button and mode numbers part here: the fourth button is mode 2, as in the kButtonOfMode table
  // of SetMode.
  if (c == s->m_ModeButtons[3]) s->SetMode(2);
}

// SyncSquadButtons put the squad's ID into the button's first flag byte. The squad may be gone
// when its button is let go, so callers test for null.
StratSquad* SquadOfButton(Control* c) { return FindSquadById(int(c->m_UserFlags[0])); }

// Go/stop: the squad halts while it is pressed; a resting squad wakes.
void GoStopRelease(Control* c) {
  Control::DefaultRelease(c);
  StratSquad* q = SquadOfButton(c);
  if (!q) return;
  q->goStopPressed = c->m_On != 0;
  // A click on go/stop wakes a sleeping squad whichever way the button was switched.
  if (q->sleepPressed) q->WakeUp();
}

void ToSectorRelease(Control* c) {
  Control::DefaultRelease(c);
  if (StratSquad* q = SquadOfButton(c)) q->GoToSector();
}

// Rest: go/stop goes off; on, the squad sleeps; off, it wakes.
void RestRelease(Control* c) {
  Control::DefaultRelease(c);
  StratSquad* q = SquadOfButton(c);
  if (!q) return;
  q->goStopPressed = false;
  if (c->m_On)
    q->GoToSleep();
  else
    q->WakeUp();
}

void PaceRelease(Control* c) {
  Scroller::Release(c);
  auto* bar = static_cast<Scroller*>(c);
  StratSquad* q = SquadOfButton(c);
  if (!q) return;
  q->SetPace(bar->m_Pos);
  q->ReplanRoute();
  // The route was planned a moment ago, so DrawSquadPanel measures its replanning step from this
  // position.
  if (StratMapScreen* s = StratMapScreen::instance)
    if (StratMapScreen::SquadButtons* b = s->ButtonsOf(q->ID)) b->paceAtLastRoute = bar->m_Pos;
}

// A left press on the map: a flag under the cursor is taken up.
void MapAreaPress(Control* c) {
  Control::DefaultPress(c);
  StratMapScreen* s = StratMapScreen::instance;
  if (!s) return;
  ControllerLink& ctl = UiController();
  int squad = -1, index = -1;
  if (s->FlagAt(ctl.CursorX(), ctl.CursorY(), squad, index)) s->BeginFlagDrag(squad, index);
}

// A left click on the map: a flag held goes down; a click on a squad's
// sign selects that squad; elsewhere the selected squads get a flag.
void MapAreaRelease(Control* c) {
  Control::DefaultRelease(c);
  StratMapScreen* s = StratMapScreen::instance;
  if (!s) return;
  // Comes before the view test, so a held flag is let go whatever view is showing.
  if (s->IsDraggingFlag()) {
    s->EndFlagDrag();
    return;
  }
  if (g_mapState.viewMode != 0) return;
  ControllerLink& ctl = UiController();
  const int cx = ctl.CursorX(), cy = ctl.CursorY();
  for (auto& q : StratSquads()) {
    const Point2 p = MapToScreen(q->Pos.x, q->Pos.y);
    // A box of 8 layout units to each side of the sign's centre; where signs overlap, the first
    // squad in the list is taken.
    if (std::abs(p.x - float(cx)) <= SX(8) && std::abs(p.y - float(cy)) <= SY(8)) {
      s->SelectSquad(q.get());
      return;
    }
  }
  const Point2 w = ScreenToMap(cx, cy);
  s->AddWayPointAt(w.x, w.y);
}

// The right button on a flag deletes its way point.
void MapAreaRightPress(Control*) {
  StratMapScreen* s = StratMapScreen::instance;
  if (!s || g_mapState.viewMode != 0) return;
  ControllerLink& ctl = UiController();
  int squad = -1, index = -1;
  if (s->FlagAt(ctl.CursorX(), ctl.CursorY(), squad, index)) s->DeleteWayPoint(squad, index);
}

// The quest notes in the order they are drawn: a caption row before each
// run of one caption, then the notes; -1 marks a caption row.
std::vector<int> NoteRows() {
  // Three notes with the captions A, A, B give the rows -1, 0, 1, -1, 2. Neighbours alone are
  // compared, so a caption that comes back later gets a new row.
  std::vector<int> rows;
  const std::string* caption = nullptr;
  for (std::size_t i = 0; i < g_mapState.notes.size(); ++i) {
    const MapNote& n = g_mapState.notes[i];
    if (!caption || *caption != n.caption) rows.push_back(-1);
    caption = &n.caption;
    rows.push_back(int(i));
  }
  return rows;
}

// The note under a screen row of the panel (-1 none).
int NoteAtY(int y) {
  float top = SY(float(kSquadPanelTop));
  for (int row : NoteRows()) {
    const float h = SY(float(row < 0 ? kNoteCaptionHeight : kNoteLineHeight));
    // Rows are half open, so a point on a border belongs to the lower row. A caption gives -1 just
    // as empty space does.
    if (float(y) >= top && float(y) < top + h) return row;
    top += h;
  }
  return -1;
}

void NotesPress(Control* c) {
  Control::DefaultPress(c);
  const int hit = NoteAtY(UiController().CursorY());
  // A click on a caption or on empty space keeps the selection; otherwise the note hit becomes the
  // single selected one.
  if (hit < 0) return;
  for (std::size_t i = 0; i < g_mapState.notes.size(); ++i) g_mapState.notes[i].selected = int(i) == hit;
}

void NotesRightPress(Control*) {
  if (StratMapScreen* s = StratMapScreen::instance) s->m_ShownNoteInfo = NoteAtY(UiController().CursorY());
}

void NotesRightRelease(Control*) {
  if (StratMapScreen* s = StratMapScreen::instance) s->m_ShownNoteInfo = -1;
}

void DrawTextCentred(int x, int y, int width, const std::string& text, std::uint32_t colour, int font) {
  UiRenderer& r = UiRender();
  // In a width of 100 a text of 40 starts 30 further right; a text wider than the field sticks out
  // evenly on both sides.
  r.DrawText2D(x + (width - r.GetTextWidth(text.c_str(), font)) / 2, y, text.c_str(), colour, font);
}

// The bodies of the level the player is in: stamped with the game time when
// time first runs on the map, dropped once overdue while it runs.
void StampDeadBodies() {
  SafeList* dead = ActorNeighbours().DeadActors();
  if (!dead) return;
  const float now = ActorNeighbours().GameTime();
  for (SafeListIter it(*dead); it.Next();)
    if (auto* a = dynamic_cast<ZMonster*>(it.As<WorldObject>())) a->m_Identity.OverdueStamp = now;
}

void DropOverdueBodies() {
  SafeList* dead = ActorNeighbours().DeadActors();
  if (!dead) return;
  // Collected first, then removed, then deleted: the iterator does not stand on an actor that
  // goes, and the dead list keeps no pointer to a deleted one.
  std::vector<ZMonster*> gone;
  for (SafeListIter it(*dead); it.Next();)
    if (auto* a = dynamic_cast<ZMonster*>(it.As<WorldObject>()); a && IsActorOverdue(a)) gone.push_back(a);
  for (ZMonster* a : gone) dead->Remove(static_cast<WorldObject*>(a));
  for (ZMonster* a : gone) delete a;
}

// Gives the part of a sign's file name that DrawNotes completes; null means the note is drawn
// without a sign.
const char* NoteSignName(int status) {
  switch (status) {
    case 111:
      return "QuestHealingSign";
    case 112:
      return "BucksSign";
    case 113:
      return "NewMercSign";
    case 114:
      return "JailSign";
    case -11110:
      return "QuestGivenSgn";
    case -11108:
      return "QuestComplSgn";
    case -11107:
      return "QuestFailedSgn";
    default:
      return nullptr;
  }
}

}  // namespace

// ---- transforms ----

Point2 MapToScreen(float x, float z) {
  // The two axes are scaled apart, so the map fills its area on any screen shape: x = 0 falls on
  // the left edge and kWorldSize / 2 in the middle. The second world coordinate runs down the
  // screen.
  return {SX(float(kMapAreaX)) + SX(float(kMapAreaSize)) * x / kWorldSize,
          SY(float(kMapAreaY)) + SY(float(kMapAreaSize)) * z / kWorldSize};
}

// The inverse of MapToScreen. A cursor outside the area gives values below 0 or above kWorldSize,
// which AddWayPointAt and EndFlagDrag turn down.
Point2 ScreenToMap(int x, int y) {
  return {(float(x) - SX(float(kMapAreaX))) * kWorldSize / SX(float(kMapAreaSize)),
          (float(y) - SY(float(kMapAreaY))) * kWorldSize / SY(float(kMapAreaSize))};
}

std::string GridName(float x, float z) {
  // One cell is 100 units: x = 250, z = 730 gives C7. The clamp keeps the far edge in the last
  // cell, since 1000 would otherwise be index 10.
  const int c = std::clamp(int(x / 100.0f), 0, 9), r = std::clamp(int(z / 100.0f), 0, 9);
  return std::string(1, "ABCDEFGHIJ"[c]) + "0123456789"[r];
}

std::string PaceModText(float mod) {
  // Cut towards zero: 0.257 gives +25%, -0.5 gives -50%, and 0.004 gives 0% with no sign.
  const int percent = int(mod * 100.0f);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%d%%", percent > 0 ? "+" : "", percent);
  return buf;
}

StratMapState& TheStratMapState() { return g_mapState; }

namespace {
// Counts changes of the info lines; DrawInfoFrame refills its text when the number differs from
// the one it last drew.
int g_infoLinesVersion = 0;
}  // namespace

int InfoLinesVersion() { return g_infoLinesVersion; }
void InfoLinesChanged() { ++g_infoLinesVersion; }

void AddInfoLine(const std::string& line) {
  InfoLinesChanged();
  auto& lines = g_mapState.infoLines;
  lines.push_back(line);
  // The oldest lines go: the 81st line pushes out the first.
  if (int(lines.size()) > kInfoLinesKept) lines.erase(lines.begin(), lines.end() - kInfoLinesKept);
}

void AddQuestDesc(MapNote note) {
  const StrategicWorld* w = TheStrategicWorld();
  const SectorInfo* s = w ? w->FindSectorByName(note.sector) : nullptr;
  // Stays -1 when there is no world or the note names no sector it knows.
  note.sectorIndex = s ? s->index : -1;
  auto& notes = g_mapState.notes;
  // A new note goes in front of the first one with the same caption and status, so the newest
  // leads its group; without such a note it goes to the end.
  auto at = std::find_if(notes.begin(), notes.end(),
                         [&](const MapNote& n) { return n.caption == note.caption && n.status == note.status; });
  notes.insert(at, std::move(note));
}

void AddMapNote(int status, const char* const* texts, const int* values) {
  MapNote n;
  n.status = status;
  // The order of this table is the order of the caller's six texts, which is not the order the
  // fields have on the panel.
  std::string* fields[6] = {&n.title, &n.third, &n.sector, &n.caption, &n.second, &n.text};
  for (int i = 0; i < 6; ++i) *fields[i] = texts && texts[i] ? texts[i] : "";
  // These two values count as no caption and are shown as an empty one.
  if (n.caption == "0" || n.caption == "-1") n.caption.clear();
  // When values is given it must hold at least four numbers.
  if (values) std::copy(values, values + 4, n.values);
  AddQuestDesc(std::move(n));
}

namespace {
std::unique_ptr<StratMapScreen> g_loadingBackground;
}  // namespace

void DrawStrategicLoadingBackground() {
  // Built at the first draw and kept until FreeStrategicLoadingBackground, so later calls only
  // draw.
  if (!g_loadingBackground) {
    g_loadingBackground = std::make_unique<StratMapScreen>(true);
    g_loadingBackground->m_Hidden = 0;  // no screen switch shows it
  }
  g_loadingBackground->Draw(0);
}

const StratMapScreen* StrategicLoadingBackground() { return g_loadingBackground.get(); }

void FreeStrategicLoadingBackground() { g_loadingBackground.reset(); }

void ClearStrategicMapState() {
  FreeStrategicLoadingBackground();
  FreeStratSquads();
  g_mapState = StratMapState{};
  // Raised after the reset, so an open map refills its info frame and shows it empty.
  InfoLinesChanged();
}

void StopMapTime() {
  g_mapState.timeButtonState = 1;
  UiHooks& h = GetUiHooks();
  // The map stops time through the system pause alone; the other two are cleared here, and the
  // screen's destructor sets them again from the saved bits.
  h.SetPause(false);
  h.SetHardPause(false);
  h.SetSystemPause(true);
  // Time may be stopped with no map open; the button state set above is then picked up when the
  // next screen is built.
  if (StratMapScreen* s = StratMapScreen::instance) {
    if (s->m_Pause) s->m_Pause->Hide();
    if (s->m_Play) s->m_Play->SetVisible(true);
  }
  PostMusicEvent(meMarchStopped);
}

// ---- the screen ----

StratMapScreen::StratMapScreen(bool loadingBackground) : m_LoadingBackground(loadingBackground) {
  if (!loadingBackground) instance = this;
  m_ScreenNumber = ScreenId::StrategicMap;
  UiRenderer& r = UiRender();
  auto* back = new Control(0, 0, "NewStratMap\\Background.sqb", nullptr, nullptr);
  AppendControl(m_Controls, back, true);
  m_MapArea = new Control(int(SX(kMapAreaX)), int(SY(kMapAreaY)), nullptr, nullptr, nullptr);
  m_MapArea->m_Width = int(SX(kMapAreaSize));
  m_MapArea->m_Height = int(SY(kMapAreaSize));
  m_MapArea->m_OnPress = MapAreaPress;
  m_MapArea->m_OnRelease = MapAreaRelease;
  m_MapArea->m_OnRightPress = MapAreaRightPress;
  AppendControl(m_Controls, m_MapArea, true);
  m_SchemaFilter = MakeButton(*this, 535, 35, "NewStratMap\\SchemaFilter.sqb", "NewStratMap\\SchemaFilter_Sel.sqb", 114,
                              FilterRelease);
  m_GridFilter =
      MakeButton(*this, 535, 63, "NewStratMap\\GridFilter.sqb", "NewStratMap\\GridFilter_Sel.sqb", 115, FilterRelease);
  m_SchemaFilter->m_Toggle = m_GridFilter->m_Toggle = 1;
  SetOn(m_SchemaFilter, g_mapState.schemaFilter);
  SetOn(m_GridFilter, g_mapState.gridFilter);
  m_TimeBar = new Scroller(int(SX(428)), int(SY(540)), "NewStratMap\\TimeTrackBar.sqb", nullptr);
  m_TimeBar->m_Thumb = m_TimeBar->m_GrabbedThumb = r.LoadBmpTexture("NewStratMap\\TimeTrackBarPimpa.sqb", "HUD\\");
  m_TimeBar->m_Min = 0;
  m_TimeBar->m_Max = 1;
  m_TimeBar->m_Pos = std::clamp(g_mapState.timeFlowingRate, 0.0f, 1.0f);
  m_TimeBar->m_OnRelease = TimeBarRelease;
  m_TimeBar->UpdateLayout();
  AppendControl(m_Controls, m_TimeBar, true);
  // Pause and play share one spot. One of them is kept hidden, and OnKey relies on that to tell
  // which click is meant.
  m_Pause = MakeButton(*this, 404, 540, "NewStratMap\\PauseBtn.sqb", "NewStratMap\\PauseBtnSel.sqb", 119, PauseRelease);
  m_Play = MakeButton(*this, 404, 540, "NewStratMap\\PlayBtn.sqb", "NewStratMap\\PlayBtnSel.sqb", 120, PlayRelease);
  m_Play->m_BlinkPic = r.LoadBmpTexture("NewStratMap\\PlayBlinkBtn.sqb", "HUD\\");
  m_Close = MakeButton(*this, 0, 546, "NewStratMap\\CloseButton.sqb", nullptr, 126, CloseRelease);
  m_Close->m_BlinkPic = r.LoadBmpTexture("NewStratMap\\CloseButton_Blink.sqb", "HUD\\");
  // The date is written on its bar, which only shows its hint.
  m_DateBar = MakeButton(*this, 404, 518, "NewStratMap\\TimeBar.sqb", nullptr, 121, Control::DefaultRelease);
  // The view buttons show their "Pressed" picture when off.
  static const char* const kModeNames[4] = {"MapMode", "QuestsMode", "PersInfoMode", "SectorMode"};
  static const int kModeY[4] = {14, 99, 186, 272};
  for (int i = 0; i < 4; ++i) {
    const std::string base = std::string("NewStratMap\\") + kModeNames[i] + "Button";
    m_ModeButtons[i] =
        MakeButton(*this, 12, kModeY[i], (base + "Pressed.sqb").c_str(), (base + ".sqb").c_str(), 122 + i, ModeRelease);
  }
  m_NotesArea = new Control(int(SX(kPanelX)), int(SY(kSquadPanelTop)), nullptr, nullptr, nullptr);
  m_NotesArea->m_Width = int(SX(216));
  m_NotesArea->m_Height = int(SY(kSquadPanelHeight));
  m_NotesArea->m_OnPress = NotesPress;
  m_NotesArea->m_OnRelease = Control::DefaultRelease;
  m_NotesArea->m_OnRightPress = NotesRightPress;
  m_NotesArea->m_OnRightRelease = NotesRightRelease;
  AppendControl(m_Controls, m_NotesArea, true);
  // The squad panel's scroller: its maximum shows the top of the panel.
  m_SquadScroller = new Scroller(int(SX(774)), int(SY(27)), "NewStratMap\\SquadFrameTrackBar.sqb", nullptr);
  m_SquadScroller->m_Vertical = 1;
  m_SquadScroller->m_Thumb = m_SquadScroller->m_GrabbedThumb =
      r.LoadBmpTexture("NewStratMap\\SquadFrameTrackBarPimpa.sqb", "HUD\\");
  m_SquadScroller->CreateArrows("NewStratMap\\SquadFrameTrackBarUpButton.sqb", nullptr,
                                "NewStratMap\\SquadFrameTrackBarDownButton.sqb", nullptr);
  m_SquadScroller->m_ArrowStep = kWheelStep;
  m_SquadScroller->Hide();
  AppendControl(m_Controls, m_SquadScroller, true);
  // The info frame: its lines at (5, 5) of the area, font 1.
  m_InfoList = std::make_unique<TextList>(int(SX(kInfoAreaW - 10)), int(SY(kInfoAreaH - 10)), int(SX(kInfoAreaX + 5)),
                                          int(SY(kInfoAreaY + 5)), 1);
  m_InfoScroller = new Scroller(int(SX(393)), int(SY(520)), "NewStratMap\\TextFrameScroller.sqb", nullptr);
  m_InfoScroller->m_Thumb = m_InfoScroller->m_GrabbedThumb =
      r.LoadBmpTexture("NewStratMap\\TextFrameScrollerPimpa.sqb", "HUD\\");
  AppendControl(m_Controls, m_InfoScroller, true);
  m_InfoList->AttachScroller(m_InfoScroller);
  // The sector description: inside the panel as far from its edges as its
  // corner is, font 2; filled when the sector view draws a new sector.
  m_SectorDesc =
      std::make_unique<TextList>(int(SX(kSectorPanelW - 2 * kSectorDescDx)), int(SY(kSectorPanelH - 2 * kSectorDescDy)),
                                 int(SX(kSectorPanelX + kSectorDescDx)), int(SY(kSectorPanelY + kSectorDescDy)), 2);
  m_MapBack = r.LoadBmpTexture("NewStratMap\\MapBack.sqb", "HUD\\");
  m_SchemaBack = r.LoadBmpTexture("NewStratMap\\SchematicMapBack.sqb", "HUD\\");
  m_Grid = r.LoadBmpTexture("NewStratMap\\Grid.sqb", "HUD\\");
  m_SquadSign = r.LoadBmpTexture("NewStratMap\\OurSquadSign.sqb", "HUD\\");
  m_FlagSign = r.LoadBmpTexture("NewStratMap\\WPFlagSign.sqb", "HUD\\");
  m_SectorSign = r.LoadBmpTexture("NewStratMap\\SectorSign.sqb", "HUD\\");
  m_SquadFrameTop = r.LoadBmpTexture("NewStratMap\\SquadFrameTop.sqb", "HUD\\");
  m_SectorPanel = r.LoadBmpTexture("NewStratMap\\SectorDescPanel.sqb", "HUD\\");
  m_ExitSign = r.LoadBmpTexture("LEVELPICS\\KeyPlaces\\generalplace.sqb", "HUD\\");
  m_PlaceSign = r.LoadBmpTexture("LEVELPICS\\KeyPlaces\\generalplace_red.sqb", "HUD\\");
  m_BodySign = r.LoadBmpTexture("NewStratMap\\BodySign.sqb", "HUD\\");
  m_MercsFrame = r.LoadBmpTexture("NewStratMap\\MercsFrame.sqb", "HUD\\");
  m_MercShadow = r.LoadBmpTexture("NewStratMap\\MercShadow.sqb", "HUD\\");
  m_NoteInfoPanel = r.LoadBmpTexture("NewStratMap\\QuestInfoPanel.sqb", "HUD\\");

  // Behind the loading bar: the play button, the sector view switched on,
  // no map, no squad panel; game time and the pauses stay as they are.
  if (loadingBackground) {
    m_Pause->Hide();
    m_Play->SetVisible(true);
    for (int i = 0; i < 4; ++i) SetOn(m_ModeButtons[i], i == 3);
    m_ModeButtons[3]->SetVisible(true);
    m_SquadScroller->Hide();
    m_NotesArea->Hide();
    return;
  }
  // Opening the map always stops game time; closing gives back what was.
  UiHooks& h = GetUiHooks();
  // Taken before the pause below changes anything; the destructor works from these values.
  m_SavedScale = StrategicNeighbours().GameTimeScale();
  m_SavedPauseBits = h.PauseBits();
  m_Pause->SetVisible(g_mapState.timeButtonState == 0);
  m_Play->SetVisible(g_mapState.timeButtonState != 0);
  if (g_mapState.timeButtonState == 0) ClickPause();
  // ClickPause has set the time button to 1 if time was running, so in a game of one player the
  // system pause comes on here in either case.
  if (!IsMultiplayerGame()) {
    h.SetPause(false);
    h.SetHardPause(false);
    h.SetSystemPause(g_mapState.timeButtonState != 0);
  }
  // Squads whose members may travel are selected.
  for (auto& q : StratSquads()) {
    q->Selected = false;
    for (CharacterEntry* e : q->members) {
      e->selected = false;
      // A member in no sector counts as able to travel. One member who can go is enough to select
      // the squad; the others stay unselected in it.
      if (e->sector == -1 || e->CanTravel()) {
        e->SetSelected(true);
        q->Selected = true;
      }
    }
  }
  // The buttons have to exist before SetMode, which shows or hides them for the view.
  SyncSquadButtons();
  SetMode(0);
}

StratMapScreen::~StratMapScreen() {
  // A newer screen may have registered already; its pointer must not be wiped.
  if (instance == this) instance = nullptr;
  if (m_LoadingBackground) return;  // it changed neither the clock nor the pauses
  // Map time can run thousands of times as fast as the level. The cap at 1 keeps such a scale out
  // of it, while a slower one, such as 0.5, is given back.
  StrategicNeighbours().SetGameTimeScale(std::min(m_SavedScale, 1.0f));
  UiHooks& h = GetUiHooks();
  // Each pause has its own bit: a saved value of 3 sets both, 2 the hard one alone.
  h.SetPause((m_SavedPauseBits & kPauseSoft) != 0);
  h.SetHardPause((m_SavedPauseBits & kPauseHard) != 0);
  h.SetSystemPause(false);
}

void StratMapScreen::SetMode(int mode) {
  if (mode < 0 || mode > 2) return;
  // The sector view needs a sector; without one the call changes nothing and the old view stays.
  if (mode == 2 && !CurrentSectorInfo()) return;
  g_mapState.viewMode = mode;
  // Stops a blink under way; the map view starts a new one of 10 seconds below.
  m_Play->m_BlinkTimeLeft = -1;
  m_SchemaFilter->Hide();
  m_GridFilter->Hide();
  m_ShownNoteInfo = -1;
  m_NotesArea->SetVisible(mode == 1);
  if (mode == 0) {
    m_Play->m_BlinkTimeLeft = kModeBlinkSeconds;
    m_Play->m_BlinkPeriod = kBlinkRhythm;
    m_SchemaFilter->SetVisible(true);
    m_GridFilter->SetVisible(true);
  }
  // The view's button shows on, the others off.
  static const int kButtonOfMode[3] = {0, 1, 3};
  // The third button has no mode, so mode 2 lights the fourth, and the third is shown off in all
  // three modes.
  for (int i = 0; i < 4; ++i) SetOn(m_ModeButtons[i], i == kButtonOfMode[mode]);
  for (SquadButtons& b : m_SquadButtons) {
    for (Control* c : {b.goStop, b.toSector, b.rest, static_cast<Control*>(b.pace)}) c->SetVisible(mode == 0);
    for (Control* c : b.portraits) c->SetVisible(mode == 0);
    if (b.car) b.car->SetVisible(mode == 0);
  }
  if (mode == 1) {
    auto& notes = g_mapState.notes;
    // Gives the notes view a selection when there is none; an existing choice is kept.
    if (!notes.empty() && std::none_of(notes.begin(), notes.end(), [](const MapNote& n) { return n.selected; }))
      notes.front().selected = true;
  }
}

// The pointer goes stale when SyncSquadButtons rebuilds the vector, so fetch it anew for each use.
StratMapScreen::SquadButtons* StratMapScreen::ButtonsOf(int squadId) {
  for (SquadButtons& b : m_SquadButtons)
    if (b.squadId == squadId) return &b;
  return nullptr;
}

void StratMapScreen::SyncSquadButtons() {
  const auto& squads = StratSquads();
  // Buttons are rebuilt when a squad came, went or changed place, when its member count changed,
  // or when it gained or lost a car. Portraits are compared with the capped count: a squad of 12
  // has 9 of them, and comparing 12 with 9 would rebuild them in each frame.
  bool same = squads.size() == m_SquadButtons.size();
  for (std::size_t i = 0; same && i < squads.size(); ++i)
    same = squads[i]->ID == m_SquadButtons[i].squadId &&
           std::min<std::size_t>(squads[i]->members.size(), kPanelMembers) == m_SquadButtons[i].portraits.size() &&
           (squads[i]->car != nullptr) == (m_SquadButtons[i].car != nullptr);
  if (same) return;
  for (SquadButtons& b : m_SquadButtons) {
    // The controls leave the screen's list before the vector forgets them; otherwise they would
    // stay on the screen with nothing left to move or hide them.
    for (Control* c : {b.goStop, b.toSector, b.rest, static_cast<Control*>(b.pace)}) RemoveControl(m_Controls, c, true);
    for (Control* c : b.portraits) RemoveControl(m_Controls, c, true);
    if (b.car) RemoveControl(m_Controls, b.car, true);
  }
  m_SquadButtons.clear();
  UiRenderer& r = UiRender();
  for (const auto& q : squads) {
    // Squads outside the slots get no buttons; the ID is stored in a single byte below.
    if (q->ID < 0 || q->ID >= kSquadSlots) continue;
    SquadButtons b;
    b.squadId = q->ID;
    b.goStop =
        MakeButton(*this, 0, 0, "NewStratMap\\btnGoStop.sqb", "NewStratMap\\btnGoStopSel.sqb", 915, GoStopRelease);
    b.toSector = MakeButton(*this, 0, 0, "NewStratMap\\btnToSector.sqb", "NewStratMap\\btnToSectorSel.sqb", 916,
                            ToSectorRelease);
    b.rest = MakeButton(*this, 0, 0, "NewStratMap\\btnSleep.sqb", "NewStratMap\\btnSleepSel.sqb", 917, RestRelease);
    b.goStop->m_Toggle = b.rest->m_Toggle = 1;
    // Remembers which hint the button carries, so DrawSquadPanel changes it only when the squad
    // falls asleep or wakes.
    b.restShownAsleep = q->sleepPressed;
    if (q->sleepPressed) b.rest->SetHint(GetLocalString(29, ""));
    b.pace = new Scroller(0, 0, "NewStratMap\\Slider.sqb", nullptr);
    b.pace->m_Thumb = b.pace->m_GrabbedThumb = r.LoadBmpTexture("NewStratMap\\SliderPimpa.sqb", "HUD\\");
    b.pace->m_Min = 0;
    b.pace->m_Max = 100;
    // The slider runs from 0 to 100 while the moving type is centred on 0: -50 stands at the left
    // end, 0 at 50, and a type above 50 stays at the right end.
    b.pace->m_Pos = b.paceAtLastRoute = std::clamp(q->MovingType + 50.0f, 0.0f, 100.0f);
    b.pace->m_OnRelease = PaceRelease;
    b.pace->SetHint(GetLocalString(510, ""));
    b.pace->UpdateLayout();
    AppendControl(m_Controls, b.pace, true);
    for (Control* c : {b.goStop, b.toSector, b.rest, static_cast<Control*>(b.pace)}) {
      c->m_UserFlags[0] = std::uint8_t(q->ID);
      c->SetVisible(g_mapState.viewMode == 0);
    }
    // The members' portraits: pressed and released, they only show their hint.
    for (std::size_t i = 0; i < std::min<std::size_t>(q->members.size(), kPanelMembers); ++i) {
      auto* c = new Control(0, 0, nullptr, nullptr, nullptr);
      c->m_Width = int(SX(kPortraitW)), c->m_Height = int(SY(kPortraitH));
      c->m_OnPress = Control::DefaultPress;
      c->m_OnRelease = Control::DefaultRelease;
      c->SetHint(GetLocalString(511, ""));
      c->SetVisible(g_mapState.viewMode == 0);
      AppendControl(m_Controls, c, true);
      b.portraits.push_back(c);
    }
    if (q->car) {
      b.car = new Control(0, 0, nullptr, nullptr, nullptr);
      b.car->m_OnPress = Control::DefaultPress;
      b.car->m_OnRelease = Control::DefaultRelease;
      b.car->SetHint(GetLocalString(503, ""));
      b.car->SetVisible(g_mapState.viewMode == 0);
      AppendControl(m_Controls, b.car, true);
    }
    m_SquadButtons.push_back(b);
  }
}

// Finds the flag under a screen point and writes squadId and index only when it returns true. A
// flag stands on its way point and rises from it: at (200, 300) with a picture of 16 by 18 it is
// hit from x 200 to 215 and from y 282 to 300.
bool StratMapScreen::FlagAt(int x, int y, int& squadId, int& index) const {
  const float w = m_FlagSign ? PictureWidth(m_FlagSign) : SX(16);
  const float h = m_FlagSign ? PictureHeight(m_FlagSign) : SY(18);
  // The one drawn last lies on top.
  const auto& squads = StratSquads();
  for (auto q = squads.rbegin(); q != squads.rend(); ++q)
    for (int i = int((*q)->wayPoints.size()) - 1; i >= 0; --i) {
      const WayPoint& p = (*q)->wayPoints[std::size_t(i)];
      // A way point without a flag has no sign on the map, so there is nothing to grab or delete
      // with the mouse.
      if (!p.flagged) continue;
      const Point2 s = MapToScreen(p.x, p.z);
      if (float(x) >= s.x && float(x) < s.x + w && float(y) >= s.y - h && float(y) <= s.y) {
        squadId = (*q)->ID;
        index = i;
        return true;
      }
    }
  return false;
}

void StratMapScreen::BeginFlagDrag(int squadId, int index) {
  StratSquad* q = FindSquadById(squadId);
  if (!q || index < 0 || index >= int(q->wayPoints.size())) return;
  m_DragSquad = squadId;
  m_DragIndex = index;
  // The spot is kept because the way point itself moves with the cursor during the drag;
  // EndFlagDrag puts it back from here when the new place is refused.
  m_DragFromX = q->wayPoints[std::size_t(index)].x;
  m_DragFromZ = q->wayPoints[std::size_t(index)].z;
}

void StratMapScreen::EndFlagDrag() {
  StratSquad* q = FindSquadById(m_DragSquad);
  const int index = m_DragIndex;
  // Cleared before the first return, so the drag ends even if the squad or the way point has
  // vanished.
  m_DragSquad = m_DragIndex = -1;
  if (!q || index < 0 || index >= int(q->wayPoints.size())) return;
  WayPoint& p = q->wayPoints[std::size_t(index)];
  const StrategicWorld* w = TheStrategicWorld();
  const bool onMap = p.x >= 0 && p.x <= kWorldSize && p.z >= 0 && p.z <= kWorldSize;
  // The order matters: PassabilityAt is asked only for points on the map. A passability of 0 is
  // ground a squad cannot enter.
  if (!w || !onMap || w->PassabilityAt(p.x, p.z) == 0) {
    AddInfoLine(GetLocalString(136, "The squad cannot go there."));
    auto& lines = g_mapState.infoLines;
    // A refusal leaves the newest 30 lines: with 45 lines the oldest 15 go.
    if (int(lines.size()) > kInfoLinesAfterRefusal) lines.erase(lines.begin(), lines.end() - kInfoLinesAfterRefusal);
    p.x = m_DragFromX;
    p.z = m_DragFromZ;
  }
  // Needed after a refusal too, since the way point was away from its place during the drag.
  q->ReplanRoute();
}

void StratMapScreen::DeleteWayPoint(int squadId, int index) {
  StratSquad* q = FindSquadById(squadId);
  if (!q || index < 0 || index >= int(q->wayPoints.size())) return;
  // Erasing shifts the later indices, so a drag in this squad could end up on another flag; it is
  // given up.
  if (m_DragSquad == squadId) m_DragSquad = m_DragIndex = -1;
  q->wayPoints.erase(q->wayPoints.begin() + index);
  q->ReplanRoute();
}

void StratMapScreen::ClickPause() {
  // A multiplayer game is not stopped from here; the click goes back from the map instead.
  if (IsMultiplayerGame()) {
    gScreenStack.Back();
    return;
  }
  StopMapTime();
}

// Starts map time, or returns false with the clock untouched when a member is held in its sector
// or the player stays after the warning about enemies.
bool StratMapScreen::ClickPlay() {
  for (auto& q : StratSquads()) {
    for (CharacterEntry* e : q->members)
      if (e->sector != -1 && !e->CanTravel()) {
        AskStrategic(GetLocalString(139, "A squad member cannot leave the sector now."), mbOk);
        return false;
      }
    MultiPlayerManager* mp = gMultiPlayer;
    const GameSide* local = mp ? mp->LocalSide() : nullptr;
    const int current = CurrentSector();
    // A squad that has a route is not asked about; one without starts leaving after a yes.
    if (!q->HasWayPoints() && current >= 0 && IsPlayerInCurrentSector(current) && local &&
        mp->CountHostileActors(local->m_Index) > 0) {
      if (AskStrategic(GetLocalString(988, "Enemies are near. Leave anyway?"), mbYes | mbNo) != mbYes) return false;
      q->StartLeaving();
    }
  }
  g_mapState.timeButtonState = 0;
  UiHooks& h = GetUiHooks();
  h.SetPause(false);
  h.SetHardPause(false);
  h.SetSystemPause(false);
  m_Pause->SetVisible(true);
  m_Play->Hide();
  m_Play->m_BlinkTimeLeft = -1;
  // Done at the screen's first start of time, if a level is loaded then: the bodies get the stamp
  // that later tells how long they have been lying.
  if (CurrentSector() >= 0 && !m_TimeStartedOnce) {
    StrategicNeighbours().UpdateSidesAfterTravel();
    StampDeadBodies();
  }
  m_TimeStartedOnce = true;
  PostMusicEvent(meMarchStarted);
  return true;
}

bool StratMapScreen::AddWayPointAt(float x, float z) {
  const StrategicWorld* w = TheStrategicWorld();
  const bool onMap = x >= 0 && x <= kWorldSize && z >= 0 && z <= kWorldSize;
  if (!w || !onMap || w->PassabilityAt(x, z) == 0) {
    AddInfoLine(GetLocalString(136, "The squad cannot go there."));
    auto& lines = g_mapState.infoLines;
    if (int(lines.size()) > kInfoLinesAfterRefusal) lines.erase(lines.begin(), lines.end() - kInfoLinesAfterRefusal);
    return false;
  }
  // True when at least one selected squad took the point; with none selected the click has no
  // effect and writes no line.
  bool any = false;
  for (auto& q : StratSquads())
    if (q->Selected) {
      q->AddFlaggedWayPoint(x, z);
      any = true;
    }
  return any;
}

void StratMapScreen::SelectSquad(StratSquad* squad) {
  for (auto& q : StratSquads()) q->Selected = q.get() == squad;
  // With null all squads are deselected, but the last chosen ID stays.
  if (squad) ChosenSquadId() = squad->ID;
}

bool StratMapScreen::OnKey(InputCode code) {
  const int key = VirtualKey(code);
  if (key == 0) return Window::OnKey(code);
  const BoundAction action = KeyBindings::ActionForKey(key);
  // 27 is the Escape key, which closes the map whatever the key bindings say.
  if (key == 27 || action == BoundAction::Map) {
    CloseMapScreen();
    return true;
  }
  if (action == BoundAction::CancelOrders) {
    for (auto& q : StratSquads())
      if (q->Selected) q->ClearWayPoints(true);
    return true;
  }
  if (action == BoundAction::Pause) {
    // Acts on the button that is showing, so one key both stops and starts time.
    if (!m_Pause->IsHidden())
      ClickPause();
    else if (!m_Play->IsHidden())
      ClickPlay();
    return true;
  }
  if (key == 9 && !IsMultiplayerGame()) {
    // Map -> quest notes -> personal info; the sector view back to the map.
    static const int kNextButton[3] = {1, 2, 0};
    // From the notes Tab presses the third button, which shows its message and opens nothing, so
    // the view stays. The clamp keeps the index inside the table of three.
    Control* b = m_ModeButtons[kNextButton[std::clamp(g_mapState.viewMode, 0, 2)]];
    // Pressed and released as with the mouse, so the button's state and look go through the same
    // steps.
    Control::DefaultPress(b);
    ModeRelease(b);
    return true;
  }
  return Window::OnKey(code);
}

void StratMapScreen::OnWheel(float delta) {
  // A NaN would pass through the clamp below and stay in the scroller's position.
  if (!std::isfinite(delta)) return;
  // The squad panel's scroller wherever the cursor is; else the info frame's
  // under the cursor.
  if (m_SquadScroller && !m_SquadScroller->IsHidden()) {
    // The maximum is the top of the panel, so a positive delta moves towards the first squad.
    m_SquadScroller->m_Pos = std::clamp(m_SquadScroller->m_Pos + kWheelStep * delta, 0.0f, m_SquadScroller->m_Max);
    return;
  }
  ControllerLink& ctl = UiController();
  const bool overInfo = float(ctl.CursorX()) >= SX(kInfoAreaX) && float(ctl.CursorX()) < SX(kInfoAreaX + kInfoAreaW) &&
                        float(ctl.CursorY()) >= SY(kInfoAreaY) && float(ctl.CursorY()) < SY(kInfoAreaY + kInfoAreaH);
  if (overInfo && m_InfoScroller && !m_InfoScroller->IsHidden()) {
    m_InfoScroller->m_Pos = std::clamp(m_InfoScroller->m_Pos + kWheelStep * delta, 0.0f, m_InfoScroller->m_Max);
    m_InfoList->ScrollFromScroller(m_InfoScroller);
    return;
  }
  Window::OnWheel(delta);
}

// Shown while the frames are taller than the panel's window: its range is
// the overflow, and it moves them up by the scrolled amount.
void StratMapScreen::UpdateSquadScroller() {
  const float overflow = float(StratSquads().size()) * float(kSquadFrameHeight) - float(kSquadPanelHeight);
  if (g_mapState.viewMode != 0 || overflow <= 0) {
    m_SquadScroller->Hide();
    m_PanelScroll = 0;
    return;
  }
  // Set up again when the scroller appears or the number of squads changes its range; other frames
  // leave the position to the player. On appearing it starts at the maximum, the top.
  if (m_SquadScroller->IsHidden() || m_SquadScroller->m_Max != SY(overflow)) {
    const bool wasHidden = m_SquadScroller->IsHidden();
    m_SquadScroller->m_Min = 0;
    m_SquadScroller->m_Max = SY(overflow);
    m_SquadScroller->SetTrackSize(SY(float(StratSquads().size()) * float(kSquadFrameHeight)), SY(kSquadPanelHeight));
    m_SquadScroller->SetVisible(true);
    if (wasHidden) m_SquadScroller->m_Pos = m_SquadScroller->m_Max;
    m_SquadScroller->ClampPosition();
  }
  m_SquadScroller->UpdateDrag();
  // Divided by the scale because DrawSquadPanel scales it again. At the maximum the scroll is 0;
  // at position 0 it is the full overflow, which brings the last frame into the window.
  m_PanelScroll = (m_SquadScroller->m_Max - m_SquadScroller->m_Pos) / UiScaleY();
}

// The info lines in white; refilled and scrolled to the newest line when
// they changed; the text follows the scroller while it is held.
void StratMapScreen::DrawInfoFrame(float dt) {
  if (m_InfoVersion != InfoLinesVersion()) {
    m_InfoVersion = InfoLinesVersion();
    m_InfoList->Clear();
    for (const std::string& line : g_mapState.infoLines) m_InfoList->AddLine(line.c_str(), kInfoWhite, 1, -1);
    m_InfoList->AttachScroller(m_InfoScroller);
    m_InfoList->ScrollFromScroller(m_InfoScroller);
  }
  if (!m_InfoScroller->IsHidden() && m_InfoScroller->m_PressedLook) {
    m_InfoScroller->UpdateDrag();
    m_InfoList->ScrollFromScroller(m_InfoScroller);
  }
  m_InfoList->Draw(dt);
}

void StratMapScreen::DrawMap() {
  UiRenderer& r = UiRender();
  const StrategicWorld* w = TheStrategicWorld();
  const float ax = SX(kMapAreaX), ay = SY(kMapAreaY);
  for (Texture* t :
       {m_MapBack, g_mapState.schemaFilter ? m_SchemaBack : nullptr, g_mapState.gridFilter ? m_Grid : nullptr}) {
    // Each picture is stretched to the map area whatever its own size: one of 1024 pixels on an
    // area of 512 is drawn at half scale.
    const float pw = PictureWidth(t), ph = PictureHeight(t);
    if (t && pw > 0 && ph > 0) r.DrawSpriteScaled(t, ax, ay, SX(kMapAreaSize) / pw, SY(kMapAreaSize) / ph);
  }
  if (w)
    for (int i = 0; i < kSectorSlots; ++i) {
      const SectorInfo* s = w->Sector(i);
      if (!s || !s->Visible || s->ForceHidden) continue;
      const Point2 p = MapToScreen(s->x, s->z);
      if (m_SectorSign)
        r.DrawSprite(m_SectorSign, p.x - PictureWidth(m_SectorSign) / 2, p.y - PictureHeight(m_SectorSign) / 2);
      r.DrawText2D(int(p.x + SX(9)), int(p.y - SY(6)), s->RealName.c_str(), 0xfff0e8c8u, 1);
    }
  for (auto& q : StratSquads()) {
    Point2 prev = MapToScreen(q->Pos.x, q->Pos.y);
    const std::uint32_t route = q->Selected ? 0xffffd040u : 0xffb0a080u;
    // The line joins all way points, flagged or not, starting at the squad's own place; only the
    // flagged ones get a sign.
    for (const WayPoint& p : q->wayPoints) {
      const Point2 s = MapToScreen(p.x, p.z);
      DrawLine2D(int(prev.x), int(prev.y), int(s.x), int(s.y), route, route);
      prev = s;
      // The picture's lower left corner stands on the way point, which is what FlagAt tests
      // against.
      if (p.flagged && m_FlagSign) r.DrawSprite(m_FlagSign, s.x, s.y - PictureHeight(m_FlagSign));
    }
    const Point2 s = MapToScreen(q->Pos.x, q->Pos.y);
    if (m_SquadSign)
      r.DrawSprite(m_SquadSign, s.x - PictureWidth(m_SquadSign) / 2, s.y - PictureHeight(m_SquadSign) / 2);
  }
}

void StratMapScreen::DrawSquadPanel() {
  UiRenderer& r = UiRender();
  const float x = SX(kPanelX);
  float y = SY(kSquadPanelTop) - SY(m_PanelScroll);
  const float bottom = SY(float(kSquadPanelTop + kSquadPanelHeight));
  for (auto& q : StratSquads()) {
    SquadButtons* b = ButtonsOf(q->ID);
    // Frames are shown whole or not at all, since nothing here clips them at the panel's edge; the
    // margin of one pixel takes up rounding.
    const bool shown = y >= SY(kSquadPanelTop) - 1 && y + SY(kSquadFrameHeight) <= bottom + 1;
    if (b) {
      // Buttons follow the frame and show the squad's state.
      const int by = int(y + SY(144));
      b->goStop->m_X = int(x + SX(8)), b->goStop->m_Y = by;
      b->toSector->m_X = int(x + SX(36)), b->toSector->m_Y = by;
      b->rest->m_X = int(x + SX(64)), b->rest->m_Y = by;
      b->pace->m_X = int(x + SX(96)), b->pace->m_Y = by + int(SY(6));
      for (Control* c : {b->goStop, b->toSector, b->rest, static_cast<Control*>(b->pace)}) c->SetVisible(shown);
      for (Control* c : b->portraits) c->SetVisible(shown);
      if (b->car) b->car->SetVisible(shown);
      // A button held down keeps the look the player gave it; otherwise it follows the squad's
      // state, which can change without a click on it.
      if (!b->goStop->m_Held) SetOn(b->goStop, q->goStopPressed);
      if (!b->rest->m_Held) SetOn(b->rest, q->sleepPressed);
      if (q->sleepPressed != b->restShownAsleep) {
        b->restShownAsleep = q->sleepPressed;
        b->rest->SetHint(GetLocalString(q->sleepPressed ? 29 : 734, ""));
      }
      // A held slider sets the pace as it moves; the route follows every 10.
      if (b->pace->m_PressedLook) {
        q->SetPace(b->pace->m_Pos);
        // Measured from the last planned route, not from the last frame: a slow move that started
        // at 40 plans again once it passes 50.
        if (std::abs(b->pace->m_Pos - b->paceAtLastRoute) > kPaceReplanStep) {
          q->ReplanRoute();
          b->paceAtLastRoute = b->pace->m_Pos;
        }
      } else {
        b->pace->m_Pos = std::clamp(q->MovingType + 50.0f, 0.0f, 100.0f);
      }
    }
    if (!shown) {
      // A hidden frame still takes its height, or the frames after it would move up.
      y += SY(kSquadFrameHeight);
      continue;
    }
    if (m_SquadFrameTop) r.DrawSprite(m_SquadFrameTop, x, y);
    // A squad that is not selected lies in shadow.
    if (!q->Selected && m_SquadFrameTop && m_MercShadow)
      r.DrawSpriteScaled(m_MercShadow, x, y, PictureWidth(m_SquadFrameTop) / PictureWidth(m_MercShadow),
                         PictureHeight(m_SquadFrameTop) / PictureHeight(m_MercShadow));
    const std::uint32_t text = q->Selected ? 0xffffffffu : 0xff909090u;
    DrawTextCentred(int(x), int(y + SY(6)), int(SX(110)), q->Name(), text, 5);
    if (q->car) {
      if (Texture* pic = r.LoadBmpTexture(("CarPics\\" + q->car->Name + ".sqb").c_str(), "HUD\\")) {
        r.DrawSprite(pic, x + SX(150), y + SY(4));
        // The control was made without a size; it takes the place and size of the picture, so the
        // hint belongs to the car as drawn.
        if (b && b->car) {
          b->car->m_X = int(x + SX(150)), b->car->m_Y = int(y + SY(4));
          b->car->m_Width = int(PictureWidth(pic)), b->car->m_Height = int(PictureHeight(pic));
        }
      }
      r.DrawText2D(int(x + SX(120)), int(y + SY(8)), q->car->Name.c_str(), text, 1);
    }
    r.DrawText2D(int(x + SX(52)), int(y + SY(32)), GridName(q->Pos.x, q->Pos.y).c_str(), text, 6);
    r.DrawText2D(int(x + SX(86)), int(y + SY(32)), GridName(q->LongDest.x, q->LongDest.y).c_str(), text, 6);
    // PathLen counts hours: 2.7 is written as 2 with the hour sign, 0.5 as 30 with the minute
    // sign. A negative value writes nothing.
    if (q->PathLen >= 0) {
      char buf[48];
      if (q->PathLen >= 1)
        std::snprintf(buf, sizeof buf, "%d%s", int(q->PathLen), GetLocalString(129, "h"));
      else
        std::snprintf(buf, sizeof buf, "%d%s", int(q->PathLen * 60), GetLocalString(130, "m"));
      r.DrawText2D(int(x + SX(138)), int(y + SY(32)), buf, text, 6);
    }
    // Camouflage, alertness, tiredness, speed; below them the pace's share.
    const float figures[4] = {q->CurCam, q->CurAllertness, 100.0f - q->CurStamina, q->CurSpeed};
    const float mods[4] = {q->CamMod, q->AllertnessMod, -q->StaminaMod, q->SpeedMod};
    for (int c = 0; c < 4; ++c) {
      const int cx = int(x + SX(8) + SX(50) * float(c));
      r.DrawText2D(cx, int(y + SY(48)), std::to_string(int(figures[c])).c_str(), 0xffd2d2d2u, 1);
      r.DrawText2D(cx, int(y + SY(62)), PaceModText(mods[c]).c_str(), 0xffd2d2d2u, 1);
    }
    // Members in rows of three: the portrait in its frame (large when the
    // member travels, small and shaded otherwise), the name, the health bar.
    int row = 0;
    for (CharacterEntry* e : q->members) {
      const char* name = e->actor && e->actor->Name ? e->actor->Name : "?";
      // Member 4, counted from 0, is in column 1 of the second row: 74 units right of the frame's
      // edge and 97 below its top.
      const float mx = x + SX(8) + SX(66) * float(row % 3), my = y + SY(76) + SY(kMemberRowHeight) * float(row / 3);
      if (m_MercsFrame)
        r.DrawSpriteScaled(m_MercsFrame, mx, my, SX(kPortraitW) / PictureWidth(m_MercsFrame),
                           SY(kPortraitH) / PictureHeight(m_MercsFrame));
      Texture* face = nullptr;
      if (e->actor)
        face = e->selected ? LargeOrFace(e->actor->m_Identity.Face)
                           : FacePicture(e->actor->m_Identity.Face, FaceKind::Face);
      // In a frame of 18 by 20 the inset leaves 16 by 18 for a travelling member and 12 by 14 for
      // one that stays.
      const float inset = e->selected ? 1.0f : 3.0f;
      if (face && PictureWidth(face) > 0 && PictureHeight(face) > 0)
        r.DrawSpriteScaled(face, mx + SX(inset), my + SY(inset), SX(kPortraitW - 2 * inset) / PictureWidth(face),
                           SY(kPortraitH - 2 * inset) / PictureHeight(face));
      if (!e->selected && m_MercShadow)
        r.DrawSpriteScaled(m_MercShadow, mx, my, SX(kPortraitW) / PictureWidth(m_MercShadow),
                           SY(kPortraitH) / PictureHeight(m_MercShadow));
      if (b && std::size_t(row) < b->portraits.size()) {
        b->portraits[std::size_t(row)]->m_X = int(mx), b->portraits[std::size_t(row)]->m_Y = int(my);
      }
      r.DrawText2D(int(mx + SX(kPortraitW + 2)), int(my), name, e->selected ? 0xffffffffu : 0xff909090u, 1);
      if (e->actor) e->actor->BodyInfo.DrawHealthBarAt(int(mx + SX(kPortraitW + 2)), int(my + SY(11)), false);
      ++row;
      if (row >= int(kPanelMembers)) break;
    }
    y += SY(kSquadFrameHeight);
  }
}

void StratMapScreen::DrawNotes() {
  UiRenderer& r = UiRender();
  const float x = SX(kPanelX);
  float y = SY(kSquadPanelTop);
  const auto& notes = g_mapState.notes;
  const std::string* caption = nullptr;
  for (const MapNote& n : notes) {
    // Compares neighbours just as NoteRows does; the two must agree, or clicks would be off by a
    // caption.
    if (!caption || *caption != n.caption) {
      DrawTextCentred(int(x), int(y + SY(3)), int(SX(200)), n.caption, 0xfff0e8c8u, 3);
      y += SY(kNoteCaptionHeight);
    }
    caption = &n.caption;
    if (const char* sign = NoteSignName(n.status)) {
      Texture* t = r.LoadBmpTexture((std::string("NewStratMap\\") + sign + "_small.sqb").c_str(), "HUD\\");
      if (t) r.DrawSprite(t, x + SX(4), y);
    }
    r.DrawText2D(int(x + SX(24)), int(y + SY(2)), n.title.c_str(), n.selected ? 0xffffffffu : 0xff909090u, 1);
    y += SY(kNoteLineHeight);
  }
  // The index was stored at the press of the button; the notes may have changed since, so it is
  // tested again.
  if (m_ShownNoteInfo < 0 || m_ShownNoteInfo >= int(notes.size())) return;
  const MapNote& n = notes[std::size_t(m_ShownNoteInfo)];
  const float px = SX(362), py = SY(20);
  if (m_NoteInfoPanel) r.DrawSprite(m_NoteInfoPanel, px, py);
  const std::string lines[7] = {"",
                                n.title,
                                "",
                                GetLocalString(133, "Task: ") + n.text,
                                GetLocalString(134, "Notes: ") + n.second,
                                "",
                                GetLocalString(135, "Reward: ") + n.third};
  for (int i = 0; i < 7; ++i)
    r.DrawText2D(int(px + SX(15)), int(py + SY(15) + SY(14) * float(i)), lines[i].c_str(), 0xffffffffu, 2);
}

namespace {

// The sign of a character of another side on the sector view (without
// "_enemy" and the folder).
const char* SectorViewSign(const ZMonster& a) {
  // A named character with this quest side or the mark from MarkNpcWithSide takes this sign before
  // its side's own is looked at.
  if (a.Name && *a.Name && (a.m_Identity.QuestSide == 1003 || a.m_Identity.IsNPCWithSide)) return "NpcSquadSign";
  switch (a.m_Identity.QuestSide) {
    case 1005:
      return "NDFSquadSign";
    case 1006:
      return "GeneralSquadSign";
    case 1007:
      return "SmugSquadSign";
    default:
      return "FreeSquadSign";
  }
}

// Whether the sector view shows a character of another side.
bool SectorViewShows(const ZMonster& a, int side, const MultiPlayerManager& mp, const GameSide* local, bool seen) {
  // Each test from here on is enough by itself, and the first that holds shows the character.
  if (gConsoleVars.VisibleSectorCheat != 0 || mp.IsLocalSideOut() || seen) return true;
  const bool named = a.Name && *a.Name;
  if (named && (a.m_Identity.QuestSide == 1003 || a.m_Identity.IsNPCWithSide)) return true;
  if (named && !a.IsHostileToLocalSide() && !a.m_Aim.m_Provoked)
    if (const ZMonster* main = MainSelected()) {
      const float dx = a.m_Position.x - main->m_Position.x, dy = a.m_Position.y - main->m_Position.y,
                  dz = a.m_Position.z - main->m_Position.z;
      // Squared distances are compared, with 1600 as the limit: offsets of 30, 0 and 20 give 1300,
      // so the character is shown.
      if (dx * dx + dy * dy + dz * dz < kNearNamedActor * kNearNamedActor) return true;
    }
  return local && mp.Attitude(local->m_Index, side) == atAllied;
}

}  // namespace

void StratMapScreen::DrawSectorView(float dt) {
  const SectorInfo* s = CurrentSectorInfo();
  if (!s) return;
  UiRenderer& r = UiRender();
  if (m_SectorPanel) r.DrawSprite(m_SectorPanel, SX(590), SY(13));
  // Picture, placement and description are fetched when the sector changes; SelectSector has to
  // run before toScreen below uses the placement.
  if (s->index != m_LastSectorDrawn) {
    m_LevelPicture = r.LoadBmpTexture(("LevelPics\\" + s->Pack + ".sqb").c_str(), "HUD\\");
    SectorMapParams::SelectSector(s->index);
    m_LastSectorDrawn = s->index;
    if (m_SectorDesc) {
      m_SectorDesc->Clear();
      m_SectorDesc->AddLine(s->Desc.c_str(), kSectorDescGrey, 2, -1);
    }
  }
  const float ax = SX(kMapAreaX), ay = SY(kMapAreaY), aw = SX(kMapAreaSize), ah = SY(kMapAreaSize);
  if (const float pw = PictureWidth(m_LevelPicture), ph = PictureHeight(m_LevelPicture);
      m_LevelPicture && pw > 0 && ph > 0)
    r.DrawSpriteScaled(m_LevelPicture, ax, ay, aw / pw, ah / ph);
  DrawTextCentred(int(SX(kSectorPanelX)), int(SY(20)), int(SX(kSectorPanelW)), s->RealName, 0xffffffffu, 6);
  if (m_SectorDesc) m_SectorDesc->Draw(dt);
  // Without a placement of its own the level is a square of half extent h
  // around its origin: wide enough for its exits and everyone in it.
  float h = 30.0f;
  const auto& zones = SectorZonesOf(s->index);
  // A tenth of margin is added: a corner 100 from the origin makes h 110. It does not fall below
  // 30.
  for (const auto& z : zones)
    if (z)
      for (const Vec3& c : z->corners) h = std::max({h, std::abs(c.x) * 1.1f, std::abs(c.z) * 1.1f});
  MultiPlayerManager* mp = gMultiPlayer;
  if (mp)
    for (int side = 0; side < mp->SideCount(); ++side)
      for (SafeListIter it(mp->Side(side)->m_Members); it.Next();)
        if (const WorldObject* a = it.As<WorldObject>())
          h = std::max({h, std::abs(a->m_Position.x) * 1.1f, std::abs(a->m_Position.z) * 1.1f});
  // Turns the fraction of the picture into a place in the map area; h counts only when no
  // placement is current.
  const auto toScreen = [&](const Vec3& p) {
    const Point2 f = SectorMapParams::WorldToMap(p, h);
    return Point2{ax + aw * f.x, ay + ah * f.y};
  };
  ControllerLink& ctl = UiController();
  const auto pointedAt = [&](const Point2& p) {
    return std::abs(float(ctl.CursorX()) - p.x) < SX(8) && std::abs(float(ctl.CursorY()) - p.y) < SY(8);
  };
  const auto drawCentred = [&](Texture* t, const Point2& p, float scale) {
    if (!t) return;
    const float w = PictureWidth(t) * scale, hh = PictureHeight(t) * scale;
    r.DrawSpriteScaled(t, p.x - w / 2, p.y - hh / 2, scale, scale);
  };
  // The last thing found under the cursor wins, so characters, which are drawn last, take the hint
  // from exits and key places.
  std::string pointed;
  m_SectorMarks.clear();
  // The sector's key places: their own sign where the list places one.
  for (const auto& kp : KeyPlaces()) {
    if (!kp || kp->sector != s->index) continue;
    Point2 p;
    if (const KeyPlaceBitmap* b = KeyPlaceBitmaps::Find(kp->name.c_str())) {
      Texture* t = r.LoadTexture(b->picture.c_str(), "", true, -1);
      const float pw = PictureWidth(t), ph = PictureHeight(t);
      // A b->x of 256 gives 200 layout units from the left edge, to which half the picture's width
      // is added.
      const Point2 at{ax + b->x * kKeyPlaceUnit * SX(1) + pw / 2, ay + b->y * kKeyPlaceUnit * SY(1) + ph / 2};
      if (t) r.DrawSprite(t, at.x, at.y);
      // The sprite is drawn from its upper left corner, so the mark and the cursor test use the
      // picture's middle.
      p = {at.x + pw / 2, at.y + ph / 2};
    } else {
      p = toScreen(kp->center);
      drawCentred(m_PlaceSign, p, 1.0f);
    }
    m_SectorMarks.push_back({"place", kp->name, p});
    if (pointedAt(p)) pointed = kp->name;
  }
  if (!IsMultiplayerGame())
    for (const auto& z : zones) {
      if (!z) continue;
      const Point2 p = toScreen(z->Centre());
      drawCentred(m_ExitSign, p, 1.0f);
      m_SectorMarks.push_back({"exit", "", p});
      if (pointedAt(p)) pointed = GetLocalString(128, "Exit");
    }
  // The level's dead, each by its body sign at a fifth of its size.
  if (SafeList* dead = ActorNeighbours().DeadActors())
    for (SafeListIter it(*dead); it.Next();)
      if (const WorldObject* o = it.As<WorldObject>()) {
        // A body that is no ZMonster, or has no corpse picture, gets the plain body sign.
        const auto* a = dynamic_cast<const ZMonster*>(o);
        Texture* sign = a ? CorpsePicture(a->m_Identity.Face) : nullptr;
        if (!sign) sign = m_BodySign;
        drawCentred(sign, toScreen(o->m_Position), 0.2f);
        m_SectorMarks.push_back({"body", a && a->Name ? a->Name : "", toScreen(o->m_Position)});
      }
  const GameSide* local = mp ? mp->LocalSide() : nullptr;
  if (mp)
    for (int side = 0; side < mp->SideCount(); ++side)
      for (SafeListIter it(mp->Side(side)->m_Members); it.Next();) {
        auto* a = dynamic_cast<ZMonster*>(it.As<WorldObject>());
        if (!a || a->IsDead()) continue;
        // In a multiplayer game the local side gets no special treatment and passes through
        // SectorViewShows like the rest.
        const bool ours = local && side == local->m_Index && !IsMultiplayerGame();
        const bool seen = local && senses::IsSeenBy(*a, local->m_Index);
        if (!ours && !SectorViewShows(*a, side, *mp, local, seen)) continue;
        const bool hostile = a->IsHostileToLocalSide();
        const char* sign = ours ? "OurSquadSign" : SectorViewSign(*a);
        // An enemy is marked as one only while the local side sees it; one shown for another
        // reason keeps the plain sign.
        std::string name = std::string("NewStratMap\\") + sign + (!ours && hostile && seen ? "_enemy" : "") + ".sqb";
        const Point2 p = toScreen(a->m_Position);
        // Strips the 12 characters of the folder and the 4 of the ending:
        // NewStratMap\OurSquadSign.sqb has 28, and 28 - 16 leaves the 12 of OurSquadSign.
        m_SectorMarks.push_back({name.substr(12, name.size() - 16), a->Name ? a->Name : "", p});
        if (Texture* t = r.LoadBmpTexture(name.c_str(), "HUD\\"))
          r.DrawSpriteAngle(t, p.x - PictureWidth(t) / 2, p.y - PictureHeight(t) / 2, 1.5707964f - a->m_Angles.y);
        if (a->Name && *a->Name) {
          r.DrawText2D(int(p.x + SX(8)), int(p.y - SY(5)), a->Name, ours ? 0xffffffffu : 0xffd2d2d2u, 1);
          if (pointedAt(p)) pointed = a->Name;
        }
      }
  // Set in each frame of this view, so the hint goes away when the cursor is on nothing.
  m_MapArea->SetHint(pointed.c_str());
}

// The map area's hint: the squad under the cursor (its name and members),
// else how to give a way point while a squad is selected.
void StratMapScreen::UpdateSquadHints() {
  ControllerLink& ctl = UiController();
  std::string hint;
  bool anySelected = false;
  for (auto& q : StratSquads()) {
    anySelected |= q->Selected;
    const Point2 p = MapToScreen(q->Pos.x, q->Pos.y);
    if (std::abs(p.x - float(ctl.CursorX())) > SX(8) || std::abs(p.y - float(ctl.CursorY())) > SY(8)) continue;
    // With several squads under the cursor the last one replaces the hint of those before it.
    hint = std::string(GetLocalString(96, "Squad ")) + q->Name() + "^" + GetLocalString(97, "Members: ");
    for (std::size_t i = 0; i < q->members.size(); ++i) {
      const ZMonster* a = q->members[i]->actor;
      if (i) hint += ",";
      hint += a && a->Name ? a->Name : "?";
    }
  }
  int flagSquad = -1, flagIndex = -1;
  // A squad's hint comes before a flag's and a flag's before the general advice, because each step
  // runs only while the hint is empty.
  if (hint.empty() && FlagAt(ctl.CursorX(), ctl.CursorY(), flagSquad, flagIndex))
    if (const StratSquad* q = FindSquadById(flagSquad)) hint = FormatLocal(127, "Way point of %s", q->Name().c_str());
  if (hint.empty() && anySelected) hint = GetLocalString(98, "Click on the map to send the squad there");
  m_MapArea->SetHint(hint.c_str());
}

// Mode 3: the controls, the sector view of the current sector (when there
// is one), the view's title and the date; nothing of the map's running.
void StratMapScreen::DrawLoadingBackground(float dt) {
  const int mode = g_mapState.viewMode;
  // 3 is not a mode SetMode accepts; it holds during this draw and is put back at the end, so the
  // view the real map uses is unchanged.
  g_mapState.viewMode = 3;
  const bool sector = CurrentSectorInfo() != nullptr;
  m_ModeButtons[3]->SetVisible(sector);
  if (IsMultiplayerGame()) {
    m_Pause->m_Greyed = m_Play->m_Greyed = 1;
    m_TimeBar->Hide();
    for (int i = 0; i < 3; ++i) m_ModeButtons[i]->Hide();
  }
  Window::Draw(dt);
  if (sector) DrawSectorView(dt);
  DrawTextCentred(int(SX(70)), int(SY(24)), int(SX(73)), GetLocalString(132, "Sector"), 0xff000000u,
                  UiScreenWidth() > 800 ? 6 : 0);
  if (sector)
    DrawTextCentred(int(SX(404)), int(SY(521)), int(SX(100)), StrategicNeighbours().GameDateText(), 0xff9ab278u, 5);
  g_mapState.viewMode = mode;
}

void StratMapScreen::Draw(float dt) {
  if (m_Hidden) return;
  if (m_LoadingBackground) {
    DrawLoadingBackground(dt);
    return;
  }
  // Comes first: squads may have come or gone since the last frame, and the drawing below must not
  // meet the buttons of a squad that is gone.
  SyncSquadButtons();
  // While time runs the clock goes at the flowing rate (a flag held leaves it).
  if (g_mapState.timeButtonState == 0 && !IsDraggingFlag()) {
    if (g_mapState.timeFlowingRate > 0 && !IsMultiplayerGame())
      StrategicNeighbours().SetGameTimeScale(g_mapState.timeFlowingRate * kTimeScalePerRate);
    if (CurrentSector() >= 0 && IsPlayerInCurrentSector(CurrentSector())) DropOverdueBodies();
  }
  // A bar being dragged keeps its own position until TimeBarRelease takes it over; otherwise it
  // follows the stored rate.
  if (!m_TimeBar->m_PressedLook) m_TimeBar->m_Pos = std::clamp(g_mapState.timeFlowingRate, 0.0f, 1.0f);
  for (auto& q : StratSquads())
    if (q->arrived) {
      // Taken back at once, so one arrival starts one spell of blinking, 8 seconds long.
      q->arrived = false;
      m_Play->m_BlinkTimeLeft = kBlinkSeconds;
      m_Play->m_BlinkPeriod = kBlinkRhythm;
    }
  // A flag held follows the cursor: its foot is the way point.
  if (IsDraggingFlag()) {
    StratSquad* q = FindSquadById(m_DragSquad);
    // The route can change under a held flag; the drag is dropped rather than moving a way point
    // that is missing or has no flag.
    if (!q || m_DragIndex >= int(q->wayPoints.size()) || !q->wayPoints[std::size_t(m_DragIndex)].flagged) {
      m_DragSquad = m_DragIndex = -1;
    } else {
      const Point2 w = ScreenToMap(UiController().CursorX(), UiController().CursorY());
      q->wayPoints[std::size_t(m_DragIndex)].x = w.x;
      q->wayPoints[std::size_t(m_DragIndex)].z = w.y;
      // Ends the drag even if MapAreaRelease does not get to hear of the release.
      if (!UiController().LeftButtonDown()) EndFlagDrag();
    }
  }
  if (!CurrentSectorInfo()) {
    m_ModeButtons[3]->Hide();
    // The sector can vanish while its view is open; the map then takes its place in this same
    // frame.
    if (g_mapState.viewMode == 2) SetMode(0);
  } else {
    m_ModeButtons[3]->SetVisible(true);
  }
  // A multiplayer game's time is not the map's: its buttons are greyed and
  // the speed bar and the map, quests and personal info buttons hidden.
  if (IsMultiplayerGame()) {
    m_Pause->m_Greyed = m_Play->m_Greyed = 1;
    m_TimeBar->Hide();
    for (int i = 0; i < 3; ++i) m_ModeButtons[i]->Hide();
  }
  UpdateSquadScroller();
  Window::Draw(dt);
  const int mode = g_mapState.viewMode;
  if (mode == 0) {
    DrawMap();
    DrawSquadPanel();
    // True once in 102 frames of the map view, so the hint can lag behind the cursor by that many
    // frames.
    if (++m_Frames % kHintFrames == 1) UpdateSquadHints();
  } else if (mode == 1) {
    DrawMap();
    DrawNotes();
  } else {
    DrawSectorView(dt);
  }
  const bool wide = UiScreenWidth() > 800;
  DrawTextCentred(int(SX(70)), int(SY(24)), int(SX(73)),
                  GetLocalString(mode == 2 ? 132 : 131, mode == 2 ? "Sector" : "Map"), 0xff000000u, wide ? 6 : 0);
  const std::string date = StrategicNeighbours().GameDateText();
  DrawTextCentred(int(SX(404)), int(SY(521)), int(SX(100)), date, 0xff9ab278u, 5);
  DrawInfoFrame(dt);
}

namespace {
std::unique_ptr<Window> CreateStratMapScreen() { return std::make_unique<StratMapScreen>(); }
}  // namespace

// Registers a factory and builds nothing yet; the clock and the pauses are touched only when a
// screen is made from it.
void ConnectStrategicMap() { ScreenManager::RegisterScreen(ScreenId::StrategicMap, &CreateStratMapScreen); }
