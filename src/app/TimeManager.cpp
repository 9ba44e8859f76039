/*
 * Turns the monotonic clock into each frame's real and game steps, and moves the calendar, sun
 * slot, quest timers and camera along with them. Update measures the real step, lets the recorder
 * and multiplayer act on it, scales it by the velocity and hands the result to Advance, which
 * rolls the calendar minute by minute. Slow motion is a queue of segments whose head, while
 * applied, is multiplied into that same velocity, so the head must be unapplied before the queue
 * is changed. Save and Load keep clock, velocity and segments together.
 */
#include "app/TimeManager.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "Monster/actors/ActorSelection.h"
#include "Monster/senses/OrderPlanning.h"
#include "MultiPlayer/Manager.h"
#include "MultiPlayer/Recorder.h"
#include "app/AppHudHooks.h"
#include "app/AppScenario.h"
#include "app/GameApplication.h"
#include "app/GameState.h"
#include "app/Hooks.h"
#include "app/SceneManagers.h"
#include "core/LocalStrings.h"
#include "core/Log.h"
#include "core/Options.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "effects/EffectManager.h"
#include "game/GameModes.h"
#include "inventory/trade/Economy.h"
#include "platform/time/Time.h"
#include "quest/QuestEvents.h"
#include "quest/script/Interpreter.h"
#include "tactical/camera/TacticalCamera.h"
#include "world/SunModel.h"
#include "world/World.h"

TimeManager* gTimeManager = nullptr;

namespace {

double RealClock() { return plat::time::Seconds(); }
TimeManager::ClockFn g_clock = &RealClock;

constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// 14:25 in seconds: the game's total seconds count from there.
constexpr float kStartOfDayOffset = 51900.0f;
// One call never advances more than a year; the loop runs per minute.
constexpr float kMaxAdvance = 365.0f * 86400.0f;

// The loaded level's lightmaps follow the time slot of the day.
void TellLevelSunIndex(int sunIndex) {
  if (World* w = CurrentWorld()) w->LoadSMInfo(sunIndex);
}

// Advance asks this once per call, before its loop, and skips the script event slots in
// multiplayer, on the recorder panel and during a level change.
bool ScriptEventsAllowed() {
  return !IsMultiplayerGame() && HUDState != ScreenId::RecorderPanel && !(gApp && gApp->IsLevelChanging());
}

}  // namespace

// The clock function is shared by all TimeManager objects. The constructor takes its starting time
// from whichever clock is set at that moment.
void TimeManager::SetClock(ClockFn fn) { g_clock = fn ? fn : &RealClock; }

int TimeManager::SunIndexForMinute(int minuteOfDay) { return TimeSlotForMinute(minuteOfDay); }

int TimeManager::MonthLength(int month) { return month >= 0 && month < 12 ? kMonthDays[month] : 31; }

TimeManager::TimeManager() {
  m_LastClock = g_clock();
  m_SunIndex = SunIndexForMinute(m_Hour * 60 + m_Minute);
  TellLevelSunIndex(m_SunIndex);
}

// Each call moves m_LastClock forward, so an extra call between two frames takes its time away
// from the next Update. A clock that went backwards counts as 0.001 s, like one that stood still.
float TimeManager::QueryElapsed() {
  double now = g_clock();
  double d = now - m_LastClock;
  m_LastClock = now;
  m_Elapsed = d > 0 ? static_cast<float>(d) : 0.001f;
  return m_Elapsed;
}

void TimeManager::ForceNextStep(float seconds) {
  // A negative m_ForcedStep means that no step is forced, so a negative request could not be told
  // from none.
  if (!std::isfinite(seconds) || seconds < 0) {
    LogMessage(5, "Forced time step %g refused", double(seconds));
    return;
  }
  m_ForcedStep = seconds;
}

