// Textures and the texture cache. A Texture names a picture and makes its
// device texture when something draws it; the one cache keeps a texture per
// picture and way of loading. Behind a handle stand an ordinary picture
// (BMP, TGA, JPEG), an animated texture list (".ifl") or a picture layout
// (".sqb", a rectangle of a master picture chosen by screen width and
// language). Device textures unused for five frames are dropped at screen and
// level changes and made again from the handle's key on the next draw.
// Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/MathTypes.h"

namespace plat::d3d {
class Texture;
}
struct Picture;

// Key value of the black colour key (opaque black).
inline constexpr std::uint32_t kBlackColourKey = 0xFF000000u;
// Key value that no opaque pixel has: frames of animated lists asked for without a key.
inline constexpr std::uint32_t kNoColourKey = 0x00000001u;

class Texture {
 public:
  Texture() = default;
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  // ---- fields, in the order of the record ----
  float period = 1.0f;  // animated: seconds per full cycle
  int mipLevels = 1;    // 1, or -1 for the full chain
  bool subPicture = false;
  bool blendTested = false;
  bool transparencyTested = false;
  bool needsBlending = false;
  bool hasTransparency = false;
  plat::d3d::Texture* deviceTexture = nullptr;  // owned
  int lastUsedFrame = -1;
  float left = 0, right = 0, top = 0, bottom = 0;  // sub-picture rectangle in master texels
  Texture* master = nullptr;
  int frameCount = 1;
  std::vector<Texture*> frames;  // animated: owned
  float displayWidth = 0, displayHeight = 0;
  float baseWidth = 0, baseHeight = 0;
  float scaleX = 1, scaleY = 1;
  double phase = 0;  // animated: cycles, kept within [0, 1)
  bool pinned = false;

  // ---- the device texture ----
  // Follows sub-picture masters to the owner and restores it.
  plat::d3d::Texture* GetDeviceTexture();
  // Re-creates a missing device texture (with `load`) and notes the frame.
  plat::d3d::Texture* Restore(bool load);
  void Release();
  // Releases the device texture of a texture that can make it again from its
  // key (animated ones: of every frame); the handle stays valid.
  void DropDeviceTexture();
  // Steps an animated texture by real seconds.
  void Animate(float dt);
  // A picture layout (or an animated list of them) chosen for another screen
  // size than the current one takes the current size's block. True when it
  // chose again.
  bool FollowScreenSize();

  // ---- made outside the cache (owned by the caller) ----
  static Texture* CreateBlank(int width, int height, int mips);
  static Texture* WrapDeviceTexture(plat::d3d::Texture* texture);  // takes a reference
  static Texture* LoadFromMemory(const void* data, std::size_t size);
  static Texture* CreateSubPicture(Texture* master, float left, float right, float top, float bottom);

  // ---- made by the cache ----
  static Texture* Load(std::string_view name, std::string_view mask, int mips, int limit);
  static Texture* LoadKeyed(std::string_view name, std::uint32_t key, int mips, int limit);

  // ---- pixels of level 0 ----
  void Clear();
  bool NeedsAlphaBlend();
  bool HasTransparency();
  bool IsTransparentAt(const Point2& point, bool fullyTransparentOnly);

  // The key the texture is made again from (the cache key; empty for textures
  // made outside the cache, except the frames of an animated one).
  const std::string& Key() const { return key_; }
  // The picture could not be made into a device texture; it is not tried
  // again until the next purge.
  bool LoadFailed() const { return loadFailed_; }
  bool IsAnimated() const { return frameCount > 1 || !frames.empty(); }

 private:
  friend class TextureCache;
  bool LoadFile(std::string_view name, std::string_view mask, int mips, int limit);
  bool LoadFileKeyed(std::string_view name, std::uint32_t key, int mips, int limit);
  bool LoadAnimated(std::string_view name, bool keyed, std::uint32_t key, int mips);
  bool LoadPictureLayout(std::string_view name);
  // By the name's kind: an animated list, a picture layout or a picture.
  bool LoadByKind(std::string_view name, bool keyed, std::uint32_t key, std::string_view mask, int mips, int limit);
  bool CreateFromPicture(Picture& picture, int format, int mips, int limit);
  void TakeFrame(const Texture& frame);
  bool RecreateFromKey();
  void MarkFailed(std::string_view name);
  int CurrentFrame() const;  // animated: the frame the phase shows

