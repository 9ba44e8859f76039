/*
 * Runs a drop-down command line: keys edit a line, Return passes it to Execute, which echoes it,
 * tries it as a variable and then as a command, and command files take the same path through
 * RunText. Printed text and lines logged on other threads meet in AddLine; the logged ones wait in
 * a locked queue until TakeLogLines fetches them. Whether the console is open is held outside the
 * object, in gConsoleVars.CheaterActive. Pixel sizes come from Measure, which the constructor runs
 * first and Draw repeats when the screen or font changes.
 */
#include "console/Console.h"
#include <memory>

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "console/ConsoleHost.h"
#include "console/ConsoleVariables.h"
#include "core/LocalStrings.h"
#include "core/Log.h"
#include "core/TextReader.h"
#include "platform/fs/FileSystem.h"
#include "platform/text/Encoding.h"
#include "ui/TextList.h"

// Does not own the console; gConsoleOwned below holds the object.
Console* gConsole = nullptr;

namespace {

constexpr int kVkTab = 0x09, kVkReturn = 0x0D, kVkShift = 0x10, kVkEnd = 0x23, kVkUp = 0x26, kVkDown = 0x28;
constexpr int kSmallLines = 14;
// Limits only the echo in the output; the whole line is still run and put in the history.
constexpr std::size_t kEchoLength = 128;
// Slide speed in design units per second.
constexpr float kSlideSpeed = 1000.0f;
constexpr const char* kBodyPicture = "bmp\\HUD\\Cheater\\CheaterBody.tga";
constexpr const char* kEditPicture = "bmp\\HUD\\Cheater\\CheaterEdit.tga";
// The variable names that Tab can complete. The list is separate from the variables themselves, so
// a new one is not offered until it is added here.
constexpr const char* kQueryable[] = {"DO_DRAW_FPS", "CheaterActive"};

// Log lines arrive on whatever thread logged; they wait here until the
// console's own thread takes them. Kept outside the console so that a line
// never touches a console being destroyed; kept only while one exists.
std::mutex gLogLinesMutex;
std::deque<ConsoleLine> gLogLines;
// Guarded by gLogLinesMutex, like the queue itself.
bool gLogLinesKept = false;

std::string VFormat(const char* format, va_list ap) {
  va_list copy;
  // The measuring pass uses up its argument list, so it works on a copy and leaves ap for the pass
  // that writes.
  va_copy(copy, ap);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n <= 0) return {};
  // One character more than the text, for the terminator that vsnprintf writes; the resize below
  // drops it again.
  std::string out(std::size_t(n) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), format, ap);
  out.resize(std::size_t(n));
  return out;
}

}  // namespace

// ---- words ----

std::vector<std::string> SplitConsoleLine(const char* line) {
  std::vector<std::string> words;
  if (!line) return words;
  const char* p = line;
  for (;;) {
    while (*p == ' ') ++p;
    // A quote has a meaning only at the start of a word: ab"c d" splits into ab"c and d". A quoted
    // word with no closing quote runs to the end of the line.
    if (*p == '"') {
      const char* start = ++p;
      while (*p && *p != '"') ++p;
      words.emplace_back(start, p);
      if (*p == '"') ++p;
      continue;
    }
    const char* start = p;
    while (*p && *p != ' ') ++p;
    // An empty word can arise here only at the end of the line, as blanks were skipped above.
    // Quoted words never reach this test, which is how "" survives as an argument.
    if (p == start) break;
    words.emplace_back(start, p);
  }
  return words;
}

// Stops at argc or at a null entry, whichever comes first. With the words say, a b and an empty
// one, and first = 1, the result is "a b" "".
std::string JoinConsoleWords(int argc, char** argv, int first) {
  std::string line;
  for (int i = first; i < argc && argv[i]; ++i) {
    if (i > first) line += ' ';
    const std::string word = argv[i];
    line += word.empty() || word.find(' ') != std::string::npos ? "\"" + word + "\"" : word;
  }
  return line;
}

// ---- construction ----

Console::Console() {
  gConsoleVars.CheaterActive = 0;
  Measure();
  m_Size = 0;
  m_Direction = 0;
  // Starts with the body and the edit line, one more row, just above the screen, so the first
  // opening slides in from outside. Needs the sizes that Measure has set.
  m_Top = -float((m_FullLines + 1) * m_LineHeight);
}

Console::~Console() {
  // The open flag is shared, so a console that is not the current one leaves it alone when it
  // goes.
  if (gConsole == this) gConsoleVars.CheaterActive = 0;
}

