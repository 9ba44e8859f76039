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
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorItems.h"
#include "Monster/actors/ActorPictures.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/AnimStates.h"
#include "Monster/actors/BodyModels.h"
#include "Monster/actors/StatsInfo.h"
#include "MultiPlayer/Manager.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "core/SafeList.h"
#include "core/SmallBlockPool.h"
#include "game/GameModes.h"
#include "models/MotionData.h"
#include "objects/GroundItem.h"
#include "objects/ObjectModels.h"
#include "packages/Package.h"
#include "rules/Cheats.h"
#include "ui/LinkButton.h"
#include "ui/UiRender.h"
#include "world/World.h"

int NextGUMID = 0;
BoundBox ActorPoseBoxes[4];

namespace {

// The kind of a side run by the computer (scripted and idle sides show unseen).

constexpr const char* kModelFolder = "Monsters\\";
constexpr std::uint32_t kLabelColour = 0xFFFFFF00u;
// The label floats this far above the top of the collision box when made,
// and this far above the head point while it follows the actor.
constexpr float kLabelLift = 0.33f;
constexpr float kLabelHeadLift = 0.375f;

std::vector<ZMonster*>& Registry() {
  static std::vector<ZMonster*> actors;
  return actors;
}

// GUMID -> actor over the registry. An entry is trusted only while the
// actor still carries that GUMID (a load may renumber); a miss rebuilds.
std::unordered_map<int, ZMonster*>& GumidIndex() {
  static std::unordered_map<int, ZMonster*> index;
  return index;
}

void ReplaceString(char*& slot, const char* text) {
  delete[] slot;
  slot = DupString(text);
}

void FreeString(char*& slot) {
  delete[] slot;
  slot = nullptr;
}

}  // namespace

void InitActorStatics() {
  const float tops[3] = {0.5f, 1.0f, 1.7f};
  for (int i = 0; i < 3; ++i) ActorPoseBoxes[i].Set({-0.3f, 0, -0.3f}, {0.3f, tops[i], 0.3f});
  ActorPoseBoxes[3].Set({-0.35f, 0, -0.35f}, {0.35f, 0.1f, 0.35f});
}

// ---- network and control ----

bool IsPlayingBack() {
  const int state = ActorNeighbours().RecorderState();
  return state == 2 || state == 3;
}

bool IsMultiplayerOrRecording() { return IsMultiplayerGame() || ActorNeighbours().RecorderState() == 1; }

const char* SidePlayerName(int sideIndex) {
  const GameSide* side = gMultiPlayer ? gMultiPlayer->Side(sideIndex) : nullptr;
  return side ? side->m_Player.name.c_str() : "";
}

bool IsControlledHere(const ZMonster* actor) {
  if (!actor) return false;
  const NetworkRole mode = CurrentNetworkRole();
  if (mode == NetworkRole::None || mode == NetworkRole::Local) return true;
  if (actor->IsOnLocalSide()) return true;
  return mode == NetworkRole::Server && IsBotSide(actor->SideIndex);
}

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
      if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F) {
        why = "a control byte";
        break;
      }
    }
    // ".." as a whole path component only ("a..b" is a plain name).
    for (const char* p = name; !why && *p;) {
      const char* end = p;
      while (*end && *end != '\\' && *end != '/') ++end;
      if (end - p == 2 && p[0] == '.' && p[1] == '.') why = "\"..\"";
      p = *end ? end + 1 : end;
    }
  }
  if (!why) return true;
  std::string shown = name ? name : "";
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  LogMessage(5, "%s \"%s\" refused: it holds %s", what ? what : "Name", shown.c_str(), why);
  return false;
}

// ---- construction ----

