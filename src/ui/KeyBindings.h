// The key bindings: keyboard keys mapped to the game's bound actions (codes
// -100..-175) and back, the display names of keys and actions, and the plain
// text file "keys.cfg". One list for the whole run; a new binding goes to the
// front and lookups take the first match.
#pragma once

constexpr int kNoBoundKey = -99;
constexpr int kUnassignedKey = 255;
// Every key-name buffer holds this many bytes, the end mark included.
constexpr int kKeyNameSize = 20;
constexpr const char* kKeyBindingsFile = "keys.cfg";
// The line of "keys.cfg" that carries the mouse sensitivity instead of a binding.
constexpr const char* kMouseSensitivityName = "Mouse Sensitivity";

class KeyBindings {
 public:
  static void Clear();
  static void Add(int key, int action);
  static void AddBinding(int key, int action) { Add(key, action); }
  // The key of the first binding of the action, kNoBoundKey when none.
  static int KeyForAction(int action);
  // The action of the first binding of the key, or the key itself.
  static int ActionForKey(int key);
  // The key's display name, cut to fit kKeyNameSize bytes; returns out.
  static const char* KeyName(int key, char* out);
  static bool KeyFromName(const char* name, int* key);
  // By the localised action names, in the order of the default list.
  static bool ActionFromName(const char* name, int* action);
  static bool ActionForCaption(const char* caption, int* action) { return ActionFromName(caption, action); }
  // The localised name, or null for a code without one.
  static const char* ActionName(int action);
  // Reads "keys.cfg"; without it (false) the 60 defaults are set.
  static bool Load();
  static bool LoadFrom(const char* path);
  // Parses the file's bytes (tests and fuzzing).
  static void LoadFromMemory(const char* data, unsigned long size);
  // Writes "keys.cfg", replacing the old file only when complete; a
  // read-only file is logged and kept (false).
  static bool Save();
  static bool SaveTo(const char* path);
  // The 60 default bindings.
  static void SetDefaults();
  static void LoadDefaults() { SetDefaults(); }
  static int Count();
  // The binding at `index` from the front; false past the end.
  static bool At(int index, int* key, int* action);

  // The "Mouse Sensitivity" of the file: false when it named none (or a
  // value that is no positive number). Save writes the value when one is set.
  static bool MouseSensitivity(float* out);
  static void SetMouseSensitivity(float value);
};
