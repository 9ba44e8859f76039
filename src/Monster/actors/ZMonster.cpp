/*
 * Creates, tears down and finds the actors of a tactical sector, and answers questions about their
 * state, visibility and control. The constructor enters an actor in a shared registry and hands it
 * a GUMID. The destructor takes it out, clears the references that other registered actors hold to
 * it, then lets ReleaseModel free its parts. Look-ups go two ways: through the side lists and the
 * list of the dead, or through the registry with a GUMID index that rebuilds itself.
 * InitActorStatics has to run before the first actor is made, because the constructor copies a
 * pose box.
 */
#include "Monster/actors/ZMonster.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActorUpdate.h"
#include "Monster/actions/OrderMarkers.h"
#include "Monster/actions/WeaponInHands.h"
#include "Monster/actors/ActorBlocking.h"
#include "Monster/actors/ActorDefs.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorItems.h"
#include "Monster/actors/ActorLabels.h"
#include "Monster/actors/ActorNetwork.h"
#include "Monster/actors/ActorPictures.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/AnimStates.h"
#include "Monster/actors/BodyModels.h"
#include "Monster/actors/StatsInfo.h"
#include "MultiPlayer/Manager.h"
#include "MultiPlayer/SideView.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "core/SafeList.h"
#include "core/SmallBlockPool.h"
#include "game/GameModes.h"
#include "game/RecorderState.h"
#include "models/MotionData.h"
#include "objects/GroundItem.h"
#include "objects/ObjectModels.h"
#include "packages/Package.h"
#include "render/ScreenScale.h"
#include "rules/Cheats.h"
#include "world/World.h"

// Advances for unlisted actors too, so their ids leave gaps among the listed ones.
int NextGUMID = 0;
BoundBox ActorPoseBoxes[4];

namespace {

// The kind of a side run by the computer (scripted and idle sides show unseen).

constexpr const char* kModelFolder = "Monsters\\";

// Open UnlistedActors scopes: actors made meanwhile stay out of the list.
int g_unlistedActorScopes = 0;

std::vector<ZMonster*>& Registry() {
  // A function-local static is built on first use, so an actor made during static initialisation
  // still finds a working list.
  static std::vector<ZMonster*> actors;
  return actors;
}

// GUMID -> actor over the registry. An entry is trusted only while the
// actor still carries that GUMID (a load may renumber); a miss rebuilds.
std::unordered_map<int, ZMonster*>& GumidIndex() {
  static std::unordered_map<int, ZMonster*> index;
  return index;
}

// The old string is freed before the new one is copied, so text must not point into the slot's own
// string.
void ReplaceString(char*& slot, const char* text) {
  delete[] slot;
  slot = DupString(text);
}

// Nulling the slot lets InitByName and ReleaseModel both call this on the same name without a
// double delete.
void FreeString(char*& slot) {
  delete[] slot;
  slot = nullptr;
}

}  // namespace

// The boxes stand on the actor's origin: 0.6 wide and 0.5, 1.0 or 1.7 high for poses 0 to 2. Box 3
// is a flat 0.7 wide slab, 0.1 high.
void InitActorStatics() {
  const float tops[3] = {0.5f, 1.0f, 1.7f};
  for (int i = 0; i < 3; ++i) ActorPoseBoxes[i].Set({-0.3f, 0, -0.3f}, {0.3f, tops[i], 0.3f});
  ActorPoseBoxes[3].Set({-0.35f, 0, -0.35f}, {0.35f, 0.1f, 0.35f});
}

// ---- network and control ----

bool IsPlayingBack() {
  const int state = RecorderStateNow();
  return state == 2 || state == 3;
}

bool IsMultiplayerOrRecording() { return IsMultiplayerGame() || RecorderStateNow() == 1; }

// The text belongs to the side's player record, so copy it if it must outlive a change there. An
// absent side gives an empty string, not null.
const char* SidePlayerName(int sideIndex) {
  const GameSide* side = gMultiPlayer ? gMultiPlayer->Side(sideIndex) : nullptr;
  return side ? side->m_Player.name.c_str() : "";
}

// Decides which machine runs an actor. Without a network game that is this one; otherwise it runs
// the local side, and a server runs the bot sides as well.
bool IsControlledHere(const ZMonster* actor) {
  if (!actor) return false;
  const NetworkRole mode = CurrentNetworkRole();
  if (mode == NetworkRole::None || mode == NetworkRole::Local) return true;
  if (actor->IsOnLocalSide()) return true;
  return mode == NetworkRole::Server && IsBotSide(actor->SideIndex);
}

