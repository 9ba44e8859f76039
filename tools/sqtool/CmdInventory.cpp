// sqtool inventory: an actor read as the game reads it into the real body
// doll, printed as a tree of pockets, cells and nested sets with weights;
// the doll's save block or network form written, or one read back in.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Monster/actors/ZMonster.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "inventory/pockets/ItemNet.h"
#include "inventory/pockets/PocketData.h"
#include "inventory/pockets/PocketSet.h"
#include "inventory/pockets/PocketTypes.h"
#include "items/InventoryNames.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "sqtool/ActorReading.h"
#include "sqtool/Commands.h"

namespace sqtool {
namespace {

void InventoryUsage(std::ostream& err) {
  err << "usage: sqtool inventory GAMEDIR [FILE] [--group] [--seed N] [--level L] [--strict]\n"
         "                         [--save OUT] [--net OUT] [--load BLOCK | --read-net BIN]\n"
         "  FILE        an actor definition (Squad\\Hale) read into the real doll\n"
         "  --strict    exit 1 when an item fits nowhere\n"
         "  --save OUT  the doll's save block; --net OUT its network form\n"
         "  --load BLOCK / --read-net BIN  a saved block or network form read into an empty doll\n";
}

// Reads in binary, so the string holds the bytes just as they lie on disk, zeros and line ends
// included; both the text block and the network form come through here. False means the file did
// not open: an empty file gives an empty string and true.
bool ReadFileText(const std::string& path, std::string& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return true;
}

bool WriteBytes(const std::string& path, const void* data, std::size_t size) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(static_cast<const char*>(data), std::streamsize(size));
  return bool(f);
}

std::string Grams(float grams) {
  char b[32];
  std::snprintf(b, sizeof b, "%.0f g", double(grams));
  return b;
}

// Goes depth first: an item's own pockets are printed right below it by a further call with depth
// + 1, and the recursion ends at items whose Stuff is null. The indent is two spaces plus two for
// each depth, so the doll's own items start at column 2 and the items inside one of them at column
// 4.
void PrintSet(const PocketSet& set, int depth, std::ostream& out) {
  const std::string indent(std::size_t(depth) * 2 + 2, ' ');
  auto print = [&](const PocketData* pocket, bool pin) {
    if (!pocket->m_Items) return;
    const char* place = PocketPlaceName(pocket->m_Type);
    for (const Item* it = pocket->m_Items; it; it = it->next) {
      out << indent << (place ? place : "pocket");
      if (!pin && !pocket->m_SingleItem) out << " [" << it->CellX << "," << it->CellY << "]";
      out << ": " << (it->This ? it->This->Name : std::string("(no definition)"));
      if (const ItemDef* ammo = it->GetAmmoDef()) out << " loaded " << ammo->Name << " x" << it->GetRounds();
      out << "  " << Grams(it->GetWeight()) << "\n";
      if (it->Stuff) PrintSet(*it->Stuff, depth + 1, out);
    }
  };
  for (const PocketData* pocket : set.m_Pockets) print(pocket, false);
  for (const PinPocket* pin : set.m_Pins) print(pin, true);
}

// Without an actor, as for a set read from a file, the weight stands alone, since the capacity
// comes from the actor's skills.
void PrintDoll(const std::string& who, const PocketSet& doll, ZMonster* actor, std::ostream& out) {
  out << who << "  " << Grams(doll.TotalWeight());
  if (actor) {
    const int capacity = actor->SkillInfo.GetCarryCapacity();
    char ratio[32];
    // A capacity of zero or less shows a load of 0.00 instead of dividing by it; 12000 g carried
    // against 40000 prints 0.30.
    std::snprintf(ratio, sizeof ratio, "%.2f", capacity > 0 ? double(doll.TotalWeight()) / capacity : 0.0);
    out << " of " << capacity << " g (load " << ratio << ")";
  }
  out << "\n";
  PrintSet(doll, 0, out);
}

}  // namespace

