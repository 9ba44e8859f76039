/*
 * Turns the text form of an animation table into one entry per state and makes the choices that
 * pick a single animation name out of an entry's lists. Load registers the constant names, passes
 * a COPY path to the callback, then parses the entries, so entries that follow a COPY replace the
 * shared ones state by state. PickWeightedEntry and SelectByHandsType choose within one list, and
 * ResolveNested carries a choice through nested lists until an entry with a name is reached.
 */
#include "models/AnimInfo.h"

#include <algorithm>
#include <cctype>

#include "core/Log.h"
#include "core/Random.h"
#include "core/TextReader.h"
#include "platform/text/Encoding.h"

// The position of a name is its state number, so inserting or moving one renumbers the states
// after it. A list shorter than kAnimStateCount would still compile but leave null pointers, which
// FindAnimState cannot compare.
const char* const AnimStateNames[kAnimStateCount] = {
    "PREPARE_LAUNCHER_STAND",
    "PREPARE_LAUNCHER_SIT",
    "AIMING_STAND",
    "AIMING_SIT",
    "AIMING_LAY",
    "AIM_STAND",
    "AIM_SIT",
    "AIM_LAY",
    "ARMOURON_STAND",
    "ARMOUROFF_STAND",
    "BAGOFF_STAND",
    "BAGON_STAND",
    "CARTOUCHE_STAND",
    "CHANGEON_LEFT_STAND",
    "CHANGEON_RIGHT_STAND",
    "CHANGEON_NECK_STAND",
    "CHANGEOFF_LEFT_STAND",
    "CHANGEOFF_RIGHT_STAND",
    "CHANGEOFF_NECK_STAND",
    "CHANGE_POCKET_STAND",
    "CHANGEON_LEFT_SIT",
    "CHANGEON_RIGHT_SIT",
    "CHANGEON_NECK_SIT",
    "CHANGEOFF_LEFT_SIT",
    "CHANGEOFF_RIGHT_SIT",
    "CHANGEOFF_NECK_SIT",
    "CHANGE_POCKET_SIT",
    "CHANGEON_LEFT_LAY",
    "CHANGEON_RIGHT_LAY",
    "CHANGEON_NECK_LAY",
    "CHANGEOFF_LEFT_LAY",
    "CHANGEOFF_RIGHT_LAY",
    "CHANGEOFF_NECK_LAY",
    "CHANGE_POCKET_LAY",
    "CLIMB_LADDER_STAND",
    "CLIMB_UP_STAND",
    "CLIMB_DOWN_STAND",
    "CLIMB_UP_FINAL_STAND",
    "CLIMB_DOWN_FINAL_STAND",
    "DEATH_STAND_1",
    "DEATH_STAND_2",
    "DEATH_STAND_3",
    "DEATH_STAND_4",
    "DEATH_STAND_5",
    "DEATH_STAND_6",
    "DEATH_STAND_7",
    "DEATH_SIT_1",
    "DEATH_SIT_2",
    "DEATH_SIT_3",
    "DEATH_SIT_4",
    "DEATH_SIT_5",
    "DEATH_SIT_6",
    "DEATH_SIT_7",
    "DEATH_SIT_8",
    "DEATH_LAY",
    "EXPL_STAND",
    "EXPL_BACK_STAND",
    "EXPL_SIT",
    "EXPL_LAY",
    "FRUN_STAND",
    "HELMETON_STAND",
    "HELMETOFF_STAND",
    "HURT_STAND",
    "HURT_AIMED_STAND",
    "HURT_WOUNDED_STAND",
    "HURT_SIT",
    "HURT_AIMED_SIT",
    "HURT_AIMED_LAY",
    "HURT_LAY",
    "IDLE_STAND",
    "IDLE_WOUNDED_STAND",
    "IDLE_SIT",
    "IDLE_WOUNDED_SIT",
    "IDLE_LAY",
    "KICK_STAND",
    "KICK_LOW_STAND",
    "NECK_STAND",
    "NTHROW_STAND",
    "NTHROW_SIT",
    "NTHROW_LAY",
    "RAIMING_STAND",
    "RAIM_STAND",
    "RELOAD_STAND",
    "RELOAD_ILAUNCHER_STAND",
    "RELOAD_SIT",
    "RELOAD_ILAUNCHER_SIT",
    "RELOAD_LAY",
    "RELOAD_ILAUNCHER_LAY",
    "RSHOOT_STAND",
    "RSHOOT_ILAUNCHER_STAND",
    "RUN_STAND",
    "RUN_SIT",
    "SHOOT_STAND",
    "SHOOT_ILAUNCHER_STAND",
    "SHOOT_SIT",
    "SHOOT_ILAUNCHER_SIT",
    "SHOOT_LAY",
    "SHOOT_ILAUNCHER_LAY",
    "STANDFD_STAND",
    "STANDFD_SIT",
    "STANDFD_LAY",
    "STEPL_STAND",
    "STEPL_SIT",
    "STEPL_LAY",
    "STEPL_STEP_LAY",
    "STEPR_STAND",
    "STEPR_SIT",
    "STEPR_LAY",
    "STEPR_STEP_LAY",
    "TAKE_STAND",
    "TAKE_WOUNDED_STAND",
    "TAKE_TWO_HANDS_STAND",
    "TAKE_SIT",
    "TAKE_LAY",
    "THROW_STAND",
    "THROW_WOUNDED_STAND",
    "THROW_SIT",
    "THROW_LAY",
    "TURNL15_STAND",
    "TURNL15_SIT",
    "TURNL15_LAY",
    "TURNL45_STAND",
    "TURNL45_SIT",
    "TURNL45_LAY",
    "TURNR15_STAND",
    "TURNR15_SIT",
    "TURNR15_LAY",
    "TURNR45_STAND",
    "TURNR45_SIT",
    "TURNR45_LAY",
    "USE_STAND",
    "USE_SIT",
    "USE_LAY",
    "VEST_STAND",
    "WAIST_STAND",
    "WALK_STAND",
    "WALK_WOUNDED_STAND",
    "WALK_SIT",
    "WALK_WOUNDED_SIT",
    "WALK_LAY",
    "CREEP_STAND",
    "RUNCREEP_STAND",
    "CREEP_SIT",
    "RUNCREEP_SIT",
    "BACK_STEP_STAND",
    "BACK_STEP_SIT",
    "BACK_STEP_LAY",
    "WALK_LADDER_UP_STAND",
    "WALK_LADDER_DOWN_STAND",
    "DIG_SIT",
    "DO_LAY",
    "DO_SIT",
    "DO_SIT_LAY",
    "DO_STAND",
    "DO_SIT_FROM_WALK",
    "DO_SIT_WALK",
    "PANIC_STAND",
    "PANIC_SIT",
    "SURRENDER_STAND",
    "SURRENDER_SIT",
    "SURRENDER_CAPTIVE_STAND",
    "SURRENDER_CAPTIVE_SIT",
    "STAND_WIN",
    "PUNCH_STAND_STAND",
    "PUNCH_STAND_SIT",
    "PUNCH_STAND_LAY",
    "DODGING_STAND",
    "BLOCK_STAND",
    "PUNCH_SIT_SIT",
    "PUNCH_SIT_LAY",
    "DODGING_SIT_ABACK",
    "DODGING_SIT_LEFT",
    "DODGING_SIT_RIGHT",
    "BLOCK_SIT",
    "SLEEP",
    "SLEEP_TO_STAND",
    "STAND_TALK",
};

