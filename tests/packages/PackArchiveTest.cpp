/*
 * Checks how an archive, a scrambled index (.sqi) beside a data file (.sqp), is opened, searched,
 * read and extracted, and how the writer replaces one. Well-formed pairs go through PackWriter;
 * malformed ones are put together byte by byte with Count and PutEntry, then scrambled and written
 * by WriteRaw. The tests use relative file names in the working folder, so a second Pack call
 * replaces the pair of the first. Refusals are checked through the return value and often through
 * the captured log line as well.
 */
#include "packages/PackArchive.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/Scrambler.h"
#include "packages/PackDecoder.h"
#include "packages/PackTestUtil.h"
#include "packages/PackWriter.h"
#include "platform/fs/FileSystem.h"
#include "support/TestSupport.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using packtest::LogCapture;

Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

class PackArchiveTest : public sqtest::TempFolderTest {
 protected:
  // Writes "pak" with the given entries through the writer.
  void Pack(const std::vector<std::pair<std::string, Bytes>>& entries, int method = 4) {
    // A failed ASSERT leaves only this helper, not the test that called it, so the test then goes
    // on with whatever files are there.
    PackWriter w("pak");
    for (const auto& [name, bytes] : entries) ASSERT_TRUE(w.Add(name, bytes.data(), bytes.size(), method)) << w.Error();
    ASSERT_TRUE(w.Finish()) << w.Error();
  }
  // Writes a hand-made index (descrambled form) and a data file of `dataSize` bytes.
  static void WriteRaw(Bytes index, std::size_t dataSize) {
    // The index is taken by value, so scrambling it leaves the caller's plain bytes alone.
    ScrambleBytes(index.data(), index.size(), kDataFileScrambleState);
    sqtest::WriteFile("raw.sqi", std::string(index.begin(), index.end()));
    sqtest::WriteFile("raw.sqp", std::string(dataSize, 'd'));
  }
};

// Index bytes for one entry.
void PutEntry(Bytes& out, const std::string& name, std::int32_t offset, std::int32_t packed, std::int32_t unpacked,
              std::uint8_t flags, std::uint8_t method) {
  // The name has a one-byte length and no terminator. With three 4-byte numbers and two single
  // bytes, an entry takes 15 bytes plus its name: "x.bin" makes 20.
  out.push_back(std::uint8_t(name.size()));
  out.insert(out.end(), name.begin(), name.end());
  // Low byte first. The cast to unsigned gives negative values a defined pattern: -5 is written as
  // FB FF FF FF.
  for (std::int32_t v : {offset, packed, unpacked})
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(std::uint32_t(v) >> (8 * i)));
  out.push_back(flags);
  out.push_back(method);
}

// The entry count that opens an index. It is signed, so a test can also claim -1 entries.
Bytes Count(std::int32_t n) {
  Bytes out;
  for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(std::uint32_t(n) >> (8 * i)));
  return out;
}

TEST_F(PackArchiveTest, FindsEntriesByAnySpellingOfTheirPath) {
  Bytes skin = packtest::SampleData(5000, 1);
  Pack({{"Media\\Actors\\Merc01\\Skin.tga", skin}, {"bmp/Icons/ok.bmp", B("icon")}});
  PackArchive a;
  ASSERT_TRUE(a.Open("pak"));
  EXPECT_EQ(a.Count(), 2);
  // A full path into the working folder must lead to the same entry as the relative one.
  std::string abs = (std::filesystem::current_path() / "media/actors/merc01/skin.tga").string();
  for (const std::string& path :
       std::vector<std::string>{"MEDIA\\ACTORS\\MERC01\\SKIN.TGA", "media\\actors\\merc01\\skin.tga",
                                ".\\Media\\Actors\\Merc01\\Skin.tga", "media/actors/x/../merc01/skin.tga.", abs}) {
    SCOPED_TRACE(path);
    EXPECT_TRUE(a.Contains(path));
    Bytes out;
    ASSERT_TRUE(a.ReadEntry(path, out));
    EXPECT_TRUE(out == skin);
  }
  Bytes icon;
  EXPECT_TRUE(a.ReadEntry("BMP\\ICONS\\OK.BMP", icon));
  EXPECT_EQ(icon, B("icon"));
  // A folder is not an entry, and a path that leaves the working folder must not match by its tail
  // alone.
  for (std::string path : {"Media\\Actors\\Merc01", "..\\pak\\Media\\Actors\\Merc01\\Skin.tga", "/elsewhere/Skin.tga"})
    EXPECT_FALSE(a.Contains(path)) << path;
  // Starts with a byte in it, so the check below shows that a failed read empties the buffer.
  Bytes none = {1};
  EXPECT_FALSE(a.ReadEntry("missing.tga", none));
  EXPECT_TRUE(none.empty());
}

