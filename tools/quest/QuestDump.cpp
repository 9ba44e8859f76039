// The dump: a compiled program printed in the assembler's form. Every form it
// prints is compiled again and compared with the node it stands for; a
// node that no named form reproduces is printed raw, (op N ...), so the text
// always builds the same files again.
#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "core/ByteCursor.h"
#include "core/Scrambler.h"
#include "core/TextReader.h"
#include "quest/QuestAsm.h"
#include "quest/QuestAsmInternal.h"
#include "quest/script/Opcodes.h"

namespace questasm {

namespace {

// One name the symbol file gives to a kind and id. The same shape serves globals, parameters and
// locals; ids of locals are negative, counted -1, -2 and so on separately for ints and for
// strings, so kind and id are needed together to find one.
struct Named {
  SymKind kind;
  int id;
  std::string name;
};

// What the symbol file tells.
struct SymbolFile {
  std::vector<Named> globals;
  // An array is matched by its first element and its lower bound together, the two numbers the
  // pair node under an array access holds. The upper bound goes into the symbol and back out in
  // the declaration.
  struct Array {
    SymKind kind;
    int first, lower, upper;
    std::string name;
  };
  std::vector<Array> arrays;
  std::map<int, std::string> procs, rules;
  std::map<int, std::vector<Named>> params;
  // Keyed by the body that owns them: "proc:N", "rule:N", "startup" or "endpass", as ScopeFor is
  // called. Parameters are keyed by the bare procedure number instead.
  std::map<std::string, std::vector<Named>> locals;
};

// On an unknown word k is left as it was, so a caller may read it only after a true result.
bool KindOf(const std::string& w, SymKind& k) {
  static const std::pair<const char*, SymKind> kinds[] = {
      {"int", SymKind::kInt},       {"string", SymKind::kString},
      {"object", SymKind::kObject}, {"objref", SymKind::kObjRef},
      {"list", SymKind::kList},     {"intarray", SymKind::kIntArray},
      {"proc", SymKind::kProc},     {"stringarray", SymKind::kStringArray},
      {"rule", SymKind::kRule}};
  for (const auto& [word, kind] : kinds)
    if (w == word) {
      k = kind;
      return true;
    }
  return false;
}

// Reads one symbol per line. An unknown first word, a missing field or a number that does not
// parse drops that line alone, without an error. Repeated names are kept here; BuildSymbols
// decides who gets the name. For a repeated procedure or rule number the last line wins.
SymbolFile ParseSymbols(std::string_view text) {
  SymbolFile f;
  std::istringstream in{std::string(text)};
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string word;
    ls >> word;
    SymKind k;
    // "param" and "local" carry a kind as a later word, so they are told apart before the first
    // word itself is tried as a kind.
    if (word == "param") {
      int proc = 0, id = 0;
      std::string kind, name;
      if (ls >> proc >> kind >> id >> name && KindOf(kind, k)) f.params[proc].push_back({k, id, name});
    } else if (word == "local") {
      std::string key, kind, name;
      int id = 0;
      if (ls >> key >> kind >> id >> name && KindOf(kind, k)) f.locals[key].push_back({k, id, name});
    } else if (KindOf(word, k)) {
      int id = 0;
      if (!(ls >> id)) continue;
      if (k == SymKind::kIntArray || k == SymKind::kStringArray) {
        // The file's order is first, lower, upper, name: "intarray 100 1 10 scores" is an array
        // whose element 1 is variable 100. The dump's own declaration puts the first element last.
        SymbolFile::Array a{k, id, 0, 0, {}};
        if (ls >> a.lower >> a.upper >> a.name) f.arrays.push_back(a);
        continue;
      }
      std::string name;
      if (!(ls >> name)) continue;
      if (k == SymKind::kProc)
        f.procs[id] = name;
      else if (k == SymKind::kRule)
        f.rules[id] = name;
      else
        f.globals.push_back({k, id, name});
    }
  }
  return f;
}

// Little-endian. The bytes are joined as unsigned so that a top byte of 128 or more does not shift
// into a sign bit. There is no bounds check: the caller must know that p + 3 is inside d.
int Get32(const std::vector<std::uint8_t>& d, std::size_t p) {
  return int(std::uint32_t(d[p]) | std::uint32_t(d[p + 1]) << 8 | std::uint32_t(d[p + 2]) << 16 |
             std::uint32_t(d[p + 3]) << 24);
}

// True when a node carries nothing but its opcode and children. The special forms ask this before
// they leave a wrapper node out of the text, since an item on it would have no place there.
bool IsPlainGeneral(const RawNode& n, int opcode) {
  return n.opcode == opcode && FormOf(opcode) == NodeForm::kGeneral && n.items.empty();
}

// Prints nodes as forms. A child stands in its parent's candidate forms as a
// placeholder that the compiler turns into a marker, so checking a candidate
// compiles only the parent's own structure; Expand puts the children's forms
// in at the end.
class Printer {
 public:
  explicit Printer(const ProgramSymbols& syms) : syms_(syms) {}

  // Returns a placeholder, not the form. The memo matters because one node may have several
  // candidates, each printing the same children; without it the work would multiply at every
  // level. Role and scope are in the key since the chosen form depends on both. The node and the
  // scope are known by address, so both must stay in place as long as the printer is used.
  SExpr Print(const RawNode& n, Role role, const BodyScope* scope) {
    const Key key{&n, role, scope};
    auto it = memo_.find(key);
    if (it != memo_.end()) return Placeholder(it->second);
    const int index = int(entries_.size());
    // The slot is taken before Choose runs, because Choose prints the children and they append
    // slots of their own. The vector may move meanwhile, so the result is stored by index
    // afterwards and not through a reference.
    entries_.push_back({&n, {}});
    memo_.emplace(key, index);
    SExpr chosen = Choose(n, role, scope);
    entries_[std::size_t(index)].chosen = std::move(chosen);
    return Placeholder(index);
  }

  // A node that is no part of the program's trees (no memo: its address is not its own).
  SExpr PrintLoose(const RawNode& n, Role role, const BodyScope* scope) {
    SExpr e = Choose(n, role, scope);
    Expand(e);
    return e;
  }

