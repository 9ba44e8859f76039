/*
 * Holds the key matrices of one animation, loads them from binary data and blends them per bone
 * for a given time. Keys lie in one array, and frameKeys_ maps each frame and bone to an index in
 * it, so frames can share a key. SetSource only notes where the data is; EnsureLoaded parses it
 * when Sample or a copy first needs it. CopyWithAiming builds a copy with separate keys that a
 * controller can bend without touching the base, and corrected_ marks the frames already bent.
 */
#include "models/Animation.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "core/Log.h"
#include "core/Maths.h"
#include "models/AimingController.h"
#include "packages/PackArchive.h"

namespace {

// Key returns a reference, so its answer for a frame or bone out of range has to outlive the call.
const Matrix4 kIdentity = Matrix4::Identity();

// Little-endian fields of an untrusted block.
struct Bytes {
  const std::uint8_t* p;
  std::size_t size;
  std::size_t pos = 0;

  // Reads check Left before they advance, so pos does not pass size and this unsigned subtraction
  // cannot wrap.
  std::size_t Left() const { return size - pos; }
  bool U8(std::uint8_t& v) {
    if (Left() < 1) return false;
    v = p[pos++];
    return true;
  }
  bool U32(std::uint32_t& v) {
    if (Left() < 4) return false;
    v = std::uint32_t(p[pos]) | std::uint32_t(p[pos + 1]) << 8 | std::uint32_t(p[pos + 2]) << 16 |
        std::uint32_t(p[pos + 3]) << 24;
    pos += 4;
    return true;
  }
  bool I32(int& v) {
    std::uint32_t u;
    if (!U32(u)) return false;
    v = int(std::int32_t(u));
    return true;
  }
  // False for short data or a value that is not finite.
  bool Floats(float* out, int n) {
    for (int i = 0; i < n; ++i) {
      std::uint32_t u;
      if (!U32(u)) return false;
      std::memcpy(&out[i], &u, 4);
      if (!std::isfinite(out[i])) return false;
    }
    return true;
  }
};

}  // namespace

// Takes three angles from v[0..2] and the translation from v[3..5]. Kind 2 also negates rows 0 and
// 2 of the rotation, a half turn that keeps handedness: with all values zero the diagonal becomes
// -1, 1, -1, 1.
Matrix4 CompactKeyMatrix(int kind, const float v[6]) {
  Matrix4 ry, rz, rx;
  MatrixRotationY(ry, -v[1]);
  MatrixRotationZ(rz, v[2]);
  MatrixRotationX(rx, v[0]);
  Matrix4 m = ry * rz * rx;
  if (kind == 2)
    for (int c = 0; c < 3; ++c) {
      m.m[0][c] = -m.m[0][c];
      m.m[2][c] = -m.m[2][c];
    }
  m.m[3][0] = v[3];
  m.m[3][1] = v[4];
  m.m[3][2] = v[5];
  return m;
}

Animation::Animation() = default;

Animation::~Animation() {
  if (linked_) {
    // A temporary copy ends: when nothing but the instance's table and this
    // link holds the instance copy, it takes over the newer bending.
    if (linked_->RefCount() == 2) linked_->TakeOver(*this);
    linked_->Release();
  }
  // After TakeOver this is the instance copy's former controller, because the two were swapped.
  // Deleting before the swap would hand over a dead pointer.
  delete controller_;
  if (base_) base_->Release();
}

// The object deletes itself with its last reference, so it must come from new and must not be
// touched by the caller afterwards.
void Animation::Release() {
  if (--refs_ > 0) return;
  delete this;
}

// The frame count, ticks and bone count stay as they are; only loadedFrames_ drops to 0, which
// makes Key answer with identity.
void Animation::Clear() {
  keys_.clear();
  frameKeys_.clear();
  loadedFrames_ = 0;
  corrected_.clear();
}