// The tests run from cheapest to the component walk, and the first reason found is the one logged.
// A null or empty name is refused too.
bool IsSafeDataName(const char* name, const char* what) {
  const char* why = nullptr;
  if (!name || !*name) {
    why = "nothing";
  } else if (name[0] == '\\' || name[0] == '/') {
    why = "a root";
  } else if (std::strchr(name, ':')) {
    why = "a drive";
  } else {
    for (const char* p = name; *p; ++p) {
      // The cast matters where char is signed: letters above 0x7F would otherwise be negative and
      // count as control bytes.
      if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F) {
        why = "a control byte";
        break;
      }
    }
    // ".." as a whole path component only ("a..b" is a plain name).
    for (const char* p = name; !why && *p;) {
      // Walks the name component by component: "Monsters\..\x" gives lengths 8, then 2 with both
      // dots, and is refused. Stepping past the separator, but not past the terminator, ends the
      // loop.
      const char* end = p;
      while (*end && *end != '\\' && *end != '/') ++end;
      if (end - p == 2 && p[0] == '.' && p[1] == '.') why = "\"..\"";
      p = *end ? end + 1 : end;
    }
  }
  if (!why) return true;
  std::string shown = name ? name : "";
  // Control bytes are masked in the copy so that a refused name cannot break up the log line.
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  LogMessage(5, "%s \"%s\" refused: it holds %s", what ? what : "Name", shown.c_str(), why);
  return false;
}

// ---- construction ----

ZMonster::ZMonster(int id, const Vec3& position, const char* modelName, bool deferModel)
    : BodyInfo(this), SkillInfo(this) {
  // An actor left out here is also missed by FindActorByGUMID, by DeleteAllActors and by the
  // clean-up that other actors' destructors do.
  if (g_unlistedActorScopes == 0) Registry().push_back(this);
  ActorHooks& h = ActorNeighbours();
  InitByName(id, position, modelName, deferModel);
  m_Identity.QuestSide = 1002;
  m_Perception.m_FloorSearchPos = position;
  Inventory = h.CreateDollPocketSet(this);
  // GetSex reads the loaded model, so this has to follow InitByName.
  if (Inventory && GetSex() == 1) h.SetDollFemale(Inventory, true);
  GUMID = NextGUMID++;
  // This covers the starting quest side 1002 as well; it is SetQuestSide, not the constructor,
  // that turns the entry of the actor's own side to 0.
  m_Identity.Attitudes.fill(3);
  m_Bounds = ActorPoseBoxes[2];
  m_WeightFactor = 1.0f;
  WorldObject::SetAngles(0, 0, 0);
  // The minimum of one keeps the division below from failing at a tiny UI scale. At scale 1 there
  // are 78 samples, each about 0.128 apart, spanning 10 in total, and the buffer holds 79 entries.
  m_Vitals.PulseSampleCount = std::max(1, int(78 * UiScaleX()));
  m_Vitals.PulseSampleInterval = 10.0f / float(m_Vitals.PulseSampleCount);
  m_Vitals.PulseSamples.assign(std::size_t(m_Vitals.PulseSampleCount) + 1, 0.0f);
  SideIndex = kNoSideIndex;
  m_Identity.SideType = m_Identity.InitialSideType = 1;
  CurrentPose = 2;
  m_Aim.CursorAimingType = WeaponAim::Rough;
  // An actor with a deferred model gets no motion data here, and IsDead reports true for it as
  // long as the model or the motion data is absent.
  if (m_Model) MotionData = CreateMotionData(m_Model);
  std::fill(std::begin(m_Perception.LastTimeSinceIWasSeen), std::end(m_Perception.LastTimeSinceIWasSeen), 20.0f);
  std::fill(std::begin(m_Perception.SpotterSlots), std::end(m_Perception.SpotterSlots), nullptr);
  InitPhysics(70, false);
  SetCallback(0, StopWhenSlow, 0);
  m_Queue.ActionGraph = h.CreateActionExecutor(this);
  SpeechState = std::make_unique<::SpeechState>(this);
  m_Perception.HearVisCam[0] = 0;
  m_Perception.HearVisCam[1] = m_Perception.HearVisCam[2] = 1;
  m_Vitals.DeathAnim = -1;
  m_Identity.AttitudeTimer = -1;
  m_Identity.SavedAttitude = 3;
}

