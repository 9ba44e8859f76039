// The strategic campaign's sides: the side table (the player's side in slot
// 0, the computer sides in slots 1 to 3, by their ids), the order
// coefficients the sides' orders score with, and the world settings of
// "WorldINI\AIMan.ini". The manager is made at the game's set-up and anew
// whenever the world is reset outside network games. Main thread only.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "strategic/ai/AISide.h"

class SectorInfo;
class TextReader;

inline constexpr int kSideSlots = 4;

// What an order type weighs (the mercenary counts become ints in the orders).
struct OrderCoef {
  float MaxPriority = 1, Urgency = 0, MinMercs = 1, MaxMercs = 2, MinChangeTime = 2;
};
// The coefficients by order type (0 unused); the built-in values until a
// file gives others.
std::array<OrderCoef, kOrderTypeSlots>& OrderCoefs();
void ResetOrderCoefs();
// "ORDER_COEF" blocks: a type (number or name) and any of the five keys in
// order; an absent value or -1 keeps what stands. Type 5 is read and
// dropped. False for a damaged file (what was read stays), logged.
bool ReadOrderCoefs(TextReader& r);

class AIManager {
 public:
  // Reads "WorldINI\OrderCoef.ini", then "WorldINI\AIMan.ini" and the side
  // files it names.
  AIManager();
  // Without files (tests, tools): built-in coefficients and no sides.
  struct Empty {};
  explicit AIManager(Empty);
  ~AIManager();
  AIManager(const AIManager&) = delete;
  AIManager& operator=(const AIManager&) = delete;

  // The world settings, then "SIDE" entries until "END": an id (number or
  // name) in 0..3 and a quoted name, "HintStr" and a quoted text; each side
  // reads its own file. Ids outside the table are skipped; without a side 0
  // one named "Player" is made; logged. False for a damaged file.
  bool ReadSides(TextReader& r);

  // The attack countdown, then every side's step, order check and
  // clean-up in slot order.
  void Tick(float dt);

  float attackCountdown = 0;  // strategic time units
};

// The sides' own draws (the program generator's arithmetic on a stream of
// their own): a level's draws do not depend on how many squads walk the
// map. Each new manager restarts the stream at the same seed.
void SeedSidesRandom(std::uint32_t seed);
// Where the stream stands (a save keeps it; seeding with it goes on from there).
std::uint32_t SidesRandomState();
int SidesRandomInt(int n);
float SidesRandomFloat();

// The squad of a code (side id x 1000 + squad id), or null.
AISquad* FindAISquad(int code);
// Quest side codes and slots: 1001 slot 0, 1005 slot 1, 1006 slot 2, 1007
// slot 3.
AISide* GetSideByCode(int code);
int GetSideCode(const AISide* side);
int SlotQuestSide(int slot);
// 0 allied, 1 hostile, 2 neutral, as the quest sides stand; a squad the
// player attacked is hostile to the player's squads.
int SquadRelation(const AISquad& a, const AISquad& b);
// What the viewer squad sees of every squad (its side handles contacts).
void SquadSightPass(AISquad& viewer);
// The sectors' owners as side ids: an id without a side is dropped, logged.
void ResolveSectorOwners();
// The sector's owner becomes the side of that id, the player's (0)
// included; kNoSectorOwner is nobody, and so is an id without a side
// (logged).
void SetSectorOwnerId(SectorInfo& s, int sideId);
// The player's squads' shadows on the player's side: made for squads
// without one, their strength, place and alertness brought up to date.
void SyncPlayerShadows();
// A player squad went: its shadow is destroyed (the clean-up deletes it).
void ReleasePlayerShadow(int code);

// An encounter a computer squad started with a player's squad, in the
// sector it was fought in: while the player's squad stands there, the
// attacker standing on it does not start it again at each step.
struct SquadEncounter {
  int attacker = -1;     // the computer squad's code
  int playerSquad = -1;  // the player's squad's ID
  int sector = -1;
};
std::vector<SquadEncounter>& SquadEncounters();
// Drops the records whose attacker is gone or whose player's squad left
// the sector (or went).
void PruneSquadEncounters();
// Whether that squad's encounter with that player's squad still stands.
bool InSquadEncounter(int attackerCode, int playerSquad);

AIManager* TheAIManager();
void CreateAIManager();
// Deletes the manager and its sides.
void FreeAIManager();
// The side of a slot (0..3), or null.
AISide* SideInSlot(int slot);
// Deletes the four sides and clears the slots.
void FreeSides();
