// The quest interpreter's value: an integer or an owned string that turns
// itself into the other kind, in place, when it is read as that kind. Game
// functions take their arguments and give their result as such values, and
// the recorder keeps them in their serialised form.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class ByteCursor;

class QuestScriptString {
 public:
  QuestScriptString() = default;
  explicit QuestScriptString(int value) : int_(value) {}
  explicit QuestScriptString(std::string_view text) : isString_(true), str_(text) {}

  bool IsString() const { return isString_; }
  void SetInt(int value) {
    isString_ = false;
    int_ = value;
  }
  void SetString(std::string_view text) {
    isString_ = true;
    str_.assign(text.data(), text.size());
  }
  void CopyFrom(const QuestScriptString& other) { *this = other; }

  // A string reads as its leading decimal number (0 without one) and becomes it.
  int GetInt() {
    if (isString_) SetInt(ParseInt(str_));
    return int_;
  }
  // An integer reads as its decimal text and becomes it.
  const std::string& GetString() {
    if (!isString_) {
      str_ = std::to_string(int_);
      isString_ = true;
    }
    return str_;
  }
  // The value as it stands, without converting.
  int PeekInt() const { return isString_ ? ParseInt(str_) : int_; }
  std::string PeekString() const { return isString_ ? str_ : std::to_string(int_); }

  // One kind byte (1 string, 0 integer), then a length byte and at most 255
  // characters, or 4 bytes of integer. Longer strings are cut so that the
  // length byte stays true.
  void Serialise(std::vector<std::uint8_t>& out) const;
  // False (and the value unchanged) when the bytes end early or the kind is neither.
  bool Deserialise(ByteCursor& in);

  // atoi's reading without its overflow: optional blanks and sign, then
  // digits, wrapping modulo 2^32.
  static int ParseInt(std::string_view text);

 private:
  bool isString_ = false;
  int int_ = 0;
  std::string str_;
};

using ScriptValue = QuestScriptString;
