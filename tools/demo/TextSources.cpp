// Keyword text sources: UTF-8 to the game's code page, scrambled or plain,
// and the checks of the localised strings.
#include <algorithm>
#include <charconv>
#include <map>

#include "core/Scrambler.h"
#include "core/TextReader.h"
#include "demo/BuildSupport.h"
#include "demo/Builder.h"
#include "demo/Recipes.h"
#include "platform/text/Encoding.h"

namespace demo {

// The UTF-8 check comes first, so on failure out is left untouched and error gives the offset of
// the offending byte. Scrambling comes last, over code page bytes, so a reader has to undo it
// before it looks at any character.
bool ConvertTextSource(const std::vector<std::uint8_t>& source, bool scrambled, std::vector<std::uint8_t>& out,
                       std::string& error) {
  std::size_t bad = 0;
  if (!ValidUtf8(source, bad)) {
    error = "not UTF-8 text (byte " + std::to_string(bad) + ")";
    return false;
  }
  std::string text =
      plat::text::Utf8ToCp1251(std::string_view(reinterpret_cast<const char*>(source.data()), source.size()));
  // Sources may come with CR LF from an editor; the game files decide their own line ends.
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  if (scrambled) {
    out.assign(text.begin(), text.end());
    // Scrambling works in place and starts from a fixed state, so the text is copied into out
    // first. Line ends stay bare LF in this branch.
    ScrambleBytes(out.data(), out.size(), kDataFileScrambleState);
  } else {
    out = PlainText(text);
  }
  return true;
}

namespace {

// Keys whose value is one text: unquoted, a sentence reads as several tokens
// and the rest land where the next keys belong.
struct QuotedFields {
  const char* gamePath;
  std::vector<std::string> keys;
};
const QuotedFields kQuotedFields[] = {
    {"WorldINI\\World.ini", {"PointMapBMP", "PathWeightsGraph", "Name", "RealName", "Desc", "Pack"}},
};

// Compares without regard to slash direction or ASCII case, so "worldini/world.ini" matches the
// table's entry. The size test also keeps std::equal from running past the end of b.
bool SamePath(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto fold = [](char c) { return c == '/' ? '\\' : plat::text::AsciiUpper(c); };
           return fold(x) == fold(y);
         });
}

}  // namespace

// Files without an entry in the table pass unchecked. For the others every token is tried as a key
// and unknown ones are skipped, so no knowledge of the file's full grammar is needed.
bool CheckQuotedFields(std::string_view gamePath, const std::vector<std::uint8_t>& plain, std::string& error) {
  const QuotedFields* fields = nullptr;
  for (const QuotedFields& f : kQuotedFields)
    if (SamePath(f.gamePath, gamePath)) fields = &f;
  if (!fields) return true;
  TextReader r(plain.data(), plain.size(), false);
  while (!r.AtEnd()) {
    std::string key = r.ReadToken();
    if (key.empty()) break;
    if (std::find(fields->keys.begin(), fields->keys.end(), key) == fields->keys.end()) continue;
    // Taken before the peek, so the line reported is the key's even when the value stands on a
    // later line.
    std::size_t at = std::size_t(r.Consumed());
    std::string value = r.PeekToken();
    // The peeked value goes back, and the next turn of the loop reads it as an ordinary token.
    r.Rewind();
    if (!value.empty() && value[0] == '"') continue;
    int line = 1 + int(std::count(plain.begin(), plain.begin() + std::ptrdiff_t(std::min(at, plain.size())), '\n'));
    error = std::string(gamePath) + " line " + std::to_string(line) + ": " + key +
            " takes one text in quotes; the reader would take only \"" + value + "\" and misread the rest";
    return false;
  }
  return true;
}

// Expects a language word, then pairs of number and quoted text, and stops at the first fault.
// Only when all pairs are read are the placeholders compared with the layout, in both directions.
bool CheckLocalStrings(const std::vector<std::uint8_t>& plain, const GameLayout& layout, std::string& error) {
  TextReader r(plain.data(), plain.size(), false);
  std::string language = r.ReadToken();
  if (language.empty() || !std::all_of(language.begin(), language.end(),
                                       [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); })) {
    error = "local.txt: the first word must be the language name in letters, found '" + language + "'";
    return false;
  }
  std::map<int, std::string> seen;
  while (!r.AtEnd()) {
    std::string num = r.ReadToken();
    if (num.empty()) break;
    int id = -1;
    auto [p, ec] = std::from_chars(num.data(), num.data() + num.size(), id);
    // The whole token must be a number: "12a" stops at the a and is refused. "-5" parses here and
    // falls to the range check below.
    if (ec != std::errc() || p != num.data() + num.size()) {
      error = "local.txt: expected a string number, found '" + num + "'";
      return false;
    }
    std::string next = r.PeekToken();
    r.Rewind();
    if (next.empty() || next[0] != '"') {
      error = "local.txt: string " + num + " has no quoted text";
      return false;
    }
    std::string text = r.ReadQuoted();
    if (id < 0 || id > 1023) {
      error = "local.txt: string number " + num + " is outside 0..1023";
      return false;
    }
    // emplace keeps the first entry and reports the clash. The key is the parsed number, so "7"
    // and "007" count as the same string.
    if (!seen.emplace(id, text).second) {
      error = "local.txt: string " + num + " is defined twice";
      return false;
    }
    if (text.size() > 1023) {
      error = "local.txt: string " + num + " is longer than 1023 characters";
      return false;
    }
  }
  std::map<int, std::string> wanted;
  for (const auto& f : layout.formats) wanted[f.id] = f.placeholders;
  for (const auto& [id, text] : seen) {
    std::string have = Placeholders(text);
    auto it = wanted.find(id);
    // A string the layout doesn't list as a format must hold no placeholders, hence the empty
    // default.
    std::string want = it == wanted.end() ? std::string() : it->second;
    if (have != want) {
      error = "local.txt: string " + std::to_string(id) + " holds the placeholders \"" + have + "\" but " +
              (want.empty() ? std::string("is not used as a format") : "is formatted with \"" + want + "\"");
      return false;
    }
  }
  // The loop above walks only the strings present, so formats that are absent need this second
  // pass.
  for (const auto& [id, want] : wanted)
    if (!seen.count(id)) {
      error = "local.txt: the format string " + std::to_string(id) + " is missing";
      return false;
    }
  return true;
}

}  // namespace demo