int CmdInventory(const Args& args, std::ostream& out, std::ostream& err) {
  std::string game, file, saveOut, netOut, loadBlock, readNet;
  bool group = false, strict = false;
  long seed = 1, level = 0;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument and moves i past it, so the loop does not see it again. The whole
    // word must be a decimal number: "12x" stops at the x and fails, and an empty word, where
    // strtol stops at the end at once, is caught by the last test.
    auto number = [&](long& v) {
      if (i + 1 >= args.size()) return false;
      char* end = nullptr;
      v = std::strtol(args[++i].c_str(), &end, 10);
      return end && *end == 0 && !args[i].empty();
    };
    // An empty value is refused because further down an empty string means that the option was not
    // given.
    auto word = [&](std::string& v) {
      if (i + 1 >= args.size()) return false;
      v = args[++i];
      return !v.empty();
    };
    bool good = true;
    if (a == "--group") {
      group = true;
    } else if (a == "--strict") {
      strict = true;
    } else if (a == "--seed") {
      good = number(seed);
    } else if (a == "--level") {
      good = number(level) && level >= -1000000 && level <= 1000000;
    } else if (a == "--save") {
      good = word(saveOut);
    } else if (a == "--net") {
      good = word(netOut);
    } else if (a == "--load") {
      good = word(loadBlock);
    } else if (a == "--read-net") {
      good = word(readNet);
    } else if (game.empty() && !a.empty() && a[0] != '-') {
      // The first bare word is the game folder and the second the file, wherever the options
      // stand; a third falls through to the usage text.
      game = a;
    } else if (file.empty() && !a.empty() && a[0] != '-') {
      file = a;
    } else {
      good = false;
    }
    if (!good) return InventoryUsage(err), 2;
  }
  const bool reading = !loadBlock.empty() || !readNet.empty();
  // Just one source is accepted. The second test is true both when neither a file nor a block is
  // given (true == true) and when both are (false == false); --load and --read-net exclude each
  // other, and --group goes only with a file.
  if (game.empty() || (file.empty() == !reading) || (!loadBlock.empty() && !readNet.empty()) || (group && reading)) {
    InventoryUsage(err);
    return 2;
  }
  // Paths are the caller's: the reading works inside the game folder.
  namespace fs = std::filesystem;
  if (!saveOut.empty()) saveOut = fs::absolute(saveOut).string();
  if (!netOut.empty()) netOut = fs::absolute(netOut).string();
  std::string input;
  const std::string& inputPath = loadBlock.empty() ? readNet : loadBlock;
  // Read before the session is opened, while the path still counts from the caller's folder; the
  // messages can then show it as it was typed.
  if (reading && !ReadFileText(inputPath, input)) {
    err << "inventory: cannot read " << inputPath << "\n";
    return 1;
  }

  ActorReading session(game, level, seed, err);
  if (!session.ok()) return 1;
  int code = 0;
  // Each doll printed, with the actor it belongs to (none for a read block).
  std::unique_ptr<PocketSet> loose;
  const PocketSet* first = nullptr;
  if (reading) {
    loose.reset(CreatePocketSet(pkMonster));
    std::string why;
    bool read = false;
    if (!loadBlock.empty()) {
      TextReader r(input.data(), input.size(), false);
      read = loose->Load(r, &why);
    } else {
      std::size_t used = 0;
      read = ReadPocketSetNet(*loose, reinterpret_cast<const std::uint8_t*>(input.data()), input.size(), &used, &why);
      // The network form must fill the file: with 120 bytes of input and 112 used it is refused
      // with "8 bytes after the form".
      if (read && used != input.size()) {
        read = false;
        why = std::to_string(input.size() - used) + " bytes after the form";
      }
    }
    if (!read) {
      std::string logged;
      // Line ends are stripped from a copy of each log line, so that the refusal fits on one line
      // with "; " between its parts.
      for (std::string line : session.TakeLog()) {
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        logged += (logged.empty() ? "" : "; ") + line;
      }
      // The inner refusal (a container's own pockets) is in the log.
      err << "inventory: " << inputPath << " is refused: " << why << (why.empty() || logged.empty() ? "" : "; ")
          << logged << "\n";
      return 1;
    }
    PrintDoll(inputPath, *loose, nullptr, out);
    first = loose.get();
  } else {
    std::string shownPath;
    const std::vector<ZMonster*> read = session.Read(file, nullptr, group, "inventory", shownPath, err);
    if (read.empty()) return 1;
    out << shownPath << "  seed " << seed << "  level " << level << (group ? "  group" : "") << "\n";
    for (ZMonster* a : read) {
      if (!a->Inventory) continue;
      out << "\n";
      PrintDoll(a->Name ? a->Name : "(no name)", *a->Inventory, a, out);
    }
    // What fit nowhere (the game destroys it and says so).
    for (const std::string& line : session.TakeLog()) {
      // The losses are recognised by the wording of the log messages, so a change to those texts
      // has to be made here too.
      const bool lost =
          line.find("fits nowhere") != std::string::npos || line.find("has no place") != std::string::npos;
      if (!lost) continue;
      err << (strict ? "problem: " : "note: ") << line << "\n";
      if (strict) code = 1;
    }
    // With --group the forms are those of the first actor alone. If that one has no doll the
    // command fails here, after the others have been printed.
    first = read.front()->Inventory;
    if (!first) {
      err << "inventory: " << shownPath << " gives an actor without pockets\n";
      return 1;
    }
  }
  // The first doll's forms.
  const PocketSet& doll = *first;
  if (!saveOut.empty()) {
    std::string text;
    TextWriter w(&text);
    doll.Save(w);
    w.Close();
    // A failed write is remembered in code and does not keep the network form from being tried.
    if (!WriteBytes(saveOut, text.data(), text.size())) {
      err << "inventory: cannot write " << saveOut << "\n";
      code = 1;
    }
  }
  if (!netOut.empty()) {
    std::vector<std::uint8_t> bytes;
    if (!WritePocketSetNet(doll, bytes)) {
      err << "inventory: the doll has no network form\n";
      code = 1;
    } else if (!WriteBytes(netOut, bytes.data(), bytes.size())) {
      err << "inventory: cannot write " << netOut << "\n";
      code = 1;
    }
  }
  return code;
}

}  // namespace sqtool
