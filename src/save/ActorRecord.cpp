// The actor record of saves, sector blocks and the actor store: a summary
// always, the details only for an actor written for the sector it stands in.
// ZMonster's record is written here, with the save code, because it gathers
// the parts of every neighbour an actor carries (pockets, key places).
#include <cmath>
#include <memory>
#include <string>

#include "Monster/actions/ActionSave.h"
#include "Monster/actors/ActorItems.h"
#include "Monster/actors/ActorPictures.h"
#include "Monster/actors/BodyModels.h"
#include "Monster/actors/StatsInfo.h"
#include "Monster/actors/ZMonster.h"
#include "ai/Emergency.h"
#include "ai/graph/ActionExecutor.h"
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

// Part of the record's layout: the attitudes carry no count, so writer and reader must agree on
// seven or every later read shifts.
constexpr int kSavedAttitudes = 7;
constexpr int kSavedAdrenaline = 7;
constexpr int kSavedSeenSides = 16;
constexpr int kMaxSavedBlockers = 4096;
constexpr int kMaxSavedAdoptions = 4096;

// No key is written for an absent or empty text, so the reader must treat each key written here as
// optional.
void WriteOptionalQuoted(TextWriter& w, const char* key, const char* text) {
  if (!text || !*text) return;
  w.WriteKey(key);
  w.WriteQuoted(text);
}

// Only a text that says something is saved: an empty one loads as absent.
void WriteOptionalQuoted(TextWriter& w, const char* key, const std::optional<std::string>& text) {
  if (text) WriteOptionalQuoted(w, key, text->c_str());
}

// An infinity or NaN in the file would spread through later arithmetic, so the fallback takes its
// place.
float FiniteRecordFloat(TextReader& r, float fallback) {
  const float v = r.ReadFloat();
  return std::isfinite(v) ? v : fallback;
}

// Links without an actor are left out of both the count and the entries, so the two agree: three
// links, one of them empty, give 2 and two Blocker entries.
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
  // New links go behind those already in the list, in file order. `tail` addresses the pointer to
  // fill next, so an empty list needs no case of its own.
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
    // The pending pass writes through this address later, so the link must stay allocated and in
    // place until that pass has run.
    Services().RegisterPendingRef(gumid, reinterpret_cast<void**>(&link->actor), side.c_str());
  }
  return true;
}

// Blocker links whose actor the pending pass did not find are dropped.
void DropEmptyBlockers(ActorLink*& list) {
  // `l` addresses the pointer that leads to the current link, so the first link is removed like
  // any other. After a removal it stays put, so two empty links in a row both go.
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
  // The list holds the knives' records; the save keeps their objects.
  if (a.m_Carried.Knives)
    for (int i = 0; i < a.m_Carried.Knives->Count(); ++i)
      if (auto* stuck = static_cast<StuckKnife*>(a.m_Carried.Knives->At(i)); stuck && stuck->object)
        knives.PushBack(stuck->object);
  SaveObjectList(w, knives, false);
  knives.Clear();
}

bool ReadKnives(TextReader& r, ZMonster& a) {
  // A record without the key is accepted and means no knives; only a list that cannot be read
  // fails.
  if (!r.IsKeyword("Knives", true)) return true;
  SafeList knives;
  if (!LoadGroundObjects(r, knives)) return false;
  // Each knife sticks again where it was, on the bone nearest to it.
  for (SafeListIter it(knives); it.Next();)
    if (auto* knife = static_cast<WorldObject*>(it.Value())) a.m_Carried.StickKnife(knife, knife->m_Position);
  knives.Clear();
  return true;
}

// Animations are kept by name, as a pointer means nothing in the next run. No body or an unknown
// animation gives an empty name.
std::string SavedAnimationName(const ZMonster& a, const Animation* anim) {
  ActorModelInstance* body = a.BodyInstance();
  const char* name = body ? body->FindAnimationName(anim) : nullptr;
  return name ? name : "";
}

// The actor's emergency plan, only when it has one: its time left and its
// tasks. A loaded plan ends when its tasks are done and runs nothing at its end.
void WriteEmergencyPlanBlock(TextWriter& w, const ZMonster& actor) {
  if (!actor.m_Path.m_EmergencyPlan) return;
  w.WriteKey("EmergencyPlan");
  actor.m_Path.m_EmergencyPlan->Save(w);
}

