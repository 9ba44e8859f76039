// Writing documents in either form, and a readable dump.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "platform/xfile/XFileInternal.h"

namespace plat::xfile {
namespace {

// Turns a Document into text or binary .x data, or into a dump for people to read. Write picks
// TextWriter or BinaryWriter; both emit the 16-byte header, then, if asked, the templates in use,
// then each top-level object with its values followed by its children. The text writer walks the
// template to place separators, while the binary writer packs the flat value array into typed
// lists. Dump goes its own way through DumpObject, using the recorded member starts, and shares
// AppendNumber with the text form.
std::string Header(const WriteOptions& o) {
  std::string h = "xof 0303";
  h += o.binary ? "bin " : "txt ";
  h += o.doubles ? "0064" : "0032";
  return h;
}

// Templates the objects use, members' types before the templates that use them.
std::vector<const Template*> UsedTemplates(const Document& doc) {
  std::vector<const Template*> order;
  std::set<const Template*> seen;
  // Depth first: a template is appended after its member types, so MeshNormals yields Vector,
  // MeshFace, MeshNormals. It is marked as seen before its members are visited, which ends the
  // recursion if templates refer to each other in a circle.
  std::function<void(const Template*)> add = [&](const Template* t) {
    if (!t || seen.count(t)) return;
    seen.insert(t);
    for (const Member& m : t->members) add(m.type);
    order.push_back(t);
  };
  // Filled in reverse so that the first top-level object is popped first. An explicit stack keeps
  // deep object trees off the call stack.
  std::vector<const DataObject*> stack(doc.top.rbegin(), doc.top.rend());
  std::set<const DataObject*> visited;
  while (!stack.empty()) {
    const DataObject* o = stack.back();
    stack.pop_back();
    // An object reachable by two paths is expanded once, and a cycle of objects cannot loop
    // forever.
    if (!visited.insert(o).second) continue;
    add(o->type);
    for (const Child& c : o->children)
      if (!c.reference && c.object) stack.push_back(c.object);
  }
  return order;
}

void AppendNumber(std::string& out, const Value& v, bool doubles) {
  // Large enough for the longest result: the shortest form of a double takes at most 24 characters
  // and a 64-bit integer at most 20.
  char buf[40];
  std::to_chars_result r;
  if (v.kind == Value::kInt) {
    r = std::to_chars(buf, buf + sizeof buf, std::int64_t(v.number));
  } else {
    // Only finite numbers have a text form; others are written as 0.
    const double d = std::isfinite(v.number) ? v.number : 0.0;
    // Narrowing first gives the shortest digits for a float. A 0.1 that was read as a float and
    // widened prints as 0.1, where the double form would print 0.10000000149011612.
    r = doubles ? std::to_chars(buf, buf + sizeof buf, d) : std::to_chars(buf, buf + sizeof buf, float(d));
    // Shortest form, with a decimal point so that every reader takes it as a float.
    if (std::find_if(buf, r.ptr, [](char c) { return c == '.' || c == 'e'; }) == r.ptr) {
      // Whole numbers come out of to_chars without a point, so 1 becomes "1.0". A form such as
      // "1e+20" has an exponent and is left alone.
      out.append(buf, r.ptr);
      out += ".0";
      return;
    }
  }
  out.append(buf, r.ptr);
}

// ---- text ----

class TextWriter {
 public:
  explicit TextWriter(const WriteOptions& o) : opt_(o) {}

  std::string Run(const Document& doc) {
    // Assigning here discards output of an earlier run. The result is moved out at the end.
    out_ = Header(opt_) + "\n";
    if (opt_.declareTemplates)
      for (const Template* t : UsedTemplates(doc)) WriteTemplate(*t);
    for (const DataObject* o : doc.top) WriteObject(*o, 0);
    return std::move(out_);
  }

 private:
  void Indent(int depth) { out_.append(std::size_t(depth) * 1, ' '); }

  void WriteTemplate(const Template& t) {
    out_ += "template " + SafeName(t.name) + " {\n <" + t.guid.ToString() + ">\n";
    for (const Member& m : t.members) {
      out_ += ' ';
      if (!m.dims.empty()) out_ += "array ";
      out_ += m.prim == Prim::kNone ? SafeName(m.typeName) : std::string(PrimName(m.prim));
      if (!m.name.empty()) out_ += ' ' + SafeName(m.name);
      // Each dimension gets its own brackets, with the member name when there is one and the fixed
      // size otherwise.
      for (const Dimension& d : m.dims)
        out_ += '[' + (d.member.empty() ? std::to_string(d.fixed) : SafeName(d.member)) + ']';
      out_ += ";\n";
    }
    if (t.restriction == Restriction::kOpen) {
      out_ += " [...]\n";
    } else if (t.restriction == Restriction::kRestricted) {
      out_ += " [";
      for (std::size_t i = 0; i < t.allowed.size(); ++i) {
        if (i) out_ += ", ";
        out_ += SafeName(t.allowed[i]);
        if (i < t.allowedGuids.size() && !t.allowedGuids[i].IsZero()) out_ += " <" + t.allowedGuids[i].ToString() + ">";
      }
      out_ += "]\n";
    }
    out_ += "}\n\n";
  }

