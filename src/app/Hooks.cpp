#include "app/Hooks.h"

#include "console/Console.h"
#include "render/MaterialShaders.h"
#include "render/Overlay2D.h"
#include "render/RenderBatch.h"
#include "render/Texture.h"
#include "render/TextureFont.h"

namespace {
ShellHooks g_defaults;
ShellHooks* g_hooks = &g_defaults;
}  // namespace

ShellHooks& Hooks() { return *g_hooks; }

void SetShellHooks(ShellHooks* hooks) { g_hooks = hooks ? hooks : &g_defaults; }

// ---- Rendering core ----

void ShellHooks::InitTextureCache() {
  Called("InitTextureCache");
  TextureCache::Init();
}

void ShellHooks::FreeTextureCache() {
  Called("FreeTextureCache");
  TextureCache::Free();
}

bool ShellHooks::LoadFonts() {
  Called("LoadFonts");
  return ::LoadFonts() == 0;
}

void ShellHooks::FreeFonts() {
  Called("FreeFonts");
  ::FreeFonts();
}

void ShellHooks::InvalidateFontTextures() {
  Called("InvalidateFontTextures");
  for (int i = 0; i < kFontCount; ++i)
    if (TextureFont* font = GetFont(i)) font->InvalidateDeviceObjects();
}

bool ShellHooks::RestoreFontBuffer() {
  Called("RestoreFontBuffer");
  return TextureFont::RestoreShared();
}

void ShellHooks::ReleaseFontBuffer() {
  Called("ReleaseFontBuffer");
  TextureFont::InvalidateShared();
}

void ShellHooks::CreateSpriteStateBlock() {
  Called("CreateSpriteStateBlock");
  ::CreateSpriteStateBlock();
}

void ShellHooks::ReleaseSpriteStateBlock() {
  Called("ReleaseSpriteStateBlock");
  ::ReleaseSpriteStateBlock();
}

void ShellHooks::CreateWorldQuadQueue() {
  Called("CreateWorldQuadQueue");
  WorldQuadQueue::CreateDeviceObjects();
}

void ShellHooks::ReleaseWorldQuadQueue() {
  Called("ReleaseWorldQuadQueue");
  WorldQuadQueue::ReleaseDeviceObjects();
}

void ShellHooks::CreateRenderBatches() {
  Called("CreateRenderBatches");
  CreateBatchStateBlocks();
}

void ShellHooks::ReleaseRenderBatches() {
  Called("ReleaseRenderBatches");
  ReleaseBatchStateBlocks();
}

void ShellHooks::CreateShaderMaterials() {
  Called("CreateShaderMaterials");
  MaterialShaders::CreateStateBlocks();
}

void ShellHooks::ReleaseShaderMaterials() {
  Called("ReleaseShaderMaterials");
  MaterialShaders::Release();
  ReleaseGlassShader();
}

void ShellHooks::AnimateTextures(float real) {
  Called("AnimateTextures");
  ::AnimateTextures(real);
}

void ShellHooks::FlushOverlay() {
  Called("FlushOverlay");
  ::FlushOverlay();
}

void ShellHooks::FreeRenderBatches() {
  Called("FreeRenderBatches");
  ::FreeRenderBatches();
}

void ShellHooks::FlushWorldQuads() {
  Called("FlushWorldQuads");
  WorldQuadQueue::FreeAll();
}

void ShellHooks::DrawOverlayText(const char* text, int x, int y, std::uint32_t argb, int font) {
  Called("DrawOverlayText");
  QueueText2D(x, y, text, argb, font);
}

void ShellHooks::RenderScene() {
  Called("RenderScene");
  DrawWorldQueues();
}

// ---- Controller ----

void ShellHooks::ControllerInput(int code) {
  Called("ControllerInput");
  ConsoleHandleKey(code);
}

// ---- Console ----

void ShellHooks::CreateConsole() {
  Called("CreateConsole");
  ::CreateConsole();
}

void ShellHooks::DestroyConsole() {
  Called("DestroyConsole");
  ::DestroyConsole();
}

bool ShellHooks::HasConsole() { return ::HasConsole(); }

bool ShellHooks::IsConsoleOpen() { return ::IsConsoleOpen(); }

void ShellHooks::DrawConsole(float real) {
  Called("DrawConsole");
  ConsoleDraw(real);
}
