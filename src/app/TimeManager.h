// The one game clock: the real and game time steps of the frame, the time
// scale Velocity, frames per second, the calendar (from 17 May 2005, 14:25),
// slow-motion segments and the quest scripts' timers.
//
// The elapsed time is read straight from the monotonic clock; the answers are
// those of a timing thread (0.001 s when the clock did not move).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class TextReader;
class TextWriter;

struct SlowMotionSegment {
  float duration = 0;
  float remaining = 0;
  float factor = 1;
  float currentFactor = 1;
  bool applied = false;
};

class TimeManager {
 public:
  // Seconds of a monotonic clock; tests replace it.
  using ClockFn = double (*)();

  TimeManager();

  float QueryElapsed();
  void Update(bool allowScriptTimers);
  void Advance(float gameSeconds);
  void SetTimeOfDay(int hours, int minutes, float seconds);
  void UpdateSunIndex();
  // "%d %s, %d, %.2d:%.2d." with the year, else "%d %s, %.2d:%.2d"; seconds add ".%.2d".
  const char* FormatGameDate(bool withSeconds, bool withYear);

  void Save(TextWriter& w) const;
  bool Load(TextReader& r);

  void AddSlowMotion(float duration, float factor);
  void StepSlowMotion(float gameStep);
  void ClearSlowMotion();
  // Explosions: factor strength / 2 (at least 0.2, none at 1.0 or more) for 2 s.
  void ScaleByFrame(float strength);
  // A bullet of that life (seconds) whose half life is a second or less:
  // time runs at half speed for max(0.2, life / 2) seconds.
  void RequestBulletTime(float life);

  // Sets the time scale, kept finite and within [kMinVelocity, kMaxVelocity].
  void SetVelocity(float v);
  float Velocity() const { return m_Velocity; }
  // The next real step, once (the console and recordings use it); refused when not finite or negative.
  void ForceNextStep(float seconds);

  static int SunIndexForMinute(int minuteOfDay);
  static int MonthLength(int month);
  static void SetClock(ClockFn fn);  // null: the real clock

  static constexpr float kMaxRealStep = 0.1f;
  static constexpr float kMinVelocity = 0.001f;
  static constexpr float kMaxVelocity = 10000.0f;  // the strategic map runs at up to 10000

  // Counters and steps of the current frame.
  double m_LastClock = 0;
  float m_Elapsed = 0;
  int m_FrameCount = 0;
  // Calendar: month 0..11, day 1..31.
  int m_Year = 2005, m_Month = 4, m_Day = 17, m_Hour = 14, m_Minute = 25;
  float m_Seconds = 0;
  float m_GlobalTime = 0;      // total game seconds, 0 at 14:25
  float m_GlobalRealTime = 0;  // total real seconds
  float m_RealStep = 0;
  float m_ScriptRealAcc = 0;
  float m_ScriptGameAcc = 0;
  float m_GameStep = 0;
  float m_Fps = 0;
  float m_ForcedStep = -1.0f;
  int m_SunIndex = 0;
  std::vector<SlowMotionSegment> m_Segments;  // the head is [0]

 private:
  void Apply(SlowMotionSegment& s);
  void Unapply(SlowMotionSegment& s);
  float m_Velocity = 1.0f;
  std::string m_DateText;
};

extern TimeManager* gTimeManager;

// The computer's local date: "%d %s, %d, %.2d:%.2d" (and ".%.2d" with seconds).
std::string FormatLocalDate(bool withSeconds);
// The localised month name (strings 682..693).
const char* MonthName(int month);
