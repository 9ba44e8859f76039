// The tactical controller and camera in the running game: the shell's
// controller and camera entries, the senses' view of the controller, and the
// controller's view of the shell. What actors ask of the controller is
// AppActorHooks' (defined in AppControllerHooks.cpp).
#pragma once
#include "app/Hooks.h"
#include "tactical/controller/ControllerSprites.h"

struct CameraRecord;
class ZMonster;

// The shell's controller and camera entries, for any table of shell hooks.
namespace controller_shell {
void CreateController();
void FreeController();
void ControllerSetMode(int mode);
void ControllerShutdown();
void ControllerSetLastKey(int key);
void ControllerMiddleButton(bool down);
void ControllerCapture(bool on);
void DrawSelectionFrame();
void DrawSelectionOverlays();
void CursorPicking();
void ResetCursorPicking();
void CopySelectedPosition();
void CreateTacticalCamera();
void FreeTacticalCamera();
bool HasTacticalCamera();
void CameraTurnStart();
void CameraZoom(float amount);
bool CameraFieldOfView(float* horizontal, float* vertical);
void UpdateViewMatrix();
bool GetViewMatrix(Matrix4* out);
void ResetCamera();
bool CameraUpdate(float real);
bool CameraPathStep(CameraPath* path, float real);
void FreeCameraPath(CameraPath* path);
}  // namespace controller_shell

// A table of shell hooks with the controller's and camera's entries filled
// (the game's own, and the tests' recording tables that run the real game).
template <class Base>
class WithControllerHooks : public Base {
 public:
  void CreateController() override { controller_shell::CreateController(); }
  void FreeController() override { controller_shell::FreeController(); }
  void ControllerSetMode(int mode) override { controller_shell::ControllerSetMode(mode); }
  void ControllerShutdown() override { controller_shell::ControllerShutdown(); }
  void ControllerSetLastKey(int key) override { controller_shell::ControllerSetLastKey(key); }
  void ControllerMiddleButton(bool down) override { controller_shell::ControllerMiddleButton(down); }
  void ControllerCapture(bool on) override { controller_shell::ControllerCapture(on); }
  void DrawSelectionFrame() override { controller_shell::DrawSelectionFrame(); }
  // The controller's pictures and markers come with the order markers.
  void LoadControllerSprites() override { ::LoadControllerSprites(); }
  void FreeControllerSprites() override { ::FreeControllerSprites(); }
  void DrawSelectionOverlays() override { controller_shell::DrawSelectionOverlays(); }
  void CursorPicking() override { controller_shell::CursorPicking(); }
  void ResetCursorPicking() override { controller_shell::ResetCursorPicking(); }
  void CopySelectedPositionToController() override { controller_shell::CopySelectedPosition(); }
  void CreateTacticalCamera() override { controller_shell::CreateTacticalCamera(); }
  void FreeTacticalCamera() override { controller_shell::FreeTacticalCamera(); }
  bool HasTacticalCamera() override { return controller_shell::HasTacticalCamera(); }
  void CameraTurnStart() override { controller_shell::CameraTurnStart(); }
  void CameraZoom(float amount) override { controller_shell::CameraZoom(amount); }
  bool CameraFieldOfView(float* horizontal, float* vertical) override {
    return controller_shell::CameraFieldOfView(horizontal, vertical);
  }
  void UpdateViewMatrix() override { controller_shell::UpdateViewMatrix(); }
  bool GetViewMatrix(Matrix4* out) override { return controller_shell::GetViewMatrix(out); }
  void ResetCamera() override { controller_shell::ResetCamera(); }
  bool CameraUpdate(float real) override { return controller_shell::CameraUpdate(real); }
  bool CameraPathStep(CameraPath* path, float real) override { return controller_shell::CameraPathStep(path, real); }
  void FreeCameraPath(CameraPath* path) override { controller_shell::FreeCameraPath(path); }
};

// The senses' view of the controller.
bool ControllerPlanningNow();
int ControllerModeNow();
CameraRecord* ControllerCameraRecord();
// The ground under the cursor (the controller following it first), and the
// tactical camera's position while a level is loaded; false without either.
bool PickCursorWorldPoint(Vec3* out);
bool TacticalCameraPosition(Vec3* out);
// Ground items are drawn highlighted: the take key held or the controller in
// a use mode.
bool HighlightGroundItemsNow();

// Where the window procedure's input goes (InputRouting).
bool ControllerRunning();

// The level is entered with the tactical camera at this view (degrees; yaw
// toward east positive, pitch up positive).
void SetTacticalCameraView(const Vec3& position, float yawDegrees, float pitchDegrees);
// The same view back; false without a camera.
bool TacticalCameraView(Vec3* position, float* yawDegrees, float* pitchDegrees);

// The main selected actor's hands item into the first free weapon slot of
// its doll (the context menu and the put-away key); testOnly changes nothing.
bool HolsterHandsItem(ZMonster* actor, bool testOnly);
