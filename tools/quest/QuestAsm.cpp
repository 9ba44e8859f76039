// Whole programs: declarations, procedures, rules and groups, rooms, texts,
// the context trees and the layout of the five files.
#include "quest/QuestAsm.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "core/Scrambler.h"
#include "platform/thread/Thread.h"
#include "quest/QuestAsmInternal.h"
#include "quest/script/Opcodes.h"

namespace questasm {

namespace {

namespace fs = std::filesystem;

// The word for a kind as SymbolText writes it. The first seven are the words DeclKind reads, so a
// kind added to one switch belongs in the other too; "proc" and "rule" are only written.
const char* KindWord(SymKind k) {
  switch (k) {
    case SymKind::kInt:
      return "int";
    case SymKind::kString:
      return "string";
    case SymKind::kObject:
      return "object";
    case SymKind::kObjRef:
      return "objref";
    case SymKind::kList:
      return "list";
    case SymKind::kIntArray:
      return "intarray";
    case SymKind::kStringArray:
      return "stringarray";
    case SymKind::kProc:
      return "proc";
    case SymKind::kRule:
      return "rule";
  }
  return "?";
}

// A name must come back as one bare word from the source and from the symbol lines, so quotes,
// brackets, semicolons and every byte up to the space are refused. A leading digit or minus is
// refused too, as it would look like a number: "2nd" and "-x" fail, "x-2" passes. The unsigned
// cast keeps bytes above 127 usable where char is signed.
bool ValidName(const std::string& n) {
  if (n.empty() || n == "this") return false;
  for (char c : n)
    if (c == '"' || c == '(' || c == ')' || c == ';' || static_cast<unsigned char>(c) <= ' ') return false;
  return !(n[0] == '-' || (n[0] >= '0' && n[0] <= '9'));
}

// Ids in use by kind, to give each name without an id the lowest free one from 1.
struct IdPool {
  std::set<int> used;
  int Take() {
    int id = 1;
    while (used.count(id) || id == 1144) ++id;  // 1144 is a flag the game reads
    used.insert(id);
    return id;
  }
  // Finds n ids in a row, since an array element is reached by its distance from the first id.
  // With 3 in use and n = 3, starts 1, 2 and 3 all touch 3, so the block is 4 to 6. A block never
  // spans 1144. There is no upper limit here; AllocateIds checks the end of the block.
  int TakeBlock(int n) {
    for (int first = 1;; ++first) {
      bool free = true;
      for (int k = 0; k < n && free; ++k) free = !used.count(first + k) && first + k != 1144;
      if (free) {
        for (int k = 0; k < n; ++k) used.insert(first + k);
        return first;
      }
    }
  }
};

// One record of the .cht file. Rules and groups sit in rules_ in source order, a group just before
// its contents; the startup and endpass records use the same type but are kept apart and written
// last.
struct RuleRecord {
  int id = 0;
  bool isGroup = false;
  // For a group, the index of the last record inside it, set by CollectRules. For a rule, the byte
  // offset of its body in .gen, known only once BuildFiles has encoded that body.
  int word = 0;
  std::string name;
  const SExpr* form = nullptr;  // rule or group form
  // CollectRules points this at the condition, and the body options start one item later. For
  // startup and endpass it is 1, as their condition is an option.
  std::size_t bodyStart = 0;    // first body item of a rule
  RawNode condition;
  RawNode body;
  BodyScope scope;
};

struct ProcRecord {
  std::string name;
  const SExpr* form = nullptr;
  std::size_t bodyStart = 0;
  RawNode body;
};

// Assembles one program and holds its state, so each program needs a fresh instance. Run first
// collects every name, then gives out ids, then compiles rooms, bodies and conditions against the
// finished symbols, and last lays out the files. Compiling before AllocateIds would find variables
// without ids.
class ProgramAssembler {
 public:
  bool Run(std::string_view source, std::string_view name, AsmOutput& out, std::string& error);

 private:
  void Declare(const SExpr& e);
  void AllocateIds();
  std::size_t ReadBodyOptions(const SExpr& form, std::size_t start, BodyScope& scope, const SExpr** tree,
                              std::vector<std::pair<std::string, Symbol>>* params, int* id, const SExpr** cond);
  RawNode CompileBody(const SExpr& form, std::size_t start, const BodyScope& scope, const SExpr* tree, bool withParams);
  RawNode CompileTree(const SExpr& form, std::size_t start);
  void CollectRules(const SExpr& e, bool inGroup);
  void BuildFiles(AsmOutput& out);
  std::string SymbolText() const;

