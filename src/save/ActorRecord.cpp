// The actor record of saves, sector blocks and the actor store: a summary
// always, the details only for an actor written for the sector it stands in.
// ZMonster's record is written here, with the save code, because it gathers
// the parts of every neighbour an actor carries (pockets, key places).
#include <cmath>
#include <string>

#include "Monster/actions/ActionSave.h"
#include "Monster/actors/BodyModels.h"
#include "Monster/actors/StatsInfo.h"
#include "Monster/actors/ZMonster.h"
#include "core/Log.h"
#include "core/SafeList.h"
#include "core/SmallBlockPool.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "inventory/pockets/PocketSet.h"
#include "models/ActorModelInstance.h"
#include "models/Animation.h"
#include "models/ModelRef.h"
#include "models/MotionData.h"
#include "models/SceneModel.h"
#include "objects/GroundItem.h"
#include "objects/ObjectLists.h"
#include "objects/ObjectServices.h"
#include "quest/KeyPlaces.h"
#include "save/ActorRecord.h"
#include "save/PendingRefs.h"

namespace {

constexpr int kSavedAttitudes = 7;
constexpr int kSavedAdrenaline = 7;
constexpr int kSavedSeenSides = 16;
constexpr int kMaxSavedBlockers = 4096;
constexpr int kMaxSavedAdoptions = 4096;

void WriteOptionalQuoted(TextWriter& w, const char* key, const char* text) {
  if (!text || !*text) return;
  w.WriteKey(key);
  w.WriteQuoted(text);
}

float FiniteRecordFloat(TextReader& r, float fallback) {
  const float v = r.ReadFloat();
  return std::isfinite(v) ? v : fallback;
}

void WriteBlockers(TextWriter& w, const char* key, const ActorLink* list) {
  int n = 0;
  for (const ActorLink* l = list; l; l = l->next)
    if (l->actor) ++n;
  w.WriteKey(key);
  w.WriteInt(n);
  for (const ActorLink* l = list; l; l = l->next) {
    if (!l->actor) continue;
    w.WriteKey("Blocker");
    w.WriteQuoted("Side " + std::to_string(int(l->actor->SideIndex)));
    w.WriteInt(l->actor->GUMID);
  }
}

// The links are made now and filled by the pending pass (null when the
// blocker is gone by then).
bool ReadBlockers(TextReader& r, const char* key, ActorLink*& list) {
  if (!r.IsKeyword(key, true)) return false;
  const int n = r.ReadInt();
  if (n < 0 || n > kMaxSavedBlockers) return false;
  ActorLink** tail = &list;
  while (*tail) tail = &(*tail)->next;
  for (int i = 0; i < n; ++i) {
    if (!r.IsKeyword("Blocker", true)) return false;
    const std::string side = r.ReadQuoted();
    const int gumid = r.ReadInt();
    // The links come from the pool the blocking lists free them to.
    ActorLink* link = PoolNew<ActorLink>();
    if (!link) return false;
    *tail = link;
    tail = &link->next;
    Services().RegisterPendingRef(gumid, reinterpret_cast<void**>(&link->actor), side.c_str());
  }
  return true;
}

// Blocker links whose actor the pending pass did not find are dropped.
void DropEmptyBlockers(ActorLink*& list) {
  for (ActorLink** l = &list; *l;) {
    if (!(*l)->actor) {
      ActorLink* gone = *l;
      *l = gone->next;
      PoolDelete(gone);
    } else {
      l = &(*l)->next;
    }
  }
}

void WriteKnives(TextWriter& w, ZMonster& a) {
  w.WriteKey("Knives");
  SafeList knives;
  if (a.Knives)
    for (int i = 0; i < a.Knives->Count(); ++i) knives.PushBack(a.Knives->At(i));
  SaveObjectList(w, knives, false);
  knives.Clear();
}

bool ReadKnives(TextReader& r, ZMonster& a) {
  if (!r.IsKeyword("Knives", true)) return true;
  SafeList knives;
  if (!LoadGroundObjects(r, knives)) return false;
  if (!a.Knives) a.Knives = new PtrList;
  for (SafeListIter it(knives); it.Next();)
    if (it.Value()) a.Knives->PushBack(it.Value());
  knives.Clear();
  return true;
}

std::string SavedAnimationName(const ZMonster& a, const Animation* anim) {
  ActorModelInstance* body = a.BodyInstance();
  const char* name = body ? body->FindAnimationName(anim) : nullptr;
  return name ? name : "";
}

}  // namespace

