/*
 * Reads the text description of a level into a LevelDesc, word by word, and stops at the first
 * error with its path and line. ParseLevelDesc handles the top-level words and hands a Building to
 * ParseBuilding, which passes lamps to ParseLamp and other blocks to ParseBlock. Blocks are driven
 * by two tables: kKinds says which fields a kind takes and its defaults, kFields how a field is
 * read. One Parser is shared by all of them, so its read position and first error carry through
 * the nested calls. Limits on lamps and links are checked once the whole text is read.
 */
#include "level/LevelDesc.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

#include "core/TextReader.h"

namespace level {

namespace {

// Holds a reference to the text, which must outlive the parser. The reading methods return false
// after recording an error through Fail, so callers only pass the false on.
struct Parser {
  const std::vector<std::uint8_t>& text;
  std::string path;
  TextReader r;
  std::string error;

  Parser(const std::vector<std::uint8_t>& t, const std::string& p) : text(t), path(p), r(t.data(), t.size(), false) {}

  // Every block asks its line: counted on from the last answer, not from the
  // top (a generated level of 8,000 blocks took seconds to read).
  std::size_t linesTo = 0;
  int linesBefore = 0;
  int Line() {
    const std::size_t consumed = std::min<std::size_t>(std::size_t(r.Consumed()), text.size());
    // The last consumed byte is not counted, so a line break that was just read does not yet move
    // the answer to the next line.
    const std::size_t end = consumed ? consumed - 1 : 0;
    // The count only runs forward; if the position lies before the last answer, it starts again
    // from the top.
    if (end < linesTo) linesTo = 0, linesBefore = 0;
    linesBefore += int(std::count(text.begin() + std::ptrdiff_t(linesTo), text.begin() + std::ptrdiff_t(end), '\n'));
    linesTo = end;
    return 1 + linesBefore;
  }
  bool Fail(const std::string& why) {
    // Only the first error is kept, since it names the real place; the false returned lets a
    // caller fail in one statement.
    if (error.empty()) error = path + ":" + std::to_string(Line()) + ": " + why;
    return false;
  }
  std::string Peek() {
    // The rewind puts the position back, so the same token is still there for Next or Quoted.
    std::string t = r.PeekToken();
    r.Rewind();
    return t;
  }
  std::string Next() { return r.ReadToken(); }
  bool Float(float& v) {
    const std::string t = Next();
    const auto res = std::from_chars(t.data(), t.data() + t.size(), v);
    // The whole token must be used up: "1.5m" is refused, and so is "+1", as from_chars takes no
    // plus sign.
    if (t.empty() || res.ec != std::errc() || res.ptr != t.data() + t.size())
      return Fail(t.empty() ? "a number is missing" : "\"" + t + "\" is not a number");
    // Levels are a few hundred metres across.
    if (!(std::fabs(v) <= 10000)) return Fail("\"" + t + "\" is out of range (-10000..10000)");
    return true;
  }
  bool Int(int& v) {
    const std::string t = Next();
    const auto res = std::from_chars(t.data(), t.data() + t.size(), v);
    // "3.0" is refused because the point is left over, and a value too large for an int comes back
    // as an error code.
    if (t.empty() || res.ec != std::errc() || res.ptr != t.data() + t.size())
      return Fail(t.empty() ? "a whole number is missing" : "\"" + t + "\" is not a whole number");
    return true;
  }
  // Tests without recording an error, for lists that end at the first word that is not a number.
  bool IsNumber(const std::string& t) {
    float v;
    const auto res = std::from_chars(t.data(), t.data() + t.size(), v);
    return !t.empty() && res.ec == std::errc() && res.ptr == t.data() + t.size();
  }
  // Leaves y as it was, so checks on such a point must not rest on its y.
  bool XZ(Vec3& v) { return Float(v.x) && Float(v.z); }
  bool XYZ(Vec3& v) { return Float(v.x) && Float(v.y) && Float(v.z); }
  bool Quoted(std::string& out) {
    const std::string t = Peek();
    // Peeks first so that a missing quote is reported before ReadQuoted runs.
    if (t.empty() || t[0] != '"') return Fail("a quoted name is missing");
    out = r.ReadQuoted();
    r.Commit();
    return true;
  }
};

// One row per field key: what it reads into a block.
struct Field {
  const char* key;
  std::function<bool(Parser&, Block&)> read;
};

// A key may read differently by kind: From and To take x and z, but x, y and z for a Ladder, and
// Min and Max take three numbers only for a Box. A single value given twice keeps the last one,
// while openings and holes add up. A new key needs a row here and its name in the kinds that take
// it.
const Field kFields[] = {
    {"From", [](Parser& p, Block& b) { return b.kind == Kind::Ladder ? p.XYZ(b.from) : p.XZ(b.from); }},
    {"To", [](Parser& p, Block& b) { return b.kind == Kind::Ladder ? p.XYZ(b.to) : p.XZ(b.to); }},
    {"Min", [](Parser& p, Block& b) { return b.kind == Kind::Box ? p.XYZ(b.min) : p.XZ(b.min); }},
    {"Max", [](Parser& p, Block& b) { return b.kind == Kind::Box ? p.XYZ(b.max) : p.XZ(b.max); }},
    {"At", [](Parser& p, Block& b) { return p.Float(b.at.x) && p.Float(b.at.y); }},
    {"Rail", [](Parser& p, Block& b) { return p.Float(b.rail.x) && p.Float(b.rail.y); }},
    {"Height", [](Parser& p, Block& b) { return p.Float(b.height); }},
    {"Thick", [](Parser& p, Block& b) { return p.Float(b.thick); }},
    {"Width", [](Parser& p, Block& b) { return p.Float(b.width); }},
    {"Rise", [](Parser& p, Block& b) { return p.Float(b.rise); }},
    {"Radius", [](Parser& p, Block& b) { return p.Float(b.radius); }},
    {"Base", [](Parser& p, Block& b) { return p.Float(b.base); }},
    {"Steps", [](Parser& p, Block& b) { return p.Int(b.steps); }},
    {"Name", [](Parser& p, Block& b) { return p.Quoted(b.name); }},
    {"Door",
     [](Parser& p, Block& b) {
       Opening o;
       o.type = Opening::kDoor;
       o.line = p.Line();
       if (!p.Float(o.at) || !p.Float(o.width) || !p.Float(o.top)) return false;
       b.openings.push_back(o);
       return true;
     }},
    {"Window",
     [](Parser& p, Block& b) {
       Opening o;
       o.type = Opening::kWindow;
       o.line = p.Line();
       if (!p.Float(o.at) || !p.Float(o.width) || !p.Float(o.sill) || !p.Float(o.top)) return false;
       // Open counts only straight after the four numbers: "Window 2 1 0.9 2.1 Open" is 1 wide at
       // 2, from sill 0.9 to top 2.1, without glass.
       if (p.Peek() == "Open") p.Next(), o.glazed = false;
       b.openings.push_back(o);
       return true;
     }},
    {"Gate",
     [](Parser& p, Block& b) {
       Opening o;
       o.type = Opening::kGate;
       o.line = p.Line();
       if (!p.Float(o.at) || !p.Float(o.width)) return false;
       b.openings.push_back(o);
       return true;
     }},
    {"Hole",
     [](Parser& p, Block& b) {
       Rect2 h;
       if (!p.Float(h.x0) || !p.Float(h.z0) || !p.Float(h.x1) || !p.Float(h.z1)) return false;
       b.holes.push_back(h);
       return true;
     }},
    {"Material",
     [](Parser& p, Block& b) {
       std::string m;
       if (!p.Quoted(m)) return false;
       b.material = MaterialId(m);
       // MaterialId gives a negative number for a name it does not know.
       if (b.material < 0) return p.Fail("unknown material \"" + m + "\"");
       return true;
     }},
    {"Texture", [](Parser& p, Block& b) { return p.Quoted(b.texture); }},
    {"Tile",
     [](Parser& p, Block& b) {
       if (!p.Float(b.tile)) return false;
       return b.tile >= 0.1f && b.tile <= 1000 ? true : p.Fail("Tile must be 0.1..1000 metres");
     }},
    {"SeeThrough", [](Parser&, Block& b) { return b.seeThrough = true; }},
    {"Walkable", [](Parser&, Block& b) { return b.walkable = true; }},
    {"NoMarks", [](Parser&, Block& b) { return b.noMarks = true; }},
    {"Passable", [](Parser&, Block& b) { return b.passable = true; }},
    {"Cover", [](Parser&, Block& b) { return b.cover = true; }},
    {"Event",
     [](Parser& p, Block& b) {
       if (!p.Quoted(b.event)) return false;
       if (b.event.empty() || b.event.size() >= 100) return p.Fail("an Event name is 1..99 characters");
       return true;
     }},
    {"List",
     [](Parser& p, Block& b) {
       // A second List replaces the first instead of adding to it.
       b.lists.clear();
       // IsNumber also accepts fractions, so "List 1 2.5" goes on to Int and fails there, instead
       // of ending the list and leaving a stray word.
       while (p.IsNumber(p.Peek())) {
         int l;
         if (!p.Int(l)) return false;
         if (l < 0 || l > 10) return p.Fail("list type " + std::to_string(l) + " is not 0..10");
         b.lists.push_back(l);
       }
       if (b.lists.empty()) return p.Fail("List needs at least one list type");
       return true;
     }},
};

// One row per block kind: its keyword, the fields it takes and its defaults.
struct KindRow {
  const char* name;
  Kind kind;
  const char* fields;  // space-separated keys
  bool walkable;
  // The same numbering that MaterialId returns, used when the block names no Material; the two
  // must change together.
  int material;
};

// The walkable column is final for every kind but Box, the only one that takes the word Walkable.
const KindRow kKinds[] = {
    {"Floor", Kind::Floor, "Min Max Height Thick Hole Material SeeThrough List NoMarks Texture Tile Name", true, 8},
    {"Wall", Kind::Wall, "From To Height Thick Base Door Window Material SeeThrough List Cover Texture Tile Name",
     false, 3},
    {"Box", Kind::Box, "Min Max Material SeeThrough List Walkable NoMarks Passable Cover Event Texture Tile Name",
     false, 2},
    {"Ramp", Kind::Ramp, "From To Width Rise Base Material List NoMarks Texture Tile Name", true, 6},
    {"Stairs", Kind::Stairs, "From To Width Rise Steps Base Material List NoMarks Texture Tile Name", true, 2},
    {"Roof", Kind::Roof, "Min Max Height Thick Material List NoMarks Texture Tile Name", true, 3},
    {"Pane", Kind::Pane, "From To Base Height Material List Texture Tile Name", false, 5},
    {"Fence", Kind::Fence, "From To Height Base Gate Material SeeThrough List Texture Tile Name", false, 13},
    {"Tree", Kind::Tree, "At Height Radius Material Texture Tile Name", false, 14},
    {"Ladder", Kind::Ladder, "From To Rail Width Material Texture Tile Name", false, 1},
};

bool TakesField(const KindRow& k, const std::string& key) {
  // The spaces around the list and the key make only whole words match, the first and last
  // included.
  const std::string all = std::string(" ") + k.fields + " ";
  return all.find(" " + key + " ") != std::string::npos;
}

bool ParseBlock(Parser& p, const KindRow& k, int building, float storey, LevelDesc& out) {
  Block b;
  b.kind = k.kind;
  b.line = p.Line();
  b.building = building;
  b.storey = storey;
  b.walkable = k.walkable;
  b.material = k.material;
  // Trees and fences are see-through without the word; a Tree does not even take it.
  if (k.kind == Kind::Tree || k.kind == Kind::Fence) b.seeThrough = true;
  for (;;) {
    const std::string key = p.Next();
    // An empty token means that the text ran out before the block was closed.
    if (key.empty()) return p.Fail(std::string(k.name) + " has no End");
    if (key == "End") break;
    const Field* f = nullptr;
    for (const Field& row : kFields)
      if (key == row.key) f = &row;
    // A known key that this kind does not take is refused just like an unknown one.
    if (!f || !TakesField(k, key)) return p.Fail("unknown word \"" + key + "\" in " + k.name);
    if (!f->read(p, b)) return false;
  }
  // Sanity of what the geometry needs.
  auto need = [&](bool ok, const char* why) {
    // Fail puts the line reached in front, by now that of End, so the block's own first line is
    // added to the message.
    return ok || p.Fail(std::string(k.name) + " (line " + std::to_string(b.line) + "): " + why);
  };
  if (!need(b.openings.size() <= 64 && b.holes.size() <= 64, "has more than 64 openings or holes")) return false;
  // Runs for every kind, so the defaults of Block must pass it too: a Floor never reads a Radius,
  // yet its radius must be above 0. Rise may be negative here; only Stairs ask for more.
  if (!need(b.height >= 0 && b.height <= 1000 && b.thick >= 0 && b.thick <= 100 && b.width >= 0 && b.width <= 100 &&
                std::fabs(b.rise) <= 100 && b.radius > 0 && b.radius <= 100,
            "has a size out of range"))
    return false;
  switch (b.kind) {
    case Kind::Ladder:
      if (!need(std::fabs(b.to.y - b.from.y) <= 100, "is taller than 100")) return false;
      break;
    case Kind::Wall:
    case Kind::Fence:
      if (!need(b.height > 0, "needs a Height above 0")) return false;
      // The rule covers doors, windows and gates alike. A Door reads no sill and a Gate neither
      // sill nor top, so those keep the defaults of Opening and must pass with them.
      for (const Opening& o : b.openings)
        if (!need(o.width > 0 && o.at >= 0 && o.top > o.sill, "an opening needs a width and a top above its sill"))
          return false;
      break;
    case Kind::Stairs:
      if (!need(b.steps > 0 && b.steps <= 500 && b.rise > 0, "needs 1..500 Steps and a Rise")) return false;
      break;
    case Kind::Box:
      if (!need(b.max.x > b.min.x && b.max.y > b.min.y && b.max.z > b.min.z, "needs Max above Min")) return false;
      break;
    case Kind::Floor:
    case Kind::Roof:
      // Height is not compared, because Min and Max of these kinds read only x and z.
      if (!need(b.max.x > b.min.x && b.max.z > b.min.z, "needs Max above Min")) return false;
      break;
    case Kind::Tree:
      if (!need(b.height > 0 && b.radius > 0, "needs a Height and a Radius")) return false;
      break;
    default:
      break;
  }
  out.blocks.push_back(std::move(b));
  return true;
}

// Lamp Name "..." Kind Omni|Torch At x y z [Direction x y z] [Phi a] [Theta a]
//   [Range r] [Colour r g b] [Intensity i] [Beam n] [AlwaysOn] [Switch "object"] End
bool ParseLamp(Parser& p, int building, LevelDesc& out) {
  LampSpec l;
  l.line = p.Line();
  l.building = building;
  // A lamp at 0 0 0 is valid, so a flag, not the position, tells whether At was given.
  bool at = false;
  for (;;) {
    const std::string key = p.Next();
    if (key.empty()) return p.Fail("Lamp has no End");
    if (key == "End") break;
    bool ok = true;
    if (key == "Name") {
      ok = p.Quoted(l.name);
    } else if (key == "Kind") {
      const std::string k = p.Next();
      if (k == "Omni") {
        l.kind = 1;
      } else if (k == "Torch") {
        l.kind = 2;
      } else {
        ok = p.Fail("a lamp is Omni or Torch, not \"" + k + "\"");
      }
    } else if (key == "At") {
      ok = p.XYZ(l.position);
      at = true;
    } else if (key == "Direction") {
      ok = p.XYZ(l.direction);
    } else if (key == "Phi") {
      ok = p.Float(l.phi);
    } else if (key == "Theta") {
      ok = p.Float(l.theta);
    } else if (key == "Range") {
      ok = p.Float(l.range);
      if (ok && !(l.range > 0)) ok = p.Fail("a lamp's Range must be above 0");
    } else if (key == "Colour") {
      for (float& c : l.colour) {
        // After a bad number the remaining colours are no longer read.
        ok = ok && p.Float(c);
        if (ok && !(c >= 0 && c <= 255)) ok = p.Fail("a colour is 0..255");
        // Stretches 0..255 to the full 16-bit range: 255 becomes 65535 and 128 becomes 32896.
        c *= 257.0f;
      }
    } else if (key == "Intensity") {
      ok = p.Float(l.intensity);
    } else if (key == "Beam") {
      ok = p.Int(l.beam);
      if (ok && l.beam < 0) ok = p.Fail("a beam group is 0 or more");
    } else if (key == "AlwaysOn") {
      l.alwaysOn = true;
    } else if (key == "Switch") {
      ok = p.Quoted(l.switchObject);
    } else {
      ok = p.Fail("unknown word \"" + key + "\" in Lamp");
    }
    if (!ok) return false;
  }
  if (!at) return p.Fail("Lamp (line " + std::to_string(l.line) + ") needs At");
  out.lamps.push_back(std::move(l));
  return true;
}

bool ParseBuilding(Parser& p, LevelDesc& out) {
  int building = 0;
  if (!p.Int(building)) return false;
  // The upper limit is the largest signed 16-bit number. The same building may be opened more than
  // once; its blocks and lamps simply add up.
  if (building < 0 || building > 32767)
    return p.Fail("building number " + std::to_string(building) + " is not 0..32767");
  // Each Storey word holds for the blocks after it until the next one, and every building starts
  // again at 0. Lamps do not receive it.
  float storey = 0;
  for (;;) {
    const std::string key = p.Next();
    if (key.empty()) return p.Fail("Building has no End");
    if (key == "End") return true;
    if (key == "Storey") {
      if (!p.Float(storey)) return false;
      continue;
    }
    if (key == "Lamp") {
      if (!ParseLamp(p, building, out)) return false;
      continue;
    }
    const KindRow* k = nullptr;
    for (const KindRow& row : kKinds)
      if (key == row.name) k = &row;
    if (!k) return p.Fail("unknown word \"" + key + "\" in Building");
    if (!ParseBlock(p, *k, building, storey, out)) return false;
  }
}

}  // namespace

bool ParseLevelDesc(const std::vector<std::uint8_t>& text, const std::string& path, LevelDesc& out,
                    std::string& error) {
  // Clears whatever the caller passed in. After a failure out holds the part read so far, so it
  // must not be used.
  out = LevelDesc{};
  out.path = path;
  Parser p(text, path);
  for (;;) {
    const std::string key = p.Next();
    // The end of the text is the normal end here, and an empty text gives a description of
    // defaults; inside a block it is an error.
    if (key.empty()) break;
    bool ok = true;
    if (key == "Name") {
      ok = p.Quoted(out.name);
    } else if (key == "Dim") {
      ok = p.Int(out.dim);
      if (ok && p.Peek() == "DOUBLE") p.Next(), out.doubleRes = true;
      // A power of two shares no bit with the number below it: 256 and 255 give 0, while 300 and
      // 299 give 296.
      if (ok && (out.dim < 16 || out.dim > 1024 || (out.dim & (out.dim - 1))))
        ok = p.Fail("Dim must be a power of two from 16 to 1024");
    } else if (key == "LightmapDensity") {
      ok = p.Float(out.lightmapDensity);
      if (ok && !(out.lightmapDensity > 0 && out.lightmapDensity <= 64)) ok = p.Fail("LightmapDensity must be 0..64");
    } else if (key == "Building") {
      ok = ParseBuilding(p, out);
    } else if (key == "Marks") {
      for (;;) {
        const std::string f = p.Next();
        if (f == "End") break;
        if (f == "Spacing") {
          ok = p.Float(out.markSpacing);
          if (ok && !(out.markSpacing >= 0.25f && out.markSpacing <= 16)) ok = p.Fail("Spacing must be 0.25..16");
        } else if (f == "Area") {
          Rect2& a = out.markArea;
          ok = p.Float(a.x0) && p.Float(a.z0) && p.Float(a.x1) && p.Float(a.z1);
          out.markAreaSet = true;
        } else {
          ok = p.Fail(f.empty() ? "Marks has no End" : "unknown word \"" + f + "\" in Marks");
        }
        // Leaves only the Marks loop; the check after the chain of words returns the error.
        if (!ok) break;
      }
    } else if (key == "Mark") {
      MarkSpec m;
      m.line = p.Line();
      ok = p.XYZ(m.centre);
      while (ok) {
        // A Mark has no End, so its options are peeked at, and a word that is none of them is left
        // for the outer loop.
        const std::string f = p.Peek();
        if (f == "A") {
          p.Next();
          m.childA = true;
          ok = p.Int(m.valueA);
        } else if (f == "B") {
          p.Next();
          m.childB = true;
          ok = p.Int(m.valueB);
        } else if (f == "Building") {
          p.Next();
          ok = p.Int(m.building);
        } else {
          break;
        }
        if (ok && (m.valueA < 0 || m.valueA > 255 || m.valueB < 0 || m.valueB > 255))
          ok = p.Fail("a child's value must be 0..255");
      }
      out.marks.push_back(m);
    } else if (key == "Link") {
      int a = 0, b = 0;
      ok = p.Int(a) && p.Int(b);
      // The numbers count the Mark words from 0 in text order. They are checked only at the end,
      // so a Link may come before its marks.
      out.links.push_back({a, b});
    } else {
      ok = p.Fail("unknown word \"" + key + "\"");
    }
    if (!ok) {
      error = p.error;
      return false;
    }
  }
  if (out.lamps.size() > 400) {
    error = path + ": " + std::to_string(out.lamps.size()) +
            " lamps; a level has at most 400 (the rest of its 510 light groups light the openings)";
    return false;
  }
  // With three marks placed, "Link 0 2" passes and "Link 0 3" does not.
  for (const auto& [a, b] : out.links)
    if (a < 0 || b < 0 || a >= int(out.marks.size()) || b >= int(out.marks.size())) {
      error = path + ": Link " + std::to_string(a) + " " + std::to_string(b) + " names a mark that is not placed";
      return false;
    }
  return true;
}

bool ReadLevelDesc(const std::string& hostPath, LevelDesc& out, std::string& error) {
  // Binary mode hands over the bytes unchanged, so the parser's offsets and line counts match the
  // file.
  std::ifstream f(hostPath, std::ios::binary);
  if (!f) {
    error = hostPath + ": cannot be read";
    return false;
  }
  // The extra parentheses around the first argument keep this from being read as the declaration
  // of a function.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  return ParseLevelDesc(bytes, hostPath, out, error);
}

}  // namespace level
