#include "tactical/hud/HudPortraits.h"

#include <memory>
#include <unordered_map>

#include "Monster/actors/ZMonster.h"
#include "tactical/hud/MainHud.h"
#include "ui/LinkButton.h"
#include "ui/UiRender.h"

namespace {

// The frame the enemy's button starts with; its draw picks the frame for the
// sight of the moment, after the first draw (so the size is right at once).
constexpr const char* kEnemyFrame = "Main\\GreyEnemyFrame.sqb";

// The enemy column's buttons, one per actor shown there.
std::unordered_map<const ZMonster*, std::unique_ptr<LinkButton>>& EnemyPortraitButtons() {
  static std::unordered_map<const ZMonster*, std::unique_ptr<LinkButton>> buttons;
  return buttons;
}

}  // namespace

void hud::HidePortrait(ZMonster* actor) {
  if (!actor) return;
  if (LinkButton* b = EnemyPortrait(actor)) b->m_Hidden = 1;
  // A fallen member's portrait leaves the squad's bar, which closes up.
  MainHud* h = MainHud::Instance();
  if (h && h->LinkOf(actor)) h->RebuildLinks();
}

void hud::DrawPortrait(ZMonster* actor) {
  if (!actor) return;
  // An enemy that came over to the squad leaves the enemy column.
  if (LinkButton* b = EnemyPortrait(actor)) b->m_Hidden = 1;
  MainHud* h = MainHud::Instance();
  if (!h) return;
  // The HUD window draws the squad's buttons with its other controls, in
  // their place under the panels; drawing them here as well would draw each
  // face twice. A member who joined since the HUD laid them out gets his.
  if (!h->LinkOf(actor)) h->RebuildLinks();
}

void hud::ShowPortraitAt(ZMonster* actor, float x, float y) {
  if (!actor) return;
  std::unique_ptr<LinkButton>& b = EnemyPortraitButtons()[actor];
  if (!b) {
    b = std::make_unique<LinkButton>(0, 0, actor);
    b->SetPicture(UiRender().LoadBmpTexture(kEnemyFrame, "HUD\\"));
    b->m_OnPress = Control::DefaultPress;
    b->m_OnRelease = hud::PortraitRelease;
  }
  b->m_X = b->m_HomeX = int(x);
  b->m_Y = b->m_HomeY = int(y);
  b->m_Hidden = 0;
  b->Draw(0);
}

LinkButton* hud::EnemyPortrait(const ZMonster* actor) {
  auto& buttons = EnemyPortraitButtons();
  const auto it = buttons.find(actor);
  return it == buttons.end() ? nullptr : it->second.get();
}

void hud::ForgetPortrait(const ZMonster* actor) { EnemyPortraitButtons().erase(actor); }