void ZMonster::SaveRecord(TextWriter& w, bool detailed) {
  w.WriteKey("GUMID");
  w.WriteInt(GUMID);
  w.NewLine();
  Save(w);  // the world-object base record
  w.WriteKey("GUMID");
  w.WriteInt(GUMID);
  w.WriteKey("m_Id");
  w.WriteInt(m_Id);
  w.WriteKey("SideIndex");
  w.WriteInt(SideIndex);
  w.WriteKey("SideType");
  w.WriteInt(SideType);
  w.WriteKey("InitialSideType");
  w.WriteInt(InitialSideType);
  w.WriteKey("TempNPC");
  w.WriteByte(TempNPC);
  w.WriteKey("QuestSide");
  w.WriteInt(QuestSide);
  w.WriteKey("IsNPCWithSide");
  w.WriteByte(IsNPCWithSide);
  w.WriteKey("Attitudes");
  for (int i = 0; i < kSavedAttitudes; ++i) w.WriteInt(Attitudes ? Attitudes[i] : 3);
  w.WriteKey("BodyInfo");
  BodyInfo.Save(w);
  w.WriteKey("DeathAnim");
  w.WriteInt(DeathAnim);
  w.WriteKey("Inventory");
  if (Inventory) Inventory->Save(w);
  w.WriteKey("EndOfInventory");
  w.WriteKey("AssignedToGroup");
  w.WriteInt(AssignedToGroup);
  w.WriteKey("Name");
  w.WriteQuoted(Name ? Name : "");
  w.WriteKey("IsAimingPoint");
  w.WriteByte(IsAimingPoint);
  w.WriteKey("CursorAimingType");
  w.WriteInt(CursorAimingType);
  w.WriteKey("CursorBurstType");
  w.WriteInt(CursorBurstType);
  // The aiming record.
  w.WriteKey("AimingType");
  w.WriteInt(m_AimKind);
  w.WriteKey("BurstType");
  w.WriteInt(m_BurstType);
  w.WriteKey("AimingDest");
  w.WriteVector(m_AimPoint);
  w.WriteKey("AimingFixDest");
  w.WriteVector(m_Aiming.targetPoint);
  w.WriteKey("AimingDistance");
  w.WriteFloat(m_AimingDistance);
  w.WriteKey("AimingTime");
  w.WriteFloat(m_AimingTime);
  w.WriteKey("AimedInfo");
  w.WriteByte(m_AimedInfo);
  w.WriteKey("SkillInfo");
  SkillInfo.Save(w);
  w.WriteKey("HearVisCam");
  for (float v : HearVisCam) w.WriteFloat(v);
  if (StatsInfo) {
    w.WriteKey("StatsInfo");
    StatsInfo->Save(w);
  }
  w.WriteKey("Value");
  w.WriteFloat(Value);
  w.WriteKey("Experience");
  w.WriteFloat(Experience);
  WriteOptionalQuoted(w, "DeathEvent", DeathEvent);
  WriteOptionalQuoted(w, "RoomName", RoomName);
  w.WriteKey("LastAnimationState");
  w.WriteInt(LastAnimationState);
  WriteOptionalQuoted(w, "FaceMapName", FaceMapName);
  WriteOptionalQuoted(w, "ININame", ININame);
  w.WriteKey("Selected");
  w.WriteByte(Selected);
  w.WriteKey("ResourceDecreaseDuringSleep");
  w.WriteFloat(ResourceDecreaseDuringSleep);
  w.WriteKey("WeaponAdoptationList");
  // Written last first: the reader puts each pair in front, so the list
  // comes back in its own order.
  std::vector<const WeaponAdoption*> adoptions;
  for (const WeaponAdoption* p = WeaponAdoptationList; p; p = p->next) adoptions.push_back(p);
  for (auto it = adoptions.rbegin(); it != adoptions.rend(); ++it) {
    w.WriteInt((*it)->weapon);
    w.WriteFloat((*it)->value);
  }
  w.WriteKey("END_WAL");
  w.WriteInt(IsFemale);
  if (detailed) SaveDetails(w);
  w.NewLine();
  w.WriteFloat(OverdueStamp);
  w.WriteKey("EndOfZMonster");
}

