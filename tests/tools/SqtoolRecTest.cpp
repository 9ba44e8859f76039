// sqtool rec info: a recording as playback reads it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MultiPlayer/Recorder.h"
#include "core/ByteCursor.h"
#include "render/Picture.h"
#include "support/TestSupport.h"
#include "tools/ToolRun.h"

namespace {

using tooltest::Contains;
using tooltest::Tool;

class SqtoolRecTest : public sqtest::TempFolderTest {
 protected:
  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = (dir_ / name).string();
    sqtest::WriteFile(path, std::string(bytes.begin(), bytes.end()));
    return path;
  }
  static Record Rec(float time, std::vector<std::uint8_t> data) {
    Record r;
    r.time = time;
    r.data = std::move(data);
    return r;
  }
};

TEST_F(SqtoolRecTest, RecordsByKindWithTheirTimesAndARefusedFile) {
  RecordingFile f;
  f.save = std::vector<std::uint8_t>(100, 7);
  std::vector<std::uint8_t> place{9};
  ByteSink w(place);
  w.I32(4);
  w.V3(Vec3(1.5f, 0, -2));
  f.records = {Rec(0.5f, {7}), Rec(0.25f, {6, 1}), Rec(1.0f, place), Rec(0, {6, 0})};
  std::vector<std::uint8_t> bytes;
  WriteRecording(f, bytes);
  const std::string good = Write("good.sav", bytes);
  bytes.resize(bytes.size() - 1);
  const std::string cut = Write("cut.sav", bytes);

  const struct {
    std::vector<std::string> args;
    int code;
    std::vector<std::string> out;
  } cases[] = {
      {{"rec", "info", good},
       0,
       {"saved game 100 bytes, 4 records", "pause: 2", "position: 1", "start: 1", "total 1.750 s"}},
      {{"rec", "info", good, "--records"},
       0,
       {"     0     0.000  start", "     1     0.500  pause bits=1",
        "     2     0.750  position actor=4 at 1.50 0.00 -2.00", "     3     1.750  pause bits=0"}},
      {{"rec", "info", cut}, 1, {"refused: record 4: runs past the end of the file"}},
      {{"rec", "info", (dir_ / "none.sav").string()}, 1, {}},
      {{"rec", "info"}, 2, {}},
      {{"rec", "show", good}, 2, {}},
  };
  for (const auto& c : cases) {
    const tooltest::ToolRun r = Tool(c.args);
    EXPECT_EQ(r.code, c.code) << c.args.back() << "\n" << r.out << r.err;
    for (const std::string& line : c.out) EXPECT_TRUE(Contains(r.out, line)) << line << "\n" << r.out;
  }
}

}  // namespace
