/*
 * Stands in for the renderer, the application hooks and the keyboard, so that window code runs
 * without a device. A Texture pointer handed out here is really a FakePicture pointer, cast back
 * whenever it returns. Draw calls paint nothing but are added to one list in call order, which the
 * tests then search. SetUp installs the fakes and resets the shared screens, bindings and keys;
 * TearDown takes them out again. Input goes in either as window messages or through the basic
 * controller.
 */
#include "ui/UiTestSupport.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "core/Utility.h"
#include "platform/window/Messages.h"
#include "platform/window/Window.h"
#include "render/RenderContext.h"
#include "ui/BasicController.h"
#include "ui/KeyBindings.h"
#include "ui/ScreenManager.h"

namespace {

// Makes the map key for a path, so that storing and finding ignore case: "bmp\HUD\bar.bmp" and
// "BMP\hud\BAR.BMP" are one picture.
std::string Upper(std::string s) {
  // toupper is undefined for negative values other than EOF, which a plain char above 127 can be.
  for (char& c : s) c = char(std::toupper((unsigned char)c));
  return s;
}

// Shared by all tests in the program, so SetUp clears it; otherwise a key held in one test would
// still be down in the next.
bool g_keys[256];

bool ReadKey(int vk) { return vk > 0 && vk < 256 && g_keys[vk]; }

}  // namespace

// ---- renderer ----

FakePicture* FakeRenderer::Define(const std::string& path, int width, int height, std::uint32_t texel) {
  auto p = std::make_unique<FakePicture>();
  p->name = path;
  p->width = float(width);
  p->height = float(height);
  p->texWidth = width;
  p->texHeight = height;
  p->texels.assign(std::size_t(width) * std::size_t(height), texel);
  // Taken before the move empties p. The address holds while other pictures are added, but
  // defining the same path again destroys this picture and every pointer to it goes stale.
  FakePicture* raw = p.get();
  pictures[Upper(path)] = std::move(p);
  return raw;
}

FakePicture* FakeRenderer::Find(const std::string& path) {
  auto it = pictures.find(Upper(path));
  return it == pictures.end() ? nullptr : it->second.get();
}

Texture* FakeRenderer::LoadTexture(const char* name, const char*, bool, int) {
  const std::string path = name ? name : "";
  FakePicture* p = Find(path);
  // Any other picture is a small opaque one, so that layouts work.
  if (!p) p = Define(path, 40, 20);
  // The result is never null, and a made-up picture is stored, so loading the path again gives the
  // same pointer.
  return Tex(p);
}

Texture* FakeRenderer::LoadBmpTexture(const char* name, const char* folder) {
  // No separator is put between folder and name: the folder must end in its own backslash, as in
  // "HUD\" with "bar.bmp".
  return LoadTexture((std::string("bmp\\") + (folder ? folder : "") + (name ? name : "")).c_str(), nullptr, true, -1);
}

bool FakeRenderer::Info(const Texture* t, PictureInfo* out) {
  if (!t) return false;
  const FakePicture* p = Pic(t);
  out->width = p->width;
  out->height = p->height;
  out->scaleX = p->scaleX;
  out->scaleY = p->scaleY;
  out->subPicture = p->sub;
  out->originX = p->originX;
  out->originY = p->originY;
  return true;
}

bool FakeRenderer::ReadTexel(Texture* t, int x, int y, TexelFormat* format, std::uint32_t* value) {
  FakePicture* p = Pic(t);
  // The texels of a sub-picture are the master's, and x and y count from the master's corner; the
  // origin is not added here.
  if (p->master) p = p->master;
  // Outside the texture both outputs stay as they were.
  if (x < 0 || y < 0 || x >= p->texWidth || y >= p->texHeight) return false;
  *format = p->format;
  *value = p->texels[std::size_t(y) * std::size_t(p->texWidth) + std::size_t(x)];
  return true;
}

Texture* FakeRenderer::CreateBlank(int width, int height) {
  auto p = std::make_unique<FakePicture>();
  p->name = "blank";
  p->width = float(width);
  p->height = float(height);
  p->texWidth = width;
  p->texHeight = height;
  // All zero means fully transparent, while Define fills with an opaque texel by default. Blanks
  // are kept apart from the pictures, so Find does not see them.
  p->texels.assign(std::size_t(width) * std::size_t(height), 0);
  blanks.push_back(std::move(p));
  return Tex(blanks.back().get());
}

void FakeRenderer::FreeBlank(Texture* t) {
  // Erasing destroys the picture, so the pointer must not be used afterwards. A pointer that is
  // not a blank matches nothing.
  blanks.erase(std::remove_if(blanks.begin(), blanks.end(), [&](auto& b) { return Tex(b.get()) == t; }), blanks.end());
}

void FakeRenderer::ClearTexture(Texture* t) {
  if (t) std::fill(Pic(t)->texels.begin(), Pic(t)->texels.end(), 0u);
}

// Only counts: the texels of the target do not change, so a test cannot read back a copy.
void FakeRenderer::CopyTextureRect(Texture*, const Texture*, int, int, int, int, int, int) { ++copies; }

void FakeRenderer::RenderTextToTexture(Texture*, int, int, const char* text, int, std::uint32_t) {
  rendered.push_back(text ? text : "");
}

