/*
 * Keeps the list of key bindings and the mouse sensitivity in memory and converts both to and from
 * a text file. Each binding line holds two quoted strings, the localised action name and the key
 * name, so loading depends on the same string tables as saving. New bindings go to the front and
 * searches start there, so the latest one wins; SaveTo writes the list backwards to keep that
 * order. Loading adds to the list that is already there, whereas SetDefaults empties it first.
 */
#include "ui/KeyBindings.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/LocalStrings.h"
#include "core/Log.h"
#include "platform/fs/FileSystem.h"

namespace {

// Neither field is unique in the list: a key or an action may occur several times, and the one
// nearest the front counts.
struct Binding {
  int key;
  BoundAction action;
};
// Front of the list first.
std::vector<Binding> g_bindings;
// Kept apart from the bindings: Clear and SetDefaults leave it alone, and SaveTo writes its line
// if a value has been set.
bool g_hasSensitivity = false;
float g_sensitivity = 0;

// The string number gives the name shown to the player, which is also the name written to the
// file.
struct ActionInfo {
  BoundAction action;
  int nameId;
  int defaultKey;
};

// The bindable actions in the order of the default list.
const ActionInfo kActions[] = {
    {BoundAction::Faster, 981, 107},
    {BoundAction::Slower, 982, 109},
    {BoundAction::Pause, 1006, 32},
    {BoundAction::HardPauseOn, 266, 'V'},
    {BoundAction::HardPauseOff, 1007, 'B'},
    {BoundAction::Screenshot, 267, 119},
    {BoundAction::LoadGame, 268, 117},
    {BoundAction::SaveGame, 269, 116},
    {BoundAction::QuickLoad, 270, 114},
    {BoundAction::QuickSave, 271, 113},
    {BoundAction::FastCamera, 273, 16},
    {BoundAction::CameraForward, 274, 38},
    {BoundAction::CameraBack, 275, 40},
    {BoundAction::CameraLeft, 276, 37},
    {BoundAction::CameraRight, 277, 39},
    {BoundAction::CameraUp, 278, 36},
    {BoundAction::CameraDown, 279, 35},
    {BoundAction::LineOfFire, 969, 'E'},
    {BoundAction::CameraToSavedView, 987, 96},
    {BoundAction::SelectSquad, 926, '0'},
    {BoundAction::AimPoint, 281, 220},
    {BoundAction::ViewArea, 282, 'F'},
    {BoundAction::Map, 283, 'M'},
    {BoundAction::GroundItems, 284, 'G'},
    {BoundAction::Inventory, 285, 'I'},
    {BoundAction::PutItemAway, 927, 'X'},
    {BoundAction::Take, 286, 17},
    {BoundAction::NextMember, 288, 9},
    {BoundAction::SelectMember6, 289, '6'},
    {BoundAction::SelectMember5, 290, '5'},
    {BoundAction::SelectMember4, 291, '4'},
    {BoundAction::SelectMember3, 292, '3'},
    {BoundAction::SelectMember2, 293, '2'},
    {BoundAction::SelectMember1, 294, '1'},
    {BoundAction::WholeSquad, 296, 18},
    {BoundAction::CancelOrders, 297, 8},
    {BoundAction::Sprint, 298, 186},
    {BoundAction::Run, 299, 'R'},
    {BoundAction::Walk, 300, 'S'},
    {BoundAction::Sneak, 301, 222},
    {BoundAction::Crouch, 302, 'C'},
    {BoundAction::LieDown, 303, 'L'},
    {BoundAction::PoseUp, 979, 33},
    {BoundAction::PoseDown, 980, 34},
    {BoundAction::SpareAction, 978, 'J'},
    {BoundAction::DropItem, 304, 'D'},
    {BoundAction::RaiseWeapons, 305, 'P'},
    {BoundAction::StopCrawling, 306, 111},
    {BoundAction::ForceAttack, 308, 'A'},
    {BoundAction::NextFireMode, 314, 221},
    {BoundAction::PreviousFireMode, 315, 219},
    {BoundAction::CarefulBurst, 316, 98},
    {BoundAction::CarefulSingle, 317, 97},
    {BoundAction::CarefulLongBurst, 318, 99},
    {BoundAction::QuickLongBurst, 321, 102},
    {BoundAction::QuickBurst, 322, 101},
    {BoundAction::QuickSingle, 323, 100},
    {BoundAction::SnapLongBurst, 324, 105},
    {BoundAction::SnapBurst, 325, 104},
    {BoundAction::SnapSingle, 326, 103},
};

// Null for actions outside the table, such as None or SelectMember7.
const ActionInfo* FindAction(BoundAction action) {
  for (const ActionInfo& a : kActions)
    if (a.action == action) return &a;
  return nullptr;
}

// Key names both ways. The main keyboard's minus and plus have names of their
// own, so a saved binding reads back as the same key; a bare "-" or "+" (an
// older file) still reads as the keypad key.
struct KeyNameEntry {
  // A virtual-key number.
  int key;
  const char* name;
};
const KeyNameEntry kKeyNames[] = {
    {37, "Left"},     {39, "Right"},       {38, "Up"},           {40, "Down"},         {36, "Home"},
    {35, "End"},      {33, "Page Up"},     {34, "Page Down"},    {45, "Insert"},       {46, "Delete"},
    {112, "F1"},      {113, "F2"},         {114, "F3"},          {115, "F4"},          {116, "F5"},
    {117, "F6"},      {118, "F7"},         {119, "F8"},          {120, "F9"},          {121, "F10"},
    {122, "F11"},     {123, "F12"},        {192, "~"},           {8, "Backspace"},     {9, "Tab"},
    {219, "["},       {221, "]"},          {13, "Enter"},        {20, "Caps Lock"},    {186, ":"},
    {222, "'"},       {110, "Num Del"},    {191, "?"},           {220, "\\"},          {16, "Shift"},
    {17, "Ctrl"},     {109, "-"},          {189, "Main -"},      {107, "+"},           {187, "Main +"},
    {96, "Num 0"},    {97, "Num 1"},       {98, "Num 2"},        {99, "Num 3"},        {100, "Num 4"},
    {101, "Num 5"},   {102, "Num 6"},      {103, "Num 7"},       {104, "Num 8"},       {105, "Num 9"},
    {144, "NumLock"}, {19, "Pause/Break"}, {145, "Scroll Lock"}, {44, "Print Screen"}, {111, "/"},
    {106, "*"},       {18, "Alt"},
};

// Cuts the name to 19 bytes plus the end mark; null becomes an empty string.
void CopyName(const char* name, char* out) { std::snprintf(out, kKeyNameSize, "%s", name ? name : ""); }

bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

// A quoted string of the key file: white space after the opening quote is
// skipped, runs inside become one space, a space before the closing quote goes.
std::string ReadQuotedName(const char* data, std::size_t size, std::size_t& pos) {
  // Characters past this limit are dropped but still read, so the position reaches the closing
  // quote and the next string starts in the right place.
  constexpr std::size_t kMaxName = 255;
  std::string s;
  ++pos;  // the opening quote
  while (pos < size && IsSpace(data[pos])) ++pos;
  // A space is held back until another visible character follows. That turns "Page   Up " into
  // "Page Up" and loses the one at the end.
  bool gap = false;
  while (pos < size && data[pos] != '"') {
    if (IsSpace(data[pos])) {
      gap = true;
    } else {
      if (gap && s.size() < kMaxName) s.push_back(' ');
      gap = false;
      if (s.size() < kMaxName) s.push_back(data[pos]);
    }
    ++pos;
  }
  // A string without a closing quote runs to the end of the data and is still returned.
  if (pos < size) ++pos;  // the closing quote
  return s;
}

// The next quoted string after white space and stray text; false at the end.
bool NextQuoted(const char* data, std::size_t size, std::size_t& pos, std::string& out) {
  while (pos < size && data[pos] != '"') ++pos;
  if (pos >= size) return false;
  out = ReadQuotedName(data, size, pos);
  return true;
}

}  // namespace

