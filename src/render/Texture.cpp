/*
 * Turns picture files into device textures and keeps them in a table keyed by upper-cased name and
 * load parameters. A request goes through TextureCache to Load or LoadKeyed, then LoadByKind picks
 * an animated list, a picture layout or a plain picture by extension; a plain picture is decoded,
 * given its alpha and written level by level by CreateFromPicture. Drawing code asks
 * GetDeviceTexture, which follows sub-pictures to their master and lets Restore rebuild a dropped
 * texture from its key. ReleaseDevice therefore keeps the Texture objects and their handles, while
 * Free deletes them and starts a new generation.
 */
#include "render/Texture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/Log.h"
#include "core/Options.h"
#include "core/StringHashTable.h"
#include "core/TextReader.h"
#include "packages/Package.h"
#include "platform/d3d/Device.h"
#include "platform/d3d/Texels.h"
#include "platform/fs/FileSystem.h"
#include "platform/text/Encoding.h"
#include "render/Picture.h"
#include "render/RenderContext.h"

namespace d3d = plat::d3d;

namespace {

// Made by Init or by the first request. The values are Texture objects owned by the table; Free
// deletes them.
StringHashTable* gCache = nullptr;
// The device's textures were released and no device has opened the cache
// since; the table and its handles outlive a device.
bool gReleased = false;
// Which life of the cache the handles given out now belong to.
unsigned gCacheGeneration = 1;
// Borrowed pointers: LoadAnimated links a list once it has frames, and Release unlinks it before
// it dies.
std::vector<Texture*> gAnimated;  // newest first
// Nested animated lists (an ".ifl" naming an ".ifl") stop here.
int gAnimatedDepth = 0;
constexpr int kMaxAnimatedDepth = 4;
// Caps the frames of one list and also the total shared by an outermost list and everything it
// names.
constexpr int kMaxFrames = 1024;
// Frames the outermost list and the lists it names may still load: lists
// naming each other would otherwise load kMaxFrames to the power of the depth.
int gAnimatedFramesLeft = 0;

// Takes the last three characters, whether or not a dot stands before them, in upper case so that
// callers compare with "TGA", "IFL" or "SQB". Shorter names give an empty string.
std::string Extension3(std::string_view name) {
  return name.size() >= 3 ? plat::text::Cp1251Upper(name.substr(name.size() - 3)) : std::string();
}

// The folder part of a game path, with its final separator.
std::string FolderOf(std::string_view path) {
  // Without a separator the folder is empty, and names inside the file are then used as written.
  const std::size_t at = path.find_last_of("\\/");
  return at == std::string_view::npos ? std::string() : std::string(path.substr(0, at + 1));
}

// The picture's bytes: a package entry or disk file, or the placeholder of
// its kind when it is missing. `folder`, when asked for, is where names inside
// the bytes are looked up: a placeholder names its pictures beside itself,
// not beside the missing file it stands in for.
bool ReadResource(std::string_view name, std::vector<std::uint8_t>& out, std::string* folder = nullptr) {
  PackageFile f = OpenResourceOrReplace(name);
  if (folder) *folder = FolderOf(f.IsPlaceholder() ? std::string_view(PlaceholderFor(name)) : name);
  if (f.Found()) {
    out = f.Bytes();
    return true;
  }
  // Last resort when the package layer found neither the resource nor a placeholder: a direct
  // read, whose failure is the caller's to report.
  return plat::fs::ReadWhole(name, out);
}

d3d::Format ConfiguredFormat() {
  // A configured value that has no known texel size falls back to 32-bit colour, because the pixel
  // writers need the byte count.
  const d3d::Format f = static_cast<d3d::Format>(gConfig.TextureFormat);
  return d3d::TexelBytes(f) ? f : d3d::D3DFMT_A8R8G8B8;
}

// Compressed formats are asked for by the options; pictures are kept
// uncompressed in the format the compressed one stands for.
d3d::Format Uncompressed(d3d::Format wanted, d3d::Format fallback) {
  (void)wanted;
  return fallback;
}

// Holds level 0 locked for the length of a scope. A null texture is allowed and leaves `ok` false;
// test `ok` before using Row or `desc`. No reference is taken, so the texture must outlive the
// lock.
struct LevelLock {
  plat::d3d::Texture* tex;
  d3d::D3DLOCKED_RECT rect{};
  d3d::D3DSURFACE_DESC desc{};
  bool ok = false;
  LevelLock(plat::d3d::Texture* t, bool readOnly) : tex(t) {
    if (!tex || d3d::Failed(tex->GetLevelDesc(0, &desc))) return;
    ok = d3d::Succeeded(tex->LockRect(0, &rect, nullptr, readOnly ? d3d::D3DLOCK_READONLY : 0)) && rect.pBits;
  }
  ~LevelLock() {
    if (ok) tex->UnlockRect(0);
  }
  std::uint8_t* Row(std::uint32_t y) const {
    // Rows are Pitch bytes apart, which may be more than width times texel size.
    return static_cast<std::uint8_t*>(rect.pBits) + std::size_t(y) * rect.Pitch;
  }
};

// Writes as many rows and columns as the picture has, not the level, so the caller must pass a
// picture of exactly the level's size.
bool WritePictureLevel(plat::d3d::Texture* tex, std::uint32_t level, const Picture& pic, d3d::Format format) {
  d3d::D3DLOCKED_RECT lr{};
  if (d3d::Failed(tex->LockRect(level, &lr, nullptr, 0)) || !lr.pBits) return false;
  const int bytes = d3d::TexelBytes(format);
  for (int y = 0; y < pic.height; ++y) {
    std::uint8_t* row = static_cast<std::uint8_t*>(lr.pBits) + std::size_t(y) * lr.Pitch;
    for (int x = 0; x < pic.width; ++x)
      d3d::StoreTexel(row + std::size_t(x) * bytes, bytes, d3d::EncodeTexel(format, pic.At(x, y)));
  }
  tex->UnlockRect(level);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Keys

std::string TextureKey(std::string_view name, std::string_view mask, int mips, int limit) {
  std::string k;
  k.reserve(name.size() + mask.size() + 24);
  k.append(name).append("?").append(mask).append("?");
  k += std::to_string(mips) + "?" + std::to_string(limit);
  return plat::text::Cp1251Upper(k);
}

// Same shape with the colour in hex as second part: "a.bmp" with key 0xFF00 gives
// "A.BMP?FF00?1?-1". Hex digits hold no dot, which is how RecreateFromKey tells a colour from a
// mask's file name.
std::string TextureKeyKeyed(std::string_view name, std::uint32_t key, int mips, int limit) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%X", key);
  std::string k;
  k.append(name).append("?").append(hex).append("?");
  k += std::to_string(mips) + "?" + std::to_string(limit);
  return plat::text::Cp1251Upper(k);
}

// ---------------------------------------------------------------------------
// Texture

Texture::~Texture() { Release(); }

// The result is borrowed: no reference is added for the caller. Going through Restore also stamps
// the owner as used in this frame, which keeps PurgeUnused away from it.
plat::d3d::Texture* Texture::GetDeviceTexture() {
  Texture* owner = this;
  // A chain of masters is short; the bound keeps a forged loop from hanging.
  for (int i = 0; i < 16 && owner->subPicture && owner->master; ++i) owner = owner->master;
  // Still a sub-picture after the walk: it has no master, or the chain is longer than the bound.
  if (owner->subPicture) return nullptr;
  return owner->Restore(true);
}

// Maps the phase, 0 up to 1, to a frame: 0.5 with 4 frames gives frame 2. The modulo and the final
// test keep the index in range even for a phase outside that span. Without frames the answer is
// -1, so callers check `frames` first.
int Texture::CurrentFrame() const {
  if (frames.empty()) return -1;
  const int n = int(frames.size());
  const int index = int(phase * double(n)) % n;
  return index < 0 ? 0 : index;
}

// Returns the device texture at hand and, when `load` is set, makes a missing one again. A failed
// load is not retried here, or a missing file would be read on every draw; DropDeviceTexture and
// PurgeUnused clear that mark.
plat::d3d::Texture* Texture::Restore(bool load) {
  if (!frames.empty()) {
    // The frame shown lost its device texture with the device: make it again.
    Texture& f = *frames[std::size_t(CurrentFrame())];
    // The frame reloads itself from its own key; the list then copies the new pointer, since it
    // has no device texture of its own.
    if (!deviceTexture && !subPicture && load) {
      f.Restore(true);
      TakeFrame(f);
    }
  } else if (!deviceTexture && load && frames.empty() && !subPicture && !key_.empty() && !loadFailed_ && gRender.device)
    RecreateFromKey();
  // Stamped even when nothing could be loaded; PurgeUnused compares it with the current frame.
  lastUsedFrame = gRender.FrameCounter();
  return deviceTexture;
}

// What is given back depends on ownership: a sub-picture owns nothing, a list deletes its frames,
// and a plain texture drops its one device reference. The destructor relies on this too.
void Texture::Release() {
  // A list of layouts shows sub-pictures, but still owns its frames.
  if (subPicture && frames.empty()) return;
  if (!frames.empty()) {
    // Frames are loaded outside the table, so the list is their only owner.
    for (Texture* f : frames) delete f;
    frames.clear();
    frameCount = 1;
    deviceTexture = nullptr;  // borrowed from the current frame
    master = nullptr;
    // A list left linked would be animated after its deletion.
    if (animatedLinked_) {
      gAnimated.erase(std::remove(gAnimated.begin(), gAnimated.end(), this), gAnimated.end());
      animatedLinked_ = false;
    }
    return;
  }
  if (deviceTexture) {
    deviceTexture->Release();
    deviceTexture = nullptr;
  }
}

// Lets go of the device's memory but keeps key, sizes and frames, so that Restore can load the
// picture again on the next use. Clearing the failure mark gives missing files another try.
void Texture::DropDeviceTexture() {
  loadFailed_ = false;
  if (!frames.empty()) {
    for (Texture* f : frames) f->DropDeviceTexture();
    deviceTexture = nullptr;  // borrowed from a frame
    return;
  }
  // Sub-pictures borrow their master's; textures without a key cannot be made again.
  if (subPicture || key_.empty()) return;
  if (deviceTexture) {
    deviceTexture->Release();
    deviceTexture = nullptr;
  }
}

// Period is the length of the whole cycle, not of one frame: with 4 frames and a period of 2
// seconds each shows for half a second. LoadAnimated ensures that it is positive and finite, so
// the division holds.
void Texture::Animate(float dt) {
  if (frames.size() < 2) return;
  // The phase wraps, so that a long run keeps the precision to change frames.
  phase += double(dt) / double(period);
  phase -= std::floor(phase);
  TakeFrame(*frames[std::size_t(CurrentFrame())]);
}

// Makes the list look like the given frame. The device pointer is copied without adding a
// reference, which is why Release and DropDeviceTexture only set it to null for lists.
void Texture::TakeFrame(const Texture& f) {
  deviceTexture = f.deviceTexture;
  master = f.master;
  left = f.left;
  right = f.right;
  top = f.top;
  bottom = f.bottom;
  subPicture = f.subPicture;
  scaleX = f.scaleX;
  scaleY = f.scaleY;
  baseWidth = f.baseWidth;
  baseHeight = f.baseHeight;
  displayWidth = f.displayWidth;
  displayHeight = f.displayHeight;
}

// Besides logging, this stops Restore from reading the file again until the mark is cleared.
void Texture::MarkFailed(std::string_view name) {
  loadFailed_ = true;
  LogMessage(5, "Invalid resource %s", std::string(name).c_str());
}

// Fits the picture to the size limits, creates the device texture and fills every level. The
// picture must already carry its final alpha. On failure the previous device texture stays in
// place.
bool Texture::CreateFromPicture(Picture& pic, int formatValue, int mips, int limit) {
  d3d::Device* device = gRender.device;
  if (!device) return false;
  const d3d::Format format = static_cast<d3d::Format>(formatValue);
  int w = pic.width, h = pic.height;
  // Each side is cut on its own, so proportions can change: 512 x 128 with a limit of 256 becomes
  // 256 x 128. Zero or less means no limit.
  if (limit > 0) {
    w = std::min(w, limit);
    h = std::min(h, limit);
  }
  d3d::D3DCAPS8 caps{};
  // Capabilities that report zero are ignored; they would shrink the picture to nothing.
  if (d3d::Succeeded(device->GetDeviceCaps(&caps)) && caps.MaxTextureWidth && caps.MaxTextureHeight) {
    w = std::min<int>(w, int(caps.MaxTextureWidth));
    h = std::min<int>(h, int(caps.MaxTextureHeight));
  }
  Picture level;
  const Picture* src = &pic;
  if (w != pic.width || h != pic.height) {
    ResizePicture(pic, w, h, level);
    src = &level;
  }
  plat::d3d::Texture* tex = nullptr;
  // Direct3D takes 0 levels as a full chain down to 1 x 1, so a negative count asks for that, and
  // a count of 0 becomes one level.
  const std::uint32_t levels = mips < 0 ? 0 : std::uint32_t(std::max(mips, 1));
  if (d3d::Failed(
          device->CreateTexture(std::uint32_t(w), std::uint32_t(h), levels, 0, format, d3d::D3DPOOL_MANAGED, &tex)) ||
      !tex)
    return false;
  Picture next;
  const std::uint32_t count = tex->GetLevelCount();
  for (std::uint32_t l = 0; l < count; ++l) {
    if (l > 0) {
      // Each level is halved from the one before and no side drops below 1: 8 x 2, 4 x 1, 2 x 1, 1
      // x 1. The result goes to `next` first because `src` may point at `level`, which must stay
      // whole while it is being read.
      ResizePicture(*src, std::max(1, src->width / 2), std::max(1, src->height / 2), next);
      level = std::move(next);
      src = &level;
    }
    if (!WritePictureLevel(tex, l, *src, format)) {
      tex->Release();
      return false;
    }
  }
  // The old texture is given up only now, when all levels of the new one are written.
  if (deviceTexture) deviceTexture->Release();
  deviceTexture = tex;
  return true;
}

// Loads a plain picture with an optional separate alpha mask. A missing picture fails the load; a
// missing mask is only logged and the picture is used without it.
bool Texture::LoadFile(std::string_view name, std::string_view mask, int mips, int limit) {
  std::vector<std::uint8_t> bytes;
  Picture pic;
  if (!ReadResource(name, bytes) || !ReadPicture(bytes.data(), bytes.size(), name, pic)) {
    MarkFailed(name);
    return false;
  }
  d3d::Format format = ConfiguredFormat();
  if (gConfig.CompressedTextures && format == d3d::D3DFMT_A4R4G4B4) format = Uncompressed(d3d::D3DFMT_DXT2, format);
  // A TGA named as its own mask keeps its alpha channel instead of having it replaced by its blue
  // channel.
  const bool tgaOwnMask = Extension3(name) == "TGA" && plat::text::EqualCp1251NoCase(name, mask);
  if (!mask.empty() && !tgaOwnMask) {
    // The mask's blue channel becomes alpha; each format then keeps it in its own alpha bits.
    std::vector<std::uint8_t> maskBytes;
    Picture maskPic, sized;
    if (ReadResource(mask, maskBytes) && ReadPicture(maskBytes.data(), maskBytes.size(), mask, maskPic)) {
      // Brought to the picture's size so that both pixel arrays can be walked with one index.
      ResizePicture(maskPic, pic.width, pic.height, sized);
      for (std::size_t i = 0; i < pic.pixels.size(); ++i)
        pic.pixels[i] = (pic.pixels[i] & 0x00FFFFFFu) | ((sized.pixels[i] & 0xFFu) << 24);
      // By now a mask pixel with blue 0x80 has turned the picture's 0xFF102030 into 0x80102030.
      pic.hasAlpha = true;
    } else {
      LogMessage(5, "Invalid alpha mask %s", std::string(mask).c_str());
    }
  }
  // Taken from the file's size before any limit shrinks the texture, so what is laid out with
  // these sizes does not depend on the limit.
  baseWidth = displayWidth = float(pic.width);
  baseHeight = displayHeight = float(pic.height);
  scaleX = scaleY = 1;
  // Having no device is not a failure: the sizes are known, and Restore makes the texture once a
  // device exists.
  if (!CreateFromPicture(pic, format, mips, limit) && gRender.device) {
    MarkFailed(name);
    return false;
  }
  return true;
}

// Loads a picture whose transparent parts are marked by one colour. A single level is made
// whatever count is asked for; the count still takes part in the cache key.
bool Texture::LoadFileKeyed(std::string_view name, std::uint32_t key, int /*mips*/, int limit) {
  std::vector<std::uint8_t> bytes;
  Picture pic;
  if (!ReadResource(name, bytes) || !ReadPicture(bytes.data(), bytes.size(), name, pic)) {
    MarkFailed(name);
    return false;
  }
  d3d::Format format = ConfiguredFormat();
  // Marking the test as done lets HasTransparency answer true without a scan. NeedsAlphaBlend
  // still looks at the texels.
  if (Extension3(name) == "TGA") {
    // A TGA carries its own alpha: no key.
    transparencyTested = true;
    hasTransparency = true;
    if (gConfig.CompressedTextures) format = Uncompressed(d3d::D3DFMT_DXT2, format);
  } else {
    // All 32 bits are compared, alpha included, so the key must match the pixel exactly. Matches
    // become 0, which is transparent black.
    for (std::uint32_t& c : pic.pixels)
      if (c == key) c = 0;
    // A colour key needs only on or off for alpha, so one alpha bit is enough and each colour
    // gains a bit.
    if (format == d3d::D3DFMT_A4R4G4B4) format = d3d::D3DFMT_A1R5G5B5;
    if (gConfig.CompressedTextures) format = Uncompressed(d3d::D3DFMT_DXT1, format);
  }
  baseWidth = displayWidth = float(pic.width);
  baseHeight = displayHeight = float(pic.height);
  scaleX = scaleY = 1;
  if (!CreateFromPicture(pic, format, 1, limit) && gRender.device) {
    MarkFailed(name);
    return false;
  }
  return true;
}

// Takes the key apart and runs the same load again. In "A.BMP?MASK.TGA?1?-1" the separators stand
// at 5, 14 and 16; each number is read from just behind its separator and ends at the next one.
bool Texture::RecreateFromKey() {
  // NAME?SECOND?MIPS?LIMIT; the name holds no "?".
  const std::size_t a = key_.find('?');
  const std::size_t b = a == std::string::npos ? a : key_.find('?', a + 1);
  const std::size_t c = b == std::string::npos ? b : key_.find('?', b + 1);
  if (c == std::string::npos) return false;
  const std::string name = key_.substr(0, a), second = key_.substr(a + 1, b - a - 1);
  const int mips = std::atoi(key_.c_str() + b + 1), limit = std::atoi(key_.c_str() + c + 1);
  // The loaders overwrite these four with the file's own values.
  const float dw = displayWidth, dh = displayHeight, sx = scaleX, sy = scaleY;
  // A list or layout that failed before is one again, not a plain picture.
  const bool keyed = !second.empty() && second.find('.') == std::string::npos;
  const bool ok = LoadByKind(name, keyed, keyed ? std::uint32_t(std::strtoul(second.c_str(), nullptr, 16)) : 0,
                             keyed ? std::string_view{} : std::string_view(second), mips, limit);
  // Sizes set by users of the texture survive the reload.
  displayWidth = dw;
  displayHeight = dh;
  scaleX = sx;
  scaleY = sy;
  return ok;
}

// Reads an optional Period, then one frame name per line, relative to the list's folder. A line
// may name another list or a layout, since frames go through LoadKeyed and so through LoadByKind.
bool Texture::LoadAnimated(std::string_view name, bool keyed, std::uint32_t key, int mips) {
  std::vector<std::uint8_t> bytes;
  std::string folder;
  if (gAnimatedDepth >= kMaxAnimatedDepth || !ReadResource(name, bytes, &folder)) {
    MarkFailed(name);
    return false;
  }
  TextReader reader(bytes.data(), bytes.size(), false);
  period = 1.0f;
  if (reader.IsKeyword("Period", true)) {
    period = reader.ReadFloat();
    // Written as a negated comparison so that a NaN is refused too.
    if (!(period > 0.0f) || !std::isfinite(period)) {
      LogMessage(4, "Animated texture %s: period %g is not positive; using 1", std::string(name).c_str(),
                 double(period));
      period = 1.0f;
    }
  }
  // Only the outermost list refills the allowance; nested lists draw on what is left.
  if (gAnimatedDepth == 0) gAnimatedFramesLeft = kMaxFrames;
  // No return may stand between this and the matching decrement, or later lists would start too
  // deep and be refused.
  ++gAnimatedDepth;
  while (!reader.AtEnd() && int(frames.size()) < kMaxFrames) {
    std::string line = reader.ReadLine();
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\n')) line.pop_back();
    std::size_t start = line.find_first_not_of(" \t\n");
    // Blank lines cost nothing of the allowance.
    if (start == std::string::npos) continue;
    line.erase(0, start);
    if (gAnimatedFramesLeft <= 0) {
      LogMessage(4, "Animated texture %s: its lists name more than %d frames in all; the rest are left out",
                 std::string(name).c_str(), kMaxFrames);
      break;
    }
    // Paid before loading, so a nested list counts as one frame in addition to the frames it loads
    // itself.
    --gAnimatedFramesLeft;
    // Frames take the keyed path even in a list without a key, which passes kNoColourKey and asks
    // for -1 levels.
    const std::uint32_t frameKey = keyed ? key : kNoColourKey;
    const int frameMips = keyed ? mips : -1;
    Texture* f = LoadKeyed(folder + line, frameKey, frameMips, -1);
    // Frames are outside the table; their key lets them be made again after the device is.
    f->key_ = TextureKeyKeyed(folder + line, frameKey, frameMips, -1);
    // A frame that failed to load is kept as well, so the timing of the others does not shift.
    frames.push_back(f);
  }
  --gAnimatedDepth;
  if (frames.empty()) {
    LogMessage(5, "Animated texture %s names no frame", std::string(name).c_str());
    loadFailed_ = true;
    return false;
  }
  frameCount = int(frames.size());
  gAnimated.insert(gAnimated.begin(), this);
  animatedLinked_ = true;
  // Gives the list a picture and sizes before the first Animate.
  TakeFrame(*frames[0]);
  return true;
}

// A block whose numbers overflow (or are no numbers) places nothing: refused.
static bool LayoutIsFinite(const PictureLayoutChoice& c) {
  for (float v : {c.startX, c.startY, c.width, c.height, c.scaleX, c.scaleY})
    if (!std::isfinite(v)) return false;
  return true;
}

// Reads the blocks in order and picks the first one of the right language that suits the screen.
// The keys must come in the order read here. `out` is filled for every block examined, so it means
// something only when the result is true.
bool ChoosePictureLayout(const std::uint8_t* data, std::size_t size, std::string_view folder, int screenWidth,
                         int screenHeight, std::string_view language, PictureLayoutChoice& out) {
  TextReader r(data, size, false);
  // A 1024 x 768 screen gives 1.28 for both.
  const float fx = float(screenWidth) / 800.0f, fy = float(screenHeight) / 600.0f;
  while (!r.AtEnd()) {
    // If a round reads nothing, the loop would never end; this position shows it.
    const std::uint64_t before = r.Consumed();
    int resolution = 0;
    const bool hasResolution = r.IsKeyword("Resolution", true);
    if (hasResolution) resolution = r.ReadInt();
    r.SkipKeyword("MasterName");
    const std::string master = r.ReadQuoted();
    r.SkipKeyword("StartX");
    const float sx = r.ReadFloat();
    r.SkipKeyword("StartY");
    const float sy = r.ReadFloat();
    r.SkipKeyword("Width");
    const float w = r.ReadFloat();
    r.SkipKeyword("Height");
    const float h = r.ReadFloat();
    float scaleX = 1, scaleY = 1;
    bool setSize = false;
    if (r.IsKeyword("Scale", true)) {
      // One number serves both axes, while ScaleX without ScaleY leaves the height unscaled.
      scaleX = scaleY = r.ReadFloat();
    } else if (r.IsKeyword("ScaleX", true)) {
      scaleX = r.ReadFloat();
      if (r.IsKeyword("ScaleY", true)) scaleY = r.ReadFloat();
    } else if (r.IsKeyword("SetSizeX", true)) {
      setSize = true;
      const int wanted = r.ReadInt();
      // Turns a wanted size into a factor: 200 wanted from a width of 100 gives 2. A zero width
      // keeps the factor at 1 instead of dividing by it.
      if (w != 0) scaleX = float(wanted) / w;
      if (r.IsKeyword("SetSizeY", true)) {
        const int wantedY = r.ReadInt();
        if (h != 0) scaleY = float(wantedY) / h;
      }
    }
    const bool noAutoScale = r.IsKeyword("DisableAutoScale", true);
    bool otherLanguage = false;
    // A block without a Language key suits every language.
    if (r.IsKeyword("Language", true)) otherLanguage = r.ReadToken() != language;
    if (r.Consumed() == before) break;  // nothing readable left
    if (master.empty()) return false;   // not a layout block: the fixed keys are out of step

    out.master = std::string(folder) + master;
    out.startX = sx;
    out.startY = sy;
    out.width = w;
    out.height = h;
    out.scaleX = scaleX;
    out.scaleY = scaleY;
    if (otherLanguage) continue;
    // Screen scaling comes on top of the block's own: SetSizeX 200 over a width of 100, on a
    // screen 1600 wide, gives 2 x 2 = 4, so 400 pixels. DisableAutoScale leaves it at 2.
    if (setSize || !hasResolution || resolution != screenWidth) {
      if (!noAutoScale) {
        out.scaleX *= fx;
        out.scaleY *= fy;
      }
      // Such a block is accepted for any screen width, so blocks of the same language that follow
      // it are not reached. Blocks meant for one resolution must come first.
      if (setSize || !hasResolution) return LayoutIsFinite(out);
      continue;
    }
    return LayoutIsFinite(out);  // made for this width: as written
  }
  return false;
}

// Makes this texture a sub-picture of the master picture that the chosen block names.
bool Texture::LoadPictureLayout(std::string_view name) {
  std::vector<std::uint8_t> bytes;
  PictureLayoutChoice choice;
  layout_ = true;
  // Noted before anything can fail, so that FollowScreenSize tries again only when the size really
  // changes.
  layoutWidth_ = gRender.screenWidth;
  layoutHeight_ = gRender.screenHeight;
  std::string folder;
  if (!ReadResource(name, bytes, &folder) ||
      !ChoosePictureLayout(bytes.data(), bytes.size(), folder, gRender.screenWidth, gRender.screenHeight,
                           CurrentLanguageName(), choice)) {
    LogMessage(5, "Picture layout %s has no block for this screen", std::string(name).c_str());
    loadFailed_ = true;
    return false;
  }
  subPicture = true;
  // The master comes from the cache, keyed on black, and stays the cache's property.
  master = LoadTexture(choice.master, {}, true, -1);
  // The rectangle is in the master's texels, the display size in screen pixels: StartX 10 and
  // Width 32 give 10 to 42, and a scale of 2 shows it 64 wide.
  left = choice.startX;
  right = choice.startX + choice.width;
  top = choice.startY;
  bottom = choice.startY + choice.height;
  baseWidth = choice.width;
  baseHeight = choice.height;
  scaleX = choice.scaleX;
  scaleY = choice.scaleY;
  displayWidth = baseWidth * scaleX;
  displayHeight = baseHeight * scaleY;
  return true;
}

// Chooses the layout block again after a change of screen size and tells whether anything was
// redone. For other textures it does nothing.
bool Texture::FollowScreenSize() {
  if (!frames.empty()) {
    bool again = false;
    // The call stands before the "||" so that every frame is updated, not just the first that
    // changed.
    for (Texture* f : frames) again = f->FollowScreenSize() || again;
    if (again) TakeFrame(*frames[std::size_t(CurrentFrame())]);
    return again;
  }
  if (!layout_ || (layoutWidth_ == gRender.screenWidth && layoutHeight_ == gRender.screenHeight)) return false;
  // Everything the old block set goes, the transparency tests of its rectangle too.
  subPicture = false;
  // Only forgotten, not released: the cache owns it.
  master = nullptr;
  left = right = top = bottom = 0;
  baseWidth = baseHeight = displayWidth = displayHeight = 0;
  scaleX = scaleY = 1;
  blendTested = transparencyTested = needsBlending = hasTransparency = false;
  loadFailed_ = false;
  // The file name is the key's part before the first "?". The answer is true even if this load
  // fails, because the old rectangle is gone either way.
  LoadPictureLayout(std::string_view(key_).substr(0, key_.find('?')));
  return true;
}

// Lists ignore mask and limit; layouts use nothing but the name.
bool Texture::LoadByKind(std::string_view name, bool keyed, std::uint32_t key, std::string_view mask, int mips,
                         int limit) {
  const std::string ext = Extension3(name);
  if (ext == "IFL") return LoadAnimated(name, keyed, key, mips);
  if (ext == "SQB") return LoadPictureLayout(name);
  return keyed ? LoadFileKeyed(name, key, mips, limit) : LoadFile(name, mask, mips, limit);
}

// Returns an object even when loading failed, and the caller owns it. It has no key yet: until one
// is set, a lost device texture cannot be made again.
Texture* Texture::Load(std::string_view name, std::string_view mask, int mips, int limit) {
  auto* t = new Texture;
  t->mipLevels = mips;
  t->LoadByKind(name, false, 0, mask, mips, limit);
  return t;
}

Texture* Texture::LoadKeyed(std::string_view name, std::uint32_t key, int mips, int limit) {
  auto* t = new Texture;
  t->mipLevels = mips;
  t->LoadByKind(name, true, key, {}, mips, limit);
  return t;
}

// Pinned, because there is no file to reload the contents from. Without a device only the sizes
// are set.
Texture* Texture::CreateBlank(int width, int height, int mips) {
  auto* t = new Texture;
  t->mipLevels = mips;
  t->pinned = true;
  t->baseWidth = t->displayWidth = float(width);
  t->baseHeight = t->displayHeight = float(height);
  if (gRender.device && width > 0 && height > 0) {
    const std::uint32_t levels = mips < 0 ? 0 : std::uint32_t(std::max(mips, 1));
    if (d3d::Failed(gRender.device->CreateTexture(std::uint32_t(width), std::uint32_t(height), levels, 0,
                                                  ConfiguredFormat(), d3d::D3DPOOL_MANAGED, &t->deviceTexture)))
      t->deviceTexture = nullptr;
  }
  return t;
}

Texture* Texture::WrapDeviceTexture(plat::d3d::Texture* texture) {
  auto* t = new Texture;
  if (texture) {
    // Matches the reference that Release drops later; the caller keeps its own.
    texture->AddRef();
    t->deviceTexture = texture;
    d3d::D3DSURFACE_DESC d{};
    if (d3d::Succeeded(texture->GetLevelDesc(0, &d))) {
      t->baseWidth = t->displayWidth = float(d.Width);
      t->baseHeight = t->displayHeight = float(d.Height);
    }
  }
  return t;
}

// Gives one level and no key, so Restore cannot rebuild it. Bytes that cannot be read still give
// an object, marked as failed.
Texture* Texture::LoadFromMemory(const void* data, std::size_t size) {
  auto* t = new Texture;
  Picture pic;
  // Bytes without a BMP or JPEG signature are tried as TGA.
  if (!data || !ReadPicture(static_cast<const std::uint8_t*>(data), size, "memory.tga", pic)) {
    t->MarkFailed("(picture in memory)");
    return t;
  }
  d3d::Format format = ConfiguredFormat();
  if (gConfig.CompressedTextures && format == d3d::D3DFMT_A4R4G4B4) format = Uncompressed(d3d::D3DFMT_DXT2, format);
  t->baseWidth = t->displayWidth = float(pic.width);
  t->baseHeight = t->displayHeight = float(pic.height);
  t->CreateFromPicture(pic, format, 1, -1);
  return t;
}

// Mind the order: left, right, top, bottom. The master is borrowed and must outlive the
// sub-picture.
Texture* Texture::CreateSubPicture(Texture* masterTexture, float l, float r, float t, float b) {
  auto* s = new Texture;
  s->subPicture = true;
  s->master = masterTexture;
  s->left = l;
  s->right = r;
  s->top = t;
  s->bottom = b;
  s->baseWidth = s->displayWidth = r - l;
  s->baseHeight = s->displayHeight = b - t;
  return s;
}

// ---- pixels ----

void Texture::Clear() {
  // Clears level 0 only, and just the texels of each row, not the padding behind them.
  LevelLock lock(deviceTexture, false);
  if (lock.ok) {
    const int bytes = d3d::TexelBytes(lock.desc.Format);
    for (std::uint32_t y = 0; y < lock.desc.Height; ++y)
      std::memset(lock.Row(y), 0, std::size_t(lock.desc.Width) * std::size_t(bytes));
  }
  // A purge would drop the cleared texture, and its reload would bring back the file's picture.
  pinned = true;
}

namespace {

// Scans the texture's rectangle of level 0; `visit` returns false to stop.
template <class F>
bool ScanAlpha(Texture& t, F&& visit) {
  // False means that the texels could not be read at all; a scan stopped early by `visit` still
  // returns true. `visit` runs for each texel whose alpha is below full: in A4R4G4B4 the mask is
  // 0xF000, so 0xE123 counts and 0xF123 does not.
  Texture* owner = &t;
  for (int i = 0; i < 16 && owner->subPicture && owner->master; ++i) owner = owner->master;
  plat::d3d::Texture* dev = owner->subPicture ? nullptr : owner->Restore(true);
  LevelLock lock(dev, true);
  if (!lock.ok) return false;
  const std::uint32_t mask = d3d::AlphaMaskOf(lock.desc.Format);
  const int bytes = d3d::TexelBytes(lock.desc.Format);
  if (!mask || !bytes || lock.desc.Format == d3d::D3DFMT_X8R8G8B8) return true;  // no alpha: opaque
  int x0 = 0, y0 = 0, x1 = int(lock.desc.Width), y1 = int(lock.desc.Height);
  if (t.subPicture) {
    // A layout's rectangle may reach past its master, so it is clipped to the level.
    x0 = std::max(0, int(t.left));
    y0 = std::max(0, int(t.top));
    x1 = std::min(x1, int(t.right));
    y1 = std::min(y1, int(t.bottom));
  }
  for (int y = y0; y < y1; ++y) {
    const std::uint8_t* row = lock.Row(std::uint32_t(y));
    for (int x = x0; x < x1; ++x)
      if ((d3d::LoadTexel(row + std::size_t(x) * bytes, bytes) & mask) != mask && !visit()) return true;
  }
  return true;
}

int RectTexels(const Texture& t) {
  const Texture* owner = &t;
  for (int i = 0; i < 16 && owner->subPicture && owner->master; ++i) owner = owner->master;
  // A rectangle turned inside out counts as empty.
  if (t.subPicture) return int(std::max(0.0f, t.right - t.left) * std::max(0.0f, t.bottom - t.top));
  d3d::D3DSURFACE_DESC d{};
  if (!owner->deviceTexture || d3d::Failed(owner->deviceTexture->GetLevelDesc(0, &d))) return 0;
  return int(d.Width * d.Height);
}

}  // namespace

bool Texture::NeedsAlphaBlend() {
  if (blendTested) return needsBlending;
  // A tenth of the area is the threshold: 64 x 64 has 4096 texels, so n starts at 409. Each texel
  // below full alpha takes one off, and the 409th ends the scan with the answer yes.
  int n = int(double(RectTexels(*this)) * 10 * 0.01);
  bool any = false;
  const bool scanned = ScanAlpha(*this, [&] {
    any = true;
    return --n >= 1;
  });
  // Not remembered, so the question is asked again once there is a picture.
  if (!scanned) return false;  // no picture: opaque until one loads
  needsBlending = n < 1;
  blendTested = true;
  if (any) {
    hasTransparency = true;
    transparencyTested = true;
  }
  return needsBlending;
}

bool Texture::HasTransparency() {
  if (transparencyTested) return hasTransparency;
  // A part of an opaque master is opaque, which saves a scan for each sub-picture.
  if (subPicture && master && !master->HasTransparency()) {
    hasTransparency = false;
    transparencyTested = true;
    needsBlending = false;
    blendTested = true;
    return false;
  }
  bool any = false;
  if (!ScanAlpha(*this, [&] {
        any = true;
        return false;
      }))
    return false;
  hasTransparency = any;
  transparencyTested = true;
  // With no texel below full alpha, blending is settled as well.
  if (!any) {
    needsBlending = false;
    blendTested = true;
  }
  return any;
}

// The point is in unscaled picture units from the top left corner. Anything outside counts as
// transparent, so a hit test there misses.
bool Texture::IsTransparentAt(const Point2& p, bool fullyTransparentOnly) {
  if (p.x < 0 || p.y < 0 || p.x >= baseWidth || p.y >= baseHeight) return true;
  if (!HasTransparency()) return false;
  Texture* owner = this;
  for (int i = 0; i < 16 && owner->subPicture && owner->master; ++i) owner = owner->master;
  LevelLock lock(owner->subPicture ? nullptr : owner->deviceTexture, true);
  if (!lock.ok) return false;
  // Moves the point into the master: x 5 in a rectangle starting at 10 is texel 15.
  const int x = int(p.x + (subPicture ? left : 0)), y = int(p.y + (subPicture ? top : 0));
  if (x < 0 || y < 0 || x >= int(lock.desc.Width) || y >= int(lock.desc.Height)) return true;
  const int bytes = d3d::TexelBytes(lock.desc.Format);
  const std::uint32_t mask = d3d::AlphaMaskOf(lock.desc.Format);
  if (!bytes || !mask) return false;
  const std::uint32_t alpha = d3d::LoadTexel(lock.Row(std::uint32_t(y)) + std::size_t(x) * bytes, bytes) & mask;
  // Half alpha shows the difference: it is not transparent when only alpha 0 counts, but is when
  // anything below full does.
  return fullyTransparentOnly ? alpha == 0 : alpha != mask;
}

// ---------------------------------------------------------------------------
// Cache

void TextureCache::Init() {
  // An existing table is kept, so handles given out under an earlier device stay valid.
  if (!gCache) gCache = StringHashTable::Create(kBuckets);
  OpenMediaPackages();
  gReleased = false;
  // A new device may come at another screen size (a second start, a new
  // resolution); the layouts read their files from the packages just opened.
  FollowScreenSize();
}

void TextureCache::ReleaseDevice() {
  CloseMediaPackages();
  if (!gCache) return;
  gReleased = true;
  gCache->ForEach([](StringHashEntry& e) { static_cast<Texture*>(e.value)->DropDeviceTexture(); });
}

// Deletes every cached texture, so all handles become invalid. The generation is raised so that
// holders can tell by comparing it with the one they noted.
void TextureCache::Free() {
  CloseMediaPackages();
  gReleased = false;
  ++gCacheGeneration;
  if (!gCache) return;
  StringHashTable::Destroy(gCache, [](void* v) { delete static_cast<Texture*>(v); });
}

unsigned TextureCache::Generation() { return gCacheGeneration; }

bool TextureCache::IsOpen() { return gCache != nullptr && !gReleased; }

TextureCache::Statistics TextureCache::Gather() {
  Statistics st;
  if (!gCache) return st;
  st.entries = gCache->Count();
  st.buckets = gCache->BucketCount();
  gCache->ChainStatistics(&st.meanChain, &st.chainDeviation);
  gCache->ForEach([&](const StringHashEntry& e) {
    const auto* t = static_cast<const Texture*>(e.value);
    if (!t) return;
    if (t->subPicture) {
      ++st.subPictures;
      return;
    }
    ++st.realTextures;
    if (!t->deviceTexture) {
      ++st.unloaded;
      return;
    }
    // Its device texture belongs to a frame, so an animated entry is counted but adds no size.
    if (t->IsAnimated()) return;
    for (std::uint32_t level = 0; level < t->deviceTexture->GetLevelCount(); ++level) {
      plat::d3d::D3DSURFACE_DESC desc{};
      if (plat::d3d::Failed(t->deviceTexture->GetLevelDesc(level, &desc))) continue;
      // Sizes are in units of 1024 x 1024, summed over all levels.
      st.megaPixels += double(desc.Width) * desc.Height / 1048576.0;
      st.megaBytes += double(desc.Size) / 1048576.0;
    }
  });
  return st;
}

// A layout asked for again at another screen size answers with that size's block.
static Texture* Cached(void* entry) {
  auto* t = static_cast<Texture*>(entry);
  t->FollowScreenSize();
  return t;
}

Texture* TextureCache::Get(std::string_view name, std::string_view mask, int mips, int limit) {
  if (!gCache) gCache = StringHashTable::Create(kBuckets);
  const std::string key = TextureKey(name, mask, mips, limit);
  if (void* v = gCache->FindPtr(key)) return Cached(v);
  // A failed load is stored like any other, so repeated requests for a missing file do not read it
  // each time. The table owns the result.
  Texture* t = Texture::Load(name, mask, mips, limit);
  t->key_ = key;
  gCache->Insert(key, t);
  return t;
}

// The colour is part of the key: one file asked for with two colours gives two textures.
Texture* TextureCache::GetKeyed(std::string_view name, std::uint32_t colourKey, int mips, int limit) {
  if (!gCache) gCache = StringHashTable::Create(kBuckets);
  const std::string key = TextureKeyKeyed(name, colourKey, mips, limit);
  if (void* v = gCache->FindPtr(key)) return Cached(v);
  Texture* t = Texture::LoadKeyed(name, colourKey, mips, limit);
  t->key_ = key;
  gCache->Insert(key, t);
  return t;
}

// Expects a complete key as TextureKey builds it, not a bare file name. It neither loads nor
// re-chooses a layout.
Texture* TextureCache::Find(std::string_view key) {
  return gCache ? static_cast<Texture*>(gCache->FindPtr(plat::text::Cp1251Upper(key))) : nullptr;
}

void TextureCache::PurgeUnused() {
  if (!gCache) return;
  const int now = gRender.FrameCounter();
  gCache->ForEach([&](StringHashEntry& e) {
    auto* t = static_cast<Texture*>(e.value);
    t->loadFailed_ = false;
    if (!gRender.device) return;
    // Only plain, unpinned textures unused for more than five frames go: at frame 100, one last
    // used at 94 is released and one used at 95 stays. Restore brings it back from its key.
    if (!t->subPicture && t->frameCount == 1 && t->frames.empty() && !t->pinned && t->deviceTexture &&
        t->lastUsedFrame < now - 5) {
      t->deviceTexture->Release();
      t->deviceTexture = nullptr;
    }
  });
  if (gRender.device) gRender.device->ResourceManagerDiscardBytes(0);
}

int TextureCache::Count() { return gCache ? gCache->Count() : 0; }

void TextureCache::FollowScreenSize() {
  if (!gCache) return;
  // Masters are plain pictures: choosing a block only adds entries, never
  // removes one, but the walk must not see the table grow under it.
  std::vector<Texture*> all;
  gCache->ForEach([&](StringHashEntry& e) { all.push_back(static_cast<Texture*>(e.value)); });
  for (Texture* t : all) t->FollowScreenSize();
}

// ---------------------------------------------------------------------------
// Entries

Texture* LoadTexture(std::string_view name, std::string_view mask, bool blackKey, int limit) {
  // A mask file that exists wins over the black key; one that does not is dropped silently and the
  // other two cases apply.
  if (!mask.empty() && plat::fs::IsFile(mask)) return TextureCache::Get(name, mask, 1, limit);
  if (blackKey) return TextureCache::GetKeyed(name, kBlackColourKey, 1, limit);
  return TextureCache::Get(name, {}, 1, limit);
}

Texture* LoadBmpTexture(std::string_view name, std::string_view folder) {
  std::string path = "bmp\\";
  path.append(folder).append(name);
  return LoadTexture(path, {}, true, -1);
}

void AnimateTextures(float dt) {
  // A copy: nothing here links or unlinks, but callers' hooks might.
  const std::vector<Texture*> list = gAnimated;
  for (Texture* t : list) t->Animate(dt);
}

// This is the live list: loading or releasing an animated texture changes it, so do not do either
// while walking it.
const std::vector<Texture*>& AnimatedTextures() { return gAnimated; }
