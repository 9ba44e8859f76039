// The demo level's collision and navigation members, baked once per test
// program from data/levels/DEMO/level.txt (without lighting).
#pragma once
#include <string>

#include <gtest/gtest.h>

#include "level/LevelBaker.h"
#include "support/TestSupport.h"

inline const LevelMembers& DemoMembers() {
  static const LevelMembers members = [] {
    level::LevelDesc desc;
    std::string error;
    LevelMembers m;
    level::BakeOptions options;
    options.lighting = false;
    const std::string path = (sqtest::SourceDir() / "data" / "levels" / "DEMO" / "level.txt").string();
    if (!level::ReadLevelDesc(path, desc, error) || !level::BakeLevel(desc, options, m, error)) ADD_FAILURE() << error;
    return m;
  }();
  return members;
}