void TimeManager::SetVelocity(float v) {
  // A zero or broken scale (from a save, the console, a recording) would stop
  // the game clock for good: the normal speed is taken instead.
  if (!std::isfinite(v) || v <= 0) {
    LogMessage(5, "Velocity %g refused; 1.0 used", double(v));
    v = 1.0f;
  } else if (v < kMinVelocity || v > kMaxVelocity) {
    float kept = v < kMinVelocity ? kMinVelocity : kMaxVelocity;
    LogMessage(5, "Velocity %g out of range; %g used", double(v), double(kept));
    v = kept;
  }
  m_Velocity = v;
}

void TimeManager::Update(bool allowScriptTimers) {
  ++m_FrameCount;
  float real = QueryElapsed();
  // A forced step replaces the measured one for a single frame. Zero is accepted here, and the
  // next check raises it to 0.001 so that the division for m_Fps holds.
  if (m_ForcedStep >= 0) {
    real = m_ForcedStep;
    m_ForcedStep = -1.0f;
  }
  if (real <= 0) real = 0.001f;
  m_Fps = 1.0f / real;
  // The total takes the full real time; the cut to kMaxRealStep comes later and affects only the
  // steps.
  m_GlobalRealTime += real;

  // This state is the one before Tick. The check for a running playback further down asks the
  // recorder again, because the state may differ by then.
  int recorder = TheRecorder().GetState();
  if (recorder == 2 || recorder == 3)
    SetVelocity(TheRecorder().PlaybackScale());
  else if (recorder == 1)
    TheRecorder().SetVelocity(m_Velocity);

  if (gMultiPlayer) gMultiPlayer->Tick(real);
  // Outside the dispatch: a box opened here leaves the queue flowing.
  AfterFrameMessages();

  // A long stall does not make the game jump: a frame of 2 s counts as 0.1 s for the camera and
  // the game step.
  if (real > kMaxRealStep) real = kMaxRealStep;
  // A playback frame ends on a record's time: the game runs the recorder's
  // step, and the rest of the frame's real time runs after the record.
  const bool played = recorder == 2 && gMultiPlayer && TheRecorder().GetState() == GamePlayRecorder::kPlaying;
  // With a real step of 0.016 s and 0.010 s left before the record, 0.006 s remains as this
  // frame's real step; the game takes its own step from FrameStep.
  if (played && TheRecorder().FrameLeft() > 0) real = std::max(real - TheRecorder().FrameLeft(), 0.0f);
  // A time scale record played now sizes this frame already.
  if (played) SetVelocity(TheRecorder().PlaybackScale());
  m_RealStep = real;
  if (gEffectManager) gEffectManager->ClearFrameFlag();

  // Camera.
  bool levelChanging = gApp && gApp->IsLevelChanging();
  // The camera moves by the real step, so it can still move while game time stands still.
  if (gApp && !levelChanging && IsSceneScreen(HUDState)) {
    Pauser& p = gApp->m_Pauser;
    // An open HUD panel or order planning ends a running camera path and hands control back to the
    // normal camera update.
    if (hud_shell::HasOpenHudPanel() || IsMainSelectedPlanning(MainSelected())) {
      gApp->m_CameraPath.reset();
      gApp->m_ReleasePending = controller_shell::CameraUpdate(real);
    } else if (!TheRecorder().FliesRecordedCamera()) {
      // The flag is only borrowed for the camera call: set while a path runs, cleared for the
      // normal update. It must be put back, because the pause test below reads it.
      bool savedSystemPause = p.m_SystemPause;
      if (gApp->m_CameraPath) {
        p.m_SystemPause = true;
        if (!controller_shell::CameraPathStep(gApp->m_CameraPath.get(), real)) gApp->m_CameraPath.reset();
      } else {
        p.m_SystemPause = false;
        gApp->m_ReleasePending = controller_shell::CameraUpdate(real);
      }
      p.m_SystemPause = savedSystemPause;
    }
  }

  // Game step.
  float game = 0;
  // Game time stands still in the menus, except on the character selection screen.
  if (GameState != FrameMode::Menus || HUDState == ScreenId::CharSelect) {
    bool runs = true;
    if (gApp) {
      const Pauser& p = gApp->m_Pauser;
      bool anyPause = p.m_Pause || p.m_HardPause || p.m_SystemPause;
      // Slow motion and a multiplayer match in phase 1 let time run even when one of the three
      // pause flags is set.
      runs = p.m_Slomo || !anyPause || (gMultiPlayer && gMultiPlayer->m_MatchPhase == 1);
    }
    // At velocity 0.5 a real step of 0.02 s gives 0.01 s of game time. During playback the
    // recorder's own step is taken, not scaled again.
    game = runs ? (played ? TheRecorder().FrameStep() : m_Velocity * real) : 0.0f;
    if (GameState != FrameMode::Menus) GetEconomy()->Update(game);
    if (gApp && gApp->IsGameInProgress()) Advance(game);
  }

  // Quest script timers.
  if (allowScriptTimers && GameState != FrameMode::Menus && HUDState == ScreenId::MainHud &&
      !IsQuestlessGame(GameType())) {
    // Taking away 1 rather than clearing keeps the remainder, so the timer does not drift: 1.04
    // leaves 0.04 for the next second.
    m_ScriptRealAcc += real;
    if (m_ScriptRealAcc >= 1.0f) {
      GameQuestScript().FireQuestEvent(1, 0);
      m_ScriptRealAcc -= 1.0f;
    }
    m_ScriptGameAcc += game;
    if (m_ScriptGameAcc >= 1.0f) {
      GameQuestScript().FireQuestEvent(0, 1);
      m_ScriptGameAcc -= 1.0f;
    }
  }
  // Economy, calendar and script timers have already used the step in this call; only readers of
  // m_GameStep see zero.
  if (recorder == 3) game = 0;
  m_GameStep = game;
}

