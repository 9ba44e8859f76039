// The game's sound: the sound code's view of the game (installed at the
// composition root) and the developer commands. The effect manager's sound
// device and step are members of AppEffectsHooks, defined in AppAudio.cpp.
#pragma once

class AudioServices;
// What the sound code asks of the game (ConnectGame installs it).
AudioServices& GameAudioServices();
// The video screen.
void ConnectAudio();

// The music stream players (their worker feeds the sound device; a file's
// end comes back as a window message), made with the sound manager
// (AppMusic.cpp).
void CreateMusicStreamPlayer();
void FreeMusicStreamPlayer();

struct Vec3;
// The world objects' impact sounds (AppObjectServices forwards here).
bool AudioHasImpactSounds(int collisionClass);
void AudioPlayImpactSound(int collisionClass, int material, const Vec3& at, float nearDistance, float farDistance);
void DisconnectAudio();

class Console;
// dev_sound: the device, the groups and the waves read; dev_sound NAME plays
// "Sounds\NAME" as an interface sound; dev_sound list lists the waves read.
void RegisterAudioDevCommands(Console& console);
// dev_music [EVENT] (AppMusic.cpp).
void DevMusic(int argc, char** argv);
// dev_musicdebug [on|off] and its drawing in every frame's overlay (AppMusic.cpp).
void DevMusicDebug(int argc, char** argv);
void DrawMusicDebug();
// dev_video [FILE [TEXT]] (AppVideo.cpp).
void DevVideo(int argc, char** argv);

// The sound device as opened at the set-up: its name, or "" without one.
const char* SoundDeviceName();
