// sqtool save: what a save holds, whether the game loads it, and a folder's
// saves as the load screen lists them.
//   info FILE              sections, actors per side, the stores' blocks and records
//   check GAMEDIR FILE     the save loaded by the game (headless), its references, a round trip
//   list GAMEDIR [--replays]  order, name, time, money, thumbnail, loadable or why
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/GameApplication.h"
#include "core/TextReader.h"
#include "menus/SaveFiles.h"
#include "platform/fs/FileSystem.h"
#include "save/PendingRefs.h"
#include "save/SaveStores.h"
#include "sqtool/Commands.h"
#include "sqtool/Offscreen.h"
#include "sqtool/OffscreenGame.h"
#include "world/World.h"

namespace sqtool {
namespace {

// Reads saves in three ways: as plain text split into parts and tokens, through the running game,
// and as a folder listing. CmdSave picks one by the first word. Info and list share ReadSaveFile,
// SplitSaveText and the token helpers, which hand out views and offsets into one descrambled text,
// so that text has to outlive them. Check loads a scratch copy with the game itself, saves it
// repeatedly and compares level sections taken from the files. The commands that enter a game
// folder resolve their files by paths relative to it.
constexpr std::string_view kSaveVersionText = "DEMO 6.02";

// The top keys of a save's main part, in the writer's order.
const char* const kTopKeys[] = {"Version",          "WasDirtyCheat",    "GameType",      "GameComplexity",
                                "GCType",           "CurrentGameLevel", "CombatSquadID", "CanLeaveCurrentSector",
                                "GameState",        "HUDState",         "Pauser",        "TimeManager",
                                "AutoMovement",     "Camera",           "ConsoleInfo",   "AllMonsters",
                                "AllDeadMonsters",  "SavedLevel",       "NextGUMID",     "NextOtherGUID",
                                "StrategicMap",     "Economy",          "GameStats",     "MainCharDescr",
                                "SkillHighlighter", "MainSelected",     "Special"};

// The result is a view, good only while the text lives, and the token must come from this same
// text, as its offsets count from the start of it.
std::string_view TokenText(std::string_view text, const SaveToken& t) { return text.substr(t.begin, t.end - t.begin); }

// On a failed read the caller's text is left as it was. On success it holds the descrambled form,
// which the rest of the code searches.
bool ReadSaveFile(const std::string& path, std::string& text) {
  std::vector<std::uint8_t> bytes;
  if (!plat::fs::ReadWhole(path, bytes)) return false;
  text = DescrambledSaveText(bytes);
  return true;
}

// The quoted text after the token at `after` (the next '"' ... '"').
std::string QuotedAfter(std::string_view text, std::size_t after) {
  // From Version "DEMO 6.02" with after past the key, this gives DEMO 6.02. A missing quote gives
  // an empty string, the same as an empty quoted text, so callers cannot tell the two apart.
  const std::size_t open = text.find('"', after);
  if (open == std::string_view::npos) return {};
  const std::size_t close = text.find('"', open + 1);
  if (close == std::string_view::npos) return {};
  return std::string(text.substr(open + 1, close - open - 1));
}

struct ActorCounts {
  std::map<int, int> perSide;  // SideIndex -> records
  int dead = 0;
  // npos means nothing was refused; 0 would not do, being a possible offset.
  std::size_t refusedAt = std::string_view::npos;
};

// The actor records of a level section: per side as their records say, and
// those of the dead list. A "Monster" without its "GUMID" refuses the section.
ActorCounts CountActors(std::string_view text, std::size_t base) {
  // base is the section's own position and is added to refusedAt alone, so that the offset
  // reported fits the larger text the section was cut from.
  ActorCounts c;
  const std::vector<SaveToken> tokens = BareSaveTokens(text);
  bool inDead = false;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const std::string_view t = TokenText(text, tokens[i]);
    // The flag is never cleared: each "Monster" after "DeadActors" counts as dead until the scan
    // ends.
    if (t == "DeadActors") inDead = true;
    if (t == "NPCsInCurrentSector" || t == "EndOfLevel") break;
    if (t != "Monster") continue;
    // The key must be the very next token. The count stops at the first record that breaks this,
    // and the caller is expected to test refusedAt before using the numbers.
    if (i + 1 >= tokens.size() || TokenText(text, tokens[i + 1]) != "GUMID") {
      c.refusedAt = base + tokens[i].begin;
      return c;
    }
    if (inDead) {
      ++c.dead;
      continue;
    }
    // Looks for the side inside this record only. Stopping at the next "Monster" keeps a record
    // without "SideIndex" from taking its neighbour's side; such a record is counted under no
    // side. The bound k + 1 makes sure the value after the key exists.
    for (std::size_t k = i + 2; k + 1 < tokens.size(); ++k) {
      const std::string_view key = TokenText(text, tokens[k]);
      if (key == "Monster" || key == "EndOfZMonster") break;
      if (key == "SideIndex") {
        // The view has no terminating zero, which atoi needs, so the token is copied into a string
        // first.
        ++c.perSide[std::atoi(std::string(TokenText(text, tokens[k + 1])).c_str())];
        break;
      }
    }
  }
  return c;
}

// Prints as it goes and stops at the first refusal, so the lines before a refusal have already
// gone out when exit 1 is returned.
int SaveInfo(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 3) {
    err << "usage: sqtool save info FILE\n";
    return 2;
  }
  std::string text;
  if (!ReadSaveFile(args[2], text)) {
    err << "save info: cannot read " << args[2] << "\n";
    return 1;
  }
  const SplitSave split = SplitSaveText(text);
  const std::string_view main = split.main;
  const std::vector<SaveToken> tokens = BareSaveTokens(main);
  // The first token decides whether this is a save at all. A text without tokens is refused at
  // offset 0, since there is no token to take an offset from.
  if (tokens.empty() || TokenText(main, tokens.front()) != "Version") {
    err << "save info: refused at offset " << (tokens.empty() ? 0 : tokens.front().begin) << ": no \"Version\"\n";
    return 1;
  }
  out << args[2] << ": " << text.size() << " bytes, version \"" << QuotedAfter(main, tokens.front().end) << "\"\n";
  out << "sections:";
  std::size_t level = std::string_view::npos;
  for (const SaveToken& t : tokens) {
    const std::string_view key = TokenText(main, t);
    for (const char* top : kTopKeys)
      if (key == top) {
        out << " " << key << "@" << t.begin;
        // Only the first "SavedLevel" sets the start of the level section, though each match is
        // printed.
        if (key == "SavedLevel" && level == std::string_view::npos) level = t.begin;
      }
  }
  out << "\n";
  if (level != std::string_view::npos) {
    const std::size_t end = main.find("EndOfLevel", level);
    if (end == std::string_view::npos) {
      err << "save info: refused at offset " << level << ": the level section has no \"EndOfLevel\"\n";
      return 1;
    }
    // The section ends just before "EndOfLevel", so CountActors stops here at
    // "NPCsInCurrentSector" or when the tokens run out.
    const std::string_view section = main.substr(level, end - level);
    const std::size_t wn = section.find("WorldName");
    out << "level: \"" << (wn == std::string_view::npos ? "" : QuotedAfter(section, wn)) << "\"\n";
    const ActorCounts c = CountActors(section, level);
    if (c.refusedAt != std::string_view::npos) {
      err << "save info: refused at offset " << c.refusedAt << ": a \"Monster\" without its \"GUMID\"\n";
      return 1;
    }
    out << "actors:";
    for (const auto& [side, n] : c.perSide) out << " side " << side << ": " << n << ";";
    out << " dead: " << c.dead << "\n";
  } else {
    out << "level: none\n";
  }
  const std::vector<SectorBlock> blocks = SectorBlocks(split.sectors);
  out << "sector store: " << split.sectors.size() << " bytes, " << blocks.size() << " blocks\n";
  for (const SectorBlock& b : blocks) {
    const std::string_view block = split.sectors.substr(b.begin, b.end - b.begin);
    // The parts are views into text, so the pointer difference gives where the sector store starts
    // in it. With the store at 5000, a block at 120 and a bad record at 30 in the block, the
    // reported offset is 5150.
    const ActorCounts c = CountActors(block, std::size_t(split.sectors.data() - text.data()) + b.begin);
    if (c.refusedAt != std::string_view::npos) {
      err << "save info: refused at offset " << c.refusedAt << ": a \"Monster\" without its \"GUMID\"\n";
      return 1;
    }
    // Living and dead are added together here: 3 dead, 4 on side 0 and 1 on side 2 print as 8
    // actors.
    int actors = c.dead;
    for (const auto& [side, n] : c.perSide) actors += n;
    out << "  \"" << b.worldName << "\" sector " << b.sectorId << ": " << block.size() << " bytes, " << actors
        << " actors\n";
  }
  const std::vector<StoreRecord> records = StoreRecords(split.actors);
  out << "actor store: " << split.actors.size() << " bytes, " << records.size() << " records";
  for (const StoreRecord& r : records) out << " " << r.gumid;
  out << "\n";
  return 0;
}

