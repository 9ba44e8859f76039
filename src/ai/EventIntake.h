// What happens to the actors of the sides reaches the tactical AI through
// one entry: enemies seen, actors lost, reports, hits. It fills the sides'
// report lists, tells the plans of lost actors, registers the dead their
// allies have yet to find, and starts the emergency reactions of units fired
// at or seeing an enemy first.
#pragma once

class ZMonster;

enum AiNotice : int {
  tnEnemySeen = 1,
  tnEnemyLost = 2,
  tnUnitLost = 4,
  tnReport = 5,
  tnUnderFire = 6,
  tnAlertGroup = 7,
};

// The caller keeps notices out while no level is ready and while a
// recording plays back; a network client's are dropped here.
void NotifyAiEvent(int side, int groupIndex, int kind, ZMonster* actor, ZMonster* other);

// An order given to a computer actor from outside the AI (the console, a
// scene) is carried out: the surprise of a first enemy seen does not clear
// it. The mark is the sighting's own pending record, which goes once the
// actor's queue has run empty; the actor's emergency reactions stay.
void KeepOrdersGiven(ZMonster* actor);
