// The modal wait of the message box and the dialogue: window messages are
// pumped with the game lock released, a game frame runs whenever none waits,
// and the modal marker stays set meanwhile, so that frames inside skip what
// must not run under a waiting script or box.
#pragma once
#include <functional>

// Runs until `done` answers true (asked before every message), the
// application stops or the window system asks it to quit (the quit message
// is posted again for the main loop). `idle` runs when no message waits
// while the application is active and its device usable. False when the
// loop ended without `done`.
bool RunModalLoop(const std::function<bool()>& done, const std::function<void()>& idle);
