/*
 * Holds the shared core of the .x reader: the log hook, GUID text, primitive type tables, template
 * registration, object access and the entry point Read. Read clears the document, checks the
 * 16-byte header, sets the float width and hands the bytes to the text or binary reader. Templates
 * pass through TemplateSet::Add, which resolves member types and array sizes, and ReadObjectValues
 * relies on that when it flattens an object's values from a ValueSource. ResolveReferences runs
 * last, once the objects a reference may name exist. Templates and objects are held by unique_ptr,
 * so the raw pointers between them survive growth of the lists.
 */
#include "platform/xfile/XFile.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "platform/xfile/XFileInternal.h"

namespace plat::xfile {

namespace {
void DefaultLog(int, const char*) {}
// Never null, so LogX can call it without a test; atomic, so the hook can be swapped while another
// thread logs.
std::atomic<LogHook> gLog{DefaultLog};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Refuses an empty string. There is no overflow check, so callers pass at most 16 digits;
// Guid::Parse passes 12 at most.
bool ParseHex(std::string_view s, std::uint64_t& out) {
  out = 0;
  for (char c : s) {
    const int d = HexDigit(c);
    if (d < 0) return false;
    out = out << 4 | std::uint64_t(d);
  }
  return !s.empty();
}

constexpr std::size_t kSaturated = std::size_t(1) << 40;
// Multiplies with a ceiling of 2^40. The division tests the product before it is formed, so it
// cannot wrap: for 2^30 times 2^20, 2^30 exceeds 2^40 / 2^20 and the ceiling comes back.
std::size_t SatMul(std::size_t a, std::size_t b) {
  if (a == 0 || b == 0) return 0;
  return a > kSaturated / b ? kSaturated : a * b;
}
}  // namespace

void SetLogHook(LogHook hook) { gLog.store(hook ? hook : DefaultLog); }
LogHook LogHookInUse() { return gLog.load(); }

void LogX(int level, const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  // Longer text is cut to 511 characters and still terminated. The hook gets a pointer into this
  // stack buffer, valid only during the call.
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  gLog.load()(level, line);
}

// ---- GUIDs ----

std::string Guid::ToString() const {
  // The text has 32 digits and 4 dashes, 37 bytes with the terminator.
  char text[40];
  std::snprintf(text, sizeof text, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", unsigned(data1), unsigned(data2),
                unsigned(data3), data4[0], data4[1], data4[2], data4[3], data4[4], data4[5], data4[6], data4[7]);
  return text;
}

// Fields of out are set only after every group has parsed, so a failure leaves it as it was. A
// dash in a wrong place also fails, since ParseHex takes hex digits only.
bool Guid::Parse(std::string_view text, Guid& out) {
  if (text.size() >= 2 && text.front() == '<' && text.back() == '>') text = text.substr(1, text.size() - 2);
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-') return false;
  std::uint64_t a, b, c, d, e;
  if (!ParseHex(text.substr(0, 8), a) || !ParseHex(text.substr(9, 4), b) || !ParseHex(text.substr(14, 4), c) ||
      !ParseHex(text.substr(19, 4), d) || !ParseHex(text.substr(24, 12), e))
    return false;
  out.data1 = std::uint32_t(a);
  out.data2 = std::uint16_t(b);
  out.data3 = std::uint16_t(c);
  out.data4[0] = std::uint8_t(d >> 8);
  out.data4[1] = std::uint8_t(d);
  // The last group holds 48 bits, taken from the top byte down with shifts of 40 to 0:
  // 0020AF71E433 gives 00 20 AF 71 E4 33.
  for (int i = 0; i < 6; ++i) out.data4[2 + i] = std::uint8_t(e >> (40 - 8 * i));
  return true;
}

// ---- primitive types ----

bool IsIntegerPrim(Prim p) {
  switch (p) {
    case Prim::kWord:
    case Prim::kDword:
    case Prim::kChar:
    case Prim::kUchar:
    case Prim::kSword:
    case Prim::kSdword:
      return true;
    default:
      return false;
  }
}
bool IsFloatPrim(Prim p) { return p == Prim::kFloat || p == Prim::kDouble; }
bool IsStringPrim(Prim p) { return p == Prim::kString || p == Prim::kUnicode || p == Prim::kCstring; }

const char* PrimName(Prim p) {
  switch (p) {
    case Prim::kWord:
      return "WORD";
    case Prim::kDword:
      return "DWORD";
    case Prim::kFloat:
      return "FLOAT";
    case Prim::kDouble:
      return "DOUBLE";
    case Prim::kChar:
      return "CHAR";
    case Prim::kUchar:
      return "UCHAR";
    case Prim::kSword:
      return "SWORD";
    case Prim::kSdword:
      return "SDWORD";
    case Prim::kString:
      return "STRING";
    case Prim::kUnicode:
      return "UNICODE";
    case Prim::kCstring:
      return "CSTRING";
    case Prim::kNone:
      break;
  }
  return "";
}

Prim PrimOfToken(std::uint16_t token) {
  switch (token) {
    case kTokWord:
      return Prim::kWord;
    case kTokDword:
      return Prim::kDword;
    case kTokFloat:
      return Prim::kFloat;
    case kTokDouble:
      return Prim::kDouble;
    case kTokChar:
      return Prim::kChar;
    case kTokUchar:
      return Prim::kUchar;
    case kTokSword:
      return Prim::kSword;
    case kTokSdword:
      return Prim::kSdword;
    case kTokLpstr:
      return Prim::kString;
    case kTokUnicode:
      return Prim::kUnicode;
    case kTokCstring:
      return Prim::kCstring;
    default:
      return Prim::kNone;
  }
}

// The inverse of PrimOfToken; a new primitive type needs a line in both. Template-typed members
// have no token of their own and give 0.
std::uint16_t TokenOfPrim(Prim p) {
  switch (p) {
    case Prim::kWord:
      return kTokWord;
    case Prim::kDword:
      return kTokDword;
    case Prim::kFloat:
      return kTokFloat;
    case Prim::kDouble:
      return kTokDouble;
    case Prim::kChar:
      return kTokChar;
    case Prim::kUchar:
      return kTokUchar;
    case Prim::kSword:
      return kTokSword;
    case Prim::kSdword:
      return kTokSdword;
    case Prim::kString:
      return kTokLpstr;
    case Prim::kUnicode:
      return kTokUnicode;
    case Prim::kCstring:
      return kTokCstring;
    case Prim::kNone:
      break;
  }
  return 0;
}

// Matches without regard to case. Two types have a second spelling, so BYTE comes back from
// PrimName as UCHAR and LPSTR as STRING.
Prim PrimOfKeyword(std::string_view word) {
  static const struct {
    const char* word;
    Prim prim;
  } kWords[] = {{"WORD", Prim::kWord},      {"DWORD", Prim::kDword},  {"FLOAT", Prim::kFloat},
                {"DOUBLE", Prim::kDouble},  {"CHAR", Prim::kChar},    {"UCHAR", Prim::kUchar},
                {"BYTE", Prim::kUchar},     {"SWORD", Prim::kSword},  {"SDWORD", Prim::kSdword},
                {"STRING", Prim::kString},  {"LPSTR", Prim::kString}, {"UNICODE", Prim::kUnicode},
                {"CSTRING", Prim::kCstring}};
  for (const auto& w : kWords) {
    const std::size_t n = std::strlen(w.word);
    if (word.size() != n) continue;
    bool same = true;
    // Clearing bit 0x20 turns a lower-case ASCII letter into its capital. The keywords are
    // capitals only, so no other character can match.
    for (std::size_t i = 0; i < n && same; ++i) same = (word[i] & ~0x20) == w.word[i];
    if (same) return w.prim;
  }
  return Prim::kNone;
}

// ---- templates ----

bool TemplateSet::Add(Template t, const TemplateSet* fallback, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = "template " + t.name + ": " + why;
    return false;
  };
  if (t.name.empty()) return fail("no name");
  if (Find(t.name)) return true;  // the first declaration stays
  std::size_t minValues = 0;
  int depth = 1;
  for (std::size_t i = 0; i < t.members.size(); ++i) {
    Member& m = t.members[i];
    std::size_t each = 1;
    if (m.prim == Prim::kNone) {
      const Template* type = fallback ? fallback->Find(m.typeName) : nullptr;
      if (!type) type = Find(m.typeName);
      if (!type) return fail("unknown member type " + m.typeName);
      // Points at a template owned by this set or by the fallback, so neither may be cleared while
      // this template is in use.
      m.type = type;
      each = type->minValues;
      depth = std::max(depth, type->depth + 1);
    } else {
      m.type = nullptr;
    }
    std::size_t count = 1;
    for (Dimension& d : m.dims) {
      if (d.member.empty()) {
        count = SatMul(count, d.fixed);
        d.memberIndex = -1;
        continue;
      }
      d.memberIndex = -1;
      // Only members before this one count, because the size must have been read before the array.
      // If a name occurs twice, the later match wins.
      for (std::size_t j = 0; j < i; ++j) {
        const Member& e = t.members[j];
        if (e.name == d.member && e.dims.empty() && IsIntegerPrim(e.prim)) d.memberIndex = int(j);
      }
      if (d.memberIndex < 0) return fail("array size " + d.member + " is no earlier integer member");
      // A size from the file may be zero, so such an array adds nothing to the minimum. One DWORD
      // n followed by an array of three-float vectors sized by n has minValues 1; with a fixed
      // size of 2 it would be 1 + 2 * 3 = 7.
      count = 0;  // unknown until read
    }
    minValues = std::min(kSaturated, minValues + SatMul(count, each));
  }
  if (depth > kMaxTemplateDepth) return fail("nested too deep");
  t.minValues = minValues;
  t.depth = depth;
  list_.push_back(std::make_unique<Template>(std::move(t)));
  return true;
}

