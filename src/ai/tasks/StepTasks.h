// Short tactical moves and holding still: a step while turning to face an
// actor, a step back, a side step out of a blocked line of fire, running
// for cover or sitting down to hold, and staying put under enemy fire.
#pragma once
#include "core/MathTypes.h"

class ZMonster;
struct AiTask;

AiTask* NewStepFacingTask(const Vec3& point, ZMonster* face);
AiTask* NewStepBackTask(const Vec3& point);
// A side step to the point, facing the actor; lying with the lying gait
// unless told otherwise.
AiTask* NewSideStepTask(const Vec3& point, ZMonster* face, int walkType = 5, int pose = 0);
AiTask* NewHoldUnderFireTask(float x, float y, float z, AiTask* next);
// A side step that clears the actor's line of fire at the enemy; null when
// the line is clear or no step within three lengths clears it.
AiTask* BuildSideStepTask(ZMonster* actor, ZMonster* enemy);

bool RunStepFacingTask(ZMonster* actor, AiTask* task, int flag);
bool RunStepBackTask(ZMonster* actor, AiTask* task, int flag);
bool RunSideStepTask(ZMonster* actor, AiTask* task, int flag);
bool RunHoldUnderFireTask(ZMonster* actor, AiTask* task, int flag);
bool RunTakeCoverTask(ZMonster* actor, AiTask* task, int flag);
