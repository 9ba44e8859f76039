// The argument and environment arrays for starting one of the built
// programs as a child that draws off screen, as the in-process tests do.
#pragma once
#include <cstring>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace sqtest {

class OffscreenChild {
 public:
  explicit OffscreenChild(std::vector<std::string> args) : args_(std::move(args)) {
    for (std::string& a : args_) argv_.push_back(a.data());
    argv_.push_back(nullptr);
    env_.emplace_back("SDL_VIDEODRIVER=offscreen");
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "SDL_VIDEODRIVER=", 16) != 0) env_.emplace_back(*e);
    for (std::string& e : env_) envp_.push_back(e.data());
    envp_.push_back(nullptr);
  }
  OffscreenChild(const OffscreenChild&) = delete;
  OffscreenChild& operator=(const OffscreenChild&) = delete;

  const char* Program() const { return args_.front().c_str(); }
  char* const* Argv() { return argv_.data(); }
  char* const* Envp() { return envp_.data(); }

 private:
  std::vector<std::string> args_, env_;
  std::vector<char*> argv_, envp_;
};

}  // namespace sqtest