// A linear search with exact case. The pointer stays valid until the set is cleared or destroyed.
const Template* TemplateSet::Find(std::string_view name) const {
  for (const auto& t : list_)
    if (t->name == name) return t.get();
  return nullptr;
}

// ---- data objects ----

const std::string& DataObject::TypeName() const {
  // Static, so that the returned reference outlives the call.
  static const std::string kNone;
  return type ? type->name : kNone;
}

bool DataObject::IsType(std::string_view typeName) const { return type && type->name == typeName; }

std::span<const Value> DataObject::MemberValues(std::string_view memberName) const {
  // An object whose values were not read to the end lacks the closing entry and answers with an
  // empty span.
  if (!type || memberStart.size() != type->members.size() + 1) return {};
  for (std::size_t i = 0; i < type->members.size(); ++i)
    if (type->members[i].name == memberName)
      return std::span<const Value>(values).subspan(memberStart[i], memberStart[i + 1] - memberStart[i]);
  return {};
}

// A resolved reference counts like a nested object. Unresolved ones have a null object and are
// left out.
std::vector<const DataObject*> DataObject::ChildrenOfType(std::string_view typeName) const {
  std::vector<const DataObject*> out;
  for (const Child& c : children)
    if (c.object && c.object->IsType(typeName)) out.push_back(c.object);
  return out;
}

