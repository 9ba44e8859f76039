// The gameplay recorder's table of the game (AppRecorder.cpp).
#pragma once

class Console;
class RecorderHooks;

RecorderHooks& GameRecorderHooks();
// dev_digest (a hash of every actor's place, health and queue), dev_seek, dev_recorder.
void RegisterRecorderDevCommands(Console& console);
