/*
 * Evaluates an actor model's state table into ladders of motion stages, estimates how long a state
 * lasts and switches an actor between states. PlayAnimState looks for the state in the actor's
 * motion data and has a ladder built only when the state is absent or second in line. Build walks
 * the entry's items in order: some make or replace stages, others adjust the latest stage, so item
 * order decides the result. Duration walks the same items for their lengths alone and takes the
 * first entry of a random list instead of drawing one.
 */
#include "models/ChooseMotions.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "core/Log.h"
#include "models/ActorModelInstance.h"
#include "models/AnimInfo.h"
#include "models/Animation.h"
#include "models/ModelActor.h"
#include "models/MotionData.h"

bool IsDeathState(int state) { return state >= 39 && state <= 54; }

namespace {

// Null when the actor has no body. Build and Duration rely on this: once they hold an entry they
// dereference the body instance without asking again.
const AnimStateEntry* EntryOf(ModelActor& actor, int state) {
  ActorModelInstance* inst = actor.BodyInstance();
  return inst ? inst->Model().AnimInfo().Entry(state) : nullptr;
}

// The bone whose subtree an overlay stage replaces.
int OverlayBone(const ActorSkeleton& sk, int code) {
  if (code == kAnimAddRHand) return sk.FindBone("Bip01 R Clavicle");
  if (code == kAnimAddLHand) return sk.FindBone("Bip01 L Clavicle");
  int b = sk.FindBone("CENTER");
  return b >= 0 ? b : sk.FindBone("Bip01 Spine1");
}

// depth is 0 for the state asked for and grows by one with each nested set, so a state that sets
// itself ends at the limit instead of recursing forever. The caller owns the returned ladder.
MotionLadder* Build(ModelActor& actor, int state, int handsType, bool perState, int depth) {
  const AnimStateEntry* entry = EntryOf(actor, state);
  if (!entry) return nullptr;
  if (depth >= kMaxSetDepth) {
    // Logged once per model: the same chain is refused on every play.
    static std::set<std::string> logged;
    ActorModelInstance* body = actor.BodyInstance();
    const std::string model = body ? body->Model().Path() : std::string();
    if (logged.insert(model).second)
      LogMessage(4, "Model \"%s\", animation state %d: \"set\" chain deeper than %d; refused", model.c_str(), state,
                 kMaxSetDepth);
    return nullptr;
  }
  ActorModelInstance& inst = *actor.BodyInstance();
  MotionLadder* ladder = nullptr;
  // The stage that adjusting items act on: the latest one made, or the tail of a ladder taken from
  // a set. While it is null those items do nothing.
  MStage* stage = nullptr;

  auto newStage = [&](const std::string& name) -> MStage* {
    Animation* anim = inst.GetAnimation(name, state, perState);
    if (!anim) return nullptr;
    auto* s = new MStage(anim);
    if (anim->Linked()) anim->Release();  // a temporary copy now lives with its stage
    return s;
  };
  // A new basic stage discards the whole ladder so far, overlays included. A null stage changes
  // nothing, so a missing animation keeps what earlier items built.
  auto startLadder = [&](MStage* s) {
    if (!s) return;
    delete ladder;
    ladder = new MotionLadder(s);
    stage = s;
  };

  for (const AnimExpr& item : entry->items) {
    bool nested = false;
    switch (item.code) {
      case kAnimRandom: {
        const AnimChoice* c = ResolveNested(PickWeightedEntry(item.list), &nested);
        if (MStage* s = c ? newStage(c->name) : nullptr) {
          s->loop = MStage::kOnce;
          startLadder(s);
        }
        break;
      }
      case kAnimSelectHands: {
        const AnimChoice* c = ResolveNested(SelectByHandsType(item.list, handsType), &nested);
        if (c) startLadder(newStage(c->name));
        break;
      }
      case kAnimSimple:
        startLadder(newStage(item.name));
        break;
      // The nested ladder replaces the current one only if it exists; a refused or empty set
      // leaves the earlier stages in place.
      case kAnimSet: {
        MotionLadder* other = item.state >= 0 ? Build(actor, item.state, handsType, perState, depth + 1) : nullptr;
        if (other) {
          delete ladder;
          ladder = other;
          stage = other->Tail();
        }
        break;
      }
      case kAnimAddHands:
      case kAnimAddRHand:
      case kAnimAddLHand: {
        const AnimChoice* c = ResolveNested(SelectByHandsType(item.list, handsType), &nested);
        if (!c || c->name.empty()) break;
        MStage* s = newStage(c->name);
        if (!s) break;
        s->direction = 3;
        s->mode = MStage::kSubtree;
        s->bone = OverlayBone(inst.Model().Skeleton(), item.code);
        // An entry may start with an overlay; the ladder then begins empty and the overlay becomes
        // its first stage.
        if (!ladder) ladder = new MotionLadder;
        ladder->Append(s);
        stage = s;
        break;
      }
      case kAnimCont:
        if (stage) stage->loop = MStage::kHoldEnd;
        break;
      case kAnimWhole:
        if (stage) stage->direction = 1;
        break;
      case kAnimInvert:
        // Playback starts from the end with the direction's sign flipped. A whole item that
        // follows sets the direction back to 1, so their order matters.
        if (stage) {
          stage->direction = -stage->direction;
          stage->current = stage->end;
        }
        break;
      case kAnimSpeed:
        if (stage) stage->speed = item.value;
        break;
      // Takes effect during evaluation, before the new ladder reaches the motion data and even if
      // this entry yields none.
      case kAnimClean:
        if (actor.Motion()) actor.Motion()->Clear();
        break;
      case kAnimOnce:
        if (stage) stage->loop = MStage::kOnce;
        break;
      case kAnimSingleFirst:
        if (stage) stage->direction = 3;
        break;
      case kAnimSingleLast:
        if (stage) {
          stage->start = stage->current = stage->end;
          stage->direction = 3;
        }
        break;
      case kAnimTimeFromAction: {
        float t = actor.HeadActionTime();
        // Also catches NaN, and keeps the division below from running with a zero time.
        if (!(t > 0)) continue;  // skipped
        // Fits the rest of the stage into the action's time. With 2 left to play, a factor of 2
        // and t = 0.5, speed becomes 2; speed times factor is then 4, and 2 / 4 gives the 0.5
        // wanted.
        if (stage) stage->speed = (stage->end - stage->current) / (actor.AnimationSpeedFactor() * t);
        break;
      }
      default:
        break;
    }
    // Runs right after the item that made the pick, so a later cont item can still change the loop
    // mode.
    if (nested && stage) stage->loop = MStage::kOnce;
  }
  return ladder;
}

// The length comes from the frame count and ticks, which are known before any keys are loaded.
float AnimDuration(ActorModelInstance& inst, const std::string& name) {
  Animation* a = inst.GetAnimation(name, -1, false);
  return a ? a->GetDuration() : 0.0f;
}

// The first named entry, following nested lists without drawing numbers.
const AnimChoice* FirstNamed(const AnimChoice* c) {
  // The depth bound ends lists that nest too deeply; an entry still nested at the bound gives
  // null.
  for (int depth = 0; c && c->nested && depth < AnimInfoTable::kMaxNesting; ++depth)
    c = c->nested->entries.empty() ? nullptr : &c->nested->entries.front();
  return c && !c->nested ? c : nullptr;
}

float Duration(ModelActor& actor, int state, int handsType, int depth) {
  const AnimStateEntry* entry = EntryOf(actor, state);
  if (!entry || depth >= kMaxSetDepth) return 0.5f;
  ActorModelInstance& inst = *actor.BodyInstance();
  float d = 0, speed = 1;
  for (const AnimExpr& item : entry->items) {
    const AnimChoice* c = nullptr;
    switch (item.code) {
      case kAnimRandom:
        c = item.list.entries.empty() ? nullptr : FirstNamed(&item.list.entries.front());
        break;
      case kAnimSelectHands:
      case kAnimAddHands:
      case kAnimAddRHand:
      case kAnimAddLHand:
        c = FirstNamed(SelectByHandsType(item.list, handsType));
        break;
      case kAnimSimple:
        d = std::max(d, AnimDuration(inst, item.name));
        break;
      case kAnimSet:
        if (item.state >= 0) d = std::max(d, Duration(actor, item.state, handsType, depth + 1));
        break;
      case kAnimSpeed:
        speed = item.value;
        break;
      default:
        break;
    }
    if (c) d = std::max(d, AnimDuration(inst, c->name));
  }
  float r = d / (speed * actor.AnimationSpeedFactor());
  // No length (or no speed) would stall the action that waits for it.
  return r > 0 && std::isfinite(r) ? r : 0.5f;
}

}  // namespace