void ZMonster::SaveDetails(TextWriter& w) {
  w.WriteKey("DetailedInformation");
  // The behaviour graph's state belongs to the tactical AI, which writes
  // nothing yet: the key alone.
  w.WriteKey("ActionGraph");
  w.WriteKey("OnLadderID");
  w.WriteInt(OnLadderID);
  w.WriteKey("CurrentPose");
  w.WriteInt(CurrentPose);
  w.WriteKey("m_CurWalkType");
  w.WriteInt(m_CurWalkType);
  w.WriteKey("MoveFreely");
  w.WriteByte(MoveFreely);
  w.WriteKey("Adrenaline");
  for (float v : Adrenaline) w.WriteFloat(v);
  WriteActionQueue(w, *this);
  w.WriteKey("LastTimeSinceIWasSeen");
  for (float v : LastTimeSinceIWasSeen) w.WriteFloat(v);
  WriteBlockers(w, "BlockedBy", BlockedBy);
  WriteBlockers(w, "HandlingBlocker", HandlingBlocker);
  w.WriteKey("PerformIdleChecks");
  w.WriteFloat(PerformIdleChecks);
  if (CurPlace) WriteOptionalQuoted(w, "CurPlace", static_cast<KeyPlace*>(CurPlace)->name.c_str());
  w.WriteKey("ExplDistance");
  w.WriteFloat(BlastShock);
  LastLookAtMe.Save(w);
  w.WriteKey("TimeIAmDead");
  w.WriteFloat(TimeIAmDead);
  SpotState.Save(w);
  // The floor search state; the attachments are recomputed and the
  // attitude timer starts afresh on reading.
  w.NewLine();
  w.WriteVector(m_FloorSearchPos);
  w.WriteInt(m_Building);
  w.WriteInt(m_Storey);
  w.WriteByte(AttachDirty);
  w.WriteFloat(AttitudeTimer);
  w.WriteVector(m_FloorPoint);
  w.WriteKey("MyFTBurstLen");
  w.WriteInt(m_BurstRecord ? m_BurstRecord->MyFTBurstLen : 0);
  if (m_Model && m_Model->Model()) {
    w.WriteKey("UserFlags");
    w.WriteInt(m_Model->Model()->modelFlags);
    w.WriteKey("Visible");
    w.WriteByte(m_Model->Model()->visible);
  }
  if (InHandsModel && InHandsModel->Model()) {
    w.WriteKey("InHandsFlags");
    w.WriteInt(InHandsModel->Model()->modelFlags);
    w.WriteKey("InHandsVisible");
    w.WriteByte(InHandsModel->Model()->visible);
  }
  if (MotionData) MotionData->Save(w, [this](const Animation* anim) { return SavedAnimationName(*this, anim); });
  WriteKnives(w, *this);
}

