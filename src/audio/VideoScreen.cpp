/*
 * A video plays on a screen of its own, with optional lines of text, and a callback decides what
 * follows. ShowVideoThen opens the screen, then sets the text and starts the player; each Draw
 * advances the video and copies its frame into a texture. The video's end, a key or a failed
 * opening all lead to VideoScreen::Finish, which closes the player before it runs the callback.
 * Music is paused while a video is open and resumed by the player's Close.
 */
#include "audio/VideoScreen.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "audio/AudioServices.h"
#include "audio/MusicStreamPlayer.h"
#include "core/Log.h"
#include "game/GameModes.h"
#include "platform/d3d/Device.h"
#include "platform/fs/FileSystem.h"
#include "platform/video/Video.h"
#include "render/RenderContext.h"
#include "render/Texture.h"
#include "ui/ScreenManager.h"
#include "ui/UiRender.h"

namespace d3d = plat::d3d;

namespace {

constexpr const char* kDeathVideo = "Media\\Video\\herodeath.bik";
// The screen a video goes on to (the completion is a plain function).
ScreenId gAfterVideo = ScreenId::MainMenu;
// The target is read when the video ends, so the latest ShowVideo call decides it.
void OpenScreenAfterVideo() { ScreenManager::Open(gAfterVideo); }

}  // namespace

// ---- the player ----

BinkPlayer::BinkPlayer() = default;

BinkPlayer::~BinkPlayer() { Close(); }

bool BinkPlayer::Open(const char* path) {
  // The earlier video is closed first, so a failed opening leaves the player closed with the music
  // running again.
  Close();
  if (!path || !*path) return false;
  std::error_code ec;
  const std::filesystem::path host = plat::fs::Resolve(path);
  if (!std::filesystem::is_regular_file(host, ec)) {
    LogMessage(4, "%s: no such video, skipped", path);
    return false;
  }
  std::string why;
  // Frames come as their decoder's planes where the device converts them to
  // colour as it draws (no conversion on this side).
  const bool planar = gRender.device != nullptr;
  player_ = plat::video::VideoPlayer::Open(host.string(), true, &why, planar);
  if (!player_) {
    LogMessage(4, "%s: not a video that plays (%s), skipped", path, why.c_str());
    return false;
  }
  hostPath_ = path;
  width_ = player_->Width();
  height_ = player_->Height();
  // The path and size must be stored before CreateTexture, which uses them for the texture and its
  // log line.
  framesShown_ = 0;
  CreateTexture();
  if (player_->Planar() && !texture_) {
    // No planar texture after all: the frames come as colour.
    player_ = plat::video::VideoPlayer::Open(host.string(), true, &why, false);
    if (!player_) {
      LogMessage(4, "%s: not a video that plays (%s), skipped", path, why.c_str());
      return false;
    }
    CreateTexture();
  }
  // The pause comes after the last failure return. Close resumes music only if a player exists, so
  // a pause here is matched by a resume there.
  if (gMusicStreamPlayer) gMusicStreamPlayer->PauseAll();
  return true;
}

// On failure texture_ stays null. A refused planar texture is not logged here because Open tries
// again with colour frames; without a colour texture the video still runs to its end, only with no
// picture.
void BinkPlayer::CreateTexture() {
  if (!gRender.device) return;
  d3d::Texture* t = nullptr;
  if (player_->Planar()) {
    if (d3d::Failed(gRender.device->CreateTexture(std::uint32_t(width_), std::uint32_t(height_), 1,
                                                  d3d::D3DUSAGE_DYNAMIC, d3d::D3DFMT_PLANAR420, d3d::D3DPOOL_MANAGED,
                                                  &t)))
      return;
  } else if (d3d::Failed(gRender.device->CreateTexture(std::uint32_t(width_), std::uint32_t(height_), 1,
                                                       d3d::D3DUSAGE_DYNAMIC, d3d::D3DFMT_A8R8G8B8,
                                                       d3d::D3DPOOL_MANAGED, &t)) &&
             d3d::Failed(gRender.device->CreateTexture(std::uint32_t(width_), std::uint32_t(height_), 1, 0,
                                                       d3d::D3DFMT_A8R8G8B8, d3d::D3DPOOL_MANAGED, &t)))
    t = nullptr;
  if (!t) {
    LogMessage(4, "%s: no texture of %d x %d for the video", hostPath_.c_str(), width_, height_);
    return;
  }
  texture_ = Texture::WrapDeviceTexture(t);
  texture_->pinned = true;
  texturePlanar_ = player_->Planar();
  // Gives up the reference that the device's CreateTexture handed to this function, now that the
  // wrapper has been made.
  t->Release();
}