void Console::Measure() {
  ConsoleHost& host = GetConsoleHost();
  m_MeasuredWidth = host.ScreenWidth();
  m_MeasuredHeight = host.ScreenHeight();
  // The raw height is kept beside the corrected one because Draw compares it with a fresh reading;
  // compared with the corrected value, a font height of 0 would cause a new measurement every
  // frame.
  m_MeasuredLineHeight = host.TextHeight("T", 2);
  m_LineHeight = m_MeasuredLineHeight < 1 ? 1 : m_MeasuredLineHeight;
  // One row is left for the edit line under the body: a screen 720 high with lines of 16 gives 45
  // - 1 = 44 lines.
  m_FullLines = m_MeasuredHeight / m_LineHeight - 1;
  if (m_FullLines < 1) m_FullLines = 1;
  RebuildOutput();
}

// The output list for the current screen: as wide as the design space, as
// high as the full body; its lines wrapped again for the new width.
void Console::RebuildOutput() {
  ConsoleHost& host = GetConsoleHost();
  float xs = host.ScaleX();
  // Written as a negation so that a NaN scale is replaced too, not only zero and negative ones.
  if (!(xs > 0)) xs = 1;
  // The margin is taken off both sides: at a scale of 1.5 it is 9 pixels and the list is 1200 - 18
  // = 1182 wide.
  int margin = int(6.0f * xs);
  m_Output = std::make_unique<TextList>(int(800.0f * xs) - 2 * margin, BodyHeight(), margin, 0, kConsoleFont);
  for (const ConsoleLine& line : m_Lines) m_Output->AddLine(line.text.c_str(), line.colour, kConsoleFont, 0, line.own);
  m_ScrollBack = 0;
  m_Edit.Place(margin, int(m_Top) + BodyHeight(), host.ScreenWidth() - int(20.0f * xs));
}

// Moves the full body up until 14 lines of it show. The result is cut to a whole design unit
// before it is scaled back: with 42 lines of 25 pixels and a scale of 1.5, -700 becomes -466 units
// and so -699 pixels.
float Console::SmallTop() const {
  float ys = GetConsoleHost().ScaleY();
  if (!(ys > 0)) ys = 1;
  int t = int(float((kSmallLines - m_FullLines) * m_LineHeight) / ys);
  return float(t) * ys;
}

// ---- opening and closing ----

bool Console::IsOpen() const { return gConsoleVars.CheaterActive != 0; }

void Console::Open(int size, bool immediate) {
  // Must come before the flag is set: SetSize takes a closed console as the sign to slide down,
  // even when the size stays the same.
  SetSize(size);
  gConsoleVars.CheaterActive = 1;
  m_HistoryCursor = m_History.empty() ? -1 : 0;
  if (immediate) {
    m_Direction = 0;
    // Puts the console where the slide would have ended, so Draw has nothing left to move.
    m_Top = m_Size == 1 ? 0.0f : SmallTop();
  }
}

void Console::Close() {
  gConsoleVars.CheaterActive = 0;
  m_Direction = 0;
  m_Top = -float(BodyHeight());
}

void Console::SetSize(int size) {
  size = size ? 1 : 0;
  if (!IsOpen()) {
    m_Direction = 1;
    m_Size = size;
    return;
  }
  if (size == m_Size) return;
  // Full size lies lower than small, so growing slides down and shrinking slides up.
  m_Direction = size == 1 ? 1 : -1;
  m_Size = size;
}

void Console::ToggleSize() { SetSize(m_Size ? 0 : 1); }

// ---- keys ----

bool Console::OnKey(InputCode code) {
  const int key = VirtualKey(code);
  ConsoleHost& host = GetConsoleHost();
  if (!IsOpen()) {
    if (key != kConsoleKey) return false;
    Open(host.KeyDown(kVkShift) ? 1 : 0, false);
    return true;
  }
  switch (key) {
    case kConsoleKey:
      if (host.KeyDown(kVkShift))
        ToggleSize();
      else
        Close();
      break;
    case kVkReturn: {
      // The text is copied and the edit line emptied before the command runs, so whatever a
      // handler puts into the edit line is not wiped afterwards.
      std::string line = m_Edit.Text();
      m_Edit.Clear();
      Execute(line.c_str());
      m_Edit.OnChar(kVkEnd, host);
      break;
    }
    case kVkTab:
      Complete();
      break;
    case kVkUp:
      HistoryUp();
      break;
    case kVkDown:
      HistoryDown();
      break;
    default:
      // A mouse button let go does nothing; the clicks go to the line as
      // every other code does.
      if (code == InputCode::ButtonRelease) break;
      m_Edit.m_Active = true;
      m_Edit.OnChar(int(code), host);
      break;
  }
  return true;
}

