// sqtool combine GAMEFOLDER "dropped entry" "target entry": drops one item on
// another as the inventory does (no actor: nothing is queued) and shows the
// answer and both items after.
#include <memory>
#include <ostream>

#include "core/TextReader.h"
#include "items/CombineItems.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "sqtool/CmdItemSupport.h"
#include "sqtool/Commands.h"

namespace sqtool {

int CmdCombine(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() < 4) {
    err << "usage: combine GAMEFOLDER \"dropped entry\" \"target entry\"\n";
    return 2;
  }
  if (!OpenItemGame(args[1], err)) return 1;
  auto read = [](const std::string& text) {
    TextReader r(text.data(), text.size(), false);
    return LoadItemSpec(r);
  };
  Item* dropped = read(args[2]);
  Item* target = read(args[3]);
  int code = 0;
  if (!dropped || !target) {
    err << "combine: an entry names no item\n";
    code = 1;
  } else {
    out << "can combine: " << (CanCombineItems(dropped, target) ? "yes" : "no") << "\n";
    bool done = false;
    Item* result = CombineItems(nullptr, dropped, target, done, false);
    out << "done: " << (done ? "yes" : "no")
        << "\nresult: " << (result ? result == target ? "the target" : result->This->Name : std::string("none"))
        << "\n";
    out << "dropped item after:\n";
    // A dropped item copied into its target is the caller's to dispose of.
    if (result)
      out << "  (copied into the target)\n";
    else
      DescribeItem(out, dropped, 2);
    out << "target item after:\n";
    DescribeItem(out, target, 2);
  }
  delete dropped;
  delete target;
  CloseItemGame();
  return code;
}

}  // namespace sqtool
