// The calm actor's idle behaviour (task type 23): it faces the player's
// actors who come near, wanders from mark to linked mark, chats with its own
// side and, aimed at for long enough, warns once and turns hostile.
#pragma once

class ZMonster;
struct AiTask;
struct NavMark;

AiTask* NewCalmIdleTask();
bool RunCalmIdleTask(ZMonster* actor, AiTask* task, int flag);
// The actor walks on at its next run (a payload is made when missing).
void ResetCalmIdleTimer(AiTask* task);
// The other actor's weapon is raised and it faces me within 18 degrees.
bool IsAimingAtMe(ZMonster* me, ZMonster* other);
// The actor stands within 1 m of the mark's centre.
bool IsAtMark(const NavMark* mark, ZMonster* actor);
// A talk is queued on the actor, or on one of its side naming it.
bool IsInConversation(ZMonster* actor);
// Among the marks linked to `mark` in the level's graph: the free ones, or
// all when none is free; one drawn among them. Null, drawing nothing, when
// the mark has no links (or the level no graph).
NavMark* PickLinkedMark(const NavMark* mark);
