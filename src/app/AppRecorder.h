// The gameplay recorder's table of the game (AppRecorder.cpp).
#pragma once
#include <string>

#include "game/RecorderState.h"

class Console;
class RecorderHooks;

RecorderHooks& GameRecorderHooks();
// What the actors and effects read of the recorder: its state.
class AppRecorderState : public RecorderStateSource {
 public:
  RecorderMode RecorderState() const override;
};
const AppRecorderState& GameRecorderState();
// dev_digest (a hash of every actor's place, health and queue), dev_seek, dev_recorder.
void RegisterRecorderDevCommands(Console& console);
// Loads the save of the recording NAME (under "Saves\GamePlay\") and plays
// it once loaded (the console's "Rec play", the load screen's Replays tab);
// false when it is missing or refused.
bool PlayRecordingNamed(const std::string& name);