void TimeManager::Advance(float dt) {
  if (!std::isfinite(dt) || dt < 0) {
    LogMessage(5, "Game time step %g refused", double(dt));
    return;
  }
  if (dt > kMaxAdvance) {
    LogMessage(5, "Game time step %g cut to a year", double(dt));
    dt = kMaxAdvance;
  }
  m_GlobalTime += dt;
  m_Seconds += dt;
  bool events = ScriptEventsAllowed();
  // This slot fires on each accepted call, even for a step of 0, while slot 2 fires when an hour
  // is completed.
  if (events) GameQuestScript().FireQuestEventSlot(3, 1);
  // Whole minutes are taken one at a time so that a long step still passes through each hour, day
  // and sun slot. A step of 150 s from second 0 runs the loop twice and leaves 30 s.
  while (m_Seconds >= 60.0f) {
    m_Seconds -= 60.0f;
    if (++m_Minute >= 60) {
      if (events) GameQuestScript().FireQuestEventSlot(2, 1);
      m_Minute -= 60;
      ++m_Hour;
      if (m_Hour == 9 && !(gApp && gApp->IsLevelChanging())) ::RaiseQuestEvent("Day passed");
      if (m_Hour > 23) {
        m_Hour = 0;
        // Days count from 1 and months from 0: after day 31 of month 4 comes day 1 of month 5. The
        // month table is fixed, so February has 28 days in each year.
        if (++m_Day > MonthLength(m_Month)) {
          m_Day = 1;
          if (++m_Month > 11) {
            m_Month = 0;
            ++m_Year;
          }
        }
      }
    }
    int sun = SunIndexForMinute(m_Hour * 60 + m_Minute);
    // The level is told only when the slot changes, not at each minute.
    if (sun != m_SunIndex) {
      m_SunIndex = sun;
      TellLevelSunIndex(sun);
    }
  }
}

