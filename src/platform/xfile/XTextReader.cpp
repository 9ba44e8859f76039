// The text form: templates and data objects in braces; values separated by
// ',' and ';' (taken loosely: the template says how many values come).
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/xfile/XFileInternal.h"

namespace plat::xfile {
namespace {

// Parses the text form into a Document. TextReader walks the top level and hands each declaration
// to ReadTemplate and each object to ReadObject, which calls itself for nested objects. Both pull
// tokens from one shared TextLexer, whose cursor moves forward over the caller's buffer and counts
// lines for error messages. The values of an object are read by ReadObjectValues through the
// TextValues adapter, which moves that same cursor, so parsing of children resumes right after the
// last value. The first error is kept, ends the run and is reported with its line.
bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
  return true;
}

// Works on the caller's buffer without copying it, so the buffer must outlive the lexer and the
// views that Name() returns. The character and name methods skip blanks and comments first, while
// Number and String also skip ',' and ';'.
class TextLexer {
 public:
  TextLexer(const char* begin, const char* end) : p_(begin), end_(end) {}

  // Blanks and comments ("//" and "#" to the end of the line).
  void Skip() {
    while (p_ < end_) {
      const char c = *p_;
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v' || c == '\0') {
        // CR alone ends a line as CR LF and LF do.
        if (c == '\n' || (c == '\r' && (p_ + 1 == end_ || p_[1] != '\n'))) ++line_;
        ++p_;
      } else if (c == '#' || (c == '/' && p_ + 1 < end_ && p_[1] == '/')) {
        while (p_ < end_ && *p_ != '\n' && *p_ != '\r') ++p_;
      } else {
        break;
      }
    }
  }
  // Blanks, comments and value separators.
  void SkipSeparators() {
    for (;;) {
      Skip();
      if (p_ < end_ && (*p_ == ',' || *p_ == ';'))
        ++p_;
      else
        return;
    }
  }
  bool AtEnd() {
    Skip();
    return p_ >= end_;
  }
  // Returns '\0' at the end of the data. That cannot be confused with a zero byte in the file,
  // because Skip() treats such a byte as a blank.
  char Peek() {
    Skip();
    return p_ < end_ ? *p_ : '\0';
  }
  // On a mismatch the character stays unread, so callers can try one alternative after another.
  bool Take(char c) {
    if (Peek() != c) return false;
    ++p_;
    return true;
  }
  bool PeekName() { return IsNameStart(Peek()); }
  // Gives an empty view when the next character cannot start a name. Callers test for that instead
  // of a separate error result.
  std::string_view Name() {
    Skip();
    const char* start = p_;
    if (p_ < end_ && IsNameStart(*p_))
      while (p_ < end_ && IsNameChar(*p_)) ++p_;
    return std::string_view(start, std::size_t(p_ - start));
  }
  // Everything up to the next '>' goes to the GUID parser. The cursor has already passed the '>'
  // when parsing fails, so a false result cannot be followed by another attempt at the same text;
  // the callers give up instead.
  bool Guid(xfile::Guid& out) {
    if (!Take('<')) return false;
    const char* start = p_;
    const void* close = std::memchr(p_, '>', std::size_t(end_ - p_));
    if (!close) return false;
    p_ = static_cast<const char*>(close) + 1;
    return xfile::Guid::Parse(std::string_view(start, std::size_t(static_cast<const char*>(close) - start)), out);
  }
  bool Number(double& out, bool integer) {
    SkipSeparators();
    const char* s = p_;
    // std::from_chars accepts a leading '-' but not a '+', so the plus is stepped over by hand.
    if (s < end_ && *s == '+') ++s;
    if (integer) {
      long long v = 0;
      auto r = std::from_chars(s, end_, v);
      // An integer followed by '.' or an exponent is not finished, so it falls through to the
      // floating-point parse. "12;" is taken here as 12, "3.0" is taken below as 3, and "3.5" is
      // refused by the floor test.
      if (r.ec == std::errc() && (r.ptr >= end_ || (*r.ptr != '.' && *r.ptr != 'e' && *r.ptr != 'E'))) {
        p_ = r.ptr;
        out = double(v);
        return true;
      }
    }
    auto r = std::from_chars(s, end_, out);
    if (r.ec == std::errc::result_out_of_range) {
      // Denormals and overflow: the nearest value the format can hold.
      char* stop = nullptr;
      // std::from_chars leaves its output untouched when out of range, so strtod does the work. It
      // needs a terminated string, which the buffer does not promise, hence the short copy. For
      // "1e-400" it gives 0, and the number of characters it used is carried back to the real
      // cursor.
      const std::string copy(s, std::size_t(std::min<std::ptrdiff_t>(end_ - s, 64)));
      out = std::strtod(copy.c_str(), &stop);
      r.ptr = s + (stop - copy.c_str());
      r.ec = std::errc();
    }
    if (r.ec != std::errc() || r.ptr == s) return false;
    // Infinity equals its own floor, so it needs the separate finiteness test.
    if (integer && (out != std::floor(out) || !std::isfinite(out))) return false;
    p_ = r.ptr;
    return true;
  }
  // There are no escape sequences: the next '"' closes the string. Line breaks inside it are
  // counted here because Skip() never sees them.
  bool String(std::string& out) {
    SkipSeparators();
    if (p_ >= end_ || *p_ != '"') return false;
    const void* close = std::memchr(p_ + 1, '"', std::size_t(end_ - p_ - 1));
    if (!close) return false;
    out.assign(p_ + 1, static_cast<const char*>(close));
    for (char c : out)
      if (c == '\n') ++line_;
    p_ = static_cast<const char*>(close) + 1;
    return true;
  }
  // Skips a braced block whose '{' was taken.
  bool SkipBlock() {
    // Starts at 1 for the brace the caller took. Quoted strings and <...> are jumped over whole,
    // so a brace inside a string does not change the depth. For "a { \"}\" } }" the depth goes 1,
    // 2, 1, 0.
    int depth = 1;
    while (p_ < end_) {
      Skip();
      if (p_ >= end_) break;
      const char c = *p_++;
      if (c == '{') {
        ++depth;
      } else if (c == '}') {
        if (--depth == 0) return true;
      } else if (c == '"') {
        const void* close = std::memchr(p_, '"', std::size_t(end_ - p_));
        if (!close) return false;
        p_ = static_cast<const char*>(close) + 1;
      } else if (c == '<') {
        const void* close = std::memchr(p_, '>', std::size_t(end_ - p_));
        if (!close) return false;
        p_ = static_cast<const char*>(close) + 1;
      }
    }
    return false;
  }
  std::size_t Left() const { return std::size_t(end_ - p_); }
  int Line() const { return line_; }

