// The gameplay recorder in the game: what it asks of the shell, the saves,
// the actors and the quests; the recorder's entries of the other tables;
// the console's "Rec" and the developer commands that check a playback.
#include "app/AppRecorder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionNet.h"
#include "Monster/actions/RecordedActions.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "MultiPlayer/Recorder.h"
#include "app/AppActorHooks.h"
#include "app/AppConsoleHost.h"
#include "app/AppControllerHooks.h"
#include "app/AppEffectsHooks.h"
#include "app/AppMultiPlayerHooks.h"
#include "app/AppShellHooks.h"
#include "app/GameApplication.h"
#include "app/MatchDigest.h"
#include "app/TimeManager.h"
#include "console/Console.h"
#include "console/ConsoleVariables.h"
#include "core/LocalStrings.h"
#include "core/Log.h"
#include "menus/MenuHooks.h"
#include "platform/fs/FileSystem.h"
#include "platform/text/Encoding.h"
#include "platform/window/Window.h"
#include "quest/RecordedScriptCalls.h"
#include "tactical/camera/TacticalCamera.h"
#include "tactical/hud/NameLabels.h"
#include "tactical/hud/RecorderPanel.h"
#include "ui/MessageBox.h"
#include "ui/ScreenManager.h"

namespace {

constexpr const char* kTempSave = "Saves\\__temp__.sav";
constexpr const char* kTempDescription = "Saves\\__temp__.dsc";

void RemoveTempSave() {
  for (const char* path : {kTempSave, kTempDescription, "Saves\\__temp__.qst"})
    if (plat::fs::IsFile(path)) plat::fs::Remove(path);
}

const char* CheckGameRecord(int kind, const std::uint8_t* data, std::size_t size) {
  if (RecordKind(kind) == RecordKind::kScriptCall) return CheckScriptCallRecord(data, size);
  return CheckActorRecord(kind, data, size);
}

constexpr std::uint32_t kHostileLabel = 0xFFFF0000u;
constexpr std::uint32_t kOtherSideLabel = 0xFF00FF00u;

// The watcher tells the sides apart: every actor of another side wears its
// side's name, red when that side is hostile to the watcher's.
void LabelOtherSides() {
  if (!gMultiPlayer) return;
  const int local = gMultiPlayer->LocalSideIndex();
  for (int i = 0; ZMonster* a = LiveActor(i); ++i) {
    if (a->SideIndex == local) continue;
    const GameSide* side = gMultiPlayer->Side(a->SideIndex);
    if (!side || side->m_Player.name.empty()) continue;
    const bool hostile = gMultiPlayer->Attitude(local, a->SideIndex) == atHostile;
    TheNameLabels().MakeLabel(*a, side->m_Player.name.c_str(), hostile ? kHostileLabel : kOtherSideLabel);
  }
}

class AppRecorderHooks : public RecorderHooks {
 public:
  bool SaveStartingGame(std::vector<std::uint8_t>& out) override {
    if (!gApp) return false;
    // Slot kind 3: a named save that asks nothing.
    const bool saved = gApp->SaveGame("__temp__", "Start_Playing", 3, false) == 1;
    const bool read = saved && plat::fs::ReadWhole(kTempSave, out);
    RemoveTempSave();
    return read;
  }
  bool LoadStartingGame(const std::vector<std::uint8_t>& save) override {
    if (!gApp) return false;
    plat::fs::MakeFolder("Saves");
    if (!plat::fs::WriteAtomic(kTempSave, save.data(), save.size())) return false;
    return gApp->LoadGameByName("__temp__");
  }
  void ForgetRecordedActions() override { ::ForgetRecordedActions(); }
  void RecordWaitingHeads() override {
    for (int i = 0; ZMonster* a = LiveActor(i); ++i) ::RecordWaitingHead(*a);
  }
  void BeginPlayback() override {
    RemoveTempSave();
    for (int i = 0; ZMonster* a = LiveActor(i); ++i) a->m_Queue.ClearActions(true);
    LabelOtherSides();
    // The playback panel drives the recording from here (paused until Play).
    ScreenManager::Open(ScreenId::RecorderPanel);
  }
  // The sides' names go; an actor keeps the label he wears outside a playback.
  void ClosePlayback() override {
    if (!gMultiPlayer) return;
    const int local = gMultiPlayer->LocalSideIndex();
    for (int i = 0; ZMonster* a = LiveActor(i); ++i)
      if (a->SideIndex != local) TheNameLabels().Rebuild(*a);
  }
  bool PlayActorRecord(const std::uint8_t* data, std::size_t size) override { return ::PlayActorRecord(data, size); }
  void ApplyPauseBits(int bits) override {
    if (!gApp) return;
    Pauser& p = gApp->m_Pauser;
    p.SetPause(bits & 1);
    p.SetHardPause(bits & 2);
    p.SetSystemPause(bits & 4);
  }
  void RunScriptCall(int idCode, int count, const std::uint8_t* args, std::size_t size) override {
    PlayRecordedScriptCall(idCode, count, args, size);
  }
  RecordDataCheck DataCheck() override { return &CheckGameRecord; }
  void SetTimeScale(float scale) override {
    if (gTimeManager) gTimeManager->SetVelocity(scale);
  }
  bool RunFrame(float seconds) override {
    if (!gApp || !gTimeManager || !gApp->m_Running) return false;
    gTimeManager->ForceNextStep(seconds);
    // A seek's frames are not drawn: only where it ends is shown.
    if (TheRecorder().IsSeeking())
      StepFrame();
    else
      FrameStep();
    return true;
  }
  bool IsGameFrozen() override { return gApp && gApp->m_Pauser.IsPaused(); }
  std::string CurrentSectorName() override {
    const char* name = MenuNeighbours().CurrentSectorName();
    return name ? name : "";
  }
  int PauseBits() override {
    if (!gApp) return 0;
    const Pauser& p = gApp->m_Pauser;
    return (p.m_Pause ? 1 : 0) | (p.m_HardPause ? 2 : 0) | (p.m_SystemPause ? 4 : 0);
  }
  bool CameraPose(Vec3* position, Vec3* angles) override {
    if (!HasTacticalCamera() || !position || !angles) return false;
    const TacticalCamera& cam = TheTacticalCamera();
    *position = cam.m_Position;
    *angles = {cam.m_Angles.pitch, cam.m_Angles.yaw, cam.m_Angles.roll};
    return true;
  }
  bool WriteFramePicture(const std::string& path) override {
    if (!gApp) return false;
    gApp->CaptureBackBuffer(false, false);
    return gApp->SaveCaptureBmp(path.c_str());
  }
  void ApplyCameraPose(const Vec3& position, const Vec3& angles) override {
    if (!HasTacticalCamera()) return;
    TacticalCamera& cam = TheTacticalCamera();
    cam.SetPosition(position, true);
    cam.SetAngles({angles.x, angles.y, angles.z});
  }
};

// ---- developer commands ----

// One actor's line of the digest: its id, place (to the centimetre) and,
// unless only places are asked for, health and the kind of its head action
// when every machine shares it. The actions queued behind the head are the
// deciding machine's plan, never sent nor recorded; turns and holds are each
// machine's own (the AI's aims, which a playback does not run). A dead
// man's queue never runs (he only lies down): whichever machine owns him
// may put a collapse there, so it is no part of his line.
std::string DigestLine(const ZMonster& a, bool placesOnly) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "%d %.2f %.2f %.2f", a.GUMID, a.m_Position.x, a.m_Position.y, a.m_Position.z);
  std::string line = buf;
  if (placesOnly) return line;
  std::snprintf(buf, sizeof buf, " hp=%.1f%s q=", a.BodyInfo.HP, a.IsDead() ? " dead" : "");
  line += buf;
  if (const QueuedAction* head = a.m_Queue.Actions; head && !a.IsDead() && IsReplicatedAction(*head))
    line += std::to_string(KindNumber(head->WType));
  return line;
}

