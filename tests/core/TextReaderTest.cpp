/*
 * Drives a text reader over small scripts and compares the tokens, numbers, quoted strings and
 * lines it returns. OpenOn supplies the same text from plain memory, scrambled memory, a whole
 * scrambled file or a streamed plain file, and many tests repeat their checks over all four. Peeks
 * move a temporary position that Rewind takes back and Commit makes final, while reads consume
 * text directly. The last tests capture the log through a hook and check where a warning places an
 * unclosed string.
 */
#include "core/TextReader.h"

#include <climits>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "core/Log.h"
#include "core/Random.h"
#include "core/Scrambler.h"
#include "support/TestSupport.h"

namespace {

std::string Scrambled(std::string text) {
  ScrambleBytes(text.data(), text.size(), kDataFileScrambleState);
  return text;
}

// The four ways a reader meets its bytes; every mode must see the same tokens.
enum class Source { kMemory, kMemoryScrambled, kWholeFile, kStream };
const Source kAllSources[] = {Source::kMemory, Source::kMemoryScrambled, Source::kWholeFile, Source::kStream};

const char* Name(Source s) {
  switch (s) {
    case Source::kMemory:
      return "memory";
    case Source::kMemoryScrambled:
      return "memory scrambled";
    case Source::kWholeFile:
      return "whole file";
    case Source::kStream:
      return "stream";
  }
  return "?";
}

// Tests run in a temporary folder, so the file modes can write fixed names and overwrite them from
// one case to the next.
class TextReaderTest : public sqtest::TempFolderTest {
 protected:
  // Keeps the memory blocks alive for the readers that borrow them.
  std::vector<std::string> blocks_;

  // Opens the reader on the text in the given mode. A reader over memory must be finished before
  // the next call, since growing blocks_ can move short strings and their bytes with them. The
  // file names differ from the written ones in case and by a trailing dot, so opening also
  // exercises the lenient name lookup. A failed ASSERT_TRUE leaves just this helper, not the
  // calling test.
  void OpenOn(TextReader& r, const std::string& text, Source source) {
    switch (source) {
      case Source::kMemory:
        blocks_.push_back(text);
        r.OpenMemory(blocks_.back().data(), blocks_.back().size(), false);
        break;
      case Source::kMemoryScrambled:
        blocks_.push_back(Scrambled(text));
        r.OpenMemory(blocks_.back().data(), blocks_.back().size(), true);
        break;
      case Source::kWholeFile:
        sqtest::WriteFile("whole.txt", Scrambled(text));
        ASSERT_TRUE(r.Open("WHOLE.TXT", true));
        break;
      case Source::kStream:
        sqtest::WriteFile("plain.txt", text);
        ASSERT_TRUE(r.Open("Plain.Txt.", false));
        break;
    }
  }

