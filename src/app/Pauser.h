// The pause record: pause, hard pause (order planning) and system pause
// (modal windows, scripted camera paths), and in multiplayer games every
// side's pause requests and pause-time budget. A client asks the server with
// game message 23; the server pauses when the first side asks and resumes when
// no side asks any more. Saved under "Pauser".
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "MultiPlayer/GameMessage.h"
#include "MultiPlayer/Sides.h"

class TextReader;
class TextWriter;
struct GameMessage;

enum : int { prPause = 1, prHardPause = 2 };  // request kinds = message 23 sub-types

// What the server broadcasts and a client applies (the network code encodes it).
struct PauseStateRecord {
  std::uint8_t flags = 0;  // bit 0 pause, 1 hard pause, 2 system pause
  std::uint8_t requests[kMaxSides] = {};
  float remaining[kMaxSides] = {};
  float drainRate[kMaxSides] = {};
};

// Message 44: the bits, the side count N, then N request bytes, N pause
// times left and N drain rates. The count travels so that a reader whose
// table has another count refuses the message instead of misreading it.
void WritePauseStatePayload(const PauseStateRecord& state, int sides, std::vector<std::uint8_t>& out);
bool ReadPauseStatePayload(const std::uint8_t* data, std::size_t size, int sides, PauseStateRecord& out);

class Pauser {
 public:
  struct SideSlot {
    std::uint8_t requests = 0;  // bit 0 pause, bit 1 hard pause
    float initialTime = 0;
    float remaining = 0;  // -1 once spent
    float drainRate = 0;
  };

  bool IsPaused() const { return !m_Slomo && (m_Pause || m_HardPause || m_SystemPause); }

  void SetPause(bool on);
  void SetHardPause(bool on);
  void SetSystemPause(bool on);
  void RequestPause(bool on);
  void RequestHardPause(bool on);
  void RequestSystemPause(bool on);
  void ClearAll();  // pause, hard pause and system pause off (new and loaded games)
  void OnPauseButton();
  // The HUD's pause signs and their blink, from this record alone (each tactical frame).
  void UpdatePauseWidgets();
  // The single-player pause on the level's screen: what pauses and the key
  // that goes on (until the HUD shows its own signs).
  void DrawLocalPauseSign() const;

  void Save(TextWriter& w) const;
  bool Load(TextReader& r);

  // Multiplayer.
  void OnSidePauseRequest(int kind, bool on, int side);
  // The server's reading of a message 23: the side is the sending player's.
  void OnPauseRequestMessage(const GameMessage& m);
  PauseStateRecord MakeState() const;
  void ApplyRemoteState(const PauseStateRecord& state);
  void InitMatchPauseTime(float pauseTime, bool sharedByTeam, bool slomo, float slomoFactor);
  void UpdateRealTime(float realStep);
  bool CanPause() const;
  void AddPauseTime(float seconds);
  bool TransferPauseTime(int fromSide, int toSide, float seconds);
  void OnSideLeft(int side);
  void CopySideSlot(int from, int to);
  void DrawPauseBars();
  void RecomputeDrainRates();

  bool m_Frozen = false;
  bool m_Slomo = false;
  float m_SlomoFactor = 1.0f;
  bool m_Pause = false;
  bool m_HardPause = false;
  bool m_SystemPause = false;
  bool m_PendingPause = false;
  bool m_PendingHardPause = false;
  float m_HardPauseCountdown = 0;
  SideSlot m_Sides[kMaxSides];
  float m_ElapsedReal = 0;
  float m_ElapsedGame = 0;

 private:
  void SetFlag(int kind, bool on);
  void Request(int kind, bool on);
  void TimeOut();
  std::uint8_t LocalBits() const;
  int StateBits() const;
};

// Message 23 as the shell builds and reads it: sub-type, then the value.
GameMessagePtr MakePauseRequestMessage(int kind, bool on);
