/*
 * Splits and joins the text of a save, and finds or cuts actor records and sector blocks in it.
 * Everything rests on one scan for bare tokens, which passes over comments and quoted texts, so a
 * keyword inside a quoted name is never taken for structure. The positions found are byte offsets
 * into the text given and no longer hold once it is edited. On the disk the text is scrambled;
 * ReadStore and WriteStore convert it whole, and the searches expect it plain.
 */
#include "save/SaveStores.h"

#include <charconv>

#include "core/Log.h"
#include "core/Scrambler.h"
#include "platform/fs/FileSystem.h"

namespace {

bool IsSaveBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Skips blanks and comments from `i`; returns the first other byte.
std::size_t SkipSaveGap(std::string_view t, std::size_t i) {
  // Loops because blanks and comments may follow each other in any order.
  for (;;) {
    while (i < t.size() && IsSaveBlank(t[i])) ++i;
    if (i + 1 < t.size() && t[i] == '/' && t[i + 1] == '/') {
      i += 2;
      while (i < t.size() && t[i] != '\r' && t[i] != '\n') ++i;
      continue;
    }
    if (i + 1 < t.size() && t[i] == '/' && t[i + 1] == '*') {
      // A comment that is never closed takes in the rest of the text.
      const std::size_t close = t.find("*/", i + 2);
      i = close == std::string_view::npos ? t.size() : close + 2;
      continue;
    }
    return i;
  }
}

// The whole token must be a number: "12a" is refused, though `out` may then already hold 12, so
// callers use it only on true.
bool ParseStoreInt(std::string_view token, int& out) {
  const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), out);
  return ec == std::errc() && end == token.data() + token.size();
}

std::string_view TokenText(std::string_view t, const SaveToken& k) { return t.substr(k.begin, k.end - k.begin); }

// The quoted text after the token at `k` (the bare scan leaves quoted texts
// out, so it is read here from the bytes).
std::string QuotedAfter(std::string_view t, std::size_t from) {
  // Empty when no quote follows or it is never closed. There are no escapes: the next quote ends
  // the text.
  const std::size_t i = SkipSaveGap(t, from);
  if (i >= t.size() || t[i] != '"') return {};
  const std::size_t close = t.find('"', i + 1);
  if (close == std::string_view::npos) return {};
  return std::string(t.substr(i + 1, close - i - 1));
}

}  // namespace

std::vector<SaveToken> BareSaveTokens(std::string_view t, std::size_t limit) {
  std::vector<SaveToken> out;
  std::size_t i = 0;
  while (out.size() < limit) {
    i = SkipSaveGap(t, i);
    if (i >= t.size()) break;
    // Quoted texts give no token, and an unclosed one hides all that follows it.
    if (t[i] == '"') {
      const std::size_t close = t.find('"', i + 1);
      i = close == std::string_view::npos ? t.size() : close + 1;
      continue;
    }
    const std::size_t begin = i;
    // A token also ends at a quote or at the start of a comment, without a blank: a//b gives "a",
    // while a/b stays one token.
    while (i < t.size() && !IsSaveBlank(t[i]) && t[i] != '"' &&
           !(t[i] == '/' && i + 1 < t.size() && (t[i + 1] == '/' || t[i + 1] == '*')))
      ++i;
    out.push_back({begin, i});
  }
  return out;
}

// Matches the end of a token, not all of it, because ComposeSaveText puts the marker straight
// after the preceding text: "Mark" is found in "12Mark" at its third byte. `from` must not lie
// inside a quoted text or comment, as the scan starts there as bare text.
std::size_t FindBareMarker(std::string_view t, std::string_view word, std::size_t from) {
  std::size_t i = from;
  while (true) {
    i = SkipSaveGap(t, i);
    if (i >= t.size()) return std::string_view::npos;
    if (t[i] == '"') {
      const std::size_t close = t.find('"', i + 1);
      i = close == std::string_view::npos ? t.size() : close + 1;
      continue;
    }
    const std::size_t begin = i;
    while (i < t.size() && !IsSaveBlank(t[i]) && t[i] != '"' &&
           !(t[i] == '/' && i + 1 < t.size() && (t[i + 1] == '/' || t[i + 1] == '*')))
      ++i;
    const std::string_view token = t.substr(begin, i - begin);
    if (token.size() >= word.size() && token.substr(token.size() - word.size()) == word)
      return begin + token.size() - word.size();
  }
}

