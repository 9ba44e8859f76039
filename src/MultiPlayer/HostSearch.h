// The search for sessions: every 1.5 s a query goes to the local network's
// broadcast address, or to one host; every server that answers becomes a
// found host (one per address, refreshed by each later answer).
#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "MultiPlayer/GameMessage.h"
#include "MultiPlayer/Manager.h"

namespace plat::net {
class SearchSocket;
}

struct FoundHost {
  int id = 0;           // 1000 + the number of hosts found before it
  std::string address;  // "a.b.c.d:port"
  std::string name;     // the hosting player's
  std::string sessionName;
  int matchState = 0;  // 0 lobby, 1 loading, 2 a match runs
  int players = 0;     // players besides the host
  int roundTripMs = 0;
};

inline constexpr int kSearchIntervalMs = 1500;

class HostSearch {
 public:
  // host empty: the local network; port 0: the game's port. Null with `why`.
  static std::unique_ptr<HostSearch> Start(const std::string& host, std::uint16_t port, std::string* why);
  ~HostSearch();
  // Sends the query when due and takes the answers: true when a host was
  // found or changed (their ids go to `changed`).
  bool Service(std::vector<int>* changed = nullptr);
  // A host by its id, or null.
  const FoundHost* Find(int id) const;
  // The last query could not be sent (the host has no address).
  bool SendFailed() const { return sendFailed_; }
  const std::vector<FoundHost>& Hosts() const { return hosts_; }
  // Datagrams that were no answer of this game's version.
  int Refused() const { return refused_; }

 private:
  HostSearch() = default;
  std::unique_ptr<plat::net::SearchSocket> socket_;
  std::string host_;
  std::uint16_t port_ = 0;
  std::chrono::steady_clock::time_point start_{}, lastQuery_{};
  bool queried_ = false;
  std::vector<FoundHost> hosts_;
  int refused_ = 0;
  bool sendFailed_ = false;
};

// A search's result "no such host": the typed address names none.
constexpr HRESULT kNetInvalidHostAddress = static_cast<HRESULT>(0x80158250u);
// A search or join the player stopped (never reported).
constexpr HRESULT kNetUserCancel = static_cast<HRESULT>(0x80158650u);

// The messages a searching machine makes for itself: a host answered (its
// id in the search), the search ended with a result.
GameMessagePtr MakeHostFound(int hostId);
GameMessagePtr MakeAsyncOpDone(HRESULT result);
bool ReadHostFound(const GameMessage& m, int* hostId);
bool ReadAsyncOpDone(const GameMessage& m, HRESULT* result);
