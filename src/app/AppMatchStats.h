// The match statistics box with the running game's figures: a participant
// per side that plays a role (or has soldiers), its living soldiers and its
// dead, the match's times and traffic since the start, and, after a finished
// match, the recording offered for keeping under a typed name.
#pragma once

#include <functional>
#include <string>

#include "menus/MultiplayerScreens.h"

// The figures now (times and bytes since NoteMatchStarted).
MatchStatsData GatherMatchStats();
// The box, then the recording kept (with its description file) or not.
void ShowMatchStatsNow();
// A player sits at the game's window to answer a box: false without a window
// and in a game driven from the standard input.
bool PlayerAnswersBoxes();
// The times and the traffic count from now.
void NoteMatchStarted();

// A box asked for while the frame's messages are dispatched opens after the
// dispatch, so the queue keeps flowing while it is open (the dispatch is not
// entered again from a box's frames). Boxes open one after the other, in the
// order asked; outside a dispatch the box opens at once.
void ShowBoxAfterDispatch(std::function<void()> box);
// A text with OK that way, for a player at the window only.
void ShowTextBoxAfterDispatch(const std::string& text);
// Opens the boxes asked for during the dispatch (after each frame's).
void ShowBoxesAfterDispatch();
