/*
 * Reads, repairs and writes the options record through one table that pairs each file key with a
 * kind and a pointer to its value. Parsing looks keys up in that table and stores through the
 * pointers, and writing walks the same table in order, so the two cannot disagree about names or
 * types. Integers lent by other subsystems are spliced into the table each time it is built, so
 * loans have to be in place before a load or save. Loading can also judge whether the file is
 * damaged and put defaults where no clean value was read. Changes that other subsystems must act
 * on go out through the hook table.
 */
#include "core/Options.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/HookTable.h"
#include "core/Log.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "platform/fs/FileSystem.h"

// Holds the defaults from static initialisation on, since the constructor runs SetDefaults.
Config gConfig;
ConfigHooks& GetConfigHooks() { return HookSlot<ConfigHooks>::Get(); }
void SetConfigHooks(ConfigHooks* hooks) { HookSlot<ConfigHooks>::Set(hooks); }

namespace {

struct FormatName {
  const char* name;
  int value;
};
// Used in both directions: Load defines each name as an integer constant so that ReadInt accepts
// it, and TextureFormatName searches by number for writing.
constexpr FormatName kFormatNames[] = {
    {"D3DFMT_A8R8G8B8", fmtA8R8G8B8}, {"D3DFMT_A4R4G4B4", fmtA4R4G4B4}, {"D3DFMT_X8R8G8B8", fmtX8R8G8B8},
    {"D3DFMT_X4R4G4B4", fmtX4R4G4B4}, {"D3DFMT_R5G6B5", fmtR5G6B5},
};

// How a field is read and written.
enum class Kind {
  kSection,    // a comment line, written as a key
  kBool,       // read as a boolean, written as a byte
  kBoolAsInt,  // read as a boolean, written as an int
  kInt,        //
  kFloat,      //
  kText,       // quoted, cut to its array
  kFormat,     // TextureFormat: a format name or number
  kMusic,      // MusicEnable: through SetMusicEnabled
  kReadAsOff,  // ShowVideo, ShouldPlayPromo: read, then off whatever the file says
  kLent,       // an integer a subsystem above lent (ConfigKeyLoan)
};

struct Field {
  const char* key;
  Kind kind;
  void* value;
  std::size_t size;   // text capacity
  int lentDefault{};  // kLent: the owner's default
};

// A function-local static is built on first use, so a loan can be made even while other globals
// are still being initialised.
std::vector<ConfigKeyLoan>& Loans() {
  static std::vector<ConfigKeyLoan> loans;
  return loans;
}

// The keys in the order they are written, the lent ones after the keys they
// follow; one table serves reading and writing.
std::vector<Field> Fields(const Config& config) {
  // The const is cast away so that one table serves Load, which stores through the pointers, and
  // Write, which is const. Callers that pass a const record may only read through the result.
  auto& c = const_cast<Config&>(config);
// The member's name becomes the file key, so renaming a member of Config also changes the key that
// is read and written.
#define F(kind, name) Field{#name, kind, &c.name, sizeof c.name}
  std::vector<Field> fields({
      {"// Video parameters", Kind::kSection, nullptr, 0},
      F(Kind::kBool, FullScreen),
      F(Kind::kInt, ScreenSizeX),
      F(Kind::kInt, ScreenSizeY),
      F(Kind::kInt, MinDepthBits),
      F(Kind::kInt, MinStencilBits),
      F(Kind::kFormat, TextureFormat),
      F(Kind::kBool, CompressedTextures),
      F(Kind::kInt, ShadowDetails),
      F(Kind::kBoolAsInt, PhrasesEnable),
      F(Kind::kInt, MusicVolume),
      F(Kind::kInt, GammaValue),
      F(Kind::kBool, SpecularMaps),
      F(Kind::kBool, Highlights),
      F(Kind::kBool, TransparentBrokenWindows),
      F(Kind::kBool, Filtering),
      F(Kind::kBool, HiResTextures),
      F(Kind::kBool, OneBitAlphaTrees),
      {"\n// Music & sound parameters", Kind::kSection, nullptr, 0},
      F(Kind::kBool, FXSoundEnable),
      F(Kind::kFloat, FXSoundVolume),
      F(Kind::kBool, AmbientSoundEnable),
      F(Kind::kFloat, AmbientSoundVolume),
      F(Kind::kMusic, MusicEnable),
      {"\n// UI parameters", Kind::kSection, nullptr, 0},
      F(Kind::kBool, StartMainMenu),
      F(Kind::kReadAsOff, ShowVideo),
      F(Kind::kReadAsOff, ShouldPlayPromo),
      F(Kind::kBool, FastStartEnabled),
      F(Kind::kBool, DrawActionIcons),
      {"\n// Control parameters", Kind::kSection, nullptr, 0},
      F(Kind::kBool, AlternativeControl),
      {"\n// Camera parameters", Kind::kSection, nullptr, 0},
      F(Kind::kBool, PositionCameraImmediately),
      {"\n// AutoSave parameters", Kind::kSection, nullptr, 0},
      F(Kind::kBool, ASEnable),
      F(Kind::kBool, ASOnCombat),
      F(Kind::kBool, ASOnCombatEnd),
      F(Kind::kInt, ASInterval),
      {"\n// Slomo parameters", Kind::kSection, nullptr, 0},
      F(Kind::kBool, SlomoEnabled),
      {"\n// Multiplayer parameters", Kind::kSection, nullptr, 0},
      F(Kind::kFloat, SynchPosInterval),
      F(Kind::kText, LastScenario),
      F(Kind::kInt, LastProvider),
      F(Kind::kInt, LastDeviceIndex),
      F(Kind::kText, LastAddress),
      F(Kind::kInt, LastPort),
      F(Kind::kText, LastPlayerName),
  });
#undef F
  // Each loan goes directly behind its `after` key, so of two loans naming the same key the later
  // one comes first: A then B after ASInterval gives ASInterval, B, A. A loan may follow an
  // earlier lent key, since that is already in the list. An unknown `after` puts the loan at the
  // end.
  for (const ConfigKeyLoan& loan : Loans()) {
    auto at =
        std::find_if(fields.begin(), fields.end(), [&](const Field& f) { return std::strcmp(f.key, loan.after) == 0; });
    if (at != fields.end()) ++at;
    fields.insert(at, Field{loan.key, Kind::kLent, loan.value, sizeof(int), loan.defaultValue});
  }
  return fields;
}

// Clears the whole array first, so no old bytes remain behind the terminator. Text that is too
// long is cut to size - 1 characters: 31 for LastScenario.
void CopyText(char* out, std::size_t size, const char* text) {
  std::memset(out, 0, size);
  std::snprintf(out, size, "%s", text);
}

}  // namespace