// The level section of a save file (empty without one).
std::string LevelSectionOfFile(const std::string& path) {
  // Returns a copy, because text ends with this function and a view into it would dangle.
  std::string text;
  if (!ReadSaveFile(path, text)) return {};
  const std::string_view main = SplitSaveText(text).main;
  // The line break in the search text ties the key to the start of a line. It becomes the first
  // byte of the section, equally in each file compared.
  const std::size_t from = main.find("\nSavedLevel");
  // When the key is missing the search starts at 0 just to have a valid position; the test below
  // then returns empty.
  const std::size_t to = main.find("EndOfLevel", from == std::string_view::npos ? 0 : from);
  if (from == std::string_view::npos || to == std::string_view::npos) return {};
  return std::string(main.substr(from, to - from));
}

// Removes what may belong to one scratch name. Results are ignored, as not each of these files
// need exist. The paths are relative, so the game folder must still be current.
void DropScratchSave(const std::string& name) {
  for (const char* ext : {".sav", ".dsc", ".qst"}) plat::fs::Remove("Saves\\" + name + ext);
  plat::fs::Remove("Saves\\Shots\\" + name + ".jpg");
}

int SaveCheck(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 4) {
    err << "usage: sqtool save check GAMEDIR FILE\n";
    return 2;
  }
  // Made absolute before the folder changes, or a relative FILE would be looked up inside the game
  // folder.
  const std::string file = std::filesystem::absolute(args[3]).string();
  const std::filesystem::path back = std::filesystem::current_path();
  std::string unused;
  if (int rc = EnterScreenCommandFolder(args[2], args[3], "save check", unused, err)) return rc;
  int rc = 0;
  // The seed is fixed so that repeated checks start from the same random series.
  GameApplication* app = StartOffscreenGame("save check", 800, 600, {"--seed", "1"}, rc, err);
  if (!app) {
    std::filesystem::current_path(back);
    return rc;
  }
  // The save is copied into the folder's saves under a scratch name: the
  // game reads saves by their game path.
  const char* const scratch[3] = {"__sqtool_check_0", "__sqtool_check_1", "__sqtool_check_2"};
  std::vector<std::uint8_t> bytes;
  plat::fs::MakeFolder("Saves");
  const std::string loaded = std::string("Saves\\") + scratch[0] + ".sav";
  // Its quest-state file goes with it when it has one.
  std::vector<std::uint8_t> quest;
  // The last three letters are swapped and the dot stays: x.sav gives x.qst. A missing quest file
  // is no error, the save is then checked without it.
  const std::string questFile = file.size() > 3 ? file.substr(0, file.size() - 3) + "qst" : file;
  if (std::filesystem::exists(questFile) && plat::fs::ReadWhole(questFile, quest))
    plat::fs::WriteAtomic(std::string("Saves\\") + scratch[0] + ".qst", quest.data(), quest.size());
  if (!plat::fs::ReadWhole(file, bytes) || !plat::fs::WriteAtomic(loaded, bytes.data(), bytes.size())) {
    err << "save check: cannot read " << args[3] << "\n";
    EndOffscreenGame(app);
    std::filesystem::current_path(back);
    return 1;
  }
  // The tally is shared state, so it is cleared before the load and copied after two frames. The
  // copy keeps the four further loads below from changing the numbers reported for this one.
  ThePendingTally() = PendingTally{};
  app->LoadGame(loaded.c_str());
  RunOffscreenFrames(app, 2, 1.0f / 60);
  const PendingTally tally = ThePendingTally();
  // LoadGame's own result is not looked at: whether a game is in progress after the frames decides
  // if the load worked.
  if (!app->IsGameInProgress()) {
    err << "save check: the game did not load it: " << LoggedReason() << "\n";
    rc = 1;
  } else {
    out << "loaded: " << (CurrentWorld() ? "level " + CurrentWorld()->m_LevelName : std::string("no level")) << "\n";
    out << "references: " << tally.resolved << " resolved, " << tally.unresolved << " named nothing\n";
    // Saved and loaded four times over: a load lists the sector's
    // characters the other way round, and the first generation may still
    // settle what the running game had left unsettled (a floor point), so
    // the second and the fourth level sections are compared.
    std::string sections[4];
    // The two scratch names take turns: rounds 0 and 2 write the second name, rounds 1 and 3 the
    // third. Each section is read right after its save, before a later round writes over the file.
    // Each load feeds the next save, so the order save, read, load must stay.
    for (int i = 0; i < 4 && rc == 0; ++i) {
      const std::string name = std::string("Saves\\") + scratch[1 + i % 2] + ".sav";
      if (app->SaveGame(scratch[1 + i % 2], nullptr, 3, false) != 1) {
        err << "save check: the loaded game could not be saved again\n";
        rc = 1;
        break;
      }
      sections[i] = LevelSectionOfFile(name);
      // Read and written again with no frame between: what the load put back
      // is what the next save writes.
      app->LoadGame(name.c_str());
    }
    if (rc == 0) {
      const std::string& a = sections[1];
      const std::string& b = sections[3];
      if (a == b) {
        out << "round trip: the level section saves again byte for byte (" << a.size() << " bytes)\n";
      } else {
        // When one section is the beginning of the other, the loop ends at the shorter length,
        // which is still a valid start for substr. The excerpt begins up to 120 bytes before the
        // difference: a difference at 500 shows bytes 380 to 619 of each section.
        std::size_t at = 0;
        while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
        out << "round trip: the level section differs at byte " << at << ":\n"
            << a.substr(at > 120 ? at - 120 : 0, 240) << "\n----\n"
            << b.substr(at > 120 ? at - 120 : 0, 240) << "\n";
        rc = 1;
      }
    }
    // A reference that named nothing fails the check even when the round trip matched.
    if (tally.unresolved) rc = 1;
  }
  // The game is ended first, then the scratch files go while the game folder is still current, and
  // only then is the old folder restored. Dropping them after the restore would look in the wrong
  // place.
  EndOffscreenGame(app);
  for (const char* name : scratch) DropScratchSave(name);
  std::filesystem::current_path(back);
  return rc;
}

