// The movement tasks: walk or run to a point, approach a point or an actor,
// follow an actor, fetch a ground item, leave the sector. Each run queues
// one leg and looks at its goal again when the leg is walked.
#pragma once
#include "core/MathTypes.h"

class GroundItem;
class ZMonster;
struct AiTask;

AiTask* NewRunToTask(const Vec3& point, int doorMode, AiTask* next);
AiTask* NewApproachPointTask(const Vec3& point, bool run, AiTask* next);
AiTask* NewFollowActorTask(ZMonster* target, AiTask* next);
// Null without an item.
AiTask* NewPickUpItemTask(GroundItem* item);

// The actor's queued end position is within dist of the target (or less
// than 0.1 above it).
bool IsWithinReach(ZMonster* actor, ZMonster* target, float dist);
// Ten points round the target that its eyes see, the first reachable one
// walked to (or stood on at once); see the task of type 0.
bool ApproachActor(ZMonster* actor, ZMonster* target, float dist, bool placeAtOnce, bool placeOnFailure);

// The run callbacks of the movement types, for the task table.
bool RunApproachActorTask(ZMonster* actor, AiTask* task, int flag);
bool RunGoToTask(ZMonster* actor, AiTask* task, int flag);
bool RunRunToTask(ZMonster* actor, AiTask* task, int flag);
bool RunApproachPointTask(ZMonster* actor, AiTask* task, int flag);
bool RunFollowActorTask(ZMonster* actor, AiTask* task, int flag);
bool RunStepToTask(ZMonster* actor, AiTask* task, int flag);
bool RunGoToAvoidingTask(ZMonster* actor, AiTask* task, int flag);
bool RunPickUpItemTask(ZMonster* actor, AiTask* task, int flag);
bool RunLeaveSectorTask(ZMonster* actor, AiTask* task, int flag);
// The reaching test of the types that walk to Point: true when the task is
// done (the actor is put on the point within 0.1).
bool ReachedTaskPoint(ZMonster* actor, const AiTask* task, float tolerance);
// The side index of the local player's side, for the second path searches.
int LocalPlayerSideIndex();
