// A recording device installed as the rendering core's device, in a fresh
// temporary game folder, with helpers that write small pictures.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Log.h"
#include "core/Options.h"
#include "platform/d3d/RecordingDevice.h"
#include "platform/fs/FileSystem.h"
#include "render/Picture.h"
#include "render/RenderContext.h"
#include "render/Texture.h"
#include "support/RecordingDeviceScope.h"
#include "support/TestSupport.h"

namespace rtest {

// Every RenderTest starts from reset globals and a new device, and TearDown undoes this in an
// order that matters. The core reaches the test through two hooks: it asks clock_ for the frame
// number, which a test moves by assigning gFrame, and it sends log lines to CaptureLog, which
// LogCount later searches.
inline int gFrame = 0;
inline int Frame() { return gFrame; }
inline std::vector<std::string> gLogLines;
inline void CaptureLog(const char* line, std::uint32_t) { gLogLines.push_back(line); }

inline Picture Solid(int w, int h, std::uint32_t argb) {
  Picture p;
  p.width = w;
  p.height = h;
  p.pixels.assign(std::size_t(w) * h, argb);
  return p;
}

inline void WritePicture(const std::string& gamePath, const Picture& p, bool tga = false) {
  std::vector<std::uint8_t> bytes;
  if (tga)
    WriteTga(p, bytes);
  else
    WriteBmp(p, bytes, p.hasAlpha);
  // Either separator counts, and the last one is cut off: bmp\HUD\x.bmp makes the folder bmp\HUD,
  // while a bare name makes none.
  const std::size_t slash = gamePath.find_last_of("\\/");
  if (slash != std::string::npos) plat::fs::MakeFolder(gamePath.substr(0, slash));
  // A failed ASSERT returns from this helper only, so the calling test carries on without the
  // file.
  ASSERT_TRUE(plat::fs::WriteAtomic(gamePath, bytes.data(), bytes.size()));
}

inline void WriteText(const std::string& gamePath, const std::string& text) {
  const std::size_t slash = gamePath.find_last_of("\\/");
  if (slash != std::string::npos) plat::fs::MakeFolder(gamePath.substr(0, slash));
  ASSERT_TRUE(plat::fs::WriteAtomic(gamePath, text.data(), text.size()));
}

// The frame counter the test sets (gFrame).
struct TestRenderHooks : RenderHooks {
  int FrameCounter() override { return Frame(); }
};

class RenderTest : public sqtest::TempFolderTest {
 protected:
  TestRenderHooks clock_;
  void SetUp() override {
    sqtest::TempFolderTest::SetUp();
    gRender = RenderContext{};
    scope_ = std::make_unique<sqtest::RecordingDeviceScope>(800, 600);
    device_ = scope_->Device();
    SetRenderHooks(&clock_);
    gFrame = 0;
    gConfig.SetDefaults();
    // Must follow SetDefaults, which would otherwise overwrite it.
    gConfig.TextureFormat = fmtA8R8G8B8;
    gLogLines.clear();
    SetLogConsoleHook(&CaptureLog);
    plat::fs::InvalidateCache();
  }
  void TearDown() override {
    // Cached textures go first, while the device that made them still exists.
    TextureCache::Free();
    SetLogConsoleHook(nullptr);
    // clock_ is a member of the fixture, so the core must not keep its address past the test.
    SetRenderHooks(nullptr);
    scope_.reset();
    device_ = nullptr;
    gRender = RenderContext{};
    sqtest::TempFolderTest::TearDown();
  }
  // Counts lines, not occurrences: a line holding the text twice adds one.
  int LogCount(const std::string& part) const {
    int n = 0;
    for (const auto& l : gLogLines) n += l.find(part) != std::string::npos;
    return n;
  }
  std::unique_ptr<sqtest::RecordingDeviceScope> scope_;
  // Borrowed from scope_; a test that reopens the scope has to fetch it again.
  plat::d3d::RecordingDevice* device_ = nullptr;
};

}  // namespace rtest