// Keeps the pointers and not copies, so both strings and the integer must outlive the loan. A loan
// without a key, `after` or value is ignored.
void LendConfigKey(const ConfigKeyLoan& loan) {
  if (!loan.key || !loan.after || !loan.value) return;
  auto& loans = Loans();
  for (ConfigKeyLoan& l : loans)
    if (std::strcmp(l.key, loan.key) == 0) {
      // Replaced in place, so the loan keeps its turn in the order of insertion.
      l = loan;
      return;
    }
  loans.push_back(loan);
}

void ForgetConfigKeyLoans() { Loans().clear(); }

const char* TextureFormatName(int format) {
  for (const FormatName& f : kFormatNames)
    if (f.value == format) return f.name;
  return nullptr;
}

// The members have no initialisers of their own, so a new one must be set here or it starts out
// indeterminate. Values are assigned directly and no hook is called.
void Config::SetDefaults() {
  FullScreen = 1;
  ScreenSizeX = 1024;
  ScreenSizeY = 768;
  MinDepthBits = 16;
  MinStencilBits = 0;
  TextureFormat = fmtA8R8G8B8;
  CompressedTextures = 0;
  ShadowDetails = 0;
  PhrasesEnable = 1;
  MusicVolume = -4000;
  GammaValue = 128;
  SpecularMaps = 0;
  Highlights = 0;
  TransparentBrokenWindows = 0;
  Filtering = 0;
  HiResTextures = 0;
  OneBitAlphaTrees = 0;
  FXSoundEnable = 1;
  FXSoundVolume = 1.0f;
  AmbientSoundEnable = 1;
  AmbientSoundVolume = 0.6f;
  MusicEnable = 1;
  StartMainMenu = 1;
  ShowVideo = 0;
  ShouldPlayPromo = 0;
  FastStartEnabled = 1;
  DrawActionIcons = 1;
  AlternativeControl = 0;
  PositionCameraImmediately = 0;
  ASEnable = 1;
  ASOnCombat = 1;
  ASOnCombatEnd = 1;
  ASInterval = 2;
  SlomoEnabled = 1;
  SynchPosInterval = 1.0f;
  CopyText(LastScenario, sizeof LastScenario, "--**--**--**--");
  LastProvider = 0;
  LastDeviceIndex = 0;
  CopyText(LastAddress, sizeof LastAddress, "");
  LastPort = 0;
  CopyText(LastPlayerName, sizeof LastPlayerName, "");
}

