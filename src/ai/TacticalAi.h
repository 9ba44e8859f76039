// The state of the tactical AI while a level is loaded: per side the table
// of groups, the retreat and no-weapon groups and the enemy reports; the
// undiscovered dead, the warnings and the zone tree; and the per-frame tick
// of the computer sides.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "ai/AiGroup.h"
#include "ai/tasks/AiTask.h"

class ZMonster;
class AiGroup;
struct ZoneNode;

inline constexpr int kAiSides = 16;

struct SideAi {
  AiUnit* m_Reports = nullptr;
  std::vector<std::unique_ptr<AiGroup>> m_Groups;
  int m_RetreatGroup = -1;
  int m_NoWeaponGroup = -1;

  int GroupCount() const { return int(m_Groups.size()); }
  AiGroup* Group(int index) const {
    return index >= 0 && index < GroupCount() ? m_Groups[std::size_t(index)].get() : nullptr;
  }
};

struct TacticalAiState {
  SideAi sides[kAiSides];
  AiUnit* m_UnknownDeads = nullptr;
  ZoneNode* m_ZoneRoot = nullptr;
  bool m_PlayerHasEnemies = false;
  bool m_SideHasEnemies = false;
  // Set while the sector's entry command runs: destroyed groups leave their
  // actors' group numbers alone.
  bool m_EnteringSector = false;
  // `dev_ai off` skips the tick.
  bool m_Disabled = false;
  // The generator's state where the level was entered (StartTacticalAi):
  // the groups' own streams are keyed from it.
  std::uint32_t m_Seed = 1;
};

TacticalAiState& TheTacticalAi();
// The side's state; null outside 0..15.
SideAi* AiSide(int side);
AiGroup* FindAiGroup(int side, int index);
// The group of an actor (by its side and group number), or null.
AiGroup* GroupOfActor(const ZMonster* actor);

void ResetTacticalAi();
// A level or sector entered, a game loaded: the AI starts afresh and the
// groups' streams are keyed from the generator's state here (a reset for a
// change of sides keeps the key).
void StartTacticalAi();
void FreeTacticalAi();
void RemoveSideAi(int side);
void MoveSideAi(int from, int to);
// After the sides were rebuilt: no group is shared between two counted
// sides, and the members of each counted side without a group of it form
// a new group there.
void RebuildSidesFromAi();
// An actor leaves its group (the side table takes it off a side).
void RemoveFromAiGroup(ZMonster* actor);

bool PlayerSideHasEnemies();
bool SideHasEnemies(int side);
bool AnyEnemiesPresent();
// A calm actor of a scripted side that one of the player's men within 10 m
// aims at: his warning and his turn come on the clock, not on the few ticks
// a quiet level gets.
bool AnyCalmActorAimedAt();
// Whether the tactical AI runs every frame (else every 3 to 8 seconds).
bool AiNeedsEveryFrame();

// The step of every bot side (the caller skips it on the recorder screen and
// while orders are rehearsed in hard pause; a network client skips it here).
void TickTacticalAi(float dt);
void TickComputerSide(int side, float dt);
// Where a computer side's step spends its time, in microseconds added up
// phase by phase. Only a benchmark sets one; unset, each phase pays one test.
struct AiPhaseTimes {
  double reports = 0, deads = 0, plans = 0, maintenance = 0;
};
void SetAiPhaseTimes(AiPhaseTimes* times);
void TickScriptedSide(int side, float dt);
// Marks of the zone tree's root list + 1 over the side's group count.
int ZoneShare(int side);

// An actor's scripted action ended: true when a unit of a scripted side's
// group is this actor with tasks (the caller runs the next AI tick at the
// next frame); its calm idle task, first or second, walks on at its next run.
bool FinishScriptTask(ZMonster* actor);
// A quest script's hold on a group: a scripted follow plan (type 18) made
// with `param` on top, unless the top plan is scripted already (it stays).
// False when nothing was pushed.
bool PushScriptedPlan(AiGroup* group, int param);
// A report of the target (kind 5) to the group of each listed actor, once
// per group.
void SetAiGroupTarget(ZMonster* target, const std::vector<ZMonster*>& members);

// The tasks' upward calls (re-think, enemy values) as the game answers them;
// the composition root installs them with SetAiTaskUpcalls.
AiTaskUpcalls TacticalAiUpcalls();
