// The key bindings: keyboard keys mapped to the game's bound actions and
// back, the display names of keys and actions, and the plain text file
// "keys.cfg". One list for the whole run; a new binding goes to the front and
// lookups take the first match.
#pragma once

// What a key can be bound to, by the number "keys.cfg" and the HUD's tables
// use (-100..-175). None: no action (an unbound key, a control without one).
enum class BoundAction : int {
  None = 0,
  CameraForward = -100,
  CameraBack = -101,
  CameraLeft = -102,
  CameraRight = -103,
  CameraUp = -104,
  CameraDown = -105,
  ViewArea = -106,
  Walk = -107,
  Crouch = -108,
  Run = -109,
  LieDown = -110,
  RaiseWeapons = -111,
  Pause = -112,
  CancelOrders = -113,
  NextMember = -114,
  Map = -116,
  Inventory = -117,
  QuickSave = -122,
  QuickLoad = -124,
  Screenshot = -125,
  SaveGame = -126,
  LoadGame = -127,
  FastCamera = -128,  // held
  WholeSquad = -129,  // held
  // The squad's slots; the keys of the first six are bound by default.
  SelectMember1 = -130,
  SelectMember2 = -131,
  SelectMember3 = -132,
  SelectMember4 = -133,
  SelectMember5 = -134,
  SelectMember6 = -135,
  SelectMember7 = -136,
  SelectMember8 = -137,
  SelectMember9 = -138,
  Sprint = -139,
  Sneak = -140,
  // The fire-trigger panel's single kinds: aimed and rough aiming, cut-off,
  // single and automatic fire.
  AimAimed = -141,
  AimRough = -142,
  FireCutOff = -143,
  FireSingle = -144,
  FireAutomatic = -145,
  ForceAttack = -146,  // held
  AimPoint = -147,
  Take = -148,  // held
  GroundItems = -149,
  StopCrawling = -150,
  // Aim and fire pairs: snap shot, quick and careful aim, the optic.
  SnapSingle = -151,
  SnapBurst = -152,
  SnapLongBurst = -153,
  QuickSingle = -154,
  QuickBurst = -155,
  QuickLongBurst = -156,
  CarefulSingle = -157,
  CarefulBurst = -158,
  CarefulLongBurst = -159,
  OpticSingle = -160,
  OpticBurst = -161,
  NextFireMode = -162,
  PreviousFireMode = -163,
  DropItem = -164,
  SelectSquad = -165,
  PutItemAway = -166,
  LineOfFire = -167,
  SpareAction = -168,
  PoseUp = -169,
  PoseDown = -170,
  Faster = -171,
  Slower = -172,
  CameraToSavedView = -173,
  HardPauseOn = -174,
  HardPauseOff = -175,
};
// How far an action lies after another in the numbering (the slot keys, the
// aim and fire pairs count down from their first).
constexpr int ActionsAfter(BoundAction first, BoundAction a) { return int(first) - int(a); }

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
  static void Add(int key, BoundAction action);
  static void AddBinding(int key, BoundAction action) { Add(key, action); }
  // The key of the first binding of the action, kNoBoundKey when none.
  static int KeyForAction(BoundAction action);
  // The action of the first binding of the key; None for a key without one
  // (which then acts as itself).
  static BoundAction ActionForKey(int key);
  // The key's display name, cut to fit kKeyNameSize bytes; returns out.
  static const char* KeyName(int key, char* out);
  static bool KeyFromName(const char* name, int* key);
  // By the localised action names, in the order of the default list.
  static bool ActionFromName(const char* name, BoundAction* action);
  static bool ActionForCaption(const char* caption, BoundAction* action) { return ActionFromName(caption, action); }
  // The localised name, or null for an action without one.
  static const char* ActionName(BoundAction action);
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
  static bool At(int index, int* key, BoundAction* action);

  // The "Mouse Sensitivity" of the file: false when it named none (or a
  // value that is no positive number). Save writes the value when one is set.
  static bool MouseSensitivity(float* out);
  static void SetMouseSensitivity(float value);
};
