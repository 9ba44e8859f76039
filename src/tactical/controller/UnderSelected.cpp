// The ring under the main selected merc: one marker for the whole game,
// kept across levels, found again by its id each frame (the effects may
// have freed it meanwhile), suspended while nobody is selected; and the
// controller's copy of his position.
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "effects/EffectManager.h"
#include "effects/SpriteEffect.h"
#include "tactical/controller/Controller.h"
#include "tactical/controller/ControllerInternal.h"

namespace {

constexpr float kUnderMarkerLift = 0.04f;

}  // namespace

EffItem* Controller::UnderSelectedMarker() const {
  return gEffectManager && m_UnderMarkerId >= 0 ? gEffectManager->FindByGEIID(m_UnderMarkerId) : nullptr;
}

void Controller::UpdateUnderSelectedMarker() {
  if (!gEffectManager) return;
  EffItem* m = UnderSelectedMarker();
  if (!m) {
    m = SpawnMarker(Vec3(), "bmp\\NewController\\UnderSelected", nullptr, ".sqb", 1, 0, 0.015f, 0.1f, 2.3557234f,
                    Vec3(-kQuarterTurn, 0, 0), 1, false);
    if (!m) return;
    m->everywhere = true;
    static_cast<SpriteEffect*>(m->data)->depthBias = 8;
    m_UnderMarkerId = m->GEIID;
    m->SetRunning(false);
  }
  ZMonster* a = MainSelected();
  const bool show = a && !a->IsDead() && !m_Captured && m_Host.OnTacticalScreen();
  if (show) {
    Vec3 p = a->m_Position + Vec3(0, kUnderMarkerLift, 0);
    m->SetPosition(&p);
  }
  if ((m->List() == 0) != show) m->SetRunning(show);
}

void Controller::CopySelectedPosition() {
  if (ZMonster* a = MainSelected()) m_SelectedPosition = a->m_Position;
}
