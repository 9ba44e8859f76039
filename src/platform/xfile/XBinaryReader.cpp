// The binary form: a stream of 16-bit tokens (little-endian), names and
// strings with 32-bit lengths, and values in integer and float lists.
#include <cstring>
#include <string>

#include "platform/xfile/XFileInternal.h"

namespace plat::xfile {
namespace {

// A forward-only cursor over the bytes between p_ and end_. Each read checks Left() before it
// moves, so p_ never passes end_ and the unsigned difference cannot wrap. A false from Peek, Token
// or TakeIf leaves the cursor in place, but Text may already have taken the length, so its callers
// give up instead of trying something else.
class TokenLexer {
 public:
  TokenLexer(const std::uint8_t* begin, const std::uint8_t* end, bool doubles)
      : p_(begin), end_(end), doubles_(doubles) {}

  bool AtEnd() const { return p_ >= end_; }
  std::size_t Left() const { return std::size_t(end_ - p_); }
  bool Doubles() const { return doubles_; }

  bool Peek(std::uint16_t& token) const {
    if (Left() < 2) return false;
    // The low byte comes first: bytes 34 12 give 0x1234.
    token = std::uint16_t(p_[0] | p_[1] << 8);
    return true;
  }
  bool Token(std::uint16_t& token) {
    if (!Peek(token)) return false;
    p_ += 2;
    return true;
  }
  bool TakeIf(std::uint16_t token) {
    std::uint16_t t;
    if (!Peek(t) || t != token) return false;
    p_ += 2;
    return true;
  }
  bool U32(std::uint32_t& out) {
    if (Left() < 4) return false;
    // Each byte is widened before the shift, as a byte of 0x80 or more moved up 24 bits would not
    // fit a signed int.
    out = std::uint32_t(p_[0]) | std::uint32_t(p_[1]) << 8 | std::uint32_t(p_[2]) << 16 | std::uint32_t(p_[3]) << 24;
    p_ += 4;
    return true;
  }
  // Hands out a pointer into the input itself, so the buffer must outlive whatever keeps it, such
  // as list_ in BinaryValues.
  bool Bytes(std::size_t n, const std::uint8_t*& out) {
    if (Left() < n) return false;
    out = p_;
    p_ += n;
    return true;
  }
  // The body of a name or string token: a length and the bytes.
  bool Text(std::string& out) {
    std::uint32_t n;
    const std::uint8_t* bytes;
    if (!U32(n) || !Bytes(n, bytes)) return false;
    out.assign(reinterpret_cast<const char*>(bytes), n);
    return true;
  }
  bool GuidBody(Guid& g) {
    const std::uint8_t* b;
    if (!Bytes(16, b)) return false;
    g.data1 = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
    g.data2 = std::uint16_t(b[4] | b[5] << 8);
    g.data3 = std::uint16_t(b[6] | b[7] << 8);
    std::memcpy(g.data4, b + 8, 8);
    return true;
  }
  // Skips the token just read (its body).
  bool SkipBody(std::uint16_t token) {
    std::uint32_t n;
    const std::uint8_t* b;
    // Bodies must be stepped over by length, since two bytes inside one could look like a brace
    // token and upset the depth count in SkipBlock.
    switch (token) {
      case kTokName:
        return U32(n) && Bytes(n, b);
      case kTokString:
        if (!U32(n) || !Bytes(n, b)) return false;
        return true;
      case kTokInteger:
        return U32(n);
      case kTokGuid:
        return Bytes(16, b);
      case kTokIntegerList:
        // Dividing Left() instead of multiplying n first keeps the product from overflowing where
        // size_t has 32 bits.
        return U32(n) && n <= Left() / 4 && Bytes(std::size_t(n) * 4, b);
      case kTokFloatList: {
        const std::size_t each = doubles_ ? 8 : 4;
        return U32(n) && n <= Left() / each && Bytes(std::size_t(n) * each, b);
      }
      default:
        return true;
    }
  }

 private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
  bool doubles_;
};

// Feeds ReadObjectValues single values out of the lists in the token stream. Fill moves the lexer
// past a whole list at once and list_ then walks its bytes, so one list may span several members
// and one member several lists. While left_ is not zero, the lexer already stands behind values
// not yet handed out.
class BinaryValues final : public ValueSource {
 public:
  explicit BinaryValues(TokenLexer& lx) : lx_(lx) {}

