// Sound costs. Mixing: voices rendered by OpenAL Soft's loopback device at
// 32..256 voices, beside a plain scalar mixer of the same voices (the
// yardstick: gains and a pan, no resampling or filters). Music: an MP3 track
// decoded to 44.1 kHz stereo by the stream decoder, beside bare libavcodec
// decoding the same bytes without conversion (the yardstick) and the ffmpeg
// tool decoding the same file to the same samples. Video: a
// 640 x 480 clip's frames decoded by the video decoder as the game takes
// them (the decoder's planes, which the device turns to colour as it draws)
// and as colour pixels, each copied into a texture's bytes as the video
// screen does, beside bare libavcodec decoding the same frames (the
// yardstick), and all three by turns in one paired row with their ratios. The sound step of a frame with 32 positional
// sounds playing, on the loopback device beside the same step without a device (the sound manager's own bookkeeping,
// the yardstick); goal p99 <= 0.1 ms. Probing a track (opening it and reading its length, as the music player does on
// the main thread), with its p99.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "Paired.h"
#include "Percentiles.h"
#include "audio/AudioServices.h"
#include "audio/SoundManager.h"
#include "audio/SoundObject.h"
#include "core/Options.h"
#include "demo/Recipes.h"
#include "game/GameModes.h"
#include "platform/fs/FileSystem.h"
#include "platform/sound/Sound.h"
#include "platform/sound/Wave.h"
#include "platform/stream/Stream.h"
#include "platform/video/Video.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

// One second of a mono 16-bit 22.05 kHz tone, as a wave file.
std::vector<std::uint8_t> ToneWave() {
  const int rate = 22050;
  std::vector<std::int16_t> tone(rate);
  for (int i = 0; i < rate; ++i) tone[i] = std::int16_t(9000 * std::sin(i * 0.06));
  return plat::sound::PcmWaveBytes(tone, 1, rate);
}

constexpr int kBlock = 1024;  // frames rendered per iteration (about 23 ms)

