/*
 * Opens an FFmpeg container from a path or from a private copy of bytes in memory, and runs the
 * loop that turns its packets into decoded frames. For memory, FFmpeg pulls data through a read
 * and a seek callback that share one position in the copy. That copy and the I/O context must
 * outlive the container, which decides the order of teardown.
 */
#include "platform/stream/AvInput.h"

#include <algorithm>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

namespace plat::stream {

// `at` stays between 0 and bytes.size(); both callbacks keep to that, so the subtraction in
// ReadMemory cannot wrap.
struct MemorySource {
  std::vector<std::uint8_t> bytes;
  std::size_t at = 0;
};

namespace {

int ReadMemory(void* opaque, std::uint8_t* buf, int size) {
  auto* m = static_cast<MemorySource*>(opaque);
  const std::size_t left = m->bytes.size() - m->at;
  // FFmpeg wants the end reported as this code, not as a read of 0 bytes.
  if (left == 0) return AVERROR_EOF;
  const std::size_t n = std::min(left, std::size_t(size));
  std::memcpy(buf, m->bytes.data() + m->at, n);
  m->at += n;
  return int(n);
}

std::int64_t SeekMemory(void* opaque, std::int64_t offset, int whence) {
  auto* m = static_cast<MemorySource*>(opaque);
  // A question about the size, not a move: the position stays.
  if (whence & AVSEEK_SIZE) return std::int64_t(m->bytes.size());
  std::int64_t base = 0;
  switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET:
      break;
    case SEEK_CUR:
      base = std::int64_t(m->at);
      break;
    case SEEK_END:
      base = std::int64_t(m->bytes.size());
      break;
    default:
      return -1;
  }
  const std::int64_t to = base + offset;
  // Exactly the size is allowed; the next read then reports the end.
  if (to < 0 || to > std::int64_t(m->bytes.size())) return -1;
  m->at = std::size_t(to);
  return to;
}

}  // namespace

int ReceiveFrame(AVFormatContext* format, AVCodecContext* codec, AVPacket* packet, AVFrame* frame, int stream,
                 bool& eof, bool& failed, bool ioErrorIsEnd) {
  while (true) {
    int rc = avcodec_receive_frame(codec, frame);
    if (rc == 0) return 1;
    if (rc == AVERROR_EOF) {
      eof = true;
      return 0;
    }
    if (rc != AVERROR(EAGAIN)) return -1;
    if (eof) return 0;
    rc = av_read_frame(format, packet);
    if (rc < 0) {
      // The null packet puts the decoder into draining: the following rounds hand out the frames
      // it still holds until it reports AVERROR_EOF.
      avcodec_send_packet(codec, nullptr);
      if (rc != AVERROR_EOF && !(ioErrorIsEnd && rc == AVERROR(EIO))) failed = true;
      eof = true;
      continue;
    }
    // The result is ignored on purpose: a packet the decoder rejects is dropped and the loop reads
    // the next.
    if (packet->stream_index == stream) (void)avcodec_send_packet(codec, packet);
    av_packet_unref(packet);
  }
}

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

void QuietLibrary() {
  static const bool once = (av_log_set_level(AV_LOG_FATAL), true);
  (void)once;
}

AvInput::AvInput() = default;

AvInput::~AvInput() {
  avformat_close_input(&format);
  // With custom I/O, closing the container leaves this context alone. The buffer is freed through
  // the context because FFmpeg may have replaced the one first given.
  if (io_) {
    av_freep(&io_->buffer);
    avio_context_free(&io_);
  }
}

bool AvInput::OpenFile(const std::string& hostPath, std::string* why) {
  QuietLibrary();
  const int rc = avformat_open_input(&format, hostPath.c_str(), nullptr, nullptr);
  if (rc < 0) {
    if (why) *why = "cannot open: " + AvError(rc);
    return false;
  }
  return true;
}

bool AvInput::OpenMemory(const std::uint8_t* bytes, std::size_t size, std::string* why) {
  QuietLibrary();
  memory_ = std::make_unique<MemorySource>();
  memory_->bytes.assign(bytes, bytes + size);
  constexpr int kBuffer = 16384;
  auto* buffer = static_cast<unsigned char*>(av_malloc(kBuffer));
  if (!buffer) return false;
  io_ = avio_alloc_context(buffer, kBuffer, 0, memory_.get(), &ReadMemory, nullptr, &SeekMemory);
  if (!io_) {
    av_free(buffer);
    return false;
  }
  format = avformat_alloc_context();
  if (!format) return false;
  format->pb = io_;
  format->flags |= AVFMT_FLAG_CUSTOM_IO;
  // Probing stops early: a hostile file may not make us read forever.
  format->probesize = 1 << 20;
  format->max_analyze_duration = 5 * AV_TIME_BASE;
  const int rc = avformat_open_input(&format, nullptr, nullptr, nullptr);
  // On failure FFmpeg has already freed `format` and set it to null, so the destructor does not
  // free it twice.
  if (rc < 0) {
    if (why) *why = "cannot open: " + AvError(rc);
    return false;
  }
  return true;
}

}  // namespace plat::stream
