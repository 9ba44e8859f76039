// The portraits of the frame's side pass: the squad's buttons on the HUD
// and the column of seen enemies at the right edge.
#pragma once

class LinkButton;
class ZMonster;

namespace hud {
// A dead actor's portrait, or one that has no place this frame, is hidden (a
// fallen member's leaves the squad's bar).
void HidePortrait(ZMonster* actor);
// A member of the local side: his portrait is the HUD's own (made when missing).
void DrawPortrait(ZMonster* actor);
// A seen enemy: its button (made and kept in the actor when missing) is placed
// at the pixel, shown and drawn.
void ShowPortraitAt(ZMonster* actor, float x, float y);
// The enemy column's button of the actor: made the first time the side pass
// shows the actor there, kept by the HUD until the actor goes; null before.
LinkButton* EnemyPortrait(const ZMonster* actor);
void ForgetPortrait(const ZMonster* actor);
}  // namespace hud