// With full false only the length is taken and the keys stay unloaded. Data is parsed into locals
// and members change after the last check, so a refused block leaves the animation as it was.
bool Animation::Parse(const std::uint8_t* data, std::size_t size, int first, int last, bool full, bool snap,
                      int expectedBones, const char* what) {
  Bytes in{data, size};
  auto refuse = [&](const char* why) {
    LogMessage(5, "Animation \"%s\": %s; refused", what ? what : "?", why);
    return false;
  };
  // Only a file that starts with the magic may hold compact keys.
  bool compact = false;
  // Reads from a copy, so that without the magic the first word is still there to be taken as the
  // frame count.
  Bytes peek = in;
  std::uint32_t magic;
  if (peek.U32(magic) && magic == kAnimCompactMagic) {
    compact = true;
    in.pos = 4;
  }
  int frames, ticks, bones;
  if (!in.I32(frames) || !in.I32(ticks) || !in.I32(bones)) return refuse("header is short");
  if (frames <= 0) return refuse("frame count is not positive");
  if (ticks <= 0) return refuse("ticks per frame are not positive");
  if (bones != expectedBones) return refuse("bone count differs from the skeleton's");

  // The frames kept: a range, or the kept count K stored after the frames.
  auto clampRange = [&](int& a, int& b) {
    // The lower bound for b is the clamped a, so at least one frame remains. With 10 frames, 4 to
    // 20 becomes 4 to 9, and 12 to 5 becomes 9 to 9.
    int ca = std::clamp(a, 0, frames - 1), cb = std::clamp(b, ca, frames - 1);
    if (ca != a || cb != b)
      LogMessage(4, "Animation \"%s\": frames %d to %d cut to %d to %d", what ? what : "?", a, b, ca, cb);
    a = ca, b = cb;
  };
  // The kept frame count K that follows the frames (or the header), in 1..F.
  auto readKept = [&](int& kept) {
    int k;
    if (!in.I32(k)) return false;
    kept = std::clamp(k, 1, frames);
    if (kept != k) LogMessage(4, "Animation \"%s\": kept frames %d cut to %d", what ? what : "?", k, kept);
    return true;
  };
  bool ranged = first != -1 && last != -1;
  if (!full) {
    int kept;
    if (ranged) {
      clampRange(first, last);
      kept = last - first + 1;
    } else if (!readKept(kept)) {
      return refuse("kept frame count is missing");
    }
    // Sample computes the duration as an int product, so the limit is tested here in 64 bits. A
    // single kept frame lasts 0 ticks and passes with any tick value.
    if (std::int64_t(kept - 1) * ticks > INT32_MAX) return refuse("lasts longer than a tick count holds");
    Clear();
    frames_ = snap ? 1 : kept;
    ticks_ = ticks;
    bones_ = bones;
    return true;
  }

  // Every frame needs at least 4 bytes and one byte per bone.
  int toRead = snap ? 1 : frames;
  if (ranged && !snap) {
    clampRange(first, last);
    // Reading starts at frame 0 even when the range begins later, because a frame in the range may
    // reuse a key from before it.
    toRead = last + 1;
  }
  // Checked before anything is allocated, so a false frame count cannot request a huge table;
  // dividing avoids an overflowing product. For 10 frames of 20 bones at least 240 bytes must be
  // left.
  if (std::size_t(toRead) > in.Left() / (4 + std::size_t(bones))) return refuse("data is short");

  std::vector<Matrix4> keys;
  std::vector<std::uint32_t> frameKeys(std::size_t(toRead) * std::size_t(bones));
  for (int f = 0; f < toRead; ++f) {
    if (in.Left() < 4) return refuse("data is short");
    in.pos += 4;
    for (int b = 0; b < bones; ++b) {
      std::uint8_t present;
      if (!in.U8(present)) return refuse("data is short");
      std::size_t slot = std::size_t(f) * bones + b;
      if (!present) {
        if (f == 0) return refuse("frame 0 shares a key");
        // Copies the index, not the matrix, so a run of frames without own keys points at one key.
        // Frame 0 has no predecessor and must bring all its keys.
        frameKeys[slot] = frameKeys[slot - std::size_t(bones)];
        continue;
      }
      std::uint8_t kind = 0;
      if (compact && !in.U8(kind)) return refuse("data is short");
      Matrix4 m = Matrix4::Identity();
      if (kind == 0) {
        // Three floats for each of the four rows; the fourth column keeps its identity values.
        float v[12];
        if (!in.Floats(v, 12)) return refuse("a full key is short or not finite");
        for (int r = 0; r < 4; ++r)
          for (int c = 0; c < 3; ++c) m.m[r][c] = v[r * 3 + c];
      } else if (kind == 1 || kind == 2) {
        float v[6];
        if (!in.Floats(v, 6)) return refuse("a compact key is short or not finite");
        m = CompactKeyMatrix(kind, v);
      } else {
        return refuse("unknown key kind");
      }
      frameKeys[slot] = std::uint32_t(keys.size());
      keys.push_back(m);
    }
  }

  // Snap keeps frame 0 alone and ignores any range. Without a range all frames were read, which
  // leaves the reader right at the kept count.
  int keepFrom = 0, kept = toRead;
  if (snap) {
    kept = 1;
  } else if (ranged) {
    keepFrom = first;
    kept = last - first + 1;
  } else if (!readKept(kept)) {
    return refuse("kept frame count is missing");
  }

  if (std::int64_t(kept - 1) * ticks > INT32_MAX) return refuse("lasts longer than a tick count holds");
  // Keep the frames [keepFrom, keepFrom + kept) and only the keys they use.
  Clear();
  // Numbers the used keys in order of first use, which preserves sharing: old indices 5, 9, 5
  // become 0, 1, 0.
  std::vector<std::uint32_t> remap(keys.size(), UINT32_MAX);
  frameKeys_.resize(std::size_t(kept) * bones);
  for (int f = 0; f < kept; ++f)
    for (int b = 0; b < bones; ++b) {
      std::uint32_t k = frameKeys[std::size_t(f + keepFrom) * bones + b];
      if (remap[k] == UINT32_MAX) {
        remap[k] = std::uint32_t(keys_.size());
        keys_.push_back(keys[k]);
      }
      frameKeys_[std::size_t(f) * bones + b] = remap[k];
    }
  frames_ = loadedFrames_ = kept;
  ticks_ = ticks;
  bones_ = bones;
  corrected_.assign(std::size_t(kept), 0);
  return true;
}