ZMonster::ZMonster(int id, const Vec3& position, const char* modelName, bool deferModel)
    : BodyInfo(this), SkillInfo(this) {
  Registry().push_back(this);
  ActorHooks& h = ActorNeighbours();
  InitByName(id, position, modelName, deferModel);
  QuestSide = 1002;
  m_FloorSearchPos = position;
  Inventory = h.CreateDollPocketSet(this);
  if (Inventory && GetSex() == 1) h.SetDollFemale(Inventory, true);
  GUMID = NextGUMID++;
  Attitudes = new std::uint8_t[kQuestSides];
  std::fill(Attitudes, Attitudes + kQuestSides, std::uint8_t(3));
  m_Bounds = ActorPoseBoxes[2];
  m_WeightFactor = 1.0f;
  WorldObject::SetAngles(0, 0, 0);
  PulseSampleCount = std::max(1, int(78 * UiScaleX()));
  PulseSampleInterval = 10.0f / float(PulseSampleCount);
  PulseSamples = new float[std::size_t(PulseSampleCount) + 1]();
  SideIndex = kNoSideIndex;
  SideType = InitialSideType = 1;
  CurrentPose = 2;
  CursorAimingType = 2;
  if (m_Model) MotionData = CreateMotionData(m_Model);
  std::fill(std::begin(LastTimeSinceIWasSeen), std::end(LastTimeSinceIWasSeen), 20.0f);
  std::fill(std::begin(SpotterSlots), std::end(SpotterSlots), nullptr);
  InitPhysics(70, false);
  SetCallback(0, StopWhenSlow, 0);
  ActionGraph = h.CreateActionExecutor(this);
  m_BurstRecord = new BurstRecord;
  SpeechState = new ::SpeechState(this);
  HearVisCam[0] = 0;
  HearVisCam[1] = HearVisCam[2] = 1;
  DeathAnim = -1;
  AttitudeTimer = -1;
  SavedAttitude = 3;
}

void ZMonster::InitByName(int id, const Vec3& position, const char* modelName, bool deferModel) {
  if (m_Model) ReleaseBaseModel();
  FreeString(m_DeferredModelName);
  FreeString(Name);
  m_Id = id;
  m_Position = position;
  WorldObject::SetAngles(0, 0, 0);
  std::string model = modelName ? modelName : "";
  if (model.compare(0, std::strlen(kModelFolder), kModelFolder) != 0) model = kModelFolder + model;
  if (deferModel) {
    m_DeferredModelName = DupString(model.c_str());
  } else if (IsSafeDataName(model.c_str(), "Actor model") && WorldObject::LoadModel(model.c_str(), false, 1)) {
    LinkModelToActor(m_Model, this);
    SetModelTranslation(m_Model, position);
    SetModelOwner(m_Model, this);
  }
  for (Vec3& row : m_Orientation) row = Vec3();
  m_Orientation[0].x = m_Orientation[1].y = m_Orientation[2].z = 1;
  delete StatsInfo;
  StatsInfo = new ::StatsInfo(this);
  FootstepVariant = RandomInt(10) + 1;
  const std::string loaded = m_Model ? ObjectModelName(m_Model) : (m_DeferredModelName ? m_DeferredModelName : "");
  const std::string corpse = "bmp\\hud\\" + loaded + "_Corpse.sqb";
  CorpseTexture = nullptr;
  if (!loaded.empty() && ResourceExists(corpse)) CorpseTexture = LoadActorPicture(corpse.c_str());
}

ZMonster::~ZMonster() {
  std::erase(Registry(), this);
  std::erase_if(GumidIndex(), [this](const auto& e) { return e.second == this; });
  // Nothing another actor keeps may name this one after it is gone.
  for (ZMonster* other : Registry()) {
    for (ZMonster*& slot : other->SpotterSlots)
      if (slot == this) slot = nullptr;
    for (Wound* w = other->BodyInfo.wounds; w; w = w->next)
      if (w->attacker == this) w->attacker = nullptr;
    for (SpottedByEntry** e = &other->SpotState.spottedBy; *e;) {
      if ((*e)->observer == this) {
        SpottedByEntry* gone = *e;
        *e = gone->next;
        SmallBlockPool::Free(gone);
      } else {
        e = &(*e)->next;
      }
    }
    if (other->SpotState.observerUnderTest == this) other->SpotState.observerUnderTest = nullptr;
    for (int i = other->m_SeenEnemies.Find(this); i >= 0; i = other->m_SeenEnemies.Find(this))
      other->m_SeenEnemies.RemoveAt(i);
  }
  ForgetMainSelected(this);
  // The scene's floor cut-away must not follow an actor that is gone.
  if (World* w = CurrentWorld()) w->ForgetActor(this);
  ReleaseModel();
  BodyInfo.ClearWounds();
  SpotState.ClearSpottedBy();
}

// ---- release ----

