// A timed call run by the effect manager in game or real time, once or
// repeating: fuses of explosives, the pace of voice remarks, mine checks.
#pragma once
#include <cstdint>
#include <string>

struct EffItem;

// What started a timer; only saves read it.
enum TimerFunc : int {
  tfNone = 0,
  tfFuse = 1,           // an explosive's fuse burns down
  tfSecondStage = 2,    // the explosive goes off
  tfCloseCall = 3,      // an actor's queued remark
  tfEnemySighting = 4,  // an actor's sighting remarks
  tfMineWatch = 5,      // the local side may see the explosive
};

struct EffectTimer {
  using Callback = void (*)(void* data);
  using CallbackWithArgument = void (*)(void* data, int argument);
  std::int32_t FuncType = 0;
  float TimeLeft = 0;
  float period = 0;
  bool repeat = false;
  Callback callback = nullptr;
  void* data = nullptr;  // not owned
  // A call that takes a number with its data (a voice remark's counter).
  CallbackWithArgument callbackWithArgument = nullptr;
  std::int32_t argument = 0;

  // The step callback: counts down and calls back; false once a single
  // timer has called back.
  static bool Step(void* timer, float dt);
  static void Free(void* timer, int reason);
};

// The calls of the saved kinds (fuse, second stage, mine watch), which the
// explosives register; a loaded timer of such a kind gets its call back.
void SetTimerCallbackForType(int funcType, EffectTimer::Callback callback);
EffectTimer::Callback TimerCallbackForType(int funcType);
// Timers of these kinds name their explosive in saves.
inline bool TimerNamesObject(int funcType) {
  return funcType == tfFuse || funcType == tfSecondStage || funcType == tfMineWatch;
}

// A new timer item of type 12 in the running list (not pausable).
EffItem* StartEffectTimer(int funcType, float seconds, void* data, EffectTimer::Callback callback, bool realTime,
                          bool repeat);

// A line of screen text that stays for some seconds and fades out over its
// last 1.3 s (unless noFade); stepped, and so drawn, in the tactical frame.
struct FloatingText {
  std::string text;
  int x = 0, y = 0;
  std::uint32_t colour = 0;
  int font = 0;
  float total = 0, left = 0;
  bool noFade = false;

  static bool Step(void* text, float dt);
  static void Draw(void* text);
  static void Free(void* text, int reason);
  // The colour drawn now.
  std::uint32_t Colour() const;
};

EffItem* ShowFloatingText(int x, int y, const char* text, std::uint32_t colour, int font, float seconds, bool noFade);
