// Picking up a ground item, first aid with a medikit, the kit switch, leaving
// the sector and quest events: their executors and the dispatcher's handlers.
#include <cmath>
#include <vector>

#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/ItemActions.h"
#include "Monster/actions/ItemUseHooks.h"
#include "Monster/actions/QueueFitting.h"
#include "Monster/actions/WeaponInHands.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorItems.h"
#include "Monster/actors/ActorNetwork.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/AnimStates.h"
#include "Monster/actors/SkillInfo.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseCommon.h"
#include "MultiPlayer/Manager.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "core/SafeList.h"
#include "game/GameModes.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "objects/GroundItem.h"
#include "objects/ObjectLists.h"
#include "rules/GameComplexity.h"

namespace {

constexpr int kTakeStates[3] = {113, 112, 109};
constexpr float kTreatReach = 1.5f;

// A wound's two amounts still to hurt: the pending hit and the bleeding.
float BleedAmount(const Wound& w) { return w.bleed == kNoBleed || w.bleed < 0 ? 0.0f : w.bleed; }
bool IsOpen(const Wound& w) { return w.pendingDamage > 0 || BleedAmount(w) > 0; }

int OpenWounds(const ZMonster& a) {
  int n = 0;
  for (const Wound* w = a.BodyInfo.wounds; w; w = w->next)
    if (IsOpen(*w)) ++n;
  return n;
}

// The medikit's own effect, once per treatment: a use, the calming, the
// strength and the damaged limbs.
void ApplyMedikit(ZMonster& patient, Item* kit) {
  const StuffInfo* info = kit && kit->This ? kit->This->Stuff() : nullptr;
  if (!info) return;
  if (ItemUsage* u = kit->Usage()) u->NumOfUsages += 1;
  if (info->ADuration > 0) {
    float& calm = patient.m_Vitals.Adrenaline[6];
    float& elapsed = patient.m_Vitals.Adrenaline[5];
    const float old = calm, oldElapsed = elapsed;
    calm = info->ADuration;
    elapsed = old > 0 ? -std::fmax(0.0f, 0.3f * old - oldElapsed) : 0.0f;
  }
  if (info->Energy > 0) {
    BodyInfo& b = patient.BodyInfo;
    float ph = b.PH + info->Energy * b.InitPH;
    b.SetPH(std::fmin(ph, 3 * b.InitPH), true);
  }
  if (info->HealsDamages) {
    BodyInfo& b = patient.BodyInfo;
    b.m_LegsDamaged = b.m_LeftArmDamaged = b.m_RightArmDamaged = b.m_HeadDamaged = false;
  }
}

// Knives stuck in the patient fall out into the world.
void DropStuckKnives(ZMonster& patient) {
  if (!patient.m_Carried.Knives) return;
  std::vector<WorldObject*> knives;
  patient.m_Carried.Knives->ForEach([&](void* value) {
    if (auto* s = static_cast<StuckKnife*>(value); s && s->object) knives.push_back(s->object);
  });
  for (WorldObject* knife : knives) {
    const Vec3 at = knife->m_Position;
    Item* item = patient.m_Carried.RemoveKnife(knife);
    if (!item) continue;
    LaunchRecord launch;
    launch.start = at;
    const float r1 = RandomFloat(), r2 = RandomFloat(), r3 = RandomFloat();
    launch.velocity = Vec3{r3, r2, r1} * 0.2f;
    launch.spinRate = RandomFloat() * kTwoPi;
    Vec3 axis{RandomFloat(), RandomFloat(), RandomFloat()};
    axis = LengthSq(axis) > 1e-12f ? Vec3Normalize(axis) : Vec3{1, 0, 0};
    launch.spinAxis = axis;
    if (!patient.m_Carried.ThrowItemOutAt(item, NextGroundObjectId(), launch)) delete item;
  }
}

// Every actor this machine moves, on any side.
template <class Fn>
void ForEachActorControlledHere(Fn fn) {
  senses::ForEachActor([&](ZMonster* a) {
    if (IsControlledHere(a)) fn(*a);
  });
}

// The server's take in a network game: full hands let go of what they hold
// first (thrown out and named by its place, so every copy throws its own),
// then every client hears which ground item went to the actor. The pockets
// tell nothing on their own meanwhile. False when nothing was taken.
bool TakeForEveryone(ZMonster& a, GroundItem& ground) {
  QuietPockets quiet(a.m_Carried);
  const int id = ground.m_Id;
  if (!a.m_Carried.TakeGroundItem(ground)) {
    Item* held = a.BodyInfo.GetItemInHands();
    if (!held) {
      LogMessage(4, "%s: nothing takes the item; it stays on the ground", a.Name ? a.Name : "actor");
      return false;
    }
    const ItemPlace hands{kHandsPocket, held->CellX, held->CellY, 0, 0, 0};
    a.BodyInfo.ClearHandsModel();
    a.BodyInfo.RemoveItem(held);
    if (!a.m_Carried.ThrowItemOut(held, nullptr, nullptr, &hands)) delete held;
    if (!a.m_Carried.TakeGroundItem(ground)) {
      LogMessage(4, "%s: the emptied hands do not take the item; it stays on the ground", a.Name ? a.Name : "actor");
      return false;
    }
  }
  std::vector<std::uint8_t> payload;
  WriteTakeGroundPayload(payload, a.GUMID, id);
  SendGameMessage(GameMessageKind::kTakeGroundItem, payload);
  return true;
}

WorldObject* GroundObjectById(int id) {
  SafeList* ground = LevelLists().ground;
  return ground && id >= 0 ? FindObjectById(*ground, id) : nullptr;
}

}  // namespace

