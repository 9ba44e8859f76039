// The groups of a computer side: their members with roles, their stack of
// plans, how they behave (BehInfo) and the zone of the level they hold; the
// making of a group from a list of actors, moves between groups, combat
// ratings and the choice of a group's default plan.
#pragma once
#include <cstdint>
#include <vector>

#include "ai/tasks/AiUnit.h"

class TextReader;
class TextWriter;
class ZMonster;
class Plan;
struct CPList;
struct ZoneNode;

// How a group behaves: 0 no reactions, 1 and 4 alert others, 2 a route along
// the checkpoints, 3 default, 6 a plan even without enemies, 7 like 3.
struct BehInfo {
  int m_Type = 3;
  CPList* m_Checkpoints = nullptr;  // owned only for type 2 (with its free points)

  BehInfo() = default;
  explicit BehInfo(int type) : m_Type(type) {}
  ~BehInfo();
  BehInfo(const BehInfo&) = delete;
  BehInfo& operator=(const BehInfo&) = delete;
  // Same type; the checkpoints as free route points at the same places.
  BehInfo* Clone() const;
};

void SaveBehInfo(TextWriter& w, const BehInfo* info);
// "NoBehInfo" gives null.
BehInfo* LoadBehInfo(TextReader& r);

class AiGroup {
 public:
  AiGroup(int index, int type, int mode, BehInfo* info);
  ~AiGroup();
  AiGroup(const AiGroup&) = delete;
  AiGroup& operator=(const AiGroup&) = delete;

  void AddUnit(int role, ZMonster* actor);
  void RemoveUnit(ZMonster* actor);
  void SetBehInfo(BehInfo* info);
  // Drops the routine plans (level 0) of the stack; the others keep their order.
  void RemoveRoutinePlans();
  int AbleUnitCount() const;
  AiUnit* LowestRoleUnit() const;
  // Puts a plan on top of the stack (the group owns it).
  void PushPlan(Plan* plan);
  // Unlinks and destroys the top plan.
  void PopPlan();
  void FreePlans();
  int BehType() const { return m_BehInfo ? m_BehInfo->m_Type : 3; }

  BehInfo* m_BehInfo = nullptr;
  int m_Index = 0;
  int m_GroupType = 1;
  int m_Mode = 0;
  AiUnit* m_Units = nullptr;
  Plan* m_Plans = nullptr;
  ZoneNode* m_Zone = nullptr;
  // The group's own stream for its plans' and units' draws, seeded where the
  // group is made: what one group draws does not move another's.
  std::uint32_t m_Random = 1;
};

// True when the index is past the side's table, the entry is empty or the
// group has no units.
bool IsGroupDead(int side, int index);

// A new group of the side from the listed actors (the list is emptied): the
// group index.
int AddAiGroup(int side, std::vector<ZMonster*>& actors, int behaviourType, int mode);
// With a target the actors join it (role 1); without one a new group is made
// with the behaviour of the last grouped actor's group. The group index, -1 none.
int MoveUnitsToGroup(std::vector<ZMonster*>& actors, AiGroup* target);
int MoveUnitToGroup(ZMonster* actor, AiGroup* target);
int JoinNearestGroup(ZMonster* actor);

// Combat ratings: Value and Experience of every listed actor, relative to
// the best of the list.
void RateAiUnits(const std::vector<ZMonster*>& actors);
float WeaponFitForRole(int role, const ZMonster* actor);
float RoleScore(int role, ZMonster* actor);
int BestRoleFor(ZMonster* actor);
ZMonster* BestUngroupedForRole(const std::vector<ZMonster*>& actors, int role);
void FillGroupRoles(AiGroup* group, const std::vector<ZMonster*>& actors);

void ChooseIdlePlan(AiGroup* group);
void ChooseDefaultPlan(AiGroup* group, ZoneNode** zone, int share);
// More than half of the conscious units stand inside a building.
bool IsGroupMostlyIndoors(const AiGroup* group);