  // Collects tokens until the end. Trailing blanks or comments keep AtEnd false, so the last read
  // can return an empty string, which is dropped. Failed is asked after the loop because an
  // unclosed comment shows itself only when the reader gets there.
  std::vector<std::string> Tokens(const std::string& text, Source source, bool* failed = nullptr) {
    TextReader r;
    OpenOn(r, text, source);
    std::vector<std::string> out;
    while (!r.AtEnd()) {
      std::string t = r.ReadToken();
      if (!t.empty()) out.push_back(t);
    }
    if (failed) *failed = r.Failed();
    return out;
  }
};

using TokenList = std::vector<std::string>;

TEST_F(TextReaderTest, SplitsTokensAndRemovesCommentsEvenInsideTokens) {
  struct Case {
    std::string text;
    TokenList tokens;
    bool failed;
  } cases[] = {
      {"Key/*c*/Name 5", {"KeyName", "5"}, false},
      {"ab//x\ncd", {"ab", "cd"}, false},
      {"ab//x\r\ncd", {"ab", "cd"}, false},
      {"ab//x\rcd//y\ref", {"ab", "cd", "ef"}, false},  // CR alone ends a comment's line too
      {"a\tb\r\nc\n\nd", {"a", "b", "c", "d"}, false},
      {"/*x*/a/**/b/*y*//*z*/c", {"abc"}, false},
      {"ab/*x*/ cd", {"ab", "cd"}, false},
      {"a/ b/*/ c", {"a/", "b"}, true},  // an opener inside a token still opens
      {"half/", {"half/"}, false},
      {"tail//no final line feed", {"tail"}, false},
      {"// only a comment", {}, false},
      {"x /* closed at the very end */", {"x"}, false},
      {"x /* never closed", {"x"}, true},
      {"x /* almost closed *", {"x"}, true},
      {"\"quotes\" are/*\"*/plain", {"\"quotes\"", "areplain"}, false},
      {"\xC0\xE1\xE2 \x01\x7F", {"\xC0\xE1\xE2", "\x01\x7F"}, false},
      {"", {}, false},
  };
  for (Source s : kAllSources) {
    for (const auto& c : cases) {
      bool failed = false;
      EXPECT_EQ(Tokens(c.text, s, &failed), c.tokens) << Name(s) << ": " << c.text;
      EXPECT_EQ(failed, c.failed) << Name(s) << ": " << c.text;
    }
  }
}

TEST_F(TextReaderTest, AllModesAgreeOnALargeFileAcrossBufferBoundaries) {
  // Comments, long tokens and quoted text placed so that they straddle every
  // possible refill boundary of the streaming reader.
  std::string text;
  TokenList expected;
  for (int i = 0; text.size() < 300000; ++i) {
    std::string tok = "tok" + std::to_string(i) + std::string(static_cast<std::size_t>(i % 37), 'x');
    switch (i % 5) {
      case 0:
        text += tok + " ";
        break;
      case 1:
        text += tok.substr(0, 2) + "/*" + std::string(static_cast<std::size_t>(i % 300), '*') + "*/" + tok.substr(2) +
                "\r\n";
        break;
      case 2:
        text += tok + "// line comment " + std::to_string(i) + "\n";
        break;
      case 3:
        text += "\t" + tok + "\t";
        break;
      case 4:
        // The empty comment touches the token, so it is the space after it that ends the token.
        text += "/* lead */" + tok + "/**/ ";
        break;
    }
    expected.push_back(tok);
  }
  for (Source s : kAllSources) EXPECT_EQ(Tokens(text, s), expected) << Name(s);
}

TEST_F(TextReaderTest, PeekRewindAndKeywordsLeaveTheReaderWhereItWas) {
  for (Source s : kAllSources) {
    TextReader r;
    OpenOn(r, "  Alpha /*c*/ Beta 7", s);
    EXPECT_EQ(r.PeekToken(), "Alpha");
    // Peeks advance the temporary position past a token, and the comment between the two words is
    // skipped on the way.
    EXPECT_EQ(r.PeekToken(), "Beta");  // peeks go on until a rewind
    r.Rewind();
    // A keyword test that does not match takes nothing, even when asked to consume. The same holds
    // for a match with false, so Consumed stays 0 through these three calls.
    EXPECT_FALSE(r.IsKeyword("Beta", true));
    EXPECT_TRUE(r.IsKeyword("Alpha", false));
    EXPECT_FALSE(r.IsKeyword("alpha", true));  // case matters
    EXPECT_EQ(r.Consumed(), 0u);
    EXPECT_TRUE(r.IsKeyword("Alpha", true));
    // Two leading blanks and the five letters of "Alpha"; the blank after the word is not taken
    // yet.
    EXPECT_EQ(r.Consumed(), 7u);
    EXPECT_EQ(r.PeekInt(), 0);  // "Beta" is no number
    r.Rewind();
    // The name is not compared: whatever token comes next, here "Beta", is skipped.
    r.SkipKeyword("AnythingAtAll");
    EXPECT_EQ(r.PeekInt(), 7);
    r.Commit();
    EXPECT_TRUE(r.AtEnd()) << Name(s);
  }
}

TEST_F(TextReaderTest, TrailingCommentsKeepAtEndFalseUntilARead) {
  for (Source s : kAllSources) {
    TextReader r;
    OpenOn(r, " \r\n// note\r\n/* block */ \r\n", s);
    EXPECT_FALSE(r.AtEnd()) << Name(s);
    // There is no token left to skip, but looking for one consumes the blanks and comments. After
    // that, reads return empty or zero values without marking the reader as failed.
    r.SkipToken();
    EXPECT_TRUE(r.AtEnd()) << Name(s);
    EXPECT_EQ(r.ReadToken(), "");
    EXPECT_EQ(r.ReadInt(), 0);
    EXPECT_EQ(r.ReadQuoted(), "");
    EXPECT_FALSE(r.Failed());
  }
}

TEST_F(TextReaderTest, FindKeywordSkipsToTheKeyOrReportsItMissing) {
  TextReader r;
  OpenOn(r, "a b // Key in a comment\n Key 5 c", Source::kMemory);
  EXPECT_TRUE(r.FindKeyword("Key", true));
  EXPECT_EQ(r.ReadInt(), 5);
  // A failed search has read everything up to the end, even with false as the second argument, so
  // "c" is gone too.
  EXPECT_FALSE(r.FindKeyword("Key", false));
  EXPECT_TRUE(r.AtEnd());
}

// Text before the opening quote is skipped, and quotes inside comments do not open a string.
// Inside a string, comment markers and line ends are plain text, and an empty pair is a result of
// its own. A string without a closing quote runs to the end of the text.
TEST_F(TextReaderTest, QuotedStringsSkipLeadingTextAndKeepEverythingInside) {
  const std::string text =
      "Name junk \"hello world\" next\r\n"
      "/* \"not this\" */ // nor \"this\"\n"
      "\"two\r\nlines // and /* no comment */\" \"\" \"unclosed";
  for (Source s : kAllSources) {
    TextReader r;
    OpenOn(r, text, s);
    EXPECT_EQ(r.ReadQuoted(), "hello world") << Name(s);
    EXPECT_EQ(r.ReadToken(), "next");
    EXPECT_EQ(r.ReadQuoted(), "two\r\nlines // and /* no comment */");
    EXPECT_EQ(r.ReadQuoted(), "");
    EXPECT_EQ(r.ReadQuoted(), "unclosed");
    EXPECT_TRUE(r.AtEnd());
  }
}

TEST_F(TextReaderTest, LinesEndAtCarriageReturnOnly) {
  TextReader r;
  // Blanks and comments before a line are skipped, but the blank before its line end stays. After
  // CR LF the LF counts as leading blank space of the next line, whereas an LF alone remains
  // inside its line.
  OpenOn(r, "  // c\r\n first line \r\nsecond\nstill second\rthird", Source::kStream);
  EXPECT_EQ(r.PeekLine(), "first line ");
  r.Rewind();
  EXPECT_EQ(r.ReadLine(), "first line ");
  EXPECT_EQ(r.ReadLine(), "second\nstill second");
  EXPECT_EQ(r.ReadLine(), "third");
  EXPECT_EQ(r.ReadLine(), "");
  EXPECT_TRUE(r.AtEnd());
}

TEST_F(TextReaderTest, NumbersConvertLikeTheCLibraryWithoutOverflow) {
  TextReader r;
  OpenOn(r,
         "42 -7 +3 12abc abc 99999999999 -99999999999 "
         "1.5 -0.25 1e3 .5 +2.5 x 0x10 1e999 nan",
         Source::kMemory);
  // Seven tokens for seven values: "12abc" converts its leading digits, "abc" gives 0, and the two
  // numbers beyond the int range are clamped to its ends.
  for (int v : {42, -7, 3, 12, 0, INT_MAX, INT_MIN}) EXPECT_EQ(r.ReadInt(), v);
  // "x" gives 0 and "0x10" is read as hexadecimal 16. The two tokens left over overflow to
  // infinity and give a NaN, which needs isnan because it never compares equal.
  for (float v : {1.5f, -0.25f, 1000.0f, 0.5f, 2.5f, 0.0f, 16.0f}) EXPECT_EQ(r.ReadFloat(), v);
  EXPECT_TRUE(std::isinf(r.ReadFloat()));
  EXPECT_TRUE(std::isnan(r.ReadFloat()));
}

TEST_F(TextReaderTest, ConstantsAreLookedUpBeforeConversion) {
  TextReader r;
  // The calls below take these tokens strictly in order, so adding or removing a read shifts what
  // the later ones see.
  OpenOn(r, "Yes Max Max Half Half Up Nope 4 5 Max", Source::kMemory);
  EXPECT_FALSE(r.ReadBool());  // no boolean set defined: "Yes" is no number
  r.DefineBooleans();
  r.DefineInt("Max", 9);
  r.DefineFloat("Half", 0.5f);
  r.DefineVector("Up", Vec3(0, 1, 0));
  r.DefineString("Text", "t");
  EXPECT_EQ(r.ReadInt(), 9);
  EXPECT_EQ(r.ReadFloat(), 0.0f);  // an integer constant is not a float constant
  EXPECT_EQ(r.ReadFloat(), 0.5f);
  EXPECT_EQ(r.ReadInt(), 0);
  Vec3 v;
  // The single token "Up" fills all three components. Without a matching vector constant the
  // reader takes three numbers instead, as the next call shows with "Nope 4 5".
  r.ReadVector(&v);
  EXPECT_EQ(v.y, 1.0f);
  r.ReadVector(&v);  // no constant, no number: x 0, then 4 and 5
  EXPECT_EQ(v.x, 0.0f);
  EXPECT_EQ(v.y, 4.0f);
  EXPECT_EQ(v.z, 5.0f);
  r.DefineInt("Max", 11);  // shadows
  EXPECT_EQ(r.ReadInt(), 11);
  ASSERT_NE(r.FindConstant("Text"), nullptr);
  EXPECT_EQ(r.FindConstant("Text")->s, "t");
  EXPECT_EQ(r.FindConstant("max"), nullptr);
  // Starts an empty set, so both definitions of "Max" are gone.
  r.CreateConstants();
  EXPECT_EQ(r.FindConstant("Max"), nullptr);
}

// Constant lookup respects case, so these spellings must each be found as they stand. No text has
// to be opened to define or look up constants.
TEST_F(TextReaderTest, BooleanWordsAreOneAndZero) {
  TextReader booleans;
  booleans.DefineBooleans();
  EXPECT_EQ(booleans.FindConstant("TRUE")->i, 1);
  EXPECT_EQ(booleans.FindConstant("False")->i, 0);
}

TEST_F(TextReaderTest, RandomRangesStayInsideAndBadRangesAreClamped) {
  SeedRandom(7);
  std::set<int> seen;
  for (int i = 0; i < 200; ++i) {
    TextReader r;
    OpenOn(r, "RND 3 7", Source::kMemory);
    seen.insert(r.ReadIntRange(false));
    EXPECT_TRUE(r.AtEnd());
  }
  // The upper bound is exclusive: "RND 3 7" yields 3 to 6. The fixed seed makes the 200 draws
  // repeatable.
  EXPECT_EQ(seen, (std::set<int>{3, 4, 5, 6}));
  // With average set, the midpoint is returned without a draw: (3 + 7) / 2 = 5, and -3 with 0
  // gives -1, rounded towards zero. An empty or reversed range returns its first number. "rnd" in
  // lower case is no keyword and converts to 0.
  struct {
    const char* text;
    bool average;
    int value;
  } cases[] = {
      {"RND 3 7", true, 5}, {"RND -3 0", true, -1}, {"RND 5 5", false, 5}, {"RND 9 2", false, 9},
      {"RND 9 2", true, 9}, {"12", false, 12},      {"rnd", false, 0},     {"RND -2000000000 2000000000", true, 0}};
  for (const auto& c : cases) {
    TextReader r;
    OpenOn(r, c.text, Source::kMemory);
    EXPECT_EQ(r.ReadIntRange(c.average), c.value) << c.text;
  }
  // The width of this range, 4000000000, does not fit in an int, so the draw has to be computed in
  // a wider or unsigned type.
  TextReader wide;
  OpenOn(wide, "RND -2000000000 2000000000", Source::kMemory);
  const int v = wide.ReadIntRange(false);
  EXPECT_GE(v, -2000000000);
  EXPECT_LT(v, 2000000000);
}

TEST_F(TextReaderTest, RandomStringPicksOneOfTheAlternatives) {
  SeedRandom(3);
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    TextReader r;
    // All alternatives are consumed whichever one is picked, so "after" must be the next token
    // every time. Blanks and comments may stand around OR.
    OpenOn(r, "\"one\" OR \"two\" OR /**/ \"three\" after", Source::kMemory);
    seen.insert(r.ReadRandomString());
    EXPECT_EQ(r.ReadToken(), "after");
  }
  EXPECT_EQ(seen, (std::set<std::string>{"one", "two", "three"}));

