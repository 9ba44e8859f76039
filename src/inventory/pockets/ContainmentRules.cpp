/*
 * Turns the text of the pocket rules into a table of bits, one mask per item definition, which the
 * look-ups then read. Load fetches the file and hands its text to LoadText, which clears the
 * table, sizes it by the definitions given and applies the records one by one through Set. The
 * masks are indexed by definition number, so the table fits only the definitions it was read
 * against and has to be read again if they change.
 */
#include "inventory/pockets/ContainmentRules.h"

#include <algorithm>
#include <charconv>

#include "core/Log.h"
#include "core/TextReader.h"
#include "items/InventoryNames.h"
#include "items/ItemDefs.h"
#include "items/ItemTables.h"

namespace {

// The next token, left unread.
std::string PeekRuleWord(TextReader& r) {
  std::string t = r.PeekToken();
  r.Rewind();
  return t;
}

// A token that is a whole decimal number, or a constant of the reader.
bool IntToken(const TextReader& r, const std::string& token, int* out) {
  if (token.empty()) return false;
  // Constants come first, and one that is not an integer is refused without trying the token as
  // digits.
  if (const ConstValue* c = r.FindConstant(token)) {
    if (c->kind != ConstValue::kInt) return false;
    *out = c->i;
    return true;
  }
  const char* end = token.data() + token.size();
  auto [p, ec] = std::from_chars(token.data(), end, *out);
  // The whole token must be used up: "12x" fails, yet *out already holds 12, so callers must not
  // use it after false.
  return ec == std::errc() && p == end;
}

bool IsTwoHanded(const ItemDef& d) {
  const WeaponInfo* w = d.Weapon();
  if (!w) return false;
  // Classes 2 to 6 and 8 count, 7 does not; an item without weapon data was refused above.
  return (w->Class >= 2 && w->Class <= 6) || w->Class == 8;
}

}  // namespace

ContainmentRules& ContainmentRules::Game() {
  static ContainmentRules rules;
  return rules;
}

void ContainmentRules::Reset() {
  loaded_ = false;
  // Goes to 0 together with the masks, because the look-ups check an index against bits_ before
  // they touch byDef_.
  bits_ = 0;
  byDef_.clear();
  skipped_.clear();
}

void ContainmentRules::Set(int type, int index, bool on) {
  if (!IsPocketType(type) || index < 0 || index >= bits_) return;
  // Type 74 lands in word 1, bit 10. The 1 is widened before the shift since bits run up to 63.
  std::uint64_t& word = byDef_[std::size_t(index)].words[type / 64];
  const std::uint64_t typeBit = std::uint64_t(1) << (type % 64);
  word = on ? word | typeBit : word & ~typeBit;
}

std::vector<int> ContainmentRules::AllowedIndexes(int type) const {
  std::vector<int> out;
  for (int i = 0; i < bits_; ++i)
    if (Allows(type, i)) out.push_back(i);
  return out;
}

int ContainmentRules::Load(const char* path) {
  TextReader file;
  const bool opened = file.Open(path, true);
  Reset();
  if (!opened) {
    // Counts as loaded although nothing was read. The 0 returned here is also what a read without
    // skipped records returns, so only the log tells the two apart.
    loaded_ = true;
    LogMessage(5, "Pockets: \"%s\" cannot be read; no pocket takes anything", path);
    return 0;
  }
  const auto data = file.WholeFileData();
  const int skipped = LoadText(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), ItemDefs());
  // Skipped records change what pockets take: the run log says so, not only the console.
  LogMessage(skipped > 0 ? 5 : 3, "Pockets: \"%s\" read, %d record(s) skipped", path, skipped);
  return skipped;
}

