// sqtool scenario / scenarios: what a scenario file holds as the game reads
// it (its rules, roles and soldiers, the size of its network form), and the
// list of a game folder's scenarios with each one's verdict.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>

#include "MultiPlayer/Scenario.h"
#include "app/AppScenario.h"
#include "core/TextReader.h"
#include "platform/fs/FileSystem.h"
#include "sqtool/CmdItemSupport.h"
#include "sqtool/Commands.h"
#include "strategic/ai/FacePortraits.h"

namespace sqtool {

namespace {

// A type other than 1 or 2 falls through to "last side", so an unknown number prints that text too
// and is not reported as an error.
const char* GameTypeName(int t) { return t == 1 ? "hold the check place" : t == 2 ? "own the item" : "last side"; }

// Prints a loaded scenario and changes nothing in it. The codec turns item and model references
// into readable text, so CmdScenario calls this before CloseItemGame.
void Describe(const Scenario& s, ScenarioCodec& codec, std::ostream& out) {
  const MatchRules& m = s.rules;
  // Minutes below ten get a leading zero: 7 hours and 5 minutes print as 7:05.
  out << "GUID \"" << s.guid << "\"  sector " << s.sector << "  time " << s.hours << ":" << (s.minutes < 10 ? "0" : "")
      << s.minutes << "\n";
  out << "desc \"" << s.desc << "\"\n";
  out << "rules: " << GameTypeName(m.gameType) << ", pause " << m.pauseTime << " s, time limit " << m.timeLimit
      << " s\n";
  if (m.gameType == kGameCheckPlace)
    out << "  check place " << m.checkPlaceCenter.x << " " << m.checkPlaceCenter.y << " " << m.checkPlaceCenter.z
        << " radius " << m.checkPlaceRadius << ", " << m.timeToSpendOnCheckPlace << " s, defenders colour "
        << m.defenderColour << "\n";
  if (m.gameType == kGameOwnItem) {
    out << "  item definition " << m.itemDefinition << ", owned " << m.timeToOwn << " s, places";
    for (const Vec3& v : m.initialPlaces) out << "  " << v.x << " " << v.y << " " << v.z;
    out << "\n";
  }
  out << s.groundObjects.size() << " ground object(s)\n";
  for (const ScenarioGroundObject& g : s.groundObjects)
    out << "  " << codec.ItemDescription(g.item) << " at " << g.pos.x << " " << g.pos.y << " " << g.pos.z << "\n";
  for (const ScenarioRole& r : s.roles) {
    out << "role \"" << r.name << "\" colour " << r.colour << " AI type " << r.aiType << ", " << r.NumSoldiers()
        << " soldier(s)\n";
    for (const ScenarioSoldier& sd : r.soldiers) {
      // An empty description means there is nothing to show, and the "in hands" part is then left
      // off the line.
      const std::string hands = sd.HandsItemDescription(codec);
      out << "  " << sd.name << " (" << codec.ModelName(sd.model) << ") at " << sd.pos.x << " " << sd.pos.y << " "
          << sd.pos.z << ", " << sd.inventory.size() << " item(s)";
      if (!hands.empty()) out << ", in hands: " << hands;
      out << "\n";
    }
  }
  // The buffer is filled only to learn its size. A failed WriteNet changes this one line of the
  // output and not the verdict, which depends on loading alone.
  std::vector<std::uint8_t> net;
  if (s.WriteNet(net))
    out << "network form " << net.size() << " bytes\n";
  else
    out << "network form: a count does not fit its byte\n";
}

// A source file is plain text; the game folder's are scrambled.
bool LoadEither(const std::vector<std::uint8_t>& bytes, const std::string& name, Scenario& s, std::string& why) {
  ScenarioCodec& codec = GameScenarioCodec();
  // The plain reading comes first. Each pass builds a new reader over the same bytes, so the
  // second starts again from the beginning.
  for (bool scrambled : {false, true}) {
    TextReader r(bytes.data(), bytes.size(), scrambled);
    r.NameMemory(name);
    if (s.Load(r, codec, &why)) return true;
    // A missing GUID is taken as the sign of the wrong form, and only then is the scrambled
    // reading tried. Any other message is final, so the reason shown belongs to the reading that
    // got past the GUID. The test relies on the wording of Load's message: if that changes,
    // scrambled files are refused after the first pass.
    if (why.find("GUID expected") == std::string::npos) return false;
  }
  return false;
}

// OpenItemGame has to come first, because the portrait table is loaded by a path relative to the
// game folder. An empty table gives only a warning, and the command goes on.
bool OpenScenarioGame(const std::string& folder, std::ostream& err) {
  if (!OpenItemGame(folder, err)) return false;
  SetScenarioCodec(&GameScenarioCodec());
  PatrolPortraits().Load("Ini\\ActorsBase.ini");
  if (PatrolPortraits().Count() == 0) err << "Ini\\ActorsBase.ini names no actor model\n";
  return true;
}

}  // namespace

int CmdScenario(const Args& args, std::ostream& out, std::ostream& err) {
  std::string file, game = ".";
  // Starts at 1 because args[0] is the command's own name.
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--game" && i + 1 < args.size())
      game = args[++i];
    else if (file.empty())
      file = args[i];
    else
      file.clear(), i = args.size();
  }
  // Reached with no FILE and also with two: a second name clears the first and ends the loop, so
  // "scenario a b" prints the usage.
  if (file.empty()) {
    err << "usage: sqtool scenario FILE [--game DIR]\n"
           "  FILE: a scenario file, plain (data/) or scrambled (a game folder's); DIR: the game folder whose\n"
           "  items and actor models it names (default .). Exit 1 when the game would refuse it.\n";
    return 2;
  }
  // FILE is read before the game folder is opened, so a relative path still counts from the folder
  // the tool was started in.
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    err << "scenario: " << file << " cannot be read\n";
    return 1;
  }
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::string old = plat::fs::CurrentFolder();
  if (!OpenScenarioGame(game, err)) return 1;
  Scenario s;
  std::string why;
  const bool ok = LoadEither(bytes, file, s, why);
  if (ok) Describe(s, GameScenarioCodec(), out);
  CloseItemGame();
  plat::fs::ChangeFolder(old);
  if (!ok) {
    // A refusal is a result of the command, so it goes to the normal output, while usage and read
    // errors go to err.
    out << "refused: " << why << "\n";
    return 1;
  }
  out << "playable\n";
  return 0;
}

