/*
 * Plays decoded files through OpenAL sources from one background thread. Callers only leave their
 * wishes in a slot under its lock and read back a status; each step takes those wishes, does the
 * decoding and OpenAL work without the lock, then publishes the new state. Played buffers are
 * refilled and queued again, and without a device the file is still decoded by the clock, so
 * position and end keep working. Slots can also be stepped by hand, but only while the thread is
 * not running.
 */
#include <AL/al.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/sound/Sound.h"
#include "platform/stream/Stream.h"
#include "platform/thread/Thread.h"

namespace plat::stream {

namespace {

constexpr int kBufferFrames = 4096;  // about 93 ms
constexpr int kBuffers = 5;          // about 0.46 s queued

}  // namespace

// Held by shared_ptr, so a step in progress keeps it alive after its StreamSlot is gone.
struct StreamSlot::Impl {
  // ---- shared: guarded by `lock`, held only to copy ----
  std::mutex lock;
  SlotCommand command = SlotCommand::Halt;
  std::unique_ptr<Decoder> incoming;  // a newly opened file for the worker
  bool seekPending = false;
  double seekTo = 0;
  bool loop = false;
  float gain = 1;
  SlotStatus status;
  std::function<void()> completed;

  // ---- the worker's own ----
  std::unique_ptr<Decoder> decoder;
  unsigned source = 0;
  std::vector<unsigned> freeBuffers;
  std::deque<std::pair<unsigned, double>> queued;  // buffer, file second at its start
  double decodedAt = 0;                            // file second of the next frame decoded
  double playedBase = 0;                           // without a device: the position the clock moves
  bool eof = false;
  bool endPosted = false;
  int passes = 0;
  // The last command acted on; Pause and Halt are carried out once, when the command changes.
  SlotCommand applied = SlotCommand::Halt;
  std::chrono::steady_clock::time_point lastStep = std::chrono::steady_clock::now();

  ~Impl() { ReleaseSource(); }

  void ReleaseSource() {
    if (!source) return;
    alSourceStop(source);
    // Buffers still attached to a source cannot be deleted, so they are detached and the source
    // goes first.
    alSourcei(source, AL_BUFFER, 0);
    alDeleteSources(1, &source);
    source = 0;
    for (auto& q : queued) freeBuffers.push_back(q.first);
    queued.clear();
    if (!freeBuffers.empty()) alDeleteBuffers(ALsizei(freeBuffers.size()), freeBuffers.data());
    freeBuffers.clear();
  }

  bool EnsureSource() {
    // Called on each step, so a slot made before the device opens gets its source on the first
    // step after.
    if (source || !plat::sound::IsDeviceOpen()) return source != 0;
    // Clears an older error that would otherwise be taken for a failure of the calls below.
    alGetError();
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) {
      source = 0;
      return false;
    }
    // Relative to the listener, at distance zero and without rolloff: the music sounds the same
    // wherever the listener is.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source, AL_POSITION, 0, 0, 0);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0);
    freeBuffers.resize(kBuffers);
    alGenBuffers(kBuffers, freeBuffers.data());
    if (alGetError() != AL_NO_ERROR) {
      freeBuffers.clear();
      alDeleteSources(1, &source);
      source = 0;
      return false;
    }
    return true;
  }

  void Flush() {
    if (source) {
      alSourceStop(source);
      // Detaching takes back the whole queue, played or not, so each queued buffer can return to
      // the free list.
      alSourcei(source, AL_BUFFER, 0);
      for (auto& q : queued) freeBuffers.push_back(q.first);
    }
    queued.clear();
  }

