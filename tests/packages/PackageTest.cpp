/*
 * Packs small archives into a temporary folder, opens them as the media or sound set and looks
 * resources up by game path. The open archives are state shared by the whole process, so a test
 * packs first, opens next and only then looks up, and the fixture closes them at the end. The
 * checks cover which archive wins, when a file on disk goes before a packed one, and what stands
 * in for a resource that is nowhere.
 */
#include "packages/Package.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/Log.h"
#include "packages/PackArchive.h"
#include "packages/PackTestUtil.h"
#include "packages/PackWriter.h"
#include "support/TestSupport.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using packtest::LogCapture;

std::string S(const PackageFile& f) { return std::string(f.Bytes().begin(), f.Bytes().end()); }

class PackageTest : public sqtest::TempFolderTest {
 protected:
  // The archives are closed before the base class cleans up, and no slot stays filled for the next
  // test.
  void TearDown() override {
    CloseMediaPackages();
    CloseSoundPackages();
    sqtest::TempFolderTest::TearDown();
  }
  // An ASSERT here returns from Pack alone: the test is marked failed but still runs on, so later
  // failures may only follow from this one.
  static void Pack(const std::string& base, const std::vector<std::pair<std::string, std::string>>& entries) {
    PackWriter w(base);
    for (const auto& [name, text] : entries)
      ASSERT_TRUE(w.Add(name, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), 4)) << w.Error();
    ASSERT_TRUE(w.Finish()) << w.Error();
  }
};

TEST_F(PackageTest, LowResolutionArchivesFollowTheHighestMediaArchive) {
  // The gap between 3 and 7 is deliberate: the slots in between need no archive, and a.tga in both
  // shows that the higher number wins.
  Pack("media3", {{"MEDIA\\a.tga", "from media3"}});
  Pack("media7", {{"MEDIA\\a.tga", "from media7"}, {"MEDIA\\b.tga", "b from media7"}});
  Pack("s_media0", {{"MEDIA\\b.tga", "b from s_media0"}});
  Pack("s_media1", {{"MEDIA\\c.tga", "c from s_media1"}});
  Pack("bmp0", {{"BMP\\i.bmp", "icon"}});

  // With false the s_ archives are opened as well. They are numbered on from the highest media
  // archive: 7 + 1 + 0 puts s_media0 in slot 8, and s_media1 follows in 9.
  OpenMediaPackages(false);
  EXPECT_NE(PackageSlot(PackageSet::Media, 3), nullptr);
  EXPECT_NE(PackageSlot(PackageSet::Media, 7), nullptr);
  ASSERT_NE(PackageSlot(PackageSet::Media, 8), nullptr);
  EXPECT_EQ(PackageSlot(PackageSet::Media, 8)->Base(), "s_media0");
  ASSERT_NE(PackageSlot(PackageSet::Media, 9), nullptr);
  EXPECT_EQ(PackageSlot(PackageSet::Media, 9)->Base(), "s_media1");
  EXPECT_EQ(PackageSlot(PackageSet::Media, 10), nullptr);
  EXPECT_EQ(S(PackageFile("Media\\a.tga")), "from media7");
  EXPECT_EQ(S(PackageFile("media\\b.tga")), "b from s_media0");
  EXPECT_EQ(S(PackageFile("bmp\\i.bmp")), "icon");

  // Opening again replaces the earlier set without a close in between. With true the s_ archives
  // stay out, so b.tga falls back to media7 and c.tga has no source left.
  OpenMediaPackages(true);
  EXPECT_EQ(PackageSlot(PackageSet::Media, 8), nullptr);
  EXPECT_EQ(S(PackageFile("media\\b.tga")), "b from media7");
  EXPECT_FALSE(PackageFile("media\\c.tga").Found());
}

TEST_F(PackageTest, PathsChooseTheirSetByTheirFirstLetters) {
  struct Case {
    const char* path;
    PackageSet set;
  };
  const Case cases[] = {
      {"MEDIA\\x.tga", PackageSet::Media}, {"Media.pack\\Level\\Dim", PackageSet::Media},
      {"sound\\a.wav", PackageSet::Sound}, {"SoUnDs\\a.wav", PackageSet::Sound},
      {"bmp\\x.bmp", PackageSet::Bitmap},  {"BMPS\\x.bmp", PackageSet::Bitmap},
      {"INI\\Items", PackageSet::None},    {"MEDI", PackageSet::None},
  };
  // Only the leading letters count, in either case: "Media.pack" and "SoUnDs" match although more
  // follows the prefix, while "MEDI" is one letter short.
  for (const auto& c : cases) EXPECT_EQ(PackageSetFor(c.path), c.set) << c.path;

  // The slot is the number in the archive's name, not its place in the order of opening: sound2
  // lands in slot 2 with no sound0 or sound1 present.
  Pack("sound2", {{"SOUNDS\\step.wav", "step"}});
  OpenSoundPackages();
  PackageFile f("sounds\\STEP.wav");
  EXPECT_TRUE(f.Found());
  EXPECT_EQ(f.Set(), PackageSet::Sound);
  EXPECT_EQ(f.Archive(), PackageSlot(PackageSet::Sound, 2));
  // After Release the object acts like a failed lookup, with no size.
  f.Release();
  EXPECT_FALSE(f.Found());
  EXPECT_EQ(f.Size(), 0u);
}

