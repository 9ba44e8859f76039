// A test run from inside the demo soldier's game folder, which the models
// find their archives and textures through; the models it loaded are freed
// and the folder it came from restored afterwards.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "models/ActorModel.h"
#include "models/SoldierFolder.h"
#include "platform/fs/FileSystem.h"

class InSoldierFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(modeltest::Soldier().ok) << modeltest::Soldier().error;
    old_ = plat::fs::CurrentFolder();
    ASSERT_TRUE(plat::fs::ChangeFolder(modeltest::Soldier().game.string()));
  }
  // A test that keeps actors frees them first, then calls this.
  void TearDown() override {
    FreeActorModelCache();
    plat::fs::ChangeFolder(old_);
  }

 private:
  std::string old_;
};