bool ZMonster::LoadRecord(TextReader& r, bool summaryOnly) {
  auto refuse = [&](const char* what) {
    LogMessage(5, "Actor record of GUMID %d refused at %s (line %llu)", GUMID, what,
               static_cast<unsigned long long>(r.Line()));
    return false;
  };
  auto key = [&](const char* k) { return r.IsKeyword(k, true); };
  if (!WorldObject::Load(r)) return refuse("its world-object record");
  if (!key("GUMID")) return refuse("\"GUMID\"");
  GUMID = r.ReadInt();
  if (!key("m_Id")) return refuse("\"m_Id\"");
  m_Id = r.ReadInt();
  if (!key("SideIndex")) return refuse("\"SideIndex\"");
  const int side = r.ReadInt();
  SideIndex = static_cast<std::uint8_t>(side >= 0 && side < 256 ? side : kNoSideIndex);
  if (!key("SideType")) return refuse("\"SideType\"");
  SideType = r.ReadInt();
  if (key("InitialSideType")) InitialSideType = r.ReadInt();
  if (key("TempNPC")) TempNPC = r.ReadBool();
  if (!key("QuestSide")) return refuse("\"QuestSide\"");
  QuestSide = r.ReadInt();
  if (key("IsNPCWithSide")) IsNPCWithSide = r.ReadBool();
  if (!key("Attitudes")) return refuse("\"Attitudes\"");
  for (int i = 0; i < kSavedAttitudes; ++i) {
    const int v = r.ReadInt();
    if (Attitudes) Attitudes[i] = static_cast<std::uint8_t>(v >= 0 && v < 256 ? v : 3);
  }
  if (!key("BodyInfo") || !BodyInfo.Load(r)) return refuse("\"BodyInfo\"");
  if (key("DeathAnim")) DeathAnim = r.ReadInt();
  if (!key("Inventory")) return refuse("\"Inventory\"");
  if (summaryOnly || !Inventory) {
    if (!r.FindKeyword("EndOfInventory", true)) return refuse("\"EndOfInventory\"");
  } else {
    Inventory->SetOwner(this);
    std::string error;
    const bool pockets = Inventory->Load(r, &error);
    Inventory->SetOwner(this);
    if (!pockets) return refuse(("its pockets: " + error).c_str());
    if (!key("EndOfInventory")) return refuse("\"EndOfInventory\"");
  }
  if (!key("AssignedToGroup")) return refuse("\"AssignedToGroup\"");
  AssignedToGroup = r.ReadInt();
  if (!key("Name")) return refuse("\"Name\"");
  SetName(r.ReadQuoted().c_str());
  if (!key("IsAimingPoint")) return refuse("\"IsAimingPoint\"");
  IsAimingPoint = r.ReadBool();
  if (!key("CursorAimingType")) return refuse("\"CursorAimingType\"");
  CursorAimingType = r.ReadInt();
  if (!key("CursorBurstType")) return refuse("\"CursorBurstType\"");
  CursorBurstType = r.ReadInt();
  if (!key("AimingType")) return refuse("\"AimingType\"");
  m_AimKind = r.ReadInt();
  if (!key("BurstType")) return refuse("\"BurstType\"");
  m_BurstType = r.ReadInt();
  if (!key("AimingDest")) return refuse("\"AimingDest\"");
  r.ReadVector(&m_AimPoint);
  if (key("AimingFixDest")) r.ReadVector(&m_Aiming.targetPoint);
  if (!key("AimingDistance")) return refuse("\"AimingDistance\"");
  m_AimingDistance = FiniteRecordFloat(r, 0);
  if (!key("AimingTime")) return refuse("\"AimingTime\"");
  m_AimingTime = FiniteRecordFloat(r, 0);
  m_AimedInfo = key("AimedInfo") ? r.ReadBool() : 0;
  if (!key("SkillInfo")) return refuse("\"SkillInfo\"");
  SkillInfo.Load(r);
  if (key("HearVisCam"))
    for (float& v : HearVisCam) v = FiniteRecordFloat(r, 1);
  if (key("StatsInfo")) {
    if (!StatsInfo) StatsInfo = new ::StatsInfo(this);
    if (!StatsInfo->Load(r)) return refuse("\"StatsInfo\"");
  }
  if (!key("Value")) return refuse("\"Value\"");
  Value = FiniteRecordFloat(r, 0);
  if (!key("Experience")) return refuse("\"Experience\"");
  Experience = FiniteRecordFloat(r, 0);
  if (key("DeathEvent")) SetDeathEvent(r.ReadQuoted().c_str());
  if (key("RoomName")) SetRoomName(r.ReadQuoted().c_str());
  if (!key("LastAnimationState")) return refuse("\"LastAnimationState\"");
  LastAnimationState = r.ReadInt();
  if (key("FaceMapName")) {
    const std::string face = r.ReadQuoted();
    LoadFace(face.c_str());
    LoadLargeFace(face.c_str());
    LoadDummyPicture(face.c_str());
  }
  if (key("ININame")) {
    const std::string ini = r.ReadQuoted();
    delete[] ININame;
    ININame = new char[ini.size() + 1];
    ini.copy(ININame, ini.size());
    ININame[ini.size()] = 0;
  }
  if (!key("Selected")) return refuse("\"Selected\"");
  const bool selected = r.ReadBool();
  ResourceDecreaseDuringSleep = key("ResourceDecreaseDuringSleep") ? FiniteRecordFloat(r, 0) : 0;
  if (key("WeaponAdoptationList")) {
    for (int n = 0; !r.IsKeyword("END_WAL", false); ++n) {
      if (n >= kMaxSavedAdoptions || r.AtEnd()) return refuse("\"WeaponAdoptationList\"");
      auto* p = new WeaponAdoption;
      p->weapon = r.ReadInt();
      p->value = FiniteRecordFloat(r, 0);
      p->next = WeaponAdoptationList;
      WeaponAdoptationList = p;
    }
    r.SkipKeyword("END_WAL");
  }
  IsFemale = r.ReadInt() != 0 ? 1 : 0;
  if (summaryOnly) {
    Selected = 0;
    if (!r.FindKeyword("EndOfZMonster", true)) return refuse("\"EndOfZMonster\"");
    return true;
  }
  if (selected) Select(false);
  if (key("DetailedInformation") && !LoadDetails(r)) return false;
  OverdueStamp = FiniteRecordFloat(r, -1);
  if (!key("EndOfZMonster")) return refuse("\"EndOfZMonster\"");
  return true;
}