MotionLadder* ChooseMotions(ModelActor& actor, int state, int handsType, bool perState) {
  if (!actor.BodyInstance()) return nullptr;
  return Build(actor, state, handsType, perState, 0);
}

float GetAnimStateDuration(ModelActor& actor, int state) {
  if (!actor.BodyInstance()) return 0.5f;
  return Duration(actor, state, actor.GetHandsType(), 0);
}

void PlayAnimState(ModelActor& actor, int state, bool hold) {
  if (state == -1) return;
  const bool down = actor.IsDead() || actor.IsIncapacitated();
  // A dead or incapacitated actor stays in the death state it already has; any other request is
  // dropped.
  if (IsDeathState(actor.CurrentAnimState()) && down && state != actor.CurrentAnimState()) return;
  // Recorded before the motion is looked at, so the state changes even if there is no motion data
  // or no ladder.
  actor.SetCurrentAnimState(state);
  MotionData* motion = actor.Motion();
  if (!motion) return;
  // State in the low 16 bits, hands type above them: state 5 with hands type 2 gives 0x20005.
  int key = state | (actor.GetHandsType() << 16);
  int pos = down ? motion->IndexOfState(key) : motion->IndexOf(key);
  if (pos >= 0) {
    // A dead actor's item may carry another hands type.
    MDItem* item = motion->Head();
    for (int i = 0; i < pos && item; ++i) item = item->next;
    if (item) key = item->key;
  }
  if (pos == 0) {
    // Already playing.
  } else if (pos < 0 || pos == 1) {
    MotionLadder* ladder = ChooseMotions(actor, state, actor.GetHandsType(), true);
    // Without a ladder the current motion stays as it is, and hold is not applied either.
    if (!ladder) return;
    motion->SetLadder(key, ladder);
    actor.SetAnimationDirty();
  } else {
    motion->SetLadder(key, nullptr);
    actor.SetAnimationDirty();
  }
  // Reached for a state that was already playing too, so hold can freeze it without a new ladder.
  // The key may be the one taken from the found item above.
  if (hold) motion->ResetLadder(key, true);
}
