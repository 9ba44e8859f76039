// Animation states turned into motion: an actor model's state table entry
// is evaluated for the hands type of what the actor holds into a ladder of
// stages, which the actor's motion data blends in. The actor class wraps
// these; tools and tests call them on a PreviewActor.
#pragma once

class ModelActor;
class MotionLadder;

inline constexpr int kMaxSetDepth = 8;

// The ladder of `state` for `handsType`, or null (no table, no entry, or
// nothing playable). perState asks the model for the state's own aiming
// variants of the animations.
MotionLadder* ChooseMotions(ModelActor& actor, int state, int handsType, bool perState);
// Seconds the state lasts for the actor's hands type (0.5 without an entry).
float GetAnimStateDuration(ModelActor& actor, int state);
// Switches the actor to a state (-1 is ignored); hold freezes the motion.
void PlayAnimState(ModelActor& actor, int state, bool hold);
bool IsDeathState(int state);
