// Console lines from the standard input ("--stdin-console"), so that a
// script or a test can drive a game running without a keyboard: a reader
// thread splits what arrives into lines and queues them; the game's frame
// runs them and writes every console line to the standard output.
#pragma once
#include <cstddef>
#include <deque>
#include <string>

// Splits bytes into lines: "\n" ends one, "\r" right before it is dropped, other
// control bytes become blanks, a line longer than kConsoleMaxFileLine is cut
// (the rest of it up to its end is dropped, with a note).
class StdinLineReader {
 public:
  void Feed(const char* data, std::size_t size);
  // The end of the input: a last line without "\n" is taken.
  void Finish();
  // The oldest whole line; false when none waits.
  bool Next(std::string& line);
  std::size_t Waiting() const { return lines_.size(); }
  // Lines cut so far.
  int CutLines() const { return cut_; }

 private:
  void Put(char c);
  std::string current_;
  bool cutting_ = false;
  bool pendingCr_ = false;  // a "\r" that ends the line if "\n" follows
  int cut_ = 0;
  std::deque<std::string> lines_;
};

// Starts the reader thread (once) and the echo of console lines.
void StartStdinConsole();
// The game is driven from the standard input: no player sits at its window
// to answer a box.
bool StdinConsoleStarted();
// Runs the lines that arrived (the game's frame, the console's thread).
void RunStdinConsoleLines();
// The standard input ended (EOF or an error): whoever drove the game is gone.
bool StdinConsoleEnded();
