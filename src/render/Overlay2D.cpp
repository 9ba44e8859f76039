/*
 * Collects sprites, texts, callbacks and screen lines in queues and draws them later in the order
 * they were asked for. The free functions feed gOverlay, where a sprite run, text or callback
 * takes its number from one shared counter, and Flush merges the three queues by that number.
 * Lines pile up in an open run, which FlushLines turns into a callback over a range of vertices.
 * Runs keep bare texture pointers, so a texture must outlive its queued sprites. The state blocks
 * must exist before Flush, which otherwise skips setting the sprite states and putting the earlier
 * ones back.
 */
#include "render/Overlay2D.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Log.h"
#include "platform/d3d/Device.h"
#include "platform/d3d/Texels.h"
#include "render/RenderBatch.h"
#include "render/RenderContext.h"
#include "render/Texture.h"
#include "render/TextureFont.h"

namespace d3d = plat::d3d;

Overlay2D gOverlay;

namespace {

// XYZRHW vertices are already in screen space, so no matrix applies to them.
constexpr std::uint32_t kSpriteFvf = d3d::D3DFVF_XYZRHW | d3d::D3DFVF_TEX1;
constexpr std::uint32_t kLineFvf = d3d::D3DFVF_XYZRHW | d3d::D3DFVF_DIFFUSE;

std::uint32_t gSpriteBlock = 0;
// The states that sprites and texts change, saved before the overlay and
// put back after it (and around callbacks).
std::uint32_t gOverlaySavedBlock = 0;
// Kept between runs so that its memory is reused; the contents matter only until the draw call
// returns.
std::vector<SpriteVertex> gScratch;

// Only the choice of states counts here, since Flush captures the live values over the recorded
// ones before it applies the block. A state added to the sprite block must be added here too, or
// it would leak into the drawing after the overlay.
void RecordSaved(d3d::Device* dev) {
  dev->BeginStateBlock();
  dev->SetRenderState(d3d::D3DRS_ZENABLE, d3d::D3DZB_TRUE);
  dev->SetRenderState(d3d::D3DRS_ALPHATESTENABLE, 0);
  dev->SetRenderState(d3d::D3DRS_ALPHAREF, 0);
  dev->SetRenderState(d3d::D3DRS_ALPHAFUNC, d3d::D3DCMP_ALWAYS);
  dev->SetTextureStageState(0, d3d::D3DTSS_COLOROP, d3d::D3DTOP_MODULATE);
  dev->SetTextureStageState(0, d3d::D3DTSS_ALPHAOP, d3d::D3DTOP_SELECTARG1);
  dev->SetTextureStageState(0, d3d::D3DTSS_MAGFILTER, d3d::D3DTEXF_LINEAR);
  dev->SetTextureStageState(0, d3d::D3DTSS_MINFILTER, d3d::D3DTEXF_LINEAR);
  dev->EndStateBlock(&gOverlaySavedBlock);
}

}  // namespace

// ---------------------------------------------------------------------------
// Queues

bool Overlay2D::Refuse(const char* what, int capacity) {
  // One line a frame: a runaway screen would otherwise flood the log.
  if (!refusedThisFrame_)
    LogMessage(5, "Overlay: more than %d %s in one frame; the rest are not drawn", capacity, what);
  // Stays set until Clear, so after one refusal a different full queue is silent as well for that
  // frame.
  refusedThisFrame_ = true;
  return false;
}

