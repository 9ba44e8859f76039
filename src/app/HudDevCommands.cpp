#include "app/HudDevCommands.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include "Monster/actors/ZMonster.h"
#include "console/Console.h"
#include "tactical/hud/ConsoleInfo.h"
#include "tactical/hud/LastPhrase.h"

namespace {

constexpr float kPhraseSeconds = 5.0f;

std::string JoinArgs(int from, int argc, char** argv) {
  std::string text;
  for (int i = from; i < argc; ++i) {
    if (i > from) text += ' ';
    text += argv[i];
  }
  return text;
}

void DevSay(int argc, char** argv) {
  if (argc < 3) return ConsolePrint("Usage: dev_say NAME TEXT   (the actor's last phrase at the top right)");
  ZMonster* a = FindMonsterByName(argv[1]);
  if (!a) return ConsolePrintf("%s: no actor is named \"%s\".", argv[0], argv[1]);
  const std::string text = JoinArgs(2, argc, argv);
  if (!ShowLastPhrase(a->Face, text.c_str(), kPhraseSeconds, 0xffffffffu, a->Name))
    return ConsolePrintf("%s: no screen to show it on.", argv[0]);
  ConsolePrintf("%s says it for %.0f s.", a->Name ? a->Name : argv[1], double(kPhraseSeconds));
}

void DevLog(int argc, char** argv) {
  if (argc < 3) return ConsolePrint("Usage: dev_log ARGB TEXT   (ARGB in hex, -1 white)");
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(argv[1], &end, 16);
  if (!end || *end || errno || (v < -1 || v > 0xffffffffLL))
    return ConsolePrintf("%s: \"%s\" is no colour (hex ARGB or -1).", argv[0], argv[1]);
  const std::uint32_t argb = v == -1 ? 0xffffffffu : std::uint32_t(v);
  const std::string text = JoinArgs(2, argc, argv);
  TheConsoleInfo().AddText(text.c_str(), argb);
  ConsolePrintf("%d lines in the log.", TheConsoleInfo().Count());
}

}  // namespace

void RegisterHudDevCommands(Console& console) {
  console.RegisterCommand(DevSay, "dev_say", true);
  console.RegisterCommand(DevLog, "dev_log", true);
}