void Animation::SetSource(std::shared_ptr<PackArchive> archive, std::string member, int first, int last, bool snap) {
  archive_ = std::move(archive);
  member_ = std::move(member);
  first_ = first;
  last_ = last;
  snap_ = snap;
}

// A set archive_ means that loading is pending. It is dropped on success and failure alike, so a
// failed load is not tried again.
void Animation::EnsureLoaded() {
  if (!archive_) return;
  std::vector<std::uint8_t> data;
  int expected = bones_;
  if (!archive_->ReadEntry(member_, data))
    LogMessage(5, "Animation data \"%s\" cannot be read; the animation keeps the bind pose", member_.c_str());
  else
    Parse(data.data(), data.size(), first_, last_, true, snap_, expected, member_.c_str());
  archive_.reset();
  member_.clear();
  member_.shrink_to_fit();
}

const Matrix4& Animation::Key(int frame, int bone) const {
  if (frame < 0 || frame >= loadedFrames_ || bone < 0 || bone >= bones_) return kIdentity;
  return keys_[frameKeys_[std::size_t(frame) * bones_ + bone]];
}

// Has no range check, and a write reaches every frame that shares the key. After CopyKeysFrom each
// slot has its own key, so there a write stays in one frame.
Matrix4& Animation::MutableKey(int frame, int bone) { return keys_[frameKeys_[std::size_t(frame) * bones_ + bone]]; }

// Compares indices, so equal matrices stored twice do not count as shared.
bool Animation::SharesKey(int a, int b, int bone) const {
  if (a < 0 || b < 0 || a >= loadedFrames_ || b >= loadedFrames_ || bone < 0 || bone >= bones_) return false;
  return frameKeys_[std::size_t(a) * bones_ + bone] == frameKeys_[std::size_t(b) * bones_ + bone];
}

