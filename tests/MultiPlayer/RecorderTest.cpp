// The gameplay recorder on its own: its file form and what a damaged file
// is refused for, the timing of records while recording and playing, the
// seek, and the names recordings are written under.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "MultiPlayer/GameMessage.h"
#include "MultiPlayer/Loopback.h"
#include "MultiPlayer/Manager.h"
#include "MultiPlayer/Recorder.h"
#include "core/ByteCursor.h"
#include "platform/fs/FileSystem.h"
#include "support/TestSupport.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The game's side of the recorder: a save of a few bytes, the records it
// is asked to play, the time scale it is given, frames that tick the recorder.
class FakeRecorderHooks : public RecorderHooks {
 public:
  bool SaveStartingGame(Bytes& out) override {
    out = {'S', 'A', 'V', 'E'};
    return saves;
  }
  bool PlayActorRecord(const std::uint8_t* data, std::size_t size) override {
    played.emplace_back(data, data + size);
    playedAt.push_back(game);
    return true;
  }
  void ApplyPauseBits(int bits) override { pauses.push_back(bits); }
  void SetTimeScale(float s) override { scale = s; }
  bool RunFrame(float seconds) override {
    ++frames;
    if (frames > 10000) return false;  // a seek that never ends
    longestFrame = std::max(longestFrame, seconds);
    Frame(seconds);
    return true;
  }
  // One frame as the game runs it: the recorder's tick, the game's step of
  // the time it gives, and the passes of the rest when a playback frame
  // ended on a record.
  void Frame(float real) {
    GamePlayRecorder& rec = TheRecorder();
    rec.Tick(real);
    if (!IsGameFrozen()) game += rec.FrameStep();
    for (int pass = 1; pass < 16 && rec.GetState() == GamePlayRecorder::kPlaying && rec.FrameLeft() > 0; ++pass) {
      rec.Tick(rec.FrameLeft());
      if (!IsGameFrozen()) game += rec.FrameStep();
    }
    rec.FinishFrame();
  }
  void ClosePlayback() override { ++closed; }
  // With freezeOnPause the pause records played freeze the game.
  bool IsGameFrozen() override { return freezeOnPause && !pauses.empty() && pauses.back() != 0; }
  bool WriteFramePicture(const std::string& path) override {
    pictures.push_back(path);
    return true;
  }
  int PauseBits() override { return 2; }
  bool CameraPose(Vec3* position, Vec3* angles) override {
    if (!camera) return false;
    *position = pose;
    *angles = {};
    return true;
  }
  void ForgetRecordedActions() override {}
  // The heads no update recorded: one actor's place here.
  void RecordWaitingHeads() override {
    ++waitingAsked;
    if (!waiting.empty()) TheRecorder().AddRecord(RecordKind(waiting[0]), Bytes(waiting.begin() + 1, waiting.end()));
  }
  void BeginPlayback() override { ++begun; }
  RecordDataCheck DataCheck() override { return check; }

  bool saves = true;
  std::vector<Bytes> played;
  std::vector<float> playedAt;  // the game's time when each was played
  std::vector<int> pauses;
  std::vector<std::string> pictures;
  float scale = 1.0f;
  int frames = 0;
  float longestFrame = 0;
  double game = 0;  // the game time the frames ran
  int begun = 0;
  int closed = 0;
  Bytes waiting;  // the record RecordWaitingHeads makes
  int waitingAsked = 0;
  RecordDataCheck check = nullptr;
  bool camera = false;  // the game has a camera, standing at `pose`
  bool freezeOnPause = false;
  Vec3 pose;
};

// Accepts every actor record and script call.
const char* AcceptAll(int, const std::uint8_t*, std::size_t) { return nullptr; }

Bytes PositionRecord(int gumid, float x) {
  Bytes d{std::uint8_t(RecordKind::kPosition)};
  ByteSink w(d);
  w.I32(gumid);
  w.V3(Vec3(x, 0, 0));
  return d;
}

Record Rec(float time, Bytes data) {
  Record r;
  r.time = time;
  r.data = std::move(data);
  return r;
}

class RecorderTest : public sqtest::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    SetRecorderHooks(&hooks_);
    rec().Stop(false);
    rec().ClearQueue();
    rec().m_Repeat = rec().m_SkipPauses = rec().m_PlayOnOpen = false;
  }
  void TearDown() override {
    rec().Stop(false);
    rec().ClearQueue();
    SetRecorderHooks(nullptr);
    TempFolderTest::TearDown();
  }
  static GamePlayRecorder& rec() { return TheRecorder(); }

  // A playback of three position records 1 s apart, the last stretch 0.5 s.
  void OpenThreePositions() {
    RecordingFile f;
    f.save = {1, 2, 3};
    f.records = {Rec(1.0f, PositionRecord(1, 1)), Rec(1.0f, PositionRecord(1, 2)), Rec(0.5f, PositionRecord(1, 3))};
    rec().m_PlayOnOpen = true;
    rec().OpenRecordingFile(f);
  }

  FakeRecorderHooks hooks_;
};

