/*
 * The sound table's text is parsed into one global set of lists, which the lookup functions then
 * hand out by event, material or pose. ReadSoundTables clears the old set first and gives each
 * section a fresh reader, so a fault in one section does not hide the others. Lookups return
 * references or pointers into the global tables, whose contents change with the next read or free.
 * Picks by weight draw from a generator kept in this code, whose state moves on with each draw.
 */
#include "audio/SoundTables.h"

#include <algorithm>
#include <array>

#include "core/Log.h"
#include "core/TextReader.h"

// The order must match the SoundEvent enum, because a key's position here is used directly as the
// index of its event list. Slot 0 stands for no event and is left out of the search.
const char* const kSoundEventKeys[kSoundEvents] = {
    "",
    "TORCH_CRACKED",
    "BULLET_NEAR_FAR",
    "BULLET_NEAR_NEAR",
    "SHOT_NEAR_NEAR",
    "SHOT_NEAR_FAR",
    "LIGHT_ON",
    "LIGHT_OFF",
    "DOOR_OPEN",
    "DOOR_CLOSE",
    "RPG",
    "STROKE",
    "MAN_DEATH",
    "WOMAN_DEATH",
};

namespace {

using MaterialLists = std::array<SoundList, kMaterialCount>;

struct Tables {
  std::array<SoundList, kSoundEvents> events;
  MaterialLists falls;
  std::array<MaterialLists, kCollisionRows> collisions;  // row 0 stays empty
  std::array<std::array<FootstepEntry, kFootstepEntries>, kFootstepRows> steps;
  // For each pose and material this holds the index of an item in steps. It starts at zero, so a
  // material the text does not list uses the pose's first item.
  std::array<std::array<int, kMaterialCount>, kFootstepRows> stepMap{};
};
Tables gTables;
const SoundList kEmpty;

// The sound code's generator: the program's arithmetic, its own state, so
// picks never shift the draws the network and recordings replay.
std::uint32_t gSoundRandom = 1;

// What the last read passed over, each logged once.
std::vector<std::string> gTableProblems;

void TableProblem(std::string what) {
  LogMessage(4, "INI\\Sounds: %s", what.c_str());
  gTableProblems.push_back(std::move(what));
}

// Material name, quoted file, weight, until `end` (consumed), `stop` (left
// for the caller: a group whose own end is missing ends with its section) or
// the data's end.
void ReadMaterialLists(TextReader& r, const char* end, const char* stop, MaterialLists& lists) {
  while (true) {
    // The end word is tested before the stop word because the last collision group uses the same
    // word for both; the other order would report its proper end as missing.
    if (r.IsKeyword(end, true)) return;
    if (r.AtEnd() || r.IsKeyword(stop, false)) {
      TableProblem(std::string("no ") + end + " before " + (r.AtEnd() ? "the end" : stop));
      return;
    }
    const std::string token = r.ReadToken();
    const int material = MaterialIdByName(token);
    if (material < 0) {
      TableProblem("\"" + token + "\" before " + end + " is no material; passed over");
      continue;
    }
    SoundChoice c;
    c.file = r.ReadQuoted();
    c.weight = r.ReadFloat();
    InsertByWeight(lists[std::size_t(material)], std::move(c));
  }
}

void ReadStepSection(TextReader& r, int row) {
  auto& entries = gTables.steps[std::size_t(row)];
  auto& map = gTables.stepMap[std::size_t(row)];
  // Stays -1 until the first item, so a material named before any item is refused rather than
  // mapped.
  int entry = -1;
  const char* refused = nullptr;
  while (!r.AtEnd() && !r.IsKeyword("end_type", true)) {
    if (r.IsKeyword("item", true)) {
      // Items are numbered from 0, so the fifteenth gets index 14 and a sixteenth would write past
      // the array.
      if (++entry >= kFootstepEntries) {
        refused = "more than 15 items";
        break;
      }
      FootstepEntry& e = entries[std::size_t(entry)];
      e.folder = r.ReadQuoted();
      e.count = r.ReadInt();
      if (e.count < 1) {
        refused = "an item with no files";
        break;
      }
      continue;
    }
    // A material of the item before; anything else is passed over.
    const std::string token = r.ReadToken();
    const int material = MaterialIdByName(token);
    // A material named again moves to the later item, as the map holds one index for each
    // material.
    if (material >= 0 && entry >= 0)
      map[std::size_t(material)] = entry;
    else
      TableProblem("\"" + token + "\" in a step section is no material of an item; passed over");
  }
  if (refused) {
    static const char* const kRows[kFootstepRows] = {"Run", "Walk", "Sit", "Lay"};
    TableProblem(std::string("the step section ") + kRows[row] + " has " + refused + "; its footsteps are left out");
    // Clearing both arrays sends each material of this pose to item 0 with an empty folder. The
    // rest is then skipped up to its end word, so the reader stands where the next pose is looked
    // for.
    entries = {};
    map = {};
    while (!r.AtEnd() && !r.IsKeyword("end_type", true)) r.SkipToken();
  }
}

}  // namespace

void InsertByWeight(SoundList& list, SoundChoice choice) {
  if (list.empty()) {
    list.push_back(std::move(choice));
    return;
  }
  // The search starts after the head, which keeps its place whatever its weight. Weights read as
  // 0.5, 0.3, 0.2, 0.3 end up as 0.5, 0.2, 0.3, 0.3, with the later 0.3 ahead of the earlier one.
  auto at = std::find_if(list.begin() + 1, list.end(), [&](const SoundChoice& c) { return c.weight >= choice.weight; });
  list.insert(at, std::move(choice));
}

