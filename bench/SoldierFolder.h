// The demo soldier's archives, made in-process by the demo builder's
// generator into a temporary game folder that becomes the current folder,
// for benchmarks that pose a real body.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Monster/actions/ActionQueue.h"
#include "Monster/actors/ActorBlocking.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "core/Log.h"
#include "demo/BuildSupport.h"
#include "demo/Builder.h"
#include "demo/Generators.h"
#include "demo/Soldier.h"
#include "models/ActorModel.h"
#include "platform/fs/FileSystem.h"

namespace benchsupport {

// A side hostile to side 0 both ways; its index.
inline int AddHostileSide(MultiPlayerManager& sides) {
  const int enemy = sides.AddSide(true);
  sides.SetAttitude(0, enemy, atHostile);
  sides.SetAttitude(enemy, 0, atHostile);
  return enemy;
}

// A demo soldier standing at the point with full health, visible, a member
// of the side.
inline ZMonster* AddDemoSoldier(MultiPlayerManager& sides, int side, const Vec3& at) {
  auto* a = new ZMonster(0, at, "soldier.act", false);
  a->m_Position = a->m_Perception.m_FloorSearchPos = at;
  a->BodyInfo.SetHP(100);
  a->BodyInfo.SetPHAll(100);
  a->BodyInfo.MaxPH = 100;
  a->WorldObject::SetVisible(true);
  a->StandIdle();
  sides.AddMember(side, a);
  a->SideIndex = decltype(a->SideIndex)(side);
  return a;
}

// Takes the soldiers out of their sides and frees them: their queued
// actions and blocking lists first.
inline void RemoveDemoSoldiers(MultiPlayerManager& sides, std::vector<ZMonster*>& actors) {
  for (ZMonster* a : actors) {
    FreeActionList(&a->m_Queue.Actions);
    FreeBlockingLists(a);
    sides.RemoveMember(a->SideIndex, a);
  }
  for (ZMonster* a : actors) delete a;
  actors.clear();
}

inline void Quiet(const char*, std::uint32_t) {}

// The soldier's archives in a temporary game folder, made current.
struct Folder {
  std::filesystem::path old, dir;
  bool ok = false;
  Folder() {
    SetLogConsoleHook(Quiet);
    old = std::filesystem::current_path();
    dir = std::filesystem::temp_directory_path() / ("sq_bench_models_" + std::to_string(::getpid()));
    demo::GeneratorContext ctx;
    ctx.dataDir = std::filesystem::path(demo::DefaultDataDir());
    std::string error;
    if (!demo::AddSoldierTargets(ctx, error)) return;
    for (demo::BuildTarget& t : ctx.targets) {
      if (t.id != "model:soldier") continue;
      std::vector<demo::BuiltFile> files;
      if (!t.make(files, error)) return;
      for (const demo::BuiltFile& f : files) {
        std::string rel = demo::Backslashed(f.gamePath);
        for (char& c : rel)
          if (c == '\\') c = '/';
        if (!rel.empty() && rel.back() == '.') rel.pop_back();
        std::filesystem::create_directories((dir / rel).parent_path());
        demo::WriteHost(dir / rel, f.bytes);
      }
    }
    std::filesystem::current_path(dir);
    plat::fs::InvalidateCache();
    ok = true;
  }
  ~Folder() {
    FreeActorModelCache();
    std::filesystem::current_path(old);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

inline Folder& TheFolder() {
  static Folder f;
  return f;
}

}  // namespace benchsupport