// ---- picking up ----

void ActionQueueState::ExecutePickUp(WorldObject* object, bool throwAway) {
  if (!object) return;
  const int id = object->m_Id;
  // Nobody else goes for what this actor took.
  ForEachActorControlledHere([&](ZMonster& other) {
    if (&other == &m_Actor) return;
    for (QueuedAction* n = other.m_Queue.Actions; n; n = n->next)
      if (n->WType == ActionKind::akPickUp && n->Options.Int() == id) n->Options = -1;
  });
  if (IsPlanningOrders()) {
    for (QueuedAction* n = Actions; n; n = n->next)
      if (n->WType == ActionKind::akPickUp && n->Options.Int() == id) {
        n->Options = -1;
        n->Options1 = id;
      }
  }
  GroundItem* ground = AsGroundItem(object);
  Item* item = ground ? ground->GetItem() : nullptr;
  if (!item) return;
  // In a network game the server takes it for every machine: a client's
  // copy waits for its word.
  if (IsNetworkSession() && !IsPlayingBack()) {
    if (IsNetworkClient()) return;
    // The server's own player then holds it on the cursor, as alone; a throw
    // away wants it in the hands.
    if (TakeForEveryone(m_Actor, *ground) && !throwAway) LiftTakenItemOntoCursor(m_Actor, item);
    if (throwAway) QueueThrowAway();
    return;
  }
  if (!m_Actor.IsOnLocalSide()) {
    // A local match's peer: with full hands, what they hold goes to the ground.
    const bool armed = IsItemArmed(item, true);
    if (armed) {
      if (item->Grenade) item->Grenade->OwnerGUMID = m_Actor.GUMID;
      ground->Hide();
    }
    const bool force = IsMultiplayerGame();
    if (!m_Actor.BodyInfo.TakeInHands(item, true, 0, force)) {
      // The hands refused it: it stays where it lies (an armed one shown again, held by nobody).
      if (armed) {
        if (item->Grenade) item->Grenade->OwnerGUMID = -1;
        ground->Show();
      }
      LogMessage(4, "%s: could not take %s into the hands; it stays on the ground",
                 m_Actor.Name ? m_Actor.Name : "actor", item->This ? item->This->Name.c_str() : "an item");
      return;
    }
    if (!armed) {
      ground->TakeItem();
      RemoveGroundItem(ground);
    }
    return;
  }
  if (IsItemArmed(item, true)) {
    if (item->Grenade) item->Grenade->OwnerGUMID = m_Actor.GUMID;
    ground->Hide();
  }
  SelectOnlyKeepView(&m_Actor);
  if (!m_Actor.m_Perception.IsSeenByCamera(true) || !m_Actor.m_Perception.IsNearCamera())
    m_Actor.m_Perception.UpdateLookAtMe();
  ItemUseHooks& h = GetItemUseHooks();
  h.PickUpGroundItem(&m_Actor, object);
  if (throwAway) {
    QueueThrowAway();
    h.PopControllerMode();
  }
}