// Can run again on an existing actor: the old model, name and statistics are dropped first. It
// does not recreate the inventory, action executor or speech state, which the constructor makes.
void ZMonster::InitByName(int id, const Vec3& position, const char* modelName, bool deferModel) {
  if (m_Model) ReleaseBaseModel();
  m_DeferredModelName.clear();
  FreeString(Name);
  m_Id = id;
  m_Position = position;
  WorldObject::SetAngles(0, 0, 0);
  std::string model = modelName ? modelName : "";
  // "Ivan" becomes "Monsters\Ivan", while a name that already has the folder stays as it is. The
  // comparison is case-sensitive.
  if (model.compare(0, std::strlen(kModelFolder), kModelFolder) != 0) model = kModelFolder + model;
  if (deferModel) {
    // Only the name is kept; neither the name check nor the load happens on this path.
    m_DeferredModelName = model;
  } else if (IsSafeDataName(model.c_str(), "Actor model") && WorldObject::LoadModel(model.c_str(), false, 1)) {
    LinkModelToActor(m_Model, this);
    SetModelTranslation(m_Model, position);
    SetModelOwner(m_Model, this);
  }
  // Resets the orientation to the identity: all rows zero, then ones on the diagonal.
  for (Vec3& row : m_Orientation) row = Vec3();
  m_Orientation[0].x = m_Orientation[1].y = m_Orientation[2].z = 1;
  StatsInfo = std::make_unique<::StatsInfo>(this);
  m_Identity.FootstepVariant = RandomInt(10) + 1;
  // Prefers the name the model itself reports; the deferred name serves when nothing is loaded,
  // and is empty after a failed load.
  const std::string loaded = m_Model ? ObjectModelName(m_Model) : m_DeferredModelName;
  m_Identity.Face.CorpseModel = loaded;
}

ZMonster::~ZMonster() {
  // Leaving the registry first keeps the loop below from visiting the actor being destroyed.
  std::erase(Registry(), this);
  // Matches by pointer, not by GUMID, because the actor may have been renumbered since it was
  // indexed. FindActorByGUMID dereferences the entries, so none may outlive its actor.
  std::erase_if(GumidIndex(), [this](const auto& e) { return e.second == this; });
  // Nothing another actor keeps may name this one after it is gone.
  for (ZMonster* other : Registry()) {
    for (ZMonster*& slot : other->m_Perception.SpotterSlots)
      if (slot == this) slot = nullptr;
    // The wound stays on its victim and just loses its attacker.
    for (Wound* w = other->BodyInfo.wounds; w; w = w->next)
      if (w->attacker == this) w->attacker = nullptr;
    other->m_Perception.SpotState.RemoveObserver(this);
    if (other->m_Perception.SpotState.observerUnderTest == this)
      other->m_Perception.SpotState.observerUnderTest = nullptr;
    for (ActorPerception::PendingEvent& e : other->m_Perception.m_PendingEvents)
      if (e.source == this) e.source = nullptr;
    // Searches afresh after each removal, since indices shift and the actor could be listed more
    // than once.
    for (int i = other->m_Perception.m_SeenEnemies.Find(this); i >= 0; i = other->m_Perception.m_SeenEnemies.Find(this))
      other->m_Perception.m_SeenEnemies.RemoveAt(i);
  }
  ForgetMainSelected(this);
  // The scene's floor cut-away must not follow an actor that is gone.
  if (World* w = CurrentWorld()) w->ForgetActor(this);
  // Inside a destructor this virtual call resolves to ZMonster's own version, even for a derived
  // actor.
  ReleaseModel();
  BodyInfo.ClearWounds();
  m_Perception.SpotState.ClearSpottedBy();
  m_Perception.ReleasePendingEvents();
}

// ---- release ----

