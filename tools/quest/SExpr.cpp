/*
 * Reads S-expression text into a tree of SExpr nodes and writes such trees back as text, on one
 * line or indented. Reader makes a single pass: All takes the top-level forms, One parses a form
 * and recurses for list items, and both move through the bytes with helpers that keep the line and
 * column for messages. Printing goes through PrintSExpr, with QuoteString writing strings in
 * escapes that One understands; Pretty breaks a list over lines when FlatLength finds it too long
 * for the room left.
 */
#include "quest/SExpr.h"

#include <cstdio>

namespace questasm {

SExpr SExpr::Symbol(std::string name) {
  SExpr e;
  e.kind = kSymbol;
  e.text = std::move(name);
  return e;
}

SExpr SExpr::Number(std::int64_t v) {
  SExpr e;
  e.kind = kNumber;
  e.number = v;
  return e;
}

SExpr SExpr::String(std::string bytes) {
  SExpr e;
  e.kind = kString;
  e.text = std::move(bytes);
  return e;
}

SExpr SExpr::List(std::vector<SExpr> items) {
  SExpr e;
  e.kind = kList;
  e.items = std::move(items);
  return e;
}

namespace {

// Lists nest at most this deep, so that the reader's recursion stays bounded.
constexpr int kMaxNesting = 2000;

class Reader {
 public:
  Reader(std::string_view text, std::string_view name) : s_(text), name_(name) {}

  // Skipping before the end test lets trailing blanks and comments end the text without an error.
  // On failure the forms read so far stay in out.
  bool All(std::vector<SExpr>& out, std::string& error) {
    for (;;) {
      Skip();
      if (pos_ >= s_.size()) return true;
      SExpr e;
      if (!One(e, 0)) break;
      out.push_back(std::move(e));
    }
    error = error_;
    return false;
  }

 private:
  bool Fail(int line, int column, const std::string& why) {
    if (error_.empty())
      error_ = std::string(name_) + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + why;
    return false;
  }
  char Peek() const { return pos_ < s_.size() ? s_[pos_] : '\0'; }
  // Must not be called at the end of the text, as it reads s_[pos_] unchecked. Columns count
  // bytes, so a tab moves the column by one.
  void Advance() {
    if (s_[pos_] == '\n') {
      ++line_;
      column_ = 1;
    } else {
      ++column_;
    }
    ++pos_;
  }
  void Skip() {
    while (pos_ < s_.size()) {
      const char c = s_[pos_];
      if (c == ';') {
        while (pos_ < s_.size() && s_[pos_] != '\n') Advance();
      } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        Advance();
      } else {
        break;
      }
    }
  }
  static bool Delimiter(char c) {
    return c == '(' || c == ')' || c == '"' || c == ';' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
  }

  // Expects a fresh e, because text and items are appended to. On false, e may be half filled.
  bool One(SExpr& e, int depth) {
    Skip();
    e.line = line_;
    e.column = column_;
    if (pos_ >= s_.size()) return Fail(line_, column_, "the text ends inside a list");
    const char c = Peek();
    if (c == ')') return Fail(line_, column_, "a ')' without its '('");
    if (c == '(') {
      // The outermost list has depth 0, so 2000 lists inside one another are read and the 2001st
      // is refused.
      if (depth >= kMaxNesting) return Fail(line_, column_, "lists nested too deeply");
      Advance();
      e.kind = SExpr::kList;
      for (;;) {
        Skip();
        if (pos_ >= s_.size()) return Fail(e.line, e.column, "this '(' is never closed");
        if (Peek() == ')') {
          Advance();
          return true;
        }
        SExpr item;
        if (!One(item, depth + 1)) return false;
        e.items.push_back(std::move(item));
      }
    }
    if (c == '"') {
      Advance();
      e.kind = SExpr::kString;
      for (;;) {
        if (pos_ >= s_.size()) return Fail(e.line, e.column, "this string is never closed");
        char ch = Peek();
        Advance();
        if (ch == '"') return true;
        if (ch != '\\') {
          e.text += ch;
          continue;
        }
        if (pos_ >= s_.size()) return Fail(e.line, e.column, "this string is never closed");
        const char esc = Peek();
        Advance();
        switch (esc) {
          case '"':
          case '\\':
            e.text += esc;
            break;
          case 'n':
            e.text += '\n';
            break;
          case 'r':
            e.text += '\r';
            break;
          case 't':
            e.text += '\t';
            break;
          case 'x': {
            int v = 0;
            for (int i = 0; i < 2; ++i) {
              // At the end of the text Peek gives '\0', which is no hex digit, so a cut-off escape
              // fails below. For \x4a the loop makes 4, then 4 * 16 + 10 = 74, the letter J.
              const char h = Peek();
              const int d = h >= '0' && h <= '9'   ? h - '0'
                            : h >= 'a' && h <= 'f' ? h - 'a' + 10
                            : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                                   : -1;
              if (d < 0) return Fail(line_, column_, "\\x needs two hex digits");
              v = v * 16 + d;
              Advance();
            }
            e.text += char(v);
            break;
          }
          default:
            return Fail(line_, column_ - 1, std::string("unknown escape \\") + esc);
        }
      }
    }
    // A number or a symbol.
    const std::size_t start = pos_;
    while (pos_ < s_.size() && !Delimiter(Peek())) Advance();
    // word has at least one byte, since blanks, comments, parentheses and quotes were dealt with
    // above, so word[0] exists.
    const std::string_view word = s_.substr(start, pos_ - start);
    std::size_t i = word[0] == '-' ? 1 : 0;
    // A lone "-" leaves no digits to check and becomes a symbol, as do "+5" and "1.5"; "-42" is a
    // number.
    bool digits = i < word.size();
    for (std::size_t k = i; k < word.size(); ++k) digits = digits && word[k] >= '0' && word[k] <= '9';
    if (digits) {
      // Twelve digits at most, leading zeros included, keep v far inside 64 bits, so the sum below
      // cannot overflow.
      if (word.size() - i > 12) return Fail(e.line, e.column, "the number " + std::string(word) + " is too large");
      std::int64_t v = 0;
      for (std::size_t k = i; k < word.size(); ++k) v = v * 10 + (word[k] - '0');
      e.kind = SExpr::kNumber;
      e.number = i ? -v : v;
      return true;
    }
    e.kind = SExpr::kSymbol;
    e.text = std::string(word);
    return true;
  }