bool ZMonster::ReleaseModel() {
  ActorHooks& h = ActorNeighbours();
  FreeString(ININame);
  FreeString(m_DeferredModelName);
  FreeString(FaceMapName);
  if (InHandsModel) {
    ReleaseHandModel(InHandsModel);
    InHandsModel = nullptr;
  }
  if (m_EmergencyPlan) {
    h.DestroyEmergencyPlan(m_EmergencyPlan);
    m_EmergencyPlan = nullptr;
  }
  delete[] Attitudes;
  Attitudes = nullptr;
  ClearActions(true);
  FreeActionList(&Actions);  // whatever the action code left
  FreeActionList(&m_ParkedActions);
  h.ClearReplicatedActions(this);
  h.FreeRecordedAction(this);
  if (Inventory) CancelAiming(*this, false);
  NotifyActorReleased(this, false, false, true);
  FreeBlockingLists(this);
  FreeStuckKnives(this);
  FreeString(Name);
  TakeDownNameLabel();
  if (m_OwnMarker) {
    if (h.IsEffectAlive(m_OwnMarker)) h.DestroyEffect(m_OwnMarker);
    m_OwnMarker = nullptr;
  }
  FreeActionList(&m_PlannedList);
  m_PlannedTail = nullptr;
  FreeString(DeathEvent);
  FreeString(RoomName);
  delete[] PulseSamples;
  PulseSamples = nullptr;
  while (WeaponAdoptationList) {
    WeaponAdoption* next = WeaponAdoptationList->next;
    delete WeaponAdoptationList;
    WeaponAdoptationList = next;
  }
  delete MotionData;
  delete PrevMotionData;
  MotionData = PrevMotionData = nullptr;
  if (DollWindow) {
    h.DestroyDollWindow(DollWindow);
    DollWindow = nullptr;
  }
  delete PortraitButton;
  PortraitButton = nullptr;
  if (Inventory) {
    h.DestroyPocketSet(Inventory);
    Inventory = nullptr;
  }
  if (ActionGraph) {
    h.DestroyActionExecutor(ActionGraph);
    ActionGraph = nullptr;
  }
  FreeString(Biography);
  h.DropActorEffects(this);
  delete StatsInfo;
  StatsInfo = nullptr;
  delete SpeechState;
  SpeechState = nullptr;
  delete m_BurstRecord;
  m_BurstRecord = nullptr;
  if (PendingBehInfo) {
    h.DestroyBehInfo(PendingBehInfo);
    PendingBehInfo = nullptr;
  }
  h.FinishFollowEffects(this);
  return false;
}

// ---- virtual operations ----

void ZMonster::SetVisible(bool visible) {
  MultiPlayerManager* mp = gMultiPlayer;
  // A player out of the match watches everything.
  if (mp && mp->IsLocalSideOut()) visible = true;
  const int local = mp ? mp->LocalSideIndex() : kNoSideIndex;
  if (mp && IsMultiplayerGame()) {
    const NetworkRole mode = mp->NetworkMode();
    for (int i = 0; i < kSides && i < kMaxSides; ++i) {
      const GameSide* side = mp->Side(i);
      if (mode == NetworkRole::None || mode == NetworkRole::Local || i == local ||
          (mode == NetworkRole::Server && side && side->m_Counted))
        SeenBySide[i] = visible ? 1 : 0;
    }
  }
  // Allies are always shown; only the unseen actors of computer sides hide.
  bool shown = visible;
  if (mp && mp->Attitude(local, SideIndex) == atAllied) {
    shown = true;
  } else if (!visible) {
    const GameSide* own = mp && SideIndex < kMaxSides ? mp->Side(SideIndex) : nullptr;
    shown = own && own->m_Kind != kComputerSideKind;
  }
  WorldObject::SetVisible(shown);
  if (InHandsModel) SetModelVisible(InHandsModel, shown);
}

// Which sides see the actor and what it is about to do; the queue runs in the update.
void ZMonster::Tick(float dt) {
  UpdatePerception(dt);
  DrawOrderMarkers(*this);
  PlaceNameLabel();
}

// The behaviour-graph executor, the action queue and the breathing; orders
// rehearsed in hard pause run on their own.
void ZMonster::Update(float dt, float scaledDt) {
  if (IsPlanningOrders()) {
    RehearseOrders(*this);
    return;
  }
  UpdateActor(*this, dt, scaledDt);
}

Matrix4 ZMonster::WorldMatrix() const {
  Matrix4 placed = m_World;
  placed.m[3][0] = m_Position.x, placed.m[3][1] = m_Position.y, placed.m[3][2] = m_Position.z;
  return placed;
}

BoundBox* ZMonster::GetCollisionBox() {
  const int pose = CurrentPose >= 0 && CurrentPose <= 2 ? CurrentPose : 2;
  return &ActorPoseBoxes[pose];
}

// ---- identity ----

