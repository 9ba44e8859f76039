/*
 * Supplies the default console host and the pointer through which the host in use is reached. Its
 * methods forward to the screen manager, texture cache, 2D overlay and window layer. Pictures take
 * two steps: LoadPicture hands out an index into a shared list, and DrawPicture fetches the
 * texture again from the entry at that index.
 */
#include "console/ConsoleHost.h"

#include <cmath>
#include <string>
#include <vector>

#include "game/GameModes.h"
#include "platform/window/Window.h"
#include "render/Overlay2D.h"
#include "render/Texture.h"
#include "render/TextureFont.h"
#include "rules/Cheats.h"
#include "ui/ScreenManager.h"

namespace {
ConsoleHost g_default;
ConsoleHost* g_host = &g_default;

// Pictures are kept by name and looked up in the texture cache when drawn,
// so that a cache made again never leaves a stale texture behind.
struct PictureSlot {
  std::string path;
  int width, height;
  bool blackKey;
};
std::vector<PictureSlot> g_pictures;
}  // namespace

void ConsoleHost::MarkGameCheated() { Cheats().used = true; }

bool ConsoleHost::OpenScreen(ScreenId screen) {
  ScreenManager::Open(screen);
  // The screen open afterwards decides the result, so a refused switch gives false.
  return ScreenManager::OpenScreen() == screen;
}

// The opening is evaluated first, so with a count of 2 the screen is still opened although the
// result is false.
bool ConsoleHost::OpenHireScreen(const char* const*, int count) { return OpenScreen(ScreenId::Hire) && count == 0; }

bool ConsoleHost::PurgeUnusedTextures() {
  if (!TextureCache::IsOpen()) return false;
  TextureCache::PurgeUnused();
  return true;
}

int ConsoleHost::TextHeight(const char* text, int font) { return GetTextHeight(text, font); }

int ConsoleHost::TextWidth(const char* text, int font) { return GetTextWidth(text, font); }

int ConsoleHost::LoadPicture(const char* path, int width, int height, bool blackKey) {
  if (!path || !TextureCache::IsOpen()) return -1;
  for (std::size_t i = 0; i < g_pictures.size(); ++i) {
    const PictureSlot& p = g_pictures[i];
    // All four values must match: one path at 64 x 64 and at 32 x 32 gets two indices. Entries are
    // not removed, so an index stays valid.
    if (p.path == path && p.width == width && p.height == height && p.blackKey == blackKey) return int(i);
  }
  // A failed load adds no entry, so a later call tries again.
  if (!::LoadTexture(path, {}, blackKey)) return -1;
  g_pictures.push_back({path, width, height, blackKey});
  return int(g_pictures.size()) - 1;
}

void ConsoleHost::DrawPicture(int picture, float x, float y) {
  if (picture < 0 || std::size_t(picture) >= g_pictures.size() || !TextureCache::IsOpen()) return;
  const PictureSlot& p = g_pictures[std::size_t(picture)];
  Texture* t = ::LoadTexture(p.path, {}, p.blackKey);
  if (!t) return;
  // A width of 64 over a texture 128 wide gives 0.5; a width of 0 keeps the scale at 1.
  float sx = p.width > 0 && t->displayWidth > 0 ? float(p.width) / t->displayWidth : 1.0f;
  float sy = p.height > 0 && t->displayHeight > 0 ? float(p.height) / t->displayHeight : 1.0f;
  DrawSpriteScaled(t, x, y, sx, sy);
}

void ConsoleHost::DrawText(const char* text, float x, float y, std::uint32_t argb, int font) {
  if (text) DrawText2D(int(std::lround(x)), int(std::lround(y)), text, argb, font);
}

bool ConsoleHost::KeyDown(int vk) { return plat::window::IsKeyDown(vk); }

int ConsoleHost::CharacterForKey(int vk) { return plat::window::CharacterForKey(vk); }

ConsoleHost& GetConsoleHost() { return *g_host; }

// The pointer is used unchecked, so a host must be replaced before it is destroyed.
void SetConsoleHost(ConsoleHost* host) { g_host = host ? host : &g_default; }