// Handed to ReadActionQueue by LoadDetails, which frees the old plan first; without the key the
// actor is left with none.
void ReadEmergencyPlanBlock(TextReader& r, ZMonster& actor) {
  if (!r.IsKeyword("EmergencyPlan", true)) return;
  NewEmergencyPlan(&actor, nullptr, 0).Load(r);
}

}  // namespace

// LoadRecord reads the values in exactly this order, and some carry no key. A new value therefore
// needs a key of its own, which the reader treats as optional if records already written are to
// load. `detailed` decides whether the block of SaveDetails stands between IsFemale and
// OverdueStamp.
void ZMonster::SaveRecord(TextWriter& w, bool detailed) {
  w.WriteKey("GUMID");
  w.WriteInt(GUMID);
  w.NewLine();
  Save(w);  // the world-object base record
  // The number stands twice, before and behind the base record; LoadRecord takes this second one,
  // right after WorldObject::Load.
  w.WriteKey("GUMID");
  w.WriteInt(GUMID);
  w.WriteKey("m_Id");
  w.WriteInt(m_Id);
  w.WriteKey("SideIndex");
  w.WriteInt(SideIndex);
  w.WriteKey("SideType");
  w.WriteInt(m_Identity.SideType);
  w.WriteKey("InitialSideType");
  w.WriteInt(m_Identity.InitialSideType);
  // The dot is part of the key's text, and LoadRecord asks for the same spelling.
  w.WriteKey("m_Identity.TempNPC");
  w.WriteByte(m_Identity.TempNPC);
  w.WriteKey("QuestSide");
  w.WriteInt(m_Identity.QuestSide);
  w.WriteKey("IsNPCWithSide");
  w.WriteByte(m_Identity.IsNPCWithSide);
  w.WriteKey("Attitudes");
  for (int i = 0; i < kSavedAttitudes; ++i) w.WriteInt(m_Identity.Attitudes[std::size_t(i)]);
  w.WriteKey("BodyInfo");
  BodyInfo.Save(w);
  w.WriteKey("DeathAnim");
  w.WriteInt(m_Vitals.DeathAnim);
  w.WriteKey("Inventory");
  if (Inventory) Inventory->Save(w);
  // The end mark is written even without pockets: a reader that wants only the summary searches
  // for it and skips all between.
  w.WriteKey("EndOfInventory");
  w.WriteKey("AssignedToGroup");
  w.WriteInt(m_Identity.AssignedToGroup);
  w.WriteKey("Name");
  w.WriteQuoted(Name ? Name : "");
  w.WriteKey("IsAimingPoint");
  w.WriteByte(m_Aim.IsAimingPoint);
  w.WriteKey("CursorAimingType");
  w.WriteInt(int(m_Aim.CursorAimingType));
  w.WriteKey("CursorBurstType");
  w.WriteInt(m_Aim.CursorBurstType);
  // The aiming record.
  w.WriteKey("AimingType");
  w.WriteInt(int(m_Aim.m_AimKind));
  w.WriteKey("BurstType");
  w.WriteInt(m_Aim.m_BurstType);
  w.WriteKey("AimingDest");
  w.WriteVector(m_Aim.m_AimPoint);
  w.WriteKey("AimingFixDest");
  w.WriteVector(m_Aim.m_Aiming.targetPoint);
  w.WriteKey("AimingDistance");
  w.WriteFloat(m_Aim.m_AimingDistance);
  w.WriteKey("AimingTime");
  w.WriteFloat(m_Aim.m_AimingTime);
  w.WriteKey("AimedInfo");
  w.WriteByte(m_Aim.m_AimedInfo);
  w.WriteKey("SkillInfo");
  SkillInfo.Save(w);
  w.WriteKey("HearVisCam");
  for (float v : m_Perception.HearVisCam) w.WriteFloat(v);
  if (StatsInfo) {
    w.WriteKey("StatsInfo");
    StatsInfo->Save(w);
  }
  w.WriteKey("Value");
  w.WriteFloat(m_Identity.Value);
  w.WriteKey("Experience");
  w.WriteFloat(m_Identity.Experience);
  WriteOptionalQuoted(w, "DeathEvent", m_Identity.DeathEvent);
  WriteOptionalQuoted(w, "RoomName", m_Identity.RoomName);
  w.WriteKey("LastAnimationState");
  w.WriteInt(LastAnimationState);
  WriteOptionalQuoted(w, "FaceMapName", m_Identity.Face.SavedName.c_str());
  WriteOptionalQuoted(w, "ININame", m_Identity.ININame.empty() ? nullptr : m_Identity.ININame.c_str());
  w.WriteKey("Selected");
  w.WriteByte(Selected);
  w.WriteKey("ResourceDecreaseDuringSleep");
  w.WriteFloat(m_Vitals.ResourceDecreaseDuringSleep);
  w.WriteKey("WeaponAdoptationList");
  // Oldest first, as the list keeps them and the reader appends them.
  for (const WeaponAdoption& p : m_Aim.WeaponAdoptationList) {
    w.WriteInt(p.weapon);
    w.WriteFloat(p.value);
  }
  // The list has no count, so this mark ends it. IsFemale follows without a key and is found by
  // its place alone.
  w.WriteKey("END_WAL");
  w.WriteInt(m_Identity.IsFemale);
  if (detailed) SaveDetails(w);
  w.NewLine();
  // Also without a key: a full reader reaches it only when the details before it were read to
  // their last value.
  w.WriteFloat(m_Identity.OverdueStamp);
  w.WriteKey("EndOfZMonster");
}

