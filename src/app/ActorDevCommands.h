// Developer console commands for actors: placing the demo squad and groups,
// looking at an actor's record, selecting, wounding and killing, and drawing
// the actors' pose boxes.
#pragma once

class Console;

// dev_squad, dev_group, dev_actor, dev_select, dev_wound, dev_kill, dev_boxes.
void RegisterActorDevCommands(Console& console);
// dev_move, dev_turn, dev_pose, dev_use, dev_stop, dev_queue: orders through
// the actors' action queues.
void RegisterActionDevCommands(Console& console);
// While dev_boxes is on: the pose boxes of every actor in its side's colour
// (brighter when selected) and its name, queued for this frame.
void QueueActorDevOverlay();