// The mouse sensitivity stays.
void KeyBindings::Clear() { g_bindings.clear(); }

// An older binding of the same key or action is hidden, not removed, and Count still includes it.
void KeyBindings::Add(int key, BoundAction action) { g_bindings.insert(g_bindings.begin(), Binding{key, action}); }

int KeyBindings::Count() { return int(g_bindings.size()); }

// Either output may be null if the caller does not need it.
bool KeyBindings::At(int index, int* key, BoundAction* action) {
  if (index < 0 || index >= int(g_bindings.size())) return false;
  if (key) *key = g_bindings[std::size_t(index)].key;
  if (action) *action = g_bindings[std::size_t(index)].action;
  return true;
}

// The result can also be kUnassignedKey, when the action was stored without a key.
int KeyBindings::KeyForAction(BoundAction action) {
  for (const Binding& b : g_bindings)
    if (b.action == action) return b.key;
  return kNoBoundKey;
}

BoundAction KeyBindings::ActionForKey(int key) {
  for (const Binding& b : g_bindings)
    if (b.key == key) return b.action;
  return BoundAction::None;
}

// The buffer must hold kKeyNameSize bytes.
const char* KeyBindings::KeyName(int key, char* out) {
  // Space needs a name of its own: its character would be a blank, which the file reader strips,
  // leaving an empty string.
  if (key == 32) {
    CopyName(GetLocalString(517, "Space"), out);
    return out;
  }
  if (key == kUnassignedKey) {
    CopyName(GetLocalString(518, "None"), out);
    return out;
  }
  // Goes before the character rule below, which would name key 109 "m" instead of "-".
  for (const KeyNameEntry& e : kKeyNames)
    if (e.key == key) {
      CopyName(e.name, out);
      return out;
    }
  // Any other key is named by the character of its code.
  out[0] = key > 0 && key < 256 ? char(key) : 0;
  // A letter or digit key has the number of its character, so 77 becomes "M". Numbers outside 1 to
  // 255 give an empty name.
  out[1] = 0;
  return out;
}