// Starts the clock at midnight and lets Advance walk to the wanted time, so the sun slot follows
// as in play. Hours of 24 or more also move the date. The offset is taken off afterwards because
// Advance leaves the seconds since midnight in m_GlobalTime: 14:25 gives 51900 - 51900 = 0.
void TimeManager::SetTimeOfDay(int hours, int minutes, float seconds) {
  m_Hour = 0;
  m_Minute = 0;
  m_Seconds = 0;
  m_GlobalTime = 0;
  float total = float(hours) * 3600.0f + float(minutes) * 60.0f + seconds;
  if (!std::isfinite(total) || total < 0) total = 0;
  Advance(total);
  m_GlobalTime -= kStartOfDayOffset;
  RefreshSky();
}

void TimeManager::UpdateSunIndex() {
  m_SunIndex = SunIndexForMinute(m_Hour * 60 + m_Minute);
  TellLevelSunIndex(m_SunIndex);
}

// The text lives in m_DateText, so the returned pointer holds only until the next call on this
// object.
const char* TimeManager::FormatGameDate(bool withSeconds, bool withYear) {
  char buf[128];
  if (withYear)
    std::snprintf(buf, sizeof buf, "%d %s, %d, %.2d:%.2d.", m_Day, MonthName(m_Month), m_Year, m_Hour, m_Minute);
  else
    std::snprintf(buf, sizeof buf, "%d %s, %.2d:%.2d", m_Day, MonthName(m_Month), m_Hour, m_Minute);
  m_DateText = buf;
  if (withSeconds) {
    std::snprintf(buf, sizeof buf, ".%.2d", int(m_Seconds));
    m_DateText += buf;
  }
  return m_DateText.c_str();
}

std::string FormatLocalDate(bool withSeconds) {
  plat::time::LocalTime t = plat::time::Now();
  char buf[128];
  // LocalTime counts months from 1, MonthName from 0.
  if (withSeconds)
    std::snprintf(buf, sizeof buf, "%d %s, %d, %.2d:%.2d.%.2d", t.day, MonthName(t.month - 1), t.year, t.hour, t.minute,
                  t.second);
  else
    std::snprintf(buf, sizeof buf, "%d %s, %d, %.2d:%.2d", t.day, MonthName(t.month - 1), t.year, t.hour, t.minute);
  return buf;
}

const char* MonthName(int month) {
  static const char* const kFallback[12] = {"January", "February", "March",     "April",   "May",      "June",
                                            "July",    "August",   "September", "October", "November", "December"};
  // The check must come before the table is indexed; a month out of range gives an empty name.
  if (month < 0 || month > 11) return "";
  return GetLocalString(682 + month, kFallback[month]);
}

// ---- slow motion ----

void TimeManager::Apply(SlowMotionSegment& s) {
  if (s.applied) return;
  SetVelocity(m_Velocity * s.currentFactor);
  s.applied = true;
  if (HUDState == ScreenId::MainHud) hud_shell::ShowSlowMotionSign(true);
}

void TimeManager::Unapply(SlowMotionSegment& s) {
  if (!s.applied) return;
  // Divides by the same currentFactor that Apply multiplied by, so that value must not change
  // while the segment is applied: 1.0 becomes 0.5 at factor 0.5, and 0.5 / 0.5 gives 1.0 again.
  // The result is capped at 1.0.
  float v = m_Velocity / s.currentFactor;
  SetVelocity(v > 1.0f ? 1.0f : v);
  s.applied = false;
  hud_shell::ShowSlowMotionSign(false);
}

void TimeManager::RequestBulletTime(float life) {
  const float half = life / 2;
  // Written as a negated test so that a NaN life is refused too. A life of 3 s (half 1.5) asks for
  // nothing; one of 0.1 s (half 0.05) is raised to 0.2 s.
  if (!(half <= 1.0f)) return;
  // Bullet time slows the clock by 2: the segment's factor multiplies the
  // velocity, so it is 1 / 2 (2.0 itself would run the game twice as fast
  // under the slow-motion sign).
  AddSlowMotion(half > 0.2f ? half : 0.2f, 0.5f);
}

