// Videos of the demo folder: short clips painted frame by frame from a line
// of recipe each and encoded with libavcodec (MPEG-4 picture, MP2 sound) into
// Matroska under the game's Bink names; the game probes files by content.
//
//   Video "Media\Video\logo.bik" Seconds 4 Width 640 Height 480 Fps 25 Style logo Title "SQ PROJECT" Seed 1
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Maths.h"
#include "demo/Painter.h"
#include "demo/Recipes.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
}

namespace demo {

namespace {

// Gives a at t = 0 and b at t = 1, and ignores the alpha of both. A channel going from 16 to 40 is
// 28 halfway.
std::uint32_t MixOpaque(std::uint32_t a, std::uint32_t b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  auto ch = [&](int s) { return int(float((a >> s) & 255) * (1 - t) + float((b >> s) & 255) * t); };
  return Argb(255, ch(16), ch(8), ch(0));
}

// One picture of the clip: the logo's rings widen behind the title; the
// death clip darkens to red over a falling line. A bar at the bottom counts
// the frames, so a frame is known by sight.
Image PaintFrame(const VideoRecipe& r, int index, int frames) {
  Image img(r.width, r.height, 0xff000000u);
  Palette palette;
  Painter p(img, palette);
  // Runs from 0 on the first frame to exactly 1 on the last. The max keeps a clip of one frame
  // from dividing by zero.
  const float t = float(index) / float(std::max(frames - 1, 1));
  const float w = float(r.width), h = float(r.height);
  if (r.style == 0) {
    p.GradientV(0, 0, r.width, r.height, MixOpaque(0xff101820u, 0xff283818u, t), 0xff05080au);
    for (int k = 0; k < 6; ++k) {
      // The rings start a tenth of the width apart and wrap at six tenths. At width 640 the second
      // ring starts at 64, grows to 384, restarts at the centre and ends the clip at 64 again.
      const float radius = std::fmod(t * w * 0.6f + float(k) * w * 0.1f, w * 0.6f);
      // Alpha falls from 200 at the centre to 0 at the wrapping radius, so a ring has vanished
      // before it jumps back.
      p.Ring(w / 2, h / 2, radius, 3, Argb(int(200 * (1 - radius / (w * 0.6f))), 160, 200, 120));
    }
  } else {
    p.GradientV(0, 0, r.width, r.height, MixOpaque(0xff303030u, 0xff400000u, t),
                MixOpaque(0xff101010u, 0xff000000u, t));
    // The square makes the fall speed up: at height 480 the line is at 96 to begin with, 156
    // halfway and 336 at the end.
    const float y = h * (0.2f + 0.5f * t * t);
    p.Line(w * 0.2f, y, w * 0.8f, y + h * 0.05f * std::sin(t * kPi * 3), 4, 0xffc0c0c0u);
  }
  // The title fades over ten frames at each end: frame 5 gives 0.5 and alpha 127, and the first
  // and last frames show no title. A clip shorter than 21 frames never reaches full strength.
  const float fade = std::min({1.0f, float(index) / 10.0f, float(frames - 1 - index) / 10.0f});
  const int alpha = int(255 * std::max(fade, 0.0f));
  p.Text(0, int(h * 0.4f), r.width, int(h * 0.2f), r.title, "DejaVu Sans:bold", std::max(r.height / 10, 8), 2,
         Argb(alpha, 235, 230, 200), Align::kCentre, true);
  // Counting from index + 1 fills the track on the last frame. At width 640 the track is 600
  // pixels, and index 49 of 100 frames fills 300.
  const int bar = int(float(index + 1) / float(frames) * (w - 40));
  p.Fill(20, r.height - 24, r.width - 40, 8, 0xff202020u);
  p.Fill(20, r.height - 24, bar, 8, 0xffd0b040u);
  return img;
}

// A low chord that swells and fades, a tick on every second.
float Sound(const VideoRecipe& r, float t) {
  const float seconds = r.seconds;
  // Rises over the first 0.3 seconds and falls over the last 0.5. Past the end it turns negative,
  // which the max in the return silences.
  const float env = std::min({1.0f, t / 0.3f, (seconds - t) / 0.5f});
  const float base = r.style == 0 ? 110.0f : 73.4f;
  float v = 0;
  // Root, fifth and octave, each a third as loud, so their sum stays within -1..1.
  for (float m : {1.0f, 1.5f, 2.0f}) v += std::sin(2 * kPi * base * m * t) / 3;
  const float tick = std::fmod(t, 1.0f);
  // tick is the time since the last whole second, and the decay leaves about 5% after 0.05
  // seconds. A tone of 1200 whole cycles a second begins each tick at the same phase.
  v += std::sin(2 * kPi * 1200 * t) * std::exp(-tick * 60) * 0.3f;
  return v * 0.4f * std::max(env, 0.0f);
}

// Owns the codec context only. The stream belongs to the format context and is freed with it.
struct Encoder {
  AVCodecContext* c = nullptr;
  AVStream* s = nullptr;
  ~Encoder() { avcodec_free_context(&c); }
};

// Holds the libav objects of one clip. Encode allocates into the members without releasing earlier
// ones, so each clip needs its own Writer. The single packet and frame are shared by picture and
// sound, which works because each is emptied before its next use.
class Writer {
 public:
  ~Writer() {
    av_packet_free(&packet_);
    av_frame_free(&frame_);
    if (fmt_) avformat_free_context(fmt_);
  }

