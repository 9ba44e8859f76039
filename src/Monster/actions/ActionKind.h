// The kinds of queued actions.
#pragma once
#include <cstdint>

// What a queued action does. Saves, recordings and peers carry it as a number
// 0..43; the numbers without a name are kinds nothing builds.
enum class ActionKind : std::int32_t {
  akStep = 0,
  akTurn = 1,
  akStepTurn = 2,
  akPose = 3,
  akHold = 4,
  akWait = 5,
  akAim = 6,
  akShot = 8,
  akThrow = 9,
  akLaunch = 10,
  akSetTrap = 11,
  akDisarm = 12,
  akPrepareFire = 13,
  akReload = 14,
  akPickUp = 15,
  akPutDown = 16,
  akInventory = 17,
  akUseKit = 18,
  akDoor = 19,
  akLightSwitch = 20,
  akLadderClimb = 21,
  akLadderEnd = 22,
  akHandToHand = 23,
  akThrowToActor = 24,
  akPush = 25,
  akQuestEvent = 26,
  akHitReaction = 27,
  akFirstAid = 29,
  akTalk = 31,
  akLeaveSector = 32,
  akGraphResume = 33,
  akGraphCommand = 34,
  akWeaponCheck = 35,
  akPocketTransfer = 36,
  akDeferred = 37,
  akWakeUp = 38,
  akVictory = 39,
};
constexpr int kActionKindCount = 44;
// The kind's number, as saves, recordings, peers and the per-kind tables use it.
constexpr int KindNumber(ActionKind kind) { return static_cast<int>(kind); }
// The kind a number read from outside names; false when it is out of range.
constexpr bool KindFromNumber(int number, ActionKind& kind) {
  if (number < 0 || number >= kActionKindCount) return false;
  kind = static_cast<ActionKind>(number);
  return true;
}
