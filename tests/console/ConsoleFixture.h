// A console on a recording host, in a fresh game folder with the localised
// texts the console prints.
#pragma once
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "console/Console.h"
#include "console/ConsoleHost.h"
#include "console/ConsoleVariables.h"
#include "core/LocalStrings.h"
#include "core/Log.h"
#include "core/Options.h"
#include "core/Scrambler.h"
#include "game/GameModes.h"
#include "rules/Cheats.h"
#include "rules/GameComplexity.h"
#include "support/GameTypeScope.h"
#include "support/TestSupport.h"
#include "ui/UiTestSupport.h"

namespace contest {

// Sets up what a console test needs around the one global console: a host that records requests
// instead of acting on them, and a fixture that connects it. SetUp loads a small text table,
// resets the shared variables and flags and then connects host, log hook and renderer, while
// TearDown destroys the console before it disconnects them. A test sets the host's fields, sends
// lines through Run or keys through Type, and reads back the host's records and the console's
// lines.
inline constexpr const char* kUnknownText = "Unknown name. Commands: ";
// Compared character for character, so the blank after the last name counts. Names sort without
// regard to case, and commands such as KillAll, which mark the game as cheated, are absent. The
// text before it must stay equal to entry 937 in SetUp.
inline constexpr const char* kOrdinaryList =
    "$ Ap ConsLines dev_mode DoSave EnlargeFPS LoadSave Prob Rec Say Sensitivity Sp ";

struct DrawnText {
  std::string text;
  float x, y;
  std::uint32_t argb;
  int font;
};

class RecordingHost : public ConsoleHost {
 public:
  void MarkGameCheated() override { ++cheatMarks; }
  void SetShowFps(bool on) override { showFps = on; }
  NetworkRole NetworkMode() override { return networkMode; }
  bool AddPauseTime(float seconds) override {
    pauseAdded += seconds;
    return true;
  }
  bool SendChat(const std::string& text, bool teamOnly) override {
    chats.emplace_back(text, teamOnly);
    return true;
  }
  // The lookup is exact, so with "Ann" in players the name "ann" gives -1, the answer for no such
  // player.
  int SideOfPlayerName(const char* name) override {
    auto it = players.find(name);
    return it == players.end() ? -1 : it->second;
  }
  float OwnPauseTime() override { return ownPause; }
  bool SharePauseTime(int side, float seconds) override {
    shares.emplace_back(side, seconds);
    return true;
  }
  bool SetMouseSensitivity(float value) override {
    sensitivity = value;
    return true;
  }
  void PlayUiSound(const char* name) override { sounds.push_back(name); }
  bool OpenScreen(ScreenId screen) override {
    screens.push_back(screen);
    return true;
  }
  // Records the names and then goes through OpenScreen, so one call shows up in both hireNames and
  // screens.
  bool OpenHireScreen(const char* const* names, int count) override {
    for (int i = 0; i < count; ++i) hireNames.push_back(names[i]);
    return OpenScreen(ScreenId::Hire);
  }
  // Without a device both outputs stay untouched, so the caller may read them only after true.
  bool AvailableTextureMemory(std::uint64_t* bytes, bool* estimate) override {
    if (!hasDevice) return false;
    *bytes = textureBytes;
    *estimate = textureEstimated;
    return true;
  }
  // The value is cut to a whole number to keep the record short: 600.0 becomes "size=600", and a
  // fraction would be lost.
  bool SetSkyParameter(const char* name, float value) override {
    skySet.push_back(std::string(name) + "=" + std::to_string(int(value)));
    return true;
  }
  void ResetDevice() override { ++deviceResets; }
  int ScreenWidth() override { return width; }
  int ScreenHeight() override { return height; }
  // Font 2 sets the console's line height, so a 600-pixel screen holds 600 / 12 = 50 lines.
  int TextHeight(const char*, int font) override { return font == 2 ? 12 : 10; }
  int TextWidth(const char* text, int) override { return 8 * int(std::strlen(text)); }
  // The result is the index into pictures, so the first picture loaded has handle 0.
  int LoadPicture(const char* path, int w, int h, bool) override {
    pictures.push_back({path, w, h});
    return int(pictures.size()) - 1;
  }
  void DrawPicture(int picture, float x, float y) override { drawnPictures.push_back({picture, x, y}); }
  void DrawText(const char* text, float x, float y, std::uint32_t argb, int font) override {
    texts.push_back({text, x, y, argb, font});
  }
  bool KeyDown(int vk) override { return held.count(vk) > 0; }
  int CharacterForKey(int vk) override {
    auto it = typed.find(vk);
    return it == typed.end() ? -1 : it->second;
  }

