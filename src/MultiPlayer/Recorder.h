// The gameplay recorder: a recording is the save taken when recording
// started and a timed stream of records (the messages that changed the
// world, the actors' actions and places, pause changes, the quest scripts'
// calls into the game). Playback loads that save and applies the records at
// their times through the same dispatcher the network uses.
//
// Files live in "Saves\GamePlay\": NAME.sav (the save's length and bytes,
// then the records), NAME.dsc (the title shown in lists) and NAME.rcm (the
// camera path, see RecorderCamera.h).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "MultiPlayer/RecorderCamera.h"
#include "core/HookTable.h"

struct GameMessage;

// What a record holds after its kind byte (see RecordKind).
enum class RecordKind : std::uint8_t {
  kMessage = 1,         // a game message's wire form
  kCursor = 2,          // never made; refused when read
  kActionStarted = 3,   // id actor, byte 1, the action's network form
  kActionReplaced = 4,  // id actor, byte 0, 4 bytes
  kActionFinished = 5,  // id actor, byte 0, 4 bytes
  kPause = 6,           // bits: 1 pause, 2 hard pause, 4 system pause
  kStart = 7,           // nothing
  kScriptCall = 8,      // seed, IDCode, 16-bit count, 2 bytes, the arguments
  kPosition = 9,        // id actor, 3 floats
  kTimeScale = 10,      // float: the clock's time scale (slow motion) from here on
};
const char* RecordKindName(int kind);

struct Record {
  float time = 0;                  // from this record to the next one
  std::vector<std::uint8_t> data;  // kind byte and data
  int Kind() const { return data.empty() ? -1 : data[0]; }
};

// The records of kinds the recorder cannot read itself (actions, script
// calls) are checked by the game: null when the data can be played, else why not.
using RecordDataCheck = const char* (*)(int kind, const std::uint8_t* data, std::size_t size);

// Why a record (kind byte and data) cannot be played; null when it can.
const char* CheckRecord(const std::uint8_t* data, std::size_t size, RecordDataCheck check);

struct RecordingFile {
  std::vector<std::uint8_t> save;
  std::vector<Record> records;
  float Total() const;
};
// The file's bytes; false with `why` (naming the record) when anything is
// wrong: the whole file is refused and `out` is left as it was.
bool ParseRecording(const std::uint8_t* data, std::size_t size, RecordDataCheck check, RecordingFile& out,
                    std::string* why);
void WriteRecording(const RecordingFile& file, std::vector<std::uint8_t>& out);
// A record's data decoded for reading: "pause bits=3", "message gmChat ...".
std::string DescribeRecord(const Record& r);

// "000000" .. "999999": the first number whose "FOLDER\NNNNNN.sav" does not exist.
std::string NextNumberedFileName(const std::string& folder);
// "Name [m.ss]": the title of a recording's description.
std::string RecordingTitle(const std::string& name, bool numbered, const std::string& sectorName, float total);

inline constexpr const char* kRecordingFolder = "Saves\\GamePlay";

// Thins the camera path of the recording NAME in place (the "O NAME"
// command line); false when the name is no plain name or the file is
// missing or refused, each logged.
bool OptimiseCameraPath(const std::string& name);