bool ZMonster::ReleaseModel() {
  // Freed pointers are set to null along the way, so a second run, such as the destructor's, finds
  // them empty. Afterwards Inventory, StatsInfo and SpeechState are null and must be tested or
  // rebuilt before use.
  ActorHooks& h = ActorNeighbours();
  m_Identity.ININame.clear();
  m_DeferredModelName.clear();
  m_Identity.Face.SavedName.clear();
  if (InHandsModel) {
    ReleaseHandModel(InHandsModel);
    InHandsModel = nullptr;
  }
  m_Path.m_EmergencyPlan.Free();
  m_Queue.ClearActions(true);
  FreeActionList(&m_Queue.Actions);  // whatever the action code left
  FreeActionList(&m_Queue.m_ParkedActions);
  h.ClearReplicatedActions(this);
  h.FreeRecordedAction(this);
  // Has to come before the pocket set is destroyed further down, as aiming is cancelled only while
  // there is an inventory.
  if (Inventory) CancelAiming(*this, false);
  NotifyActorReleased(this, false, false, true);
  FreeBlockingLists(this);
  FreeStuckKnives(this);
  FreeString(Name);
  if (ActorLabels* labels = ActorLabelsInUse()) labels->TakeDown(*this);
  if (m_OwnMarker) {
    // The effect may have ended by itself, so the handle is checked before it is destroyed.
    if (h.IsEffectAlive(m_OwnMarker)) h.DestroyEffect(m_OwnMarker);
    m_OwnMarker = nullptr;
  }
  FreeActionList(&m_Queue.m_PlannedList);
  // The tail pointed into the list just freed.
  m_Queue.m_PlannedTail = nullptr;
  m_Identity.DeathEvent.reset();
  m_Identity.RoomName.reset();
  m_Vitals.PulseSamples.clear();
  delete MotionData;
  delete PrevMotionData;
  MotionData = PrevMotionData = nullptr;
  h.DropActorWidgets(this);
  if (Inventory) {
    h.DestroyPocketSet(Inventory);
    Inventory = nullptr;
  }
  if (m_Queue.ActionGraph) {
    h.DestroyActionExecutor(m_Queue.ActionGraph);
    m_Queue.ActionGraph = nullptr;
  }
  m_Identity.Biography.clear();
  h.DropActorEffects(this);
  StatsInfo.reset();
  // Its destructor cancels the pending timed call, so the timer cannot fire for an actor that is
  // gone.
  SpeechState.reset();
  if (m_Queue.PendingBehInfo) {
    h.DestroyBehInfo(m_Queue.PendingBehInfo);
    m_Queue.PendingBehInfo = nullptr;
  }
  h.FinishFollowEffects(this);
  return false;
}

// ---- virtual operations ----

void ZMonster::SetVisible(bool visible) {
  MultiPlayerManager* mp = gMultiPlayer;
  // A player out of the match watches everything.
  if (mp && mp->IsLocalSideOut()) visible = true;
  const int local = ::LocalSideIndex();
  if (mp && IsMultiplayerGame()) {
    const NetworkRole mode = mp->NetworkMode();
    // Without a network game every side's slot is written, on a server the local and the counted
    // ones, and on a client just its own: with local side 2, only SeenBySide[2] changes.
    for (int i = 0; i < kSides && i < kMaxSides; ++i) {
      const GameSide* side = mp->Side(i);
      if (mode == NetworkRole::None || mode == NetworkRole::Local || i == local ||
          (mode == NetworkRole::Server && side && side->m_Counted))
        m_Perception.SeenBySide[i] = visible ? 1 : 0;
    }
  }
  // Allies are always shown; only the unseen actors of computer sides hide.
  bool shown = visible;
  if (mp && mp->Attitude(local, SideIndex) == atAllied) {
    shown = true;
  } else if (!visible) {
    // The bound rejects kNoSideIndex (64) before the side is looked up; an unseen actor without a
    // side is therefore hidden too.
    const GameSide* own = mp && SideIndex < kMaxSides ? mp->Side(SideIndex) : nullptr;
    shown = own && own->m_Kind != kComputerSideKind;
  }
  WorldObject::SetVisible(shown);
  if (InHandsModel) SetModelVisible(InHandsModel, shown);
}

// Which sides see the actor and what it is about to do; the queue runs in the update.
void ZMonster::Tick(float dt) {
  m_Perception.UpdatePerception(dt);
  DrawOrderMarkers(*this);
  if (ActorLabels* labels = ActorLabelsInUse()) labels->Place(*this);
}

// The behaviour-graph executor, the action queue and the breathing; orders
// rehearsed in hard pause run on their own.
void ZMonster::Update(float dt, float scaledDt) {
  if (m_Queue.IsPlanningOrders()) {
    // While orders are rehearsed the normal update is skipped altogether, so UpdateActor advances
    // nothing.
    RehearseOrders(*this);
    return;
  }
  UpdateActor(*this, dt, scaledDt);
}

// Keeps the turn from m_World but takes the place from m_Position, on a copy, so m_World itself
// stays unchanged.
Matrix4 ZMonster::WorldMatrix() const {
  Matrix4 placed = m_World;
  placed.m[3][0] = m_Position.x, placed.m[3][1] = m_Position.y, placed.m[3][2] = m_Position.z;
  return placed;
}

