/*
 * Runs timed calls and fading screen text as items of the effect manager. The Start and Show
 * functions allocate a record from the pool, wrap it in an EffItem and link that; the manager then
 * calls Step each frame until it answers false, and Free returns the record to the pool. A small
 * table maps timer kinds to callbacks, so that a loaded timer can find its call again.
 */
#include "effects/EffectTimer.h"

#include <cstring>

#include "Monster/actors/ActorSelection.h"
#include "Monster/senses/OrderPlanning.h"
#include "core/Log.h"
#include "core/SmallBlockPool.h"
#include "effects/EffectManager.h"
#include "effects/EffectsHooks.h"
#include "render/Overlay2D.h"

namespace {

// Indexed by TimerFunc, 0 to 5. A new kind beyond that needs a larger table and wider range checks
// in both functions below.
EffectTimer::Callback gTypeCallbacks[6] = {};

}  // namespace

void SetTimerCallbackForType(int funcType, EffectTimer::Callback callback) {
  if (funcType >= 0 && funcType < 6) gTypeCallbacks[funcType] = callback;
}

EffectTimer::Callback TimerCallbackForType(int funcType) {
  return funcType >= 0 && funcType < 6 ? gTypeCallbacks[funcType] : nullptr;
}

// The call comes only once the time is below zero, not at zero: 0.5 s in steps of 0.25 s reaches 0
// on the second step and calls on the third. While orders are planned no time is taken off, so the
// timer resumes where it stood.
bool EffectTimer::Step(void* p, float dt) {
  auto* t = static_cast<EffectTimer*>(p);
  // Orders being planned hold every timer, real time ones too.
  if (IsMainSelectedPlanning(MainSelected())) return true;
  t->TimeLeft -= dt;
  if (t->TimeLeft >= 0) return true;
  if (TimerNamesObject(t->FuncType) && !t->data && t->callback) {
    // A loaded timer whose explosive never turned up: nothing to call.
    LogMessage(4, "Effects: a timer of kind %d lost its object; it ends without its call", int(t->FuncType));
    return false;
  }
  if (t->callback) t->callback(t->data);
  if (t->callbackWithArgument) t->callbackWithArgument(t->data, t->argument);
  if (!t->repeat) return false;
  // The overshoot is dropped: at most one call a frame.
  t->TimeLeft = t->period;
  return true;
}

// Frees only the record; what `data` points at belongs to someone else.
void EffectTimer::Free(void* p, int) { PoolDelete(static_cast<EffectTimer*>(p)); }

// Without a manager nothing is allocated and the answer is null. callbackWithArgument stays null
// here, so a caller that wants it sets it on the returned item's record.
EffItem* StartEffectTimer(int funcType, float seconds, void* data, EffectTimer::Callback callback, bool realTime,
                          bool repeat) {
  if (!gEffectManager) return nullptr;
  auto* t = PoolNew<EffectTimer>();
  t->FuncType = funcType;
  t->TimeLeft = t->period = seconds;
  t->repeat = repeat;
  t->callback = callback;
  t->data = data;
  auto* item = new EffItem(etTimer, t);
  item->realTime = realTime;
  item->onStep = &EffectTimer::Step;
  item->onFree = &EffectTimer::Free;
  item->LinkInto(0);
  return item;
}

// Scales only the alpha byte. With colour 0xFFFFFFFF and 0.65 s left, 255 * 0.5 is cut to 127,
// giving 0x7FFFFFFF. Text shown for less than 1.3 s in total keeps its full colour, as it would
// otherwise start half faded.
std::uint32_t FloatingText::Colour() const {
  if (noFade || total < 1.3f || left > 1.3f) return colour;
  const std::uint32_t a = std::uint32_t(float(colour >> 24) * (left / 1.3f));
  return (a > 255 ? 255u : a) << 24 | (colour & 0x00FFFFFFu);
}

bool FloatingText::Step(void* p, float dt) {
  auto* t = static_cast<FloatingText*>(p);
  t->left -= dt;
  return t->left > 0;
}

void FloatingText::Draw(void* p) {
  const auto* t = static_cast<const FloatingText*>(p);
  DrawText2D(t->x, t->y, t->text.c_str(), t->Colour(), t->font);
}

void FloatingText::Free(void* p, int) { PoolDelete(static_cast<FloatingText*>(p)); }

// Leaves the item at its default of real time, so `seconds` does not follow the game's time step.
// Null text is shown as an empty line.
EffItem* ShowFloatingText(int x, int y, const char* text, std::uint32_t colour, int font, float seconds, bool noFade) {
  if (!gEffectManager) return nullptr;
  auto* t = PoolNew<FloatingText>();
  t->text = text ? text : "";
  t->x = x;
  t->y = y;
  t->colour = colour;
  t->font = font;
  t->total = t->left = seconds;
  t->noFade = noFade;
  auto* item = new EffItem(etFloatingText, t);
  item->onStep = &FloatingText::Step;
  item->onDraw = &FloatingText::Draw;
  item->onFree = &FloatingText::Free;
  item->SetRunning(true);
  return item;
}
