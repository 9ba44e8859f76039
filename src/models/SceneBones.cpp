/*
 * Reads a model's named points from text into two parallel lists, where one index gives both the
 * name and its matrix. Load picks the source, a pack member before a plain file, and both ways end
 * in Read.
 */
#include "models/SceneBones.h"

#include "core/Log.h"
#include "core/TextReader.h"
#include "packages/PackArchive.h"
#include "platform/fs/FileSystem.h"

SceneBones::SceneBones(std::string_view path) {
  TextReader reader;
  if (reader.Open(path, false)) Read(reader);
}

std::unique_ptr<SceneBones> SceneBones::Load(PackArchive* pack, std::string_view modelPath) {
  const std::string path = std::string(modelPath) + ".inf";
  if (pack && pack->Contains(path)) {
    std::vector<std::uint8_t> bytes;
    // A member that is listed but cannot be read ends the load; the plain file is not tried in its
    // place.
    if (!pack->ReadEntry(path, bytes)) return nullptr;
    TextReader reader;
    reader.OpenMemory(bytes.data(), bytes.size(), false);
    auto bones = std::make_unique<SceneBones>();
    bones->Read(reader);
    return bones;
  }
  if (!plat::fs::IsFile(path)) return nullptr;
  TextReader reader;
  if (!reader.Open(path, false)) return nullptr;
  auto bones = std::make_unique<SceneBones>();
  bones->Read(reader);
  return bones;
}

void SceneBones::Read(TextReader& reader) {
  // Clearing first lets an object be read again without old bones staying in front of the new
  // ones.
  Destroy();
  reader.SkipKeyword("TotalSceneBones");
  int count = reader.ReadInt();
  if (count <= 0) return;
  if (count > kMaxBones) {
    LogMessage(4, "Scene bones %s: %d bones cut to %d", reader.Path().c_str(), count, kMaxBones);
    // The entries past the limit are left unread in the reader.
    count = kMaxBones;
  }
  names.reserve(std::size_t(count));
  matrices.reserve(std::size_t(count));
  for (int i = 0; i < count; ++i) {
    names.push_back(reader.ReadQuoted('"'));
    Matrix4 m;
    reader.ReadMatrix(&m);
    matrices.push_back(m);
  }
}

int SceneBones::FindBone(std::string_view name) const {
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return int(i);
  return -1;
}

void SceneBones::Destroy() {
  names.clear();
  matrices.clear();
}