void ZMonster::SaveDetails(TextWriter& w) {
  w.WriteKey("DetailedInformation");
  w.WriteKey("ActionGraph");
  if (m_Queue.ActionGraph) m_Queue.ActionGraph->Save(w);
  w.WriteKey("OnLadderID");
  w.WriteInt(m_Path.OnLadderID);
  w.WriteKey("CurrentPose");
  w.WriteInt(CurrentPose);
  w.WriteKey("m_CurWalkType");
  w.WriteInt(m_CurWalkType);
  w.WriteKey("MoveFreely");
  w.WriteByte(m_Path.MoveFreely);
  w.WriteKey("Adrenaline");
  for (float v : m_Vitals.Adrenaline) w.WriteFloat(v);
  WriteActionQueue(w, *this, &WriteEmergencyPlanBlock);
  w.WriteKey("LastTimeSinceIWasSeen");
  for (float v : m_Perception.LastTimeSinceIWasSeen) w.WriteFloat(v);
  WriteBlockers(w, "BlockedBy", m_Path.BlockedBy);
  WriteBlockers(w, "HandlingBlocker", m_Path.HandlingBlocker);
  w.WriteKey("PerformIdleChecks");
  w.WriteFloat(m_Queue.PerformIdleChecks);
  // The place is saved by name and looked up again on loading; an actor at no place, or at one
  // without a name, writes no key.
  if (m_Path.CurPlace) WriteOptionalQuoted(w, "CurPlace", static_cast<KeyPlace*>(m_Path.CurPlace)->name.c_str());
  w.WriteKey("ExplDistance");
  w.WriteFloat(m_Vitals.BlastShock);
  m_Perception.LastLookAtMe.Save(w);
  w.WriteKey("TimeIAmDead");
  w.WriteFloat(m_Vitals.TimeIAmDead);
  m_Perception.SpotState.Save(w);
  // The floor search state; the attachments are recomputed and the
  // attitude timer starts afresh on reading.
  w.NewLine();
  // Six values without keys follow, and LoadDetails reads them by position: point, building,
  // storey, mark, timer, point. None can be left out or moved on one side only.
  w.WriteVector(m_Perception.m_FloorSearchPos);
  w.WriteInt(m_Perception.m_Building);
  w.WriteInt(m_Perception.m_Storey);
  w.WriteByte(AttachDirty);
  w.WriteFloat(m_Identity.AttitudeTimer);
  w.WriteVector(m_Perception.m_FloorPoint);
  w.WriteKey("MyFTBurstLen");
  w.WriteInt(m_Aim.m_BurstRecord.MyFTBurstLen);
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

// Stops at the first required key that is absent, logs it and returns false. Fields read by then
// keep their new values, so a refused actor is half filled and not fit for use.
bool ZMonster::LoadRecord(TextReader& r, bool summaryOnly) {
  // Returns false so that a check can log and leave in one statement. Until the number is read,
  // the log names the GUMID the actor had before.
  auto refuse = [&](const char* what) {
    LogMessage(5, "Actor record of GUMID %d refused at %s (line %llu)", GUMID, what,
               static_cast<unsigned long long>(r.Line()));
    return false;
  };
  // A match steps over the key; without one the reader stays where it was, so an optional key is
  // just an `if` before its value.
  auto key = [&](const char* k) { return r.IsKeyword(k, true); };
  if (!WorldObject::Load(r)) return refuse("its world-object record");
  if (!key("GUMID")) return refuse("\"GUMID\"");
  GUMID = r.ReadInt();
  if (!key("m_Id")) return refuse("\"m_Id\"");
  m_Id = r.ReadInt();
  if (!key("SideIndex")) return refuse("\"SideIndex\"");
  const int side = r.ReadInt();
  // A number that does not fit a byte becomes kNoSideIndex; a bare cast would turn 300 into side
  // 44.
  SideIndex = static_cast<std::uint8_t>(side >= 0 && side < 256 ? side : kNoSideIndex);
  if (!key("SideType")) return refuse("\"SideType\"");
  m_Identity.SideType = r.ReadInt();
  if (key("InitialSideType")) m_Identity.InitialSideType = r.ReadInt();
  if (key("m_Identity.TempNPC")) m_Identity.TempNPC = r.ReadBool();
  if (!key("QuestSide")) return refuse("\"QuestSide\"");
  m_Identity.QuestSide = r.ReadInt();
  if (key("IsNPCWithSide")) m_Identity.IsNPCWithSide = r.ReadBool();
  if (!key("Attitudes")) return refuse("\"Attitudes\"");
  for (int i = 0; i < kSavedAttitudes; ++i) {
    const int v = r.ReadInt();
    m_Identity.Attitudes[std::size_t(i)] = static_cast<std::uint8_t>(v >= 0 && v < 256 ? v : 3);
  }
  if (!key("BodyInfo") || !BodyInfo.Load(r)) return refuse("\"BodyInfo\"");
  if (key("DeathAnim")) m_Vitals.DeathAnim = r.ReadInt();
  if (!key("Inventory")) return refuse("\"Inventory\"");
  // The pockets are skipped by searching for their end mark, so the actor's own inventory stays as
  // it was.
  if (summaryOnly || !Inventory) {
    if (!r.FindKeyword("EndOfInventory", true)) return refuse("\"EndOfInventory\"");
  } else {
    // The owner is set before the load and again after it, ahead of the failure check, so a
    // refused inventory belongs to this actor too.
    Inventory->SetOwner(this);
    std::string error;
    const bool pockets = Inventory->Load(r, &error);
    Inventory->SetOwner(this);
    if (!pockets) return refuse(("its pockets: " + error).c_str());
    if (!key("EndOfInventory")) return refuse("\"EndOfInventory\"");
  }
  if (!key("AssignedToGroup")) return refuse("\"AssignedToGroup\"");
  m_Identity.AssignedToGroup = r.ReadInt();
  if (!key("Name")) return refuse("\"Name\"");
  SetName(r.ReadQuoted().c_str());
  if (!key("IsAimingPoint")) return refuse("\"IsAimingPoint\"");
  m_Aim.IsAimingPoint = r.ReadBool();
  if (!key("CursorAimingType")) return refuse("\"CursorAimingType\"");
  m_Aim.CursorAimingType = WeaponAimOr(r.ReadInt(), WeaponAim::None);
  if (!key("CursorBurstType")) return refuse("\"CursorBurstType\"");
  m_Aim.CursorBurstType = r.ReadInt();
  if (!key("AimingType")) return refuse("\"AimingType\"");
  m_Aim.m_AimKind = WeaponAimOr(r.ReadInt(), WeaponAim::None);
  if (!key("BurstType")) return refuse("\"BurstType\"");
  m_Aim.m_BurstType = r.ReadInt();
  if (!key("AimingDest")) return refuse("\"AimingDest\"");
  r.ReadVector(&m_Aim.m_AimPoint);
  if (key("AimingFixDest")) r.ReadVector(&m_Aim.m_Aiming.targetPoint);
  if (!key("AimingDistance")) return refuse("\"AimingDistance\"");
  m_Aim.m_AimingDistance = FiniteRecordFloat(r, 0);
  if (!key("AimingTime")) return refuse("\"AimingTime\"");
  m_Aim.m_AimingTime = FiniteRecordFloat(r, 0);
  m_Aim.m_AimedInfo = key("AimedInfo") ? r.ReadBool() : 0;
  if (!key("SkillInfo")) return refuse("\"SkillInfo\"");
  SkillInfo.Load(r);
  // Without the key the actor keeps the values it had; a value that is not finite becomes 1.
  if (key("HearVisCam"))
    for (float& v : m_Perception.HearVisCam) v = FiniteRecordFloat(r, 1);
  if (key("StatsInfo")) {
    if (!StatsInfo) StatsInfo = std::make_unique<::StatsInfo>(this);
    if (!StatsInfo->Load(r)) return refuse("\"StatsInfo\"");
  }
  if (!key("Value")) return refuse("\"Value\"");
  m_Identity.Value = FiniteRecordFloat(r, 0);
  if (!key("Experience")) return refuse("\"Experience\"");
  m_Identity.Experience = FiniteRecordFloat(r, 0);
  if (key("DeathEvent")) SetDeathEvent(r.ReadQuoted());
  if (key("RoomName")) SetRoomName(r.ReadQuoted());
  if (!key("LastAnimationState")) return refuse("\"LastAnimationState\"");
  LastAnimationState = r.ReadInt();
  if (key("FaceMapName")) {
    const std::string face = r.ReadQuoted();
    NameActorFace(*this, face.c_str());
    NameActorLargeFace(*this, face.c_str());
    LoadActorDollPicture(*this, face.c_str());
  }
  if (key("ININame")) {
    const std::string ini = r.ReadQuoted();
    m_Identity.ININame = ini;
  }
  if (!key("Selected")) return refuse("\"Selected\"");
  // Only noted here: a summary ends up unselected, and a full actor goes through Select once the
  // summary part has been read.
  const bool selected = r.ReadBool();
  m_Vitals.ResourceDecreaseDuringSleep = key("ResourceDecreaseDuringSleep") ? FiniteRecordFloat(r, 0) : 0;
  if (key("WeaponAdoptationList")) {
    // The end mark is only looked at, not taken, by the loop test; SkipKeyword takes it
    // afterwards. A list whose mark is lost is refused at the end of the file or after 4096
    // entries.
    for (int n = 0; !r.IsKeyword("END_WAL", false); ++n) {
      if (n >= kMaxSavedAdoptions || r.AtEnd()) return refuse("\"WeaponAdoptationList\"");
      WeaponAdoption p;
      p.weapon = r.ReadInt();
      p.value = FiniteRecordFloat(r, 0);
      m_Aim.WeaponAdoptationList.push_back(p);
    }
    r.SkipKeyword("END_WAL");
  }
  m_Identity.IsFemale = r.ReadInt() != 0 ? 1 : 0;
  if (summaryOnly) {
    Selected = 0;
    // Jumps over the details and the stamp, so a summary is read alike from short and detailed
    // records and leaves OverdueStamp as it was.
    if (!r.FindKeyword("EndOfZMonster", true)) return refuse("\"EndOfZMonster\"");
    return true;
  }
  if (selected) Select(false);
  // A record without details is valid. LoadDetails logs its own refusal, so nothing is logged
  // here.
  if (key("DetailedInformation") && !LoadDetails(r)) return false;
  // The record keeps no biography: it comes from the actor's own file again.
  ReloadBiography();
  m_Identity.OverdueStamp = FiniteRecordFloat(r, -1);
  if (!key("EndOfZMonster")) return refuse("\"EndOfZMonster\"");
  return true;
}

// Expects the summary to be read already: the motion data below uses LastAnimationState, and the
// log lines need GUMID.
bool ZMonster::LoadDetails(TextReader& r) {
  auto refuse = [&](const char* what) {
    LogMessage(5, "Actor record of GUMID %d: details refused at %s (line %llu)", GUMID, what,
               static_cast<unsigned long long>(r.Line()));
    return false;
  };
  auto key = [&](const char* k) { return r.IsKeyword(k, true); };
  if (!key("ActionGraph")) return refuse("\"ActionGraph\"");
  // Older records hold the key alone; a damaged graph leaves the actor an
  // empty one and the record goes on at its next key.
  if (r.IsKeyword("Action", false)) {
    ActionExecutor* graph = m_Queue.ActionGraph;
    // The search leaves CurrentPose unread, so the check for it below still finds it.
    if (!graph || !graph->Load(r, graph::LoadedLevelName())) r.FindKeyword("CurrentPose", false);
  }
  if (key("OnLadderID")) m_Path.OnLadderID = r.ReadInt();
  if (!key("CurrentPose")) return refuse("\"CurrentPose\"");
  CurrentPose = r.ReadInt();
  if (!key("m_CurWalkType")) return refuse("\"m_CurWalkType\"");
  m_CurWalkType = r.ReadInt();
  // SaveDetails does not write this key; a value found in a record is read only to get past it.
  if (key("DrawNameThisFrame")) r.ReadInt();
  if (!key("MoveFreely")) return refuse("\"MoveFreely\"");
  m_Path.MoveFreely = r.ReadBool();
  // The old queue goes first, and the old plan before ReadActionQueue, so neither mixes with what
  // is read.
  m_Queue.ClearActions(true);
  if (key("Adrenaline"))
    for (float& v : m_Vitals.Adrenaline) v = FiniteRecordFloat(r, 0);
  FreeEmergencyPlan(this);
  if (!ReadActionQueue(r, *this, &ReadEmergencyPlanBlock)) return refuse("\"Actions\"");
  if (!key("LastTimeSinceIWasSeen")) return refuse("\"LastTimeSinceIWasSeen\"");
  // Sixteen values are consumed to keep the place in the file, but those from kSides on are
  // dropped, so a smaller array is not overrun.
  for (int i = 0; i < kSavedSeenSides; ++i) {
    const float v = FiniteRecordFloat(r, 0);
    if (i < kSides) m_Perception.LastTimeSinceIWasSeen[i] = v;
  }
  for (std::uint8_t& seen : m_Perception.SeenBySide) seen = 0;
  if (!ReadBlockers(r, "BlockedBy", m_Path.BlockedBy)) return refuse("\"BlockedBy\"");
  if (!ReadBlockers(r, "HandlingBlocker", m_Path.HandlingBlocker)) return refuse("\"HandlingBlocker\"");
  if (!key("PerformIdleChecks")) return refuse("\"PerformIdleChecks\"");
  m_Queue.PerformIdleChecks = FiniteRecordFloat(r, 0);
  // Cleared first, so a record without the key does not leave the former place.
  m_Path.CurPlace = nullptr;
  if (key("CurPlace")) m_Path.CurPlace = FindKeyPlace(r.ReadQuoted().c_str());
  if (!key("ExplDistance")) return refuse("\"ExplDistance\"");
  m_Vitals.BlastShock = FiniteRecordFloat(r, 0);
  if (!m_Perception.LastLookAtMe.Load(r)) return refuse("\"LastLookAtMe\"");
  if (key("TimeIAmDead")) m_Vitals.TimeIAmDead = FiniteRecordFloat(r, 0);
  if (!m_Perception.SpotState.Load(r)) return refuse("\"SeeMeInfo\"");
  r.ReadVector(&m_Perception.m_FloorSearchPos);
  m_Perception.m_Building = r.ReadInt();
  m_Perception.m_Storey = r.ReadInt();
  // This and the float below are read only to reach the next value. Both fields take fixed
  // starting values whatever was stored.
  r.ReadInt();
  AttachDirty = 1;
  r.ReadFloat();
  m_Identity.AttitudeTimer = -1;
  r.ReadVector(&m_Perception.m_FloorPoint);
  if (key("MyFTBurstLen")) {
    const int burst = r.ReadInt();
    m_Aim.m_BurstRecord.MyFTBurstLen = burst;
  }
  if (m_Model && m_Model->Model()) {
    if (key("UserFlags")) m_Model->Model()->modelFlags = r.ReadInt();
    if (key("Visible")) m_Model->Model()->visible = r.ReadBool();
  }
  if (InHandsModel && InHandsModel->Model()) {
    if (key("InHandsFlags")) InHandsModel->Model()->modelFlags = r.ReadInt();
    if (key("InHandsVisible")) InHandsModel->Model()->visible = r.ReadBool();
  }
  // The key is only looked at here; the block is left whole for MotionData's own Load.
  if (r.IsKeyword("MotionData", false)) {
    if (!MotionData && m_Model) MotionData = CreateMotionData(m_Model);
    if (!MotionData) {
      // No model to play it on: the block is read and dropped.
      ::MotionData scratch(nullptr);
      scratch.Load(r, [](const std::string&) { return nullptr; });
    } else {
      ActorModelInstance* body = BodyInstance();
      // Copied for the lookup below, which picks the animation by name and state; LoadRecord has
      // read the state before the details.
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
  // There is no pointer to fill here: the entry carries only the actor's number and this text to
  // the pending pass.
  Services().RegisterPendingRef(GUMID, nullptr, "UpdateAnimation");
  return true;
}

// Call it only after the pending pass. Before that, links still waiting for their actor would look
// empty and be freed, while the pass still holds the address of their actor field.
void SettleLoadedActor(ZMonster& actor) {
  DropEmptyBlockers(actor.m_Path.BlockedBy);
  DropEmptyBlockers(actor.m_Path.HandlingBlocker);
  actor.m_Perception.SpotState.ResolveObservers();
}
