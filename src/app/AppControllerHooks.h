// The tactical controller and camera in the running game: the shell's
// controller and camera entries, the senses' view of the controller, and the
// controller's view of the shell. What actors ask of the controller is
// AppActorHooks' (defined in AppControllerHooks.cpp).
#pragma once
#include "core/MathTypes.h"

struct CameraPath;
struct CameraRecord;
class ZMonster;

// The tactical controller and camera as the shell makes, steps and frees
// them (the controller lives here, with the host it asks).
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
// The throw's arc ribbon: stepped by the simulation, queued by the drawing.
void StepThrowArc(float real);
void QueueThrowArc();
void ResetCursorPicking();
void CopySelectedPosition();
void FreeTacticalCamera();
void CameraTurnStart();
void CameraZoom(float amount);
bool CameraFieldOfView(float* horizontal, float* vertical);
void UpdateViewMatrix();
bool GetViewMatrix(Matrix4* out);
void ResetCamera();
bool CameraUpdate(float real);
bool CameraPathStep(CameraPath* path, float real);
}  // namespace controller_shell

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

// The level is entered with the tactical camera at this view (degrees; yaw
// toward east positive, pitch up positive).
void SetTacticalCameraView(const Vec3& position, float yawDegrees, float pitchDegrees);
// The same view back; false without a camera.
bool TacticalCameraView(Vec3* position, float* yawDegrees, float* pitchDegrees);

// The main selected actor's hands item into the first free weapon slot of
// its doll (the context menu and the put-away key); testOnly changes nothing.
bool HolsterHandsItem(ZMonster* actor, bool testOnly);
