// DirectX .x files: the text and binary forms (32- or 64-bit floats), read
// into a document of templates and data objects and written back out.
//
// A data object's type is matched to a template by name. Its member values
// are kept flattened in template order (nested template members and array
// elements one after another), as the file holds them; read them with a
// ValueCursor. Children are nested objects or references to named objects.
// The standard templates (meshes, materials, frames, animation, skinning) are
// always known; a file may declare more. Objects of an unknown type are
// skipped with a log line. Compressed files are refused.
//
// Every count, size and nesting depth read from a file is checked against
// what is left of the input; a bad file is refused as a whole with a reason.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plat::xfile {

// Warnings (skipped objects, unresolved references) go here; the default
// writes nothing. The game points it at its log.
using LogHook = void (*)(int level, const char* text);
void SetLogHook(LogHook hook);
// The hook in use (the layer's own when none was set).
LogHook LogHookInUse();

struct Guid {
  std::uint32_t data1 = 0;
  std::uint16_t data2 = 0, data3 = 0;
  std::uint8_t data4[8] = {};
  bool operator==(const Guid&) const = default;
  bool IsZero() const { return *this == Guid{}; }
  // "3D82AB44-62DA-11CF-AB39-0020AF71E433"
  std::string ToString() const;
  // The same form, any case, with or without the angle brackets.
  static bool Parse(std::string_view text, Guid& out);
};

enum class Prim : std::uint8_t {
  kNone,  // a member of template type
  kWord,
  kDword,
  kFloat,
  kDouble,
  kChar,
  kUchar,
  kSword,
  kSdword,
  kString,  // STRING / LPSTR
  kUnicode,
  kCstring,
};
bool IsIntegerPrim(Prim p);
bool IsFloatPrim(Prim p);
bool IsStringPrim(Prim p);
const char* PrimName(Prim p);  // the text keyword: "DWORD", "FLOAT", ...

class Template;

struct Dimension {
  std::uint32_t fixed = 0;
  std::string member;    // non-empty: the size is that earlier member's value
  int memberIndex = -1;  // ... its index, resolved when the template is added
};

struct Member {
  Prim prim = Prim::kNone;
  std::string typeName;            // the template's name when prim is kNone
  const Template* type = nullptr;  // resolved when the template is registered
  std::string name;
  std::vector<Dimension> dims;  // empty: one value; otherwise an array
};

enum class Restriction : std::uint8_t { kClosed, kOpen, kRestricted };

class Template {
 public:
  std::string name;
  Guid guid;
  std::vector<Member> members;
  Restriction restriction = Restriction::kClosed;
  std::vector<std::string> allowed;  // kRestricted: child template names
  std::vector<Guid> allowedGuids;    // zero where the declaration gave none
  // The fewest values one object of this template holds (resolved when added).
  std::size_t minValues = 0;
  int depth = 1;  // nesting of template-typed members
};

// Templates by name (case-sensitive, as D3DX matches them).
class TemplateSet {
 public:
  TemplateSet() = default;
  TemplateSet(const TemplateSet&) = delete;
  TemplateSet& operator=(const TemplateSet&) = delete;
  TemplateSet(TemplateSet&&) noexcept = default;
  TemplateSet& operator=(TemplateSet&&) noexcept = default;

  // Member types are looked up in `fallback` first, then here. False (with a reason)
  // when a member type is unknown, a size names no earlier integer member, or
  // the template nests itself. A second template of one name replaces nothing:
  // the first stays.
  bool Add(Template t, const TemplateSet* fallback, std::string* error);
  const Template* Find(std::string_view name) const;
  std::size_t Size() const { return list_.size(); }
  const Template& At(std::size_t i) const { return *list_[i]; }
  void Clear() { list_.clear(); }

  // The standard templates, declared once.
  static const TemplateSet& Standard();

 private:
  std::vector<std::unique_ptr<Template>> list_;
};

