#include "packages/PackDecoder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "packages/PackEncoder.h"
#include "packages/PackTestUtil.h"
#include "platform/fs/FileSystem.h"
#include "support/TestSupport.h"

namespace {

using packtest::Bits;
using Bytes = std::vector<std::uint8_t>;

struct Result {
  bool ok = false;
  Bytes bytes;
  std::string error;
};

Result DecodeToMemory(int method, const Bytes& packed, std::size_t unpacked, bool text = false) {
  Result r;
  // One guard byte past the block shows any write beyond the unpacked size.
  r.bytes.assign(unpacked + 1, 0xEE);
  PackSource src(packed.data(), packed.size());
  PackSink sink(r.bytes.data(), unpacked, text);
  PackDecoder dec(src, sink, unpacked);
  r.ok = dec.Decode(method);
  r.error = dec.Error();
  EXPECT_EQ(r.bytes.back(), 0xEE) << "wrote past the unpacked size";
  r.bytes.pop_back();
  return r;
}

class PackDecoderFileTest : public sqtest::TempFolderTest {
 protected:
  Result DecodeToFile(int method, const Bytes& packed, std::size_t unpacked, bool text = false) {
    Result r;
    std::FILE* f = plat::fs::Open("out.bin", "wb");
    EXPECT_NE(f, nullptr);
    PackSource src(packed.data(), packed.size());
    PackSink sink(f, text);
    PackDecoder dec(src, sink, unpacked);
    r.ok = dec.Decode(method);
    r.error = dec.Error();
    std::fclose(f);
    std::string s = sqtest::ReadFile("out.bin");
    r.bytes.assign(s.begin(), s.end());
    return r;
  }
};

// Literal for method 4: a 0 bit and the byte.
void UnaryLiteral(Bits& b, std::uint8_t c) { b.Put(1, 0).Put(8, c); }
// Match for method 4 with length 3..256 and distance 0..15871.
void UnaryMatch(Bits& b, int length, int distance) {
  int code = length - 2;
  int i = 0;
  while ((2 << i) - 1 <= code) ++i;  // 2^i - 1 <= code < 2^(i+1) - 1
  b.Put(i, (1u << i) - 1);
  if (i < 7) b.Put(1, 0);
  b.Put(i, std::uint32_t(code - ((1 << i) - 1)));
  int k = distance < 512 ? 0 : distance < 1536 ? 1 : distance < 3584 ? 2 : distance < 7680 ? 3 : 4;
  b.Put(k, (1u << k) - 1);
  if (k < 4) b.Put(1, 0);
  b.Put(9 + k, std::uint32_t(distance - 512 * ((1 << k) - 1)));
}

TEST(PackDecoder, RoundTripsEveryMethod) {
  struct Case {
    const char* what;
    Bytes data;
  };
  const Case cases[] = {
      {"empty", {}},
      {"one byte", {0x41}},
      {"text with far repeats", packtest::SampleData(150000, 7)},
      {"noise over several Huffman blocks", packtest::NoiseData(80000, 3)},
      {"one byte repeated", Bytes(70000, 0x5A)},
      {"two symbols",
       [] {
         Bytes b(5000);
         for (std::size_t i = 0; i < b.size(); ++i) b[i] = (i * 7919 % 13) < 6 ? 'a' : 'b';
         return b;
       }()},
  };
  for (const auto& c : cases) {
    for (int method : {0, 1, 2, 3, 4}) {
      SCOPED_TRACE(std::string(c.what) + ", method " + std::to_string(method));
      Bytes packed;
      ASSERT_TRUE(PackEncode(method, c.data.data(), c.data.size(), packed));
      Result r = DecodeToMemory(method, packed, c.data.size());
      EXPECT_TRUE(r.ok) << r.error;
      EXPECT_TRUE(r.bytes == c.data);
    }
  }
  // The packers do pack.
  Bytes text = packtest::SampleData(150000, 7);
  EXPECT_LT(EncodeUnary(text.data(), text.size()).size(), text.size() / 2);
  EXPECT_LT(EncodeHuffman(text.data(), text.size()).size(), text.size() / 2);
}

TEST_F(PackDecoderFileTest, FileOutputSlidesItsWindowAndMatchesMemory) {
  // Several window lengths, so matches reach back across the buffer's slides.
  Bytes data = packtest::SampleData(200000, 11);
  for (int method : {0, 1, 4}) {
    SCOPED_TRACE(method);
    Bytes packed;
    PackEncode(method, data.data(), data.size(), packed);
    Result r = DecodeToFile(method, packed, data.size());
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.bytes == data);
  }
}