  bool Encode(const VideoRecipe& r, std::vector<std::uint8_t>& bytes, std::string& error) {
    if (avformat_alloc_output_context2(&fmt_, nullptr, "matroska", nullptr) < 0 || !fmt_)
      return Fail(error, "libavformat has no Matroska writer");
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    if (!packet_ || !frame_) return Fail(error, "out of memory");
    // Both streams must be there with their parameters filled in before the header is written.
    // Opening the video first makes it stream 0.
    if (!OpenVideo(r, error) || !OpenSound(error)) return false;
    if (avio_open_dyn_buf(&fmt_->pb) < 0) return Fail(error, "no memory writer");
    // Same bytes for the same recipe: no writing application or date.
    fmt_->flags |= AVFMT_FLAG_BITEXACT;
    bool ok = avformat_write_header(fmt_, nullptr) >= 0;
    // 4 seconds at 25 frames a second give 100 frames and 176400 samples.
    const int frames = int(std::lround(r.seconds * float(r.fps)));
    const std::int64_t samples = std::int64_t(r.seconds * 44100.0f);
    std::int64_t soundAt = 0;
    for (int i = 0; ok && i < frames; ++i) {
      ok = PutPicture(PaintFrame(r, i, frames), i);
      // The sound keeps pace with the pictures.
      const std::int64_t upTo = std::min(samples, std::int64_t(double(i + 1) / r.fps * 44100.0));
      while (ok && soundAt < upTo) {
        ok = PutSound(r, soundAt, samples);
        soundAt += audio_.c->frame_size;
      }
    }
    // The encoders may still hold packets, so both are drained before the trailer closes the file.
    ok = ok && Flush(video_) && Flush(audio_) && av_write_trailer(fmt_) >= 0;
    std::uint8_t* buffer = nullptr;
    // Reached on failure too, since closing is what hands over the memory buffer to be freed.
    // bytes is set only when everything succeeded.
    const int size = avio_close_dyn_buf(fmt_->pb, &buffer);
    fmt_->pb = nullptr;
    if (ok && size > 0) bytes.assign(buffer, buffer + size);
    av_free(buffer);
    if (!ok) return Fail(error, "the video encoder failed");
    return true;
  }

 private:
  // Keeps the first message and returns false, so a caller can report and leave in one statement.
  static bool Fail(std::string& error, const std::string& text) {
    if (error.empty()) error = text;
    return false;
  }

  bool OpenVideo(const VideoRecipe& r, std::string& error) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!codec) return Fail(error, "libavcodec has no MPEG-4 encoder");
    video_.s = avformat_new_stream(fmt_, nullptr);
    video_.c = avcodec_alloc_context3(codec);
    if (!video_.s || !video_.c) return Fail(error, "out of memory");
    AVCodecContext* c = video_.c;
    c->width = r.width;
    c->height = r.height;
    // One tick per picture, which lets PutPicture use the frame index as its timestamp.
    c->time_base = AVRational{1, r.fps};
    c->framerate = AVRational{r.fps, 1};
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->gop_size = r.fps;
    c->bit_rate = 1500000;
    // With one thread the encoded bytes don't depend on how many the machine offers.
    c->thread_count = 1;
    c->flags |= AV_CODEC_FLAG_BITEXACT;
    // The container stores codec headers once, so the encoder must put them in its extradata. The
    // flag has to be set before the codec is opened.
    if (fmt_->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(c, codec, nullptr) < 0) return Fail(error, "the MPEG-4 encoder refused its settings");
    video_.s->time_base = c->time_base;
    // Copied after opening, because the extradata exists only from then on.
    return avcodec_parameters_from_context(video_.s->codecpar, c) >= 0;
  }