void BinkPlayer::Close() {
  if (!player_) return;
  // The failure state and path are read while the player still exists; the reset on the next line
  // ends it.
  if (player_->Failed()) LogMessage(4, "%s: the video is damaged; the rest was skipped", hostPath_.c_str());
  player_.reset();
  delete texture_;
  texture_ = nullptr;
  if (gMusicStreamPlayer) gMusicStreamPlayer->ResumeAll();
}

double BinkPlayer::FrameRate() const { return player_ ? player_->FrameRate() : 25.0; }

bool BinkPlayer::IsOpen() const { return player_ != nullptr; }

bool BinkPlayer::IsFinished() const { return !player_ || player_->IsFinished(); }

void BinkPlayer::CopyFrame(float dt, int alpha) {
  if (!player_) return;
  // The player is stepped even without a texture, so a video that cannot be shown still reaches
  // its end. With no frame returned, the texture keeps its last picture.
  const plat::video::Frame* f = player_->Step(dt, std::uint8_t(std::clamp(alpha, 0, 255)));
  if (!f) return;
  ++framesShown_;
  d3d::Texture* t = texture_ ? texture_->GetDeviceTexture() : nullptr;
  if (!t) return;
  d3d::D3DLOCKED_RECT locked{};
  if (d3d::Failed(t->LockRect(0, &locked, nullptr, 0)) || !locked.pBits) return;
  // A frame of another layout or size would overrun the locked texture, and a short pixel buffer
  // would be read past its end. A colour frame of 640 x 480 needs 1228800 bytes. The texture is
  // unlocked on this way out too.
  if (f->planar != texturePlanar_ || f->width != width_ || f->height != height_ ||
      (!f->planar && f->pixels.size() < std::size_t(f->width) * std::size_t(f->height) * 4)) {
    t->UnlockRect(0);
    return;
  }
  if (f->planar) {
    // The decoder's planes straight into the texture's rows.
    f->CopyPlanarTo(static_cast<std::uint8_t*>(locked.pBits), std::size_t(locked.Pitch));
    t->UnlockRect(0);
    return;
  }
  // Rows are copied one by one because the texture's pitch may be larger than the picture's row:
  // 640 pixels take 2560 bytes, while the next texture row may start further on.
  const std::size_t row = std::size_t(f->width) * 4;
  for (int y = 0; y < f->height; ++y)
    std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + std::ptrdiff_t(y) * locked.Pitch,
                f->pixels.data() + std::size_t(y) * row, row);
  t->UnlockRect(0);
}

// Open closes the current player and writes hostPath_, so it is given a copy of the path rather
// than a pointer into that member.
bool BinkPlayer::Rewind() {
  if (!player_ || hostPath_.empty()) return false;
  // The decoder runs ahead on its own thread: a fresh one starts at frame 0.
  const std::string path = hostPath_;
  return Open(path.c_str());
}

// ---- the screen ----

VideoScreen::VideoScreen() { m_ScreenNumber = kScreen; }

// Destroying the screen does not run the callback; only Finish does.
VideoScreen::~VideoScreen() {
  GetAudioServices().ReleaseCursorCapture();
  m_Player.Close();
}

