// A network session from the command line: "--host" opens a hosted game's
// lobby, "--join HOST[:PORT]" joins one; "--name NAME" and "--password
// WORD" are the player's name and the session's password for either.
#pragma once
#include <string>

// Takes one of the options at argv[i]; true when taken. False with `error`
// set for a malformed value.
bool TakeSessionOption(int argc, char** argv, int& i, std::string& error);
// After the set-up: hosts or joins as asked, if at all.
void StartRequestedSession();
