/*
 * Checks the table of localised texts read from local.txt and the formatter that fills
 * placeholders in them. Each test writes a scrambled file into its temporary folder, loads it, and
 * then looks up texts by number, with a fallback for those that are absent. FormatLocal joins both
 * halves: it fetches a format from the table and passes it through the checked substitution.
 */
#include "core/LocalStrings.h"

#include <filesystem>
#include <string>

#include "core/Log.h"
#include "core/Scrambler.h"
#include "support/TestSupport.h"

namespace {

class LocalStringsTest : public sqtest::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    std::filesystem::create_directory("Log");
    ResetLogFile();
  }
  // The loaded texts are global, so they are freed here or the next test would still see them.
  void TearDown() override {
    FreeLocalStrings();
    ResetLogFile();
    TempFolderTest::TearDown();
  }
  // "local.txt" is stored scrambled.
  static void WriteLocal(std::string plain) {
    // Scrambles in place, which is why plain is taken by value. The start state must be the one
    // the loader uses, or the file reads as garbage.
    ScrambleBytes(plain.data(), plain.size(), kDataFileScrambleState);
    sqtest::WriteFile("local.txt", plain);
  }
  static std::string LogText() {
    std::string name = GetLogFileName();
    for (char& c : name)
      if (c == '\\') c = '/';
    return sqtest::ReadFile(name);
  }
};

}  // namespace

TEST_F(LocalStringsTest, ReadsLanguageAndTextsFirstDefinitionWins) {
  // Valid numbers run from 0 to 1023, so 1024, -1 and x are skipped together with their texts,
  // without upsetting the entries after them. A quoted text may span lines, and trailing blanks
  // are harmless.
  WriteLocal(
      "English\n"
      "12 \"first\"\n"
      "12 \"second\"\n"
      "677 \"Go on\nwithout it?\" // a comment\n"
      "0 \"\"\n"
      "1024 \"outside\" -1 \"outside too\" x \"not a number\"\n"
      "1023 \"last\"\n\n  ");
  ASSERT_TRUE(LoadLocalStrings());
  EXPECT_STREQ(GetLocalLanguage(), "English");
  EXPECT_STREQ(GetLocalString(12), "first");
  EXPECT_STREQ(GetLocalString(677), "Go on\nwithout it?");
  // A text defined as empty counts as present: the result is the empty string, not the fallback.
  EXPECT_STREQ(GetLocalString(0, "fallback"), "");
  EXPECT_STREQ(GetLocalString(1023), "last");
  EXPECT_STREQ(GetLocalString(1, "fallback"), "fallback");  // empty slot
}

TEST_F(LocalStringsTest, BadNumbersGiveTheFallbackOrErrorAndAreLogged) {
  WriteLocal("English 5 \"five\"");
  ASSERT_TRUE(LoadLocalStrings());
  // Numbers outside the table give ERROR when no fallback is passed. Number 6 is within range but
  // has no text, so it gives its fallback and is logged all the same.
  EXPECT_STREQ(GetLocalString(-1), "ERROR");
  EXPECT_STREQ(GetLocalString(1024), "ERROR");
  EXPECT_STREQ(GetLocalString(6, "six"), "six");
  std::string log = LogText();
  for (const char* line :
       {"Invalid local string ID = -1\r\n", "Invalid local string ID = 1024\r\n", "Invalid local string ID = 6\r\n"})
    EXPECT_NE(log.find(line), std::string::npos) << line;
}

TEST_F(LocalStringsTest, MissingFileMeansRussianAndNoTexts) {
  // A good load comes first, so that the failed one is seen to discard the old language and texts
  // instead of keeping them.
  WriteLocal("English 5 \"five\"");
  ASSERT_TRUE(LoadLocalStrings());
  std::filesystem::remove("local.txt");
  EXPECT_FALSE(LoadLocalStrings());
  EXPECT_STREQ(GetLocalLanguage(), "Russian");
  EXPECT_STREQ(GetLocalString(5, "gone"), "gone");
}

