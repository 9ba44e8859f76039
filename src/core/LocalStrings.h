// Localised texts by number (0..1023) from the scrambled "local.txt", and the
// one checked formatter for the texts that are printf-style formats.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

constexpr int kLocalStringCount = 1024;
// The longest text kept from the file; longer ones are cut.
constexpr std::size_t kMaxLocalStringLength = 1023;

// Empties the table, then reads "local.txt" (the language name, then pairs of a
// number and a quoted text; the first text of a number wins). Without the file
// the language is "Russian" and there are no texts. Returns whether the file was read.
bool LoadLocalStrings();
// The same from any game path (tools and tests).
bool LoadLocalStringsFrom(std::string_view path);
void FreeLocalStrings();

// The text of `id`; an id outside 0..1023 or an empty slot is logged and gives
// `fallback`, or "ERROR" without one.
const char* GetLocalString(int id, const char* fallback = nullptr);

// The language named by the file. Only letters get through, so it is safe to
// put into a file name ("INI\Items\ItemInfo." + language).
const char* GetLocalLanguage();

// One argument of a localised format: integers, floating-point numbers or text.
class LocalArg {
 public:
  enum class Kind { kInt, kUnsigned, kFloat, kText };
  LocalArg(int v) : kind_(Kind::kInt), i_(v) {}
  LocalArg(long v) : kind_(Kind::kInt), i_(v), wide_(true) {}
  LocalArg(long long v) : kind_(Kind::kInt), i_(v), wide_(true) {}
  LocalArg(unsigned v) : kind_(Kind::kUnsigned), i_(v) {}
  LocalArg(unsigned long v) : kind_(Kind::kUnsigned), i_((long long)v), wide_(true) {}
  LocalArg(unsigned long long v) : kind_(Kind::kUnsigned), i_((long long)v), wide_(true) {}
  LocalArg(double v) : kind_(Kind::kFloat), f_(v) {}
  LocalArg(const char* v) : kind_(Kind::kText), s_(v ? v : "") {}
  LocalArg(const std::string& v) : kind_(Kind::kText), s_(v.c_str()) {}

  Kind kind() const { return kind_; }
  long long AsInt() const { return i_; }
  // As printf would see it: an int argument keeps 32 bits.
  unsigned long long AsUnsigned() const {
    return wide_ ? (unsigned long long)i_ : (unsigned long long)(std::uint32_t)i_;
  }
  double AsFloat() const { return f_; }
  const char* AsText() const { return s_; }

 private:
  Kind kind_;
  long long i_ = 0;
  double f_ = 0;
  const char* s_ = "";
  bool wide_ = false;
};

// Formats `format` (printf conversions d i u x X o c s f F e E g G and %%,
// with flags, width, precision and length letters) with `args`. When the
// placeholders and the arguments do not match in number or kind, the mismatch
// is logged and the text comes back unsubstituted.
std::string FormatChecked(const char* format, std::initializer_list<LocalArg> args);

// Localised text `id` used as a format: FormatLocal(679, "File %s is missing", path).
template <typename... Args>
std::string FormatLocal(int id, const char* fallback, const Args&... args) {
  return FormatChecked(GetLocalString(id, fallback), {LocalArg(args)...});
}