const DataObject* DataObject::FirstChildOfType(std::string_view typeName) const {
  for (const Child& c : children)
    if (c.object && c.object->IsType(typeName)) return c.object;
  return nullptr;
}

// ---- cursor ----

const Value* ValueCursor::Next() {
  // A failure sticks: once ok_ is false no value is handed out again, so a caller can read a whole
  // run and test Ok() once at the end.
  if (!ok_ || pos_ >= object_->values.size()) {
    ok_ = false;
    return nullptr;
  }
  return &object_->values[pos_++];
}

std::uint32_t ValueCursor::Dword() {
  const Value* v = Next();
  if (!v || v->kind != Value::kInt || v->number < 0 || v->number > 4294967295.0) {
    ok_ = false;
    return 0;
  }
  return std::uint32_t(v->number);
}

std::int32_t ValueCursor::Int() {
  const Value* v = Next();
  if (!v || v->kind != Value::kInt || v->number < -2147483648.0 || v->number > 4294967295.0) {
    ok_ = false;
    return 0;
  }
  // Values above 2147483647 wrap to negative, so a DWORD of 4294967295 reads as -1.
  return v->number > 2147483647.0 ? std::int32_t(std::uint32_t(v->number)) : std::int32_t(v->number);
}

double ValueCursor::Double() {
  const Value* v = Next();
  // Integers are accepted here too, while Dword and Int refuse floats.
  if (!v || v->kind == Value::kString) {
    ok_ = false;
    return 0;
  }
  return v->number;
}

