// The scancode <-> virtual-key table and the key names.
#include <SDL.h>
#include <gtest/gtest.h>

#include <set>

#include "platform/window/Keys.h"

namespace {

using namespace plat::window;

// A virtual-key code and its display name. The table below serves both the scancode test and the
// name test.
struct Named {
  int vk;
  const char* name;
};

// Every key the key bindings name, with the name the bindings file uses.
const Named kBindingKeys[] = {
    {37, "Left"},        {39, "Right"},        {38, "Up"},           {40, "Down"},   {36, "Home"},     {35, "End"},
    {33, "Page Up"},     {34, "Page Down"},    {45, "Insert"},       {46, "Delete"}, {112, "F1"},      {117, "F6"},
    {123, "F12"},        {192, "~"},           {8, "Backspace"},     {9, "Tab"},     {219, "["},       {221, "]"},
    {13, "Enter"},       {20, "Caps Lock"},    {186, ":"},           {222, "'"},     {110, "Num Del"}, {191, "?"},
    {220, "\\"},         {16, "Shift"},        {17, "Ctrl"},         {18, "Alt"},    {109, "-"},       {189, "-"},
    {107, "+"},          {187, "+"},           {96, "Num 0"},        {101, "Num 5"}, {105, "Num 9"},   {144, "NumLock"},
    {19, "Pause/Break"}, {145, "Scroll Lock"}, {44, "Print Screen"}, {111, "/"},     {106, "*"},       {32, "Space"},
    {'A', "A"},          {'Z', "Z"},           {'0', "0"},           {'9', "9"},
};

// Goes from virtual key to scancode and back, and must end on the same key. Otherwise a key bound
// in the settings could never be matched by the press that should trigger it.
TEST(KeyTable, EveryBoundKeyHasAPhysicalKeyBothWays) {
  for (const Named& k : kBindingKeys) {
    SCOPED_TRACE(k.name);
    int sc = ScancodeFromVk(k.vk);
    // Checked before the return trip, because an unknown scancode has no virtual key to compare.
    ASSERT_NE(sc, SDL_SCANCODE_UNKNOWN);
    EXPECT_EQ(VkFromScancode(sc), k.vk);
  }
  // Letters and digits use their ASCII codes as virtual keys, so the characters themselves can
  // drive the loops.
  for (int c = 'A'; c <= 'Z'; ++c) EXPECT_EQ(VkFromScancode(ScancodeFromVk(c)), c);
  for (int c = '0'; c <= '9'; ++c) EXPECT_EQ(VkFromScancode(ScancodeFromVk(c)), c);
  for (int f = 0; f < 12; ++f) EXPECT_EQ(VkFromScancode(ScancodeFromVk(VK_F1 + f)), VK_F1 + f);
  for (int n = 0; n < 10; ++n) EXPECT_EQ(VkFromScancode(ScancodeFromVk(VK_NUMPAD0 + n)), VK_NUMPAD0 + n);
}

// Walks the whole table, so a newly added entry is checked without touching this test.
TEST(KeyTable, EntriesAreConsistent) {
  std::size_t n = 0;
  const KeyInfo* keys = KeyTable(&n);
  std::set<int> scancodes;
  for (std::size_t i = 0; i < n; ++i) {
    SCOPED_TRACE(keys[i].scancode);
    EXPECT_TRUE(scancodes.insert(keys[i].scancode).second) << "scancode listed twice";
    // 0 has to stay free: VkFromScancode returns it for a scancode that is not in the table, as
    // the last check here shows.
    EXPECT_GT(keys[i].vk, 0);
    EXPECT_LT(keys[i].vk, 256);
    // Compares addresses: the lookup must return the table's own entry, not merely an equal one.
    EXPECT_EQ(KeyForScancode(keys[i].scancode), &keys[i]);
    // The way back lands on a key of the same virtual key (Enter and keypad Enter share one).
    EXPECT_EQ(VkFromScancode(ScancodeFromVk(keys[i].vk)), keys[i].vk);
    // Zero means the key has no left or right variant. A side-specific code must lead to this
    // exact scancode, whereas a shared code may pick another key: VK_SHIFT gives the left Shift.
    if (keys[i].sideVk) {
      EXPECT_EQ(ScancodeFromVk(keys[i].sideVk), keys[i].scancode);
    }
    EXPECT_NE(KeyName(keys[i].vk), nullptr);
  }
  EXPECT_EQ(ScancodeFromVk(VK_RETURN), SDL_SCANCODE_RETURN);
  EXPECT_EQ(ScancodeFromVk(VK_SHIFT), SDL_SCANCODE_LSHIFT);
  EXPECT_EQ(ScancodeFromVk(-99), SDL_SCANCODE_UNKNOWN);
  EXPECT_EQ(VkFromScancode(SDL_SCANCODE_AUDIOPLAY), 0);
}

// Keypad keys that change meaning without Num Lock give their navigation key. 0 means there is no
// second meaning, both for keypad plus and for keys outside the keypad.
TEST(KeyTable, NumLockOffGivesTheNavigationKeys) {
  EXPECT_EQ(NumLockOffVk(SDL_SCANCODE_KP_7), VK_HOME);
  EXPECT_EQ(NumLockOffVk(SDL_SCANCODE_KP_5), VK_CLEAR);
  EXPECT_EQ(NumLockOffVk(SDL_SCANCODE_KP_PERIOD), VK_DELETE);
  EXPECT_EQ(NumLockOffVk(SDL_SCANCODE_KP_PLUS), 0);
  EXPECT_EQ(NumLockOffVk(SDL_SCANCODE_A), 0);
}

// Names are not unique: 109 and 189 are both "-", 107 and 187 both "+". The way back can return
// only one of each pair, so those two names are the exception to a full round trip.
TEST(KeyNames, NamesAndTheirWayBack) {
  for (const Named& k : kBindingKeys) {
    SCOPED_TRACE(k.name);
    ASSERT_NE(KeyName(k.vk), nullptr);
    EXPECT_STREQ(KeyName(k.vk), k.name);
    // "-" and "+" read back as the keypad keys.
    int back = k.vk == 189 ? 109 : k.vk == 187 ? 107 : k.vk;
    EXPECT_EQ(KeyFromName(k.name), back);
  }
  // A code without a name gives null, so callers must check before using the result as a string.
  // The reverse lookup reports failure as 0 and accepts null itself.
  EXPECT_EQ(KeyName(0x07), nullptr);
  EXPECT_EQ(KeyFromName("left"), 0);  // exact case
  EXPECT_EQ(KeyFromName(""), 0);
  EXPECT_EQ(KeyFromName(nullptr), 0);
}

}  // namespace