BoundBox* ZMonster::GetCollisionBox() {
  const int pose = CurrentPose >= 0 && CurrentPose <= 2 ? CurrentPose : 2;
  // The box is shared by all actors in that pose and is relative to the actor; writing through the
  // pointer would change it for everyone.
  return &ActorPoseBoxes[pose];
}

// ---- identity ----

bool ZMonster::SetQuestSide(int side) {
  if (side < kFirstQuestSide || side >= kFirstQuestSide + kQuestSides) {
    LogMessage(5, "Actor \"%s\": quest side %d refused (1001..1007)", Name ? Name : "", side);
    return false;
  }
  m_Identity.QuestSide = side;
  // Side 1003 lands at index 2. The entry of the previous quest side keeps its value.
  m_Identity.Attitudes[side - kFirstQuestSide] = 0;
  return true;
}

std::uint8_t ZMonster::GetAttitude(int questSide) const {
  if (questSide < kFirstQuestSide || questSide >= kFirstQuestSide + kQuestSides) return 3;
  return m_Identity.Attitudes[questSide - kFirstQuestSide];
}

void ZMonster::SetName(const char* name, bool keepLabel) {
  // Returning on an equal name also covers a caller passing the actor's own Name, which
  // ReplaceString would free before copying.
  if (name && Name && std::strcmp(name, Name) == 0) return;
  if (!name && !Name) return;
  ReplaceString(Name, name);
  if (ActorLabels* labels = ActorLabelsInUse(); labels && !keepLabel) labels->Rebuild(*this);
}

void ZMonster::SetDeathEvent(std::optional<std::string> text) { m_Identity.DeathEvent = std::move(text); }
void ZMonster::SetRoomName(std::optional<std::string> text) { m_Identity.RoomName = std::move(text); }

// Refreshes the stored value from the model when there is one; otherwise the last known value is
// returned.
int ZMonster::GetSex() {
  if (m_Model) m_Identity.IsFemale = ModelSex(m_Model);
  return m_Identity.IsFemale;
}

bool ZMonster::IsOnLocalSide() const {
  return gMultiPlayer && SideIndex != kNoSideIndex && SideIndex == gMultiPlayer->LocalSideIndex();
}

// ---- name label ----

int LabelTextureEdge(int extent) {
  // Doubles from 16 to the first power of two that holds the extent: 16 stays 16, 17 gives 32 and
  // 100 gives 128. The cap at 2^30 stops the shift before it overflows.
  int edge = 16;
  while (edge < extent && edge < (1 << 30)) edge <<= 1;
  return edge;
}

// Shrinks the marker in proportion to the distance: at 6.5 the scale is 0.5 and the lift 0.3.
// Below 2 the scale holds at 2/13 and lift is not written, so the caller must give it a value
// beforehand.
void OverheadMarkerScale(float d, float& scale, float& lift) {
  if (d > 13) {
    scale = 1;
    lift = 0.6f;
  } else if (d >= 2) {
    scale = d / 13;
    lift = scale * 0.6f;
  } else {
    scale = 2.0f / 13;
  }
}

float ZMonster::GetHeadHeight() const {
  Vec3 head;
  if (m_Model && ModelHeadPosition(m_Model, &head)) return head.y;
  return m_Position.y + ActorPoseBoxes[CurrentPose >= 0 && CurrentPose <= 2 ? CurrentPose : 2].max.y;
}

// ---- state tests ----

bool ZMonster::IsDead() const { return BodyInfo.HP <= 0 || !m_Model || !MotionData; }

bool ZMonster::IsIncapacitated() const {
  // With InitPH 50 and InitHP 80 this holds from PH -50 or HP 8 downwards, limits included.
  // IsStunned already holds at PH 0.
  return BodyInfo.PH <= -BodyInfo.InitPH || BodyInfo.HP <= 0.1f * BodyInfo.InitHP;
}

bool ZMonster::IsStunned() const { return BodyInfo.m_LegsDamaged || BodyInfo.PH <= 0; }

bool ZMonster::IsTired() const { return BodyInfo.PH < 0.3f * BodyInfo.InitPH; }

// The limit itself does not count: with InitHP 80, 32 is not yet wounded and 31 is. The result
// also steers the choice of movement animation below.
bool ZMonster::IsWounded() const { return BodyInfo.HP < 0.4f * BodyInfo.InitHP; }

