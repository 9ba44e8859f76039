#include "core/Log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/crash/Crash.h"
#include "platform/fs/FileSystem.h"
#include "platform/thread/Thread.h"
#include "platform/time/Time.h"

std::atomic<bool> VerboseLogging{false};
int VerboseLogFrames = 0;

namespace {

constexpr const char* kVersion = "DEMO 6.02";
constexpr std::size_t kLineSize = 512;

std::mutex gLogMutex;
char gLogName[64];
std::atomic<LogConsoleHook> gConsoleHook{nullptr};
std::atomic<bool> gSilent{false};
std::atomic<LogSink> gSink{nullptr};
bool gCrashReports = false;

char gAssertExpression[512];
char gAssertLocation[512];

// Plain files carry CR LF line ends; lines may hold several lines of their own.
void WriteText(FILE* f, const char* text) {
  for (const char* p = text; *p; ++p) {
    if (*p == '\n' && (p == text || p[-1] != '\r')) std::fputc('\r', f);
    std::fputc(*p, f);
  }
}

// Called with gLogMutex held.
const char* LogNameLocked() {
  if (gLogName[0]) return gLogName;
  plat::time::LocalTime t = plat::time::Now();
  std::snprintf(gLogName, sizeof gLogName, "Log\\%d_%02d_%02d_%d_%02d.log", t.year, t.month, t.day, t.hour, t.minute);
  if (FILE* f = plat::fs::Open(gLogName, "ab")) {
    char head[128];
    std::snprintf(head, sizeof head, "Log started at %02d.%02d.%d %d:%02d\nVersion %s\n", t.day, t.month, t.year,
                  t.hour, t.minute, kVersion);
    WriteText(f, head);
    std::fclose(f);
  }
  if (gCrashReports) plat::crash::SetReportFile(plat::fs::Resolve(gLogName).c_str());
  return gLogName;
}

// The source tree's folder as the compiler saw it, so that assertion places
// read "src/core/Pool.cpp" rather than the build machine's full path.
std::size_t SourcePrefixLength(const char* file) {
  static const std::string prefix = [] {
    std::string self = __FILE__;
    std::string tail = "src/core/Log.cpp";
    if (self.size() >= tail.size() && self.compare(self.size() - tail.size(), tail.size(), tail) == 0)
      return self.substr(0, self.size() - tail.size());
    return std::string();
  }();
  if (!prefix.empty() && std::strncmp(file, prefix.c_str(), prefix.size()) == 0) return prefix.size();
  // A compiler cache may hand the compiler paths relative to the build folder.
  std::size_t skip = 0;
  while (std::strncmp(file + skip, "../", 3) == 0 || std::strncmp(file + skip, "./", 2) == 0)
    skip += file[skip] == '.' && file[skip + 1] == '.' ? 3 : 2;
  return skip;
}

}  // namespace

const char* GetLogFileName() {
  std::lock_guard lock(gLogMutex);
  return LogNameLocked();
}

void ResetLogFile() {
  std::lock_guard lock(gLogMutex);
  gLogName[0] = 0;
}

void SetLogConsoleHook(LogConsoleHook hook) { gConsoleHook.store(hook); }
LogConsoleHook LogConsoleHookInUse() { return gConsoleHook.load(); }

void SetLogSilent(bool silent) { gSilent.store(silent); }

void SetLogSink(LogSink sink) { gSink.store(sink); }

LogSink CurrentLogSink() { return gSink.load(); }

namespace {

void WriteLine(int level, bool toFile, LogConsoleHook hook, const char* format, va_list ap) {
  if (gSilent.load(std::memory_order_relaxed)) return;
  if (!toFile && !hook) return;
  if (!format) return;

  char line[kLineSize];
  int n = std::vsnprintf(line, sizeof line, format, ap);
  if (n < 0) return;  // a bad format: the line is dropped
  // Lines quote damaged files: control bytes would garble the log and the
  // console, so they show as '?' (a line break the format asks for stays).
  for (char* c = line; *c; ++c)
    if ((static_cast<unsigned char>(*c) < 0x20 && *c != '\t' && *c != '\n') || *c == 0x7F) *c = '?';

  LogSink sink = gSink.load();
  if (toFile && sink) {
    sink(line);
  } else if (toFile) {
    std::lock_guard lock(gLogMutex);
    const char* name = LogNameLocked();
    if (FILE* f = plat::fs::Open(name, "ab")) {
      WriteText(f, line);
      WriteText(f, "\n");
      std::fclose(f);
    } else {
      // No Log folder (or no right to write there): keep the line visible.
      std::fprintf(stderr, "%s\n", line);
    }
  }
  // Outside the lock: the console may log in turn.
  if (hook) hook(line, level >= 5 ? 0xFFFF0000u : 0xFFFFFFFFu);
}

}  // namespace

