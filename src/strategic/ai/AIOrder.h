// A standing goal of a strategic side: ambush, attack, defend, patrol or
// rest at a sector, or chase or flee from an enemy squad. An order says
// what it is worth with so many mercenaries on it and how that worth fades
// with distance; the side hands its free squads to the orders that score
// best. Orders belong to their side's list and are deleted only by the
// side's clean-up. A squad target is kept as its code (side id x 1000 +
// squad id) and found again at each use, so a target deleted in between is
// simply gone. Main thread only.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/MathTypes.h"

class AISide;
class AISquad;
class SectorInfo;

class AIOrder {
 public:
  // target: a sector index (sector types) or a squad code (Chase, Retreat).
  AIOrder(int type, int target, AISide* side, float outerPriority, float outerUrgency);
  virtual ~AIOrder() = default;
  AIOrder(const AIOrder&) = delete;
  AIOrder& operator=(const AIOrder&) = delete;

  // How good it is for the squad to take the order (-1: it may not).
  virtual float Score(const AISquad& s) const;
  // Whether a squad on the order keeps it.
  virtual bool IsValid(const AISquad& s) const;
  // The worth with n mercenaries assigned.
  virtual float Priority(int n) const;
  virtual void AddProgress(float dt);
  virtual void OnArrived(AISquad& s);
  virtual void OnJoined(AISquad& s);
  virtual void OnLeft(AISquad& s);
  virtual Point2 GetTarget() const;
  virtual const char* GetName() const = 0;
  virtual float Distance(const AISquad& s) const;
  // What a kind keeps beyond the common fields (a patrol's readiness), for
  // the save.
  virtual float KindState() const { return 0; }
  virtual void SetKindState(float) {}

  // A mercenary of an assigned squad fell; a quest order runs out of
  // losses and is cancelled.
  void OnMercLost();
  bool TargetsSquad() const { return type == 2 || type == 3; }
  SectorInfo* TargetSector() const;
  // The target squad (null when it no longer exists).
  AISquad* TargetSquad() const;
  // The sector index or the squad code, as made.
  int Target() const { return TargetsSquad() ? targetCode : targetSector; }

  int type = 0;
  int targetSector = -1, targetCode = -1;
  float initialPriority = 0;
  float Urgency = 0, UrgencyCopy = 0, MaxPriority = 1, MinChangeTime = 2;
  int MinMercs = 1, MaxMercs = 2;
  int assigned = 0;
  std::vector<int> joined;
  bool finished = false;
  // A contact asked for this Chase or Retreat since its last progress.
  bool renewed = false;
  AISide* side = nullptr;
  float progress = 0;
  float fatigueRate = 0, routeFactor = 0.7f;
  bool quest = false;
  int questLosses = 0;
  std::string questText;
  float OuterPriority = 0, OuterUrgency = 0;

 protected:
  // Priority of the base rule (used by Patrol's own).
  float BasePriority(int n) const;
  float BaseScore(const AISquad& s) const;
};

// The order of a type (1, 2, 3, 4, 6, 7, 8) on a target; null for another type.
std::unique_ptr<AIOrder> MakeAIOrder(int type, int target, AISide* side, float outerPriority, float outerUrgency);
