// sqtool rec info: a recording as playback reads it, its camera path
// beside it; sqtool rec thin: a camera path thinned.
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

// Keeps each test's recordings and camera paths in the temporary folder dir_, so a recording has a
// camera path beside it only when the test writes one there.
class SqtoolRecTest : public sqtest::TempFolderTest {
 protected:
  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = (dir_ / name).string();
    sqtest::WriteFile(path, std::string(bytes.begin(), bytes.end()));
    return path;
  }
  // The first byte of data is the record's kind. time is the wait that follows the record, so a
  // record starts at the sum of the times before it.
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
  // The sink appends to place, so the kind byte 9 stays in front of the actor number and the
  // position.
  ByteSink w(place);
  w.I32(4);
  w.V3(Vec3(1.5f, 0, -2));
  // Starts add up as 0, 0.5, 0.5 + 0.25 = 0.75 and 0.75 + 1.0 = 1.75; the last record adds 0, so
  // the total is 1.750 s too.
  f.records = {Rec(0.5f, {7}), Rec(0.25f, {6, 1}), Rec(1.0f, place), Rec(0, {6, 0})};
  std::vector<std::uint8_t> bytes;
  WriteRecording(f, bytes);
  const std::string good = Write("good.sav", bytes);
  // good.sav is already on disk, so only the second copy loses its last byte, which belongs to the
  // last record. The refusal counts from 1 and says record 4; the --records listing counts from 0
  // and shows the same one as 3.
  bytes.resize(bytes.size() - 1);
  const std::string cut = Write("cut.sav", bytes);

  // Exit code 0 means described, 1 a file refused or not found, 2 wrong command words. Rows with
  // an empty out check the code alone.
  const struct {
    std::vector<std::string> args;
    int code;
    std::vector<std::string> out;
  } cases[] = {
      {{"rec", "info", good},
       0,
       {"saved game 100 bytes, 4 records", "pause: 2", "position: 1", "start: 1", "total 1.750 s",
        "camera path: none"}},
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

TEST_F(SqtoolRecTest, TheCameraPathBesideTheRecordingAndItsThinning) {
  RecordingFile f;
  f.save = {1, 2, 3};
  f.records = {Rec(2.0f, {7})};
  std::vector<std::uint8_t> bytes;
  WriteRecording(f, bytes);
  const std::string sav = Write("flight.sav", bytes);
  // A straight flight of six keys, half a second apart.
  std::vector<CameraKey> keys(6);
  // Five durations of 0.5 s after a first of 0 make 2.5 s. x grows by 1 a key at equal steps, so
  // the four inner keys lie on the line between the end keys and thinning can drop them without
  // changing the length.
  for (int i = 0; i < 6; ++i) {
    keys[std::size_t(i)].duration = i ? 0.5f : 0;
    keys[std::size_t(i)].position = {float(i), 9, 0};
  }
  bytes.clear();
  WriteCameraPath(keys, bytes);
  const std::string rcm = Write("flight.rcm", bytes);
  // One key takes 28 bytes in the file; with all bits set, its floats are NaN.
  const std::string nan = Write("nan.rcm", std::vector<std::uint8_t>(28, 0xff));

  // The rows share flight.rcm and must run in this order: the dry run leaves its 168 bytes alone,
  // the real thinning rewrites it in place to 56, and later rows expect that smaller file.
  const struct {
    std::vector<std::string> args;
    int code;
    std::string out;
    std::size_t rcmSize;  // after the run
  } cases[] = {
      {{"rec", "info", sav}, 0, "camera path: 6 camera keys, 2.5 s", 6 * 28},
      {{"rec", "thin", rcm, "--dry-run"}, 0, "6 camera keys, 2.5 s -> 2 camera keys, 2.5 s (4 dropped)", 6 * 28},
      {{"rec", "thin", rcm}, 0, "(4 dropped)", 2 * 28},
      {{"rec", "info", sav}, 0, "camera path: 2 camera keys, 2.5 s", 2 * 28},
      {{"rec", "thin", nan}, 1, "refused: key 1 holds a value that is not finite", 2 * 28},
      {{"rec", "thin"}, 2, "", 2 * 28},
  };
  for (const auto& c : cases) {
    const tooltest::ToolRun r = Tool(c.args);
    EXPECT_EQ(r.code, c.code) << c.args.back() << "\n" << r.out << r.err;
    EXPECT_TRUE(Contains(r.out, c.out)) << c.out << "\n" << r.out;
    // The size is that of flight.rcm in each row, also where the tool was given nan.rcm.
    EXPECT_EQ(sqtest::ReadFile(rcm).size(), c.rcmSize) << c.args.back();
  }
  // A refused camera path fails the recording's info as well.
  sqtest::WriteFile(rcm, std::string(28, '\xff'));
  EXPECT_EQ(Tool({"rec", "info", sav}).code, 1);
}

}  // namespace
