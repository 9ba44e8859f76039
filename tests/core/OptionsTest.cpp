/*
 * Checks how Config reads and writes its text file, and how it copes with keys that are reordered,
 * repeated, missing, unknown or unreadable. Most tests write Config.sqc by hand or through Save,
 * load it into a Config and compare the fields, the saved text or the ConfigLoadReport. The music
 * hook and the lent keys live outside any Config, so the fixture sets up one loan before a test
 * and drops hooks and loans after it. Values of the lent key therefore land in gCivilians, not in
 * a Config member.
 */
#include "core/Options.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/Log.h"
#include "support/TestSupport.h"

namespace {

// Holds the arguments in call order, so one comparison checks both how many notifications came and
// in which order.
std::vector<bool> gMusicCalls;
void RecordMusic(bool on) { gMusicCalls.push_back(on); }

// A key a subsystem above lends, as the quests lend "MaxCivilians".
int gCivilians = -1;

class OptionsTest : public sqtest::TempFolderTest {
 protected:
  // The loan names the key, the key it is written after, the variable that Load fills and Save
  // reads, and the default a damaged file puts back. The variable must outlive the loan, since
  // Load writes through its address.
  void SetUp() override {
    TempFolderTest::SetUp();
    gCivilians = -1;
    LendConfigKey({"MaxCivilians", "SlomoEnabled", &gCivilians, -1});
    gMusicCalls.clear();
  }
  // Also needed when an ASSERT leaves a test early: a hook or loan may then still point to a local
  // of that test, and the next test would load through it.
  void TearDown() override {
    SetConfigHooks(nullptr);
    ForgetConfigKeyLoans();
    gCivilians = -1;
    TempFolderTest::TearDown();
  }
};

}  // namespace

TEST_F(OptionsTest, MissingFileKeepsDefaultsAndSavedDefaultsHaveTheKnownLayout) {
  Config c;
  EXPECT_FALSE(c.Load("Config.sqc"));
  EXPECT_EQ(c.ScreenSizeX, 1024);
  ASSERT_TRUE(c.Save("Config.sqc"));
  std::string text = sqtest::ReadFile("Config.sqc");
  // rfind with position 0 can match only at the very start, so this demands that the file begins
  // with these lines.
  EXPECT_EQ(text.rfind("\r\n// Video parameters  \r\nFullScreen  1 \r\nScreenSizeX  1024 \r\nScreenSizeY  768 \r\n", 0),
            0u)
      << text;
  // These pieces pin the spacing and line ends: TextureFormat has its value on a line of its own,
  // strings stand in quotes, and an empty line comes before each section title. MaxCivilians
  // appears only because SetUp lent it.
  for (const char* piece : {
           "\r\nTextureFormat  \r\nD3DFMT_A8R8G8B8  \r\nCompressedTextures  0 \r\n",
           "\r\nMusicVolume  -4000 \r\n",
           "\r\n\r\n// Music & sound parameters  \r\nFXSoundEnable  1 \r\nFXSoundVolume  1 \r\n",
           "\r\nAmbientSoundVolume  0.6 \r\n",
           "\r\n\r\n// Slomo parameters  \r\nSlomoEnabled  1 \r\nMaxCivilians  -1 \r\n",
           "\r\nLastScenario  \"--**--**--**--\"\r\nLastProvider  0 \r\n",
           "\r\nLastPort  0 \r\nLastPlayerName  \"\"",
       })
    EXPECT_NE(text.find(piece), std::string::npos) << piece;
}

