// Death, leaving the side and the squads, references to actors in saved
// data, and the tests of a standing place.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/Shots.h"
#include "Monster/actions/WeaponInHands.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorNetwork.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/StatsInfo.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseCommon.h"
#include "Monster/senses/SightTable.h"
#include "MultiPlayer/Manager.h"
#include "collision/CollisionWorld.h"
#include "collision/NavMark.h"
#include "collision/SweepBox.h"
#include "core/LocalStrings.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "core/SafeList.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "core/Utility.h"
#include "game/GameModes.h"
#include "game/RecorderState.h"
#include "objects/ObjectLists.h"
#include "objects/ObjectModels.h"
#include "objects/ObjectServices.h"

namespace {

constexpr int kPlaceTries = 20;

// A hostile killer is shown by its player only, as "[Player]"; another one as "Name [Player]", and
// no killer gives an empty label.
std::string KillerLabel(const ZMonster* killer) {
  if (!killer) return {};
  if (senses::AttitudeOf(senses::LocalSide(), killer->SideIndex) == atHostile)
    return FormatChecked("[%s]", {SidePlayerName(killer->SideIndex)});
  return FormatChecked("%s [%s]", {killer->Name ? killer->Name : "", SidePlayerName(killer->SideIndex)});
}

}  // namespace

// ---- posting and carrying out a death ----

void ZMonster::PostDeath(ZMonster* killer, int damageKind) {
  ActorHooks& h = ActorNeighbours();
  if (m_DeathPosted) return;
  if (SafeList* dead = h.DeadActors(); dead && dead->Contains(static_cast<WorldObject*>(this))) return;
  // Set before anything is sent: further damage arriving before the command reaches Die posts no
  // second death.
  m_DeathPosted = true;
  DeathRecord record;
  // Die seeds its random choices from this number, so a machine or playback given the same record
  // draws the same ones.
  record.seed = RandomNext();
  record.killer = killer ? killer->GUMID : -1;
  record.kind = damageKind;
  if (IsMultiplayerGame() || RecorderStateNow() == 1) h.SendDeath(this, record);
  h.PostDeathCommand(GUMID, record);
}