  // Replaces the placeholders by the forms chosen for them.
  void Expand(SExpr& e) const {
    if (e.IsSymbol() && !e.text.empty() && e.text[0] == kPlaceholderMark) {
      e = entries_[std::size_t(std::stoi(e.text.substr(1)))].chosen;
      Expand(e);
      return;
    }
    for (SExpr& item : e.items) Expand(item);
  }

  // Compiles the candidate in the same role and scope in which it will stand and compares the
  // result with the node. A compile error only means that this candidate does not fit, so it gives
  // false and the next one is tried.
  bool Same(const SExpr& e, const RawNode& n, Role role, const BodyScope* scope) const {
    try {
      Compiler c(syms_, scope);
      return Matches(c.Compile(e, role), n);
    } catch (const AsmError&) {
      return false;
    }
  }

 private:
  using Key = std::tuple<const RawNode*, Role, const BodyScope*>;
  struct Entry {
    const RawNode* node;
    SExpr chosen;
  };

  // Entry 12 becomes a symbol made of the mark character followed by "12". Expand reads the number
  // back from the second character on.
  static SExpr Placeholder(int index) {
    return SExpr::Symbol(std::string(1, kPlaceholderMark) + std::to_string(index));
  }

  // A marker matches by identity: its entry must have been made for this very child, not for one
  // that looks equal. That child's form was chosen by its own check, so there is no need to go
  // down into it again. The other nodes must agree in every field.
  bool Matches(const RawNode& c, const RawNode& o) const {
    if (c.opcode == kPlaceholderOpcode) return entries_[std::size_t(c.value)].node == &o;
    if (c.opcode != o.opcode || c.items != o.items || c.value != o.value || c.second != o.second || c.text != o.text ||
        c.words != o.words || c.children.size() != o.children.size())
      return false;
    for (std::size_t i = 0; i < c.children.size(); ++i)
      if (!Matches(c.children[i], o.children[i])) return false;
    return true;
  }

  // The order is the preference: bare atoms, then the hand-written forms, then the table. The
  // first candidate that compiles back to the node wins, so the helpers may offer forms that are
  // merely likely. Anything they leave out or guess is caught by Same.
  SExpr Choose(const RawNode& n, Role role, const BodyScope* scope) {
    std::vector<SExpr> candidates;
    Atoms(n, role, scope, candidates);
    Specials(n, role, scope, candidates);
    Table(n, role, scope, candidates);
    for (const SExpr& c : candidates)
      if (Same(c, n, role, scope)) return c;
    // The raw form is not checked; it spells out the node's stored fields one by one.
    return RawForm(n, scope);
  }

  static SExpr L(std::vector<SExpr> items) { return SExpr::List(std::move(items)); }
  static SExpr Sym(const std::string& s) { return SExpr::Symbol(s); }

  // Looks in the body's own names before the globals. A negative id can only be a local and any
  // other only a parameter, so just one of the two lists is searched. Returns null when nothing
  // has that kind and id, and the caller falls back to a number or another form.
  const std::string* NameOf(SymKind kind, int id, const BodyScope* scope) const {
    if (scope) {
      const auto& order = id < 0 ? scope->localOrder : scope->paramOrder;
      for (const auto& [name, s] : order)
        if (s.kind == kind && s.id == id) return &name;
    }
    for (const auto& [name, s] : syms_.globals)
      if (s.kind == kind && s.id == id) return &name;
    return nullptr;
  }

  // Offers the forms that are a single word: a literal, an event pattern's text or a variable's
  // name. Literals are limited to value positions; in an explicit position the node keeps a form
  // that shows its opcode.
  void Atoms(const RawNode& n, Role role, const BodyScope* scope, std::vector<SExpr>& out) {
    const bool valueRole = role == Role::kExpr || role == Role::kRef || role == Role::kCond;
    if (n.opcode == opIntLiteral && valueRole) out.push_back(SExpr::Number(n.value));
    if (n.opcode == opStringLiteral && (role == Role::kExpr || role == Role::kRef))
      out.push_back(SExpr::String(n.text));
    // A quoted event name reads better as (Event "NAME"), which the specials offer.
    if (n.opcode == opEventPattern && role == Role::kCond && n.Name() && n.children.empty() &&
        !(n.Name()->name.size() >= 2 && n.Name()->name.front() == '"' && n.Name()->name.back() == '"'))
      out.push_back(SExpr::String(n.Name()->name));
    // A name can stand only for a leaf with a number. A node with a name item or children would
    // lose them, and a statement is not written as a bare word.
    if (role == Role::kStmt || FormOf(n.opcode) != NodeForm::kGeneral || n.Name() || !n.children.empty()) return;
    SymKind kind;
    switch (n.opcode) {
      case opIntVar:
        kind = SymKind::kInt;
        break;
      case opStringVar:
        kind = SymKind::kString;
        break;
      case opObject:
        kind = SymKind::kObject;
        break;
      case opObjectRef:
        kind = SymKind::kObjRef;
        break;
      case opList:
        kind = SymKind::kList;
        break;
      default:
        return;
    }
    // A list's length reads better as (ListLength NAME), which the table offers.
    if (n.opcode == opList && role == Role::kExpr) return;
    if (const std::string* name = NameOf(kind, n.Value(), scope)) out.push_back(Sym(*name));
    // Offered after the symbol file's name for object reference 0, if there is one, so that name
    // is preferred.
    if (n.opcode == opObjectRef && n.Value() == 0) out.push_back(Sym("this"));
  }

  // Gives an empty string when the number has no name; callers then give up the named form or
  // print the number.
  std::string ProcName(int number) const {
    for (const auto& [name, s] : syms_.globals)
      if (s.kind == SymKind::kProc && s.id == number) return name;
    return std::string();
  }

