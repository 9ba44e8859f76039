/*
 * Runs the game's entry points in a temporary folder and checks how far each start gets.
 * CheckInstallation reports one problem at a time as text, and a helper reads that text to build a
 * complete folder step by step, which the test then damages again. RunGame and StartGame are
 * judged by their exit code (0 for a request carried out, 1 for a folder that cannot be played, 2
 * for a bad option) and by what they print. That "Config.sqc" does not exist afterwards serves as
 * the sign that start-up went no further.
 */
#include "AppTestSupport.h"
#include "app/Entry.h"
#include "app/Installation.h"
#include "core/Log.h"
#include "packages/PackWriter.h"
#include "platform/fs/FileSystem.h"
#include "platform/msgbox/MessageBox.h"

namespace {

class StartUp : public sqtest::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    plat::msgbox::SetHeadless(true);
    SetShellHooks(&hooks);
  }
  // The shell must let go of hooks first, because it is a member of this fixture and dies with it.
  void TearDown() override {
    SetShellHooks(nullptr);
    apptest::ForgetStartUp();
    TempFolderTest::TearDown();
  }
  apptest::RecordingHooks hooks;
};

// Supplies whatever the check names as missing, until it passes.
std::vector<std::string> RepairUntilComplete() {
  std::vector<std::string> missing;
  std::string text;
  // The check names one item per call, so each round supplies one. The limit of 100 ends the loop
  // if a repair does not satisfy the check; the list keeps repeats, which lets the test count
  // them.
  for (int round = 0; round < 100 && !CheckInstallation(text, true); ++round) {
    auto open = text.find('"'), close = text.rfind('"');
    std::string name = text.substr(open + 1, close - open - 1);
    missing.push_back(name);
    // The wording of the message picks the repair. Text with neither phrase is taken to mean a
    // plain file, so a change of wording in the check would send folders and packs to the last
    // branch.
    if (text.find("folder") != std::string::npos) {
      plat::fs::MakeFolder(name);
    } else if (text.find("pack archive") != std::string::npos) {
      // A pack has to be readable, not just present, so it gets one entry of a single byte.
      PackWriter w(name);
      const std::uint8_t byte = 0;
      w.Add("x", &byte, 1, 0);
      w.Finish();
    } else {
      // "WorldINI\NDF.ini" gives the folder "WorldINI", made first so that the file has somewhere
      // to go; a name without a backslash needs none.
      std::string folder = name.rfind('\\') == std::string::npos ? "" : name.substr(0, name.rfind('\\'));
      if (!folder.empty()) plat::fs::MakeFolder(folder);
      plat::fs::WriteAtomic(name, "", 0);
    }
  }
  return missing;
}

TEST_F(StartUp, InstallationCheckNamesTheFirstMissingItemInOrder) {
  std::vector<std::string> missing = RepairUntilComplete();
  // An ASSERT, since the lines below index up to missing[6] and would read past the end of a
  // shorter list.
  ASSERT_GE(missing.size(), 10u);
  EXPECT_EQ(missing[0], "autocamera.def");
  EXPECT_EQ(missing[1], "autocamera.cfg");
  EXPECT_EQ(missing[2], "Log");
  EXPECT_EQ((std::vector<std::string>(missing.begin() + 3, missing.begin() + 7)),
            (std::vector<std::string>{"Fonts", "bmp1", "media1", "actors1"}));
  EXPECT_EQ(missing.back(), "WorldINI\\Sectors");
  // "WorldINI\NDF.ini" is tested twice but reported once.
  EXPECT_EQ(std::count(missing.begin(), missing.end(), "WorldINI\\NDF.ini"), 1);
  std::string text;
  EXPECT_TRUE(CheckInstallation(text, true));

  // With "Log" gone the check names it and looks no further.
  ASSERT_TRUE(plat::fs::Remove("autocamera.cfg"));
  // Two items are now gone. The check reports "autocamera.cfg", the earlier in its order, and
  // "Log" shows up once that file is back.
  std::filesystem::remove_all(dir_ / "Log");
  EXPECT_FALSE(CheckInstallation(text, true));
  EXPECT_NE(text.find("autocamera.cfg"), std::string::npos);
  sqtest::WriteFile("autocamera.cfg", "");
  EXPECT_FALSE(CheckInstallation(text, true));
  EXPECT_NE(text.find("\"Log\""), std::string::npos);
  std::filesystem::create_directory(dir_ / "Log");

  // A pack whose two files are there but unreadable is damaged, not missing.
  sqtest::WriteFile("bmp1.sqi", "not an index");
  EXPECT_FALSE(CheckInstallation(text, true));
  EXPECT_NE(text.find("\"bmp1\" is damaged"), std::string::npos) << text;
  // Losing one of the pack's two files is enough to turn "damaged" into "missing".
  ASSERT_TRUE(plat::fs::Remove("bmp1.sqi"));
  EXPECT_FALSE(CheckInstallation(text, true));
  EXPECT_NE(text.find("\"bmp1\" is missing"), std::string::npos) << text;
}

