// What the controller's source files share among themselves.
#pragma once
#include <vector>

class ZMonster;

// The side's living members in the HUD's slot order (the side's list order).
std::vector<ZMonster*> SideMembers(int side);