TEST_F(RecorderTest, ARecordingWritesAndReadsBackRecordForRecord) {
  RecordingFile f;
  f.save = {9, 8, 7, 6};
  GameMessage m;
  m.type = int(GameMessageKind::kCreepState);
  m.side = 0;
  m.payload = {5, 0, 0, 0, 1, 0, 0, 0};
  Bytes message{std::uint8_t(RecordKind::kMessage)};
  message.push_back(std::uint8_t(m.type));
  message.push_back(0);
  message.insert(message.end(), m.payload.begin(), m.payload.end());
  Bytes slowed{std::uint8_t(RecordKind::kTimeScale)};
  ByteSink(slowed).F32(0.5f);
  f.records = {Rec(0.25f, {std::uint8_t(RecordKind::kStart)}), Rec(0.5f, {std::uint8_t(RecordKind::kPause), 3}),
               Rec(0, message), Rec(1.5f, PositionRecord(7, -2)), Rec(0, slowed)};
  Bytes bytes;
  WriteRecording(f, bytes);
  RecordingFile back;
  std::string why;
  ASSERT_TRUE(ParseRecording(bytes.data(), bytes.size(), &AcceptAll, back, &why)) << why;
  EXPECT_EQ(back.save, f.save);
  ASSERT_EQ(back.records.size(), f.records.size());
  for (std::size_t i = 0; i < f.records.size(); ++i) {
    EXPECT_EQ(back.records[i].data, f.records[i].data) << i;
    EXPECT_EQ(back.records[i].time, f.records[i].time) << i;
  }
  EXPECT_FLOAT_EQ(back.Total(), 2.25f);
  EXPECT_EQ(DescribeRecord(back.records[1]), "pause bits=3");
  EXPECT_EQ(DescribeRecord(back.records[4]), "time scale 0.500");
}