namespace {

// kNotSeen is zero, so the value-initialised vector in Load starts with every key unseen.
enum Seen : std::uint8_t { kNotSeen, kGood, kBad };

// A value token the reader turns into a number: a named constant or a whole
// C-locale number.
bool IsNumberToken(TextReader& reader, bool isFloat) {
  std::string token = reader.PeekToken();
  // The token is only looked at; the reader goes back so that Parse can still read the value.
  reader.Rewind();
  if (token.empty()) return false;
  if (reader.FindConstant(token)) return true;
  char* end = nullptr;
  if (isFloat)
    (void)std::strtod(token.c_str(), &end);
  else
    (void)std::strtol(token.c_str(), &end, 10);
  // The number must use up the whole token: "12" passes, "12x" stops at the x and fails, and "0.5"
  // passes for a float key but not for an integer one.
  return end && *end == 0 && end != token.c_str();
}

// Control characters other than tab, carriage return and line feed count as no text, as does 0x7F.
// Bytes from 0x80 up are accepted, so accented letters in a name do not mark the file as damaged.
bool HoldsNonText(const std::vector<std::uint8_t>& bytes) {
  for (std::uint8_t b : bytes)
    if ((b < 0x20 && b != '\t' && b != '\r' && b != '\n') || b == 0x7F) return true;
  return false;
}

}  // namespace

bool Config::Load(std::string_view path, ConfigLoadReport* report) {
  // Runs before the file is opened, so the camera settings are read even when the options file is
  // missing.
  GetConfigHooks().LoadAutoCamera();
  // A fresh report says kMissing, which is what the caller finds if the open below fails.
  if (report) *report = ConfigLoadReport{};
  TextReader reader;
  if (!reader.Open(path, false)) return false;
  reader.DefineBooleans();
  for (const FormatName& f : kFormatNames) reader.DefineInt(f.name, f.value);
  // Parse builds its own table, and `seen` is matched to this one by index, so the loans must not
  // change between the two.
  const std::vector<Field> fields = Fields(*this);
  std::vector<std::uint8_t> seen(fields.size());
  Parse(reader, seen.data());
  // Without a report there is no damage check, and no defaults are filled in.
  if (!report) return true;

  report->result = ConfigLoadReport::kRead;
  std::vector<std::uint8_t> bytes;
  // The file is read again as raw bytes, because the check is on the bytes and not on tokens.
  bool nonText = plat::fs::ReadWhole(path, bytes) && HoldsNonText(bytes);
  bool anyGood = false;
  std::string bad;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    anyGood = anyGood || seen[i] == kGood;
    if (seen[i] == kBad && bad.empty()) bad = fields[i].key;
  }
  // The first reason that applies is reported. An empty file matches none of them, so it counts as
  // read and the current values stay.
  if (nonText)
    report->why = "it holds bytes that are no text";
  else if (!bad.empty())
    report->why = "the value of " + bad + " is no number";
  else if (!anyGood && !bytes.empty())
    report->why = "no option could be read from it";
  else
    return true;

  // Damaged: every value that was not read cleanly gets its default.
  report->result = ConfigLoadReport::kDamaged;
  const Config defaults;
  auto defaultFields = Fields(defaults);
  bool all = true;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const Field& f = fields[i];
    if (f.kind == Kind::kSection) continue;
    // In a file with non-text bytes even values that parsed as numbers are distrusted, so
    // everything gets its default. Otherwise good values stay, while bad and absent keys are both
    // reset.
    if (seen[i] == kGood && !nonText) {
      all = false;
      continue;
    }
    // A lent integer lives outside the record, so both tables point at the same variable and the
    // default must come from the loan.
    if (f.kind == Kind::kLent)
      *static_cast<int*>(f.value) = f.lentDefault;
    else
      std::memcpy(f.value, defaultFields[i].value, f.size);
    if (!report->defaulted.empty()) report->defaulted += ", ";
    report->defaulted += f.key;
  }
  // `all` survives only if no value was kept; the list of keys then gives way to this short form.
  if (all) report->defaulted = "every value";
  return true;
}

void Config::Parse(TextReader& reader) { Parse(reader, nullptr); }

