// Selection by slot, Tab and frame, and the move orders of a click on the
// ground.
#include <algorithm>
#include <cmath>
#include <vector>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/AimOrders.h"
#include "Monster/actions/ItemUseHooks.h"
#include "Monster/actions/QueueFitting.h"
#include "Monster/actions/WeaponInHands.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/paths/PathBuilder.h"
#include "Monster/senses/SenseCommon.h"
#include "MultiPlayer/Manager.h"
#include "audio/ActorSounds.h"
#include "collision/NavMark.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/SafeList.h"
#include "items/Item.h"
#include "items/ItemTables.h"
#include "models/MeshObject.h"
#include "platform/window/Keys.h"
#include "platform/window/Window.h"
#include "quest/QuestEvents.h"
#include "tactical/controller/Controller.h"
#include "tactical/controller/ControllerInternal.h"
#include "world/World.h"

// The local side's living members in the side's list order.
std::vector<ZMonster*> SideMembers(int side) {
  return senses::SideActors(gMultiPlayer ? gMultiPlayer->Side(side) : nullptr, true);
}

namespace {

std::vector<ZMonster*> Selected(int side) {
  std::vector<ZMonster*> out;
  for (ZMonster* a : SideMembers(side))
    if (a->Selected) out.push_back(a);
  return out;
}

constexpr int kWalk = 0, kRun = 1;
// How near a man must be to a quest object to use it.
constexpr float kQuestObjectReach = 2.0f;

// A surface's normal laid flat and made a unit (zero when it points up or down).
Vec3 FlatUnitNormal(Vec3 normal) {
  normal.y = 0;
  const float len = std::sqrt(LengthSq(normal));
  return len > 1e-4f ? normal * (1.0f / len) : Vec3();
}

// A path to where the actor will stand to work a switch, at his own walk;
// null when he cannot stand there or reach it.
QueuedAction* PathToStandAt(ZMonster* a, const Vec3& approach) {
  if (!a->CanStandAt(approach)) return nullptr;
  const int walk = a->WalkType();
  return a->m_Path.BuildPath(approach, walk == 1 || walk == 2 || walk == 7 ? 1 : 0, false, 1, nullptr);
}

}  // namespace

// The HUD's slots: the living members by ascending GUMID, as the portraits
// stand; the number keys, Tab and the portraits all count this way.
std::vector<ZMonster*> SlotMembers(int side) {
  std::vector<ZMonster*> members = SideMembers(side);
  std::sort(members.begin(), members.end(), [](const ZMonster* a, const ZMonster* b) { return a->GUMID < b->GUMID; });
  return members;
}

void Controller::SelectMemberBySlot(int slot) {
  const std::vector<ZMonster*> members = SlotMembers(m_Host.LocalSide());
  if (slot < 1 || slot > int(members.size())) return;
  ZMonster* a = members[std::size_t(slot - 1)];
  // His key pressed twice quickly: the camera goes to him.
  if (a == MainSelected() && m_FireLineTimer < kFireLineRepeat) a->m_Perception.UpdateLookAtMe();
  m_FireLineTimer = 0;
  SelectOnly(a);
}

void Controller::SelectNextMember() {
  if (m_Mode == kModeItemOnCursor) return;
  const std::vector<ZMonster*> members = SlotMembers(m_Host.LocalSide());
  if (members.empty()) return;
  auto it = std::find(members.begin(), members.end(), MainSelected());
  const std::size_t next = it == members.end() ? 0 : std::size_t(it - members.begin() + 1) % members.size();
  SelectOnly(members[next]);
}

void Controller::SelectInFrame(int x0, int y0, int x1, int y1) {
  ZMonster* main = MainSelected();
  if (!main) return;
  // Ctrl adds to the selection, Alt takes the framed men out of it.
  const bool add = plat::window::IsKeyDown(plat::window::VK_CONTROL),
             remove = plat::window::IsKeyDown(plat::window::VK_MENU);
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  const std::vector<ZMonster*> members = SideMembers(m_Host.LocalSide());
  if (!add)
    for (ZMonster* a : members) a->Deselect();
  for (ZMonster* a : members) {
    const BoundBox* box = a->GetCollisionBox();
    const float half = box ? (box->max.y - box->min.y) * 0.5f : 0.9f;
    float sx = 0, sy = 0;
    if (!ProjectToScreen(a->m_Position + Vec3(0, half, 0), &sx, &sy) || sx < float(x0) || sx > float(x1) ||
        sy < float(y0) || sy > float(y1))
      continue;
    if (remove)
      a->Deselect();
    else if (!a->Selected)
      a->Select(false);
  }
  ZMonster* first = nullptr;
  for (ZMonster* a : members)
    if (a->Selected && !first) first = a;
  if (!first) {
    // Nobody left: the main man stays selected.
    main->Select(false);
    SetMainSelected(main);
  } else {
    SetMainSelected(main->Selected ? main : first);
  }
  ActorNeighbours().RebuildLinks();
}

