// The player's selection: a set of selected actors and one main selected
// actor whose doll, weapon panel and orders the HUD shows.
#pragma once

class ZMonster;

// The main selected actor, or null.
ZMonster* MainSelected();
// Only a living actor of the local player's side.
void SelectOnly(ZMonster* actor);
void SelectOnlyKeepView(ZMonster* actor);
void SetMainSelected(ZMonster* actor);
// Forgets the actor as the main selected one without telling anyone (its release).
void ForgetMainSelected(const ZMonster* actor);
