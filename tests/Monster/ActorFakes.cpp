/*
 * Sets up and clears away what actor tests run on: items and pocket sets, a temporary folder of
 * model files, and the globals that actors rely on. The constructors put these in place, and the
 * destructors undo them in an order that keeps everything still referred to alive.
 */
#include "Monster/ActorFakes.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <system_error>

#include "core/SmallBlockPool.h"
#include "items/ItemFixtures.h"
#include "models/ActorModel.h"
#include "models/SoldierFolder.h"
#include "render/Texture.h"

namespace actortest {

namespace fs = std::filesystem;

// An unknown name fails the test without stopping it, hence the null. The caller owns the item.
Item* NewItem(const char* definition) {
  ItemDef* def = FindItemDef(definition);
  EXPECT_NE(def, nullptr) << definition;
  return def ? (new Item(0, 0, def, nullptr, 0))->InitSpecificData(0) : nullptr;
}

PocketSet* CopyPocketSet(RecordingNeighbours& owner, PocketSet* set) {
  // Must live until the last clone is made, so that the copies keep their ids.
  const KeepItemIds sameIds;
  owner.sets.push_back(std::make_unique<FakePocketSet>(*AsFakeSet(set)));
  FakePocketSet* copy = owner.sets.back().get();
  // The copied set still points at the original's items. Each is replaced by a clone, or both sets
  // would delete the same ones.
  for (auto& [n, item] : copy->pockets)
    if (item) item = item->Clone(0, true);
  for (Item*& item : copy->backpack) item = item->Clone(0, true);
  return AsSet(copy);
}

ActorFolder::ActorFolder() {
  const modeltest::SoldierFolder& soldier = modeltest::Soldier();
  if (!soldier.ok) {
    ADD_FAILURE() << soldier.error;
    return;
  }
  std::error_code ec;
  old_ = fs::current_path(ec);
  std::string tmpl = (fs::temp_directory_path() / "sqactors_XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) {
    ADD_FAILURE() << "no temporary folder";
    return;
  }
  dir_ = tmpl;
  const fs::path monsters = dir_ / "Actors" / "Monsters";
  fs::create_directories(monsters, ec);
  for (const fs::directory_entry& e : fs::directory_iterator(soldier.game / "Actors" / "Monsters", ec)) {
    const std::string name = e.path().filename().string();
    // Links spare copying the models, and removing the folder later deletes the links, not their
    // targets.
    fs::create_symlink(e.path(), monsters / name, ec);
  }
  fs::current_path(dir_, ec);
  ok = !ec;
}

ActorFolder::~ActorFolder() {
  std::error_code ec;
  // Leaves the folder before deleting it.
  if (!old_.empty()) fs::current_path(old_, ec);
  if (!dir_.empty()) fs::remove_all(dir_, ec);
}

ActorWorld::ActorWorld() {
  gMultiPlayer = &mp;
  InitActorStatics();
  EXPECT_EQ(itemtest::LoadGameItems().Total(), 0);
}

ActorWorld::~ActorWorld() {
  // Out of every list first: a release looks at the other actors.
  for (ZMonster* a : actors) {
    mp.RemoveMember(a->SideIndex, a);
    neighbours.dead.Remove(static_cast<WorldObject*>(a));
  }
  for (ZMonster* a : actors) delete a;
  neighbours.dead.Clear();
  for (auto& s : neighbours.sets) s->DeleteItems();
  for (Item* i : neighbours.dropped) delete i;
  neighbours.dropped.clear();
  // Items point to their definitions, so these go after the items.
  FreeItemDefs();
  FreeActorModelCache();
  gMultiPlayer = nullptr;
}

int LivePoolBlocks() {
  int n = 0;
  for (int c = 0; c <= SmallBlockPool::kClassCount; ++c) n += SmallBlockPool::Program().LiveCount(c);
  return n;
}

// A key without a question mark is returned whole.
std::string PicturePath(const Texture* t) { return t ? t->Key().substr(0, t->Key().find('?')) : ""; }

}  // namespace actortest