int Controller::TeleportSelected() {
  Vec3 p;
  if (!PickWorldPoint(&p, 0, false)) return 0;
  int moved = 0;
  for (ZMonster* a : Selected(m_Host.LocalSide())) {
    // Beside each other, a metre apart, round the point.
    const float angle = float(moved) * 1.2566371f;
    // A little above the picked point, so the floor below is found again.
    const Vec3 at = (moved == 0 ? p : p + Vec3(std::cos(angle), 0, std::sin(angle))) + Vec3(0, 0.15f, 0);
    a->m_Queue.ClearActions(false);
    CancelAiming(*a, true);
    a->m_Position = at;
    a->UpdateTransform(true);
    ++moved;
  }
  return moved;
}

void Controller::Confirm(int kind, ZMonster* a, const Vec3* target) {
  if (m_Preview || !a) return;
  // The player's order takes over from the actor's behaviour graph.
  if (a->m_Queue.ActionGraph) GetItemUseHooks().StopActionGraph(a);
  m_Host.ConfirmOrder(a);
  ::ConfirmOrder(kind, a, target);
}

void Controller::Refuse(int kind, ZMonster* a) {
  if (m_Preview || !a) return;
  m_Host.SayImpossible(a, kind);
  ::SayImpossible(kind, a);
}

// The gait of a double click: one step faster, never with a shield in hands.
static int FasterGait(int gait, bool turtle) {
  if (turtle) return gait;
  switch (gait) {
    case 0:
      return 1;
    case 1:
      return 2;
    case 6:
      return 7;
    default:
      return gait;
  }
}

bool Controller::OrderMove(bool run) {
  Vec3 p;
  if (!PickWorldPoint(&p, 0, false)) return false;
  p.y += 0.02f;
  std::vector<ZMonster*> who = Selected(m_Host.LocalSide());
  ZMonster* main = MainSelected();
  if (m_Preview) who.assign(main ? 1 : 0, main);
  if (who.empty()) return false;
  // The main actor goes to the point; the others gather round it.
  std::stable_partition(who.begin(), who.end(), [&](ZMonster* a) { return a == main; });
  const bool append = m_Host.AppendOrders();
  bool any = false;
  int n = 0;
  for (ZMonster* a : who) {
    Vec3 at = p;
    if (n > 0) {
      const float angle = float(n) * 1.2566371f;
      at = p + Vec3(1.2f * std::cos(angle), 0, 1.2f * std::sin(angle));
    }
    ++n;
    const int current = a->m_Queue.GetQueuedEndWalkType();
    const int gait = run ? FasterGait(current, ActorHandsType(*a) == ahtTurtle) : current;
    if (!run && !m_Preview) {
      // The same order again changes nothing and says nothing.
      Vec3 end;
      a->m_Queue.GetQueuedEndPosition(end);
      if (end.x == at.x && end.y == at.y && end.z == at.z && a->m_Queue.Actions) {
        any = true;
        continue;
      }
    }
    if (!a->CanStandAt(at)) {
      if (m_Preview) return false;
      Refuse(1, a);
      continue;
    }
    // A previewed walk that found no path plans again only after a while.
    if (m_Preview && !append) {
      m_PreviewPathDelay -= m_Host.RealTimeStep();
      if (m_PreviewPathDelay > 0) return false;
      m_PreviewPathDelay = 0;
    }
    const int endPose = a->m_Queue.GetQueuedEndPose();
    const bool ok = append ? a->m_Queue.QueueMoveTo(at, gait, 1) : a->m_Queue.MoveTo(at, gait, 1);
    if (m_Preview && !append && !ok) m_PreviewPathDelay = 0.5f;
    // A run ordered by a double click ends in the gait the actor had.
    if (ok && gait != current && a->m_Queue.Actions) a->m_Queue.SetPose(endPose, current, false);
    if (ok) {
      Confirm(1, a, &at);
      any = true;
    } else {
      Refuse(1, a);
    }
  }
  return any;
}

