// The gameplay recorder's state as the actors and the effects ask it: while
// it records, their changes go out as records; while it plays, the changes
// arrive as records and the rules leave the outcomes to them. The recorder
// answers; the composition root hands its answer over once (tests hand over
// their own). Without one the recorder counts as idle.
#pragma once

enum class RecorderMode : int { Idle = 0, Recording = 1, Playing = 2, Paused = 3 };

class RecorderStateSource {
 public:
  virtual ~RecorderStateSource() = default;
  virtual RecorderMode RecorderState() const = 0;
};

// Null: none (idle).
void SetRecorderStateSource(const RecorderStateSource* source);
const RecorderStateSource* RecorderStateSourceInUse();

// The state now, as the number the records and logs use (0 idle, 1
// recording, 2 playing, 3 paused).
int RecorderStateNow();
inline bool IsRecorderRecording() { return RecorderStateNow() == int(RecorderMode::Recording); }
