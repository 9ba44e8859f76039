// Crash reports: when the game dies of SIGSEGV, SIGBUS, SIGFPE, SIGILL or
// SIGABRT, the signal, the crashing thread's name and the raw call stack are
// appended to a report file (the run log), then the signal ends the process as
// it would have without us. The raw frames are made readable afterwards
// (ReadableStacksToAdd), never inside the crashed process.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace plat::crash {

// Installs the handlers (on an alternate stack, so a stack overflow is reported
// too) and opens `reportPath` for appending now: nothing is opened or allocated
// once a crash happens. Returns false when the file cannot be opened; the
// handlers then report to stderr only.
bool Install(const char* reportPath);
// Sends later reports to another file.
bool SetReportFile(const char* reportPath);
// Gives the calling thread an alternate signal stack of its own (threads
// started through plat::thread::Start have one). Install does this for its caller.
void PrepareThread();

// The line above the frames of a call stack, and the one above the readable
// copy of a crash's raw frames.
constexpr const char* kStackHeader = ">-------------------- Call stack ---------------------------";
constexpr const char* kReadableHeader = ">-------------------- Call stack, readable ------------------";

// Call stacks outside a crash (assertion reports).
constexpr int kMaxFrames = 100;
// Fills `frames` with return addresses of the caller's stack, leaving out the
// `skip` innermost frames besides this function; returns the count.
int CaptureStack(void** frames, int maxFrames, int skip);
// "module\t0xBASE\t0xADDRESS\tsymbol+0xOFFSET\t/path/of/module+0xOFFSET", the
// symbol demangled ("?" when no exported symbol covers the address; functions
// of the program itself need it linked with -rdynamic, which this library asks
// for). Frames from CaptureStack are return addresses.
std::string DescribeFrame(const void* address, bool returnAddress = true);
// The same for many frames, reading the process's mappings once.
std::vector<std::string> DescribeFrames(void* const* frames, int count);

// A frame line with its mangled symbol demangled; other lines come back as they are.
std::string DemangleFrameLine(std::string_view line);
// Every crash report in a log, its frames demangled, one "\n"-ended line each.
std::string ReadableCrashReports(std::string_view log);
// For each crash report of the log whose raw frames have no readable copy
// yet: the readable header and the demangled frames ("" when none lacks one).
// Appending the result to the log makes it readable and marks it done.
std::string ReadableStacksToAdd(std::string_view log);

}  // namespace plat::crash
