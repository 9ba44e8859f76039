// The window of the tactical screen: the squad's portraits, the order
// buttons, the pause signs and the gauges of the main selected actor, and the
// message log drawn over the level. Made anew each time the tactical screen
// opens and deleted at the next switch; while it exists MainHud::Instance
// names it and every other part of the game reaches the HUD through it.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/WeaponAim.h"
#include "ui/Window.h"

class FireTriggerPanel;
class Item;
class LinkButton;
class PocketData;
class Scroller;
class TableList;
class TextList;
class ZMonster;
struct OrderPreview;

// What the HUD asks of the running game (the shell and the subsystems above
// the tactical layer). The defaults answer as a single-player game without
// them, so tests override only what they watch.
class HudHost {
 public:
  virtual ~HudHost() = default;
  // A multiplayer game that slows down instead of pausing.
  virtual bool SlowMotionGame() { return false; }
  // Pause, hard pause or system pause (never in slow motion).
  virtual bool GamePaused() { return false; }
  virtual void RequestHardPause(bool) {}
  // The pause key as the pause record handles it (it clicks the HUD's controls).
  virtual void PauseKey() {}
  virtual float TimeScale() { return 1.0f; }
  virtual void SetTimeScale(float) {}
  virtual void TutorialEvent(const char*) {}
  // Q in a network match: the match statistics.
  virtual void ShowMatchStats() {}
  // The inventory of the actor's doll: open (main layout) or the quick-slot bar.
  virtual bool IsInventoryOpen(ZMonster*) { return false; }
  virtual void SetInventoryOpen(ZMonster*, bool) {}
  // The hands item put away into a free weapon slot of the doll.
  virtual bool HolsterHandsItem(ZMonster*) { return false; }
  virtual bool IsGroundWindowOpen() { return false; }
  virtual void CloseGroundWindow() {}
  virtual void OpenGroundWindow() {}
  // The inventory button opened the actor's doll: the ground window opens
  // beside it when it would list something, and the doll makes room for it.
  virtual void OpenGroundWindowWithDoll(ZMonster*) {}
  // The ground window's panel under the point (null off it) and the hover
  // text of its tile there (null off the tiles).
  virtual Control* GroundWindowHintAt(int, int, const char** text) {
    *text = nullptr;
    return nullptr;
  }
  // The open ground window's per-frame update while the HUD draws.
  virtual void FillGroundWindow() {}
  // A double click on a ground window's tile; false when none lies there.
  virtual bool GroundWindowDoubleClick(int, int) { return false; }
  // Escape with nothing open: the back buffer is kept and the main menu opens.
  virtual void OpenMainMenu() {}
  // Leaving a playback for the main menu: no game is in progress any more.
  virtual void ClearGameInProgress() {}
  // The strategic map from the computer button (nothing where refused).
  virtual void OpenStrategicMap() {}
  // The actor stands in one of the current sector's exit zones.
  virtual bool InExitZone(ZMonster*) { return false; }
  // The leave button: the squads in the sector's exit zones leave it.
  virtual void LeaveSector() {}
  // Q in a skirmish: the trade test with a fixed trader.
  virtual void OpenTestTrade(ZMonster*) {}
  // The texts of the money plate: "$ " and Money(), and the clock as
  // hours:minutes:seconds with hundredths (empty without a clock).
  void MoneyAndTime(char* money, int moneySize, char* time, int timeSize);
  // The controller's order preview for the cursor, brought up to date (null
  // without a controller).
  virtual const OrderPreview* LastPreview() { return nullptr; }
  // Money shown on the plate; the clock's hours, minutes and seconds (false
  // without a clock).
  virtual int Money() { return 0; }
  virtual bool ClockTime(int& /*hours*/, int& /*minutes*/, float& /*seconds*/) { return false; }
  // A pocket's hover hint (null clears it).
  virtual void SetPocketHint(PocketData*, const char*) {}
  // Real and game seconds since the start (the skill notes' clock).
  virtual float RealTime() { return 0; }
  virtual float GameTime() { return 0; }
  // Puts the pocket panels that belong under the HUD's buttons (the quick-slot
  // bar) at the front of the control list, so they are drawn and hit first.
  virtual void SinkQuickBar(ControlLink*&) {}
  // The automatic camera: a click on an event icon beside a portrait (true
  // when one was hit), and the jump to its chosen event (Enter, the event link).
  virtual bool ClickEventIcon(ZMonster*, int /*x*/, int /*y*/) { return false; }
  virtual void JumpToEvent() {}
  // The camera flies back to its stored view (nothing without one).
  virtual void ReturnToSavedView() {}
};

HudHost& TheHudHost();
void SetHudHost(HudHost* host);

// Moves the sliding controls of a list at a fixed rate; settled once every
// control stands still.
struct SlidePump {
  float rate = 1000.0f;
  float accumulated = 0;
  std::uint8_t settled = 1;
  void Step(ControlLink* list, float dt);
};

