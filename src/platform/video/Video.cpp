/*
 * Decodes video files with FFmpeg into BGRA or planar 4:2:0 pictures and plays them against a
 * clock that the caller advances. A VideoFile yields one picture per call; a VideoPlayer gives its
 * file to a decoding thread that keeps a short queue filled, and Step takes the pictures that have
 * come due. The queue and the end flags are shared under one mutex, and one condition variable
 * wakes both sides. Sound is opened separately from the same path by a StreamSlot, and its
 * position is not compared with the picture clock.
 */
#include "platform/video/Video.h"

#include <algorithm>
#include <bit>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/stream/AvInput.h"
#include "platform/stream/Stream.h"
#include "platform/thread/Thread.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace plat::video {

namespace {

// Limit on the frames decoded from a file in memory; files on disk keep frameCap at -1, which
// means no limit.
constexpr int kMemoryFrameCap = 10000;
// Pictures the decoding thread keeps waiting; with this many queued it sleeps until Step takes
// one.
constexpr std::size_t kAhead = 3;
// Steps given as floats add up a little short of a frame's time.
constexpr double kSlack = 1e-4;

}  // namespace

struct VideoFile::Impl {
  stream::AvInput input;
  AVFormatContext* format = nullptr;  // input's
  AVCodecContext* codec = nullptr;
  SwsContext* sws = nullptr;
  SwsContext* swsPlanar = nullptr;  // to 4:2:0 when the stream's frames are not
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  int stream = -1;
  int sound = -1;
  int width = 0, height = 0;
  // Stays at 25 when Setup finds no believable rate.
  double rate = 25;
  int nextIndex = 0;
  int frameCap = -1;
  bool eof = false;
  bool failed = false;

  // Also runs after a Setup that stopped halfway, as these calls accept null. The format context
  // is left to input, which is destroyed after this body, so the codec goes first.
  ~Impl() {
    av_frame_free(&frame);
    av_packet_free(&packet);
    sws_freeContext(sws);
    sws_freeContext(swsPlanar);
    avcodec_free_context(&codec);
  }

  // Returns false in every case, so a failing step can report and leave in one statement.
  bool Fail(std::string* why, const std::string& text) {
    if (why) *why = text;
    return false;
  }

  // Videos come from the game folder or a mod: the usual video codecs only,
  // so that a damaged or odd file never reaches a rarely used decoder.
  static bool IsPlayableCodec(AVCodecID id) {
    switch (id) {
      case AV_CODEC_ID_MPEG4:
      case AV_CODEC_ID_H264:
      case AV_CODEC_ID_HEVC:
      case AV_CODEC_ID_VP8:
      case AV_CODEC_ID_VP9:
      case AV_CODEC_ID_AV1:
      case AV_CODEC_ID_THEORA:
      case AV_CODEC_ID_MPEG1VIDEO:
      case AV_CODEC_ID_MPEG2VIDEO:
      case AV_CODEC_ID_MJPEG:
        return true;
      default:
        return false;
    }
  }

  // Needs an opened input. On failure it frees nothing itself: the caller drops the VideoFile and
  // the destructor cleans up.
  bool Setup(std::string* why) {
    format = input.format;
    int rc = avformat_find_stream_info(format, nullptr);
    if (rc < 0) return Fail(why, "no stream information: " + stream::AvError(rc));
    const AVCodec* decoder = nullptr;
    stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (stream < 0 || !decoder) return Fail(why, "no video stream");
    if (!IsPlayableCodec(decoder->id)) return Fail(why, std::string("an unsupported video codec: ") + decoder->name);
    // A missing sound track is no error; the index stays negative and HasSound answers false.
    sound = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, stream, nullptr, 0);
    codec = avcodec_alloc_context3(decoder);
    if (!codec) return Fail(why, "no decoder context");
    rc = avcodec_parameters_to_context(codec, format->streams[stream]->codecpar);
    if (rc < 0) return Fail(why, "bad codec parameters: " + stream::AvError(rc));
    codec->thread_count = 1;  // the player's own thread is enough
    rc = avcodec_open2(codec, decoder, nullptr);
    if (rc < 0) return Fail(why, "the decoder refused: " + stream::AvError(rc));
    width = codec->width;
    height = codec->height;
    // The size accepted here becomes that of every picture handed out, and the buffer sizes are
    // computed from it.
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
      return Fail(why, "an unusual picture size " + std::to_string(width) + " x " + std::to_string(height));
    const AVRational r = av_guess_frame_rate(format, format->streams[stream], nullptr);
    // The sign tests come first to keep a zero denominator out of the division. 30000/1001 is
    // taken as 29.97, while 1000/1 is out of range and leaves 25.
    if (r.num > 0 && r.den > 0 && av_q2d(r) >= 1 && av_q2d(r) <= 240) rate = av_q2d(r);
    packet = av_packet_alloc();
    frame = av_frame_alloc();
    if (!packet || !frame) return Fail(why, "out of memory");
    return true;
  }

  // Marks a fault as an end too, so callers stop in the same way for both and Failed tells them
  // apart.
  bool Broken() {
    failed = true;
    eof = true;
    return false;
  }

  // The next decoded picture in `frame`.
  bool Decode() {
    // Negative is a fault, 0 the plain end, positive a picture.
    const int got = plat::stream::ReceiveFrame(format, codec, packet, frame, stream, eof, failed, false);
    return got < 0 ? Broken() : got > 0;
  }
};