  void Specials(const RawNode& n, Role role, const BodyScope* scope, std::vector<SExpr>& out) {
    const auto& ch = n.children;
    switch (n.opcode) {
      case opCall: {
        // The sign selects the form: -3 restarts procedure 3 and 3 calls it. Zero is not negative,
        // so procedure 0 comes out as a call.
        const int v = n.Value();
        const int number = v < 0 ? -v : v;
        const std::string name = ProcName(number);
        if (name.empty() || ch.size() != 1 || !IsPlainGeneral(ch[0], opBlock)) return;
        std::vector<SExpr> items{Sym(v < 0 ? "Restart" : "Call"), Sym(name)};
        for (const RawNode& a : ch[0].children) {
          // Each argument is an assignment to a parameter. The form shows just the assigned value;
          // the target in the first child is not printed, and Same rejects the form if compiling
          // it gives another target.
          if (!IsPlainGeneral(a, opAssign) || a.children.size() != 2) return;
          items.push_back(Print(a.children[1], Role::kExpr, scope));
        }
        out.push_back(L(std::move(items)));
        return;
      }
      case opIntArray:
      case opStringArray: {
        // The first child holds the array's first element and lower bound, the second the index.
        // With an array declared from variable 100 and lower bound 1, the pair (100, 1) finds its
        // name. An array without a name gets no candidate here.
        if (ch.size() != 2 || FormOf(ch[0].opcode) != NodeForm::kPair) return;
        const SymKind kind = n.opcode == opIntArray ? SymKind::kIntArray : SymKind::kStringArray;
        for (const auto& [name, s] : syms_.globals)
          if (s.kind == kind && s.id == ch[0].value && s.lower == ch[0].second)
            out.push_back(L({Sym("At"), Sym(name), Print(ch[1], Role::kExpr, scope)}));
        return;
      }
      case opEventPattern: {
        if (const RawItem* name = n.Name()) {
          const std::string& t = name->name;
          // The text keeps its quotes in the node, so Event strips them: a text of five
          // characters, quote, a, b, c, quote, gives "abc". The size test keeps a lone quote mark
          // from counting as both ends. EventPattern takes the text as it stands and serves the
          // rest.
          if (t.size() >= 2 && t.front() == '"' && t.back() == '"')
            out.push_back(L({Sym("Event"), SExpr::String(t.substr(1, t.size() - 2))}));
          out.push_back(L({Sym("EventPattern"), SExpr::String(t)}));
        } else if (ch.size() == 1) {
          out.push_back(L({Sym("EventPattern"), Print(ch[0], Role::kExpr, scope)}));
        }
        return;
      }
      case opAdd:
        // In a condition, an addition whose left side is a named event pattern is a timer. In any
        // other role the same opcode is left to the table.
        if (role == Role::kCond && ch.size() == 2 && ch[0].opcode == opEventPattern && ch[0].Name())
          out.push_back(L({Sym("Timer"), SExpr::String(ch[0].Name()->name), Print(ch[1], Role::kExpr, scope)}));
        return;
      case opDefineMethod: {
        const RawItem* name = n.Name();
        if (!name || ch.size() != 2 || !ch[1].items.empty() || !ch[1].children.empty()) return;
        const std::string proc = ProcName(n.Value());
        const SExpr obj = Print(ch[0], Role::kRef, scope);
        // The short form has no place for the second child's opcode, so it is offered only when
        // that is 8. The longer form writes both numbers: with an opcode of 9 its last word is 9.
        if (!proc.empty() && ch[1].opcode == 8)
          out.push_back(L({Sym("DefineMethod"), obj, SExpr::String(name->name), Sym(proc)}));
        out.push_back(L({Sym("DefineMethod"), obj, SExpr::String(name->name), SExpr::Number(n.Value()),
                         SExpr::Number(ch[1].opcode)}));
        return;
      }
      case opDisplayRoom:
        if (const RawItem* name = n.Name()) {
          // The short form leaves out the node's number, so it wins only if compiling it gives the
          // same number. Otherwise the form with the number, offered second, is taken.
          out.push_back(L({Sym("DisplayRoom"), SExpr::String(name->name)}));
          out.push_back(L({Sym("DisplayRoom"), SExpr::String(name->name), SExpr::Number(n.Value())}));
        }
        return;
      case opTextRef:
        // Of the three words only the middle one is shown, so the outer two must be exactly -1 and
        // 0: (-1, 7, 0) prints as (TextRef 7), while (-1, 7, 1) stays raw unless the table has a
        // form for it.
        if (n.words.size() == 3 && n.words[0] == -1 && n.words[2] == 0)
          out.push_back(L({Sym("TextRef"), SExpr::Number(n.words[1])}));
        return;
      case opSwitch: {
        // Two children are the value and the list of cases; a third is the statement written after
        // the cases. One case of another shape drops the whole form, since nothing is offered
        // until every case has been read.
        if (ch.size() < 2 || ch.size() > 3 || !IsPlainGeneral(ch[1], opNop)) return;
        std::vector<SExpr> items{Sym("Switch"), Print(ch[0], Role::kExpr, scope)};
        for (const RawNode& c : ch[1].children) {
          if (!IsPlainGeneral(c, opCase) || c.children.size() != 2 || !IsPlainGeneral(c.children[0], opNop)) return;
          std::vector<SExpr> labels;
          for (const RawNode& l : c.children[0].children) labels.push_back(Print(l, Role::kExpr, scope));
          items.push_back(L({L(std::move(labels)), Print(c.children[1], Role::kStmt, scope)}));
        }
        if (ch.size() == 3) items.push_back(Print(ch[2], Role::kStmt, scope));
        out.push_back(L(std::move(items)));
        return;
      }
      default:
        return;
    }
  }

  std::string RuleName(int index) const {
    for (const auto& [name, s] : syms_.globals)
      if (s.kind == SymKind::kRule && s.id == index) return name;
    return std::string();
  }

