/*
 * Translates between movement requests and animation state numbers, and works out the headings
 * moves need. SelectMoveAnimState goes from an action kind, walk type and pose to a state, while
 * the traits table goes back from a state to its classes, pose and side. ComputeTurn finds the
 * heading for a walk, back step or side step, and BuildTurnAction wraps it in a queued action.
 * Apart from taking that action from the pool, the functions keep no state of their own.
 */
#include "Monster/actors/AnimStates.h"

#include <cmath>

#include "Monster/actions/ActionHooks.h"
#include "core/Maths.h"

namespace {

// A quarter turn as the side-step rule has it.
constexpr float kSideStepTurn = 1.5704823f;

// Into [0, 2 pi] by whole turns, as repeated adding and subtracting would; a
// far-off (or non-finite) heading is reduced at once so that no loop can hang.
void IntoOneTurn(float& v) {
  // No whole turn can bring a NaN or an infinity into range, so such a value is left as it is.
  if (!std::isfinite(v)) return;
  // fmod keeps the sign, so the loops below still have to finish the job: -60 becomes about -3.45
  // and then 2.83.
  if (std::fabs(v) > 8 * kTwoPi) v = std::fmod(v, kTwoPi);
  while (v < 0) v += kTwoPi;
  while (v > kTwoPi) v -= kTwoPi;
}

// One row of the state table; the field order is relied on by the braced returns below.
struct Traits {
  int actionClass, moveClass, pose, side;  // side -1: left unchanged
};

Traits TraitsOf(int s) {
  switch (s) {
    case asFrunStand:
      return {acMove, 2, 2, -1};
    case asIdleStand:
      return {acOther, 0, 2, 0};
    case asIdleSit:
      return {acOther, 0, 1, 0};
    case asIdleLay:
      return {acOther, 0, 0, 0};
    case asRunStand:
      return {acMove, 1, 2, -1};
    case asRunSit:
      return {acMove, 1, 1, -1};
    case asStepLStand:
      return {acMove, 4, 2, 0};
    case asStepLSit:
      return {acMove, 4, 1, 0};
    case asStepLLay:
      return {acMove, 5, 0, 0};
    case asStepRStand:
      return {acMove, 4, 2, 1};
    case asStepRSit:
      return {acMove, 4, 1, 1};
    case asStepRLay:
      return {acMove, 5, 0, 1};
    case asWalkStand:
      return {acMove, 0, 2, 0};
    case asWalkSit:
      return {acMove, 0, 1, 0};
    case asWalkLay:
      return {acMove, 0, 0, 0};
    case asCreepStand:
      return {acMove, 6, 2, -1};
    case asCreepSit:
      return {acMove, 6, 1, -1};
    case asRunCreepStand:
      return {acMove, 7, 2, -1};
    case asRunCreepSit:
      return {acMove, 7, 1, -1};
    case asBackStepStand:
      return {acMove, 3, 2, -1};
    case asBackStepSit:
      return {acMove, 3, 1, -1};
    case asBackStepLay:
      return {acMove, 3, 0, -1};
    default:
      break;
  }
  // The six turn states of each side run stand, sit, lay for 15 and 45 degrees.
  if (s >= asTurnL15Stand && s <= asTurnR45Lay) {
    // The offset gives both answers. State 122 has k = 4: pose 2 - 1 = 1, sitting, side 0. State
    // 129 has k = 11: pose 2 - 2 = 0, lying, side 1. This holds only while the twelve turn states
    // keep consecutive numbers.
    const int k = s - asTurnL15Stand;
    return {acTurn, 0, 2 - k % 3, k < 6 ? 0 : 1};
  }
  // States without a row read as a standing action that is neither a move nor a turn.
  return {acOther, 0, 2, -1};
}

}  // namespace

void GetAnimStateTraits(int state, int& actionClass, int& moveClass, int& pose, std::uint8_t& side) {
  moveClass = 0;
  const Traits t = TraitsOf(state);
  actionClass = t.actionClass;
  moveClass = t.moveClass;
  pose = t.pose;
  if (t.side >= 0) side = std::uint8_t(t.side);
}

