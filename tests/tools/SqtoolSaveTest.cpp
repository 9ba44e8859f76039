// "sqtool save": a save the demo game wrote is described (its sections, the
// raiders per side, the squad's six records in the actor store), loaded headless with every
// reference resolved and a byte-identical round trip, and listed as
// loadable; a damaged copy is refused with the offset and listed with why.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "save/SaveStores.h"
#include "sqtool/Commands.h"
#include "support/DemoFolder.h"
#include "tools/ToolProcess.h"

namespace {

namespace fs = std::filesystem;

int RunSqtoolSave(const std::vector<std::string>& args, std::string& out, std::string& err) {
  std::ostringstream o, e;
  const int rc = sqtool::RunTool(args, o, e);
  out = o.str();
  err = e.str();
  return rc;
}

void WriteBytes(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
  std::ofstream f(p, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TEST(SqtoolSaveTest, DescribesChecksAndListsADemoSave) {
  const sqtest::BuiltDemoFolder& folder = sqtest::DemoFolder();
  ASSERT_TRUE(folder.ok) << folder.error;
  // The demo game saves itself once its level stands.
  {
    std::ofstream scene(folder.game / "Demo" / "SqtoolSaveScene");
    scene << "DoSave sqtool_save_test\n";
  }
  const fs::path saves = folder.game / "Saves";
  const fs::path sav = saves / "sqtool_save_test.sav";
  fs::remove(sav);
  ASSERT_EQ(tooltest::RunSqtoolProcess({"hudshot", folder.game.string(), (folder.root / "save.png").string(), "--exec",
                                        "Demo\\SqtoolSaveScene"}),
            0);
  ASSERT_TRUE(fs::exists(sav));

  std::string out, err;
  ASSERT_EQ(RunSqtoolSave({"save", "info", sav.string()}, out, err), 0) << err;
  for (const char* part : {"version \"DEMO 6.02\"", "SavedLevel@", "StrategicMap@", "level: \"Media.pack\\DEMO",
                           "side 1: 6;", "dead: 0", "6 records 0 1 2 3 4 5"})
    EXPECT_NE(out.find(part), std::string::npos) << part << "\n" << out;

  EXPECT_EQ(tooltest::RunSqtoolProcess({"save", "check", folder.game.string(), sav.string()}), 0)
      << "loaded, every reference resolved, the level section saved again byte for byte";

  // A damaged copy: its version is gone.
  std::ifstream in(sav, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string text = DescrambledSaveText(bytes);
  const std::size_t version = text.find("Version");
  ASSERT_NE(version, std::string::npos);
  text.replace(version, 7, "Versoin");
  const fs::path damaged = saves / "sqtool_save_damaged.sav";
  WriteBytes(damaged, ScrambledSaveBytes(text));
  fs::copy_file(saves / "sqtool_save_test.dsc", saves / "sqtool_save_damaged.dsc",
                fs::copy_options::overwrite_existing);
  EXPECT_EQ(RunSqtoolSave({"save", "info", damaged.string()}, out, err), 1);
  EXPECT_NE(err.find("refused at offset " + std::to_string(version)), std::string::npos) << err;

  ASSERT_EQ(RunSqtoolSave({"save", "list", folder.game.string()}, out, err), 0) << err;
  const std::size_t good = out.find("sqtool_save_test.dsc");
  const std::size_t bad = out.find("sqtool_save_damaged.dsc");
  ASSERT_NE(good, std::string::npos) << out;
  ASSERT_NE(bad, std::string::npos) << out;
  EXPECT_NE(out.substr(good, out.find('\n', good) - good).find("| loadable"), std::string::npos) << out;
  EXPECT_NE(out.substr(bad, out.find('\n', bad) - bad).find("not loadable: not a save"), std::string::npos) << out;
  for (const char* f : {"sqtool_save_test.sav", "sqtool_save_test.dsc", "sqtool_save_test.qst",
                        "sqtool_save_damaged.sav", "sqtool_save_damaged.dsc"})
    fs::remove(saves / f);
}

}  // namespace
