// A save's bytes as the loader meets them: descrambled, split at its two
// markers, the stores written to their files and read back, and the pending
// references a reader would record from it resolved against an empty game.
// The stores come back byte for byte; the pending pass empties its list.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/TextReader.h"
#include "save/PendingRefs.h"
#include "save/SaveName.h"
#include "save/SaveStores.h"

namespace {

// Nothing exists: every lookup answers none.
struct EmptyGameLookups : PendingLookups {
  void* GroundObject(int) override { return nullptr; }
  void* CarriedGrenade(int) override { return nullptr; }
  int SideCount() override { return 3; }
  void* ActorInSide(int side, int) override {
    if (side < 0 || side >= 3) __builtin_trap();
    return nullptr;
  }
  void* DeadActor(int) override { return nullptr; }
  void* Actor(int) override { return nullptr; }
  void* EffectItem(int) override { return nullptr; }
  void* Mine(int) override { return nullptr; }
  void* TeamMember(const std::string&) override { return nullptr; }
  void SetTeamSlot(int, void*) override {}
  void* Animation(int, const std::string&) override { return nullptr; }
  void UpdateAnimation(int) override {}
  void SetObjectData(void*) override {}
  void* GraphNode(void*, int, bool) override { return nullptr; }
  void SetSectorOwner(void*, int) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = DescrambledSaveText(std::vector<std::uint8_t>(data, data + size));
  const SplitSave s = SplitSaveText(text);
  if (s.hasSectors) {
    if (!WriteStore("Temp.sav", s.sectors) || ReadStore("Temp.sav") != s.sectors) __builtin_trap();
  }
  if (s.hasActors) {
    if (!WriteStore("Actors.sav", s.actors) || ReadStore("Actors.sav") != s.actors) __builtin_trap();
  }

  // The main part as a reader would take it: each key that records a
  // reference records it, every slot gets filled with none.
  TextReader r(s.main.data(), s.main.size(), false);
  PendingLoadScope scope;
  std::vector<void*> slots;
  slots.reserve(kMaxStoreRecords);
  int dummy = 0;
  for (std::size_t n = 0; n < kMaxStoreRecords && !r.AtEnd(); ++n) {
    const std::string kind = r.ReadToken();
    if (kind.empty()) break;
    if (kind == "Name") {
      const std::string name = r.ReadQuoted();
      IsValidSaveName(name);
      SaveNameFromListed(name);
      continue;
    }
    const int id = r.ReadInt();
    slots.push_back(&dummy);
    ThePendingRefs().Add(id, &slots.back(), kind, &dummy, kind);
  }
  EmptyGameLookups none;
  ThePendingRefs().Resolve(none, true);
  for (const PendingRef& ref : ThePendingRefs().Refs())
    if (ref.kind != "SectorOwner") __builtin_trap();
  ThePendingRefs().Resolve(none, false);
  if (!ThePendingRefs().Empty()) __builtin_trap();
  return 0;
}