  // More alternatives than the table holds: all are read, the extra ones dropped.
  std::string many;
  for (int i = 0; i < TextReader::kMaxChoices + 5; ++i) many += (i ? " OR \"" : "\"") + std::to_string(i) + "\"";
  many += " after";
  for (int i = 0; i < 50; ++i) {
    TextReader r;
    OpenOn(r, many, Source::kMemory);
    // Room for two digits and the terminator; a longer number would arrive cut.
    char out[3];
    r.ReadRandomString(out, sizeof out);
    EXPECT_LT(std::stoi(out), TextReader::kMaxChoices);
    EXPECT_EQ(r.ReadToken(), "after");
  }
}

// The returned length is what was written, without the terminator, so four bytes hold three
// characters. Cutting affects just the copy: the source text is consumed whole, and the next call
// starts behind it.
TEST_F(TextReaderTest, CallerBuffersAreCutButTheWholeTextIsTaken) {
  TextReader r;
  OpenOn(r, "abcdefgh next \"quoted text\" line rest\r\n\"x\" OR \"yyyyyy\" end", Source::kMemory);
  char out[4] = {'?', '?', '?', '?'};
  EXPECT_EQ(r.PeekToken(out, sizeof out), 3u);
  EXPECT_STREQ(out, "abc");
  r.Rewind();
  EXPECT_EQ(r.ReadToken(out, 0), 0u);  // no room at all: nothing written, token still taken
  EXPECT_EQ(r.ReadToken(out, sizeof out), 3u);
  EXPECT_STREQ(out, "nex");
  EXPECT_EQ(r.ReadQuoted(out, sizeof out), 3u);
  EXPECT_STREQ(out, "quo");
  EXPECT_EQ(r.ReadLine(out, 2), 1u);
  EXPECT_STREQ(out, "l");
  r.ReadRandomString(out, sizeof out);
  EXPECT_TRUE(std::string(out) == "x" || std::string(out) == "yyy") << out;
  EXPECT_EQ(r.ReadToken(), "end");
}

