// The ground window beside the doll: opened with it by the HUD's inventory
// button, and the hover text the HUD shows over its tiles.
#include <vector>

#include "Monster/actors/ZMonster.h"
#include "inventory/pockets/PocketSet.h"
#include "inventory/windows/GroundWindow.h"

void OpenGroundWindowWithDoll(ZMonster* actor) {
  if (!actor || !actor->Inventory) return;
  if (!IsGroundWindowOpen() && GroundWindowWouldList(actor)) {
    OpenGroundWindow(actor);
    if (GroundWindow* w = TheGroundWindow()) w->m_OpenedWithInventory = true;
  }
  GroundWindow* w = TheGroundWindow();
  PocketSet* doll = actor->Inventory;
  if (!w || !w->m_Panel || !doll->m_MainPanel) return;
  // The doll makes room on its left; the window docks at its right edge.
  doll->MoveTo(doll->m_MainPanel->m_X - w->m_Panel->m_Width, doll->m_MainPanel->m_Y);
  w->FollowDoll();
}

Control* GroundWindowHintAt(int x, int y, const char** text) {
  *text = nullptr;
  std::vector<GroundWindow*> chain;
  for (GroundWindow* w = TheGroundWindow(); w; w = w->m_OpenTile ? w->m_OpenTile->sub : nullptr) chain.push_back(w);
  // Sub-windows lie over their parents.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    Control* p = (*it)->m_Panel;
    if (!p || p->m_Hidden || x < p->m_X || y < p->m_Y || x >= p->m_X + p->m_Width || y >= p->m_Y + p->m_Height)
      continue;
    *text = (*it)->HintAt(x, y);
    return p;
  }
  return nullptr;
}