std::uint32_t Fnv1a(std::uint32_t h, const std::string& text) {
  for (unsigned char c : text) h = (h ^ c) * 16777619u;
  return h;
}

void DevDigest(int argc, char** argv) {
  bool lines = false, places = false, match = false;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "lines")
      lines = true;
    else if (word == "places")
      places = true;
    else if (word == "match")
      match = true;
    else
      return ConsolePrint(
          "Usage: dev_digest [places|match] [lines]   (places: where the actors stand, nothing else; match: "
          "sides, actors with pose and items, ground objects, timers)");
  }
  if (match) {
    const std::vector<std::string> all = MatchDigestLines();
    if (lines)
      for (const std::string& line : all) ConsolePrint(line.c_str());
    return ConsolePrint(MatchDigestSummary(all).c_str());
  }
  std::vector<const ZMonster*> actors;
  for (int i = 0; ZMonster* a = LiveActor(i); ++i) actors.push_back(a);
  std::sort(actors.begin(), actors.end(), [](const ZMonster* x, const ZMonster* y) { return x->GUMID < y->GUMID; });
  std::uint32_t h = 2166136261u;
  for (const ZMonster* a : actors) {
    const std::string line = DigestLine(*a, places);
    h = Fnv1a(h, line + "\n");
    if (lines) ConsolePrint(line.c_str());
  }
  ConsolePrintf("%s %08x of %zu actors", places ? "places" : "digest", h, actors.size());
}

