// Named points of a static model (a weapon's muzzle, magazine, sights and
// add-on places): the ".inf" list next to the model, a name and a matrix in
// the model's space for each.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/MathTypes.h"

class PackArchive;
class TextReader;

class SceneBones {
 public:
  // Lists longer than this are cut (logged): they could only come from a damaged file.
  static constexpr int kMaxBones = 4096;

  SceneBones() = default;
  // Reads a plain file (streaming); an unreadable one gives an empty list.
  explicit SceneBones(std::string_view path);
  explicit SceneBones(TextReader& reader) { Read(reader); }

  // The list of "<modelPath>.inf": the pack member, else the plain file;
  // null when neither exists.
  static std::unique_ptr<SceneBones> Load(PackArchive* pack, std::string_view modelPath);

  // "TotalSceneBones" (not compared), the count, then quoted names with
  // sixteen numbers each. A count of 0 or less gives an empty list.
  void Read(TextReader& reader);
  // The first bone named exactly so, or -1.
  int FindBone(std::string_view name) const;
  void Destroy();

  int Count() const { return int(names.size()); }
  std::vector<std::string> names;
  std::vector<Matrix4> matrices;
};
