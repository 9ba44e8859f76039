/*
 * Runs the sky command inside the test process and looks for fragments of its printed report: time
 * slot, sun height, lamps and fog. SkyTool gives each run fresh streams, so the reports of several
 * times can be compared side by side. A time that is out of range or left out must end in exit
 * code 2.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "sqtool/Commands.h"
#include "support/TestSupport.h"

namespace {

struct SkyToolRun {
  int code;
  std::string out, err;
};

SkyToolRun SkyTool(const sqtool::Args& args) {
  std::ostringstream out, err;
  const int code = sqtool::RunTool(args, out, err);
  return {code, out.str(), err.str()};
}

class SqtoolSkyTest : public sqtest::TempFolderTest {};

TEST_F(SqtoolSkyTest, PrintsTheSkyOfATimeOfDay) {
  const SkyToolRun noon = SkyTool({"sky", "14:25"});
  ASSERT_EQ(noon.code, 0) << noon.err;
  EXPECT_NE(noon.out.find("time 14:25  slot 8"), std::string::npos);
  EXPECT_NE(noon.out.find("sun height 0.6667"), std::string::npos);
  EXPECT_NE(noon.out.find("lamps off"), std::string::npos);
  const SkyToolRun night = SkyTool({"sky", "23:00"});
  EXPECT_NE(night.out.find("night"), std::string::npos);
  EXPECT_NE(night.out.find("lamps on"), std::string::npos);

  // The file holds one sample, at hour 19, so 19:30 has no second one to blend with and shows its
  // colour and range unchanged.
  sqtest::WriteFile("fog.ini", "FogSample Hour 19 Color 10 20 30 MinRange 100 MaxRange 500\n");
  const SkyToolRun fog = SkyTool({"sky", "19:30", "--fog", "fog.ini"});
  EXPECT_NE(fog.out.find("fog 10 20 30  from 100 to 500"), std::string::npos) << fog.out;
  EXPECT_EQ(SkyTool({"sky", "25:00"}).code, 2);
  EXPECT_EQ(SkyTool({"sky"}).code, 2);
}

}  // namespace