// Carries out a posted death. The actor leaves its side and squads first, then come the messages
// and sounds, then the dead list and the character records, and the held quest events are let go
// last. Without a record there is no killer, no seed and no entry in the statistics.
void ZMonster::Die(const DeathRecord* record) {
  ActorHooks& h = ActorNeighbours();
  SafeList* dead = h.DeadActors();
  if (m_Died || (dead && dead->Contains(static_cast<WorldObject*>(this)))) {
    LogMessage(4, "Actor \"%s\" is already dead: a second death is ignored", Name ? Name : "");
    return;
  }
  m_Died = true;
  m_DeathPosted = true;
  // Paired with FlushQuestEvents at the end; a return added in between would leave the events
  // held.
  h.HoldQuestEvents();
  ZMonster* killer = nullptr;
  int kind = 0;
  // Declared out here so the seed holds until the method ends and covers the cry and fall sounds
  // picked below.
  std::optional<SeededRandomScope> seeded;
  if (record) {
    seeded.emplace(std::uint32_t(record->seed));
    killer = FindMonsterByGUMID(record->killer, true);
    kind = record->kind;
    if (killer && killer->StatsInfo) killer->StatsInfo->RecordKill(this, kind);
    if (StatsInfo) StatsInfo->RecordDeath(killer, kind);
  }
  BodyInfo.HP = -1;
  BodyInfo.ClearWounds();
  // Looked up now and used near the end, before RemoveCharacterEntry takes it away.
  void* entry = h.CharacterEntry(GUMID);
  if (IsMultiplayerGame() && killer && senses::AttitudeOf(killer->SideIndex, SideIndex) == atHostile)
    killer->m_Queue.QueueVictoryPose(2.0f);
  // Side and locality are noted before CheckNoMoreEnemies removes the actor from its side; the
  // messages, the witness and the quest event below go by these copies.
  const int side = SideIndex;
  const bool wasLocal = IsOnLocalSide();
  NotifyAiOfRemoval();
  CheckNoMoreEnemies(true);
  // Out of its side's list the side pass no longer sees it: its portrait goes
  // now (a member's leaves the HUD's bar).
  h.HidePortrait(this);
  LeaveSquads(true, true);

  if (IsLevelLoaded()) {
    const std::string label = KillerLabel(killer);
    const bool mp = IsMultiplayerGame();
    const bool female = GetSex() != 0;
    const char* name = Name ? Name : "";
    std::string text;
    bool post = true;
    // For an actor of another side the text goes by how the local side regards that side; if it is
    // neither hostile nor allied, no message is shown.
    const std::uint8_t att = senses::AttitudeOf(senses::LocalSide(), side);
    if (wasLocal) {
      text = mp ? FormatLocal(female ? 960 : 471, "%s killed %s [%s]", label.c_str(), name, SidePlayerName(side))
                : FormatLocal(female ? 961 : 472, "%s is dead", name);
    } else if (att == atHostile) {
      text = mp ? FormatLocal(female ? 958 : 467, "%s killed [%s]", label.c_str(), SidePlayerName(side))
                : FormatLocal(468, "Enemy killed");
    } else if (att == atAllied) {
      text = mp ? FormatLocal(female ? 959 : 469, "%s killed [%s]", label.c_str(), SidePlayerName(side))
                : FormatLocal(470, "Ally killed");
    } else {
      post = false;
    }
    if (post) h.HudMessage(text.c_str(), kLogDefaultColour);
    if (!wasLocal) {
      const char* cry = h.PickDeathCry(female);
      if (cry && *cry) h.PlaySoundAt(cry, m_Position, 2.0f, 100.0f, 30.0f, this);
    }
    // Pose 0 is the one OnLanded gives a knocked-down actor: a body already down makes no fall
    // sound.
    if (CurrentPose != 0) {
      int material = m_Perception.FloorMaterial(false);
      if (material < 1 || material > 14) material = m_Perception.FloorMaterial(true);
      if (material >= 1 && material <= 14) {
        const char* fall = h.PickBodyFall(material);
        if (fall && *fall) h.PlaySoundAt(fall, m_Position, 10.0f, 10.0f, 0.0f, nullptr);
      }
    }
  }

  if (wasLocal && gMultiPlayer) {
    // The nearest team-mate that saw it speaks.
    GameSide* local = gMultiPlayer->LocalSide();
    if (local && local->MemberCount() > 0) {
      ZMonster* witness = nullptr;
      // Compared with squared distances, so only a member nearer than 1000 units can be the
      // witness.
      float best = 1000000;
      for (SafeListIter it(local->m_Members); it.Next();) {
        ZMonster* m = AsActor(it.As<WorldObject>());
        if (!m || m == this || !m->m_Perception.CanSee(this, false)) continue;
        const float d = LengthSq(m->m_Position - m_Position);
        if (d < best) {
          best = d;
          witness = m;
        }
      }
      if (witness) h.SayPhrase(witness, "Sees brutal death of a team member ");
    }
  }
  if (gMultiPlayer && gMultiPlayer->IsHostileToLocal(side)) {
    h.RaiseQuestEvent("Killed enemy");
    DecrementEasyStart();
  }
  if (Name) h.QuestDeathByName(Name);
  // From here the list alone is enough for PostDeath and Die to refuse the actor, and
  // ForEachActorAndBody in ActorBlocking.cpp meets it as a body.
  if (dead) dead->PushBack(static_cast<WorldObject*>(this));
  if (entry) {
    h.RemoveFromStratSquads(this, entry);
    h.AddFallenCharacter(this);
  }
  h.RemoveCharacterEntry(GUMID);
  h.RemoveMonsterRecord(this);
  h.OnActorDeath(this);
  SetVisible(true);
  m_Identity.AssignedToGroup = -1;
  if (m_Identity.HasDeathEvent()) {
    h.RaiseQuestEvent(m_Identity.DeathEvent->c_str());
  } else {
    const std::string event = std::string("Killed ") + (Name ? Name : "");
    h.RaiseQuestEvent(event.c_str());
  }
  h.FlushQuestEvents();
}

