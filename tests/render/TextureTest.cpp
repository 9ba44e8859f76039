#include <gtest/gtest.h>

#include <cmath>

#include "RenderFixture.h"
#include "platform/d3d/Texels.h"

namespace {

using namespace rtest;
namespace d3d = plat::d3d;

class TextureTest : public RenderTest {};

std::uint32_t TexelAt(Texture* t, int x, int y) {
  d3d::Texture* dev = t->deviceTexture;
  d3d::D3DSURFACE_DESC desc{};
  dev->GetLevelDesc(0, &desc);
  d3d::D3DLOCKED_RECT lr{};
  EXPECT_EQ(dev->LockRect(0, &lr, nullptr, d3d::D3DLOCK_READONLY), d3d::D3D_OK);
  const int bytes = d3d::TexelBytes(desc.Format);
  const std::uint32_t v = d3d::LoadTexel(
      static_cast<const std::uint8_t*>(lr.pBits) + std::size_t(y) * lr.Pitch + std::size_t(x) * bytes, bytes);
  dev->UnlockRect(0);
  return d3d::DecodeTexel(desc.Format, v);
}

d3d::D3DSURFACE_DESC Desc(Texture* t) {
  d3d::D3DSURFACE_DESC desc{};
  if (t->deviceTexture) t->deviceTexture->GetLevelDesc(0, &desc);
  return desc;
}

TEST_F(TextureTest, KeysSameRequestsAndColourKeys) {
  EXPECT_EQ(TextureKey("bmp\\HUD\\x.bmp", "", 1, -1), "BMP\\HUD\\X.BMP??1?-1");
  EXPECT_EQ(TextureKeyKeyed("bmp\\HUD\\x.bmp", kBlackColourKey, 1, -1), "BMP\\HUD\\X.BMP?FF000000?1?-1");
  // Built without fixed buffers: a long name keeps its whole key.
  const std::string longName(300, 'a');
  EXPECT_EQ(TextureKey(longName, "", 1, -1).size(), 300u + 6);

  Picture p = Solid(4, 4, 0xFF203040u);
  p.pixels[0] = 0xFF000000u;
  WritePicture("bmp\\HUD\\x.bmp", p);
  Texture* a = LoadTexture("bmp\\HUD\\x.bmp");
  EXPECT_EQ(LoadTexture("BMP\\hud\\X.BMP"), a);
  Texture* keyed = LoadBmpTexture("x.bmp", "HUD\\");
  EXPECT_NE(keyed, a);
  EXPECT_EQ(LoadTexture("bmp\\HUD\\x.bmp", {}, true), keyed);
  EXPECT_EQ(TextureCache::Count(), 2);
  ASSERT_NE(a->deviceTexture, nullptr);
  EXPECT_EQ(TexelAt(a, 0, 0), 0xFF000000u);
  EXPECT_EQ(TexelAt(keyed, 0, 0), 0u);  // opaque black became transparent
  EXPECT_EQ(TexelAt(keyed, 1, 0), 0xFF203040u);
  EXPECT_TRUE(keyed->HasTransparency());
  EXPECT_FALSE(a->HasTransparency());
}

TEST_F(TextureTest, SizeLimitKeepsDisplaySize) {
  WritePicture("bmp\\big.bmp", Solid(1000, 700, 0xFF808080u));
  Texture* t = LoadTexture("bmp\\big.bmp", {}, false, 512);
  auto d = Desc(t);
  EXPECT_EQ(d.Width, 512u);
  EXPECT_EQ(d.Height, 512u);
  EXPECT_EQ(t->displayWidth, 1000.0f);
  EXPECT_EQ(t->displayHeight, 700.0f);
  EXPECT_NE(LoadTexture("bmp\\big.bmp"), t);
}

TEST_F(TextureTest, FormatsFollowTheOptionsAndKeyedFiles) {
  Picture p = Solid(2, 2, 0xFF102030u);
  WritePicture("bmp\\a.bmp", p);
  Picture withAlpha = Solid(2, 2, 0x80FFFFFFu);
  withAlpha.hasAlpha = true;
  WritePicture("bmp\\b.tga", withAlpha, true);
  gConfig.TextureFormat = fmtA4R4G4B4;
  EXPECT_EQ(Desc(LoadTexture("bmp\\a.bmp")).Format, d3d::D3DFMT_A4R4G4B4);
  EXPECT_EQ(Desc(LoadTexture("bmp\\a.bmp", {}, true)).Format, d3d::D3DFMT_A1R5G5B5);
  Texture* tga = LoadTexture("bmp\\b.tga", {}, true);
  EXPECT_EQ(Desc(tga).Format, d3d::D3DFMT_A4R4G4B4);  // a TGA keeps its own alpha, and the format
  EXPECT_TRUE(tga->HasTransparency());
}

TEST_F(TextureTest, AlphaMaskWritesEachFormatsOwnAlpha) {
  Picture colour = Solid(2, 1, 0xFFFF8040u);
  WritePicture("bmp\\c.bmp", colour);
  Picture mask = Solid(2, 1, 0xFF0000FFu);
  mask.pixels[1] = 0xFF000000u;
  WritePicture("bmp\\c_mask.bmp", mask);
  struct {
    int format;
    std::uint32_t opaque, clear;
  } cases[] = {
      {fmtA8R8G8B8, 0xFFFF8040u, 0x00FF8040u},
      {d3d::D3DFMT_A1R5G5B5, 0xFFFF8442u, 0x00FF8442u},
      {fmtA4R4G4B4, 0xFFFF8844u, 0x00FF8844u},
      {d3d::D3DFMT_A8R3G3B2, 0xFFFF9255u, 0x00FF9255u},
  };
  for (const auto& c : cases) {
    TextureCache::Free();
    gConfig.TextureFormat = c.format;
    Texture* t = LoadTexture("bmp\\c.bmp", "bmp\\c_mask.bmp");
    ASSERT_NE(t->deviceTexture, nullptr) << c.format;
    EXPECT_EQ(Desc(t).Format, d3d::Format(c.format));
    // The colour bits are untouched; only the alpha field changes.
    EXPECT_EQ(TexelAt(t, 0, 0), c.opaque) << c.format;
    EXPECT_EQ(TexelAt(t, 1, 0), c.clear) << c.format;
  }
  // A mask that does not exist on disk is no mask.
  Texture* plain = LoadTexture("bmp\\c.bmp", "bmp\\nothing.bmp");
  EXPECT_EQ(plain->Key(), "BMP\\C.BMP??1?-1");
}

TEST_F(TextureTest, PurgeDropsOnlyStaleTexturesAndRecreatesThemAlike) {
  WritePicture("bmp\\p.bmp", Solid(64, 32, 0xFF00FF00u));
  WritePicture("bmp\\q.bmp", Solid(8, 8, 0xFF0000FFu));
  gConfig.TextureFormat = fmtA4R4G4B4;
  gFrame = 10;
  Texture* p = LoadTexture("bmp\\p.bmp", {}, true, 16);
  Texture* q = LoadTexture("bmp\\q.bmp");
  Texture* pinned = LoadTexture("bmp\\q.bmp", {}, true);
  pinned->pinned = true;
  p->GetDeviceTexture();
  q->GetDeviceTexture();
  pinned->GetDeviceTexture();
  p->displayWidth = 50;  // a size set by a user of the texture
  p->scaleX = 2;
  gFrame = 15;
  q->GetDeviceTexture();
  TextureCache::PurgeUnused();
  EXPECT_NE(p->deviceTexture, nullptr);  // used five frames ago: kept
  gFrame = 16;
  TextureCache::PurgeUnused();
  EXPECT_EQ(p->deviceTexture, nullptr);
  EXPECT_NE(q->deviceTexture, nullptr);
  EXPECT_NE(pinned->deviceTexture, nullptr);
  EXPECT_GE(device_->CountCalls("ResourceManagerDiscardBytes"), 1u);

  ASSERT_NE(p->GetDeviceTexture(), nullptr);
  auto d = Desc(p);
  EXPECT_EQ(d.Format, d3d::D3DFMT_A1R5G5B5);  // keyed again
  EXPECT_EQ(d.Width, 16u);                    // limit again
  EXPECT_EQ(p->displayWidth, 50.0f);
  EXPECT_EQ(p->scaleX, 2.0f);
  EXPECT_EQ(p->lastUsedFrame, 16);
}

TEST_F(TextureTest, FailedPictureIsLoggedOnceUntilThePurge) {
  WriteText("bmp\\bad.bmp", "BM this is no picture");
  Texture* t = LoadTexture("bmp\\bad.bmp");
  EXPECT_EQ(t->deviceTexture, nullptr);
  EXPECT_TRUE(t->LoadFailed());
  for (int i = 0; i < 10; ++i) EXPECT_EQ(t->GetDeviceTexture(), nullptr);
  EXPECT_EQ(LogCount("Invalid resource bmp\\bad.bmp"), 1);
  TextureCache::PurgeUnused();
  EXPECT_FALSE(t->LoadFailed());
  t->GetDeviceTexture();
  EXPECT_EQ(LogCount("Invalid resource"), 2);
  // The pixel tests of a picture that never loaded answer "opaque".
  EXPECT_FALSE(t->NeedsAlphaBlend());
  EXPECT_FALSE(t->HasTransparency());
}

TEST_F(TextureTest, PixelTests) {
  Picture p = Solid(10, 10, 0xFFFFFFFFu);
  p.hasAlpha = true;
  for (int i = 0; i < 9; ++i) p.pixels[i] = 0x80FFFFFFu;  // 9 of 100 not opaque: below a tenth
  p.pixels[99] = 0x00FFFFFFu;
  WritePicture("bmp\\a.tga", p, true);
  Texture* t = LoadTexture("bmp\\a.tga");
  EXPECT_TRUE(t->HasTransparency());
  EXPECT_TRUE(t->NeedsAlphaBlend());  // 10 of 100
  EXPECT_TRUE(t->IsTransparentAt({0.5f, 0.5f}, false));
  EXPECT_FALSE(t->IsTransparentAt({0.5f, 0.5f}, true));
  EXPECT_TRUE(t->IsTransparentAt({9.5f, 9.5f}, true));
  EXPECT_FALSE(t->IsTransparentAt({5, 5}, false));
  EXPECT_TRUE(t->IsTransparentAt({10, 5}, false));  // outside
  // A sub-picture of the opaque part is opaque; one of the first row is not.
  Texture* opaquePart = Texture::CreateSubPicture(t, 0, 10, 2, 9);
  Texture* edge = Texture::CreateSubPicture(t, 0, 10, 0, 1);
  EXPECT_FALSE(opaquePart->HasTransparency());
  EXPECT_FALSE(opaquePart->NeedsAlphaBlend());
  EXPECT_TRUE(edge->NeedsAlphaBlend());
  EXPECT_TRUE(edge->IsTransparentAt({3, 0}, false));
  delete opaquePart;
  delete edge;

  Picture tiny = Solid(3, 3, 0xFFFFFFFFu);
  WritePicture("bmp\\tiny.bmp", tiny);
  EXPECT_TRUE(LoadTexture("bmp\\tiny.bmp")->NeedsAlphaBlend());  // fewer than ten texels
}

TEST_F(TextureTest, PictureLayoutBlocksByWidthAndLanguage) {
  const std::string layout =
      "Resolution 1024 MasterName \"m.bmp\" StartX 10 StartY 20 Width 30 Height 40\r\n"
      "Resolution 800 MasterName \"m.bmp\" StartX 1 StartY 2 Width 3 Height 4 Language Klingon\r\n"
      "MasterName \"m.bmp\" StartX 0 StartY 0 Width 100 Height 50 Scale 1.0\r\n";
  const auto* data = reinterpret_cast<const std::uint8_t*>(layout.data());
  struct {
    int w, h;
    float startX, scaleX, scaleY;
  } cases[] = {{1024, 768, 10, 1, 1}, {800, 600, 0, 1, 1}, {1280, 1024, 0, 1.6f, 1024.0f / 600}};
  for (const auto& c : cases) {
    PictureLayoutChoice ch;
    ASSERT_TRUE(ChoosePictureLayout(data, layout.size(), "bmp\\Menu\\", c.w, c.h, "English", ch)) << c.w;
    EXPECT_EQ(ch.startX, c.startX) << c.w;
    EXPECT_FLOAT_EQ(ch.scaleX, c.scaleX) << c.w;
    EXPECT_FLOAT_EQ(ch.scaleY, c.scaleY) << c.w;
    EXPECT_EQ(ch.master, "bmp\\Menu\\m.bmp");
  }
  PictureLayoutChoice ch;
  ASSERT_TRUE(ChoosePictureLayout(data, layout.size(), "", 800, 600, "Klingon", ch));
  EXPECT_EQ(ch.startX, 1.0f);
  // SetSizeX ends the search, scaled unless told not to.
  const std::string sized =
      "Resolution 1280 MasterName \"m.bmp\" StartX 0 StartY 0 Width 10 Height 10 "
      "SetSizeX 20 SetSizeY 30 DisableAutoScale";
  ASSERT_TRUE(
      ChoosePictureLayout(reinterpret_cast<const std::uint8_t*>(sized.data()), sized.size(), "", 1024, 768, "", ch));
  EXPECT_FLOAT_EQ(ch.scaleX, 2.0f);
  EXPECT_FLOAT_EQ(ch.scaleY, 3.0f);
  EXPECT_FALSE(ChoosePictureLayout(reinterpret_cast<const std::uint8_t*>("junk"), 4, "", 800, 600, "", ch));
  // A scale that overflows when fitted to the screen places nothing.
  const std::string huge = "MasterName \"m.bmp\" StartX 0 StartY 0 Width 10 Height 10 Scale 3e38";
  EXPECT_FALSE(
      ChoosePictureLayout(reinterpret_cast<const std::uint8_t*>(huge.data()), huge.size(), "", 1920, 1080, "", ch));

  // Through the cache: a sub-picture of its master, drawn at the block's size.
  WritePicture("bmp\\Menu\\m.bmp", Solid(128, 64, 0xFF112233u));
  WriteText("bmp\\Menu\\button.sqb", layout);
  gRender.screenWidth = 1024;
  gRender.screenHeight = 768;
  Texture* t = LoadBmpTexture("button.sqb", "Menu\\");
  ASSERT_TRUE(t->subPicture);
  ASSERT_NE(t->master, nullptr);
  EXPECT_EQ(t->left, 10.0f);
  EXPECT_EQ(t->right, 40.0f);
  EXPECT_EQ(t->bottom, 60.0f);
  EXPECT_EQ(t->displayWidth, 30.0f);
  EXPECT_EQ(t->GetDeviceTexture(), t->master->deviceTexture);
}

// A second game start at another size, or a new resolution, must not draw
// the blocks chosen for the first size: a layout asked for again by name, one
// held by its user and the layout frames of an animated list take the block
// of each size in turn, and the transparency of the old rectangle is
// forgotten.
TEST_F(TextureTest, PictureLayoutFollowsTheScreenSize) {
  Picture master = Solid(128, 64, 0xFF405060u);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 40; ++x) master.pixels[std::size_t(y) * 128 + x] = 0xFF000000u;  // keyed out
  WritePicture("bmp\\HUD\\m.bmp", master);
  WriteText("bmp\\HUD\\plate.sqb",
            "Resolution 1280 MasterName \"m.bmp\" StartX 10 StartY 20 Width 30 Height 40\r\n"
            "Resolution 800 MasterName \"m.bmp\" StartX 50 StartY 0 Width 60 Height 10\r\n"
            "MasterName \"m.bmp\" StartX 0 StartY 0 Width 100 Height 50\r\n");
  WriteText("bmp\\HUD\\big.sqb", "Resolution 1280 MasterName \"m.bmp\" StartX 1 StartY 2 Width 3 Height 4\r\n");
  WriteText("bmp\\HUD\\anim.ifl", "plate.sqb\r\nbig.sqb\r\n");
  const struct {
    int w, h;
    float left, displayWidth;
    bool transparent, bigTaken;
  } sizes[] = {{1280, 1024, 10, 30, true, true},
               {800, 600, 50, 60, false, false},
               {1024, 768, 0, 128, true, false},
               {1280, 1024, 10, 30, true, true}};
  Texture *big = nullptr, *anim = nullptr, *first = nullptr;
  for (const auto& c : sizes) {
    SCOPED_TRACE(c.w);
    gRender.screenWidth = c.w;
    gRender.screenHeight = c.h;
    Texture* plate = LoadBmpTexture("plate.sqb", "HUD\\");
    if (!first) {
      first = plate;
      big = LoadBmpTexture("big.sqb", "HUD\\");
      anim = LoadTexture("bmp\\HUD\\anim.ifl");
    }
    EXPECT_EQ(plate, first);  // one handle: its users keep their pointer
    ASSERT_TRUE(plate->subPicture);
    EXPECT_EQ(plate->left, c.left);
    EXPECT_FLOAT_EQ(plate->displayWidth, c.displayWidth);
    EXPECT_EQ(plate->HasTransparency(), c.transparent);
    EXPECT_EQ(plate->GetDeviceTexture(), plate->master->deviceTexture);
    // The handles held across the change follow when the next device opens the cache.
    TextureCache::Init();
    EXPECT_EQ(big->subPicture, c.bigTaken);
    EXPECT_EQ(big->LoadFailed(), !c.bigTaken);
    EXPECT_EQ(big->displayWidth, c.bigTaken ? 3.0f : 0.0f);
    ASSERT_EQ(anim->frames.size(), 2u);
    EXPECT_EQ(anim->frames[1]->subPicture, c.bigTaken);
    EXPECT_EQ(anim->left, c.left);  // the frame shown, taken again
    EXPECT_FLOAT_EQ(anim->displayWidth, c.displayWidth);
  }
}