  std::string key_;
  bool loadFailed_ = false;
  bool animatedLinked_ = false;
  // A picture layout remembers the screen size its block was chosen for.
  bool layout_ = false;
  int layoutWidth_ = 0, layoutHeight_ = 0;
};

// The general entry: a mask that exists on disk asks for a plain texture with
// that mask; otherwise the black key asks for a colour-keyed texture;
// otherwise a plain one. One mip level; `limit` caps width and height (-1: none).
Texture* LoadTexture(std::string_view name, std::string_view mask = {}, bool blackKey = false, int limit = -1);
// "bmp\" + folder + name with the black colour key (menus and HUD pictures).
Texture* LoadBmpTexture(std::string_view name, std::string_view folder = {});

// "NAME?MASK?MIPS?LIMIT" and "NAME?KEYHEX?MIPS?LIMIT", upper-cased.
std::string TextureKey(std::string_view name, std::string_view mask, int mips, int limit);
std::string TextureKeyKeyed(std::string_view name, std::uint32_t key, int mips, int limit);

class TextureCache {
 public:
  static constexpr int kBuckets = 5033;

  // Opens the cache (and the media packages) for a device; the picture
  // layouts take the blocks of the screen size now in gRender.
  static void Init();
  // The device goes away: its textures are released, but every handle the
  // cache gave out stays valid and makes its texture again when next drawn
  // on the device that follows.
  static void ReleaseDevice();
  // Deletes every handle: only when nothing holds one any more. A holder that
  // keeps handles across frames keeps them in a TextureSlot.
  static void Free();
  // Moves on each Free: a handle taken in an older generation is gone.
  static unsigned Generation();
  static bool IsOpen();
  static Texture* Get(std::string_view name, std::string_view mask, int mips, int limit);
  static Texture* GetKeyed(std::string_view name, std::uint32_t key, int mips, int limit);
  static Texture* Find(std::string_view key);
  // Drops the device textures not used in the last five frames, and forgets
  // which pictures failed so that they are tried once more.
  static void PurgeUnused();
  static int Count();

  // What the console's "Pool" shows of the cache.
  struct Statistics {
    int entries = 0, buckets = 0;
    double meanChain = 0, chainDeviation = 0;
    int subPictures = 0, realTextures = 0, unloaded = 0;
    double megaPixels = 0, megaBytes = 0;  // device textures present, every level
  };
  static Statistics Gather();

 private:
  // Every picture layout takes the block of the current screen size.
  static void FollowScreenSize();
};

// A picture its user keeps between frames (a marker, an icon): it is looked up
// once, and again after the cache was freed under it (a second game in one
// program), so the handle never outlives the cache that gave it.
class TextureSlot {
 public:
  template <class Load>
  Texture* Get(Load&& load) {
    if (generation_ != TextureCache::Generation()) {
      // A missing picture is tried once per cache, not once per frame.
      texture_ = load();
      generation_ = TextureCache::Generation();
    }
    return texture_;
  }

 private:
  Texture* texture_ = nullptr;
  unsigned generation_ = 0;  // the cache's generations start at 1
};

// The animated textures, newest first; the frame steps them before drawing.
void AnimateTextures(float dt);
const std::vector<Texture*>& AnimatedTextures();

// Parses a picture layout file (".sqb") for a screen and language: the
// rectangle, master path (relative to the layout's folder) and scales of the
// block taken. False when no block is taken.
struct PictureLayoutChoice {
  std::string master;
  float startX = 0, startY = 0, width = 0, height = 0;
  float scaleX = 1, scaleY = 1;
};
bool ChoosePictureLayout(const std::uint8_t* data, std::size_t size, std::string_view folder, int screenWidth,
                         int screenHeight, std::string_view language, PictureLayoutChoice& out);
