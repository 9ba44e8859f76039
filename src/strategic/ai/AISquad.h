// A group of mercenaries of a strategic side on the world map: strength,
// morale, fatigue and the order it follows. It walks its route over the
// terrain maps, sees and meets other squads, fights them in the abstract
// and rests. The player's squads each have one on the player's side (a
// shadow) through which the computer sides see and meet them. A squad is
// deleted only by its side's clean-up. Main thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "core/MathTypes.h"
#include "strategic/StrategicWorld.h"

class AIOrder;
class AISide;

enum AISquadState : int { sqResting = 0, sqCombat = 1, sqNormal = 2 };

class AISquad {
 public:
  AISquad(AISide* side, float x, float z, int strength);
  ~AISquad();
  AISquad(const AISquad&) = delete;
  AISquad& operator=(const AISquad&) = delete;

  void Tick(float dt);
  void Move(float dt);
  void Combat(float dt);
  void Rest(float dt);
  // Leaves the old order, joins the new one (null: none) and plans the way.
  void SetOrder(AIOrder* order);
  void PlanRoute(AIOrder* order);
  void LoseMerc();
  // The player fights the squad in the level: combat, and the player's
  // shadows with it.
  void MarkAttacked();
  // The squad's mercenaries come into the loaded level as a patrol (with
  // announce: by the exit nearest its approach, and the quests hear of it).
  void EnterPlayerSector(bool announce, bool ambush, bool force);
  // The squad's actors leave the loaded level; false when it had none there.
  bool RemoveFromLevel();
  // side id x 1000 + ID: how orders and player squads name the squad.
  int Code() const;
  int SideId() const;

  int ID = 0, strength = 0, maxStrength = 0;
  Point2 pos{0, 0}, velocity{0, 0}, target{0, 0};
  std::vector<WayPoint> wayPoints;
  AIOrder* order = nullptr;
  float timeOnOrder = 0;
  int state = sqNormal;
  float morale = 0, smoothed = 0, alertness = 20, fatigue = 0, woundTimer = 0;
  float attackFactor = 1, ambushBonus = 0;
  bool destroyed = false;
  int sector = -1;
  std::uint8_t seenBy[4] = {};
  bool arrived = false;
  int hostileMet = 0, friendlyMet = 0;
  bool AttackedByPlayer = false;
  // A player squad's shadow (only sees; its squad moves it).
  bool shadow = false;
  int playerSquad = -1;  // the shadow's player squad (its ID)
  AISide* side = nullptr;
};