// The order must follow AnimHandsType, because DefineConstants gives each name its index as value:
// "BullPup" sits at 6, which is kHandsBullPup.
const char* const AnimHandsTypeNames[21] = {
    "Free",
    "Knife",
    "Grenade",
    "Pistol",
    "Rifle",
    "Shotgun",
    "BullPup",
    "MachineGun",
    "ILauncher",
    "GrenadeLauncher",
    "GrenadeLauncher_Used",
    "Item",
    "Medikit",
    "RG",
    "BoltRifle",
    "AutoShotgun",
    "Turtle",
    "Stock",
    "Bayonet",
    "Default",
    "AllRifles",
};

// The order must follow AnimItemCode in the same way: "simple" sits at 7, the value that Load's
// switch handles as kAnimSimple.
const char* const AnimItemCodeNames[16] = {
    "random", "select_hands", "add_hands", "add_rhand", "add_lhand", "cont",         "whole",       "simple",
    "set",    "invert",       "speed",     "clean",     "once",      "single_first", "single_last", "time_from_action",
};

// Load drops an entry whose name gives -1, while a "set" item keeps the -1 as its target state.
int FindAnimState(std::string_view name) {
  for (int i = 0; i < kAnimStateCount; ++i)
    if (name == AnimStateNames[i]) return i;
  return -1;
}