// Skipping pauses, a frozen game jumps to the record that ends the pause;
// the game then runs the stretch recorded after that record (1 s), not the
// pause's length (5 s), before the next record. A last stretch the game ran
// is played to its end; one it stood frozen is skipped.
TEST_F(RecorderTest, SkippingPausesJumpsOverTheFrozenStretchesOnly) {
  hooks_.freezeOnPause = true;
  const Bytes start{std::uint8_t(RecordKind::kStart)};
  const Bytes pause{std::uint8_t(RecordKind::kPause), 1};
  const Bytes unpause{std::uint8_t(RecordKind::kPause), 0};
  const std::vector<Record> pausedBetween = {Rec(0, start), Rec(5.0f, pause), Rec(1.0f, unpause),
                                             Rec(0.5f, PositionRecord(1, 1))};
  const std::vector<Record> pausedAtTheEnd = {Rec(1.0f, start), Rec(0, PositionRecord(1, 1)), Rec(3.0f, pause)};
  const struct {
    const char* name;
    std::vector<Record> records;
    bool skip;
    float real;     // the playback's length
    double placed;  // the game time when the position was played
  } cases[] = {
      {"a pause between, played", pausedBetween, false, 6.5f, 1.0},
      {"a pause between, skipped", pausedBetween, true, 1.5f, 1.0},
      {"a pause at the end, played", pausedAtTheEnd, false, 4.0f, 1.0},
      {"a pause at the end, skipped", pausedAtTheEnd, true, 1.0f, 1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    hooks_.pauses.clear();
    hooks_.playedAt.clear();
    hooks_.game = 0;
    rec().m_SkipPauses = c.skip;
    rec().m_PlayOnOpen = true;
    rec().OpenRecordingFile(RecordingFile{{1}, c.records});
    float real = 0;
    while (rec().GetState() == GamePlayRecorder::kPlaying && real < 20) {
      hooks_.Frame(0.05f);
      real += 0.05f;
    }
    EXPECT_EQ(rec().GetState(), GamePlayRecorder::kIdle);
    ASSERT_EQ(hooks_.playedAt.size(), 1u);
    EXPECT_NEAR(hooks_.playedAt[0], c.placed, 1e-4) << "the game ran other than the recorded stretch";
    EXPECT_NEAR(real, c.real, 0.11f);
  }
}

// A damaged file is refused whole and names what is wrong; the reader's
// file is left as it was.
TEST_F(RecorderTest, ADamagedRecordingIsRefusedWhole) {
  auto file = [](std::uint32_t saveLength, std::size_t saveBytes, float time, std::uint16_t n, Bytes data) {
    Bytes b;
    ByteSink w(b);
    w.U32(saveLength);
    b.insert(b.end(), saveBytes, 0xAB);
    w.F32(time);
    w.U16(n);
    b.insert(b.end(), data.begin(), data.end());
    return b;
  };
  const Bytes start{std::uint8_t(RecordKind::kStart)};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  Bytes chat{std::uint8_t(RecordKind::kMessage), std::uint8_t(GameMessageKind::kChat), 0, 'h', 0, 0};
  Bytes nanPlace = PositionRecord(1, nan);
  const struct {
    const char* name;
    Bytes bytes;
    const char* why;
  } cases[] = {
      {"save past the end", file(1000, 4, 0, 1, start), "past the end"},
      {"no save", file(0, 0, 0, 1, start), "no saved game"},
      {"shorter than the length", {1, 0}, "shorter"},
      {"record of length 0", file(4, 4, 0, 0, {}), "empty"},
      {"record past the end", file(4, 4, 0, 9, start), "past the end"},
      {"record header cut", Bytes{4, 0, 0, 0, 1, 2, 3, 4, 0, 0}, "cut"},
      {"time not a number", file(4, 4, nan, 1, start), "finite"},
      {"time infinite", file(4, 4, inf, 1, start), "finite"},
      {"time negative", file(4, 4, -1, 1, start), "finite"},
      {"longer than a day", file(4, 4, 1e9f, 1, start), "longer than a day"},
      {"cursor record", file(4, 4, 0, 9, {2, 1, 0, 0, 0, 2, 0, 0, 0}), "never made"},
      {"unknown kind", file(4, 4, 0, 1, {42}), "unknown"},
      {"pause bits past the three", file(4, 4, 0, 2, {6, 9}), "pause"},
      {"start with data", file(4, 4, 0, 2, {7, 0}), "start"},
      {"place not finite", file(4, 4, 0, std::uint16_t(nanPlace.size()), nanPlace), "finite"},
      {"a message recordings never keep", file(4, 4, 0, std::uint16_t(chat.size()), chat), "does not keep"},
      {"an action nothing can check", file(4, 4, 0, 7, {3, 1, 0, 0, 0, 1, 0}), "cannot check"},
      {"time scale cut", file(4, 4, 0, 3, {10, 0, 0}), "wrong size"},
      {"time scale 0", file(4, 4, 0, 5, {10, 0, 0, 0, 0}), "out of range"},
      {"time scale not a number", file(4, 4, 0, 5, {10, 0, 0, 0xC0, 0x7F}), "out of range"},
      {"time scale past the clock's", file(4, 4, 0, 5, {10, 0, 0, 0x80, 0x7F}), "out of range"},
  };
  for (const auto& c : cases) {
    RecordingFile out;
    out.save = {42};
    std::string why;
    EXPECT_FALSE(ParseRecording(c.bytes.data(), c.bytes.size(), nullptr, out, &why)) << c.name;
    EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
    EXPECT_EQ(out.save, Bytes{42}) << c.name;
  }
}

// Recording: the start record, the pause flags of the start; each record
// holds the time to the next; stopping gives the last one the time since it.
TEST_F(RecorderTest, EachRecordHoldsTheTimeToTheNextAndTheLastTheTimeToTheStop) {
  rec().SetFileName("timing");
  ASSERT_TRUE(rec().StartRecording());
  rec().SetVelocity(1.0f);
  rec().Tick(0.5f);
  rec().RecordPauseChange(1);
  rec().Tick(0.25f);
  rec().Tick(0.5f);
  rec().Stop(true);
  const std::vector<Record>& r = rec().Records();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].Kind(), int(RecordKind::kStart));
  EXPECT_EQ(r[1].data, (Bytes{std::uint8_t(RecordKind::kPause), 2}));
  EXPECT_FLOAT_EQ(r[0].time, 0);
  EXPECT_FLOAT_EQ(r[1].time, 0.5f);
  EXPECT_FLOAT_EQ(r[2].time, 0.75f);
  EXPECT_FLOAT_EQ(rec().TotalTime(), 1.25f);
  // The files hold what was recorded.
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(plat::fs::ReadWhole("Saves\\GamePlay\\timing.sav", bytes));
  RecordingFile back;
  std::string why;
  ASSERT_TRUE(ParseRecording(bytes.data(), bytes.size(), nullptr, back, &why)) << why;
  EXPECT_EQ(back.save, (Bytes{'S', 'A', 'V', 'E'}));
  EXPECT_FLOAT_EQ(back.Total(), 1.25f);
  EXPECT_TRUE(plat::fs::IsFile("Saves\\GamePlay\\timing.dsc"));
}

