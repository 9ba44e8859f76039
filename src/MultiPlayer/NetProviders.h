// The ways this machine can reach other players: TCP/IP with its devices
// (every interface, then each IPv4 interface that is up), and the modem,
// which Linux games do not have. The host and find screens list them.
#pragma once
#include <string>
#include <vector>

struct NetDeviceInfo {
  std::string name;     // up to 256 characters
  std::string address;  // "a.b.c.d"; empty: every interface
};

struct ProviderInfo {
  bool tcpip = false;
  std::vector<NetDeviceInfo> tcpDevices;
  bool modem = false;
  std::vector<NetDeviceInfo> modemDevices;
  std::string computerName;
};

// The providers of this machine; `everyName` names the first TCP/IP device.
ProviderInfo ListProviders(const std::string& everyName);

// The provider a screen starts with, from the remembered one (0 TCP/IP,
// 1 modem): the remembered one when it is there, else the other when that
// one is (then the remembered address or port no longer fits: `clearField`).
// -1 when neither is there (also clearing) or for any other remembered
// value (nothing chosen, nothing cleared).
struct ProviderChoice {
  int provider = -1;
  bool clearField = false;
};
ProviderChoice ChooseProvider(int lastProvider, bool tcpip, bool modem);
