// An actor leaving a sector (model, label and pockets dropped, the record
// kept and stored) and entering one again; model changes; temporary
// attitudes toward the player.
#include <string>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actors/ActorDefs.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorLabels.h"
#include "Monster/actors/ActorPictures.h"
#include "Monster/actors/BodyModels.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "core/Log.h"
#include "core/TextReader.h"
#include "core/Utility.h"
#include "items/InventoryNames.h"
#include "models/MotionData.h"
#include "models/SceneModel.h"
#include "models/SkeletonPose.h"
#include "objects/ObjectModels.h"

// Strips the actor to a record that Reload can build up again. The order matters: the store is
// written while model and pockets still exist, and the model's name is copied before the model is
// released.
void ZMonster::Unload(bool save) {
  ActorHooks& h = ActorNeighbours();
  if (save && h.CharacterEntry(GUMID)) h.StoreToActorsSav(this);
  // Without a model the earlier deferred name stays, so a second Unload does not lose what Reload
  // needs.
  if (m_Model) {
    m_DeferredModelName = ModelName() ? ModelName() : "";
  }
  m_Perception.m_Building = -1;
  BodyInfo.ClearHandsModel();
  delete MotionData;
  MotionData = nullptr;
  if (m_Model) {
    // The model's link to the actor is cut before the release, so the model cannot lead back to
    // him afterwards.
    LinkModelToActor(m_Model, nullptr);
    ReleaseBaseModel();
  }
  if (InHandsModel) {
    ReleaseHandModel(InHandsModel);
    InHandsModel = nullptr;
  }
  if (ActorLabels* labels = ActorLabelsInUse()) labels->TakeDown(*this);
  if (Inventory) {
    h.DestroyPocketSet(Inventory);
    Inventory = nullptr;
  }
  // Starts again from zero here; Reload turns whatever has been added by then into wear on the
  // items.
  m_Vitals.ResourceDecreaseDuringSleep = 0;
  for (int i = 0; i < kSides; ++i) {
    m_Perception.SpotterSlots[i] = nullptr;
    m_Perception.LastTimeSinceIWasSeen[i] = 0;
  }
  m_Perception.SpotState.ClearSpottedBy();
}

// Undoes Unload in dependent steps: model first, then the motion data and label, then the pockets
// and their contents. With restore false the inventory is left alone and just the model in the
// hands is refreshed.
void ZMonster::Reload(bool restore) {
  ActorHooks& h = ActorNeighbours();
  if (!m_DeferredModelName.empty()) {
    const std::string name = m_DeferredModelName;
    if (IsSafeDataName(name.c_str(), "Actor model") && WorldObject::LoadModel(name.c_str(), false, 1)) {
      LinkModelToActor(m_Model, this);
      SetModelOwner(m_Model, this);
    }
    // Cleared whether or not the load worked, so the name serves one Reload only.
    m_DeferredModelName.clear();
  }
  ForcedAnimFrames = 5;
  if (m_Model) {
    SetModelTranslation(m_Model, m_Position);
    // The model takes the box the actor kept while it was away.
    if (SceneModel* body = BodyModel(); body && body->IsSkinned())
      SetBodyWorldBox(*body, m_Position + m_Bounds.min, m_Position + m_Bounds.max);
  }
  if (!MotionData && m_Model) MotionData = CreateMotionData(m_Model);
  if (ActorLabels* labels = ActorLabelsInUse()) labels->Rebuild(*this);
  if (restore) {
    if (!Inventory) Inventory = h.CreateDollPocketSet(this);
    // The stored inventory wins. The definition's Inventory section is read only when the store
    // gives nothing and the actor has an acceptable definition name.
    if (!h.LoadInventoryFromStore(this) && !m_Identity.ININame.empty() &&
        IsSafeDataName(m_Identity.ININame.c_str(), "Actor definition")) {
      TextReader r;
      if (r.Open(std::string("ActorsINI\\") + m_Identity.ININame + ".ini", true) && r.FindKeyword("Inventory", false)) {
        DefinePocketPlaces(r);
        DefinePocketKinds(r);
        ReadInventory(r);
      }
    }
    if (!m_Identity.Face.SavedName.empty()) LoadActorDollPicture(*this, m_Identity.Face.SavedName.c_str());
    // A counter of 3 wears the items by 15. It is zeroed right after, so the same amount is not
    // charged twice.
    if (Inventory) h.WearItems(Inventory, m_Vitals.ResourceDecreaseDuringSleep * 5);
    m_Vitals.ResourceDecreaseDuringSleep = 0;
  } else {
    BodyInfo.RefreshHandsModel();
  }
  if (Inventory && GetSex() == 1) h.SetDollFemale(Inventory, true);
}