TEST_F(TextureTest, AMissingLayoutOrListShowsThePlaceholderPictureBesideItsOwnFile) {
  WritePicture("bmp\\MissingTexture.bmp", Solid(8, 8, 0xFFC03020u));
  WriteText("bmp\\MissingTexture.sqb", "MasterName \"MissingTexture.bmp\" StartX 0 StartY 0 Width 8 Height 8\r\n");
  WriteText("bmp\\MissingTexture.ifl", "MissingTexture.bmp\r\n");
  Texture* layout = LoadBmpTexture("Gone.sqb", "HUD\\");
  Texture* list = LoadTexture("bmp\\FX\\Gone.ifl");
  ASSERT_TRUE(layout->subPicture);
  ASSERT_NE(layout->master, nullptr);
  EXPECT_FALSE(layout->master->LoadFailed());
  EXPECT_EQ(layout->GetDeviceTexture(), layout->master->deviceTexture);
  ASSERT_EQ(list->frames.size(), 1u);
  EXPECT_NE(list->GetDeviceTexture(), nullptr);
  // Only the two missing files are reported, not a placeholder looked for
  // in their folders.
  EXPECT_EQ(LogCount("Resource is missing"), 2);
  EXPECT_EQ(LogCount("bmp\\HUD\\MissingTexture"), 0);
  EXPECT_EQ(LogCount("bmp\\FX\\MissingTexture"), 0);
}