// On failure the key is left unchanged.
bool KeyBindings::KeyFromName(const char* name, int* key) {
  if (!name) return false;
  // The table is searched first because some names are single characters whose code is another
  // key: "-" means 109 here, but its character code is 45, the number of Insert.
  for (const KeyNameEntry& e : kKeyNames)
    if (std::strcmp(e.name, name) == 0) {
      *key = e.key;
      return true;
    }
  if (std::strcmp(name, GetLocalString(517, "Space")) == 0) {
    *key = 32;
    return true;
  }
  // Reads back what SaveTo writes for an action without a key.
  if (std::strcmp(name, GetLocalString(518, "None")) == 0) {
    *key = kUnassignedKey;
    return true;
  }
  // The cast keeps characters above 127 from becoming negative key numbers.
  if (name[0] && !name[1]) {
    *key = (unsigned char)name[0];
    return true;
  }
  return false;
}

// An empty text counts as no name, so callers have just null to test.
const char* KeyBindings::ActionName(BoundAction action) {
  const ActionInfo* a = FindAction(action);
  if (!a) return nullptr;
  const char* text = GetLocalString(a->nameId, "");
  return *text ? text : nullptr;
}

// Compares with the current localised texts exactly, including upper and lower case. Empty texts
// are skipped, so an empty name finds no action. The output changes on a match alone.
bool KeyBindings::ActionFromName(const char* name, BoundAction* action) {
  if (!name) return false;
  for (const ActionInfo& a : kActions) {
    const char* text = GetLocalString(a.nameId, "");
    if (*text && std::strcmp(text, name) == 0) {
      *action = a.action;
      return true;
    }
  }
  return false;
}

// Adding at the front reverses the table, so its last entry, SnapSingle, ends up first in the
// list.
void KeyBindings::SetDefaults() {
  Clear();
  for (const ActionInfo& a : kActions) Add(a.defaultKey, a.action);
}