  struct Picture {
    std::string path;
    int w, h;
  };
  struct DrawnPicture {
    int picture;
    float x, y;
  };
  int cheatMarks = 0;
  bool showFps = false;
  GameTypeScope gameType{GameKind::Campaign};
  NetworkRole networkMode = NetworkRole::None;
  float pauseAdded = 0;
  std::vector<std::pair<std::string, bool>> chats;
  std::map<std::string, int> players;
  float ownPause = 0;
  std::vector<std::pair<int, float>> shares;
  // No test sends -1, so it shows that no sensitivity was set.
  float sensitivity = -1;
  std::vector<std::string> sounds;
  std::vector<ScreenId> screens;
  std::vector<std::string> hireNames;
  std::vector<std::string> skySet;
  int deviceResets = 0;
  bool hasDevice = true;
  // 64 times 2^20 bytes, which the console prints as 64.0 Mb.
  std::uint64_t textureBytes = 64ull << 20;
  bool textureEstimated = true;
  int width = 800, height = 600;
  std::vector<Picture> pictures;
  std::vector<DrawnPicture> drawnPictures;
  std::vector<DrawnText> texts;
  std::set<int> held;
  std::map<int, int> typed;
};

class ConsoleTest : public sqtest::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    std::filesystem::create_directory("Log");
    ResetLogFile();
    std::string local =
        "English\n937 \"Unknown name. Commands: \"\n259 \"Only in a multiplayer game.\"\n"
        "260 \"Only the server adds pause time.\"\n261 \"No player '%s'.\"\n262 \"Only %d s to share.\"\n"
        "263 \"No pause time to share.\"\n";
    // Scrambled in place before it is written, with the state used for data files, because
    // LoadLocalStrings reads the file in that form.
    ScrambleBytes(local.data(), local.size(), kDataFileScrambleState);
    sqtest::WriteFile("local.txt", local);
    ASSERT_TRUE(LoadLocalStrings());
    ResetConsoleVariables();
    for (int& flag : ComplexityFlags) flag = 0;
    gConfig.ShowVideo = 1;
    SetConsoleHost(&host_);
    // The log shows its lines in the console, as the game connects it.
    SetLogConsoleHook(&ShowLogLineInConsole);
    // The output list and the edit line draw and measure through the
    // interface framework's renderer: 8 pixels a character, 10 a line.
    SetUiRenderer(&ui_);
  }
  void TearDown() override {
    // Goes first, while host and renderer are still connected. The pointers are cleared afterwards
    // because host_ and ui_ die with the fixture and the globals would otherwise dangle.
    DestroyConsole();
    SetUiRenderer(nullptr);
    SetLogConsoleHook(nullptr);
    SetConsoleHost(nullptr);
    ResetConsoleVariables();
    FreeLocalStrings();
    ResetLogFile();
    TempFolderTest::TearDown();
  }

  // Left to the test rather than done in SetUp, because creation reads the autoexec file and the
  // screen height, which a test may want to set first.
  Console& Make() {
    CreateConsole();
    return *gConsole;
  }

  // Runs the lines and returns the output they added.
  std::vector<ConsoleLine> Run(const std::vector<std::string>& lines) {
    Console& c = gConsole ? *gConsole : Make();
    const std::uint64_t before = c.LinesAdded();
    for (const std::string& line : lines) c.Execute(line.c_str());
    std::vector<ConsoleLine> all = c.Lines();
    // LinesAdded keeps counting when old lines drop out, so the difference holds even for a full
    // list, where the size no longer grows. With 80 lines kept after 100 prints, two more give 102
    // - 100 = 2. The limit keeps the start iterator inside the list when more lines were added
    // than are kept.
    const std::size_t added = std::size_t(std::min<std::uint64_t>(c.LinesAdded() - before, all.size()));
    return {all.end() - std::ptrdiff_t(added), all.end()};
  }

  // Presses a key that types `c`.
  bool Type(int vk, int c) {
    // The character is known for this one press only; clearing it afterwards keeps later presses
    // of the same key from typing.
    host_.typed = {{vk, c}};
    bool consumed = ConsoleHandleKey(KeyCode(vk));
    host_.typed.clear();
    return consumed;
  }
  void TypeText(const std::string& text) {
    // The cast keeps bytes from 0x80 up positive; as a signed char, 0xFF would become -1, the
    // host's answer for no character.
    for (char c : text) Type(0x41, static_cast<unsigned char>(c));
  }

  RecordingHost host_;
  FakeRenderer ui_;
};

}  // namespace contest

// Declared outside contest, beside ConsoleLine, so that argument-dependent lookup finds it when
// std::vector compares its elements.
inline bool operator==(const ConsoleLine& a, const ConsoleLine& b) { return a.text == b.text && a.colour == b.colour; }

inline std::ostream& operator<<(std::ostream& os, const ConsoleLine& l) {
  char colour[16];
  std::snprintf(colour, sizeof colour, "%08x", l.colour);
  return os << "{\"" << l.text << "\", " << colour << "}";
}