class MainHud : public Window {
 public:
  // The controls, in the order they are made.
  enum WidgetId : int {
    hwEnemyPauseMessage,
    hwSSign,
    hwLeaveButton,
    hwLeavePanel,
    hwMoneyAndTime,
    hwFireTriggerBack,
    hwFTSnap,
    hwFTSingle,
    hwFireTriggerBtn,
    hwReloadBtn,
    hwPoseSlider,
    hwPauseMessage,
    hwEndTurnBtn,
    hwPause,
    hwWaitBtn,
    hwClearActionBtn,
    hwTakeBtn,
    hwInvBtn,
    hwCompBtn,
    hwGroundBtn,
    hwTakeAimBtn,
    hwAimPointBtn,
    hwFOVBtn,
    hwFOFBtn,
    hwActionFrame,
    hwDamageFigure,
    hwAdrenalineBar,
    hwActionTimeBar,
    hwHealthBar,
    hwEventLink,
    hwActionButton,
    kWidgetCount
  };

  MainHud();
  ~MainHud() override;

  static MainHud* Instance();

  bool OnKey(InputCode code) override;
  void Draw(float dt) override;
  Control* HitTest(int x, int y, bool useMask, bool boxOnly) override;
  // A control of the HUD or a portrait of the enemies' column at the pixel
  // (the world's view test asks whether a point lies under the HUD).
  bool Covers(int x, int y) const override;
  bool OwnsOutsideControl(const Control* c) const override;

  void UpdateState();
  void RebuildLinks();
  // One of the 31 controls (null for MoneyAndTime in a multiplayer game).
  Control* Widget(int id) const { return id >= 0 && id < kWidgetCount ? m_W[id] : nullptr; }
  // The portrait of an actor of the local side, or null.
  LinkButton* LinkOf(const ZMonster* actor) const;
  const std::vector<LinkButton*>& Links() const { return m_Links; }

  // The pause record's signs, the only source of them: the pause message and
  // the end-turn button (hard), another side's pause (main), and the blink of
  // both while hard-paused. The record hands the same values every frame: a
  // blink starts when non-zero values arrive and stops when they go.
  void ShowPauseSigns(bool main, bool hard, float blinkTime, float blinkPeriod);
  // Clicks the pause control (hard: the end-turn button); false when it is not there.
  bool ClickPauseControl(bool hard);
  void ShowSlowMotionSign(bool on);
  // The HUD is drawn, with its own pause signs (shown, with a main selected actor).
  bool ShowsPauseSigns() const;
  // Any panel of the HUD open (the inventory, the fire-trigger panel ...).
  bool HasOpenPanel() const;
  // The scripts' info text at the right: the whole text becomes this one line.
  void SetInfoText(const char* text, std::uint32_t argb);
  const TextList& InfoText() const { return *m_InfoText; }
  // A text shown at a design position for a while (real seconds).
  void ShowTimedText(const char* text, std::uint32_t argb, int font, float seconds, int x, int y);
  // Pose slider position 0..5 of a pose and gait.
  static int PosePosition(int pose, int walkType);
  static void PoseOfPosition(int position, int* pose, int* walkType);
  // The position of the actor's planned pose and gait (the end of a chain of
  // stance changes at the head of its queue), -1 for none.
  static int PlannedPosePosition(const ZMonster& a);

  // The fire-trigger panel: laid out for the actor (false when nothing was
  // done), opened at its button or the cursor, closed (restoring the
  // controller's mode), toggled by its button and key.
  bool UpdateFireTrigger(ZMonster* actor, bool checkRules);
  void OpenFireTrigger(bool saveMode);
  void CloseFireTrigger(bool restoreMode);
  void ToggleFireTrigger();
  bool IsFireTriggerOpen() const;
  TableList& FireTable() { return *m_FireTable; }
  FireTriggerPanel& FirePanel() { return *m_FirePanel; }
  // The text of the table cell under the point (null for none).
  const char* FireCellHint(int x, int y) const;
  // The pocket hint after the cursor rested on an item; `immediate` skips the wait.
  bool ShowTargetInfo(Item* item, PocketData* pocket, float dt, bool immediate);
  // The hovered item and pocket are forgotten (a new selection): the next
  // hover waits its delay again.
  void ForgetHover() {
    m_HoverItem = m_LastItem = nullptr;
    m_HoverPocket = m_LastPocket = nullptr;
  }
  // What the order under the cursor would do, beside the cursor.
  void CursorInfo();
  // The texts it drew last, top to bottom.
  const std::vector<std::string>& CursorLines() const { return m_CursorLines; }

  // A graph run (a parameter demonstration) is shown: its Done button too
  // (made and dropped with the run, each frame).
  bool IsGraphRunShown() const;
  // The last draw showed the mark of a game being recorded.
  bool RecordingMarkShown() const { return m_MarkShown; }
  void ShowGraphRunButton();
  Control* GraphRunDoneButton() const { return m_DoneButton; }