// An entry that cannot be loaded is still listed, with its reason, and does not change the exit
// code.
int SaveList(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() < 3 || args.size() > 4 || (args.size() == 4 && args[3] != "--replays")) {
    err << "usage: sqtool save list GAMEDIR [--replays]\n";
    return 2;
  }
  const std::filesystem::path back = std::filesystem::current_path();
  if (!plat::fs::ChangeFolder(args[2])) {
    err << "save list: no game folder " << args[2] << "\n";
    return 1;
  }
  const bool replays = args.size() == 4;
  const char* folder = replays ? "Saves\\GamePlay\\" : "Saves\\";
  int order = 0;
  for (const std::string& dsc : ListSaveFiles(1000, folder, false)) {
    std::string description;
    // These defaults are what is printed when the description cannot be read or lacks a key: empty
    // texts and money 0.
    std::string name, time, shot;
    int money = 0;
    if (ReadSaveFile(folder + dsc, description)) {
      TextReader r(description.data(), description.size(), false);
      if (r.IsKeyword("Save", true)) name = r.ReadQuoted();
      if (r.IsKeyword("Time", true)) time = r.ReadQuoted();
      if (r.IsKeyword("Money", true)) money = r.ReadInt();
      if (r.IsKeyword("Shot", true)) shot = r.ReadQuoted();
    }
    // The save beside it: the description's name with "sav" (a recording: "rcm").
    const std::string stem = folder + dsc.substr(0, dsc.size() >= 3 ? dsc.size() - 3 : 0);
    // An empty why means loadable, so each failed test must set a text.
    std::string why;
    std::string save;
    // For a recording only the presence of the .rcm file is tested; its content is not read. An
    // ordinary save is read and its version compared as well.
    if (replays) {
      if (!plat::fs::IsFile(stem + "rcm")) why = "no recording beside it";
    } else if (!ReadSaveFile(stem + "sav", save)) {
      why = "no save beside it";
    } else {
      const std::string_view main = SplitSaveText(save).main;
      // Only the first token matters here, as it must be "Version". The quoted text after it has
      // to equal kSaveVersionText exactly.
      const std::vector<SaveToken> tokens = BareSaveTokens(main, 1);
      if (tokens.empty() || TokenText(main, tokens.front()) != "Version")
        why = "not a save";
      else if (const std::string v = QuotedAfter(main, tokens.front().end); v != kSaveVersionText)
        why = "version \"" + v + "\"";
    }
    out << ++order << ". \"" << name << "\" " << dsc << " | " << time << " | $" << money << " | "
        << (shot.empty() ? "no thumbnail" : (plat::fs::IsFile(shot) ? shot : shot + " (missing)")) << " | "
        << (why.empty() ? "loadable" : "not loadable: " + why) << "\n";
  }
  // order is raised once for each entry, so 0 here means that the folder gave none.
  if (order == 0) out << "no saves in " << folder << "\n";
  std::filesystem::current_path(back);
  return 0;
}

}  // namespace

int CmdSave(const Args& args, std::ostream& out, std::ostream& err) {
  // Without a second word sub is empty, matches no command and ends at the usage with exit 2.
  const std::string sub = args.size() > 1 ? args[1] : "";
  if (sub == "info") return SaveInfo(args, out, err);
  if (sub == "check") return SaveCheck(args, out, err);
  if (sub == "list") return SaveList(args, out, err);
  err << "usage: sqtool save info FILE | check GAMEDIR FILE | list GAMEDIR [--replays]\n";
  return 2;
}

}  // namespace sqtool