TEST_F(OptionsTest, EverySettingSurvivesSaveAndLoad) {
  Config a;
  a.FullScreen = 0;
  a.ScreenSizeX = 1600;
  a.ScreenSizeY = 900;
  a.TextureFormat = fmtR5G6B5;
  a.PhrasesEnable = 0;
  a.MusicVolume = -1234;
  // Fractions such as 0.25, 0.125 and 0.5 are exact in binary and short in decimal, so the trip
  // through text need not round them.
  a.FXSoundVolume = 0.25f;
  a.AmbientSoundVolume = 0.125f;
  a.MusicEnable = 0;
  a.StartMainMenu = 0;
  a.ASInterval = 7;
  a.SynchPosInterval = 0.5f;
  std::strcpy(a.LastScenario, "Harbour night");
  std::strcpy(a.LastAddress, "192.168.1.20");
  a.LastPort = 2302;
  std::strcpy(a.LastPlayerName, "\xC8\xE2\xE0\xED");  // Windows-1251
  gCivilians = 12;
  ASSERT_TRUE(a.Save("Config.sqc"));
  std::string first = sqtest::ReadFile("Config.sqc");

  // Back to the default, so that the 12 expected below can only have come from the file.
  gCivilians = -1;
  Config b;
  // The name differs in case from the one saved, and Load must find the file all the same.
  ASSERT_TRUE(b.Load("config.SQC"));
  EXPECT_EQ(b.FullScreen, 0);
  EXPECT_EQ(b.ScreenSizeX, 1600);
  EXPECT_EQ(b.TextureFormat, fmtR5G6B5);
  EXPECT_EQ(b.MusicVolume, -1234);
  EXPECT_FLOAT_EQ(b.FXSoundVolume, 0.25f);
  EXPECT_EQ(b.MusicEnable, 0);
  EXPECT_STREQ(b.LastScenario, "Harbour night");
  EXPECT_STREQ(b.LastPlayerName, "\xC8\xE2\xE0\xED");
  EXPECT_EQ(gCivilians, 12);
  ASSERT_TRUE(b.Save("Config.sqc"));
  // Comparing the whole text also covers the fields not checked one by one, such as ASInterval and
  // LastPort: one lost in loading would be saved with its default and differ here.
  EXPECT_EQ(sqtest::ReadFile("Config.sqc"), first);
}

TEST_F(OptionsTest, KeysMayStandInAnyOrderRepeatOrBeMissing) {
  sqtest::WriteFile("Config.sqc",
                    "// hand edited\n"
                    "Unknown 1 2 \"three\"\n"
                    "ScreenSizeX 800 ScreenSizeX 1280\n"
                    "FullScreen No\n"
                    "Filtering Yes\n"
                    "ShowVideo 1 ShouldPlayPromo TRUE\n"
                    "GammaValue lots\n"
                    "LastPlayerName \"\"\n"
                    "LastScenario \"" +
                        std::string(100, 's') + "\"\n");
  Config c;
  // A value to overwrite: the empty quoted string in the file must replace it and not count as a
  // missing key.
  std::strcpy(c.LastPlayerName, "old");
  ASSERT_TRUE(c.Load("Config.sqc"));
  // Of a repeated key the last value wins: 800, then 1280.
  EXPECT_EQ(c.ScreenSizeX, 1280);
  EXPECT_EQ(c.ScreenSizeY, 768);
  EXPECT_EQ(c.FullScreen, 0);
  EXPECT_EQ(c.Filtering, 1);
  // Both are 0 after loading although the file gives 1 and TRUE.
  EXPECT_EQ(c.ShowVideo, 0);
  EXPECT_EQ(c.ShouldPlayPromo, 0);
  EXPECT_EQ(c.GammaValue, 0);
  EXPECT_STREQ(c.LastPlayerName, "");
  // The 100 characters are cut to 31, with the terminating zero after them.
  EXPECT_EQ(std::string(c.LastScenario), std::string(31, 's'));
  EXPECT_STREQ(c.LastAddress, "");
}