SplitSave SplitSaveText(std::string_view text) {
  SplitSave s;
  // Searched without its last character, the blank, which no token can contain. The blank thus
  // becomes the first byte of the section that follows, and ComposeSaveText takes it off again.
  const std::string_view other = kOtherWorldsMarker.substr(0, kOtherWorldsMarker.size() - 1);
  const std::string_view saved = kSavedMonstersMarker.substr(0, kSavedMonstersMarker.size() - 1);
  const std::size_t o = FindBareMarker(text, other);
  if (o == std::string_view::npos) {
    s.main = text;
    return s;
  }
  s.main = text.substr(0, o);
  s.hasSectors = true;
  const std::size_t afterOther = o + other.size();
  // Searched only behind the first marker, so a save has an actors part only if it has a sectors
  // part.
  const std::size_t m = FindBareMarker(text, saved, afterOther);
  if (m == std::string_view::npos) {
    s.sectors = text.substr(afterOther);
    return s;
  }
  s.sectors = text.substr(afterOther, m - afterOther);
  s.hasActors = true;
  s.actors = text.substr(m + saved.size());
  return s;
}

std::string ComposeSaveText(std::string_view main, std::string_view sectors, std::string_view actors) {
  std::string out;
  out.reserve(main.size() + sectors.size() + actors.size() + 32);
  out.append(main);
  out.append(kOtherWorldsMarker);
  // A store read back from a save starts with the marker's blank: not twice.
  out.append(!sectors.empty() && sectors.front() == ' ' ? sectors.substr(1) : sectors);
  out.append(kSavedMonstersMarker);
  out.append(!actors.empty() && actors.front() == ' ' ? actors.substr(1) : actors);
  return out;
}

std::vector<std::uint8_t> ScrambledSaveBytes(std::string_view text) {
  std::vector<std::uint8_t> bytes(text.begin(), text.end());
  ScrambleBytes(bytes.data(), bytes.size(), kDataFileScrambleState);
  return bytes;
}

// The same call with the same starting state as in ScrambledSaveBytes undoes the scrambling, so
// the two must keep using one state.
std::string DescrambledSaveText(const std::vector<std::uint8_t>& bytes) {
  std::string text(bytes.begin(), bytes.end());
  ScrambleBytes(text.data(), text.size(), kDataFileScrambleState);
  return text;
}

// A missing, an unreadable and an empty store all give the empty text; the caller cannot tell them
// apart.
std::string ReadStore(std::string_view path) {
  std::vector<std::uint8_t> bytes;
  if (!plat::fs::Exists(path) || !plat::fs::ReadWhole(path, bytes)) return {};
  return DescrambledSaveText(bytes);
}

bool WriteStore(std::string_view path, std::string_view text) {
  const std::vector<std::uint8_t> bytes = ScrambledSaveBytes(text);
  if (plat::fs::WriteAtomic(path, bytes.data(), bytes.size())) return true;
  // The path is a view with no closing zero promised, so its length is passed along.
  LogMessage(5, "Store \"%.*s\" could not be written; it stays as it was", int(path.size()), path.data());
  return false;
}