float ValueCursor::Float() { return float(Double()); }

const std::string& ValueCursor::String() {
  static const std::string kEmpty;
  const Value* v = Next();
  if (!v || v->kind != Value::kString || v->str >= object_->strings.size()) {
    ok_ = false;
    return kEmpty;
  }
  return object_->strings[v->str];
}

void ValueCursor::Skip(std::size_t count) {
  // Compared with what is left, because pos_ + count could wrap for a huge count.
  if (!ok_ || count > object_->values.size() - pos_) {
    ok_ = false;
    return;
  }
  pos_ += count;
}

// ---- document ----

Document::Document() = default;
Document::~Document() = default;
// Moving keeps the pointers in top and in children valid, since the objects stay where they are on
// the heap.
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;

DataObject* Document::NewObject(const Template* type) {
  objects_.push_back(std::make_unique<DataObject>());
  objects_.back()->type = type;
  return objects_.back().get();
}

// Standard templates come before those of the file, the same order in which the binary reader
// looks up types.
const Template* Document::FindTemplate(std::string_view name) const {
  if (const Template* t = TemplateSet::Standard().Find(name)) return t;
  return templates.Find(name);
}

const DataObject* Document::FirstTopOfType(std::string_view typeName) const {
  for (const DataObject* o : top)
    if (o->IsType(typeName)) return o;
  return nullptr;
}

DataObject* Document::FindNamed(std::string_view name) const {
  // Unnamed objects have an empty name, so an empty search would otherwise return the first of
  // them.
  if (name.empty()) return nullptr;
  for (const auto& o : objects_)
    if (o->name == name) return o.get();
  return nullptr;
}

// Frees the objects and templates, so pointers obtained from the document earlier are dead
// afterwards.
void Document::Clear() {
  top.clear();
  objects_.clear();
  templates.Clear();
  binary = doubles = false;
  minorVersion = 2;
}

// ---- values by template ----

