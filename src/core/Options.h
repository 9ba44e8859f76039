// The options record: video, sound, interface, control, camera, autosave,
// slow-motion and multiplayer settings, kept in the plain keyword file
// "Config.sqc" of the game folder. Every subsystem reads its settings from
// the one global record gConfig.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include "core/HookTable.h"

class TextReader;
class TextWriter;

// Direct3D format numbers that "Config.sqc" names in words.
enum : int {
  fmtA8R8G8B8 = 21,
  fmtX8R8G8B8 = 22,
  fmtR5G6B5 = 23,
  fmtA4R4G4B4 = 26,
  fmtX4R4G4B4 = 30,
};

// What reading "Config.sqc" found.
struct ConfigLoadReport {
  enum Result { kRead, kMissing, kDamaged };
  Result result = kMissing;
  std::string why;        // damaged: what gave it away
  std::string defaulted;  // damaged: the keys that kept or got their defaults, or "every value"
};

struct Config {
  // Video
  std::uint8_t FullScreen;
  int ScreenSizeX;
  int ScreenSizeY;
  int MinDepthBits;
  int MinStencilBits;
  int TextureFormat;  // a Direct3D format number
  std::uint8_t CompressedTextures;
  int ShadowDetails;
  std::uint8_t PhrasesEnable;
  int MusicVolume;  // hundredths of a decibel, for the music stream
  int GammaValue;
  std::uint8_t SpecularMaps;
  std::uint8_t Highlights;
  std::uint8_t TransparentBrokenWindows;
  std::uint8_t Filtering;
  std::uint8_t HiResTextures;
  std::uint8_t OneBitAlphaTrees;
  // Music and sound
  std::uint8_t FXSoundEnable;
  float FXSoundVolume;
  std::uint8_t AmbientSoundEnable;
  float AmbientSoundVolume;
  std::uint8_t MusicEnable;
  // Interface
  std::uint8_t StartMainMenu;
  std::uint8_t ShowVideo;
  std::uint8_t ShouldPlayPromo;
  std::uint8_t FastStartEnabled;
  std::uint8_t DrawActionIcons;
  // Control and camera
  std::uint8_t AlternativeControl;
  std::uint8_t PositionCameraImmediately;
  // Autosave
  std::uint8_t ASEnable;
  std::uint8_t ASOnCombat;
  std::uint8_t ASOnCombatEnd;
  int ASInterval;
  // Slow motion
  std::uint8_t SlomoEnabled;
  // Multiplayer
  float SynchPosInterval;
  char LastScenario[32];
  int LastProvider;
  int LastDeviceIndex;
  char LastAddress[256];
  int LastPort;
  char LastPlayerName[120];

  Config() { SetDefaults(); }
  void SetDefaults();
  // Reads the file over the current values (missing keys keep theirs); false
  // when it cannot be opened. A damaged file (bytes that are no text, a value
  // that is no number, no option at all) is reported in `report`; its values
  // that could not be read get their defaults.
  bool Load(std::string_view path, ConfigLoadReport* report = nullptr);
  void Parse(TextReader& reader);
  // As Parse; `seen` (one byte per key of the written order) records, per
  // key, whether it was read and whether its value was a number.
  void Parse(TextReader& reader, std::uint8_t* seen);
  // Writes every key; the old file stays when the new one cannot be written
  // completely. Returns whether the file was written.
  bool Save(std::string_view path) const;
  void Write(TextWriter& writer) const;

  bool IsMusicEnabled() const { return MusicEnable != 0; }
  void SetMusicEnabled(bool on);
  void SetOneBitAlphaTrees(bool on);
};

extern Config gConfig;

// A key of "Config.sqc" whose value a subsystem above the core keeps (the core
// knows no game rules): the owner lends its integer and its default, and the
// file holds the key right after the record's key `after`. Until it is lent
// the key is skipped when read and left out when written, so the owner lends
// it before the file is read (the composition root does).
struct ConfigKeyLoan {
  const char* key;
  const char* after;
  int* value;
  int defaultValue;
};
// A second loan of the same key replaces the first.
void LendConfigKey(const ConfigKeyLoan& loan);
// Takes every loan back (tests).
void ForgetConfigKeyLoans();

// What the options ask of the subsystems above them when a setting changes
// (the composition root installs the game's table; until then nothing
// happens and the call is logged).
class ConfigHooks : public HookTable {
 public:
  ConfigHooks() : HookTable("ConfigHooks") {}
  // Resets and reads "AutoCamera.cfg".
  SQ_HOOK(Controller, LoadAutoCamera, ())
  // Starts or stops the music stream.
  SQ_HOOK(Audio, SetMusicEnabled, (bool /*on*/))
  // Makes the device again after a texture setting changed.
  SQ_HOOK(Shell, ResetDevice, ())
};
// The table in use (never null: the defaults unless one was installed).
ConfigHooks& GetConfigHooks();
// Null restores the defaults; the caller keeps ownership.
void SetConfigHooks(ConfigHooks* hooks);

// "D3DFMT_A8R8G8B8" for 21 and so on; null for a number without a name.
const char* TextureFormatName(int format);
