// What every reader of the item files shares: fixed keys taken in order (a
// different key is logged, since every value after it is then misplaced),
// optional keys, quoted names checked against their field's length, the end
// of data seen as such, and a capped count of problems per file.
#pragma once
#include <string>
#include <string_view>

class TextReader;

class ItemFileReader {
 public:
  ItemFileReader(TextReader& reader, const char* file) : r(reader), file_(file) {}

  TextReader& r;

  // Problems logged so far (every one counted, only the first few written).
  int Problems() const { return problems_; }
  void Problem(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Names the entry being read in later messages.
  void SetEntry(std::string_view name) { entry_.assign(name); }

  // True when nothing but separators and comments is left.
  bool Ended();
  // The start of the next entry of a list closed by END: false at the END
  // (left there) or, logged, where the data ends first.
  bool NextEntry();
  // The name of the next entry of a list closed by an entry named "END":
  // false at that entry or, logged, where the data ends first. Later
  // messages name the entry.
  bool NextNamedEntry(std::string& name, bool& ok);
  // The next token, left where it is.
  std::string Peek();
  // A fixed key: one token taken whatever it is.
  void Key(const char* expected);
  // An optional key: taken only when it is the next token.
  bool Optional(const char* key);
  // A quoted text (everything before the next quote is skipped); `ok` turns
  // false, with a log line, when it is longer than `max`.
  std::string Name(const char* field, std::size_t max, bool& ok);
  // A model name as stored: "" stays "", "None" in any case becomes "None",
  // anything else gets "Items\" in front.
  std::string Model(const char* field, bool& ok);
  int Int();
  float Float();
  bool Bool();

 private:
  const char* file_;
  std::string entry_;
  int problems_ = 0;
};

// "Items\" + text, or the text itself when it is empty or "None".
std::string PrefixedModelName(std::string_view text);
