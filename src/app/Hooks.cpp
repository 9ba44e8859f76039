#include "app/Hooks.h"

#include "core/HookTable.h"

#include "core/Log.h"

#include "app/ActorDevCommands.h"
#include "app/AppItemHooks.h"
#include "app/DevCommands.h"
#include "app/DevModel.h"
#include "app/SenseDevCommands.h"
#include "console/Console.h"
#include "items/ItemDefs.h"
#include "items/ItemTables.h"
#include "models/ActorModel.h"
#include "models/MeshObject.h"
#include "models/ModelRef.h"
#include "platform/window/Window.h"
#include "render/MaterialShaders.h"
#include "render/Overlay2D.h"
#include "render/RenderBatch.h"
#include "render/Texture.h"
#include "render/TextureFont.h"
#include "ui/BasicController.h"
#include "ui/KeyBindings.h"
#include "ui/MessageBox.h"
#include "ui/ScreenManager.h"
#include "ui/TextList.h"

namespace {
bool g_rightHeld = false;

// A modal box needs a window to be answered in; without one (headless runs,
// tools) it would wait for ever.
bool CanAsk() { return plat::window::HasWindow(); }

void RegisterShellCommands(Console& console) {
  RegisterDeveloperCommands(console);
  RegisterActorDevCommands(console);
  RegisterActionDevCommands(console);
  RegisterSenseDevCommands(console);
}

// The console with the shell's developer commands.
void EnsureConsole() {
  if (::HasConsole()) return;
  // The developer commands join before "autoexec" runs, so that it may use them.
  SetConsoleExtraCommands(&RegisterShellCommands);
  ::CreateConsole();
}
}  // namespace

ShellHooks& Hooks() { return HookSlot<ShellHooks>::Get(); }

void SetShellHooks(ShellHooks* hooks) { HookSlot<ShellHooks>::Set(hooks); }

// ---- Models ----

void ShellHooks::LoadModelPacks() {
  Called("LoadModelPacks");
  OpenModelPacks();
}

void ShellHooks::CreateActorModelCache() {
  Called("CreateActorModelCache");
  InitActorModelCache();
}

void ShellHooks::FreeModelPacks() {
  Called("FreeModelPacks");
  FreeDevModel();
  CloseModelPacks();
  FreeActorModelCache();
}

void ShellHooks::DrawDeveloperModel(float real) {
  Called("DrawDeveloperModel");
  DrawDevModel(real);
}

void ShellHooks::CreateMeshStateBlock() {
  Called("CreateMeshStateBlock");
  ::CreateMeshStateBlock();
}

void ShellHooks::ReleaseMeshStateBlock() {
  Called("ReleaseMeshStateBlock");
  DeleteMeshStateBlock();
}

void ShellHooks::LoadDefaultActorModel() {
  Called("LoadDefaultActorModel");
  ::LoadDefaultActorModel();
}

void ShellHooks::FreeDefaultActorModel() {
  Called("FreeDefaultActorModel");
  ::FreeDefaultActorModel();
}

void ShellHooks::RelinkCachedModels() {
  Called("RelinkCachedModels");
  ::RelinkCachedModels();
}

void ShellHooks::UnlinkCachedModels() {
  Called("UnlinkCachedModels");
  ::UnlinkCachedModels();
}

// ---- Rendering core ----

void ShellHooks::InitTextureCache() {
  Called("InitTextureCache");
  TextureCache::Init();
}