// What the recorder asks of the game. The composition root installs the
// game's table; tests install their own.
class RecorderHooks : public HookTable {
 public:
  RecorderHooks() : HookTable("RecorderHooks") {}
  // Saves the game as it is now ("Start_Playing") and hands over the save's bytes.
  SQ_HOOK_R(Saves, bool, SaveStartingGame, (std::vector<std::uint8_t>&), false)
  // Loads the save of a recording; the game opens the recording (without
  // loading) once the level is ready.
  SQ_HOOK_R(Saves, bool, LoadStartingGame, (const std::vector<std::uint8_t>&), false)
  // Every actor's recorder copy of its head action goes.
  SQ_HOOK(Recorder, ForgetRecordedActions, ())
  // The recording stops: each living actor's head that no update has recorded yet is recorded.
  SQ_HOOK(Recorder, RecordWaitingHeads, ())
  // Playback begins: actors' actions cleared, the playback screen open.
  SQ_HOOK(Recorder, BeginPlayback, ())
  // Playback is over: what it put up over the actors (the sides' names) comes down.
  SQ_HOOK(Recorder, ClosePlayback, ())
  // Kinds 3, 4, 5 and 9 (the kind byte first); false when the actor is gone.
  SQ_HOOK_R(Recorder, bool, PlayActorRecord, (const std::uint8_t*, std::size_t), false)
  SQ_HOOK(Recorder, ApplyPauseBits, (int))
  // The quest call of a kind 8 record (the arguments in the script value form).
  SQ_HOOK(Recorder, RunScriptCall, (int /*idCode*/, int /*count*/, const std::uint8_t*, std::size_t))
  // The check of kinds 3, 4, 5, 8 and 9 when a file is read.
  SQ_HOOK_R(Recorder, RecordDataCheck, DataCheck, (), nullptr)
  // The clock's time scale (the end of a playback leaves it slow).
  SQ_HOOK(Shell, SetTimeScale, (float))
  // Runs one whole frame of that game time (seeking); false when none ran.
  SQ_HOOK_R(Shell, bool, RunFrame, (float), false)
  // The game is frozen (nothing moves, records wait).
  SQ_HOOK_R(Shell, bool, IsGameFrozen, (), false)
  SQ_HOOK_R(Shell, std::string, CurrentSectorName, (), std::string())
  // The pause flags now (1 pause, 2 hard pause, 4 system pause).
  SQ_HOOK_R(Shell, int, PauseBits, (), 0)
  // The tactical camera's position and angles; false when there is none.
  SQ_HOOK_R(Shell, bool, CameraPose, (Vec3*, Vec3*), false)
  // The tactical camera takes a pose of the recorded path.
  SQ_HOOK(Shell, ApplyCameraPose, (const Vec3&, const Vec3&))
  // The frame just drawn, written as a BMP picture at that path.
  SQ_HOOK_R(Shell, bool, WriteFramePicture, (const std::string&), false)
};
RecorderHooks& GetRecorderHooks();
void SetRecorderHooks(RecorderHooks* hooks);

class GamePlayRecorder {
 public:
  enum State { kIdle = 0, kRecording = 1, kPlaying = 2, kPaused = 3 };

  int GetState() const { return m_State; }
  bool IsRecording() const { return m_State == kRecording; }
  bool IsPlayingBack() const { return m_State == kPlaying || m_State == kPaused; }
  float PlayPosition() const { return m_PlayPosition; }
  float TotalTime() const { return m_TotalTime; }
  // The playback's speed (the panel's knob); while recording, the clock's time scale.
  float Velocity() const { return m_Velocity; }
  void SetVelocity(float v);
  // The time scale the recording ran at here (slow motion), kept by its records.
  float RecordedScale() const { return m_Scale; }
  // The clock's time scale during a playback: the speed times the recorded scale.
  float PlaybackScale() const { return m_Velocity * m_Scale; }
  // The game time this frame runs: a playback frame ends on the next record's time.
  float FrameStep() const { return m_FrameStep; }
  // The real time of this frame left after a playback frame ended on a
  // record: the game runs it (undrawn) once the record is played.
  float FrameLeft() const { return m_FrameLeft; }
  const std::string& Name() const { return m_Name; }
  const std::vector<Record>& Records() const { return m_Records; }
  std::size_t NextRecordIndex() const { return m_Next; }
  bool m_Repeat = false;
  bool m_SkipPauses = false;
  // The next opened recording plays at once (tests and tools, which press
  // no play on the panel).
  bool m_PlayOnOpen = false;
  // The play-camera switch: the camera follows the recorded path.
  bool m_FollowCamera = true;
  // The record-camera switch: a playback records the camera path again over
  // the path it plays (the new keys replace the old ones they pass).
  bool m_RecordCamera = false;
  // The panel's show-all switch: a playback shows every actor.
  bool m_ShowAll = false;
  // SeekTo is playing forward.
  bool IsSeeking() const { return m_Seeking; }
  // Writes the camera path of the current recording to NAME.rcm; false (logged)
  // when there is no recording or the file cannot be written.
  bool SaveCameraPath();
  const std::vector<CameraKey>& CameraKeys() const { return m_Camera.m_Keys; }
  // The playback flies the recorded camera: the player's camera keys wait.
  bool FliesRecordedCamera() const { return m_State == kPlaying && m_FollowCamera && !m_Camera.m_Keys.empty(); }