bool ActionQueueState::PicksUpToThrowAway(const QueuedAction& pickUp) {
  const QueuedAction* next = pickUp.next;
  return next && next->WType == ActionKind::akGraphCommand && next->Options1.Int() == 2;
}

void ActionQueueState::QueueThrowAway() {
  const Vec3 ahead = m_Actor.m_Position + HeadingDirection(m_Actor.m_Angles.y) * 25.0f;
  if (Item* held = m_Actor.BodyInfo.GetItemInHands()) QueuePutItem(held, ahead, true, false);
}

// ---- first aid ----

bool ActionQueueState::IsHoldingUsableMedikit() const {
  const Item* kit = m_Actor.BodyInfo.GetItemInHands();
  const StuffInfo* info = kit && kit->This && kit->This->Family == ifStuff ? kit->This->Stuff() : nullptr;
  return info && info->StuffKind == skMedikit && kit->GetConditionRatio() > 0 && info->Usages > 0;
}

bool ActionQueueState::TreatActor(QueuedAction& node, float dt, bool first) {
  ZMonster* patient = node.Options.AsActor();
  if (!patient) return true;
  if (patient->IsDead() || !IsHoldingUsableMedikit() ||
      LengthSq(patient->m_Position - m_Actor.m_Position) > kTreatReach * kTreatReach) {
    node.Options = 0;
    return true;
  }
  DropStuckKnives(*patient);
  Item* kit = m_Actor.BodyInfo.GetItemInHands();
  if (first) ApplyMedikit(*patient, kit);
  const StuffInfo* info = kit->This->Stuff();
  const bool localHealer = m_Actor.IsOnLocalSide() && ComplexityFlags[3] != 0;
  ::BodyInfo& b = patient->BodyInfo;
  if (OpenWounds(*patient) == 0) {
    if (patient->IsIncapacitated()) {
      patient->m_Queue.ClearActions(true);
      CancelAiming(*patient, true);
      if (localHealer) {
        if (b.PH < 0.1f) b.SetPH(0.1f, true);
      } else {
        b.SetPH(-0.29999998f * b.InitPH, true);
        patient->m_Vitals.Stun(30.0f, false);
      }
    }
    if (localHealer) b.HP = b.InitHP;
    return true;
  }
  if (!(info->Speed > 0)) {
    node.Options = 0;
    return true;
  }
  float amount = m_Actor.SkillInfo.ScaleByMedicine(dt * info->Speed);
  if (patient == &m_Actor) amount *= 0.25f;
  for (Wound* w = b.wounds; w; w = w->next) {
    if (!IsOpen(*w)) continue;
    const float need = w->pendingDamage + BleedAmount(*w);
    if (need <= amount) {
      amount -= need;
      w->pendingDamage = 0;
      w->bleed = 0;
      continue;
    }
    // Part of this wound: the bleeding first, then the pending hit.
    float bleed = BleedAmount(*w) - amount;
    if (bleed < 0) {
      w->pendingDamage = std::fmax(0.0f, w->pendingDamage + bleed);
      bleed = 0;
    }
    w->bleed = bleed;
    m_Actor.SkillInfo.Exercise(skMedicine, dt * 4.5f);
    return false;
  }
  return true;
}

