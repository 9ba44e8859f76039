// Mode 8, the sweep: with the full-automatic fire kind a press in the target
// or aim mode fixes the line's first point, the pointer draws it out and the
// release fires the burst swept along it.
#include <cmath>

#include "Monster/actions/AimOrders.h"
#include "Monster/actions/WeaponInHands.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "render/RenderBatch.h"
#include "tactical/controller/Controller.h"

namespace {

constexpr int kFullAutomatic = 3;
constexpr float kTargetKept = 1.0f;  // past this the line leaves its target
constexpr std::uint32_t kLineColour = 0xA0FF0000u;
constexpr int kLineList = 2;

bool FullAutomatic(const ZMonster* a) { return a && a->m_Aim.CursorBurstType == kFullAutomatic; }

}  // namespace

bool Controller::BeginSweep() {
  ZMonster* a = MainSelected();
  if (!FullAutomatic(a) || (m_Mode != kModeTarget && m_Mode != kModeAim)) return false;
  if (m_Mode == kModeAim && m_AimPointMode) return false;  // the press only aims
  Vec3 start;
  ZMonster* target = nullptr;
  if (m_Mode == kModeTarget) {
    // From the point on the target, the aim height its height above the ground.
    Vec3 hit;
    target = OtherSideActorUnderCursor(m_CursorX, m_CursorY, &hit);
    if (!target) return false;
    const Vec3 ground = PickGroundPoint(hit, 0);
    m_AimHeight = std::isfinite(hit.y - ground.y) ? std::max(0.0f, hit.y - ground.y) : 0.0f;
    start = hit;
  } else if (!PickWorldPoint(&start, m_AimHeight, false)) {
    return false;
  }
  SetMode(kModeSweep, nullptr, false);
  m_Payload.subject = target ? target->GUMID : -1;
  m_Payload.start = start;
  m_Payload.current = PickGroundPoint(start, 0.0375f);
  return true;
}

int Controller::SweepMode(InputCode code) {
  if (code == InputCode::ButtonRelease) {
    ZMonster* a = MainSelected();
    if (OverControl()) {
      Push(kModeControl);
    } else if (m_RightClick) {
      m_RightClick = false;
      PopMode();
    } else if (!a || !CanFire(*a, false)) {
      PopMode();
    }
    return 0;
  }
  if (code != InputCode::LeftClick || !m_Host.OnTacticalScreen()) return 0;
  OrderFireSweep();
  if (!m_Preview && m_Mode == kModeSweep && !PopMode()) SetMode(kModeAim, nullptr, false);
  return 1;
}

void Controller::FollowSweep() {
  Vec3 end;
  if (!PickWorldPoint(&end, m_AimHeight, false)) return;
  m_Payload.current = end;
  const Vec3 d = end - m_Payload.start;
  if (d.x * d.x + d.y * d.y + d.z * d.z > kTargetKept * kTargetKept) m_Payload.subject = -1;
  if (m_Captured) return;
  const LineVertex3D line[2] = {{m_Payload.start.x, m_Payload.start.y, m_Payload.start.z, kLineColour},
                                {end.x, end.y, end.z, kLineColour}};
  QueueLineBatch3D(line, 2, kLineList, true, false);
}

bool Controller::OrderFireSweep() {
  ZMonster* a = MainSelected();
  if (!a) return false;
  if (!CanFire(*a, false)) {
    Refuse(0, a);
    return false;
  }
  Vec3 end;
  if (!PickWorldPoint(&end, m_AimHeight, false)) return false;
  ZMonster* target = FindMonsterByGUMID(m_Payload.subject, false);
  if (!target) target = OtherSideActorUnderCursor(m_CursorX, m_CursorY, nullptr);
  FireSweep(*a, target, m_Payload.start, end, !m_Host.AppendOrders(), -1);
  Confirm(0, a, nullptr);
  return true;
}