int SoundEventIndex(const std::string& key) {
  for (int i = 1; i < kSoundEvents; ++i)
    if (key == kSoundEventKeys[i]) return i;
  return 0;
}

void FreeSoundTables() { gTables = Tables{}; }

int ReadSoundTables(const void* text, std::size_t size) {
  FreeSoundTables();
  gTableProblems.clear();
  // Each section is looked for from the top, so a missing one leaves only
  // its own lists empty.
  auto section = [&](const char* key, auto&& read) {
    TextReader r(text, size, false);
    if (r.FindKeyword(key, true))
      read(r);
    else
      TableProblem(std::string("no section ") + key + "; its sounds are silent");
  };
  section("SOUND_EVENTS", [](TextReader& r) {
    while (!r.AtEnd() && !r.IsKeyword("END_SOUND_EVENTS", false)) {
      const std::string token = r.ReadToken();
      const int event = SoundEventIndex(token);
      if (event == 0) {
        TableProblem("\"" + token + "\" is no sound event; passed over");
        continue;
      }
      SoundChoice c;
      c.file = r.ReadQuoted();
      c.weight = r.ReadFloat();
      InsertByWeight(gTables.events[std::size_t(event)], std::move(c));
    }
  });
  section("COLLIDE_SOUNDS", [](TextReader& r) {
    // Each word closes the group before it: entries up to SHIVER fill row 2, those from there to
    // GRENADE fill row 1, and the last group fills row 6. One reader passes through them all, so
    // this list must keep the order of the text, not that of the rows.
    const struct {
      int row;
      const char* end;
    } groups[] = {{2, "SHIVER"},     {1, "GRENADE"}, {3, "LIGHT_WEIGHT"},
                  {4, "MID_WEIGHT"}, {5, "HEAVY"},   {6, "END_COLLIDE_SOUNDS"}};
    for (const auto& g : groups)
      ReadMaterialLists(r, g.end, "END_COLLIDE_SOUNDS", gTables.collisions[std::size_t(g.row)]);
  });
  section("FALL_BODY", [](TextReader& r) { ReadMaterialLists(r, "END_FALL_BODY", "STEP_SOUNDS", gTables.falls); });
  section("STEP_SOUNDS", [](TextReader& r) {
    // Each pose is tried once, in this order, at the reader's current place; one that is not there
    // leaves its row empty.
    const char* const poses[kFootstepRows] = {"Run", "Walk", "Sit", "Lay"};
    for (int row = 0; row < kFootstepRows; ++row)
      if (r.IsKeyword(poses[row], true)) ReadStepSection(r, row);
  });
  return int(gTableProblems.size());
}

const std::vector<std::string>& SoundTableProblems() { return gTableProblems; }

bool LoadSoundTables() {
  TextReader r;
  // A failed read also clears the tables, so lists from an earlier load do not live on.
  if (!r.Open("INI\\Sounds", true) || r.Failed()) {
    FreeSoundTables();
    LogMessage(5, "The sound table INI\\Sounds cannot be read; events, falls and footsteps are silent");
    return false;
  }
  const auto text = r.WholeFileData();
  ReadSoundTables(text.data(), text.size());
  return true;
}

const SoundList& EventSoundList(int index) {
  return index >= 1 && index < kSoundEvents ? gTables.events[std::size_t(index)] : kEmpty;
}

const SoundList& FallSoundList(int material) {
  if (material == -1) material = 0;
  return material >= 0 && material < kMaterialCount ? gTables.falls[std::size_t(material)] : kEmpty;
}

const SoundList& CollisionSoundList(int row, int material) {
  if (material == -1) material = 0;
  if (row < 1 || row >= kCollisionRows || material < 0 || material >= kMaterialCount) return kEmpty;
  return gTables.collisions[std::size_t(row)][std::size_t(material)];
}

std::string CollisionSoundName(int row, int material) { return PickWeightedSound(CollisionSoundList(row, material)); }

const FootstepEntry* FootstepEntryFor(int row, int material) {
  if (material == -1) material = 0;
  if (row < 0 || row >= kFootstepRows || material < 0 || material >= kMaterialCount) return nullptr;
  // Inside the table the result is never null, even if the pose had no items; the caller sees that
  // from an empty folder and a count of 0.
  return &gTables.steps[std::size_t(row)][std::size_t(gTables.stepMap[std::size_t(row)][std::size_t(material)])];
}

void SeedSoundRandom(std::uint32_t seed) { gSoundRandom = seed; }

// The value 32767 is drawn again, so the result stays below 1 and a weight of 1 always wins its
// test. From seed 1 the state becomes 2745024, its upper bits give 41, and the result is about
// 0.00125.
float SoundRandomFloat() {
  int n;
  do {
    gSoundRandom = gSoundRandom * 214013u + 2531011u;
    n = int((gSoundRandom >> 16) & 0x7fff);
  } while (n == 32767);
  return float(n) / 32767.0f;
}

std::string PickWeightedSound(const SoundList& list) {
  if (list.empty()) return {};
  // Holds the weight not yet passed over, and each new draw is scaled to it. With weights 0.5, 0.2
  // and 0.3, the second name is reached half the time and then wins when a draw below 0.5 is under
  // 0.2, which makes 0.2 overall. The last name takes whatever is left, so weights summing to less
  // than 1 still give a name.
  float c = 1.0f;
  float r = SoundRandomFloat();
  for (std::size_t i = 0; i < list.size(); ++i) {
    const SoundChoice& node = list[i];
    if (r < node.weight || i + 1 == list.size()) return node.file;
    c -= node.weight;
    r = SoundRandomFloat() * c;
  }
  return list.back().file;
}
