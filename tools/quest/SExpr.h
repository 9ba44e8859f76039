// S-expressions of the quest assembler: lists, symbols, integers and strings
// with their place in the source. Strings take the escapes \" \\ \n \r \t
// and \xHH, so any byte can stand in one (the printer writes every byte
// outside printable ASCII so); ";" starts a comment to the line end.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace questasm {

struct SExpr {
  enum Kind { kList, kSymbol, kNumber, kString };
  Kind kind = kList;
  std::string text;  // symbol name or string bytes
  std::int64_t number = 0;
  std::vector<SExpr> items;
  int line = 0, column = 0;

  bool IsList() const { return kind == kList; }
  bool IsSymbol(std::string_view name = {}) const { return kind == kSymbol && (name.empty() || text == name); }
  bool IsNumber() const { return kind == kNumber; }
  bool IsString() const { return kind == kString; }
  // The head symbol of a list ("" when none).
  std::string_view Head() const {
    return kind == kList && !items.empty() && items[0].kind == kSymbol ? std::string_view(items[0].text) : "";
  }

  static SExpr Symbol(std::string name);
  static SExpr Number(std::int64_t v);
  static SExpr String(std::string bytes);
  static SExpr List(std::vector<SExpr> items);
};

// Every top-level form of the text; false with "NAME:LINE:COLUMN: why" in `error`.
bool ParseSExprs(std::string_view text, std::string_view name, std::vector<SExpr>& out, std::string& error);

// The text of one expression on one line; ParseSExprs reads it back as it was.
std::string PrintSExpr(const SExpr& e);
// Several lines, nested lists indented, short lists kept on one line.
std::string PrintSExprPretty(const SExpr& e, int indent = 0, int width = 100);
std::string QuoteString(std::string_view bytes);

}  // namespace questasm
