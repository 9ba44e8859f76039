// Screen 3, the campaign's world map: the map picture with the sectors, the
// player's squads, their flags and routes; a panel with one frame per
// squad; the info lines; the date; the buttons that let game time run or
// stop. Game time on the map runs at the time flowing rate x 10000 and
// stops whenever the screen opens; closing it restores the pauses and the
// time scale found at opening. A left click on the map gives every
// selected squad a flagged way point there. Main thread only.
#pragma once
#include <string>
#include <vector>

#include "core/MathTypes.h"
#include "ui/Window.h"

class StratSquad;

// Design-space map area (800 x 600 units).
inline constexpr int kMapAreaX = 53, kMapAreaY = 35, kMapAreaSize = 480;

// The map-area transforms at the screen's scale: world 0..1000 over the area.
Point2 MapToScreen(float x, float z);
Point2 ScreenToMap(int x, int y);
// Grid name of a world point ("A0".."J9").
std::string GridName(float x, float z);

// What lives across screen instances.
struct StratMapState {
  int timeButtonState = 0;  // 0 game time runs, 1 stopped
  float timeFlowingRate = 1.0f;
  bool gridFilter = false, schemaFilter = false;
  int viewMode = 0;
  std::vector<std::string> infoLines;  // at most 80
};
StratMapState& TheStratMapState();
void AddInfoLine(const std::string& line);

class StratMapScreen : public Window {
 public:
  StratMapScreen();
  ~StratMapScreen() override;
  bool OnKey(InputCode code) override;
  void Draw(float dt) override;

  static StratMapScreen* instance;

  void ClickPause();
  // Play's checks; false when a squad refused (time stays stopped).
  bool ClickPlay();
  // A flagged way point for every selected squad at the world point; false
  // when it lies off the map or on impassable ground (local 136).
  bool AddWayPointAt(float x, float z);
  void SelectSquad(StratSquad* squad);

  Control* m_Pause = nullptr;
  Control* m_Play = nullptr;
  Control* m_Close = nullptr;
  Control* m_MapArea = nullptr;

 private:
  void DrawMap();
  void DrawSquadPanel();
  float m_SavedScale = 1.0f;
  int m_SavedPauseBits = 0;
  bool m_TimeStartedOnce = false;
  float m_PlayBlink = 0;
  Texture* m_MapBack = nullptr;
  Texture* m_SquadSign = nullptr;
  Texture* m_FlagSign = nullptr;
  Texture* m_SectorSign = nullptr;
  Texture* m_SquadFrameTop = nullptr;
  Texture* m_DateBar = nullptr;
};

// The pause button's work, with or without the screen (the squads' tick
// stops time when a route ends).
void StopMapTime();
// The strategic map's state for a new game: squads, info lines, time.
void ClearStrategicMapState();
// Registers screen 3.
void ConnectStrategicMap();
