// Fakes of the window layer's neighbours: a renderer that records what is
// drawn and measures with a fixed-width font, pictures with texels in memory,
// and application hooks that record what the windows ask for.
#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/GameTypeScope.h"
#include "support/TestSupport.h"
#include "ui/UiHooks.h"
#include "ui/UiRender.h"

class Texture;
class WorldObject;

struct FakePicture {
  std::string name;
  float width = 0, height = 0;  // display size
  float scaleX = 1, scaleY = 1;
  bool sub = false;
  float originX = 0, originY = 0;
  TexelFormat format = TexelFormat::kA8R8G8B8;
  // Texels of the texture that holds the picture (the master's for a sub-picture).
  int texWidth = 0, texHeight = 0;
  std::vector<std::uint32_t> texels;
  FakePicture* master = nullptr;
};

struct DrawCall {
  std::string kind;  // "sprite", "rect", "scaled", "angle", "rectangle", "text"
  std::string what;  // picture name or text
  float x = 0, y = 0;
  SpriteRect rect;
  float sx = 1, sy = 1, angle = 0;
  std::uint32_t colour = 0;
  int font = 0;
};

class FakeRenderer : public UiRenderer {
 public:
  static constexpr int kCharWidth = 8;
  static constexpr int kTextHeight = 10;

  // An opaque picture of that size under its full game path ("bmp\HUD\x.sqb").
  FakePicture* Define(const std::string& path, int width, int height, std::uint32_t texel = 0xff808080u);
  FakePicture* Find(const std::string& path);
  static Texture* Tex(FakePicture* p) { return reinterpret_cast<Texture*>(p); }
  static FakePicture* Pic(const Texture* t) { return reinterpret_cast<FakePicture*>(const_cast<Texture*>(t)); }
  // Draw calls of a kind (all when empty).
  std::vector<DrawCall> Calls(const std::string& kind = "") const;
  std::vector<std::string> Texts() const;
  bool Drew(const std::string& what) const;

  Texture* LoadBmpTexture(const char* name, const char* folder) override;
  Texture* LoadTexture(const char* name, const char* mask, bool blackKey, int limit) override;
  bool Info(const Texture* t, PictureInfo* out) override;
  bool ReadTexel(Texture* t, int x, int y, TexelFormat* format, std::uint32_t* value) override;
  Texture* CreateBlank(int width, int height) override;
  void FreeBlank(Texture* t) override;
  void ClearTexture(Texture* t) override;
  void CopyTextureRect(Texture* dst, const Texture* src, int sx, int sy, int dx, int dy, int w, int h) override;
  void RenderTextToTexture(Texture* t, int x, int y, const char* text, int font, std::uint32_t colour) override;
  void PurgeUnused() override { ++purges; }
  void DrawSprite(Texture* t, float x, float y) override;
  void DrawSpriteRect(Texture* t, const SpriteRect& r, float x, float y) override;
  void DrawSpriteScaled(Texture* t, float x, float y, float sx, float sy) override;
  void DrawSpriteAngle(Texture* t, float x, float y, float angle) override;
  void DrawSpriteRectAngle(Texture* t, const SpriteRect& r, float x, float y, float angle) override;
  void DrawText2D(int x, int y, const char* text, std::uint32_t colour, int font) override;
  int GetTextWidth(const char* text, int font) override;
  int GetTextHeight(const char* text, int font) override;

  std::map<std::string, std::unique_ptr<FakePicture>> pictures;
  std::vector<std::unique_ptr<FakePicture>> blanks;
  std::vector<DrawCall> draws;
  std::vector<std::string> rendered;  // texts drawn into pictures
  int copies = 0;
  int purges = 0;
};

class TestHooks : public UiHooks {
 public:
  bool IsAppRunning() override { return running; }
  bool IsAppActive() override { return active; }
  bool CheckDevice() override { return true; }
  void FrameStep() override;
  void PostOpenScreen(ScreenId screen) override { posted.push_back(screen); }
  bool IsLevelChanging() override { return levelChanging; }
  void SetGameState(ScreenId screen, FrameMode frameMode) override { states.push_back({screen, frameMode}); }
  int PauseBits() override { return pauseBits; }
  void SetPause(bool on) override { SetBit(0, on); }
  void SetHardPause(bool on) override { SetBit(1, on); }
  void SetSystemPause(bool on) override { SetBit(2, on); }
  void RequestSystemPause(bool on) override {
    ++systemPauseRequests;
    SetBit(2, on);
  }
  void SetModalMarker(bool on) override { modalMarker = on; }
  WorldObject* MainSelectedActor() override { return mainSelected; }
  bool IsMainSelectedPlanning() override { return planning; }
  bool RestartTalk() override { return talkPartners; }

  void SetBit(int bit, bool on) { pauseBits = on ? (pauseBits | (1 << bit)) : (pauseBits & ~(1 << bit)); }

  std::atomic<bool> running{true};
  bool active = true;
  bool levelChanging = false;
  GameTypeScope gameType;
  std::atomic<int> pauseBits{0};
  int systemPauseRequests = 0;
  std::atomic<bool> modalMarker{false};
  WorldObject* mainSelected = nullptr;
  bool planning = false;
  bool talkPartners = false;
  std::vector<ScreenId> posted;
  std::vector<std::pair<ScreenId, FrameMode>> states;
  std::atomic<int> frames{0};
  // Called from FrameStep (inside modal loops).
  void (*onFrame)(TestHooks&) = nullptr;
};

// Installs the fakes, a fresh basic controller and an 800 x 600 screen; runs
// in a fresh temporary folder.
class UiTest : public sqtest::TempFolderTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Keys held for IsKeyDown.
  static void HoldKey(int vk, bool down);
  // A key press as the window layer delivers it (the character it typed, -1 none).
  static void TypeKey(int vk, int character);
  // Press and release through the basic controller at a point.
  static void ClickAt(int x, int y);
  static void PressAt(int x, int y);
  static void ReleaseAt(int x, int y);

  FakeRenderer render_;
  TestHooks hooks_;
};