void Console::Complete() {
  ConsoleHost& host = GetConsoleHost();
  // The whole edit line is the prefix, not just the word at the caret.
  std::string prefix = m_Edit.Text();
  AppendLine("\\" + prefix, kConsoleGrey);
  std::vector<std::string> found;
  // Only the uncheated names are offered.
  for (const char* name : kQueryable) {
    if (!plat::text::StartsWithNoCase(name, prefix)) continue;
    AppendLine(std::string("[$]   ") + name, kConsoleText);
    found.emplace_back(name);
  }
  for (const Command& c : m_Commands) {
    if (c.cheat || !plat::text::StartsWithNoCase(c.name, prefix)) continue;
    AppendLine("    " + c.name, kConsoleText);
    found.push_back(c.name);
  }
  // Only a single match replaces the typed text; with several, the list printed above is all the
  // user gets.
  if (found.size() == 1) {
    m_Edit.SetText(found[0]);
    m_Edit.OnChar(kVkEnd, host);
  }
}

// Shows the entry under the cursor and then moves the cursor, which therefore names the entry the
// next press will show. With the history c, b, a and the cursor at 0, three presses show c, b and
// a, and the cursor is back at 0.
void Console::HistoryUp() {
  ConsoleHost& host = GetConsoleHost();
  m_Edit.Clear();
  if (m_HistoryCursor >= 0 && m_HistoryCursor < int(m_History.size())) {
    m_Edit.SetText(m_History[std::size_t(m_HistoryCursor)]);
    // Older, wrapping from the oldest to the newest.
    m_HistoryCursor = m_HistoryCursor + 1 < int(m_History.size()) ? m_HistoryCursor + 1 : 0;
  }
  m_Edit.OnChar(kVkEnd, host);
}

void Console::HistoryDown() {
  ConsoleHost& host = GetConsoleHost();
  m_Edit.Clear();
  if (m_HistoryCursor >= 0 && m_HistoryCursor < int(m_History.size())) {
    m_Edit.SetText(m_History[std::size_t(m_HistoryCursor)]);
    // Stops at the newest entry instead of wrapping as HistoryUp does.
    if (m_HistoryCursor > 0) --m_HistoryCursor;
  }
  m_Edit.OnChar(kVkEnd, host);
}

// Each line is held once: an earlier copy, compared with regard to case, is removed and the line
// goes to the front. One entry is added per call, so dropping one is enough to keep the limit. The
// cursor returns to the line just entered.
void Console::AddHistory(const std::string& line) {
  for (auto it = m_History.begin(); it != m_History.end(); ++it) {
    if (*it == line) {
      m_History.erase(it);
      break;
    }
  }
  m_History.insert(m_History.begin(), line);
  if (m_History.size() > kConsoleMaxHistory) m_History.pop_back();
  m_HistoryCursor = 0;
}

// ---- output ----

void Console::AppendLine(std::string text, std::uint32_t colour, bool own) {
  // Lines logged before this one come first.
  TakeLogLines();
  // TakeLogLines adds its lines through AddLine too; going through this method would make the two
  // call each other.
  AddLine(std::move(text), colour, own);
}

namespace {
void (*g_lineEcho)(const char*) = nullptr;
}  // namespace

void SetConsoleLineEcho(void (*echo)(const char* text)) { g_lineEcho = echo; }

void Console::AddLine(std::string text, std::uint32_t colour, bool own) {
  // The echo and the list read the text before the move into m_Lines empties it.
  if (g_lineEcho) g_lineEcho(text.c_str());
  if (m_Output) m_Output->AddLine(text.c_str(), colour, kConsoleFont, 0, own);
  // The unwrapped text is kept so that RebuildOutput can wrap it again for another width.
  m_Lines.push_back({std::move(text), colour, own});
  ++m_LinesAdded;
  while (m_Lines.size() > std::size_t(kConsoleMaxLines)) m_Lines.pop_front();
  // A new line brings the newest lines back into view.
  m_ScrollBack = 0;
}

