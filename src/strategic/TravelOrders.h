// Travel orders: what a character away from the loaded level was told to
// do once the right sector is loaded (walk or run to a key place or to
// another character, die, be dismissed), and the quest groups' tasks that
// every sector carries until they have run. Main thread only.
#pragma once
#include <vector>

#include "strategic/StrategicWorld.h"

class CharacterEntry;
class ZMonster;
struct KeyPlace;

enum TravelOrderType : int {
  toWalkToPlace = 0,
  toRunToPlace = 1,
  toWalkToCharacter = 2,
  toRunToCharacter = 3,
  toDie = 4,
  toDismiss = 5,
  toNothing = 6,
  toKillGroup = 7,
  toDisbandGroup = 8,
};

// One pass over a list in order: an order whose moment has come runs and
// goes; one that cannot run stays, unless an order of this pass ran. An
// order to follow a character that no longer exists raises "<name> can't
// go" and goes. owner: the list's character (none for a sector's tasks).
void RunTravelOrders(CharacterEntry* owner, std::vector<SectorTask>& list);
// Every character's orders, then the loaded sector's tasks.
void RunAllTravelOrders();

// To the other character: walking up now when the player is where the other
// is (the character comes over from its sector first), else as an order.
void GoToCharacter(CharacterEntry& e, CharacterEntry& other, bool run);
void GoToKeyPlace(CharacterEntry& e, const KeyPlace& place, bool run);
// An actor of the loaded level walks (runs) to a point or up to another;
// outside the tutorial the tactical AI takes over the walk of one who is not
// the player's.
void SendActorTo(ZMonster* a, const Vec3& point, bool run);
void SendActorNear(ZMonster* a, ZMonster* target, bool run);
// Dies now in the player's sector, else when the player comes there.
void KillCharacter(CharacterEntry& e);
// The character leaves the player: in the player's sector it stands alone
// on a side of its own (the application leaves the sector when nobody of
// the player's is left); elsewhere it is dismissed when the player comes.
// Either way it takes the quest side the scripts chose for the dismissed.
void DismissCharacter(CharacterEntry& e);
// The quest side dismissed characters take (the scripts set it; 1003 until
// they do).
int& DismissedQuestSide();
void ResetDismissedQuestSide();

// The group's members in the level die (7) or leave (8); unless once, every
// sector keeps the task for those elsewhere. A group left empty goes.
void RunGroupTask7(int group, bool once);
void RunGroupTask8(int group, bool once);
