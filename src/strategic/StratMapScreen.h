// Screen 3, the campaign's world map: the map picture with the sectors, the
// player's squads, their flags and routes; a panel with one frame per
// squad (its go/stop, to-sector and rest buttons and its pace slider); the
// info lines; the date; the buttons that let game time run or stop and the
// bar that sets its speed; the two map filters; the view buttons (map,
// quest notes, sector). Game time on the map runs at the time flowing rate
// x 10000 and stops whenever the screen opens; closing it restores the
// pauses and the time scale found at opening. A left click on the map gives
// every selected squad a flagged way point there; a flag can be dragged
// (it follows the cursor) or deleted with the right button. Main thread only.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/MathTypes.h"
#include "ui/Window.h"

class Scroller;
class StratSquad;
class TextList;

// Design-space map area (800 x 600 units).
inline constexpr int kMapAreaX = 53, kMapAreaY = 35, kMapAreaSize = 480;
// The sector view's panel; its description list sits 8 units in, 50 down.
inline constexpr int kSectorPanelX = 593, kSectorPanelY = 13, kSectorPanelW = 184, kSectorPanelH = 573;
inline constexpr int kSectorDescDx = 8, kSectorDescDy = 50;
// The squad panel's window: frames from y 13, 572 units high.
inline constexpr int kSquadPanelTop = 13, kSquadPanelHeight = 572, kSquadFrameHeight = 172;

// The map-area transforms at the screen's scale: world 0..1000 over the area.
Point2 MapToScreen(float x, float z);
Point2 ScreenToMap(int x, int y);
// Grid name of a world point ("A0".."J9").
std::string GridName(float x, float z);
// A pace modifier as the squad panel shows it: "+5%", "-12%", "0%".
std::string PaceModText(float mod);

// A quest note a script put on the map (the user function AddMapNote).
struct MapNote {
  int status = -11111;  // the sign: 111..114, -11110 given, -11108 done, -11107 failed
  std::string title, third, sector, caption, second, text;
  int values[4] = {-1, -1, -1, -1000};
  int sectorIndex = -1;  // the sector it names, -1 none
  bool selected = false;
};

// What lives across screen instances.
struct StratMapState {
  int timeButtonState = 0;  // 0 game time runs, 1 stopped
  float timeFlowingRate = 1.0f;
  bool gridFilter = false, schemaFilter = false;
  int viewMode = 0;                    // 0 map, 1 quest notes, 2 sector, 3 loading background
  std::vector<std::string> infoLines;  // at most 80
  std::vector<MapNote> notes;
};
StratMapState& TheStratMapState();
void AddInfoLine(const std::string& line);
// Bumped whenever the info lines change: the open screen refills its list
// and scrolls it to the newest line.
int InfoLinesVersion();
void InfoLinesChanged();
// A note into the list: before the first one of the same caption and status,
// else at the end.
void AddQuestDesc(MapNote note);
// The user function's form: the status, the six texts (title, third text,
// sector, caption, second text, text) and the four further ints.
void AddMapNote(int status, const char* const* texts, const int* values);

class StratMapScreen : public Window {
 public:
  // A loading background is a private instance drawn behind the loading
  // bar: it never becomes `instance` and leaves game time alone.
  explicit StratMapScreen(bool loadingBackground = false);
  ~StratMapScreen() override;
  bool OnKey(InputCode code) override;
  void Draw(float dt) override;
  void OnWheel(float delta) override;

  static StratMapScreen* instance;

  void ClickPause();
  // Play's checks; false when a squad refused (time stays stopped).
  bool ClickPlay();
  // A flagged way point for every selected squad at the world point; false
  // when it lies off the map or on impassable ground (local 136).
  bool AddWayPointAt(float x, float z);
  void SelectSquad(StratSquad* squad);
  // 0 map, 1 quest notes, 2 sector view (3, the loading background, is
  // only a loading background's).
  void SetMode(int mode);

  // The squad panel's buttons of one squad.
  struct SquadButtons {
    int squadId = -1;
    Control* goStop = nullptr;
    Control* toSector = nullptr;
    Control* rest = nullptr;
    Scroller* pace = nullptr;
    std::vector<Control*> portraits;  // the members' (hint local 511)
    Control* car = nullptr;           // over the car's picture (hint local 503)
    // The rest button's hint: 917 until the squad sleeps or wakes, then 29
    // while it sleeps and 734 once awake.
    bool restShownAsleep = false;
    float paceAtLastRoute = 50;
  };
  SquadButtons* ButtonsOf(int squadId);
  // The squads' buttons made again when the squads changed.
  void SyncSquadButtons();

