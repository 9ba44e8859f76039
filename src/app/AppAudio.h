// The game's sound: the shell's sound hooks filled with the sound manager,
// the sound code's view of the game, and, until the effect manager owns
// them, the sound device and the sound manager's step.
#pragma once

// Installs the sound hooks and services (the composition root).
void ConnectAudio();
void DisconnectAudio();

// The frame's sound step (the effect manager's tick will take it over).
void TickAudio(float game, float real);

class Console;
// dev_sound: the device, the groups and the waves read; dev_sound NAME plays
// "Sounds\NAME" as an interface sound; dev_sound list lists the waves read.
void RegisterAudioDevCommands(Console& console);

// The sound device as opened at the set-up: its name, or "" without one.
const char* SoundDeviceName();