void Config::Parse(TextReader& reader, std::uint8_t* seen) {
  auto fields = Fields(*this);
  while (!reader.AtEnd()) {
    const Field* hit = nullptr;
    for (const Field& f : fields) {
      if (f.kind == Kind::kSection) continue;
      if (reader.IsKeyword(f.key, true)) {
        hit = &f;
        break;
      }
    }
    if (!hit) {
      reader.SkipToken();  // a key we do not know, or its values
      continue;
    }
    if (seen) {
      // Must come before the switch, which consumes the value. Text is good whatever it holds.
      bool good = hit->kind == Kind::kText || IsNumberToken(reader, hit->kind == Kind::kFloat);
      // `hit` points into `fields`, so the difference is the key's index. A key that occurs twice
      // is judged by its last occurrence, whose value is also the one that stays.
      seen[hit - fields.data()] = good ? kGood : kBad;
    }
    switch (hit->kind) {
      case Kind::kBool:
      case Kind::kBoolAsInt:
        *static_cast<std::uint8_t*>(hit->value) = reader.ReadBool() ? 1 : 0;
        break;
      case Kind::kInt:
      case Kind::kFormat:
      case Kind::kLent:
        *static_cast<int*>(hit->value) = reader.ReadInt();
        break;
      case Kind::kFloat:
        *static_cast<float*>(hit->value) = reader.ReadFloat();
        break;
      case Kind::kText:
        reader.ReadQuoted(static_cast<char*>(hit->value), hit->size);
        break;
      case Kind::kMusic:
        // Goes through the setter so that the music hook hears of a change, even when the record
        // being parsed is not gConfig.
        SetMusicEnabled(reader.ReadBool());
        break;
      case Kind::kReadAsOff:
        // The value still has to be consumed, or it would be taken for the next key.
        reader.ReadBool();
        *static_cast<std::uint8_t*>(hit->value) = 0;
        break;
      case Kind::kSection:
        break;
    }
  }
}

bool Config::Save(std::string_view path) const {
  TextWriter writer(path, false, 1024);
  Write(writer);
  bool ok = writer.Close();
  if (!ok) {
    // A string_view need not end in a zero, which %s requires, hence the copy.
    std::string p(path);
    LogMessage(5, "Options: could not write \"%s\"; the old file stays", p.c_str());
  }
  return ok;
}

void Config::Write(TextWriter& writer) const {
  for (const Field& f : Fields(*this)) {
    writer.WriteKey(f.key, true);
    switch (f.kind) {
      // The heading was already written as a key and has no value; the newline some headings start
      // with sets the groups apart.
      case Kind::kSection:
        break;
      case Kind::kBool:
      case Kind::kMusic:
      case Kind::kReadAsOff:
        writer.WriteByte(*static_cast<const std::uint8_t*>(f.value));
        break;
      case Kind::kBoolAsInt:
        // The member is a single byte, so it is read as one and then widened; reading it through
        // an int pointer would take in its neighbours.
        writer.WriteInt(*static_cast<const std::uint8_t*>(f.value));
        break;
      case Kind::kInt:
      case Kind::kLent:
        writer.WriteInt(*static_cast<const int*>(f.value));
        break;
      case Kind::kFloat:
        writer.WriteFloat(*static_cast<const float*>(f.value));
        break;
      case Kind::kText:
        writer.WriteQuoted(static_cast<const char*>(f.value));
        break;
      case Kind::kFormat: {
        // The name of the format held, so that what is read back is what was saved.
        int format = *static_cast<const int*>(f.value);
        // 23 is written as D3DFMT_R5G6B5; a number missing from the table, such as 25, is written
        // in digits.
        if (const char* name = TextureFormatName(format))
          writer.WriteKey(name, true);
        else
          writer.WriteKey(std::to_string(format), true);
        break;
      }
    }
  }
}

void Config::SetMusicEnabled(bool on) {
  // Compared as on or off, so setting the present state again does not reach the hook.
  if ((MusicEnable != 0) == on) return;
  // Stored before the hook is called, so a hook that looks at this record finds the new state.
  MusicEnable = on ? 1 : 0;
  GetConfigHooks().SetMusicEnabled(on);
}

// Works like SetMusicEnabled, and the early return matters here too: it spares a device reset when
// nothing changes.
void Config::SetOneBitAlphaTrees(bool on) {
  if ((OneBitAlphaTrees != 0) == on) return;
  OneBitAlphaTrees = on ? 1 : 0;
  GetConfigHooks().ResetDevice();
}