void BM_MixOpenAL(benchmark::State& state) {
  const int voices = int(state.range(0));
  if (!plat::sound::OpenDevice(plat::sound::DeviceKind::Loopback)) {
    state.SkipWithError("no loopback device");
    return;
  }
  {
    const std::vector<std::uint8_t> bytes = ToneWave();
    auto wave = plat::sound::WaveBuffer::FromBytes(bytes.data(), bytes.size());
    std::vector<std::unique_ptr<plat::sound::Voice>> playing;
    for (int i = 0; i < voices; ++i) {
      auto v = plat::sound::Voice::Create(*wave, true);
      if (!v) break;
      const float at[3] = {float(i % 16) - 8, 0, float(i / 16) + 2};
      v->SetPosition(at);
      v->SetDistances(2, 100);
      v->Play(true);
      playing.push_back(std::move(v));
    }
    std::vector<std::int16_t> out(std::size_t(kBlock) * 2);
    for (auto _ : state) {
      plat::sound::RenderLoopback(out.data(), kBlock);
      benchmark::DoNotOptimize(out.data());
    }
    state.counters["voice_ms_mixed"] = benchmark::Counter(
        double(playing.size()) * kBlock * 1000.0 / 44100.0 * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["voices"] = double(playing.size());
    state.counters["al_mono_sources"] = double(plat::sound::kMaxVoices);
  }
  plat::sound::CloseDevice();
}
BENCHMARK(BM_MixOpenAL)->Arg(32)->Arg(128)->Arg(256)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The yardstick: every voice's samples times a left and a right gain, summed.
void BM_MixScalarYardstick(benchmark::State& state) {
  const int voices = int(state.range(0));
  std::vector<std::int16_t> tone(22050);
  for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = std::int16_t(9000 * std::sin(double(i) * 0.06));
  std::vector<float> mix(std::size_t(kBlock) * 2);
  std::size_t at = 0;
  for (auto _ : state) {
    std::fill(mix.begin(), mix.end(), 0.0f);
    for (int v = 0; v < voices; ++v) {
      const float gl = 0.5f / float(1 + v % 7), gr = 0.5f / float(1 + v % 5);
      for (int i = 0; i < kBlock; ++i) {
        const float s = tone[(at + std::size_t(i) + std::size_t(v) * 31) % tone.size()];
        mix[std::size_t(i) * 2] += s * gl;
        mix[std::size_t(i) * 2 + 1] += s * gr;
      }
    }
    at += kBlock;
    benchmark::DoNotOptimize(mix.data());
  }
  state.counters["voice_ms_mixed"] = benchmark::Counter(
      double(voices) * kBlock * 1000.0 / 44100.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MixScalarYardstick)->Arg(32)->Arg(128)->Arg(256)->Unit(benchmark::kMicrosecond);

const std::vector<std::uint8_t>& Track() {
  static std::vector<std::uint8_t> mp3;
  if (mp3.empty()) {
    demo::MusicRecipe r;
    // A smoke run decodes a second of it.
    r.seconds = bench::Smoke() ? 1.0f : 10.0f;
    r.drums = 0.3f;
    std::string error;
    demo::MakeMusicTrack(r, mp3, error);
  }
  return mp3;
}

void BM_DecodeMp3Stream(benchmark::State& state) {
  const std::vector<std::uint8_t>& mp3 = Track();
  std::vector<std::int16_t> pcm(2 * 4096);
  for (auto _ : state) {
    auto d = plat::stream::Decoder::OpenMemory(mp3.data(), mp3.size());
    if (!d) {
      state.SkipWithError("the track does not decode");
      return;
    }
    while (d->Read(pcm.data(), 4096) > 0) {
    }
  }
  state.SetBytesProcessed(std::int64_t(mp3.size()) * state.iterations());
}
BENCHMARK(BM_DecodeMp3Stream)->Unit(benchmark::kMillisecond);

// The yardstick: libavcodec's MP3 decoder on the same bytes, frames only.
struct Memory {
  const std::vector<std::uint8_t>* bytes;
  std::size_t at = 0;
};
int ReadMemory(void* opaque, std::uint8_t* buf, int size) {
  auto* m = static_cast<Memory*>(opaque);
  const std::size_t n = std::min(std::size_t(size), m->bytes->size() - m->at);
  if (n == 0) return AVERROR_EOF;
  std::memcpy(buf, m->bytes->data() + m->at, n);
  m->at += n;
  return int(n);
}

void BM_DecodeMp3BareLibavcodec(benchmark::State& state) {
  const std::vector<std::uint8_t>& mp3 = Track();
  for (auto _ : state) {
    Memory m{&mp3};
    auto* buffer = static_cast<unsigned char*>(av_malloc(16384));
    AVIOContext* io = avio_alloc_context(buffer, 16384, 0, &m, &ReadMemory, nullptr, nullptr);
    AVFormatContext* f = avformat_alloc_context();
    f->pb = io;
    avformat_open_input(&f, nullptr, nullptr, nullptr);
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MP3);
    AVCodecContext* c = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(c, f->streams[0]->codecpar);
    avcodec_open2(c, codec, nullptr);
    AVPacket* p = av_packet_alloc();
    AVFrame* fr = av_frame_alloc();
    while (av_read_frame(f, p) >= 0) {
      avcodec_send_packet(c, p);
      av_packet_unref(p);
      while (avcodec_receive_frame(c, fr) == 0) benchmark::DoNotOptimize(fr->data[0]);
    }
    av_frame_free(&fr);
    av_packet_free(&p);
    avcodec_free_context(&c);
    avformat_close_input(&f);
    av_freep(&io->buffer);
    avio_context_free(&io);
  }
  state.SetBytesProcessed(std::int64_t(mp3.size()) * state.iterations());
}
BENCHMARK(BM_DecodeMp3BareLibavcodec)->Unit(benchmark::kMillisecond);

// The ffmpeg tool decoding the same file to 44.1 kHz 16-bit stereo (the
// stream decoder's output) and throwing it away; each run pays the tool's
// start. Skipped where the tool is not installed (a bench-only package).
void BM_DecodeMp3FfmpegTool(benchmark::State& state) {
  const std::vector<std::uint8_t>& mp3 = Track();
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) {
    state.SkipWithError("no ffmpeg tool");
    return;
  }
  char folder[] = "/tmp/bench_mp3_XXXXXX";
  if (!::mkdtemp(folder)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string file = std::string(folder) + "/track.mp3";
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(mp3.data()), std::streamsize(mp3.size()));
  const std::string command =
      "ffmpeg -nostdin -loglevel error -i " + file + " -f s16le -acodec pcm_s16le -ar 44100 -ac 2 -y /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("the ffmpeg tool failed");
      break;
    }
  }
  std::filesystem::remove_all(folder);
  state.SetBytesProcessed(std::int64_t(mp3.size()) * state.iterations());
}
BENCHMARK(BM_DecodeMp3FfmpegTool)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 2 s clip as the builder makes the game's (25 frames a second, 640 x 480).
const std::vector<std::uint8_t>& Clip() {
  static std::vector<std::uint8_t> bytes;
  if (bytes.empty()) {
    demo::VideoRecipe r;
    r.title = "BENCH";
    // A smoke run decodes a fifth of a second at a quarter of the size.
    r.seconds = bench::Smoke() ? 0.2f : 2.0f;
    if (bench::Smoke()) r.width = 160, r.height = 120;
    std::string error;
    demo::MakeVideo(r, bytes, error);
  }
  return bytes;
}