  // Frames for one buffer, wrapping a looping file without a gap; 0 when
  // the file is out. decodedAt follows the file.
  int Decode(std::int16_t* out, int frames, bool looping, int* wraps) {
    // `got` counts all frames written in this call, `sinceWrap` those after the latest return to
    // the start.
    int got = 0, sinceWrap = 0;
    bool wrapped = false;
    while (got < frames && decoder && !eof) {
      const int n = decoder->Read(out + got * 2, frames - got);
      got += n;
      sinceWrap += n;
      if (n > 0) continue;
      // A file too short to loop ends instead of spinning.
      if (looping && (wrapped ? sinceWrap : decodedAt * kRate + got) > kRate / 20 && decoder->Seek(0)) {
        // Reached only if the pass just finished was longer than a twentieth of a second, counting
        // what earlier calls decoded, and the rewind worked.
        ++*wraps;
        wrapped = true;
        sinceWrap = 0;
        continue;
      }
      eof = true;
    }
    // If 1000 of 4096 frames finish the file and 3096 come from its start, the next frame lies
    // 3096 / kRate seconds in, whatever the position was before.
    decodedAt = wrapped ? double(sinceWrap) / kRate : decodedAt + double(got) / kRate;
    return got;
  }

  double Position() {
    double at = playedBase;
    if (source && !queued.empty()) {
      ALint offset = 0;
      // The offset counts from the start of the first buffer still queued, which is why the file
      // second of that buffer is added.
      alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
      at = queued.front().second + double(offset) / kRate;
    }
    const double length = decoder ? decoder->Duration() : 0;
    // A buffer may run across the loop point: one that starts at 9.95 s of a 10 s file gives 10.03
    // after 0.08 s, reported as 0.03.
    return length > 0 && at >= length ? std::fmod(at, length) : at;
  }

  // One round of work for the slot. The new file comes first, then the seek, then the command, so
  // a seek asked for after opening acts on the new file.
  void Step() {
    std::unique_ptr<Decoder> fresh;
    SlotCommand cmd;
    bool seek, looping;
    double seekSeconds;
    float volume;
    {
      std::lock_guard<std::mutex> g(lock);
      fresh = std::move(incoming);
      cmd = command;
      seek = seekPending;
      seekSeconds = seekTo;
      seekPending = false;
      looping = loop;
      volume = gain;
    }
    const auto now = std::chrono::steady_clock::now();
    const double elapsed = std::chrono::duration<double>(now - lastStep).count();
    // Renewed on each step, even while paused, so the time spent in a pause is not made up
    // afterwards.
    lastStep = now;
    if (fresh) {
      // What is queued belongs to the old file and would otherwise be heard before the new one.
      Flush();
      decoder = std::move(fresh);
      decodedAt = playedBase = 0;
      eof = endPosted = false;
      passes = 0;
    }
    if (seek && decoder) {
      Flush();
      eof = endPosted = false;
      // A place that cannot be reached falls back to the start, and the position follows.
      if (!decoder->Seek(seekSeconds)) decoder->Seek(0), seekSeconds = 0;
      decodedAt = playedBase = seekSeconds;
    }
    const bool hasSource = EnsureSource();
    if (hasSource) alSourcef(source, AL_GAIN, volume);
    // Run needs nothing here: the check of the source's state further down starts it, or resumes
    // it after a pause.
    if (cmd != applied) {
      if (cmd == SlotCommand::Pause && source) alSourcePause(source);
      if (cmd == SlotCommand::Halt) Flush();
      applied = cmd;
    }
    bool callCompleted = false;
    if (cmd == SlotCommand::Run && decoder) {
      int wraps = 0;
      if (hasSource) {
        ALint processed = 0;
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
        // OpenAL gives buffers back in the order they were queued, so the front of `queued` is the
        // one being removed.
        while (processed-- > 0 && !queued.empty()) {
          unsigned b = queued.front().first;
          alSourceUnqueueBuffers(source, 1, &b);
          freeBuffers.push_back(b);
          queued.pop_front();
        }
        std::vector<std::int16_t> pcm(std::size_t(kBufferFrames) * 2);
        while (!freeBuffers.empty() && !eof) {
          // Taken before decoding moves it: this is the file second at which the buffer begins,
          // needed by Position.
          const double at = decodedAt;
          const int n = Decode(pcm.data(), kBufferFrames, looping, &wraps);
          if (n <= 0) break;
          const unsigned b = freeBuffers.back();
          freeBuffers.pop_back();
          // Four bytes a frame, so a full buffer is 16384; the last one of a file may be shorter.
          alBufferData(b, AL_FORMAT_STEREO16, pcm.data(), ALsizei(n * 4), kRate);
          alSourceQueueBuffers(source, 1, &b);
          queued.emplace_back(b, at);
        }
        ALint state = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        // A starved source stopped by itself: start it again while the
        // command says run.
        if (state != AL_PLAYING && !queued.empty()) alSourcePlay(source);
        if (queued.empty()) playedBase = decodedAt;
        // The end of the file is not yet the end of the sound: the buffers still queued must play
        // out first.
        if (eof && queued.empty() && !endPosted) callCompleted = true;
      } else {
        // No device: the file is decoded in real time and thrown away.
        const int want = std::min(kRate, std::max(0, int(elapsed * kRate)));
        // `want` lies between 0 and one second of frames, so a long gap between steps cannot ask
        // for a huge block. The extra two samples keep the vector from being empty.
        std::vector<std::int16_t> pcm(std::size_t(want) * 2 + 2);
        Decode(pcm.data(), want, looping, &wraps);
        playedBase = decodedAt;
        if (eof && !endPosted) callCompleted = true;
      }
      passes += wraps;
    }
    std::function<void()> notify;
    {
      std::lock_guard<std::mutex> g(lock);
      status.open = decoder != nullptr;
      status.duration = decoder ? decoder->Duration() : 0;
      status.position = Position();
      status.passes = passes;
      status.error = decoder && decoder->Failed();
      if (callCompleted) {
        // Makes the callback run once per ending; a new file or a seek clears it.
        endPosted = true;
        status.ended = true;
        notify = completed;
      } else if (!eof) {
        status.ended = false;
      }
    }
    // Called after the slot's lock is released, so the callback may command, seek or reopen this
    // slot without a deadlock.
    if (notify) notify();
  }
};