  // A named form of the table, read off the node by its shape; null when the node does not fit.
  bool Unshape(const RawNode& n, const FormDef& f, const BodyScope* scope, SExpr& out) {
    std::vector<SExpr> items{Sym(f.name)};
    // Index of the next unread child. The letters v, V, R, S and t read the node itself and leave
    // it alone; * takes what remains, and other tokens take one child each. With the shape "e ?s",
    // one child fits, two fit, and a third is refused by the test after the loop.
    std::size_t ci = 0;
    const auto& ch = n.children;
    std::string shape = f.shape;
    std::istringstream tokens(shape);
    std::string tok;
    auto roleOf = [](char c) {
      return c == 'c' ? Role::kCond : c == 's' ? Role::kStmt : c == 'r' ? Role::kRef : Role::kExpr;
    };
    while (tokens >> tok) {
      // A leading ? allows the child to be missing and a leading * repeats the letter for the
      // remaining children. The letter that follows the sign then says how to print.
      const bool optional = tok[0] == '?', rest = tok[0] == '*';
      const char kind = optional || rest ? tok[1] : tok[0];
      if (rest) {
        while (ci < ch.size()) items.push_back(Print(ch[ci++], roleOf(kind), scope));
        continue;
      }
      switch (kind) {
        case 'v': {
          // The numbers of lists and objects by their names, where they have one.
          const std::string form = f.name;
          // Only these forms take a name in place of their number. A name is looked up with the
          // body's scope, and a number without a name stays a number. For other forms a number
          // that happens to equal an object's id must not turn into its name.
          const std::string* name = form == "ListLength" || form == "List" ? NameOf(SymKind::kList, n.Value(), scope)
                                    : form == "Object"                     ? NameOf(SymKind::kObject, n.Value(), scope)
                                    : form == "ObjectRef"                  ? NameOf(SymKind::kObjRef, n.Value(), scope)
                                                                           : nullptr;
          items.push_back(name ? Sym(*name) : SExpr::Number(n.Value()));
          break;
        }
        case 'V':
          // Capital V reads the node's value field directly, where v goes through Value().
          items.push_back(SExpr::Number(n.value));
          break;
        case 'R': {
          const std::string name = RuleName(n.value);
          items.push_back(name.empty() ? SExpr::Number(n.value) : Sym(name));
          break;
        }
        case 'S':
          items.push_back(SExpr::String(n.text));
          break;
        case 't':
          if (!n.Name()) return false;
          items.push_back(SExpr::String(n.Name()->name));
          break;
        default: {
          if (ci >= ch.size()) {
            // Leaves the switch, not the loop: a missing optional child simply adds nothing to the
            // form.
            if (optional) break;
            return false;
          }
          const RawNode& c = ch[ci++];
          // T keeps only the child's name, W looks through a child to the single node below it, L
          // keeps the child's members as a nested list and A puts them straight into the form. For
          // members x and y, L writes (x y) and A writes x y. The wrapper itself is not shown, so
          // Same has to confirm that compiling brings it back.
          if (kind == 'T') {
            if (!c.Name()) return false;
            items.push_back(SExpr::String(c.Name()->name));
          } else if (kind == 'W') {
            if (c.children.size() != 1) return false;
            items.push_back(Print(c.children[0], Role::kExpr, scope));
          } else if (kind == 'L' || kind == 'A') {
            std::vector<SExpr> members;
            for (const RawNode& m : c.children) members.push_back(Print(m, Role::kExpr, scope));
            if (kind == 'L')
              items.push_back(L(std::move(members)));
            else
              for (SExpr& m : members) items.push_back(std::move(m));
          } else {
            items.push_back(Print(c, roleOf(kind), scope));
          }
          break;
        }
      }
    }
    // A child that no token took would vanish from the text, so the form is refused.
    if (ci != ch.size()) return false;
    out = L(std::move(items));
    return true;
  }

  void Table(const RawNode& n, Role role, const BodyScope* scope, std::vector<SExpr>& out) {
    std::vector<const FormDef*> forms;
    for (const FormDef& f : Forms())
      if (f.opcode == n.opcode) forms.push_back(&f);
    // The name that reads best in this place first.
    auto prefer = [&](const char* name) {
      auto it =
          std::find_if(forms.begin(), forms.end(), [&](const FormDef* f) { return std::string(f->name) == name; });
      // Moves one form to the front and keeps the order of the others: from A, B, All, C it makes
      // All, A, B, C. A name not among this opcode's forms changes nothing.
      if (it != forms.end()) std::rotate(forms.begin(), it, it + 1);
    };
    if (role == Role::kCond) prefer("All");
    if (role == Role::kStmt) prefer("ListSeek");
    if (role == Role::kExpr) prefer("ListLength");
    for (const FormDef* f : forms) {
      // A form with a fixed value has no word for it in the text, so it is offered only to nodes
      // that hold that value.
      if (f->fixedValue != kAnyValue && n.Value() != f->fixedValue) continue;
      SExpr e;
      if (Unshape(n, *f, scope, e)) out.push_back(std::move(e));
    }
  }

  // Writes the opcode and then the fields that belong to the node's layout, in the order of that
  // layout. Children are printed in the explicit role and may again get named forms, so one odd
  // node does not turn the whole tree below it raw.
  SExpr RawForm(const RawNode& n, const BodyScope* scope) {
    std::vector<SExpr> items{Sym("op"), SExpr::Number(n.opcode)};
    switch (FormOf(n.opcode)) {
      case NodeForm::kPair:
        items.push_back(SExpr::Number(n.value));
        items.push_back(SExpr::Number(n.second));
        break;
      case NodeForm::kInt32:
        items.push_back(SExpr::Number(n.value));
        break;
      case NodeForm::kLiteral:
        items.push_back(SExpr::String(n.text));
        break;
      case NodeForm::kTextRef:
        for (int w : n.words) items.push_back(SExpr::Number(w));
        break;
      case NodeForm::kGeneral:
        for (const RawItem& i : n.items) items.push_back(i.isName ? SExpr::String(i.name) : SExpr::Number(i.value));
        for (const RawNode& c : n.children) items.push_back(Print(c, Role::kExplicit, scope));
        break;
    }
    return L(std::move(items));
  }