TEST_F(PackageTest, DiskFilesWinExceptForJpegs) {
  Pack("media0", {{"MEDIA\\t.tga", "packed tga"}, {"MEDIA\\p.jpg", "packed jpg"}});
  sqtest::WriteFile("MEDIA/t.tga", "disk tga");
  sqtest::WriteFile("MEDIA/p.jpg", "disk jpg");
  OpenMediaPackages(false);

  PackageFile tga("media\\t.tga");
  EXPECT_FALSE(tga.Found());  // the caller opens the disk file
  EXPECT_EQ(tga.Set(), PackageSet::None);

  // The packed JPEG comes in memory; the file on disk is left as it was.
  PackageFile jpg("media\\p.jpg");
  ASSERT_TRUE(jpg.Found());
  EXPECT_EQ(S(jpg), "packed jpg");
  // Released before the disk file is read, so a change made on release would show up too.
  jpg.Release();
  EXPECT_EQ(sqtest::ReadFile("MEDIA/p.jpg"), "disk jpg");

  EXPECT_TRUE(ResourceExists("media\\T.TGA"));
  EXPECT_TRUE(ResourceExists("MEDIA\\P.JPG"));
  EXPECT_FALSE(ResourceExists("MEDIA\\none.tga"));
  // The path belongs to no set and no such file is on disk, although t.tga exists under MEDIA.
  EXPECT_FALSE(ResourceExists("other\\t.tga"));
}

TEST_F(PackageTest, MissingResourcesGetTheirPlaceholderInMemoryEveryTime) {
  // One placeholder is packed and the other lies on disk, so both sources are tried.
  Pack("bmp0", {{"bmp\\MissingTexture.bmp", "placeholder bmp"}});
  sqtest::WriteFile("sounds/MissingSound.wav", "placeholder wav");
  OpenMediaPackages(false);
  OpenSoundPackages();

  // The second round must behave like the first: the placeholder is not remembered as the
  // resource, and both log lines come again. Each round has its own capture, so the counts are 1
  // and not 2.
  for (int round = 0; round < 2; ++round) {
    LogCapture log;
    PackageFile f = OpenResourceOrReplace("MEDIA\\New\\Folder\\gone.tga");
    ASSERT_TRUE(f.Found());
    EXPECT_TRUE(f.IsPlaceholder());
    EXPECT_EQ(S(f), "placeholder bmp");
    EXPECT_EQ(log.Count("Resource is missing: \"MEDIA\\New\\Folder\\gone.tga\""), 1);
    EXPECT_EQ(log.Count("Replaced by \"bmp\\MissingTexture.bmp\""), 1);
  }
  EXPECT_FALSE(std::filesystem::exists("MEDIA"));  // nothing written into the game folder

  // A placeholder on disk is still handed over in memory, unlike an ordinary disk file, which
  // comes back as not found for the caller to open.
  EXPECT_EQ(S(OpenResourceOrReplace("sound\\gone.wav")), "placeholder wav");
  // The placeholder keeps the kind of the missing file; the extension is matched in any case and
  // returned in lower case.
  EXPECT_EQ(std::string(PlaceholderFor("a.IFL")), "bmp\\MissingTexture.ifl");
  EXPECT_EQ(std::string(PlaceholderFor("a.sqb")), "bmp\\MissingTexture.sqb");
  EXPECT_EQ(std::string(PlaceholderFor("a.Jpg")), "bmp\\MissingTexture.jpg");

  // Present resources are handed over untouched.
  sqtest::WriteFile("MEDIA/here.tga", "here");
  LogCapture quiet;
  PackageFile here = OpenResourceOrReplace("media\\here.tga");
  EXPECT_FALSE(here.Found());
  EXPECT_FALSE(quiet.Has("missing"));
}

TEST_F(PackageTest, MissingPlaceholderIsReportedOnce) {
  OpenMediaPackages(false);
  LogCapture log;
  // Neither an archive nor the disk holds the .ifl placeholder, so the lookup ends empty with an
  // assertion recorded and no "Replaced by" line.
  PackageFile f = OpenResourceOrReplace("MEDIA\\gone.ifl");
  EXPECT_FALSE(f.Found());
  EXPECT_TRUE(log.Has("Resource is missing"));
  EXPECT_STREQ(LastAssertExpression(), "Can't find missing resource!");
  EXPECT_FALSE(log.Has("Replaced by"));
  // Asking for the placeholder itself ends too.
  EXPECT_FALSE(OpenResourceOrReplace("bmp\\MissingTexture.bmp").Found());
}

}  // namespace