// Resolves the texture to its outermost master, computes four screen corners and appends them to
// the current run or to a new one.
void Overlay2D::QueueQuad(Texture* texture, const TexRect& rect, float x, float y, float sx, float sy, float angle,
                          bool rotated, int flags) {
  // Lines added earlier must take their number before this sprite does, or they would be drawn on
  // top of it.
  FlushLines();
  if (!texture) return;
  Texture* t = texture;
  TexRect r = rect;
  // A sub-picture is its master's rectangle at the sub-picture's display size.
  for (int depth = 0; depth < 16 && t->subPicture && t->master; ++depth) {
    const float kx = t->scaleX != 0 ? t->scaleX : 1, ky = t->scaleY != 0 ? t->scaleY : 1;
    r = {r.left / kx + t->left, r.right / kx + t->left, r.top / ky + t->top, r.bottom / ky + t->top};
    sx *= kx;
    sy *= ky;
    t = t->master;
  }
  const float w = (r.right - r.left) * sx, h = (r.bottom - r.top) * sy;
  // The rectangle is measured against the display size: 64..128 of a width of 256 gives u
  // 0.25..0.5. A size of 0 counts as 1 to avoid dividing by zero.
  const float dw = t->displayWidth != 0 ? t->displayWidth : 1, dh = t->displayHeight != 0 ? t->displayHeight : 1;
  float u0 = r.left / dw, u1 = r.right / dw, v0 = r.top / dh, v1 = r.bottom / dh;
  if (flags & kSpriteMirrorX) std::swap(u0, u1);
  if (flags & kSpriteMirrorY) std::swap(v0, v1);
  // Strip order: bottom-left, top-left, bottom-right, top-right; the half
  // pixel maps texels onto pixels.
  float px[4], py[4];
  if (!rotated) {
    px[0] = px[1] = x - 0.5f;
    px[2] = px[3] = x + w - 0.5f;
    py[0] = py[2] = y + h - 0.5f;
    py[1] = py[3] = y - 0.5f;
  } else {
    // Turns about the centre of the scaled quad, not about x, y. As y grows downwards, a positive
    // angle turns clockwise: a 100 by 20 quad at 0, 0 turned by a quarter has its bottom-left
    // corner moved from (0, 20) to (40, -40), before the half pixel.
    const float cx = x + w / 2, cy = y + h / 2, c = std::cos(angle), s = std::sin(angle);
    const float ox[4] = {-w / 2, -w / 2, w / 2, w / 2}, oy[4] = {h / 2, -h / 2, h / 2, -h / 2};
    for (int i = 0; i < 4; ++i) {
      px[i] = cx + c * ox[i] - s * oy[i] - 0.5f;
      py[i] = cy + s * ox[i] + c * oy[i] - 0.5f;
    }
  }
  const SpriteVertex q[4] = {{px[0], py[0], 0, 1, u0, v1},
                             {px[1], py[1], 0, 1, u0, v0},
                             {px[2], py[2], 0, 1, u1, v1},
                             {px[3], py[3], 0, 1, u1, v0}};
  // A run may grow only while it holds the newest number. Sprite, text, sprite with one texture
  // gives the numbers 0, 1, 2 and two runs; joining the sprites would put the second one beneath
  // the text.
  if (runs_.empty() || runs_.back().texture != t || runs_.back().index != index_ - 1)
    runs_.push_back({index_++, t, {}});
  runs_.back().quads.insert(runs_.back().quads.end(), q, q + 4);
}

bool Overlay2D::QueueText(int x, int y, const char* text, std::uint32_t colour, int font) {
  FlushLines();
  if (!text) return false;
  if (font < 0 || font >= kFontCount) {
    LogMessage(5, "Overlay: text in font %d refused (fonts are 0..%d)", font, kFontCount - 1);
    return false;
  }
  if (int(texts_.size()) >= kMaxTexts) return Refuse("texts", kMaxTexts);
  // The entry holds its own copy of the string, so the caller may reuse its buffer at once.
  texts_.push_back({index_++, text, x, y, colour, font});
  return true;
}

bool Overlay2D::QueueCallback(OverlayCallback function, std::intptr_t a, std::intptr_t b) {
  FlushLines();
  if (!function) return false;
  if (int(callbacks_.size()) >= kMaxCallbacks) return Refuse("callbacks", kMaxCallbacks);
  callbacks_.push_back({index_++, function, a, b});
  return true;
}

void Overlay2D::AddLine(int x0, int y0, int x1, int y1, std::uint32_t colour0, std::uint32_t colour1) {
  // Both ends must fit, so that the buffer never holds half a line.
  if (int(lines_.size()) + 2 > kMaxLineVertices) {
    Refuse("line vertices", kMaxLineVertices);
    return;
  }
  // An open run has no number yet; it gets one in FlushLines, when something else is queued or the
  // frame is flushed.
  if (!lineRunOpen_) {
    lineRunOpen_ = true;
    lineRunStart_ = int(lines_.size());
  }
  lines_.push_back({float(x0), float(y0), 0, 1, colour0});
  lines_.push_back({float(x1), float(y1), 0, 1, colour1});
}

// Closes the open run and queues it as one callback. The range is passed as indices because lines_
// can still grow and move its storage. If the callback queue is full, the vertices stay in lines_
// but nothing draws them.
void Overlay2D::FlushLines() {
  if (!lineRunOpen_) return;
  lineRunOpen_ = false;
  if (int(callbacks_.size()) >= kMaxCallbacks) {
    Refuse("callbacks", kMaxCallbacks);
    return;
  }
  callbacks_.push_back({index_++, DrawLines2DCallback, lineRunStart_, std::intptr_t(lines_.size())});
}

