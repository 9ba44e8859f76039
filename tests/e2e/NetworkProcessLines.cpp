// A network match between two real games: two sqproject processes, each on
// its own copy of the demo folder, started as "./run" starts the game
// (offscreen, 320 x 240, "--headless --stdin-console"), one hosting with
// "--host", one joining with "--join 127.0.0.1:PORT --name Bob", both on a
// lossy link ("--net-loss 10"). The lines drive them through their standard
// input and read their console from their standard output; one pair plays
// the lines in order (a game start is dear on a small machine).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "E2eGame.h"
#include "support/DemoFolder.h"
#include "support/OffscreenChild.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Generous: two games and the test share a loaded two-core machine.
constexpr double kStartSeconds = 120;
constexpr double kStepSeconds = 30;

// One game process: its standard input, and its standard output's lines as
// a reader thread takes them (the pipe never fills while the test waits on
// the other game).
class GameProcess {
 public:
  ~GameProcess() { Stop(); }

  bool Start(const fs::path& folder, const std::vector<std::string>& words, std::string& why) {
    Stop();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      lines_.clear();
      ended_ = false;
    }
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec).parent_path() / "sqproject";
    if (ec || !fs::exists(program)) {
      why = "no sqproject beside the test program";
      return false;
    }
    std::vector<std::string> args = {program.string(), "--data", folder.string(), "--headless", "--stdin-console"};
    args.insert(args.end(), words.begin(), words.end());
    sqtest::OffscreenChild child(args);
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
      why = "no pipes";
      return false;
    }
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&files, out[1], STDOUT_FILENO);
    const int spawned = posix_spawn(&pid_, child.Program(), &files, nullptr, child.Argv(), child.Envp());
    posix_spawn_file_actions_destroy(&files);
    ::close(in[0]);
    ::close(out[1]);
    in_ = in[1];
    if (spawned != 0) {
      ::close(out[0]);
      pid_ = -1;
      why = "the game did not start";
      return false;
    }
    reader_ = std::thread([this, fd = out[0]] { Read(fd); });
    return true;
  }

  // One console line.
  void Say(const std::string& line) {
    const std::string text = line + "\n";
    if (in_ >= 0 && ::write(in_, text.data(), text.size()) < 0) {
      // A game gone: its lines say so.
    }
  }
  std::size_t Mark() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_.size();
  }
  // The first answer from `from` on that holds `part`, waiting up to
  // `seconds`; "" when none came. The echo of a line said (">...") is no
  // answer.
  std::string WaitFor(const std::string& part, double seconds, std::size_t from) {
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        for (std::size_t i = from; i < lines_.size(); ++i)
          if (lines_[i].rfind(">", 0) != 0 && lines_[i].find(part) != std::string::npos) return lines_[i];
        if (ended_ || Clock::now() > until) return "";
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  // A line said, and the answer that holds `part`.
  std::string Ask(const std::string& line, const std::string& part, double seconds = kStepSeconds) {
    const std::size_t from = Mark();
    Say(line);
    return WaitFor(part, seconds, from);
  }
  // Every line from `from` on that the game printed before the one holding
  // `last` (waited for).
  std::vector<std::string> LinesUntil(std::size_t from, const std::string& last, double seconds = kStepSeconds) {
    const std::string end = WaitFor(last, seconds, from);
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    for (std::size_t i = from; i < lines_.size() && !end.empty(); ++i) {
      if (lines_[i] == end) break;
      out.push_back(lines_[i]);
    }
    return out;
  }
  // The last lines, for a failure's message.
  std::string Tail(std::size_t count = 40) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string out;
    for (std::size_t i = lines_.size() > count ? lines_.size() - count : 0; i < lines_.size(); ++i)
      out += "  | " + lines_[i] + "\n";
    return out;
  }
  bool Running() const { return pid_ > 0; }
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    Reap();
  }
  // The standard input closes: the game ends in order (or is killed).
  void Stop() {
    if (in_ >= 0) ::close(in_);
    in_ = -1;
    if (pid_ > 0) {
      const auto until = Clock::now() + std::chrono::seconds(20);
      int status = 0;
      while (::waitpid(pid_, &status, WNOHANG) == 0 && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (::waitpid(pid_, &status, WNOHANG) == 0) Kill();
      pid_ = -1;
    }
    if (reader_.joinable()) reader_.join();
  }

 private:
  void Reap() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    if (in_ >= 0) ::close(in_);
    in_ = -1;
    if (reader_.joinable()) reader_.join();
  }
  void Read(int fd) {
    char buf[4096];
    std::string partial;
    for (;;) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n <= 0) break;
      partial.append(buf, std::size_t(n));
      std::size_t at;
      std::lock_guard<std::mutex> lock(mutex_);
      while ((at = partial.find('\n')) != std::string::npos) {
        lines_.push_back(partial.substr(0, at));
        partial.erase(0, at + 1);
      }
    }
    ::close(fd);
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
  }

  pid_t pid_ = -1;
  int in_ = -1;
  std::thread reader_;
  std::mutex mutex_;
  std::vector<std::string> lines_;
  bool ended_ = false;
};

