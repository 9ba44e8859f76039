// Music of the demo folder: short looping pieces synthesised from a line of
// recipe each (length, tempo, root note, mode, instruments) and encoded as
// 44.1 kHz stereo 128 kbps MP3 with libavcodec's LAME encoder, behind an
// info frame that names the encoder's delay and padding, so that a decoder
// trims them and a looping track wraps without a gap.
//
//   Track "MP3\Menu1.mp3" Seconds 24 Tempo 84 Root 45 Mode minor Pad 0.5 Bass 0.4 Arp 0.2 Drums 0 Seed 1
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <vector>

#include "demo/Recipes.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
}

namespace demo {

namespace {

float Note(int midi) { return 440.0f * std::pow(2.0f, float(midi - 69) / 12.0f); }

float NextNoiseSample(std::uint32_t& s) {
  s = s * 1664525u + 1013904223u;
  return float(s >> 9) / float(1u << 23) * 2.0f - 1.0f;
}

// Four bars a chord: i-VI-III-VII in minor, I-V-vi-IV in major.
std::vector<float> Render(const MusicRecipe& r) {
  const int rate = 44100;
  const std::size_t frames = std::size_t(r.seconds * rate);
  std::vector<float> out(frames * 2, 0.0f);
  const float beat = 60.0f / r.tempo;
  const int minorRoots[4] = {0, 8, 3, 10}, majorRoots[4] = {0, 7, 9, 5};
  const int* roots = r.minor ? minorRoots : majorRoots;
  std::uint32_t noise = std::uint32_t(r.seed) * 2654435761u;
  for (std::size_t i = 0; i < frames; ++i) {
    const float t = float(i) / rate;
    const float beats = t / beat;
    const int bar = int(beats / 4);
    const int chord = roots[bar % 4];
    const bool chordMinor = r.minor ? (bar % 4 == 0) : (bar % 4 == 2);
    const int third = chordMinor ? 3 : 4;
    const float inBar = std::fmod(beats, 4.0f);
    float left = 0, right = 0;
    // Pad: three detuned sines, slowly swelling in each bar.
    const float swell = 0.6f + 0.4f * std::sin(float(std::numbers::pi) * inBar / 4.0f);
    for (int k = 0; k < 3; ++k) {
      const int offset = k == 0 ? 0 : k == 1 ? third : 7;
      const float f = Note(r.root + 12 + chord + offset);
      left += std::sin(2.0f * float(std::numbers::pi) * f * 1.002f * t) * r.pad * swell / 3;
      right += std::sin(2.0f * float(std::numbers::pi) * f * 0.998f * t) * r.pad * swell / 3;
    }
    // Bass: the root on each beat, decaying.
    const float sinceBeat = std::fmod(beats, 1.0f) * beat;
    const float b =
        std::sin(2.0f * float(std::numbers::pi) * Note(r.root - 12 + chord) * t) * std::exp(-sinceBeat * 3.0f) * r.bass;
    left += b;
    right += b;
    // Arpeggio: eighth notes up the chord, panned across.
    const int step = int(beats * 2);
    const int arpNotes[4] = {0, third, 7, 12};
    const float sinceStep = std::fmod(beats * 2, 1.0f) * beat / 2;
    const float a = std::sin(2.0f * float(std::numbers::pi) * Note(r.root + 24 + chord + arpNotes[step % 4]) * t) *
                    std::exp(-sinceStep * 8.0f) * r.arp;
    const float pan = 0.5f + 0.4f * std::sin(float(step) * 0.7f);
    left += a * (1 - pan);
    right += a * pan;
    // Drums: a kick on 1 and 3, a hat on the eighths.
    if (r.drums > 0) {
      const float kickT = std::fmod(beats, 2.0f) * beat;
      const float kick = std::sin(2.0f * float(std::numbers::pi) * (50.0f + 60.0f * std::exp(-kickT * 30)) * kickT) *
                         std::exp(-kickT * 12.0f);
      const float hat = NextNoiseSample(noise) * std::exp(-sinceStep * 60.0f) * 0.3f;
      left += (kick + hat) * r.drums;
      right += (kick + hat * 0.7f) * r.drums;
    }
    // The ends fade, so the loop point has no click.
    const float edge = std::min({1.0f, t / 0.05f, (r.seconds - t) / 0.05f});
    out[i * 2] = std::tanh(left * 0.8f) * edge;
    out[i * 2 + 1] = std::tanh(right * 0.8f) * edge;
  }
  return out;
}

// A growing byte buffer the muxer writes and seeks in (it goes back to fill
// in the info frame at the end).
// (FFmpeg 5 hands the bytes to write as non-const.)
struct Sink {
  std::vector<std::uint8_t>* bytes;
  std::int64_t at = 0;
};

int SinkWrite(void* opaque, std::uint8_t* data, int size) {
  auto* s = static_cast<Sink*>(opaque);
  if (size <= 0) return 0;
  const std::size_t end = std::size_t(s->at) + std::size_t(size);
  if (s->bytes->size() < end) s->bytes->resize(end);
  std::memcpy(s->bytes->data() + s->at, data, std::size_t(size));
  s->at = std::int64_t(end);
  return size;
}

std::int64_t SinkSeek(void* opaque, std::int64_t offset, int whence) {
  auto* s = static_cast<Sink*>(opaque);
  const std::int64_t size = std::int64_t(s->bytes->size());
  if (whence & AVSEEK_SIZE) return size;
  std::int64_t to = offset;
  if ((whence & ~AVSEEK_FORCE) == SEEK_CUR) to = s->at + offset;
  if ((whence & ~AVSEEK_FORCE) == SEEK_END) to = size + offset;
  if (to < 0) return -1;
  s->at = to;
  return to;
}

// The encoded packets in an MP3 file whose first frame is the info frame.
bool Mux(const AVCodecContext* c, std::vector<AVPacket*>& packets, std::vector<std::uint8_t>& bytes,
         std::string& error) {
  AVFormatContext* out = nullptr;
  if (avformat_alloc_output_context2(&out, nullptr, "mp3", nullptr) < 0 || !out) {
    error = "libavformat has no MP3 muxer";
    return false;
  }
  Sink sink{&bytes};
  auto* buffer = static_cast<unsigned char*>(av_malloc(4096));
  AVIOContext* io = buffer ? avio_alloc_context(buffer, 4096, 1, &sink, nullptr, &SinkWrite, &SinkSeek) : nullptr;
  AVStream* stream = io ? avformat_new_stream(out, nullptr) : nullptr;
  bool ok = stream && avcodec_parameters_from_context(stream->codecpar, c) >= 0;
  if (ok) {
    out->pb = io;
    stream->time_base = c->time_base;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "id3v2_version", "0", 0);  // no tag: the info frame comes first
    ok = avformat_write_header(out, &options) >= 0;
    av_dict_free(&options);
  }
  for (AVPacket* p : packets) {
    if (!ok) break;
    p->stream_index = 0;
    av_packet_rescale_ts(p, c->time_base, stream->time_base);
    ok = av_write_frame(out, p) >= 0;
  }
  if (ok) ok = av_write_trailer(out) >= 0;
  if (io) {
    avio_flush(io);
    av_freep(&io->buffer);
    avio_context_free(&io);
  } else {
    av_free(buffer);
  }
  avformat_free_context(out);
  if (!ok) error = "the MP3 muxer failed";
  return ok;
}

bool EncodeMp3(const std::vector<float>& stereo, std::vector<std::uint8_t>& bytes, std::string& error) {
  const AVCodec* codec = avcodec_find_encoder_by_name("libmp3lame");
  if (!codec) {
    error = "libavcodec has no libmp3lame encoder";
    return false;
  }
  AVCodecContext* c = avcodec_alloc_context3(codec);
  AVFrame* frame = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  bool ok = c && frame && packet;
  if (ok) {
    c->bit_rate = 128000;
    c->sample_rate = 44100;
    c->sample_fmt = AV_SAMPLE_FMT_FLTP;
    c->time_base = AVRational{1, 44100};
    av_channel_layout_default(&c->ch_layout, 2);
    ok = avcodec_open2(c, codec, nullptr) >= 0;
    if (!ok) error = "the MP3 encoder refused its settings";
  }
  std::vector<AVPacket*> packets;
  auto drain = [&]() {
    while (avcodec_receive_packet(c, packet) == 0) {
      if (AVPacket* kept = av_packet_clone(packet)) packets.push_back(kept);
      av_packet_unref(packet);
    }
  };
  const std::size_t frames = stereo.size() / 2;
  for (std::size_t at = 0; ok && at < frames;) {
    const int n = int(std::min<std::size_t>(std::size_t(c->frame_size), frames - at));
    frame->nb_samples = c->frame_size;
    frame->format = c->sample_fmt;
    av_channel_layout_copy(&frame->ch_layout, &c->ch_layout);
    frame->pts = std::int64_t(at);
    ok = av_frame_get_buffer(frame, 0) >= 0;
    if (!ok) break;
    for (int ch = 0; ch < 2; ++ch) {
      auto* dst = reinterpret_cast<float*>(frame->data[ch]);
      for (int i = 0; i < c->frame_size; ++i) dst[i] = i < n ? stereo[(at + std::size_t(i)) * 2 + std::size_t(ch)] : 0;
    }
    ok = avcodec_send_frame(c, frame) >= 0;
    av_frame_unref(frame);
    drain();
    at += std::size_t(n);
  }
  if (ok) {
    avcodec_send_frame(c, nullptr);
    drain();
    bytes.clear();
    ok = Mux(c, packets, bytes, error);
  }
  for (AVPacket*& p : packets) av_packet_free(&p);
  av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&c);
  if (!ok && error.empty()) error = "the MP3 encoder failed";
  return ok;
}

}  // namespace

bool MakeMusicTrack(const MusicRecipe& recipe, std::vector<std::uint8_t>& mp3, std::string& error) {
  return EncodeMp3(Render(recipe), mp3, error);
}

}  // namespace demo
