/*
 * Decodes the best audio stream of a file or memory block into interleaved 16-bit stereo at kRate.
 * Reading copies from a buffer of converted samples and decodes another frame whenever that buffer
 * runs dry, so callers may ask for amounts unrelated to the codec's frame size. The resampler is
 * rebuilt when a frame's format differs from the one it was made for. Seeking drops what the
 * decoder, the buffer and the resampler hold, so that nothing from the old place is heard at the
 * new one.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/stream/AvInput.h"
#include "platform/stream/Stream.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace plat::stream {

namespace {

// Ten minutes of output, applied only to decoders opened from memory.
constexpr std::int64_t kMemoryFrameCap = std::int64_t(kRate) * 600;

}  // namespace

struct Decoder::Impl {
  AvInput input;
  AVFormatContext* format = nullptr;  // input's
  AVCodecContext* codec = nullptr;
  SwrContext* swr = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  int stream = -1;
  std::vector<std::int16_t> pending;  // converted, not yet read
  std::size_t pendingAt = 0;          // in samples
  bool eof = false;
  bool failed = false;
  std::int64_t framesOut = 0;
  std::int64_t frameCap = -1;
  // What the resampler was made for: a decoder may change its output in
  // mid-stream (a damaged or crafted file), and converting such a frame with
  // the old set-up reads past its planes.
  int swrFormat = -1, swrChannels = 0, swrRate = 0;

  // Runs safely after a Setup that stopped halfway, since these calls accept null. `input` is a
  // member and goes after this body, so the container outlives the codec.
  ~Impl() {
    av_frame_free(&frame);
    av_packet_free(&packet);
    swr_free(&swr);
    avcodec_free_context(&codec);
  }

  bool Setup(std::string* why) {
    format = input.format;
    int rc = avformat_find_stream_info(format, nullptr);
    if (rc < 0) return Fail(why, "no stream information: " + AvError(rc));
    const AVCodec* decoder = nullptr;
    stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (stream < 0 || !decoder) return Fail(why, "no audio stream");
    codec = avcodec_alloc_context3(decoder);
    if (!codec) return Fail(why, "no decoder context");
    rc = avcodec_parameters_to_context(codec, format->streams[stream]->codecpar);
    if (rc < 0) return Fail(why, "bad codec parameters: " + AvError(rc));
    rc = avcodec_open2(codec, decoder, nullptr);
    if (rc < 0) return Fail(why, "the decoder refused: " + AvError(rc));
    // Checked once the codec is open, because opening it may change what the parameters said.
    if (codec->ch_layout.nb_channels < 1 || codec->ch_layout.nb_channels > 8 || codec->sample_rate < 1000 ||
        codec->sample_rate > 384000)
      return Fail(why, "an unusual channel count or sample rate");
    if (!ResetConverter()) return Fail(why, "no resampler");
    packet = av_packet_alloc();
    frame = av_frame_alloc();
    if (!packet || !frame) return Fail(why, "out of memory");
    return true;
  }

  bool ResetConverter() { return MakeConverter(codec->sample_fmt, codec->ch_layout, codec->sample_rate); }

  bool MakeConverter(int sampleFormat, const AVChannelLayout& layout, int rate) {
    swr_free(&swr);
    // Marks the converter as unusable until the end of this method; no real frame format equals
    // -1, so after a failure the next frame asks for a new one.
    swrFormat = -1;
    if (layout.nb_channels < 1 || layout.nb_channels > 8 || rate < 1000 || rate > 384000) return false;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    // The copy frees what the destination held first: it must start empty.
    AVChannelLayout in{};
    // Some files give only a channel count; the resampler needs a real layout, so the usual one
    // for that count is taken.
    if (layout.order == AV_CHANNEL_ORDER_UNSPEC)
      av_channel_layout_default(&in, layout.nb_channels);
    else if (av_channel_layout_copy(&in, &layout) < 0)
      return false;
    const int rc = swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_S16, kRate, &in, AVSampleFormat(sampleFormat), rate,
                                       0, nullptr);
    av_channel_layout_uninit(&in);
    if (rc < 0 || !swr || swr_init(swr) < 0) return false;
    swrFormat = sampleFormat;
    swrChannels = layout.nb_channels;
    swrRate = rate;
    return true;
  }

  bool Fail(std::string* why, const std::string& text) {
    if (why) *why = text;
    return false;
  }

  // Decodes one more frame into `pending`; false at the end or on an error.
  bool Decode() {
    while (true) {
      // The last argument lets an I/O error count as a normal end, so a music file cut short does
      // not report failure.
      const int got = ReceiveFrame(format, codec, packet, frame, stream, eof, failed, true);
      if (got < 0) return Broken();
      if (got == 0) return false;
      if ((frame->format != swrFormat || frame->ch_layout.nb_channels != swrChannels ||
           frame->sample_rate != swrRate) &&
          !MakeConverter(frame->format, frame->ch_layout, frame->sample_rate)) {
        av_frame_unref(frame);
        return Broken();
      }
      // An upper bound that includes samples the resampler kept from earlier frames: at half of
      // kRate, 1024 frames in need room for 2048 or somewhat more.
      const int outMax = swr_get_out_samples(swr, frame->nb_samples);
      if (outMax < 0) return Broken();
      std::vector<std::int16_t> out(std::size_t(outMax) * 2);
      std::uint8_t* dst[1] = {reinterpret_cast<std::uint8_t*>(out.data())};
      const int n =
          swr_convert(swr, dst, outMax, const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
      av_frame_unref(frame);
      if (n < 0) return Broken();
      // Samples already read are dropped only now, once per decoded frame, instead of on every
      // Read.
      pending.erase(pending.begin(), pending.begin() + std::ptrdiff_t(pendingAt));
      pendingAt = 0;
      pending.insert(pending.end(), out.begin(), out.begin() + std::ptrdiff_t(n) * 2);
      // The resampler may swallow a short frame and give nothing yet; then another is decoded, so
      // true means that there is something to read.
      if (n > 0) return true;
    }
  }

  // Setting `eof` too makes a later ReceiveFrame stop asking for packets.
  bool Broken() {
    failed = true;
    eof = true;
    return false;
  }
};

Decoder::Decoder() : impl_(std::make_unique<Impl>()) {}
Decoder::~Decoder() = default;

std::unique_ptr<Decoder> Decoder::Open(const std::string& hostPath, std::string* why) {
  std::unique_ptr<Decoder> d(new Decoder);
  if (!d->impl_->input.OpenFile(hostPath, why) || !d->impl_->Setup(why)) return nullptr;
  return d;
}

std::unique_ptr<Decoder> Decoder::OpenMemory(const std::uint8_t* bytes, std::size_t size, std::string* why) {
  std::unique_ptr<Decoder> d(new Decoder);
  if (!d->impl_->input.OpenMemory(bytes, size, why)) return nullptr;
  // Must be set before the first Read, which checks it on each round.
  d->impl_->frameCap = kMemoryFrameCap;
  if (!d->impl_->Setup(why)) return nullptr;
  return d;
}

double Decoder::Duration() const {
  const Impl& m = *impl_;
  // The container's duration is in AV_TIME_BASE units and the stream's in its own time base.
  // Neither may be known; 0 then means unknown.
  if (m.format->duration > 0) return double(m.format->duration) / AV_TIME_BASE;
  const AVStream* s = m.format->streams[m.stream];
  if (s->duration > 0) return double(s->duration) * av_q2d(s->time_base);
  return 0;
}

// Returns fewer frames than asked only at the end, on an error or at the frame cap; Failed tells
// an error from the rest.
int Decoder::Read(std::int16_t* stereo, int frames) {
  Impl& m = *impl_;
  int done = 0;
  while (done < frames) {
    if (m.frameCap >= 0 && m.framesOut >= m.frameCap) break;
    const std::size_t have = (m.pending.size() - m.pendingAt) / 2;
    if (have == 0) {
      if (!m.Decode()) break;
      continue;
    }
    std::size_t n = std::min(have, std::size_t(frames - done));
    // With 100 frames left under the cap and 1152 pending, 100 are copied and the next round
    // stops.
    if (m.frameCap >= 0) n = std::min(n, std::size_t(m.frameCap - m.framesOut));
    std::memcpy(stereo + std::size_t(done) * 2, m.pending.data() + m.pendingAt, n * 2 * sizeof(std::int16_t));
    m.pendingAt += n * 2;
    done += int(n);
    m.framesOut += std::int64_t(n);
  }
  return done;
}

bool Decoder::Seek(double seconds) {
  Impl& m = *impl_;
  // Written as a negation so that NaN becomes 0 along with negative values.
  if (!(seconds >= 0)) seconds = 0;
  // Stream -1 in the call below means the time is in AV_TIME_BASE units: 2.5 seconds become
  // 2500000. The backward flag lands at or before that time, so playback may begin a little early.
  const std::int64_t ts = std::int64_t(seconds * AV_TIME_BASE);
  if (av_seek_frame(m.format, -1, ts, AVSEEK_FLAG_BACKWARD) < 0) {
    // Some files seek only by bytes: from the start, the only place a loop needs.
    if (seconds > 0 || avio_seek(m.format->pb, 0, SEEK_SET) < 0) return false;
  }
  // Also takes the decoder out of draining; without it, a file that had reached its end would give
  // nothing after a rewind.
  avcodec_flush_buffers(m.codec);
  m.pending.clear();
  m.pendingAt = 0;
  m.eof = false;
  // A new resampler forgets the samples the old one held back from before the seek.
  if (!m.ResetConverter()) return m.Broken();
  return true;
}

bool Decoder::Failed() const { return impl_->failed; }

}  // namespace plat::stream