bool ReadObjectValues(const Template& t, DataObject& o, ValueSource& src, bool top, int depth) {
  if (depth > kMaxTemplateDepth) {
    src.error = "templates nested too deep";
    return false;
  }
  // Integer members of this level, for the array sizes that name them.
  double scalars[64] = {};
  const std::size_t n = t.members.size();
  if (top) o.memberStart.reserve(n + 1);
  for (std::size_t i = 0; i < n; ++i) {
    const Member& m = t.members[i];
    if (top) o.memberStart.push_back(std::uint32_t(o.values.size()));
    std::size_t count = 1;
    for (const Dimension& d : m.dims) {
      std::size_t extent = d.fixed;
      if (d.memberIndex >= 0) {
        const double v = d.memberIndex < 64 ? scalars[d.memberIndex] : 0;
        if (v < 0) {
          src.error = "negative array size " + d.member;
          return false;
        }
        // Capped before the cast and again in SatMul, so several large dimensions cannot wrap to a
        // small count that would pass the check below.
        extent = std::size_t(std::min(v, double(kSaturated)));
      }
      count = SatMul(count, extent);
    }
    const std::size_t each = m.prim == Prim::kNone ? m.type->minValues : 1;
    if (each == 0) {
      // Nothing would be read per element: a template without values.
      if (count > 1 << 16) {
        src.error = "array " + m.name + " too long";
        return false;
      }
    } else if (count > src.Remaining()) {
      // Every value takes at least one byte (or one pending value) of the input.
      src.error = "array " + m.name + " of " + std::to_string(count) + " does not fit the data left";
      return false;
    }
    for (std::size_t k = 0; k < count; ++k) {
      if (m.prim == Prim::kNone) {
        if (!ReadObjectValues(*m.type, o, src, false, depth + 1)) return false;
        continue;
      }
      Value v;
      v.prim = m.prim;
      if (IsStringPrim(m.prim)) {
        std::string s;
        if (!src.NextString(s)) {
          // A reason given by the source is more exact and is kept.
          if (src.error.empty()) src.error = "string expected for " + m.name;
          return false;
        }
        v.kind = Value::kString;
        // The text goes into o.strings and the value keeps its index there.
        v.str = std::uint32_t(o.strings.size());
        o.strings.push_back(std::move(s));
      } else if (IsFloatPrim(m.prim)) {
        if (!src.NextFloat(v.number)) {
          if (src.error.empty()) src.error = "number expected for " + m.name;
          return false;
        }
        // Rounded to 32 bits, so a FLOAT member has the same precision whether the file stores
        // 32-bit or 64-bit floats.
        if (m.prim == Prim::kFloat) v.number = double(float(v.number));
        v.kind = Value::kFloat;
      } else {
        if (!src.NextInt(v.number)) {
          if (src.error.empty()) src.error = "integer expected for " + m.name;
          return false;
        }
        // The casts to int64 below are defined only inside its range; 9.0e18 lies just under 2^63,
        // and NaN fails the test as well.
        if (!(v.number >= -9.0e18 && v.number <= 9.0e18)) {
          src.error = "integer out of range for " + m.name;
          return false;
        }
        // Integers keep the range of their type, as a two's complement file holds them.
        switch (m.prim) {
          case Prim::kWord:
            v.number = double(std::uint16_t(std::int64_t(v.number)));
            break;
          case Prim::kSword:
            v.number = double(std::int16_t(std::uint16_t(std::int64_t(v.number))));
            break;
          case Prim::kChar:
            v.number = double(std::int8_t(std::uint8_t(std::int64_t(v.number))));
            break;
          case Prim::kUchar:
            v.number = double(std::uint8_t(std::int64_t(v.number)));
            break;
          case Prim::kSdword:
            v.number = double(std::int32_t(std::uint32_t(std::int64_t(v.number))));
            break;
          default:
            v.number = double(std::uint32_t(std::int64_t(v.number)));
            break;
        }
        v.kind = Value::kInt;
        // Stored after the narrowing, so an array size sees the same number as the object. An
        // SWORD of 65535 is -1 here and is refused as a size.
        if (m.dims.empty() && i < 64) scalars[i] = v.number;
      }
      o.values.push_back(v);
    }
  }
  // The closing entry lets MemberValues find the length of the last member by subtraction.
  if (top) o.memberStart.push_back(std::uint32_t(o.values.size()));
  return true;
}