int CmdScenarios(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 2) {
    err << "usage: sqtool scenarios GAMEDIR\n  The scenarios under GAMEDIR/Scenarios, each with its verdict;"
           " exit 1 when one is refused.\n";
    return 2;
  }
  const std::string old = plat::fs::CurrentFolder();
  if (!OpenScenarioGame(args[1], err)) return 1;
  int refused = 0;
  // The path is relative, so this works only once the game folder is open.
  const std::vector<ScenarioEntry> list = ListScenarios("Scenarios");
  for (const ScenarioEntry& e : list) {
    // A new Scenario for each entry keeps what one file loaded out of the next.
    Scenario s;
    std::string why;
    const bool ok = s.LoadFile(e.path, GameScenarioCodec(), &why);
    refused += ok ? 0 : 1;
    // The GUID, game type, role count and sector come from the list entry, not from the loaded
    // scenario, so a refused file still gets a full line.
    out << e.path << "  \"" << e.guid << "\"  " << GameTypeName(e.gameType) << ", " << e.numRoles << " role(s), "
        << e.sector << ": " << (ok ? "playable" : "refused: " + why) << "\n";
  }
  out << list.size() << " scenario(s), " << refused << " refused\n";
  CloseItemGame();
  plat::fs::ChangeFolder(old);
  // One refusal is enough for exit 1; an empty list counts none and gives 0.
  return refused ? 1 : 0;
}

}  // namespace sqtool