void Console::TakeLogLines() {
  std::deque<ConsoleLine> taken;
  {
    std::lock_guard lock(gLogLinesMutex);
    // The queue is emptied by a swap and the lock released before any line is added. AddLine calls
    // the echo function, and if that logged something, ShowLogLineInConsole would need this same
    // mutex.
    taken.swap(gLogLines);
  }
  for (ConsoleLine& line : taken) AddLine(std::move(line.text), line.colour, false);
}

void Console::Print(const char* text, std::uint32_t colour) { AppendLine(text ? text : "", colour, true); }

bool Console::ScrollOutput(float steps) {
  // A NaN would pass through the clamp and stay in m_ScrollBack.
  if (!m_Output || !std::isfinite(steps)) return false;
  float hidden = float(m_Output->ContentHeight() - m_Output->m_Height);
  if (hidden <= 0) return false;
  // Three lines a notch, as the desktop scrolls.
  m_ScrollBack = std::clamp(m_ScrollBack + steps * 3.0f * float(m_LineHeight), 0.0f, hidden);
  return true;
}

bool Console::TypeCharacter(int c) {
  if (!IsOpen()) return false;
  m_Edit.m_Active = true;
  return m_Edit.InsertCharacter(c);
}

std::vector<ConsoleLine> Console::Lines() {
  TakeLogLines();
  return {m_Lines.begin(), m_Lines.end()};
}

// ---- commands ----

void Console::RegisterCommand(ConsoleCommandHandler handler, const char* name, bool cheat) {
  if (!handler || !name) return;
  Command node{handler, name, cheat};
  if (m_Commands.empty()) {
    m_Commands.push_back(std::move(node));
    return;
  }
  if (std::strcmp(name, m_Commands.front().name.c_str()) < 0) {
    m_Commands.insert(m_Commands.begin(), std::move(node));
    return;
  }
  std::size_t at = 0;
  while (at + 1 < m_Commands.size() && strcasecmp(name, m_Commands[at + 1].name.c_str()) > 0) ++at;
  m_Commands.insert(m_Commands.begin() + std::ptrdiff_t(at + 1), std::move(node));
}

std::vector<std::string> Console::CommandNames() const {
  std::vector<std::string> names;
  for (const Command& c : m_Commands) names.push_back(c.name);
  return names;
}

bool Console::IsCommand(const std::string& name) const {
  for (const Command& c : m_Commands)
    if (strcasecmp(c.name.c_str(), name.c_str()) == 0) return true;
  return false;
}

void Console::Execute(const char* line) {
  std::string text = line ? line : "";
  TakeLogLines();
  // The name runs to the first blank; leading blanks make it empty.
  std::string name = text.substr(0, text.find(' '));
  bool known = IsConsoleVariable(name.c_str()) || IsCommand(name);
  AppendLine(">" + text.substr(0, kEchoLength), known ? kConsoleGrey : kConsoleRed);

  std::vector<std::string> words = SplitConsoleLine(text.c_str());
  std::vector<char*> argv;
  // The pointers lead into the strings of words, so that vector must not change until the handlers
  // have returned. The extra place is for the closing null.
  argv.reserve(words.size() + 1);
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  int argc = int(words.size());

  // Variables come first: a line accepted here never reaches a command of the same name.
  bool handled = SetConsoleVariable(argc, argv.data());
  if (!handled) {
    // Every node of that name runs; the list may not change under a handler.
    for (std::size_t i = 0; i < m_Commands.size(); ++i) {
      if (strcasecmp(m_Commands[i].name.c_str(), name.c_str()) != 0) continue;
      // Works on a copy, so that the cheat mark can still be read after the handler, even if the
      // handler registered commands and the vector moved.
      Command command = m_Commands[i];
      command.handler(argc, argv.data());
      handled = true;
      if (command.cheat) MarkGameCheated();
    }
  }
  // The list shown for an unknown name leaves the cheat commands out.
  if (!handled) AppendLine(GetLocalString(937) + OrdinaryCommandList(), kConsoleText);
  // Added last, so that when a handler runs further lines through Execute, the line that started
  // them still ends up newest.
  AddHistory(text);
}

// ---- command files ----

std::string Console::OrdinaryCommandList() const {
  std::string list;
  for (const Command& c : m_Commands) {
    if (c.cheat) continue;
    list += c.name;
    list += ' ';
  }
  return list;
}

