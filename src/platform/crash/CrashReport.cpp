// Reading crash reports back: the handler writes mangled names, these
// functions make them readable where allocating is safe.
#include <cxxabi.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/crash/Crash.h"

namespace plat::crash {

namespace {

// The views point into `text`, so the log must outlive them. A last line without a line end still
// counts, and empty lines are kept as empty views.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    // The crash handler ends its lines with "\r\n"; with the '\r' left on, the exact comparisons
    // with the stack headers in FindReports would fail.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    pos = end + 1;
  }
  return lines;
}

// Gives one column more than there are tabs, so even an empty line yields one column.
std::vector<std::string_view> Columns(std::string_view line) {
  std::vector<std::string_view> cols;
  std::size_t pos = 0;
  for (;;) {
    std::size_t tab = line.find('\t', pos);
    cols.push_back(line.substr(pos, tab == std::string_view::npos ? std::string_view::npos : tab - pos));
    if (tab == std::string_view::npos) return cols;
    pos = tab + 1;
  }
}

bool IsFrameLine(std::string_view line) {
  auto cols = Columns(line);
  // Four columns are enough because FormatFrame leaves out the fifth when the module is unknown.
  // The size test comes first, as it guards the indexing.
  return cols.size() >= 4 && cols[1].substr(0, 2) == "0x" && cols[2].substr(0, 2) == "0x";
}

// "> Main thread | Signal 11 (SIGSEGV) at 0x..." or "> Signal 11 ...".
bool IsCrashHeader(std::string_view line) {
  // The "> " test must stay first: it proves the line has two characters, without which substr(2,
  // 7) could throw.
  return line.substr(0, 2) == "> " &&
         (line.substr(2, 7) == "Signal " || line.find(" | Signal ") != std::string_view::npos);
}

// One raw report of a log; its views point into the log text.
struct LoggedReport {
  std::string_view header;
  std::vector<std::string_view> frames;
  bool hasReadableCopy = false;
};

// Copies are gathered in a pass of their own because a copy is appended to the log and so comes
// after the report it belongs to. The header line above each stack tells which belong together.
std::vector<LoggedReport> FindReports(std::string_view log) {
  std::vector<LoggedReport> reports;
  auto lines = SplitLines(log);
  // A readable copy repeats the report's header above the readable frames.
  std::vector<std::string_view> copied;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i)
    if (IsCrashHeader(lines[i]) && lines[i + 1] == kReadableHeader) copied.push_back(lines[i]);
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (!IsCrashHeader(lines[i]) || lines[i + 1] != kStackHeader) continue;
    LoggedReport r;
    r.header = lines[i];
    std::size_t j = i + 2;
    while (j < lines.size() && IsFrameLine(lines[j])) r.frames.push_back(lines[j++]);
    for (std::string_view c : copied) r.hasReadableCopy = r.hasReadableCopy || c == r.header;
    reports.push_back(std::move(r));
    // Continues at the first line after the frames, once the loop has added one.
    i = j - 1;
  }
  return reports;
}

}  // namespace

// Only the symbol in column 3 changes: "_Z3foov+0x1A" becomes "foo()+0x1A". A "?", an unmangled
// name or one the demangler refuses leaves the line as it was.
std::string DemangleFrameLine(std::string_view line) {
  if (!IsFrameLine(line)) return std::string(line);
  auto cols = Columns(line);
  std::string_view symbol = cols[3];
  std::size_t plus = symbol.rfind("+0x");
  std::string mangled(symbol.substr(0, plus));
  if (mangled.compare(0, 2, "_Z") != 0) return std::string(line);
  int status = 0;
  char* readable = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
  if (!readable) return std::string(line);
  // The tabs are put back between the columns, so the result is still a frame line.
  std::string out;
  for (std::size_t i = 0; i < cols.size(); ++i) {
    if (i) out += '\t';
    if (i == 3) {
      out += readable;
      if (plus != std::string_view::npos) out += symbol.substr(plus);
    } else {
      out += cols[i];
    }
  }
  // __cxa_demangle was given no buffer, so it allocated the result with malloc.
  std::free(readable);
  return out;
}

namespace {

// Each report's header, `stackHeader` and its frames demangled; reports that
// have a readable copy already are left out when `onlyMissing` is set.
std::string ReadableReports(std::string_view log, const char* stackHeader, bool onlyMissing) {
  std::string out;
  for (const LoggedReport& r : FindReports(log)) {
    // A report without frames has nothing to make readable, so no copy is added for it.
    if (onlyMissing && (r.hasReadableCopy || r.frames.empty())) continue;
    out += r.header;
    out += '\n';
    out += stackHeader;
    out += '\n';
    for (std::string_view f : r.frames) out += DemangleFrameLine(f) + "\n";
  }
  return out;
}

}  // namespace

std::string ReadableCrashReports(std::string_view log) { return ReadableReports(log, kStackHeader, false); }

std::string ReadableStacksToAdd(std::string_view log) { return ReadableReports(log, kReadableHeader, true); }

}  // namespace plat::crash