// Besides the check it is named for, this stops the actor, takes it out of its side and passes the
// main selection on. Orders are cleared only where this machine runs the actor: with no network
// role or a local one, for the local side, or on the server for a side that is counted.
void ZMonster::CheckNoMoreEnemies(bool) {
  ActorHooks& h = ActorNeighbours();
  const NetworkRole mode = CurrentNetworkRole();
  const GameSide* own = gMultiPlayer ? gMultiPlayer->Side(SideIndex) : nullptr;
  if (mode == NetworkRole::None || mode == NetworkRole::Local || IsOnLocalSide() ||
      (mode == NetworkRole::Server && own && own->m_Counted)) {
    m_Queue.ClearActions(true);
    CancelAiming(*this, true);
    Deselect();
  }
  const int side = SideIndex;
  if (gMultiPlayer) gMultiPlayer->RemoveMember(side, this);
  if (MainSelected() == this) {
    GameSide* local = gMultiPlayer ? gMultiPlayer->LocalSide() : nullptr;
    ZMonster* next = nullptr;
    if (local)
      for (SafeListIter it(local->m_Members); it.Next() && !next;) next = AsActor(it.As<WorldObject>());
    if (next) {
      SetMainSelected(next);
      next->Select(true);
    } else {
      SetMainSelected(nullptr);
      ForgetMainSelected(this);
    }
  }
  if (!gMultiPlayer || !gMultiPlayer->IsHostileToLocal(side)) return;
  for (int s = 0; s < gMultiPlayer->SideCount(); ++s)
    if (gMultiPlayer->IsHostileToLocal(s) && gMultiPlayer->Side(s)->MemberCount() > 0) return;
  h.RaiseQuestEvent("No More Enemies");
}

void ZMonster::LeaveSquads(bool strategic, bool) {
  ActorHooks& h = ActorNeighbours();
  h.LeaveSquadLinks(this, strategic);
  h.LeaveQuestGroups(this);
  h.RemoveRelationPairs(this);
}

// Needs SideIndex and AssignedToGroup as they were in life, so Die calls it before it leaves the
// side and resets the group to -1.
void ZMonster::NotifyAiOfRemoval() {
  ActorHooks& h = ActorNeighbours();
  if (IsOnLocalSide()) {
    h.NotifyAiEvent(SideIndex, -1, 2, this, this);
    return;
  }
  h.NotifyAiEvent(SideIndex, m_Identity.AssignedToGroup, 4, this, nullptr);
  h.NotifyAiEvent(SideIndex, m_Identity.AssignedToGroup, 2, this, nullptr);
}

// Makes the rest of the level forget this actor: orders aimed at it are cleared, and spotter
// slots, memories and trip wires let go of it.
void ZMonster::RefreshSight(int) {
  ActorHooks& h = ActorNeighbours();
  h.DropCameraEvents(this);
  if (IsOnLocalSide()) BuildSightTable();
  senses::ForEachActor([this](ZMonster* other) {
    if (other == this) return;
    if (QueueTargetsActor(*other, *this)) other->m_Queue.ClearActions(true);
    if (SideIndex < kSides && other->m_Perception.SpotterSlots[SideIndex] == this)
      other->m_Perception.SpotterSlots[SideIndex] = nullptr;
    other->m_Perception.ForgetActor(this);
  });
  if (SafeList* mines = LevelLists().mines)
    for (SafeListIter it(*mines); it.Next();)
      if (WorldObject* wire = it.As<WorldObject>()) GetActionHooks().TripWireRemoveWatched(wire, this);
  h.DropActorMarkers(this);
  NotifyAiOfRemoval();
}

// ---- references in saved data ----

void WriteMonsterRef(TextWriter& w, const ZMonster* actor) { w.WriteInt(actor ? actor->GUMID : -1); }

// The actor may not be loaded yet, so the slot is filled later and must stay at its address until
// then. The number is read even without a slot, to keep the reader in step.
void ReadMonsterRef(TextReader& r, ZMonster** slot) {
  const int gumid = r.ReadInt();
  if (!slot) return;
  *slot = nullptr;
  if (gumid != -1) Services().RegisterPendingRef(gumid, reinterpret_cast<void**>(slot), "MonsterGUMID");
}

ZMonster* ReadMonsterRefNow(TextReader& r) {
  const int gumid = r.ReadInt();
  return gumid == -1 ? nullptr : FindMonsterByGUMID(gumid, true);
}

// The limit is drawn anew on each call, between one and two days: 86400 to 172800 for draws from 0
// to 1. The same actor can be overdue in one call and not in the next.
bool IsActorOverdue(const ZMonster* actor) {
  if (!actor || actor->m_Identity.OverdueStamp <= 0) return false;
  const float passed = ActorNeighbours().GameTime() - actor->m_Identity.OverdueStamp;
  return passed > (1 + RandomFloat()) * 24 * 3600;
}

