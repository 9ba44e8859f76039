// What the controller's source files share among themselves.
#pragma once
#include <vector>

#include "core/MathTypes.h"

class Item;
class ZMonster;
struct MineInfo;
struct NavMark;

// A mine's type that is laid peg by peg.
constexpr int kStringMine = 2;
// The quarter turn the marker sprites are tilted by (as the game's data has it).
constexpr float kQuarterTurn = 1.5704822f;
// How far above the picked surface a spot marker stands.
constexpr float kSpotLift = 0.0375f;

// The side's living members in the side's list order, and in the HUD's slot
// order (ascending GUMID, as the portraits stand).
std::vector<ZMonster*> SideMembers(int side);
std::vector<ZMonster*> SlotMembers(int side);
// The mine in the actor's hands (null: none, or no actor).
const MineInfo* MineInHands(ZMonster* a);
bool IsStringMineInHands(ZMonster* a);
// The mine controller (detonator) in the actor's hands, or null.
Item* MineControllerInHands(ZMonster* a);

// How a stance step is queued: behind the pending actions (append) or in
// their place; with a quest event naming the step after it (the tutorial);
// the doll's third pin holds an item (a lying actor cannot roll then).
struct StanceOptions {
  bool append = false;
  bool tutorialNotes = false;
  bool thirdPinHeld = false;
};
// The stance step of Alt + click toward the point (its height is the
// actor's): a step to a neighbouring mark, round a corner, sideways or back.
// True when a step was queued or the direction needs none.
bool StanceStepToward(ZMonster& actor, Vec3 point, bool cornerOnly, const StanceOptions& options = {});
// The first navigation mark on the way between two points that cannot be
// walked straight (null when they can, or when no way is found).
NavMark* FindFirstRouteMark(const Vec3& from, const Vec3& to);