namespace {

// Weak pointers let a slot die while it is still listed here.
struct Worker {
  std::mutex lock;
  std::vector<std::weak_ptr<StreamSlot::Impl>> slots;
  std::thread thread;
  std::atomic<bool> stop{false};
  std::condition_variable wake;
  bool running = false;
};
Worker& TheWorker() {
  static Worker w;
  return w;
}

// The slots still alive (under the worker's lock); the dead are forgotten.
std::vector<std::shared_ptr<StreamSlot::Impl>> LiveSlots(Worker& w) {
  std::vector<std::shared_ptr<StreamSlot::Impl>> live;
  for (auto it = w.slots.begin(); it != w.slots.end();) {
    if (auto p = it->lock()) {
      live.push_back(std::move(p));
      ++it;
    } else {
      it = w.slots.erase(it);
    }
  }
  return live;
}

void WorkerLoop() {
  Worker& w = TheWorker();
  std::unique_lock<std::mutex> g(w.lock);
  while (!w.stop) {
    std::vector<std::shared_ptr<StreamSlot::Impl>> live = LiveSlots(w);
    g.unlock();
    // The list's lock is not held while stepping, so slots can be created or deleted meanwhile,
    // even from a completion callback.
    for (auto& s : live) s->Step();
    live.clear();
    g.lock();
    // Ten milliseconds is short against the queued sound of about 0.46 s, so a late round does not
    // starve a source. Stopping ends the wait early.
    w.wake.wait_for(g, std::chrono::milliseconds(10), [&] { return w.stop.load(); });
  }
}

}  // namespace

StreamSlot::StreamSlot(std::function<void()> completed) : impl_(std::make_shared<Impl>()) {
  // Set before the slot is listed, because the worker may step it as soon as it is.
  impl_->completed = std::move(completed);
  Worker& w = TheWorker();
  std::lock_guard<std::mutex> g(w.lock);
  w.slots.push_back(impl_);
}