// Fills out only for marked bones, or for all when marks is null; other elements keep their
// content. With 10 ticks per frame, tick 25 gives f = 2.5 and blends frames 2 and 3 half and half.
void Animation::Sample(float seconds, const std::uint8_t* marks, Matrix4* out) {
  EnsureLoaded();
  if (loadedFrames_ <= 0) {
    for (int b = 0; b < bones_; ++b)
      if (!marks || marks[b]) out[b] = kIdentity;
    return;
  }
  // The last frame sits exactly at dur, so later times hold it, while negative and non-finite
  // times give frame 0.
  int dur = (loadedFrames_ - 1) * ticks_;
  double ticks = std::isfinite(seconds) ? double(seconds) * kAnimTicksPerSecond : 0.0;
  // Truncated to a tick; the small allowance keeps a time that is a whole
  // tick in decimal (the duration itself) from falling one tick short.
  int k = int(std::clamp(ticks + 1e-3, 0.0, double(dur)));
  float f = float(k) / float(ticks_);
  int f0 = std::min(int(std::floor(f)), loadedFrames_ - 1);
  int f1 = std::min(int(std::ceil(f)), loadedFrames_ - 1);
  float w = f - float(f0);
  // Both neighbours must be bent before they are blended. The mark keeps a frame from being
  // corrected again, also when f0 equals f1.
  if (controller_ && controller_->Enabled())
    for (int fr : {f0, f1})
      if (!IsFrameCorrected(fr)) {
        SetFrameCorrected(fr, true);
        controller_->ApplyToFrame(*this, fr);
      }
  for (int b = 0; b < bones_; ++b) {
    if (marks && !marks[b]) continue;
    std::uint32_t k0 = frameKeys_[std::size_t(f0) * bones_ + b];
    std::uint32_t k1 = frameKeys_[std::size_t(f1) * bones_ + b];
    if (k0 == k1) {
      out[b] = keys_[k0];
      continue;
    }
    const Matrix4 &a = keys_[k0], &c = keys_[k1];
    for (int r = 0; r < 4; ++r)
      for (int col = 0; col < 4; ++col) out[b].m[r][col] = (1 - w) * a.m[r][col] + w * c.m[r][col];
  }
}

// Gives every frame and bone its own key, undoing the sharing, so that bending one frame does not
// change others. The source must be loaded already, since Key does not load.
void Animation::CopyKeysFrom(const Animation& src) {
  frames_ = src.frames_;
  loadedFrames_ = src.loadedFrames_;
  ticks_ = src.ticks_;
  bones_ = src.bones_;
  keys_.resize(std::size_t(loadedFrames_) * bones_);
  frameKeys_.resize(keys_.size());
  for (int f = 0; f < loadedFrames_; ++f)
    for (int b = 0; b < bones_; ++b) {
      std::size_t slot = std::size_t(f) * bones_ + b;
      keys_[slot] = src.Key(f, b);
      frameKeys_[slot] = std::uint32_t(slot);
    }
  corrected_.assign(std::size_t(loadedFrames_), 0);
}

// The copy holds a reference to the base and owns the controller, which its destructor deletes.
// Apply comes last because it works on the copied keys.
Animation* Animation::CopyWithAiming(Animation* base, AimingController* controller) {
  base->EnsureLoaded();
  auto* a = new Animation;
  a->model_ = base->model_;
  a->class_ = base->class_;
  a->base_ = base;
  base->AddRef();
  a->CopyKeysFrom(*base);
  a->controller_ = controller;
  if (controller) controller->Apply(*a, *base);
  return a;
}

void Animation::SetController(AimingController* controller) {
  // Without this check, setting the same controller again would delete it and keep the dangling
  // pointer.
  if (controller_ == controller) return;
  delete controller_;
  controller_ = controller;
}

// A copy stands for its base, so two copies of one base match, and so do a copy and its base.
bool Animation::SameMotionAs(const Animation* other) const {
  if (!other) return false;
  if (other == this) return true;
  const Animation* a = base_ ? base_ : this;
  const Animation* b = other->base_ ? other->base_ : other;
  return a == b;
}

// Also clears the corrected marks, so an enabled controller bends the frames anew when they are
// next sampled. Does nothing on an animation without a base.
void Animation::RestoreFromBase() {
  if (!base_) return;
  base_->EnsureLoaded();
  CopyKeysFrom(*base_);
}

// Leaves the older keys and controller in from, whose destructor then frees them. Ticks and bone
// count are not carried over, so both must agree in them.
void Animation::TakeOver(Animation& from) {
  keys_.swap(from.keys_);
  frameKeys_.swap(from.frameKeys_);
  corrected_.swap(from.corrected_);
  frames_ = from.frames_;
  loadedFrames_ = from.loadedFrames_;
  std::swap(controller_, from.controller_);
}

bool Animation::IsFrameCorrected(int frame) const {
  return frame >= 0 && std::size_t(frame) < corrected_.size() && corrected_[std::size_t(frame)];
}

void Animation::SetFrameCorrected(int frame, bool on) {
  if (frame >= 0 && std::size_t(frame) < corrected_.size()) corrected_[std::size_t(frame)] = on ? 1 : 0;
}
