// Keys, history, completion, sliding, drawing and the command file.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "console/ConsoleFixture.h"
#include "render/Overlay2D.h"
#include "render/Texture.h"
#include "ui/TextList.h"

using contest::ConsoleTest;

namespace {

// Drives the console with key codes and frame times and checks the edit line, history, completion,
// sliding, drawing and the start-up command file. Keys go through ConsoleHandleKey, which asks the
// host what is held and typed, so host_ has to be set before the key is sent. Sliding advances by
// the seconds given to Draw, and the draw calls land in ui_, or in the overlay when no renderer is
// set.
constexpr int kShift = 0x10, kCtrl = 0x11, kTab = 0x09, kEnter = 0x0D, kUp = 0x26, kDown = 0x28, kLeft = 0x25,
              kBack = 0x08, kHome = 0x24;

// Drops the colours, for tests where only the wording and order matter.
std::vector<std::string> Texts(const std::vector<ConsoleLine>& lines) {
  std::vector<std::string> out;
  for (const ConsoleLine& l : lines) out.push_back(l.text);
  return out;
}

TEST_F(ConsoleTest, KeyOpensClosesAndConsumesEverything) {
  Console& c = Make();
  EXPECT_FALSE(c.IsOpen());
  // A closed console leaves an ordinary key unconsumed, so the caller can still use it.
  EXPECT_FALSE(ConsoleHandleKey(KeyCode(0x41)));
  EXPECT_TRUE(ConsoleHandleKey(KeyCode(kConsoleKey)));
  EXPECT_TRUE(c.IsOpen());
  EXPECT_EQ(c.SizeMode(), 0);
  EXPECT_EQ(c.SlideDirection(), 1);
  // None of these may close the console either: if one did, the next would come back unconsumed.
  for (int key : {0x41, -1, 1, 2, 515, 0x1B, 0x70}) EXPECT_TRUE(ConsoleHandleKey(InputCode(key))) << key;
  EXPECT_TRUE(ConsoleHandleKey(KeyCode(kConsoleKey)));
  EXPECT_FALSE(c.IsOpen());
  EXPECT_EQ(c.Top(), -float(c.BodyHeight()));

  // Shift opens at full height; Shift again switches to small while open.
  host_.held = {kShift};
  ConsoleHandleKey(KeyCode(kConsoleKey));
  EXPECT_EQ(c.SizeMode(), 1);
  // With Shift held, the key on an open console changes its size instead of closing it. The
  // direction is -1 because the small size rests higher up than the full one.
  ConsoleHandleKey(KeyCode(kConsoleKey));
  EXPECT_TRUE(c.IsOpen());
  EXPECT_EQ(c.SizeMode(), 0);
  EXPECT_EQ(c.SlideDirection(), -1);
}

TEST_F(ConsoleTest, TypedLineRunsOnEnter) {
  Console& c = Make();
  ConsoleHandleKey(KeyCode(kConsoleKey));
  TypeText("DO_DRAW_FPS 1");
  EXPECT_EQ(c.EditLine().Text(), "DO_DRAW_FPS 1");
  ConsoleHandleKey(KeyCode(kEnter));
  EXPECT_EQ(gConsoleVars.DO_DRAW_FPS, 1);
  EXPECT_EQ(c.EditLine().Text(), "");
  EXPECT_EQ(c.History(), std::vector<std::string>{"DO_DRAW_FPS 1"});
}

TEST_F(ConsoleTest, EditLineKeys) {
  Console& c = Make();
  ConsoleHandleKey(KeyCode(kConsoleKey));
  ConsoleEditLine& e = c.EditLine();
  // Only printable characters and Cyrillic letters get in.
  Type(0x41, 0x07);
  // In code page 1251, 0x98 has no character and 0xC0 is a Cyrillic letter, so of the three bytes
  // sent just the last arrives.
  Type(0x41, 0x98);
  Type(0x41, 0xC0);
  EXPECT_EQ(e.Text(), "\xC0");
  ConsoleHandleKey(KeyCode(kBack));
  TypeText("ab cd");
  host_.held = {kCtrl};
  ConsoleHandleKey(KeyCode(kLeft));
  // Ctrl+Left goes back a word at a time: from the end of "ab cd" at 5 to the start of "cd" at 3,
  // then to 0.
  EXPECT_EQ(e.Caret(), 3);
  ConsoleHandleKey(KeyCode(kLeft));
  EXPECT_EQ(e.Caret(), 0);
  host_.held.clear();
  // At the start of the line Backspace has nothing to remove and must leave the text alone.
  ConsoleHandleKey(KeyCode(kBack));
  EXPECT_EQ(e.Text(), "ab cd");
  ConsoleHandleKey(KeyCode(kHome));
  Type(0x41, 'x');
  EXPECT_EQ(e.Text(), "xab cd");
  // At most 200 characters.
  TypeText(std::string(300, 'z'));
  // Six characters were there already, so 194 of the 300 fit and the rest are dropped.
  EXPECT_EQ(e.Text().size(), std::size_t(ConsoleEditLine::kMaxLength));

  // Text from an input method: each character on its own, what the line
  // cannot take dropped alone; nothing while the console is closed.
  e.Clear();
  for (int ch : {0xCF, 0xF0, 0x98, 0x07, 0xE8, 0xE2, 0xE5, 0xF2}) c.TypeCharacter(ch);
  EXPECT_EQ(e.Text(), "\xCF\xF0\xE8\xE2\xE5\xF2");
  c.Close();
  EXPECT_FALSE(c.TypeCharacter('x'));
}

TEST_F(ConsoleTest, RepeatedLineMovesToTheFrontOfTheHistory) {
  Console& c = Make();
  // Execute records history even though the console was never opened. The second "money 5"
  // replaces the first rather than adding a third entry.
  Run({"money 5", "rec", "money 5"});
  EXPECT_EQ(c.History(), (std::vector<std::string>{"money 5", "rec"}));
  EXPECT_EQ(c.HistoryCursor(), 0);

  ConsoleHandleKey(KeyCode(kConsoleKey));
  // The first Up recalls entry 0, the newest, and the second goes on to entry 1.
  ConsoleHandleKey(KeyCode(kUp));
  EXPECT_EQ(c.EditLine().Text(), "money 5");
  ConsoleHandleKey(KeyCode(kUp));
  EXPECT_EQ(c.EditLine().Text(), "rec");
  ConsoleHandleKey(KeyCode(kUp));  // wraps to the newest
  EXPECT_EQ(c.EditLine().Text(), "money 5");
  // Right after the wrap to the newest line, Down shows "rec" once more; it takes another Down to
  // get back to "money 5".
  ConsoleHandleKey(KeyCode(kDown));
  EXPECT_EQ(c.EditLine().Text(), "rec");
  EXPECT_EQ(c.EditLine().Caret(), 3);
  ConsoleHandleKey(KeyCode(kDown));
  ConsoleHandleKey(KeyCode(kDown));  // stays at the newest
  EXPECT_EQ(c.EditLine().Text(), "money 5");
  // A long command file keeps the newest lines only.
  std::string many;
  // The number makes every line different, since equal lines would merge into one entry and never
  // reach the limit. Counting from 0, the last of the limit + 10 lines carries limit + 9.
  for (std::size_t i = 0; i < kConsoleMaxHistory + 10; ++i) many += "TempFloat5 " + std::to_string(i) + "\n";
  c.RunText(many.data(), many.size());
  EXPECT_EQ(c.History().size(), kConsoleMaxHistory);
  EXPECT_EQ(c.History().front(), "TempFloat5 " + std::to_string(kConsoleMaxHistory + 9));
}

TEST_F(ConsoleTest, CommandFilesRunEveryLineWhateverTheirLineEndsAndComments) {
  Console& c = Make();
  struct Case {
    const char* text;
    const char* first;
    const char* last;
  } cases[] = {
      {"// a note\nTempFloat5 1\n// another note\nTempFloat5 2\n", "TempFloat5 1", "TempFloat5 2"},
      {"// a note\r\nTempFloat5 3\r\n// another note\r\nTempFloat5 4\r\n", "TempFloat5 3", "TempFloat5 4"},
  };
  // History is newest first, so the file's last command is at 0 and the one before it at 1; a
  // recorded note would sit between them. The second case uses other numbers, so entries left from
  // the first cannot satisfy it.
  for (const Case& k : cases) {
    c.RunText(k.text, std::strlen(k.text));
    ASSERT_GE(c.History().size(), 2u) << k.text;
    EXPECT_EQ(c.History()[0], k.last) << k.text;
    EXPECT_EQ(c.History()[1], k.first) << k.text;
  }
}

TEST_F(ConsoleTest, TabListsTheMatchesAndCompletesAUniqueOne) {
  Console& c = Make();
  ConsoleHandleKey(KeyCode(kConsoleKey));
  TypeText("s");
  std::size_t before = c.Lines().size();
  ConsoleHandleKey(KeyCode(kTab));
  std::vector<ConsoleLine> lines = c.Lines();
  std::vector<ConsoleLine> added(lines.begin() + std::ptrdiff_t(before), lines.end());
  // Tab first echoes the typed part after a backslash, then lists the matches. With several
  // matches the edit line stays as typed. The command sky also begins with s but is not offered.
  EXPECT_EQ(Texts(added), (std::vector<std::string>{"\\s", "    Say", "    Sensitivity", "    Sp"}));
  EXPECT_EQ(added[0].colour, kConsoleGrey);
  EXPECT_EQ(added[1].colour, kConsoleText);
  EXPECT_EQ(c.EditLine().Text(), "s");

  c.EditLine().Clear();
  TypeText("d");
  before = c.Lines().size();
  ConsoleHandleKey(KeyCode(kTab));
  lines = c.Lines();
  // Variables come before commands and carry the [$] mark, so DO_DRAW_FPS stands ahead of dev_mode
  // despite the alphabet.
  EXPECT_EQ(Texts({lines.begin() + std::ptrdiff_t(before), lines.end()}),
            (std::vector<std::string>{"\\d", "[$]   DO_DRAW_FPS", "    dev_mode", "    DoSave"}));

  // The line still holds "d", so it now reads "dev", which fits one name alone. That name replaces
  // the text and the caret goes to its end.
  TypeText("ev");
  ConsoleHandleKey(KeyCode(kTab));
  EXPECT_EQ(c.EditLine().Text(), "dev_mode");
  EXPECT_EQ(c.EditLine().Caret(), 8);
}

TEST_F(ConsoleTest, SlidesAtItsSpeedAndStopsAtTheTarget) {
  host_.height = 600;
  Console& c = Make();
  // "T" in font 2 is 12 pixels: 49 full lines.
  EXPECT_EQ(c.FullLineCount(), 49);
  EXPECT_EQ(c.Top(), -50.0f * 12);
  c.Open(0, false);
  c.Draw(0.1f);
  // A tenth of a second moves it 100 pixels, so the speed is 1000 pixels a second.
  EXPECT_FLOAT_EQ(c.Top(), -600.0f + 100.0f);
  // The count limits the loop, so a console that never arrives fails the test instead of hanging
  // it. The next step would go from -500 to -400 and has to stop at -420, where 14 of the 49 lines
  // show.
  for (int i = 0; i < 10 && c.SlideDirection(); ++i) c.Draw(0.1f);
  EXPECT_EQ(c.SlideDirection(), 0);
  EXPECT_FLOAT_EQ(c.Top(), c.SmallTop());
  EXPECT_FLOAT_EQ(c.Top(), (14 - 49) * 12.0f);

  // Very fast frames still move it.
  c.ToggleSize();
  float before = c.Top();
  // At 1000 pixels a second this frame is worth 0.4 pixels, which rounding down to whole pixels
  // would turn into no movement at all.
  c.Draw(0.0004f);
  EXPECT_GT(c.Top(), before);
  for (int i = 0; i < 20 && c.SlideDirection(); ++i) c.Draw(0.1f);
  EXPECT_EQ(c.Top(), 0.0f);

  // A broken frame time does not lose the console.
  c.ToggleSize();
  // Had the NaN been added to the position, Top would be NaN from then on and no later frame could
  // bring it back.
  c.Draw(std::nanf(""));
  EXPECT_EQ(c.Top(), 0.0f);
}

TEST_F(ConsoleTest, DrawsBodyOutputAndEditLine) {
  Console& c = Make();
  c.Print("first");
  c.Print("last", kConsoleRed);
  ui_.draws.clear();
  c.Draw(0.016f);  // closed: nothing
  EXPECT_TRUE(ui_.draws.empty());
  // The second argument puts the console in place at once, so a single Draw shows it fully open.
  c.Open(1, true);
  TypeText("abc");
  c.Draw(0.016f);
  // The body's picture is loaded first and the edit line's second; the assertion guards the two
  // indexes below.
  ASSERT_GE(host_.pictures.size(), 2u);
  EXPECT_EQ(host_.pictures[0].path, "bmp\\HUD\\Cheater\\CheaterBody.tga");
  EXPECT_EQ(host_.pictures[0].w, 800);
  EXPECT_EQ(host_.pictures[0].h, c.BodyHeight());
  EXPECT_EQ(host_.pictures[1].h, c.LineHeight());
  std::vector<DrawCall> texts = ui_.Calls("text");
  auto find = [&](const std::string& what) {
    return std::find_if(texts.begin(), texts.end(), [&](const DrawCall& t) { return t.what == what; });
  };
  // The newest line ends at the body's bottom, the older one above it; the
  // edit line (drawn a character at a time) is below.
  auto last = find("last"), first = find("first");
  ASSERT_NE(last, texts.end());
  ASSERT_NE(first, texts.end());
  EXPECT_EQ(last->colour, kConsoleRed);
  EXPECT_EQ(last->font, kConsoleFont);
  // The fake renderer's text is 10 pixels high, so y + 10 is the lower edge of a line.
  EXPECT_FLOAT_EQ(last->y + 10, float(c.BodyHeight()));
  EXPECT_FLOAT_EQ(first->y + 10, last->y);
  auto a = find("a");
  ASSERT_NE(a, texts.end());
  EXPECT_FLOAT_EQ(a->y, float(c.BodyHeight()));
  EXPECT_EQ(a->font, kConsoleFont);
}

TEST_F(ConsoleTest, LongLinesWrapPicturesShowAndTheWheelScrollsBack) {
  Console& c = Make();
  std::filesystem::create_directories("bmp/HUD/Cheater");
  sqtest::WriteFile("bmp/HUD/Cheater/Smiley.sqb", "a picture");
  // The picture is known to the renderer by the same backslash path that the printed tag uses; the
  // file on disk is written with forward slashes.
  ui_.Define("bmp\\HUD\\Cheater\\Smiley.sqb", 16, 16);
  // 788 pixels of list: 24 words of 5 characters take two lines.
  std::string words;
  // 24 times 5 characters of 8 pixels make 960, more than one 788-pixel line and less than two.
  for (int i = 0; i < 24; ++i) words += "word ";
  c.Print(words.c_str());
  c.Print("a <bmp\\HUD\\Cheater\\Smiley.sqb> face");
  c.Execute("<bmp\\HUD\\Cheater\\Smiley.sqb>");  // typed text shows no picture
  const TextList& out = c.Output();
  ASSERT_GE(out.Count(), 3);
  EXPECT_NE(out.EntryText(0).find('\n'), std::string::npos);
  // One and not two: the printed tag became a picture, the same tag run as a line stayed text.
  EXPECT_EQ(out.m_PictureCount, 1);
  c.Open(1, true);
  EXPECT_FALSE(c.ScrollOutput(1));  // everything fits
  for (int i = 0; i < 100; ++i) c.Print(("line " + std::to_string(i)).c_str());
  EXPECT_TRUE(c.ScrollOutput(2));
  // A wheel step is three lines, so two steps scroll back six.
  EXPECT_FLOAT_EQ(c.OutputScrollBack(), 2 * 3 * float(c.LineHeight()));
  // Going past the newest line stops at 0 but still counts as scrolling, because the view moved.
  EXPECT_TRUE(c.ScrollOutput(-10));
  EXPECT_EQ(c.OutputScrollBack(), 0.0f);
  c.ScrollOutput(1000);
  ui_.draws.clear();
  c.Draw(0.016f);
  // Scrolled to the oldest kept line.
  EXPECT_TRUE(ui_.Drew("line 20")) << ::testing::PrintToString(ui_.Texts());
  EXPECT_FALSE(ui_.Drew("line 99"));
  // New output brings the view back to the newest line.
  c.Print("news");
  EXPECT_EQ(c.OutputScrollBack(), 0.0f);
}

TEST_F(ConsoleTest, TheGameDrawsThroughTheOverlay) {
  // With neither host nor renderer set, the console falls back to the game's own drawing, which
  // collects its texts in gOverlay.
  SetConsoleHost(nullptr);
  SetUiRenderer(nullptr);
  Console& c = Make();
  c.Print("on the overlay", kConsoleRed);
  c.Open(1, true);
  gOverlay.Clear();
  c.Draw(0.016f);
  const auto& texts = gOverlay.Texts();
  auto it = std::find_if(texts.begin(), texts.end(), [](const auto& t) { return t.text == "on the overlay"; });
  ASSERT_NE(it, texts.end());
  EXPECT_EQ(it->colour, kConsoleRed);
  EXPECT_EQ(it->font, kConsoleFont);
  gOverlay.Clear();
  // The console goes before the texture cache its caret opened. TearDown calls DestroyConsole
  // again, so that call has to accept that there is no console.
  DestroyConsole();
  TextureCache::Free();  // the edit line's caret opened it
}

TEST_F(ConsoleTest, LongEditTextScrollsToTheCaret) {
  Console& c = Make();
  c.Open(1, true);
  TypeText(std::string(150, 'w'));  // 1200 pixels in a 780-pixel line
  c.Draw(0.016f);
  // 150 characters of 8 pixels are 1200 wide, so the text shifts by 420 to keep the caret at its
  // end in view. Draw works the offset out, hence the extra frame after Home.
  EXPECT_EQ(c.EditLine().ScrollOffset(), 1200 - 780);
  ConsoleHandleKey(KeyCode(kHome));
  c.Draw(0.016f);
  EXPECT_EQ(c.EditLine().ScrollOffset(), 0);
}

TEST_F(ConsoleTest, AutoexecRunsAtStartUp) {
  std::string longLine = "SectorToLoad " + std::string(3000, 'q');
  // Has to exist before Make, since the console runs it while being created. It mixes both line
  // ends, an empty line, leading blanks, a line over the length limit, an unknown name and a
  // comment in front of a command.
  sqtest::WriteFile("autoexec", "// start-up lines\r\nDO_DRAW_FPS 1\r\n\r\n  ImmortalCheat 1\r\n" + longLine +
                                    "\r\nbogus\nTempFloat2 2.5\n/* note */ TempFloat4 4\n");
  Console& c = Make();
  EXPECT_TRUE(c.IsOpen());
  EXPECT_EQ(c.SizeMode(), 1);
  EXPECT_EQ(c.SlideDirection(), 0);
  EXPECT_EQ(c.Top(), 0.0f);
  EXPECT_EQ(gConsoleVars.DO_DRAW_FPS, 1);
  EXPECT_EQ(Cheats().immortal, 1);
  // "SectorToLoad " takes 13 characters of the cut line, and what is left of the limit is the
  // value.
  EXPECT_EQ(gConsoleVars.SectorToLoad.size(), kConsoleMaxFileLine - 13);
  EXPECT_FLOAT_EQ(gConsoleVars.TempFloat2, 2.5f);
  EXPECT_FLOAT_EQ(gConsoleVars.TempFloat4, 4.0f);
  EXPECT_GT(host_.cheatMarks, 0);
  std::vector<std::string> lines = Texts(c.Lines());
  EXPECT_NE(std::find(lines.begin(), lines.end(), ">DO_DRAW_FPS 1"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), ">bogus"), lines.end());
  // The note and the empty line leave no entry, while the unknown name does: five assignments and
  // "bogus" make six.
  ASSERT_EQ(c.History().size(), 6u);
  EXPECT_EQ(c.History()[0], "TempFloat4 4");
}

TEST_F(ConsoleTest, WithoutAutoexecTheConsoleStaysClosed) {
  std::filesystem::create_directory("autoexec");  // a folder is no command file
  Console& c = Make();
  EXPECT_FALSE(c.IsOpen());
  EXPECT_TRUE(c.History().empty());
}

TEST_F(ConsoleTest, KeyCreatesTheConsoleWhenThereIsNone) {
  EXPECT_FALSE(HasConsole());
  // One press both creates the console and opens it.
  EXPECT_TRUE(ConsoleHandleKey(KeyCode(kConsoleKey)));
  EXPECT_TRUE(HasConsole());
  EXPECT_TRUE(IsConsoleOpen());
  DestroyConsole();
  EXPECT_FALSE(IsConsoleOpen());
  // Destroying an open console must also clear its open flag, or the variable would report a
  // console that is gone.
  EXPECT_EQ(gConsoleVars.CheaterActive, 0);
}

}  // namespace
