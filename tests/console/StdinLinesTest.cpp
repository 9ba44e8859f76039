// The standard input's console lines: split however the bytes arrive.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/Console.h"
#include "console/StdinConsole.h"

namespace {

// Runs the whole input through one reader in slices of piece bytes; piece must be above zero or
// the loop never advances. With finish false, a last line that lacks its newline stays in the
// reader and is not returned.
std::vector<std::string> Split(const std::string& bytes, std::size_t piece, bool finish = true) {
  StdinLineReader r;
  for (std::size_t at = 0; at < bytes.size(); at += piece)
    r.Feed(bytes.data() + at, std::min(piece, bytes.size() - at));
  if (finish) r.Finish();
  std::vector<std::string> out;
  std::string line;
  while (r.Next(line)) out.push_back(line);
  return out;
}

TEST(StdinLines, LinesComeWholeWhateverThePieces) {
  // In the third case the lone CR, 0x01 and 0x7f each turn into one space, while a CR right before
  // a newline or the end of the input is dropped. That literal is split because the hex escape
  // would otherwise take the c as another digit.
  const struct {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  } kCases[] = {
      {"plain", "dev_host any\ndev_start\n", {"dev_host any", "dev_start"}},
      {"crlf", "dev_role 0 1\r\n\r\n", {"dev_role 0 1", ""}},
      {"lone cr and controls",
       "Say a\rb\x01\x7f"
       "c\n",
       {"Say a b  c"}},
      {"cr at the end of the input", "dev_netstat\r", {"dev_netstat"}},
      {"unfinished last line", "dev_digest\ndev_match", {"dev_digest", "dev_match"}},
  };
  for (const auto& c : kCases)
    for (std::size_t piece : {std::size_t(1), std::size_t(2), std::size_t(5), std::size_t(4096)})
      EXPECT_EQ(Split(c.bytes, piece), c.lines) << c.name << ", pieces of " << piece;
}

TEST(StdinLines, AnOverlongLineIsCutAndTheNextOneIsWhole) {
  // The 500 surplus characters are dropped up to the newline, so they must not surface as a line
  // of their own.
  const std::string bytes = std::string(kConsoleMaxFileLine + 500, 'x') + "\ndev_start\n";
  StdinLineReader r;
  r.Feed(bytes.data(), bytes.size());
  std::string line;
  ASSERT_TRUE(r.Next(line));
  EXPECT_EQ(line.size(), kConsoleMaxFileLine);
  ASSERT_TRUE(r.Next(line));
  EXPECT_EQ(line, "dev_start");
  EXPECT_EQ(r.CutLines(), 1);
  // A line still arriving waits for its end.
  EXPECT_TRUE(Split("dev_sta", 3, false).empty());
}

}  // namespace
