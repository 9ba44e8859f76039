// What the actor sees and who sees it: the sides that see it and who spots
// it for each, the observers noticing it, the enemies it sees, the camera
// view that last showed it, hearing/vision/camera factors and the floor
// under it (building, storey, room) that sight and light use.
#pragma once
#include <array>
#include <cstdint>
#include <vector>
#include "core/MathTypes.h"

#include "Monster/actors/LastLookAtMe.h"
#include "Monster/senses/SpotState.h"

class ZMonster;

struct QueuedAction;
class CollisionObject;
class ActorPerception {
 public:
  explicit ActorPerception(ZMonster& actor) : m_Actor(actor) {}
  ActorPerception(const ActorPerception&) = delete;
  ActorPerception& operator=(const ActorPerception&) = delete;

  float GetViewHalfAngle() const;
  bool IsInViewCone(const Vec3& point) const;
  bool CanSeePoint(const Vec3& point, bool needCone, const CollisionObject* object);
  bool CanSeeActor(ZMonster* target, bool noticing, bool* blocked, bool fromWeapon, bool poseTest);
  bool CanSee(ZMonster* target, bool noticing) { return CanSeeActor(target, noticing, nullptr, false, false); }

  bool HasLineOfFire(ZMonster* target, bool noticing, bool poseTest) {
    return CanSeeActor(target, noticing, nullptr, true, poseTest);
  }

  bool HasLineOfFireFromPose(int pose, ZMonster* target, int handsType, bool poseTest);
  int LineOfFireByPose(ZMonster* target, bool needCone, std::uint8_t* poses, std::uint8_t* raised);
  bool SeesNoEnemy();
  ZMonster* UpdateSeenEnemies();
  ZMonster* UpdateCovers() { return UpdateSeenEnemies(); }

  void SetSeenByPlayer(int side, bool seen);
  void SetSeenBySide(int side, bool seen) { SetSeenByPlayer(side, seen); }

  void SendSpotter(int side, ZMonster* spotter);

  // The actor that leaves the sector or dies is forgotten: its entries in
  // this actor's spotted-by list and seen-enemy list go.
  void ForgetActor(const ZMonster* gone);

  // Spotting, light and the floor.
  void UpdateSpottedBy(ZMonster* observer);
  void TickSpottedBy(float dt);
  float GetLightLevel();
  float GetStealth() const;
  float ActionVisibilityFactor(float x) const;
  float GetConcealment();
  bool UpdateFloor(bool force);

  // The floor material under the actor (1..14, 0 for none); readAgain
  // searches the floor first.
  int FloorMaterial(bool readAgain);
  ZMonster* GetSpotter(int side) const;
  ZMonster* GetLocalSideSpotter() const;
  ZMonster* GetEnemySpotter() const;

  // Camera views.
  void RememberSelectionView();
  void RecordOrderView(const Vec3& target, int type);
  bool FrameWith(const Vec3& point, bool pointIsFirst, ZMonster* other, bool acceptAny);
  bool FrameFireLine(const Vec3& point, bool pointIsFirst, ZMonster* other, bool acceptAny) {
    return FrameWith(point, pointIsFirst, other, acceptAny);
  }

  void GetAnglesFrom(const Vec3& from, Vec3& angles) const;
  void CameraAnglesToward(const Vec3& from, Vec3& angles) const { GetAnglesFrom(from, angles); }

  // ---- body, senses and animation (Monster/actions) ----
  void SetHearVisCam(int mode);

  // Which sides see the actor, who spots it for each, and the player's
  // reactions to a new or returning enemy.
  void UpdatePerception(float dt);
  void OnEnemySpotted(ZMonster* seen, int flags);
  // The computer sides' bookkeeping of a member: its role in its group's
  // plan (-1 off a bot side), the events it has already answered since its
  // queue last ran empty, and the zone of its group's map it stands in.
  int GetGroupUnitValue() const;
  bool AddPendingEvent(int key, ZMonster* source);
  void FreePendingList();
  void SetOccupiedZone(int index);
  // Every pending record is freed, whatever the queue holds (the actor goes).
  void ReleasePendingEvents();
  struct PendingEvent {
    std::int32_t key = 0;
    ZMonster* source = nullptr;
  };
  std::vector<PendingEvent> m_PendingEvents;  // oldest first, one a key

  // The camera (actions/CameraFraming.cpp).
  bool IsSeenByCamera(bool extraTest);
  bool IsNearCamera();
  ZMonster* FindNearestVisibleEnemy();
  void UpdateLookAtMe();
  bool CheckLookAtLine(const Vec3& point, bool pointIsFirst, ZMonster* target, bool retry);
  bool TestCameraView(const Vec3& cameraPos, const Vec3& cameraAngles, bool hideTest);
  void FrameFromOpponent(ZMonster* opponent);
  void FrameWithCamera();

  // ---- state ----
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

 private:
  ZMonster& m_Actor;
};