  // Moves `pos` by one value, or leaves it and writes nothing when the values have run out. So
  // `pos` never passes the end of the values, which the subtraction in Struct relies on.
  void Scalar(const DataObject& o, std::size_t& pos) {
    if (pos >= o.values.size()) return;
    const Value& v = o.values[pos++];
    if (v.kind == Value::kString) {
      std::string s = v.str < o.strings.size() ? o.strings[v.str] : std::string();
      // The text form has no escape for a quote and the reader ends a string at the next one, so
      // quotes inside become apostrophes.
      for (char& c : s)
        if (c == '"') c = '\'';
      out_ += '"' + s + '"';
    } else {
      AppendNumber(out_, v, opt_.doubles);
    }
  }

  // The values of one template (each member closed by ';').
  void Struct(const Template& t, const DataObject& o, std::size_t& pos, int depth, bool top) {
    // Holds the integer values of this template's own members, so that later arrays can look up
    // their size by member index. A nested Struct call has its own set.
    std::vector<double> scalars(t.members.size(), 0);
    for (std::size_t i = 0; i < t.members.size(); ++i) {
      const Member& m = t.members[i];
      // The product of the dimensions, each taken from an earlier member or a fixed size. With
      // nFaceVertexIndices at 3, faceVertexIndices gets 3 elements. It is then cut to the number
      // of values left.
      std::size_t count = 1;
      for (const Dimension& d : m.dims)
        count *= d.memberIndex >= 0 ? std::size_t(scalars[std::size_t(d.memberIndex)]) : d.fixed;
      // A document built by hand may hold fewer values than its counts say.
      if (m.prim != Prim::kNone || m.type->minValues > 0) count = std::min(count, o.values.size() - pos);
      if (top) Indent(depth);
      if (m.dims.empty()) {
        if (m.prim == Prim::kNone) {
          Struct(*m.type, o, pos, depth, false);
        } else {
          // Must run before Scalar, which moves `pos` past the value.
          if (pos < o.values.size() && o.values[pos].kind == Value::kInt) scalars[i] = o.values[pos].number;
          Scalar(o, pos);
        }
        // Members of a nested template have already closed themselves, so a lone Vector member
        // reads "0.0;0.0;1.0;;": one ';' for each component and one for the member.
        out_ += ';';
      } else {
        for (std::size_t k = 0; k < count; ++k) {
          if (m.prim == Prim::kNone) {
            Struct(*m.type, o, pos, depth, false);
          } else {
            Scalar(o, pos);
          }
          if (k + 1 < count) {
            out_ += ',';
            // The line is broken after every nested record, or after every eighth plain value. Two
            // Vectors give "0.0;0.0;0.0;," on one line and "1.0;0.0;0.0;;" on the next. An empty
            // array leaves just its ';'.
            if (m.prim == Prim::kNone || (k + 1) % 8 == 0) {
              out_ += '\n';
              if (top) Indent(depth);
            }
          }
        }
        out_ += ';';
      }
      if (top) out_ += '\n';
    }
  }

  void WriteObject(const DataObject& o, int depth) {
    // Without a template the layout of the values is unknown, so the object is left out together
    // with its children.
    if (!o.type) return;
    Indent(depth);
    out_ += SafeName(o.type->name);
    if (!o.name.empty()) out_ += ' ' + SafeName(o.name);
    out_ += " {\n";
    if (!o.guid.IsZero()) {
      Indent(depth + 1);
      out_ += '<' + o.guid.ToString() + ">\n";
    }
    // One position runs through the whole object, nested templates included, because the values
    // are stored flat.
    std::size_t pos = 0;
    Struct(*o.type, o, pos, depth + 1, true);
    for (const Child& c : o.children) {
      // A reference is written by name and GUID and its target is not entered, so references that
      // form a circle do not recurse.
      if (c.reference) {
        Indent(depth + 1);
        out_ += "{ ";
        if (!c.refName.empty()) out_ += SafeName(c.refName) + ' ';
        if (!c.refGuid.IsZero()) out_ += '<' + c.refGuid.ToString() + "> ";
        out_ += "}\n";
      } else if (c.object) {
        WriteObject(*c.object, depth + 1);
      }
    }
    Indent(depth);
    out_ += "}\n";
    if (depth == 0) out_ += '\n';
  }