void AnimInfoTable::DefineConstants(TextReader& reader) {
  for (int i = 0; i < 21; ++i) reader.DefineInt(AnimHandsTypeNames[i], i);
  for (int i = 0; i < 16; ++i) reader.DefineInt(AnimItemCodeNames[i], i);
}

int AnimInfoTable::EntryCount() const {
  return int(std::count_if(slots_.begin(), slots_.end(), [](const auto& e) { return e != nullptr; }));
}

namespace {

// Names beyond this length are cut without a log line, unlike choice lists that are too long.
constexpr std::size_t kMaxNameLength = 127;

// One instance serves a whole Load, so cutLogged limits the message about cut lists to one per
// table.
struct ListReader {
  TextReader& in;
  std::string_view what;
  bool tooDeep = false;
  bool cutLogged = false;

  // A count, then the entries; false when nesting went too deep (the rest of
  // the table cannot be read in step).
  bool Read(AnimChoiceList& list, int depth) {
    int n = in.ReadInt();
    // A zero or negative count gives an empty list, and AtEnd stops a count that promises more
    // entries than the text holds.
    for (int i = 0; i < n && !in.AtEnd(); ++i) {
      AnimChoice c;
      if (in.IsKeyword("random", true)) {
        // Load starts at depth 0, so lists can sit at depths 0 to 7. A "random" inside a list at
        // depth 7 gives 7 + 1 >= 8 and is refused, which also bounds the recursion.
        if (depth + 1 >= AnimInfoTable::kMaxNesting) {
          LogMessage(5, "%.*s: random lists nested deeper than %d; the rest of the table is refused", int(what.size()),
                     what.data(), AnimInfoTable::kMaxNesting);
          tooDeep = true;
          return false;
        }
        c.nested = std::make_shared<AnimChoiceList>();
        if (!Read(*c.nested, depth + 1)) return false;
        // The entry's own weight or hands type comes after the nested list. A weight of 3 is
        // stored as 0xFFFF0003, and the pickers mask with 0xFFFF to get the 3 back.
        c.code = in.ReadInt() | kAnimNestedBits;
      } else {
        c.name = in.ReadQuoted();
        if (c.name.size() > kMaxNameLength) c.name.resize(kMaxNameLength);
        c.code = in.ReadInt();
      }
      // Entries over the limit are still parsed and only then dropped, so the reader stays in step
      // with the text behind the list.
      if (int(list.entries.size()) < AnimInfoTable::kMaxChoices) {
        list.entries.push_back(std::move(c));
      } else if (!cutLogged) {
        cutLogged = true;
        LogMessage(4, "%.*s: a choice list of more than %d entries is cut", int(what.size()), what.data(),
                   AnimInfoTable::kMaxChoices);
      }
    }
    return true;
  }
};

}  // namespace

