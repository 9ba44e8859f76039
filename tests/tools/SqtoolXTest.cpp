/*
 * Takes a small text mesh through the x command: to binary with 64-bit floats, through a dump and
 * back to text, each step reading the file the one before it wrote. Broken input and incomplete
 * words must fail with different codes.
 */
#include <sstream>
#include <string>
#include <vector>

#include "platform/fs/FileSystem.h"
#include "platform/xfile/XFile.h"
#include "sqtool/Commands.h"
#include "support/TestSupport.h"

namespace {

class SqtoolXTest : public sqtest::TempFolderTest {
 protected:
  // Replaces out_ and err_ on every call, so check them before the next Run.
  int Run(const sqtool::Args& args) {
    std::ostringstream out, err;
    const int code = sqtool::RunTool(args, out, err);
    out_ = out.str();
    err_ = err.str();
    return code;
  }
  std::string out_, err_;
};

const char kBox[] =
    "xof 0302txt 0032\n"
    "Mesh Box { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }\n";

TEST_F(SqtoolXTest, ConvertsBothWaysAndDumps) {
  // sizeof counts the closing NUL, which must not reach the file.
  ASSERT_TRUE(plat::fs::WriteAtomic("box.x", kBox, sizeof kBox - 1));
  ASSERT_EQ(Run({"x", "convert", "box.x", "box.bin.x", "--binary", "--double"}), 0) << err_;
  ASSERT_EQ(Run({"x", "dump", "box.bin.x"}), 0) << err_;
  EXPECT_NE(out_.find("binary .x, 64-bit floats, 1 top-level objects"), std::string::npos) << out_;
  EXPECT_NE(out_.find("Mesh \"Box\""), std::string::npos) << out_;
  ASSERT_EQ(Run({"x", "convert", "box.bin.x", "box.txt.x", "--text"}), 0) << err_;
  std::vector<std::uint8_t> text;
  ASSERT_TRUE(plat::fs::ReadWhole("box.txt.x", text));
  // The input says 0302 but the written header says 0303: the version isn't carried over.
  EXPECT_EQ(std::string(text.begin(), text.begin() + 16), "xof 0303txt 0032");
}

TEST_F(SqtoolXTest, RefusesBadInputAndUsage) {
  // The mesh promises 5 vertices and lists none.
  const char bad[] = "xof 0302txt 0032\nMesh { 5; }";
  ASSERT_TRUE(plat::fs::WriteAtomic("bad.x", bad, sizeof bad - 1));
  EXPECT_EQ(Run({"x", "dump", "bad.x"}), 1);
  EXPECT_NE(err_.find("bad.x"), std::string::npos);
  EXPECT_EQ(Run({"x", "dump", "missing.x"}), 1);
  // Without --binary or --text this is a usage error, 2 rather than 1, and no output file is made.
  EXPECT_EQ(Run({"x", "convert", "bad.x", "out.x"}), 2);
  EXPECT_FALSE(plat::fs::Exists("out.x"));
}

}  // namespace