bool ActionQueueState::UseMedikitOnSelf(Item* medikit) {
  if (m_Actor.IsDead() || m_Actor.IsIncapacitated() || !medikit) return false;
  ApplyMedikit(m_Actor, medikit);
  return true;
}

void ActorPerception::SetHearVisCam(int mode) {
  if (mode == 1) HearVisCam[0] = 1.0f;
}

void ActionQueueState::QueueLeaveSector(float seconds) {
  QueuedAction* n = NewQueuedAction(ActionKind::akLeaveSector);
  if (!n) return;
  n->Origin = n->Destination = m_Actor.m_Position;
  n->Time = n->InitTime = std::isfinite(seconds) && seconds > 0 ? seconds : 0.0f;
  QueueActions(n);
}

void ActionQueueState::QueueItemWork(float seconds) {
  QueuedAction* n = NewQueuedAction(ActionKind::akUseKit);
  if (!n) return;
  n->Origin = n->Destination = m_Actor.m_Position;
  n->Time = n->InitTime = std::isfinite(seconds) && seconds > 0 ? seconds : 0.0f;
  QueueActions(n);
}

// ---- the dispatcher's handlers ----

namespace {

bool PickUpHandler(ZMonster& a, QueuedAction& head, float, bool) {
  a.PlayAnimState(kTakeStates[PoseIndex(a.CurrentPose)]);
  if (head.Options.Int() == -1 && head.Options1.Int() == -1) {
    // Somebody else took it: nothing to take.
    head.Time = 0;
    CancelAiming(a, true);
    return true;
  }
  if (head.Time > 0) {
    CancelAiming(a, true);
    return true;
  }
  if (a.IsOnLocalSide() && ActorNeighbours().ControllerMode() == kItemOnCursorMode) GetItemUseHooks().DropDraggedItem();
  if (head.Options.Int() == -1) {
    // The object another order of this actor was to put down.
    WorldObject* promised = GroundObjectById(head.Options1.Int());
    if (!promised) {
      a.m_Queue.CancelOrdersFrom(nullptr);
      return false;
    }
    head.Options = promised->m_Id;
  }
  a.m_Queue.ExecutePickUp(GroundObjectById(head.Options.Int()), ActionQueueState::PicksUpToThrowAway(head));
  CancelAiming(a, true);
  return true;
}

// The motion of putting on (taking off) what goes into a pocket of the type,
// by pose: lying, sitting, standing.
int InventoryState(int type, bool on, int pose) {
  const int p = PoseIndex(pose);
  auto byPose = [p](int stand, int sit, int lie) { return p == 2 ? stand : p == 1 ? sit : lie; };
  switch (type) {
    case 3:
      return on ? 60 : 61;
    case 6:
      return on ? byPose(15, 22, 29) : byPose(18, 25, 32);
    case 7:
      return on ? byPose(13, 20, 27) : byPose(16, 23, 30);
    case 8:
      return on ? byPose(14, 21, 28) : byPose(17, 24, 31);
    case 9:
      return on ? 8 : 9;
    case 13:
      return on ? 11 : 10;
    case 15:
    case 16:
      return 12;
    default:
      return byPose(19, 26, 33);
  }
}

bool StandingOnly(int type) { return type == 3 || type == 9 || type == 13 || type == 15 || type == 16; }

bool InventoryHandler(ZMonster& a, QueuedAction& head, float, bool) {
  const int type = head.Options.Int();
  if (StandingOnly(type) && a.CurrentPose != 2 && a.CanTakePose(2)) {
    // Helmets, armour, bags and cartouches are changed standing: up first,
    // back down after the run of changes.
    if (IsControlledHere(&a) && a.m_Queue.Actions == &head) {
      QueuedAction* up = NewPoseChange(&a, 2, a.m_CurWalkType);
      QueuedAction* back = NewPoseChange(&a, a.CurrentPose, a.m_CurWalkType);
      QueuedAction* last = &head;
      while (last->next && last->next->WType == ActionKind::akInventory) last = last->next;
      if (back) {
        back->next = last->next;
        last->next = back;
      }
      if (up) {
        up->next = a.m_Queue.Actions;
        a.m_Queue.Actions = up;
      }
    }
    return false;
  }
  a.PlayAnimState(InventoryState(type, head.Options1.Int() == 1, a.CurrentPose));
  CancelAiming(a, true);
  return true;
}

bool UseKitHandler(ZMonster& a, QueuedAction& head, float, bool) {
  a.PlayAnimState(kPoseUseStates[PoseIndex(a.CurrentPose)]);
  if (head.Time <= 0) a.m_Perception.SetHearVisCam(head.Options.Int());
  CancelAiming(a, true);
  return true;
}

// The medic kneels a hand's breadth from a patient who stands: the patient
// is no obstacle to the medic getting up again. The pose changes that
// follow the treatment (up a stance level at a time) are tested here with
// the patient left out, and each one the medic fits is marked tested;
// anyone else there still keeps him down (that change tests again and
// refuses).
void ClearRoomToRiseBesidePatient(ZMonster& a, const QueuedAction& head, ZMonster& patient) {
  if (&patient == &a) return;
  const std::uint8_t saved = patient.m_Path.MoveFreely;
  patient.m_Path.MoveFreely = 1;
  for (QueuedAction* rise = head.next; rise && rise->WType == ActionKind::akPose && rise->Options1.Int() == 1;
       rise = rise->next) {
    const auto* change = rise->Options.AsRecord<PoseChange>();
    if (!change || change->Pose < a.CurrentPose || !a.CanTakePose(change->Pose)) break;
    rise->Options1 = 0;
  }
  patient.m_Path.MoveFreely = saved;
}

bool FirstAidHandler(ZMonster& a, QueuedAction& head, float step, bool) {
  a.PlayAnimState(kTakeStates[PoseIndex(a.CurrentPose)]);
  CancelAiming(a, true);
  const bool first = !head.Options1.IsZero();
  head.Options1 = 0;
  ZMonster* patient = head.Options.AsActor();
  if (!patient) {
    head.Time = 0;
    return true;
  }
  const bool wasDown = patient->IsIncapacitated();
  const bool done = a.m_Queue.TreatActor(head, step, first);
  if (wasDown && !patient->IsIncapacitated() && patient->IsOnLocalSide())
    ActorNeighbours().SayPhrase(patient, "PC regains consciousness ");
  if (done && head.Time <= 0) ClearRoomToRiseBesidePatient(a, head, *patient);
  // Held while wounds remain: the node's time waits for the treatment.
  return done;
}

bool LeaveSectorHandler(ZMonster& a, QueuedAction& head, float, bool) {
  if (head.Time > 0) return true;
  void* entry = ActorNeighbours().CharacterEntry(a.GUMID);
  if (!entry) {
    // Nobody to leave for: the order ends instead of holding the actor.
    LogMessage(4, "%s: no character entry to leave the sector with; the order ends", a.Name ? a.Name : "actor");
    return true;
  }
  ItemUseHooks& h = GetItemUseHooks();
  if (h.SquadListsEntry(entry)) {
    h.MarkEntryLeaving(entry);
    return true;
  }
  h.EntryLeavesSector(entry);
  return false;
}

bool QuestEventHandler(ZMonster&, QueuedAction& head, float, bool) {
  if (head.Time <= 0)
    if (const char* text = head.Options.AsText(); text && *text) ActorNeighbours().RaiseQuestEvent(text);
  return true;
}

}  // namespace

void InstallFirstAidHandlers() {
  SetActionKindHandler(ActionKind::akPickUp, PickUpHandler);
  SetActionKindHandler(ActionKind::akInventory, InventoryHandler);
  SetActionKindHandler(ActionKind::akUseKit, UseKitHandler);
  SetActionKindHandler(ActionKind::akFirstAid, FirstAidHandler);
  SetActionKindHandler(ActionKind::akLeaveSector, LeaveSectorHandler);
  SetActionKindHandler(ActionKind::akQuestEvent, QuestEventHandler);
}
