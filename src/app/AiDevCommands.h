// The tactical AI's developer commands: dev_ai (what each computer actor
// thinks, or off), dev_report (a report of an enemy to an actor's side),
// dev_aisave and dev_aiload (the AI's part of a save, and back), dev_aizones
// (the zone tree the groups are given parts of the level from).
#pragma once

class Console;

void RegisterAiDevCommands(Console& console);

// The lines dev_ai and dev_aizones ask for, queued with the frame's scene.
void QueueAiDevOverlay();
