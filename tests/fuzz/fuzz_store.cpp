// The save's stores and the text scans over them, from untrusted bytes: the
// actor store's records, the sector store's blocks, the split of a save at
// its markers and the save set's journal. Every range stays inside the text,
// records and blocks keep their order, a cut removes exactly its range, and
// a journal that reads names only files of the saves folder.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "save/SaveSet.h"
#include "save/SaveStores.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  const auto records = StoreRecords(text);
  std::size_t last = 0;
  for (const StoreRecord& r : records) {
    if (r.begin < last || r.end < r.begin || r.end > text.size()) __builtin_trap();
    last = r.end;
  }
  if (!records.empty()) {
    std::string cut = text;
    const int gumid = records[size % records.size()].gumid;
    std::size_t removed = 0;
    for (const StoreRecord& r : records)
      if (r.gumid == gumid) removed += r.end - r.begin;
    if (!CutStoreRecord(cut, gumid) || cut.size() != text.size() - removed) __builtin_trap();
    StoreRecord again;
    if (FindStoreRecord(cut, gumid, again) && removed > 0) {
      // Only a record the cut glued together from the pieces around it may
      // name the GUMID again; it must lie within the text.
      if (again.end > cut.size()) __builtin_trap();
    }
  }

  const auto blocks = SectorBlocks(text);
  last = 0;
  for (const SectorBlock& b : blocks) {
    if (b.begin < last || b.end < b.begin || b.end > text.size()) __builtin_trap();
    last = b.end;
  }
  if (!blocks.empty()) {
    const SectorBlock& b = blocks[size % blocks.size()];
    std::string cut = text;
    SectorBlock first;
    if (!FindSectorBlock(text, b.worldName, b.sectorId, first)) __builtin_trap();
    if (!CutSectorBlock(cut, b.worldName, b.sectorId) || cut.size() != text.size() - (first.end - first.begin))
      __builtin_trap();
  }

  const SplitSave s = SplitSaveText(text);
  std::size_t parts = s.main.size() + s.sectors.size() + s.actors.size();
  if (s.hasSectors) parts += kOtherWorldsMarker.size() - 1;
  if (s.hasActors) parts += kSavedMonstersMarker.size() - 1;
  if (parts != text.size() || (s.hasActors && !s.hasSectors)) __builtin_trap();

  SaveJournal journal;
  if (ParseSaveJournal(text, "Saves", journal)) {
    for (const SaveJournalStep& step : journal.steps) {
      if (step.target.size() < 7 || (step.target[5] != '\\' && step.target[5] != '/')) __builtin_trap();
      std::size_t from = 0;
      while (from <= step.target.size()) {
        std::size_t cut = step.target.find_first_of("\\/", from);
        if (cut == std::string::npos) cut = step.target.size();
        const std::string_view part(step.target.data() + from, cut - from);
        if (part.empty() || part == "..") __builtin_trap();
        from = cut + 1;
      }
    }
  }
  return 0;
}