bool ZMonster::LoadDetails(TextReader& r) {
  auto refuse = [&](const char* what) {
    LogMessage(5, "Actor record of GUMID %d: details refused at %s (line %llu)", GUMID, what,
               static_cast<unsigned long long>(r.Line()));
    return false;
  };
  auto key = [&](const char* k) { return r.IsKeyword(k, true); };
  if (!key("ActionGraph")) return refuse("\"ActionGraph\"");
  if (key("OnLadderID")) OnLadderID = r.ReadInt();
  if (!key("CurrentPose")) return refuse("\"CurrentPose\"");
  CurrentPose = r.ReadInt();
  if (!key("m_CurWalkType")) return refuse("\"m_CurWalkType\"");
  m_CurWalkType = r.ReadInt();
  if (key("DrawNameThisFrame")) r.ReadInt();
  if (!key("MoveFreely")) return refuse("\"MoveFreely\"");
  MoveFreely = r.ReadBool();
  ClearActions(true);
  if (key("Adrenaline"))
    for (float& v : Adrenaline) v = FiniteRecordFloat(r, 0);
  if (!ReadActionQueue(r, *this)) return refuse("\"Actions\"");
  if (!key("LastTimeSinceIWasSeen")) return refuse("\"LastTimeSinceIWasSeen\"");
  for (int i = 0; i < kSavedSeenSides; ++i) {
    const float v = FiniteRecordFloat(r, 0);
    if (i < kSides) LastTimeSinceIWasSeen[i] = v;
  }
  for (std::uint8_t& seen : SeenBySide) seen = 0;
  if (!ReadBlockers(r, "BlockedBy", BlockedBy)) return refuse("\"BlockedBy\"");
  if (!ReadBlockers(r, "HandlingBlocker", HandlingBlocker)) return refuse("\"HandlingBlocker\"");
  if (!key("PerformIdleChecks")) return refuse("\"PerformIdleChecks\"");
  PerformIdleChecks = FiniteRecordFloat(r, 0);
  CurPlace = nullptr;
  if (key("CurPlace")) CurPlace = FindKeyPlace(r.ReadQuoted().c_str());
  if (!key("ExplDistance")) return refuse("\"ExplDistance\"");
  BlastShock = FiniteRecordFloat(r, 0);
  if (!LastLookAtMe.Load(r)) return refuse("\"LastLookAtMe\"");
  if (key("TimeIAmDead")) TimeIAmDead = FiniteRecordFloat(r, 0);
  if (!SpotState.Load(r)) return refuse("\"SeeMeInfo\"");
  r.ReadVector(&m_FloorSearchPos);
  m_Building = r.ReadInt();
  m_Storey = r.ReadInt();
  r.ReadInt();
  AttachDirty = 1;
  r.ReadFloat();
  AttitudeTimer = -1;
  r.ReadVector(&m_FloorPoint);
  if (key("MyFTBurstLen")) {
    const int burst = r.ReadInt();
    if (m_BurstRecord) m_BurstRecord->MyFTBurstLen = burst;
  }
  if (m_Model && m_Model->Model()) {
    if (key("UserFlags")) m_Model->Model()->modelFlags = r.ReadInt();
    if (key("Visible")) m_Model->Model()->visible = r.ReadBool();
  }
  if (InHandsModel && InHandsModel->Model()) {
    if (key("InHandsFlags")) InHandsModel->Model()->modelFlags = r.ReadInt();
    if (key("InHandsVisible")) InHandsModel->Model()->visible = r.ReadBool();
  }
  if (r.IsKeyword("MotionData", false)) {
    if (!MotionData && m_Model) MotionData = CreateMotionData(m_Model);
    if (!MotionData) {
      // No model to play it on: the block is read and dropped.
      ::MotionData scratch(nullptr);
      scratch.Load(r, [](const std::string&) { return nullptr; });
    } else {
      ActorModelInstance* body = BodyInstance();
      const int state = LastAnimationState;
      MotionData->Load(r, [body, state](const std::string& name) -> Animation* {
        Animation* anim = body ? body->GetAnimation(name, state, false) : nullptr;
        if (anim) anim->AddRef();  // the reader hands each stage its own reference
        return anim;
      });
    }
  }
  if (!ReadKnives(r, *this)) return refuse("\"Knives\"");
  UpdateBounds();
  Services().RegisterPendingRef(GUMID, nullptr, "UpdateAnimation");
  return true;
}

void SettleLoadedActor(ZMonster& actor) {
  DropEmptyBlockers(actor.BlockedBy);
  DropEmptyBlockers(actor.HandlingBlocker);
  actor.SpotState.ResolveObservers();
}
