// The gameplay recorder on a fixed scene: 32 actors walking circles, each
// noting its place every few frames, 10,000 records in all. Recording them,
// writing the file, reading it back (every record checked) and seeking
// through the playback, each beside a plain copy or walk of the same bytes
// or records, the least any of them could cost.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "BenchGame.h"
#include "Monster/actors/ActorRegistry.h"
#include "MultiPlayer/Recorder.h"
#include "Percentiles.h"
#include "app/AppRecorder.h"
#include "app/GameApplication.h"
#include "console/Console.h"
#include "core/ByteCursor.h"
#include "platform/d3d/RecordingDevice.h"

namespace {

constexpr int kActors = 32;
constexpr float kFrame = 1.0f / 30.0f;

// Playback without a game: records are counted, seek frames tick the recorder.
class BenchRecorderHooks : public RecorderHooks {
 public:
  bool SaveStartingGame(std::vector<std::uint8_t>& out) override {
    out.assign(64 * 1024, 7);  // a small level's save
    return true;
  }
  bool PlayActorRecord(const std::uint8_t*, std::size_t) override { return ++played, true; }
  void ApplyPauseBits(int) override {}
  void ForgetRecordedActions() override {}
  void BeginPlayback() override {}
  void SetTimeScale(float) override {}
  bool RunFrame(float seconds) override {
    TheRecorder().Tick(seconds);
    return true;
  }
  long played = 0;
};

BenchRecorderHooks& Hooks() {
  static BenchRecorderHooks hooks;
  SetRecorderHooks(&hooks);
  return hooks;
}

int SceneRecords() { return bench::Sized(10000, 200); }

// One record of the scene: actor i % 32 at its place on its circle.
std::vector<std::uint8_t> PlaceOf(int i) {
  const int actor = i % kActors;
  const float t = float(i / kActors) * kFrame * 4;
  std::vector<std::uint8_t> data;
  ByteSink w(data);
  w.I32(actor);
  w.V3(Vec3(10 * std::cos(t + actor), 0, 10 * std::sin(t + actor)));
  return data;
}

// The scene recorded: every actor notes its place each fourth frame.
RecordingFile RecordedScene() {
  Hooks();
  GamePlayRecorder& rec = TheRecorder();
  rec.SetFileName("bench");
  rec.StartRecording();
  for (int i = 0; i < SceneRecords(); ++i) {
    if (i % kActors == 0) rec.Tick(4 * kFrame);
    rec.AddRecord(RecordKind::kPosition, PlaceOf(i));
  }
  RecordingFile file;
  file.records = rec.Records();
  file.save.assign(64 * 1024, 7);
  rec.Stop(false);
  rec.ClearQueue();
  return file;
}

const RecordingFile& Scene() {
  static const RecordingFile scene = RecordedScene();
  return scene;
}
const std::vector<std::uint8_t>& SceneBytes() {
  static const std::vector<std::uint8_t> bytes = [] {
    std::vector<std::uint8_t> b;
    WriteRecording(Scene(), b);
    return b;
  }();
  return bytes;
}

const char* AcceptAll(int, const std::uint8_t*, std::size_t) { return nullptr; }

void BM_RecordScene(benchmark::State& state) {
  std::vector<std::vector<std::uint8_t>> places;
  for (int i = 0; i < SceneRecords(); ++i) places.push_back(PlaceOf(i));
  Hooks();
  GamePlayRecorder& rec = TheRecorder();
  rec.SetFileName("bench");
  for (auto _ : state) {
    rec.StartRecording();
    for (std::size_t i = 0; i < places.size(); ++i) {
      if (i % kActors == 0) rec.Tick(4 * kFrame);
      rec.AddRecord(RecordKind::kPosition, places[i]);
    }
    benchmark::DoNotOptimize(rec.Records().data());
    rec.Stop(false);
  }
  rec.ClearQueue();
  state.SetItemsProcessed(state.iterations() * std::int64_t(places.size()));
}
BENCHMARK(BM_RecordScene)->Unit(benchmark::kMicrosecond);

// Yardstick: the same records' bytes appended to one vector.
void BM_Yardstick_AppendSameRecords(benchmark::State& state) {
  std::vector<std::vector<std::uint8_t>> places;
  for (int i = 0; i < SceneRecords(); ++i) places.push_back(PlaceOf(i));
  for (auto _ : state) {
    std::vector<std::uint8_t> out;
    for (const auto& p : places) out.insert(out.end(), p.begin(), p.end());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(places.size()));
}
BENCHMARK(BM_Yardstick_AppendSameRecords)->Unit(benchmark::kMicrosecond);

void BM_WriteRecording(benchmark::State& state) {
  const RecordingFile& scene = Scene();
  for (auto _ : state) {
    std::vector<std::uint8_t> out;
    WriteRecording(scene, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t(SceneBytes().size()));
  // What a recorded minute costs on disk beside a full save every second
  // (the naive way to replay: keyframes only).
  const double recordBytes = double(SceneBytes().size() - Scene().save.size());
  state.counters["record_bytes_per_min"] = recordBytes * 60 / Scene().Total();
  state.counters["saves_bytes_per_min"] = double(Scene().save.size()) * 60;
}
BENCHMARK(BM_WriteRecording)->Unit(benchmark::kMicrosecond);

void BM_ReadRecording(benchmark::State& state) {
  const std::vector<std::uint8_t>& bytes = SceneBytes();
  for (auto _ : state) {
    RecordingFile file;
    std::string why;
    if (!ParseRecording(bytes.data(), bytes.size(), &AcceptAll, file, &why)) state.SkipWithError(why.c_str());
    benchmark::DoNotOptimize(file.records.data());
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t(bytes.size()));
}
BENCHMARK(BM_ReadRecording)->Unit(benchmark::kMicrosecond);

// Yardstick: the file's bytes copied whole.
void BM_Yardstick_CopyFileBytes(benchmark::State& state) {
  const std::vector<std::uint8_t>& bytes = SceneBytes();
  for (auto _ : state) {
    std::vector<std::uint8_t> copy(bytes.size());
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t(bytes.size()));
}
BENCHMARK(BM_Yardstick_CopyFileBytes)->Unit(benchmark::kMicrosecond);

// The playback sought to its end: frames of 0.1 s at most, every record played.
void BM_SeekToEnd(benchmark::State& state) {
  BenchRecorderHooks& hooks = Hooks();
  GamePlayRecorder& rec = TheRecorder();
  rec.m_Repeat = false;
  long places = 0;
  for (const Record& r : Scene().records) places += r.Kind() == int(RecordKind::kPosition);
  for (auto _ : state) {
    rec.m_PlayOnOpen = true;
    rec.OpenRecordingFile(Scene());
    hooks.played = 0;
    rec.SeekTo(rec.TotalTime());
    if (hooks.played != places) state.SkipWithError("not every record was played");
  }
  rec.Stop(false);
  rec.ClearQueue();
  state.counters["recorded_s"] = Scene().Total();
  // Recorded seconds played per second of the seek: how much faster than real time.
  state.counters["times_real_time"] =
      benchmark::Counter(Scene().Total() * double(state.iterations()), benchmark::Counter::kIsRate);
  state.SetItemsProcessed(state.iterations() * std::int64_t(Scene().records.size()));
}
BENCHMARK(BM_SeekToEnd)->Unit(benchmark::kMicrosecond);

// Yardstick: the same records walked once, their times summed and their
// places read, with nothing played.
void BM_Yardstick_WalkSameRecords(benchmark::State& state) {
  const std::vector<Record>& records = Scene().records;
  for (auto _ : state) {
    double t = 0;
    float x = 0;
    for (const Record& r : records) {
      t += r.time;
      float f;
      std::memcpy(&f, r.data.data() + 5, 4);
      x += f;
    }
    benchmark::DoNotOptimize(t);
    benchmark::DoNotOptimize(x);
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(records.size()));
}
BENCHMARK(BM_Yardstick_WalkSameRecords)->Unit(benchmark::kMicrosecond);

// The camera path of five recorded minutes (a key a second at least, more
// while it moves): thinned, beside a copy of the same keys.
std::vector<CameraKey> FiveMinuteFlight() {
  CameraTrack track;
  const int frames = bench::Sized(5 * 60 * 30, 300);
  for (int i = 0; i < frames; ++i) {
    const float t = i * kFrame;
    // Flies straight for 10 s, then turns for 5.
    const float phase = std::fmod(t, 15.0f);
    const Vec3 p(phase < 10 ? 2 * phase : 20, 12, phase < 10 ? 0 : 2 * (phase - 10));
    track.Sample(kFrame, i == 0, p, Vec3(-0.6f, phase < 10 ? 0 : 0.2f * (phase - 10), 0));
  }
  return track.m_Keys;
}

void BM_ThinCameraPath(benchmark::State& state) {
  const std::vector<CameraKey> keys = FiveMinuteFlight();
  std::size_t left = 0;
  for (auto _ : state) {
    std::vector<CameraKey> copy = keys;
    ThinCameraPath(copy);
    left = copy.size();
    benchmark::DoNotOptimize(copy.data());
  }
  state.counters["keys"] = double(keys.size());
  state.counters["kept"] = double(left);
  state.SetItemsProcessed(state.iterations() * std::int64_t(keys.size()));
}
BENCHMARK(BM_ThinCameraPath)->Unit(benchmark::kMicrosecond);

void BM_Yardstick_CopyCameraKeys(benchmark::State& state) {
  const std::vector<CameraKey> keys = FiveMinuteFlight();
  for (auto _ : state) {
    std::vector<CameraKey> copy = keys;
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(keys.size()));
}
BENCHMARK(BM_Yardstick_CopyCameraKeys)->Unit(benchmark::kMicrosecond);

// ---- the demo's firefight ----

// The DEMO level's firefight as Demo\Recording plays it (the recorder
// starts, the yard's fight runs, then the quiet yard), with 20 more raiders
// (five groups of dev_group) out on the level: 5 minutes of fixed frames with
// the game's own recorder hooks, written as Rec stop writes them; then one
// full save of the level, what the naive replay (a save every second) would
// write.
constexpr int kMoreGroups = 5;  // of four sweepers each

struct FirefightGame : bench::BenchGame {
  RecordingFile file;
  std::size_t saveBytes = 0;
  int actors = 0;
  FirefightGame() : BenchGame("recorder", {"--level", "DEMO", "--seed", "5"}, kFrame) {
    if (!error.empty()) return;
    // The recording device keeps no calls: five minutes of them would not fit.
    if (auto* device = dynamic_cast<plat::d3d::RecordingDevice*>(app->GetDevice()))
      device->keepCalls = device->keepDraws = device->tracing = false;
    SetRecorderHooks(&GameRecorderHooks());
    Frames(10);
    if (!gConsole) {
      error = "the game has no console";
      return;
    }
    for (int i = 0; i < kMoreGroups; ++i) gConsole->Execute("dev_group Groups\\Sweepers.ini line hostile");
    gConsole->Execute("dev_exec Demo\\Recording");
    Frames(10);
    actors = LiveActorCount();
    if (actors < 32) {
      error = "fewer than 32 actors on the level";
      return;
    }
    GamePlayRecorder& rec = TheRecorder();
    if (!rec.IsRecording()) {
      error = "Demo\\Recording did not start the recorder";
      return;
    }
    app->m_NoEnemyTimer = 0;
    app->m_Pauser.SetHardPause(false);
    app->m_Pauser.SetPause(false);
    Frames(int(300 / kFrame));
    std::vector<std::uint8_t> save;
    if (!GameRecorderHooks().SaveStartingGame(save)) {
      error = "the level could not be saved";
      return;
    }
    saveBytes = save.size();
    rec.Stop(true);
    file.records = rec.Records();
    file.save = std::move(save);
    rec.ClearQueue();
    if (file.Total() < 10) error = "the firefight ran less than 10 s";
  }
  // The recording opened again, paused at its start; false when it did not open.
  bool Open() {
    SetRecorderHooks(&GameRecorderHooks());
    if (!PlayRecordingNamed("firefight")) return false;
    for (int i = 0; i < 120 && TheRecorder().GetState() != GamePlayRecorder::kPaused; ++i) Frames(1);
    return TheRecorder().GetState() == GamePlayRecorder::kPaused;
  }
};

// Made on first use and shut down by main, before the statics the game's
// shutdown still uses are destroyed.
std::unique_ptr<FirefightGame>& FirefightSlot() {
  static std::unique_ptr<FirefightGame> game;
  return game;
}

FirefightGame& Firefight() {
  std::unique_ptr<FirefightGame>& game = FirefightSlot();
  if (!game) game = std::make_unique<FirefightGame>();
  SetRecorderHooks(&GameRecorderHooks());
  return *game;
}

// The firefight's records written as a file; the counters give the bytes a
// recorded minute takes beside a full save every second.
void BM_DemoFirefightRecording(benchmark::State& state) {
  FirefightGame& g = Firefight();
  if (!g.error.empty()) return state.SkipWithError(g.error.c_str());
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::vector<std::uint8_t> out;
    WriteRecording(g.file, out);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  const double perMinute = double(bytes - g.file.save.size()) * 60 / g.file.Total();
  state.counters["actors"] = g.actors;
  state.counters["recorded_s"] = g.file.Total();
  state.counters["records"] = double(g.file.records.size());
  state.counters["record_bytes_per_min"] = perMinute;
  state.counters["saves_bytes_per_min"] = double(g.saveBytes) * 60;
  state.counters["ratio_to_saves"] = perMinute / (double(g.saveBytes) * 60);
}
BENCHMARK(BM_DemoFirefightRecording)->Unit(benchmark::kMicrosecond)->Iterations(20);

// The five recorded minutes sought through to their end: game frames of
// the clock's longest step at most, each ending on a record, undrawn. The yardstick is the recording itself,
// played in real time: times_real_time is how many times faster the seek is.
void BM_DemoSeekFiveMinutes(benchmark::State& state) {
  FirefightGame& g = Firefight();
  if (!g.error.empty()) return state.SkipWithError(g.error.c_str());
  const double recorded = g.file.Total();
  if (recorded < 240) return state.SkipWithError("less than 4 minutes were recorded");
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const bool opened = g.Open();
    state.ResumeTiming();
    if (!opened) return state.SkipWithError("the recording did not open");
    const auto start = std::chrono::steady_clock::now();
    TheRecorder().SeekTo(TheRecorder().TotalTime());
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (TheRecorder().GetState() != GamePlayRecorder::kIdle) return state.SkipWithError("the seek did not end");
  }
  state.counters["recorded_s"] = recorded;
  state.counters["times_real_time"] = recorded * double(state.iterations()) / seconds;
}
BENCHMARK(BM_DemoSeekFiveMinutes)->Unit(benchmark::kMillisecond)->Iterations(2);

// Yardstick: one full save of the same level, what the naive replay pays
// every second.
void BM_Yardstick_DemoFullSave(benchmark::State& state) {
  FirefightGame& g = Firefight();
  if (!g.error.empty()) return state.SkipWithError(g.error.c_str());
  for (auto _ : state) {
    std::vector<std::uint8_t> save;
    if (!GameRecorderHooks().SaveStartingGame(save)) return state.SkipWithError("the level could not be saved");
    benchmark::DoNotOptimize(save.data());
  }
  state.counters["save_bytes"] = double(g.saveBytes);
}
BENCHMARK(BM_Yardstick_DemoFullSave)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  FirefightSlot().reset();
  benchmark::Shutdown();
  return 0;
}
