/*
 * Keeps the numbered media, bitmap and sound archives open and finds resources in them. A path's
 * prefix selects the set, and its slots are searched from the highest down, so a later archive
 * overrides an earlier one. PackageFile loads an entry into memory, ResourceExists only looks it
 * up, and OpenResourceOrReplace falls back to a placeholder. The archives must be opened before
 * lookups can find packed entries.
 */
#include "packages/Package.h"

#include <cstdio>
#include <memory>
#include <string>

#include "core/Log.h"
#include "core/Options.h"
#include "packages/PackArchive.h"
#include "platform/fs/FileSystem.h"
#include "platform/text/Encoding.h"

namespace {

// Owns the archives. PackageSlot and PackageFile hold plain pointers into it, which are no longer
// valid once the set is closed. PackageSet::None must be ruled out before indexing.
std::unique_ptr<PackArchive> g_sets[3][kPackageSlots];

std::unique_ptr<PackArchive> OpenArchive(const char* prefix, int number) {
  const std::string name = prefix + std::to_string(number);
  const char* base = name.c_str();
  auto a = std::make_unique<PackArchive>();
  // An archive that does not open leaves its slot empty, so gaps in the numbering are allowed.
  if (!a->Open(base)) return nullptr;
  LogMessage(3, "Package \"%s\" opened: %d entries", base, a->Count());
  return a;
}

void CloseSet(PackageSet set) {
  for (auto& slot : g_sets[int(set)]) slot.reset();
}

}  // namespace

void OpenMediaPackages(bool hiResTextures) {
  CloseMediaPackages();
  auto& media = g_sets[int(PackageSet::Media)];
  auto& bitmap = g_sets[int(PackageSet::Bitmap)];
  int highest = -1;
  for (int i = 0; i < kPackageSlots; ++i) {
    media[i] = OpenArchive("media", i);
    if (media[i]) highest = i;
    bitmap[i] = OpenArchive("bmp", i);
  }
  // The low-resolution archives sit above every media archive, so they win.
  if (!hiResTextures)
    for (int slot = highest + 1, n = 0; slot < kPackageSlots; ++slot, ++n) media[slot] = OpenArchive("s_media", n);
}

void OpenMediaPackages() { OpenMediaPackages(gConfig.HiResTextures != 0); }

void CloseMediaPackages() {
  CloseSet(PackageSet::Media);
  CloseSet(PackageSet::Bitmap);
}

void OpenSoundPackages() {
  CloseSoundPackages();
  for (int i = 0; i < kPackageSlots; ++i) g_sets[int(PackageSet::Sound)][i] = OpenArchive("sound", i);
}

void CloseSoundPackages() { CloseSet(PackageSet::Sound); }

PackArchive* PackageSlot(PackageSet set, int slot) {
  if (set == PackageSet::None || slot < 0 || slot >= kPackageSlots) return nullptr;
  return g_sets[int(set)][slot].get();
}

PackageSet PackageSetFor(std::string_view path) {
  // Only the leading letters are compared, so "sounds\\MissingSound.wav" belongs to the Sound set.
  if (plat::text::StartsWithNoCase(path, "MEDIA")) return PackageSet::Media;
  if (plat::text::StartsWithNoCase(path, "SOUND")) return PackageSet::Sound;
  if (plat::text::StartsWithNoCase(path, "BMP")) return PackageSet::Bitmap;
  return PackageSet::None;
}

PackageFile::PackageFile(std::string_view path) : path_(path) {
  PackageSet set = PackageSetFor(path);
  if (set == PackageSet::None) return;
  // A JPEG is taken from its package even when a file of that name lies on
  // disk; it is decoded from memory, never extracted over that file.
  bool jpeg = plat::text::EndsWithNoCase(path, "JPG");
  // found_ stays false for a file on disk, so callers must read that file themselves.
  if (!jpeg && plat::fs::IsFile(path)) return;
  for (int slot = kPackageSlots - 1; slot >= 0; --slot) {
    const PackArchive* a = g_sets[int(set)][slot].get();
    if (!a || !a->ReadEntry(path, data_)) continue;
    // An empty entry does not count as a find; a lower slot may still hold the resource.
    if (data_.empty()) continue;
    set_ = set;
    archive_ = a;
    found_ = true;
    return;
  }
}

void PackageFile::Release() {
  PackArchive::FreeData(data_);
  found_ = false;
  placeholder_ = false;
  archive_ = nullptr;
  set_ = PackageSet::None;
}

// Follows the search order of PackageFile without unpacking, and likewise passes over empty
// entries.
bool ResourceExists(std::string_view path) {
  if (plat::fs::IsFile(path)) return true;
  PackageSet set = PackageSetFor(path);
  if (set == PackageSet::None) return false;
  for (int slot = kPackageSlots - 1; slot >= 0; --slot) {
    const PackArchive* a = g_sets[int(set)][slot].get();
    const PackEntry* e = a ? a->Find(path) : nullptr;
    if (e && e->unpackedSize > 0) return true;
  }
  return false;
}

const char* PlaceholderFor(std::string_view path) {
  if (plat::text::EndsWithNoCase(path, ".IFL")) return "bmp\\MissingTexture.ifl";
  if (plat::text::EndsWithNoCase(path, ".SQB")) return "bmp\\MissingTexture.sqb";
  if (plat::text::EndsWithNoCase(path, ".JPG")) return "bmp\\MissingTexture.jpg";
  if (plat::text::EndsWithNoCase(path, ".WAV")) return "sounds\\MissingSound.wav";
  // Any other extension gets the bitmap, so there is a name for every path.
  return "bmp\\MissingTexture.bmp";
}

PackageFile OpenResourceOrReplace(std::string_view path) {
  PackageFile r(path);
  // The result may be not found here: the resource then lies on disk and needs no placeholder.
  if (r.Found() || plat::fs::IsFile(path)) return r;
  std::string p(path);
  LogMessage(5, "Resource is missing: \"%s\"", p.c_str());

  // The placeholder's bytes stand in for the resource in memory; the game
  // folder is never written to, so the next run reports the gap again.
  const char* placeholder = PlaceholderFor(path);
  PackageFile ph(placeholder);
  // The placeholder is sought in the packages first; one lying on disk leaves ph not found and is
  // read below. In that case r keeps no set and no archive.
  if (ph.Found()) {
    r.data_ = std::move(ph.data_);
    r.set_ = ph.set_;
    r.archive_ = ph.archive_;
  } else if (!plat::fs::IsFile(placeholder)) {
    ReportAssert("Can't find missing resource!");
    return r;
  } else if (!plat::fs::ReadWhole(placeholder, r.data_)) {
    ReportAssert("Can't replace missing resource!");
    // Drops whatever a failed read may have left, so a result that is not found carries no bytes.
    r.data_.clear();
    return r;
  }
  // Set only once the bytes are in place; path_ still names the resource that was asked for.
  r.found_ = true;
  r.placeholder_ = true;
  LogMessage(5, "Replaced by \"%s\"", placeholder);
  return r;
}