VideoFile::VideoFile() : impl_(std::make_unique<Impl>()) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
VideoFile::~VideoFile() = default;

std::unique_ptr<VideoFile> VideoFile::Open(const std::string& hostPath, std::string* why) {
  std::unique_ptr<VideoFile> v(new VideoFile);
  if (!v->impl_->input.OpenFile(hostPath, why) || !v->impl_->Setup(why)) return nullptr;
  return v;
}

std::unique_ptr<VideoFile> VideoFile::OpenMemory(const std::uint8_t* bytes, std::size_t size, std::string* why) {
  std::unique_ptr<VideoFile> v(new VideoFile);
  if (!v->impl_->input.OpenMemory(bytes, size, why)) return nullptr;
  v->impl_->frameCap = kMemoryFrameCap;
  if (!v->impl_->Setup(why)) return nullptr;
  return v;
}

int VideoFile::Width() const { return impl_->width; }
int VideoFile::Height() const { return impl_->height; }
double VideoFile::FrameRate() const { return impl_->rate; }

// Prefers the video stream's own length, counted in its time base: 250000 units of 1/25000 s make
// 10 seconds. The container's length is the second choice, and 0 means neither is known.
double VideoFile::Duration() const {
  const Impl& m = *impl_;
  const AVStream* s = m.format->streams[m.stream];
  if (s->duration > 0) return double(s->duration) * av_q2d(s->time_base);
  if (m.format->duration > 0) return double(m.format->duration) / AV_TIME_BASE;
  return 0;
}

// Uses the container's count if it is positive and below 2^30, which fits an int. Otherwise it
// estimates from the duration, rounded: 4.01 s at 25 gives 100.25, so 100. 0 means unknown.
int VideoFile::FrameCount() const {
  const AVStream* s = impl_->format->streams[impl_->stream];
  if (s->nb_frames > 0 && s->nb_frames < (1 << 30)) return int(s->nb_frames);
  const double d = Duration() * impl_->rate;
  return d > 0 && d < double(1 << 30) ? int(d + 0.5) : 0;
}

std::string VideoFile::CodecName() const { return impl_->codec->codec ? impl_->codec->codec->name : "?"; }

bool VideoFile::HasSound() const { return impl_->sound >= 0; }

std::string VideoFile::SoundCodecName() const {
  if (impl_->sound < 0) return "";
  const AVCodecDescriptor* d = avcodec_descriptor_get(impl_->format->streams[impl_->sound]->codecpar->codec_id);
  return d ? d->name : "?";
}