TEST_F(PackArchiveTest, MissingOrEmptyArchives) {
  PackArchive a;
  EXPECT_FALSE(a.Open("nothing"));
  EXPECT_FALSE(a.IsOpen());

  sqtest::WriteFile("lonely.sqp", "data");  // no index
  LogCapture log;
  EXPECT_FALSE(a.Open("lonely"));
  EXPECT_TRUE(log.Has("index file missing"));

  // Zero entries is a valid archive: it opens and finds nothing, unlike the missing ones above.
  Pack({});
  ASSERT_TRUE(a.Open("pak"));
  EXPECT_EQ(a.Count(), 0);
  EXPECT_FALSE(a.Contains("anything"));
}

TEST_F(PackArchiveTest, UndecodedEntriesComeBackAsZeros) {
  Bytes index = Count(2);
  // An unknown method or flag does not fail the read: it yields zeros of the unpacked size, here 6
  // and 3. The data file holds only 'd' bytes, so the zeros cannot come from it.
  PutEntry(index, "odd\\method.bin", 0, 4, 6, 0, 7);
  PutEntry(index, "odd\\flags.bin", 0, 4, 3, 2, 0);
  WriteRaw(index, 4);
  PackArchive a;
  ASSERT_TRUE(a.Open("raw"));
  Bytes out;
  ASSERT_TRUE(a.ReadEntry("odd\\method.bin", out));
  EXPECT_EQ(out, Bytes(6, 0));
  ASSERT_TRUE(a.ReadEntry("odd\\flags.bin", out));
  EXPECT_EQ(out, Bytes(3, 0));
}

TEST_F(PackArchiveTest, LaterEntriesShadowEarlierOnes) {
  // The names differ only in case, so both entries answer to the same path. The later one wins the
  // lookup, but both stay in Entries().
  Pack({{"a.txt", B("old")}, {"A.TXT", B("new")}}, 0);
  PackArchive a;
  ASSERT_TRUE(a.Open("pak"));
  Bytes out;
  ASSERT_TRUE(a.ReadEntry("a.txt", out));
  EXPECT_EQ(out, B("new"));
  EXPECT_EQ(a.Entries().size(), 2u);
}

