// Facts about the machine the game runs on.
#pragma once
#include <string>

namespace plat::system {

// The operating system's name, release and version as uname reports them,
// e.g. "Linux 6.1.0-18-amd64 #1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1 (x86_64)".
// Empty when the system does not answer.
std::string VersionText();

}  // namespace plat::system
