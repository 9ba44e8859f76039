// A gameplay recording file from untrusted bytes, checked as the game
// checks it (actions, script calls): what is taken writes back to the very
// same bytes, and plays to its end headless, a seek past the end included.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionNet.h"
#include "MultiPlayer/GameMessage.h"
#include "MultiPlayer/Recorder.h"
#include "app/AppRecorder.h"
#include "core/ByteCursor.h"
#include "quest/GameScriptHost.h"
#include "support/FuzzSeeds.h"

namespace {

// Playback without a game: records are counted, frames tick the recorder.
class CountingHooks : public RecorderHooks {
 public:
  // The comma counts the record first, then returns true as the result.
  bool PlayActorRecord(const std::uint8_t*, std::size_t) override { return ++played, true; }
  void ApplyPauseBits(int) override { ++played; }
  void RunScriptCall(int, int, const std::uint8_t*, std::size_t) override { ++played; }
  void BeginPlayback() override {}
  void SetTimeScale(float) override {}
  // Time passes only through here during a seek: the recorder asks for a frame and gets the same
  // seconds back as a Tick. A day is 864,000 frames of 0.1 s, so the cap leaves over three million
  // for frames cut short at a record.
  bool RunFrame(float seconds) override {
    // A seek through a day of records in frames of 0.1 s, each cut on a record at most once.
    if (++frames > 4000000) __builtin_trap();  // a seek that never ends
    TheRecorder().Tick(seconds);
    return true;
  }
  int played = 0, frames = 0;
};

// The string is built from both ends of the byte vector, so zero bytes, like the one inside the
// save, are kept.
std::string RecordingSeed(const std::vector<Record>& records) {
  RecordingFile f;
  f.save = {'S', 'a', 'v', 'e', 0, 1};
  f.records = records;
  std::vector<std::uint8_t> bytes;
  WriteRecording(f, bytes);
  return std::string(bytes.begin(), bytes.end());
}

// The kind becomes the first byte of the data, ahead of the payload: a kPause record with {0}
// holds two bytes.
Record RecordingMake(float time, RecordKind kind, const std::vector<std::uint8_t>& data) {
  Record r;
  r.time = time;
  r.data = data;
  r.data.insert(r.data.begin(), std::uint8_t(kind));
  return r;
}

// Common head of the actor records, five bytes long; the caller appends what follows the flag.
std::vector<std::uint8_t> Actor(int gumid, std::uint8_t hasAction) {
  std::vector<std::uint8_t> d;
  ByteSink w(d);
  w.I32(gumid);
  w.U8(hasAction);
  return d;
}

void RecordingMakeSeeds(std::vector<std::pair<std::string, std::string>>& seeds) {
  std::vector<std::uint8_t> place;
  ByteSink(place).I32(3);
  ByteSink(place).V3(Vec3(1, 0, -2));
  std::vector<std::uint8_t> step = Actor(3, 1);
  QueuedAction* a = NewQueuedAction(ActionKind::akStep);
  a->Time = a->InitTime = 0.5f;
  a->Destination = {2, 0, -2};
  WriteQueuedActionNet(*a, step);
  // The action's bytes are already in step, so the action itself can go.
  DestroyQueuedAction(a, true);
  std::vector<std::uint8_t> ended = Actor(3, 0);
  ended.insert(ended.end(), 4, 0);
  std::vector<std::uint8_t> creep{std::uint8_t(GameMessageKind::kCreepState), 0, 3, 0, 0, 0, 1, 0, 0, 0};
  // IDCode 63 (a spoken line) with a text and a number.
  std::vector<std::uint8_t> call;
  // The 2 matches the two arguments that follow. The text is written as 1, its length 4 and the
  // four letters, so a longer text needs another length byte; the number follows as 0 and its
  // value.
  ByteSink w(call);
  w.U32(12345);
  w.I32(63);
  w.U16(2);
  w.Zeros(2);
  w.U8(1);
  w.U8(4);
  for (char c : std::string("Hale")) w.U8(std::uint8_t(c));
  w.U8(0);
  w.I32(7);
  seeds.emplace_back("start_only", RecordingSeed({RecordingMake(0.5f, RecordKind::kStart, {})}));
  seeds.emplace_back(
      "walk", RecordingSeed({RecordingMake(0, RecordKind::kStart, {}), RecordingMake(0.1f, RecordKind::kPause, {0}),
                             RecordingMake(0, RecordKind::kPosition, place),
                             RecordingMake(0.5f, RecordKind::kActionStarted, step),
                             RecordingMake(1.0f, RecordKind::kActionFinished, ended)}));
  std::vector<std::uint8_t> slow;
  ByteSink(slow).F32(0.5f);
  std::vector<std::uint8_t> full;
  ByteSink(full).F32(1.0f);
  seeds.emplace_back("slowed", RecordingSeed({RecordingMake(0, RecordKind::kStart, {}),
                                              RecordingMake(0.3f, RecordKind::kTimeScale, slow),
                                              RecordingMake(0.2f, RecordKind::kPosition, place),
                                              RecordingMake(0.5f, RecordKind::kTimeScale, full)}));
  seeds.emplace_back("message_and_call", RecordingSeed({RecordingMake(0, RecordKind::kStart, {}),
                                                        RecordingMake(0.25f, RecordKind::kMessage, creep),
                                                        RecordingMake(0.25f, RecordKind::kScriptCall, call)}));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::WriteSeedsIfAsked("fuzz_recording", RecordingMakeSeeds);
  // Registration happens once per process and before ParseRecording, whose data check covers
  // script calls.
  if (!GameScriptHost::IsKnown(1)) RegisterQuestIdCodes();
  RecordingFile file;
  std::string why;
  if (!ParseRecording(data, size, GameRecorderHooks().DataCheck(), file, &why)) return 0;
  std::vector<std::uint8_t> again;
  WriteRecording(file, again);
  // The whole input is compared, so a recording accepted with ignored trailing bytes or altered
  // values would trap.
  if (again != std::vector<std::uint8_t>(data, data + size)) __builtin_trap();

  static CountingHooks hooks;
  // The hooks object outlives each input, so old counts would otherwise add up towards the frame
  // cap.
  hooks.played = hooks.frames = 0;
  SetRecorderHooks(&hooks);
  GamePlayRecorder& rec = TheRecorder();
  // The recorder is shared between inputs, so both flags are set each time, before opening. Repeat
  // is off because the check below expects playback to end in kIdle.
  rec.m_Repeat = false;
  rec.m_PlayOnOpen = true;
  rec.OpenRecordingFile(file);
  rec.Tick(0.01f);
  rec.SeekTo(1e30f);
  if (rec.GetState() != GamePlayRecorder::kIdle) __builtin_trap();
  rec.ClearQueue();
  // The recorder lets go of these hooks before the input ends; the next one installs them again.
  SetRecorderHooks(nullptr);
  return 0;
}
