// The hero's actor file has one form: the shipped "ActorsINI\main.ini" is
// byte for byte what the game writes for that hero (but for the byte 1
// before a typed name), and what the game writes the actor reader reads back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Monster/actors/ActorDefs.h"
#include "Monster/actors/SkillInfo.h"
#include "Monster/actors/ZMonster.h"
#include "core/Scrambler.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "menus/NewGameStart.h"
#include "support/DemoFolder.h"
#include "support/TestSupport.h"

namespace {

// The hero a main.ini describes, read in the writer's own form.
CreatedCharacter ReadWrittenHero(const std::string& text) {
  CreatedCharacter c;
  TextReader r(text.data(), text.size(), false);
  for (auto [key, out] : {std::pair{"ActorFile", &c.actorFile}, std::pair{"Name", &c.callName},
                          std::pair{"Face", &c.face}, std::pair{"LargeFace", &c.largeFace}, std::pair{"Body", &c.body}})
    if (r.FindKeyword(key, true)) *out = r.ReadQuoted();
  for (int i = 0; i < kSkillCount; ++i) {
    TextReader skills(text.data(), text.size(), false);
    if (skills.FindKeyword(SkillKey(i), true)) c.skills[std::size_t(i)] = skills.ReadInt();
  }
  const std::string head = "\nBiography ";
  if (const std::size_t at = text.find(head); at != std::string::npos) {
    c.history = text.substr(at + head.size());
    c.history.resize(std::min(c.history.size(), c.history.find('\n')));
    while (!c.history.empty() && c.history.back() == ' ') c.history.pop_back();
  }
  return c;
}

std::string Written(const CreatedCharacter& c) {
  std::string text;
  TextWriter w(&text);
  WriteMainCharacter(w, c);
  w.Close();
  return text;
}

TEST(MainCharacterFile, TheShippedHeroIsWhatTheGameWrites) {
  const sqtest::BuiltDemoFolder& demo = sqtest::DemoFolder();
  ASSERT_TRUE(demo.ok) << demo.error;
  std::string shipped = sqtest::ReadFile(demo.game / "ActorsINI" / "main.ini");
  ASSERT_FALSE(shipped.empty());
  ScrambleBytes(shipped.data(), shipped.size(), kDataFileScrambleState);
  const CreatedCharacter hero = ReadWrittenHero(shipped);
  // The shipped hero's name has no leading byte 1: a save writes control
  // bytes as blanks, and the hero's name must survive a save.
  EXPECT_EQ(hero.callName, "Viktor Hale");
  EXPECT_FALSE(hero.history.empty());
  EXPECT_EQ(Written(hero), shipped);
}

TEST(MainCharacterFile, WhatTheGameWritesReadsBackTheSame) {
  CreatedCharacter c;
  c.actorFile = "soldier.act";
  c.callName = "\x01Sam Ryder";
  c.face = c.largeFace = c.body = "Hale";
  c.history = "Born in the hills. Served ten years.";
  for (int i = 0; i < kSkillCount; ++i) c.skills[std::size_t(i)] = 20 + i;
  const std::string text = Written(c);
  const CreatedCharacter back = ReadWrittenHero(text);
  EXPECT_EQ(back.actorFile, c.actorFile);
  EXPECT_EQ(back.callName, c.callName);
  EXPECT_EQ(back.history, c.history);
  EXPECT_EQ(Written(back), text);

  // The game's actor reader takes the same values from it.
  TextReader r(text.data(), text.size(), false);
  ASSERT_TRUE(r.FindKeyword("Sector", true));
  r.ReadQuoted();
  ZMonster* a = LoadActorDef(r, ZMonster::kNoSideIndex, true, 0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(std::string(a->Name), c.callName);
  EXPECT_EQ(a->m_Identity.Biography, c.history);
  // Hit points, energy and temper are not the file's skills; the reader
  // raises agility to at least 50.
  for (int i = 2; i < kSkillCount; ++i) {
    if (i == 5) continue;
    const int expected = i == 9 ? std::max(50, c.skills[9]) : c.skills[std::size_t(i)];
    EXPECT_EQ(a->SkillInfo.Get(i), expected) << SkillKey(i);
  }
  delete a;
}

}  // namespace
