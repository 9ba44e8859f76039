// The machine's network devices a game can be hosted on: "every interface"
// first, then each IPv4 interface that is up, by its system name.
#pragma once
#include <string>
#include <vector>

namespace plat::net {

struct NetDevice {
  std::string name;     // shown to the player
  std::string address;  // "a.b.c.d"; empty for every interface
};

// Never empty: the first entry is every interface. `everyName` names it.
std::vector<NetDevice> ListNetDevices(const std::string& everyName);

// The computer's host name ("" when it cannot be read).
std::string ComputerName();

}  // namespace plat::net