// Merges the queues, which are each in rising order already, by taking the lowest head number
// until all are used up. Without a device the queues are still emptied and the callbacks still
// run.
void Overlay2D::Flush() {
  FlushLines();
  d3d::Device* dev = gRender.device;
  enum Kind { kNone, kSprites, kText, kCallbacks };
  Kind last = kNone;
  std::size_t ri = 0, ti = 0, ci = 0;
  for (;;) {
    // The queue whose head comes next in the order of the calls.
    const int rIdx = ri < runs_.size() ? runs_[ri].index : INT32_MAX;
    const int tIdx = ti < texts_.size() ? texts_[ti].index : INT32_MAX;
    const int cIdx = ci < callbacks_.size() ? callbacks_[ci].index : INT32_MAX;
    const int next = std::min({rIdx, tIdx, cIdx});
    if (next == INT32_MAX) break;
    const Kind kind = next == rIdx ? kSprites : next == tIdx ? kText : kCallbacks;
    if (dev && kind != last) {
      // Captures only on entering sprites or texts from outside. Between sprites and texts the
      // overlay's own states are active, and capturing those would lose the ones to put back.
      if (last == kNone || last == kCallbacks) {
        if (kind != kCallbacks && gOverlaySavedBlock) dev->CaptureStateBlock(gOverlaySavedBlock);
      }
      if (kind == kSprites) {
        if (gSpriteBlock) dev->ApplyStateBlock(gSpriteBlock);
        dev->SetVertexShader(kSpriteFvf);
      } else if (kind == kText) {
        TextureFont::ApplyTextStates();
      } else if (last != kNone && gOverlaySavedBlock) {
        dev->ApplyStateBlock(gOverlaySavedBlock);  // callbacks run under the states from before the overlay
      }
    }
    last = kind;
    if (kind == kSprites) {
      const SpriteRun& run = runs_[ri++];
      if (!dev) continue;
      dev->SetTexture(0, run.texture->GetDeviceTexture());
      // The quads of a run go down in one list of triangles.
      const std::size_t quads = run.quads.size() / 4;
      gScratch.resize(quads * 6);
      for (std::size_t q = 0; q < quads; ++q) {
        const SpriteVertex* v = &run.quads[q * 4];
        SpriteVertex* o = &gScratch[q * 6];
        // The strip corners 0, 1, 2, 3 become the triangles 0-1-2 and 2-1-3, which share the edge
        // 1-2.
        o[0] = v[0], o[1] = v[1], o[2] = v[2], o[3] = v[2], o[4] = v[1], o[5] = v[3];
      }
      dev->DrawPrimitiveUP(d3d::D3DPT_TRIANGLELIST, std::uint32_t(quads * 2), gScratch.data(), sizeof(SpriteVertex));
    } else if (kind == kText) {
      const TextEntry& e = texts_[ti++];
      if (TextureFont* f = GetFont(e.font); f && dev) f->DrawText(float(e.x), float(e.y), e.colour, e.text.c_str());
    } else {
      const CallbackEntry& c = callbacks_[ci++];
      c.function(c.a, c.b);
    }
  }
  // After a callback nothing is left to restore, because the earlier states were put back before
  // it ran.
  if (dev && (last == kSprites || last == kText) && gOverlaySavedBlock) dev->ApplyStateBlock(gOverlaySavedBlock);
  Clear();
}

void Overlay2D::Clear() {
  index_ = 0;
  runs_.clear();
  texts_.clear();
  callbacks_.clear();
  ClearLines();
  refusedThisFrame_ = false;
}

void Overlay2D::ClearTexts() { texts_.clear(); }
void Overlay2D::ClearRuns() { runs_.clear(); }

void Overlay2D::ClearLines() {
  lines_.clear();
  lineRunOpen_ = false;
  lineRunStart_ = 0;
}

// ---------------------------------------------------------------------------
// Operations

