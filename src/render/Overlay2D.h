// The 2D overlay: every menu, HUD picture, text and screen line is queued
// during the frame and drawn once, near the end of the scene, by
// FlushOverlay in exactly the order of the calls. Consecutive sprites of one
// texture form one run; the device state changes only where the kind of item
// (sprites, texts, callbacks) changes. Coordinates are back-buffer pixels.
// Queues are bounded per frame (1000 texts, 64 callbacks, 4096 line
// vertices); what does not fit is refused with a log line. Main thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class Texture;

// A rectangle in texels of the texture's level-0 picture.
struct TexRect {
  float left = 0, right = 0, top = 0, bottom = 0;
};

// Sprite vertex: XYZRHW | TEX1 (260), 24 bytes; screen line vertex: XYZRHW | DIFFUSE (68), 20 bytes.
struct SpriteVertex {
  float x, y, z, rhw, u, v;
};
struct ScreenLineVertex {
  float x, y, z, rhw;
  std::uint32_t colour;
};
static_assert(sizeof(SpriteVertex) == 24 && sizeof(ScreenLineVertex) == 20);

// Mirror flags of the sprite operations.
enum : int { kSpriteMirrorX = 1, kSpriteMirrorY = 2 };

using OverlayCallback = void (*)(std::intptr_t a, std::intptr_t b);

class Overlay2D {
 public:
  static constexpr int kMaxTexts = 1000;
  static constexpr int kMaxCallbacks = 64;
  static constexpr int kMaxLineVertices = 4096;

  struct SpriteRun {
    int index;
    Texture* texture;
    std::vector<SpriteVertex> quads;  // four vertices a quad, strip order
  };
  struct TextEntry {
    int index;
    std::string text;
    int x, y;
    std::uint32_t colour;
    int font;
  };
  struct CallbackEntry {
    int index;
    OverlayCallback function;
    std::intptr_t a, b;
  };

  // Queued items, for tests and tools.
  const std::vector<SpriteRun>& Runs() const { return runs_; }
  const std::vector<TextEntry>& Texts() const { return texts_; }
  const std::vector<CallbackEntry>& Callbacks() const { return callbacks_; }
  const std::vector<ScreenLineVertex>& Lines() const { return lines_; }
  int NextIndex() const { return index_; }

  void QueueQuad(Texture* texture, const TexRect& rect, float x, float y, float sx, float sy, float angle, bool rotated,
                 int flags);
  bool QueueText(int x, int y, const char* text, std::uint32_t colour, int font);
  bool QueueCallback(OverlayCallback function, std::intptr_t a, std::intptr_t b);
  void AddLine(int x0, int y0, int x1, int y1, std::uint32_t colour0, std::uint32_t colour1);
  void FlushLines();
  void Flush();
  void Clear();
  void ClearTexts();
  void ClearRuns();
  void ClearLines();

 private:
  bool Refuse(const char* what, int capacity);

  int index_ = 0;
  std::vector<SpriteRun> runs_;
  std::vector<TextEntry> texts_;
  std::vector<CallbackEntry> callbacks_;
  std::vector<ScreenLineVertex> lines_;
  int lineRunStart_ = 0;
  bool lineRunOpen_ = false;
  bool refusedThisFrame_ = false;
};

extern Overlay2D gOverlay;

// ---- sprites (the top-left corner at x, y; angles in radians) ----
void DrawSprite(Texture* texture, float x, float y);
void DrawSpriteScaled(Texture* texture, float x, float y, float sx, float sy);
void DrawSpriteRect(Texture* texture, const TexRect& rect, float x, float y);
void DrawSpriteUV(Texture* texture, const TexRect& rect, float x, float y, float sx, float sy);
void DrawSpriteFlags(Texture* texture, float x, float y, float sx, float sy, int flags);
void DrawSpriteRectRotated(Texture* texture, const TexRect& rect, float x, float y, float angle);
void DrawSpriteRotatedUnscaled(Texture* texture, float x, float y, float angle);
void DrawSpriteRotated(Texture* texture, float x, float y, float sx, float sy, float angle);

// ---- texts, callbacks, lines ----
// Colour -1 (0xFFFFFFFF) is opaque white; font is one of the eleven indices.
void DrawText2D(int x, int y, const char* text, std::uint32_t colour, int font);
void QueueText2D(int x, int y, const char* text, std::uint32_t colour, int font);
// Splits at '^' into lines of at most 255 characters, each lower by the height of the one before.
void DrawTextLines2D(int x, int y, const char* text, std::uint32_t colour, int font);
void QueueOverlayCallback(OverlayCallback function, std::intptr_t a, std::intptr_t b);
void DrawLine2D(int x0, int y0, int x1, int y1, std::uint32_t colour0, std::uint32_t colour1);
void FlushLines2D();
// The screen-line callback: draws the line vertices first..end-1 as a line list.
void DrawLines2DCallback(std::intptr_t first, std::intptr_t end);
void FlushOverlay();
// Empties the text queue (the fonts' shared objects are going away).
void ClearTextQueue();

// Copies a rectangle of 32-bit texels between level 0 of two textures, then pins the destination.
void CopyTextureRect(Texture* dst, int dstX, int dstY, Texture* src, int srcX, int srcY, int width, int rows);

// Device hooks (creation and reset; loss and program end).
void CreateSpriteStateBlock();
void ReleaseSpriteStateBlock();