// A copy of the demo folder for one game: 320 x 240, scripted scenes not
// paused by a sighting, the host's port.
bool MakeGameFolder(const fs::path& folder, int port, std::string& why) {
  const sqtest::BuiltDemoFolder& demo = sqtest::DemoFolder();
  if (!demo.ok) {
    why = "no demo folder: " + demo.error;
    return false;
  }
  std::error_code ec;
  fs::remove_all(folder, ec);
  fs::create_directories(folder, ec);
  fs::copy(demo.game, folder, fs::copy_options::recursive, ec);
  if (ec) {
    why = "the demo folder was not copied: " + ec.message();
    return false;
  }
  std::string config = sqtest::ReadFile(folder / "Config.sqc");
  for (auto [key, value] :
       {std::pair<const char*, int>{"ScreenSizeX", 320}, {"ScreenSizeY", 240}, {"LastPort", port}}) {
    const auto at = config.find(std::string("\n") + key + " ");
    if (at == std::string::npos) {
      why = std::string("Config.sqc has no ") + key;
      return false;
    }
    const auto end = config.find('\n', at + 1);
    config.replace(at + 1, end - at - 1, std::string(key) + "  " + std::to_string(value) + " \r");
  }
  sqtest::WriteFile(folder / "Config.sqc", config);
  const fs::path cwd = fs::current_path();
  fs::current_path(folder);
  const bool paused = sqtest::NoSightingPauses(why);
  fs::current_path(cwd);
  return paused;
}

// The words of a line.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// "" when the two machines' match digests agree (numbers within `slack`,
// the timers within two seconds); else the lines that differ.
std::string DigestDifference(const std::vector<std::string>& a, const std::vector<std::string>& b, double slack) {
  std::string out;
  if (a.size() != b.size())
    out += "line counts " + std::to_string(a.size()) + " and " + std::to_string(b.size()) + "\n";
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    const std::vector<std::string> x = Words(a[i]), y = Words(b[i]);
    bool same = x.size() == y.size();
    const double allowed = a[i].rfind("timers", 0) == 0 ? 2.0 : slack;
    for (std::size_t w = 0; same && w < x.size(); ++w) {
      if (x[w] == y[w]) continue;
      const std::size_t eqx = x[w].find('='), eqy = y[w].find('=');
      const std::string kx = eqx == std::string::npos ? "" : x[w].substr(0, eqx + 1);
      const std::string ky = eqy == std::string::npos ? "" : y[w].substr(0, eqy + 1);
      char* ex = nullptr;
      char* ey = nullptr;
      const std::string vx = x[w].substr(kx.size()), vy = y[w].substr(ky.size());
      const double dx = std::strtod(vx.c_str(), &ex), dy = std::strtod(vy.c_str(), &ey);
      same = kx == ky && kx != "hp=" && !vx.empty() && !vy.empty() && !*ex && !*ey && std::fabs(dx - dy) <= allowed;
      // Health to the point, but for rounding.
      if (kx == "hp=" && ky == "hp=" && !*ex && !*ey) same = std::fabs(dx - dy) <= 1.0;
    }
    if (!same) out += "  server: " + a[i] + "\n  client: " + b[i] + "\n";
  }
  return out;
}

struct Pair {
  fs::path root;
  int port = 0;
  GameProcess host, client;
  std::string hostSide, clientSide;  // side indexes
};
Pair* g_pair = nullptr;

// The match digest's lines of one game.
std::vector<std::string> MatchDigest(GameProcess& game) {
  const std::size_t from = game.Mark();
  game.Say("dev_digest match lines");
  return game.LinesUntil(from, "match ");
}

// The digest line of an actor by its name ("Red_Flint"); "" for none.
std::string ActorLine(const std::vector<std::string>& digest, const std::string& name) {
  for (const std::string& line : digest) {
    const std::vector<std::string> w = Words(line);
    if (w.size() > 2 && w[0] == "actor" && w[2] == name) return line;
  }
  return "";
}

// Where the actor stands, as "x y z" a metre or more along x from there.
std::string PointBeside(const std::string& actorLine, float dx, float dz) {
  const std::vector<std::string> w = Words(actorLine);
  if (w.size() < 7) return "0 0 0";
  char buf[96];
  std::snprintf(buf, sizeof buf, "%.2f %.2f %.2f", std::atof(w[4].c_str()) + dx, std::atof(w[5].c_str()),
                std::atof(w[6].c_str()) + dz);
  return buf;
}

// Both games at rest agree; waits a little for the last messages.
void ExpectSameMatch(Pair& p, const char* what) {
  std::string diff;
  for (int attempt = 0; attempt < 10; ++attempt) {
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const std::vector<std::string> server = MatchDigest(p.host), client = MatchDigest(p.client);
    ASSERT_FALSE(server.empty()) << p.host.Tail();
    ASSERT_FALSE(client.empty()) << p.client.Tail();
    diff = DigestDifference(server, client, 0.051);
    if (diff.empty()) return;
  }
  ADD_FAILURE() << what << ": the machines disagree\n" << diff;
}