void DrawSprite(Texture* t, float x, float y) {
  if (t) gOverlay.QueueQuad(t, {0, t->displayWidth, 0, t->displayHeight}, x, y, 1, 1, 0, false, 0);
}
void DrawSpriteScaled(Texture* t, float x, float y, float sx, float sy) {
  if (t) gOverlay.QueueQuad(t, {0, t->displayWidth, 0, t->displayHeight}, x, y, sx, sy, 0, false, 0);
}
// A null texture is left to QueueQuad, as nothing is read from it here; the calls that use the
// display size must test it first.
void DrawSpriteRect(Texture* t, const TexRect& r, float x, float y) {
  gOverlay.QueueQuad(t, r, x, y, 1, 1, 0, false, 0);
}
void DrawSpriteUV(Texture* t, const TexRect& r, float x, float y, float sx, float sy) {
  gOverlay.QueueQuad(t, r, x, y, sx, sy, 0, false, 0);
}
void DrawSpriteFlags(Texture* t, float x, float y, float sx, float sy, int flags) {
  if (t) gOverlay.QueueQuad(t, {0, t->displayWidth, 0, t->displayHeight}, x, y, sx, sy, 0, false, flags);
}
void DrawSpriteRectRotated(Texture* t, const TexRect& r, float x, float y, float angle) {
  gOverlay.QueueQuad(t, r, x, y, 1, 1, angle, true, 0);
}
void DrawSpriteRotatedUnscaled(Texture* t, float x, float y, float angle) {
  if (t) gOverlay.QueueQuad(t, {0, t->displayWidth, 0, t->displayHeight}, x, y, 1, 1, angle, true, 0);
}
void DrawSpriteRotated(Texture* t, float x, float y, float sx, float sy, float angle) {
  if (t) gOverlay.QueueQuad(t, {0, t->displayWidth, 0, t->displayHeight}, x, y, sx, sy, angle, true, 0);
}

void DrawText2D(int x, int y, const char* text, std::uint32_t colour, int font) {
  QueueText2D(x, y, text, colour, font);
}
void QueueText2D(int x, int y, const char* text, std::uint32_t colour, int font) {
  gOverlay.QueueText(x, y, text, colour, font);
}

// Each piece is a text entry of its own and counts towards the limit. With a line height of 16,
// "AB^C" at y 10 puts AB at 10 and C at 26.
void DrawTextLines2D(int x, int y, const char* text, std::uint32_t colour, int font) {
  if (!text) return;
  const char* p = text;
  for (;;) {
    const char* end = std::strchr(p, '^');
    std::string line(p, end ? std::size_t(end - p) : std::strlen(p));
    if (line.size() > 255) line.resize(255);
    gOverlay.QueueText(x, y, line.c_str(), colour, font);
    if (!end) break;
    y += GetTextHeight(line.c_str(), font);
    p = end + 1;
  }
}

void QueueOverlayCallback(OverlayCallback function, std::intptr_t a, std::intptr_t b) {
  gOverlay.QueueCallback(function, a, b);
}

void DrawLine2D(int x0, int y0, int x1, int y1, std::uint32_t colour0, std::uint32_t colour1) {
  gOverlay.AddLine(x0, y0, x1, y1, colour0, colour1);
}

void FlushLines2D() { gOverlay.FlushLines(); }

// Runs inside Flush, while lines_ still holds the frame's vertices. The range is checked first,
// since ClearLines may have emptied the buffer after the callback was queued.
void DrawLines2DCallback(std::intptr_t first, std::intptr_t end) {
  d3d::Device* dev = gRender.device;
  const auto& lines = gOverlay.Lines();
  if (!dev || first < 0 || end > std::intptr_t(lines.size()) || first > end) return;
  if (BatchSaveBlock()) dev->CaptureStateBlock(BatchSaveBlock());
  if (BatchDrawBlock()) dev->ApplyStateBlock(BatchDrawBlock());
  dev->SetTransform(d3d::D3DTS_WORLD, &gRender.identity);
  d3d::VertexBuffer* vb = ScreenLineBuffer();
  if (vb && end != first) {
    dev->SetStreamSource(0, vb, sizeof(ScreenLineVertex));
    dev->SetVertexShader(kLineFvf);
    // Long runs go down in pieces that fit the buffer.
    for (std::intptr_t s = first; s + 1 < end; s += kScreenLineBufferVertices) {
      // Rounded down to an even count, as a line takes two vertices: 5 left over would draw 4.
      const std::intptr_t n = std::min<std::intptr_t>(kScreenLineBufferVertices, end - s) & ~std::intptr_t(1);
      void* p = nullptr;
      // Discarding gives fresh memory, so a piece the device is still drawing is not overwritten.
      // A failed lock drops the rest of the run but still reaches the restore below.
      if (n < 2 || d3d::Failed(vb->Lock(0, std::uint32_t(n * sizeof(ScreenLineVertex)), &p, d3d::D3DLOCK_DISCARD)) ||
          !p)
        break;
      std::memcpy(p, &lines[std::size_t(s)], std::size_t(n) * sizeof(ScreenLineVertex));
      vb->Unlock();
      dev->DrawPrimitive(d3d::D3DPT_LINELIST, 0, std::uint32_t(n / 2));
    }
  }
  if (BatchSaveBlock()) dev->ApplyStateBlock(BatchSaveBlock());
}