bool Console::RunFile(const char* path) {
  if (!path || !plat::fs::IsFile(path)) return false;
  std::optional<std::uint64_t> size = plat::fs::FileSize(path);
  if (!size) return false;
  // Checked before reading, so an oversized file is never loaded.
  if (*size > kConsoleMaxFileSize) {
    LogMessage(5, "Console: the command file %s holds %llu bytes, more than %zu; it is not run", path,
               (unsigned long long)*size, kConsoleMaxFileSize);
    return false;
  }
  std::vector<std::uint8_t> data;
  if (!plat::fs::ReadWhole(path, data)) return false;
  // Keeps the limit even if the file grew after its size was asked for.
  if (data.size() > kConsoleMaxFileSize) data.resize(kConsoleMaxFileSize);
  // Opened only after the file has been read; a missing or refused file leaves the console as it
  // was.
  Open(1, true);
  RunText(reinterpret_cast<const char*>(data.data()), data.size());
  return true;
}

void Console::RunText(const char* data, std::size_t size) {
  if (!data) return;
  // Lines end at CR; files written on Linux end them with LF alone. The LF
  // stays after the CR added: a "//" comment runs up to it, not past it.
  std::string text;
  text.reserve(size + size / 16);
  for (std::size_t i = 0; i < size; ++i) {
    // A CR is added only where none precedes the LF: a LF b becomes a CR LF b, while a CR LF b
    // stays as it is.
    if (data[i] == '\n' && (i == 0 || data[i - 1] != '\r')) text.push_back('\r');
    text.push_back(data[i]);
  }
  TextReader reader;
  reader.OpenMemory(text.data(), text.size(), false);
  while (!reader.AtEnd()) {
    std::uint64_t before = reader.Consumed();
    std::string line = reader.ReadLine();
    // Ends the loop when the reader makes no progress. It has to stand before the test for empty
    // lines, whose continue would otherwise repeat for ever.
    if (reader.Consumed() == before) break;
    if (line.empty()) continue;
    if (line.size() > kConsoleMaxFileLine) {
      LogMessage(4, "Console: a command line of %zu characters was cut to %zu", line.size(), kConsoleMaxFileLine);
      line.resize(kConsoleMaxFileLine);
    }
    Execute(line.c_str());
  }
}

// ---- sliding and drawing ----

void Console::Draw(float dt) {
  // Done even while closed, so logged lines reach the output and the echo without waiting for the
  // console to open.
  TakeLogLines();
  if (!IsOpen()) return;
  ConsoleHost& host = GetConsoleHost();
  if (host.ScreenWidth() != m_MeasuredWidth || host.ScreenHeight() != m_MeasuredHeight ||
      host.TextHeight("T", 2) != m_MeasuredLineHeight) {
    // A new screen size or new fonts: the pictures are scaled again.
    Measure();
    m_PicturesLoaded = false;
    // A console at rest is placed for the new sizes at once; a sliding one goes on toward its new
    // target.
    if (m_Direction == 0) m_Top = m_Size == 1 ? 0.0f : SmallTop();
  }
  if (!m_PicturesLoaded) {
    m_BodyPicture = host.LoadPicture(kBodyPicture, m_MeasuredWidth, BodyHeight(), false);
    m_EditPicture = host.LoadPicture(kEditPicture, m_MeasuredWidth, m_LineHeight, false);
    // Set whether or not the pictures could be loaded, so a failed load is not tried again every
    // frame.
    m_PicturesLoaded = true;
  }
  if (!std::isfinite(dt) || dt < 0) dt = 0;
  m_BlinkTime = std::fmod(m_BlinkTime + dt, 1.0f);

  float ys = host.ScaleY();
  if (!(ys > 0)) ys = 1;
  // The slide is reckoned in design units, so it takes the same time at every scale. At 720
  // pixels, scale 1 and lines of 16, the first small opening runs from -720 to -480: 240 units,
  // about a quarter of a second.
  float target = SmallTop() / ys;
  float position = m_Top / ys;
  if (m_Direction != 0) {
    // Fractional steps, so that very fast frames still move the console.
    float step = float(m_Direction) * dt * kSlideSpeed;
    if (m_Direction > 0 && m_Size == 0) {
      // Each case tests the next position before moving and lands exactly on the target, so a long
      // frame cannot overshoot.
      if (position + step >= target) {
        m_Direction = 0;
        m_Top = target * ys;
      } else {
        m_Top += step * ys;
      }
    } else if (m_Direction > 0) {
      if (position + step >= 0) {
        m_Direction = 0;
        m_Top = 0;
      } else {
        m_Top += step * ys;
      }
    } else {
      if (position + step <= target) {
        m_Direction = 0;
        m_Top = target * ys;
      } else {
        m_Top += step * ys;
      }
    }
  }
  DrawBody();
}