void LogMessage(int level, const char* format, ...) {
  bool toFile = VerboseLogging.load() || level >= 5;
  LogConsoleHook hook = level >= 4 ? gConsoleHook.load() : nullptr;
  va_list ap;
  va_start(ap, format);
  WriteLine(level, toFile, hook, format, ap);
  va_end(ap);
}

void LogInfo(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  WriteLine(3, true, nullptr, format, ap);
  va_end(ap);
}

void ReportAssert(const char* expression, bool withStack, const char* file, int line) {
  ReportAssert(expression, file, line, withStack);
}

void ReportAssert(const char* expression, const char* file, int line, bool withStack) {
  if (!expression) expression = "";
  if (!file) file = "";
  char location[512];
  std::snprintf(location, sizeof location, "%s, %d", file + SourcePrefixLength(file), line);
  {
    std::lock_guard lock(gLogMutex);
    std::snprintf(gAssertExpression, sizeof gAssertExpression, "%s", expression);
    std::snprintf(gAssertLocation, sizeof gAssertLocation, "%s", location);
  }
  LogMessage(5, ">-----------------------------------------------------------\n> Assertion failed: %s\n> %s\n%s",
             expression, location, withStack ? ">-------------------- Call stack ---------------------------" : "");
  if (withStack) LogCallStack();
}

const char* LastAssertExpression() { return gAssertExpression; }
const char* LastAssertLocation() { return gAssertLocation; }

void LogCallStack() {
  // Naming the frames is slow, and nothing would be written.
  if (gSilent.load(std::memory_order_relaxed)) return;
  void* frames[plat::crash::kMaxFrames];
  int count = plat::crash::CaptureStack(frames, plat::crash::kMaxFrames, 1);
  for (const std::string& line : plat::crash::DescribeFrames(frames, count)) LogMessage(5, "%s", line.c_str());
}

int MakeCrashReportsReadable(const char* gamePath) {
  std::vector<std::uint8_t> bytes;
  if (!gamePath || !plat::fs::ReadWhole(gamePath, bytes)) return 0;
  std::string add =
      plat::crash::ReadableStacksToAdd(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (add.empty()) return 0;
  int reports = 0;
  for (std::size_t at = add.find(plat::crash::kReadableHeader); at != std::string::npos;
       at = add.find(plat::crash::kReadableHeader, at + 1))
    ++reports;
  std::lock_guard lock(gLogMutex);
  FILE* f = plat::fs::Open(gamePath, "ab");
  if (!f) return 0;
  WriteText(f, add.c_str());
  std::fclose(f);
  return reports;
}

namespace {

// The log most recently written before this run's first line.
std::string NewestLog() {
  std::string newest;
  std::filesystem::file_time_type newestTime{};
  for (const plat::fs::FoundEntry& e : plat::fs::Find("Log\\*.log")) {
    if (e.folder) continue;
    std::string path = "Log\\" + e.name;
    std::error_code ec;
    auto time = std::filesystem::last_write_time(plat::fs::Resolve(path), ec);
    if (ec) continue;
    if (newest.empty() || time > newestTime) {
      newest = path;
      newestTime = time;
    }
  }
  return newest;
}

}  // namespace

void InstallCrashHandler() {
  {
    bool started;
    {
      std::lock_guard lock(gLogMutex);
      started = gLogName[0] != 0;
    }
    // Done before this run's log exists, so the newest log is the last run's.
    std::string last = started ? std::string(GetLogFileName()) : NewestLog();
    if (!last.empty() && MakeCrashReportsReadable(last.c_str()) > 0)
      LogMessage(5, "The last run crashed; its report in \"%s\" has a readable call stack now", last.c_str());
  }
  std::lock_guard lock(gLogMutex);
  gCrashReports = true;
  const char* name = LogNameLocked();
  plat::crash::Install(plat::fs::Resolve(name).c_str());
}

void SetThreadName(const char* name) { plat::thread::SetName(name); }

char* DupString(const char* text) {
  if (!text) return nullptr;
  std::size_t n = std::strlen(text) + 1;
  char* copy = new char[n];
  std::memcpy(copy, text, n);
  return copy;
}