// Asks the game until its answer holds `part`.
// The end of a game's newest run log (its folder's "Log"), for a failure's message.
std::string RunLogTail(const fs::path& folder, std::size_t chars = 4000) {
  std::error_code ec;
  fs::path newest;
  for (fs::directory_iterator it(folder / "Log", ec), end; !ec && it != end; it.increment(ec))
    if (newest.empty() || it->path().filename() > newest.filename()) newest = it->path();
  if (newest.empty()) return "(no run log)";
  const std::string text = sqtest::ReadFile(newest);
  return text.size() > chars ? text.substr(text.size() - chars) : text;
}

// Asks again until an answer holds `part`: that answer, or "" at the end.
std::string AskFor(GameProcess& game, const std::string& line, const std::string& part, double seconds) {
  const auto until = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < until) {
    std::string answer = game.Ask(line, part, 2);
    if (!answer.empty()) return answer;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  return "";
}

bool AskUntil(GameProcess& game, const std::string& line, const std::string& part, double seconds) {
  return !AskFor(game, line, part, seconds).empty();
}

// Waits until the game's match reaches the phase.
bool MatchPhase(GameProcess& game, int phase, double seconds) {
  const auto until = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < until) {
    if (!game.Ask("dev_match", "match: phase " + std::to_string(phase), 2).empty()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  return false;
}

class NetworkProcessLines : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ::signal(SIGPIPE, SIG_IGN);
    g_pair = new Pair;
    g_pair->root = fs::temp_directory_path() / ("sq-netproc-" + std::to_string(::getpid()));
  }
  static void TearDownTestSuite() {
    const fs::path root = g_pair->root;
    delete g_pair;
    g_pair = nullptr;
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  Pair& P() { return *g_pair; }
  // The pair's first lines failed: the later ones have nothing to play on.
  static inline bool broken_ = false;
};

TEST_F(NetworkProcessLines, TwoGamesHostAndJoinADuelAndStartIt) {
  Pair& p = P();
  broken_ = true;
  std::string why;
  p.port = sqtest::FreeUdpPort();
  ASSERT_NE(p.port, 0);
  ASSERT_TRUE(MakeGameFolder(p.root / "host", p.port, why)) << why;
  ASSERT_TRUE(MakeGameFolder(p.root / "client", p.port, why)) << why;
  ASSERT_TRUE(p.host.Start(p.root / "host", {"--host", "--name", "Ann", "--net-loss", "10"}, why)) << why;
  ASSERT_NE(p.host.WaitFor("Network: hosting", kStartSeconds, 0), "") << p.host.Tail();
  ASSERT_TRUE(p.client.Start(
      p.root / "client", {"--join", "127.0.0.1:" + std::to_string(p.port), "--name", "Bob", "--net-loss", "10"}, why))
      << why;
  ASSERT_NE(p.host.WaitFor("(Bob) joined", kStartSeconds, 0), "") << p.host.Tail() << p.client.Tail();
  ASSERT_NE(p.client.WaitFor("joined the session as player", kStepSeconds, 0), "") << p.client.Tail();
  EXPECT_NE(p.host.Ask("dev_netstat", "loss 10%"), "") << p.host.Tail();

  // The host chooses the duel and gives the roles: Ann blue, Bob red.
  ASSERT_NE(p.host.Ask("dev_scenario duel", "scenario duel"), "") << p.host.Tail();
  const std::string bobSide = AskFor(p.host, "dev_match", ": Bob", kStartSeconds);
  ASSERT_NE(bobSide, "") << p.host.Tail();
  p.clientSide = bobSide.substr(5, bobSide.find(':') - 5);
  p.hostSide = p.clientSide == "0" ? "1" : "0";
  ASSERT_NE(p.host.Ask("dev_role " + p.hostSide + " 0", "plays role 0"), "");
  ASSERT_NE(p.host.Ask("dev_role " + p.clientSide + " 1", "plays role 1"), "");
  const std::size_t clientFrom = p.client.Mark();
  ASSERT_NE(p.host.Ask("dev_start", "match of duel starting"), "") << p.host.Tail();
  // The client's lobby counts down to its own Start, which loads the match.
  EXPECT_NE(p.client.WaitFor("Lobby: the host's match loads here", kStartSeconds, clientFrom), "") << p.client.Tail();
  ASSERT_TRUE(MatchPhase(p.host, 2, kStartSeconds)) << p.host.Tail();
  ASSERT_TRUE(MatchPhase(p.client, 2, kStartSeconds)) << p.client.Tail();
  // The match opens hard-paused; the host's word lets its time run everywhere.
  p.host.Say("dev_pause off");
  ASSERT_TRUE(AskUntil(p.client, "dev_pause", "hard pause off", kStepSeconds)) << p.client.Tail();
  // Each side has the duel's pause time.
  EXPECT_NE(p.host.Ask("dev_pause", "of 60.0 s"), "") << p.host.Tail();
  EXPECT_NE(p.client.Ask("dev_pause", "of 60.0 s"), "") << p.client.Tail();
  const std::vector<std::string> digest = MatchDigest(p.client);
  EXPECT_NE(ActorLine(digest, "Red_Flint"), "") << p.client.Tail();
  EXPECT_NE(ActorLine(digest, "Blue_Ash"), "") << p.client.Tail();
  ExpectSameMatch(p, "after the start");
  broken_ = false;
}