  // A safe base name, else (or empty) the next free number.
  void SetFileName(const std::string& name);
  // False when the game could not be saved (nothing changes).
  bool StartRecording();
  void Stop(bool writeFiles);
  // A match starts: an idle recorder records it under the next number.
  void StartMatchRecording();
  // The match statistics' closing: the recording takes the typed name (a
  // plain one, else it keeps its number) and is written; its description
  // file only with the toggle on (`describe`), so lists offer it only then.
  // False when nothing was recorded.
  bool KeepMatchRecording(const std::string& name, bool describe = true);
  // Reads NAME.sav; with loadSave the saved game is loaded first (the game
  // calls OpenRecording(false) when it is ready). False when the file is
  // missing or refused: the recorder is left as it was.
  bool OpenRecording(bool loadSave);
  // The file of a recording already read (tests, tools): playback from it.
  void OpenRecordingFile(RecordingFile file);
  void Pause();
  void Resume();
  // Plays forward to `seconds` (clamped to the total) in frames of at most
  // kSeekFrameSeconds of game time, each ending on the next record's time.
  void SeekTo(float seconds);
  // The clock's longest frame: a longer seek frame would play the records
  // of all its time while the world runs no more than this.
  static constexpr float kSeekFrameSeconds = 0.1f;
  void Tick(float real);
  // The game's frame has run: a playback whose records are all played and
  // run ends here, before another frame runs without them.
  void FinishFrame();
  void ClearQueue();
  // The actors' update of this frame (their actions started and ended, the
  // shots they fire) began or ended. Made during it, a record is stamped at
  // the frame's start: a playback plays it before the actors run the frame,
  // as they ran it while recording. The rest (input, the console) is stamped
  // at the frame's end.
  void SetActorUpdate(bool running) { m_ActorUpdate = running; }
  // Plays the open recording to its end in frames of 1/fps s, each drawn
  // frame written as "FOLDER\NNNNNN.bmp" from 000000: the frames written,
  // 0 when no recording is open or fps is not in (0, kMostExportRate].
  int ExportFrames(const std::string& folder, float fps);
  static constexpr float kMostExportRate = 240.0f;

  // Records.
  void RecordOutgoing(const GameMessage& m);
  void RecordIncoming(const GameMessage& m);
  void AddRecord(RecordKind kind, const std::vector<std::uint8_t>& data);
  void RecordPauseChange(int bits);
  // A kind 8 record; the call then runs on `*seed`.
  void AddScriptRecord(int idCode, int count, const std::vector<std::uint8_t>& args, std::uint32_t* seed);

  std::string SavePath() const;
  std::string DescriptionPath() const;
  std::string CameraPathFile() const;

 private:
  bool WriteFiles(bool describe = true);
  void PlayRecord(const Record& r);
  void PlayDue();
  bool PlaybackOver() const;
  void EndPlayback();
  void ReadCameraPath();
  void FollowCamera(float d);

  int m_State = kIdle;
  float m_PlayPosition = 0;
  float m_TotalTime = 0;
  float m_SinceLast = 0;
  float m_Delay = 0;
  std::size_t m_Next = 0;
  std::vector<Record> m_Records;
  std::vector<std::uint8_t> m_Save;
  std::string m_Name;
  bool m_Numbered = false;
  float m_Velocity = 1.0f;
  float m_Scale = 1.0f;
  float m_FrameStep = 0;
  float m_FrameLeft = 0;
  bool m_Seeking = false;
  bool m_ActorUpdate = false;
  CameraTrack m_Camera;
};

GamePlayRecorder& TheRecorder();
