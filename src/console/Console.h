// The developer console: a drop-down command line over every game mode. A
// typed line is first tried as a console variable ("DO_DRAW_FPS 1") and
// otherwise run as a registered command with its words as arguments. Cheat
// commands and most variable changes mark the game as cheated. The console
// keeps coloured output lines, a history of entered lines, completes names
// with Tab and runs the command file "autoexec" when it is created.
//
// The game calls: CreateConsole at the end of its one-time set-up,
// ConsoleHandleKey for every input code (true: consumed), ConsoleDraw once a
// frame before the 2D overlay is flushed, and DestroyConsole at shutdown.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "console/ConsoleEditLine.h"
#include "core/Utility.h"  // IsSafeConsoleFileName, the check of typed file names
#include "ui/InputCode.h"

class ConsoleHost;
class TextList;

inline constexpr std::uint32_t kConsoleGrey = 0xffc8c8c8u;  // echo of a known name, completion prefix
inline constexpr std::uint32_t kConsoleRed = 0xffff0000u;   // echo of an unknown name, log errors
inline constexpr std::uint32_t kConsoleText = 0xfff7f6fau;  // every other console message
inline constexpr std::uint32_t kConsoleWhite = 0xffffffffu;
// The key left of the digit 1 (VK_OEM_3).
inline constexpr int kConsoleKey = 192;
inline constexpr int kConsoleFont = 6;
// The output keeps this many lines, the oldest dropped first.
inline constexpr int kConsoleMaxLines = 80;
// The history keeps this many lines, the oldest dropped first.
inline constexpr std::size_t kConsoleMaxHistory = 1000;
// Lines of a command file longer than this are cut (with a log line).
inline constexpr std::size_t kConsoleMaxFileLine = 1024;
// Command files larger than this are not run.
inline constexpr std::size_t kConsoleMaxFileSize = 1u << 20;

// A command handler: argv[0] is the command's name, argv[argc] is null.
using ConsoleCommandHandler = void (*)(int argc, char** argv);

struct ConsoleLine {
  std::string text;
  std::uint32_t colour = kConsoleText;
  // The game's own text may show pictures ("<bmp\\...>"); echoed input and
  // log lines, which may carry outside text, never do.
  bool own = false;
};

class Console {
 public:
  Console();
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // One input code (virtual key, or a mouse code of the controller); true
  // when consumed. While open every code is consumed.
  bool OnKey(InputCode code);
  // size 0 small (14 lines), 1 full height; immediate skips the slide.
  void Open(int size, bool immediate);
  // Hides the console at once.
  void Close();
  void SetSize(int size);
  void ToggleSize();
  bool IsOpen() const;

  // Appends one output line. Safe from the main thread only; other threads
  // reach the console through the log.
  void Print(const char* text, std::uint32_t colour = kConsoleText);
  // Runs one line.
  void Execute(const char* line);
  void RegisterCommand(ConsoleCommandHandler handler, const char* name, bool cheat);
  // Runs a command file (plain keyword text, one command a line); false when
  // it cannot be read. The console opens at full height to show it.
  bool RunFile(const char* path);
  // The same from memory.
  void RunText(const char* data, std::size_t size);
  // Slides and draws; nothing while closed.
  void Draw(float dt);
  // Scrolls the output back (steps > 0, toward older lines) or forward by
  // mouse-wheel notches; false when the output fits and nothing can move.
  bool ScrollOutput(float steps);
  // A character typed without a key of its own (input method, compose):
  // into the edit line while the console is open.
  bool TypeCharacter(int c);

