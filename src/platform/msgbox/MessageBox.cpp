/*
 * Asks the user a question in an SDL message box, using the Windows flags and button ids, or
 * answers by itself when no box can be shown. MessageBox first checks IsHeadless, then tries
 * ShowWithSdl, and falls back on SafeAnswer; the outcome goes to the log hook on each path. The
 * hook and the headless switch are atomic, but the parent window is a plain pointer without
 * synchronisation.
 */
#include "platform/msgbox/MessageBox.h"

#include <SDL.h>

#include <strings.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/text/Encoding.h"

namespace plat::msgbox {
namespace {

std::atomic<LogHook> g_logHook{nullptr};
std::atomic<bool> g_forcedHeadless{false};
SDL_Window* g_parent = nullptr;

bool EnvSet(const char* name) {
  const char* v = std::getenv(name);
  // A variable that is set but empty counts as unset.
  return v && *v;
}

// The answer when nobody can be asked.
int SafeAnswer(unsigned type) {
  // Prefers Cancel, then No, so that nothing is agreed to unasked; a box with neither gets OK.
  switch (type) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
      return IDCANCEL;
    case MB_YESNO:
      return IDNO;
    default:
      return IDOK;
  }
}

const char* AnswerName(int id) {
  switch (id) {
    case IDOK:
      return "OK";
    case IDCANCEL:
      return "Cancel";
    case IDYES:
      return "Yes";
    case IDNO:
      return "No";
    default:
      return "?";
  }
}

void Log(const std::string& line) {
  if (LogHook hook = g_logHook.load()) hook(line.c_str());
}

// Shows the box through SDL; -1 when SDL cannot show one.
int ShowWithSdl(const char* text, const char* caption, unsigned flags) {
  // The flags pack three fields: the button set in bits 0-3, the icon in bits 4-7 and the default
  // button in bits 8-11.
  const unsigned type = flags & 0xF;
  SDL_MessageBoxButtonData buttons[3] = {};
  int count = 0;
  // The order of the calls is the order on screen, and the default button's index counts in it
  // too.
  auto add = [&](int id, const char* label) {
    buttons[count].buttonid = id;
    buttons[count].text = label;
    ++count;
  };
  switch (type) {
    case MB_OKCANCEL:
      add(IDOK, "OK"), add(IDCANCEL, "Cancel");
      break;
    case MB_YESNOCANCEL:
      add(IDYES, "Yes"), add(IDNO, "No"), add(IDCANCEL, "Cancel");
      break;
    case MB_YESNO:
      add(IDYES, "Yes"), add(IDNO, "No");
      break;
    default:
      add(IDOK, "OK");
      break;
  }
  // 0x100 selects index 1, which is No in a Yes/No box. In a box with OK alone index 1 does not
  // exist, so it falls back to 0 and the access below stays in range.
  int def = int((flags >> 8) & 0xF);
  if (def >= count) def = 0;
  buttons[def].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
  // Escape gives the last button: OK, No or Cancel.
  buttons[count - 1].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;

  Uint32 boxFlags = SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
  switch (flags & 0xF0) {
    case MB_ICONERROR:
      boxFlags |= SDL_MESSAGEBOX_ERROR;
      break;
    case MB_ICONWARNING:
      boxFlags |= SDL_MESSAGEBOX_WARNING;
      break;
    // Questions, information and boxes without an icon all end up here.
    default:
      boxFlags |= SDL_MESSAGEBOX_INFORMATION;
      break;
  }

  // These strings must outlive the SDL call, because the box data holds only pointers into them.
  std::string utf8Text = plat::text::Cp1251ToUtf8(text);
  std::string utf8Caption = plat::text::Cp1251ToUtf8(caption);
  SDL_MessageBoxData data = {};
  data.flags = boxFlags;
  data.window = g_parent;
  data.title = utf8Caption.c_str();
  data.message = utf8Text.c_str();
  data.numbuttons = count;
  data.buttons = buttons;

  // A grabbed or hidden pointer could not reach the buttons.
  SDL_bool relative = SDL_FALSE, grabbed = SDL_FALSE;
  int shown = -1;
  if (g_parent) {
    // The state is saved before it is changed, to be put back once the box closes. Without a
    // parent window the pointer is left alone.
    relative = SDL_GetRelativeMouseMode();
    grabbed = SDL_GetWindowMouseGrab(g_parent);
    shown = SDL_ShowCursor(SDL_QUERY);
    SDL_SetRelativeMouseMode(SDL_FALSE);
    SDL_SetWindowMouseGrab(g_parent, SDL_FALSE);
    SDL_ShowCursor(SDL_ENABLE);
  }
  int answer = -1;
  int rc = SDL_ShowMessageBox(&data, &answer);
  // Comes before the check of rc, so the pointer state is restored even when SDL fails.
  if (g_parent) {
    SDL_ShowCursor(shown);
    SDL_SetWindowMouseGrab(g_parent, grabbed);
    SDL_SetRelativeMouseMode(relative);
  }
  if (rc != 0) return -1;
  // Closed without a button: the same as Escape.
  if (answer != IDOK && answer != IDCANCEL && answer != IDYES && answer != IDNO) answer = buttons[count - 1].buttonid;
  return answer;
}

}  // namespace

void SetLogHook(LogHook hook) { g_logHook.store(hook); }
LogHook LogHookInUse() { return g_logHook.load(); }
void SetHeadless(bool headless) { g_forcedHeadless.store(headless); }
void SetParentWindow(SDL_Window* window) { g_parent = window; }

bool IsHeadless() {
  if (g_forcedHeadless.load()) return true;
  if (const char* driver = std::getenv("SDL_VIDEODRIVER")) {
    // Only the beginning is compared, in any letter case. Another driver name does not settle the
    // matter: the display variables below still decide.
    if (strncasecmp(driver, "offscreen", 9) == 0 || strncasecmp(driver, "dummy", 5) == 0) return true;
  }
  return !EnvSet("DISPLAY") && !EnvSet("WAYLAND_DISPLAY");
}

int MessageBox(const char* text, const char* caption, unsigned flags) {
  // Null is turned into an empty string, since both are joined into a std::string below.
  if (!text) text = "";
  if (!caption) caption = "";
  const unsigned type = flags & 0xF;
  std::string line = std::string("Message box \"") + caption + "\": " + text;
  if (!IsHeadless()) {
    int answer = ShowWithSdl(text, caption, flags);
    // Button ids are positive, so -1 from a failed box drops through to the answer given without a
    // display.
    if (answer > 0) {
      Log(line + " -> " + AnswerName(answer));
      return answer;
    }
    Log(std::string("Message box could not be shown: ") + SDL_GetError());
  }
  int answer = SafeAnswer(type);
  line += std::string(" -> ") + AnswerName(answer) + " (no display)";
  Log(line);
  // The hook gets the line in the caller's Windows-1251 bytes; only the copy for stderr is
  // converted.
  std::fprintf(stderr, "%s\n", plat::text::Cp1251ToUtf8(line).c_str());
  return answer;
}

}  // namespace plat::msgbox
