/*
 * Plays an actor's animations and mixes them into one pose. Time flows down from
 * MotionData::Advance through items and ladders to stages, and a change flag comes back up so that
 * the caller can skip Apply when nothing moved. SetLadder puts the wanted item at the head and
 * lets the former head fade; Apply then averages the items by weight. When the list runs empty,
 * its last item moves to a separate fading-out slot. Ownership follows the same tree: MotionData
 * deletes items, items their ladder, ladders their stages, and a stage releases its animation.
 */
#include "models/MotionData.h"

#include <algorithm>
#include <cmath>

#include "core/Log.h"
#include "core/Maths.h"
#include "core/SmallBlockPool.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "models/ActorModel.h"
#include "models/Animation.h"

// Both operators come as a pair because a block taken from the pool has to go back to that pool,
// not to the global heap.
#define SQ_POOLED(T)                                                        \
  void* T::operator new(std::size_t n) { return SmallBlockPool::Alloc(n); } \
  void T::operator delete(void* p) { SmallBlockPool::Free(p); }

SQ_POOLED(MStage)
SQ_POOLED(MotionLadder)
SQ_POOLED(MDItem)
#undef SQ_POOLED

// ---- MStage ----

MStage::MStage(Animation* a) : animation(a) {
  // The reference taken here is the one the destructor releases. Without an animation the end
  // stays 0.
  if (animation) {
    animation->AddRef();
    end = animation->GetDuration();
  }
}

MStage::~MStage() {
  if (animation) animation->Release();
}

namespace {

// While held, the third held frame on reports no change.
void HeldFrame(int& touched, bool* changed) {
  if (touched > 1)
    *changed = false;
  else
    ++touched;
}

}  // namespace

// The forward and backward halves mirror each other. The flag is only ever turned false here, so
// the caller sets it to true first. A play-once stage that runs out returns false with its time
// left outside the range.
bool MStage::Advance(float dt, bool* changed) {
  const float length = end - start;
  if (direction >= 0) {
    if (!hold) {
      // Direction 3 pins the time to the start, but not for a play-once stage: that one runs on,
      // so it can still end.
      if (direction == 3 && loop != kOnce)
        current = start;
      else
        current += dt * speed;
      // Restarts the count of held frames, so a later hold again reports two changed frames before
      // it goes quiet.
      touched = 0;
    } else {
      HeldFrame(touched, changed);
    }
    // A NaN would fail both range tests below and stay for good, so a broken time restarts the
    // stage.
    if (!std::isfinite(current)) current = start;
    if (current > end) {
      if (loop == kOnce) return false;
      if (loop == kLoop) {
        // Wraps the overshoot back into the range: with start 1, end 3 and time 3.5, the length is
        // 2, the remainder 0.5 and the new time 1.5. A whole number of lengths past the end, such
        // as 5, lands on the end. A range of no length divides by the time instead, which keeps
        // zero out of fmod.
        float len = length > 0 ? length : current;
        if (len > 0) {
          float r = std::fmod(current - end, len);
          current = r == 0 ? end : end - len + r;
        } else {
          current = end;
        }
      } else if (loop == kHoldEnd) {
        current = end;
        HeldFrame(touched, changed);
      } else if (length <= 0) {
        // A ping-pong over no time holds.
        current = end;
      } else {
        // Ping-pong mirrors the time at the end and turns round: end 2 and time 2.3 give 1.7, with
        // direction 1 now -1. A step longer than the range can land before the start, and the
        // remainder then folds it back inside: 0 to 2 with time 4.5 gives -0.5, then 1.5.
        current = 2 * end - current;
        direction = -direction;
        if (current < start) {
          float r = std::fmod(start - current, length);
          current = r == 0 ? start : start + length - r;
        }
      }
    }
  } else {
    if (!hold) {
      if (direction == -3 && loop != kOnce)
        current = start;
      else
        current -= dt * speed;
      touched = 0;
    } else {
      HeldFrame(touched, changed);
    }
    if (!std::isfinite(current)) current = start;
    if (current < start) {
      if (loop == kOnce) return false;
      if (loop == kLoop) {
        // Wraps backwards: start 1, end 3 and time 0.5 give 2.5. With no length the overshoot is
        // divided by itself, leaves no remainder and puts the time on the start.
        float len = length > 0 ? length : start - current;
        if (len > 0) {
          float r = std::fmod(start - current, len);
          current = r == 0 ? start : start + len - r;
        } else {
          current = start;
        }
      } else if (loop == kHoldEnd) {
        current = start;
        HeldFrame(touched, changed);
      } else if (length <= 0) {
        current = start;
      } else {
        // Mirrors at the start: start 1 and time 0.7 give 1.3, and the stage runs forward again.
        current = 2 * start - current;
        direction = -direction;
        if (current > end) {
          float r = std::fmod(current - end, length);
          current = r == 0 ? end : end - length + r;
        }
      }
    }
  }
  // A loaded start may be negative; the time handed to the animation may not.
  if (current < 0) current = 0;
  return true;
}