bool ZMonster::SetQuestSide(int side) {
  if (side < kFirstQuestSide || side >= kFirstQuestSide + kQuestSides) {
    LogMessage(5, "Actor \"%s\": quest side %d refused (1001..1007)", Name ? Name : "", side);
    return false;
  }
  QuestSide = side;
  if (Attitudes) Attitudes[side - kFirstQuestSide] = 0;
  return true;
}

std::uint8_t ZMonster::GetAttitude(int questSide) const {
  if (!Attitudes || questSide < kFirstQuestSide || questSide >= kFirstQuestSide + kQuestSides) return 3;
  return Attitudes[questSide - kFirstQuestSide];
}

void ZMonster::SetName(const char* name, bool keepLabel) {
  if (name && Name && std::strcmp(name, Name) == 0) return;
  if (!name && !Name) return;
  ReplaceString(Name, name);
  if (!keepLabel) RebuildNameLabel();
}

void ZMonster::SetDeathEvent(const char* text) { ReplaceString(DeathEvent, text); }
void ZMonster::SetRoomName(const char* text) { ReplaceString(RoomName, text); }

int ZMonster::GetSex() {
  if (m_Model) IsFemale = ModelSex(m_Model);
  return IsFemale;
}

bool ZMonster::IsOnLocalSide() const {
  return gMultiPlayer && SideIndex != kNoSideIndex && SideIndex == gMultiPlayer->LocalSideIndex();
}

// ---- name label ----

int LabelTextureEdge(int extent) {
  int edge = 16;
  while (edge < extent && edge < (1 << 30)) edge <<= 1;
  return edge;
}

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

void ZMonster::TakeDownNameLabel() {
  ActorHooks& h = ActorNeighbours();
  if (NameLabelEffect && h.IsEffectAlive(NameLabelEffect)) h.DestroyEffect(NameLabelEffect);
  NameLabelEffect = nullptr;
  if (NameLabelTexture || NameLabelMaster) ReleaseTextLabel(NameLabelTexture, NameLabelMaster);
  NameLabelTexture = NameLabelMaster = nullptr;
}

void ZMonster::RebuildNameLabel() {
  const bool qualifies = Name && (QuestSide == kFirstQuestSide || IsOnLocalSide());
  // A label stays only while its actor qualifies: one that left the player's
  // side takes its label down instead of leaving it drawn.
  TakeDownNameLabel();
  if (!qualifies) return;
  MakeNameLabel(NameLabelText(), kLabelColour);
}

const char* ZMonster::NameLabelText() const { return Cheats().used && GUMID == 0 ? "CHEATER" : Name; }

void ZMonster::MakeNameLabel(const char* text, std::uint32_t argb) {
  ActorHooks& h = ActorNeighbours();
  TakeDownNameLabel();
  NameLabelTexture = MakeTextLabel(text, argb, &NameLabelMaster);
  if (!NameLabelTexture) return;
  const BoundBox* box = GetCollisionBox();
  const Vec3 anchor = m_Position + Vec3(0, box->max.y + kLabelLift, 0);
  NameLabelEffect = h.SpawnLabelEffect(anchor, NameLabelTexture, this);
}

float ZMonster::GetHeadHeight() const {
  Vec3 head;
  if (m_Model && ModelPointPosition(m_Model, "HEAD", &head)) return head.y;
  return m_Position.y + ActorPoseBoxes[CurrentPose >= 0 && CurrentPose <= 2 ? CurrentPose : 2].max.y;
}

void ZMonster::PlaceNameLabel() {
  ActorHooks& h = ActorNeighbours();
  if (!NameLabelEffect) return;
  if (!h.IsEffectAlive(NameLabelEffect)) {
    NameLabelEffect = nullptr;
    return;
  }
  h.SetEffectPosition(NameLabelEffect, {m_Position.x, GetHeadHeight() + kLabelHeadLift, m_Position.z});
  const bool show = IsOnLocalSide() ? Selected != 0 : IsVisible();
  h.SetEffectRunning(NameLabelEffect, show);
}

// ---- portraits ----

void ZMonster::LoadFace(const char* name) {
  ReplaceString(FaceMapName, name);
  Face = FaceDisabled = nullptr;
  if (!IsSafeDataName(name, "Portrait")) return;
  Face = LoadActorPicture((std::string("bmp\\hud\\faces\\") + name + ".sqb").c_str());
  FaceDisabled = LoadActorPicture((std::string("bmp\\hud\\faces\\") + name + "_Disabled.sqb").c_str());
}

void ZMonster::LoadLargeFace(const char* name) {
  LargeFace = nullptr;
  if (!IsSafeDataName(name, "Large portrait")) return;
  LargeFace = LoadActorPicture((std::string("bmp\\hud\\LargeFaces\\") + name + "_big.sqb").c_str());
}

