/*
 * Tests which save names are accepted and how a listed file name is turned back into a save name.
 */
#include "save/SaveName.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SaveName, OneCheckForEveryName) {
  const std::string cyrillic246(123, '\xE0');  // 246 bytes as UTF-8 (2 each) + ".dsc" = 250
  const std::string cyrillic247 = cyrillic246 + "a";
  // The ending takes four bytes: 246 give 250 and pass, 247 give 251 and fail. The 123 Cyrillic
  // letters plus "a" are 124 characters yet 247 bytes. The explicit length 3 keeps the null byte,
  // which would otherwise end the string at "a".
  const std::pair<std::string, bool> cases[] = {
      {"demo", true},
      {"Fast Save", true},
      {"Emergency.sav", true},
      {"\xC7\xE0\xF1\xE0\xE4\xE0", true},  // "Засада" in Windows-1251
      {"", false},
      {".", false},
      {"...", false},
      {" . ", false},
      {"\t", false},
      {"a..b", false},
      {"a/b", false},
      {"a\\b", false},
      {"c:x", false},
      {"a*", false},
      {"a?", false},
      {"a\"b", false},
      {"a<b", false},
      {"a|b", false},
      {std::string("a\nb"), false},
      {std::string("a\0b", 3), false},
      {std::string(246, 'x'), true},
      {std::string(247, 'x'), false},
      {cyrillic246, true},
      {cyrillic247, false},
  };
  for (const auto& [name, ok] : cases) {
    std::string why;
    EXPECT_EQ(IsValidSaveName(name, &why), ok) << "\"" << name << "\" " << why;
    // A reason is given exactly when the name is refused.
    EXPECT_EQ(why.empty(), ok) << name;
  }
}

TEST(SaveName, TheListedNameLosesOnlyItsSaveEnding) {
  // One ending comes off, in upper or lower case, so "Emergency.sav.sav" keeps its first ".sav".
  const std::pair<const char*, const char*> cases[] = {
      {"demo", "demo"},
      {"demo.dsc", "demo"},
      {"demo.DSC", "demo"},
      {"demo.sav", "demo"},
      {"Emergency.sav.sav", "Emergency.sav"},
      {"demo.txt", "demo.txt"},
      {"abcd", "abcd"},
      {".dsc", ""},
      {"x", "x"},
  };
  for (const auto& [listed, name] : cases) EXPECT_EQ(SaveNameFromListed(listed), name) << listed;
}

}  // namespace
