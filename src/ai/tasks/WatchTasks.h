// The tasks that keep a weapon trained on a place: aim at a point with an
// aim kind, or watch a point for as long as it would take to notice
// something there, in the quickest way of looking.
#pragma once
#include "core/MathTypes.h"

class ZMonster;
struct AiTask;

AiTask* NewAimAtTask(const Vec3& point, int aimKind);

// The quickest way of looking at the point (aim kind 0, 3 or 4) and the
// seconds it needs, as the watch task's first run weighs them.
struct WatchChoice {
  int aimKind = 0;
  float time = 0;
};
WatchChoice ChooseWayOfLooking(ZMonster* actor, const Vec3& point);
// The seconds a watch task's first run settled on (1e6 before it ran or
// when it gave up).
float WatchTaskTime(const AiTask* task);

bool RunAimAtTask(ZMonster* actor, AiTask* task, int flag);
bool RunWatchPointTask(ZMonster* actor, AiTask* task, int flag);