void TimeManager::AddSlowMotion(float duration, float factor) {
  if (!gConfig.SlomoEnabled) return;
  if (!std::isfinite(duration) || !std::isfinite(factor) || duration <= 0 || factor <= 0) {
    LogMessage(5, "Slow motion of %g s at %g refused", double(duration), double(factor));
    return;
  }
  if (m_Segments.empty()) {
    m_Segments.push_back({duration, duration, factor, factor, false});
    Apply(m_Segments.front());
    return;
  }
  // The head's factor must leave the velocity before the list is rebuilt, since the new head may
  // carry another factor.
  Unapply(m_Segments.front());
  std::vector<SlowMotionSegment> out;
  float t = 0;
  // Lays the new stretch over the queue from its start, with t as the time already passed. A
  // request of 0.5 s over one segment of 2 s splits it into 0.5 s and 1.5 s.
  for (const SlowMotionSegment& seg : m_Segments) {
    float len = seg.remaining;
    if (t >= duration) {
      out.push_back(seg);
    } else if (t + len <= duration) {
      SlowMotionSegment c = seg;
      c.factor = c.currentFactor = std::max(seg.currentFactor, factor);
      out.push_back(c);
    } else {
      float covered = duration - t;
      SlowMotionSegment c = seg;
      c.duration = c.remaining = covered;
      c.factor = c.currentFactor = std::max(seg.currentFactor, factor);
      c.applied = false;
      out.push_back(c);
      float rest = len - covered;
      // A rest of a millisecond or less is dropped rather than kept as a segment of its own.
      if (rest > 0.001f) {
        SlowMotionSegment r = seg;
        r.duration = r.remaining = rest;
        r.applied = false;
        out.push_back(r);
      }
    }
    t += len;
  }
  // The part of the request that outlasts the queue becomes a new segment: 2 s over 1.5 s of
  // segments adds one of 0.5 s.
  if (t < duration) out.push_back({duration - t, duration - t, factor, factor, false});
  m_Segments = std::move(out);
  Apply(m_Segments.front());
}

void TimeManager::StepSlowMotion(float gameStep) {
  if (!std::isfinite(gameStep) || gameStep < 0) return;
  float step = gameStep;
  // Each pass either uses the step up or removes a segment, so this ends.
  while (!m_Segments.empty() && step > 0) {
    SlowMotionSegment& head = m_Segments.front();
    // Segments last in real seconds, so the game step is divided by the velocity, which still
    // includes the head's factor: 0.05 at velocity 0.5 takes off 0.1 s.
    head.remaining -= step / m_Velocity;
    Unapply(head);
    if (head.remaining >= 0) {
      // The last fifth of a segment blends towards the next factor, or 1.0 when none follows. For
      // 2 s at factor 0.5 the blend starts at 0.4 s left, and at 0.2 s left the factor is 0.75.
      if (head.remaining < 0.2f * head.duration) {
        float next = m_Segments.size() > 1 ? m_Segments[1].factor : 1.0f;
        float t = head.remaining / (0.2f * head.duration);  // 1 at the start of the blend, 0 at its end
        head.currentFactor = next + (head.factor - next) * t;
        if (!(head.currentFactor > 0)) head.currentFactor = next;
      }
      Apply(head);
      step = 0;
    } else {
      // The overshoot is turned back into game time at the velocity without the finished segment
      // and spent on the next one.
      step = -m_Velocity * head.remaining;
      m_Segments.erase(m_Segments.begin());
    }
  }
}

void TimeManager::ClearSlowMotion() {
  if (!m_Segments.empty()) Unapply(m_Segments.front());
  for (SlowMotionSegment& s : m_Segments) Unapply(s);
  m_Segments.clear();
}

