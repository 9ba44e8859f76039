/*
 * Lists this machine's TCP/IP devices and picks a starting provider from availability flags the
 * caller passes in; the two functions share no state.
 */
#include "MultiPlayer/NetProviders.h"

#include "platform/net/NetDevices.h"

ProviderInfo ListProviders(const std::string& everyName) {
  ProviderInfo info;
  for (const plat::net::NetDevice& d : plat::net::ListNetDevices(everyName))
    info.tcpDevices.push_back({d.name.substr(0, 256), d.address});
  info.tcpip = !info.tcpDevices.empty();
  info.computerName = plat::net::ComputerName();
  return info;
}

ProviderChoice ChooseProvider(int lastProvider, bool tcpip, bool modem) {
  if (lastProvider != 0 && lastProvider != 1) return {};
  const bool wanted = lastProvider == 0 ? tcpip : modem;
  if (wanted) return {lastProvider, false};
  const bool other = lastProvider == 0 ? modem : tcpip;
  // Remembered 1 with only TCP/IP present gives 1 - 1 = 0, and clearField set.
  return {other ? 1 - lastProvider : -1, true};
}