  bool OpenSound(std::string& error) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MP2);
    if (!codec) return Fail(error, "libavcodec has no MP2 encoder");
    audio_.s = avformat_new_stream(fmt_, nullptr);
    audio_.c = avcodec_alloc_context3(codec);
    if (!audio_.s || !audio_.c) return Fail(error, "out of memory");
    AVCodecContext* c = audio_.c;
    c->sample_rate = 44100;
    c->sample_fmt = AV_SAMPLE_FMT_S16;
    c->bit_rate = 128000;
    // One tick per sample, so PutSound can stamp a frame with the number of its first sample.
    c->time_base = AVRational{1, 44100};
    c->flags |= AV_CODEC_FLAG_BITEXACT;
    av_channel_layout_default(&c->ch_layout, 2);
    if (fmt_->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(c, codec, nullptr) < 0) return Fail(error, "the MP2 encoder refused its settings");
    audio_.s->time_base = c->time_base;
    return avcodec_parameters_from_context(audio_.s->codecpar, c) >= 0;
  }

  bool PutPicture(const Image& img, int index) {
    AVCodecContext* c = video_.c;
    frame_->format = c->pix_fmt;
    frame_->width = c->width;
    frame_->height = c->height;
    // Each picture gets a new buffer, since the encoder may still refer to the last one. The unref
    // below also clears format and size, which is why they are set on every call.
    if (av_frame_get_buffer(frame_, 0) < 0) return false;
    // BT.601 limited range, as MPEG-4 decoders assume.
    for (int y = 0; y < c->height; ++y)
      for (int x = 0; x < c->width; ++x) {
        const std::uint32_t px = img.At(x, y);
        const float R = float((px >> 16) & 255), G = float((px >> 8) & 255), B = float(px & 255);
        // Rows are linesize bytes apart, which may be more than the width. Black gives 16 and
        // white 16 + 219 = 235.
        frame_->data[0][y * frame_->linesize[0] + x] =
            std::uint8_t(16 + (65.481f * R + 128.553f * G + 24.966f * B) / 255);
        // 4:2:0 has one chroma pair for four pixels; it is taken from the top left one, not
        // averaged. For greys the weights cancel and both values are 128.
        if ((x & 1) == 0 && (y & 1) == 0) {
          const int i = (y / 2) * frame_->linesize[1] + x / 2;
          frame_->data[1][i] = std::uint8_t(128 + (-37.797f * R - 74.203f * G + 112.0f * B) / 255);
          frame_->data[2][(y / 2) * frame_->linesize[2] + x / 2] =
              std::uint8_t(128 + (112.0f * R - 93.786f * G - 18.214f * B) / 255);
        }
      }
    frame_->pts = index;
    const bool ok = avcodec_send_frame(c, frame_) >= 0;
    av_frame_unref(frame_);
    return ok && Drain(video_);
  }

  bool PutSound(const VideoRecipe& r, std::int64_t at, std::int64_t samples) {
    AVCodecContext* c = audio_.c;
    frame_->format = c->sample_fmt;
    frame_->nb_samples = c->frame_size;
    frame_->sample_rate = c->sample_rate;
    if (av_channel_layout_copy(&frame_->ch_layout, &c->ch_layout) < 0 || av_frame_get_buffer(frame_, 0) < 0)
      return false;
    auto* out = reinterpret_cast<std::int16_t*>(frame_->data[0]);
    for (int i = 0; i < c->frame_size; ++i) {
      const std::int64_t n = at + i;
      // Frames are always sent full, with silence after the last sample. Of 176400 samples, 153
      // frames take 176256, so the 154th holds 144 and then zeros.
      const float v = n < samples ? Sound(r, float(n) / 44100.0f) : 0.0f;
      // Left and right are interleaved and equal. The factor 32000 keeps the result inside 16
      // bits.
      out[i * 2] = out[i * 2 + 1] = std::int16_t(std::clamp(v, -1.0f, 1.0f) * 32000);
    }
    frame_->pts = at;
    const bool ok = avcodec_send_frame(c, frame_) >= 0;
    av_frame_unref(frame_);
    return ok && Drain(audio_);
  }

  // A null frame tells the encoder that the input has ended; it takes no more frames afterwards.
  bool Flush(Encoder& e) { return avcodec_send_frame(e.c, nullptr) >= 0 && Drain(e); }

  bool Drain(Encoder& e) {
    while (true) {
      const int rc = avcodec_receive_packet(e.c, packet_);
      // EAGAIN means that the encoder wants more input and EOF that a flush is complete. Both are
      // normal ends of the loop.
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
      if (rc < 0) return false;
      // Writing the header may have changed the stream's time base, so timestamps are converted
      // from the encoder's units.
      av_packet_rescale_ts(packet_, e.c->time_base, e.s->time_base);
      packet_->stream_index = e.s->index;
      // The muxer takes over the packet's data and leaves packet_ blank for the next round. It
      // also orders the packets of the two streams by time.
      if (av_interleaved_write_frame(fmt_, packet_) < 0) return false;
    }
  }

  AVFormatContext* fmt_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  Encoder video_, audio_;
};

}  // namespace

bool MakeVideo(const VideoRecipe& recipe, std::vector<std::uint8_t>& bytes, std::string& error) {
  Writer w;
  return w.Encode(recipe, bytes, error);
}

}  // namespace demo
