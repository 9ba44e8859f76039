// Resource packages: the media, bitmap and sound package sets, and the
// resolution of a resource path (under MEDIA\, BMP\ or SOUND\) to a file on
// disk or to a decoded copy in memory. Sets are searched from slot 19 down, so
// higher-numbered archives override lower ones. Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class PackArchive;

inline constexpr int kPackageSlots = 20;

enum class PackageSet { None = -1, Media = 0, Bitmap = 1, Sound = 2 };

// "media0".."media19" and "bmp0".."bmp19"; unless `hiResTextures`, the slots
// after the highest media archive take "s_media0", "s_media1", ... in order.
void OpenMediaPackages(bool hiResTextures);
// The same with the option HiResTextures of gConfig.
void OpenMediaPackages();
void CloseMediaPackages();
// "sound0".."sound19".
void OpenSoundPackages();
void CloseSoundPackages();

// The archive in one slot, or null (tests and tools).
PackArchive* PackageSlot(PackageSet set, int slot);
// The set a path belongs to: its first five characters "MEDIA" or "SOUND",
// or its first three "BMP", in any case (so "SOUNDS\" is the sound set).
PackageSet PackageSetFor(std::string_view path);

// A resolved resource. Found() with InMemory(): the bytes are here. Not
// found: the caller uses the disk file at Path(), when there is one.
class PackageFile {
 public:
  PackageFile() = default;
  // Non-JPEG paths prefer a disk file; JPEG paths prefer the package entry.
  explicit PackageFile(std::string_view path);
  ~PackageFile() = default;
  PackageFile(PackageFile&&) = default;
  PackageFile& operator=(PackageFile&&) = default;

  void Release();

  bool Found() const { return found_; }
  bool InMemory() const { return found_; }
  const std::uint8_t* Data() const { return data_.data(); }
  std::size_t Size() const { return data_.size(); }
  const std::vector<std::uint8_t>& Bytes() const { return data_; }
  const std::string& Path() const { return path_; }
  PackageSet Set() const { return set_; }
  const PackArchive* Archive() const { return archive_; }
  // True when the bytes are a placeholder standing in for a missing resource.
  bool IsPlaceholder() const { return placeholder_; }

 private:
  friend PackageFile OpenResourceOrReplace(std::string_view path);

  std::string path_;
  PackageSet set_ = PackageSet::None;
  const PackArchive* archive_ = nullptr;
  std::vector<std::uint8_t> data_;
  bool found_ = false;
  bool placeholder_ = false;
};

// On disk, or held by an archive of its set (without decoding it).
bool ResourceExists(std::string_view path);

// Resolves `path`; when neither a package nor the disk has it, logs the
// missing resource and hands over the bytes of the placeholder of its kind
// ("bmp\MissingTexture.bmp", ".ifl", ".sqb", ".jpg", "sounds\MissingSound.wav")
// in memory. Logged every time; nothing is written into the game folder.
PackageFile OpenResourceOrReplace(std::string_view path);
// The placeholder for a path, chosen by its extension.
const char* PlaceholderFor(std::string_view path);