TEST_F(TextureTest, AnimatedListFrameTimingAndLongRuns) {
  for (int i = 0; i < 4; ++i) WritePicture("bmp\\FX\\f" + std::to_string(i) + ".bmp", Solid(4 + i, 4, 0xFF000000u + i));
  WriteText("bmp\\FX\\fire.ifl", "Period 2\r\nf0.bmp\r\nf1.bmp\r\nf2.bmp\r\nf3.bmp\r\n");
  Texture* t = LoadTexture("bmp\\FX\\fire.ifl");
  ASSERT_EQ(t->frameCount, 4);
  EXPECT_EQ(t->period, 2.0f);
  ASSERT_EQ(AnimatedTextures().size(), 1u);
  auto frameOf = [&] {
    for (int i = 0; i < 4; ++i)
      if (t->deviceTexture == t->frames[i]->deviceTexture) return i;
    return -1;
  };
  EXPECT_EQ(frameOf(), 0);
  EXPECT_EQ(t->displayWidth, 4.0f);
  AnimateTextures(0.5f);
  EXPECT_EQ(frameOf(), 1);
  EXPECT_EQ(t->displayWidth, 5.0f);
  AnimateTextures(1.5f);
  EXPECT_EQ(frameOf(), 0);
  // Days of play later the frames still change every half second.
  for (int i = 0; i < 1000; ++i) AnimateTextures(1000.0f + 1.0f / 3.0f);
  const int before = frameOf();
  AnimateTextures(0.5f);
  EXPECT_NE(frameOf(), before);
  EXPECT_LT(t->phase, 1.0);
  // Animated textures are never purged.
  gFrame = 100;
  TextureCache::PurgeUnused();
  EXPECT_NE(t->deviceTexture, nullptr);

  // A list naming itself stops, and one naming nothing is refused.
  WriteText("bmp\\FX\\loop.ifl", "loop.ifl\r\n");
  LoadTexture("bmp\\FX\\loop.ifl");
  // Lists naming each other load a bounded number of frames in all, not
  // eight to the power of the nesting depth.
  std::string fan;
  for (int i = 0; i < 8; ++i) fan += "fan.ifl\r\n";
  WriteText("bmp\\FX\\fan.ifl", fan);
  const std::size_t listsBefore = AnimatedTextures().size();
  LoadTexture("bmp\\FX\\fan.ifl");
  int framesLoaded = 0;
  for (std::size_t i = 0; i + listsBefore < AnimatedTextures().size(); ++i)
    framesLoaded += AnimatedTextures()[i]->frameCount;
  EXPECT_GT(framesLoaded, 8);
  EXPECT_LE(framesLoaded, 1024);
  WriteText("bmp\\FX\\empty.ifl", "Period 0\r\n");
  Texture* empty = LoadTexture("bmp\\FX\\empty.ifl");
  EXPECT_EQ(empty->deviceTexture, nullptr);
  EXPECT_EQ(empty->GetDeviceTexture(), nullptr);

  // A list that named no frame at first is loaded as a list on the next try,
  // not as a picture of an unknown format.
  WriteText("bmp\\FX\\late.ifl", "Period 1\r\n");
  Texture* late = LoadTexture("bmp\\FX\\late.ifl");
  EXPECT_EQ(late->GetDeviceTexture(), nullptr);
  WritePicture("bmp\\FX\\late0.bmp", Solid(4, 4, 0xFF102030u));
  WritePicture("bmp\\FX\\late1.bmp", Solid(4, 4, 0xFF405060u));
  WriteText("bmp\\FX\\late.ifl", "late0.bmp\r\nlate1.bmp\r\n");
  TextureCache::PurgeUnused();
  EXPECT_NE(late->GetDeviceTexture(), nullptr);
  EXPECT_EQ(late->frameCount, 2);
}

