/*
 * Checks two plain text commands through their exit codes and printed text: the help page and the
 * crash report reader. Help that was asked for goes to the output with code 0, whereas a missing
 * or unknown command puts its message on the error stream with code 2.
 */
#include <sstream>
#include <string>

#include "sqtool/Commands.h"
#include "support/TestSupport.h"
#include "tools/ToolRun.h"

namespace {

using tooltest::Tool;
using tooltest::ToolRun;

class SqtoolHelpTest : public sqtest::TempFolderTest {};

TEST_F(SqtoolHelpTest, HelpPrintsTheCommandsAndSucceedsWhileMistakesFail) {
  for (const char* word : {"help", "--help", "-h"}) {
    ToolRun r = Tool({word});
    EXPECT_EQ(r.code, 0) << word;
    EXPECT_NE(r.out.find("usage: sqtool COMMAND"), std::string::npos) << word;
    EXPECT_NE(r.out.find("crash LOGFILE"), std::string::npos) << word;
    EXPECT_EQ(r.err, "") << word;
  }
  ToolRun none = Tool({});
  EXPECT_EQ(none.code, 2);
  EXPECT_NE(none.err.find("usage: sqtool COMMAND"), std::string::npos);
  ToolRun unknown = Tool({"frobnicate"});
  EXPECT_EQ(unknown.code, 2);
  EXPECT_NE(unknown.err.find("unknown command 'frobnicate'"), std::string::npos);
}

TEST_F(SqtoolHelpTest, CrashPrintsTheReportsOfALogReadably) {
  sqtest::WriteFile("run.log",
                    "Log started at 01.02.2026 3:04\r\n"
                    ">-----------------------------------------------------------\r\n"
                    "> Main thread | Signal 6 (SIGABRT) at 0x00401000\r\n"
                    ">-------------------- Call stack ---------------------------\r\n"
                    "sqproject\t0x00400000\t0x00401000\t_ZN15GameApplication3RunEv+0x10\t/g/sqproject+0x1000\r\n");
  // Three things change on the way from log to output: the opening line outside the report is
  // dropped, line ends lose their carriage return, and the mangled name _ZN15GameApplication3RunEv
  // becomes GameApplication::Run() with its offset kept.
  ToolRun r = Tool({"crash", "run.log"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "> Main thread | Signal 6 (SIGABRT) at 0x00401000\n"
            ">-------------------- Call stack ---------------------------\n"
            "sqproject\t0x00400000\t0x00401000\tGameApplication::Run()+0x10\t/g/sqproject+0x1000\n");
  sqtest::WriteFile("calm.log", "Log started at 01.02.2026 3:04\r\n");
  // A log without a crash is answered with a message, unlike a file that cannot be opened, which
  // gives code 1.
  EXPECT_NE(Tool({"crash", "calm.log"}).out.find("no crash report"), std::string::npos);
  EXPECT_EQ(Tool({"crash", "missing.log"}).code, 1);
  EXPECT_EQ(Tool({"crash"}).code, 2);
}

}  // namespace