void Console::DrawBody() {
  ConsoleHost& host = GetConsoleHost();
  float xs = host.ScaleX();
  float bodyHeight = float(BodyHeight());
  if (m_BodyPicture >= 0) host.DrawPicture(m_BodyPicture, 0, m_Top);
  if (m_EditPicture >= 0) host.DrawPicture(m_EditPicture, 0, m_Top + bodyHeight);

  // The output, its last line ending at the body's bottom unless scrolled back.
  if (m_Output) {
    m_Output->m_Y = int(m_Top);
    float hidden = float(m_Output->ContentHeight() - m_Output->m_Height);
    // Limited again here because the content height may have changed since the last scroll.
    m_ScrollBack = std::clamp(m_ScrollBack, 0.0f, std::max(0.0f, hidden));
    // With 900 pixels of text in a body of 704 the offset is -196, or -148 when scrolled back by
    // 48. Text of only 100 gives +604, which pushes it down to the bottom.
    m_Output->m_Offset = -hidden + m_ScrollBack;
    m_Output->m_Speed = 0;
    m_Output->m_FollowNew = 0;
    m_Output->Draw(0);
  }

  // The edit line, scrolled to keep the caret in view.
  m_Edit.m_Active = true;
  // Placed anew each frame because it hangs below the body, which moves during a slide.
  m_Edit.Place(int(6.0f * xs), int(m_Top + bodyHeight), host.ScreenWidth() - int(20.0f * xs));
  m_Edit.Draw(0);
}

// ---- the one console ----

namespace {
// Read once by CreateConsole, so it must be set before that. It outlasts DestroyConsole and serves
// the next console as well.
ConsoleCommandRegistrar gExtraCommands = nullptr;
}  // namespace

void SetConsoleExtraCommands(ConsoleCommandRegistrar registrar) { gExtraCommands = registrar; }
ConsoleCommandRegistrar ConsoleExtraCommandsInUse() { return gExtraCommands; }

namespace {
std::unique_ptr<Console> gConsoleOwned;
}  // namespace

void CreateConsole() {
  if (gConsole) return;
  gConsoleOwned = std::make_unique<Console>();
  // Set before commands are registered and "autoexec" runs, since ConsolePrint and the other free
  // functions do nothing while it is null.
  gConsole = gConsoleOwned.get();
  RegisterConsoleCommands(*gConsole);
  if (gExtraCommands) gExtraCommands(*gConsole);
  {
    std::lock_guard lock(gLogLinesMutex);
    // Switched on before "autoexec" so that what its commands log is kept.
    gLogLinesKept = true;
  }
  gConsole->RunFile("autoexec");
}

void DestroyConsole() {
  {
    std::lock_guard lock(gLogLinesMutex);
    // Stops the queue first, under the lock; lines that other threads log from here on are
    // dropped.
    gLogLinesKept = false;
    gLogLines.clear();
  }
  // The destructor runs while gConsole still points at the object, which is how it knows itself to
  // be the current one.
  gConsoleOwned.reset();
  gConsole = nullptr;
  gConsoleVars.CheaterActive = 0;
}

void ShowLogLineInConsole(const char* line, std::uint32_t argb) {
  if (!line) return;
  std::string text(line);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  // The text is copied and trimmed before locking, to keep the time under the lock short.
  std::lock_guard lock(gLogLinesMutex);
  if (!gLogLinesKept) return;
  // Capped like the console's own output, so the queue stays small even when no frame comes to
  // collect it.
  gLogLines.push_back({std::move(text), argb, false});
  while (gLogLines.size() > std::size_t(kConsoleMaxLines)) gLogLines.pop_front();
}

bool ConsoleHandleKey(InputCode code) {
  if (!gConsole) CreateConsole();
  return gConsole->OnKey(code);
}

void ConsoleDraw(float dt) {
  if (gConsole) gConsole->Draw(dt);
}

bool HasConsole() { return gConsole != nullptr; }

bool IsConsoleOpen() { return gConsole && gConsole->IsOpen(); }

void ConsolePrint(const char* text, std::uint32_t colour) {
  if (gConsole) gConsole->Print(text, colour);
}

void ConsolePrintf(const char* format, ...) {
  if (!gConsole) return;
  va_list ap;
  va_start(ap, format);
  std::string text = VFormat(format, ap);
  va_end(ap);
  gConsole->Print(text.c_str(), kConsoleText);
}

void MarkGameCheated() { GetConsoleHost().MarkGameCheated(); }
