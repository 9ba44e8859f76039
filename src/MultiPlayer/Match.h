// A running match's rules: the timers the scenario's rules run (time limit,
// time spent on the check place, time the item is owned), the test that
// decides the match, the result each machine shows, and the chat's choice of
// who hears a text. Actors are seen only through MatchWorld, which the game
// installs; the side table and the scenario are this library's own.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "MultiPlayer/Scenario.h"
#include "core/MathTypes.h"

class MultiPlayerManager;
class WorldObject;

// What the rules read of one actor.
struct MatchActorView {
  bool alive = false;
  Vec3 pos;
  float health = 0;
  int handsItemDefinition = -1;  // -1: nothing in the hands
};

class MatchWorld {
 public:
  virtual ~MatchWorld() = default;
  // False for an object that is no actor.
  virtual bool View(WorldObject* actor, MatchActorView& out) = 0;
  // The game is paused (not slowed): match time stands still.
  virtual bool Frozen() = 0;
  virtual float TimeScale() = 0;
};

// The role a side plays (its player's AssignedToRole), -1 when none of the scenario's.
int SideRole(const MultiPlayerManager& mp, int side, const Scenario& s);
// That role's colour, -1 when the side has no role.
int SideColour(const MultiPlayerManager& mp, int side, const Scenario& s);
// Living members of a side.
int LivingMembers(const MultiPlayerManager& mp, int side, MatchWorld& world);

// Two sides hostile to each other, not both played by the computer, both with
// living members.
bool HostileSidesRemain(const MultiPlayerManager& mp, MatchWorld& world);
// The role colour (0..7) whose living actors have the greatest total health;
// ties go to the lower colour; kDrawResult when no colour has any.
int LeadingColour(const MultiPlayerManager& mp, const Scenario& s, MatchWorld& world);

class MatchTimers {
 public:
  static constexpr float kSyncSeconds = 8.0f;
  // A match starts: the timers take the scenario's values.
  void Start(Scenario& s);
  // One frame of real time `dt`. True on the server when the timers are due
  // to be sent (every kSyncSeconds of unfrozen time).
  bool Update(float dt, bool server, const MultiPlayerManager& mp, Scenario& s, MatchWorld& world);
  // The match's outcome: true with the winning colour or kDrawResult in
  // `result` (may be null) when it is over.
  bool IsDecided(const MultiPlayerManager& mp, const Scenario& s, MatchWorld& world, int* result) const;

  // gmTimerSync: time limit left, own-time left, time spent on the place.
  static void WriteSync(const Scenario& s, std::vector<std::uint8_t>& out);
  // False (nothing changed) for a form that is not three finite times >= 0.
  static bool ApplySync(Scenario& s, const std::uint8_t* data, std::size_t size);

  float syncCountdown = kSyncSeconds;
  bool timeLimited = false;    // the scenario had a time limit when the match started
  int checkPlaceSide = 64;     // the side whose member stands on the check place
  int lastHolder = kNoHolder;  // the holder seen last frame
};
MatchTimers& TheMatchTimers();

// The result this machine shows for a match-over code: 2 draw, 1 won, 0 lost.
int LocalMatchResult(int code, int localColour);

// "h:mm:ss" from 3600 s left upwards, else "mm:ss".
std::string FormatTimeLeft(float seconds);
// "m:ss" of the own-time.
std::string FormatOwnTime(float seconds);

// The markers of the check-place ring: truncate(radius x 6 pi), at least 2.
int CheckPlaceMarkerCount(float radius);

// Chat (type 45): the text with its zero and the team flag.
void WriteChatPayload(const std::string& text, bool teamOnly, std::vector<std::uint8_t>& out);
bool ReadChatPayload(const std::uint8_t* data, std::size_t size, std::string& text, bool& teamOnly);
// Whether a side hears a text from the sender's side: anybody when it is not
// for the team, else the sender's allies (and the sender).
bool ChatReaches(const MultiPlayerManager& mp, int senderSide, int side, bool teamOnly);