  std::string_view s_;
  std::string_view name_;
  std::size_t pos_ = 0;
  int line_ = 1, column_ = 1;
  std::string error_;
};

}  // namespace

bool ParseSExprs(std::string_view text, std::string_view name, std::vector<SExpr>& out, std::string& error) {
  Reader r(text, name);
  return r.All(out, error);
}

std::string QuoteString(std::string_view bytes) {
  std::string out = "\"";
  for (char c : bytes) {
    // Plain char may be signed; the cast makes byte 0xE9 count as 233 rather than a negative
    // number, and it is written as \xe9.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (u < 32 || u >= 127) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", u);
      out += hex;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string PrintSExpr(const SExpr& e) {
  switch (e.kind) {
    case SExpr::kSymbol:
      return e.text;
    case SExpr::kNumber:
      return std::to_string(e.number);
    case SExpr::kString:
      return QuoteString(e.text);
    case SExpr::kList:
      break;
  }
  std::string out = "(";
  for (std::size_t i = 0; i < e.items.size(); ++i) {
    if (i) out += ' ';
    out += PrintSExpr(e.items[i]);
  }
  return out + ")";
}

namespace {

// The length of the one-line text, counted only up to `limit`.
std::size_t FlatLength(const SExpr& e, std::size_t limit) {
  if (e.kind != SExpr::kList) return PrintSExpr(e).size();
  std::size_t n = 2;
  for (const SExpr& item : e.items) {
    if (n > limit) return n;
    // n is at most limit here because of the test above, so limit - n cannot wrap around. Once n
    // passes limit its exact value no longer matters, just that the text is too long.
    n += FlatLength(item, limit - n) + 1;
  }
  return n;
}

}  // namespace

namespace {

// Deeper lists keep this indent, so a deep tree's text grows with its size only.
constexpr int kMaxIndent = 60;

void Pretty(const SExpr& e, int indent, int width, std::string& out) {
  // Clamped at 0 before the cast, since a negative difference would turn into a huge unsigned
  // room.
  const std::size_t room = std::size_t(width > indent ? width - indent : 0);
  if (e.kind != SExpr::kList || e.items.size() < 2 || FlatLength(e, room) <= room) {
    out += PrintSExpr(e);
    return;
  }
  // The head and the atoms that follow it stay on the first line.
  out += '(';
  std::size_t i = 0;
  for (; i < e.items.size() && !e.items[i].IsList(); ++i) {
    if (i) out += ' ';
    out += PrintSExpr(e.items[i]);
  }
  const int inner = indent + 2 < kMaxIndent ? indent + 2 : kMaxIndent;
  // From the first nested list on, items go on lines of their own, atoms too, which keeps their
  // order.
  for (; i < e.items.size(); ++i) {
    out += '\n';
    out.append(std::size_t(inner), ' ');
    Pretty(e.items[i], inner, width, out);
  }
  out += ')';
}

}  // namespace

std::string PrintSExprPretty(const SExpr& e, int indent, int width) {
  std::string out;
  Pretty(e, indent, width, out);
  return out;
}

}  // namespace questasm
