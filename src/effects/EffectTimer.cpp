#include "effects/EffectTimer.h"

#include "core/SmallBlockPool.h"
#include "effects/EffectManager.h"
#include "effects/EffectsHooks.h"

bool EffectTimer::Step(void* p, float dt) {
  auto* t = static_cast<EffectTimer*>(p);
  // Orders being planned hold every timer, real time ones too.
  if (GetEffectsHooks().IsMainSelectedPlanning()) return true;
  t->TimeLeft -= dt;
  if (t->TimeLeft >= 0) return true;
  if (t->callback) t->callback(t->data);
  if (!t->repeat) return false;
  // The overshoot is dropped: at most one call a frame.
  t->TimeLeft = t->period;
  return true;
}

void EffectTimer::Free(void* p, int) { PoolDelete(static_cast<EffectTimer*>(p)); }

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