TEST_F(PackDecoderFileTest, TextEntriesLoseTheTopBitAndGetCrLfOnDisk) {
  Bytes data = {'A', 0xC1, '\n', 'b', 0x80, '\n'};
  for (int method : {0, 4}) {
    Bytes packed;
    PackEncode(method, data.data(), data.size(), packed);
    Result mem = DecodeToMemory(method, packed, data.size(), true);
    ASSERT_TRUE(mem.ok);
    EXPECT_EQ(mem.bytes, (Bytes{'A', 0x41, '\n', 'b', 0x00, '\n'}));
    Result file = DecodeToFile(method, packed, data.size(), true);
    ASSERT_TRUE(file.ok);
    EXPECT_EQ(file.bytes, (Bytes{'A', 0x41, '\r', '\n', 'b', 0x00, '\r', '\n'}));
  }
}

TEST(PackDecoder, UnaryCodesAsWritten) {
  // Literal 'x', then distance 0 repeats it (an overlapping copy), then the
  // longest length code: prefix 1111111 with bits 1111111 is length 256.
  Bits b;
  UnaryLiteral(b, 'x');
  UnaryMatch(b, 3, 0);
  b.Put(7, 0x7F).Put(7, 0x7F).Put(1, 0).Put(9, 0);
  Result r = DecodeToMemory(4, b.bytes, 260);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.bytes, Bytes(260, 'x'));

  // Longest distance: four 1 bits and 13 bits give 7680 + 8191 = 15871.
  Bytes data = packtest::NoiseData(15872, 5);
  Bits far;
  for (std::uint8_t c : data) UnaryLiteral(far, c);
  UnaryMatch(far, 4, 15871);
  Result f = DecodeToMemory(4, far.bytes, data.size() + 4);
  ASSERT_TRUE(f.ok) << f.error;
  EXPECT_TRUE(std::equal(data.begin(), data.begin() + 4, f.bytes.end() - 4));
}

TEST(PackDecoder, ZeroSizeEntriesProduceNothing) {
  for (int method : {0, 1, 4}) {
    Result r = DecodeToMemory(method, {}, 0);
    EXPECT_TRUE(r.ok) << method;
  }
}

TEST(PackDecoder, RefusesDamagedUnaryStreams) {
  struct Case {
    const char* what;
    Bytes packed;
    std::size_t unpacked;
    const char* error;
  };
  Bits before, past, cut;
  UnaryLiteral(before, 'a');
  UnaryMatch(before, 3, 1);  // two bytes back, but only one was produced
  UnaryLiteral(past, 'a');
  UnaryMatch(past, 10, 0);  // ten more where only five are wanted
  for (int i = 0; i < 3; ++i) UnaryLiteral(cut, 'q');
  const Case cases[] = {
      {"distance before the start", before.bytes, 4, "window"},
      {"copy past the unpacked size", past.bytes, 6, "unpacked size"},
      {"stream ends early", cut.bytes, 40, "end early"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Result r = DecodeToMemory(4, c.packed, c.unpacked);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
  }
}

TEST(PackDecoder, RefusesBadHuffmanTables) {
  struct Case {
    const char* what;
    Bits bits;
    const char* error;
  };
  std::vector<Case> cases;
  auto add = [&](const char* what, const char* error) -> Bits& {
    cases.push_back({what, Bits(), error});
    cases.back().bits.Put(16, 10);  // block of ten codes
    return cases.back().bits;
  };
  // Code-length code: 3-bit lengths, 7 and up continued by 1 bits.
  add("length above 16", "above 16").Put(5, 1).Put(3, 7).Put(10, 0x3FF).Put(1, 0);
  add("incomplete code", "incomplete").Put(5, 2).Put(3, 1).Put(3, 2);
  add("over-subscribed code", "over-subscribed").Put(5, 3).Put(3, 1).Put(3, 1).Put(3, 1).Put(2, 0);
  add("count above the code's size", "out of range").Put(5, 20);
  add("single code out of range", "out of range").Put(5, 0).Put(5, 25);
  // Literal/length code after a single code-length code.
  add("literal count above 510", "out of range").Put(5, 0).Put(5, 5).Put(9, 511);
  add("zero run past the count", "zero run").Put(5, 0).Put(5, 2).Put(9, 10).Put(9, 0);
  add("single literal code out of range", "out of range").Put(5, 0).Put(5, 5).Put(9, 0).Put(9, 510);
  // Position code: the 17 symbols take 5-bit counts too.
  add("position count above 17", "out of range").Put(5, 0).Put(5, 0).Put(9, 0).Put(9, 'a').Put(5, 18);
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    Result r = DecodeToMemory(1, c.bits.bytes, 10);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
  }
}

