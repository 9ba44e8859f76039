// What the controller's source files share among themselves.
#pragma once
#include <vector>

class ZMonster;
struct MineInfo;

// A mine's type that is laid peg by peg.
constexpr int kStringMine = 2;

// The side's living members in the HUD's slot order (the side's list order).
std::vector<ZMonster*> SideMembers(int side);
// The mine in the actor's hands (null: none, or no actor).
const MineInfo* MineInHands(ZMonster* a);
bool IsStringMineInHands(ZMonster* a);