  const WriteOptions& opt_;
  std::string out_;
};

// ---- binary ----

class BinaryWriter {
 public:
  explicit BinaryWriter(const WriteOptions& o) : opt_(o) {}

  std::vector<std::uint8_t> Run(const Document& doc) {
    // The header goes in as plain characters even in the binary form; tokens start at byte 16.
    const std::string h = Header(opt_);
    out_.assign(h.begin(), h.end());
    if (opt_.declareTemplates)
      for (const Template* t : UsedTemplates(doc)) WriteTemplate(*t);
    for (const DataObject* o : doc.top) WriteObject(*o);
    return std::move(out_);
  }

 private:
  // Bytes are written low first by shifting, so the output does not depend on the byte order of
  // the machine. Token 52 becomes 34 00 in hex.
  void U16(std::uint16_t v) {
    out_.push_back(std::uint8_t(v));
    out_.push_back(std::uint8_t(v >> 8));
  }
  void U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out_.push_back(std::uint8_t(v >> (8 * i)));
  }
  // The token, a 32-bit byte count, then the bytes with no terminator. As the length is explicit,
  // names and strings need none of the replacements that the text form makes.
  void Text(std::uint16_t token, const std::string& s) {
    U16(token);
    U32(std::uint32_t(s.size()));
    out_.insert(out_.end(), s.begin(), s.end());
  }
  // 16 bytes follow the token. The first three fields are numbers and go low byte first, while
  // data4 is a plain byte array and keeps its order.
  void GuidToken(const Guid& g) {
    U16(kTokGuid);
    U32(g.data1);
    U16(g.data2);
    U16(g.data3);
    out_.insert(out_.end(), g.data4, g.data4 + 8);
  }

  void WriteTemplate(const Template& t) {
    U16(kTokTemplate);
    Text(kTokName, t.name);
    U16(kTokOBrace);
    GuidToken(t.guid);
    for (const Member& m : t.members) {
      if (!m.dims.empty()) U16(kTokArray);
      if (m.prim == Prim::kNone)
        Text(kTokName, m.typeName);
      else
        U16(TokenOfPrim(m.prim));
      if (!m.name.empty()) Text(kTokName, m.name);
      for (const Dimension& d : m.dims) {
        U16(kTokOBracket);
        // A fixed size is a single integer token, not a list with a count.
        if (d.member.empty()) {
          U16(kTokInteger);
          U32(d.fixed);
        } else {
          Text(kTokName, d.member);
        }
        U16(kTokCBracket);
      }
      U16(kTokSemicolon);
    }
    if (t.restriction == Restriction::kOpen) {
      U16(kTokOBracket);
      U16(kTokDot);
      U16(kTokDot);
      U16(kTokDot);
      U16(kTokCBracket);
    } else if (t.restriction == Restriction::kRestricted) {
      U16(kTokOBracket);
      for (std::size_t i = 0; i < t.allowed.size(); ++i) {
        if (i) U16(kTokComma);
        Text(kTokName, t.allowed[i]);
        if (i < t.allowedGuids.size() && !t.allowedGuids[i].IsZero()) GuidToken(t.allowedGuids[i]);
      }
      U16(kTokCBracket);
    }
    U16(kTokCBrace);
  }

  // Member boundaries are not marked, because the template tells a reader how to split the values.
  // Neighbouring values of one kind share a list: a MeshFace of 3 indices is one integer list of 4
  // values, the count included. An object without values writes no list at all.
  void Values(const DataObject& o) {
    std::size_t i = 0;
    const std::size_t n = o.values.size();
    while (i < n) {
      const Value& v = o.values[i];
      if (v.kind == Value::kString) {
        Text(kTokString, v.str < o.strings.size() ? o.strings[v.str] : std::string());
        U16(kTokSemicolon);
        ++i;
        continue;
      }
      // j ends one past the last value of the same kind, so j - i is the count of the list.
      std::size_t j = i;
      while (j < n && o.values[j].kind == v.kind) ++j;
      U16(v.kind == Value::kInt ? kTokIntegerList : kTokFloatList);
      U32(std::uint32_t(j - i));
      for (; i < j; ++i) {
        const double d = o.values[i].number;
        if (v.kind == Value::kInt) {
          // Going through a signed 64-bit integer keeps negative values defined: -1 is stored as
          // FFFFFFFF. A direct cast from a negative double to an unsigned type would be undefined.
          U32(std::uint32_t(std::int64_t(d)));
        } else if (opt_.doubles) {
          // The bit pattern is copied with memcpy, which avoids aliasing trouble. The width
          // follows the same option as the 0064 or 0032 in the header, and the two must agree for
          // the data to be readable.
          std::uint64_t bits;
          std::memcpy(&bits, &d, 8);
          for (int k = 0; k < 8; ++k) out_.push_back(std::uint8_t(bits >> (8 * k)));
        } else {
          const float f = float(d);
          std::uint32_t bits;
          std::memcpy(&bits, &f, 4);
          U32(bits);
        }
      }
    }
  }