void FakeRenderer::DrawSprite(Texture* t, float x, float y) {
  DrawCall c;
  c.kind = "sprite";
  // A null texture is recorded too, with an empty name, so the number of calls stays true.
  c.what = t ? Pic(t)->name : "";
  c.x = x;
  c.y = y;
  draws.push_back(c);
}

void FakeRenderer::DrawSpriteRect(Texture* t, const SpriteRect& r, float x, float y) {
  DrawCall c;
  c.kind = "rect";
  c.what = t ? Pic(t)->name : "";
  c.x = x;
  c.y = y;
  c.rect = r;
  draws.push_back(c);
}

void FakeRenderer::DrawSpriteScaled(Texture* t, float x, float y, float sx, float sy) {
  DrawCall c;
  c.kind = "scaled";
  c.what = t ? Pic(t)->name : "";
  c.x = x;
  c.y = y;
  c.sx = sx;
  c.sy = sy;
  draws.push_back(c);
}

void FakeRenderer::DrawSpriteAngle(Texture* t, float x, float y, float angle) {
  DrawCall c;
  c.kind = "angle";
  c.what = t ? Pic(t)->name : "";
  c.x = x;
  c.y = y;
  c.angle = angle;
  draws.push_back(c);
}

void FakeRenderer::DrawSpriteRectAngle(Texture* t, const SpriteRect& r, float x, float y, float angle) {
  DrawCall c;
  // Kinds are compared whole, so Calls("rect") leaves these out.
  c.kind = "rectangle";
  c.what = t ? Pic(t)->name : "";
  c.x = x;
  c.y = y;
  c.rect = r;
  c.angle = angle;
  draws.push_back(c);
}

void FakeRenderer::DrawText2D(int x, int y, const char* text, std::uint32_t colour, int font) {
  DrawCall c;
  c.kind = "text";
  c.what = text ? text : "";
  c.x = float(x);
  c.y = float(y);
  c.colour = colour;
  c.font = font;
  draws.push_back(c);
}

// Control characters take no width, and the lines of a text add up: "ab\ncd" measures 4 characters
// or 32 pixels, not 16. The cast keeps characters above 127 from looking negative and being
// skipped.
int FakeRenderer::GetTextWidth(const char* text, int) {
  int n = 0;
  for (const char* p = text; p && *p; ++p)
    if ((unsigned char)*p >= 32) ++n;
  return n * kCharWidth;
}

// One line's height whatever line feeds the text holds.
int FakeRenderer::GetTextHeight(const char* text, int) { return text && *text ? kTextHeight : 0; }

std::vector<DrawCall> FakeRenderer::Calls(const std::string& kind) const {
  std::vector<DrawCall> out;
  for (const DrawCall& c : draws)
    if (kind.empty() || c.kind == kind) out.push_back(c);
  return out;
}

std::vector<std::string> FakeRenderer::Texts() const {
  std::vector<std::string> out;
  for (const DrawCall& c : draws)
    if (c.kind == "text") out.push_back(c.what);
  return out;
}

bool FakeRenderer::Drew(const std::string& what) const {
  for (const DrawCall& c : draws)
    if (c.what == what) return true;
  return false;
}

// ---- hooks ----

void TestHooks::FrameStep() {
  // Counted first, so the callback sees 1 in the first frame.
  ++frames;
  if (onFrame) onFrame(*this);
}

// ---- fixture ----

void UiTest::SetUp() {
  sqtest::TempFolderTest::SetUp();
  gRender.screenWidth = 800;
  gRender.screenHeight = 600;
  SetUiRenderer(&render_);
  SetUiHooks(&hooks_);
  SetUiController(nullptr);
  // The controller outlives a test, so it is overwritten in place with a fresh one.
  GetBasicController() = BasicController();
  ScreenManager::CloseAll();
  gScreenStack.Clear();
  KeyBindings::Clear();
  std::memset(g_keys, 0, sizeof(g_keys));
  SetKeyStateReader(ReadKey);
}

void UiTest::TearDown() {
  // Screens are closed and unregistered while the renderer and hooks are still installed, so that
  // closing code can reach them.
  ScreenManager::CloseAll();
  for (int i = 0; i < kScreenCount; ++i) ScreenManager::UnregisterScreen(ScreenId(i));
  SetUiRenderer(nullptr);
  SetUiHooks(nullptr);
  SetUiController(nullptr);
  SetKeyStateReader(nullptr);
  KeyBindings::Clear();
  sqtest::TempFolderTest::TearDown();
}

// Changes only the state that is polled and sends no message; TypeKey does the reverse. A test
// that needs both calls both.
void UiTest::HoldKey(int vk, bool down) {
  if (vk > 0 && vk < 256) g_keys[vk] = down;
}

void UiTest::TypeKey(int vk, int character) {
  plat::window::Msg m;
  m.message = plat::window::WM_KEYDOWN;
  m.wParam = plat::window::WPARAM(vk);
  m.typed = character;
  plat::window::DispatchMessage(&m);
}

void UiTest::PressAt(int x, int y) {
  BasicController& c = GetBasicController();
  c.SetCursor(x, y);
  c.OnLeftButton(true);
}

void UiTest::ReleaseAt(int x, int y) {
  BasicController& c = GetBasicController();
  c.SetCursor(x, y);
  c.OnLeftButton(false);
  // The click is a separate input, sent once the button is up. It goes out even when no press came
  // before.
  c.HandleInput(InputCode::LeftClick);
}

void UiTest::ClickAt(int x, int y) {
  PressAt(x, y);
  ReleaseAt(x, y);
}