void FlushOverlay() { gOverlay.Flush(); }

void ClearTextQueue() { gOverlay.ClearTexts(); }

// Copies only when both formats have four bytes a texel, and does not convert between them.
void CopyTextureRect(Texture* dst, int dstX, int dstY, Texture* src, int srcX, int srcY, int width, int rows) {
  if (!dst || !src || !dst->deviceTexture || !src->deviceTexture) return;
  d3d::D3DSURFACE_DESC dd{}, sd{};
  dst->deviceTexture->GetLevelDesc(0, &dd);
  src->deviceTexture->GetLevelDesc(0, &sd);
  if (d3d::TexelBytes(dd.Format) == 4 && d3d::TexelBytes(sd.Format) == 4) {
    d3d::D3DLOCKED_RECT dl{}, sl{};
    if (d3d::Succeeded(src->deviceTexture->LockRect(0, &sl, nullptr, d3d::D3DLOCK_READONLY))) {
      if (d3d::Succeeded(dst->deviceTexture->LockRect(0, &dl, nullptr, 0))) {
        for (int r = 0; r < rows; ++r)
          for (int c = 0; c < width; ++c) {
            const int sx = srcX + c, sy = srcY + r, dx = dstX + c, dy = dstY + r;
            // Clips each texel against both pictures: srcX -2 with width 5 copies only the last
            // three columns, and they keep their offset in the destination.
            if (sx < 0 || sy < 0 || dx < 0 || dy < 0 || sx >= int(sd.Width) || sy >= int(sd.Height) ||
                dx >= int(dd.Width) || dy >= int(dd.Height))
              continue;
            std::memcpy(static_cast<std::uint8_t*>(dl.pBits) + std::size_t(dy) * dl.Pitch + std::size_t(dx) * 4,
                        static_cast<const std::uint8_t*>(sl.pBits) + std::size_t(sy) * sl.Pitch + std::size_t(sx) * 4,
                        4);
          }
        dst->deviceTexture->UnlockRect(0);
      }
      src->deviceTexture->UnlockRect(0);
    }
  }
  dst->pinned = true;
}

// Releases the old blocks first, so calling it again does not leak them. State calls between begin
// and end are recorded, not applied, and recordings cannot nest, so RecordSaved comes after the
// end.
void CreateSpriteStateBlock() {
  ReleaseSpriteStateBlock();
  d3d::Device* dev = gRender.device;
  if (!dev) return;
  dev->BeginStateBlock();
  dev->SetRenderState(d3d::D3DRS_ZENABLE, d3d::D3DZB_TRUE);
  dev->SetRenderState(d3d::D3DRS_ALPHATESTENABLE, 0);
  // Takes the first argument alone, because sprite vertices carry no colour to modulate with.
  dev->SetTextureStageState(0, d3d::D3DTSS_COLOROP, d3d::D3DTOP_SELECTARG1);
  dev->SetTextureStageState(0, d3d::D3DTSS_ALPHAOP, d3d::D3DTOP_SELECTARG1);
  dev->SetTextureStageState(0, d3d::D3DTSS_MAGFILTER, d3d::D3DTEXF_POINT);
  dev->SetTextureStageState(0, d3d::D3DTSS_MINFILTER, d3d::D3DTEXF_POINT);
  dev->EndStateBlock(&gSpriteBlock);
  RecordSaved(dev);
  gOverlay.ClearRuns();
}

void ReleaseSpriteStateBlock() {
  if (gRender.device) {
    if (gSpriteBlock) gRender.device->DeleteStateBlock(gSpriteBlock);
    if (gOverlaySavedBlock) gRender.device->DeleteStateBlock(gOverlaySavedBlock);
  }
  // Zero means no block, which Flush tests before each use, so the handles are cleared even
  // without a device.
  gSpriteBlock = gOverlaySavedBlock = 0;
  gOverlay.ClearRuns();
}