 private:
  const char* p_;
  const char* end_;
  int line_ = 1;
};

// Holds the lexer by reference, not a copy, so the values it consumes are also consumed for
// TextReader.
class TextValues final : public ValueSource {
 public:
  explicit TextValues(TextLexer& lx) : lx_(lx) {}
  bool NextInt(double& out) override { return lx_.Number(out, true); }
  bool NextFloat(double& out) override { return lx_.Number(out, false); }
  bool NextString(std::string& out) override { return lx_.String(out); }
  // A value takes at least one byte of text, so the bytes left bound the number of values left.
  std::size_t Remaining() const override { return lx_.Left(); }

 private:
  TextLexer& lx_;
};

class TextReader {
 public:
  TextReader(TextLexer& lx, Document& doc, const TemplateSet* known) : lx_(lx), doc_(doc), known_(known) {}

  // Returns false with the reason and line in `error`; the document then still holds whatever was
  // read before the failure.
  bool Run(std::string& error) {
    while (!error_) {
      lx_.SkipSeparators();
      if (lx_.AtEnd()) break;
      if (!lx_.PeekName()) {
        Fail("a template or data object expected");
        break;
      }
      const std::string_view word = lx_.Name();
      if (SameWord(word, "template")) {
        if (!ReadTemplate()) break;
        continue;
      }
      DataObject* o = nullptr;
      if (!ReadObject(word, 0, o)) break;
      // Null means an object of an unknown template. It was skipped without being an error, so the
      // run goes on.
      if (o) doc_.top.push_back(o);
    }
    if (error_) {
      error = "line " + std::to_string(lx_.Line()) + ": " + why_;
      return false;
    }
    if (skipped_ > 0) LogX(4, ".x data: %d objects of unknown templates skipped", skipped_);
    return true;
  }