TEST_F(TextureTest, OwnedTexturesAndPixelHelpers) {
  Texture* blank = Texture::CreateBlank(16, 8, 1);
  EXPECT_TRUE(blank->pinned);
  ASSERT_NE(blank->deviceTexture, nullptr);
  EXPECT_EQ(Desc(blank).Width, 16u);
  std::vector<std::uint8_t> bmp;
  WriteBmp(Solid(4, 4, 0xFFFF0000u), bmp);
  Texture* mem = Texture::LoadFromMemory(bmp.data(), bmp.size());
  ASSERT_NE(mem->deviceTexture, nullptr);
  Texture* wrap = Texture::WrapDeviceTexture(mem->deviceTexture);
  EXPECT_EQ(wrap->displayWidth, 4.0f);
  mem->Clear();
  EXPECT_EQ(TexelAt(mem, 0, 0), 0u);
  EXPECT_TRUE(mem->pinned);
  delete wrap;
  delete mem;
  delete blank;
}

TEST_F(TextureTest, HandlesOutliveTheDeviceAndLoadAgainOnTheNext) {
  WritePicture("bmp\\p.bmp", Solid(8, 4, 0xFF336699u));
  for (int i = 0; i < 3; ++i)
    WritePicture("bmp\\FX\\a" + std::to_string(i) + ".bmp", Solid(2, 2, 0xFF100000u * (i + 1)));
  WriteText("bmp\\FX\\anim.ifl", "Period 3\r\na0.bmp\r\na1.bmp\r\na2.bmp\r\n");
  TextureCache::Init();
  Texture* plain = LoadTexture("bmp\\p.bmp");
  Texture* keyed = LoadTexture("bmp\\p.bmp", {}, true);
  Texture* anim = LoadTexture("bmp\\FX\\anim.ifl");
  Texture* missing = LoadTexture("bmp\\nothing.bmp");
  Texture* part = Texture::CreateSubPicture(plain, 0, 4, 0, 2);
  Texture* owned = Texture::CreateBlank(4, 4, 1);
  ASSERT_NE(plain->GetDeviceTexture(), nullptr);
  ASSERT_NE(anim->GetDeviceTexture(), nullptr);
  EXPECT_TRUE(missing->LoadFailed());
  plain->displayWidth = 20;  // sizes set by users survive the reload

  // The device goes: the cache's device textures go with it, the handles stay.
  TextureCache::ReleaseDevice();
  EXPECT_FALSE(TextureCache::IsOpen());
  EXPECT_EQ(TextureCache::Count(), 4);
  for (Texture* t : {plain, keyed, anim, anim->frames[0], anim->frames[1]}) EXPECT_EQ(t->deviceTexture, nullptr);
  EXPECT_FALSE(missing->LoadFailed());       // tried again on the next device
  EXPECT_NE(owned->deviceTexture, nullptr);  // made by its owner, released by its owner
  scope_->Reopen(800, 600);
  device_ = scope_->Device();
  TextureCache::Init();
  EXPECT_TRUE(TextureCache::IsOpen());

  // On the next device every handle draws its picture again.
  ASSERT_NE(part->GetDeviceTexture(), nullptr);
  EXPECT_EQ(part->GetDeviceTexture(), plain->deviceTexture);
  EXPECT_EQ(TexelAt(plain, 3, 1), 0xFF336699u);
  EXPECT_EQ(plain->displayWidth, 20.0f);
  ASSERT_NE(keyed->GetDeviceTexture(), nullptr);
  EXPECT_EQ(TexelAt(keyed, 0, 0), 0xFF336699u);
  // An animated texture makes the frame it shows, when it is drawn.
  AnimateTextures(1.0f);
  EXPECT_EQ(anim->deviceTexture, nullptr);
  ASSERT_NE(anim->GetDeviceTexture(), nullptr);
  EXPECT_EQ(anim->deviceTexture, anim->frames[1]->deviceTexture);
  EXPECT_EQ(TexelAt(anim, 0, 0), 0xFF200000u);
  EXPECT_EQ(anim->frames[2]->deviceTexture, nullptr);
  AnimateTextures(1.0f);
  ASSERT_NE(anim->GetDeviceTexture(), nullptr);
  EXPECT_EQ(TexelAt(anim, 0, 0), 0xFF300000u);
  EXPECT_EQ(device_->CountCalls("CreateTexture"), 4u);
  delete part;
  delete owned;
}

}  // namespace

