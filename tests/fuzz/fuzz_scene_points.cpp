// A static model's companions from the input: its ".inf" point list and its
// ".att" placing (the first two bytes give the length of the ".inf" part).
// The model loads beside a small fixed mesh, its points, add-on places and
// world matrices are asked for every bone and place, and a second copy is
// hung on each of its points and taken off again.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "ScratchFolder.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "models/SceneModel.h"
#include "platform/fs/FileSystem.h"

namespace {
void QuietScenePoints(const char*, std::uint32_t) {}

// One textured triangle: enough for a model with geometry.
const char kMesh[] =
    "xof 0302txt 0032\n"
    "Mesh gun {\n"
    " 3; 0.0;0.0;0.0;, 0.1;0.0;0.0;, 0.0;0.0;0.5;;\n"
    " 1; 3;0,1,2;;\n"
    " MeshMaterialList { 1; 1; 0;; Material { 1.0;1.0;1.0;1.0;; 8.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; "
    "TextureFilename { \"gun.tga\"; } } }\n"
    "}\n";

void Write(const std::filesystem::path& p, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  SetLogConsoleHook(QuietScenePoints);
  static const std::filesystem::path dir = [] {
    static const fuzzsupport::ScratchFolder folder("sq_fuzz_points");
    const std::filesystem::path& d = folder.path;
    std::ofstream(d / "gun.act", std::ios::binary) << kMesh;
    // Relative names: looking a name up in any case lists only this folder.
    plat::fs::ChangeFolder(d.string());
    return d;
  }();
  std::size_t infSize = std::size_t(data[0]) | std::size_t(data[1]) << 8;
  infSize = std::min(infSize, size - 2);
  Write(dir / "gun.act.inf", data + 2, infSize);
  Write(dir / "gun.att", data + 2 + infSize, size - 2 - infSize);
  plat::fs::InvalidateCache();

  const std::string path = "gun.act";
  auto model = std::make_unique<SceneModel>(nullptr, path, nullptr);
  // The hanging copy is loaded once: only the parent's points matter.
  static SceneModel* child = new SceneModel(nullptr, path, nullptr);
  Matrix4 world;
  MatrixTranslation(world, 1, 2, 3);
  model->SetWorldMatrix(&world);
  Matrix4 out;
  for (int bone = -1; bone <= model->BoneCount(); ++bone) {
    model->GetBoneWorldMatrix(bone, &out);
    model->GetPointWorldMatrix(bone, &out, true);
    model->GetPointWorldMatrix(bone, &out, false);
    if (bone >= 0 && bone < 64 && model->Attach(child, bone)) {
      child->UpdateAttachment(true);
      if (child->parent != model.get()) __builtin_trap();
      child->Detach();
      if (child->parent) __builtin_trap();
    }
  }
  for (int place = -1; place <= 8; ++place) {
    const int point = model->FindAddonPoint(place);
    if (point < -1 || point >= model->BoneCount()) __builtin_trap();
    (void)model->GetAddonPointName(place);
  }
  for (const char* name : {"FLASH", "MAG", "LEFTHAND", "EXTRACT", "GRENADE", "BUCK"}) {
    const int bone = model->FindBone(name);
    if (bone < -1 || bone >= model->BoneCount()) __builtin_trap();
  }
  float box[6];
  model->UpdateWorldBounds(false);
  model->GetBounds(box);
  return 0;
}
