/*
 * Thin helpers over the platform layer that probe or empty files, vet typed file names and answer
 * key and version queries. They share only the key-reader pointer, so IsKeyDown answers false
 * until SetKeyStateReader has been called.
 */
#include "core/Utility.h"

#include <cstdio>
#include <cstring>

#include "core/Log.h"
#include "core/Random.h"
#include "platform/fs/FileSystem.h"
#include "platform/msgbox/MessageBox.h"
#include "platform/system/System.h"

namespace {
KeyStateReader g_keyReader = nullptr;
}  // namespace

bool IsSafeConsoleFileName(const char* name) {
  if (!name || !*name) return false;
  for (const char* p = name; *p; ++p) {
    // Without the cast, bytes above 0x7F could turn negative and fail as control characters; this
    // way accented names pass.
    unsigned char c = static_cast<unsigned char>(*p);
    if (c < 0x20 || c == 0x7F || std::strchr("\\/:*?\"<>|", c)) return false;
  }
  return std::strstr(name, "..") == nullptr;
}

bool FileExists(std::string_view path) {
  FILE* f = plat::fs::Open(path, "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

bool TruncateFile(std::string_view path) {
  FILE* f = plat::fs::Open(path, "w+b");
  if (!f) return false;
  // Closing can fail too, and then the file does not count as emptied.
  return std::fclose(f) == 0;
}

bool IsKeyDown(int virtualKey) {
  if (virtualKey < 0 || !g_keyReader) return false;
  return g_keyReader(virtualKey);
}

void SetKeyStateReader(KeyStateReader reader) { g_keyReader = reader; }
KeyStateReader KeyStateReaderInUse() { return g_keyReader; }

bool GetWindowsVersionText(std::string& out) {
  std::string text = plat::system::VersionText();
  // On failure out keeps its old text.
  if (text.empty()) return false;
  out = std::move(text);
  return true;
}

void TestCallBack() { plat::msgbox::MessageBox("Test callback!", "", plat::msgbox::MB_OK); }
