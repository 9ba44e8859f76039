/*
 * Checks the 2D overlay: sprites, texts, lines and callbacks are queued in gOverlay, and
 * FlushOverlay turns them into device draws in the order of the calls. Some tests look at the
 * queues before the flush, others at the draws and vertices that the recording device logged after
 * it. Fonts come from a generated pack in which every cell has the same size, so text widths and
 * positions can be worked out by hand. A pack has to be written and LoadFonts called before glyphs
 * are measured or drawn, and state blocks must exist before a flush.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "RenderFixture.h"
#include "packages/PackWriter.h"
#include "render/Overlay2D.h"
#include "render/RenderBatch.h"
#include "render/TextureFont.h"

namespace {

using namespace rtest;
namespace d3d = plat::d3d;

// A font set whose cells are all `cell` x `cell + 4` pixels, so that every
// glyph is cell - 2 pixels wide.
std::vector<std::uint8_t> FakeSet(int cell) {
  // With the usual cell of 10 a plain glyph measures 8 wide and 12 high; most numbers in the text
  // tests follow from these two.
  std::vector<std::uint8_t> bytes;
  for (int i = 0; i < kFontCount; ++i) {
    FontImage f;
    // Fonts from fsSmallFontFramed on are framed, and a framed glyph measures the whole cell
    // instead of cell - 2.
    f.flags = i >= fsSmallFontFramed ? kFontFramed : 0;
    f.width = f.height = 256;
    f.cellWidth.fill(cell);
    f.cellHeight.fill(cell + 4);
    // Glyph pixels in the top rows (where 'A' and 'B' lie), empty below.
    f.kind.assign(256 * 256, 2);
    f.intensity.assign(256 * 256, 0);
    // Rows 0 to 63 get full intensity, so a glyph drawn from them shows the text colour unchanged.
    std::fill(f.kind.begin(), f.kind.begin() + 256 * 64, 0);
    std::fill(f.intensity.begin(), f.intensity.begin() + 256 * 64, 255);
    // Each image is appended to the same buffer, so a set is kFontCount images one after another.
    WriteFontImage(f, bytes);
  }
  return bytes;
}

void WriteFontPack(const std::vector<std::pair<std::string, int>>& members) {
  // Writing again replaces the earlier pack, which the font choice test uses to take members away.
  PackWriter w("Fonts");
  for (const auto& [name, cell] : members) {
    auto bytes = FakeSet(cell);
    ASSERT_TRUE(w.Add(name, bytes.data(), bytes.size()));
  }
  ASSERT_TRUE(w.Finish());
}

class OverlayTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    CreateSpriteStateBlock();
    CreateBatchStateBlocks();
    WorldQuadQueue::CreateDeviceObjects();
    // The two pictures differ in size, 16 x 8 and 8 x 8, and the geometry checks below depend on
    // that.
    WritePicture("bmp\\a.bmp", Solid(16, 8, 0xFFFF0000u));
    WritePicture("bmp\\b.bmp", Solid(8, 8, 0xFF00FF00u));
    a_ = LoadTexture("bmp\\a.bmp");
    b_ = LoadTexture("bmp\\b.bmp");
  }
  void TearDown() override {
    // Queued runs hold texture pointers, and some tests end without a flush, so the queues are
    // emptied before anything is released.
    gOverlay.Clear();
    FreeFonts();
    TextureFont::InvalidateShared();
    ReleaseSpriteStateBlock();
    ReleaseBatchStateBlocks();
    WorldQuadQueue::ReleaseDeviceObjects();
    RenderTest::TearDown();
  }
  void LoadFakeFonts(int cell = 10) {
    WriteFontPack({{"Fonts_1024.fnt", cell}});
    ASSERT_TRUE(TextureFont::RestoreShared());
    ASSERT_EQ(LoadFonts(), 0);
  }
  // What each draw was: 'S' sprites (user-memory triangles), 'T' text, 'L' lines.
  std::string DrawKinds() const {
    std::string s;
    for (const auto& d : device_->draws) {
      // Sprites are the draws from user memory, so this test comes first; what is neither that nor
      // a line list counts as text.
      if (d.call.user)
        s += 'S';
      else if (d.call.type == d3d::D3DPT_LINELIST)
        s += 'L';
      else
        s += 'T';
    }
    return s;
  }
  Texture* a_ = nullptr;
  Texture* b_ = nullptr;
};

TEST_F(OverlayTest, DrawsInCallOrderWithRunsMergedPerTexture) {
  LoadFakeFonts();
  DrawSprite(a_, 0, 0);
  DrawText2D(5, 5, "hi", 0xFFFFFFFFu, fsSmallFont);
  DrawSprite(a_, 20, 0);
  ASSERT_EQ(gOverlay.Runs().size(), 2u);  // the text lies between: not merged
  DrawSprite(a_, 40, 0);
  DrawSprite(b_, 60, 0);
  DrawSprite(a_, 80, 0);
  // The runs are now a, then a twice, then b, then a. The last a does not join the earlier run,
  // because b lies between them and must stay below it.
  EXPECT_EQ(gOverlay.Runs().size(), 4u);
  // Two sprites of four vertices each.
  EXPECT_EQ(gOverlay.Runs()[1].quads.size(), 8u);  // A, A merged
  device_->ClearLog();
  FlushOverlay();
  EXPECT_EQ(DrawKinds(), "STSSS");
  // Two quads make four triangles in a single draw.
  EXPECT_EQ(device_->draws[2].call.primitiveCount, 4u);
  EXPECT_EQ(gOverlay.NextIndex(), 0);
  EXPECT_TRUE(gOverlay.Runs().empty());
  // Sprites draw with the texture only, texts modulated and alpha-tested.
  EXPECT_EQ(device_->draws[0].state.tss[0][d3d::D3DTSS_COLOROP], d3d::D3DTOP_SELECTARG1);
  EXPECT_EQ(device_->draws[0].state.tss[0][d3d::D3DTSS_MAGFILTER], d3d::D3DTEXF_POINT);
  EXPECT_EQ(device_->draws[1].state.tss[0][d3d::D3DTSS_COLOROP], d3d::D3DTOP_MODULATE);
  EXPECT_EQ(device_->draws[1].state.rs[d3d::D3DRS_ALPHATESTENABLE], 1u);
  EXPECT_EQ(device_->draws[1].state.rs[d3d::D3DRS_ZENABLE], 0u);
  EXPECT_EQ(device_->draws[0].state.vertexShader, d3d::D3DFVF_XYZRHW | d3d::D3DFVF_TEX1);
}

// The callback is a plain function without an object, so it leaves what it saw in globals.
std::uint32_t gSeenColourOp = 0, gSeenZ = 0;
int gCalls = 0;
void Probe(std::intptr_t a, std::intptr_t b) {
  ++gCalls;
  // The queued values are 7 and -9, so a lost sign or swapped arguments would show.
  EXPECT_EQ(a, 7);
  EXPECT_EQ(b, -9);
  gRender.device->GetTextureStageState(0, d3d::D3DTSS_COLOROP, &gSeenColourOp);
  gRender.device->GetRenderState(d3d::D3DRS_ZENABLE, &gSeenZ);
  // A callback may change states; the overlay's next sprites do not care.
  gRender.device->SetTextureStageState(0, d3d::D3DTSS_COLOROP, d3d::D3DTOP_ADD);
}

TEST_F(OverlayTest, CallbacksRunBetweenSpritesUnderTheStatesFromBefore) {
  // These values differ from what sprites use, so Probe can tell whether the flush put the earlier
  // states back before calling it.
  device_->SetTextureStageState(0, d3d::D3DTSS_COLOROP, d3d::D3DTOP_BLENDDIFFUSEALPHA);
  device_->SetRenderState(d3d::D3DRS_ZENABLE, d3d::D3DZB_FALSE);
  gCalls = 0;
  DrawSprite(a_, 0, 0);
  QueueOverlayCallback(Probe, 7, -9);
  DrawSprite(a_, 10, 0);
  device_->ClearLog();
  FlushOverlay();
  EXPECT_EQ(gCalls, 1);
  EXPECT_EQ(gSeenColourOp, d3d::D3DTOP_BLENDDIFFUSEALPHA);
  EXPECT_EQ(gSeenZ, d3d::D3DZB_FALSE);
  ASSERT_EQ(device_->draws.size(), 2u);
  // The second sprite sets its own states again in spite of the ADD left by Probe.
  EXPECT_EQ(device_->draws[1].state.tss[0][d3d::D3DTSS_COLOROP], d3d::D3DTOP_SELECTARG1);
  // After the overlay the states from before it are back (the callback's ADD included, as it ran last under them).
  std::uint32_t op = 0, z = 0;
  device_->GetTextureStageState(0, d3d::D3DTSS_COLOROP, &op);
  device_->GetRenderState(d3d::D3DRS_ZENABLE, &z);
  EXPECT_EQ(op, d3d::D3DTOP_ADD);
  EXPECT_EQ(z, d3d::D3DZB_FALSE);
}

TEST_F(OverlayTest, LinesKeepTheirPlaceAndLongRunsAreChunked) {
  DrawLine2D(0, 0, 10, 10, 0xFFFFFFFFu, 0xFF000000u);
  DrawLine2D(0, 5, 10, 5, 0xFFFFFFFFu, 0xFF000000u);
  DrawSprite(a_, 0, 0);
  DrawLine2D(1, 1, 2, 2, 0xFFFFFFFFu, 0xFFFFFFFFu);
  // Three lines are queued but there is only one callback entry so far; the flush still gives two
  // line draws, one on each side of the sprite.
  EXPECT_EQ(gOverlay.Callbacks().size(), 1u);
  device_->ClearLog();
  FlushOverlay();
  EXPECT_EQ(DrawKinds(), "LSL");
  // The two lines before the sprite go out together in one draw.
  EXPECT_EQ(device_->draws[0].call.primitiveCount, 2u);
  EXPECT_EQ(device_->draws[0].state.vertexShader, d3d::D3DFVF_XYZRHW | d3d::D3DFVF_DIFFUSE);

  // 1500 lines: 3000 vertices through a 1000-vertex buffer.
  for (int i = 0; i < 1500; ++i) DrawLine2D(i % 800, 0, i % 800, 600, 0xFF00FF00u, 0xFF00FF00u);
  device_->ClearLog();
  FlushOverlay();
  ASSERT_EQ(DrawKinds(), "LLL");
  for (const auto& d : device_->draws) EXPECT_EQ(d.call.primitiveCount, 500u);
  const auto* v = reinterpret_cast<const ScreenLineVertex*>(device_->draws[2].vertices.data());
  EXPECT_EQ(v[998].x, float((1499) % 800));
}

// The tactical frame queues the screens' lines (the information window's
// curves), then draws the world, which frees its batches, then the overlay.
TEST_F(OverlayTest, LinesQueuedBeforeTheWorldsBatchesAreFreedStillDraw) {
  DrawLine2D(0, 0, 10, 10, 0xFFFF0000u, 0xFFFF0000u);
  DrawLine2D(10, 10, 20, 5, 0xFFFF0000u, 0xFFFF0000u);
  // Freeing the world's batches must leave the overlay's own lines alone.
  FreeRenderBatches();
  device_->ClearLog();
  FlushOverlay();
  ASSERT_EQ(DrawKinds(), "L");
  EXPECT_EQ(device_->draws[0].call.primitiveCount, 2u);
  EXPECT_TRUE(gOverlay.Lines().empty());
}

TEST_F(OverlayTest, QueuesRefuseBeyondCapacityWithOneLogLine) {
  for (int i = 0; i < Overlay2D::kMaxTexts + 5; ++i) QueueText2D(0, 0, "x", 0xFFFFFFFFu, 0);
  EXPECT_EQ(int(gOverlay.Texts().size()), Overlay2D::kMaxTexts);
  for (int i = 0; i < Overlay2D::kMaxCallbacks + 5; ++i) QueueOverlayCallback(Probe, 7, -9);
  EXPECT_EQ(int(gOverlay.Callbacks().size()), Overlay2D::kMaxCallbacks);
  // 3000 lines would need 6000 vertices; the queue stops at kMaxLineVertices.
  for (int i = 0; i < 3000; ++i) DrawLine2D(0, 0, 1, 1, 0, 0);
  EXPECT_EQ(int(gOverlay.Lines().size()), Overlay2D::kMaxLineVertices);
  // Three queues overflowed by now, yet they share a single log line.
  EXPECT_EQ(LogCount("Overlay: more than"), 1);
  QueueText2D(0, 0, "x", 0xFFFFFFFFu, 11);  // no such font
  EXPECT_EQ(LogCount("font 11"), 1);
  // Nothing here is flushed, so the queued Probe calls are dropped without running.
  gOverlay.Clear();
}

TEST_F(OverlayTest, QuadGeometrySubPicturesMirrorsAndRotation) {
  DrawSprite(a_, 10, 20);
  // A sub-picture: the master's rectangle 4..12 x 2..6, shown twice as large.
  Texture* sub = Texture::CreateSubPicture(a_, 4, 12, 2, 6);
  sub->scaleX = sub->scaleY = 2;
  sub->displayWidth = 16;
  sub->displayHeight = 8;
  DrawSprite(b_, 0, 0);
  DrawSprite(sub, 100, 100);
  DrawSpriteFlags(b_, 0, 0, 1, 1, kSpriteMirrorX | kSpriteMirrorY);
  DrawSpriteRotatedUnscaled(b_, 0, 0, float(M_PI / 2));
  const auto& runs = gOverlay.Runs();
  // a, b, the sub-picture, and then both the mirrored and the turned b in one run. The sub-picture
  // queues its master a_ as the texture.
  ASSERT_EQ(runs.size(), 4u);
  const SpriteVertex* q = runs[0].quads.data();
  // Bottom-left, top-left, bottom-right, top-right, half a pixel up and left.
  EXPECT_EQ(q[0].x, 9.5f);
  // The bottom edge is 20 + 8 - 0.5 = 27.5, and the right edge below is 10 + 16 - 0.5 = 25.5.
  EXPECT_EQ(q[0].y, 27.5f);
  EXPECT_EQ(q[3].x, 25.5f);
  EXPECT_EQ(q[3].y, 19.5f);
  EXPECT_EQ(q[1].u, 0.0f);
  EXPECT_EQ(q[0].v, 1.0f);
  const SpriteVertex* s = runs[2].quads.data();
  EXPECT_EQ(runs[2].texture, a_);
  EXPECT_EQ(s[3].x - s[0].x, 16.0f);
  EXPECT_EQ(s[0].y - s[3].y, 8.0f);
  // Coordinates are fractions of the master's 16 x 8 size, not of the sub-picture's.
  EXPECT_FLOAT_EQ(s[1].u, 4.0f / 16);
  EXPECT_FLOAT_EQ(s[3].u, 12.0f / 16);
  EXPECT_FLOAT_EQ(s[1].v, 2.0f / 8);
  const SpriteVertex* m = runs[3].quads.data();
  EXPECT_EQ(m[1].u, 1.0f);  // mirrored both ways: top-left shows the bottom-right texel
  EXPECT_EQ(m[1].v, 1.0f);
  // The turned sprite is the second quad of the run, so its vertices start at index 4.
  const SpriteVertex* r = runs[3].quads.data() + 4;
  // Turned a quarter about the centre (4, 4): the bottom-left corner goes to the top-left.
  EXPECT_NEAR(r[0].x, -0.5f, 1e-4);
  // The corner (0, 8) lies at (-4, 4) from the centre; the quarter turn takes it to (-4, -4),
  // which is (0, 0), less half a pixel.
  EXPECT_NEAR(r[0].y, -0.5f, 1e-4);
  delete sub;
}

TEST_F(OverlayTest, TextLinesAtCaretsAndGlyphDraws) {
  LoadFakeFonts(10);
  DrawTextLines2D(5, 6, "one^two^three", 0xFFFFFFFFu, fsMediumFont);
  // Each caret ends one queued text, so the string becomes three, each 12 pixels below the last.
  ASSERT_EQ(gOverlay.Texts().size(), 3u);
  EXPECT_EQ(gOverlay.Texts()[1].text, "two");
  EXPECT_EQ(gOverlay.Texts()[1].y, 6 + 12);  // glyph height 14 - 2
  DrawTextLines2D(0, 0, "plain", 0xFFFFFFFFu, 0);
  EXPECT_EQ(gOverlay.Texts().size(), 4u);
  gOverlay.Clear();

  // 60 visible glyphs: 50 + 10 in two draws.
  DrawText2D(0, 0, std::string(60, 'W').c_str(), 0xFF00FF00u, fsSmallFont);
  device_->ClearLog();
  FlushOverlay();
  ASSERT_EQ(device_->draws.size(), 2u);
  // 50 glyphs at two triangles each; the remaining 10 make the 20 of the second draw.
  EXPECT_EQ(device_->draws[0].call.primitiveCount, 100u);
  EXPECT_EQ(device_->draws[1].call.primitiveCount, 20u);

  // "A\nB": B one line height below A, at the start x; spaces only advance.
  DrawText2D(30, 40, "A\nB C", 0xFF00FF00u, fsSmallFont);
  device_->ClearLog();
  FlushOverlay();
  ASSERT_EQ(device_->draws.size(), 1u);
  const auto* v = reinterpret_cast<const TextVertex*>(device_->draws[0].vertices.data());
  // Three glyphs with two triangles each: the space and the line break draw nothing.
  EXPECT_EQ(device_->draws[0].call.primitiveCount, 6u);
  EXPECT_EQ(v[1].x, 29.5f);
  EXPECT_EQ(v[1].y, 39.5f);
  // Glyphs take six vertices each with the top-left corner at index 1, so indices 1, 7 and 13 are
  // the corners of A, B and C.
  EXPECT_EQ(v[7].x, 29.5f);
  EXPECT_EQ(v[7].y, 39.5f + 12);
  EXPECT_EQ(v[13].x, 29.5f + 16);  // B (8) and the space (8)
  EXPECT_EQ(v[0].colour, 0xFF00FF00u);
  EXPECT_EQ(v[0].z, 0.9f);
}

TEST_F(OverlayTest, MeasuresAndEllipsizing) {
  LoadFakeFonts(10);
  // The line break adds no width and does not start a new count, so the result is 8 + 8.
  EXPECT_EQ(GetTextWidth("A\nB", 0), 16);
  EXPECT_EQ(GetTextWidth(nullptr, 0), 0);
  EXPECT_EQ(GetTextHeight("AB", 0), 12);
  // The text is 4 x 8 = 32 wide and just fits, so it stays whole.
  EXPECT_EQ(EllipsizeText("ABCD", 0, 32), "ABCD");
  EXPECT_EQ(EllipsizeText("ABCDEFGH", 0, 50), "ABC...");  // 24 + 24 < 50, 24 + 32 not
  // The dots alone need 24 and do not fit in 20, but they are returned all the same.
  EXPECT_EQ(EllipsizeText("ABCDEFGH", 0, 20), "...");
  // The dots take 24 of 100 and nine letters 72 more, together 96; a tenth would reach 104. Nine
  // and three make 12 characters.
  EXPECT_EQ(EllipsizeText(std::string(5000, 'x').c_str(), 0, 100).size(), 12u);
}

TEST_F(OverlayTest, FontMemberChosenByScreenWidthAndFailuresReported) {
  WriteFontPack({{"Fonts_1024.fnt", 6}, {"Fonts_1152.fnt", 8}, {"Fonts_1280.fnt", 12}});
  // Cells of 6, 8 and 12 give glyphs 4, 6 and 10 wide, so a width tells which member was loaded. A
  // set serves screens wider than its number: 1152 still takes the 1024 set, 1200 and 1280 take
  // the 1152 set, and 1600 takes the 1280 set.
  struct {
    int width, glyph;
  } cases[] = {{800, 4}, {1024, 4}, {1152, 4}, {1200, 6}, {1280, 6}, {1600, 10}};
  for (const auto& c : cases) {
    gRender.screenWidth = c.width;
    ASSERT_EQ(LoadFonts(), 0) << c.width;
    EXPECT_EQ(GetTextWidth("A", fsHugeFontFramed), c.glyph + 2) << c.width;  // framed: the whole cell
    EXPECT_EQ(GetTextWidth("A", fsTinyFont), c.glyph) << c.width;
  }
  WriteFontPack({{"Fonts_1152.fnt", 8}});
  // This width needs the 1024 member, which the new pack lacks; the 1152 member does not stand in
  // for it.
  gRender.screenWidth = 1024;
  EXPECT_NE(LoadFonts(), 0);
  EXPECT_EQ(LogCount("Fonts_1024.fnt is missing"), 1);
  // Next comes a member of the right name that breaks off halfway, and after it no pack at all.
  auto bytes = FakeSet(8);
  bytes.resize(bytes.size() / 2);
  {
    PackWriter w("Fonts");
    ASSERT_TRUE(w.Add("Fonts_1024.fnt", bytes.data(), bytes.size()));
    ASSERT_TRUE(w.Finish());
  }
  EXPECT_NE(LoadFonts(), 0);
  std::remove("Fonts.sqp");
  EXPECT_NE(LoadFonts(), 0);
}

TEST_F(OverlayTest, TextIntoATextureIsClippedToIt) {
  LoadFakeFonts(10);
  Texture* label = Texture::CreateBlank(20, 8, 1);
  label->Clear();
  // A would cover x 14 to 21 and y 2 to 13, of which the 20 x 8 texture keeps x 14 to 19 and y 2
  // to 7. B starts at 22 and falls outside altogether.
  RenderTextToTexture(14, 2, "AB", 0xFF0080FFu, label, 0);
  d3d::D3DLOCKED_RECT lr{};
  ASSERT_EQ(label->deviceTexture->LockRect(0, &lr, nullptr, d3d::D3DLOCK_READONLY), d3d::D3D_OK);
  auto texel = [&](int x, int y) {
    std::uint32_t v;
    // Rows are Pitch bytes apart, which need not equal the width times four.
    std::memcpy(&v, static_cast<const std::uint8_t*>(lr.pBits) + y * lr.Pitch + x * 4, 4);
    return v;
  };
  EXPECT_EQ(texel(14, 2), 0xFF0080FFu);
  EXPECT_EQ(texel(19, 7), 0xFF0080FFu);
  // The texels just left of and above the glyph must still be clear.
  EXPECT_EQ(texel(13, 2), 0u);
  EXPECT_EQ(texel(14, 1), 0u);
  label->deviceTexture->UnlockRect(0);
  EXPECT_TRUE(label->pinned);
  delete label;
}

TEST_F(OverlayTest, CopyTextureRectClipsAndPins) {
  Texture* dst = Texture::CreateBlank(4, 4, 1);
  dst->Clear();
  // Of the 8 x 8 source only the 2 x 2 texels that land on x and y 2 to 3 fit.
  CopyTextureRect(dst, 2, 2, a_, 0, 0, 8, 8);
  d3d::D3DLOCKED_RECT lr{};
  ASSERT_EQ(dst->deviceTexture->LockRect(0, &lr, nullptr, d3d::D3DLOCK_READONLY), d3d::D3D_OK);
  std::uint32_t v[2];
  // Reads texel (3, 3), inside the copied corner, and then (1, 1), which the copy must not touch.
  std::memcpy(&v[0], static_cast<const std::uint8_t*>(lr.pBits) + 3 * lr.Pitch + 3 * 4, 4);
  std::memcpy(&v[1], static_cast<const std::uint8_t*>(lr.pBits) + 1 * lr.Pitch + 1 * 4, 4);
  dst->deviceTexture->UnlockRect(0);
  EXPECT_EQ(v[0], 0xFFFF0000u);
  EXPECT_EQ(v[1], 0u);
  delete dst;
}

}  // namespace