void DevSeek(int argc, char** argv) {
  const float seconds = argc == 2 ? ConsoleAtof(argv[1]) : NAN;
  if (!std::isfinite(seconds) || seconds < 0)
    return ConsolePrint("Usage: dev_seek SECONDS   (of the playing recording)");
  GamePlayRecorder& rec = TheRecorder();
  if (!rec.IsPlayingBack()) return ConsolePrint("dev_seek: no recording is playing.");
  rec.SeekTo(seconds);
  ConsolePrintf("dev_seek: at %.1f of %.1f s", rec.PlayPosition(), rec.TotalTime());
}

static_assert(GamePlayRecorder::kSeekFrameSeconds == TimeManager::kMaxRealStep,
              "a seek frame is the clock's longest frame: the records and the world keep step");

// dev_recorder [skip-pauses on|off]: the recorder's state; the switch that
// makes a playback jump over the stretches the game stood paused.
void DevRecorder(int argc, char** argv) {
  using plat::text::EqualNoCase;
  GamePlayRecorder& rec = TheRecorder();
  if (argc == 3 && EqualNoCase(argv[1], "skip-pauses") && (EqualNoCase(argv[2], "on") || EqualNoCase(argv[2], "off")))
    rec.m_SkipPauses = EqualNoCase(argv[2], "on");
  else if (argc != 1)
    return ConsolePrint("Usage: dev_recorder [skip-pauses on|off]");
  ConsolePrintf(
      "recorder state %d, %s, %zu records (next %zu), at %.2f of %.2f s, velocity %.2f, time scale %.2f, %s, pauses %s",
      rec.GetState(), rec.Name().empty() ? "no name" : rec.Name().c_str(), rec.Records().size(), rec.NextRecordIndex(),
      rec.PlayPosition(), rec.TotalTime(), rec.Velocity(), rec.RecordedScale(),
      DescribeCameraPath(rec.CameraKeys()).c_str(), rec.m_SkipPauses ? "skipped" : "played");
}

}  // namespace

bool PlayRecordingNamed(const std::string& name) {
  GamePlayRecorder& rec = TheRecorder();
  // A recording is written, a playback running ends: the save loads afresh.
  if (rec.GetState() != GamePlayRecorder::kIdle) rec.Stop(true);
  rec.SetFileName(name);
  // The panel opens paused once the save has loaded: its Play starts the playback.
  return rec.OpenRecording(true);
}

RecorderHooks& GameRecorderHooks() {
  static AppRecorderHooks hooks;
  return hooks;
}

void RegisterRecorderDevCommands(Console& console) {
  console.RegisterCommand(DevDigest, "dev_digest", true);
  console.RegisterCommand(DevSeek, "dev_seek", true);
  console.RegisterCommand(DevRecorder, "dev_recorder", true);
}

// ---- the recorder's entries of the other tables ----

void AppActorHooks::FreeRecordedAction(ZMonster* actor) {
  if (actor) ::FreeRecordedAction(*actor);
}
// The playback panel's ShowAll switch.
bool AppActorHooks::RecorderShowsAll() { return TheRecorder().m_ShowAll; }
void AppActorHooks::RecordQueuedActions(ZMonster* actor) {
  if (actor) ::RecordQueuedActions(*actor);
}
void AppActorHooks::RecordFinishedAction(ZMonster* actor, const QueuedAction*) {
  if (actor) ::RecordActionFinished(*actor);
}

void AppActorHooks::SendHealth(ZMonster* actor, float hp, float ph, bool legs) {
  if (actor) SendActorHealth(*actor, hp, ph, legs);
}
void AppActorHooks::SendDeath(ZMonster* actor, const DeathRecord& record) {
  if (actor) SendActorDeath(*actor, record);
}

