// The gameplay recorder in the running demo: "Rec start fight", the
// firefight of Demo\Firefight until all are still, "Rec stop"; "Rec play
// fight" loads the save the recording began with and plays the records back
// to the same end (the actors' places, health, deaths and shared actions, as
// dev_digest hashes them). Seeking, damaged files and refused names leave
// the game going.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "E2eBoxes.h"
#include "E2eGame.h"
#include "E2eInput.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/GameMessage.h"
#include "MultiPlayer/Manager.h"
#include "MultiPlayer/Recorder.h"
#include "MultiPlayer/SessionMessages.h"
#include "RecorderSteps.h"
#include "app/Entry.h"
#include "app/TimeManager.h"
#include "game/GameModes.h"
#include "game/RecorderState.h"
#include "menus/SaveScreens.h"
#include "platform/fs/FileSystem.h"
#include "tactical/camera/TacticalCamera.h"
#include "tactical/hud/NameLabels.h"
#include "ui/ScreenManager.h"

namespace {

using namespace e2e;
using namespace e2e::recording;
namespace fs = std::filesystem;

// The program beside this one run as "./run WORDS..." runs it in this game's
// folder; its exit status (-1 when it could not run).
int RunProgram(const std::vector<std::string>& words) {
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec).parent_path() / "sqproject";
  if (ec || !fs::exists(program)) return -1;
  std::vector<std::string> args = {program.string(), "--data", fs::current_path().string()};
  args.insert(args.end(), words.begin(), words.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::string g_digest;  // at the end of the recording
std::string g_places;
std::string g_digestLines;
float g_total = 0;  // the recording's length

std::vector<char> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}
void WriteBytes(const std::string& path, const std::vector<char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  plat::fs::InvalidateCache();
}

const Line kRecorderLines[] = {
    // The firefight recorded from its first shot to a quiet yard.
    {"RecordingTheFirefightWritesItsFiles",
     [](Game& g) {
       DropRecording("fight");
       Unpause(g);
       std::vector<std::string> out = g.Say("Rec start fight");
       ASSERT_TRUE(Has(out, "Recording started - ")) << Joined(out);
       EXPECT_EQ(TheRecorder().GetState(), GamePlayRecorder::kRecording);
       EXPECT_TRUE(IsRecorderRecording()) << "the actors and effects do not see the recording";
       g.Exec("Demo\\Firefight");
       ASSERT_TRUE(UntilStill(g, kMostFightSeconds)) << Joined(g.Say("dev_digest lines"));
       // A death for the playback to replay, should the fight have left both
       // raiders standing under this seed.
       g.Say("dev_kill \"Raider Hask\"");
       ASSERT_TRUE(UntilStill(g, kMostFightSeconds)) << Joined(g.Say("dev_digest lines"));
       g_digest = Digest(g);
       g_places = Digest(g, true);
       g_digestLines = Joined(g.Say("dev_digest lines"));
       out = g.Say("Rec stop");
       ASSERT_TRUE(Has(out, "Recording stopped.")) << Joined(out);
       EXPECT_TRUE(fs::exists(Path("fight.sav")));
       EXPECT_TRUE(fs::exists(Path("fight.dsc")));
       // Actions, positions and messages were kept, and the whole stretch.
       const std::vector<Record>& records = TheRecorder().Records();
       ASSERT_FALSE(records.empty());
       EXPECT_EQ(records.front().Kind(), int(RecordKind::kStart));
       int actions = 0;
       for (const Record& r : records) actions += r.Kind() == int(RecordKind::kActionStarted);
       EXPECT_GT(actions, 3) << "the shots and aims were not recorded";
       // The last record holds the stretch up to the stop: the times add up to the total.
       double sum = 0;
       for (const Record& r : records) sum += r.time;
       g_total = TheRecorder().TotalTime();
       EXPECT_GT(g_total, 1.0f);
       EXPECT_NEAR(sum, g_total, 1e-3);
     }},

    // Played back, the firefight ends where it ended: every actor where he stood.
    {"PlaybackEndsWithTheActorsWhereTheyStood",
     [](Game& g) {
       ASSERT_NE(g_places, "");
       StartPlayback(g, "fight");
       EXPECT_NE(Digest(g, true), g_places) << "the playback started from the end";
       ASSERT_TRUE(UntilPlaybackEnds(g, g_total + 5)) << Joined(g.Say("dev_recorder"));
       EXPECT_EQ(Digest(g, true), g_places) << Joined(g.Say("dev_digest lines")) << "\nrecorded:\n" << g_digestLines;
       // The clock is left slow once the records are played.
       ASSERT_TRUE(gTimeManager);
       EXPECT_FLOAT_EQ(gTimeManager->Velocity(), 0.2f);
     }},

    // ... with their health, the dead dead, and the shared actions queued.
    {"PlaybackEndsAtTheRecordedDigest",
     [](Game& g) {
       // The fight kills: the line shows deaths replayed, not a fight without any.
       ASSERT_NE(g_digestLines.find(" dead"), std::string::npos) << g_digestLines;
       StartPlayback(g, "fight");
       ASSERT_TRUE(UntilPlaybackEnds(g, g_total + 5)) << Joined(g.Say("dev_recorder"));
       EXPECT_EQ(Digest(g), g_digest) << Joined(g.Say("dev_digest lines")) << "\nrecorded:\n" << g_digestLines;
       // The dead lie as they fell: their spent strength knocks none of them down again.
       for (int i = 0; ZMonster* a = LiveActor(i); ++i) {
         const QueuedAction* head = a->m_Queue.Actions;
         if (a->IsDead() && head)
           EXPECT_FALSE(head->WType == ActionKind::akHitReaction && head->Options.Int() == 1) << a->Name;
       }
     }},

    // Seeking half-way, then playing on, ends at the same place; a seek past
    // the end comes back at the end.
    {"SeekingHalfWayThenPlayingOnEndsWithTheActorsWhereTheyStood",
     [](Game& g) {
       StartPlayback(g, "fight");
       std::vector<std::string> out = g.Say("dev_seek " + std::to_string(g_total / 2));
       char at[32];
       std::snprintf(at, sizeof at, "at %.1f of", double(g_total / 2));
       EXPECT_TRUE(Has(out, at)) << Joined(out);
       EXPECT_EQ(TheRecorder().GetState(), GamePlayRecorder::kPlaying);
       ASSERT_TRUE(UntilPlaybackEnds(g, g_total)) << Joined(g.Say("dev_recorder"));
       EXPECT_EQ(Digest(g), g_digest) << Joined(g.Say("dev_digest lines"));

       StartPlayback(g, "fight");
       out = g.Say("dev_seek 100000");
       EXPECT_EQ(TheRecorder().GetState(), GamePlayRecorder::kIdle) << Joined(out);
       EXPECT_EQ(Digest(g), g_digest) << Joined(g.Say("dev_digest lines"));
     }},

    // A recording cut inside a record, or with a record of length 0, is
    // refused whole: nothing loads and the recorder stays idle.
    {"ADamagedRecordingIsRefusedWhole",
     [](Game& g) {
       const std::vector<char> whole = ReadBytes(Path("fight.sav"));
       ASSERT_GT(whole.size(), 100u);
       std::vector<char> cut(whole.begin(), whole.end() - 3);
       WriteBytes(Path("fightcut.sav"), cut);
       const auto loads = [&g] {
         const std::string log = g.RunLog();
         int n = 0;
         for (std::size_t at = log.find("Load Saves"); at != std::string::npos; at = log.find("Load Saves", at + 1))
           ++n;
         return n;
       };
       const int before = loads();
       std::vector<std::string> out = g.Say("Rec play fightcut");
       EXPECT_TRUE(Has(out, "cannot be played")) << Joined(out);
       g.Frames(3);
       EXPECT_EQ(TheRecorder().GetState(), GamePlayRecorder::kIdle);
       EXPECT_EQ(loads(), before) << "a refused recording loaded its save";
       EXPECT_NE(g.RunLog().find("fightcut.sav refused"), std::string::npos);
       DropRecording("fightcut");
     }},

    // The console tells what the recorder does and refuses what would cut a
    // recording short; a playback never answers "Rec stop". Opened, the
    // playback names every other side over its actors' heads.
    {"TheConsoleTellsTheRecordersStateAndRefusesToCutARecording",
     [](Game& g) {
       EXPECT_TRUE(Has(g.Say("Rec"), "Current recorder status - None/Stopped"));
       EXPECT_TRUE(Has(g.Say("Rec stop"), "Recording was not started."));
       EXPECT_TRUE(Has(g.Say("Rec play nosuch"), "File 'nosuch' does not exist."));
       g.Frames(2);
       EXPECT_EQ(TheRecorder().GetState(), GamePlayRecorder::kIdle);
       // Opened all the same: the open finds no file and changes nothing.
       EXPECT_NE(g.RunLog().find("nosuch.sav cannot be opened"), std::string::npos);
       EXPECT_EQ(TheRecorder().Name(), "nosuch");

       DropRecording("busy");
       ASSERT_TRUE(Has(g.Say("Rec start busy"), "Recording started - "));
       EXPECT_TRUE(Has(g.Say("Rec"), "Current recorder status - Recording"));
       for (const char* cut : {"Rec start other", "Rec play fight"})
         EXPECT_TRUE(Has(g.Say(cut), "Gameplay recorder is already in use.")) << cut;
       g.Frames(3);
       EXPECT_EQ(TheRecorder().GetState(), GamePlayRecorder::kRecording);
       EXPECT_EQ(TheRecorder().Name(), "busy");
       EXPECT_TRUE(Has(g.Say("Rec stop"), "Recording stopped."));
       EXPECT_TRUE(fs::exists(Path("busy.sav")));
       DropRecording("busy");

       OpenPlayback(g, "fight");
       EXPECT_TRUE(Has(g.Say("Rec"), "Current recorder status - Paused"));
       // Neither a recording nor another playback cuts into a playback.
       for (const char* cut : {"Rec start other", "Rec play fight"})
         EXPECT_TRUE(Has(g.Say(cut), "Gameplay recorder is already in use.")) << cut;
       EXPECT_TRUE(Has(g.Say("Rec stop"), "Recording was not started."));
       EXPECT_EQ(TheRecorder().GetState(), GamePlayRecorder::kPaused);
       const int local = gMultiPlayer->LocalSideIndex();
       int hostile = 0;
       for (int i = 0; ZMonster* a = LiveActor(i); ++i) {
         const GameSide* side = gMultiPlayer->Side(a->SideIndex);
         if (a->SideIndex == local || !side || side->m_Player.name.empty()) continue;
         EXPECT_NE(TheNameLabels().LabelEffect(*a), nullptr) << a->Name << " wears no side name";
         hostile += gMultiPlayer->Attitude(local, a->SideIndex) == atHostile;
       }
       EXPECT_GT(hostile, 0) << "no hostile actor wears his side's name";
       PressPlay(g);
       EXPECT_TRUE(Has(g.Say("Rec"), "Current recorder status - Playing"));
       EXPECT_TRUE(Has(g.Say("Rec play fight"), "Gameplay recorder is already in use."));
       EXPECT_EQ(TheRecorder().GetState(), GamePlayRecorder::kPlaying);
       ASSERT_TRUE(UntilPlaybackEnds(g, g_total + 5)) << Joined(g.Say("dev_recorder"));
       // Closed, the playback takes the sides' names down again.
       for (int i = 0; ZMonster* a = LiveActor(i); ++i)
         if (gMultiPlayer->Attitude(local, a->SideIndex) == atHostile)
           EXPECT_EQ(TheNameLabels().LabelEffect(*a), nullptr) << a->Name << " still wears his side's name";
     }},

    // A name that is no plain file name records under the next number.
    {"AnUnsafeNameRecordsUnderTheNextNumber",
     [](Game& g) {
       const std::string number = NextNumberedFileName(kRecordingFolder);
       ASSERT_EQ(number.size(), 6u);
       std::vector<std::string> out = g.Say("Rec start ../up");
       EXPECT_TRUE(Has(out, "is not a file name")) << Joined(out);
       EXPECT_TRUE(Has(out, number + ".sav")) << Joined(out);
       g.Seconds(0.5f);
       out = g.Say("Rec stop");
       EXPECT_TRUE(fs::exists(Path(number + ".sav"))) << Joined(out);
       EXPECT_FALSE(fs::exists(plat::fs::Resolve("Saves\\up.sav")));
       DropRecording(number);
       DropRecording("fight");
     }},

    // The newcomer's file: the recorder starts on "firefight" and the
    // firefight plays; "Rec stop" writes it.
    {"TheDemoRecordingRecordsTheFirefight",
     [](Game& g) {
       DropRecording("firefight");
       const std::vector<std::string> out = g.Exec("Demo\\Recording");
       EXPECT_TRUE(Has(out, "Recording started - ")) << Joined(out);
       EXPECT_EQ(TheRecorder().GetState(), GamePlayRecorder::kRecording) << Joined(out);
       g.Seconds(2);
       EXPECT_TRUE(Has(g.Say("Rec stop"), "Recording stopped."));
       EXPECT_TRUE(fs::exists(Path("firefight.sav")));
       DropRecording("firefight");
     }},

    // A health change of the deciding machine is recorded as the health
    // message and played back onto the actor.
    {"AHealthChangeIsRecordedAndPlayedBack",
     [](Game& g) {
       // A soldier the firefight left alive (which one depends on the seed).
       const char* name = nullptr;
       for (const char* n : {"Hale", "Quist", "Rey", "Venn", "Brandt"})
         if (ZMonster* a = Actor(n); a && !a->IsDead() && !a->IsIncapacitated()) {
           name = n;
           break;
         }
       ASSERT_TRUE(name) << "the firefight left nobody standing";
       ZMonster* hale = Actor(name);
       ASSERT_TRUE(Has(g.Say("Rec start health"), "Recording started - "));
       g.Frames(2);
       const float ph = hale->BodyInfo.PH;
       hale->BodyInfo.SetHealth(42, ph);
       g.Frames(2);
       ASSERT_TRUE(Has(g.Say("Rec stop"), "Recording stopped."));
       int health = 0;
       for (const Record& r : TheRecorder().Records())
         health += r.Kind() == int(RecordKind::kMessage) && r.data[1] == int(GameMessageKind::kActorHealth);
       EXPECT_EQ(health, 1);
       std::string kept;
       for (const Record& r : TheRecorder().Records()) kept += DescribeRecord(r) + "\n";
       OpenPlayback(g, "health");
       hale = Actor(name);
       ASSERT_TRUE(hale);
       EXPECT_NE(hale->BodyInfo.HP, 42.0f) << "the save was taken before the change";
       PressPlay(g);
       ASSERT_TRUE(UntilPlaybackEnds(g, 3));
       EXPECT_FLOAT_EQ(hale->BodyInfo.HP, 42.0f) << kept;
       DropRecording("health");
     }},

    // A side that leaves a match loses its men (the side table kills them
    // through its hook); the leave is no recorded message, the deaths are.
    {"TheMenOfASideThatLeftDieInThePlaybackToo",
     [](Game& g) {
       ZMonster* man = nullptr;
       for (const char* n : {"Hale", "Quist", "Rey", "Venn", "Brandt"})
         if (ZMonster* a = Actor(n); a && !a->IsDead()) man = man ? man : a;
       ASSERT_TRUE(man) << "the firefight left nobody alive";
       const int gumid = man->GUMID;
       ASSERT_TRUE(Has(g.Say("Rec start leaver"), "Recording started - "));
       g.Frames(2);
       GetMultiPlayerHooks().KillActor(man);
       g.Frames(2);
       ASSERT_TRUE(Has(g.Say("Rec stop"), "Recording stopped."));
       std::string kept;
       for (const Record& r : TheRecorder().Records()) kept += DescribeRecord(r) + "\n";
       EXPECT_NE(kept.find("gmActorKilled"), std::string::npos) << kept;
       OpenPlayback(g, "leaver");
       man = FindMonsterByGUMID(gumid, true);
       ASSERT_TRUE(man);
       EXPECT_FALSE(man->IsDead()) << "the save was taken before the death";
       PressPlay(g);
       ASSERT_TRUE(UntilPlaybackEnds(g, 3));
       man = FindMonsterByGUMID(gumid, true);
       ASSERT_TRUE(man);
       EXPECT_TRUE(man->IsDead()) << kept;
       DropRecording("leaver");
     }},

    // The camera flown while recording is written beside the recording; the
    // playback flies it again, whatever the player had done with it since,
    // and "O NAME" on the command line thins the path of a straight flight.
    {"PlaybackFollowsTheRecordedCamera",
     [](Game& g) {
       DropRecording("pan");
       Unpause(g);
       // The last playback left the clock slow; the flight is timed at full speed.
       ASSERT_TRUE(gTimeManager);
       gTimeManager->SetVelocity(1.0f);
       TacticalCamera& cam = TheTacticalCamera();
       const Vec3 start{-10, 12, -20};
       cam.SetPosition(start, true);
       cam.SetAngles({-0.6f, 0.2f, 0});
       ASSERT_TRUE(Has(g.Say("Rec start pan"), "Recording started - "));
       // A flight along x at 3 m/s for 4 s, turning as it goes.
       std::vector<Vec3> flown;
       for (int i = 0; i < 120; ++i) {
         cam.SetPosition({start.x + 0.1f * i, start.y, start.z}, true);
         cam.SetAngles({-0.6f, 0.2f + 0.005f * i, 0});
         flown.push_back(cam.m_Position);
         g.Frames(1);
       }
       const std::vector<std::string> out = g.Say("Rec stop");
       ASSERT_TRUE(Has(out, "Recording stopped.")) << Joined(out);
       ASSERT_TRUE(fs::exists(Path("pan.rcm")));
       EXPECT_NE(g.RunLog().find("camera keys"), std::string::npos);

       cam.SetPosition({30, 15, 30}, true);
       StartPlayback(g, "pan");
       EXPECT_GT(TheRecorder().CameraKeys().size(), 5u);
       EXPECT_TRUE(Has(g.Say("dev_recorder"), "camera keys")) << "the console shows the path";
       g.Seconds(2);
       EXPECT_NEAR(cam.m_Position.x, flown[60].x, 1.5f)
           << Joined(g.Say("dev_recorder")) << "half-way the camera is half-way along";
       EXPECT_NEAR(cam.m_Position.z, start.z, 0.05f);
       ASSERT_TRUE(UntilPlaybackEnds(g, 5));
       EXPECT_NEAR(cam.m_Position.x, flown.back().x, 1.5f);
       EXPECT_NEAR(cam.m_Angles.yaw, 0.2f + 0.005f * 119, 0.06f);

       const std::uintmax_t before = fs::file_size(Path("pan.rcm"));
       fs::copy_file(Path("pan.rcm"), Path("panrun.rcm"), fs::copy_options::overwrite_existing);
       EXPECT_EQ(StartGame("O pan"), 0);
       plat::fs::InvalidateCache();
       EXPECT_LT(fs::file_size(Path("pan.rcm")), before);
       EXPECT_EQ(fs::file_size(Path("pan.rcm")) % 28, 0u);
       EXPECT_NE(g.RunLog().find("pan.rcm thinned"), std::string::npos);
       // The program started as "./run O panrun" thins its copy alike, and
       // ends without opening the game.
       EXPECT_EQ(RunProgram({"O", "panrun"}), 0);
       const auto bytes = [](const std::string& name) {
         std::ifstream in(Path(name), std::ios::binary);
         return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
       };
       EXPECT_EQ(bytes("panrun.rcm"), bytes("pan.rcm"));
       // No recording's name, or an unsafe one: nothing is written.
       EXPECT_EQ(RunProgram({"O", "../panrun"}), 0);
       EXPECT_EQ(bytes("panrun.rcm"), bytes("pan.rcm"));
       DropRecording("pan");
       DropRecording("panrun");
     }},

    // The load screen's Replays tab lists the recordings by their titles;
    // Enter on one loads its game and opens the playback panel on it.
    {"TheReplaysTabListsARecordingAndPlaysIt",
     [](Game& g) {
       DropRecording("replay");
       ASSERT_TRUE(Has(g.Say("Rec start replay"), "Recording started - "));
       g.Seconds(1);
       ASSERT_TRUE(Has(g.Say("Rec stop"), "Recording stopped."));
       Key(SDL_SCANCODE_F6, SDLK_F6);
       g.Frames(3);
       ASSERT_EQ(ScreenManager::OpenScreen(), ScreenId::Load);
       auto* l = dynamic_cast<LoadScreen*>(ScreenManager::Current());
       ASSERT_NE(l, nullptr);
       Key(SDL_SCANCODE_TAB, SDLK_TAB);
       g.Frames(2);
       ASSERT_TRUE(l->m_Replays) << "Tab shows the recordings";
       std::vector<std::string> names;
       for (const auto& e : l->m_Entries) names.push_back(e.name);
       ASSERT_FALSE(l->m_Entries.empty());
       // The newest first: the one just written, under its title.
       EXPECT_EQ(l->m_Entries[0].file, "replay.dsc") << Joined(names);
       EXPECT_EQ(l->m_Entries[0].name.rfind("replay [0.0", 0), 0u) << Joined(names);
       EXPECT_TRUE(l->m_Entries[0].loadable);
       Key(SDL_SCANCODE_RETURN, SDLK_RETURN);
       // The game loads and the panel opens paused over it; Space plays.
       for (int i = 0; i < 60 && TheRecorder().GetState() != GamePlayRecorder::kPaused; ++i) g.Frames(1);
       ASSERT_EQ(TheRecorder().GetState(), GamePlayRecorder::kPaused) << g.RunLog();
       EXPECT_EQ(TheRecorder().Name(), "replay");
       EXPECT_NE(ScreenManager::OpenScreen(), ScreenId::Load);
       PressPlay(g);
       EXPECT_FALSE(AnsweredDefault("PlayRecording"));
       ASSERT_TRUE(UntilPlaybackEnds(g, 3));
       DropRecording("replay");
     }},

    // "Rec render" writes every frame of the open playback as a numbered
    // picture and ends with the playback.
    {"RecRenderWritesThePlaybacksFrames",
     [](Game& g) {
       DropRecording("shots");
       // The last playback left the clock slow: half a second recorded at full speed.
       Unpause(g);
       ASSERT_TRUE(gTimeManager);
       gTimeManager->SetVelocity(1.0f);
       ASSERT_TRUE(Has(g.Say("Rec start shots"), "Recording started - "));
       g.Seconds(0.5f);
       ASSERT_TRUE(Has(g.Say("Rec stop"), "Recording stopped."));
       EXPECT_TRUE(Has(g.Say("Rec render shotframes 20"), "no recording is open"));
       OpenPlayback(g, "shots");
       // A rate of no frame time is refused; the playback waits for a good one.
       EXPECT_TRUE(Has(g.Say("Rec render shotframes"), "Usage: rec render <directory name> <frame rate>"));
       for (const char* rate : {"0", "-5", "fast", "1000"}) {
         const std::vector<std::string> refused = g.Say(std::string("Rec render shotframes ") + rate);
         EXPECT_TRUE(Has(refused, "is refused")) << rate << ": " << Joined(refused);
         EXPECT_EQ(TheRecorder().GetState(), GamePlayRecorder::kPaused) << rate;
         EXPECT_FLOAT_EQ(TheRecorder().PlayPosition(), 0.0f) << rate;
         EXPECT_FALSE(plat::fs::IsFile("shotframes\\000000.bmp")) << rate;
       }
       PressPlay(g);
       BoxAnswerer answer;
       const std::vector<std::string> out = g.Say("Rec render shotframes 20");
       answer.Release();
       EXPECT_TRUE(Has(out, "frames of shots written to shotframes")) << Joined(out);
       EXPECT_EQ(TheRecorder().GetState(), GamePlayRecorder::kIdle);
       EXPECT_TRUE(plat::fs::IsFile("shotframes\\000000.bmp"));
       EXPECT_TRUE(plat::fs::IsFile("shotframes\\000005.bmp"));
       EXPECT_FALSE(plat::fs::IsFile("shotframes\\000040.bmp"));
       fs::remove_all(plat::fs::Resolve("shotframes"));
       plat::fs::InvalidateCache();
       DropRecording("shots");
     }},

    // Skipping pauses (dev_recorder skip-pauses on), a playback jumps over
    // the stretch the game stood paused and ends where the fight ended.
    {"SkippingPausesThePlaybackJumpsOverThePausedStretch",
     [](Game& g) {
       DropRecording("paused");
       Unpause(g);
       ASSERT_TRUE(gTimeManager);
       gTimeManager->SetVelocity(1.0f);
       ASSERT_TRUE(Has(g.Say("Rec start paused"), "Recording started - "));
       g.Exec("Demo\\Firefight");
       g.Seconds(1);
       g.Say("dev_pause on");
       ASSERT_TRUE(g.App().m_Pauser.IsPaused());
       g.Seconds(4);
       g.Say("dev_pause off");
       ASSERT_FALSE(g.App().m_Pauser.IsPaused());
       g.Seconds(2);
       const std::string digest = Digest(g);
       ASSERT_TRUE(Has(g.Say("Rec stop"), "Recording stopped."));
       const float total = TheRecorder().TotalTime();
       ASSERT_GT(total, 6.5f);
       EXPECT_TRUE(Has(g.Say("dev_recorder skip-pauses on"), "pauses skipped"));
       StartPlayback(g, "paused");
       float played = 0;
       for (; TheRecorder().GetState() != GamePlayRecorder::kIdle && played < total + 2; played += kFrameSeconds)
         g.Frames(1);
       EXPECT_TRUE(Has(g.Say("dev_recorder skip-pauses off"), "pauses played"));
       ASSERT_EQ(TheRecorder().GetState(), GamePlayRecorder::kIdle) << Joined(g.Say("dev_recorder"));
       EXPECT_LT(played, total - 3) << "the paused stretch was played";
       EXPECT_EQ(Digest(g), digest) << Joined(g.Say("dev_digest lines"));
       DropRecording("paused");
     }},

    // A match start records the match under the next number; the statistics'
    // closing keeps it under the typed name, listed only with its toggle on.
    {"AMatchIsRecordedAndKeptUnderTheTypedName",
     [](Game& g) {
       const GameKind kind = GameType();
       SetGameType(GameKind::Multiplayer);
       ASSERT_EQ(TheRecorder().GetState(), GamePlayRecorder::kIdle);
       const std::string number = NextNumberedFileName(kRecordingFolder);
       // As a match's start does (MatchLines plays a whole match).
       TheRecorder().StartMatchRecording();
       ASSERT_EQ(TheRecorder().GetState(), GamePlayRecorder::kRecording) << g.RunLog();
       EXPECT_EQ(TheRecorder().Name(), number);
       g.Seconds(0.5f);
       EXPECT_TRUE(TheRecorder().KeepMatchRecording("duel"));
       EXPECT_TRUE(fs::exists(Path("duel.sav")));
       EXPECT_TRUE(fs::exists(Path("duel.dsc")));
       EXPECT_FALSE(fs::exists(Path(number + ".sav")));

       TheRecorder().StartMatchRecording();
       ASSERT_EQ(TheRecorder().GetState(), GamePlayRecorder::kRecording);
       g.Seconds(0.5f);
       EXPECT_TRUE(TheRecorder().KeepMatchRecording("unlisted", false));
       EXPECT_EQ(TheRecorder().GetState(), GamePlayRecorder::kIdle);
       EXPECT_TRUE(fs::exists(Path("unlisted.sav")));
       EXPECT_FALSE(fs::exists(Path("unlisted.dsc"))) << "a recording the toggle left out is listed";
       EXPECT_FALSE(fs::exists(Path(number + ".sav")));
       SetGameType(kind);
       DropRecording("duel");
       DropRecording("unlisted");
     }},

    // The session lost in the middle of a match: the recording is written
    // under its number, and the game goes back to the main menu.
    {"ALostSessionKeepsTheMatchsRecording",
     [](Game& g) {
       const GameKind kind = GameType();
       ASSERT_TRUE(Has(g.Say("dev_host any"), "server")) << Joined(g.Say("dev_netstat"));
       SetGameType(GameKind::Multiplayer);
       gMultiPlayer->m_MatchPhase = 2;
       ASSERT_TRUE(Has(g.Say("Rec start"), "Recording started - "));
       const std::string number = TheRecorder().Name();
       ASSERT_EQ(number.size(), 6u);
       DropRecording(number);
       g.Seconds(0.5f);
       {
         BoxAnswerer answer;
         gMultiPlayer->QueueIncoming(MakeSessionLost());
         g.Frames(3);
       }
       EXPECT_EQ(TheRecorder().GetState(), GamePlayRecorder::kIdle);
       EXPECT_TRUE(fs::exists(Path(number + ".sav"))) << g.RunLog();
       EXPECT_TRUE(fs::exists(Path(number + ".dsc")));
       EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::MainMenu);
       gMultiPlayer->m_MatchPhase = 0;
       SetGameType(kind);
       gMultiPlayer->SetNetworkMode(NetworkRole::Local);
       ScreenManager::Open(ScreenId::MainHud);
       g.Frames(2);
       DropRecording(number);
     }},

    // The recorder answers its entries of the game's tables.
    {"TheRecorderEntriesAreConnected",
     [](Game& g) {
       const std::vector<std::string> out = g.Say("dev_hooks");
       for (const char* hook : {"FreeRecordedAction",   "RecorderShowsAll", "RecorderPlaying",   "IsRecording",
                                "RecordOutgoing",       "RecorderTick",     "RecordScriptCall",  "RecordQueuedActions",
                                "RecordFinishedAction", "SendHealth",       "SendDeath",         "SaveStartingGame",
                                "LoadStartingGame",     "PlayActorRecord",  "ApplyPauseBits",    "DataCheck",
                                "SetTimeScale",         "RunFrame",         "PauseBits",         "CameraPose",
                                "ApplyCameraPose",      "ClosePlayback",    "RecordWaitingHeads"})
         EXPECT_FALSE(AnsweredDefault(hook)) << hook << "\n" << Joined(out);
     }},
};

// RecorderSeedLines plays the firefight of other seeds (SQ_E2E_SEED=N runs
// this suite under seed N).
SQ_E2E_LINES(RecorderLines, kRecorderLines, "--level", "DEMO");

}  // namespace
