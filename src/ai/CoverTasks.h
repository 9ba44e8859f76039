// The take-cover task's builder: the first enemy (or bullet in flight) near
// the actor makes it run for cover, or sit down and hold.
#pragma once

class ZMonster;
struct AiTask;

// next unchanged when nothing lies within squared distance r2.
AiTask* BuildTakeCoverTask(ZMonster* actor, float r2, float holdChance, AiTask* next);
