/*
 * Lists the IPv4 addresses a game can be hosted on and reads the machine's host name.
 */
#include "platform/net/NetDevices.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

#include <climits>

namespace plat::net {

std::vector<NetDevice> ListNetDevices(const std::string& everyName) {
  std::vector<NetDevice> out{{everyName, std::string()}};
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return out;
  for (const ifaddrs* i = list; i; i = i->ifa_next) {
    // An interface may have no address at all, hence the null test. One with several IPv4
    // addresses gives an entry for each.
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP)) continue;
    char text[INET_ADDRSTRLEN] = {};
    const auto* in = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
    if (!inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) continue;
    const std::string name = std::string(i->ifa_name ? i->ifa_name : "?") + " (" + text + ")";
    out.push_back({name, text});
  }
  freeifaddrs(list);
  return out;
}

std::string ComputerName() {
  // The last byte stays zero, because gethostname may leave a name it cut short unterminated.
  char name[HOST_NAME_MAX + 1] = {};
  if (gethostname(name, sizeof name - 1) != 0) return std::string();
  return name;
}

}  // namespace plat::net