TEST(PackDecoder, HuffmanSingleCodesAndFarPositions) {
  // One literal code for the whole block costs no bits per item.
  Bits b;
  b.Put(16, 5).Put(5, 0).Put(5, 0).Put(9, 0).Put(9, 'z').Put(5, 0).Put(5, 0);
  Result r = DecodeToMemory(2, b.bytes, 5);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.bytes, Bytes(5, 'z'));

  // A position code of 16 means a distance of 32768 and more: beyond the window.
  Bits far;
  far.Put(16, 2).Put(5, 0).Put(5, 0).Put(9, 0).Put(9, 300).Put(5, 0).Put(5, 16).Put(15, 0);
  Result f = DecodeToMemory(3, far.bytes, 100);
  EXPECT_FALSE(f.ok);
  EXPECT_NE(f.error.find("window"), std::string::npos) << f.error;
}

TEST(PackDecoder, StoredEntriesNeedMatchingSizes) {
  Bytes data = {1, 2, 3, 4};
  EXPECT_FALSE(DecodeToMemory(0, data, 3).ok);
  EXPECT_FALSE(DecodeToMemory(0, data, 5).ok);
  EXPECT_FALSE(DecodeToMemory(9, data, 4).ok);
}

TEST_F(PackDecoderFileTest, StoredEntryReadFromAFileOffBoundary) {
  // Starts 100 bytes before a 4096-byte boundary and spans several more.
  Bytes data = packtest::NoiseData(20000, 9);
  std::string file(3996, '\0');
  file.append(data.begin(), data.end());
  sqtest::WriteFile("data.sqp", file);
  std::FILE* f = plat::fs::Open("data.sqp", "rb");
  ASSERT_NE(f, nullptr);
  Bytes out(data.size());
  PackSource src(fileno(f), 3996, data.size());
  PackSink sink(out.data(), out.size(), false);
  PackDecoder dec(src, sink, out.size());
  EXPECT_TRUE(dec.Decode(0)) << dec.Error();
  EXPECT_TRUE(out == data);

  // A range that runs past the end of the file is a read failure, not zeros.
  PackSource shortSrc(fileno(f), 3996, data.size() + 10);
  Bytes big(data.size() + 10);
  PackSink bigSink(big.data(), big.size(), false);
  PackDecoder shortDec(shortSrc, bigSink, big.size());
  EXPECT_FALSE(shortDec.Decode(0));
  std::fclose(f);
}

TEST(PackDecoder, SurvivesDamagedAndRandomStreams) {
  // Every outcome is allowed except a crash or a write past the block
  // (DecodeToMemory checks its guard byte; the sanitizers watch the rest).
  Bytes data = packtest::SampleData(30000, 21);
  for (int method : {1, 4}) {
    Bytes packed;
    PackEncode(method, data.data(), data.size(), packed);
    SeedRandom(100 + method);
    for (int round = 0; round < 150; ++round) {
      Bytes bad = packed;
      for (int k = 0; k < 1 + round % 4; ++k)
        bad[std::size_t(RandomInt(int(bad.size())))] ^= std::uint8_t(1 + RandomInt(255));
      if (round % 10 == 0) bad.resize(bad.size() / 2);
      DecodeToMemory(method, bad, data.size());
    }
    for (int round = 0; round < 150; ++round) {
      Bytes noise = packtest::NoiseData(std::size_t(1 + round * 3), std::uint32_t(round));
      DecodeToMemory(method, noise, std::size_t(round * 37));
    }
  }
}

}  // namespace