int ContainmentRules::LoadText(std::string_view text, const ItemDefTable& defs) {
  Reset();
  loaded_ = true;
  // Every index the table hands out (0 .. Count - 1) has its bit.
  bits_ = std::max(defs.Count(), 1);
  byDef_.assign(std::size_t(bits_), PocketTypeMask{});

  TextReader r;
  r.OpenMemory(text.data(), text.size(), false);
  // Both sets of names must be defined before the loop, as IntToken looks up pocket types and
  // families among them.
  DefinePocketPlaces(r);
  DefineItemKinds(r);
  auto lineAt = [&](std::uint64_t at) {
    const std::size_t end = std::min<std::size_t>(std::size_t(at), text.size());
    return 1 + int(std::count(text.begin(), text.begin() + std::ptrdiff_t(end), '\n'));
  };
  auto skip = [&](int line, const std::string& why) {
    skipped_.push_back("line " + std::to_string(line) + ": " + why);
    LogMessage(4, "Pockets: line %d: %s; the record is skipped", line, why.c_str());
  };

  // The limit ends the loop even if the reader should stop moving on; normally the empty token
  // ends it.
  for (int guard = 0; guard < 1000000; ++guard) {
    std::string typeToken = PeekRuleWord(r);
    if (typeToken.empty()) break;
    r.ReadToken();
    // The record's line: where its first token ends.
    const int line = lineAt(r.Consumed());
    int type = 0;
    // Only noted here. The error is raised once the rest of the record has been taken, so the next
    // record starts at its own first token.
    const bool typeOk = IntToken(r, typeToken, &type) && IsPocketType(type);
    const std::string rule = PeekRuleWord(r);
    int kind = 0;
    if (rule == "CAN_CONTAIN_ITEM" || rule == "CANNOT_CONTAIN_ITEM")
      kind = 1;
    else if (rule == "CAN_CONTAIN_FAMILY" || rule == "CANNOT_CONTAIN_FAMILY")
      kind = 2;
    else if (rule == "CAN_CONTAIN_TWO_HANDED" || rule == "CAN_CONTAIN_EVERYTHING")
      kind = 3;
    if (kind == 0) {
      skip(line, "\"" + typeToken + "\" has no rule (\"" + rule + "\")");
      // A pocket type after a bare type starts the next record; any other
      // word is taken so that nothing after it shifts into its place.
      int next = 0;
      // In "5 7 CAN_CONTAIN_EVERYTHING" the 5 is skipped and the 7 stays unread, to begin a good
      // record.
      if (!rule.empty() && !(IntToken(r, rule, &next) && IsPocketType(next))) r.ReadToken();
      continue;
    }
    r.ReadToken();
    // "CANNOT_" does not match, its fourth letter being N and not an underscore.
    const bool can = rule.rfind("CAN_", 0) == 0;
    if (kind == 1) {
      const std::string value = PeekRuleWord(r);
      if (value.empty() || value.front() != '"') {
        skip(line, rule + " needs a quoted item name, not \"" + value + "\"");
        if (!value.empty()) r.ReadToken();
        continue;
      }
      const std::string key = r.ReadQuoted();
      if (!typeOk) {
        skip(line, "\"" + typeToken + "\" is no pocket type 0..74");
        continue;
      }
      const ItemDef* def = defs.Find(key);
      if (!def) {
        skip(line, "no item \"" + key + "\"");
        continue;
      }
      Set(type, def->Index, can);
      continue;
    }
    if (kind == 2) {
      const std::string value = r.ReadToken();
      int family = -1;
      if (!IntToken(r, value, &family) || family < 0) {
        skip(line, "\"" + value + "\" is no item family");
        continue;
      }
      if (!typeOk) {
        skip(line, "\"" + typeToken + "\" is no pocket type 0..74");
        continue;
      }
      // Starts at 1, so family and blanket rules leave index 0 alone; only an item rule can reach
      // it.
      for (int i = 1; i < defs.Count() && i < bits_; ++i)
        if (const ItemDef* d = defs.ByIndex(i); d && d->Family == family) Set(type, i, can);
      continue;
    }
    if (!typeOk) {
      skip(line, "\"" + typeToken + "\" is no pocket type 0..74");
      continue;
    }
    const bool twoHanded = rule == "CAN_CONTAIN_TWO_HANDED";
    for (int i = 1; i < defs.Count() && i < bits_; ++i) {
      const ItemDef* d = defs.ByIndex(i);
      // These rules only switch bits on. An item barred before CAN_CONTAIN_EVERYTHING is therefore
      // allowed again by it, so exceptions have to follow.
      if (d && (!twoHanded || IsTwoHanded(*d))) Set(type, i, true);
    }
  }
  return int(skipped_.size());
}
