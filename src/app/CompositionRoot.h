// The one place where the game's services and hook tables are connected:
// every table a lower layer calls through is filled here, once, before the
// one-time set-up, and emptied again after the final clean-up. Nothing else
// installs a hook table (tests install recording ones of their own). The
// tools connect the same services so that they behave as the game does.
#pragma once

// Connects every service and hook table of the built subsystems.
void ConnectGame();
// Restores the defaults (the end of the run).
void DisconnectGame();