void MStage::Apply(Matrix4* target) const {
  if (!animation || mode == kNothing) return;
  ActorModel* model = animation->Model();
  if (!model) {
    // A stage of an animation without a model: its keys as they are.
    if (mode == kWhole && !blend) animation->Sample(current, nullptr, target);
    return;
  }
  const ActorSkeleton& sk = model->Skeleton();
  // Bones are matched by index, so differing counts can't be paired up. The target keeps what
  // earlier stages wrote.
  if (sk.Count() != animation->BoneCount()) return;
  if (!blend) {
    if (mode == kWhole)
      sk.ApplyWhole(*animation, current, target);
    else if (mode == kSubtree)
      sk.ApplySubtree(*animation, current, bone, model->ReferenceKeys(), target);
  } else {
    if (mode == kWhole)
      sk.BlendWhole(*animation, current, weight, target);
    else if (mode == kSubtree)
      sk.BlendSubtree(*animation, current, bone, weight, target);
  }
}

// ---- MotionLadder ----

MotionLadder::MotionLadder(MStage* first) {
  if (first) Append(first);
}

MotionLadder::~MotionLadder() { Clear(); }

// Takes ownership of the stage and cuts any link it had to another list.
void MotionLadder::Append(MStage* stage) {
  if (!stage) return;
  stage->next = nullptr;
  if (tail_)
    tail_->next = stage;
  else
    head_ = current_ = stage;
  tail_ = stage;
  // Matters for a ladder that has run out: the new stage becomes the current one and the ladder
  // plays on.
  if (!current_) current_ = stage;
}

void MotionLadder::Clear() {
  for (MStage* s = head_; s;) {
    MStage* n = s->next;
    delete s;
    s = n;
  }
  head_ = tail_ = current_ = nullptr;
}

// Restores the times and the current stage; directions, holds and held-frame counts stay as they
// are.
void MotionLadder::Rewind() {
  current_ = head_;
  for (MStage* s = head_; s; s = s->next) s->current = s->start;
}

bool MotionLadder::Advance(float dt, bool* changed) {
  *changed = false;
  // Walks with its own pointer because the current stage may move during the loop. If the first
  // two of three stages end in one call, it moves on twice, to the third. The test for null covers
  // more stages ending than remain.
  for (MStage* s = current_; s; s = s->next) {
    bool c = true;
    if (!s->Advance(dt, &c) && current_) current_ = current_->next;
    if (c) *changed = true;
  }
  return current_ != nullptr;
}

// List order matters: a later stage overwrites or blends into what earlier ones wrote. Stages
// before the current one add nothing.
void MotionLadder::Apply(Matrix4* target) const {
  for (MStage* s = current_; s; s = s->next) s->Apply(target);
}

int MotionLadder::CurrentIndex() const {
  int i = 0;
  for (MStage* s = head_; s && s != current_; s = s->next) ++i;
  return i;
}

// An index of 0 or less picks the first stage. One at or past the count leaves no current stage,
// which means finished and matches what CurrentIndex gives for that state.
void MotionLadder::SetCurrentIndex(int index) {
  current_ = head_;
  for (int i = 0; i < index && current_; ++i) current_ = current_->next;
}

int MotionLadder::Count() const {
  int n = 0;
  for (MStage* s = head_; s; s = s->next) ++n;
  return n;
}

// ---- MDItem ----

MDItem::MDItem(int* count, int k, MotionLadder* l) : boneCount(count), key(k), ladder(l) {}

MDItem::~MDItem() { delete ladder; }

// Reallocates only when the size differs, so an existing pose survives repeated calls. Identity is
// the starting value for bones that no stage writes. A null or negative count gives no matrices.
void MDItem::AllocateMatrices() {
  int n = boneCount ? std::max(*boneCount, 0) : 0;
  if (int(matrices.size()) != n) matrices.assign(std::size_t(n), Matrix4::Identity());
}

