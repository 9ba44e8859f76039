/*
 * Loads numbered texts and a language name into a table shared by the whole program, looks them up
 * by number, and formats text without trusting its placeholders. A load empties the table first,
 * reads the language as the first token and then pairs of number and quoted text. Entries that
 * cannot be used are logged and skipped, so one bad entry does not stop the load. The formatter
 * uses none of the table; it checks each placeholder against the typed argument that is due before
 * calling snprintf.
 */
#include "core/LocalStrings.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "core/Log.h"
#include "core/TextReader.h"

namespace {

constexpr const char* kDefaultLanguage = "Russian";
constexpr std::size_t kMaxLanguageLength = 63;

// A null slot means no text was loaded for that number; an empty text still has a slot and counts
// as present.
std::unique_ptr<std::string> gTexts[kLocalStringCount];
std::string gLanguage = kDefaultLanguage;

// ASCII letters and the Windows-1251 letters (Ё, ё, А..я).
bool IsLetter(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0xC0 || c == 0xA8 || c == 0xB8;
}

bool IsLanguageName(const std::string& name) {
  if (name.empty() || name.size() > kMaxLanguageLength) return false;
  for (unsigned char c : name)
    if (!IsLetter(c)) return false;
  return true;
}

// A whole decimal number (optional sign); false for anything else.
bool ParseId(const std::string& token, int* id) {
  const char* p = token.c_str();
  if (*p == '-' || *p == '+') ++p;
  if (!*p) return false;
  for (const char* q = p; *q; ++q)
    if (*q < '0' || *q > '9') return false;
  // Nine digits always fit an int, while ten may overflow atoi. The token still counts as a
  // number, so the caller reports it as out of range. Leading zeros count towards the nine.
  if (std::strlen(p) > 9) {
    *id = -1;  // far outside the table
    return true;
  }
  *id = std::atoi(token.c_str());
  return true;
}

}  // namespace

bool LoadLocalStringsFrom(std::string_view path) {
  // The old texts and language go before the file is opened, so a failed load leaves an empty
  // table and the default language, not a mix.
  FreeLocalStrings();
  gLanguage = kDefaultLanguage;
  TextReader reader;
  if (!reader.Open(path, true)) {
    LogMessage(5, "Local strings: cannot read \"%.*s\"; language %s, no texts", int(path.size()), path.data(),
               kDefaultLanguage);
    return false;
  }

  std::string language = reader.ReadToken();
  if (IsLanguageName(language)) {
    gLanguage = language;
  } else {
    // The name goes into file names: nothing but letters may pass.
    LogMessage(5, "Local strings: the language name \"%.64s\" is not a plain word; using %s", language.c_str(),
               kDefaultLanguage);
  }

  char text[kMaxLocalStringLength + 1];
  while (!reader.AtEnd()) {
    std::string token = reader.ReadToken();
    if (token.empty()) break;  // only separators and comments were left
    // The text is read before its number is checked, so that a rejected entry uses up its text too
    // and the next token is again a number.
    reader.ReadQuoted(text, sizeof text);
    int id = -1;
    if (!ParseId(token, &id)) {
      LogMessage(5, "Local strings: \"%.64s\" is no text number; its text is skipped", token.c_str());
      continue;
    }
    if (id < 0 || id >= kLocalStringCount) {
      LogMessage(5, "Local strings: text number %d is outside 0..%d; skipped", id, kLocalStringCount - 1);
      continue;
    }
    // The first text for a number wins; later duplicates are dropped without a message.
    if (!gTexts[id]) gTexts[id] = std::make_unique<std::string>(text);
  }
  return true;
}

bool LoadLocalStrings() { return LoadLocalStringsFrom("local.txt"); }

void FreeLocalStrings() {
  for (auto& t : gTexts) t.reset();
}

// The pointer belongs to the table and is valid until the next load or FreeLocalStrings. A number
// out of range or without a text is logged and answered with the fallback, or "ERROR" when that is
// null.
const char* GetLocalString(int id, const char* fallback) {
  if (id >= 0 && id < kLocalStringCount && gTexts[id]) return gTexts[id]->c_str();
  LogMessage(5, "Invalid local string ID = %d", id);
  return fallback ? fallback : "ERROR";
}

const char* GetLocalLanguage() { return gLanguage.c_str(); }

// ---- the checked formatter ----