// Reads strings in pairs, wherever the line breaks are. Later pairs go in front of earlier ones,
// so the last line for a key or an action wins.
void KeyBindings::LoadFromMemory(const char* data, unsigned long size) {
  std::size_t pos = 0;
  std::string first, second;
  while (NextQuoted(data, size, pos, first)) {
    BoundAction action = BoundAction::None;
    int key = 0;
    const bool isAction = ActionFromName(first.c_str(), &action);
    // The second string is read even when the first is unknown; otherwise the key name would be
    // taken for the next action and the pairs would slip by one. A lone string at the end is
    // ignored.
    if (!NextQuoted(data, size, pos, second)) break;
    // Both names must be known, or the pair is dropped and reading goes on.
    if (isAction && KeyFromName(second.c_str(), &key)) Add(key, action);
    if (!isAction && first == kMouseSensitivityName) {
      // Marks where the number stopped: "0.8" is read to its end and accepted, while "0.8x" stops
      // at the x and is refused.
      char* end = nullptr;
      float value = std::strtof(second.c_str(), &end);
      // Anything but a plain positive number leaves the sensitivity as it was.
      if (end && end != second.c_str() && *end == 0 && std::isfinite(value) && value > 0) SetMouseSensitivity(value);
    }
  }
}

// True means that the file was read, even if none of its lines made sense; in that case the list
// stays as it was.
bool KeyBindings::LoadFrom(const char* path) {
  std::vector<std::uint8_t> bytes;
  if (!plat::fs::ReadWhole(path, bytes)) return false;
  LoadFromMemory(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return true;
}

bool KeyBindings::Load() {
  if (LoadFrom(kKeyBindingsFile)) return true;
  // Without a file the player still plays with the usual keys; the file is
  // written only when the player saves the bindings.
  SetDefaults();
  return false;
}

// Writes the whole text in one go at the end. False when the file is read-only or the write fails;
// the list in memory does not change.
bool KeyBindings::SaveTo(const char* path) {
  // A file the player made read-only stays as it is.
  if (plat::fs::Exists(path) && plat::fs::IsReadOnly(path)) {
    LogMessage(4, "%s is read-only: the key bindings were not saved", path);
    return false;
  }
  std::string text;
  char key[kKeyNameSize];
  // Back to front: reading puts each line at the front, so the list comes
  // back in the same order and a duplicate keeps its winner.
  for (auto it = g_bindings.rbegin(); it != g_bindings.rend(); ++it) {
    const Binding& b = *it;
    const char* name = ActionName(b.action);
    // An action without a name is left out, since reading could not find it again.
    if (!name) continue;
    text += '"';
    text += name;
    text += '"';
    const std::size_t len = std::strlen(name);
    // Lines up the key column: a name of 10 bytes gets 53 spaces, one of 40 gets 23. A name of 63
    // bytes or more gets none, which still reads back because the reader looks for quotes.
    if (len < 63) text.append(63 - len, ' ');
    text += '"';
    // For kUnassignedKey this writes the localised "None".
    text += KeyName(b.key, key);
    text += "\"\r\n";
  }
  if (g_hasSensitivity) {
    char line[128];
    // Uses the same padding: the name has 17 characters, so the empty string is widened to 46
    // spaces. The number keeps six significant digits.
    std::snprintf(line, sizeof line, "\"%s\"%*s\"%g\"\r\n", kMouseSensitivityName,
                  int(63 - std::strlen(kMouseSensitivityName)), "", double(g_sensitivity));
    text += line;
  }
  return plat::fs::WriteAtomic(path, text.data(), text.size());
}

// Without a value the output keeps what the caller put there, so a default can be set beforehand.
bool KeyBindings::MouseSensitivity(float* out) {
  if (g_hasSensitivity && out) *out = g_sensitivity;
  return g_hasSensitivity;
}

// Takes the value unchecked; LoadFromMemory does its own test for a finite, positive number before
// calling.
void KeyBindings::SetMouseSensitivity(float value) {
  g_hasSensitivity = true;
  g_sensitivity = value;
}

bool KeyBindings::Save() { return SaveTo(kKeyBindingsFile); }