 private:
  // Keeps the first reason, which is nearest to the cause, and returns false so that callers can
  // write `return Fail(...)`.
  bool Fail(std::string why) {
    if (!error_) {
      error_ = true;
      why_ = std::move(why);
    }
    return false;
  }

  // The known set wins over the file's own templates, in line with ReadTemplate, which drops
  // redeclarations of known names.
  const Template* FindType(std::string_view name) const {
    if (known_)
      if (const Template* t = known_->Find(name)) return t;
    return doc_.templates.Find(name);
  }

  bool ReadTemplate() {
    Template t;
    t.name = std::string(lx_.Name());
    if (t.name.empty()) return Fail("template without a name");
    if (!lx_.Take('{')) return Fail("'{' expected after template " + t.name);
    if (lx_.Peek() == '<' && !lx_.Guid(t.guid)) return Fail("bad GUID in template " + t.name);
    for (;;) {
      const char c = lx_.Peek();
      if (c == '}') {
        lx_.Take('}');
        break;
      }
      // A restriction must be the last thing in a template, so nothing but '}' is accepted after
      // it.
      if (c == '[') {
        if (!ReadRestriction(t)) return false;
        if (!lx_.Take('}')) return Fail("'}' expected after the restriction of template " + t.name);
        break;
      }
      if (!lx_.PeekName()) return Fail("member expected in template " + t.name);
      Member m;
      std::string_view word = lx_.Name();
      const bool array = SameWord(word, "array");
      if (array) word = lx_.Name();
      // A word that is no primitive keyword is kept as the name of another template. The member
      // name after the type is optional.
      m.prim = PrimOfKeyword(word);
      if (m.prim == Prim::kNone) m.typeName = std::string(word);
      if (m.prim == Prim::kNone && m.typeName.empty()) return Fail("member type expected in template " + t.name);
      if (lx_.PeekName()) m.name = std::string(lx_.Name());
      while (array && lx_.Take('[')) {
        Dimension d;
        // A size is either the name of a member or a fixed number: [nFaces] fills d.member and
        // [16] fills d.fixed. The range is checked before the cast, because converting an
        // out-of-range double to an unsigned integer is undefined.
        if (lx_.PeekName()) {
          d.member = std::string(lx_.Name());
        } else {
          double v = 0;
          if (!lx_.Number(v, true) || v < 0 || v > 4294967295.0) return Fail("bad array size in template " + t.name);
          d.fixed = std::uint32_t(v);
        }
        if (!lx_.Take(']')) return Fail("']' expected in template " + t.name);
        m.dims.push_back(std::move(d));
      }
      if (array && m.dims.empty()) return Fail("array without a size in template " + t.name);
      if (!lx_.Take(';')) return Fail("';' expected after member " + m.name + " of template " + t.name);
      t.members.push_back(std::move(m));
      if (t.members.size() > 256) return Fail("template " + t.name + " has too many members");
    }
    // A declaration of a name the standard set knows keeps the standard one.
    if (known_ && known_->Find(t.name)) return true;
    std::string why;
    if (!doc_.templates.Add(std::move(t), known_, &why)) return Fail(why);
    return true;
  }