// ---- standing places ----

bool ZMonster::IsClearOfActors(const Vec3& p) const {
  if (m_Path.MoveFreely) return true;
  bool clear = true;
  const float ownDiagonal = m_Bounds.diagonal;
  senses::ForEachActor([&](ZMonster* other) {
    if (!clear || other == this || other->m_Path.MoveFreely || !other->IsVisible() || other->BodyInfo.PH <= 0) return;
    // One about to walk off does not hold the place.
    if (other->m_Queue.HasMoveQueued()) return;
    // A height difference of 1 or more counts as another floor.
    if (std::fabs(other->m_Position.y - p.y) >= 1) return;
    const float dx = other->m_Position.x - p.x;
    const float dz = other->m_Position.z - p.z;
    // Half the sum of both diagonals: 1.0 and 1.4 ask for 1.2 between the centres.
    const float reach = (ownDiagonal + other->m_Bounds.diagonal) * 0.5f;
    if (std::sqrt(dx * dx + dz * dz) < reach) clear = false;
  });
  return clear;
}

BoundBox ZMonster::GetStandBox() const {
  Vec3 mn, mx;
  const int pose = CurrentPose >= 0 && CurrentPose <= 2 ? CurrentPose : 2;
  if (!m_Model || !ModelWorldBounds(m_Model, mn, mx)) return ActorPoseBoxes[pose];
  return BoundBox(mn - m_Position, mx - m_Position);
}

bool ZMonster::CanStandAt(const Vec3& p) const {
  const int pose = CurrentPose >= 0 && CurrentPose <= 2 ? CurrentPose : 2;
  const BoundBox stand = GetStandBox();
  const BoundBox& poseBox = ActorPoseBoxes[pose];
  // The larger side is used both ways, so the box is centred on the point and covers the model on
  // either side.
  float hx = std::max(std::fabs(stand.min.x), std::fabs(stand.max.x));
  float hz = std::max(std::fabs(stand.min.z), std::fabs(stand.max.z));
  hx = std::max(hx, poseBox.max.x);
  hz = std::max(hz, poseBox.max.z);
  // Raised so the floor and low edges do not count as hits.
  float bottom = stand.min.y + 0.3f;
  float top = stand.max.y;
  // A body lying lower than 0.3 would give a box turned upside down: a top of 0.2 over a bottom of
  // 0.3 becomes 0.4.
  if (bottom > top) top = bottom + 0.1f;
  const float grow = pose == 0 ? 0.3f : 0.1f;
  hx += grow;
  hz += grow;
  if (CollisionWorld* world = CurrentCollisionWorld()) {
    SweepBox box;
    box.Build({-hx, bottom, -hz}, {hx, top, hz}, {p.x - 0.2f, p.y, p.z - 0.2f}, {p.x + 0.2f, p.y, p.z + 0.2f});
    if (world->SweepFirstHit(box, false, false)) return false;
  }
  return IsClearOfActors(p);
}

// Tries up to 20 random spots near the middle of the four corners and takes the first that has a
// mark within reach and room to stand.
void ZMonster::PlaceAtEntry(const Vec3 (&corners)[4]) {
  const Vec3 c = (corners[0] + corners[1] + corners[2] + corners[3]) * 0.25f;
  for (int i = 0; i < kPlaceTries; ++i) {
    const float rx = RandomFloat();
    const float rz = RandomFloat();
    const Vec3 candidate{c.x - 1.5f + 1.5f * rx, c.y + 1.2f, c.z - 1.5f + 1.5f * rz};
    DropPointToGround(candidate, m_Position);
    m_Position.y += 0.1f;
    NavMark* mark = FindAreaAt(m_Position, true);
    if (!mark) continue;
    const std::uint8_t saved = m_Path.MoveFreely;
    m_Path.MoveFreely = 1;
    const bool reachable = m_Path.CanReachMark(mark);
    // Restored before CanStandAt, because with MoveFreely set IsClearOfActors accepts a place full
    // of actors.
    m_Path.MoveFreely = saved;
    if (reachable && CanStandAt(m_Position)) {
      UpdateTransform(true);
      return;
    }
  }
  // No try fitted: the middle is taken without a test.
  DropPointToGround(c, m_Position);
  UpdateTransform(true);
}
