// The quest assembler: a program written as S-expressions (see
// docs/quests.md) becomes the five files of a compiled quest program and a
// symbol file; the dump turns a program back into that form. Programs for
// tests, fuzz seeds and the demo folder are made with it.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "quest/SExpr.h"
#include "quest/script/Interpreter.h"

namespace questasm {

// Changes whenever the assembler writes other bytes for the same source (the
// demo folder's builder makes its programs again then).
inline constexpr const char* kAssemblerVersion = "quest-asm 1";

// A node exactly as the code file encodes it. The general form keeps its -1
// value and -2 name prefixes in order; the other forms by opcode: pair (4,
// 52), int32 (30, 68, 69), string literal (35) and text reference (106).
struct RawItem {
  bool isName = false;
  int value = 0;
  std::string name;  // descrambled bytes, case as stored
  bool operator==(const RawItem&) const = default;
};

struct RawNode {
  int opcode = 0;
  std::vector<RawItem> items;
  std::vector<RawNode> children;
  int value = 0, second = 0;  // pair and int32 forms
  std::string text;           // literal form
  std::vector<int> words;     // text reference form: 1 or 3 words
  bool operator==(const RawNode&) const = default;

  // The node's value and text as the loader sees them (the last prefix of each kind).
  int Value() const;
  const RawItem* Name() const;
};

enum class NodeForm { kGeneral, kPair, kInt32, kLiteral, kTextRef };
NodeForm FormOf(int opcode);

void EncodeNode(const RawNode& node, std::vector<std::uint8_t>& out);
// Decodes one node at `pos` with the loader's checks; false with `error`.
bool DecodeNode(const std::vector<std::uint8_t>& data, std::size_t& pos, RawNode& out, std::string& error);

// The hash value the loader's task preparation gives an event pattern.
int EventPatternValue(std::string_view text);

struct AsmOutput {
  QuestProgramFiles files;
  std::string sym;  // the symbol file: names of variables, procedures, rules
};

// Assembles a program; false with "NAME:LINE:COLUMN: why" in `error`.
bool Assemble(std::string_view source, std::string_view name, AsmOutput& out, std::string& error);
// Writes OUTBASE.gen/.txt/.pht/.cht/.rht and OUTBASE.sym (host paths).
bool WriteProgram(const AsmOutput& out, const std::string& outBase, std::string& error);
// The files of a compiled program at a host base path, and its symbol file ("" when none).
bool ReadProgram(const std::string& base, QuestProgramFiles& files, std::string& sym, std::string& error);

// The program in the assembler's form: building that text again gives the
// same five files. False with `error` when a file cannot be decoded.
bool DumpProgram(const QuestProgramFiles& files, std::string_view sym, std::string& out, std::string& error);

// ---- Symbols (shared by the assembler and the dump) -------------------------------

enum class SymKind { kInt, kString, kObject, kObjRef, kList, kIntArray, kStringArray, kProc, kRule };

struct Symbol {
  SymKind kind = SymKind::kInt;
  int id = 0;
  int lower = 0, upper = 0;  // arrays
};

// Names visible in one body: its locals and, in a procedure, its parameters.
struct BodyScope {
  std::map<std::string, Symbol> locals;
  std::map<std::string, Symbol> params;
  std::vector<std::pair<std::string, Symbol>> localOrder, paramOrder;
  int localInts = 0, localStrings = 0;
};

struct ProgramSymbols {
  std::map<std::string, Symbol> globals;  // variables, objects, lists, arrays, procedures, rules
  std::map<int, BodyScope> procScopes;    // by procedure number
  std::map<int, int> procParamCount;
  std::map<std::string, int> roomLists;  // room name -> list number
};

// Compiles one expression, statement or condition in a body's scope (the dump's check).
class Compiler;

}  // namespace questasm
