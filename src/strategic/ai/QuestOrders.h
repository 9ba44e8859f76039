// What the quest scripts ask of the strategic sides: sector owners by quest
// side, orders with a quest text (cancelled when their losses run out),
// squads sent with an order, and where a side's squads stand. Sides are
// named by their quest side code (1001, 1005, 1006, 1007). Main thread only.
#pragma once

// -1 clears the owner; 1001 gives it to the player's side. An unknown
// sector or side changes nothing, logged.
void SetSectorOwnerByQuestSide(const char* sector, int questSide);
// The owner's quest side: 1001 for none or the player's; -1 for an unknown
// sector.
int SectorOwnerQuestSide(const char* sector);
// An Attack (6) or Defend (7) order with its worth, band and losses.
void GiveQuestOrder(int questSide, const char* sector, int type, int priority, int urgency, int minMercs, int maxMercs,
                    int losses, const char* text);
// The side's first quest order of that text finishes.
void FinishQuestOrder(int questSide, const char* text);
// A squad of `strength` at `from` on a patrol of `to`; its id, or -1.
int CreateSquadWithOrder(int questSide, const char* from, const char* to, int strength, const char* text);
// The side's squad takes a new quest patrol of the sector.
void GiveSquadOrder(int questSide, int squad, const char* sector, const char* text);
// The name of the sector the side's squad stands in; "" for none.
const char* SquadSectorName(int questSide, int squad);
// 1 when one of the side's squads defends the sector standing on its point.
int IsSectorDefended(const char* sector, int questSide);
