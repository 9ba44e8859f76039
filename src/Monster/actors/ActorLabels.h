// The name label over an actor's head, as the actor's own changes ask for
// it: the HUD keeps the labels (their text pictures and the effects that
// draw them); the composition root hands the HUD's keeper over once. Without
// one no actor wears a label.
#pragma once

class ZMonster;
struct EffItem;

class ActorLabels {
 public:
  virtual ~ActorLabels() = default;
  // Made afresh for an actor that qualifies (a named member of the local side
  // or of the first quest side), taken down for one that does not.
  virtual void Rebuild(ZMonster& actor) = 0;
  // The actor leaves the scene or goes: its label goes with it.
  virtual void TakeDown(ZMonster& actor) = 0;
  // The tick's step: the label follows the head, running or suspended.
  virtual void Place(ZMonster& actor) = 0;
  // The selection's: running while selected; a deselected member of the local
  // side keeps his label, suspended.
  virtual void OnSelected(ZMonster& actor) = 0;
  virtual void OnDeselected(ZMonster& actor) = 0;
  // Whether the effect item is some actor's label (the effects keep labels
  // through a level's clean-up of the others).
  virtual bool IsLabel(const EffItem* item) const = 0;
};

// Null: none.
void SetActorLabels(ActorLabels* labels);
ActorLabels* ActorLabelsInUse();
