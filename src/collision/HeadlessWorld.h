// A level's collision and navigation without its scene: stand-in objects
// (boxes, twins, switch numbers, ladders) read from the package's
// "LevelObjects" member, which the baker writes for tools. Used by sqtool,
// tests, benchmarks and the developer commands before a level is loaded.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "collision/CollisionObject.h"
#include "collision/CollisionWorld.h"

class PackArchive;

using LevelMembers = std::map<std::string, std::vector<std::uint8_t>>;

// A level object as the collision code sees it, without mesh or texture.
class StandInObject : public CollisionObject {
 public:
  ~StandInObject() override { delete m_Twin; }
  std::string m_Name;
  bool m_IsLadder = false;
  Vec3 m_LadderEnds[2];
};

class HeadlessWorld : public CollisionWorld {
 public:
  HeadlessWorld() = default;
  ~HeadlessWorld() override;

  // Dim, stand-ins, bounds, marks, collision; the second states' triangles
  // taken out of the grid; ladders attached to their marks. False (logged)
  // when the collision members are missing or damaged.
  bool Load(const PackArchive& package);
  bool Load(const LevelMembers& members);
  void Free();

  // Switches a two-state object: its shown state's triangles leave the grid
  // and the other state's come back. False for an unknown index.
  bool SwitchDoor(int index);
  bool SwitchObjectBox(int index, Vec3& min, Vec3& max) const override;
  // A locked door stays shut when asked to respect the locks; nobody stands
  // in a door here to be moved.
  bool SwitchObjectState(int index, bool moveActors, bool respectLocks) override;
  // The first-state object of each switch index.
  std::vector<StandInObject*> m_Doors;
  std::vector<StandInObject*> Objects() const;

  static std::vector<std::uint8_t> WriteLevelObjects(const std::vector<std::unique_ptr<LevelGroup>>& groups,
                                                     int switchCount);

 private:
  bool ReadLevelObjects(const std::vector<std::uint8_t>& data);
};
