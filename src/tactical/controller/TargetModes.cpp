// The modes whose subject is an actor under the cursor: the medikit looking
// for a patient (18) and over one (19), talk (21), the link to an own actor
// (23) and hand to hand (24).
// A subject that goes leaves the mode on the idle tick, never on entry.
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "platform/window/Keys.h"
#include "platform/window/Window.h"
#include "tactical/controller/Controller.h"

namespace {

bool MedikitUsable() {
  ZMonster* a = MainSelected();
  return a && a->m_Queue.IsHoldingUsableMedikit();
}

}  // namespace

int Controller::TargetModeHandler(InputCode code) {
  const bool tactical = m_Host.OnTacticalScreen();
  if (code == InputCode::ButtonRelease && OverControl()) {
    Push(kModeControl);
    return 0;
  }
  switch (m_Mode) {
    case kModeMedikitAim:
      if (code != InputCode::ButtonRelease) return code == InputCode::LeftClick ? 1 : 0;
      if (m_RightClick) {
        m_RightClick = false;
        PopMode();
      } else if (!MedikitUsable()) {
        PopMode();
      } else if (tactical && NonHostileActorUnderCursor(m_CursorX, m_CursorY)) {
        Push(kModeMedikit);
      }
      return 0;
    case kModeMedikit:
      if (code == InputCode::ButtonRelease) {
        // A right click puts the kit away: out of both medikit modes.
        if (m_RightClick || !MedikitUsable()) {
          m_RightClick = false;
          PopMode();
          PopMode();
        } else if (!NonHostileActorUnderCursor(m_CursorX, m_CursorY)) {
          PopMode();
        }
        return 0;
      }
      if (code != InputCode::LeftClick || !tactical) return 0;
      OrderTreat();
      return 1;
    case kModeTalk:
      if (code == InputCode::ButtonRelease) {
        CursorTarget t;
        if (plat::window::IsKeyDown(plat::window::VK_CONTROL)) {
          Push(kModeHandToHand);
        } else if (!tactical || !ClassifyUnderCursor(m_CursorX, m_CursorY, &t) || t.kind != ckFriendlyActor) {
          // Back to the walk the hover came from (a pop, so hovering keeps no trail of saved modes).
          if (!PopMode()) SetMode(kModeMove, nullptr, false);
        }
        return 0;
      }
      if (code != InputCode::LeftClick || !tactical) return 0;
      return OrderTalk() ? 1 : 0;
    case kModeHandToHand:
      if (code == InputCode::ButtonRelease) {
        if ((m_Payload.ctrlAtEntry && !plat::window::IsKeyDown(plat::window::VK_CONTROL)) || !tactical ||
            !OtherSideActorUnderCursor(m_CursorX, m_CursorY, nullptr)) {
          PopMode();
        } else if (m_RightClick) {
          m_RightClick = false;
          PopMode();
        }
        return 0;
      }
      if (code != InputCode::LeftClick || !tactical) return 0;
      OrderHandToHand();
      return 1;
    case kModeLink:
      // The behaviour graph's follow node: the own actor clicked is linked.
      if (code != InputCode::LeftClick || !tactical) return 0;
      return PlaceLinkMarker() ? 1 : 0;
    default:
      return 0;
  }
}