// A picture kept between frames is looked up again once the cache that gave
// it was freed (a second game in one program), and only then: the old handle
// is gone with its cache.
TEST_F(TextureTest, AKeptPictureIsLookedUpAgainAfterTheCacheWasFreed) {
  WritePicture("bmp\\kept.bmp", Solid(2, 2, 0xFF102030u));
  TextureSlot slot;
  int loads = 0;
  auto load = [&loads] {
    ++loads;
    return LoadTexture("bmp\\kept.bmp");
  };
  Texture* first = slot.Get(load);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(slot.Get(load), first);
  EXPECT_EQ(loads, 1) << "a kept picture is looked up once per cache";
  TextureCache::Free();
  Texture* second = slot.Get(load);
  EXPECT_EQ(loads, 2) << "the slot still hands out the freed cache's picture";
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second, TextureCache::Find(second->Key()));
  EXPECT_EQ(second->displayWidth, 2.0f);
  // A missing picture is not tried again every frame, but once per cache.
  TextureSlot missing;
  int tries = 0;
  auto none = [&tries]() -> Texture* {
    ++tries;
    return nullptr;
  };
  EXPECT_EQ(missing.Get(none), nullptr);
  EXPECT_EQ(missing.Get(none), nullptr);
  EXPECT_EQ(tries, 1);
  TextureCache::Free();
  EXPECT_EQ(missing.Get(none), nullptr);
  EXPECT_EQ(tries, 2);
}