  // A flag of a squad's way point under the screen point: the squad's ID
  // and the way point's index, false when none.
  bool FlagAt(int x, int y, int& squadId, int& index) const;
  // The flag press: the way point follows the cursor until the release.
  void BeginFlagDrag(int squadId, int index);
  // The release: a point off the map or on impassable ground goes back
  // (local 136); the squad's route is planned again.
  void EndFlagDrag();
  void DeleteWayPoint(int squadId, int index);
  bool IsDraggingFlag() const { return m_DragSquad >= 0; }
  // The pause flags found at opening (given back at closing).
  int SavedPauseBits() const { return m_SavedPauseBits; }

  Control* m_Pause = nullptr;
  Control* m_Play = nullptr;
  Control* m_Close = nullptr;
  Control* m_DateBar = nullptr;
  Control* m_MapArea = nullptr;
  Control* m_SchemaFilter = nullptr;
  Control* m_GridFilter = nullptr;
  Scroller* m_TimeBar = nullptr;
  // Map, quests, personal info, sector.
  Control* m_ModeButtons[4] = {};
  Control* m_NotesArea = nullptr;
  // The info frame's lines and their scroller (hidden while all fit); the
  // squad panel's scroller (shown while the frames overflow).
  std::unique_ptr<TextList> m_InfoList;
  Scroller* m_InfoScroller = nullptr;
  Scroller* m_SquadScroller = nullptr;
  int m_ShownNoteInfo = -1;  // the note whose info panel shows
  std::vector<SquadButtons> m_SquadButtons;
  // What the sector view drew last: each mark's picture ("place", "exit",
  // "body" or a side's sign), the name it shows and its screen point.
  struct SectorMark {
    std::string sign, name;
    Point2 at;
  };
  std::vector<SectorMark> m_SectorMarks;
  // The sector view's description, wrapped inside the sector panel.
  std::unique_ptr<TextList> m_SectorDesc;
  float m_PanelScroll = 0;

 private:
  void DrawMap();
  void DrawSquadPanel();
  void DrawNotes();
  void DrawSectorView(float dt);
  void DrawLoadingBackground(float dt);
  bool m_LoadingBackground = false;
  void UpdateSquadHints();
  void UpdateSquadScroller();
  void DrawInfoFrame(float dt);
  int m_InfoVersion = -1;
  float m_SavedScale = 1.0f;
  int m_SavedPauseBits = 0;
  bool m_TimeStartedOnce = false;
  int m_Frames = 0;
  int m_DragSquad = -1, m_DragIndex = -1;
  float m_DragFromX = 0, m_DragFromZ = 0;
  int m_LastSectorDrawn = -1;
  Texture* m_MapBack = nullptr;
  Texture* m_SchemaBack = nullptr;
  Texture* m_Grid = nullptr;
  Texture* m_SquadSign = nullptr;
  Texture* m_FlagSign = nullptr;
  Texture* m_SectorSign = nullptr;
  Texture* m_SquadFrameTop = nullptr;
  Texture* m_SectorPanel = nullptr;
  Texture* m_LevelPicture = nullptr;
  Texture* m_ExitSign = nullptr;
  Texture* m_PlaceSign = nullptr;
  Texture* m_BodySign = nullptr;
  Texture* m_MercsFrame = nullptr;
  Texture* m_MercShadow = nullptr;
  Texture* m_NoteInfoPanel = nullptr;
};

// The pause button's work, with or without the screen (the squads' tick
// stops time when a route ends).
void StopMapTime();
// The strategic map's state for a new game: squads, info lines, notes, time
// (and the loading background, made again on its next use).
void ClearStrategicMapState();
// The loading bar's background: the map kept for it (made on first use)
// drawn once in view mode 3, the sector being left or entered on its
// sector view.
void DrawStrategicLoadingBackground();
// Frees the map kept for it (with the map's state, and when the game's
// wiring goes: it holds the pictures of the running game).
void FreeStrategicLoadingBackground();
// The map kept for it, null before its first use (the developer's view of
// what the loading bar stood on).
const StratMapScreen* StrategicLoadingBackground();
// Registers screen 3.
void ConnectStrategicMap();
