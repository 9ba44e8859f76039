// An actor model archive built from the input: each record is a member (one
// byte picks its name from the members a model reads, two bytes give its
// length). The model is loaded, plays states through its table with a
// preview actor, and skins a frame at every level.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "core/Log.h"
#include "models/ActorModel.h"
#include "models/ActorModelInstance.h"
#include "models/PreviewActor.h"
#include "packages/PackWriter.h"
#include "platform/fs/FileSystem.h"

namespace {
void QuietActorArchive(const char*, std::uint32_t) {}

const char* const kNames[] = {"actor.act.hi",
                              "Attach",
                              "Speed",
                              "Info",
                              "AnimInfo",
                              "actor.act.descr",
                              "actor.act",
                              "actor.act.LOD1",
                              "actor.act.LOD2",
                              "body.act",
                              "gun.act",
                              "WALK.act.def",
                              "WALK.act.deflz",
                              "IDLE.act.def",
                              "IDLE.act.deflz",
                              "DEFAULT SNAP.act.def",
                              "DEFAULT SNAP.act.deflz",
                              "DEFAULT.act.def",
                              "DEFAULT.act.deflz",
                              "x.def",
                              "x.deflz"};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SetLogConsoleHook(QuietActorArchive);
  // Relative names: looking a member up in any case lists only this folder,
  // not every folder from the root down.
  static const std::string base = [] {
    static const fuzzsupport::ScratchFolder folder("sq_fuzz_actor");
    plat::fs::ChangeFolder(folder.path.string());
    return std::string("model");
  }();
  std::map<std::string, std::vector<std::uint8_t>> members;
  std::size_t at = 0;
  while (at + 3 <= size) {
    const char* name = kNames[data[at] % (sizeof kNames / sizeof kNames[0])];
    std::size_t len = std::size_t(data[at + 1]) | std::size_t(data[at + 2]) << 8;
    at += 3;
    len = std::min(len, size - at);
    members[name].assign(data + at, data + at + len);
    at += len;
  }
  {
    PackWriter w(base);
    for (const auto& [name, bytes] : members) w.Add(name, bytes.data(), bytes.size(), 0);
    if (!w.Finish()) return 0;
  }
  plat::fs::InvalidateCache();
  {
    PreviewActor actor;
    if (actor.Load(base)) {
      actor.handsType = 4;
      for (int state : {69, 135, 5, 39, 101}) {
        actor.Play(state);
        for (int i = 0; i < 3; ++i) actor.Step(0.1f);
      }
      for (int level = 0; level < 3; ++level) actor.BodyInstance()->SkinLevel(actor.Bones().data(), level);
    }
  }
  FreeActorModelCache();
  return 0;
}