  // ---- state, for the game's other parts, tools and tests ----
  int SizeMode() const { return m_Size; }
  float Top() const { return m_Top; }
  int SlideDirection() const { return m_Direction; }
  int LineHeight() const { return m_LineHeight; }
  // Lines of the full-height body.
  int FullLineCount() const { return m_FullLines; }
  int BodyHeight() const { return m_FullLines * m_LineHeight; }
  // The top of the small console, in back-buffer pixels.
  float SmallTop() const;
  ConsoleEditLine& EditLine() { return m_Edit; }
  // The output as drawn: wrapped, with pictures.
  const TextList& Output() const { return *m_Output; }
  // Pixels the output is scrolled back from its newest line.
  float OutputScrollBack() const { return m_ScrollBack; }
  // The output lines, oldest first.
  std::vector<ConsoleLine> Lines();
  // Lines printed since start-up, including those the cap has dropped.
  std::uint64_t LinesAdded() const { return m_LinesAdded; }
  // The history, newest first, and the entry the cursor is on (-1: none).
  const std::vector<std::string>& History() const { return m_History; }
  int HistoryCursor() const { return m_HistoryCursor; }
  // The registered command names in list order.
  std::vector<std::string> CommandNames() const;
  // The ordinary (not cheat) command names in list order, each followed by a blank.
  std::string OrdinaryCommandList() const;
  bool IsCommand(const std::string& name) const;
  // Picks up the lines that the log sent from any thread.
  void TakeLogLines();

 private:
  struct Command {
    ConsoleCommandHandler handler;
    std::string name;
    bool cheat;
  };

  void Measure();
  void Complete();
  void HistoryUp();
  void HistoryDown();
  void AddHistory(const std::string& line);
  void AppendLine(std::string text, std::uint32_t colour, bool own = false);
  void AddLine(std::string text, std::uint32_t colour, bool own);
  void RebuildOutput();
  void DrawBody();

  int m_Size = 0;
  float m_Top = 0;
  int m_Direction = 0;
  int m_LineHeight = 1;
  int m_FullLines = 1;
  int m_MeasuredWidth = 0, m_MeasuredHeight = 0, m_MeasuredLineHeight = 0;
  int m_BodyPicture = -1, m_EditPicture = -1;
  bool m_PicturesLoaded = false;
  float m_BlinkTime = 0;
  std::deque<ConsoleLine> m_Lines;
  std::uint64_t m_LinesAdded = 0;
  std::unique_ptr<TextList> m_Output;
  float m_ScrollBack = 0;
  ConsoleEditLine m_Edit;
  std::vector<Command> m_Commands;
  std::vector<std::string> m_History;
  int m_HistoryCursor = -1;
};

// The one console (null until created).
extern Console* gConsole;

// Creates the console (once), registers the commands and runs "autoexec".
void CreateConsole();
// Commands of the game's other parts (developer commands), registered by
// CreateConsole after its own and before "autoexec" runs.
using ConsoleCommandRegistrar = void (*)(Console& console);
void SetConsoleExtraCommands(ConsoleCommandRegistrar registrar);
ConsoleCommandRegistrar ConsoleExtraCommandsInUse();
void DestroyConsole();
// The log's lines of level 4 and up, shown by the console while one exists
// (from any thread; the composition root hands it to the log).
void ShowLogLineInConsole(const char* line, std::uint32_t argb);
// The controller's entry for every input code; creates the console when
// there is none yet. True when the code was consumed.
bool ConsoleHandleKey(InputCode code);
void ConsoleDraw(float dt);
bool HasConsole();
bool IsConsoleOpen();
// Every line the console takes (printed, echoed, logged) also goes here, as
// it is added (null: nowhere); for a console on the standard streams.
void SetConsoleLineEcho(void (*echo)(const char* text));
// Prints on the console when there is one.
void ConsolePrint(const char* text, std::uint32_t colour = kConsoleText);
void ConsolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Sets the application's cheated flag (through the host).
void MarkGameCheated();

// Splits a console line into words: blanks before a word are skipped; a word
// that starts with a double quote runs to the next one (quotes dropped, an
// empty "" counts); any other word runs to the next blank.
std::vector<std::string> SplitConsoleLine(const char* line);
// The words from `first` on joined into a line that splits into them again:
// a word that is empty or holds a blank is quoted.
std::string JoinConsoleWords(int argc, char** argv, int first);

// A relative path typed below one of the game's folders (a model, an actor
// group, a video): no ".." component, not absolute, no drive or wildcards.
bool IsSafeConsoleGamePath(const char* path);

// Registers the game's commands with the console (Commands.cpp).
void RegisterConsoleCommands(Console& console);