void TimeManager::ScaleByFrame(float strength) {
  if (!std::isfinite(strength)) return;
  // Strength 1 gives half speed, 0.1 is raised from 0.05 to 0.2, and 2 or more has no effect.
  float factor = strength / 2.0f;
  if (factor < 0.2f) factor = 0.2f;
  if (factor >= 1.0f) return;
  AddSlowMotion(2.0f, factor);
}

// ---- save ----

void TimeManager::Save(TextWriter& w) const {
  w.WriteKey("GlobalTime");
  w.WriteFloat(m_GlobalTime);
  w.WriteKey("GlobalRealTime");
  w.WriteFloat(m_GlobalRealTime);
  w.WriteKey("Velocity");
  w.WriteFloat(m_Velocity);
  w.WriteInt(m_Year);
  w.WriteInt(m_Month);
  w.WriteInt(m_Day);
  w.WriteInt(m_Hour);
  w.WriteInt(m_Minute);
  w.WriteFloat(m_Seconds);
  w.WriteKey("STIList");
  for (const SlowMotionSegment& s : m_Segments) {
    w.WriteKey("Item");
    w.WriteFloat(s.duration);
    w.WriteFloat(s.remaining);
    w.WriteFloat(s.factor);
    w.WriteFloat(s.currentFactor);
    w.WriteByte(s.applied ? 1 : 0);
  }
}

// Everything is read into locals and checked before the first member is set, so a refused calendar
// leaves this clock as it was.
bool TimeManager::Load(TextReader& r) {
  r.SkipKeyword("GlobalTime");
  float globalTime = r.ReadFloat();
  r.SkipKeyword("GlobalRealTime");
  float globalReal = r.ReadFloat();
  r.SkipKeyword("Velocity");
  float velocity = r.ReadFloat();
  int year = r.ReadInt(), month = r.ReadInt(), day = r.ReadInt(), hour = r.ReadInt(), minute = r.ReadInt();
  float seconds = r.ReadFloat();
  r.SkipKeyword("STIList");
  std::vector<SlowMotionSegment> segs;
  while (r.IsKeyword("Item", true)) {
    SlowMotionSegment s;
    s.duration = r.ReadFloat();
    s.remaining = r.ReadFloat();
    s.factor = r.ReadFloat();
    s.currentFactor = r.ReadFloat();
    s.applied = r.ReadBool();
    bool sane = std::isfinite(s.duration) && std::isfinite(s.remaining) && std::isfinite(s.factor) &&
                std::isfinite(s.currentFactor) && s.duration > 0 && s.factor > 0 && s.currentFactor > 0;
    if (!sane) {
      LogMessage(5, "Saved slow-motion segment refused");
      // All five fields have been read by now, so skipping a bad segment leaves the reader at the
      // next one.
      continue;
    }
    segs.push_back(s);
  }
  if (month < 0 || month > 11 || day < 1 || day > MonthLength(month) || hour < 0 || hour > 23 || minute < 0 ||
      minute > 59 || !std::isfinite(seconds) || seconds < 0 || seconds >= 60 || !std::isfinite(globalTime) ||
      !std::isfinite(globalReal)) {
    // The month is the file's own number, 0-based; adding one could overflow.
    LogMessage(5, "Saved calendar (year %d, month %d from 0, day %d) %d:%d refused", year, month, day, hour, minute);
    return false;
  }
  m_GlobalTime = globalTime;
  m_GlobalRealTime = globalReal;
  m_Year = year;
  m_Month = month;
  m_Day = day;
  m_Hour = hour;
  m_Minute = minute;
  m_Seconds = seconds;
  // The saved velocity includes the applied segment; both come back together.
  SetVelocity(velocity);
  m_Segments = std::move(segs);
  // Steps and timer remainders are not saved, so a loaded game starts them from zero.
  m_RealStep = m_GameStep = m_ScriptRealAcc = m_ScriptGameAcc = 0;
  UpdateSunIndex();
  return true;
}
