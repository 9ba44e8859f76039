// An FFmpeg container opened from a file or from bytes in memory, shared by
// the stream decoder and the video decoder. Probing from memory is bounded,
// so a hostile file cannot make the reader read forever.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVIOContext;
struct AVPacket;

namespace plat::stream {

struct MemorySource;

class AvInput {
 public:
  AvInput();
  ~AvInput();
  AvInput(const AvInput&) = delete;
  AvInput& operator=(const AvInput&) = delete;

  bool OpenFile(const std::string& hostPath, std::string* why);
  // Copies the bytes.
  bool OpenMemory(const std::uint8_t* bytes, std::size_t size, std::string* why);
  AVFormatContext* format = nullptr;

 private:
  AVIOContext* io_ = nullptr;
  std::unique_ptr<MemorySource> memory_;
};

// The packet loop of both decoders: the next frame of `stream` decoded into
// `frame`, reading packets as the decoder asks for them. A damaged packet is
// skipped, as players do; at the end of the file the decoder gives what it
// holds. 1: a frame; 0: the end (`eof` set); -1: the decoder broke. A read
// that stops on an error sets `failed`, unless `ioErrorIsEnd` and the error
// is an I/O error (music files cut short end there).
int ReceiveFrame(AVFormatContext* format, AVCodecContext* codec, AVPacket* packet, AVFrame* frame, int stream,
                 bool& eof, bool& failed, bool ioErrorIsEnd);

// FFmpeg's text for an error code.
std::string AvError(int code);
// FFmpeg's own remarks (estimated durations and the like) stay out of the
// game's output; failures come back through the callers' reasons.
void QuietLibrary();

}  // namespace plat::stream
