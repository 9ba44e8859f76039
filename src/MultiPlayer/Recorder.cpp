#include "MultiPlayer/Recorder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "MultiPlayer/Manager.h"
#include "MultiPlayer/MessageWire.h"
#include "core/ByteCursor.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/Scrambler.h"
#include "core/TextWriter.h"
#include "core/Utility.h"
#include "platform/fs/FileSystem.h"

namespace {

// The frames a seek to the end runs past the total, until the playback ends.
constexpr float kSeekTailFrameSeconds = 1.0f / 30;
// Sums of the same frame steps kept in two ways differ by rounding: a record
// is due only once the play position is past its time by more than this.
constexpr float kDueSlack = 1e-5f;
// The longest recording a file may hold (seconds).
constexpr float kLongestRecording = 24 * 3600.0f;
// The clock's time scale once a playback has ended.
constexpr float kAfterPlaybackScale = 0.2f;
// The clock's time scales a recording may hold (the strategic map runs at up to 10000).
constexpr float kLeastTimeScale = 0.001f;
constexpr float kMostTimeScale = 10000.0f;

// The longest name a recording is written under: its three files' names
// stay well inside the file system's limit.
constexpr std::size_t kLongestRecordingName = 64;

bool IsSafeRecordingName(const std::string& name) {
  return name.size() <= kLongestRecordingName && IsSafeConsoleFileName(name.c_str());
}

bool IsNumberedName(const std::string& name) {
  return name.size() == 6 && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

const char* CheckMessageRecord(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return "message record shorter than a header";
  GameMessage m;
  m.type = data[1];
  m.side = data[2];
  m.payload.assign(data + 3, data + size);
  return CheckGameMessageForm(m, MessageSource::kRecording, WireLimits{});
}

}  // namespace

const char* RecordKindName(int kind) {
  static const char* const kNames[] = {"raw",   "message", "cursor",      "action",   "replaced",  "ended",
                                       "pause", "start",   "script call", "position", "time scale"};
  return kind >= 0 && kind <= 10 ? kNames[kind] : "unknown";
}

const char* CheckRecord(const std::uint8_t* data, std::size_t size, RecordDataCheck check) {
  if (size == 0) return "empty record";
  const int kind = data[0];
  const char* why = nullptr;
  switch (RecordKind(kind)) {
    case RecordKind::kMessage:
      return CheckMessageRecord(data, size);
    case RecordKind::kCursor:
      return "cursor records are never made";
    case RecordKind::kActionStarted:
      if (size < 6 || data[5] != 1) return "action record without its action";
      break;
    case RecordKind::kActionReplaced:
    case RecordKind::kActionFinished:
      if (size != 10 || data[5] != 0) return "action record of the wrong size";
      break;
    case RecordKind::kPause:
      if (size != 2 || data[1] > 7) return "pause record of the wrong form";
      return nullptr;
    case RecordKind::kStart:
      return size == 1 ? nullptr : "start record with data";
    case RecordKind::kScriptCall:
      if (size < 13) return "script call shorter than its header";
      break;
    case RecordKind::kPosition: {
      if (size != 17) return "position record of the wrong size";
      ByteCursor c(data + 5, 12);
      const Vec3 p = c.V3();
      if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return "position not finite";
      break;
    }
    case RecordKind::kTimeScale: {
      if (size != 5) return "time scale record of the wrong size";
      ByteCursor c(data + 1, 4);
      const float scale = c.F32();
      if (!(scale >= kLeastTimeScale && scale <= kMostTimeScale)) return "time scale out of range";
      return nullptr;
    }
    default:
      return "unknown record kind";
  }
  if (!check) return "the game cannot check this record here";
  why = check(kind, data, size);
  return why;
}

float RecordingFile::Total() const {
  double total = 0;
  for (const Record& r : records) total += r.time;
  return float(total);
}

bool ParseRecording(const std::uint8_t* data, std::size_t size, RecordDataCheck check, RecordingFile& out,
                    std::string* why) {
  auto refuse = [&](std::string text) {
    if (why) *why = std::move(text);
    return false;
  };
  ByteCursor c(data, size);
  const std::uint32_t length = c.U32();
  if (c.Failed()) return refuse("shorter than the saved game's length");
  if (length == 0) return refuse("no saved game");
  if (length > c.Left()) return refuse("the saved game runs past the end of the file");
  RecordingFile file;
  file.save.assign(data + 4, data + 4 + length);
  c.Skip(length);
  while (!c.AtEnd()) {
    const std::string at = "record " + std::to_string(file.records.size() + 1);
    const float time = c.F32();
    const std::uint16_t n = c.U16();
    if (c.Failed()) return refuse(at + ": cut in its header");
    if (!std::isfinite(time) || time < 0) return refuse(at + ": its time is not a finite length");
    if (n == 0) return refuse(at + ": empty");
    if (n > c.Left()) return refuse(at + ": runs past the end of the file");
    const std::uint8_t* bytes = data + c.Pos();
    if (const char* bad = CheckRecord(bytes, n, check))
      return refuse(at + " (" + RecordKindName(bytes[0]) + "): " + bad);
    Record r;
    r.time = time;
    r.data.assign(bytes, bytes + n);
    file.records.push_back(std::move(r));
    c.Skip(n);
  }
  // A playback longer than a day is no recording of this game: a seek
  // through it would run for ever.
  if (!(file.Total() <= kLongestRecording)) return refuse("the records last longer than a day");
  out = std::move(file);
  return true;
}

void WriteRecording(const RecordingFile& file, std::vector<std::uint8_t>& out) {
  ByteSink s(out);
  s.U32(std::uint32_t(file.save.size()));
  out.insert(out.end(), file.save.begin(), file.save.end());
  for (const Record& r : file.records) {
    s.F32(r.time);
    s.U16(std::uint16_t(r.data.size()));
    out.insert(out.end(), r.data.begin(), r.data.end());
  }
}

std::string DescribeRecord(const Record& r) {
  const int kind = r.Kind();
  std::string text = RecordKindName(kind);
  ByteCursor c(r.data);
  c.Skip(1);
  char buf[160];
  switch (RecordKind(kind)) {
    case RecordKind::kMessage: {
      GameMessage m;
      m.type = c.U8();
      m.side = c.U8();
      m.payload.assign(r.data.begin() + std::min<std::size_t>(3, r.data.size()), r.data.end());
      text += " " + DescribeGameMessage(m);
      break;
    }
    case RecordKind::kActionStarted:
    case RecordKind::kActionReplaced:
    case RecordKind::kActionFinished:
      std::snprintf(buf, sizeof buf, " actor=%d", c.I32());
      text += buf;
      break;
    case RecordKind::kPause:
      std::snprintf(buf, sizeof buf, " bits=%d", c.U8());
      text += buf;
      break;
    case RecordKind::kScriptCall: {
      const std::uint32_t seed = c.U32();
      const int id = c.I32();
      const int count = c.U16();
      std::snprintf(buf, sizeof buf, " IDCode=%d arguments=%d seed=%u", id, count, seed);
      text += buf;
      break;
    }
    case RecordKind::kPosition: {
      const int id = c.I32();
      const Vec3 p = c.V3();
      std::snprintf(buf, sizeof buf, " actor=%d at %.2f %.2f %.2f", id, p.x, p.y, p.z);
      text += buf;
      break;
    }
    case RecordKind::kTimeScale:
      std::snprintf(buf, sizeof buf, " %.3f", double(c.F32()));
      text += buf;
      break;
    default:
      break;
  }
  return text;
}

std::string NextNumberedFileName(const std::string& folder) {
  char name[16];
  for (int i = 0; i < 1000000; ++i) {
    std::snprintf(name, sizeof name, "%06d", i);
    if (!plat::fs::Exists(folder + "\\" + name + ".sav")) return name;
  }
  return "999999";
}

std::string RecordingTitle(const std::string& name, bool numbered, const std::string& sectorName, float total) {
  std::string shown = numbered ? (sectorName.empty() ? std::string("Gameplay") : sectorName) : name;
  const int seconds = std::isfinite(total) && total > 0 ? int(std::min(total, 1e8f)) : 0;
  char buf[64];
  std::snprintf(buf, sizeof buf, " [%d.%02d]", seconds / 60, seconds % 60);
  return shown + buf;
}

// ---- hooks ----

RecorderHooks& GetRecorderHooks() { return HookSlot<RecorderHooks>::Get(); }
void SetRecorderHooks(RecorderHooks* hooks) { HookSlot<RecorderHooks>::Set(hooks); }

GamePlayRecorder& TheRecorder() {
  static GamePlayRecorder recorder;
  return recorder;
}

// ---- the recorder ----

void GamePlayRecorder::SetVelocity(float v) {
  if (std::isfinite(v) && v >= 0) m_Velocity = v;
}

std::string GamePlayRecorder::SavePath() const { return std::string(kRecordingFolder) + "\\" + m_Name + ".sav"; }
std::string GamePlayRecorder::DescriptionPath() const { return std::string(kRecordingFolder) + "\\" + m_Name + ".dsc"; }
std::string GamePlayRecorder::CameraPathFile() const { return std::string(kRecordingFolder) + "\\" + m_Name + ".rcm"; }

void GamePlayRecorder::SetFileName(const std::string& name) {
  if (!name.empty() && IsSafeRecordingName(name)) {
    m_Name = name;
    m_Numbered = IsNumberedName(name);
    return;
  }
  if (!name.empty()) LogMessage(5, "Recording name \"%s\" refused; a numbered name is taken", name.c_str());
  m_Name = NextNumberedFileName(kRecordingFolder);
  m_Numbered = true;
}

void GamePlayRecorder::ClearQueue() {
  m_Records.clear();
  m_Save.clear();
  m_Next = 0;
  m_Camera.Clear();
}

bool GamePlayRecorder::StartRecording() {
  if (IsPlayingBack()) return false;
  std::vector<std::uint8_t> save;
  if (!GetRecorderHooks().SaveStartingGame(save) || save.empty()) {
    LogMessage(5, "Recording not started: the game could not be saved");
    return false;
  }
  ClearQueue();
  if (m_Name.empty()) SetFileName("");
  m_Save = std::move(save);
  m_PlayPosition = m_TotalTime = m_SinceLast = 0;
  m_Velocity = m_Scale = 1.0f;
  m_State = kRecording;
  GetRecorderHooks().ForgetRecordedActions();
  AddRecord(RecordKind::kStart, {});
  // A loaded save starts in hard pause: the playback takes the flags of the start from here.
  AddRecord(RecordKind::kPause, {std::uint8_t(GetRecorderHooks().PauseBits() & 7)});
  LogInfo("Recording %s started", m_Name.c_str());
  return true;
}

void GamePlayRecorder::AddRecord(RecordKind kind, const std::vector<std::uint8_t>& data) {
  if (m_State != kRecording) return;
  // The frame's time is counted at its tick; a record of the actors' update
  // goes back to the frame's start (never before the record ahead of it).
  const float back = m_ActorUpdate ? std::min(m_FrameStep, m_SinceLast) : 0.0f;
  if (!m_Records.empty()) m_Records.back().time = m_SinceLast - back;
  m_SinceLast = back;
  Record r;
  r.data.reserve(1 + data.size());
  r.data.push_back(std::uint8_t(kind));
  r.data.insert(r.data.end(), data.begin(), data.end());
  if (r.data.size() > 0xFFFF) {
    LogMessage(5, "Recording: a %s record of %zu bytes is too large to keep", RecordKindName(int(kind)), r.data.size());
    return;
  }
  m_Records.push_back(std::move(r));
}

void GamePlayRecorder::RecordOutgoing(const GameMessage& m) {
  if (m_State != kRecording || IsNetworkClient()) return;
  if (!GameMessageRowOf(m.type).recordable) return;
  std::vector<std::uint8_t> data;
  WriteGameMessage(m, data);
  AddRecord(RecordKind::kMessage, data);
}

void GamePlayRecorder::RecordIncoming(const GameMessage& m) {
  if (m_State != kRecording || !GameMessageRowOf(m.type).recordable) return;
  bool take = IsNetworkClient();
  if (!take && m.player >= 0 && gMultiPlayer)
    take = m.side != gMultiPlayer->LocalSideIndex() && !(IsNetworkServer() && IsBotSide(m.side));
  if (!take) return;
  std::vector<std::uint8_t> data;
  WriteGameMessage(m, data);
  AddRecord(RecordKind::kMessage, data);
}

void GamePlayRecorder::RecordPauseChange(int bits) { AddRecord(RecordKind::kPause, {std::uint8_t(bits & 7)}); }

void GamePlayRecorder::AddScriptRecord(int idCode, int count, const std::vector<std::uint8_t>& args,
                                       std::uint32_t* seed) {
  const std::uint32_t s = std::uint32_t(RandomNext());
  if (seed) *seed = s;
  std::vector<std::uint8_t> data;
  ByteSink w(data);
  w.U32(s);
  w.I32(idCode);
  w.U16(std::uint16_t(count));
  w.Zeros(2);
  data.insert(data.end(), args.begin(), args.end());
  AddRecord(RecordKind::kScriptCall, data);
}

bool GamePlayRecorder::WriteFiles(bool describe) {
  plat::fs::MakeFolder(kRecordingFolder);
  std::vector<std::uint8_t> camera;
  WriteCameraPath(m_Camera.m_Keys, camera);
  if (!plat::fs::WriteAtomic(CameraPathFile(), camera.data(), camera.size()))
    LogMessage(5, "Camera path %s could not be written", CameraPathFile().c_str());
  if (m_Save.empty()) return false;
  RecordingFile file;
  file.save = m_Save;
  file.records = m_Records;
  std::vector<std::uint8_t> bytes;
  WriteRecording(file, bytes);
  const std::string sav = SavePath();
  bool ok = plat::fs::WriteAtomic(sav, bytes.data(), bytes.size());
  if (!describe) {
    // Unlisted: an older description of this name would offer these records
    // under its own title.
    if (plat::fs::IsFile(DescriptionPath())) plat::fs::Remove(DescriptionPath());
    if (ok)
      LogInfo("Recording %s written without a description (not listed)", sav.c_str());
    else
      LogMessage(5, "Recording %s could not be written", sav.c_str());
    return ok;
  }
  std::string text;
  {
    TextWriter w(&text);
    w.WriteKey("Save");
    w.WriteQuoted(RecordingTitle(m_Name, m_Numbered, GetRecorderHooks().CurrentSectorName(), m_TotalTime));
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char when[64];
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
    w.WriteKey("Time");
    w.WriteQuoted(when);
    w.WriteKey("Money");
    w.WriteInt(0);
    w.Close();
  }
  ScrambleBytes(text.data(), text.size(), kDataFileScrambleState);
  ok = ok && plat::fs::WriteAtomic(DescriptionPath(), text.data(), text.size());
  if (ok)
    LogInfo("Recording %s written: %zu records, %.1f s, %zu bytes, %s", sav.c_str(), m_Records.size(), m_TotalTime,
            bytes.size(), DescribeCameraPath(m_Camera.m_Keys).c_str());
  else
    LogMessage(5, "Recording %s could not be written", sav.c_str());
  return ok;
}

void GamePlayRecorder::Stop(bool writeFiles) {
  if (m_State == kRecording) {
    // The recording ends on the world as it stands: heads queued since the
    // actors' last update (a match's end freezes it) are played too.
    GetRecorderHooks().RecordWaitingHeads();
    // The last stretch belongs to the last record: without it the end
    // would never play.
    if (!m_Records.empty()) m_Records.back().time = m_SinceLast;
    m_SinceLast = 0;
    if (writeFiles) WriteFiles();
  } else if (IsPlayingBack()) {
    GetRecorderHooks().SetTimeScale(0);
    GetRecorderHooks().ClosePlayback();
    m_PlayPosition = 0;
    m_Scale = 1.0f;
  }
  m_State = kIdle;
}

void GamePlayRecorder::StartMatchRecording() {
  if (m_State != kIdle) return;
  SetFileName(std::string());
  if (!StartRecording()) LogMessage(4, "The match is not recorded");
}

bool GamePlayRecorder::KeepMatchRecording(const std::string& name, bool describe) {
  if (m_State != kRecording) return false;
  // A name that is no plain one leaves the recording its own number (the
  // lowest free one may be another by now).
  if (!name.empty() && name != m_Name) {
    if (IsSafeRecordingName(name)) {
      m_Name = name;
      m_Numbered = IsNumberedName(name);
    } else {
      LogMessage(5, "Recording name \"%s\" refused; the recording is kept as %s", name.c_str(), m_Name.c_str());
    }
  }
  if (describe) {
    Stop(true);
    return true;
  }
  Stop(false);
  WriteFiles(false);
  return true;
}

bool GamePlayRecorder::OpenRecording(bool loadSave) {
  std::vector<std::uint8_t> bytes;
  if (m_Name.empty() || !plat::fs::ReadWhole(SavePath(), bytes)) {
    LogMessage(5, "Recording %s cannot be opened", m_Name.empty() ? "(none)" : SavePath().c_str());
    return false;
  }
  RecordingFile file;
  std::string why;
  if (!ParseRecording(bytes.data(), bytes.size(), GetRecorderHooks().DataCheck(), file, &why)) {
    LogMessage(5, "Recording %s refused: %s", SavePath().c_str(), why.c_str());
    return false;
  }
  if (loadSave) {
    if (m_State == kRecording) Stop(true);
    if (!GetRecorderHooks().LoadStartingGame(file.save)) {
      LogMessage(5, "Recording %s: its saved game could not be loaded", SavePath().c_str());
      return false;
    }
    return true;
  }
  OpenRecordingFile(std::move(file));
  ReadCameraPath();
  return true;
}

void GamePlayRecorder::ReadCameraPath() {
  m_Camera.Clear();
  std::vector<std::uint8_t> bytes;
  if (!plat::fs::IsFile(CameraPathFile()) || !plat::fs::ReadWhole(CameraPathFile(), bytes)) return;
  std::string why;
  if (!ParseCameraPath(bytes.data(), bytes.size(), m_Camera.m_Keys, &why)) {
    LogMessage(5, "Camera path %s refused: %s; the camera is left to the player", CameraPathFile().c_str(),
               why.c_str());
    return;
  }
  if (!why.empty()) LogMessage(4, "Camera path %s: %s", CameraPathFile().c_str(), why.c_str());
}

void GamePlayRecorder::FollowCamera(float d) {
  Vec3 position, angles;
  if (m_RecordCamera && GetRecorderHooks().CameraPose(&position, &angles)) m_Camera.Resample(d, position, angles);
  if (m_Camera.Follow(d, &position, &angles, m_RecordCamera) && m_FollowCamera)
    GetRecorderHooks().ApplyCameraPose(position, angles);
}

bool GamePlayRecorder::SaveCameraPath() {
  if (m_Name.empty()) {
    LogMessage(5, "Camera path not saved: no recording is open");
    return false;
  }
  plat::fs::MakeFolder(kRecordingFolder);
  std::vector<std::uint8_t> bytes;
  WriteCameraPath(m_Camera.m_Keys, bytes);
  if (!plat::fs::WriteAtomic(CameraPathFile(), bytes.data(), bytes.size())) {
    LogMessage(5, "Camera path %s could not be written", CameraPathFile().c_str());
    return false;
  }
  LogInfo("Camera path %s saved: %s", CameraPathFile().c_str(), DescribeCameraPath(m_Camera.m_Keys).c_str());
  return true;
}

void GamePlayRecorder::OpenRecordingFile(RecordingFile file) {
  ClearQueue();
  m_Save = std::move(file.save);
  m_Records = std::move(file.records);
  m_TotalTime = RecordingFile{{}, m_Records}.Total();
  // Each playback starts on the recorded camera, recording none and showing
  // what the local side sees (the panel built over it shows the same).
  m_FollowCamera = true;
  m_RecordCamera = m_ShowAll = false;
  GetRecorderHooks().BeginPlayback();
  m_PlayPosition = m_Delay = m_FrameStep = m_FrameLeft = 0;
  m_Next = 0;
  m_Velocity = m_Scale = 1.0f;
  m_State = m_Repeat || m_PlayOnOpen ? kPlaying : kPaused;
  m_PlayOnOpen = false;
  LogInfo("Recording %s opened: %zu records, %.1f s", m_Name.c_str(), m_Records.size(), m_TotalTime);
}

void GamePlayRecorder::Pause() {
  if (m_State == kPlaying) m_State = kPaused;
}
void GamePlayRecorder::Resume() {
  if (m_State == kPaused) m_State = kPlaying;
}

void GamePlayRecorder::PlayRecord(const Record& r) {
  RecorderHooks& h = GetRecorderHooks();
  const std::uint8_t* d = r.data.data();
  const std::size_t n = r.data.size();
  switch (RecordKind(r.Kind())) {
    case RecordKind::kMessage: {
      if (!gMultiPlayer || n < 3) return;
      GameMessage m;
      m.type = d[1];
      m.side = d[2];
      m.player = -1;  // played as this machine's own: it speaks for every actor
      m.payload.assign(d + 3, d + n);
      gMultiPlayer->Dispatch(m);
      return;
    }
    case RecordKind::kPause:
      h.ApplyPauseBits(d[1]);
      return;
    case RecordKind::kScriptCall: {
      ByteCursor c(d + 1, n - 1);
      const std::uint32_t seed = c.U32();
      const int id = c.I32();
      const int count = c.U16();
      c.Skip(2);
      if (c.Failed()) return;
      SeededRandomScope scope(seed);
      h.RunScriptCall(id, count, d + 1 + c.Pos(), c.Left());
      return;
    }
    case RecordKind::kActionStarted:
    case RecordKind::kActionReplaced:
    case RecordKind::kActionFinished:
    case RecordKind::kPosition:
      h.PlayActorRecord(d, n);
      return;
    case RecordKind::kTimeScale: {
      ByteCursor c(d + 1, n - 1);
      const float scale = c.F32();
      if (!c.Failed() && scale >= kLeastTimeScale && scale <= kMostTimeScale) m_Scale = scale;
      return;
    }
    default:
      return;
  }
}

void GamePlayRecorder::PlayDue() {
  // A record is due once the play position has reached its time (within a
  // rounding error): a frame never runs past a record, so each is played
  // with the game where the recording had it.
  for (;;) {
    while (m_Delay <= kDueSlack && m_Next < m_Records.size()) {
      const Record& r = m_Records[m_Next++];
      m_Delay += r.time;
      PlayRecord(r);
      if (m_State != kPlaying) return;
    }
    // Skipping pauses, a frozen game jumps to its next record, which is
    // played at its own time: the stretch after it runs as recorded.
    if (!m_SkipPauses || m_Next >= m_Records.size() || !GetRecorderHooks().IsGameFrozen()) return;
    m_PlayPosition += m_Delay;
    m_Camera.m_Time += m_Delay;
    m_Delay = 0;
  }
}

// Over once every record is played and the last stretch has run: the
// playback ends with the frame that reaches the recording's end
// (FinishFrame), or at the next tick where nothing tells it. The records of
// the recording's last frame are played at that frame's start (the actors'
// ones) or at its end (before a frame of no time). Skipping pauses, a last
// stretch the game stands frozen is skipped too; one it runs is played (the
// fight goes on to where the recording ended).
bool GamePlayRecorder::PlaybackOver() const {
  return m_Next >= m_Records.size() && (m_Delay <= kDueSlack || (m_SkipPauses && GetRecorderHooks().IsGameFrozen()));
}

void GamePlayRecorder::FinishFrame() {
  if (m_State == kPlaying && PlaybackOver()) EndPlayback();
}

void GamePlayRecorder::EndPlayback() {
  Stop(true);
  GetRecorderHooks().SetTimeScale(kAfterPlaybackScale);
  LogInfo("Playback of %s ended", m_Name.c_str());
  if (m_Repeat) OpenRecording(true);
}

void GamePlayRecorder::Tick(float real) {
  m_FrameStep = m_FrameLeft = 0;
  if (!std::isfinite(real) || real < 0) return;
  if (m_State == kRecording) {
    // The clock's scale (slow motion, dev_timescale) sizes the game's frames:
    // a playback runs them at the same sizes.
    if (m_Velocity != m_Scale) {
      m_Scale = m_Velocity;
      std::vector<std::uint8_t> data;
      ByteSink(data).F32(m_Scale);
      AddRecord(RecordKind::kTimeScale, data);
    }
    const float d = real * m_Velocity;
    Vec3 position, angles;
    if (GetRecorderHooks().CameraPose(&position, &angles)) m_Camera.Sample(d, m_TotalTime == 0, position, angles);
    m_TotalTime += d;
    m_PlayPosition += d;
    m_SinceLast += d;
    m_FrameStep = d;
  } else if (m_State == kPlaying) {
    if (PlaybackOver()) return EndPlayback();
    // The records at the play position first: their scale sizes this frame.
    PlayDue();
    if (m_State != kPlaying) return;
    const float full = real * PlaybackScale();
    float d = full;
    // The frame ends on the next record's time, never past it: the record
    // is played before the game runs on (the rest of the frame runs after
    // it). The last stretch ends the playback where the recording ended.
    if (d > m_Delay) d = std::max(m_Delay, 0.0f);
    m_PlayPosition += d;
    m_Delay -= d;
    m_FrameStep = d;
    if (d < full && m_Next < m_Records.size()) m_FrameLeft = real * (1.0f - d / full);
    FollowCamera(d);
  }
}

void GamePlayRecorder::SeekTo(float seconds) {
  if (!IsPlayingBack() || !std::isfinite(seconds)) return;
  const bool pastEnd = seconds >= m_TotalTime;
  const float target = std::min(seconds, m_TotalTime);
  if (target <= m_PlayPosition) return;
  const int savedState = m_State;
  const float savedVelocity = m_Velocity;
  // The camera stands still while the frames run: re-recording it would put
  // the frozen camera over every key the seek passes.
  const bool savedRecordCamera = m_RecordCamera;
  m_State = kPlaying;
  m_Velocity = 1.0f;
  m_RecordCamera = false;
  m_Seeking = true;
  // Frames of game time as the clock runs them (a longer one would play the
  // records of seconds at once), each ending on the next record; the end of
  // the records ends the playback, and frames that move nothing end the seek.
  // A seek to the end runs short frames past the total until the playback
  // ends, so the last records are played and run as a playback left alone
  // runs them.
  int still = 0;
  while (m_State == kPlaying && (m_PlayPosition < target - kDueSlack || pastEnd)) {
    const float before = m_PlayPosition;
    const float game = m_PlayPosition < target - kDueSlack ? std::min(target - m_PlayPosition, kSeekFrameSeconds)
                                                           : kSeekTailFrameSeconds;
    // The clock runs real time at the recorded scale: the frame's real time
    // is the game time over it.
    const bool ran = GetRecorderHooks().RunFrame(game / m_Scale);
    if (m_State != kPlaying) break;
    if (!ran) break;
    // A frame may end where it began (records at the position, a frozen
    // game): only a few in a row.
    if (m_PlayPosition > before)
      still = 0;
    else if (++still > 3)
      break;
  }
  m_Seeking = false;
  m_RecordCamera = savedRecordCamera;
  if (m_State != kPlaying) return;
  m_Velocity = savedVelocity;
  if (pastEnd) {
    // No frame could run: every remaining record is played here.
    while (m_State == kPlaying && m_Next < m_Records.size()) PlayRecord(m_Records[m_Next++]);
    if (m_State == kPlaying) EndPlayback();
    return;
  }
  m_State = savedState;
}

int GamePlayRecorder::ExportFrames(const std::string& folder, float fps) {
  if (!IsPlayingBack()) return 0;
  if (!std::isfinite(fps) || fps <= 0 || fps > kMostExportRate) {
    LogMessage(5, "Frame export: %g frames a second refused", double(fps));
    return 0;
  }
  if (!plat::fs::MakeFolder(folder)) {
    LogMessage(5, "Frame export: folder %s cannot be made", folder.c_str());
    return 0;
  }
  m_Repeat = false;
  m_State = kPlaying;
  const float step = 1.0f / fps;
  // The frames of what is left to play, and a few for the end: a playback
  // that stopped moving cannot hold the export for ever.
  const double most = double(std::max(0.0f, m_TotalTime - m_PlayPosition)) * fps + 10;
  int written = 0;
  char name[32];
  while (m_State != kIdle && written <= most) {
    if (!GetRecorderHooks().RunFrame(step)) break;
    std::snprintf(name, sizeof name, "\\%06d.bmp", written);
    if (!GetRecorderHooks().WriteFramePicture(folder + name)) {
      LogMessage(5, "Frame export: %s%s could not be written", folder.c_str(), name);
      break;
    }
    ++written;
  }
  LogInfo("Frame export of %s: %d frames in %s", m_Name.c_str(), written, folder.c_str());
  return written;
}

bool OptimiseCameraPath(const std::string& name) {
  if (!IsSafeRecordingName(name)) {
    LogMessage(5, "Camera path: \"%s\" is not a recording's name", name.c_str());
    return false;
  }
  const std::string path = std::string(kRecordingFolder) + "\\" + name + ".rcm";
  std::vector<std::uint8_t> bytes;
  if (!plat::fs::IsFile(path) || !plat::fs::ReadWhole(path, bytes)) {
    LogMessage(5, "Camera path %s cannot be read", path.c_str());
    return false;
  }
  std::vector<CameraKey> keys;
  std::string why;
  if (!ParseCameraPath(bytes.data(), bytes.size(), keys, &why)) {
    LogMessage(5, "Camera path %s refused: %s", path.c_str(), why.c_str());
    return false;
  }
  if (!why.empty()) LogMessage(4, "Camera path %s: %s", path.c_str(), why.c_str());
  const std::size_t before = keys.size();
  const int removed = ThinCameraPath(keys);
  bytes.clear();
  WriteCameraPath(keys, bytes);
  if (!plat::fs::WriteAtomic(path, bytes.data(), bytes.size())) {
    LogMessage(5, "Camera path %s could not be written", path.c_str());
    return false;
  }
  LogInfo("Camera path %s thinned: %d of %zu keys dropped", path.c_str(), removed, before);
  return true;
}
