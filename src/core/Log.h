// The run log "Log\<year>_<month>_<day>_<hour>_<minute>.log", assertion
// reports and crash reports. Lines of level 5 and up are always written, lower
// levels only while VerboseLogging is on; lines of level 4 and up also go to
// the console once it has set its hook. Outside text must never be passed as
// the format: log it through "%s". Any thread may log.
#pragma once
#include <atomic>
#include <cstdint>

extern std::atomic<bool> VerboseLogging;
// Frames left until the frame driver turns VerboseLogging off again.
extern int VerboseLogFrames;

void LogMessage(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// A line of information about the run (folder, options, device, packs,
// shutdown): always written, whatever VerboseLogging says, and never shown
// in the console, since it is no error.
void LogInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Sends the lines that would go to the log file to `sink` instead (tools,
// which keep no log and tell the reasons themselves); null restores the file.
using LogSink = void (*)(const char* line);
void SetLogSink(LogSink sink);
// The sink set now (null: the file), for a tool that listens for a while and
// puts it back.
LogSink CurrentLogSink();

// Drops every line (file, console and stderr) while set: fuzz targets, which
// feed the readers millions of inputs that they refuse with a log line.
void SetLogSilent(bool silent);

// The log's game path, made at the first call (which writes the two header
// lines) and kept for the run.
const char* GetLogFileName();
// Forgets the log name so that the next line starts a new log (tests, and a
// game folder change before anything was logged).
void ResetLogFile();

// The console shows lines of level 4 and up: white for 4, red from 5. The hook
// is called on the thread that logged, outside the log lock.
using LogConsoleHook = void (*)(const char* line, std::uint32_t argb);
void SetLogConsoleHook(LogConsoleHook hook);
LogConsoleHook LogConsoleHookInUse();

// Logs a failed condition at level 5 with its place and, with `withStack`,
// the call stack; the program goes on.
void ReportAssert(const char* expression, const char* file, int line, bool withStack);
// The same at the caller's own place in the source (the builtins, because
// clang 14 with this standard library has no std::source_location).
void ReportAssert(const char* expression, bool withStack = true, const char* file = __builtin_FILE(),
                  int line = __builtin_LINE());
#define SQ_ASSERT(condition) ((condition) ? (void)0 : ReportAssert(#condition, __FILE__, __LINE__, true))
// The expression and "file, line" of the last failed assertion ("" before any).
const char* LastAssertExpression();
const char* LastAssertLocation();

// Logs the caller's call stack at level 5, one frame a line.
void LogCallStack();

// Sends crash reports (signal and call stack) to the run log. Call once the
// game folder is current. A crash report of an earlier run, left with raw
// frames in the newest log, gets its readable copy appended first.
void InstallCrashHandler();
// Appends readable copies of the raw crash stacks in the log at `gamePath`;
// returns how many reports got one.
int MakeCrashReportsReadable(const char* gamePath);

// Names the calling thread for logs and crash reports (at most 254 bytes kept).
void SetThreadName(const char* name);
// A copy of `text` on the heap (release it with delete[]), or null for null.
char* DupString(const char* text);
