// The demo level's collision and navigation members, baked once per test
// program from data/levels/DEMO/level.txt (without lighting), and a level
// written in the tests themselves baked the same way.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "level/LevelBaker.h"
#include "level/LevelDesc.h"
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

// A level description's text baked without lighting; a failure fails the test.
inline LevelMembers BakeLevelText(const std::string& text, const char* name) {
  level::LevelDesc desc;
  std::string error;
  LevelMembers m;
  level::BakeOptions options;
  options.lighting = false;
  if (!level::ParseLevelDesc(std::vector<std::uint8_t>(text.begin(), text.end()), name, desc, error) ||
      !level::BakeLevel(desc, options, m, error))
    ADD_FAILURE() << error;
  return m;
}
