// The assembler's compiler of single forms, shared with the dump, which
// checks every form it prints by compiling it again.
#pragma once
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "quest/QuestAsm.h"

namespace questasm {

struct AsmError {
  int line = 0, column = 0;
  std::string what;
};

[[noreturn]] void Throw(const SExpr& at, const std::string& what);

// What a place in a form expects: a value, a condition, a statement, a
// variable or structure, or (inside raw forms) a node written out in full.
enum class Role { kExpr, kCond, kStmt, kRef, kExplicit };

struct FormDef {
  const char* name;
  int opcode;
  int fixedValue;  // kAnyValue: from the shape
  const char* shape;
};
inline constexpr int kAnyValue = INT_MIN;

// The dump's placeholders for children already checked: a symbol that starts
// with this byte compiles to a marker node of this opcode, its value the index.
inline constexpr char kPlaceholderMark = '\x01';
inline constexpr int kPlaceholderOpcode = 0x10000;

// The table of named forms, in the order the dump prefers them.
const std::vector<FormDef>& Forms();

class Compiler {
 public:
  Compiler(const ProgramSymbols& symbols, const BodyScope* body) : syms_(symbols), body_(body) {}
  RawNode Compile(const SExpr& e, Role role) const;

  const Symbol* Find(const std::string& name) const;

 private:
  RawNode Atom(const SExpr& e, Role role) const;
  RawNode Raw(const SExpr& e) const;
  RawNode Shaped(const SExpr& e, const FormDef& f) const;
  RawNode Special(const SExpr& e, bool& handled) const;
  RawNode VariableNode(const SExpr& at, const Symbol& s) const;
  int RuleIndex(const SExpr& e) const;
  int ProcNumber(const SExpr& e) const;

  const ProgramSymbols& syms_;
  const BodyScope* body_;
};

// A general node: opcode, its value (a -1 prefix when not 0), its name (a
// -2 prefix when given) and children.
RawNode GeneralNode(int opcode, int value = 0, const std::string* name = nullptr);
RawNode Container(std::vector<RawNode> children);
int CheckInt16(const SExpr& at, std::int64_t v);
// The statements form.items[start..]: one stands as it is, several (or none) make a block.
RawNode CompileStatements(const Compiler& c, const SExpr& form, std::size_t start);
int CheckInt32(const SExpr& at, std::int64_t v);

// The program files' encoding: little-endian numbers, scrambled text.
void Put16(std::vector<std::uint8_t>& out, int v);
void Put32(std::vector<std::uint8_t>& out, int v);
void PutScrambled(std::vector<std::uint8_t>& out, const std::string& bytes);
// The signed 16-bit number at p (p + 2 within d).
inline int Get16(const std::vector<std::uint8_t>& d, std::size_t p) {
  return std::int16_t(std::uint16_t(d[p] | d[p + 1] << 8));
}

}  // namespace questasm