TEST_F(OptionsTest, TextureFormatIsWrittenBackAsTheFormatItHolds) {
  struct Case {
    const char* inFile;
    int value;
    const char* written;
  } cases[] = {
      {"D3DFMT_A8R8G8B8", 21, "D3DFMT_A8R8G8B8"},
      {"D3DFMT_X8R8G8B8", 22, "D3DFMT_X8R8G8B8"},
      {"D3DFMT_R5G6B5", 23, "D3DFMT_R5G6B5"},
      {"D3DFMT_A4R4G4B4", 26, "D3DFMT_A4R4G4B4"},
      {"D3DFMT_X4R4G4B4", 30, "D3DFMT_X4R4G4B4"},
      {"26", 26, "D3DFMT_A4R4G4B4"},
      {"77", 77, "77"},
  };
  // A format may be given by name or number. 26 comes back as its name, while 77 has none and is
  // written as the number. The input has the value on the key's line and Save puts it on the next;
  // both forms load.
  for (const Case& k : cases) {
    sqtest::WriteFile("Config.sqc", std::string("TextureFormat ") + k.inFile + "\n");
    Config c;
    ASSERT_TRUE(c.Load("Config.sqc"));
    EXPECT_EQ(c.TextureFormat, k.value) << k.inFile;
    ASSERT_TRUE(c.Save("Config.sqc"));
    EXPECT_NE(sqtest::ReadFile("Config.sqc").find(std::string("TextureFormat  \r\n") + k.written + "  \r\n"),
              std::string::npos)
        << k.inFile;
  }
}

TEST_F(OptionsTest, MusicSwitchTellsTheMusicOnlyOnAChange) {
  struct Music : ConfigHooks {
    void SetMusicEnabled(bool on) override { RecordMusic(on); }
  } music;
  // The hook is a local object, so it has to be taken out again before the test ends.
  SetConfigHooks(&music);
  Config c;
  // The first value changes nothing, the second switches the music off and the third repeats it,
  // so loading makes one call, with false. SetMusicEnabled(true) below adds the second.
  sqtest::WriteFile("Config.sqc", "MusicEnable 1 MusicEnable 0 MusicEnable 0");
  ASSERT_TRUE(c.Load("Config.sqc"));
  EXPECT_FALSE(c.IsMusicEnabled());
  c.SetMusicEnabled(true);
  EXPECT_EQ(gMusicCalls, (std::vector<bool>{false, true}));
  SetConfigHooks(nullptr);
}

TEST_F(OptionsTest, AFailedSaveIsReported) {
  std::filesystem::create_directory("Log");
  ResetLogFile();
  Config c;
  // Save does not create the missing folder; it returns false.
  EXPECT_FALSE(c.Save("NoSuchFolder\\Config.sqc"));
  ResetLogFile();
}

TEST_F(OptionsTest, DamagedFilesAreReportedAndWhatCouldNotBeReadIsDefaulted) {
  std::string noise;
  // 97 is odd, so any 256 steps in a row give each byte value once; 600 bytes thus hold zeros and
  // control characters, starting 13, 110, 207, 48.
  for (int i = 0; i < 600; ++i) noise += char((i * 97 + 13) % 256);
  // An unknown key beside known ones does no damage, nor does an empty file, but text without a
  // single known key does. The field why is looked for inside report.why, not compared as a whole.
  struct Case {
    const char* name;
    std::string text;
    ConfigLoadReport::Result result;
    const char* why;
  } cases[] = {
      {"good", "ScreenSizeX 800\r\nFullScreen No\r\nUnknownNewKey 5\r\n", ConfigLoadReport::kRead, ""},
      {"empty", "", ConfigLoadReport::kRead, ""},
      {"noise", noise, ConfigLoadReport::kDamaged, "bytes that are no text"},
      {"words", "lorem ipsum dolor sit amet\r\n", ConfigLoadReport::kDamaged, "no option"},
      {"value", "ScreenSizeX 800\r\nScreenSizeY tall\r\n", ConfigLoadReport::kDamaged,
       "the value of ScreenSizeY is no number"},
  };
  for (const Case& c : cases) {
    sqtest::WriteFile("Config.sqc", c.text);
    Config config;
    config.ScreenSizeY = 1;  // a value the damaged file must not leave behind
    ConfigLoadReport report;
    // Load returns true for a damaged file as well; the damage shows only in the report. False is
    // the answer for a missing file.
    ASSERT_TRUE(config.Load("Config.sqc", &report)) << c.name;
    EXPECT_EQ(report.result, c.result) << c.name;
    EXPECT_NE(report.why.find(c.why), std::string::npos) << c.name << ": " << report.why;
    if (c.result == ConfigLoadReport::kDamaged) {
      EXPECT_EQ(config.ScreenSizeY, 768) << c.name;
    }
  }
  // A readable value of a damaged file stays; the unreadable ones are named.
  EXPECT_FALSE(Config().Load("missing.sqc"));
  sqtest::WriteFile("Config.sqc", "ScreenSizeX 800\r\nScreenSizeY tall\r\n");
  Config config;
  ConfigLoadReport report;
  config.Load("Config.sqc", &report);
  EXPECT_EQ(config.ScreenSizeX, 800);
  EXPECT_NE(report.defaulted.find("ScreenSizeY"), std::string::npos) << report.defaulted;
  EXPECT_EQ(report.defaulted.find("ScreenSizeX"), std::string::npos) << report.defaulted;
  sqtest::WriteFile("Config.sqc", noise);
  // The report is used a second time, and the exact match below shows that the ScreenSizeY entry
  // of the previous load is gone.
  config.Load("Config.sqc", &report);
  EXPECT_EQ(report.defaulted, "every value");
}

