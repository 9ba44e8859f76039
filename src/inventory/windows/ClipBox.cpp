/*
 * Moves ammunition between a magazine's chain of entries and the items a mercenary carries, and
 * reads the table that maps ammunition keys to picture names. The chain's head is the round group
 * on top: loading puts entries in front of it, and taking out starts there. ClipBoxState holds
 * bare pointers into the chain and the pockets, so after entries are merged or deleted its lists
 * must be refilled before use. Emptied sources are not destroyed while rounds move;
 * CleanMercenaryAmmo does that as a separate step.
 */
#include "inventory/windows/ClipBox.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <string>

#include "Monster/actors/ActorDefs.h"
#include "Monster/actors/ZMonster.h"
#include "core/Log.h"
#include "core/TextReader.h"
#include "inventory/pockets/PocketData.h"
#include "inventory/pockets/PocketSet.h"
#include "items/CombineItems.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemTables.h"

namespace {

constexpr int kAmmoBoxMagazineType = 1;
constexpr std::size_t kBulletMapNameLimit = 51;

// Returns the head by reference, so assigning to the result relinks the magazine itself. The item
// must have clip data; callers check Clip() or IsBoxMagazine first.
Item*& MagazineChain(Item* magazine) { return magazine->Clip()->Ammo; }

// Clamped at 0, so an overfull magazine offers no room instead of a negative count.
int FreeCapacity(const Item* magazine) { return std::max(0, magazine->GetCapacity() - magazine->GetRounds()); }

Item* NewAmmoEntry(ItemDef* def, int rounds) {
  Item* entry = (new Item(0, 0, def, nullptr, 0))->InitSpecificData(0);
  entry->Ammo()->RoundsLeft = rounds;
  return entry;
}

// Rounds taken from one ammunition item (a box's or an entry's count).
void TakeRounds(Item* from, int n) { from->Ammo()->RoundsLeft -= n; }

// The definitions and totals a list of sources offers, a box magazine
// contributing each of its entries.
struct ClipBoxGroup {
  // A snapshot taken while grouping: TakeRounds does not lower it, so groups must be built again
  // after rounds were taken.
  int total = 0;
  std::vector<Item*> rounds;
};

std::map<const ItemDef*, ClipBoxGroup> GroupSources(const std::vector<Item*>& sources) {
  std::map<const ItemDef*, ClipBoxGroup> groups;
  auto add = [&](Item* a) {
    if (!a || a->Family() != ifAmmo || a->GetRounds() <= 0) return;
    ClipBoxGroup& g = groups[a->This];
    g.total += a->GetRounds();
    g.rounds.push_back(a);
  };
  for (Item* s : sources) {
    if (IsBoxMagazine(s))
      for (Item* e = MagazineChain(s); e; e = e->next) add(e);
    else
      add(s);
  }
  return groups;
}

}  // namespace

bool IsBoxMagazine(const Item* item) {
  // The final Clip() test is what lets callers follow the chain of any item accepted here.
  return item && item->Family() == ifClip && item->ClipInfoOf() &&
         item->ClipInfoOf()->MagazineType == kAmmoBoxMagazineType && item->Clip();
}

Item* SourceRounds(Item* source) {
  if (!source) return nullptr;
  if (IsBoxMagazine(source)) return MagazineChain(source);
  return source->Family() == ifAmmo ? source : nullptr;
}

// A box magazine is shown at the place of the first one of its kind, and later ones are folded
// into it. Two of one kind whose first entries hold 30 and 12 rounds give "2:42"; an empty one
// still counts as a box, and entries behind the first are not counted.
std::vector<ClipStripNode> ClipStripNodes(const std::vector<Item*>& list) {
  std::vector<ClipStripNode> out;
  for (std::size_t k = 0; k < list.size(); ++k) {
    Item* item = list[k];
    if (!item) continue;
    if (!IsBoxMagazine(item)) {
      out.push_back({item, std::to_string(item->GetRounds())});
      continue;
    }
    bool shownBefore = false;
    for (std::size_t j = 0; j < k && !shownBefore; ++j)
      shownBefore = IsBoxMagazine(list[j]) && list[j]->This == item->This;
    if (shownBefore) continue;
    int boxes = 0, rounds = 0;
    for (std::size_t j = k; j < list.size(); ++j)
      if (IsBoxMagazine(list[j]) && list[j]->This == item->This) {
        ++boxes;
        if (Item* first = SourceRounds(list[j])) rounds += first->GetRounds();
      }
    out.push_back({item, std::to_string(boxes) + ":" + std::to_string(rounds)});
  }
  return out;
}

