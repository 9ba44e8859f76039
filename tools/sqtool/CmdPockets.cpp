// sqtool pockets [GAMEDIR] [--type T] [--item KEY] [--check]: the pocket
// types of a game folder as its "Ini\Pockets.ini" leaves them: cells, single
// slot or grid, access time and the items each takes; --item: the types that
// take an item; --check: every record the game skips and why (exit 1 if any).
#include <charconv>
#include <cstdio>
#include <ostream>
#include <string>

#include "inventory/pockets/ContainmentRules.h"
#include "inventory/pockets/PocketTypes.h"
#include "items/ItemDefs.h"
#include "sqtool/CmdItemSupport.h"
#include "sqtool/Commands.h"

namespace sqtool {
namespace {

// Lists what each pocket type accepts in a game folder, or answers which types accept one item, or
// reports the rule records that were skipped. CmdPockets opens the folder's item data, loads the
// ContainmentRules and runs one of these reports; TypeOf turns the --type text into a type number
// and TypeLine prints one type. Item definitions are looked up while the folder is open, so
// CloseItemGame comes after the reports.
int TypeOf(const std::string& text) {
  int t = PocketTypeByName(text);
  if (t >= 0) return t;
  const char* end = text.data() + text.size();
  // Reached when the text is no known name. The whole text must be a number in range: "3" can
  // pass, "3a" leaves a rest and gives -1.
  auto [p, ec] = std::from_chars(text.data(), end, t);
  return ec == std::errc() && p == end && IsPocketType(t) ? t : -1;
}

void TypeLine(std::ostream& out, const ContainmentRules& rules, int t) {
  const PocketLayout& l = PocketLayoutOf(t);
  char head[96];
  std::snprintf(head, sizeof head, "%2d %-22s %dx%d %s %.1f s ", t, PocketTypeName(t), l.cols, l.rows,
                l.single ? "S" : "G", double(l.accessTime));
  out << head;
  bool first = true;
  for (int i : rules.AllowedIndexes(t)) {
    const ItemDef* d = GetItemDef(i);
    // An index without a definition is still shown, as "#12" for index 12, so the list stays
    // complete.
    out << (first ? "" : ", ") << (d ? d->Name : "#" + std::to_string(i));
    first = false;
  }
  out << (first ? "(nothing)" : "") << "\n";
}

}  // namespace

int CmdPockets(const Args& args, std::ostream& out, std::ostream& err) {
  std::string folder = ".", type, item;
  bool check = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    // If several options are given, --check wins over --item and --item over --type, by the order
    // of the branches further down.
    if (args[i] == "--check") {
      check = true;
    } else if ((args[i] == "--type" || args[i] == "--item") && i + 1 < args.size()) {
      (args[i] == "--type" ? type : item) = args[i + 1];
      ++i;
    } else if (args[i].rfind("--", 0) == 0) {
      err << "usage: sqtool pockets [GAMEDIR] [--type T] [--item KEY] [--check]\n";
      return 2;
    } else {
      folder = args[i];
    }
  }
  // From here on the branches set `code` instead of returning, so that CloseItemGame is reached on
  // every path.
  if (!OpenItemGame(folder, err)) return 1;
  ContainmentRules rules;
  rules.Load();
  int code = 0;
  if (check) {
    for (const std::string& s : rules.Skipped()) out << "Ini\\Pockets.ini " << s << "\n";
    out << rules.Skipped().size() << " record(s) skipped\n";
    code = rules.Skipped().empty() ? 0 : 1;
  } else if (!item.empty()) {
    const ItemDef* d = FindItemDef(item);
    if (!d) {
      err << "sqtool pockets: no item \"" << item << "\"\n";
      code = 1;
    } else {
      for (int t = 0; t < kPocketTypeCount; ++t)
        if (rules.Allows(t, d->Index)) out << t << " " << PocketTypeName(t) << "\n";
    }
  } else if (!type.empty()) {
    const int t = TypeOf(type);
    if (t < 0) {
      err << "sqtool pockets: no pocket type \"" << type << "\"\n";
      code = 1;
    } else {
      TypeLine(out, rules, t);
    }
  } else {
    for (int t = 0; t < kPocketTypeCount; ++t) TypeLine(out, rules, t);
  }
  CloseItemGame();
  return code;
}

}  // namespace sqtool
