// What the rendering core needs from the application and the tactical
// camera above it: the device, the back-buffer size, the game clock's frame
// counter, the application's stored matrices and the camera's view. The
// application and the camera fill gRender in; until they do, the defaults
// stand (no device: nothing is drawn or created).
#pragma once
#include "core/HookTable.h"
#include "core/MathTypes.h"

namespace plat::d3d {
class Device;
}

struct RenderContext {
  plat::d3d::Device* device = nullptr;
  int screenWidth = 800;
  int screenHeight = 600;
  // The real time step of the current frame, in seconds.
  float realTimeStep = 0;
  // The application's identity and projection matrices.
  Matrix4 identity = Matrix4::Identity();
  Matrix4 projection = Matrix4::Identity();
  // The tactical camera: its position and view matrix (row vectors; the first
  // column is the camera's right vector, the second its up vector).
  Vec3 cameraPosition;
  Matrix4 view = Matrix4::Identity();

  // The game clock's frame counter (-1 without a clock).
  int FrameCounter() const;
};

extern RenderContext gRender;

// What the rendering core asks of the application and the tactical camera
// above it: the clock's frame counter, the camera's view made current, and a
// message box. The composition root installs the game's table; tools and
// tests install their own.
class RenderHooks : public HookTable {
 public:
  RenderHooks() : HookTable("RenderHooks") {}
  // The game clock's frame counter; -1 while no clock exists (textures then
  // note -1 as their last use).
  SQ_HOOK_R(Shell, int, FrameCounter, (), -1)
  // Recomputes gRender.view from the camera before the glass shader reads it.
  SQ_HOOK(Controller, UpdateViewMatrix, ())
  // Shows a message box; without the application's the text is logged.
  virtual void ShowMessageBox(const char* text, const char* caption);
};

// The table in use (never null: the defaults unless one was installed).
RenderHooks& GetRenderHooks();
// Null restores the defaults; the caller keeps ownership.
void SetRenderHooks(RenderHooks* hooks);

// The language name ".sqb" blocks are chosen by.
const char* CurrentLanguageName();