  bool NextInt(double& out) override {
    if (left_ == 0 && !Fill()) return false;
    if (kind_ == kFloats) {
      const double v = TakeFloat();
      // The range test runs first because converting a NaN or a huge double to int64 is undefined;
      // its negated form makes NaN fail. After it 3.0 passes, while 3.5 is refused because it
      // comes back as 3.0.
      if (!(v >= -9.0e18 && v <= 9.0e18) || v != double(std::int64_t(v))) {
        error = "a float list holds an integer value";
        return false;
      }
      out = v;
      return true;
    }
    // Still unsigned here: bytes FF FF FF FF give 4294967295, which ReadObjectValues turns into -1
    // for a signed 32-bit member.
    out = double(TakeInt());
    return true;
  }
  bool NextFloat(double& out) override {
    if (left_ == 0 && !Fill()) return false;
    if (kind_ != kFloats) {
      error = "an integer list holds a float value";
      return false;
    }
    out = TakeFloat();
    return true;
  }
  bool NextString(std::string& out) override {
    // A string is a token of its own, so the current list must be used up before one can follow.
    if (left_ != 0) {
      error = "a string inside a value list";
      return false;
    }
    std::uint16_t t;
    while (lx_.Peek(t) && (t == kTokComma || t == kTokSemicolon)) lx_.Token(t);
    if (!lx_.Token(t) || (t != kTokString && t != kTokName) || !lx_.Text(out)) return false;
    // A string token carries its separator.
    if (lx_.Peek(t) && (t == kTokComma || t == kTokSemicolon)) lx_.Token(t);
    return true;
  }
  // Adds pending values to unread bytes. That is no exact count, but it is never too low, as no
  // value takes less than a byte.
  std::size_t Remaining() const override { return left_ + lx_.Left(); }
  bool Empty() const { return left_ == 0; }

 private:
  enum Kind { kInts, kFloats, kSingle };
  // On success left_ is at least 1. A token that holds no number is left unread and gives false
  // without setting error, so ReadObjectValues supplies a message that names the member.
  bool Fill() {
    for (;;) {
      std::uint16_t t;
      if (!lx_.Peek(t)) return false;
      if (t == kTokComma || t == kTokSemicolon) {
        lx_.Token(t);
        continue;
      }
      if (t == kTokInteger) {
        lx_.Token(t);
        if (!lx_.U32(single_)) return false;
        kind_ = kSingle;
        left_ = 1;
        return true;
      }
      if (t != kTokIntegerList && t != kTokFloatList) return false;
      lx_.Token(t);
      const std::size_t each = t == kTokIntegerList ? 4 : (lx_.Doubles() ? 8 : 4);
      std::uint32_t n;
      if (!lx_.U32(n) || n > lx_.Left() / each || !lx_.Bytes(std::size_t(n) * each, list_)) {
        error = "value list longer than the data";
        return false;
      }
      // Returning with an empty list would let TakeInt or TakeFloat count left_ down past zero.
      if (n == 0) continue;
      kind_ = t == kTokIntegerList ? kInts : kFloats;
      left_ = n;
      return true;
    }
  }
  std::uint32_t TakeInt() {
    --left_;
    if (kind_ == kSingle) return single_;
    const std::uint8_t* b = list_;
    list_ += 4;
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
  }
  double TakeFloat() {
    --left_;
    if (lx_.Doubles()) {
      std::uint64_t bits = 0;
      // Going from the top byte down puts list_[0] lowest whatever the byte order of the host;
      // memcpy then reinterprets the bits.
      for (int i = 7; i >= 0; --i) bits = bits << 8 | list_[i];
      list_ += 8;
      double d;
      std::memcpy(&d, &bits, 8);
      return d;
    }
    const std::uint32_t bits = std::uint32_t(list_[0]) | std::uint32_t(list_[1]) << 8 | std::uint32_t(list_[2]) << 16 |
                               std::uint32_t(list_[3]) << 24;
    list_ += 4;
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }

  TokenLexer& lx_;
  Kind kind_ = kInts;
  const std::uint8_t* list_ = nullptr;
  std::size_t left_ = 0;
  std::uint32_t single_ = 0;
};

// Recursive descent over the tokens, filling the document in file order. A false return comes with
// a call to Fail and unwinds the whole parse. A template must stand before the objects that use
// it, because the lookup happens when the object is met.
class BinaryReader {
 public:
  BinaryReader(TokenLexer& lx, Document& doc, const TemplateSet* known) : lx_(lx), doc_(doc), known_(known) {}