// A head queued after the actors' last update (a match's end freezes the
// game) is recorded at the stop, so the playback ends on it; the stretch
// before it stays with the record ahead of it.
TEST_F(RecorderTest, TheHeadsLeftWaitingAtTheStopAreItsLastRecords) {
  rec().SetFileName("waiting");
  ASSERT_TRUE(rec().StartRecording());
  hooks_.waiting = PositionRecord(7, 2.0f);
  rec().Tick(0.5f);
  rec().Stop(true);
  const std::vector<Record>& r = rec().Records();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[2].data, PositionRecord(7, 2.0f));
  EXPECT_FLOAT_EQ(r[1].time, 0.5f);
  EXPECT_FLOAT_EQ(r[2].time, 0);
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(plat::fs::ReadWhole("Saves\\GamePlay\\waiting.sav", bytes));
  RecordingFile back;
  std::string why;
  ASSERT_TRUE(ParseRecording(bytes.data(), bytes.size(), &AcceptAll, back, &why)) << why;
  ASSERT_EQ(back.records.size(), 3u);
  EXPECT_EQ(back.records[2].data, PositionRecord(7, 2.0f));
  // Stopping a playback records nothing.
  hooks_.check = &AcceptAll;
  ASSERT_TRUE(rec().OpenRecording(false));
  ASSERT_TRUE(rec().IsPlayingBack());
  const int asked = hooks_.waitingAsked;
  rec().Stop(true);
  EXPECT_EQ(hooks_.waitingAsked, asked);
}

TEST_F(RecorderTest, AGameThatCannotBeSavedRecordsNothing) {
  hooks_.saves = false;
  EXPECT_FALSE(rec().StartRecording());
  EXPECT_EQ(rec().GetState(), GamePlayRecorder::kIdle);
  EXPECT_TRUE(rec().Records().empty());
}

// Playback applies each record when the play position reaches its time,
// before the game runs past it: a frame that would cross a record ends on
// it (the rest of the frame is left to run after it). The last stretch runs
// no further than the recording's end, and that frame ends the playback,
// leaving the clock slow.
TEST_F(RecorderTest, PlaybackPlaysRecordsOnTimeAndEndsWithTheLastStretch) {
  OpenThreePositions();
  ASSERT_EQ(rec().GetState(), GamePlayRecorder::kPlaying);
  EXPECT_EQ(hooks_.begun, 1);
  const struct {
    float tick;
    std::size_t played;
    float position;  // after the tick
    float left;      // of the tick, after a record
    int state;
  } steps[] = {{0.1f, 1, 0.1f, 0, 2}, {0.8f, 1, 0.9f, 0, 2}, {0.2f, 1, 1.0f, 0.1f, 2},
               {1.0f, 2, 2.0f, 0, 2}, {0.3f, 3, 2.3f, 0, 2}, {0.3f, 3, 2.5f, 0, 0}};
  for (const auto& s : steps) {
    rec().Tick(s.tick);
    EXPECT_EQ(hooks_.played.size(), s.played) << "at " << rec().PlayPosition();
    EXPECT_NEAR(rec().PlayPosition(), s.position, 1e-5f);
    EXPECT_NEAR(rec().FrameLeft(), s.left, 1e-5f) << "at " << rec().PlayPosition();
    rec().FinishFrame();
    EXPECT_EQ(rec().GetState(), s.state) << "at " << rec().PlayPosition();
  }
  EXPECT_FLOAT_EQ(hooks_.scale, 0.2f);
  EXPECT_EQ(hooks_.closed, 1) << "the playback's labels stay up";
}

