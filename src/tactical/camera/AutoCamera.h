// The automatic camera: combat events of the player's own men ("out of
// orders", "wounded", "new enemy" ...) queued with the reactions the player
// chose for each on the options page: pause, select the man, fly the camera
// there, show a small icon beside his portrait to do it later. Gameplay posts
// events; once per tactical frame the queue picks one entry, shows it on the
// HUD's event link, performs it and drops finished or stale entries.
#pragma once
#include <list>
#include <string>

#include "core/MathTypes.h"

class TextReader;
class TextWriter;
class ZMonster;

enum CameraEventKind {
  ceManualSelect = 0,
  ceOutOfActions = 1,
  ceIsExploded = 2,
  ceWounded = 3,
  ceNewEnemy = 4,
  ceOldEnemy = 5,
  ceUnderFire = 6,
  ceKilledEnemy = 7,
  ceFires = 8,
  ceGrenade = 9,
  ceNewSound = 10,
  ceNoTarget = 11,
  ceWillBeHit = 12,
  ceEventCount = 13,
};

enum CameraEventFlag { cfSelect = 1, cfMoveCamera = 2, cfDrawShortcut = 4, cfPause = 8 };

// The constant names of the flag file and the options page, by event number.
const char* CameraEventName(int event);

struct CameraEvent {
  float m_Wait = 0;   // real seconds before it may act
  float m_Delay = 0;  // game seconds before it becomes active
  float m_Life = 0;   // game seconds left; below 0 it expires
  float m_IconTime = 2.5f;
  int m_Event = 0;
  ZMonster* m_Actor = nullptr;
  ZMonster* m_Other = nullptr;
  bool m_Done = false;
  bool m_Clicked = false;
  Vec3 m_Pos;
  int m_IconSlot = 1;
};

// What the automatic camera asks of the game: the selection, the camera's
// moves and the HUD's pictures. The defaults answer as a game without them.
class AutoCameraHost {
 public:
  virtual ~AutoCameraHost() = default;
  virtual ZMonster* MainSelected() { return nullptr; }
  // The actor of a saved GUMID, dead ones too (null when there is none).
  virtual ZMonster* FindActor(int gumid);
  // The actor's state as the rules read it (the actor's own answers by default).
  virtual bool IsDead(ZMonster*);
  virtual bool IsIncapacitated(ZMonster*);
  virtual bool HasActions(ZMonster*);
  // Deselects the local side and selects the actor; keepView leaves the camera.
  virtual void SelectOnly(ZMonster*, bool /*keepView*/) {}
  // Seen by the camera (segment test on), and within 30 units of it.
  virtual bool Seen(ZMonster*) { return false; }
  virtual bool Near(ZMonster*) { return false; }
  // Flies the camera to a view of the actor.
  virtual void Look(ZMonster*) {}
  virtual void LookAtPoint(ZMonster*, const Vec3& /*point*/, bool /*fromPointSide*/, ZMonster* /*other*/,
                           bool /*bothSides*/) {}
  virtual bool PointInView(const Vec3&) { return false; }
  virtual Vec3 EyePosition() { return Vec3(); }
  // The main actor stood at the place for the test: looks there unless the camera sees it.
  virtual void LookAtPlace(ZMonster*, const Vec3& /*place*/) {}
  // Back to the camera's stored view (the jump key with nothing to jump to).
  virtual void FlyBack() {}
  virtual bool AlliedToLocal(ZMonster*) { return true; }
  virtual void TutorialEvent(const char*) {}
  virtual void HideEventLink() {}
  virtual void ShowEventLink(int /*event*/, ZMonster*, bool /*mainSelected*/) {}
  // The portrait's right edge and top, false without one.
  virtual bool LinkCorner(ZMonster*, int* /*x*/, int* /*y*/) { return false; }
  virtual bool IconSize(int /*event*/, int* /*w*/, int* /*h*/) { return false; }
  virtual void DrawIcon(int /*event*/, int /*x*/, int /*y*/) {}
};

class AutoCamera {
 public:
  explicit AutoCamera(int* flags);

  // Start-up: empty queue, the flag file read, enabled.
  void Init(const char* path = nullptr);
  // Reads the flags (every event off first, so a missing file turns them all off).
  bool Load(const char* path);
  void LoadText(TextReader& r);
  void Enable() { m_Enabled = true; }
  void Disable() { m_Enabled = false; }
  bool Enabled() const { return m_Enabled; }
  int Flags(int event) const;
  void SetFlag(int event, int flag);

  void PostEvent(int event, ZMonster* actor, ZMonster* other, float duration, const Vec3* pos);
  void QueueEvent(float delay, float wait, int event, ZMonster* actor, ZMonster* other, float duration,
                  const Vec3* pos);
  bool HasEvent(int event, const ZMonster* actor) const;
  void Tick(float gameDt, float realDt);
  void DrawIcons(ZMonster* actor);
  CameraEvent* IconAt(int x, int y, ZMonster* actor);
  void ClickIcon(CameraEvent* e);
  void JumpToEvent();
  void DropPauseEvents();
  void RemoveActor(const ZMonster* actor);
  void ClearQueue();
  // The queue's block in the level's save; `notSaved` (the level is stored
  // for a sector change) writes only that mark. Loading replaces the queue
  // and drops the entries whose actor is gone; false when the block is damaged.
  void SaveQueue(TextWriter& w, bool notSaved) const;
  bool LoadQueue(TextReader& r);

  const std::list<CameraEvent>& Queue() const { return m_Queue; }
  void SetHost(AutoCameraHost* host);
  AutoCameraHost& Host() const { return *m_Host; }

 private:
  bool Has(int event, int flag) const { return (Flags(event) & flag) != 0; }
  bool OutOfActionsPauses() const { return Has(ceOutOfActions, cfPause); }
  bool GoesFirst(const CameraEvent& e, const CameraEvent& n) const;
  std::list<CameraEvent>::iterator Choose(bool clickedFirst, float gameDt);
  bool ShouldRemove(CameraEvent& e, bool shortcut);
  void Perform(CameraEvent& e, bool shortcut, bool forceMove);
  template <class F>
  void ForIcons(ZMonster* actor, F&& fn);

  int* m_Flags;
  std::list<CameraEvent> m_Queue;
  bool m_Enabled = true;
  const ZMonster* m_LastActor = nullptr;
  int m_LastEvent = 0;
  AutoCameraHost* m_Host = nullptr;
};

// The game's reaction flags, one word per event: those of "AutoCamera.cfg"
// once read, 4 (draw the shortcut) for every event before.
int* TheAutoCameraFlags();
// The game's automatic camera on those flags.
AutoCamera& TheAutoCamera();