void RebuildClipBoxLists(ClipBoxState& s) {
  s.entries.clear();
  s.sources.clear();
  if (!s.magazine || !s.magazine->Clip()) return;
  for (Item* e = MagazineChain(s.magazine); e; e = e->next) s.entries.push_back(e);
  if (!s.mercenary || !s.mercenary->Inventory) return;
  for (Item* item : s.mercenary->Inventory->CollectItems(false, true)) {
    // The magazine being filled must not serve as its own source.
    if (item == s.magazine) continue;
    Item* rounds = SourceRounds(item);
    if (!rounds || rounds->GetRounds() <= 0 || !CanCombineItems(s.magazine, rounds)) continue;
    // Inserting at the front reverses the collected order, so the last carried item comes first.
    s.sources.insert(s.sources.begin(), item);
  }
}

// Checks neither the free capacity nor that `from` holds n rounds; callers limit n beforehand. A
// head of the same kind just grows, otherwise a new entry becomes the head and is mirrored in
// s.entries.
void MoveRoundsIntoMagazine(ClipBoxState& s, Item* from, int n) {
  if (!s.magazine || !s.magazine->Clip() || !from || n <= 0) return;
  Item*& chain = MagazineChain(s.magazine);
  if (chain && chain->This == from->This) {
    chain->Ammo()->RoundsLeft += n;
  } else {
    Item* entry = NewAmmoEntry(from->This, n);
    entry->next = chain;
    chain = entry;
    s.entries.insert(s.entries.begin(), entry);
  }
  TakeRounds(from, n);
}

bool AddClipBoxRound(ClipBoxState& s, Item* source) {
  Item* rounds = SourceRounds(source);
  if (!s.magazine || !rounds || rounds->GetRounds() <= 0 || FreeCapacity(s.magazine) <= 0) return false;
  MoveRoundsIntoMagazine(s, rounds, 1);
  ++s.roundsMoved;
  // A box magazine leaves the list as soon as its first entry is empty, even with more entries
  // behind it, because SourceRounds looks only at the first.
  if (SourceRounds(source)->GetRounds() <= 0)
    s.sources.erase(std::remove(s.sources.begin(), s.sources.end(), source), s.sources.end());
  return true;
}

void MergeMagazineEntries(Item* magazine) {
  if (!magazine || !magazine->Clip()) return;
  for (Item* e = MagazineChain(magazine); e;) {
    Item* n = e->next;
    if (n && n->This == e->This) {
      e->Ammo()->RoundsLeft += n->GetRounds();
      // e stays in place after a merge, so a whole run collapses: 5, 3 and 2 rounds of one kind
      // become 10. The absorbed entry is unlinked before its deletion so that it no longer points
      // at the rest of the chain.
      e->next = n->next;
      n->next = nullptr;
      delete n;
      continue;
    }
    e = n;
  }
}

Item* TakeFirstClipBoxEntry(ClipBoxState& s) {
  if (!s.magazine || !s.magazine->Clip()) return nullptr;
  Item*& chain = MagazineChain(s.magazine);
  Item* first = chain;
  if (!first) return nullptr;
  chain = first->next;
  first->next = nullptr;
  MergeMagazineEntries(s.magazine);
  // Merging may have deleted entries that s.entries still names, so the lists are filled afresh.
  RebuildClipBoxLists(s);
  return first;
}

int DropBackIntoMagazine(ClipBoxState& s, Item*& held) {
  if (!s.magazine || !held || held->Family() != ifAmmo || !CanCombineItems(s.magazine, held)) return 0;
  // With 30 rounds held and room for 12, 12 move and 18 stay in the held item.
  const int n = std::min(held->GetRounds(), FreeCapacity(s.magazine));
  if (n <= 0) return 0;
  MoveRoundsIntoMagazine(s, held, n);
  s.roundsMoved += n;
  if (held->GetRounds() <= 0) {
    delete held;
    held = nullptr;
  }
  return n;
}