  // Refers to the Dumper's table, which is still empty when the printer is made. BuildSymbols has
  // to fill it before the first Print, because both the names and the check in Same depend on it.
  const ProgramSymbols& syms_;
  std::map<Key, int> memo_;
  // Slot numbers are what the placeholders hold, so entries are only added, not removed or
  // reordered.
  std::vector<Entry> entries_;
};

// The decoded program.
struct Decoded {
  std::array<int, 5> sizes{};
  RawNode enter, leave;
  std::vector<int> procOffsets;
  std::map<int, RawNode> bodies;  // by offset
  std::map<int, std::size_t> bodyEnds;
  struct Rule {
    // What word means depends on the group byte. At zero it is the offset of the rule's body in
    // the code file; otherwise its low 16 bits are the index of the group's last record. The last
    // two records use it as an offset in either case.
    int id = 0, word = 0;
    int groupByte = 0;
    RawNode condition;
  };
  std::vector<Rule> rules;
  struct Room {
    std::string name;
    int list = 0;
    std::vector<RoomParameter> params;
  };
  std::vector<Room> rooms;
  std::vector<std::pair<int, std::string>> texts;
  std::size_t leaveEnd = 0;
};

// Reads the header and the two trees that follow it, then the procedures, the rules, the rooms and
// the texts. On false, error is set and d may be half filled, so it must not be dumped.
bool Decode(const QuestProgramFiles& files, Decoded& d, std::string& error) {
  const auto& gen = files.gen;
  if (gen.size() < 20) {
    error = "the code file is shorter than its header";
    return false;
  }
  for (int i = 0; i < 5; ++i) d.sizes[std::size_t(i)] = Get32(gen, std::size_t(i) * 4);
  std::size_t pos = 20;
  if (!DecodeNode(gen, pos, d.enter, error) || !DecodeNode(gen, pos, d.leave, error)) return false;
  d.leaveEnd = pos;
  // Decodes the body at an offset once, however many procedures or rules point to it. The node
  // goes into the map only after it decoded in full. Map elements do not move, which the printer
  // relies on when it remembers nodes by address.
  auto body = [&](int offset) {
    if (d.bodies.count(offset)) return true;
    if (offset < 0 || std::size_t(offset) >= gen.size()) {
      error = "a body offset " + std::to_string(offset) + " outside the code file";
      return false;
    }
    std::size_t p = std::size_t(offset);
    RawNode n;
    if (!DecodeNode(gen, p, n, error)) return false;
    d.bodies[offset] = std::move(n);
    d.bodyEnds[offset] = p;
    return true;
  };
  for (std::size_t i = 0; i + 4 <= files.pht.size(); i += 4) {
    d.procOffsets.push_back(Get32(files.pht, i));
    if (!body(d.procOffsets.back())) return false;
  }
  const auto& cht = files.cht;
  if (cht.size() < 2) {
    error = "the rule table is empty";
    return false;
  }
  const int count = Get16(cht, 0);
  // The last two records are the startup and end-of-pass procedures, which Run takes from the end
  // of the list without a further test.
  if (count < 2) {
    error = "a rule table of " + std::to_string(count) + " records";
    return false;
  }
  pos = 2;
  for (int i = 0; i < count; ++i) {
    Decoded::Rule r;
    // Seven fixed bytes: two of id, four of word, one group byte. The condition tree after them
    // varies in length, so where a record starts is known only once the one before it is decoded.
    if (cht.size() - pos < 7) {
      error = "the rule table ends early";
      return false;
    }
    r.id = Get16(cht, pos);
    r.word = Get32(cht, pos + 2);
    r.groupByte = cht[pos + 6];
    pos += 7;
    if (!DecodeNode(cht, pos, r.condition, error)) return false;
    // With 5 records, 3 and 4 are the procedures and need a body whatever their group byte says.
    // Other groups have no body, and their word must not be taken for an offset. The dump later
    // fetches bodies with at(), which throws if one was not decoded here.
    const bool procedure = i >= count - 2;
    if ((procedure || !r.groupByte) && !body(r.word)) return false;
    d.rules.push_back(std::move(r));
  }
  ByteCursor c(files.rht);
  const int rooms = c.I16();
  // A name that cannot be read is a fault of the file, as the game's loader says.
  std::string badName;
  for (int i = 0; i < rooms && !c.Failed() && badName.empty(); ++i) {
    Decoded::Room room;
    auto name = [&](std::string& out) {
      const std::size_t at = c.Pos();
      const int length = c.I32();
      // The length is tested against the bytes that remain before the string is sized, so a wild
      // length is reported and not allocated.
      if (c.Failed() || length < 0 || !c.Has(std::size_t(length))) {
        badName = "a name of length " + std::to_string(length) + " at offset " + std::to_string(at) + " of the .rht";
        return false;
      }
      out.resize(std::size_t(length));
      for (char& ch : out) ch = char(c.U8());
      // Each name starts again from the same scramble state, so it can be read without the names
      // before it.
      if (!out.empty()) ScrambleBytes(out.data(), out.size(), kQuestStringScrambleState);
      return true;
    };
    if (!name(room.name)) break;
    room.list = c.I16();
    const int params = c.I32();
    for (int k = 0; k < params && !c.Failed(); ++k) {
      RoomParameter p;
      if (!name(p.name)) break;
      p.variable = c.I32();
      p.isString = c.I32() != 0;
      room.params.push_back(p);
    }
    // A room cut short in its name or parameters is not added; the two tests after the loop turn
    // it into an error.
    if (c.Failed() || !badName.empty()) break;
    d.rooms.push_back(std::move(room));
  }
  // Tested before the general failure, because a length that cannot be read sets both and this
  // message gives the offset.
  if (!badName.empty()) {
    error = "the room table holds " + badName;
    return false;
  }
  if (c.Failed()) {
    error = "the room table ends early";
    return false;
  }
  if (files.hasTxt && !files.txt.empty()) {
    TextReader r(files.txt.data(), files.txt.size(), true);
    for (;;) {
      // Trailing blanks are no pair.
      const bool more = !r.AtEnd() && !r.PeekToken().empty();
      r.Rewind();
      if (!more) break;
      const std::uint64_t before = r.Consumed();
      const int index = r.ReadInt();
      d.texts.push_back({index, r.ReadQuoted()});
      // If a read did not move forward the loop would go on for ever, so it ends here.
      if (r.Consumed() == before) break;
    }
  }
  return true;
}

// Puts underscores in front until the name is free: if "_i1" is taken it gives "__i1". The result
// is not added to taken; callers keep their generated names apart by number.
std::string Unique(std::string name, const std::set<std::string>& taken) {
  while (taken.count(name)) name = "_" + name;
  return name;
}

// Turns a decoded program into text. Both inputs are held by reference and must outlive it. The
// printer refers to this object's own symbol table, so a copied Dumper would still print with the
// first one's names.
class Dumper {
 public:
  Dumper(const Decoded& d, const SymbolFile& s) : d_(d), s_(s), printer_(syms_) {}
  std::string Run();

