/*
 * Tests a save name one rule at a time, the first broken one giving the reason, and strips the
 * ending of a listed file.
 */
#include "save/SaveName.h"

#include "console/Console.h"
#include "platform/text/Encoding.h"

bool IsValidSaveName(std::string_view name, std::string* why) {
  auto refuse = [why](const char* reason) {
    if (why) *why = reason;
    return false;
  };
  if (name.empty()) return refuse("the name is empty");
  // Has to come before the c_str() call below, which would hide whatever follows the zero.
  if (name.find('\0') != std::string_view::npos) return refuse("the name holds a zero byte");
  if (name.find_first_not_of(". \t") == std::string_view::npos) return refuse("the name is only dots or blanks");
  for (char c : name)
    if (static_cast<unsigned char>(c) < 0x20) return refuse("the name holds a control character");
  const std::string text(name);
  if (!IsSafeConsoleFileName(text.c_str())) return refuse("the name is not a plain file name");
  // Cyrillic letters double in UTF-8: 123 of them make 246 + 4 = 250 bytes and pass, 124 make 252
  // and fail.
  if (plat::text::Cp1251ToUtf8(text).size() + 4 > kMaxSaveNameBytes) return refuse("the name is too long");
  return true;
}

std::string SaveNameFromListed(std::string_view listed) {
  if (listed.size() >= 4 && (plat::text::EndsWithNoCase(listed, ".dsc") || plat::text::EndsWithNoCase(listed, ".sav")))
    listed.remove_suffix(4);
  return std::string(listed);
}
