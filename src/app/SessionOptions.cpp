/*
 * Gathers the network options of the command line in g_session, then hosts or joins with them. The
 * whole line must be read before StartRequestedSession runs, since a name or password may follow
 * --host or --join.
 */
#include "app/SessionOptions.h"

#include "menus/MultiplayerScreens.h"

namespace {

struct SessionRequest {
  bool host = false;
  std::string join;  // "host[:port]"
  std::string name, password;
};
SessionRequest g_session;

}  // namespace

bool TakeSessionOption(int argc, char** argv, int& i, std::string& error) {
  const std::string a = argv[i];
  if (a == "--host") {
    g_session.host = true;
    return true;
  }
  if (a != "--join" && a != "--name" && a != "--password") return false;
  if (i + 1 >= argc) {
    // The option still counts as taken, so the caller has to look at error.
    error = a + " needs a value";
    return true;
  }
  const std::string v = argv[++i];
  if (a == "--join")
    g_session.join = v;
  else if (a == "--name")
    g_session.name = v;
  else
    g_session.password = v;
  if (g_session.host && !g_session.join.empty()) error = "--host and --join exclude each other";
  return true;
}

void StartRequestedSession() {
  if (g_session.host)
    HostFromCommandLine(g_session.name, g_session.password);
  else if (!g_session.join.empty())
    JoinFromCommandLine(g_session.join, g_session.name, g_session.password);
  // The screens took their copy; this one goes.
  for (char& c : g_session.password) *static_cast<volatile char*>(&c) = 0;
  g_session.password.clear();
}
