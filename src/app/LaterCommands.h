// Console lines run later in game time, so that a command file can play a
// scene in steps: "dev_after SECONDS COMMAND..." waits on the game's clock
// (a paused game waits too), "dev_after list" shows what waits and
// "dev_after clear" drops it. Leaving the level drops what still waits.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class Console;

// The waiting lines and their clock, which only moves by the steps given.
class LaterCommands {
 public:
  using Runner = std::function<void(const std::string& line)>;
  // A file that keeps adding lines to itself stops here.
  static constexpr std::size_t kMaxWaiting = 256;
  static constexpr float kMaxDelay = 3600.0f;

  // False (nothing added) when full, or the delay is not within 0..kMaxDelay.
  bool Add(float seconds, std::string line);
  // Moves the clock on by the step and runs the lines due, earliest first,
  // lines due together in the order added. A line added while they run
  // waits for the next step at the earliest, so a line that adds itself
  // again cannot hold the frame.
  void Tick(float step, const Runner& run);
  void Clear();
  std::size_t Waiting() const { return m_Lines.size(); }
  // Seconds until each waiting line, in the order they will run.
  std::vector<std::pair<float, std::string>> List() const;

 private:
  struct Later {
    double due;
    std::uint64_t order;
    std::string line;
  };
  std::vector<Later> m_Lines;
  double m_Now = 0;
  std::uint64_t m_Next = 0;
};

// The game's queue: ticked once a frame with the frame's game step, its
// lines run through the console; emptied when the level is left.
LaterCommands& GameLaterCommands();
void TickLaterCommands(float gameStep);
void ClearLaterCommands();
void RegisterLaterCommands(Console& console);