// Frames of uneven lengths, the clock slowed for a while, recorded (records
// of the actors' update and records made after it); played back at other
// frame lengths and speeds, every record is played with the game's time
// where the recording made it (the actors' at the start of their frame),
// the slowed stretch runs the recorded scale, and the game runs the
// recorded time.
TEST_F(RecorderTest, RecordsPlayWhereTheGameMadeThemAtAnyFrameRateAndScale) {
  const float recordSteps[] = {1.0f / 60, 0.041f, 1.0f / 30, 0.07f, 0.013f};
  rec().SetFileName("uneven");
  ASSERT_TRUE(rec().StartRecording());
  double game = 0;
  std::vector<float> madeAt;
  for (int i = 0; i < 150; ++i) {
    // The clock's scale, copied each frame: slow motion from frame 50 to 99.
    rec().SetVelocity(i >= 50 && i < 100 ? 0.5f : 1.0f);
    rec().Tick(recordSteps[i % 5]);
    game += rec().FrameStep();
    if (i % 3 == 0) continue;  // frames without records
    const bool byActors = i % 3 == 1;
    madeAt.push_back(float(byActors ? game - rec().FrameStep() : game));
    const Bytes record = PositionRecord(1, float(game));
    rec().SetActorUpdate(byActors);
    rec().AddRecord(RecordKind::kPosition, Bytes(record.begin() + 1, record.end()));
    rec().SetActorUpdate(false);
  }
  rec().Stop(false);
  int scales = 0;
  for (const Record& r : rec().Records()) scales += r.Kind() == int(RecordKind::kTimeScale);
  EXPECT_EQ(scales, 2) << "the slow motion's start and end";
  RecordingFile f;
  f.save = {1};
  f.records = rec().Records();
  const float total = f.Total();
  EXPECT_NEAR(total, game, 1e-4);

  const struct {
    float velocity;
    std::vector<float> steps;
  } playbacks[] = {
      {1.0f, {1.0f / 60}}, {1.0f, {0.045f, 1.0f / 120, 0.1f, 0.013f}}, {2.0f, {0.03f, 0.017f}}, {0.25f, {0.1f}}};
  for (const auto& p : playbacks) {
    SCOPED_TRACE(p.velocity);
    hooks_.played.clear();
    hooks_.playedAt.clear();
    hooks_.game = 0;
    rec().m_PlayOnOpen = true;
    rec().OpenRecordingFile(f);
    rec().SetVelocity(p.velocity);
    int slowed = 0;
    for (int i = 0; i < 20000 && rec().GetState() == GamePlayRecorder::kPlaying; ++i) {
      const float real = p.steps[std::size_t(i) % p.steps.size()];
      const double before = hooks_.game;
      hooks_.Frame(real);
      // Where the recording was slowed the frames are too: a frame with its
      // passes runs real x speed x the recorded scale.
      const double ratio = (hooks_.game - before) / (real * p.velocity);
      slowed += std::abs(ratio - 0.5) < 1e-3;
      ASSERT_LT(ratio, 1 + 1e-3) << "a frame ran more than its time";
    }
    ASSERT_EQ(rec().GetState(), GamePlayRecorder::kIdle);
    ASSERT_EQ(hooks_.played.size(), madeAt.size());
    for (std::size_t i = 0; i < madeAt.size(); ++i)
      ASSERT_NEAR(hooks_.playedAt[i], madeAt[i], 1e-4) << "record " << i << " played off its time";
    EXPECT_GT(slowed, 5) << "the slow motion was not played";
    EXPECT_NEAR(hooks_.game, total, 0.1 * p.velocity + 1e-4) << "the game ran another time than recorded";
  }
}

// Frames of a thirtieth of a second, each making a record. Made during the
// actors' update, a frame's record comes due at the start of the same frame
// in the playback; made after it (input, the console), at the start of the
// next one, none early by rounding. The playback runs the recorded time and
// no more: it ends with the frame that reaches the end, or, when the last
// record was made at the end, with the frame of no time that plays it.
TEST_F(RecorderTest, EachFramesRecordsPlayWhereTheRecordingMadeThem) {
  constexpr float kStep = 1.0f / 30;
  constexpr int kFrames = 400;
  const struct {
    bool byActors;
    int lag;  // frames from the one that made a record to the one that plays it
  } cases[] = {{true, 0}, {false, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.byActors ? "made by the actors" : "made after the actors");
    hooks_.played.clear();
    hooks_.scale = 1.0f;
    rec().SetFileName("frames");
    ASSERT_TRUE(rec().StartRecording());
    for (int i = 0; i < kFrames; ++i) {
      rec().Tick(kStep);
      const Bytes record = PositionRecord(1, float(i));
      rec().SetActorUpdate(c.byActors);
      rec().AddRecord(RecordKind::kPosition, Bytes(record.begin() + 1, record.end()));
      rec().SetActorUpdate(false);
    }
    rec().Stop(false);
    RecordingFile f;
    f.save = {1};
    f.records = rec().Records();
    ASSERT_EQ(f.records.size(), std::size_t(kFrames) + 2);  // the start, the pause bits, a position a frame
    EXPECT_NEAR(f.Total(), kFrames * kStep, 1e-3);
    rec().m_PlayOnOpen = true;
    rec().OpenRecordingFile(f);
    double game = 0;
    for (int frame = 1; frame <= kFrames + c.lag; ++frame) {
      rec().Tick(kStep);
      game += rec().FrameStep();
      ASSERT_EQ(hooks_.played.size(), std::size_t(frame - c.lag)) << "frame " << frame;
      ASSERT_EQ(rec().GetState(), GamePlayRecorder::kPlaying) << "frame " << frame;
      rec().FinishFrame();
      if (frame < kFrames + c.lag) ASSERT_EQ(rec().GetState(), GamePlayRecorder::kPlaying) << "frame " << frame;
    }
    EXPECT_EQ(rec().GetState(), GamePlayRecorder::kIdle);
    EXPECT_EQ(hooks_.played.size(), std::size_t(kFrames));
    EXPECT_NEAR(game, f.Total(), 1e-4) << "the playback ran another time than recorded";
    EXPECT_FLOAT_EQ(hooks_.scale, 0.2f);
  }
}