// States are stored one at a time. When a list is nested too deeply the function returns at once:
// states read before it stay in the table, and the one in progress is lost.
void AnimInfoTable::Load(TextReader& in, const CopyHandler& onCopy, std::string_view what) {
  DefineConstants(in);
  if (in.IsKeyword("COPY", true)) {
    std::string path = plat::text::AsciiUpper(in.ReadQuoted());
    // Upper-casing comes first so that the search finds the folder in any case. A bare "rat"
    // becomes "ACTORS\MONSTERS\RAT".
    if (path.find("ACTORS\\") == std::string::npos) path = "ACTORS\\MONSTERS\\" + path;
    if (onCopy) onCopy(path);
  }
  ListReader lists{in, what};
  for (;;) {
    std::string tok = in.PeekToken();
    if (tok == "END") in.Commit();
    in.Rewind();
    if (tok.empty() || tok == "END") break;
    in.SkipToken();  // "anim", a fixed key
    std::string stateName = in.ReadToken();
    // Each state is built in a fresh entry and put in its slot as a whole. Slots can be shared
    // with other tables through ShareFrom, so an existing entry must not be edited in place.
    auto entry = std::make_shared<AnimStateEntry>();
    entry->state = FindAnimState(stateName);
    for (;;) {
      std::string t = in.PeekToken();
      in.Rewind();
      if (t.empty() || t == "anim" || t == "END") break;
      AnimExpr e;
      e.code = in.ReadInt();
      // Only the codes listed here carry an argument; others, such as "cont" or "clean", are
      // stored bare. A new code with an argument needs its own case, or the argument would be read
      // as the next code.
      switch (e.code) {
        case kAnimRandom:
        case kAnimSelectHands:
        case kAnimAddHands:
        case kAnimAddRHand:
        case kAnimAddLHand:
          if (!lists.Read(e.list, 0)) return;
          break;
        case kAnimSimple:
          e.name = in.ReadQuoted();
          if (e.name.size() > kMaxNameLength) e.name.resize(kMaxNameLength);
          break;
        case kAnimSet:
          e.state = FindAnimState(in.ReadToken());
          break;
        case kAnimSpeed:
          e.value = in.ReadFloat();
          break;
        default:
          break;
      }
      entry->items.push_back(std::move(e));
    }
    // An unknown state is rejected only after its items were read, so the next "anim" is found in
    // step. Of two entries for one state the later wins.
    if (entry->state >= 0)
      slots_[std::size_t(entry->state)] = std::move(entry);
    else
      LogMessage(4, "%.*s: \"%s\" is not an animation state; its entry is ignored", int(what.size()), what.data(),
                 stateName.c_str());
  }
}

// Subtracts the weights from the random number until it drops below zero. With weights 2, 3 and 5
// and a draw of 4, the first leaves 2 and the second gives -1, so the second entry is chosen. An
// empty list gives null.
const AnimChoice* PickWeightedEntry(const AnimChoiceList& list) {
  if (list.entries.empty()) return nullptr;
  int sum = 0;
  for (const AnimChoice& c : list.entries) sum += c.code & 0xFFFF;
  int r = RandomInt(sum);
  for (const AnimChoice& c : list.entries) {
    r -= c.code & 0xFFFF;
    if (r < 0) return &c;
  }
  return &list.entries.back();
}

const AnimChoice* SelectByHandsType(const AnimChoiceList& list, int h) {
  if (list.entries.empty()) return nullptr;
  const AnimChoice* fallback = nullptr;
  // The range 4 to 7 takes in the plain shotgun, so "AllRifles" can serve it, but not the
  // automatic shotgun (15), which relies on a "Shotgun" entry.
  bool rifleLike =
      (h >= kHandsRifle && h <= kHandsMachineGun) || h == kHandsBoltRifle || h == kHandsStock || h == kHandsBayonet;
  bool shotgun = h == kHandsShotgun || h == kHandsAutoShotgun;
  for (const AnimChoice& c : list.entries) {
    int cls = c.code & 0xFFFF;
    if (cls == h) return &c;
    // "Default" only fills an empty fallback, while the two class matches below overwrite it. A
    // bolt rifle therefore gets "AllRifles" whether that entry stands before or after "Default".
    if (cls == kHandsDefault && !fallback) fallback = &c;
    if (cls == kHandsAllRifles && rifleLike) fallback = &c;
    if (cls == kHandsShotgun && shotgun) fallback = &c;
  }
  return fallback ? fallback : &list.entries.front();
}

// Makes one weighted pick per nesting level and returns an unnested entry unchanged. The result is
// null for a null choice, for an empty nested list, or when the entry is still nested after
// kMaxNesting picks; Load admits only seven nested levels, so its lists stay within that bound.
const AnimChoice* ResolveNested(const AnimChoice* c, bool* nested) {
  if (nested) *nested = false;
  for (int depth = 0; c && c->nested && depth < AnimInfoTable::kMaxNesting; ++depth) {
    if (nested) *nested = true;
    c = PickWeightedEntry(*c->nested);
  }
  return c && !c->nested ? c : nullptr;
}