// Links each reference to its object by name or GUID, in two passes, so a reference may point
// forward. The walk follows nested objects only, not references, so references that form a loop
// cannot trap it.
void ResolveReferences(Document& doc) {
  std::unordered_map<std::string_view, DataObject*> byName;
  std::vector<DataObject*> all;
  // Walk from the top so that the first object of a name wins.
  std::vector<DataObject*> stack(doc.top.rbegin(), doc.top.rend());
  int unresolved = 0;
  std::vector<Child*> refs;
  while (!stack.empty()) {
    DataObject* o = stack.back();
    stack.pop_back();
    // The keys are views of the objects' own names, which must not change while the map lives;
    // emplace keeps the first entry of a name.
    if (!o->name.empty()) byName.emplace(o->name, o);
    all.push_back(o);
    // Pushed in reverse, so the stack gives them back in file order: for A with children B and C
    // the visits run A, B, C.
    for (auto it = o->children.rbegin(); it != o->children.rend(); ++it) {
      if (it->reference)
        refs.push_back(&*it);
      else if (it->object)
        stack.push_back(it->object);
    }
  }
  for (Child* c : refs) {
    c->object = nullptr;
    // A name takes precedence. When it matches nothing, the GUID is not tried.
    if (!c->refName.empty()) {
      auto it = byName.find(c->refName);
      if (it != byName.end()) c->object = it->second;
    } else if (!c->refGuid.IsZero()) {
      for (DataObject* o : all)
        if (o->guid == c->refGuid) {
          c->object = o;
          break;
        }
    }
    // An unresolved reference keeps a null object and does not fail the read; only the first four
    // are logged.
    if (!c->object && ++unresolved <= 4)
      LogX(4, ".x reference to %s names no object",
           c->refName.empty() ? c->refGuid.ToString().c_str() : c->refName.c_str());
  }
}

bool Read(const void* data, std::size_t size, Document& out, std::string* error) {
  out.Clear();
  std::string why;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  // Every failure empties the document again, so the caller never sees half of a file.
  auto fail = [&](std::string reason) {
    out.Clear();
    if (error) *error = std::move(reason);
    return false;
  };
  if (!data || size < 16 || std::memcmp(bytes, kMagic.data(), 4) != 0) return fail("not a .x file (no xof header)");
  const std::string_view header(reinterpret_cast<const char*>(bytes), 16);
  // The header is 4 bytes of magic, 2 of major and 2 of minor version, 4 of format and 4 of float
  // size. Any minor version passes, and 0303 stores 3.
  if (header.substr(4, 2) != "03") return fail("unsupported .x version " + std::string(header.substr(4, 4)));
  const std::string_view format = header.substr(8, 4);
  const std::string_view floats = header.substr(12, 4);
  if (floats != "0032" && floats != "0064") return fail("unsupported float size " + std::string(floats));
  // Must be set before ReadBinary runs, as the lexer copies it to learn the width of float list
  // entries.
  out.doubles = floats == "0064";
  out.minorVersion = (header[6] - '0') * 10 + (header[7] - '0');
  bool ok;
  if (format == "txt ") {
    ok = ReadText(reinterpret_cast<const char*>(bytes), size, out, why, &TemplateSet::Standard());
  } else if (format == "bin ") {
    out.binary = true;
    ok = ReadBinary(bytes, size, out, why, &TemplateSet::Standard());
  } else if (format == "tzip" || format == "bzip") {
    LogX(5, "compressed .x files are not read");
    return fail("compressed .x files are not supported");
  } else {
    return fail("unknown .x format " + std::string(format));
  }
  if (!ok) return fail(why);
  ResolveReferences(out);
  return true;
}

// ---- names ----

bool IsValidName(std::string_view name) {
  if (name.empty() || !IsNameStart(name[0])) return false;
  for (char c : name)
    if (!IsNameChar(c)) return false;
  return true;
}

// A valid name comes back unchanged. A bad first character gets a '_' in front and is then mapped
// like the rest: "1 box" gives "_1_box", and an empty name gives "_".
std::string SafeName(std::string_view name) {
  if (IsValidName(name)) return std::string(name);
  std::string out;
  out.reserve(name.size() + 1);
  if (name.empty() || !IsNameStart(name[0])) out += '_';
  for (char c : name) out += IsNameChar(c) ? c : '_';
  return out;
}

}  // namespace plat::xfile
