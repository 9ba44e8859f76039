// What the actor sees and who sees it: the sides that see it and who spots
// it for each, the observers noticing it, the enemies it sees, the camera
// view that last showed it, hearing/vision/camera factors and the floor
// under it (building, storey, room) that sight and light use.
#pragma once
#include <array>
#include <cstdint>

#include "Monster/actors/LastLookAtMe.h"
#include "Monster/senses/SpotState.h"

class ZMonster;

struct ActorPerception {
  static constexpr int kSides = 16;

  // Per side: the actor of that side that spots this one.
  std::array<ZMonster*, kSides> SpotterSlots{};
  // Per side: the side currently sees the actor.
  std::array<std::uint8_t, kSides> SeenBySide{};
  std::array<float, kSides> LastTimeSinceIWasSeen{};
  ::SpotState SpotState;
  SeenEnemyList m_SeenEnemies;
  ::LastLookAtMe LastLookAtMe;
  std::array<float, 3> HearVisCam{0, 1, 1};
  std::uint8_t NightVision = 0;
  // The floor search: the point searched from, the floor tag, the floor
  // point and whether a floor record (building, storey, room) was found.
  Vec3 m_FloorSearchPos;
  int m_Building = -1;
  int m_Storey = -1;
  int m_Room = -1;
  int m_FloorTag = 0;
  Vec3 m_FloorPoint;
  std::uint8_t m_HasFloorRecord = 0;
};
