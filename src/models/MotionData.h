// An actor's animation mixer. Motion items are channels keyed by
// state | (hands type << 16); the first item plays, the others fade out. Each
// item plays a ladder of stages, each stage one animation with its own time,
// speed, direction, loop mode and bone subset. Advanced and applied every
// frame; saved with the actor.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "core/MathTypes.h"

class Animation;
class TextReader;
class TextWriter;

// One animation played by a ladder.
struct MStage {
  enum Mode : int { kWhole = 0, kSubtree = 1, kNothing = 2 };
  enum Loop : int { kOnce = 0, kLoop = 1, kHoldEnd = 3 };  // any other value: ping-pong

  // Holds a reference to the animation; the end is its duration.
  explicit MStage(Animation* animation);
  ~MStage();
  // From the small-block pool.
  static void* operator new(std::size_t n);
  static void operator delete(void* p);

  MStage(const MStage&) = delete;
  MStage& operator=(const MStage&) = delete;

  // Moves the time on; false when a stage that plays once has run out.
  // `changed` turns false once a held stage has been held for two frames.
  bool Advance(float dt, bool* changed);
  // Writes this stage's pose into (or over) `target`, one matrix per bone.
  void Apply(Matrix4* target) const;

  Animation* animation = nullptr;
  bool blend = false;  // false: replaces the bones; true: blends with `weight`
  int mode = kWhole;
  float weight = 1;
  int bone = 0;       // subtree root for kSubtree
  int direction = 1;  // > 0 forward, < 0 backward; 3 and -3 freeze at the start
  float start = 0;
  float end = 0;
  float speed = 1;
  int loop = kLoop;
  bool hold = false;  // frozen by the caller (not saved)
  float current = 0;
  int touched = 0;  // frames spent holding
  MStage* next = nullptr;
};

class MotionLadder {
 public:
  explicit MotionLadder(MStage* first = nullptr);
  ~MotionLadder();  // deletes the stages
  // From the small-block pool.
  static void* operator new(std::size_t n);
  static void operator delete(void* p);

  MotionLadder(const MotionLadder&) = delete;
  MotionLadder& operator=(const MotionLadder&) = delete;

  void Append(MStage* stage);
  void Clear();
  // Back to the first stage, every stage at its start time.
  void Rewind();
  // Advances every stage from the current one; each stage that ends moves
  // the current stage one on. False once no current stage remains.
  bool Advance(float dt, bool* changed);
  bool Step(float dt, bool* changed) { return Advance(dt, changed); }
  void Apply(Matrix4* target) const;

  MStage* Head() const { return head_; }
  MStage* Tail() const { return tail_; }
  MStage* Current() const { return current_; }
  // Position of the current stage (the stage count once finished).
  int CurrentIndex() const;
  void SetCurrentIndex(int index);
  int Count() const;

 private:
  MStage* head_ = nullptr;
  MStage* tail_ = nullptr;
  MStage* current_ = nullptr;
};

struct MDItem {
  MDItem(int* boneCount, int key, MotionLadder* ladder);
  ~MDItem();
  // From the small-block pool.
  static void* operator new(std::size_t n);
  static void operator delete(void* p);

  MDItem(const MDItem&) = delete;
  MDItem& operator=(const MDItem&) = delete;

  bool Advance(float dtAnim, float dtBlend, bool* changed);
  // Own bone matrices (identity), made when the item first fades out.
  void AllocateMatrices();

  int* boneCount;
  std::vector<Matrix4> matrices;
  int key;
  MotionLadder* ladder;
  bool fadingIn = true;
  float weight = 0;
  float speed = 2.0f;  // weight per second
  MDItem* next = nullptr;
};

class MotionData {
 public:
  // Finds an animation by its saved name (a reference taken for the caller),
  // or null when the model does not know it.
  using AnimationResolver = std::function<Animation*(const std::string& name)>;
  // Name under which an animation is saved (an aiming copy: its base's).
  using AnimationNamer = std::function<std::string(const Animation*)>;

  explicit MotionData(int* boneCount);
  ~MotionData();
  MotionData(const MotionData&) = delete;
  MotionData& operator=(const MotionData&) = delete;

  void Clear();
  // Makes the item with `key` the playing one; takes the ladder.
  void SetLadder(int key, MotionLadder* ladder);
  // True when the pose changed.
  bool Advance(float dtAnim, float dtBlend);
  // Writes the blended pose into the bone matrices (one per bone).
  void Apply(Matrix4* boneMatrices);

  int IndexOf(int key) const;
  int IndexOf(int state, int handsType) const { return IndexOf(state | (handsType << 16)); }
  int IndexOfState(int key) const;
  void ResetLadder(int key, bool hold);
  void SetFadeTime(int key, float seconds);
  float GetProgress() const;
  bool IsBlending() const { return head_ && head_->next; }

  MDItem* Head() const { return head_; }
  MDItem* FadingOut() const { return fadingOut_; }
  int ItemCount() const;
  // Every stage of every item (the fading-out one too).
  template <class F>
  void ForEachStage(F&& f) const {
    for (MDItem* i = head_; i; i = i->next)
      if (i->ladder)
        for (MStage* s = i->ladder->Head(); s; s = s->next) f(*s);
    if (fadingOut_ && fadingOut_->ladder)
      for (MStage* s = fadingOut_->ladder->Head(); s; s = s->next) f(*s);
  }
  // The stage that plays `anim`, or null.
  MStage* FindStageUsing(const Animation* anim) const;

  void Save(TextWriter& out, const AnimationNamer& name) const;
  // Replaces the items with the saved ones. Unknown animations drop their
  // stage, bad modes and bones apply nothing, the current index is clamped.
  void Load(TextReader& in, const AnimationResolver& resolve);

 private:
  void FadeOutHead();
  int* boneCount_;
  MDItem* head_ = nullptr;
  MDItem* fadingOut_ = nullptr;
};
