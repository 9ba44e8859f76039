// What the rendering core needs from the application and the tactical
// camera above it: the device, the back-buffer size, the game clock's frame
// counter, the application's stored matrices and the camera's view. The
// application and the camera fill gRender in; until they do, the defaults
// stand (no device: nothing is drawn or created).
#pragma once
#include "core/MathTypes.h"

namespace plat::d3d {
class Device;
}

struct RenderContext {
  plat::d3d::Device* device = nullptr;
  int screenWidth = 800;
  int screenHeight = 600;
  // The game clock's frame counter; null while no clock exists (textures then
  // note -1 as their last use).
  int (*frameCounter)() = nullptr;
  // The real time step of the current frame, in seconds.
  float realTimeStep = 0;
  // The application's identity and projection matrices.
  Matrix4 identity = Matrix4::Identity();
  Matrix4 projection = Matrix4::Identity();
  // The tactical camera: its position and view matrix (row vectors; the first
  // column is the camera's right vector, the second its up vector).
  Vec3 cameraPosition;
  Matrix4 view = Matrix4::Identity();
  // Recomputes `view` from the camera before the glass shader reads it.
  void (*updateViewMatrix)() = nullptr;
  // The language that ".sqb" blocks with a Language key are compared with;
  // null: the localised strings' language.
  const char* (*languageName)() = nullptr;
  // Shows a message box (the application installs its own); null: the text is logged.
  void (*messageBox)(const char* text, const char* caption) = nullptr;

  int FrameCounter() const { return frameCounter ? frameCounter() : -1; }
};

extern RenderContext gRender;

// The language name ".sqb" blocks are chosen by.
const char* CurrentLanguageName();