TEST_F(TextReaderTest, VectorsAndMatricesReadInRowOrder) {
  TextReader r;
  std::string text = "1 2 3  4.5 -6  ";
  for (int i = 0; i < 16; ++i) text += std::to_string(i) + " ";
  OpenOn(r, text, Source::kStream);
  Vec3 v;
  r.ReadVector(&v);
  EXPECT_EQ(v.x, 1.0f);
  EXPECT_EQ(v.z, 3.0f);
  Point2 p;
  r.ReadVector2(&p);
  EXPECT_EQ(p.x, 4.5f);
  EXPECT_EQ(p.y, -6.0f);
  Matrix4 m;
  r.ReadMatrix(&m);
  // Numbers fill a row before the next one starts, so 12 is the value at row 3, column 0 (3 * 4 +
  // 0).
  EXPECT_EQ(m.m[0][1], 1.0f);
  EXPECT_EQ(m.m[3][0], 12.0f);
  EXPECT_EQ(m.m[3][3], 15.0f);
}

TEST_F(TextReaderTest, ScrambledMemoryIsDescrambledInACopy) {
  const std::string block = Scrambled("Speed 12");
  std::string caller = block;
  TextReader r(caller.data(), caller.size(), true);
  EXPECT_TRUE(r.IsKeyword("Speed", true));
  EXPECT_EQ(r.ReadInt(), 12);
  // Checked after the reads, so descrambling must not have touched the caller's bytes at any
  // point.
  EXPECT_EQ(caller, block);
}

