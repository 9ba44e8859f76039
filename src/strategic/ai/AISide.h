// A side of the strategic campaign: the player's (id 0) or a computer side
// (ids 1 to 3), with its money, the sector where it recruits and the one its
// squads fall back to, and the standing orders its file gives it. Read from
// "WorldINI\" + its name + ".ini" when the manager makes it. A computer side
// earns from its sectors, recruits squads at its production centre and
// hands its free squads to the orders that score best. Main thread only.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "strategic/ai/AIOrder.h"
#include "strategic/ai/AISquad.h"

class TextReader;

// The order types of the strategic sides (the files name them).
enum AIOrderType : int {
  otAmbush = 1,
  otChase = 2,
  otRetreat = 3,
  otPatrol = 4,
  otAssist = 5,
  otAttack = 6,
  otDefend = 7,
  otRest = 8,
};
inline constexpr int kOrderTypeSlots = 9;  // 0 unused, 1..8
// "Ambush" 1 .. "Rest" 8 as constants of the reader.
void DefineOrderTypeNames(TextReader& r);
// The types whose target is a sector (a side file may give only these).
bool IsSectorOrderType(int type);

// An order of the side file: a sector order with its outer figures, which
// the side's order list takes over.
struct SideFileOrder {
  int type = 0;
  int sector = -1;
  float outerPriority = 0, outerUrgency = 0;
};

class AISide {
 public:
  AISide(int id, std::string name);

  // Until "END": "Money", "ProductionCenterName", "BaseName", then "ORDER"
  // blocks. A sector name the world does not hold leaves -1 (an order on it
  // is skipped); orders not on a sector are skipped; all logged. False when
  // the file is damaged (what was read stays).
  bool ReadFile(TextReader& r);
  // The file read whole; false when it is missing, unsafe or damaged, logged.
  bool LoadFile(const std::string& path);

  // One strategic step: income and upkeep, production, the squads' ticks,
  // the hand-out of orders and the orders' progress.
  void Step(float dt);
  // Chases and retreats whose target is gone finish; squads drop finished
  // orders.
  void CheckOrders();
  // Deletes destroyed squads and finished orders.
  void Cleanup();
  void Distribute();
  bool AssignBestSquad(AIOrder* order);
  // A squad of this side (viewer) sees another at distance d.
  void OnContact(AISquad& seen, AISquad& viewer, float d);
  void PickProductionCenter();
  // The side's order of that type and target, made when there is none;
  // null for a type without orders.
  AIOrder* CreateOrder(int type, int target, float outerPriority, float outerUrgency);
  AIOrder* CreateQuestOrder(int type, int target, float outerPriority, float urgency, const std::string& text);
  // A new squad of that strength at (x, z), newest first; null when every
  // ID below kSquadIdSpace stands.
  AISquad* AddSquad(float x, float z, int strength);
  AISquad* FindSquadById(int id) const;
  bool OwnsSector(int index) const;
  // The quest side of the side's slot (1001, 1005, 1006, 1007).
  int QuestSide() const;

  std::string Name, HintStr;
  int ID = 0;
  float Money = 0;
  int ProductionCenterID = -1, BaseID = -1;
  float NotDistributedFor = 0, LastMapUpdate = 0;
  bool squadsChanged = true, ordersChanged = true;
  // A code is side id x kSquadIdSpace + ID, so IDs stay below it: the next
  // ID to try, wrapping and passing over IDs that still stand.
  static constexpr int kSquadIdSpace = 1000;
  int LastSquadID = 0;
  float unitCost = 6.0f;   // money per mercenary of a new squad
  int nextSquadSize = -1;  // -1 while undecided
  // The orders as the file named them (they stand on the order list too).
  std::vector<SideFileOrder> fileOrders;
  std::vector<std::unique_ptr<AISquad>> squads;  // newest first
  std::vector<std::unique_ptr<AIOrder>> orders;  // newest first
};