StreamSlot::~StreamSlot() {
  // The worker may be in the middle of a step: it drops its reference after
  // it; the source is released by whoever holds the last one, under the
  // worker's lock so the device is not closed meanwhile.
  Worker& w = TheWorker();
  std::lock_guard<std::mutex> g(w.lock);
  impl_.reset();
}

bool StreamSlot::Open(const std::string& hostPath, std::string* why) {
  // Opening and probing happen on the caller's thread with no lock held, so slow files do not hold
  // up the worker.
  std::unique_ptr<Decoder> d = Decoder::Open(hostPath, why);
  if (!d) {
    std::lock_guard<std::mutex> g(impl_->lock);
    impl_->status = SlotStatus{};
    return false;
  }
  OpenDecoder(std::move(d));
  return true;
}

// Leaves the slot halted with any older seek forgotten; playing needs a Run command afterwards.
// The decoder must not be null, as its duration is read here.
void StreamSlot::OpenDecoder(std::unique_ptr<Decoder> decoder) {
  std::lock_guard<std::mutex> g(impl_->lock);
  impl_->status = SlotStatus{};
  impl_->status.open = true;
  impl_->status.duration = decoder->Duration();
  impl_->incoming = std::move(decoder);
  impl_->command = SlotCommand::Halt;
  impl_->seekPending = false;
}

void StreamSlot::Command(SlotCommand command) {
  std::lock_guard<std::mutex> g(impl_->lock);
  impl_->command = command;
}

void StreamSlot::Seek(double seconds) {
  std::lock_guard<std::mutex> g(impl_->lock);
  impl_->seekPending = true;
  impl_->seekTo = seconds;
  // Shown at once, so a caller that asks right after seeking does not wait for the next step.
  impl_->status.position = seconds;
  impl_->status.ended = false;
}

void StreamSlot::SetLoop(bool loop) {
  std::lock_guard<std::mutex> g(impl_->lock);
  impl_->loop = loop;
}

void StreamSlot::SetVolume(int hundredthsDb) {
  // The worker makes the source; gain set before it exists is applied by it.
  std::lock_guard<std::mutex> g(impl_->lock);
  impl_->gain = plat::sound::GainOf(hundredthsDb);
}

SlotStatus StreamSlot::Status() const {
  std::lock_guard<std::mutex> g(impl_->lock);
  return impl_->status;
}

void StartWorker() {
  Worker& w = TheWorker();
  std::lock_guard<std::mutex> g(w.lock);
  if (w.running) return;
  // Lets the thread be started again after an earlier stop.
  w.stop = false;
  w.thread = plat::thread::Start("SQ stream", &WorkerLoop);
  w.running = true;
}

void StopWorker() {
  Worker& w = TheWorker();
  {
    std::lock_guard<std::mutex> g(w.lock);
    if (!w.running) return;
    // Set under the lock the worker checks it with, so the wake-up cannot fall between its check
    // and its wait.
    w.stop = true;
  }
  w.wake.notify_all();
  // Joined without the lock, which the worker needs to take again before it can leave its loop.
  w.thread.join();
  w.running = false;
}

bool WorkerRunning() { return TheWorker().running; }

bool StepSlotsNow() {
  Worker& w = TheWorker();
  std::vector<std::shared_ptr<StreamSlot::Impl>> live;
  {
    std::lock_guard<std::mutex> g(w.lock);
    // Two threads stepping the same slot would share its decoder and queue, so the call is refused
    // while the worker runs.
    if (w.running) return false;
    live = LiveSlots(w);
  }
  for (auto& s : live) s->Step();
  // The last reference of a slot deleted meanwhile goes under the lock, as
  // the worker's does.
  std::lock_guard<std::mutex> g(w.lock);
  live.clear();
  return true;
}

}  // namespace plat::stream
