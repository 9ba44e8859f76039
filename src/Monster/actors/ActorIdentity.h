// The actor's identity and side: where its definition came from, the quest
// side and the attitudes toward the quest sides, the side kind, the AI group
// the texts its definition gives (biography, death event, room) and the
// names of its faces.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "game/ActorFace.h"

struct ActorIdentity {
  static constexpr int kQuestSides = 7;

  std::string ININame;
  std::string Biography;
  // Both texts are either absent (the definition named none) or given, and a
  // given one may be empty: a group's enemy whose "Death" is empty raises
  // "Enemy death", one without any raises "Killed <name>"; talk with an
  // actor without a room leaves the quest room, an empty room name finds none.
  std::optional<std::string> DeathEvent;
  std::optional<std::string> RoomName;
  std::uint8_t SavedFlag = 1;
  int QuestSide = 1002;
  // The relation byte toward each quest side 1001..1007 (3: nothing).
  std::array<std::uint8_t, kQuestSides> Attitudes{3, 3, 3, 3, 3, 3, 3};
  int SideType = 1;
  int InitialSideType = 1;
  std::uint8_t TempNPC = 0;
  std::uint8_t IsNPCWithSide = 0;
  int AssignedToGroup = -1;
  float Value = 0;
  float Experience = 0;
  float OverdueStamp = -1;
  int FootstepVariant = 1;
  float AttitudeTimer = -1;
  std::uint8_t SavedAttitude = 3;
  int IsFemale = 0;
  // What the definition's inventory gave, for tools: the variant taken and
  // the limit of its LEVEL block (-1: none).
  int DefinitionVariant = -1;
  int DefinitionLevelBlock = -1;
  // The faces' names; the pictures are drawn by name.
  ActorFace Face;

  // A death event or a room name that says something (given, not empty).
  bool HasDeathEvent() const { return DeathEvent && !DeathEvent->empty(); }
  bool HasRoom() const { return RoomName && !RoomName->empty(); }
};
