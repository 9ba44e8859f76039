/*
 * Reads the standard input on a detached thread and executes the finished lines when
 * RunStdinConsoleLines is called. StdinLineReader turns raw blocks into cleaned lines; the thread
 * fills it and the caller drains it, both under one mutex. Until StartStdinConsole has run, the
 * other entry points do nothing or return false.
 */
#include "console/StdinConsole.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <thread>

#include "console/Console.h"
#include "core/Log.h"

void StdinLineReader::Put(char c) {
  if (cutting_) return;
  // The rest of an overlong line is dropped up to its newline, and the line counts as one cut.
  if (current_.size() >= kConsoleMaxFileLine) {
    cutting_ = true;
    ++cut_;
    return;
  }
  current_.push_back(c);
}

void StdinLineReader::Feed(const char* data, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    const unsigned char c = static_cast<unsigned char>(data[i]);
    if (c == '\n') {
      lines_.push_back(std::move(current_));
      // A moved-from string has no promised content, so it is emptied explicitly.
      current_.clear();
      cutting_ = pendingCr_ = false;
      continue;
    }
    // A carriage return waits for the next byte, even across two reads: "a\r\n" gives "a", while
    // "a\rb" gives "a b".
    if (pendingCr_) Put(' ');
    pendingCr_ = c == '\r';
    if (!pendingCr_) Put(c < 32 || c == 127 ? ' ' : char(c));
  }
}

void StdinLineReader::Finish() {
  // Keeps a last line that had no newline.
  if (!current_.empty()) lines_.push_back(std::move(current_));
  current_.clear();
  cutting_ = pendingCr_ = false;
}

bool StdinLineReader::Next(std::string& line) {
  if (lines_.empty()) return false;
  line = std::move(lines_.front());
  lines_.pop_front();
  return true;
}

namespace {

// Shared with the reader thread, which is never joined (a read of the
// standard input cannot be woken): it lives as long as the process.
struct StdinState {
  std::mutex mutex;
  StdinLineReader reader;
  int reportedCuts = 0;
  std::atomic<bool> ended{false};
};
StdinState* g_stdin = nullptr;

void ReadStdin(StdinState* s) {
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    // Locked only after the read returns, so waiting for input does not block the draining side.
    std::lock_guard<std::mutex> lock(s->mutex);
    if (n <= 0) {
      s->reader.Finish();
      // Set after Finish, so whoever sees it and then takes the lock also finds the last line.
      s->ended = true;
      return;
    }
    s->reader.Feed(buf, std::size_t(n));
  }
}

void EchoToStdout(const char* text) {
  std::fputs(text, stdout);
  std::fputc('\n', stdout);
}

}  // namespace

void StartStdinConsole() {
  if (g_stdin) return;
  g_stdin = new StdinState;
  SetConsoleLineEcho(EchoToStdout);
  std::thread(ReadStdin, g_stdin).detach();
  LogInfo("Console lines are read from the standard input");
}

bool StdinConsoleStarted() { return g_stdin != nullptr; }

void RunStdinConsoleLines() {
  if (!g_stdin) return;
  // Lines are moved out first so that commands run without holding the mutex.
  std::deque<std::string> lines;
  int cuts = 0;
  {
    std::lock_guard<std::mutex> lock(g_stdin->mutex);
    std::string line;
    while (g_stdin->reader.Next(line)) lines.push_back(std::move(line));
    // CutLines is a running total: 5 now and 3 reported before means 2 new ones.
    cuts = g_stdin->reader.CutLines() - g_stdin->reportedCuts;
    g_stdin->reportedCuts = g_stdin->reader.CutLines();
  }
  if (cuts > 0) LogMessage(4, "Console: %d standard input line(s) cut to %zu characters", cuts, kConsoleMaxFileLine);
  for (const std::string& line : lines) {
    if (gConsole)
      gConsole->Execute(line.c_str());
    else
      LogMessage(4, "Console: no console yet; \"%s\" from the standard input dropped", line.c_str());
  }
  // The log's lines too, as the console shows them.
  if (gConsole) gConsole->TakeLogLines();
  std::fflush(stdout);
}

bool StdinConsoleEnded() {
  // The end of input alone is not enough; queued lines must have been taken too.
  if (!g_stdin || !g_stdin->ended) return false;
  std::lock_guard<std::mutex> lock(g_stdin->mutex);
  return g_stdin->reader.Waiting() == 0;
}
