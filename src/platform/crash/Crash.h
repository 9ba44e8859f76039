// Crash reports: when the game dies of SIGSEGV, SIGBUS, SIGFPE, SIGILL or
// SIGABRT, the signal, the crashing thread's name and a symbolised call stack
// are appended to a report file (the run log), then the signal ends the process
// as it would have without us.
#pragma once
#include <string>

namespace plat::crash {

// Installs the handlers (on an alternate stack, so a stack overflow is reported
// too) and opens `reportPath` for appending now: nothing is opened or allocated
// once a crash happens. Returns false when the file cannot be opened; the
// handlers then report to stderr only.
bool Install(const char* reportPath);
// Sends later reports to another file.
bool SetReportFile(const char* reportPath);
// Puts the default actions back and closes the report file.
void Uninstall();
// Gives the calling thread an alternate signal stack of its own (each thread
// needs one for stack overflows to be reported). Install does this for its caller.
void PrepareThread();

// Call stacks outside a crash (assertion reports).
constexpr int kMaxFrames = 100;
// Fills `frames` with return addresses of the caller's stack, leaving out the
// `skip` innermost frames besides this function; returns the count.
int CaptureStack(void** frames, int maxFrames, int skip);
// "module\t0xBASE\t0xADDRESS\tsymbol+0xOFFSET" (the symbol part only when known;
// functions of the program itself need it linked with -rdynamic, which this
// library asks for). Frames from CaptureStack are return addresses.
std::string DescribeFrame(const void* address, bool returnAddress = true);

}  // namespace plat::crash