namespace {

// The fourth byte of every BGRA pixel: four pixels at a time where SSE2 is,
// whole pixels where the top of a word is the fourth byte, else bytes.
void SetAlpha(std::uint8_t* pixels, std::size_t count, std::uint8_t alpha) {
  // Shared by the loops, each going on where the last stopped: of 10 pixels the SSE2 loop does 8
  // and the next loop 2.
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i keep = _mm_set1_epi32(0x00FFFFFF), top4 = _mm_set1_epi32(int(std::uint32_t(alpha) << 24));
  for (; i + 4 <= count; i += 4) {
    auto* at = reinterpret_cast<__m128i*>(pixels + 4 * i);
    _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(_mm_loadu_si128(at), keep), top4));
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    const std::uint32_t top = std::uint32_t(alpha) << 24;
    for (; i < count; ++i) {
      std::uint32_t p;
      // memcpy because the bytes need not be aligned for a 32-bit word.
      std::memcpy(&p, pixels + 4 * i, 4);
      p = (p & 0x00FFFFFFu) | top;
      std::memcpy(pixels + 4 * i, &p, 4);
    }
  } else {
    for (; i < count; ++i) pixels[4 * i + 3] = alpha;
  }
}

}  // namespace

// Decodes, converts and numbers one picture. False means the end, the frame cap or a fault, and
// the index advances only on success.
bool VideoFile::Next(Frame& out, std::uint8_t alpha) {
  Impl& m = *impl_;
  if (m.frameCap >= 0 && m.nextIndex >= m.frameCap) return false;
  if (!m.Decode()) return false;
  // A stream may change its size midway; the picture keeps the first size.
  m.sws = sws_getCachedContext(m.sws, m.frame->width, m.frame->height, AVPixelFormat(m.frame->format), m.width,
                               m.height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!m.sws || m.frame->width < 1 || m.frame->height < 1) {
    av_frame_unref(m.frame);
    return m.Broken();
  }
  out.width = m.width;
  out.height = m.height;
  out.pixels.resize(std::size_t(m.width) * std::size_t(m.height) * 4);
  std::uint8_t* dst[4] = {out.pixels.data(), nullptr, nullptr, nullptr};
  const int pitch[4] = {m.width * 4, 0, 0, 0};
  const int rows = sws_scale(m.sws, m.frame->data, m.frame->linesize, 0, m.frame->height, dst, pitch);
  av_frame_unref(m.frame);
  // With fewer rows, part of the buffer would not belong to this picture.
  if (rows != m.height) return m.Broken();
  SetAlpha(out.pixels.data(), out.pixels.size() / 4, alpha);
  out.planar = false;
  // The caller may pass a Frame that last held decoder planes; this lets them go.
  out.held.reset();
  out.index = m.nextIndex++;
  // Frames follow one another at the frame rate, whatever their stamps say.
  out.time = double(out.index) / m.rate;
  return true;
}

// Writes the luma rows, then half as many chroma rows with plane 1 in the left half and plane 2 in
// the right. At 640 x 480 and a pitch of 640, chroma starts at byte 307200 and the whole takes
// 460800 bytes. The pitch must be at least the width. A picture that is not planar copies nothing.
void Frame::CopyPlanarTo(std::uint8_t* dst, std::size_t dstPitch) const {
  if (!planar || !plane[0] || !plane[1] || !plane[2]) return;
  const std::size_t w = std::size_t(width), h = std::size_t(height);
  for (std::size_t y = 0; y < h; ++y) std::memcpy(dst + y * dstPitch, plane[0] + y * std::size_t(pitch[0]), w);
  std::uint8_t* chroma = dst + h * dstPitch;
  for (std::size_t y = 0; y < h / 2; ++y) {
    std::memcpy(chroma + y * dstPitch, plane[1] + y * std::size_t(pitch[1]), w / 2);
    std::memcpy(chroma + y * dstPitch + w / 2, plane[2] + y * std::size_t(pitch[2]), w / 2);
  }
}