namespace {

constexpr int kMaxFieldWidth = 1024;

struct Placeholder {
  std::string spec;  // "%-08.3" without length letters or conversion
  char conversion = 0;
};

// Reads one conversion after '%'; false when it is malformed or unsupported
// (%n, %p, '*' widths, huge widths).
bool ParsePlaceholder(const char*& p, Placeholder* out) {
  // p stands just after the '%' and, on success, ends just after the conversion letter. "%-08.3lu"
  // gives the spec "%-08.3" and the conversion 'u'.
  out->spec = "%";
  while (*p && std::strchr("-+ #0", *p)) out->spec += *p++;
  int width = 0;
  while (*p >= '0' && *p <= '9') {
    width = width * 10 + (*p - '0');
    // Checked after every digit, so a long run of digits is refused before width can overflow.
    if (width > kMaxFieldWidth) return false;
    out->spec += *p++;
  }
  if (*p == '.') {
    out->spec += *p++;
    int precision = 0;
    while (*p >= '0' && *p <= '9') {
      precision = precision * 10 + (*p - '0');
      if (precision > kMaxFieldWidth) return false;
      out->spec += *p++;
    }
  }
  while (*p && std::strchr("hlLqjzt", *p)) ++p;  // the argument's own type decides
  // The end of the string is tested first because strchr also finds the terminating zero and would
  // take it for a conversion.
  if (!*p || !std::strchr("diuxXocsfFeEgG", *p)) return false;
  out->conversion = *p++;
  return true;
}

// snprintf reads its arguments by what the format says, so a kind that does not match the
// conversion must be refused here; an integer is not converted for %f.
bool Accepts(char conversion, LocalArg::Kind kind) {
  switch (conversion) {
    case 'd':
    case 'i':
    case 'u':
    case 'x':
    case 'X':
    case 'o':
    case 'c':
      return kind == LocalArg::Kind::kInt || kind == LocalArg::Kind::kUnsigned;
    case 's':
      return kind == LocalArg::Kind::kText;
    default:
      return kind == LocalArg::Kind::kFloat;
  }
}

// The format is built here from a placeholder whose flags, width and precision
// were checked, never taken as it stands from the text.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
void AppendOne(std::string& out, const Placeholder& ph, const LocalArg& arg) {
  std::string spec = ph.spec;
  char buf[2 * kMaxFieldWidth + 64];
  int n = 0;
  switch (ph.conversion) {
    case 'd':
    case 'i':
      // The length letters of the text were dropped while parsing; this one length goes with what
      // the argument's accessor returns.
      spec += "ll";
      spec += ph.conversion;
      n = std::snprintf(buf, sizeof buf, spec.c_str(), arg.AsInt());
      break;
    case 'u':
    case 'x':
    case 'X':
    case 'o':
      spec += "ll";
      spec += ph.conversion;
      n = std::snprintf(buf, sizeof buf, spec.c_str(), arg.AsUnsigned());
      break;
    case 'c':
      spec += 'c';
      // Only the low byte is printed: 0x1C0 comes out as the character 0xC0.
      n = std::snprintf(buf, sizeof buf, spec.c_str(), int((unsigned char)arg.AsInt()));
      break;
    case 's': {
      spec += 's';
      // Text may be longer than the buffer: size it first.
      int need = std::snprintf(nullptr, 0, spec.c_str(), arg.AsText());
      if (need < 0) return;
      // The extra byte is for the terminating zero snprintf writes; the resize below takes it off
      // again.
      std::string s(std::size_t(need) + 1, '\0');
      std::snprintf(s.data(), s.size(), spec.c_str(), arg.AsText());
      s.resize(std::size_t(need));
      out += s;
      return;
    }
    default:
      spec += ph.conversion;
      n = std::snprintf(buf, sizeof buf, spec.c_str(), arg.AsFloat());
      break;
  }
  // snprintf returns the length the whole result would have had, which may exceed the buffer, so
  // the count is capped at what was really written.
  if (n > 0) out.append(buf, std::size_t(n) < sizeof buf ? std::size_t(n) : sizeof buf - 1);
}
#pragma GCC diagnostic pop

}  // namespace

// All or nothing: any mismatch drops the partly built result and returns the format unchanged.
// "%d" with two arguments comes back as "%d", and so does "100%", whose last '%' has no
// conversion. A null format gives an empty string.
std::string FormatChecked(const char* format, std::initializer_list<LocalArg> args) {
  if (!format) return std::string();
  std::string out;
  const LocalArg* next = args.begin();
  const char* bad = nullptr;
  for (const char* p = format; *p && !bad;) {
    if (*p != '%') {
      out += *p++;
      continue;
    }
    const char* start = p++;
    if (*p == '%') {
      out += '%';
      ++p;
      continue;
    }
    Placeholder ph;
    // The order matters: ph.conversion is set only once parsing succeeds, and next may be read
    // only after it is known not to be the end.
    if (!ParsePlaceholder(p, &ph) || next == args.end() || !Accepts(ph.conversion, next->kind())) {
      bad = start;
      break;
    }
    AppendOne(out, ph, *next++);
  }
  if (!bad && next != args.end()) bad = format;  // arguments left over
  if (bad) {
    LogMessage(5, "Format \"%.200s\" does not match its %d argument(s); shown as it stands", format, int(args.size()));
    return format;
  }
  return out;
}