  bool Run(std::string& error) {
    while (!error_ && !lx_.AtEnd()) {
      std::uint16_t t;
      if (!lx_.Token(t)) {
        Fail("a token cut short");
        break;
      }
      if (t == kTokComma || t == kTokSemicolon) continue;
      if (t == kTokTemplate) {
        if (!ReadTemplate()) break;
        continue;
      }
      if (t != kTokName) {
        Fail("a template or data object expected (token " + std::to_string(t) + ")");
        break;
      }
      std::string type;
      if (!lx_.Text(type)) {
        Fail("a name cut short");
        break;
      }
      DataObject* o = nullptr;
      if (!ReadObject(type, 0, o)) break;
      // A null object was skipped for its unknown template, which is no error.
      if (o) doc_.top.push_back(o);
    }
    if (error_) {
      error = why_;
      return false;
    }
    if (skipped_ > 0) LogX(4, ".x data: %d objects of unknown templates skipped", skipped_);
    return true;
  }

 private:
  bool Fail(std::string why) {
    // The first reason is kept, since outer callers may call Fail again with a broader one, as
    // ReadTemplate does when Name has failed.
    if (!error_) {
      error_ = true;
      why_ = std::move(why);
    }
    return false;
  }

  // False has two meanings: no name token comes next (nothing consumed, error_ clear), or the name
  // is cut short (error_ set). Callers with an optional name test error_ to tell them apart.
  bool Name(std::string& out) {
    if (!lx_.TakeIf(kTokName)) return false;
    return lx_.Text(out) || Fail("a name cut short");
  }

  const Template* FindType(std::string_view name) const {
    if (known_)
      if (const Template* t = known_->Find(name)) return t;
    return doc_.templates.Find(name);
  }

  bool ReadTemplate() {
    Template t;
    if (!Name(t.name)) return Fail("template without a name");
    if (!lx_.TakeIf(kTokOBrace)) return Fail("'{' expected after template " + t.name);
    if (lx_.TakeIf(kTokGuid) && !lx_.GuidBody(t.guid)) return Fail("GUID cut short");
    for (;;) {
      std::uint16_t tok;
      if (!lx_.Token(tok)) return Fail("template " + t.name + " cut short");
      if (tok == kTokCBrace) break;
      if (tok == kTokOBracket) {
        if (!ReadRestriction(t)) return false;
        if (!lx_.TakeIf(kTokCBrace)) return Fail("'}' expected after the restriction of " + t.name);
        break;
      }
      Member m;
      const bool array = tok == kTokArray;
      if (array && !lx_.Token(tok)) return Fail("template " + t.name + " cut short");
      m.prim = PrimOfToken(tok);
      if (m.prim == Prim::kNone) {
        if (tok != kTokName || !lx_.Text(m.typeName)) return Fail("member type expected in template " + t.name);
      }
      std::string name;
      if (Name(name)) m.name = std::move(name);
      if (error_) return false;
      // One round per bracket pair, so [4][4] gives two dimensions. A size is a literal or a
      // member name, which TemplateSet::Add later ties to an index.
      while (array && lx_.TakeIf(kTokOBracket)) {
        Dimension d;
        if (lx_.TakeIf(kTokInteger)) {
          if (!lx_.U32(d.fixed)) return Fail("array size cut short");
        } else if (!Name(d.member)) {
          return Fail("array size expected in template " + t.name);
        }
        if (!lx_.TakeIf(kTokCBracket)) return Fail("']' expected in template " + t.name);
        m.dims.push_back(std::move(d));
      }
      if (array && m.dims.empty()) return Fail("array without a size in template " + t.name);
      if (!lx_.TakeIf(kTokSemicolon)) return Fail("';' expected after a member of template " + t.name);
      t.members.push_back(std::move(m));
      if (t.members.size() > 256) return Fail("template " + t.name + " has too many members");
    }
    // The declaration had to be parsed to get past it, but a template of the known set wins and
    // this one is dropped.
    if (known_ && known_->Find(t.name)) return true;
    std::string why;
    if (!doc_.templates.Add(std::move(t), known_, &why)) return Fail(why);
    return true;
  }