  void WriteObject(const DataObject& o) {
    if (!o.type) return;
    Text(kTokName, o.type->name);
    if (!o.name.empty()) Text(kTokName, o.name);
    U16(kTokOBrace);
    if (!o.guid.IsZero()) GuidToken(o.guid);
    Values(o);
    for (const Child& c : o.children) {
      if (c.reference) {
        U16(kTokOBrace);
        if (!c.refName.empty()) Text(kTokName, c.refName);
        if (!c.refGuid.IsZero()) GuidToken(c.refGuid);
        U16(kTokCBrace);
      } else if (c.object) {
        WriteObject(*c.object);
      }
    }
    U16(kTokCBrace);
  }

  const WriteOptions& opt_;
  std::vector<std::uint8_t> out_;
};

// Control bytes shown escaped, so that every item stays on its line.
std::string Shown(const std::string& text) {
  std::string out;
  for (char c : text) {
    // Plain char may be signed, and bytes from 128 up would then be negative and pass the "below
    // 32" test. As unsigned they are copied unchanged.
    const auto u = static_cast<unsigned char>(c);
    // The backslash is escaped as well, so a real one cannot be mistaken for an escape. A tab
    // shows as \x09.
    if (u < 32 || u == 127 || c == '\\') {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

void DumpObject(const DataObject& o, int depth, std::size_t maxValues, std::string& out) {
  const std::string pad(std::size_t(depth) * 2, ' ');
  out += pad + Shown(o.TypeName());
  if (!o.name.empty()) out += " \"" + Shown(o.name) + "\"";
  if (!o.guid.IsZero()) out += " <" + o.guid.ToString() + ">";
  out += " {\n";
  const Template* t = o.type;
  // memberStart holds one entry more than there are members, the last being the end of the values.
  // If the sizes do not match, the values are left out and just the children are shown.
  if (t && o.memberStart.size() == t->members.size() + 1) {
    for (std::size_t i = 0; i < t->members.size(); ++i) {
      // Member i owns the values from b up to but not including e. Starts of 0, 1, 4 mean one
      // value for the first member and three for the second, which is shown with "[3]".
      const std::size_t b = o.memberStart[i], e = o.memberStart[i + 1];
      out += pad + "  " + (t->members[i].name.empty() ? std::string("?") : Shown(t->members[i].name)) + ":";
      if (e - b > 1) out += " [" + std::to_string(e - b) + "]";
      // At most maxValues values are printed. With a limit of 2, a member of three shows two and
      // then "...".
      for (std::size_t k = b; k < e && k < b + maxValues; ++k) {
        out += ' ';
        const Value& v = o.values[k];
        if (v.kind == Value::kString)
          out += '"' + Shown(v.str < o.strings.size() ? o.strings[v.str] : std::string()) + '"';
        else
          AppendNumber(out, v, true);
      }
      if (e - b > maxValues) out += " ...";
      out += '\n';
    }
  }
  // References print as one line and are not followed, so only owned children add depth. The name
  // is preferred and the GUID stands in when there is none.
  for (const Child& c : o.children) {
    if (c.reference)
      out += pad + "  -> {" + (c.refName.empty() ? c.refGuid.ToString() : Shown(c.refName)) + "}" +
             (c.object ? "" : " (unresolved)") + "\n";
    else if (c.object)
      DumpObject(*c.object, depth + 1, maxValues, out);
  }
  out += pad + "}\n";
}

}  // namespace

std::vector<std::uint8_t> Write(const Document& doc, const WriteOptions& options) {
  if (options.binary) return BinaryWriter(options).Run(doc);
  std::string text = TextWriter(options).Run(doc);
  // The bytes are copied without a terminating zero, so both forms return exactly the content of
  // the file.
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Lists the templates held by the document itself, then the object trees. Numbers are printed with
// double precision whatever width the header line of the dump reports.
std::string Dump(const Document& doc, std::size_t maxValuesPerMember) {
  std::string out = std::string(doc.binary ? "binary" : "text") + " .x, " + (doc.doubles ? "64" : "32") +
                    "-bit floats, " + std::to_string(doc.top.size()) + " top-level objects\n";
  for (std::size_t i = 0; i < doc.templates.Size(); ++i) out += "template " + Shown(doc.templates.At(i).name) + "\n";
  for (const DataObject* o : doc.top) DumpObject(*o, 0, maxValuesPerMember, out);
  return out;
}

}  // namespace plat::xfile
