/*
 * Finds servers by polling: each Service call sends a query when one is due, then drains the
 * answers that have come in and folds them into a list of hosts keyed by the address they came
 * from. Times are counted in milliseconds since Start, so a host's round trip is the present time
 * less the time its answer carries. The functions at the end turn a found id or a search's result
 * into a message with a four-byte payload and read it back.
 */
#include "MultiPlayer/HostSearch.h"

#include <algorithm>

#include "MultiPlayer/EnetTransport.h"
#include "core/Log.h"
#include "platform/net/EnetHost.h"
#include "platform/net/SessionSearch.h"

std::unique_ptr<HostSearch> HostSearch::Start(const std::string& host, std::uint16_t port, std::string* why) {
  std::unique_ptr<plat::net::SearchSocket> socket = plat::net::SearchSocket::Open(why);
  if (!socket) return nullptr;
  std::unique_ptr<HostSearch> s(new HostSearch());
  s->socket_ = std::move(socket);
  s->host_ = host;
  s->port_ = port ? port : plat::net::kDefaultPort;
  s->start_ = std::chrono::steady_clock::now();
  return s;
}

HostSearch::~HostSearch() = default;

bool HostSearch::Service(std::vector<int>* changedIds) {
  using namespace std::chrono;
  const steady_clock::time_point now = steady_clock::now();
  const auto sinceStart = std::uint32_t(duration_cast<milliseconds>(now - start_).count());
  // The first call sends at once; after that a query goes out when 1500 ms have passed since the
  // last one.
  if (!queried_ || now - lastQuery_ >= milliseconds(kSearchIntervalMs)) {
    std::vector<std::uint8_t> query;
    plat::net::WriteSearchQuery({kNetProtocolVersion, sinceStart}, query);
    sendFailed_ = !socket_->Send(host_, port_, query);
    if (sendFailed_)
      LogMessage(4, "Network: the search query to %s:%u was not sent", host_.empty() ? "everybody" : host_.c_str(),
                 unsigned(port_));
    // Set after a failed send too, so a failure is retried at the next interval and not on every
    // call.
    queried_ = true;
    lastQuery_ = now;
  }
  std::vector<plat::net::Datagram> got;
  socket_->Receive(got);
  bool changed = false;
  for (const plat::net::Datagram& d : got) {
    plat::net::SearchAnswer a;
    std::string why;
    // A time ahead of ours is refused because the unsigned subtraction for the round trip below
    // would wrap to a huge value.
    if (!plat::net::ReadSearchAnswer(d.bytes.data(), d.bytes.size(), a, &why) || a.version != kNetProtocolVersion ||
        a.time > sinceStart) {
      ++refused_;
      continue;
    }
    FoundHost* h = nullptr;
    for (FoundHost& known : hosts_)
      if (known.address == d.from) h = &known;
    if (!h) {
      // Growing the list can move it, so a pointer that Find returned before this call may no
      // longer be valid.
      hosts_.push_back(FoundHost{});
      h = &hosts_.back();
      // The size is taken after the push: the first host gets 1000, the second 1001. Hosts are not
      // taken out of the list, so an id stays unique within the search.
      h->id = 1000 + int(hosts_.size()) - 1;
      h->address = d.from;
    }
    h->name = a.name;
    h->sessionName = a.sessionName;
    h->matchState = a.matchState;
    h->players = a.players;
    h->roundTripMs = int(sinceStart - a.time);
    changed = true;
    // Two answers from one host in the same call give its id once.
    if (changedIds && std::find(changedIds->begin(), changedIds->end(), h->id) == changedIds->end())
      changedIds->push_back(h->id);
  }
  return changed;
}

const FoundHost* HostSearch::Find(int id) const {
  for (const FoundHost& h : hosts_)
    if (h.id == id) return &h;
  return nullptr;
}

namespace {

// Lowest byte first: 1001 (0x3E9) goes out as E9 03 00 00.
void PutHostMessageU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int b = 0; b < 4; ++b) out.push_back(std::uint8_t(v >> (8 * b)));
}

bool HostMessageU32(const GameMessage& m, std::uint32_t* v) {
  if (m.payload.size() != 4) return false;
  *v = 0;
  for (int b = 0; b < 4; ++b) *v |= std::uint32_t(m.payload[std::size_t(b)]) << (8 * b);
  return true;
}

}  // namespace

GameMessagePtr MakeHostFound(int hostId) {
  GameMessagePtr m = MakeGameMessage(GameMessageKind::kHostFound);
  PutHostMessageU32(m->payload, std::uint32_t(hostId));
  return m;
}

GameMessagePtr MakeAsyncOpDone(HRESULT result) {
  GameMessagePtr m = MakeGameMessage(GameMessageKind::kAsyncOpDone);
  PutHostMessageU32(m->payload, std::uint32_t(result));
  return m;
}

// On a wrong type or a payload that is not exactly four bytes, the caller's value is left
// untouched.
bool ReadHostFound(const GameMessage& m, int* hostId) {
  std::uint32_t v = 0;
  if (!IsKind(m, GameMessageKind::kHostFound) || !HostMessageU32(m, &v)) return false;
  *hostId = int(v);
  return true;
}

bool ReadAsyncOpDone(const GameMessage& m, HRESULT* result) {
  std::uint32_t v = 0;
  if (!IsKind(m, GameMessageKind::kAsyncOpDone) || !HostMessageU32(m, &v)) return false;
  *result = HRESULT(v);
  return true;
}