  // Owns every parsed form. The records, the pending declarations and the enter, leave and room
  // pointers all point into it, so it must not change after parsing.
  std::vector<SExpr> forms_;
  ProgramSymbols syms_;
  // Table sizes in the order ints, strings, objects, objrefs, lists; used only when the program
  // has a (sizes ...) form.
  std::array<int, 5> sizes_{};
  bool explicitSizes_ = false;
  // Declarations waiting for ids: (kind, name, explicit id or INT_MIN, array bounds, the form).
  struct Pending {
    SymKind kind;
    std::string name;
    int id;
    int lower, upper;
    const SExpr* at;
    int proc;  // -1 for a global, else the procedure whose parameter it is
  };
  std::vector<Pending> pending_;
  std::map<int, std::vector<std::pair<std::string, SymKind>>> paramDecls_;
  std::vector<ProcRecord> procs_;
  std::vector<RuleRecord> rules_;
  RuleRecord startup_, endpass_;
  bool haveStartup_ = false, haveEndpass_ = false;
  const SExpr* enter_ = nullptr;
  const SExpr* leave_ = nullptr;
  std::vector<std::pair<int, std::string>> texts_;
  struct Room {
    std::string name;
    int list = 0;
    std::vector<RoomParameter> params;
  };
  std::vector<Room> rooms_;
  std::vector<const SExpr*> roomForms_;
  // Variables, procedures, rules and groups share this one set of names, so a rule cannot take a
  // variable's name. Parameters and locals are not entered here.
  std::map<std::string, const SExpr*> names_;
};

// When ok comes back false the returned kind means nothing. Run calls this just for ok, to tell
// declarations from other forms.
SymKind DeclKind(std::string_view head, bool& ok) {
  ok = true;
  if (head == "int") return SymKind::kInt;
  if (head == "string") return SymKind::kString;
  if (head == "object") return SymKind::kObject;
  if (head == "objref") return SymKind::kObjRef;
  if (head == "list") return SymKind::kList;
  if (head == "intarray") return SymKind::kIntArray;
  if (head == "stringarray") return SymKind::kStringArray;
  ok = false;
  return SymKind::kInt;
}

// Checks one global declaration and queues it. No id is chosen yet, because a later form may claim
// one explicitly.
void ProgramAssembler::Declare(const SExpr& e) {
  bool ok = false;
  const SymKind kind = DeclKind(e.Head(), ok);
  const bool array = kind == SymKind::kIntArray || kind == SymKind::kStringArray;
  // Counts the head word: (int NAME) is 2 items and (intarray NAME LOW HIGH) is 4. One more item
  // is the explicit id, at index want.
  const std::size_t want = array ? 4 : 2;
  if (e.items.size() < want || e.items.size() > want + 1 || !e.items[1].IsSymbol())
    Throw(e, array ? "(" + std::string(e.Head()) + " NAME LOW HIGH [FIRST])"
                   : "(" + std::string(e.Head()) + " NAME [ID])");
  const std::string& name = e.items[1].text;
  if (!ValidName(name)) Throw(e.items[1], "not a usable name: " + name);
  if (names_.count(name)) Throw(e.items[1], name + " is declared twice");
  names_[name] = &e;
  Pending p{kind, name, INT_MIN, 0, 0, &e, -1};
  if (array) {
    // Both bounds belong to the array, so LOW 0 and HIGH 9 make ten elements. The difference limit
    // allows at most 65536.
    if (!e.items[2].IsNumber() || !e.items[3].IsNumber() || e.items[3].number < e.items[2].number ||
        e.items[3].number - e.items[2].number > 65535)
      Throw(e, "array bounds LOW <= HIGH");
    p.lower = CheckInt16(e.items[2], e.items[2].number);
    p.upper = CheckInt32(e.items[3], e.items[3].number);
  }
  if (e.items.size() == want + 1) {
    if (!e.items[want].IsNumber()) Throw(e.items[want], "an id");
    p.id = CheckInt16(e.items[want], e.items[want].number);
    // Negative ids are how locals are numbered, see ReadBodyOptions, so a global may not have one.
    if (p.id < 0) Throw(e.items[want], "global ids are 0 or more; locals are declared in (locals ...)");
  }
  pending_.push_back(p);
}

// Works in two passes: all explicit ids are reserved first, then the rest are filled in around
// them. In one pass, an automatic id could take a number that a later declaration asks for.
// Explicit ids are not compared with each other.
void ProgramAssembler::AllocateIds() {
  std::map<SymKind, IdPool> pools;
  // An array's elements are ordinary ints or strings, so arrays draw from the same pool as single
  // variables. Parameters do as well, which keeps an automatic parameter id apart from the
  // globals.
  auto poolOf = [&](SymKind k) -> IdPool& {
    if (k == SymKind::kIntArray) return pools[SymKind::kInt];
    if (k == SymKind::kStringArray) return pools[SymKind::kString];
    return pools[k];
  };
  for (const Pending& p : pending_) {
    if (p.id == INT_MIN) continue;
    const int n = p.upper - p.lower + 1;
    // An array reserves each element's id: LOW 0, HIGH 4 and FIRST 10 take 10 to 14. Other kinds
    // take one.
    for (int k = 0; k < (p.kind == SymKind::kIntArray || p.kind == SymKind::kStringArray ? n : 1); ++k)
      poolOf(p.kind).used.insert(p.id + k);
  }
  for (Pending& p : pending_) {
    const bool array = p.kind == SymKind::kIntArray || p.kind == SymKind::kStringArray;
    if (p.id == INT_MIN) p.id = array ? poolOf(p.kind).TakeBlock(p.upper - p.lower + 1) : poolOf(p.kind).Take();
    // Checks the last element's id. Ten elements from 32760 would end at 32769 and are refused.
    if (array && p.id + (p.upper - p.lower) > 32767) Throw(*p.at, "the array does not fit 16-bit ids");
    Symbol s{p.kind, p.id, p.lower, p.upper};
    if (p.proc < 0) {
      syms_.globals[p.name] = s;
    } else {
      // Parameters are queued in source order and keep it here, which is the order CompileBody
      // lists them in.
      BodyScope& scope = syms_.procScopes[p.proc];
      scope.params[p.name] = s;
      scope.paramOrder.push_back({p.name, s});
    }
  }
}

// Reads the option lists at the front of a form and returns the index of the first item that is
// not one, where the statements begin. A null id or cond turns that option off: the list then ends
// the options and is left as a statement. A null params makes (params ...) an error. Locals are
// added to scope, so this must run before CompileBody uses it.
std::size_t ProgramAssembler::ReadBodyOptions(const SExpr& form, std::size_t i, BodyScope& scope, const SExpr** tree,
                                              std::vector<std::pair<std::string, Symbol>>* params, int* id,
                                              const SExpr** cond) {
  for (; i < form.items.size() && form.items[i].IsList(); ++i) {
    const SExpr& o = form.items[i];
    const std::string_view h = o.Head();
    if (h == "locals") {
      for (std::size_t k = 1; k < o.items.size(); ++k) {
        const SExpr& d = o.items[k];
        const std::string_view kind = d.Head();
        if ((kind != "int" && kind != "string") || d.items.size() != 2 || !d.items[1].IsSymbol())
          Throw(d, "a local is (int NAME) or (string NAME)");
        const std::string& name = d.items[1].text;
        if (!ValidName(name) || scope.locals.count(name)) Throw(d.items[1], "a local name used twice: " + name);
        Symbol s;
        if (kind == "int") {
          // Locals count down from -1, ints and strings separately: the first int is -1, the
          // second -2, and the first string is again -1. The limits of 127 and 255 let CompileBody
          // pack both counts into one 16-bit value.
          s = Symbol{SymKind::kInt, -(++scope.localInts), 0, 0};
          if (scope.localInts > 127) Throw(d, "at most 127 local integers");
        } else {
          s = Symbol{SymKind::kString, -(++scope.localStrings), 0, 0};
          if (scope.localStrings > 255) Throw(d, "at most 255 local strings");
        }
        scope.locals[name] = s;
        scope.localOrder.push_back({name, s});
      }
    } else if (h == "params") {
      // Only the permission is checked here; Run's first pass has already read the parameters.
      if (!params) Throw(o, "only procedures take parameters");
    } else if (h == "tree") {
      if (o.items.size() != 2) Throw(o, "(tree NODE)");
      *tree = &o.items[1];
    } else if (h == "id" && id) {
      if (o.items.size() != 2 || !o.items[1].IsNumber()) Throw(o, "(id NUMBER)");
      *id = CheckInt16(o.items[1], o.items[1].number);
    } else if (h == "cond" && cond) {
      if (o.items.size() != 2) Throw(o, "(cond CONDITION)");
      *cond = &o.items[1];
    } else {
      break;
    }
  }
  return i;
}

// Builds the tree of one procedure, rule, startup or endpass body. The scope must already hold its
// locals, and for a procedure its parameters with their ids.
RawNode ProgramAssembler::CompileBody(const SExpr& form, std::size_t start, const BodyScope& scope, const SExpr* tree,
                                      bool withParams) {
  Compiler c(syms_, &scope);
  // A (tree ...) gives the whole node explicitly, so no body node is wrapped around it and neither
  // the local counts nor the parameter list is added.
  if (tree) {
    if (start < form.items.size()) Throw(form.items[start], "a body given as (tree ...) has no statements beside it");
    return c.Compile(*tree, Role::kExplicit);
  }
  // The int count goes in the high byte and the string count in the low one: two ints and one
  // string give 2 * 256 + 1 = 513. At the limits, 127 and 255 give 32767, the largest signed
  // 16-bit value.
  RawNode body = GeneralNode(opBody, scope.localInts << 8 | scope.localStrings);
  body.children.push_back(CompileStatements(c, form, start));
  // The parameters become a second child after the statements, one variable node each. A procedure
  // without parameters has just the first child.
  if (withParams && !scope.paramOrder.empty()) {
    RawNode params = Container({});
    for (const auto& [name, s] : scope.paramOrder)
      params.children.push_back(
          GeneralNode(s.kind == SymKind::kString ? opStringVar : opIntVar, CheckInt16(form, s.id)));
    body.children.push_back(std::move(params));
  }
  return body;
}

// Compiles an enter or leave form. There is no scope, so these trees have no locals, and a (tree
// NODE) must be the only item.
RawNode ProgramAssembler::CompileTree(const SExpr& form, std::size_t start) {
  Compiler c(syms_, nullptr);
  if (start < form.items.size() && form.items[start].Head() == "tree") {
    if (form.items[start].items.size() != 2 || start + 1 != form.items.size()) Throw(form, "(enter (tree NODE))");
    return c.Compile(form.items[start].items[1], Role::kExplicit);
  }
  return CompileStatements(c, form, start);
}

// Adds the form's record and then, for a group, its contents depth first, so that a group and all
// it holds are one unbroken run in rules_.
void ProgramAssembler::CollectRules(const SExpr& e, bool inGroup) {
  const bool group = e.Head() == "group";
  RuleRecord r;
  r.isGroup = group;
  r.form = &e;
  std::size_t i = 1;
  if (i < e.items.size() && e.items[i].IsSymbol()) {
    r.name = e.items[i++].text;
    if (!ValidName(r.name) || names_.count(r.name)) Throw(e.items[i - 1], "not a new name: " + r.name);
    names_[r.name] = &e;
  }
  // Asks for the id and at least one item after it, so Run can compile the condition at bodyStart
  // without checking that it exists.
  if (i + 1 >= e.items.size() || !e.items[i].IsNumber())
    Throw(e, group ? "(group [NAME] ID CONDITION RULES...)" : "(rule [NAME] ID CONDITION STATEMENTS...)");
  r.id = CheckInt16(e.items[i], e.items[i].number);
  ++i;
  r.bodyStart = i;  // the condition, then the rest
  // Kept as an index, not a reference, because the recursive calls grow rules_ and may move its
  // records.
  const std::size_t index = rules_.size();
  // A rule's symbol value is its position in rules_, which is also its position in .cht. The
  // rule's own id is a separate number.
  if (!r.name.empty()) syms_.globals[r.name] = Symbol{SymKind::kRule, int(index), 0, 0};
  rules_.push_back(std::move(r));
  if (group) {
    for (std::size_t k = i + 1; k < e.items.size(); ++k) {
      const std::string_view h = e.items[k].Head();
      if (h != "rule" && h != "group") Throw(e.items[k], "a group holds rules and groups");
      CollectRules(e.items[k], true);
    }
    // A group at index 4 holding two rules has them at 5 and 6, so its word is 6. An empty group
    // points at itself.
    rules_[index].word = int(rules_.size()) - 1;
    if (rules_.size() - 1 > 0xFFFF) Throw(e, "too many rules");
  }
  (void)inGroup;
}

// Returns false with error set on the first problem. The enter and leave trees are compiled inside
// BuildFiles, after out.files has been reset, so out is of use only when this returns true.
bool ProgramAssembler::Run(std::string_view source, std::string_view name, AsmOutput& out, std::string& error) {
  try {
    if (!ParseSExprs(source, name, forms_, error)) return false;
    // First pass: every name, so that forms may name what comes later.
    for (const SExpr& f : forms_) {
      const std::string_view h = f.Head();
      bool decl = false;
      DeclKind(h, decl);
      if (!f.IsList() || h.empty()) Throw(f, "a top-level form is (NAME ...)");
      if (decl) {
        Declare(f);
      } else if (h == "sizes") {
        if (f.items.size() != 6) Throw(f, "(sizes INTS STRINGS OBJECTS OBJREFS LISTS)");
        for (int k = 0; k < 5; ++k) {
          const SExpr& v = f.items[std::size_t(k) + 1];
          if (!v.IsNumber() || v.number < 0 || v.number > (k == 0 ? 1048576 : 65536)) Throw(v, "a table size");
          sizes_[std::size_t(k)] = int(v.number);
        }
        explicitSizes_ = true;
      } else if (h == "proc") {
        if (f.items.size() < 2 || !f.items[1].IsSymbol())
          Throw(f, "(proc NAME [(locals ...)] [(params ...)] STATEMENTS...)");
        const std::string& pn = f.items[1].text;
        if (!ValidName(pn) || names_.count(pn)) Throw(f.items[1], "not a new name: " + pn);
        names_[pn] = &f;
        const int number = int(procs_.size());
        syms_.globals[pn] = Symbol{SymKind::kProc, number, 0, 0};
        // Creates the scope even for a procedure without parameters, so that each procedure has an
        // entry.
        syms_.procScopes[number];
        procs_.push_back(ProcRecord{pn, &f, 2, {}});
        int params = 0;
        // Parameters are read in this pass because their ids are given out together with the
        // globals', and their count must be known before any body that calls the procedure is
        // compiled.
        for (std::size_t k = 2; k < f.items.size() && f.items[k].IsList(); ++k) {
          if (f.items[k].Head() != "params") continue;
          std::set<std::string> seen;
          for (std::size_t j = 1; j < f.items[k].items.size(); ++j) {
            const SExpr& d = f.items[k].items[j];
            const std::string_view kind = d.Head();
            if ((kind != "int" && kind != "string") || d.items.size() < 2 || d.items.size() > 3 ||
                !d.items[1].IsSymbol())
              Throw(d, "a parameter is (int NAME [ID]) or (string NAME [ID])");
            if (!ValidName(d.items[1].text) || !seen.insert(d.items[1].text).second)
              Throw(d.items[1], "a parameter name used twice: " + d.items[1].text);
            // The procedure's number marks this as a parameter; AllocateIds then files it in that
            // procedure's scope instead of the globals.
            Pending p{kind == "int" ? SymKind::kInt : SymKind::kString, d.items[1].text, INT_MIN, 0, 0, &d, number};
            if (d.items.size() == 3) {
              if (!d.items[2].IsNumber() || d.items[2].number < 0) Throw(d.items[2], "an id of 0 or more");
              p.id = CheckInt16(d.items[2], d.items[2].number);
            }
            pending_.push_back(p);
            ++params;
          }
        }
        syms_.procParamCount[number] = params;
      } else if (h == "rule" || h == "group") {
        CollectRules(f, false);
      } else if (h == "startup" || h == "endpass") {
        RuleRecord& r = h == "startup" ? startup_ : endpass_;
        bool& have = h == "startup" ? haveStartup_ : haveEndpass_;
        if (have) Throw(f, "a second (" + std::string(h) + ")");
        have = true;
        r.form = &f;
        r.bodyStart = 1;
      } else if (h == "enter" || h == "leave") {
        const SExpr*& slot = h == "enter" ? enter_ : leave_;
        if (slot) Throw(f, "a second (" + std::string(h) + ")");
        slot = &f;
      } else if (h == "text") {
        if (f.items.size() != 3 || !f.items[1].IsNumber() || !f.items[2].IsString()) Throw(f, "(text INDEX \"TEXT\")");
        // BuildFiles writes the text between plain double quotes with no escaping, so a quote
        // inside would end it early.
        if (f.items[2].text.find('"') != std::string::npos)
          Throw(f.items[2], "a quest text cannot hold a double quote");
        texts_.push_back({CheckInt32(f.items[1], f.items[1].number), f.items[2].text});
      } else if (h == "room") {
        if (f.items.size() < 3 || !f.items[1].IsString())
          Throw(f, "(room \"Name\" LIST (param \"name\" int|string VARIABLE)...)");
        if (f.items[1].text.size() > 127) Throw(f.items[1], "a room name longer than 127 bytes");
        // Rooms wait until after AllocateIds, since their lists and parameters may name variables
        // that have no id yet.
        roomForms_.push_back(&f);
      } else {
        Throw(f, "unknown top-level form " + std::string(h));
      }
    }
    AllocateIds();
    // Rooms: their lists and parameters name declared variables.
    for (const SExpr* f : roomForms_) {
      Room room;
      room.name = f->items[1].text;
      Compiler c(syms_, nullptr);
      const SExpr& list = f->items[2];
      if (list.IsNumber()) {
        room.list = CheckInt16(list, list.number);
      } else {
        // Compiled as a reference, the name yields a node whose opcode tells the kind of variable
        // and whose value is its id. Any kind but a list is refused.
        const RawNode l = c.Compile(list, Role::kRef);
        if (l.opcode != opList) Throw(list, "a list");
        room.list = l.Value();
      }
      for (std::size_t k = 3; k < f->items.size(); ++k) {
        const SExpr& p = f->items[k];
        if (p.Head() != "param" || p.items.size() != 4 || !p.items[1].IsString() ||
            (!p.items[2].IsSymbol("int") && !p.items[2].IsSymbol("string")))
          Throw(p, "(param \"name\" int|string VARIABLE)");
        if (p.items[1].text.size() > 127) Throw(p.items[1], "a parameter name longer than 127 bytes");
        RoomParameter rp;
        rp.name = p.items[1].text;
        rp.isString = p.items[2].text == "string";
        if (p.items[3].IsNumber()) {
          rp.variable = CheckInt32(p.items[3], p.items[3].number);
        } else {
          const RawNode v = c.Compile(p.items[3], Role::kRef);
          if (v.opcode != (rp.isString ? opStringVar : opIntVar)) Throw(p.items[3], "a variable of that kind");
          rp.variable = v.Value();
        }
        room.params.push_back(std::move(rp));
      }
      // When rooms share a name, the first one's list is what scripts see; every room is still
      // written to .rht.
      if (!syms_.roomLists.count(room.name)) syms_.roomLists[room.name] = room.list;
      rooms_.push_back(std::move(room));
    }
    // The count is written to .rht as 16 bits.
    if (rooms_.size() > 32767) Throw(forms_.back(), "too many rooms");
    // Second pass: bodies and conditions.
    for (std::size_t n = 0; n < procs_.size(); ++n) {
      ProcRecord& p = procs_[n];
      BodyScope& scope = syms_.procScopes[int(n)];
      const SExpr* tree = nullptr;
      std::vector<std::pair<std::string, Symbol>> params;
      // Passing params allows the (params ...) option; nothing is stored in it.
      const std::size_t start = ReadBodyOptions(*p.form, 2, scope, &tree, &params, nullptr, nullptr);
      p.body = CompileBody(*p.form, start, scope, tree, true);
    }
    for (RuleRecord& r : rules_) {
      const SExpr& f = *r.form;
      // The condition is compiled without a scope, so it cannot use the locals of its rule's body.
      Compiler c(syms_, nullptr);
      r.condition = c.Compile(f.items[r.bodyStart], Role::kCond);
      // A group has a condition but no body of its own.
      if (r.isGroup) continue;
      const SExpr* tree = nullptr;
      const std::size_t start = ReadBodyOptions(f, r.bodyStart + 1, r.scope, &tree, nullptr, nullptr, nullptr);
      r.body = CompileBody(f, start, r.scope, tree, false);
    }
    for (RuleRecord* r : {&startup_, &endpass_}) {
      const SExpr* cond = nullptr;
      const SExpr* tree = nullptr;
      static const SExpr empty = SExpr::List({SExpr::Symbol("startup")});
      const SExpr& f = r->form ? *r->form : empty;
      const std::size_t start = ReadBodyOptions(f, 1, r->scope, &tree, nullptr, &r->id, &cond);
      Compiler c(syms_, nullptr);
      r->condition = cond ? c.Compile(*cond, Role::kCond) : GeneralNode(opTrue);
      r->body = CompileBody(f, start, r->scope, tree, false);
    }
    // The startup and endpass records count towards the 8192, which leaves 8190 for rules and
    // groups together.
    if (rules_.size() + 2 > 8192) Throw(forms_.back(), "more than 8190 rules");
    BuildFiles(out);
    out.sym = SymbolText();
    return true;
  } catch (const AsmError& e) {
    error = std::string(name) + ":" + std::to_string(e.line) + ":" + std::to_string(e.column) + ": " + e.what;
    return false;
  }
}

}  // namespace

// Low byte first: 300 becomes 2C 01. Negative values keep their two's complement bits, so -1
// becomes FF FF.
void Put16(std::vector<std::uint8_t>& out, int v) {
  out.push_back(std::uint8_t(v));
  out.push_back(std::uint8_t(unsigned(v) >> 8));
}

void Put32(std::vector<std::uint8_t>& out, int v) {
  for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(std::uint32_t(v) >> (8 * i)));
}

