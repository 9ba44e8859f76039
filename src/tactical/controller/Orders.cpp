// Selection by slot, Tab and frame, and the move orders of a click on the
// ground.
#include <algorithm>
#include <cmath>
#include <vector>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "audio/ActorSounds.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/SafeList.h"
#include "items/Item.h"
#include "items/ItemTables.h"
#include "tactical/controller/Controller.h"
#include "tactical/controller/ControllerInternal.h"
#include "world/World.h"

// The local side's members in the HUD's slot order (the side's list order).
std::vector<ZMonster*> SideMembers(int side) {
  std::vector<ZMonster*> out;
  GameSide* s = gMultiPlayer ? gMultiPlayer->Side(side) : nullptr;
  if (!s) return out;
  for (SafeListIter it(s->m_Members); it.Next();)
    if (ZMonster* a = AsActor(it.As<WorldObject>()); a && !a->IsDead()) out.push_back(a);
  return out;
}

namespace {

std::vector<ZMonster*> Members(int side) { return SideMembers(side); }

std::vector<ZMonster*> Selected(int side) {
  std::vector<ZMonster*> out;
  for (ZMonster* a : Members(side))
    if (a->Selected) out.push_back(a);
  return out;
}

constexpr int kWalk = 0, kRun = 1;

}  // namespace

void Controller::SelectMemberBySlot(int slot) {
  const std::vector<ZMonster*> members = Members(m_Host.LocalSide());
  if (slot < 1 || slot > int(members.size())) return;
  SelectOnly(members[std::size_t(slot - 1)]);
}

void Controller::SelectNextMember() {
  const std::vector<ZMonster*> members = Members(m_Host.LocalSide());
  if (members.empty()) return;
  auto it = std::find(members.begin(), members.end(), MainSelected());
  const std::size_t next = it == members.end() ? 0 : std::size_t(it - members.begin() + 1) % members.size();
  SelectOnly(members[next]);
}

void Controller::SelectInFrame(int x0, int y0, int x1, int y1) {
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  std::vector<ZMonster*> inside;
  for (ZMonster* a : Members(m_Host.LocalSide())) {
    float sx = 0, sy = 0;
    // The body's middle decides.
    if (ProjectToScreen(a->m_Position + Vec3(0, 0.9f, 0), &sx, &sy) && sx >= float(x0) && sx <= float(x1) &&
        sy >= float(y0) && sy <= float(y1))
      inside.push_back(a);
  }
  if (inside.empty()) return;
  ZMonster* main = MainSelected();
  ZMonster* keep = std::find(inside.begin(), inside.end(), main) != inside.end() ? main : inside.front();
  SelectOnlyKeepView(keep);
  for (ZMonster* a : inside)
    if (a != keep) a->Select(false);
}

int Controller::TeleportSelected() {
  Vec3 p;
  if (!PickWorldPoint(&p, 0, false)) return 0;
  int moved = 0;
  for (ZMonster* a : Selected(m_Host.LocalSide())) {
    // Beside each other, a metre apart, round the point.
    const float angle = float(moved) * 1.2566371f;
    const Vec3 at = moved == 0 ? p : p + Vec3(std::cos(angle), 0, std::sin(angle));
    a->m_Queue.ClearActions(false);
    a->m_Position = at;
    a->UpdateTransform(true);
    ++moved;
  }
  return moved;
}

void Controller::Confirm(int kind, ZMonster* a, const Vec3* target) {
  if (m_Preview || !a) return;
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
    const int endPose = a->m_Queue.GetQueuedEndPose();
    const bool ok = append ? a->m_Queue.QueueMoveTo(at, gait, 1) : a->m_Queue.MoveTo(at, gait, 1);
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
  Vec3 normal = hitNormal;
  normal.y = 0;
  const float len = std::sqrt(LengthSq(normal));
  normal = len > 1e-4f ? normal * (1.0f / len) : Vec3();
  const Vec3 approach = PickGroundPoint(centre + normal, 0);
  Vec3 end;
  a->m_Queue.GetQueuedEndPosition(end);
  const bool open = w->SwitchState(index) != 0;
  const float dx = end.x - centre.x, dz = end.z - centre.z;
  if (std::sqrt(dx * dx + dz * dz) > 1.5f) {
    if (!a->CanStandAt(approach)) {
      Refuse(1, a);
      return false;
    }
    const int walk = a->WalkType();
    QueuedAction* path = a->m_Path.BuildPath(approach, walk == 1 || walk == 2 || walk == 7 ? 1 : 0, false, 1, nullptr);
    if (!path) {
      Refuse(1, a);
      return false;
    }
    // A path through this very door uses it on the way: it ends there.
    for (QueuedAction* n = path; n; n = n->next)
      if (n->WType == akDoor && n->Options.Int() == index) {
        FreeActionList(&n->next);
        n->Options1 = open ? 1 : 0;
        a->m_Queue.QueueActions(path);
        Confirm(1, a, &centre);
        return true;
      }
    a->m_Queue.QueueActions(path);
  }
  if (QueuedAction* turn = a->m_Queue.MakeTurnAction(centre, a->WalkType(), false)) a->m_Queue.QueueActions(turn);
  QueuedAction* door = NewQueuedAction(akDoor);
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
  Vec3 p;
  if (target) {
    p = target->m_Position + Vec3(0, 1.2f, 0);
  } else if (PickWorldPoint(&p, 0, false)) {
    p.y += std::max(m_AimHeight, 1.0f);
  } else {
    return false;
  }
  std::vector<ZMonster*> who = Selected(m_Host.LocalSide());
  if (m_Preview) who.assign(MainSelected() ? 1 : 0, MainSelected());
  const bool replace = !m_Host.AppendOrders();
  bool any = false;
  for (ZMonster* a : who) {
    Item* hands = a->BodyInfo.GetItemInHands();
    if (!hands || hands->Family() != ifWeapon) continue;
    a->m_Queue.FireAt(target, p, replace, false, false);
    any = true;
  }
  return any;
}
