// The main mercenary's sight or fire area over the level (World's
// ViewArea): the two HUD buttons switch it, the frame steps and draws it.
#pragma once
#include <memory>

class ZMonster;
class ViewArea;
class ViewAreaValues;
struct ViewAreaInputs;

namespace hud {

// The eye (head or muzzle), angles and cone half-angle of the actor in the
// overlay's mode (fieldOfView: sight, else fire).
ViewAreaInputs ViewAreaInputsOf(ZMonster& actor, bool fieldOfView);
// What the overlay paints for the actor at a point: its sight (time to spot
// someone standing there) or its fire (chance to miss).
std::unique_ptr<ViewAreaValues> ActorViewAreaValues(ZMonster& actor, const ViewAreaInputs& in, bool fieldOfView,
                                                    float extent);
// A HUD button switched the overlay of the current level.
void SetViewAreaMode(bool fieldOfView, bool on);
// Whether the current level has an overlay record, and what it shows.
bool ViewAreaShown(bool* sight, bool* fire);
// The fire kind changed: the area follows at the next step.
void InvalidateViewArea();
// Once a frame on the tactical screen: the recompute rule for the main
// selected actor and, when it computed, the buffer. A buffer that cannot be
// made switches the overlay off through its button.
void StepViewArea(float real);
// Draws the overlay over the scene, when shown for a main selected actor.
void DrawViewArea();

}  // namespace hud