 private:
  void BuildSymbols();
  BodyScope ScopeFor(const RawNode& body, const std::string& key, int proc);
  void Body(const RawNode& body, const BodyScope& scope, bool proc, std::vector<SExpr>& items);
  void Statements(const RawNode& node, const BodyScope* scope, std::vector<SExpr>& items);
  std::vector<SExpr> Records(int first, int last);

  const Decoded& d_;
  const SymbolFile& s_;
  ProgramSymbols syms_;
  Printer printer_;
  std::set<std::string> taken_;
  // Scopes live in maps because the printer remembers them by address, and a map's elements stay
  // put as more are added. A scope in a local variable could share its address with a later one
  // and bring back forms chosen for the wrong names.
  std::map<int, BodyScope> procScopes_;
  std::map<int, BodyScope> ruleScopes_;
};

// Works out a body's locals from its root and names them. The key finds their names in the symbol
// file; proc is the procedure's number, or -1 for a body that has no parameters.
BodyScope Dumper::ScopeFor(const RawNode& body, const std::string& key, int proc) {
  BodyScope scope;
  const int value = body.opcode == opBody ? body.Value() : 0;
  // The root's number packs both counts, strings in the low 8 bits: 515 is 2 * 256 + 3, so 2 ints
  // and 3 strings. A negative number gives no locals at all, and Body then finds that the root
  // differs.
  const int ints = value >= 0 ? value >> 8 : 0, strings = value >= 0 ? value & 255 : 0;
  auto named = [&](SymKind kind, int id) -> std::string {
    auto it = s_.locals.find(key);
    // A name already used in this body is passed over, so when an int and a string are given the
    // same one, the string, named second, gets a generated name.
    if (it != s_.locals.end())
      for (const Named& n : it->second)
        if (n.kind == kind && n.id == id && !scope.locals.count(n.name)) return n.name;
    return Unique((kind == SymKind::kInt ? "_i" : "_s") + std::to_string(-id), taken_);
  };
  for (int k = 1; k <= ints; ++k) {
    const Symbol sym{SymKind::kInt, -k, 0, 0};
    const std::string n = named(SymKind::kInt, -k);
    scope.locals[n] = sym;
    scope.localOrder.push_back({n, sym});
  }
  for (int k = 1; k <= strings; ++k) {
    const Symbol sym{SymKind::kString, -k, 0, 0};
    const std::string n = named(SymKind::kString, -k);
    scope.locals[n] = sym;
    scope.localOrder.push_back({n, sym});
  }
  scope.localInts = ints;
  scope.localStrings = strings;
  if (proc >= 0 && body.opcode == opBody && body.children.size() == 2 && IsPlainGeneral(body.children[1], opNop)) {
    int k = 0;
    for (const RawNode& p : body.children[1].children) {
      // Reading stops at the first node that is not a plain variable. The parameters found so far
      // stay, and Body sees that the list differs from them and prints the raw tree.
      if ((p.opcode != opIntVar && p.opcode != opStringVar) || p.Name() || !p.children.empty()) break;
      const SymKind kind = p.opcode == opIntVar ? SymKind::kInt : SymKind::kString;
      std::string name;
      auto it = s_.params.find(proc);
      if (it != s_.params.end())
        for (const Named& n : it->second)
          if (n.kind == kind && n.id == p.Value() && !scope.params.count(n.name)) name = n.name;
      // The counter moves only when a name is made up, so it does not give the position: if the
      // first parameter has a name and the second has none, the second is "_a1".
      if (name.empty() || scope.locals.count(name)) name = Unique("_a" + std::to_string(++k), taken_);
      const Symbol sym{kind, p.Value(), 0, 0};
      scope.params[name] = sym;
      scope.paramOrder.push_back({name, sym});
    }
  }
  return scope;
}

// Fills the symbol table that both naming and checking use. All names from the symbol file are
// gathered first, so that a generated name cannot collide with one handed out later.
void Dumper::BuildSymbols() {
  for (const Named& n : s_.globals) taken_.insert(n.name);
  for (const auto& a : s_.arrays) taken_.insert(a.name);
  for (const auto& [i, n] : s_.procs) taken_.insert(n);
  for (const auto& [i, n] : s_.rules) taken_.insert(n);
  for (const auto& [k, v] : s_.locals)
    for (const Named& n : v) taken_.insert(n.name);
  for (const auto& [k, v] : s_.params)
    for (const Named& n : v) taken_.insert(n.name);
  std::set<std::string> used;
  auto add = [&](const std::string& name, Symbol s) {
    // The first symbol to claim a name keeps it, in the order globals, arrays, procedures, rules.
    // "this" is refused because Atoms prints it for object reference 0.
    if (name.empty() || name == "this" || used.count(name)) return;
    used.insert(name);
    syms_.globals[name] = s;
  };
  for (const Named& n : s_.globals) add(n.name, Symbol{n.kind, n.id, 0, 0});
  for (const auto& a : s_.arrays) add(a.name, Symbol{a.kind, a.first, a.lower, a.upper});
  for (std::size_t i = 0; i < d_.procOffsets.size(); ++i) {
    auto it = s_.procs.find(int(i));
    // A procedure needs a name to be written and called by, so one without a name, or whose name
    // went to an earlier symbol, becomes "_p" and its number.
    std::string name =
        it != s_.procs.end() && !used.count(it->second) ? it->second : Unique("_p" + std::to_string(i), taken_);
    add(name, Symbol{SymKind::kProc, int(i), 0, 0});
    const RawNode& body = d_.bodies.at(d_.procOffsets[i]);
    procScopes_[int(i)] = ScopeFor(body, "proc:" + std::to_string(i), int(i));
    syms_.procScopes[int(i)] = procScopes_[int(i)];
    syms_.procParamCount[int(i)] = int(procScopes_[int(i)].paramOrder.size());
  }
  for (const auto& [index, name] : s_.rules)
    if (index >= 0 && index < int(d_.rules.size()) - 2) add(name, Symbol{SymKind::kRule, index, 0, 0});
  for (const auto& r : d_.rooms)
    if (!syms_.roomLists.count(r.name)) syms_.roomLists[r.name] = r.list;
}

void Dumper::Statements(const RawNode& node, const BodyScope* scope, std::vector<SExpr>& items) {
  // A block of two statements is written as the two alone, and an empty one as nothing. A block of
  // exactly one must show itself, or it would read the same as the bare statement without a block.
  if (IsPlainGeneral(node, opBlock) && node.children.size() != 1) {
    for (const RawNode& c : node.children) items.push_back(printer_.Print(c, Role::kStmt, scope));
    return;
  }
  items.push_back(printer_.Print(node, Role::kStmt, scope));
}

void Dumper::Body(const RawNode& body, const BodyScope& scope, bool proc, std::vector<SExpr>& items) {
  std::vector<SExpr> locals{SExpr::Symbol("locals")};
  for (const auto& [name, s] : scope.localOrder)
    locals.push_back(SExpr::List({SExpr::Symbol(s.kind == SymKind::kInt ? "int" : "string"), SExpr::Symbol(name)}));
  if (locals.size() > 1) items.push_back(SExpr::List(locals));
  // A body the assembler writes: the root, its statements and, in a procedure, its parameters.
  const int value = scope.localInts << 8 | scope.localStrings;
  RawNode root = GeneralNode(opBody, value);
  // The short layout can express one child, or two in a procedure with parameters. Extra items, a
  // missing statement or further children have no place in it, and such a body is printed whole
  // under "tree".
  bool canonical = body.opcode == opBody && body.items == root.items && !body.children.empty() &&
                   body.children.size() <= (proc && !scope.paramOrder.empty() ? 2u : 1u);
  if (canonical && body.children.size() == 2) {
    RawNode params = Container({});
    for (const auto& [name, s] : scope.paramOrder)
      params.children.push_back(GeneralNode(s.kind == SymKind::kString ? opStringVar : opIntVar, s.id));
    // The list is rebuilt from kinds and ids alone, so anything else in the stored list, such as a
    // node after the last parameter read, makes the two differ.
    canonical = params == body.children[1];
  }
  if (proc && !scope.paramOrder.empty() && body.children.size() != 2) canonical = false;
  if (canonical) {
    Statements(body.children[0], &scope, items);
    return;
  }
  items.push_back(SExpr::List({SExpr::Symbol("tree"), printer_.Print(body, Role::kExplicit, &scope)}));
}

// Prints the records first to last, both included, and calls itself for the members of a group. An
// empty range, with last below first, gives no forms.
std::vector<SExpr> Dumper::Records(int first, int last) {
  std::vector<SExpr> out;
  for (int i = first; i <= last;) {
    const Decoded::Rule& r = d_.rules[std::size_t(i)];
    std::vector<SExpr> items;
    const bool group = r.groupByte != 0;
    items.push_back(SExpr::Symbol(group ? "group" : "rule"));
    auto name = s_.rules.find(i);
    // The symbol file's name is written only if the table took it in; otherwise the text would use
    // a name refused for the table.
    if (name != s_.rules.end() && syms_.globals.count(name->second)) items.push_back(SExpr::Symbol(name->second));
    items.push_back(SExpr::Number(r.id));
    // Conditions get no scope, so locals and parameters cannot appear in them by name.
    items.push_back(printer_.Print(r.condition, Role::kCond, nullptr));
    if (group) {
      const int end = r.word & 0xFFFF;
      // The end index counts as a member: a group at record 4 with end 7 holds 5 to 7, and the
      // loop goes on at 8. An end before the group or past the enclosing range is replaced by i,
      // which gives a group without members.
      const int stop = end >= i && end <= last ? end : i;
      for (SExpr& m : Records(i + 1, stop)) items.push_back(std::move(m));
      out.push_back(SExpr::List(std::move(items)));
      i = stop + 1;
      continue;
    }
    const RawNode& body = d_.bodies.at(r.word);
    // Stored before Body runs, because the printer will remember the address of this scope.
    ruleScopes_[i] = ScopeFor(body, "rule:" + std::to_string(i), -1);
    Body(body, ruleScopes_[i], false, items);
    out.push_back(SExpr::List(std::move(items)));
    ++i;
  }
  return out;
}

// Writes the declarations, the texts and rooms, the enter and leave code, the procedures and then
// the rules. The symbol table must be complete first, since a call may name a procedure that is
// printed further down.
std::string Dumper::Run() {
  BuildSymbols();
  std::vector<SExpr> forms;
  std::vector<SExpr> sizes{SExpr::Symbol("sizes")};
  for (int s : d_.sizes) sizes.push_back(SExpr::Number(s));
  forms.push_back(SExpr::List(sizes));
  for (const Named& n : s_.globals) {
    // The last case can only be a list: ParseSymbols puts arrays, procedures and rules elsewhere.
    const char* word = n.kind == SymKind::kInt      ? "int"
                       : n.kind == SymKind::kString ? "string"
                       : n.kind == SymKind::kObject ? "object"
                       : n.kind == SymKind::kObjRef ? "objref"
                                                    : "list";
    auto it = syms_.globals.find(n.name);
    // Skips a symbol whose name went to another one, which would otherwise be declared twice with
    // different meanings.
    if (it == syms_.globals.end() || it->second.kind != n.kind || it->second.id != n.id) continue;
    forms.push_back(SExpr::List({SExpr::Symbol(word), SExpr::Symbol(n.name), SExpr::Number(n.id)}));
  }
  for (const auto& a : s_.arrays) {
    auto it = syms_.globals.find(a.name);
    if (it == syms_.globals.end() || it->second.kind != a.kind) continue;
    forms.push_back(
        SExpr::List({SExpr::Symbol(a.kind == SymKind::kIntArray ? "intarray" : "stringarray"), SExpr::Symbol(a.name),
                     SExpr::Number(a.lower), SExpr::Number(a.upper), SExpr::Number(a.first)}));
  }
  for (const auto& [index, text] : d_.texts)
    forms.push_back(SExpr::List({SExpr::Symbol("text"), SExpr::Number(index), SExpr::String(text)}));
  for (const auto& r : d_.rooms) {
    std::vector<SExpr> items{SExpr::Symbol("room"), SExpr::String(r.name)};
    const RawNode list = GeneralNode(opList, r.list);
    // Asked for as a reference, because in the expression role a list's bare name is not offered.
    // Any answer that is not a single word is dropped in favour of the number.
    SExpr l = printer_.PrintLoose(list, Role::kRef, nullptr);
    items.push_back(l.IsSymbol() ? l : SExpr::Number(r.list));
    for (const RoomParameter& p : r.params) {
      const RawNode var = GeneralNode(p.isString ? opStringVar : opIntVar, p.variable);
      // Names are looked up only within 16 signed bits; a variable number such as 40000 is printed
      // as it is.
      SExpr v = p.variable >= -32768 && p.variable <= 32767 ? printer_.PrintLoose(var, Role::kRef, nullptr) : SExpr();
      items.push_back(
          SExpr::List({SExpr::Symbol("param"), SExpr::String(p.name), SExpr::Symbol(p.isString ? "string" : "int"),
                       v.IsSymbol() ? v : SExpr::Number(p.variable)}));
    }
    forms.push_back(SExpr::List(std::move(items)));
  }
  for (const auto& [word, tree] : {std::pair<const char*, const RawNode*>{"enter", &d_.enter}, {"leave", &d_.leave}}) {
    std::vector<SExpr> items{SExpr::Symbol(word)};
    // An empty plain block adds nothing, and the next line then leaves the whole form out.
    if (!IsPlainGeneral(*tree, opBlock) || !tree->children.empty()) Statements(*tree, nullptr, items);
    if (items.size() > 1 || !IsPlainGeneral(*tree, opBlock)) forms.push_back(SExpr::List(std::move(items)));
  }
  for (std::size_t i = 0; i < d_.procOffsets.size(); ++i) {
    const BodyScope& scope = procScopes_[int(i)];
    std::string name;
    for (const auto& [n, s] : syms_.globals)
      if (s.kind == SymKind::kProc && s.id == int(i)) name = n;
    std::vector<SExpr> items{SExpr::Symbol("proc"), SExpr::Symbol(name)};
    if (!scope.paramOrder.empty()) {
      std::vector<SExpr> params{SExpr::Symbol("params")};
      for (const auto& [pn, s] : scope.paramOrder)
        params.push_back(SExpr::List(
            {SExpr::Symbol(s.kind == SymKind::kInt ? "int" : "string"), SExpr::Symbol(pn), SExpr::Number(s.id)}));
      items.push_back(SExpr::List(std::move(params)));
    }
    Body(d_.bodies.at(d_.procOffsets[i]), scope, true, items);
    forms.push_back(SExpr::List(std::move(items)));
  }
  const int n = int(d_.rules.size());
  // With just the two closing procedures n is 2, the range is 0 to -1 and no rules are printed.
  for (SExpr& r : Records(0, n - 3)) forms.push_back(std::move(r));
  for (int k = 0; k < 2; ++k) {
    const Decoded::Rule& r = d_.rules[std::size_t(n - 2 + k)];
    std::vector<SExpr> items{SExpr::Symbol(k == 0 ? "startup" : "endpass")};
    // The id and condition are written only when they differ from 0 and a plain true.
    if (r.id != 0) items.push_back(SExpr::List({SExpr::Symbol("id"), SExpr::Number(r.id)}));
    if (!(r.condition == GeneralNode(opTrue)))
      items.push_back(SExpr::List({SExpr::Symbol("cond"), printer_.Print(r.condition, Role::kCond, nullptr)}));
    const RawNode& body = d_.bodies.at(r.word);
    const BodyScope scope = ScopeFor(body, k == 0 ? "startup" : "endpass", -1);
    ruleScopes_[n - 2 + k] = scope;
    Body(body, ruleScopes_[n - 2 + k], false, items);
    forms.push_back(SExpr::List(std::move(items)));
  }
  std::string text;
  for (SExpr& f : forms) {
    // By now each Print has returned, so every placeholder has its form.
    printer_.Expand(f);
    text += PrintSExprPretty(f) + "\n";
  }
  return text;
}

}  // namespace

