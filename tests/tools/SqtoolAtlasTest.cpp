// sqtool atlas: one line of the atlas list per sub-picture description, of
// the entry without a language or of the language asked for; descriptions
// without one go to TGAWR.log.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/TestSupport.h"
#include "tools/ToolRun.h"

namespace {

using tooltest::Tool;
namespace fs = std::filesystem;

// Writes small descriptions below a pics folder in the test's own folder, runs the atlas command
// over them and reads back the list and the log. The pictures stay apart from the output, which is
// expected beside pics, in dir_ itself.
class SqtoolAtlasTest : public sqtest::TempFolderTest {
 protected:
  void Sqb(const std::string& path, const std::string& text) {
    // Parent folders come first, so a path such as sub/Inner.sqb can be written directly.
    fs::create_directories((dir_ / "pics" / path).parent_path());
    sqtest::WriteFile(dir_ / "pics" / path, text);
  }
};

TEST_F(SqtoolAtlasTest, EachDescriptionGivesItsLanguagesLineOrALogLine) {
  const std::string entry = "MasterName \"Hud.tga\"\nStartX 4\nStartY 8\nWidth 30\nHeight 12\n";
  Sqb("Plain.sqb", entry);
  Sqb("Scaled.sqb", entry + "Scale 1.0\n");
  // Each Language word closes the entry above it: De.tga with 1 2 3 4 is Deutsch, En.tga with 5 6
  // 7 8 is English.
  Sqb("Languages.sqb",
      "MasterName \"De.tga\"\nStartX 1\nStartY 2\nWidth 3\nHeight 4\nScaleX 1\nScaleY 1\n"
      "Language \"Deutsch\"\nMasterName \"En.tga\"\nStartX 5\nStartY 6\nWidth 7\nHeight 8\n"
      "ScaleX 1\nScaleY 1\nLanguage \"English\"\n");
  Sqb("OnlyOther.sqb", "MasterName \"De.tga\"\nStartX 1\nStartY 2\nWidth 3\nHeight 4\nLanguage \"Deutsch\"\n");
  // Complete like Plain.sqb but for SetSizeX, which alone sends it to the log.
  Sqb("Sized.sqb", "MasterName \"S.tga\"\nStartX 1\nStartY 2\nWidth 3\nHeight 4\nSetSizeX 10\n");
  Sqb("Cut.sqb", "MasterName \"C.tga\"\nStartX 1\n");
  Sqb("Empty.sqb", "Resolution 640 480\n");
  Sqb("sub/Inner.sqb", entry);
  Sqb("NotAPicture.txt", entry);

  const tooltest::ToolRun r = Tool({"atlas", (dir_ / "pics").string(), "list", "--language", "English"});
  ASSERT_EQ(r.code, 0) << r.err;
  // Seven .sqb files lie directly in pics, 3 listed and 4 logged; sub/Inner.sqb needs --recurse
  // and the .txt is passed over.
  EXPECT_TRUE(tooltest::Contains(r.out, "3 lines to list.tgawr, 4 to TGAWR.log")) << r.out;
  // The whole text is compared, so order counts too: by name, not as written above. Only Scale
  // gives NoScale; ScaleX and ScaleY do not.
  EXPECT_EQ(sqtest::ReadFile(dir_ / "list.tgawr"),
            "\"Languages\" MASTER \"En.tga\" 5 6 7 8\n"
            "\"Plain\" MASTER \"Hud.tga\" 4 8 30 12\n"
            "\"Scaled\" MASTER \"Hud.tga\" 4 8 30 12 NoScale\n");
  const std::string log = sqtest::ReadFile(dir_ / "TGAWR.log");
  for (const char* name : {"OnlyOther.sqb", "Sized.sqb", "Cut.sqb", "Empty.sqb"})
    EXPECT_NE(log.find(name), std::string::npos) << name << "\n" << log;

  // With subfolders the names carry the subfolder; lines are appended.
  fs::remove(dir_ / "TGAWR.log");
  // Asking for Deutsch moves OnlyOther.sqb from the log to the list.
  const tooltest::ToolRun deep =
      Tool({"atlas", (dir_ / "pics").string(), "deep", "--recurse", "--language", "Deutsch"});
  ASSERT_EQ(deep.code, 0) << deep.err;
  const std::string list = sqtest::ReadFile(dir_ / "deep.tgawr");
  // The subfolder goes before the master's name as well, with a backslash.
  EXPECT_NE(list.find("\"sub\\Inner\" MASTER \"sub\\Hud.tga\" 4 8 30 12\n"), std::string::npos) << list;
  EXPECT_NE(list.find("\"OnlyOther\" MASTER \"De.tga\" 1 2 3 4\n"), std::string::npos) << list;
  EXPECT_NE(list.find("\"Languages\" MASTER \"De.tga\" 1 2 3 4\n"), std::string::npos) << list;

  // A folder that does not exist gives 1, a missing list name gives 2.
  EXPECT_EQ(Tool({"atlas", (dir_ / "none").string(), "x"}).code, 1);
  EXPECT_EQ(Tool({"atlas", (dir_ / "pics").string()}).code, 2);
}

}  // namespace