// Returns false when the item should go: its weight is used up, it has no ladder, or the ladder
// has ended. At speed 2 a full weight fades out in half a second.
bool MDItem::Advance(float dtAnim, float dtBlend, bool* changed) {
  *changed = false;
  if (fadingIn) {
    if (weight < 1) {
      weight = std::min(1.0f, weight + dtBlend * speed);
      *changed = true;
    }
  } else {
    weight -= dtBlend * speed;
    *changed = true;
    // Written as a negated test so that a NaN weight also ends the item.
    if (!(weight > 0)) return false;
  }
  if (!ladder) return false;
  bool c = false;
  bool alive = ladder->Advance(dtAnim, &c);
  if (c) *changed = true;
  return alive;
}

// ---- MotionData ----

MotionData::MotionData(int* boneCount) : boneCount_(boneCount) {}

MotionData::~MotionData() { Clear(); }

void MotionData::Clear() {
  for (MDItem* i = head_; i;) {
    MDItem* n = i->next;
    delete i;
    i = n;
  }
  head_ = nullptr;
  delete fadingOut_;
  fadingOut_ = nullptr;
}

int MotionData::ItemCount() const {
  int n = 0;
  for (MDItem* i = head_; i; i = i->next) ++n;
  return n;
}

int MotionData::IndexOf(int key) const {
  int n = 0;
  for (MDItem* i = head_; i; i = i->next, ++n)
    if (i->key == key) return n;
  return -1;
}

// Compares the low 16 bits alone, so the hands type is ignored: key 0x20005 is found when asked
// for state 5.
int MotionData::IndexOfState(int key) const {
  int n = 0;
  for (MDItem* i = head_; i; i = i->next, ++n)
    if ((i->key & 0xFFFF) == (key & 0xFFFF)) return n;
  return -1;
}

// The head draws straight into the actor's bones. Behind another item it needs matrices of its own
// to be averaged from.
void MotionData::FadeOutHead() {
  if (!head_) return;
  head_->fadingIn = false;
  head_->AllocateMatrices();
}

void MotionData::SetLadder(int key, MotionLadder* ladder) {
  MDItem* prev = nullptr;
  MDItem* item = head_;
  while (item && item->key != key) prev = item, item = item->next;
  if (item) {
    // The ladder passed in is gone after this, so the caller must not touch it again. The item
    // found resumes with its own stages and present weight.
    delete ladder;  // the item keeps its own
    if (item == head_) return;
    FadeOutHead();
    // The previous item exists here, because a match at the head has already returned.
    prev->next = item->next;
    item->next = head_;
    head_ = item;
    item->fadingIn = true;
    return;
  }
  item = new MDItem(boneCount_, key, ladder);
  if (!head_) {
    // With nothing to fade from, the first item starts at full weight instead of 0.
    item->weight = 1;
    head_ = item;
    return;
  }
  FadeOutHead();
  // The new ladder picks up the phase of stages that play the same motion.
  if (ladder)
    for (MStage* ns = ladder->Head(); ns; ns = ns->next)
      ForEachStage([&](const MStage& os) {
        // The new item is not linked in yet, so only older stages are visited, and the last match
        // wins. An old stage at 0.5 of 0 to 2 puts a new one of 0 to 4 at 1, a quarter through
        // both. An old range of zero hands over its time unscaled.
        if (!ns->animation || !ns->animation->SameMotionAs(os.animation)) return;
        float oldRange = os.end - os.start;
        ns->current = oldRange != 0 ? (ns->end - ns->start) * os.current / oldRange : os.current;
      });
  item->next = head_;
  head_ = item;
}

bool MotionData::Advance(float dtAnim, float dtBlend) {
  bool changed = false;
  // Runs before the list so that an item moved into this slot further down is not advanced twice
  // in one call.
  if (fadingOut_) {
    bool c = false;
    if (!fadingOut_->Advance(dtAnim, dtBlend, &c)) {
      delete fadingOut_;
      fadingOut_ = nullptr;
    }
    changed |= c;
  }
  bool headRemoved = false;
  MDItem* prev = nullptr;
  for (MDItem* i = head_; i;) {
    bool c = false;
    bool alive = i->Advance(dtAnim, dtBlend, &c);
    changed |= c;
    MDItem* next = i->next;
    if (alive) {
      prev = i;
      i = next;
      continue;
    }
    if (prev)
      prev->next = next;
    else {
      head_ = next;
      headRemoved = true;
    }
    // Unlinked before it can become the fading-out item, since Apply follows this link from
    // whichever item it draws first.
    i->next = nullptr;
    if (!head_) {
      // The last item keeps fading its pose out.
      delete fadingOut_;
      // The rewind gives a finished ladder a current stage again; without one the next Advance
      // would drop the item at once and its pose would cut off instead of fading.
      i->weight = 1;
      if (i->ladder) i->ladder->Rewind();
      i->fadingIn = false;
      i->AllocateMatrices();
      fadingOut_ = i;
    } else {
      delete i;
    }
    i = next;
  }
  // When the head ends while others are still fading, the next item takes over: it fades back in
  // and its held stages run again.
  if (headRemoved && head_) {
    head_->fadingIn = true;
    if (head_->ladder)
      for (MStage* s = head_->ladder->Head(); s; s = s->next) {
        s->hold = false;
        s->touched = 0;
      }
  }
  return changed;
}