// Each '^' starts a new line, so "one^two" gives two lines and an empty text gives one empty line,
// while null gives none. Long lines are cut to kLineBytes - 1 bytes, and the zeroed array supplies
// the terminator. Text after kMaxLines lines is dropped.
void VideoScreen::SetText(const char* text) {
  m_LineCount = 0;
  std::memset(m_Lines, 0, sizeof m_Lines);
  if (!text) return;
  const char* at = text;
  while (m_LineCount < kMaxLines) {
    const char* end = std::strchr(at, '^');
    const std::size_t n = end ? std::size_t(end - at) : std::strlen(at);
    std::memcpy(m_Lines[m_LineCount], at, std::min(n, std::size_t(kLineBytes - 1)));
    ++m_LineCount;
    if (!end) break;
    at = end + 1;
  }
}

void VideoScreen::Play(const char* path, void (*done)(), int) {
  // The callback is stored before the opening, because a video that cannot be opened goes straight
  // to Finish, which must find it.
  m_Done = done;
  if (!m_Player.Open(path)) return Finish();
  // The pointer is free while the video runs.
  GetAudioServices().ReleaseCursorCapture();
}

void VideoScreen::Finish() {
  GetAudioServices().ReleaseCursorCapture();
  m_Player.Close();
  // The member is cleared before the call, so a second Finish cannot run the callback again, and a
  // callback that starts another video does not have its new one wiped.
  void (*done)() = m_Done;
  m_Done = nullptr;
  // The last act: the callback may open the next screen.
  if (done) done();
}

bool VideoScreen::OnKey(InputCode) {
  Finish();
  return true;
}

void VideoScreen::Draw(float dt) {
  if (!m_Player.IsOpen()) return;
  // Drawing stops right after Finish, since the callback may already have opened another screen.
  if (m_Player.IsFinished()) return Finish();
  // A long frame (the level unloading) does not skip the video's start.
  m_Player.CopyFrame(std::min(dt, 0.1f), 255);
  UiRenderer& r = UiRender();
  const int sw = UiScreenWidth(), sh = UiScreenHeight();
  if (Texture* t = m_Player.GetTexture()) {
    // The scaled picture is centred: 640 pixels at scale 1 on a screen 1024 wide start at x = 192.
    const float w = float(m_Player.Width()) * m_Scale, h = float(m_Player.Height()) * m_Scale;
    r.DrawSpriteScaled(t, (float(sw) - w) / 2, (float(sh) - h) / 2, m_Scale, m_Scale);
  }
  if (m_LineCount == 0) return;
  const int font = 1;
  int widest = 0;
  for (int i = 0; i < m_LineCount; ++i) widest = std::max(widest, r.GetTextWidth(m_Lines[i], font));
  const int lineHeight = r.GetTextHeight("H", font);
  const int x = (sw - widest) / 2;
  // The block of lines ends 10 pixels above the bottom edge: two lines of 16 on a height of 768
  // start at 726. The lines share one left edge, set by the widest.
  const int y = sh - lineHeight * m_LineCount - 10;
  for (int i = 0; i < m_LineCount; ++i) r.DrawText2D(x, y + i * lineHeight, m_Lines[i], 0xffffffffu, font);
}

std::unique_ptr<Window> CreateVideoScreen() { return std::make_unique<VideoScreen>(); }

bool ShowVideo(const char* path, const char* text, ScreenId after) {
  // Set before the video starts, because a video that cannot be opened runs the callback inside
  // the next call.
  gAfterVideo = after;
  return ShowVideoThen(path, text, &OpenScreenAfterVideo);
}

bool ShowVideoThen(const char* path, const char* text, void (*done)()) {
  ScreenManager::Open(VideoScreen::kScreen);
  auto* screen = dynamic_cast<VideoScreen*>(ScreenManager::Instance(VideoScreen::kScreen));
  // False means that the callback has not been run, so the caller must move on itself, as
  // ShowDeathVideo does. A video that fails to open still gives true, since Finish has then run
  // the callback.
  if (!screen || ScreenManager::Current() != screen) {
    LogMessage(4, "The video screen did not open; %s skipped", path ? path : "");
    return false;
  }
  screen->SetText(text);
  screen->Play(path, done);
  return true;
}

void ShowDeathVideo(const char* text) {
  if (!ShowVideo(kDeathVideo, text, ScreenId::MainMenu)) ScreenManager::Open(ScreenId::MainMenu);
}