  // The HUD's slide record: while unsettled the hit test answers nothing.
  SlidePump m_Slide;
  bool m_TakeLatch = false;
  int m_SavedMode = -1;

 private:
  void MakeControls();
  void MakeFireTrigger();
  void InstallGauges();
  void DrawPlanningLine();
  void DrawMoneyAndTime();
  void DrawFireTrigger();
  void DrawConcealment(float dt);
  void DrawSpeedText(float dt);
  void DrawPoseArrow();
  static void DrawActionState(Control* c, float dt);
  static void DrawEnemyMarker(Control* c, float dt);
  static void DrawSkills(Control* c, float dt);
  static void DrawHealth(Control* c, float dt);

  struct TimedText {
    std::string text;
    std::uint32_t argb;
    int font, x, y;
    float left;
  };
  static constexpr std::size_t kMaxTimedTexts = 8;

  Control* m_W[kWidgetCount] = {};
  std::vector<TimedText> m_TimedTexts;
  Scroller* m_PoseSlider = nullptr;
  std::vector<LinkButton*> m_Links;  // in the control list, which owns them; ascending GUMID
  bool m_Multiplayer = false;
  std::unique_ptr<TableList> m_FireTable;
  std::unique_ptr<FireTriggerPanel> m_FirePanel;
  int m_SavedCursorX = 0, m_SavedCursorY = 0;
  // Hovered item and pocket and the wait before their hint.
  Item* m_HoverItem = nullptr;
  PocketData* m_HoverPocket = nullptr;
  Item* m_LastItem = nullptr;
  std::vector<std::string> m_CursorLines;
  PocketData* m_LastPocket = nullptr;
  float m_HoverDelay = 0.12f;
  // Gauges: the heart's beat, the skills' blink clock, the concealment
  // hint's timer, the game-speed text's slide.
  float m_BeatPhase = 0, m_SkillBlink = 0, m_HintTimer = 0;
  // The pause signs' blink values last handed over by the pause record.
  float m_PauseBlinkTime = 0, m_PauseBlinkPeriod = 0;
  int m_SpeedState = 0;
  float m_SpeedY = 0, m_SpeedTimer = 0, m_SpeedScale = 1.0f;
  std::string m_ConcealmentHint;
  std::unique_ptr<TextList> m_InfoText;
  Control* m_DoneButton = nullptr;
  // The blinking mark in the corner while the game is recorded (loaded once).
  Texture* m_RecordingMark = nullptr;
  bool m_MarkShown = false;
};

// ---- the HUD buttons' and keys' orders (HudButtons.cpp) ----

namespace hud {
// The living members of the local side in list order, and the selected ones
// (every member with `all`).
std::vector<ZMonster*> LocalMembers();
std::vector<ZMonster*> SelectedMembers(bool all);
// The pose and gait for the selected members.
void OrderPose(int pose, int walkType, bool all);
// (HudOrders.cpp) Every selected (all: every) member with a firearm in hands
// raises it.
void RaiseWeaponsOrder(bool all);
// The camera flies behind the actor's eyes, along its heading (toward the
// aimed point while aiming): what it could fire at. False when no view is had.
bool ShowLineOfFire(ZMonster& a);
// Every member of the local side with nothing to do holds its aim.
void QueueAimForIdle();
// The selected members hold or start an aim of the kind (0: the usable one,
// held while idle; an optic kind the weapon refuses becomes aimed).
void SetAimKindOrder(WeaponAim aimKind);
// The selected (all: every) members stop: orders cleared, aims dropped, the
// main actor's plan cancelled, the take-aim button off.
void StopOrders(bool all);
// A creeping member stands up from the creep, else raises what it holds
// (false: nothing in hands); for the main selected actor, or every member.
bool CreepOrRaise(ZMonster& a);
void CreepOrRaiseOrder(bool all);
// The take-aim button: the weapon raised, or the aim dropped while creeping;
// false without a weapon in hands.
bool TakeAim(ZMonster& a);
// A reload of the hands weapon from the pockets; true when one was queued.
bool ReloadFromPockets(ZMonster& a);
// The planning key: planning starts (the hard pause is asked for), or, while
// the actor plans, the planned orders become his queue. True when started.
bool ToggleOrderPlanning(ZMonster& a);
void InstallCallbacks(MainHud& hud);
// The orders planned so far by the actor (its rehearsed batches that hold
// an action).
int PlannedOrderCount(const ZMonster& a);
// The shown portraits of the members of sides hostile to the local one.
std::vector<LinkButton*> HostilePortraits();
// A portrait's release: a member of the squad is selected; an enemy is
// framed with the main selected actor.
void PortraitRelease(Control* c);
}  // namespace hud