// False means that the files could not be read, and out is then left untouched. A dump that does
// not rebuild the same files still returns true, with a line starting with ";" placed before the
// text to say so. The .txt file is the one that may be missing.
bool DumpProgram(const QuestProgramFiles& files, std::string_view sym, std::string& out, std::string& error) {
  Decoded d;
  if (!files.hasGen || !files.hasCht || !files.hasPht || !files.hasRht) {
    error = "a program needs its .gen, .pht, .cht and .rht files";
    return false;
  }
  if (!Decode(files, d, error)) return false;
  const SymbolFile s = ParseSymbols(sym);
  Dumper dumper(d, s);
  std::string text = dumper.Run();
  // Say so when the text does not build the same files (a layout no assembler writes).
  AsmOutput again;
  std::string why;
  std::string note;
  // Assembles the text just made, which also covers what the node-by-node check does not see:
  // tables, offsets and the layout of the files.
  if (!Assemble(text, "dump", again, why)) {
    note = "; this text does not build: " + why + "\n";
  } else {
    std::string differ;
    if (again.files.gen != files.gen) differ += " .gen";
    if (again.files.pht != files.pht) differ += " .pht";
    if (again.files.cht != files.cht) differ += " .cht";
    if (again.files.rht != files.rht) differ += " .rht";
    if (again.files.txt != files.txt && !(files.txt.empty() && again.files.txt.empty())) differ += " .txt";
    if (!differ.empty()) note = "; building this text again gives other bytes in" + differ + "\n";
  }
  out = note + text;
  return true;
}

}  // namespace questasm
