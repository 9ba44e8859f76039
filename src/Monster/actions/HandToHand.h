// Hand to hand: strikes with the hand, a bayonet or a knife, answered by a
// bodycheck or a dodge. Each move is one row of a fixed table; an attack is
// one kind-23 node on the attacker, a defence one at the front of the
// defender's queue.
#pragma once
#include <cstddef>
#include <cstdint>

class ZMonster;
struct QueuedAction;
struct MessageSender;

enum HandToHandKind : int { hhStrike = 1, hhBodycheck = 2, hhDodge = 3 };
enum StrikeKind : int { skHand = 0, skBayonet = 1, skKnife = 2 };

struct HandToHandMove {
  int kind;
  int state;  // the animation state
  int pose;   // the performer's: 2 stand, 1 sit
  const char* name;
  // Strike rows: strike kind, weapon class, target pose, body part (5 the
  // whole body), damage and shock bases. Bodycheck rows: weapon class,
  // damage and shock factors. Dodge rows: direction (0 left, 1 right,
  // 2 back), damage and shock factors.
  int word0, word1, word2, word3;
  float damage, shock;
};

constexpr int kHandToHandRows = 24;
// The table (filled once at start-up; null rows until then are never read).
void LoadHandToHandTable();
const HandToHandMove& HandToHandRow(int row);

// Within reach of a blow: 1.08 and a tenth more, the opponent still up.
bool IsInStrikeReach(const ZMonster& actor, const QueuedAction& node);
bool QueueHandToHand(ZMonster& actor, ZMonster* target, int strike, int bodyPart, bool approach);
int ChooseStrikeMove(const ZMonster& attacker, const ZMonster& target, int bodyPart, int strike);
// `draw` is the one draw a hand strike from the side takes (bodycheck above 0.5).
int ChooseDefenceMove(const ZMonster& attacker, const ZMonster& target, int strikeRow, float draw);
bool CanDefendHandToHand(ZMonster& attacker, ZMonster& target, bool* seesAttacker);
// The chance that a defender of skill `defender` stops an attacker of `attacker`.
float DefenceChance(int defender, int attacker);
// The blow's damage and shock before the defence (the two draws given).
void StrikeDamage(const ZMonster& attacker, const ZMonster& target, int row, bool seen, float u1, float u2,
                  float* damage, float* shock);
// The blow lands: the seed makes every machine draw the same.
void ApplyHandToHandHit(ZMonster& attacker, float damage, float shock, int part, std::uint32_t seed);
void StartDefenceMove(ZMonster& attacker, int row);
// Blows that landed in this run (for the console and tests).
int BlowsLanded();
// The dispatcher's handler of kind 23.
void InstallHandToHand();
// The readers of the actor commands 6 (re-approach), 7 (defence), 8 (blow).
void InstallHandToHandRoutes();
void RemoveHandToHandRoutes();
// Receivers of the actor commands (for tests and the fuzz target).
bool ApplyReapproachCommand(const std::uint8_t* data, std::size_t size, const MessageSender& sender);
bool ApplyDefenceCommand(const std::uint8_t* data, std::size_t size, const MessageSender& sender);
bool ApplyBlowCommand(const std::uint8_t* data, std::size_t size, const MessageSender& sender);
