// One named animation of an actor model: bone keys per frame, read lazily
// from the model archive on first use (its header companion gives the length
// at load time), sampled by time with linear blending between frames.
// Aiming copies carry their own keys and a controller that bends them frame
// by frame (AimingController).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/MathTypes.h"

class ActorModel;
class AimingController;
class PackArchive;

inline constexpr int kAnimTicksPerSecond = 4800;
// Marks a data file whose keys may be compact.
inline constexpr std::uint32_t kAnimCompactMagic = 0xFFFDDDEEu;

class Animation {
 public:
  Animation();
  ~Animation();
  Animation(const Animation&) = delete;
  Animation& operator=(const Animation&) = delete;

  // Reference count: a new animation holds one reference for its creator.
  void AddRef() { ++refs_; }
  // Deletes the animation at zero.
  void Release();
  int RefCount() const { return refs_; }

  // Parses a data file (full) or its header companion (header and kept frame
  // count only). first/last: the frame range, -1 for none. snap: the model's
  // reference pose animation (only frame 0 is kept). expectedBones: the
  // skeleton's bone count. False (logged with `what`) for damaged data; the
  // animation then keeps what it had.
  bool Parse(const std::uint8_t* data, std::size_t size, int first, int last, bool full, bool snap, int expectedBones,
             const char* what);

  // Lazy loading: the member is read and parsed on the first EnsureLoaded.
  void SetSource(std::shared_ptr<PackArchive> archive, std::string member, int first, int last, bool snap);
  void EnsureLoaded();
  bool IsLoaded() const { return !archive_; }
  // Frames are present (a failed load leaves none).
  bool HasFrames() const { return loadedFrames_ > 0; }

  int FrameCount() const { return frames_; }
  int TicksPerFrame() const { return ticks_; }
  int BoneCount() const { return bones_; }
  int DurationTicks() const { return frames_ > 0 ? (frames_ - 1) * ticks_ : 0; }
  float GetDuration() const { return float(DurationTicks()) / float(kAnimTicksPerSecond); }

  // Writes the pose at `seconds` (clamped into the animation) for every bone
  // whose mark is set (all bones when marks is null). An animation without
  // frames writes the identity.
  void Sample(float seconds, const std::uint8_t* marks, Matrix4* out);
  // Key of a loaded frame; the identity outside the frames.
  const Matrix4& Key(int frame, int bone) const;
  Matrix4& MutableKey(int frame, int bone);
  bool SharesKey(int frameA, int frameB, int bone) const;

  ActorModel* Model() const { return model_; }
  void SetModel(ActorModel* model) { model_ = model; }
  int ClassNumber() const { return class_; }
  void SetClassNumber(int c) { class_ = c; }

  // ---- aiming copies ----
  // A copy of every key of every (loaded) frame of `base`, unshared, with
  // `controller` (owned), which is applied at once.
  static Animation* CopyWithAiming(Animation* base, AimingController* controller);
  AimingController* Controller() const { return controller_; }
  // Replaces the controller (the old one is freed) without applying it.
  void SetController(AimingController* controller);
  Animation* Base() const { return base_; }
  // Whether this is `other` or an aiming copy of the same base.
  bool SameMotionAs(const Animation* other) const;
  // Copies the keys of the base back over this copy's keys and clears the
  // corrected flags.
  void RestoreFromBase();
  // Takes over the keys, flags and controller of `from` (a temporary copy).
  void TakeOver(Animation& from);
  // The instance copy a temporary copy hangs on (its reference count was raised).
  Animation* Linked() const { return linked_; }
  void SetLinked(Animation* a) { linked_ = a; }
  // Per-frame corrected flags.
  bool IsFrameCorrected(int frame) const;
  void SetFrameCorrected(int frame, bool on);

 private:
  void Clear();
  void CopyKeysFrom(const Animation& src);

  int refs_ = 1;
  int frames_ = 0;        // kept frames (known from the companion before loading)
  int loadedFrames_ = 0;  // frames whose keys are in memory
  int ticks_ = 0;
  int bones_ = 0;
  int class_ = 0;
  ActorModel* model_ = nullptr;
  // Keys, and per kept frame one key index per bone (equal indices: shared key).
  std::vector<Matrix4> keys_;
  std::vector<std::uint32_t> frameKeys_;
  // Lazy loading.
  std::shared_ptr<PackArchive> archive_;
  std::string member_;
  int first_ = -1, last_ = -1;
  bool snap_ = false;
  // Aiming.
  AimingController* controller_ = nullptr;
  Animation* base_ = nullptr;
  Animation* linked_ = nullptr;
  std::vector<std::uint8_t> corrected_;
};

// The rotation of a compact key: RotationY(-y) x RotationZ(z) x RotationX(x);
// kind 2 negates the rotation entries of the first and third rows.
Matrix4 CompactKeyMatrix(int kind, const float values[6]);
