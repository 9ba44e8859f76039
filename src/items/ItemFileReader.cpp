/*
 * Wraps a TextReader to read item files token by token, logging what does not fit and carrying on.
 * A caller loops on NextEntry or NextNamedEntry and reads each entry's fields in file order.
 * Problems are logged with the entry last set by SetEntry, and over-long names also clear the
 * caller's ok.
 */
#include "items/ItemFileReader.h"

#include <strings.h>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "core/Log.h"
#include "core/TextReader.h"
#include "items/ItemTables.h"

namespace {
// A shifted or broken file would otherwise fill the log with one line a token.
constexpr int kShownProblems = 12;
}  // namespace

void ItemFileReader::Problem(const char* format, ...) {
  // Counting goes on past the cap, so Problems() stays exact: with 20 problems, 12 are written,
  // then the closing notice, and 20 are returned.
  ++problems_;
  if (problems_ > kShownProblems) return;
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (entry_.empty())
    LogMessage(5, "%s: %s", file_, text);
  else
    LogMessage(5, "%s, entry \"%s\": %s", file_, entry_.c_str(), text);
  if (problems_ == kShownProblems) LogMessage(5, "%s: further problems are not shown", file_);
}

bool ItemFileReader::Ended() {
  std::string t = r.PeekToken();
  r.Rewind();
  return t.empty();
}

bool ItemFileReader::NextEntry() {
  // Cleared first, so a missing END is not blamed on the entry before.
  SetEntry({});
  if (Ended()) {
    Problem("END is missing");
    return false;
  }
  return !r.IsKeyword("END", false);
}

bool ItemFileReader::NextNamedEntry(std::string& name, bool& ok) {
  SetEntry({});
  if (Ended()) {
    Problem("the entry named \"END\" is missing");
    return false;
  }
  name = Name("name", kMaxNameLength, ok);
  if (name == "END") return false;
  // An empty name with data after it still counts as an entry; with nothing left, the search for a
  // quote has run past the end of the list.
  if (name.empty() && Ended()) {
    Problem("the entry named \"END\" is missing (a bare END is no entry name)");
    return false;
  }
  SetEntry(name);
  return true;
}

std::string ItemFileReader::Peek() {
  std::string t = r.PeekToken();
  r.Rewind();
  return t;
}

void ItemFileReader::Key(const char* expected) {
  std::string t = r.ReadToken();
  if (t != expected) {
    if (t.empty())
      Problem("the data ends where %s should stand", expected);
    else
      Problem("found '%.60s' where %s should stand", t.c_str(), expected);
  }
}

bool ItemFileReader::Optional(const char* key) { return r.IsKeyword(key, true); }

std::string ItemFileReader::Name(const char* field, std::size_t max, bool& ok) {
  std::string s = r.ReadQuoted();
  if (s.size() > max) {
    Problem("%s '%.40s...' is longer than %zu characters", field, s.c_str(), max);
    // ok is only ever cleared, so one flag set true beforehand can cover several fields; the text
    // is returned uncut.
    ok = false;
  }
  return s;
}

std::string PrefixedModelName(std::string_view text) {
  if (text.empty()) return {};
  if (text.size() == 4 && strncasecmp(text.data(), "None", 4) == 0) return "None";
  std::string s = "Items\\";
  s.append(text);
  return s;
}

std::string ItemFileReader::Model(const char* field, bool& ok) {
  std::string s = PrefixedModelName(r.ReadQuoted());
  // Checked with the prefix on, which leaves the text itself six characters fewer than
  // kMaxNameLength.
  if (s.size() > kMaxNameLength) {
    Problem("%s '%.40s...' is longer than %zu characters", field, s.c_str(), kMaxNameLength);
    ok = false;
  }
  return s;
}

int ItemFileReader::Int() { return r.ReadInt(); }
float ItemFileReader::Float() {
  const float v = r.ReadFloat();
  if (std::isfinite(v)) return v;
  // Every rule computes with these; one infinity would spread to them all.
  Problem("a number that is not finite reads as 0");
  return 0;
}
bool ItemFileReader::Bool() { return r.ReadBool(); }