std::vector<StoreRecord> StoreRecords(std::string_view text) {
  std::vector<StoreRecord> out;
  const std::vector<SaveToken> tokens = BareSaveTokens(text);
  // A record opens with three tokens in a row: the two keywords and a whole number. If the number
  // does not parse, the text stays part of the record before it.
  for (std::size_t i = 0; i + 2 < tokens.size() && out.size() < kMaxStoreRecords; ++i) {
    int gumid = 0;
    if (TokenText(text, tokens[i]) != "Monster" || TokenText(text, tokens[i + 1]) != "GUMID" ||
        !ParseStoreInt(TokenText(text, tokens[i + 2]), gumid))
      continue;
    // The record starts at the line break before its key (the writer puts
    // one there), so a cut leaves the next record's layout alone.
    std::size_t begin = tokens[i].begin;
    if (begin > 0 && text[begin - 1] == '\n') --begin;
    if (begin > 0 && text[begin - 1] == '\r') --begin;
    if (!out.empty()) out.back().end = begin;
    // The end is provisional until the next record sets it: records starting at 0 and 40 in 100
    // bytes become 0-40 and 40-100.
    out.push_back({gumid, begin, text.size()});
    i += 2;
  }
  return out;
}

// With duplicates the first record wins.
bool FindStoreRecord(std::string_view text, int gumid, StoreRecord& out) {
  for (const StoreRecord& r : StoreRecords(text))
    if (r.gumid == gumid) {
      out = r;
      return true;
    }
  return false;
}

bool CutStoreRecord(std::string& text, int gumid) {
  const std::vector<StoreRecord> records = StoreRecords(text);
  bool cut = false;
  // Cuts from the back, so that the offsets of earlier records still hold after each erase. Every
  // record with the GUMID goes, duplicates too.
  for (auto it = records.rbegin(); it != records.rend(); ++it)
    if (it->gumid == gumid) {
      text.erase(it->begin, it->end - it->begin);
      cut = true;
    }
  return cut;
}

std::vector<SectorBlock> SectorBlocks(std::string_view text) {
  std::vector<SectorBlock> out;
  const std::vector<SaveToken> tokens = BareSaveTokens(text);
  for (std::size_t i = 0; i < tokens.size() && out.size() < kMaxStoreRecords; ++i) {
    if (TokenText(text, tokens[i]) != "WorldName") continue;
    SectorBlock b;
    // From the separator before "WorldName", never before the text's start.
    b.begin = tokens[i].begin > 0 ? tokens[i].begin - 1 : 0;
    b.worldName = QuotedAfter(text, tokens[i].end);
    b.end = text.size();
    std::size_t j = i + 1;
    // The quoted world name is no token, so "SectorID" comes directly after "WorldName" here.
    // Without a readable number the block keeps its default id.
    if (j + 1 < tokens.size() && TokenText(text, tokens[j]) == "SectorID") {
      int id = -1;
      if (ParseStoreInt(TokenText(text, tokens[j + 1]), id)) b.sectorId = id;
    }
    // A block ends after its "EndOfLevel", or else one byte before the next "WorldName", the very
    // place where that block begins, or else with the text.
    for (; j < tokens.size(); ++j) {
      const std::string_view k = TokenText(text, tokens[j]);
      if (k == "EndOfLevel") {
        b.end = tokens[j].end;
        break;
      }
      if (k == "WorldName") {
        b.end = tokens[j].begin > 0 ? tokens[j].begin - 1 : 0;
        break;
      }
    }
    if (!out.empty() && out.back().end > b.begin) out.back().end = b.begin;
    out.push_back(std::move(b));
    // The loop's own ++i follows: after "EndOfLevel" the scan goes on behind it, otherwise at the
    // "WorldName" that ended this block.
    i = j < tokens.size() && TokenText(text, tokens[j]) == "EndOfLevel" ? j : j - 1;
  }
  return out;
}

bool FindSectorBlock(std::string_view text, std::string_view worldName, int sectorId, SectorBlock& out) {
  // Both the id and the name must match, the name with its exact case.
  for (SectorBlock& b : SectorBlocks(text))
    if (b.sectorId == sectorId && b.worldName == worldName) {
      out = std::move(b);
      return true;
    }
  return false;
}

// Removes the first matching block only, where CutStoreRecord removes every match.
bool CutSectorBlock(std::string& text, std::string_view worldName, int sectorId) {
  SectorBlock b;
  if (!FindSectorBlock(text, worldName, sectorId, b)) return false;
  text.erase(b.begin, b.end - b.begin);
  return true;
}