TEST_F(PackArchiveTest, RefusesDamagedIndexes) {
  struct Case {
    const char* what;
    Bytes index;
    const char* reason;
  };
  auto one = [](std::int32_t offset, std::int32_t packed, std::int32_t unpacked) {
    Bytes b = Count(1);
    PutEntry(b, "x.bin", offset, packed, unpacked, 0, 0);
    return b;
  };
  Bytes truncated = one(0, 10, 10);
  // The index is 4 + 20 = 24 bytes. Losing three takes the method, the flags and the last byte of
  // the unpacked size.
  truncated.resize(truncated.size() - 3);
  Bytes longName = Count(1);
  // The name claims 200 bytes and 30 follow, enough for the count of one to be believed, so the
  // name check is what fails.
  longName.push_back(200);
  longName.insert(longName.end(), 30, 'n');
  // Long names use up the bytes that the count promised to later entries.
  Bytes missingSecond = Count(2);
  // This entry takes 15 + 15 = 30 bytes, the room of two entries without names. The count of two
  // therefore passes, and reading stops at the second entry.
  PutEntry(missingSecond, std::string(15, 'n'), 0, 10, 10, 0, 0);
  Bytes trailing = one(0, 10, 10);
  trailing.push_back(0);
  const Case cases[] = {
      {"empty index", {}, "shorter"},
      {"negative count", Count(-1), "does not fit"},
      {"count beyond the index", Count(1000), "does not fit"},
      {"name longer than the index", longName, "past the end"},
      {"truncated entry", truncated, "past the end"},
      {"index ends before the counted entries", missingSecond, "past the end"},
      {"negative offset", one(-5, 10, 10), "negative"},
      {"negative size", one(0, -1, 10), "negative"},
      {"entry past the data file", one(90, 20, 20), "beyond the end of the data file"},
      {"oversized entry", one(0, 10, 0x7FFFFFFF), "larger than"},
      {"bytes after the last entry", trailing, "after the last entry"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // With 100 data bytes, the entry at 90 with 20 packed bytes ends at 110 and overruns. Entries
    // at 0 with 10 bytes fit, so those cases must fail for their own reason.
    WriteRaw(c.index, 100);
    LogCapture log;
    PackArchive a;
    EXPECT_FALSE(a.Open("raw"));
    EXPECT_FALSE(a.IsOpen());
    EXPECT_TRUE(log.Has("refused")) << (log.lines().empty() ? "" : log.lines().back());
    // The reason is checked too, so that a case cannot pass by tripping over a different rule.
    EXPECT_TRUE(log.Has(c.reason));
  }
}

TEST_F(PackArchiveTest, DropsEntriesWhoseNamesLeaveTheirFolder) {
  Bytes index = Count(6);
  // A bad name costs only its own entry, not the whole archive. "a/../b.txt" is dropped although
  // it would resolve to a place inside the folder.
  for (const char* bad : {"..\\evil.txt", "\\root.txt", "C:\\drive.txt", "a\\..\\..\\up.txt", "a/../b.txt"})
    PutEntry(index, bad, 0, 2, 2, 0, 0);
  PutEntry(index, "good\\ok.txt", 0, 2, 2, 0, 0);
  WriteRaw(index, 2);
  LogCapture log;
  PackArchive a;
  ASSERT_TRUE(a.Open("raw"));
  EXPECT_EQ(a.Count(), 1);
  EXPECT_TRUE(a.Contains("good\\ok.txt"));
  EXPECT_EQ(log.Count("unsafe name"), 5);

  for (const char* bad : {"", "..", "x\\..", "C:x", "a\tb"}) EXPECT_FALSE(PackArchive::IsSafeEntryName(bad)) << bad;
  // Dots are refused only where ".." is a whole path part, so "a..b" and "...x" stay valid.
  for (const char* good : {"a", "MEDIA\\x.tga", "a..b\\c", "...x"}) EXPECT_TRUE(PackArchive::IsSafeEntryName(good));
}

TEST_F(PackArchiveTest, RefusesDamagedEntryStreamsWithALogLine) {
  Bytes data = packtest::SampleData(4000, 2);
  Pack({{"d.bin", data}});
  // All ones: the first item is a 256-byte match reaching back 15,871 bytes.
  std::string sqp = sqtest::ReadFile("pak.sqp");
  // The size stays the same, so the index still fits and Open succeeds. The damage shows only when
  // the entry is decoded.
  sqtest::WriteFile("pak.sqp", std::string(sqp.size(), '\xFF'));
  PackArchive a;
  ASSERT_TRUE(a.Open("pak"));
  LogCapture log;
  Bytes out;
  EXPECT_FALSE(a.ReadEntry("d.bin", out));
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(log.Has("\"d.bin\" is damaged"));
  // A failed extraction must not leave a partial file at the target.
  EXPECT_FALSE(a.ExtractToFile("d.bin", "out\\d.bin"));
  EXPECT_FALSE(std::filesystem::exists("out/d.bin"));
}

TEST_F(PackArchiveTest, ClaimsBeyondThePackedBytesAreRefusedBeforeDecoding) {
  // 40 packed bytes of an LZSS method cannot make 200 MB: refused without
  // taking the memory the index asks for.
  Bytes index = Count(2);
  // In method 4 a 256-byte match takes at least 24 bits, so 40 bytes can yield about 3,400 bytes,
  // far from 209,715,200. Both entries lie within the 50 data bytes, so Open accepts them.
  PutEntry(index, "big.bin", 0, 40, 200 << 20, 0, 4);
  // Method 0 stores bytes as they are, so 10 packed bytes cannot make 11.
  PutEntry(index, "stored.bin", 40, 10, 11, 0, 0);
  WriteRaw(index, 50);
  PackArchive a;
  ASSERT_TRUE(a.Open("raw"));
  LogCapture log;
  Bytes out;
  EXPECT_FALSE(a.ReadEntry("big.bin", out));
  EXPECT_TRUE(log.Has("more than its 40 packed bytes can hold"));
  EXPECT_FALSE(a.ReadEntry("stored.bin", out));
  EXPECT_TRUE(out.empty());
}

TEST_F(PackArchiveTest, LargeEntriesDecodeAsTheyGrow) {
  // Above the in-place limit the block grows with the bytes decoded; text
  // entries still lose their top bits.
  Bytes big = packtest::SampleData(9 << 20, 7);
  Bytes text = big;
  // Uses the writer directly because Pack has no parameter for entry flags.
  PackWriter w("pak");
  ASSERT_TRUE(w.Add("big.bin", big.data(), big.size(), 0));
  ASSERT_TRUE(w.Add("big.txt", text.data(), text.size(), 0, kPackEntryFlagText));
  ASSERT_TRUE(w.Finish()) << w.Error();
  PackArchive a;
  ASSERT_TRUE(a.Open("pak"));
  Bytes out;
  ASSERT_TRUE(a.ReadEntry("big.bin", out));
  EXPECT_TRUE(out == big);
  ASSERT_TRUE(a.ReadEntry("big.txt", out));
  for (auto& b : text) b &= 127;
  EXPECT_TRUE(out == text);
}

TEST_F(PackArchiveTest, ExtractsIntoNewFolders) {
  Bytes tex = packtest::SampleData(70000, 3);
  Pack({{"Media\\Deep\\Down\\tex.tga", tex}, {"Media\\top.txt", B("top")}});
  PackArchive a;
  ASSERT_TRUE(a.Open("pak"));
  // Neither "out" nor "out\\new" exists yet; the extraction has to create both.
  ASSERT_TRUE(a.ExtractToFile("media\\deep\\down\\tex.tga", "out\\new\\tex.tga"));
  EXPECT_EQ(sqtest::ReadFile("out/new/tex.tga"), std::string(tex.begin(), tex.end()));
  // Without a target the entry lands at its own path.
  ASSERT_TRUE(a.ExtractToFile("MEDIA\\TOP.TXT"));
  EXPECT_EQ(sqtest::ReadFile("Media/top.txt"), "top");
  EXPECT_FALSE(a.ExtractToFile("media\\none.txt", "out\\none.txt"));

  // The argument goes in front of each entry's stored path, so the folders of the archive reappear
  // below "all".
  ASSERT_TRUE(a.ExtractAll("all\\"));
  EXPECT_EQ(sqtest::ReadFile("all/Media/Deep/Down/tex.tga"), std::string(tex.begin(), tex.end()));
  EXPECT_EQ(sqtest::ReadFile("all/Media/top.txt"), "top");
}

TEST_F(PackArchiveTest, TextEntriesExtractWithCrLf) {
  Bytes index = Count(1);
  // Flag 1 marks a text entry. The pair is written by hand because WriteRaw would fill the data
  // file with 'd'.
  PutEntry(index, "t.txt", 0, 4, 4, 1, 0);
  ScrambleBytes(index.data(), index.size(), kDataFileScrambleState);
  sqtest::WriteFile("txt.sqi", std::string(index.begin(), index.end()));
  sqtest::WriteFile("txt.sqp", "a\n\xE9\n");
  PackArchive a;
  ASSERT_TRUE(a.Open("txt"));
  ASSERT_TRUE(a.ExtractToFile("t.txt", "t.out"));
  // Two changes show here: 0xE9 loses its top bit and becomes 0x69, 'i', and each line feed gains
  // a carriage return, so 4 bytes become 6.
  EXPECT_EQ(sqtest::ReadFile("t.out"), "a\r\ni\r\n");
  Bytes mem;
  ASSERT_TRUE(a.ReadEntry("t.txt", mem));
  // In memory only the top bit goes; no carriage returns are added, so the size still matches the
  // index.
  EXPECT_EQ(mem, B("a\ni\n"));
}

TEST_F(PackArchiveTest, WriterRefusesBadNamesAndKeepsOldFilesOnFailure) {
  Pack({{"keep.txt", B("keep")}});
  std::string oldIndex = sqtest::ReadFile("pak.sqi");
  {
    // The inner block destroys the writer before the folder is checked, so anything its destructor
    // does is included.
    PackWriter w("pak");
    Bytes b = B("x");
    EXPECT_FALSE(w.Add("..\\up.txt", b.data(), b.size()));
    EXPECT_NE(w.Error().find("unsafe"), std::string::npos);
    // One refused Add spoils the whole write: Finish fails as well and the old pair stays.
    EXPECT_FALSE(w.Finish());
  }
  EXPECT_EQ(sqtest::ReadFile("pak.sqi"), oldIndex);
  // Nothing but the archive is left behind.
  int files = 0;
  // Adds one for each regular file; the two expected are pak.sqi and pak.sqp.
  for (auto& e : std::filesystem::directory_iterator(".")) files += e.is_regular_file();
  EXPECT_EQ(files, 2);
}

// A crash while the writer replaces the pair leaves one of the states below;
// each is refused whole, never read through the wrong index.
TEST_F(PackArchiveTest, HalfReplacedPairIsRefused) {
  LogCapture log;
  // Stored with method 0, so the old index claims 600 bytes for each entry, while the data file of
  // the next Pack holds just the 3 bytes of "new".
  Pack({{"a.txt", Bytes(600, 'a')}, {"b.txt", Bytes(600, 'b')}}, 0);
  const std::string oldIndex = sqtest::ReadFile("pak.sqi");
  Pack({{"a.txt", B("new")}}, 0);
  {
    // Scoped so that this archive is closed before the files under it are exchanged.
    PackArchive fresh;
    ASSERT_TRUE(fresh.Open("pak"));
    Bytes out;
    ASSERT_TRUE(fresh.ReadEntry("a.txt", out));
    EXPECT_EQ(out, B("new"));
  }
  // The new data file with the old index: its entries overrun the data.
  sqtest::WriteFile("pak.sqi", oldIndex);
  PackArchive mixed;
  EXPECT_FALSE(mixed.Open("pak"));
  EXPECT_FALSE(mixed.Contains("a.txt"));
  // The old index already gone, the new one not yet in place.
  std::filesystem::remove("pak.sqi");
  PackArchive noIndex;
  EXPECT_FALSE(noIndex.Open("pak"));
  // A finished write leaves the pair and nothing else.
  Pack({{"c.txt", B("c")}});
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(".")) files += e.is_regular_file();
  EXPECT_EQ(files, 2);
  // The last Pack began with a data file and no index, and must still end in a pair that opens.
  PackArchive whole;
  EXPECT_TRUE(whole.Open("pak"));
  EXPECT_TRUE(whole.Contains("c.txt"));
}

}  // namespace
