// sqtool netprobe: searches the local network (or one host) for sessions
// as the game's find screen does and lists every server that answers.
#include <chrono>
#include <cstdlib>
#include <ostream>
#include <thread>

#include "MultiPlayer/HostSearch.h"
#include "sqtool/Commands.h"

namespace sqtool {

// Services a HostSearch for the whole listening time, even after a first answer, then prints what
// it gathered.
int CmdNetProbe(const Args& args, std::ostream& out, std::ostream& err) {
  auto usage = [&err] {
    err << "usage: sqtool netprobe [HOST[:PORT]] [--seconds S]\n"
           "  Without HOST the local network is searched. S: how long to listen (2, at most 60).\n"
           "  Exit 1 when no session answered.\n";
    return 2;
  };
  std::string host;
  long port = 0;
  double seconds = 2;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--seconds" && i + 1 < args.size()) {
      char* end = nullptr;
      seconds = std::strtod(args[++i].c_str(), &end);
      // The range is negated so that NaN fails it too. An empty word parses as 0 and is refused,
      // and trailing text as in 2s leaves *end set.
      if (*end || !(seconds > 0 && seconds <= 60)) return usage();
    } else if (host.empty() && !a.empty() && a[0] != '-') {
      host = a;
      const std::size_t colon = host.rfind(':');
      if (colon != std::string::npos) {
        char* end = nullptr;
        // Parsed before the host is cut, since the digits are read out of the same string:
        // box:7000 gives port 7000, then host box. Without a colon, port stays 0.
        port = std::strtol(host.c_str() + colon + 1, &end, 10);
        if (*end || port < 1 || port > 65535) return usage();
        host.resize(colon);
      }
    } else {
      return usage();
    }
  }
  std::string why;
  std::unique_ptr<HostSearch> search = HostSearch::Start(host, std::uint16_t(port), &why);
  if (!search) {
    err << "netprobe: " << why << "\n";
    return 1;
  }
  // The steady clock does not jump when the system time is set. 2.5 seconds become 2500 ms, and
  // the limit of 60 keeps the product well inside int.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(int(seconds * 1000));
  while (std::chrono::steady_clock::now() < until) {
    search->Service();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  for (const FoundHost& h : search->Hosts())
    out << h.address << "  \"" << h.name << "\"  state " << h.matchState << "  players " << h.players << "  "
        << h.roundTripMs << " ms\n";
  out << search->Hosts().size() << " session(s) found";
  if (search->Refused()) out << ", " << search->Refused() << " answer(s) refused";
  out << "\n";
  // Refused answers are only reported; they do not turn the exit code to 0.
  return search->Hosts().empty() ? 1 : 0;
}

}  // namespace sqtool