void BM_VideoFrames(benchmark::State& state) {
  const std::vector<std::uint8_t>& clip = Clip();
  std::int64_t frames = 0;
  plat::video::Frame f;
  for (auto _ : state) {
    auto v = plat::video::VideoFile::OpenMemory(clip.data(), clip.size());
    if (!v) {
      state.SkipWithError("the clip does not decode");
      return;
    }
    while (v->Next(f)) ++frames;
  }
  state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VideoFrames)->Unit(benchmark::kMillisecond);

// Bare libavcodec on the clip: its frames decoded, nothing converted.
std::int64_t BareDecode(const std::vector<std::uint8_t>& clip) {
  std::int64_t frames = 0;
  Memory m{&clip};
  auto* buffer = static_cast<unsigned char*>(av_malloc(16384));
  AVIOContext* io = avio_alloc_context(buffer, 16384, 0, &m, &ReadMemory, nullptr, nullptr);
  AVFormatContext* f = avformat_alloc_context();
  f->pb = io;
  avformat_open_input(&f, nullptr, nullptr, nullptr);
  avformat_find_stream_info(f, nullptr);
  const AVCodec* codec = nullptr;
  const int stream = av_find_best_stream(f, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  AVCodecContext* c = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(c, f->streams[stream]->codecpar);
  c->thread_count = 1;
  avcodec_open2(c, codec, nullptr);
  AVPacket* p = av_packet_alloc();
  AVFrame* fr = av_frame_alloc();
  while (av_read_frame(f, p) >= 0) {
    if (p->stream_index == stream) avcodec_send_packet(c, p);
    av_packet_unref(p);
    while (avcodec_receive_frame(c, fr) == 0) ++frames;
  }
  av_frame_free(&fr);
  av_packet_free(&p);
  avcodec_free_context(&c);
  avformat_close_input(&f);
  av_freep(&io->buffer);
  avio_context_free(&io);
  return frames;
}

// The yardstick: libavcodec's decoder on the same frames, no conversion.
void BM_VideoFramesBareLibavcodec(benchmark::State& state) {
  const std::vector<std::uint8_t>& clip = Clip();
  std::int64_t frames = 0;
  for (auto _ : state) frames += BareDecode(clip);
  state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VideoFramesBareLibavcodec)->Unit(benchmark::kMillisecond);

// A frame copied into a texture's bytes, row by row as the video screen's
// locked copy does.
void CopyToTexture(const plat::video::Frame& f, std::vector<std::uint8_t>& texture) {
  const std::size_t row = std::size_t(f.width) * (f.planar ? 1 : 4);
  const std::size_t rows = std::size_t(f.planar ? f.height + f.height / 2 : f.height);
  texture.resize(row * rows);
  if (f.planar)
    f.CopyPlanarTo(texture.data(), row);
  else
    for (std::size_t y = 0; y < rows; ++y) std::memcpy(texture.data() + y * row, f.pixels.data() + y * row, row);
  benchmark::DoNotOptimize(texture.data());
}

// The planar frames as the game takes them, into a texture.
void BM_VideoFramesPlanar(benchmark::State& state) {
  const std::vector<std::uint8_t>& clip = Clip();
  std::int64_t frames = 0;
  plat::video::Frame f;
  std::vector<std::uint8_t> texture;
  for (auto _ : state) {
    auto v = plat::video::VideoFile::OpenMemory(clip.data(), clip.size());
    if (!v) {
      state.SkipWithError("the clip does not decode");
      return;
    }
    while (v->NextPlanar(f)) CopyToTexture(f, texture), ++frames;
  }
  state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VideoFramesPlanar)->Unit(benchmark::kMillisecond);

// The clip decoded the three ways by turns in one benchmark: the ratio of
// the video decoder's time to bare libavcodec's, for the planar frames the
// game uses ("ours", the goal is at most 1.2) and for colour frames
// ("ours_colour"), both copied into a texture's bytes.
void BM_VideoFramesPaired(benchmark::State& state) {
  const std::vector<std::uint8_t>& clip = Clip();
  std::int64_t frames[3] = {};
  plat::video::Frame f;
  std::vector<std::uint8_t> texture;
  bench::Paired paired;
  paired.Add("libavcodec", [&](std::size_t) { frames[0] += BareDecode(clip); });
  paired.Add("ours", [&](std::size_t) {
    if (auto v = plat::video::VideoFile::OpenMemory(clip.data(), clip.size()))
      while (v->NextPlanar(f)) CopyToTexture(f, texture), ++frames[1];
  });
  paired.Add("ours_colour", [&](std::size_t) {
    if (auto v = plat::video::VideoFile::OpenMemory(clip.data(), clip.size()))
      while (v->Next(f)) CopyToTexture(f, texture), ++frames[2];
  });
  std::size_t round = 0;
  for (auto _ : state) paired.Round(round++, 1);
  if (frames[0] != frames[1] || frames[0] != frames[2]) state.SkipWithError("they decode different frames");
  paired.Report(state);
}
BENCHMARK(BM_VideoFramesPaired)->Unit(benchmark::kMillisecond);

// A folder with one looping tone under Sounds\ for the sound manager.
std::filesystem::path ToneFolder() {
  static const std::filesystem::path dir = [] {
    const auto d = std::filesystem::temp_directory_path() / ("sq_bench_audio_" + std::to_string(::getpid()));
    std::filesystem::create_directories(d / "Sounds");
    const std::vector<std::uint8_t> wave = ToneWave();
    std::ofstream(d / "Sounds" / "tone.wav", std::ios::binary)
        .write(reinterpret_cast<const char*>(wave.data()), std::streamsize(wave.size()));
    return d;
  }();
  return dir;
}

// The tactical screen with a camera looking along +z.
class CameraServices : public AudioServices {
 public:
  ScreenId HudState() override { return ScreenId::MainHud; }
  bool Camera(Vec3* p, Vec3* f, Vec3* u) override {
    *p = Vec3(0, 0, 0);
    *f = Vec3(0, 0, 1);
    *u = Vec3(0, 1, 0);
    return true;
  }
};

// arg 1: on the loopback device, 0: no device (the yardstick).
void BM_SoundFrame32(benchmark::State& state) {
  const bool device = state.range(0) != 0;
  const std::string old = plat::fs::CurrentFolder();
  plat::fs::ChangeFolder(ToneFolder().string());
  if (device && !plat::sound::OpenDevice(plat::sound::DeviceKind::Loopback)) {
    state.SkipWithError("no loopback device");
    plat::fs::ChangeFolder(old);
    return;
  }
  CameraServices services;
  SetAudioServices(&services);
  const Config saved = gConfig;
  gConfig.FXSoundEnable = 1;
  gConfig.FXSoundVolume = 0;
  SoundCache::Init();
  std::vector<double> us;
  {
    SoundManager manager;
    for (int i = 0; i < 32; ++i) {
      SoundObject* s =
          manager.Create3D("tone.wav", Vec3(float(i % 8) - 4, 0, float(i / 8) * 3 + 2), 2, 100, 0, nullptr, 0, true);
      if (!s) continue;
      s->playFlags |= kSoundLoop;
      manager.Start(s, kGroupWorld, false);
    }
    std::vector<std::int16_t> out(std::size_t(kBlock) * 2);
    for (auto _ : state) {
      const auto t = std::chrono::steady_clock::now();
      manager.Tick(1.0f / 60, 1.0f / 60);
      us.push_back(bench::Since(t));
      state.PauseTiming();
      if (device) plat::sound::RenderLoopback(out.data(), 735);  // a 60th of a second
      state.ResumeTiming();
    }
    state.counters["voices"] = double(plat::sound::VoicesInUse());
  }
  bench::Percentiles(state, us);
  SoundCache::Free();
  gConfig = saved;
  SetAudioServices(nullptr);
  if (device) plat::sound::CloseDevice();
  plat::fs::ChangeFolder(old);
}
BENCHMARK(BM_SoundFrame32)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// Probing a track on the caller's thread, as the music player does.
void BM_ProbeTrack(benchmark::State& state) {
  const std::vector<std::uint8_t>& mp3 = Track();
  const std::filesystem::path file = ToneFolder() / "probe.mp3";
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(mp3.data()), std::streamsize(mp3.size()));
  std::vector<double> us;
  for (auto _ : state) {
    const auto t = std::chrono::steady_clock::now();
    auto d = plat::stream::Decoder::Open(file.string());
    benchmark::DoNotOptimize(d ? d->Duration() : 0.0);
    us.push_back(bench::Since(t));
  }
  bench::Percentiles(state, us);
}
BENCHMARK(BM_ProbeTrack)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  std::filesystem::remove_all(ToneFolder(), ec);
  return 0;
}