TEST_F(RecorderTest, APausedPlaybackPlaysNothingUntilResumed) {
  OpenThreePositions();
  rec().Pause();
  rec().Tick(5);
  EXPECT_TRUE(hooks_.played.empty());
  rec().Resume();
  rec().Tick(0.1f);
  EXPECT_EQ(hooks_.played.size(), 1u);
}

// A seek past the end stops with the playback; backwards changes nothing;
// forwards the paused state and speed come back.
TEST_F(RecorderTest, SeekingStopsAtTheEndAndNeverGoesBack) {
  OpenThreePositions();
  rec().SeekTo(1e9f);
  EXPECT_EQ(rec().GetState(), GamePlayRecorder::kIdle);
  EXPECT_EQ(hooks_.played.size(), 3u);
  // Frames of the clock's longest step at most: 2.5 s, the last frame's.
  EXPECT_LE(hooks_.longestFrame, GamePlayRecorder::kSeekFrameSeconds);
  EXPECT_LT(hooks_.frames, 40);

  hooks_.played.clear();
  OpenThreePositions();
  rec().Pause();
  rec().SetVelocity(2.0f);
  rec().SeekTo(1.5f);
  EXPECT_EQ(hooks_.played.size(), 2u);
  EXPECT_FLOAT_EQ(rec().PlayPosition(), 1.5f);
  EXPECT_EQ(rec().GetState(), GamePlayRecorder::kPaused);
  EXPECT_FLOAT_EQ(rec().Velocity(), 2.0f);
  const int frames = hooks_.frames;
  rec().SeekTo(0.5f);
  rec().SeekTo(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(hooks_.frames, frames);
  EXPECT_FLOAT_EQ(rec().PlayPosition(), 1.5f);

  // A record due exactly at the end (the last one takes no time) is played
  // by a seek to the end, which then ends the playback.
  RecordingFile f;
  f.save = {1};
  f.records = {Rec(1.0f, PositionRecord(1, 1)), Rec(0, PositionRecord(1, 2))};
  hooks_.played.clear();
  rec().m_PlayOnOpen = true;
  rec().OpenRecordingFile(f);
  rec().SeekTo(rec().TotalTime());
  EXPECT_EQ(hooks_.played.size(), 2u);
  EXPECT_EQ(rec().GetState(), GamePlayRecorder::kIdle);
}

// A seek runs its frames with the camera standing still: re-recording over
// them would put that still camera in place of every key the seek passes.
TEST_F(RecorderTest, SeekingLeavesTheCameraPathAsRecorded) {
  hooks_.check = &AcceptAll;
  hooks_.camera = true;
  rec().SetFileName("flight");
  ASSERT_TRUE(rec().StartRecording());
  for (int i = 0; i < 40; ++i) {  // 4 s, the camera flying along x
    hooks_.pose = {float(i), 9, 0};
    rec().Tick(0.1f);
  }
  rec().Stop(true);
  rec().SetFileName("flight");
  rec().m_PlayOnOpen = true;
  ASSERT_TRUE(rec().OpenRecording(false));
  const std::vector<CameraKey> flown = rec().CameraKeys();
  ASSERT_GT(flown.size(), 3u);

  hooks_.pose = {100, 50, 0};
  rec().m_RecordCamera = true;
  rec().SeekTo(3.0f);
  rec().m_RecordCamera = false;  // the switch outlives the playback
  EXPECT_FLOAT_EQ(rec().PlayPosition(), 3.0f);
  ASSERT_EQ(rec().CameraKeys().size(), flown.size());
  for (std::size_t i = 0; i < flown.size(); ++i)
    EXPECT_FLOAT_EQ(rec().CameraKeys()[i].position.x, flown[i].position.x) << "key " << i << " was re-recorded";
}

// Each machine records what only it knows, and a client knows nothing of its
// own: the server's messages alone make its recording (a client's own sends
// come back from the server, and are kept then).
TEST_F(RecorderTest, AClientRecordsOnlyTheServersMessages) {
  enum Way { kSent, kReceived };
  const struct {
    NetworkRole role;
    Way way;
    int side;  // the side the message speaks for
    GameMessageKind kind;
    bool kept;
  } cases[] = {
      {NetworkRole::Client, kSent, 1, GameMessageKind::kCreepState, false},
      {NetworkRole::Client, kReceived, 0, GameMessageKind::kCreepState, true},
      {NetworkRole::Client, kReceived, 1, GameMessageKind::kCreepState, true},  // its own, as the server passed it on
      {NetworkRole::Client, kReceived, 0, GameMessageKind::kChat, false},
      {NetworkRole::Server, kSent, 0, GameMessageKind::kCreepState, true},
      {NetworkRole::Server, kReceived, 1, GameMessageKind::kCreepState, true},
      {NetworkRole::Server, kReceived, 0, GameMessageKind::kCreepState, false},  // its own side's, sent already
      {NetworkRole::Server, kReceived, 2, GameMessageKind::kCreepState, false},  // its bot's, sent already
      {NetworkRole::Server, kReceived, 1, GameMessageKind::kChat, false},
  };
  MultiPlayerManager* const saved = gMultiPlayer;
  for (const auto& c : cases) {
    MultiPlayerManager mp;
    mp.AttachTransport(std::make_unique<LoopbackTransport>(c.role == NetworkRole::Server ? 0 : 1), c.role);
    mp.AddSide(true);  // a player
    mp.Side(1)->m_Player.ai = false;
    mp.AddSide(true);  // a bot the server plays
    gMultiPlayer = &mp;
    ASSERT_TRUE(rec().StartRecording());
    const std::size_t before = rec().Records().size();
    GameMessage m;
    m.type = int(c.kind);
    m.side = c.side;
    m.player = c.side;
    m.payload = {5, 0, 0, 0, 1, 0, 0, 0};
    if (c.way == kSent)
      rec().RecordOutgoing(m);
    else
      rec().RecordIncoming(m);
    EXPECT_EQ(rec().Records().size() - before, c.kept ? 1u : 0u)
        << (c.role == NetworkRole::Client ? "client" : "server") << (c.way == kSent ? " sent " : " received ")
        << int(c.kind) << " of side " << c.side;
    rec().Stop(false);
    rec().ClearQueue();
    gMultiPlayer = saved;
  }
}

// A match is recorded under the next number; closing its statistics keeps
// it under the typed name when that is a plain name, else under its own
// number (also when a lower one was freed meanwhile). With the toggle off
// the records are written without the description, so no list offers them
// (an older description of that name goes too).
TEST_F(RecorderTest, AMatchRecordingIsKeptUnderTheTypedNameListedOnlyWithTheToggle) {
  const struct {
    const char* typed;
    bool describe;
    const char* file;
    bool lowerFreed;              // 000000 was taken at the match's start and freed while it ran
    bool oldDescription = false;  // a recording of that name was listed before
  } cases[] = {
      {"duel", true, "duel", false},          {"", true, "000000", false},      {"../up", true, "000000", false},
      {"a\\b", true, "000000", false},        {"duel2", false, "duel2", false}, {"../up", true, "000001", true},
      {"a\\b", true, "000001", true},         {"duel3", true, "duel3", true},   {"", false, "000000", false},
      {"duel4", false, "duel4", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + (c.describe ? "" : ", toggle off") + (c.lowerFreed ? ", 000000 freed" : ""));
    plat::fs::MakeFolder(kRecordingFolder);
    if (c.lowerFreed) sqtest::WriteFile("Saves/GamePlay/000000.sav", "x");
    if (c.oldDescription) sqtest::WriteFile(std::string("Saves/GamePlay/") + c.file + ".dsc", "old");
    plat::fs::InvalidateCache();
    rec().StartMatchRecording();
    ASSERT_EQ(rec().GetState(), GamePlayRecorder::kRecording);
    EXPECT_EQ(rec().Name(), c.lowerFreed ? "000001" : "000000");
    if (c.lowerFreed) plat::fs::Remove("Saves\\GamePlay\\000000.sav");
    rec().Tick(0.5f);
    EXPECT_TRUE(rec().KeepMatchRecording(c.typed, c.describe));
    EXPECT_EQ(rec().GetState(), GamePlayRecorder::kIdle);
    const std::string base = std::string("Saves\\GamePlay\\") + c.file;
    EXPECT_TRUE(plat::fs::IsFile(base + ".sav"));
    EXPECT_EQ(plat::fs::IsFile(base + ".dsc"), c.describe) << "listed";
    if (!c.describe) {
      // The records play all the same.
      rec().SetFileName(c.file);
      EXPECT_TRUE(rec().OpenRecording(false));
      rec().Stop(false);
    }
    for (const char* ext : {".sav", ".dsc", ".rcm"})
      if (plat::fs::IsFile(base + ext)) plat::fs::Remove(base + ext);
    if (std::string(c.file) != "000000")
      EXPECT_FALSE(plat::fs::IsFile("Saves\\GamePlay\\000000.sav")) << "the number stays free";
    EXPECT_FALSE(plat::fs::IsFile("Saves\\up.sav"));
  }
  // Nothing recorded, nothing kept; a recording made by hand is not replaced by the match's.
  EXPECT_FALSE(rec().KeepMatchRecording("duel"));
  rec().SetFileName("byhand");
  ASSERT_TRUE(rec().StartRecording());
  rec().StartMatchRecording();
  EXPECT_EQ(rec().Name(), "byhand");
}

// Frame export plays the open recording to its end at the asked rate, one
// numbered picture a frame; a rate it cannot keep, or no open recording,
// writes nothing.
TEST_F(RecorderTest, FrameExportWritesANumberedPictureEachFrameToTheEnd) {
  for (float refused : {0.0f, -5.0f, 1000.0f, std::numeric_limits<float>::quiet_NaN()}) {
    OpenThreePositions();
    EXPECT_EQ(rec().ExportFrames("frames", refused), 0) << refused;
    EXPECT_TRUE(hooks_.pictures.empty()) << refused;
  }
  rec().Stop(false);
  EXPECT_EQ(rec().ExportFrames("frames", 10), 0) << "no recording is open";

  OpenThreePositions();
  rec().Pause();
  const int frames = rec().ExportFrames("frames", 10);
  // 2.5 s at ten frames a second.
  EXPECT_EQ(frames, 25);
  ASSERT_EQ(hooks_.pictures.size(), std::size_t(frames));
  EXPECT_EQ(hooks_.pictures.front(), "frames\\000000.bmp");
  EXPECT_EQ(hooks_.pictures.back(), "frames\\000024.bmp");
  EXPECT_EQ(hooks_.played.size(), 3u);
  EXPECT_EQ(rec().GetState(), GamePlayRecorder::kIdle);
  EXPECT_TRUE(plat::fs::IsFolder("frames"));
}

// Names typed for recordings: plain names are kept, any other takes the
// next free number of six digits.
TEST_F(RecorderTest, NamesThatAreNoPlainFileNamesTakeTheNextNumber) {
  EXPECT_EQ(NextNumberedFileName(kRecordingFolder), "000000");
  plat::fs::MakeFolder(kRecordingFolder);
  sqtest::WriteFile("Saves/GamePlay/000000.sav", "x");
  plat::fs::InvalidateCache();
  const struct {
    const char* typed;
    const char* kept;
  } cases[] = {{"fight", "fight"},
               {"", "000001"},
               {"../up", "000001"},
               {"a\\b", "000001"},
               {"a/b", "000001"},
               {"..", "000001"},
               {"x:y", "000001"},
               {"del\x7F", "000001"},
               {"123456", "123456"},
               {"a1234567890123456789012345678901234567890123456789012345678901",
                "a1234567890123456789012345678901234567890123456789012345678901"},
               {"a12345678901234567890123456789012345678901234567890123456789012345", "000001"}};
  for (const auto& c : cases) {
    rec().SetFileName(c.typed);
    EXPECT_EQ(rec().Name(), c.kept) << c.typed;
  }
  EXPECT_EQ(RecordingTitle("fight", false, "Yard", 125), "fight [2.05]");
  EXPECT_EQ(RecordingTitle("000003", true, "Yard", 61.5f), "Yard [1.01]");
  EXPECT_EQ(RecordingTitle("000003", true, "", 0), "Gameplay [0.00]");
}

TEST_F(RecorderTest, OnlyRecordableMessagesAreKept) {
  ASSERT_TRUE(rec().StartRecording());
  GameMessage creep;
  creep.type = int(GameMessageKind::kCreepState);
  creep.side = 0;
  creep.payload = {5, 0, 0, 0, 1, 0, 0, 0};
  GameMessage chat;
  chat.type = int(GameMessageKind::kChat);
  chat.payload = {'h', 0, 0};
  rec().RecordOutgoing(creep);
  rec().RecordOutgoing(chat);
  ASSERT_EQ(rec().Records().size(), 3u);
  EXPECT_EQ(rec().Records().back().Kind(), int(RecordKind::kMessage));
  // The stored form is taken at once: later changes do not reach it.
  creep.payload[4] = 0;
  EXPECT_EQ(rec().Records().back().data[7], 1);
}

}  // namespace