RecorderMode AppRecorderState::RecorderState() const {
  const int state = TheRecorder().GetState();
  return state >= 0 && state <= 3 ? RecorderMode(state) : RecorderMode::Idle;
}

const AppRecorderState& GameRecorderState() {
  static const AppRecorderState state;
  return state;
}

bool AppMultiPlayerHooks::IsRecording() { return TheRecorder().IsRecording(); }
void AppMultiPlayerHooks::RecordOutgoing(const GameMessage& m) { TheRecorder().RecordOutgoing(m); }
// The recorder counts the time the game runs: a long frame (a hitch) runs
// only the clock's longest step.
void AppMultiPlayerHooks::RecorderTick(float real) { TheRecorder().Tick(std::min(real, TimeManager::kMaxRealStep)); }

std::optional<std::string> AppConsoleHost::RecorderCommand(const char* command, const char* nameArg) {
  GamePlayRecorder& rec = TheRecorder();
  const std::string sub = command ? command : "";
  const std::string name = nameArg ? nameArg : "";
  const std::string kInUse = "Gameplay recorder is already in use.";
  if (sub == "status") {
    static const char* const kStates[] = {"None/Stopped", "Recording", "Playing", "Paused"};
    const int state = rec.GetState();
    return std::string("Current recorder status - ") + (state >= 0 && state < 4 ? kStates[state] : "None/Stopped");
  }
  if (sub == "start") {
    if (rec.GetState() != GamePlayRecorder::kIdle) return kInUse;
    rec.SetFileName(name);
    if (!rec.StartRecording()) return "Rec: the game could not be saved; nothing is recorded.";
    return "Recording started - " + rec.SavePath();
  }
  if (sub == "stop") {
    // A playback is closed on its panel; Rec stop ends recordings only.
    if (rec.GetState() != GamePlayRecorder::kRecording) return "Recording was not started.";
    rec.Stop(true);
    return "Recording stopped.";
  }
  if (sub == "play") {
    // A recording running is never cut short by a playback, nor a playback
    // by another (its panel closes it).
    if (rec.GetState() != GamePlayRecorder::kIdle) return kInUse;
    rec.SetFileName(name);
    if (!plat::fs::IsFile(rec.SavePath())) {
      // Opened all the same: the open finds no file, logs it and leaves the recorder as it was.
      rec.OpenRecording(true);
      return "File '" + name + "' does not exist.";
    }
    if (!PlayRecordingNamed(name)) return "Rec: " + rec.SavePath() + " cannot be played (the log says why).";
    // Told also where no panel shows it (a server without a window).
    return "Rec: playing " + rec.Name() + "; its game loads, then the playback panel opens.";
  }
  return std::nullopt;
}

std::string AppConsoleHost::RenderRecording(const char* folder, float rate) {
  GamePlayRecorder& rec = TheRecorder();
  if (!rec.IsPlayingBack()) return "Rec: no recording is open; \"Rec play NAME\" opens one.";
  // A rate of no frames (0, negative, not a number) would force frames of no
  // or endless time; a very high one would write pictures without end.
  if (!(rate > 0 && rate <= GamePlayRecorder::kMostExportRate)) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "Rec: a frame rate of %g is refused (more than 0, at most %g); nothing was written.",
                  double(rate), double(GamePlayRecorder::kMostExportRate));
    return buf;
  }
  const std::string name = rec.Name();
  // The cursor is parked and the panel put away while the frames are drawn:
  // the pictures show the game alone.
  controller_shell::ControllerCapture(true);
  RecorderPanel* panel = RecorderPanel::Instance();
  const bool panelHidden = panel && panel->PanelHidden();
  if (panel) panel->HidePanel(true);
  const int frames = rec.ExportFrames(folder ? folder : "", rate);
  if ((panel = RecorderPanel::Instance())) panel->HidePanel(panelHidden);
  controller_shell::ControllerCapture(false);
  if (frames == 0) return "Rec: no frame of " + name + " was written (the log says why).";
  // The player is told as the export ends (a box cannot be answered without a window).
  if (plat::window::HasWindow()) MessageBoxWindow::Show(GetLocalString(951, "The frames are written."), mbOk);
  char buf[200];
  std::snprintf(buf, sizeof buf, "Rec: %d frames of %s written to %s.", frames, name.c_str(), folder);
  return buf;
}