int ZMonster::SelectMoveAnimState(ActionKind kind, int walkType, int pose, bool right) const {
  return ::SelectMoveAnimState(kind, walkType, pose, right, IsWounded());
}

// Uses current health, so wounds lower the rating. With HP 80 and all five skills at 50 it is 24 +
// 50 + 30 + 75 + 100 + 60 = 339.
float ZMonster::GetCombatRating() const {
  const ::SkillInfo& s = SkillInfo;
  return 0.3f * BodyInfo.HP + float(s.Get(skAgility)) + 0.6f * float(s.Get(skStrength)) +
         1.5f * float(s.Get(skDexterity)) + 2 * float(s.Get(skReaction)) + 1.2f * float(s.Get(skExperience));
}

// ---- look-ups ----

namespace {

// Returns the first match in list order and passes over objects that are not actors.
template <class Match>
ZMonster* FindInList(SafeList* list, Match match) {
  if (!list) return nullptr;
  for (SafeListIter it(*list); it.Next();)
    if (ZMonster* a = AsActor(it.As<WorldObject>()); a && match(a)) return a;
  return nullptr;
}

template <class Match>
ZMonster* FindOnSides(Match match) {
  if (!gMultiPlayer) return nullptr;
  for (int s = 0; s < gMultiPlayer->SideCount(); ++s)
    if (GameSide* side = gMultiPlayer->Side(s))
      if (ZMonster* a = FindInList(&side->m_Members, match)) return a;
  return nullptr;
}

}  // namespace

// Sees only actors that stand in a side's list or, when asked, among the dead; FindActorByGUMID
// covers the whole registry instead.
ZMonster* FindMonsterByGUMID(int gumid, bool includeDead) {
  if (gumid == -1) return nullptr;
  auto match = [gumid](ZMonster* a) { return a->GUMID == gumid; };
  if (ZMonster* a = FindOnSides(match)) return a;
  return includeDead ? FindInList(ActorNeighbours().DeadActors(), match) : nullptr;
}

ZMonster* FindMonsterByName(const char* name) {
  if (!name) return nullptr;
  // Exact, case-sensitive match. If several actors share the name, the one on the lowest side
  // index wins, and the dead come last.
  auto match = [name](ZMonster* a) { return a->Name && std::strcmp(a->Name, name) == 0; };
  if (ZMonster* a = FindOnSides(match)) return a;
  return FindInList(ActorNeighbours().DeadActors(), match);
}

// ---- every actor ----

UnlistedActors::UnlistedActors() { ++g_unlistedActorScopes; }
// Counting instead of setting a flag lets scopes nest: listing resumes when the outermost one
// closes.
UnlistedActors::~UnlistedActors() { --g_unlistedActorScopes; }

// Counts existing actors, not living ones: a dead actor stays registered until it is deleted.
int LiveActorCount() { return int(Registry().size()); }

ZMonster* FindActorByGUMID(int gumid) {
  if (gumid < 0) return nullptr;
  auto& index = GumidIndex();
  auto it = index.find(gumid);
  // An entry whose actor was renumbered fails this test and is treated as a miss.
  if (it != index.end() && it->second->GUMID == gumid) return it->second;
  // Each miss costs a pass over the whole registry, even for an id nobody has. If two actors share
  // a GUMID, emplace keeps the one registered first.
  index.clear();
  for (ZMonster* a : Registry())
    if (a->GUMID >= 0) index.emplace(a->GUMID, a);
  it = index.find(gumid);
  return it != index.end() ? it->second : nullptr;
}

// Indices shift down when an earlier actor is deleted, so they must not be kept across deletions.
ZMonster* LiveActor(int index) {
  return index >= 0 && std::size_t(index) < Registry().size() ? Registry()[std::size_t(index)] : nullptr;
}

void DeleteAllActors() {
  // Works on a copy, because every destructor erases its actor from the registry.
  const std::vector<ZMonster*> all = Registry();
  SafeList* dead = ActorNeighbours().DeadActors();
  for (ZMonster* a : all) {
    if (gMultiPlayer)
      for (int s = 0; s < gMultiPlayer->SideCount(); ++s) gMultiPlayer->Side(s)->m_Members.Remove(a);
    if (dead) dead->Remove(static_cast<WorldObject*>(a));
  }
  // Deletion waits until all actors have left the side lists and the list of the dead, so no
  // destructor can meet a freed actor there.
  for (ZMonster* a : all) delete a;
}