bool VideoFile::NextPlanar(Frame& out) {
  Impl& m = *impl_;
  // The lowest bit of the OR is set if either side is odd. Such sizes do not halve evenly for
  // chroma, so the caller gets BGRA and must look at the planar flag.
  if ((m.width | m.height) & 1) return Next(out);
  if (m.frameCap >= 0 && m.nextIndex >= m.frameCap) return false;
  if (!m.Decode()) return false;
  const AVFrame& f = *m.frame;
  if (f.width < 1 || f.height < 1) {
    av_frame_unref(m.frame);
    return m.Broken();
  }
  const std::size_t w = std::size_t(m.width), h = std::size_t(m.height);
  out.width = m.width;
  out.height = m.height;
  // The pitch tests also send negative pitches, used for pictures stored bottom up, to the scaler.
  if (f.format == AV_PIX_FMT_YUV420P && f.width == m.width && f.height == m.height && f.linesize[0] >= m.width &&
      f.linesize[1] >= m.width / 2 && f.linesize[2] >= m.width / 2) {
    // The decoder's own planes, kept as they are (reference counted: the
    // decoder never writes a picture still held).
    AVFrame* keep = av_frame_alloc();
    if (!keep) {
      av_frame_unref(m.frame);
      return m.Broken();
    }
    // Moves the reference and leaves m.frame empty for the next decode, so this branch needs no
    // unref.
    av_frame_move_ref(keep, m.frame);
    // The plane pointers set below are good only while held, or a copy of it, lives.
    out.held = std::shared_ptr<const void>(keep, [](const void* p) {
      auto* held = static_cast<AVFrame*>(const_cast<void*>(p));
      av_frame_free(&held);
    });
    for (int k = 0; k < 3; ++k) {
      out.plane[k] = keep->data[k];
      out.pitch[k] = keep->linesize[k];
    }
  } else {
    out.held.reset();
    // Luma plus half as much chroma, in the layout CopyPlanarTo writes: both chroma planes share
    // each row, the second starting w / 2 bytes in.
    out.pixels.resize(w * h + w * (h / 2));
    std::uint8_t* luma = out.pixels.data();
    std::uint8_t* chroma = luma + w * h;
    // Another sampling, depth or size: scaled into the same planes.
    m.swsPlanar = sws_getCachedContext(m.swsPlanar, f.width, f.height, AVPixelFormat(f.format), m.width, m.height,
                                       AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!m.swsPlanar) {
      av_frame_unref(m.frame);
      return m.Broken();
    }
    std::uint8_t* dst[4] = {luma, chroma, chroma + w / 2, nullptr};
    const int pitch[4] = {m.width, m.width, m.width, 0};
    const int rows = sws_scale(m.swsPlanar, f.data, f.linesize, 0, f.height, dst, pitch);
    av_frame_unref(m.frame);
    if (rows != m.height) return m.Broken();
    for (int k = 0; k < 3; ++k) {
      // These point into out.pixels, so resizing that buffer makes them stale.
      out.plane[k] = dst[k];
      out.pitch[k] = pitch[k];
    }
  }
  out.planar = true;
  out.index = m.nextIndex++;
  out.time = double(out.index) / m.rate;
  return true;
}

// Tries a seek by time first and falls back to byte 0 of the input; false when both fail, with the
// position counters untouched.
bool VideoFile::Rewind() {
  Impl& m = *impl_;
  if (av_seek_frame(m.format, m.stream, 0, AVSEEK_FLAG_BACKWARD) < 0 && avio_seek(m.format->pb, 0, SEEK_SET) < 0)
    return false;
  // The decoder may still hold pictures from the old place, which would otherwise come out after
  // the rewind.
  avcodec_flush_buffers(m.codec);
  m.eof = false;
  m.nextIndex = 0;
  return true;
}

bool VideoFile::Failed() const { return impl_->failed; }

// ---- the player ----

struct VideoPlayer::Impl {
  std::unique_ptr<VideoFile> file;  // the decoding thread's alone once it runs
  std::unique_ptr<stream::StreamSlot> sound;
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Frame> ready;  // decoded, not shown
  bool done = false;        // the decoder reached the end
  bool failed = false;
  bool stop = false;
  std::thread thread;
  // Set before the thread starts and not changed afterwards, so Run reads it without the lock.
  bool planar = false;

  // Run touches none of the members from here on, so the caller's thread uses them without the
  // lock.
  Frame current;
  double clock = 0;
  int width = 0, height = 0;
  double rate = 25;

  // The decoding thread's loop: wait for room, decode, queue. The lock is not held while decoding,
  // so Step can take queued pictures meanwhile.
  void Run() {
    while (true) {
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return stop || ready.size() < kAhead; });
        if (stop) return;
      }
      Frame f;
      const bool got = planar ? file->NextPlanar(f) : file->Next(f);
      std::lock_guard lock(mutex);
      if (!got) {
        done = true;
        // Copied under the lock because the file itself belongs to this thread.
        failed = file->Failed();
        // Wakes a Step that waits for a picture which will not come.
        changed.notify_all();
        return;
      }
      ready.push_back(std::move(f));
      changed.notify_all();
    }
  }
};

