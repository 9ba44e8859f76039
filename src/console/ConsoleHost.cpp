#include "console/ConsoleHost.h"

#include <cstring>

#include "platform/window/Window.h"
#include "render/Texture.h"

namespace {
ConsoleHost g_default;
ConsoleHost* g_host = &g_default;
}  // namespace

bool ConsoleHost::PurgeUnusedTextures() {
  if (!TextureCache::IsOpen()) return false;
  TextureCache::PurgeUnused();
  return true;
}

int ConsoleHost::TextWidth(const char* text, int /*font*/) { return text ? 8 * int(std::strlen(text)) : 0; }

bool ConsoleHost::KeyDown(int vk) { return plat::window::IsKeyDown(vk); }

int ConsoleHost::CharacterForKey(int vk) { return plat::window::CharacterForKey(vk); }

ConsoleHost& GetConsoleHost() { return *g_host; }

void SetConsoleHost(ConsoleHost* host) { g_host = host ? host : &g_default; }
