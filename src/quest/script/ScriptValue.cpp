/*
 * Converts script values to and from text and bytes; Serialise and Deserialise mirror each other,
 * so a change to the layout in one has to be made in the other.
 */
#include "quest/script/ScriptValue.h"

#include "core/ByteCursor.h"

int QuestScriptString::ParseInt(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::uint32_t v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) v = v * 10u + std::uint32_t(text[i] - '0');
  // Negating in unsigned arithmetic keeps the wrap defined: "4294967297" gives 1 and "-2147483648"
  // gives exactly that number.
  return int(negative ? 0u - v : v);
}

void QuestScriptString::Serialise(std::vector<std::uint8_t>& out) const {
  if (isString_) {
    const std::size_t n = str_.size() < 255 ? str_.size() : 255;
    out.push_back(1);
    out.push_back(std::uint8_t(n));
    out.insert(out.end(), str_.begin(), str_.begin() + std::ptrdiff_t(n));
  } else {
    ByteSink s(out);
    s.U8(0);
    s.I32(int_);
  }
}

bool QuestScriptString::Deserialise(ByteCursor& in) {
  const std::size_t start = in.Pos();
  const std::uint8_t kind = in.U8();
  if (in.Failed() || kind > 1) return false;
  if (kind == 1) {
    const std::uint8_t n = in.U8();
    // The whole length is checked before the first character is read, so SetString never sees a
    // partly read string.
    if (in.Failed() || !in.Has(n)) {
      in.Seek(start);
      return false;
    }
    std::string s(n, '\0');
    for (auto& c : s) c = char(in.U8());
    SetString(s);
    return true;
  }
  const int v = in.I32();
  if (in.Failed()) return false;
  SetInt(v);
  return true;
}