TEST_F(NetworkProcessLines, OrdersGivenOnEitherMachineHappenOnBoth) {
  if (broken_) GTEST_SKIP() << "no match runs";
  Pair& p = P();
  const std::vector<std::string> start = MatchDigest(p.host);
  const std::string ash = ActorLine(start, "Blue_Ash"), flint = ActorLine(start, "Red_Flint");
  ASSERT_NE(ash, "");
  ASSERT_NE(flint, "");
  // Walks ordered on each machine for its own soldier.
  EXPECT_NE(p.host.Ask("dev_move \"Blue Ash\" " + PointBeside(ash, 3, 1), "dev_move"), "") << p.host.Tail();
  EXPECT_NE(p.client.Ask("dev_move \"Red Flint\" " + PointBeside(flint, -3, 1), "dev_move"), "") << p.client.Tail();
  std::this_thread::sleep_for(std::chrono::seconds(4));
  ExpectSameMatch(p, "after the walks");
  const std::vector<std::string> walked = MatchDigest(p.host);
  EXPECT_NE(ActorLine(walked, "Red_Flint"), flint) << "the client's walk ran on the server";

  // A burst from the client's soldier, a throw from the host's.
  EXPECT_NE(p.client.Ask("dev_fire \"Red Slate\" " + PointBeside(flint, 2, 6), "dev_fire"), "") << p.client.Tail();
  EXPECT_NE(p.host.Ask("dev_lob \"Blue Ash\" " + PointBeside(ash, 5, 0), "dev_lob"), "") << p.host.Tail();
  std::this_thread::sleep_for(std::chrono::seconds(6));
  ExpectSameMatch(p, "after the burst and the throw");

  // The link without loss: the same.
  EXPECT_NE(p.host.Ask("dev_netloss 0", "dev_netloss: 0%"), "");
  EXPECT_NE(p.client.Ask("dev_netloss 0", "dev_netloss: 0%"), "");
  EXPECT_NE(p.client.Ask("dev_move \"Red Slate\" " + PointBeside(flint, -2, -2), "dev_move"), "");
  std::this_thread::sleep_for(std::chrono::seconds(4));
  ExpectSameMatch(p, "after a walk on a clean link");
  EXPECT_NE(p.host.Ask("dev_netstat", "peer 1: sent"), "") << p.host.Tail();
}