  bool ReadRestriction(Template& t) {
    lx_.Take('[');
    if (lx_.Peek() == '.') {
      for (int i = 0; i < 3; ++i)
        if (!lx_.Take('.')) return Fail("'...' expected in template " + t.name);
      t.restriction = Restriction::kOpen;
      if (!lx_.Take(']')) return Fail("']' expected in template " + t.name);
      return true;
    }
    t.restriction = Restriction::kRestricted;
    for (;;) {
      if (!lx_.PeekName()) return Fail("template name expected in the restriction of " + t.name);
      // allowed and allowedGuids grow together, one entry per name even when no GUID follows, so
      // the same index fits both.
      t.allowed.emplace_back(lx_.Name());
      xfile::Guid g;
      if (lx_.Peek() == '<' && !lx_.Guid(g)) return Fail("bad GUID in the restriction of " + t.name);
      t.allowedGuids.push_back(g);
      if (lx_.Take(',')) continue;
      if (lx_.Take(']')) return true;
      return Fail("',' or ']' expected in the restriction of " + t.name);
    }
  }

  // `out` stays null for an object that was skipped.
  bool ReadObject(std::string_view typeName, int depth, DataObject*& out) {
    out = nullptr;
    // Each nesting level is one recursive call, so this limit keeps hostile or broken nesting from
    // exhausting the stack.
    if (depth >= kMaxObjectDepth) return Fail("data objects nested too deep");
    std::string name;
    if (lx_.PeekName()) name = std::string(lx_.Name());
    // Must come before the type lookup, since SkipBlock expects the opening brace to be taken.
    if (!lx_.Take('{')) return Fail("'{' expected after " + std::string(typeName));
    const Template* type = FindType(typeName);
    if (!type) {
      ++skipped_;
      // Just the first four skipped objects are logged one by one; Run logs the total.
      if (skipped_ <= 4) LogX(4, ".x data: object of unknown template %s skipped", std::string(typeName).c_str());
      if (!lx_.SkipBlock()) return Fail("unclosed object " + std::string(typeName));
      return true;
    }
    DataObject* o = doc_.NewObject(type);
    o->name = std::move(name);
    if (lx_.Peek() == '<' && !lx_.Guid(o->guid)) return Fail("bad GUID in object " + type->name);
    TextValues src(lx_);
    // Values come before children. The template tells how many there are, so whatever follows the
    // last one is a child, a reference or the closing brace.
    if (!ReadObjectValues(*type, *o, src, true, 0)) return Fail(type->name + ": " + src.error);
    for (;;) {
      lx_.SkipSeparators();
      const char c = lx_.Peek();
      if (c == '}') {
        lx_.Take('}');
        break;
      }
      // A bare '{' where a child may stand opens a reference, such as "{ name }" or "{ <guid> }".
      // Its name and GUID are merely stored here; finding the target is left to ResolveReferences.
      if (c == '{') {
        lx_.Take('{');
        Child ref;
        ref.reference = true;
        if (lx_.PeekName()) ref.refName = std::string(lx_.Name());
        if (lx_.Peek() == '<' && !lx_.Guid(ref.refGuid)) return Fail("bad GUID in a reference");
        if (!lx_.Take('}')) return Fail("'}' expected after a reference in " + type->name);
        if (ref.refName.empty() && ref.refGuid.IsZero()) return Fail("empty reference in " + type->name);
        o->children.push_back(std::move(ref));
        continue;
      }
      if (!IsNameStart(c))
        return Fail(c ? "unexpected '" + std::string(1, c) + "' in " + type->name : "end of data inside " + type->name);
      const std::string_view childType = lx_.Name();
      DataObject* child = nullptr;
      if (!ReadObject(childType, depth + 1, child)) return false;
      if (child) o->children.push_back(Child{child, false, {}, {}});
    }
    out = o;
    return true;
  }

  TextLexer& lx_;
  Document& doc_;
  const TemplateSet* known_;
  bool error_ = false;
  std::string why_;
  int skipped_ = 0;
};

}  // namespace

// The first 16 bytes are the header and their content is not examined here. Line counting starts
// at 1 on the header's own line, so reported lines match those of the file.
bool ReadText(const char* data, std::size_t size, Document& out, std::string& error, const TemplateSet* known) {
  if (size < 16) {
    error = "no header";
    return false;
  }
  TextLexer lx(data + 16, data + size);
  TextReader reader(lx, out, known);
  return reader.Run(error);
}

}  // namespace plat::xfile