TEST_F(LocalStringsTest, LanguageNameMustBeAPlainWord) {
  // Letters are accepted, including Windows-1251 ones above 0x7F, while a dot, slash or backslash
  // makes the name fall back to Russian. The texts after a rejected name are still read.
  struct Case {
    const char* first;
    const char* language;
  } cases[] = {
      {"Deutsch", "Deutsch"},
      {"\xD0\xF3\xF1\xF1\xEA\xE8\xE9", "\xD0\xF3\xF1\xF1\xEA\xE8\xE9"},  // Cyrillic, Windows-1251
      {"..\\..\\etc", "Russian"},
      {"Eng/lish", "Russian"},
      {"English.", "Russian"},
  };
  for (const Case& c : cases) {
    WriteLocal(std::string(c.first) + " 1 \"one\"");
    ASSERT_TRUE(LoadLocalStrings());
    EXPECT_STREQ(GetLocalLanguage(), c.language) << c.first;
    EXPECT_STREQ(GetLocalString(1), "one") << c.first;
  }
}

TEST_F(LocalStringsTest, LongTextsAreCut) {
  // The surplus is skipped up to the closing quote; if reading resumed at the cut, entry 4 would
  // be lost.
  WriteLocal("English 3 \"" + std::string(5000, 'a') + "\" 4 \"after\"");
  ASSERT_TRUE(LoadLocalStrings());
  EXPECT_EQ(std::string(GetLocalString(3)), std::string(kMaxLocalStringLength, 'a'));
  EXPECT_STREQ(GetLocalString(4), "after");
}

TEST(FormatCheckedTest, SubstitutesMatchingArguments) {
  EXPECT_EQ(FormatChecked("Folder %s is missing", {"Log"}), "Folder Log is missing");
  // Flags, width and precision work as in printf: 2.25 with %05.1f rounds to 2.2 and is padded
  // with zeros to 002.2.
  EXPECT_EQ(FormatChecked("%d of %u, %05.1f%%, %x %c [%-4s]", {3, 7u, 2.25, 255, 'A', "ab"}),
            "3 of 7, 002.2%, ff A [ab  ]");
  EXPECT_EQ(FormatChecked("%ld %lld %g", {-5L, 1LL << 40, 0.5f}), "-5 1099511627776 0.5");
  EXPECT_EQ(FormatChecked("%u", {-1}), "4294967295");
  EXPECT_EQ(FormatChecked("no placeholders", {}), "no placeholders");
  std::string longText(3000, 'z');
  // The result grows with its arguments, here to 3002 characters, with no fixed buffer to cut it.
  EXPECT_EQ(FormatChecked("[%s]", {longText}), "[" + longText + "]");
}

TEST(FormatCheckedTest, MismatchShowsTheTextUnsubstituted) {
  // Substitution is all or nothing. In "%s %n" the first placeholder has a fitting argument, yet
  // the whole format comes back unchanged because the second is refused.
  const char* bad[] = {
      "File %s",     // too few arguments (given below: none)
      "%d",          // kind: text given for a number
      "%s %n",       // %n never
      "%p",          // pointers never
      "%*d",         // widths from arguments never
      "%99999d",     // absurd width
      "trailing %",  // cut placeholder
  };
  EXPECT_EQ(FormatChecked(bad[0], {}), bad[0]);
  EXPECT_EQ(FormatChecked(bad[1], {"text"}), bad[1]);
  for (int i = 2; i < 7; ++i) EXPECT_EQ(FormatChecked(bad[i], {"x", 1}), bad[i]) << bad[i];
  // An argument left over is a mismatch as well, and an integer is not converted for %f.
  EXPECT_EQ(FormatChecked("%s", {"a", "left over"}), "%s");
  EXPECT_EQ(FormatChecked("%f", {1}), "%f");
}

TEST_F(LocalStringsTest, FormatLocalUsesTheLocalisedFormatOrTheFallback) {
  WriteLocal("English 679 \"File %s is missing\" 680 \"Pack %d\"");
  ASSERT_TRUE(LoadLocalStrings());
  // The second argument is the fallback format, used only when the slot is empty, as for 681
  // below. Text 680 exists but wants a number, so it is shown unsubstituted and the fallback is
  // not tried.
  EXPECT_EQ(FormatLocal(679, "?", "INI\\Cars.ini"), "File INI\\Cars.ini is missing");
  EXPECT_EQ(FormatLocal(680, "?", "media1"), "Pack %d");  // a wrong translation never reads stray memory
  EXPECT_EQ(FormatLocal(681, "Error %d", 5), "Error 5");
}