// Works on a copy because the scrambling is done in place. Each string starts again from the same
// state, so it can be read without the ones before it.
void PutScrambled(std::vector<std::uint8_t>& out, const std::string& bytes) {
  std::string s = bytes;
  if (!s.empty()) ScrambleBytes(s.data(), s.size(), kQuestStringScrambleState);
  out.insert(out.end(), s.begin(), s.end());
}

namespace {

// The length stands unscrambled in front of the bytes and there is no terminator, so a four-byte
// name takes eight bytes.
void PutName32(std::vector<std::uint8_t>& out, const std::string& name) {
  Put32(out, int(name.size()));
  PutScrambled(out, name);
}

// Encodes .gen first, because .pht and .cht hold byte offsets into it that are known only as each
// body is appended. The order of the bodies can change freely, but not the order of the .pht and
// .cht records, whose positions are the symbol values of procedures and rules.
void ProgramAssembler::BuildFiles(AsmOutput& out) {
  QuestProgramFiles& f = out.files;
  f = QuestProgramFiles();
  // Every file counts as present, even one that ends up empty.
  f.hasGen = f.hasTxt = f.hasPht = f.hasCht = f.hasRht = true;
  // Sizes: the largest id of each table (the loader adds one).
  std::array<int, 5> sizes{};
  if (explicitSizes_) {
    sizes = sizes_;
  } else {
    // Raises table k to hold this id. A table that nothing uses stays at 0.
    auto grow = [&](int k, int id) { sizes[std::size_t(k)] = std::max(sizes[std::size_t(k)], id); };
    for (const auto& [n, s] : syms_.globals) switch (s.kind) {
        case SymKind::kInt:
          grow(0, s.id);
          break;
        case SymKind::kString:
          grow(1, s.id);
          break;
        case SymKind::kObject:
          grow(2, s.id);
          break;
        case SymKind::kObjRef:
          grow(3, s.id);
          break;
        case SymKind::kList:
          grow(4, s.id);
          break;
        case SymKind::kIntArray:
          // The last element's id: first id 10 with bounds 0 to 4 gives 14.
          grow(0, s.id + s.upper - s.lower);
          break;
        case SymKind::kStringArray:
          grow(1, s.id + s.upper - s.lower);
          break;
        default:
          break;
      }
    for (const auto& [n, scope] : syms_.procScopes)
      for (const auto& [pn, s] : scope.paramOrder) grow(s.kind == SymKind::kString ? 1 : 0, s.id);
    // Rooms may give plain numbers that no declaration covers, so they are counted too. A negative
    // variable is no table entry and is left out.
    for (const Room& r : rooms_) {
      grow(4, r.list);
      for (const RoomParameter& p : r.params)
        if (p.variable >= 0) grow(p.isString ? 1 : 0, p.variable);
    }
  }
  std::vector<std::uint8_t>& gen = f.gen;
  // The five sizes fill the first 20 bytes, and the enter and leave trees follow with no offsets
  // stored for them. They must stay in this order at the front.
  for (int s : sizes) Put32(gen, s);
  Compiler c(syms_, nullptr);
  // A missing form still writes an empty block, so that both trees are always there.
  const RawNode enter = enter_ ? CompileTree(*enter_, 1) : GeneralNode(opBlock);
  const RawNode leave = leave_ ? CompileTree(*leave_, 1) : GeneralNode(opBlock);
  EncodeNode(enter, gen);
  EncodeNode(leave, gen);
  for (ProcRecord& p : procs_) {
    // The .pht file is nothing but these four-byte offsets, so procedure n is found at byte 4 * n.
    Put32(f.pht, int(gen.size()));
    EncodeNode(p.body, gen);
  }
  for (RuleRecord& r : rules_) {
    // A group's word already holds its last index and must not be overwritten.
    if (r.isGroup) continue;
    r.word = int(gen.size());
    EncodeNode(r.body, gen);
  }
  startup_.word = int(gen.size());
  EncodeNode(startup_.body, gen);
  endpass_.word = int(gen.size());
  EncodeNode(endpass_.body, gen);

  // The count includes startup and endpass, which are always the last two records.
  Put16(f.cht, int(rules_.size()) + 2);
  // Seven bytes, then the condition tree. The tree's length varies, so the records can only be
  // read in sequence.
  auto record = [&](const RuleRecord& r) {
    Put16(f.cht, r.id);
    Put32(f.cht, r.word);
    f.cht.push_back(r.isGroup ? 1 : 0);
    EncodeNode(r.condition, f.cht);
  };
  for (const RuleRecord& r : rules_) record(r);
  record(startup_);
  record(endpass_);

  Put16(f.rht, int(rooms_.size()));
  for (const Room& r : rooms_) {
    PutName32(f.rht, r.name);
    Put16(f.rht, r.list);
    Put32(f.rht, int(r.params.size()));
    for (const RoomParameter& p : r.params) {
      PutName32(f.rht, p.name);
      Put32(f.rht, p.variable);
      Put32(f.rht, p.isString ? 1 : 0);
    }
  }

  std::string txt;
  // One line per text in source order, such as 12 "Hello", ended by CR LF.
  for (const auto& [index, text] : texts_) txt += std::to_string(index) + " \"" + text + "\"\r\n";
  f.txt.assign(txt.begin(), txt.end());
  // The file is scrambled as one run and from a different state than the names, so it has to be
  // complete first.
  if (!f.txt.empty()) ScrambleBytes(f.txt.data(), f.txt.size(), kDataFileScrambleState);
}

// Writes the symbols as lines of words parted by spaces. The name comes last and ValidName keeps
// spaces out of it. An array's line has its first id and both bounds, as in "intarray 10 0 4
// NAME"; for a procedure or rule the number is its index.
std::string ProgramAssembler::SymbolText() const {
  std::vector<std::string> lines;
  for (const auto& [name, s] : syms_.globals) {
    std::string line;
    if (s.kind == SymKind::kIntArray || s.kind == SymKind::kStringArray)
      line = std::string(KindWord(s.kind)) + " " + std::to_string(s.id) + " " + std::to_string(s.lower) + " " +
             std::to_string(s.upper) + " " + name;
    else
      line = std::string(KindWord(s.kind)) + " " + std::to_string(s.id) + " " + name;
    lines.push_back(line);
  }
  // Parameters and locals belong to a procedure's number, not its name. Local ids are negative, as
  // in "local proc:0 int -1 NAME".
  for (const auto& [number, scope] : syms_.procScopes) {
    for (const auto& [name, s] : scope.paramOrder)
      lines.push_back("param " + std::to_string(number) + " " + KindWord(s.kind) + " " + std::to_string(s.id) + " " +
                      name);
    for (const auto& [name, s] : scope.localOrder)
      lines.push_back("local proc:" + std::to_string(number) + " " + KindWord(s.kind) + " " + std::to_string(s.id) +
                      " " + name);
  }
  // The index is the rule's position in rules_, the same number its symbol has. Groups use up an
  // index but have no locals.
  for (std::size_t i = 0; i < rules_.size(); ++i)
    for (const auto& [name, s] : rules_[i].scope.localOrder)
      lines.push_back("local rule:" + std::to_string(i) + " " + KindWord(s.kind) + " " + std::to_string(s.id) + " " +
                      name);
  for (const auto& [key, r] : {std::pair<const char*, const RuleRecord*>{"startup", &startup_}, {"endpass", &endpass_}})
    for (const auto& [name, s] : r->scope.localOrder)
      lines.push_back(std::string("local ") + key + " " + KindWord(s.kind) + " " + std::to_string(s.id) + " " + name);
  std::string text = "sqquest-symbols 1\n";
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

}  // namespace

bool Assemble(std::string_view source, std::string_view name, AsmOutput& out, std::string& error) {
  // Compiling recurses once per level of a statement tree, and a program may
  // nest as deep as the interpreter takes (1,000 levels): a stack of its own.
  bool ok = false;
  // 64 << 20 is 64 MiB. Run turns each AsmError into a false result, so none of them leaves this
  // function; ok means something only if the thread ran.
  const bool ran = plat::thread::RunWithStack(std::size_t(64) << 20, [&] {
    ProgramAssembler a;
    ok = a.Run(source, name, out, error);
  });
  if (!ran) error = "no thread to assemble on";
  return ran && ok;
}

// Adds each extension to outBase as it stands and stops at the first file that fails, leaving
// those already written in place.
bool WriteProgram(const AsmOutput& out, const std::string& outBase, std::string& error) {
  const std::pair<const char*, const std::vector<std::uint8_t>*> files[] = {{".gen", &out.files.gen},
                                                                            {".txt", &out.files.txt},
                                                                            {".pht", &out.files.pht},
                                                                            {".cht", &out.files.cht},
                                                                            {".rht", &out.files.rht}};
  std::error_code ec;
  const fs::path parent = fs::path(outBase).parent_path();
  // The result in ec is not looked at: if the directory cannot be made, opening the first file
  // fails and reports it.
  if (!parent.empty()) fs::create_directories(parent, ec);
  for (const auto& [ext, bytes] : files) {
    std::ofstream f(outBase + ext, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes->data()), std::streamsize(bytes->size()));
    if (!f) {
      error = "cannot write " + outBase + ext;
      return false;
    }
  }
  std::ofstream s(outBase + ".sym", std::ios::binary | std::ios::trunc);
  s << out.sym;
  if (!s) {
    error = "cannot write " + outBase + ".sym";
    return false;
  }
  return true;
}

// Reads back what WriteProgram writes. Only .gen is required; another missing file just leaves its
// flag false, and a missing .sym gives an empty sym. The bytes are kept as stored, still
// scrambled.
bool ReadProgram(const std::string& base, QuestProgramFiles& files, std::string& sym, std::string& error) {
  auto read = [](const std::string& path, std::vector<std::uint8_t>& out) {
    std::ifstream f(path, std::ios::binary);
    // Only a file that cannot be opened counts as missing; an empty one is present with no bytes.
    if (!f) return false;
    out.assign(std::istreambuf_iterator<char>(f), {});
    return true;
  };
  files = QuestProgramFiles();
  files.hasGen = read(base + ".gen", files.gen);
  files.hasTxt = read(base + ".txt", files.txt);
  files.hasPht = read(base + ".pht", files.pht);
  files.hasCht = read(base + ".cht", files.cht);
  files.hasRht = read(base + ".rht", files.rht);
  std::vector<std::uint8_t> s;
  sym = read(base + ".sym", s) ? std::string(s.begin(), s.end()) : std::string();
  if (!files.hasGen) {
    error = "no code file " + base + ".gen";
    return false;
  }
  return true;
}

}  // namespace questasm