void MotionData::Apply(Matrix4* bones) {
  const int n = boneCount_ ? std::max(*boneCount_, 0) : 0;
  if (!bones || n == 0) return;
  // With an empty list the fading-out item is drawn as the first one. The later tests against it
  // keep it from being counted twice.
  MDItem* first = head_ ? head_ : fadingOut_;
  if (!first) return;
  if (first->ladder) first->ladder->Apply(bones);
  float w = first->weight;
  bool others = false;
  // Sizes the matrices here as well, because the bone count behind the pointer may have changed
  // since the item began to fade.
  auto applyOwn = [&](MDItem* i) {
    i->AllocateMatrices();
    if (i->ladder) i->ladder->Apply(i->matrices.data());
    w += i->weight;
    others = true;
  };
  for (MDItem* i = first->next; i; i = i->next) applyOwn(i);
  if (fadingOut_ && fadingOut_ != first) applyOwn(fadingOut_);
  // One item at full or partial weight: its pose as it is. No weight at all:
  // the head's pose stays rather than collapsing the body.
  if (!others || !(w > 0) || !std::isfinite(w)) return;
  // Dividing by the weight sum makes the shares add up to 1: weights 0.75 and 0.5 become 0.6 and
  // 0.4. Matrices are averaged entry by entry, through a temporary because the output also holds
  // the first item's pose.
  const float c = 1.0f / w;
  for (int b = 0; b < n; ++b) {
    Matrix4& out = bones[b];
    float acc[4][4];
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 4; ++k) acc[r][k] = first->weight * out.m[r][k];
    auto add = [&](const MDItem* i) {
      const Matrix4& m = i->matrices[std::size_t(b)];
      for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) acc[r][k] += i->weight * m.m[r][k];
    };
    for (MDItem* i = first->next; i; i = i->next) add(i);
    if (fadingOut_ && fadingOut_ != first) add(fadingOut_);
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 4; ++k) out.m[r][k] = c * acc[r][k];
  }
}

// Sets or lifts the hold from the current stage onwards and leaves the times alone. Clearing the
// count lets a fresh hold report its first two frames as changed.
void MotionData::ResetLadder(int key, bool hold) {
  for (MDItem* i = head_; i; i = i->next) {
    if (i->key != key) continue;
    if (i->ladder)
      for (MStage* s = i->ladder->Current(); s; s = s->next) {
        s->hold = hold;
        s->touched = 0;
      }
    return;
  }
}

void MotionData::SetFadeTime(int key, float seconds) {
  for (MDItem* i = head_; i; i = i->next) {
    if (i->key != key) continue;
    i->fadingIn = false;
    i->AllocateMatrices();
    if (seconds > 0) {
      // A fade is only ever made quicker. Weight 0.6 at speed 2 needs 0.3 seconds: asking for 0.1
      // raises the speed to 6, asking for 0.5 changes nothing.
      if (!(i->speed > 0) || seconds < i->weight / i->speed) i->speed = i->weight / seconds;
    } else {
      // The next Advance then finds no weight left and ends the item.
      i->weight = 0;
    }
  }
}

// Reads the first stage, not the current one. -1 means no head item or no ladder; 0 also stands
// for an empty ladder or a range of no length.
float MotionData::GetProgress() const {
  if (!head_ || !head_->ladder) return -1;
  const MStage* s = head_->ladder->Head();
  if (!s) return 0;
  return s->end != s->start ? s->current / (s->end - s->start) : 0;
}

MStage* MotionData::FindStageUsing(const Animation* anim) const {
  MStage* found = nullptr;
  // The walk can't stop early, so the test keeps the first match.
  ForEachStage([&](MStage& s) {
    if (!found && s.animation == anim) found = &s;
  });
  return found;
}

// ---- saving ----

