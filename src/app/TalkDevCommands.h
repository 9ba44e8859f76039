// Developer console commands for conversations and key places: dev_talk
// opens the dialogue with an actor, dev_keyplaces draws the places' boxes
// and names over the level.
#pragma once

class Console;

void RegisterTalkDevCommands(Console& console);
// The key places' boxes and names while dev_keyplaces is on (each level frame).
void QueueKeyPlaceDevOverlay();