// Takes the actor out of play in one of two ways. One with a character entry gets his initial PH
// back, is unloaded and is marked out of the sector, ready for EnterSector; one without an entry
// just leaves his squads. Both end with no group and no side.
void ZMonster::ResetState(bool leaveFlag, bool save) {
  ActorHooks& h = ActorNeighbours();
  void* entry = h.CharacterEntry(GUMID);
  if (entry) {
    BodyInfo.SetPH(BodyInfo.InitPH, true);
    if (!IsStunned()) CurrentPose = 2;
    // A SavedAttitude of 3 means nothing is saved. Without this test RestoreAttitude would write
    // that marker as a real relation.
    if (m_Identity.SavedAttitude != 3) RestoreAttitude();
    RefreshSight(0);
    CheckNoMoreEnemies(false);
    Unload(save);
    // Must come before the group and side are reset below, since both say which group's behaviour
    // to copy. A copy already pending is kept.
    if (m_Identity.AssignedToGroup != -1 && !m_Queue.PendingBehInfo)
      m_Queue.PendingBehInfo = h.CopyGroupBehInfo(SideIndex, m_Identity.AssignedToGroup);
  } else {
    RefreshSight(0);
    CheckNoMoreEnemies(false);
    LeaveSquads(leaveFlag);
  }
  m_Identity.AssignedToGroup = -1;
  SideIndex = kNoSideIndex;
  if (entry) h.SetOutOfSector(entry, true);
}

// Brings an unloaded actor back; one that still has a model counts as present and is left as he
// is. The side is assigned before the pending behaviour is adopted, because adoption uses
// SideIndex.
void ZMonster::EnterSector(const Vec3 (*entry)[4]) {
  ActorHooks& h = ActorNeighbours();
  if (m_Model) return;
  Reload(true);
  if (gMultiPlayer) gMultiPlayer->AssignToSide(this);
  if (m_Queue.PendingBehInfo) {
    BehInfo* info = m_Queue.PendingBehInfo;
    // The member is cleared before the hand-over, so the actor no longer holds the record once it
    // is adopted.
    m_Queue.PendingBehInfo = nullptr;
    m_Identity.AssignedToGroup = h.AdoptBehInfo(SideIndex, this, info);
  }
  h.RecomputeRelations();
  if (void* character = h.CharacterEntry(GUMID)) {
    h.SetOutOfSector(character, false);
    // While the level is changing, the arrival raises no quest event.
    if (!h.IsLevelChanging()) {
      const std::string event = std::string("Character ") + (Name ? Name : "") + " entered to sector";
      h.RaiseQuestEvent(event.c_str());
    }
  }
  if (entry) PlaceAtEntry(*entry);
}

void ZMonster::ChangeModel(const char* name) {
  ActorHooks& h = ActorNeighbours();
  // Checked before the old model is released, so a refused name leaves the actor with the model he
  // has.
  if (!name || !IsSafeDataName(name, "Actor model")) return;
  if (m_Model) {
    LinkModelToActor(m_Model, nullptr);
    ReleaseBaseModel();
  }
  if (!WorldObject::LoadModel(name, false, 1)) {
    LogMessage(5, "Actor \"%s\": model \"%s\" cannot be loaded", Name ? Name : "", name);
    return;
  }
  LinkModelToActor(m_Model, this);
  SetModelOwner(m_Model, this);
  SetModelTranslation(m_Model, m_Position);
  if (Inventory && GetSex() == 1) h.SetDollFemale(Inventory, true);
}

// ---- temporary attitudes ----

void ZMonster::StartTemporaryAttitude() {
  ActorHooks& h = ActorNeighbours();
  // Applies to an actor with a character entry on quest side 1003, or to one flagged
  // IsNPCWithSide; for others nothing changes.
  if (!((h.CharacterEntry(GUMID) && m_Identity.QuestSide == 1003) || m_Identity.IsNPCWithSide)) return;
  m_Identity.AttitudeTimer = 3600.0f;
  m_Identity.SavedAttitude = GetAttitude(kFirstQuestSide);
}

// Puts the saved relation back, then resets the timer to -1 and the saved value to 3, the marker
// ResetState tests for.
void ZMonster::RestoreAttitude() {
  ActorNeighbours().SetSideRelation(this, kFirstQuestSide, m_Identity.SavedAttitude);
  m_Identity.AttitudeTimer = -1;
  m_Identity.SavedAttitude = 3;
}