VideoPlayer::VideoPlayer() : impl_(std::make_unique<Impl>()) {}

VideoPlayer::~VideoPlayer() {
  {
    std::lock_guard lock(impl_->mutex);
    // Set under the lock, or the thread could miss it between testing its condition and going to
    // sleep. The join then has to finish before the members it uses are destroyed.
    impl_->stop = true;
  }
  impl_->changed.notify_all();
  if (impl_->thread.joinable()) impl_->thread.join();
}

std::unique_ptr<VideoPlayer> VideoPlayer::Open(const std::string& hostPath, bool sound, std::string* why, bool planar) {
  std::unique_ptr<VideoPlayer> p(new VideoPlayer);
  Impl& m = *p->impl_;
  m.file = VideoFile::Open(hostPath, why);
  if (!m.file) return nullptr;
  m.width = m.file->Width();
  m.height = m.file->Height();
  m.rate = m.file->FrameRate();
  // Applies the same even-size rule as NextPlanar, so Planar agrees with the frames that arrive.
  m.planar = planar && ((m.width | m.height) & 1) == 0;
  if (sound && m.file->HasSound() && stream::WorkerRunning()) {
    m.sound = std::make_unique<stream::StreamSlot>();
    // A sound track that cannot be read leaves the picture silent.
    if (m.sound->Open(hostPath))
      m.sound->Command(stream::SlotCommand::Run);
    else
      m.sound.reset();
  }
  Impl* impl = &m;
  // Started last, once the fields Run reads are set. The pointer stays good when p is returned,
  // since Impl lives on the heap and does not move.
  m.thread = thread::Start("video", [impl] { impl->Run(); });
  return p;
}

bool VideoPlayer::Planar() const { return impl_->planar; }
int VideoPlayer::Width() const { return impl_->width; }
int VideoPlayer::Height() const { return impl_->height; }
double VideoPlayer::FrameRate() const { return impl_->rate; }

// Advances the clock and returns the newest picture due, or null when the shown one stays. Late
// pictures are skipped: at 25 a second with frame 4 shown at 0.16, a step of 0.1 reaches 0.26,
// passes frame 5 (0.20) and returns 6 (0.24). The result points at a member that a later Step
// overwrites.
const Frame* VideoPlayer::Step(double dt, std::uint8_t alpha) {
  Impl& m = *impl_;
  // The clock starts with the first frame shown.
  if (dt > 0 && m.current.index >= 0) m.clock += dt;
  bool fresh = false;
  std::unique_lock lock(m.mutex);
  while (true) {
    // The first frame shows at once; each next one when its time has come.
    const double due = m.current.index < 0 ? 0 : double(m.current.index + 1) / m.rate;
    if (m.clock + kSlack < due) break;
    // Blocks the caller until a due picture is decoded or the file ends.
    m.changed.wait(lock, [&] { return !m.ready.empty() || m.done; });
    // Still empty after the wait means the decoder is done, so the last picture stays.
    if (m.ready.empty()) break;
    m.current = std::move(m.ready.front());
    m.ready.pop_front();
    // There is room in the queue again, which the decoding thread may be waiting for.
    m.changed.notify_all();
    fresh = true;
  }
  lock.unlock();
  if (!fresh) return nullptr;
  // Done here because the decoding thread does not know this call's alpha; planar pictures have no
  // such byte.
  if (alpha != 255 && !m.current.planar)
    for (std::size_t i = 3; i < m.current.pixels.size(); i += 4) m.current.pixels[i] = alpha;
  return &m.current;
}

// The last picture gets its full time: with frame 99 at 25 a second, this turns true at 4.0 and
// not at 3.96. A file that gave no picture is finished as soon as the decoder is done.
bool VideoPlayer::IsFinished() const {
  Impl& m = *impl_;
  std::lock_guard lock(m.mutex);
  if (!m.done || !m.ready.empty()) return false;
  return m.current.index < 0 || m.clock + kSlack >= double(m.current.index + 1) / m.rate;
}

bool VideoPlayer::Failed() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->failed;
}

}  // namespace plat::video
