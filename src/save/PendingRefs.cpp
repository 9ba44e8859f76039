/*
 * Holds references that a load knows only by id or name until the objects they mean can be looked
 * up. Add queues them, Resolve takes them in order, and ResolvePendingRef picks the lookup by kind
 * and writes the pointer into the waiting slot. The queue and the tally are shared through
 * ThePendingRefs and ThePendingTally; a PendingLoadScope empties the queue at both ends, so
 * Resolve has to run while the scope lives.
 */
#include "save/PendingRefs.h"

#include <charconv>

#include "core/Log.h"

// Kind and name are copied, but slot and context are kept as bare pointers: what they point to
// must stay in place until the reference is resolved or cleared.
void PendingRefList::Add(int id, void** slot, std::string_view kind, void* context, std::string_view name) {
  PendingRef ref;
  ref.id = id;
  ref.slot = slot;
  ref.kind.assign(kind);
  ref.context = context;
  ref.name.assign(name);
  refs_.push_back(std::move(ref));
}

// "Side 12" gives 12, while "Side", "Side 3a", "Side -1" and a number too large for int all give
// -1.
int PendingSideIndex(std::string_view kind) {
  if (kind.size() < 6 || kind.substr(0, 5) != "Side ") return -1;
  const std::string_view digits = kind.substr(5);
  int index = -1;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
  if (ec != std::errc() || end != digits.data() + digits.size() || index < 0) return -1;
  return index;
}

namespace {
void FillPendingSlot(const PendingRef& ref, void* value) {
  if (ref.slot) *ref.slot = value;
}
}  // namespace

bool ResolvePendingRef(const PendingRef& ref, PendingLookups& look) {
  const std::string& k = ref.kind;
  void* found = nullptr;
  if (k == "GroundObjects") {
    found = look.GroundObject(ref.id);
  } else if (k == "GrenadeID") {
    found = look.CarriedGrenade(ref.id);
  } else if (k.compare(0, 4, "Side") == 0) {
    const int side = PendingSideIndex(k);
    if (ref.id != -1) {
      // A side index out of range skips only this lookup; the dead are still asked for the id.
      if (side >= 0 && side < look.SideCount()) found = look.ActorInSide(side, ref.id);
      if (!found) found = look.DeadActor(ref.id);
    }
  } else if (k == "ResultReceiver" || k == "FailedAction" || k == "StandartAction") {
    found = ref.context ? look.GraphNode(ref.context, ref.id, true) : nullptr;
  } else if (k == "FailedSubAction" || k == "ActionList") {
    found = ref.context ? look.GraphNode(ref.context, ref.id, false) : nullptr;
  } else if (k == "Monster" || k == "MonsterGUMID") {
    found = ref.id == -1 ? nullptr : look.Actor(ref.id);
  } else if (k == "EffItem") {
    found = look.EffectItem(ref.id);
  } else if (k == "MineID") {
    found = look.Mine(ref.id);
  } else if (k == "TeamMonster") {
    found = look.TeamMember(ref.name);
    if (!ref.slot) look.SetTeamSlot(ref.id, found);
  } else if (k == "Animation") {
    found = look.Animation(ref.id, ref.name);
  } else if (k == "UpdateAnimation") {
    // Returns before the slot is filled and counts as resolved whatever the call did.
    look.UpdateAnimation(ref.id);
    return true;
  } else if (k == "SetObjectData") {
    if (ref.context) look.SetObjectData(ref.context);
    return ref.context != nullptr;
  } else if (k == "SectorOwner") {
    if (ref.context) look.SetSectorOwner(ref.context, ref.id);
    return ref.context != nullptr;
  } else {
    return false;  // an unknown kind is dropped without effect
  }
  // Runs for failed lookups too, so a slot whose object was not found is set to null.
  FillPendingSlot(ref, found);
  return found != nullptr;
}

std::size_t PendingRefList::Resolve(PendingLookups& lookups, bool deferSectorOwner) {
  // A lookup may record further references (an animation made late): those
  // join the end and are resolved by this same pass.
  std::vector<PendingRef> kept;
  std::size_t resolved = 0, unresolved = 0;
  for (std::size_t i = 0; i < refs_.size(); ++i) {
    // Moved out rather than referenced, because a lookup that adds a reference can make refs_
    // reallocate. The loop goes by index and asks for the size again for the same reason.
    PendingRef ref = std::move(refs_[i]);
    if (deferSectorOwner && ref.kind == "SectorOwner") {
      // Deferred references enter neither count and wait for a later Resolve without the deferral.
      kept.push_back(std::move(ref));
      continue;
    }
    if (ResolvePendingRef(ref, lookups))
      ++resolved;
    else
      ++unresolved;
  }
  refs_ = std::move(kept);
  PendingTally& tally = ThePendingTally();
  // Adds up over several Resolve calls; clearing the queue does not reset it.
  tally.resolved += resolved;
  tally.unresolved += unresolved;
  if (unresolved) LogMessage(4, "Save references: %zu resolved, %zu named nothing", resolved, unresolved);
  return resolved;
}

PendingTally& ThePendingTally() {
  static PendingTally tally;
  return tally;
}

PendingRefList& ThePendingRefs() {
  static PendingRefList list;
  return list;
}

// Leftover slots may point into objects of an earlier load. Scopes must not nest, since an inner
// one would drop the outer one's references.
PendingLoadScope::PendingLoadScope() {
  if (!ThePendingRefs().Empty())
    LogMessage(4, "Save references: %zu left from before dropped", ThePendingRefs().Size());
  ThePendingRefs().Clear();
}

PendingLoadScope::~PendingLoadScope() { ThePendingRefs().Clear(); }