TEST_F(NetworkProcessLines, ChatAndPauseReachTheOtherMachine) {
  if (broken_) GTEST_SKIP() << "no match runs";
  Pair& p = P();
  // Chat both ways, into the other machine's message log.
  p.client.Say("Say hold the yard");
  EXPECT_TRUE(AskUntil(p.host, "dev_log", "hold the yard", kStepSeconds)) << p.host.Tail();
  p.host.Say("Say well met");
  EXPECT_TRUE(AskUntil(p.client, "dev_log", "well met", kStepSeconds)) << p.client.Tail();
  // The host pauses both machines on the duel's own pause time (nothing
  // added); its end lets time run.
  p.host.Say("dev_pause on");
  EXPECT_TRUE(AskUntil(p.client, "dev_pause", "pause on,", kStepSeconds)) << p.client.Tail();
  p.host.Say("dev_pause off");
  EXPECT_TRUE(AskUntil(p.client, "dev_pause", "pause off, hard pause off", kStepSeconds)) << p.client.Tail();
  // The server's "ap" gives every side more.
  auto left = [](GameProcess& game) {
    const std::string line = game.Ask("dev_pause", "pause time left");
    const std::size_t at = line.find("left ");
    return at == std::string::npos ? -1.0 : std::atof(line.c_str() + at + 5);
  };
  const double before = left(p.host);
  EXPECT_GT(before, 0) << p.host.Tail();
  p.host.Say("ap 30");
  const auto until = Clock::now() + std::chrono::seconds(int(kStepSeconds));
  while (left(p.client) < before + 20 && Clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_GE(left(p.client), before + 20) << p.client.Tail();
  ExpectSameMatch(p, "after the pause");
}

// Two soldiers of a side sent to one spot meet there: one comes first, the
// other walks around him or stops. Each machine owns its side's walkers; the
// other follows its word.
TEST_F(NetworkProcessLines, TwoSoldiersSentToOneSpotEndWhereTheOtherMachineHasThem) {
  if (broken_) GTEST_SKIP() << "no match runs";
  Pair& p = P();
  const std::vector<std::string> start = MatchDigest(p.host);
  const std::string ash = ActorLine(start, "Blue_Ash"), flint = ActorLine(start, "Red_Flint");
  ASSERT_NE(ash, "");
  ASSERT_NE(flint, "");
  const std::string blueSpot = PointBeside(ash, 1, 3), redSpot = PointBeside(flint, 2, -2);
  for (const char* who : {"\"Blue Ash\" ", "\"Blue Birch\" "})
    EXPECT_NE(p.host.Ask(std::string("dev_move ") + who + blueSpot, "dev_move"), "") << p.host.Tail();
  for (const char* who : {"\"Red Flint\" ", "\"Red Slate\" "})
    EXPECT_NE(p.client.Ask(std::string("dev_move ") + who + redSpot, "dev_move"), "") << p.client.Tail();
  std::this_thread::sleep_for(std::chrono::seconds(8));
  ExpectSameMatch(p, "after two walks to one spot on each side");
  // An enemy at the end of the walk: each owner stops his man short of the
  // other; a long walk for each, from either machine, to one spot between them.
  const std::vector<std::string> now = MatchDigest(p.host);
  const std::string birch = ActorLine(now, "Blue_Birch"), slate = ActorLine(now, "Red_Slate");
  ASSERT_NE(birch, "");
  ASSERT_NE(slate, "");
  const std::vector<std::string> b = Words(birch), r = Words(slate);
  char middle[96];
  std::snprintf(middle, sizeof middle, "%.2f %.2f %.2f", (std::atof(b[4].c_str()) + std::atof(r[4].c_str())) / 2,
                std::atof(b[5].c_str()), (std::atof(b[6].c_str()) + std::atof(r[6].c_str())) / 2);
  EXPECT_NE(p.host.Ask(std::string("dev_move \"Blue Birch\" ") + middle, "dev_move"), "") << p.host.Tail();
  EXPECT_NE(p.client.Ask(std::string("dev_move \"Red Slate\" ") + middle, "dev_move"), "") << p.client.Tail();
  std::this_thread::sleep_for(std::chrono::seconds(12));
  ExpectSameMatch(p, "after two enemies walked to one spot");
}

// A fallen soldier's kit (all but his armour and first two containers)
// falls on every machine where the machine that owns him throws it; another
// soldier picks it up.
TEST_F(NetworkProcessLines, AFallenSoldiersKitLandsAlikeOnBothMachinesAndIsPickedUp) {
  if (broken_) GTEST_SKIP() << "no match runs";
  Pair& p = P();
  // Red Slate's kit is one pistol: one more thing on the ground.
  auto groundObjects = [](const std::vector<std::string>& digest) {
    int n = 0;
    for (const std::string& line : digest) n += line.rfind("ground ", 0) == 0;
    return n;
  };
  const std::vector<std::string> before = MatchDigest(p.client);
  const std::string slate = ActorLine(before, "Red_Slate");
  ASSERT_NE(slate, "") << p.client.Tail();
  // The client's soldier, killed by the server's word.
  EXPECT_NE(p.host.Ask("dev_kill \"Red Slate\"", "dev_kill"), "") << p.host.Tail();
  std::this_thread::sleep_for(std::chrono::seconds(4));
  ExpectSameMatch(p, "after a death");
  EXPECT_EQ(groundObjects(MatchDigest(p.client)), groundObjects(before) + 1) << p.client.Tail();
  EXPECT_EQ(p.client.Tail(200).find("Throw message refused"), std::string::npos) << p.client.Tail();
  // Red Flint, his hands full, picks the pistol up on his player's order:
  // the server takes it for both machines, and his rifle falls on both.
  // (Blue Birch, sent to Red Slate's spot before, steps off it first.)
  const std::string birch = ActorLine(MatchDigest(p.host), "Blue_Birch");
  ASSERT_NE(birch, "") << p.host.Tail();
  EXPECT_NE(p.host.Ask("dev_move \"Blue Birch\" " + PointBeside(birch, 3, -3), "dev_move"), "") << p.host.Tail();
  std::this_thread::sleep_for(std::chrono::seconds(6));
  EXPECT_NE(p.client.Ask("dev_pickup \"Red Flint\" " + PointBeside(slate, 0, 0), "goes to pick it up"), "")
      << p.client.Tail();
  // The pistol rides the cursor of his player's machine only (the walk there
  // takes a while on a loaded machine); his hands are empty on both.
  EXPECT_TRUE(AskUntil(p.client, "dev_cursor", "the cursor holds Kestrel", kStepSeconds)) << p.client.Tail();
  EXPECT_NE(p.host.Ask("dev_cursor", "the cursor holds nothing"), "") << p.host.Tail();
  ExpectSameMatch(p, "after the pick-up");
  const std::vector<std::string> after = MatchDigest(p.client);
  EXPECT_EQ(groundObjects(after), groundObjects(before) + 1) << "the rifle for the pistol";
  EXPECT_NE(ActorLine(after, "Red_Flint").find("hands=- "), std::string::npos) << p.client.Tail();
  // Let go into his hands, the pistol is there on both machines.
  EXPECT_NE(p.client.Ask("dev_cursor \"Red Flint\"", "takes Kestrel"), "") << p.client.Tail();
  std::this_thread::sleep_for(std::chrono::seconds(3));
  ExpectSameMatch(p, "after the pistol went from the cursor into the hands");
  EXPECT_NE(ActorLine(MatchDigest(p.host), "Red_Flint").find("hands=Kestrel_P9"), std::string::npos) << p.host.Tail();
  for (const char* refusal : {"Take message refused", "Throw message refused", "Item-moved message refused"})
    EXPECT_EQ(p.client.Tail(100).find(refusal), std::string::npos) << p.client.Tail();
  EXPECT_EQ(p.host.Tail(100).find("Item-moved message refused"), std::string::npos) << p.host.Tail();
}

// The host's own soldier puts his weapon down beside him and picks it up
// again: the server takes it for both machines, and it rides the host's
// cursor only; let go into his hands, it is there on both.
TEST_F(NetworkProcessLines, TheHostsOwnSoldierPicksUpWhatHePutDown) {
  if (broken_) GTEST_SKIP() << "no match runs";
  Pair& p = P();
  const std::string ash = ActorLine(MatchDigest(p.host), "Blue_Ash");
  ASSERT_NE(ash, "") << p.host.Tail();
  const std::size_t handsAt = ash.find("hands=");
  ASSERT_NE(handsAt, std::string::npos) << ash;
  const std::string held = Words(ash.substr(handsAt + 6)).at(0);
  ASSERT_NE(held, "-") << "Blue Ash holds nothing: " << ash;
  const std::string spot = PointBeside(ash, 1, 0);
  ASSERT_NE(p.host.Ask("dev_put \"Blue Ash\" " + spot, "puts it down"), "") << p.host.Tail();
  std::this_thread::sleep_for(std::chrono::seconds(4));
  ExpectSameMatch(p, "after the put-down");
  EXPECT_NE(ActorLine(MatchDigest(p.client), "Blue_Ash").find("hands=- "), std::string::npos) << p.client.Tail();
  EXPECT_NE(p.host.Ask("dev_pickup \"Blue Ash\" " + spot, "goes to pick it up"), "") << p.host.Tail();
  std::this_thread::sleep_for(std::chrono::seconds(6));
  const std::string cursor = p.host.Ask("dev_cursor", "the cursor holds");
  EXPECT_NE(cursor, "") << p.host.Tail();
  EXPECT_EQ(cursor.find("nothing"), std::string::npos) << p.host.Tail();
  EXPECT_NE(p.client.Ask("dev_cursor", "the cursor holds nothing"), "") << p.client.Tail();
  ExpectSameMatch(p, "after the host's own pick-up");
  EXPECT_NE(ActorLine(MatchDigest(p.client), "Blue_Ash").find("hands=- "), std::string::npos) << p.client.Tail();
  EXPECT_NE(p.host.Ask("dev_cursor \"Blue Ash\"", "takes"), "") << p.host.Tail();
  std::this_thread::sleep_for(std::chrono::seconds(3));
  ExpectSameMatch(p, "after the weapon went from the host's cursor into the hands");
  EXPECT_NE(ActorLine(MatchDigest(p.client), "Blue_Ash").find("hands=" + held + " "), std::string::npos)
      << p.client.Tail();
  for (const char* refusal : {"Take message refused", "Throw message refused", "Item-moved message refused"})
    EXPECT_EQ(p.client.Tail(100).find(refusal), std::string::npos) << p.client.Tail();
}

TEST_F(NetworkProcessLines, AKilledClientLeavesTheServerWhichEndsTheMatchAndGoesOn) {
  if (broken_) GTEST_SKIP() << "no match runs";
  Pair& p = P();
  ASSERT_TRUE(MatchPhase(p.host, 2, kStepSeconds)) << p.host.Tail();
  const std::size_t from = p.host.Mark();
  p.client.Kill();
  const auto killed = Clock::now();
  EXPECT_NE(p.host.WaitFor("player 1 left", 30, from), "") << p.host.Tail();
  const double took = std::chrono::duration<double>(Clock::now() - killed).count();
  EXPECT_LT(took, 10.0) << "the leave was seen late";
  EXPECT_TRUE(MatchPhase(p.host, 0, kStepSeconds)) << p.host.Tail();
  EXPECT_NE(p.host.Ask("dev_netstat", "players 0"), "") << p.host.Tail();
}

// The match was recorded on the server from its start; played there to its
// end, the recording ends at the server's last digest.
TEST_F(NetworkProcessLines, TheServersRecordingOfTheMatchEndsAtItsLastDigest) {
  if (broken_) GTEST_SKIP() << "no match runs";
  // The save loads and the playback runs to its end, the leaver's men dead
  // in it and the winners in the victory pose the last death gave them
  // (queued as the match ended, never run before the recording stops).
  Pair& p = P();
  // The playback's save ends the host's session: the lines after this one
  // get a fresh host with the duel chosen, Ann in role 0.
  struct FreshHost {
    Pair& p;
    ~FreshHost() {
      std::string why;
      if (!p.host.Start(p.root / "host", {"--host", "--name", "Ann", "--net-loss", "10"}, why)) {
        ADD_FAILURE() << why;
        return;
      }
      EXPECT_NE(p.host.WaitFor("Network: hosting", kStartSeconds, 0), "") << p.host.Tail();
      EXPECT_NE(p.host.Ask("dev_scenario duel", "scenario duel"), "") << p.host.Tail();
      const std::string ann = AskFor(p.host, "dev_match", ": Ann", kStartSeconds);
      EXPECT_NE(ann, "") << p.host.Tail();
      if (!ann.empty())
        EXPECT_NE(p.host.Ask("dev_role " + ann.substr(5, ann.find(':') - 5) + " 0", "plays role 0"), "");
    }
  } fresh{p};
  const std::string state = p.host.Ask("dev_recorder", "recorder state");
  const std::vector<std::string> w = Words(state);
  ASSERT_GE(w.size(), 4u) << p.host.Tail();
  ASSERT_EQ(w[2], "1,") << "the match is not being recorded: " << state;
  std::string name = w[3];
  if (!name.empty() && name.back() == ',') name.pop_back();
  // Without a window no statistics dialog keeps it: it runs on past the
  // match until it is stopped.
  ASSERT_NE(p.host.Ask("Rec stop", "Recording stopped"), "") << p.host.Tail();
  const std::string last = p.host.Ask("dev_digest", "digest ");
  ASSERT_NE(last, "") << p.host.Tail();
  std::size_t from = p.host.Mark();
  p.host.Say("dev_digest lines");
  const std::vector<std::string> lastLines = p.host.LinesUntil(from, "digest ");
  ASSERT_NE(p.host.Ask("Rec play " + name, "Rec: playing " + name), "") << p.host.Tail();
  // The save loads and the playback opens paused; a seek past the end plays it out.
  ASSERT_TRUE(AskUntil(p.host, "dev_recorder", "recorder state 3", kStepSeconds)) << p.host.Tail() << "\nrun log:\n"
                                                                                  << RunLogTail(p.root / "host");
  p.host.Say("dev_seek 100000");
  ASSERT_TRUE(AskUntil(p.host, "dev_recorder", "recorder state 0", kStepSeconds)) << p.host.Tail();
  EXPECT_NE(p.host.Ask("dev_digest", "digest "), "") << p.host.Tail();
  if (!AskUntil(p.host, "dev_digest", last, 5)) {
    from = p.host.Mark();
    p.host.Say("dev_digest lines");
    ADD_FAILURE() << "ended elsewhere than " << last << "\n"
                  << e2e::Joined(lastLines) << "\nplayed:\n"
                  << e2e::Joined(p.host.LinesUntil(from, "digest ")) << "\n"
                  << p.host.Tail();
  }
}

TEST_F(NetworkProcessLines, ASecondMatchEndsOnBothMachinesWhenASideFalls) {
  if (broken_) GTEST_SKIP() << "no match runs";
  Pair& p = P();
  std::string why;
  ASSERT_TRUE(
      p.client.Start(p.root / "client", {"--join", "127.0.0.1:" + std::to_string(p.port), "--name", "Bob"}, why))
      << why;
  ASSERT_NE(p.client.WaitFor("joined the session as player", kStartSeconds, 0), "") << p.client.Tail();
  // The client hears its welcome before the host's table shows it; a slow
  // build may take a while to name itself.
  const std::string bobSide = AskFor(p.host, "dev_match", ": Bob", kStartSeconds);
  ASSERT_NE(bobSide, "") << p.host.Tail();
  ASSERT_NE(p.host.Ask("dev_role " + bobSide.substr(5, bobSide.find(':') - 5) + " 1", "plays role 1"), "");
  ASSERT_NE(p.host.Ask("dev_start", "match of duel starting"), "") << p.host.Tail();
  ASSERT_TRUE(MatchPhase(p.host, 2, kStartSeconds)) << p.host.Tail();
  ASSERT_TRUE(MatchPhase(p.client, 2, kStartSeconds)) << p.client.Tail();
  p.host.Say("dev_pause off");
  // A fallen soldier's kit lands on the ground on both machines; the other
  // one picks it up.
  p.host.Say("dev_kill \"Red Slate\"");
  std::this_thread::sleep_for(std::chrono::seconds(4));
  // The server played a match before this one; its soldiers are gone and
  // the new ones carry the numbers the new client gave them.
  ExpectSameMatch(p, "after a death");
  const std::string slate = ActorLine(MatchDigest(p.client), "Red_Slate");
  EXPECT_NE(p.client.Ask("dev_pickup \"Red Flint\" " + PointBeside(slate, 0, 0), "dev_pickup"), "");
  std::this_thread::sleep_for(std::chrono::seconds(6));
  ExpectSameMatch(p, "after the pick-up");
  // The match ends with the pistol on the client's cursor: it goes back, and
  // the client's lobby opens (the next line starts from it).
  EXPECT_NE(p.client.Ask("dev_cursor", "the cursor holds Kestrel"), "") << p.client.Tail();
  const std::size_t hostFrom = p.host.Mark(), clientFrom = p.client.Mark();
  p.host.Say("dev_kill \"Red Flint\"");
  EXPECT_NE(p.host.WaitFor("Match over: result code 0", kStepSeconds, hostFrom), "") << p.host.Tail();
  EXPECT_NE(p.client.WaitFor("Match over: result code 0", kStepSeconds, clientFrom), "") << p.client.Tail();
  EXPECT_TRUE(MatchPhase(p.host, 0, kStepSeconds)) << p.host.Tail();
  EXPECT_TRUE(MatchPhase(p.client, 0, kStepSeconds)) << p.client.Tail();
  EXPECT_NE(p.client.Ask("dev_cursor", "the cursor holds nothing"), "") << p.client.Tail();
  EXPECT_NE(p.client.Ask("dev_screen", "obby"), "") << p.client.Tail();
}

// Bob, back in the lobby without a role, is given the free one when the host
// starts, before anybody loads: no computer side plays Bob's role while he
// watches.
TEST_F(NetworkProcessLines, AClientWithoutARoleIsGivenTheFreeOneWhenTheHostStarts) {
  if (broken_) GTEST_SKIP() << "no match runs";
  Pair& p = P();
  ASSERT_TRUE(MatchPhase(p.host, 0, kStepSeconds)) << p.host.Tail();
  ASSERT_TRUE(MatchPhase(p.client, 0, kStepSeconds)) << p.client.Tail();
  const std::string bobSide = AskFor(p.host, "dev_match", ": Bob", kStepSeconds);
  ASSERT_NE(bobSide, "") << p.host.Tail();
  const std::string bob = bobSide.substr(5, bobSide.find(':') - 5);
  ASSERT_NE(p.host.Ask("dev_role " + bob + " -1", "plays role -1"), "");
  const std::size_t hostFrom = p.host.Mark(), clientFrom = p.client.Mark();
  ASSERT_NE(p.host.Ask("dev_start", "match of duel starting"), "") << p.host.Tail();
  EXPECT_NE(p.host.WaitFor("Match start: Bob is given the free role 1", kStepSeconds, hostFrom), "") << p.host.Tail();
  EXPECT_NE(p.client.WaitFor("Lobby: the host's match loads here", kStartSeconds, clientFrom), "") << p.client.Tail();
  ASSERT_TRUE(MatchPhase(p.host, 2, kStartSeconds)) << p.host.Tail();
  ASSERT_TRUE(MatchPhase(p.client, 2, kStartSeconds)) << p.client.Tail();
  EXPECT_TRUE(AskUntil(p.host, "dev_match", "side " + bob + ": Bob role 1 colour 1 members 2", 5)) << p.host.Tail();
  EXPECT_EQ(p.host.Ask("dev_match", "(computer)", 2), "") << "a computer side plays a role";
  // The match ends, so that the next player can join.
  p.host.Say("dev_pause off");
  p.host.Say("dev_kill \"Red Slate\"");
  p.host.Say("dev_kill \"Red Flint\"");
  EXPECT_TRUE(MatchPhase(p.host, 0, kStepSeconds)) << p.host.Tail();
  EXPECT_TRUE(MatchPhase(p.client, 0, kStepSeconds)) << p.client.Tail();
}

TEST_F(NetworkProcessLines, AClientWhoseServerIsKilledSaysTheLinkIsLostAndShowsTheMenu) {
  if (broken_) GTEST_SKIP() << "no match runs";
  Pair& p = P();
  std::string why;
  GameProcess& client = p.client;
  ASSERT_TRUE(client.Start(p.root / "client", {"--join", "127.0.0.1:" + std::to_string(p.port), "--name", "Cy"}, why))
      << why;
  ASSERT_NE(client.WaitFor("joined the session as player", kStartSeconds, 0), "") << client.Tail() << p.host.Tail();
  const std::size_t from = client.Mark();
  p.host.Kill();
  EXPECT_NE(client.WaitFor("The connection to the game was lost.", 30, from), "") << client.Tail();
  const auto until = Clock::now() + std::chrono::seconds(int(kStepSeconds));
  std::string screen;
  while (screen.empty() && Clock::now() < until) screen = client.Ask("dev_screen", "(MainMenuScreen)", 2);
  EXPECT_NE(screen, "") << "the client stays in the lost session's lobby\n" << client.Tail();
  client.Stop();
}

}  // namespace