int GetAnimStateMoveClass(int state) { return TraitsOf(state).moveClass; }

int SelectMoveAnimState(ActionKind kind, int walkType, int pose, bool right, bool wounded) {
  // The direction is not looked at: a turn to the right gets the same state as one to the left.
  if (kind == ActionKind::akTurn) return pose == 0 ? asTurnL15Lay : pose == 1 ? asTurnL15Sit : asTurnL15Stand;
  if (kind == ActionKind::akHold) {
    if (pose == 0) return asIdleLay;
    if (pose == 1) return asIdleSit;
    return wounded ? asIdleWoundedStand : asIdleStand;
  }
  if (kind != ActionKind::akStep) return asIdleStand;
  switch (walkType) {
    case 0:
      if (pose == 0) return asWalkLay;
      if (pose == 1) return wounded ? asWalkWoundedSit : asWalkSit;
      return wounded ? asWalkWoundedStand : asWalkStand;
    case 1:
      // Lying actors have no run, so they crawl with the walking state.
      return pose == 0 ? asWalkLay : pose == 1 ? asRunSit : asRunStand;
    case 2:
      // This gait exists only standing, so the pose is ignored.
      return asFrunStand;
    case 3:
      return pose == 0 ? asBackStepLay : pose == 1 ? asBackStepSit : asBackStepStand;
    case 4:
    case 5:
      if (pose == 0) return right ? asStepRLay : asStepLLay;
      if (pose == 1) return right ? asStepRSit : asStepLSit;
      return right ? asStepRStand : asStepLStand;
    case 6:
      // Walk types 6 and 7 have no lying state; the standing idle is returned then.
      return pose == 0 ? asIdleStand : pose == 1 ? asCreepSit : asCreepStand;
    case 7:
      return pose == 0 ? asIdleStand : pose == 1 ? asRunCreepSit : asRunCreepStand;
    default:
      return asIdleStand;
  }
}

void ComputeTurn(Vec3& from, const Vec3& a, const Vec3& b, int walkType, Vec3& to) {
  // Copies pitch and roll; only the yaw is worked out below.
  to = from;
  const float y = Vec3YawTo(a, b);
  to.y = y;
  if (walkType == 3) {
    // A back step faces away from the goal: for a goal at yaw 1 the heading is 1 - pi = -2.14,
    // brought up to 4.14.
    to.y = y - kPi;
    if (to.y < 0) to.y += kTwoPi;
  } else if (walkType == 4 || walkType == 5) {
    // Moves the start heading to within half a turn of the goal's yaw, so that the comparison
    // below picks the nearer side and is not misled by the wrap at a full turn.
    if (y - from.y > kPi) from.y += kTwoPi;
    if (y - from.y < -kPi) from.y -= kTwoPi;
    // The body ends a quarter turn short of the goal on the side it comes from. Facing 0 with the
    // goal at 1.57 it hardly turns at all and steps sideways.
    to.y = y >= from.y ? y - kSideStepTurn : y + kSideStepTurn;
    IntoOneTurn(to.y);
    IntoOneTurn(from.y);
  }
  // Takes the short way round, so that blending from the start to the end never spins the long
  // way: from 0.1 to 6.2 becomes 0.1 to -0.083. The result may therefore lie outside 0 to a full
  // turn.
  if (to.y - from.y > kPi) to.y -= kTwoPi;
  if (to.y - from.y < -kPi) to.y += kTwoPi;
}

QueuedAction* BuildTurnAction(Vec3 from, const Vec3& a, const Vec3& b, int walkType) {
  Vec3 to;
  ComputeTurn(from, a, b, walkType, to);
  QueuedAction* action = NewQueuedAction(ActionKind::akTurn);
  if (!action) return nullptr;
  action->Destination = to;
  // The start is a copy that ComputeTurn may have shifted by a full turn. The shifted one must be
  // stored, since the destination is measured against it.
  action->Origin = from;
  return action;
}