bool Controller::OrderUseSwitch(const Vec3& hitNormal, int index) {
  ZMonster* a = MainSelected();
  World* w = CurrentWorld();
  if (!a || !w || index < 0 || index >= w->SwitchCount() || m_Preview) return false;
  Vec3 lo, hi;
  if (!w->SwitchObjectBox(index, lo, hi)) return false;
  a->m_Queue.ClearActions(false);
  const Vec3 centre = (lo + hi) * 0.5f;
  const Vec3 approach = PickGroundPoint(centre + FlatUnitNormal(hitNormal), 0);
  Vec3 end;
  a->m_Queue.GetQueuedEndPosition(end);
  const bool open = w->SwitchState(index) != 0;
  const float dx = end.x - centre.x, dz = end.z - centre.z;
  if (std::sqrt(dx * dx + dz * dz) > 1.5f) {
    QueuedAction* path = PathToStandAt(a, approach);
    if (!path) {
      Refuse(1, a);
      return false;
    }
    // A path through this very door uses it on the way: it ends there.
    for (QueuedAction* n = path; n; n = n->next)
      if (n->WType == ActionKind::akDoor && n->Options.Int() == index) {
        FreeActionList(&n->next);
        n->Options1 = open ? 1 : 0;
        a->m_Queue.QueueActions(path);
        Confirm(1, a, &centre);
        return true;
      }
    a->m_Queue.QueueActions(path);
  }
  if (QueuedAction* turn = a->m_Queue.MakeTurnAction(centre, a->WalkType(), false)) a->m_Queue.QueueActions(turn);
  QueuedAction* door = NewQueuedAction(ActionKind::akDoor);
  if (!door) return false;
  a->m_Queue.GetQueuedEndPosition(end);
  door->Origin = end;
  door->Destination = centre;
  door->Options = index;
  door->Options1 = open ? 1 : 0;
  SetActionDuration(a, door);
  a->m_Queue.QueueActions(door);
  Confirm(1, a, &centre);
  return true;
}

bool Controller::OrderUseLightSwitch(const Vec3& hitPoint, const Vec3& hitNormal, int index) {
  ZMonster* a = MainSelected();
  World* w = CurrentWorld();
  if (!a || !w || index < 0 || index >= int(w->m_SwitchLights.size()) || m_Preview) return false;
  a->m_Queue.ClearActions(false);
  const Vec3 approach = PickGroundPoint(hitPoint + FlatUnitNormal(hitNormal), 0);
  Vec3 end;
  a->m_Queue.GetQueuedEndPosition(end);
  const float dx = end.x - approach.x, dz = end.z - approach.z;
  if (std::sqrt(dx * dx + dz * dz) > 1.5f) {
    QueuedAction* path = PathToStandAt(a, approach);
    if (!path) {
      Refuse(1, a);
      return false;
    }
    a->m_Queue.QueueActions(path);
  }
  if (QueuedAction* turn = a->m_Queue.MakeTurnAction(hitPoint, a->WalkType(), false)) a->m_Queue.QueueActions(turn);
  QueuedAction* use = NewQueuedAction(ActionKind::akLightSwitch);
  if (!use) return false;
  use->Origin = use->Destination = hitPoint;
  use->Options = index;
  SetActionDuration(a, use);
  a->m_Queue.QueueActions(use);
  if (a->m_Queue.GetQueuedEndPose() == 2)
    if (QueuedAction* stand = NewPoseChange(a, 2, a->WalkType())) a->m_Queue.QueueActions(stand);
  Confirm(1, a, &hitPoint);
  return true;
}

bool Controller::UseQuestObject(const CursorTarget& t) {
  ZMonster* a = MainSelected();
  if (!a || t.kind != ckQuestObject || t.event.empty() || m_Preview) return false;
  // The man must be at the object and see the spot the pointer is on.
  if (Vec3LengthSq(t.point - a->m_Position) > kQuestObjectReach * kQuestObjectReach) return false;
  if (!a->m_Perception.CanSeePoint(t.point, false, t.object)) return false;
  RaiseQuestEvent(t.event.c_str());
  return true;
}