void MotionData::Save(TextWriter& out, const AnimationNamer& name) const {
  // Load reads these fields in exactly this order, so both must change together. The fading-out
  // item and the hold flags are not written.
  out.WriteKey("MotionData");
  for (MDItem* i = head_; i; i = i->next) {
    out.WriteKey("MDItem");
    out.WriteInt(i->key);
    out.WriteByte(i->fadingIn ? 1 : 0);
    out.WriteFloat(i->weight);
    out.WriteFloat(i->speed);
    out.WriteKey("MotionLadder");
    if (i->ladder)
      for (MStage* s = i->ladder->Head(); s; s = s->next) {
        out.WriteKey("MStage");
        out.WriteKey("Animation");
        out.WriteKey("MotionName");
        out.WriteQuoted(s->animation && name ? name(s->animation) : std::string());
        out.WriteByte(s->blend ? 1 : 0);
        out.WriteInt(s->mode);
        out.WriteFloat(s->weight);
        out.WriteInt(s->bone);
        out.WriteInt(s->direction);
        out.WriteFloat(s->start);
        out.WriteFloat(s->end);
        out.WriteFloat(s->speed);
        out.WriteInt(s->loop);
        out.WriteFloat(s->current);
        out.WriteKey("Touched");
        out.WriteInt(s->touched);
      }
    out.WriteKey("CurrentIndex");
    out.WriteInt(i->ladder ? i->ladder->CurrentIndex() : 0);
  }
}

void MotionData::Load(TextReader& in, const AnimationResolver& resolve) {
  Clear();
  in.SkipKeyword("MotionData");
  MDItem* tail = nullptr;
  const int bones = boneCount_ ? *boneCount_ : 0;
  while (in.IsKeyword("MDItem", true)) {
    int key = in.ReadInt();
    bool fadingIn = in.ReadBool();
    float weight = std::clamp(FiniteOr(in.ReadFloat(), 0), 0.0f, 1.0f);
    float speed = FiniteOr(in.ReadFloat(), 2.0f);
    in.SkipKeyword("MotionLadder");
    auto* ladder = new MotionLadder;
    std::vector<bool> kept;  // per saved stage
    while (in.IsKeyword("MStage", true)) {
      in.SkipKeyword("Animation");
      in.SkipKeyword("MotionName");
      std::string name = in.ReadQuoted();
      bool blend = in.ReadBool();
      int mode = in.ReadInt();
      float weightS = FiniteOr(in.ReadFloat(), 1);
      int bone = in.ReadInt();
      int direction = in.ReadInt();
      float start = FiniteOr(in.ReadFloat(), 0);
      float end = FiniteOr(in.ReadFloat(), 0);
      float speedS = FiniteOr(in.ReadFloat(), 1);
      int loop = in.ReadInt();
      float current = FiniteOr(in.ReadFloat(), start);
      // Optional in the input: without the keyword the count is 0.
      int touched = in.IsKeyword("Touched", true) ? in.ReadInt() : 0;
      // Looked up after the whole stage has been read, so dropping one leaves the reader at the
      // next keyword.
      Animation* anim = resolve ? resolve(name) : nullptr;
      if (!anim) {
        LogMessage(4, "Motion data: animation \"%s\" is unknown; its stage is dropped", name.c_str());
        kept.push_back(false);
        continue;
      }
      auto* s = new MStage(anim);
      // Released only after the stage has added its own reference, so the count can't reach zero
      // in between.
      anim->Release();  // the stage holds its own reference
      s->blend = blend;
      s->mode = mode;
      if (mode < MStage::kWhole || mode > MStage::kNothing ||
          (mode == MStage::kSubtree && (bone < 0 || bone >= bones))) {
        LogMessage(4, "Motion data: stage of \"%s\" has mode %d and bone %d; it applies nothing", name.c_str(), mode,
                   bone);
        // The stage stays in the ladder and keeps its timing and its place in the index.
        s->mode = MStage::kNothing;
      }
      s->weight = weightS;
      s->bone = bone;
      s->direction = direction;
      s->start = start;
      s->end = end;
      s->speed = speedS;
      s->loop = loop;
      s->current = current;
      s->touched = touched;
      ladder->Append(s);
      kept.push_back(true);
    }
    in.SkipKeyword("CurrentIndex");
    // The saved index counts dropped stages too.
    int saved = std::clamp(in.ReadInt(), 0, int(kept.size()));
    // Counts the kept stages before the saved position: index 2 with the second of three dropped
    // becomes 1, still the third saved stage.
    ladder->SetCurrentIndex(int(std::count(kept.begin(), kept.begin() + saved, true)));
    auto* item = new MDItem(boneCount_, key, ladder);
    item->fadingIn = fadingIn;
    item->weight = weight;
    item->speed = speed;
    if (!fadingIn) item->AllocateMatrices();
    if (tail)
      tail->next = item;
    else
      head_ = item;
    // Appending keeps the saved order, so the item that was playing is the head again.
    tail = item;
  }
}