// The pattern is copied before anything is added, so each pass repeats the original load and not
// the grown one. With 2 of A and 1 of B loaded, room for 7 and ample sources, two passes add 6
// rounds; the third needs 3 with room for 1 and stops.
int RepeatClipBoxPattern(ClipBoxState& s) {
  if (!s.magazine || !s.magazine->Clip() || !MagazineChain(s.magazine)) return 0;
  std::vector<std::pair<ItemDef*, int>> before;  // the entries as loaded, first first
  std::map<const ItemDef*, int> pattern;
  int patternTotal = 0;
  for (Item* e = MagazineChain(s.magazine); e; e = e->next) {
    before.emplace_back(e->This, e->GetRounds());
    // Summed by kind, since one kind may occur in several entries: 2 A, 1 B, 3 A needs 5 A in the
    // sources.
    pattern[e->This] += e->GetRounds();
    patternTotal += e->GetRounds();
  }
  // A pattern of no rounds would repeat for ever.
  if (patternTotal <= 0) return 0;
  int repeats = 0;
  for (;;) {
    auto groups = GroupSources(s.sources);
    bool enough = patternTotal <= FreeCapacity(s.magazine);
    // The whole pattern must fit and be covered before any round is taken, so no partial repeat is
    // loaded. A kind without sources gets an empty group here and fails the test.
    for (const auto& [def, count] : pattern)
      if (groups[def].total < count) enough = false;
    if (!enough) break;
    // Each entry goes to the front, so walking the pattern backwards leaves it in its original
    // order.
    for (auto it = before.rbegin(); it != before.rend(); ++it) {
      ClipBoxGroup& g = groups[it->first];
      int n = it->second, taken = 0;
      while (n > 0) {
        Item* smallest = nullptr;
        // The smallest stock is used up first: 5 rounds from boxes of 3 and 20 empty the first and
        // leave 18 in the second.
        for (Item* a : g.rounds)
          if (a->GetRounds() > 0 && (!smallest || a->GetRounds() < smallest->GetRounds())) smallest = a;
        if (!smallest) break;
        const int k = std::min(n, smallest->GetRounds());
        TakeRounds(smallest, k);
        n -= k;
        taken += k;
        s.roundsMoved += k;
      }
      Item* entry = NewAmmoEntry(it->first, taken);
      Item*& chain = MagazineChain(s.magazine);
      entry->next = chain;
      chain = entry;
    }
    ++repeats;
  }
  // Where a pattern starts and ends with the same kind, its copies meet in neighbouring entries;
  // these are joined only after the last pass.
  MergeMagazineEntries(s.magazine);
  s.entries.clear();
  for (Item* e = MagazineChain(s.magazine); e; e = e->next) s.entries.push_back(e);
  return repeats;
}

// Deletes items that a ClipBoxState may still list, so its lists need rebuilding before they are
// used again.
void CleanMercenaryAmmo(ZMonster* mercenary) {
  if (!mercenary || !mercenary->Inventory) return;
  for (Item* item : mercenary->Inventory->CollectItems(false, true)) {
    if (item->Family() == ifClip && item->Clip()) {
      // link points at whichever pointer leads to the current entry, the head or a next field, so
      // removing the first entry needs no special case.
      Item** link = &MagazineChain(item);
      while (Item* e = *link) {
        if (e->Family() == ifAmmo && e->GetRounds() <= 0) {
          *link = e->next;
          e->next = nullptr;
          delete e;
        } else {
          link = &e->next;
        }
      }
    } else if (item->Family() == ifAmmo && item->GetRounds() <= 0) {
      // Its own pocket, wherever it lies (a container's pockets included).
      auto* pocket = static_cast<PocketData*>(item->OwnerPocket);
      // Deleted only once its holder has given it up; otherwise a pocket would keep a pointer to a
      // destroyed item.
      if (pocket ? pocket->RemoveItem(item) != nullptr : mercenary->Inventory->RemoveItem(item)) delete item;
    }
  }
}

// ---- Bullet pictures ----

bool BulletMap::Read(TextReader& r, std::string* error) {
  const std::string countText = r.ReadToken();
  char* end = nullptr;
  const long count = std::strtol(countText.c_str(), &end, 10);
  // Text left after the digits, as in "12x", is refused. Empty text needs its own test because
  // strtol turns it into 0 without leaving anything over.
  if (countText.empty() || *end || count < 0 || count > INT_MAX) {
    if (error) *error = "the count is not a number";
    return false;
  }
  for (long k = 0; k < count; ++k) {
    if (r.PeekToken().empty()) {
      r.Rewind();
      if (error) *error = "the file ends after " + std::to_string(k) + " of " + std::to_string(count) + " pairs";
      return false;
    }
    r.Rewind();
    std::string key = r.ReadQuoted(), picture = r.ReadQuoted();
    if (key.size() > kBulletMapNameLimit || picture.size() > kBulletMapNameLimit) {
      if (error) *error = "a name of pair " + std::to_string(k + 1) + " is longer than 51 characters";
      return false;
    }
    // The picture is opened under the cartridge folder: no way out of it.
    if (!IsSafeDataName(picture.c_str(), "Bullet picture")) {
      if (error) *error = "the picture of pair " + std::to_string(k + 1) + " is no plain file name";
      return false;
    }
    pairs_.emplace_back(std::move(key), std::move(picture));
  }
  return true;
}

bool BulletMap::Load(const char* path) {
  // Read only appends, so the old pairs are dropped here; a file that cannot be opened therefore
  // leaves the map empty.
  pairs_.clear();
  TextReader r;
  if (!r.Open(path, true)) {
    LogMessage(5, "Clip box: \"%s\" cannot be read; cartridges show the missing picture", path);
    return false;
  }
  std::string why;
  if (!Read(r, &why)) {
    LogMessage(5, "Clip box: \"%s\": %s", path, why.c_str());
    return false;
  }
  return true;
}

const std::string* BulletMap::PictureOf(const std::string& key) const {
  // Searched from the back, so the later of two pairs with the same key wins.
  for (auto it = pairs_.rbegin(); it != pairs_.rend(); ++it)
    if (it->first == key) return &it->second;
  return nullptr;
}