struct Value {
  enum Kind : std::uint8_t { kInt, kFloat, kString };
  Kind kind = kInt;
  Prim prim = Prim::kDword;
  std::uint32_t str = 0;  // kString: index into the object's strings
  double number = 0;      // kInt and kFloat
};

class DataObject;

struct Child {
  DataObject* object = nullptr;  // the nested object, or what a reference names (null: unresolved)
  bool reference = false;
  std::string refName;  // references only
  Guid refGuid;
};

class DataObject {
 public:
  const Template* type = nullptr;
  std::string name;  // may be empty
  Guid guid;         // zero when the file gave none
  std::vector<Value> values;
  std::vector<std::string> strings;
  // Start of each top-level member in `values`, and the end as the last entry.
  std::vector<std::uint32_t> memberStart;
  std::vector<Child> children;

  const std::string& TypeName() const;
  bool IsType(std::string_view typeName) const;
  // Values of one top-level member by name; empty when there is none.
  std::span<const Value> MemberValues(std::string_view memberName) const;
  // Children that are objects of a type, nested or referenced, in order.
  std::vector<const DataObject*> ChildrenOfType(std::string_view typeName) const;
  const DataObject* FirstChildOfType(std::string_view typeName) const;
};

// Reads an object's values in order with type checks. Any failed read leaves
// Ok() false and answers 0 / empty from then on.
class ValueCursor {
 public:
  explicit ValueCursor(const DataObject& object) : object_(&object) {}
  ValueCursor(const DataObject& object, std::size_t start) : object_(&object), pos_(start) {}
  std::uint32_t Dword();
  std::int32_t Int();
  float Float();
  double Double();
  const std::string& String();
  void Skip(std::size_t count);
  std::size_t Position() const { return pos_; }
  std::size_t Left() const { return ok_ ? object_->values.size() - pos_ : 0; }
  bool Ok() const { return ok_; }

 private:
  const Value* Next();
  const DataObject* object_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

class Document {
 public:
  Document();
  ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;
  Document(Document&&) noexcept;
  Document& operator=(Document&&) noexcept;

  // Templates the file declared (the standard set is always known besides).
  TemplateSet templates;
  // Top-level data objects in file order.
  std::vector<DataObject*> top;
  bool binary = false;   // the form the file was read in
  bool doubles = false;  // 64-bit floats
  int minorVersion = 2;

  // A new object owned by the document (not placed anywhere yet).
  DataObject* NewObject(const Template* type);
  const Template* FindTemplate(std::string_view name) const;
  // The first top-level object of a type, or null.
  const DataObject* FirstTopOfType(std::string_view typeName) const;
  // A named object anywhere in the document, or null.
  DataObject* FindNamed(std::string_view name) const;
  std::size_t ObjectCount() const { return objects_.size(); }
  void Clear();

 private:
  std::vector<std::unique_ptr<DataObject>> objects_;
};

// Limits that keep hostile files bounded.
inline constexpr int kMaxObjectDepth = 64;
inline constexpr int kMaxTemplateDepth = 16;

// Reads a whole .x file from memory. False (with a reason in `error`) for a
// bad header, compressed data, malformed tokens, or data that does not fit
// its template; `out` is then empty.
bool Read(const void* data, std::size_t size, Document& out, std::string* error = nullptr);

struct WriteOptions {
  bool binary = false;
  bool doubles = false;  // 64-bit floats
  // Declare the templates the objects use (standard ones too, so that any
  // reader can take the file).
  bool declareTemplates = true;
};
// The document as a .x file. Names that are no valid identifiers are written
// with every other byte turned into '_' (references follow the same rule).
std::vector<std::uint8_t> Write(const Document& doc, const WriteOptions& options);

// A readable outline of the document: templates declared, then each object
// with its type, name, values (long runs shortened) and children, indented.
std::string Dump(const Document& doc, std::size_t maxValuesPerMember = 12);

// A valid identifier for text files: [A-Za-z_][A-Za-z0-9_.-]*.
bool IsValidName(std::string_view name);
std::string SafeName(std::string_view name);

}  // namespace plat::xfile