  bool ReadRestriction(Template& t) {
    if (lx_.TakeIf(kTokDot)) {
      if (!lx_.TakeIf(kTokDot) || !lx_.TakeIf(kTokDot)) return Fail("'...' expected in template " + t.name);
      t.restriction = Restriction::kOpen;
      if (!lx_.TakeIf(kTokCBracket)) return Fail("']' expected in template " + t.name);
      return true;
    }
    t.restriction = Restriction::kRestricted;
    for (;;) {
      std::string name;
      if (!Name(name)) return Fail("template name expected in the restriction of " + t.name);
      Guid g;
      if (lx_.TakeIf(kTokGuid) && !lx_.GuidBody(g)) return Fail("GUID cut short");
      // Both vectors grow together, so an index means the same template in each.
      t.allowed.push_back(std::move(name));
      t.allowedGuids.push_back(g);
      if (lx_.TakeIf(kTokComma)) continue;
      if (lx_.TakeIf(kTokCBracket)) return true;
      return Fail("',' or ']' expected in the restriction of " + t.name);
    }
  }

  bool SkipBlock() {
    // Starts at 1 because ReadObject has taken the opening brace. The tokens { } } then give 2, 1,
    // 0.
    int depth = 1;
    std::uint16_t t;
    while (lx_.Token(t)) {
      if (!lx_.SkipBody(t)) return false;
      if (t == kTokOBrace) ++depth;
      if (t == kTokCBrace && --depth == 0) return true;
    }
    return false;
  }

  // Reads what follows the type name: an optional name, the brace, an optional GUID, the member
  // values, then children up to the closing brace. The top level is depth 0, so levels 0 to 63
  // pass.
  bool ReadObject(const std::string& typeName, int depth, DataObject*& out) {
    out = nullptr;
    if (depth >= kMaxObjectDepth) return Fail("data objects nested too deep");
    std::string name;
    if (!Name(name) && error_) return false;
    if (!lx_.TakeIf(kTokOBrace)) return Fail("'{' expected after " + typeName);
    const Template* type = FindType(typeName);
    if (!type) {
      ++skipped_;
      if (skipped_ <= 4) LogX(4, ".x data: object of unknown template %s skipped", typeName.c_str());
      if (!SkipBlock()) return Fail("unclosed object " + typeName);
      return true;
    }
    // The document owns the object from here on, so an early return leaks nothing.
    DataObject* o = doc_.NewObject(type);
    o->name = std::move(name);
    if (lx_.TakeIf(kTokGuid) && !lx_.GuidBody(o->guid)) return Fail("GUID cut short");
    BinaryValues src(lx_);
    if (!ReadObjectValues(*type, *o, src, true, 0)) return Fail(type->name + ": " + src.error);
    // Fill has already moved the lexer past the list, so without this test surplus values would
    // vanish unnoticed.
    if (!src.Empty()) return Fail(type->name + ": more values than its template holds");
    for (;;) {
      std::uint16_t t;
      if (!lx_.Token(t)) return Fail("end of data inside " + type->name);
      if (t == kTokCBrace) break;
      if (t == kTokComma || t == kTokSemicolon) continue;
      if (t == kTokOBrace) {
        Child ref;
        ref.reference = true;
        if (!Name(ref.refName) && error_) return false;
        if (lx_.TakeIf(kTokGuid) && !lx_.GuidBody(ref.refGuid)) return Fail("GUID cut short");
        if (!lx_.TakeIf(kTokCBrace)) return Fail("'}' expected after a reference in " + type->name);
        if (ref.refName.empty() && ref.refGuid.IsZero()) return Fail("empty reference in " + type->name);
        o->children.push_back(std::move(ref));
        continue;
      }
      if (t != kTokName) return Fail("unexpected token " + std::to_string(t) + " in " + type->name);
      std::string childType;
      if (!lx_.Text(childType)) return Fail("a name cut short");
      DataObject* child = nullptr;
      if (!ReadObject(childType, depth + 1, child)) return false;
      if (child) o->children.push_back(Child{child, false, {}, {}});
    }
    out = o;
    return true;
  }

  TokenLexer& lx_;
  Document& doc_;
  const TemplateSet* known_;
  bool error_ = false;
  std::string why_;
  int skipped_ = 0;
};

}  // namespace

bool ReadBinary(const std::uint8_t* data, std::size_t size, Document& out, std::string& error,
                const TemplateSet* known) {
  if (size < 16) {
    error = "no header";
    return false;
  }
  // Read has checked the header and set out.doubles before this call; the tokens start after those
  // 16 bytes.
  TokenLexer lx(data + 16, data + size, out.doubles);
  BinaryReader reader(lx, out, known);
  return reader.Run(error);
}

}  // namespace plat::xfile