TEST_F(TextReaderTest, MissingFileFailsAndReadsAsEmpty) {
  for (bool whole : {false, true}) {
    TextReader r("INI\\Missing.ini", whole);
    EXPECT_TRUE(r.Failed());
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(r.ReadToken(), "");
    EXPECT_EQ(r.ReadInt(), 0);
    EXPECT_FALSE(r.FindKeyword("Key", true));
  }
  sqtest::WriteFile("Ini/Data", Scrambled("Value 3"));
  // On Linux a folder can be opened like a file and only reading it fails, so both modes have to
  // recognise it.
  for (bool whole : {false, true}) EXPECT_TRUE(TextReader("Ini", whole).Failed());
  TextReader r("INI\\DATA.", true);
  EXPECT_FALSE(r.Failed());
  EXPECT_EQ(std::string(r.WholeFileData().begin(), r.WholeFileData().end()), "Value 3");
}

}  // namespace

namespace {

// The hook is a plain function without a context argument, so the warnings collect in a global
// that each test clears first.
std::vector<std::string> gWarnings;
void RecordWarning(const char* line, std::uint32_t) { gWarnings.push_back(line); }

TEST(TextReaderWarnings, NameLineAndColumnAndShowOnlyTheStartOfTheText) {
  gWarnings.clear();
  SetLogConsoleHook(RecordWarning);
  const std::string text = "Key 1\r\nOther \"never closed\r\nmore file text that is private\r\n";
  TextReader r(text.data(), text.size(), false);
  r.ReadToken();
  r.ReadInt();
  r.ReadToken();
  r.ReadQuoted();
  // Removed before the assertions, because a failing ASSERT leaves the test at once and the hook
  // would stay installed.
  SetLogConsoleHook(nullptr);
  ASSERT_EQ(gWarnings.size(), 1u);
  // The position is that of the opening quote: "Other " takes six columns, which puts the quote in
  // column 7. The string runs on to the end of the text, but the message stops at the end of its
  // first line.
  EXPECT_NE(gWarnings[0].find("(memory), line 2, column 7:"), std::string::npos) << gWarnings[0];
  EXPECT_NE(gWarnings[0].find("never closed..."), std::string::npos) << gWarnings[0];
  EXPECT_EQ(gWarnings[0].find("private"), std::string::npos) << gWarnings[0];
  EXPECT_EQ(gWarnings[0].find("byte"), std::string::npos) << gWarnings[0];
}

TEST(TextReaderWarnings, CountLinesEndedByCrLfLfOrCrAlone) {
  for (const char* end : {"\r\n", "\n", "\r"}) {
    gWarnings.clear();
    SetLogConsoleHook(RecordWarning);
    const std::string text = std::string("a") + end + "// note" + end + "b" + end + "\"open";
    TextReader r(text.data(), text.size(), false);
    EXPECT_EQ(r.ReadToken(), "a");
    EXPECT_EQ(r.ReadToken(), "b");
    r.ReadQuoted();
    SetLogConsoleHook(nullptr);
    ASSERT_EQ(gWarnings.size(), 1u);
    EXPECT_NE(gWarnings[0].find("line 4, column 1:"), std::string::npos) << gWarnings[0];
  }
}

}  // namespace