TEST_F(OptionsTest, LentKeysStandAfterTheirKeyAndOnlyWhileLent) {
  // Lent: read, written in its place, defaulted with a damaged file.
  sqtest::WriteFile("Config.sqc", "MaxCivilians 9\r\nScreenSizeX 800\r\n");
  // Temporary Configs are enough here: the 9 is kept in gCivilians, from where the second Config
  // saves it.
  ASSERT_TRUE(Config().Load("Config.sqc"));
  EXPECT_EQ(gCivilians, 9);
  ASSERT_TRUE(Config().Save("Config.sqc"));
  EXPECT_NE(sqtest::ReadFile("Config.sqc").find("\r\nSlomoEnabled  1 \r\nMaxCivilians  9 \r\n\r\n// Multiplayer"),
            std::string::npos);
  sqtest::WriteFile("Config.sqc", "ScreenSizeX 800\r\nMaxCivilians many\r\n");
  ConfigLoadReport report;
  ASSERT_TRUE(Config().Load("Config.sqc", &report));
  EXPECT_EQ(report.result, ConfigLoadReport::kDamaged);
  // It held 9 from the load above; the unreadable word puts back the default of the loan, not the
  // earlier value.
  EXPECT_EQ(gCivilians, -1);
  EXPECT_NE(report.defaulted.find("MaxCivilians"), std::string::npos) << report.defaulted;

  // Lent again: the new loan replaces the old one.
  int other = 3;
  // The loan keeps the address of a local, so ForgetConfigKeyLoans must run before this test
  // returns.
  LendConfigKey({"MaxCivilians", "SlomoEnabled", &other, 0});
  sqtest::WriteFile("Config.sqc", "MaxCivilians 4\r\n");
  ASSERT_TRUE(Config().Load("Config.sqc"));
  EXPECT_EQ(other, 4);
  EXPECT_EQ(gCivilians, -1);

  // Not lent: skipped when read, left out when written.
  ForgetConfigKeyLoans();
  sqtest::WriteFile("Config.sqc", "MaxCivilians 7\r\nScreenSizeX 640\r\n");
  Config c;
  ASSERT_TRUE(c.Load("Config.sqc"));
  // Skipping the key that is no longer lent must take its value 7 along, or the next key would not
  // be read properly.
  EXPECT_EQ(c.ScreenSizeX, 640);
  EXPECT_EQ(other, 4);
  ASSERT_TRUE(c.Save("Config.sqc"));
  EXPECT_EQ(sqtest::ReadFile("Config.sqc").find("MaxCivilians"), std::string::npos);
}
