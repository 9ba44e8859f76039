// sqtool sound / music: the sound tables of a game folder (every name
// resolves?), weighted picks, the music configuration, and a music file
// decoded to a wave as the game's stream worker decodes it.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "audio/MusicManager.h"
#include "audio/SoundObject.h"
#include "audio/SoundTables.h"
#include "core/TextReader.h"
#include "packages/Package.h"
#include "platform/fs/FileSystem.h"
#include "platform/sound/Sound.h"
#include "platform/sound/Wave.h"
#include "platform/stream/Stream.h"
#include "sqtool/AudioSim.h"
#include "sqtool/Commands.h"

namespace sqtool {
namespace {

// Runs `body` inside the game folder; 1 when there is none.

void Names(const SoundList& list, std::map<std::string, std::string>& names, const std::string& where) {
  // emplace keeps the first entry for a name, so a sound used by several lists is reported with
  // the place that listed it first.
  for (const SoundChoice& c : list) names.emplace(c.file, where);
}

// Gathers the names of all tables into one map first and tests them afterwards, so a sound shared
// by many lists is looked up once. Reader problems are printed in either mode, but without --check
// they do not change the exit code.
int SoundTables(const std::string& dir, bool check, std::ostream& out, std::ostream& err) {
  return InGameFolder(dir, "sound tables", err, [&] {
    if (!LoadSoundTables()) {
      err << "sound tables: INI\\Sounds cannot be read\n";
      return 1;
    }
    // What the reader passed over fails the check as a missing sound does.
    const std::vector<std::string> problems = SoundTableProblems();
    for (const std::string& p : problems) err << "INI\\Sounds: " << p << "\n";
    std::map<std::string, std::string> names;  // name -> where it is listed
    // Index 0 is not an event: SoundEventIndex gives it for an unknown key, as SoundPick relies
    // on, so the walk starts at 1.
    for (int e = 1; e < kSoundEvents; ++e) {
      out << kSoundEventKeys[e] << ": " << EventSoundList(e).size() << " sound(s)\n";
      Names(EventSoundList(e), names, kSoundEventKeys[e]);
    }
    for (int row = 1; row < kCollisionRows; ++row)
      for (int m = 0; m < kMaterialCount; ++m)
        Names(CollisionSoundList(row, m), names, "collision row " + std::to_string(row) + " " + kMaterialNames[m]);
    for (int m = 0; m < kMaterialCount; ++m) Names(FallSoundList(m), names, std::string("fall ") + kMaterialNames[m]);
    // Indexed by footstep row, so the order and number of these folders must agree with
    // FootstepEntryFor and kFootstepRows.
    static const char* const kRows[] = {"Run\\", "Stand\\", "Sit\\", "Lay\\"};
    int steps = 0;
    for (int row = 0; row < kFootstepRows; ++row)
      for (int m = 0; m < kMaterialCount; ++m) {
        const FootstepEntry* e = FootstepEntryFor(row, m);
        // A row and material without an entry, or with an empty folder name, has no footsteps and
        // is no fault.
        if (!e || e->folder.empty()) continue;
        // Files are numbered from 1 up to and including count, with a left and a right one per
        // number: folder F with count 2 in row 0 gives Steps\Run\F_left1.wav, F_right1.wav,
        // F_left2.wav and F_right2.wav.
        for (int n = 1; n <= e->count; ++n)
          for (const char* side : {"left", "right"}) {
            const std::string name =
                std::string("Steps\\") + kRows[row] + e->folder + "_" + side + std::to_string(n) + ".wav";
            // The second member is true just for a name not yet in the map, so materials that
            // share a folder add their files to the footstep count once.
            if (names.emplace(name, std::string("steps ") + kRows[row] + kMaterialNames[m]).second) ++steps;
          }
      }
    out << names.size() << " distinct sound name(s), " << steps << " of them footsteps\n";
    int missing = 0;
    // The lookups below need the packages open, and they are closed again before the tables are
    // freed. ResourceExists takes the path with its Sounds folder, GetSoundLength the bare name; a
    // sound that exists but has no positive length counts as missing too.
    OpenSoundPackages();
    if (check)
      for (const auto& [name, where] : names)
        if (!ResourceExists("Sounds\\" + name) || GetSoundLength(name.c_str()) <= 0) {
          err << "missing or unreadable: Sounds\\" << name << " (" << where << ")\n";
          ++missing;
        }
    CloseSoundPackages();
    FreeSoundTables();
    const int bad = missing + int(problems.size());
    if (check)
      out << (bad ? "check failed: " : "check passed: ") << missing << " missing, " << problems.size()
          << " passed over\n";
    // The condition groups as ((check && bad) || missing), and missing can rise above 0 only under
    // --check, so a plain listing ends with 0.
    return (check && bad) || missing ? 1 : 0;
  });
}

int SoundPick(const std::string& dir, const std::string& list, long seed, long count, std::ostream& out,
              std::ostream& err) {
  return InGameFolder(dir, "sound pick", err, [&] {
    if (!LoadSoundTables()) {
      err << "sound pick: INI\\Sounds cannot be read\n";
      return 1;
    }
    // The tables must be loaded before this point, since the picks below draw from the event's
    // list. An unknown event ends with 2, like a usage error, while unreadable tables end with 1.
    const int e = SoundEventIndex(list);
    if (e == 0) {
      err << "sound pick: no event list " << list << "\n";
      return 2;
    }
    // Seeding right before the first pick makes the counts repeatable for the same seed and
    // tables.
    SeedSoundRandom(std::uint32_t(seed));
    std::map<std::string, long> picks;
    // A new key starts at 0, so names that were never picked do not appear in the result at all.
    for (long i = 0; i < count; ++i) ++picks[PickWeightedSound(EventSoundList(e))];
    // The share is taken of all draws: 25000 picks out of 100000 print as 25%. CmdSound keeps
    // count at 1 or more, so the division has a valid divisor.
    for (const auto& [name, n] : picks) out << name << ": " << n << " (" << double(n) * 100.0 / double(count) << "%)\n";
    FreeSoundTables();
    return 0;
  });
}

// Lists the sections and, under --check, opens each track they name. A configuration that was not
// read cleanly gives exit code 1 even without --check, unlike the problems in SoundTables.
int MusicCheck(const std::string& dir, bool check, std::ostream& out, std::ostream& err) {
  return InGameFolder(dir, "music", err, [&] {
    TextReader r;
    if (!r.Open("INI\\MusicManager.ini", false)) {
      err << "music: INI\\MusicManager.ini cannot be read\n";
      return 1;
    }
    MusicManager m;
    const bool clean = m.ReadConfig(r);
    // Indexed by section number, so the order must follow the one MusicManager::Section uses and
    // there must be kMusicSections names.
    static const char* const kSections[] = {"Credits",  "Menu",   "OnMarch", "EnemyPatrolOnMap",
                                            "GameOver", "Sector", "Ambient", "War"};
    int missing = 0;
    for (int s = 0; s < kMusicSections; ++s) {
      const MusicSection* section = m.Section(s);
      out << kSections[s] << ": " << (section ? std::to_string(section->entries.size()) + " entr(ies)" : "absent")
          << "\n";
      if (!section) continue;
      for (const MusicEntry& e : section->entries)
        for (const TrackList& l : e.lists)
          for (const std::string& name : l.names) {
            std::string why;
            // The check comes first in the condition, so a plain listing opens no track. The
            // decoder is dropped at once: this proves that a track opens, not that it decodes to
            // its end.
            if (check && !plat::stream::Decoder::Open(plat::fs::Resolve("MP3\\" + name).string(), &why)) {
              err << "unplayable: MP3\\" << name << " (" << why << ")\n";
              ++missing;
            }
          }
    }
    if (!clean) err << "music: faulty sections were left out\n";
    if (check) out << (missing || !clean ? "check failed\n" : "check passed\n");
    return missing || !clean ? 1 : 0;
  });
}

// Decodes the whole track into memory before writing, because the wave is built from the complete
// sample data. A track that fails midway is still written as far as it was decoded, marked as
// damaged, with exit code 0.
int MusicDecode(const std::string& in, const std::string& outPath, std::ostream& out, std::ostream& err) {
  std::string why;
  auto d = plat::stream::Decoder::Open(in, &why);
  if (!d) {
    err << "music decode: " << in << ": " << why << "\n";
    return 1;
  }
  std::vector<std::int16_t> pcm;
  // Room for 4096 stereo frames of two 16-bit samples. Read counts in frames, hence the n * 2 when
  // the samples are appended: 100 frames add 200 values.
  std::vector<std::int16_t> block(2 * 4096);
  for (int n; (n = d->Read(block.data(), 4096)) > 0;) pcm.insert(pcm.end(), block.begin(), block.begin() + n * 2);
  std::ofstream f(outPath, std::ios::binary);
  const std::vector<std::uint8_t> wave = plat::sound::PcmWaveBytes(pcm, 2, plat::stream::kRate);
  f.write(reinterpret_cast<const char*>(wave.data()), std::streamsize(wave.size()));
  // A stream whose open failed stays in the failed state through the write, so one test after it
  // covers that case as well.
  if (!f) {
    err << "music decode: cannot write " << outPath << "\n";
    return 1;
  }
  // Two lengths are shown so that they can be compared: the one the container states and the one
  // counted from the samples. Two samples make a frame, so 8192 samples are 4096 frames, divided
  // by the rate.
  out << in << ": " << d->Duration() << " s by the container, " << double(pcm.size() / 2) / plat::stream::kRate
      << " s decoded" << (d->Failed() ? " (damaged)" : "") << " -> " << outPath << "\n";
  return 0;
}

// A wave file as the game's own RIFF reader takes it.
int SoundInfo(const std::string& path, std::ostream& out, std::ostream& err) {
  std::ifstream f(path, std::ios::binary);
  // The extra parentheses around the first iterator keep the line from being parsed as a function
  // declaration.
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // A failed open sets the fail bit without the end-of-file bit, so neither test holds and the
  // error is reported. An empty file gets past this and is left to FromBytes.
  if (!f.good() && !f.eof()) {
    err << "sound info: cannot read " << path << "\n";
    return 1;
  }
  std::string why;
  const auto wave = plat::sound::WaveBuffer::FromBytes(bytes.data(), bytes.size(), &why);
  if (!wave) {
    err << "sound info: " << path << ": " << why << "\n";
    return 1;
  }
  const plat::sound::WaveFormat& w = wave->Format();
  // The length is data bytes over bytes per second, so 88200 bytes at 44100 per second are 2 s; a
  // header that states 0 bytes per second prints 0 instead of dividing by it.
  out << path << ": " << w.samplesPerSec << " Hz, " << w.channels << " channel(s), " << w.bitsPerSample << "-bit, "
      << wave->DataBytes() << " bytes, " << (w.avgBytesPerSec ? double(wave->DataBytes()) / w.avgBytesPerSec : 0.0)
      << " s\n";
  return 0;
}

}  // namespace

int CmdSound(const Args& args, std::ostream& out, std::ostream& err) {
  // args[0] is the command's own word, so the subcommand is args[1] and its operands start at
  // args[2].
  const std::string what = args.size() > 1 ? args[1] : "";
  if (what == "info" && args.size() == 3) return SoundInfo(args[2], out, err);
  if (what == "render") return SoundRender(args, out, err);
  if (what == "tables" && args.size() >= 3)
    return SoundTables(args[2], args.size() > 3 && args[3] == "--check", out, err);
  if (what == "pick" && args.size() >= 4) {
    long seed = 1, count = 100000;
    // Options are read in pairs; a last flag without a value is ignored, and so is an unknown
    // pair.
    for (std::size_t i = 4; i + 1 < args.size(); i += 2) {
      if (args[i] == "--seed") seed = std::strtol(args[i + 1].c_str(), nullptr, 10);
      if (args[i] == "--count") count = std::strtol(args[i + 1].c_str(), nullptr, 10);
    }
    // strtol gives 0 for text that is no number, so such a count falls back to the default here
    // along with those out of range.
    if (count < 1 || count > 100000000) count = 100000;
    return SoundPick(args[2], args[3], seed, count, out, err);
  }
  err << "usage: sqtool sound info FILE.wav                a wave as the game's reader takes it\n"
         "       sqtool sound tables GAMEDIR [--check]   every name of INI\\Sounds (and whether it reads)\n"
         "       sqtool sound pick GAMEDIR EVENT [--seed N] [--count N]  how often each name is picked\n"
         "       sqtool sound render GAMEDIR OUT.wav --play NAME x y z [...]  sounds heard at the camera\n";
  return 2;
}

int CmdMusic(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() >= 4 && args[1] == "decode") return MusicDecode(args[2], args[3], out, err);
  if (args.size() >= 2 && args[1] == "simulate") return MusicSimulate(args, out, err);
  // A decode call with too few operands must not be taken for a game folder of that name, so it is
  // excluded here and reaches the usage text.
  if (args.size() >= 2 && args[1] != "decode")
    return MusicCheck(args[1], args.size() > 2 && args[2] == "--check", out, err);
  err << "usage: sqtool music GAMEDIR [--check]     the sections of INI\\MusicManager.ini (and whether tracks play)\n"
         "       sqtool music decode FILE OUT.wav   a track decoded as the game's stream worker decodes it\n"
         "       sqtool music simulate GAMEDIR --events \"T EVENT; ...\" [...]  the music's choices over time\n";
  return 2;
}

}  // namespace sqtool
