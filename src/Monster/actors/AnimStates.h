// What movement animation states mean and which one a move plays: the traits
// of a state (action class, movement class, pose, side), the state a step,
// turn or hold of a given walk type and pose plays, and the headings an actor
// must take to walk, step back or side-step from one point to another.
#pragma once
#include <cstdint>

#include "Monster/actions/ActionKind.h"
#include "core/MathTypes.h"

struct QueuedAction;

// The row of a pose (0 lie, 1 sit, 2 stand) in the per-pose state tables;
// any other value reads as standing.
constexpr int PoseIndex(int pose) { return pose >= 0 && pose <= 2 ? pose : 2; }

// Animation state numbers used by the movement tables (0..176).
enum AnimState : int {
  asClimbUpStand = 35,
  asClimbDownStand = 36,
  asClimbUpFinalStand = 37,
  asClimbDownFinalStand = 38,
  asExplStand = 55,
  asExplSit = 57,
  asExplLay = 58,
  asFrunStand = 59,
  asIdleStand = 69,
  asIdleWoundedStand = 70,
  asIdleSit = 71,
  asIdleWoundedSit = 72,
  asIdleLay = 73,
  asRaimStand = 81,
  asRunStand = 90,
  asRunSit = 91,
  asStepLStand = 101,
  asStepLSit = 102,
  asStepLLay = 103,
  asStepLStepLay = 104,
  asStepRStand = 105,
  asStepRSit = 106,
  asStepRLay = 107,
  asStepRStepLay = 108,
  asTurnL15Stand = 118,
  asTurnL15Sit = 119,
  asTurnL15Lay = 120,
  asTurnL45Stand = 121,
  asTurnL45Lay = 123,
  asTurnR15Stand = 124,
  asTurnR45Lay = 129,
  asWalkStand = 135,
  asWalkWoundedStand = 136,
  asWalkSit = 137,
  asWalkWoundedSit = 138,
  asWalkLay = 139,
  asCreepStand = 140,
  asRunCreepStand = 141,
  asCreepSit = 142,
  asRunCreepSit = 143,
  asBackStepStand = 144,
  asBackStepSit = 145,
  asBackStepLay = 146,
  asStandWin = 162,
  asSleepToStand = 175,
};
constexpr int kAnimStates = 177;

// The states of one action in each pose (by PoseIndex): lying, sitting, standing.
inline constexpr int kPoseIdleStates[3] = {asIdleLay, asIdleSit, asIdleStand};
inline constexpr int kPoseAimStates[3] = {7, 6, 5};
inline constexpr int kPoseShootStates[3] = {96, 94, 92};
inline constexpr int kPoseReloadStates[3] = {86, 84, 82};
inline constexpr int kPoseLauncherReloadStates[3] = {87, 85, 83};
inline constexpr int kPoseThrowStates[3] = {117, 116, 114};
inline constexpr int kPoseUseStates[3] = {132, 131, 130};

// Action classes of a state.
enum : int { acMove = 0, acTurn = 1, acOther = 4 };

// The traits of a state. moveClass is set to 0 first; side is left as it was
// where the state has no side.
void GetAnimStateTraits(int state, int& actionClass, int& moveClass, int& pose, std::uint8_t& side);
int GetAnimStateMoveClass(int state);

// The state a move plays: kind 1 turn, 4 stand still, 0 walk step (by walk
// type and pose); anything else IDLE_STAND. `wounded` picks the wounded walk
// and idle states.
int SelectMoveAnimState(ActionKind kind, int walkType, int pose, bool right, bool wounded);

// Angles (pitch, yaw, roll) to face for a move from a to b with the walk
// type; the turn never exceeds half a revolution. A side step may bring
// from.y into [0, 2 pi] as well.
void ComputeTurn(Vec3& from, const Vec3& a, const Vec3& b, int walkType, Vec3& to);
// A new turn action (kind 1) from `from` to the heading ComputeTurn gives;
// its time and animation state are the caller's. Null when the pool is exhausted.
QueuedAction* BuildTurnAction(Vec3 from, const Vec3& a, const Vec3& b, int walkType);
