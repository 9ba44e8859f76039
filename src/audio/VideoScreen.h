// Screen 28: a full-screen video with subtitle lines and a completion
// callback, and the player that decodes a video into a texture while the
// music pauses. A video that cannot be opened is logged and skipped: the
// screen calls its completion at once.
#pragma once
#include <memory>
#include <string>

#include "game/GameModes.h"
#include "ui/Window.h"

namespace plat::video {
class VideoPlayer;
}
class Texture;

class BinkPlayer {
 public:
  BinkPlayer();
  ~BinkPlayer();
  BinkPlayer(const BinkPlayer&) = delete;
  BinkPlayer& operator=(const BinkPlayer&) = delete;

  // A game path; false (and logged) when the file is missing or no video.
  bool Open(const char* path);
  void Close();
  bool IsOpen() const;
  // True without a video and once the last frame has had its time.
  bool IsFinished() const;
  // Moves the video on by real seconds and copies the frame then due into
  // the texture, every pixel's alpha set to `alpha`.
  void CopyFrame(float dt, int alpha);
  bool Rewind();
  Texture* GetTexture() const { return texture_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  double FrameRate() const;
  // Frames copied since the opening (tests, the developer command).
  int FramesShown() const { return framesShown_; }

 private:
  void CreateTexture();

  std::unique_ptr<plat::video::VideoPlayer> player_;
  std::string hostPath_;
  Texture* texture_ = nullptr;
  bool texturePlanar_ = false;  // D3DFMT_PLANAR420, the frames' own planes
  int width_ = 0, height_ = 0;
  int framesShown_ = 0;
};

class VideoScreen : public Window {
 public:
  static constexpr ScreenId kScreen = ScreenId::Video;
  static constexpr int kMaxLines = 10;
  static constexpr int kLineBytes = 100;  // 99 characters and the end

  VideoScreen();
  ~VideoScreen() override;

  // Lines split at every "^"; null leaves none. Parts past the tenth are
  // dropped, lines past 99 characters cut.
  void SetText(const char* text);
  // Opens the video and keeps the callback; a video that cannot be opened
  // completes at once. The completion runs once per Play.
  void Play(const char* path, void (*done)(), int flags = 0);

  bool OnKey(InputCode code) override;
  void Draw(float dt) override;

  int LineCount() const { return m_LineCount; }
  const char* Line(int i) const { return i >= 0 && i < m_LineCount ? m_Lines[i] : ""; }
  BinkPlayer& Player() { return m_Player; }

  BinkPlayer m_Player;
  void (*m_Done)() = nullptr;
  char m_Lines[kMaxLines][kLineBytes] = {};
  int m_LineCount = 0;
  float m_Scale = 1.0f;

 private:
  // Closes the video, releases the cursor and calls the completion (once).
  void Finish();
};

// The factory the screen switch registers for screen 28.
std::unique_ptr<Window> CreateVideoScreen();
// Screen 28 with the text, playing "Media\Video\herodeath.bik"; then the main menu.
void ShowDeathVideo(const char* text);
// Screen 28 playing any video (a game path) with the text; then screen `after`.
// False when the screen switch refused screen 28.
bool ShowVideo(const char* path, const char* text, ScreenId after);
// The same with a completion of the caller's (a chain of videos).
bool ShowVideoThen(const char* path, const char* text, void (*done)());
