// Video files (Bink files of the game, and whatever else FFmpeg reads):
// frames decoded to 32-bit pixels in the A8R8G8B8 byte order (blue, green,
// red, alpha), ready to copy into a texture.
//
// A VideoFile decodes on the caller's thread. A VideoPlayer keeps a decoding
// thread three frames ahead of the picture shown, plays the file's sound
// through a stream slot, and steps its clock by the frames' real time; a
// frame that is due but not decoded yet is waited for, so the same steps
// always show the same frames.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat::video {

constexpr int kMaxSide = 4096;

struct Frame {
  Frame() = default;
  // Moved, never copied: a planar frame's planes may point into its pixels.
  Frame(Frame&&) = default;
  Frame& operator=(Frame&&) = default;
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  int index = -1;   // counted from 0 in decoding order
  double time = 0;  // seconds from the start
  int width = 0, height = 0;
  // Colour frames: width * height * 4 bytes of B, G, R, A, rows top-down.
  std::vector<std::uint8_t> pixels;
  // Planar frames: the 4:2:0 planes Y (width x height), U and V (width / 2
  // x height / 2), rows top-down, with their row pitches; in the decoder's
  // own picture, which `held` keeps, or in `pixels` when it was converted.
  bool planar = false;
  const std::uint8_t* plane[3] = {};
  int pitch[3] = {};
  std::shared_ptr<const void> held;

  // A planar frame in the device's D3DFMT_PLANAR420 layout at `dst` (rows
  // `dstPitch` bytes apart): the luma rows, then height / 2 rows each of a
  // U row and a V row.
  void CopyPlanarTo(std::uint8_t* dst, std::size_t dstPitch) const;
};

class VideoFile {
 public:
  // Null with the reason when the file holds no video that can be decoded.
  static std::unique_ptr<VideoFile> Open(const std::string& hostPath, std::string* why = nullptr);
  // Bytes in memory (copied); at most 10 000 frames are ever decoded.
  static std::unique_ptr<VideoFile> OpenMemory(const std::uint8_t* bytes, std::size_t size, std::string* why = nullptr);
  ~VideoFile();
  VideoFile(const VideoFile&) = delete;
  VideoFile& operator=(const VideoFile&) = delete;

  int Width() const;
  int Height() const;
  double FrameRate() const;  // frames a second (25 when the file does not say)
  double Duration() const;   // seconds; 0 when the container does not say
  int FrameCount() const;    // from the duration; 0 when unknown
  std::string CodecName() const;
  bool HasSound() const;
  std::string SoundCodecName() const;

  // The next frame with every alpha byte set to `alpha`; false at the end or
  // when the stream is damaged past going on (Failed then tells).
  bool Next(Frame& out, std::uint8_t alpha = 255);
  // The next frame as a planar 4:2:0 picture when both sides of the picture
  // are even (no colour conversion here), else as Next gives it, opaque.
  bool NextPlanar(Frame& out);
  bool Rewind();
  bool Failed() const;

 private:
  VideoFile();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

class VideoPlayer {
 public:
  // Opens the file and starts decoding; with `sound` its sound track plays
  // (when it has one and the stream worker runs).
  // With `planar` the frames come as NextPlanar gives them.
  static std::unique_ptr<VideoPlayer> Open(const std::string& hostPath, bool sound, std::string* why = nullptr,
                                           bool planar = false);
  ~VideoPlayer();
  VideoPlayer(const VideoPlayer&) = delete;
  VideoPlayer& operator=(const VideoPlayer&) = delete;

  int Width() const;
  int Height() const;
  double FrameRate() const;
  // Planar frames are on the way (Open's `planar` and even sides).
  bool Planar() const;
  // Moves the clock by real seconds; the frame now due when it is a new one
  // (its pixels stay valid until the next Step), else null. `alpha` goes
  // into B, G, R, A frames; planar ones are opaque.
  const Frame* Step(double dt, std::uint8_t alpha = 255);
  // The last frame has been shown for its whole duration.
  bool IsFinished() const;
  // Frames the decoder had to drop (damaged) or failed on.
  bool Failed() const;

  struct Impl;

 private:
  VideoPlayer();
  std::unique_ptr<Impl> impl_;
};

}  // namespace plat::video
