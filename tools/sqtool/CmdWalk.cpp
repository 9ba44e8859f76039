// sqtool walk: an actor ordered to walk from one point to another on a
// level, stepped as the game steps it (1/60 s frames): each action as it
// starts, the doors it opens, other actors in its way, and the time it
// took. sqtool actions: a file of saved action records, read as a save is.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/ActionSave.h"
#include "Monster/actors/ActorBlocking.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/paths/PathBuilder.h"
#include "collision/HeadlessWorld.h"
#include "core/Maths.h"
#include "core/Options.h"
#include "core/TextReader.h"
#include "models/ModelRef.h"
#include "packages/Package.h"
#include "platform/fs/FileSystem.h"
#include "sqtool/Commands.h"
#include "sqtool/SenseTool.h"

namespace sqtool {

namespace {

constexpr float kFrame = 1.0f / 60;
// In seconds of game time, not of waiting: 600 s are 36000 steps.
constexpr float kGiveUp = 600.0f;

int WalkUsage(std::ostream& err) {
  err << "usage: sqtool walk GAMEDIR LEVEL X Y Z X Y Z [--gait G] [--pose P] [--bot] [--ph FRAC]\n"
         "                     [--blocker X Y Z]... [--lock N] [--trace]\n"
         "  LEVEL as for actorpath. Orders an actor (of the player's side; --bot: of a computer side) to\n"
         "  walk there and steps the game at 60 frames a second: each action as it starts, the doors,\n"
         "  the pose, the total time. --gait 0..7 (walk, run, fast run, back, side, side lying, creep,\n"
         "  run creeping), --pose 0..2 (lie, sit, stand), --ph FRAC its strength as a part of the full,\n"
         "  --blocker X Y Z stands an actor of the same side there (at most three), --lock N locks door N,\n"
         "  --trace prints the position every quarter second.\n"
         "  Exit 2 when there is no path, 3 when it is not there after 600 s.\n";
  return 2;
}

// Cuts a line at 159 characters. The attribute lets the compiler check the arguments against the
// format.
[[gnu::format(printf, 1, 2)]] std::string Format(const char* format, ...) {
  char line[160];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  return line;
}

}  // namespace

// Returns 0 on arrival, 1 when the level, folder or actor cannot be set up, 2 for bad usage or no
// path, 3 when the walker ends elsewhere. The order of the local objects matters: they are
// destroyed in reverse, so the folder goes back first, then the actors' lists are freed, then the
// scene goes, and the packs close last.
int CmdWalk(const Args& args, std::ostream& out, std::ostream& err) {
  using namespace senses_tool;
  Vec3 from, to;
  if (args.size() < 9 || !Point(args, 3, from) || !Point(args, 6, to)) return WalkUsage(err);
  float gait = 0, pose = 2, ph = 1;
  bool bot = false, trace = false;
  std::vector<int> locks;
  std::vector<Vec3> blockers;
  for (std::size_t i = 9; i < args.size(); ++i) {
    const std::string& f = args[i];
    float v = 0;
    // Looks ahead without moving i; a branch that uses the value steps over it itself. A flag
    // whose value is missing or out of range matches no branch and ends in the usage text.
    const bool hasValue = i + 1 < args.size() && Number(args[i + 1], v);
    if (f == "--bot") {
      bot = true;
    } else if (f == "--trace") {
      trace = true;
    } else if (f == "--gait" && hasValue && v >= 0 && v <= 7 && v == std::floor(v)) {
      gait = v, ++i;
    } else if (f == "--pose" && hasValue && v >= 0 && v <= 2 && v == std::floor(v)) {
      pose = v, ++i;
    } else if (f == "--ph" && hasValue && v >= 0 && v <= 1) {
      ph = v, ++i;
    } else if (f == "--lock" && hasValue && v >= 0 && v < 65536) {
      // The upper bound only keeps the conversion to int in range. Whether the door exists is
      // checked once the level is loaded.
      locks.push_back(int(v)), ++i;
    } else if (f == "--blocker" && blockers.size() < 3 && Point(args, i + 1, blockers.emplace_back())) {
      // The condition above has already appended the blocker and read its point, so just its three
      // words are left to skip. A failed read leaves a spare entry behind, but the command then
      // ends with the usage text.
      i += 3;
    } else {
      return WalkUsage(err);
    }
  }
  // The packs of the actors' bodies, opened below, close after the scene has
  // let its actors go: the cached models would otherwise outlive the command.
  struct Packs {
    // Stays false until the packs are really open, so the earlier returns close nothing.
    bool open = false;
    ~Packs() {
      if (!open) return;
      CloseModelPacks();
      CloseMediaPackages();
    }
  } packs;
  Scene scene;
  if (!scene.Load(args[1], args[2], err)) return 1;
  HeadlessWorld& level = scene.World();
  for (int n : locks) {
    if (n >= level.SwitchCount()) {
      err << "sqtool walk: the level has no door " << n << "\n";
      return 1;
    }
    // The locks are set before MoveTo is called, so the path is planned with them in place.
    level.m_SwitchLocks[std::size_t(n)] = 1;
  }
  // The actors' queues and blocking lists go with the tool's run.
  struct Restore {
    // Declared after scene, so this runs while the scene's actors still exist.
    std::vector<ZMonster*> actors;
    ~Restore() {
      for (ZMonster* a : actors) {
        FreeActionList(&a->m_Queue.Actions);
        FreeBlockingLists(a);
      }
    }
  } restore{};

  // The actors' bodies come from the game folder, as in the game.
  const std::string old = plat::fs::CurrentFolder();
  // Comes after scene.Load, which was given the same folder name: a relative GAMEDIR must be
  // looked up from the caller's folder both times.
  if (!plat::fs::ChangeFolder(args[1])) {
    err << "sqtool walk: no game folder " << args[1] << "\n";
    return 1;
  }
  struct Back {
    std::string folder;
    // Created once the change has succeeded, so a failed change has nothing to undo.
    ~Back() { plat::fs::ChangeFolder(folder); }
  } back{old};
  gConfig.SetDefaults();
  OpenMediaPackages();
  OpenModelPacks();
  packs.open = true;
  ZMonster* walker = scene.MakeActor(from, !bot);
  if (!walker) return 1;
  if (walker->IsDead()) {
    err << "sqtool walk: the actor model soldier.act cannot be read in " << args[1] << "\n";
    return 1;
  }
  restore.actors.push_back(walker);
  std::vector<ZMonster*> all{walker};
  for (const Vec3& at : blockers)
    if (ZMonster* b = scene.MakeActor(at, !bot)) {
      all.push_back(b);
      restore.actors.push_back(b);
    }
  walker->ForcePose(int(pose), 0);
  // --ph is a fraction of the actor's own full value: 0.25 of an InitPH of 80 sets 20.
  walker->BodyInfo.SetPH(ph * walker->BodyInfo.InitPH, true);
  if (!walker->m_Queue.MoveTo(to, int(gait), 1)) {
    // MoveTo gives false both when there is nothing to walk and when no way exists. The distance
    // tells them apart, and standing within 0.1 counts as success.
    if (Vec3Distance(walker->m_Position, to) <= 0.1f) {
      out << "arrived: no actions\n";
      return 0;
    }
    out << "no path\n";
    return 2;
  }
  std::vector<int> doors(std::size_t(level.SwitchCount()));
  // The starting states are the baseline, so a door that stands open from the start is not
  // reported until it changes.
  for (int d = 0; d < level.SwitchCount(); ++d) doors[std::size_t(d)] = level.SwitchState(d);
  const QueuedAction* head = nullptr;
  int headKind = -1, lastPose = walker->CurrentPose, frames = 0;
  float t = 0, nextTrace = 0;
  while (walker->m_Queue.Actions && t < kGiveUp) {
    // The kind is compared as well as the address, because a new action can be allocated where the
    // finished one lay. The old head is compared but not read, as it may be freed by now.
    if (walker->m_Queue.Actions != head || KindNumber(walker->m_Queue.Actions->WType) != headKind) {
      head = walker->m_Queue.Actions;
      headKind = KindNumber(head->WType);
      out << Format("%7.2f  ", double(t)) << DescribePathAction(head) << "\n";
    }
    if (trace && t >= nextTrace) {
      out << Format("%7.2f  at %.2f %.2f %.2f\n", double(t), double(walker->m_Position.x), double(walker->m_Position.y),
                    double(walker->m_Position.z));
      // Steps from the last due time, not from t, so the trace keeps to the quarter seconds: 0,
      // 0.25, 0.5, about 15 frames apart.
      nextTrace += 0.25f;
    }
    // The blockers are stepped too, so they act as live actors and not as fixed obstacles.
    for (ZMonster* a : all) a->Update(kFrame, kFrame);
    ++frames;
    // Worked out from the frame count; adding kFrame each time would pile up rounding errors over
    // thousands of frames.
    t = float(frames) * kFrame;
    // Doors and pose are compared after the step, so their lines carry the time at its end, while
    // an action is printed with the time before its first step.
    for (int d = 0; d < level.SwitchCount(); ++d)
      if (level.SwitchState(d) != doors[std::size_t(d)]) {
        doors[std::size_t(d)] = level.SwitchState(d);
        out << Format("%7.2f  door %.0f ", double(t), double(d)) << (doors[std::size_t(d)] ? "opens" : "shuts") << "\n";
      }
    if (walker->CurrentPose != lastPose) {
      lastPose = walker->CurrentPose;
      out << Format("%7.2f  pose %.0f\n", double(t), double(lastPose));
    }
  }
  const float away = Vec3Distance(walker->m_Position, to);
  out << Format("at %.2f %.2f %.2f after %.2f s", double(walker->m_Position.x), double(walker->m_Position.y),
                double(walker->m_Position.z), double(t))
      << Format(", %.2f from the target, pose %.0f\n", double(away), double(walker->CurrentPose));
  // An empty queue alone does not prove arrival: the walker may have stopped short. Exit 3
  // therefore covers both running out of time and ending more than 0.3 away.
  if (walker->m_Queue.Actions || away > 0.3f) {
    out << "not there\n";
    return 3;
  }
  return 0;
}

// Accepts two layouts: a block with a header and a count, or bare records. Records are printed as
// they are read, so those before a refused one still appear.
int CmdActions(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 2) {
    err << "usage: sqtool actions FILE\n"
           "  Reads saved action records (an \"Actions\" block of an actor's record, or records alone) as a\n"
           "  saved game is read and prints each; exit 1 at the first record that is refused.\n";
    return 2;
  }
  std::ifstream in(args[1], std::ios::binary);
  if (!in) {
    err << "sqtool actions: cannot read " << args[1] << "\n";
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  const std::string bytes = text.str();
  TextReader r(bytes.data(), bytes.size(), false);
  // -1 means that no count was announced; the loop then reads for as long as records follow.
  int expected = -1;
  if (r.IsKeyword("Actions", true)) {
    // The comma expression reads the number first and then asks whether reading failed, so
    // expected is compared with 0 only after a good read.
    if (!r.IsKeyword("ActionsCount", true) || (expected = r.ReadInt(), r.Failed()) || expected < 0) {
      out << "the count of actions is refused\n";
      return 1;
    }
    if (expected > kMaxSavedActions) {
      out << expected << " actions; the first " << kMaxSavedActions << " are read\n";
      // Lowered so that the shortage check below compares with what may be read, not with what was
      // announced.
      expected = kMaxSavedActions;
    }
  }
  int read = 0;
  while (!r.AtEnd() && (expected < 0 || read < expected) && r.IsKeyword("WType", false)) {
    QueuedAction* a = ReadQueuedAction(r, nullptr);
    if (!a) {
      out << "record " << read << " refused\n";
      return 1;
    }
    out << Format("%3.0f  %6.2f/%-6.2f  ", double(read), double(a->Time), double(a->InitTime)) << DescribePathAction(a)
        << "\n";
    // Each record is let go once printed; no queue is built from them.
    DestroyQueuedAction(a, true);
    ++read;
  }
  // Data that ends early, or another word in place of a record, leaves fewer than announced.
  if (expected >= 0 && read < expected) {
    out << "record " << read << " refused: " << expected << " were announced\n";
    return 1;
  }
  // After the records just the end of the data or a LastPerformedAction entry is accepted.
  if (!r.AtEnd() && !r.IsKeyword("LastPerformedAction", false)) {
    out << "record " << read << " refused\n";
    return 1;
  }
  out << read << " actions\n";
  return 0;
}

}  // namespace sqtool
