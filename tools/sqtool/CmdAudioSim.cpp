// sqtool sound render, music simulate and phrases: the game's own sound
// manager on a loopback device rendered to a wave file; the music manager
// and the phrase queues driven by a script of timed events on a simulated
// clock, printing what they decide.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "audio/AudioServices.h"
#include "audio/MusicManager.h"
#include "audio/OfflineRender.h"
#include "audio/Phrases.h"
#include "audio/SoundTables.h"
#include "core/TextReader.h"
#include "game/GameModes.h"
#include "platform/fs/FileSystem.h"
#include "platform/stream/Stream.h"
#include "sqtool/ArgNumbers.h"
#include "sqtool/AudioSim.h"

namespace sqtool {
namespace {

// Only blanks and tabs count as space. A string made of nothing else leaves through the npos test,
// because substr from npos would throw.
std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// "T A B C; T A B C" -> items split at ';', each item's words.
std::vector<std::string> Items(const std::string& script) {
  std::vector<std::string> out;
  std::size_t from = 0;
  // A missing last ';' is covered by the min, which turns npos into the script's size. For "a;b"
  // the ends are 1 and 3, so from goes 0, 2, 4 and passes the size of 3. An empty script makes one
  // pass and yields nothing.
  while (from <= script.size()) {
    const std::size_t end = std::min(script.find(';', from), script.size());
    const std::string item = Trim(script.substr(from, end - from));
    // Blank items are dropped, so a trailing or doubled ';' does no harm.
    if (!item.empty()) out.push_back(item);
    from = end + 1;
  }
  return out;
}

std::string Seconds(float t) {
  char b[32];
  std::snprintf(b, sizeof b, "%7.2f s", double(t));
  return b;
}

// ---- sound render ----

int RenderUsage(std::ostream& err) {
  err << "usage: sqtool sound render GAMEDIR OUT.wav --play NAME x y z [--play NAME x y z ...]\n"
         "         [--camera x y z [--front x y z]] [--velocity V] [--min D] [--max D] [--pitch] [--seconds S]\n"
         "  NAME under Sounds\\; --pitch lets the clock's velocity set the next sound's pitch;\n"
         "  without --seconds it renders until every sound has ended.\n";
  return 2;
}

// On entry i stands on the word before the first number, and on success it ends on the third
// number, so the caller's own ++i moves on to the next option. A failure leaves v as it was but i
// already moved.
bool Vec(const Args& a, std::size_t& i, Vec3& v) {
  float c[3];
  for (float& x : c)
    if (++i >= a.size() || !Float(a[i], x)) return false;
  v = Vec3(c[0], c[1], c[2]);
  return true;
}

}  // namespace

int SoundRender(const Args& args, std::ostream& out, std::ostream& err) {
  // args[2] is the game folder and args[3] the wave file, so options start at 4. A usage error
  // returns 2, while a failed render or write returns 1.
  if (args.size() < 4) return RenderUsage(err);
  OfflineScene scene;
  // These three are running settings, copied into a sound when its --play is read. They affect
  // only the sounds after them: with "--play A 0 0 0 --min 5 --play B 0 0 0", A keeps a minimum of
  // 2 and B gets 5. The camera, front, velocity and seconds belong to the whole scene, so their
  // place does not matter.
  float minDistance = 2, maxDistance = 100;
  bool pitch = false;
  for (std::size_t i = 4; i < args.size(); ++i) {
    const std::string& f = args[i];
    bool ok = true;
    if (f == "--play" && i + 1 < args.size()) {
      OfflineSound s;
      s.name = args[++i];
      ok = Vec(args, i, s.position);
      s.minDistance = minDistance;
      s.maxDistance = maxDistance;
      s.frequencyControl = pitch;
      scene.sounds.push_back(s);
    } else if (f == "--camera") {
      ok = Vec(args, i, scene.camera);
    } else if (f == "--front") {
      // A vector of three zeros points nowhere, so it is refused like a bad number.
      ok = Vec(args, i, scene.front) && (scene.front.x != 0 || scene.front.y != 0 || scene.front.z != 0);
    } else if (f == "--velocity" && i + 1 < args.size()) {
      ok = Float(args[++i], scene.velocity) && scene.velocity >= 0.05f && scene.velocity <= 4;
    } else if (f == "--min" && i + 1 < args.size()) {
      ok = Float(args[++i], minDistance) && minDistance > 0 && minDistance < 10000;
    } else if (f == "--max" && i + 1 < args.size()) {
      ok = Float(args[++i], maxDistance) && maxDistance > 0 && maxDistance < 100000;
    } else if (f == "--pitch") {
      pitch = true;
    } else if (f == "--seconds" && i + 1 < args.size()) {
      ok = Float(args[++i], scene.seconds) && scene.seconds > 0 && scene.seconds <= 60;
    } else {
      ok = false;
    }
    if (!ok) {
      err << "sound render: bad or unknown argument near " << f << "\n";
      return RenderUsage(err);
    }
  }
  if (scene.sounds.empty()) return RenderUsage(err);
  std::vector<std::int16_t> stereo;
  std::string why;
  const int code = InGameFolder(args[2], "sound render", err, [&] {
    // The services must be declared before the object that installs them: destruction runs in
    // reverse, so the installation ends while the services still exist.
    OfflineSceneServices services(scene);
    ToolAudioServices installed(services);
    if (!RenderOffline(scene, stereo, &why)) {
      err << "sound render: " << why << "\n";
      return 1;
    }
    return 0;
  });
  // Leaving here on a failed render keeps an existing file at args[3] untouched, since opening the
  // stream would empty it.
  if (code) return code;
  const std::vector<std::uint8_t> bytes = StereoWaveBytes(stereo);
  std::ofstream f(args[3], std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // A failed open shows up here too, because the stream's failure state stays set through the
  // write.
  if (!f) {
    err << "sound render: cannot write " << args[3] << "\n";
    return 1;
  }
  // Peak level per channel, in decibels of full scale.
  double peak[2] = {0, 0};
  // Samples alternate left and right, so even indexes are left. Dividing by 32768 puts the lowest
  // 16-bit value, -32768, at exactly 1, which is 0 dBFS; 16384 gives 0.5, about -6.0 dBFS.
  for (std::size_t i = 0; i < stereo.size(); ++i)
    peak[i % 2] = std::max(peak[i % 2], std::fabs(double(stereo[i])) / 32768.0);
  // The logarithm of zero is minus infinity, so a silent channel prints as -999.
  auto db = [](double p) { return p > 0 ? 20 * std::log10(p) : -999.0; };
  char line[200];
  std::snprintf(line, sizeof line, "%s: %.3f s, peak left %.1f dBFS, right %.1f dBFS\n", args[3].c_str(),
                double(stereo.size() / 2) / kOfflineRate, db(peak[0]), db(peak[1]));
  out << line;
  return 0;
}

namespace {

// ---- music simulate ----

class MusicScene : public AudioServices {
 public:
  // The mode is read at each call, so a Mode item in the script takes effect as soon as the
  // simulation stores it.
  FrameMode GameFrameMode() override { return FrameMode(mode); }
  bool CurrentSector(int* id, bool* canLeave) override {
    *id = sector;
    *canLeave = leave;
    // Both outputs are written even when the answer is false. The simulation never changes sector,
    // so it stays 1 for the whole run.
    return sector >= 0;
  }
  int Hour() override { return hour; }
  // This is the simulated clock, set at the start of each step; the run does not depend on how
  // fast the machine is.
  float RealTime() override { return now; }
  int mode = 1, sector = 1, hour = 12;
  bool leave = true;
  float now = 0;
};

int MusicUsage(std::ostream& err) {
  err << "usage: sqtool music simulate GAMEDIR --events \"T EVENT; T1-T2 EVENT; T Mode N; ...\" [--seconds S]\n"
         "         [--seed N] [--hour H] [--canleave 0|1] [--mode N]\n"
         "  EVENT a music event by name (EnterSector, EnemyEncountered, UnderFire, ...); Mode N sets the\n"
         "  frame mode (0 menus, 1 tactical, 2 map) and posts ChangeGameState; T1-T2 repeats the event every\n"
         "  step, as the game repeats an encounter or fire while it lasts (a single one lapses).\n";
  return 2;
}

// The -1 defaults are markers: a negative until means a single event, a negative mode an event
// that leaves the frame mode alone. A Mode item may be a span too.
struct ScriptEvent {
  float at = 0, until = -1;  // a span: posted every step from `at` to `until`
  int event = 0;
  int mode = -1;  // a frame-mode change
};

}  // namespace

int MusicSimulate(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() < 3) return MusicUsage(err);
  MusicScene scene;
  float seconds = 120, value = 0;
  std::uint32_t seed = 1;
  std::vector<ScriptEvent> script;
  // Every option here takes a value, so the words are read in pairs and a lone last word is a
  // usage error.
  for (std::size_t i = 3; i < args.size(); ++i) {
    const std::string& f = args[i];
    if (i + 1 >= args.size()) return MusicUsage(err);
    const std::string& v = args[++i];
    if (f == "--events") {
      for (const std::string& item : Items(v)) {
        std::vector<std::string> w;
        // Splits at blanks; the q > p test skips the empty words that a run of blanks would give.
        for (std::size_t p = 0; p < item.size();) {
          const std::size_t q = std::min(item.find(' ', p), item.size());
          if (q > p) w.push_back(item.substr(p, q - p));
          p = q + 1;
        }
        ScriptEvent e;
        float mode = 0;
        // The search starts at the second character, so a leading minus stays part of the number.
        // "12-20" is cut at index 2: until becomes 20 and the word shrinks to "12", which is then
        // read as the start time.
        const std::size_t dash = w.empty() ? std::string::npos : w[0].find('-', 1);
        if (dash != std::string::npos) {
          // Clearing the words makes the item fail both size tests below, so a bad end time is
          // reported as a bad event.
          if (!Float(w[0].substr(dash + 1), e.until)) w.clear();
          if (!w.empty()) w[0].resize(dash);
        }
        // A three-word Mode item carries meChangeGameState as its event, so later code posts it
        // like the others. Otherwise exactly two words are wanted, and a looked-up event of 0 or
        // less counts as unknown.
        if (w.size() == 3 && w[1] == "Mode" && Float(w[0], e.at) && Float(w[2], mode) && mode >= 0 && mode <= 2) {
          e.mode = int(mode);
          e.event = meChangeGameState;
        } else if (w.size() != 2 || !Float(w[0], e.at) || (e.event = MusicEventByName(w[1])) <= 0) {
          err << "music simulate: bad event \"" << item << "\"\n";
          return MusicUsage(err);
        }
        if (e.at < 0 || e.at > 3600 || (e.until >= 0 && (e.until < e.at || e.until > 3600))) {
          err << "music simulate: times run 0..3600 s\n";
          return 2;
        }
        script.push_back(e);
      }
      continue;
    }
    // The value is parsed before the option's name is looked at, so a word that is no number ends
    // in the usage text whatever the option was.
    if (!Float(v, value)) return MusicUsage(err);
    if (f == "--seconds" && value > 0 && value <= 3600) {
      seconds = value;
    } else if (f == "--seed" && value >= 0 && value <= 4294967295.0f) {
      seed = std::uint32_t(value);
    } else if (f == "--hour" && value >= 0 && value <= 23) {
      scene.hour = int(value);
    } else if (f == "--canleave" && (value == 0 || value == 1)) {
      scene.leave = value == 1;
    } else if (f == "--mode" && value >= 0 && value <= 2) {
      scene.mode = int(value);
    } else {
      err << "music simulate: bad or unknown argument " << f << " " << v << "\n";
      return MusicUsage(err);
    }
  }
  // The simulation walks the script with one index and stops at the first event not yet due, so it
  // needs ascending times. The stable sort keeps events of equal time in the order they were
  // typed.
  std::stable_sort(script.begin(), script.end(), [](const auto& a, const auto& b) { return a.at < b.at; });

  return InGameFolder(args[2], "music simulate", err, [&] {
    // The scene is installed before the music manager is built and, as the outer object, stays
    // installed until after the manager is destroyed.
    ToolAudioServices installed(scene);
    // Seeding comes before the manager exists, so random draws made from its construction on start
    // from the given seed.
    SeedSoundRandom(seed);
    int code = 0;
    {
      // Without a stream player the manager's requests are only noted; a
      // track's end comes from the file's length (a track nobody stops loops).
      MusicManager music;
      constexpr float kStep = 0.05f;
      std::size_t next = 0;
      // The values last printed are kept in state and last, so a line appears only when the
      // manager's state or request differs from them.
      int state = -1;
      std::string track;
      StreamTrack last;
      // The track clock: started is the simulated time at which the file's first second would have
      // played, length its duration in seconds, or 0 when it cannot be opened.
      float started = 0, length = 0;
      // The ending flag keeps the end of a track from being handled again at each later step;
      // silent switches the end check off while no track is running.
      bool ending = false, silent = true;
      // Rounds to the nearest whole step: 120 s gives 2400. The loop includes both step 0 and the
      // last one.
      const int steps = int(seconds / kStep + 0.5f);
      for (int s = 0; s <= steps; ++s) {
        // The time is computed from the step number rather than summed, so rounding errors do not
        // pile up over a long run.
        scene.now = float(s) * kStep;
        // The small slack keeps an event typed for exactly a step's time from slipping to the next
        // step through rounding. One between steps waits for the next: 1.02 is posted at 1.05.
        for (; next < script.size() && script[next].at <= scene.now + 1e-4f; ++next) {
          const ScriptEvent& e = script[next];
          // The mode is set before the event is posted, so the manager already finds the new mode
          // when it asks for it.
          if (e.mode >= 0) scene.mode = e.mode;
          const bool queued = music.PostEvent(e.event) != nullptr;
          out << Seconds(scene.now) << "  event " << MusicEventName(e.event)
              << (e.mode >= 0 ? " (mode " + std::to_string(e.mode) + ")" : std::string())
              << (e.until >= 0 ? " until " + Seconds(e.until).substr(1) : std::string()) << (queued ? "" : " dropped")
              << "\n";
        }
        // Spans repeat their event every step, as the game repeats an
        // encounter or fire while it lasts.
        for (std::size_t i = 0; i < next; ++i)
          if (script[i].until >= 0 && scene.now > script[i].at + 1e-4f && scene.now <= script[i].until + 1e-4f)
            music.PostEvent(script[i].event);
        // The tick follows all posts of the step. A span 2-2.2 has been posted at 2.00 by the
        // script loop and at 2.05, 2.10, 2.15 and 2.20 by the repeat loop, which prints nothing.
        // At step 0 no time has passed, so the manager gets 0.
        music.Tick(s == 0 ? 0.0f : kStep);
        if (music.State() != state) {
          state = music.State();
          out << Seconds(scene.now) << "  state " << MusicStateName(state) << "\n";
        }
        const StreamTrack& r = music.Request();
        if (r.path != last.path || r.position != last.position || r.volume != last.volume || r.fade != last.fade) {
          last = r;
          // An empty path is remembered in last but prints nothing and leaves the track clock
          // alone.
          if (!r.path.empty()) {
            std::string why;
            auto d = plat::stream::Decoder::Open(plat::fs::Resolve(r.path).string(), &why);
            length = d ? float(d->Duration()) : 0.0f;
            // Positions count 1e7 to the second. A track asked for at 10 s from position 30000000
            // gets a start of 7 s, so its end is still found as start plus length.
            started = scene.now - float(r.position) / 1e7f;
            ending = false;
            silent = false;
            char line[300];
            std::snprintf(line, sizeof line, "  track %s (%.1f s%s), from %.1f s, %s\n", r.path.c_str(), double(length),
                          d ? "" : ", unplayable", double(r.position) / 1e7, r.fade ? "faded in" : "cut in");
            out << Seconds(scene.now) << line;
            // An unplayable track makes the command return 1, but the simulation runs on; its
            // length of 0 keeps the end check below from firing.
            if (!d) code = 1;
          }
        }
        // The manager is told half a second before the end: a 60 s track started at 10 s is
        // reported from 69.5 s on. The pause line below adds that half second back.
        if (!silent && length > 0 && !ending && scene.now >= started + length - 0.5f) {
          ending = true;
          out << Seconds(scene.now) << "  track nears its end\n";
          // A copy is needed here, as OnTrackEnding may change the request that is compared with
          // it afterwards.
          const std::string before = music.Request().path;
          music.OnTrackEnding();
          // An unchanged path in msPeaceSector is taken as a pause, and an unchanged path in
          // another state as a loop. A changed path is left to the next step's comparison, which
          // prints the new track and restarts the clock.
          if (music.State() == msPeaceSector && music.Request().path == before) {
            silent = true;
            out << Seconds(scene.now + 0.5f) << "  track ended; a pause of "
                << int(music.PauseTimer() * 10 + 0.5f) / 10.0f << " s\n";
          } else if (music.Request().path == before) {
            // Moving the start by the length, not to the present time, keeps the loop exact: a 60
            // s track started at 10 s now counts from 70 s and nears its end again at 129.5 s.
            started += length;  // nobody stopped it: it loops
            ending = false;
          }
        }
      }
      out << Seconds(seconds) << "  end: " << music.Describe() << "\n";
    }
    return code;
  });
}

namespace {

// ---- phrases ----

class PhraseScene : public AudioServices {
 public:
  float RealTime() override { return now; }
  // An actor's number is its index in actors, which the script reader fills; a number outside the
  // list has no name.
  bool ActorName(int id, std::string* name) override {
    if (id < 0 || std::size_t(id) >= actors.size()) return false;
    *name = actors[std::size_t(id)];
    return true;
  }
  // Events are only collected here; the simulation prints and clears them after each tick, which
  // gives them their time.
  void RaiseQuestEvent(const char* name) override { spoken.push_back(name); }
  float now = 0;
  std::vector<std::string> actors, spoken;
};

int PhrasesUsage(std::ostream& err) {
  err << "usage: sqtool phrases GAMEDIR [--simulate \"T ACTOR PHRASE; ...\"] [--seconds S]\n"
         "  the phrase table of INI\\phrases; with --simulate, the phrases said at T seconds by ACTOR\n"
         "  (one word) and which of them are spoken, when (the quest event raised).\n";
  return 2;
}

}  // namespace

int CmdPhrases(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() < 2) return PhrasesUsage(err);
  std::string script;
  // A negative value means --seconds was not given; the length is then worked out from the script.
  float seconds = -1;
  for (std::size_t i = 2; i < args.size(); ++i) {
    if (args[i] == "--simulate" && i + 1 < args.size()) {
      script = args[++i];
    } else if (args[i] == "--seconds" && i + 1 < args.size()) {
      if (!Float(args[++i], seconds) || seconds <= 0 || seconds > 3600) return PhrasesUsage(err);
    } else {
      return PhrasesUsage(err);
    }
  }
  return InGameFolder(args[1], "phrases", err, [&] {
    TextReader r;
    if (!r.Open("INI\\phrases", true) || r.Failed()) {
      err << "phrases: INI\\phrases cannot be read\n";
      return 1;
    }
    const auto text = r.WholeFileData();
    PhraseManager m;
    m.Read(text.data(), text.size());
    if (script.empty()) {
      out << m.PhraseCount() << " phrase(s) on " << m.LevelCount() << " level(s), common pause " << m.CommonMinRelax()
          << " s\n";
      for (int i = 0; i < m.PhraseCount(); ++i) {
        const PhraseInfo& p = m.Info(i);
        char line[300];
        std::snprintf(line, sizeof line, "%3d \"%s\" level %d, waits %.1f s, quiet %.1f s, keeps %.1f s from", i,
                      m.Name(i).c_str(), p.level, double(p.validTime), double(p.minTime), double(p.minRelax));
        out << line;
        // The list holds one flag per index and only the set ones are printed: flags at 2 and 5
        // complete the line as "from 2 5".
        for (std::size_t d = 0; d < p.dependent.size(); ++d)
          if (p.dependent[d]) out << " " << d;
        out << "\n";
      }
      // A table without phrases counts as a failure for the exit code.
      return m.PhraseCount() ? 0 : 1;
    }
    struct Said {
      float at;
      int actor, phrase;
    };
    PhraseScene scene;
    std::vector<Said> said;
    for (const std::string& item : Items(script)) {
      // Only the first two blanks divide an item, so the phrase may hold blanks itself: "3 A1 need
      // help" is actor A1 saying "need help" at 3 s. If the first blank is missing, b is npos as
      // well, so one test covers both.
      const std::size_t a = item.find(' ');
      const std::size_t b = a == std::string::npos ? a : item.find(' ', a + 1);
      Said s{0, 0, -1};
      if (b == std::string::npos || !Float(item.substr(0, a), s.at) || s.at < 0 || s.at > 3600) {
        err << "phrases: bad item \"" << item << "\"\n";
        return 2;
      }
      const std::string actor = item.substr(a + 1, b - a - 1), phrase = Trim(item.substr(b + 1));
      // Names in the table end with a space (the speaker's name follows).
      s.phrase = m.Find(phrase + " ");
      if (s.phrase < 0) s.phrase = m.Find(phrase);
      if (s.phrase < 0) {
        err << "phrases: no phrase \"" << phrase << "\"\n";
        return 2;
      }
      // Actors are numbered by first mention, and a name used again finds its old number.
      std::size_t id = 0;
      while (id < scene.actors.size() && scene.actors[id] != actor) ++id;
      if (id == scene.actors.size()) scene.actors.push_back(actor);
      s.actor = int(id);
      said.push_back(s);
    }
    std::stable_sort(said.begin(), said.end(), [](const Said& x, const Said& y) { return x.at < y.at; });
    // Without --seconds the run goes on for 30 s after the last phrase, leaving queued ones time
    // to be spoken: a last phrase at 12 s ends the run at 42 s.
    if (seconds < 0) seconds = (said.empty() ? 0 : said.back().at) + 30;
    ToolAudioServices installed(scene);
    constexpr float kStep = 0.05f;
    std::size_t next = 0;
    int spoken = 0;
    for (int s = 0; s <= int(seconds / kStep + 0.5f); ++s) {
      scene.now = float(s) * kStep;
      for (; next < said.size() && said[next].at <= scene.now + 1e-4f; ++next) {
        m.Queue(said[next].phrase, said[next].actor);
        out << Seconds(scene.now) << "  " << scene.actors[std::size_t(said[next].actor)] << " says \""
            << m.Name(said[next].phrase) << "\"\n";
      }
      // Phrases due now are queued before the tick, so the manager can consider them in the same
      // step.
      m.Tick();
      for (const std::string& e : scene.spoken) out << Seconds(scene.now) << "  spoken: \"" << e << "\"\n";
      spoken += int(scene.spoken.size());
      scene.spoken.clear();
    }
    out << spoken << " of " << said.size() << " spoken, " << m.Queued() << " still waiting\n";
    return 0;
  });
}

}  // namespace sqtool
