// Developer console commands of the tactical HUD: dev_say shows an actor's
// last phrase, dev_log writes a line into the message log, dev_event posts an
// automatic-camera event so its icon shows beside the portrait, dev_firepanel
// opens the fire-trigger panel.
#pragma once

class Console;

void RegisterHudDevCommands(Console& console);