TEST_F(StartUp, HelpPrintsTheOptionsAndUnknownOptionsAreRefused) {
  char program[] = "sqproject", help[] = "--help", bogus[] = "--bogus";
  char* argv[] = {program, help, nullptr};
  testing::internal::CaptureStdout();
  EXPECT_EQ(RunGame(2, argv), 0);
  std::string usage = testing::internal::GetCapturedStdout();
  EXPECT_NE(usage.find("--data DIR"), std::string::npos) << usage;
  EXPECT_NE(usage.find("--headless"), std::string::npos) << usage;
  EXPECT_FALSE(plat::fs::Exists("Log"));  // nothing started

  char* wrong[] = {program, bogus, nullptr};
  testing::internal::CaptureStderr();
  EXPECT_EQ(RunGame(2, wrong), 2);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("unknown option '--bogus'"), std::string::npos) << said;
  EXPECT_NE(said.find("usage: sqproject"), std::string::npos) << said;
  EXPECT_FALSE(plat::fs::Exists("Config.sqc"));
}

TEST_F(StartUp, AFolderWithoutTheGameSaysSoOnceAndFails) {
  // An empty folder: the hint, once, and nothing else; no message box.
  testing::internal::CaptureStderr();
  EXPECT_EQ(StartGame(""), 1);
  const std::string said = testing::internal::GetCapturedStderr();
  const std::size_t notGame = said.find("is not a game folder");
  // Must stop here on failure: npos + 1 wraps to 0, and the search for a second hint would start
  // from the beginning.
  ASSERT_NE(notGame, std::string::npos) << said;
  EXPECT_EQ(said.find("is not a game folder", notGame + 1), std::string::npos) << said;
  EXPECT_NE(said.find("--data DIR"), std::string::npos) << said;
  for (const char* noise : {"Invalid local string", "Message box", "is missing"})
    EXPECT_EQ(said.find(noise), std::string::npos) << noise << "\n" << said;
  EXPECT_FALSE(plat::fs::Exists("Config.sqc"));
}

TEST_F(StartUp, SpecialCommandLinesEndAtOnce) {
  VerboseLogging = false;
  EXPECT_EQ(StartGame("IU"), 0);
  EXPECT_TRUE(VerboseLogging);
  VerboseLogging = false;
  // "O NAME" thins the recording's camera path in the folder, and starts nothing.
  std::string straight;
  // Six keys of 7 floats, 28 bytes each, in which the second value climbs evenly from 0 to 5 and
  // the last five stay constant. Thinning leaves two keys, 56 bytes.
  for (int i = 0; i < 6; ++i) {
    const float key[7] = {i ? 0.5f : 0.0f, float(i), 9, 0, -0.5f, 0, 0};
    straight.append(reinterpret_cast<const char*>(key), sizeof key);
  }
  sqtest::WriteFile("Saves/GamePlay/Match1.rcm", straight);
  plat::fs::InvalidateCache();
  EXPECT_EQ(StartGame("O Match1"), 0);
  EXPECT_EQ(sqtest::ReadFile("Saves/GamePlay/Match1.rcm").size(), 2 * 28u);
  EXPECT_EQ(StartGame("O"), 0);
  EXPECT_FALSE(plat::fs::Exists("Config.sqc"));
}

TEST_F(StartUp, AnIncompleteFolderTakesTheSafeAnswerAndStartsNothing) {
  sqtest::WriteFile("local.txt", "");
  EXPECT_EQ(StartGame(""), 1);
  EXPECT_FALSE(plat::fs::Exists("Config.sqc"));
  EXPECT_EQ(gApp, nullptr);
}

}  // namespace