bool Controller::OrderPassThrough(int ladder) {
  ZMonster* a = MainSelected();
  CollisionWorld* w = CurrentCollisionWorld();
  if (!a || !w || m_Preview || ladder < 0 || ladder >= int(w->m_Ladders.size())) return false;
  const CollisionWorld::Ladder& l = w->m_Ladders[std::size_t(ladder)];
  if (!l.ends[0] || !l.ends[1]) return false;
  const BoundBox* box = a->GetCollisionBox();
  const float diagonal = box ? box->diagonal : 0.85f;
  const auto standAt = [&](const NavMark* m) { return m->ApproachPoint(diagonal); };
  // The second search is limited by the cost the first one found.
  PathRequest request;
  request.destMark = l.ends[0];
  QueuedAction* first = a->m_Path.BuildPath(standAt(l.ends[0]), 0, true, 1, &request);
  request.destMark = l.ends[1];
  QueuedAction* second = a->m_Path.BuildPath(standAt(l.ends[1]), 0, true, 1, &request);
  // The longer path leads to the far side; equal counts take the second.
  const int n1 = CountActions(first), n2 = CountActions(second);
  QueuedAction* run = n1 > n2 ? first : second;
  QueuedAction* other = run == first ? second : first;
  FreeActionList(&other);
  if (!run) {
    Refuse(1, a);
    return false;
  }
  a->m_Queue.InsertActions(run);
  const Vec3 far = standAt(run == first ? l.ends[0] : l.ends[1]);
  Confirm(1, a, &far);
  return true;
}

bool Controller::OrderTurn() {
  Vec3 p;
  if (!PickWorldPoint(&p, 0, false)) return false;
  std::vector<ZMonster*> who = Selected(m_Host.LocalSide());
  if (m_Preview) who.assign(MainSelected() ? 1 : 0, MainSelected());
  const bool append = m_Host.AppendOrders();
  bool any = false;
  for (ZMonster* a : who) {
    if (!append) a->m_Queue.ClearActions(false);
    any |= a->m_Queue.TurnTo(p, a->WalkType(), false) != nullptr;
  }
  return any;
}

bool Controller::OrderFire(ZMonster* target) {
  // The main selected actor fires; the others keep their own orders.
  ZMonster* a = MainSelected();
  if (!a) return false;
  if (!m_Preview) {
    if (a->m_Aim.CursorBurstType == fkRifleGrenade) {
      if (!ActorHasRifleGrenadeAddon(a) || !ActorWeaponHasRounds(a, fkRifleGrenade)) {
        Refuse(0, a);
        return false;
      }
    } else if (!CanFire(*a, false)) {
      // A jam is checked, an empty weapon reloaded; else he says he cannot.
      bool jammed = false;
      CanFireEx(*a, false, &jammed);
      bool queued = false;
      if (jammed) {
        a->m_Queue.QueueWeaponCheck(false);
        queued = true;
      } else if (!m_Host.HudPanelOpen()) {
        GetItemUseHooks().AutoReloadBestClip(a);
        for (const QueuedAction* n = a->m_Queue.Actions; n && !queued; n = n->next)
          queued = n->WType == ActionKind::akReload;
      }
      if (!queued) Refuse(0, a);
      return false;
    }
  }
  if (target == a) target = nullptr;
  Vec3 p;
  if (m_Mode == kModeTarget && target) {
    // The point of the body under the pointer; off the body, the aimed and
    // optic kinds shoot at the point without a target.
    Vec3 hit;
    if (OtherSideActorUnderCursor(m_CursorX, m_CursorY, &hit) == target) {
      p = hit;
    } else if (a->m_Aim.CursorAimingType == WeaponAim::Aimed || a->m_Aim.CursorAimingType == WeaponAim::Optic) {
      if (!PickWorldPoint(&p, m_AimHeight, false)) return false;
      target = nullptr;
    } else {
      const BoundBox* box = target->GetCollisionBox();
      p = target->m_Position + Vec3(0, box ? (box->max.y - box->min.y) * 0.5f : 0.9f, 0);
    }
  } else {
    if (!PickWorldPoint(&p, m_AimHeight, false)) return false;
    target = nullptr;
  }
  if (!m_Host.OnTacticalScreen() || !IsInAimArc(*a, p)) return false;
  const bool replace = !(m_Host.AppendOrders() || a->m_Queue.IsPlanningOrders());
  a->m_Queue.FireAt(target, p, replace, a->m_Aim.CursorBurstType == fkRifleGrenade,
                    plat::window::IsKeyDown(plat::window::VK_MENU));
  if (!m_Preview && target) {
    target->HighlightTime = 0.6f;
    Confirm(0, a, nullptr);
  }
  if (!m_Preview) a->m_Perception.RecordOrderView(p, 2);
  return true;
}