void ZMonster::LoadDummyPicture(const char* name) {
  if (!Inventory || !IsSafeDataName(name, "Doll picture")) return;
  ActorNeighbours().SetDollPicture(Inventory, (std::string("bmp\\hud\\Dummies\\") + name + ".sqb").c_str());
}

void ZMonster::SetPortraits(Texture* face, Texture* disabled, Texture* large) {
  Face = face;
  FaceDisabled = disabled;
  LargeFace = large;
  FreeString(FaceMapName);
}

// ---- state tests ----

bool ZMonster::IsDead() const { return BodyInfo.HP <= 0 || !m_Model || !MotionData; }

bool ZMonster::IsIncapacitated() const {
  return BodyInfo.PH <= -BodyInfo.InitPH || BodyInfo.HP <= 0.1f * BodyInfo.InitHP;
}

bool ZMonster::IsStunned() const { return BodyInfo.m_LegsDamaged || BodyInfo.PH <= 0; }

bool ZMonster::IsTired() const { return BodyInfo.PH < 0.3f * BodyInfo.InitPH; }

bool ZMonster::IsWounded() const { return BodyInfo.HP < 0.4f * BodyInfo.InitHP; }

int ZMonster::SelectMoveAnimState(int kind, int walkType, int pose, bool right) const {
  return ::SelectMoveAnimState(kind, walkType, pose, right, IsWounded());
}

float ZMonster::GetCombatRating() const {
  const ::SkillInfo& s = SkillInfo;
  return 0.3f * BodyInfo.HP + float(s.Get(skAgility)) + 0.6f * float(s.Get(skStrength)) +
         1.5f * float(s.Get(skDexterity)) + 2 * float(s.Get(skReaction)) + 1.2f * float(s.Get(skExperience));
}

// ---- look-ups ----

ZMonster* AsActor(WorldObject* object) { return dynamic_cast<ZMonster*>(object); }
const ZMonster* AsActor(const WorldObject* object) { return dynamic_cast<const ZMonster*>(object); }

namespace {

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

ZMonster* FindMonsterByGUMID(int gumid, bool includeDead) {
  if (gumid == -1) return nullptr;
  auto match = [gumid](ZMonster* a) { return a->GUMID == gumid; };
  if (ZMonster* a = FindOnSides(match)) return a;
  return includeDead ? FindInList(ActorNeighbours().DeadActors(), match) : nullptr;
}

ZMonster* FindMonsterByName(const char* name) {
  if (!name) return nullptr;
  auto match = [name](ZMonster* a) { return a->Name && std::strcmp(a->Name, name) == 0; };
  if (ZMonster* a = FindOnSides(match)) return a;
  return FindInList(ActorNeighbours().DeadActors(), match);
}

WorldObject* ZMonster::FindItemObjectById(int id) {
  struct Search {
    int id;
    WorldObject* found;
  } search{id, nullptr};
  ActorNeighbours().ForEachSetItem(
      Inventory,
      [](Item* item, void* data) {
        auto* s = static_cast<Search*>(data);
        if (s->found) return;
        WorldObject* o = ItemGroundObject(item);
        if (o && o->m_Id == s->id) s->found = o;
      },
      &search);
  return search.found;
}

// ---- every actor ----

int LiveActorCount() { return int(Registry().size()); }

ZMonster* FindActorByGUMID(int gumid) {
  if (gumid < 0) return nullptr;
  auto& index = GumidIndex();
  auto it = index.find(gumid);
  if (it != index.end() && it->second->GUMID == gumid) return it->second;
  index.clear();
  for (ZMonster* a : Registry())
    if (a->GUMID >= 0) index.emplace(a->GUMID, a);
  it = index.find(gumid);
  return it != index.end() ? it->second : nullptr;
}

ZMonster* LiveActor(int index) {
  return index >= 0 && std::size_t(index) < Registry().size() ? Registry()[std::size_t(index)] : nullptr;
}

void DeleteAllActors() {
  const std::vector<ZMonster*> all = Registry();
  SafeList* dead = ActorNeighbours().DeadActors();
  for (ZMonster* a : all) {
    if (gMultiPlayer)
      for (int s = 0; s < gMultiPlayer->SideCount(); ++s) gMultiPlayer->Side(s)->m_Members.Remove(a);
    if (dead) dead->Remove(static_cast<WorldObject*>(a));
  }
  for (ZMonster* a : all) delete a;
}
