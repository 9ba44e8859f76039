// Streamed sound: compressed files (MP3 and whatever else FFmpeg reads)
// decoded to 44.1 kHz 16-bit stereo and fed to an OpenAL source by one
// worker thread, so music never stalls the frame.
//
// A Decoder reads a file on the caller's thread (opening and probing take
// about a millisecond). A StreamSlot owns one source; the main thread gives
// it commands (open, run, pause, halt, seek, loop) and reads its status
// (position, passes, duration, end) under a mutex held only to copy them.
// Only the worker plays, pauses and queues the source. At the end of the
// file a looping slot wraps to 0 without a gap and counts a pass; otherwise
// it drains and calls its completion callback (from the worker thread).
// Without a sound device the worker decodes in real time and throws the
// samples away, so positions, passes and ends still move.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace plat::stream {

constexpr int kRate = 44100;

class Decoder {
 public:
  // A file on disk (host path). Null with the reason when it cannot be read
  // as audio.
  static std::unique_ptr<Decoder> Open(const std::string& hostPath, std::string* why = nullptr);
  // Bytes in memory (copied); at most 10 minutes are ever decoded.
  static std::unique_ptr<Decoder> OpenMemory(const std::uint8_t* bytes, std::size_t size, std::string* why = nullptr);
  ~Decoder();
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  // Seconds; 0 when the container does not say.
  double Duration() const;
  // Up to `frames` interleaved stereo frames; fewer at the end; 0 at the end
  // or on a damaged stream (Failed then tells).
  int Read(std::int16_t* stereo, int frames);
  bool Seek(double seconds);
  bool Failed() const;

 private:
  Decoder();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

enum class SlotCommand { Halt, Pause, Run };

struct SlotStatus {
  double position = 0;  // seconds into the file
  double duration = 0;
  int passes = 0;      // times the file wrapped to its start
  bool ended = false;  // drained without a loop (the completion was called)
  bool open = false;
  bool error = false;
};

class StreamSlot {
 public:
  // `completed` runs on the worker thread when a file that does not loop has
  // played out.
  explicit StreamSlot(std::function<void()> completed = {});
  ~StreamSlot();
  StreamSlot(const StreamSlot&) = delete;
  StreamSlot& operator=(const StreamSlot&) = delete;

  // Probes and opens a file for the worker (halted, position 0). False when
  // it is no audio file; the slot then has no file.
  bool Open(const std::string& hostPath, std::string* why = nullptr);
  // Takes a decoder (tests: a fake file from memory).
  void OpenDecoder(std::unique_ptr<Decoder> decoder);
  void Command(SlotCommand command);
  void Seek(double seconds);
  void SetLoop(bool loop);
  // Hundredths of a decibel, -10000..0 (the main thread sets gain).
  void SetVolume(int hundredthsDb);
  SlotStatus Status() const;

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

// Starts the worker (after the sound device opened) and stops it (before it
// closes); every slot must be gone first.
void StartWorker();
void StopWorker();
bool WorkerRunning();
// One pass of the worker over every slot on the caller's thread, for a
// caller that mixes the device itself (offline rendering steps the slots in
// time with the blocks it renders, so the result does not hang on the
// clock). Refused (false) while the worker runs.
bool StepSlotsNow();

}  // namespace plat::stream