void ShellHooks::FreeTextureCache() {
  Called("FreeTextureCache");
  // Only the device textures go: the world, models and screens keep their
  // handles across a device, and the handles load again on the next device.
  TextureCache::ReleaseDevice();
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

// ---- User interface ----

void ShellHooks::OpenScreen(int screen) {
  Called("OpenScreen");
  ScreenManager::Open(screen);
}

void ShellHooks::DeletePendingScreen() {
  Called("DeletePendingScreen");
  ScreenManager::DeletePrevious();
}

bool ShellHooks::IsModalLoopRunning() { return ScreenManager::IsModal(); }

void ShellHooks::UpdateScreen(float real) {
  Called("UpdateScreen");
  ScreenManager::Draw(real);
}

bool ShellHooks::ScrollFocusedList(float steps) {
  Called("ScrollFocusedList");
  // The open console's output lies over every screen.
  if (gConsole && gConsole->IsOpen()) return gConsole->ScrollOutput(steps);
  return ScreenManager::ScrollByWheel(steps);
}

void ShellHooks::ScreenWheel(float steps) {
  Called("ScreenWheel");
  ScreenManager::OnWheel(steps);
}

void ShellHooks::CloseAllScreens() {
  Called("CloseAllScreens");
  ScreenManager::CloseAll();
}

bool ShellHooks::AskYesNo(const char* text) {
  Called("AskYesNo");
  if (!CanAsk()) {
    LogMessage(4, "No window to ask in; answering No: %s", text ? text : "");
    return false;
  }
  return MessageBoxWindow::Show(text ? text : "", mbYes | mbNo) == mbYes;
}

void ShellHooks::ShowMessage(const char* line1, const char* line2) {
  Called("ShowMessage");
  if (!CanAsk()) {
    LogMessage(4, "No window to show a message in: %s %s", line1 ? line1 : "", line2 ? line2 : "");
    return;
  }
  MessageBoxWindow* box = MessageBoxWindow::Create(mbOk);
  if (TextList* text = box->Text()) {
    text->AddJoinedFont(line1 ? line1 : "", "<bmp\\HUD\\MessageBox\\ErrorSign.sqb>", 0xFF000000u, 3, 0);
    // The second line may hold a name typed by the player: no pictures in it.
    if (line2 && *line2) text->AddLine(line2, 0xFF000000u, 2, 0, false);
  }
  box->RunModal(true);
}

// ---- Controller ----

void ShellHooks::ControllerInput(int code) {
  Called("ControllerInput");
  // The console takes every code while it is open (and its own key always).
  EnsureConsole();
  if (ConsoleHandleKey(code)) return;
  GetBasicController().HandleInput(code);
}

void ShellHooks::TypeCharacter(int c) {
  Called("TypeCharacter");
  if (gConsole && gConsole->IsOpen()) {
    gConsole->TypeCharacter(c);
    return;
  }
  ScreenManager::TypeCharacter(c);
}

void ShellHooks::ControllerMouse() {
  Called("ControllerMouse");
  GetBasicController().HandleMouse();
}

void ShellHooks::ControllerLeftButton(bool down) {
  Called("ControllerLeftButton");
  BasicController& c = GetBasicController();
  // The press lands where the pointer is now, not where the last frame saw it.
  c.HandleMouse();
  c.OnLeftButton(down);
}

void ShellHooks::ControllerRightButton(bool down) {
  Called("ControllerRightButton");
  // The window procedure may report one press twice (camera turning).
  if (down == g_rightHeld) return;
  g_rightHeld = down;
  BasicController& c = GetBasicController();
  c.HandleMouse();
  c.OnRightButton(down);
}

void ShellHooks::LoadKeyBindings() {
  Called("LoadKeyBindings");
  KeyBindings::Load();
}

void ShellHooks::ClearKeyBindings() {
  Called("ClearKeyBindings");
  KeyBindings::Clear();
}

int ShellHooks::ActionForKey(int vk) {
  Called("ActionForKey");
  return KeyBindings::ActionForKey(vk);
}

// ---- Console ----

// ---- Items ----

void ShellHooks::LoadItemTables() {
  Called("LoadItemTables");
  ::LoadItemTables();
}

void ShellHooks::BuildItemDefs() {
  Called("BuildItemDefs");
  ::BuildItemDefs();
}

void ShellHooks::FreeItemDefs() {
  Called("FreeItemDefs");
  ::FreeItemDefs();
}

void ShellHooks::FreeWeaponInfos() {
  Called("FreeWeaponInfos");
  ::FreeWeaponInfos();
}

bool ShellHooks::HasItemDef(const char* name) {
  Called("HasItemDef");
  return name && FindItemDef(name) != nullptr;
}

// ---- Console ----

void ShellHooks::CreateConsole() {
  Called("CreateConsole");
  EnsureConsole();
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
