/*
 * Checks how key bindings are named, looked up, stored in keys.cfg and edited in the on-screen
 * list. The bindings are shared static state of KeyBindings, so the tests clear, default or load
 * them before relying on them, and the list tests set the defaults before the rows are built. The
 * file tests write text, load it and look up keys by action. The list tests move the cursor, click
 * a row, send it a key and read the row back. Expected captions and action names come from the
 * localised strings, which therefore have to be loaded first.
 */
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/LocalStrings.h"
#include "core/Scrambler.h"
#include "ui/BasicController.h"
#include "ui/KeyBindList.h"
#include "ui/KeyBindings.h"
#include "ui/Scroller.h"
#include "ui/UiTestSupport.h"

namespace {

// The key that AnswerBox sends. A test sets it before the call that opens a question, because the
// answer is given from inside that call.
int g_answerKey = 0;
// Runs as the frame hook, so a question that waits for input gets its key while the test is still
// inside the call that asked.
void AnswerBox(TestHooks&) { GetBasicController().HandleInput(KeyCode(g_answerKey)); }

class KeyBindTest : public UiTest {
 protected:
  // The order matters: the base set-up comes first, then the string file is written to the test's
  // directory, and only then can it be loaded. The tests look up action names by string number and
  // would have nothing to compare without it.
  void SetUp() override {
    UiTest::SetUp();
    // The demo folder's localised strings, scrambled as the game reads them.
    std::string text = sqtest::ReadFile(sqtest::SourceDir() / "data" / "game" / "local.txt");
    ASSERT_FALSE(text.empty());
    ScrambleBytes(text.data(), text.size(), kDataFileScrambleState);
    sqtest::WriteFile(dir_ / "local.txt", text);
    ASSERT_TRUE(LoadLocalStrings());
    hooks_.onFrame = AnswerBox;
  }
  void TearDown() override {
    FreeLocalStrings();
    UiTest::TearDown();
  }
  static std::string Name(int key) {
    // KeyName fills this local buffer; returning a std::string copies the text before the buffer
    // goes out of scope.
    char out[kKeyNameSize];
    return KeyBindings::KeyName(key, out);
  }
  // Finds the row by its action, so tests need not depend on row numbers. Headings are skipped
  // because their action field names no binding to edit. Gives -1 when no row has the action.
  static int RowOf(const KeyBindList& list, BoundAction action) {
    for (int i = 0; i < list.RowCount(); ++i)
      if (list.Row(i).kind != kbHeading && list.Row(i).action == action) return i;
    return -1;
  }
};

TEST_F(KeyBindTest, NamesAndTheDefaultTable) {
  KeyBindings::SetDefaults();
  EXPECT_EQ(KeyBindings::Count(), 60);
  EXPECT_EQ(KeyBindings::KeyForAction(BoundAction::SnapSingle), 103);
  EXPECT_EQ(KeyBindings::ActionForKey(103), BoundAction::SnapSingle);
  EXPECT_EQ(KeyBindings::ActionForKey(0x7B), BoundAction::None);  // unbound keys act as themselves
  EXPECT_EQ(KeyBindings::KeyForAction(BoundAction(-115)), kNoBoundKey);
  struct Case {
    int key;
    const char* name;
  };
  for (const Case& c : {Case{32, "Space"}, Case{255, "None"}, Case{65, "A"}, Case{189, "Main -"}, Case{105, "Num 9"},
                        Case{186, ":"}, Case{33, "Page Up"}})
    EXPECT_EQ(Name(c.key), c.name) << c.key;
  EXPECT_EQ(Name(-5), "");
  // The short name "-" belongs to the keypad key. The main-keyboard key 189 is called "Main -", so
  // each of the two names leads back to one key.
  int key = 0;
  EXPECT_TRUE(KeyBindings::KeyFromName("-", &key));
  EXPECT_EQ(key, 109);  // the keypad minus
  EXPECT_TRUE(KeyBindings::KeyFromName("Space", &key));
  EXPECT_EQ(key, 32);
  EXPECT_FALSE(KeyBindings::KeyFromName("Hyperspace", &key));
}

TEST_F(KeyBindTest, FileReadsLastLineFirstAndSavingKeepsTheOrder) {
  const std::string fire = GetLocalString(326), walk = GetLocalString(300);
  // Five lines go in and three bindings come out: both lines for the first action and the first
  // one for walking. Text before the first quote is passed over, tabs around or inside a quoted
  // name do no harm, and a line with an unknown action or an unknown key name is dropped.
  sqtest::WriteFile(dir_ / "keys.cfg", "\"" + fire + "\" \"A\"\r\nstray \"" + fire + "\"  \"B\"\r\n\"\t" + walk +
                                           "\t\" \"Num\t 5\"\r\n\"No such action\" \"C\"\r\n\"" + walk +
                                           "\" \"Warp key\"\r\n");
  ASSERT_TRUE(KeyBindings::Load());
  EXPECT_EQ(KeyBindings::Count(), 3);
  EXPECT_EQ(KeyBindings::KeyForAction(BoundAction::SnapSingle), 'B');  // the later line wins
  EXPECT_EQ(KeyBindings::KeyForAction(BoundAction::Walk), 101);        // white space inside quotes read as one space

  // Saving and reading again keeps the list as it was, duplicates included.
  ASSERT_TRUE(KeyBindings::Save());
  // Emptied first, so that what is checked next can only have come from the saved file.
  KeyBindings::Clear();
  ASSERT_TRUE(KeyBindings::Load());
  EXPECT_EQ(KeyBindings::Count(), 3);
  EXPECT_EQ(KeyBindings::KeyForAction(BoundAction::SnapSingle), 'B');
  EXPECT_EQ(KeyBindings::KeyForAction(BoundAction::Walk), 101);

  KeyBindings::Clear();
  KeyBindings::Add('S', BoundAction::Walk);
  KeyBindings::Add(189, BoundAction::Slower);  // main-keyboard minus
  KeyBindings::Add(187, BoundAction::Faster);  // main-keyboard plus
  ASSERT_TRUE(KeyBindings::Save());
  const std::string written = sqtest::ReadFile(dir_ / "keys.cfg");
  // The two quotes, the name and the padding make 65 characters whatever the name's length: a name
  // of 4 gives 1 + 4 + 1 + 59. The key's opening quote thus lands at index 65.
  const std::string first = "\"" + walk + "\"" + std::string(63 - walk.size(), ' ') + "\"S\"\r\n";
  ASSERT_EQ(written.substr(0, first.size()), first);   // the oldest binding first
  // The closing quote of the action name is at index size + 1, so a search from size + 2 finds the
  // key's opening quote.
  EXPECT_EQ(written.find('"', walk.size() + 2), 65u);  // the key name's quote in column 66
  EXPECT_NE(written.find("\"Main -\""), std::string::npos);
  KeyBindings::Clear();
  ASSERT_TRUE(KeyBindings::Load());
  EXPECT_EQ(KeyBindings::KeyForAction(BoundAction::Slower), 189);  // the main keys read back as themselves
  EXPECT_EQ(KeyBindings::KeyForAction(BoundAction::Faster), 187);
  EXPECT_EQ(KeyBindings::ActionForKey(189), BoundAction::Slower);

  // A bare "-" and "+" of an older file are the keypad keys.
  const std::string slower = GetLocalString(982), faster = GetLocalString(981);
  const std::string old = "\"" + slower + "\" \"-\"\r\n\"" + faster + "\" \"+\"\r\n";
  KeyBindings::Clear();
  KeyBindings::LoadFromMemory(old.data(), old.size());
  EXPECT_EQ(KeyBindings::KeyForAction(BoundAction::Slower), 109);
  EXPECT_EQ(KeyBindings::KeyForAction(BoundAction::Faster), 107);
  EXPECT_EQ(Name(189), "Main -");
  EXPECT_EQ(Name(109), "-");
}

TEST_F(KeyBindTest, AMissingFileGivesTheDefaultsAndAReadOnlyOneIsKept) {
  KeyBindings::Clear();
  EXPECT_FALSE(KeyBindings::LoadFrom("missing.cfg"));
  EXPECT_EQ(KeyBindings::Count(), 0);  // a named file leaves the list alone
  EXPECT_FALSE(KeyBindings::Load());   // no keys.cfg: the defaults
  EXPECT_EQ(KeyBindings::Count(), 60);
  EXPECT_EQ(KeyBindings::KeyForAction(BoundAction::CameraForward), 38);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "keys.cfg"));  // not written until the player saves

  sqtest::WriteFile(dir_ / "keys.cfg", "kept");
  // Without write permission Save has to report failure and leave the content as it was; the
  // permission is given back below so that the same call can succeed.
  std::filesystem::permissions(dir_ / "keys.cfg", std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  EXPECT_FALSE(KeyBindings::Save());
  EXPECT_EQ(sqtest::ReadFile(dir_ / "keys.cfg"), "kept");
  std::filesystem::permissions(dir_ / "keys.cfg", std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
  EXPECT_TRUE(KeyBindings::Save());
  KeyBindings::Clear();
  ASSERT_TRUE(KeyBindings::Load());
  EXPECT_EQ(KeyBindings::Count(), 60);
}

TEST_F(KeyBindTest, MouseSensitivityTravelsInTheSameFile) {
  float value = 0;
  struct Case {
    const char* value;
    bool taken;
    // Looked at only when the value is taken; for refused values the earlier 0.125 is expected
    // instead.
    float expect;
  } cases[] = {{"0.005", true, 0.005f}, {"2e-3", true, 0.002f}, {"-1", false, 0},
               {"fast", false, 0},      {"0.01x", false, 0},    {"nan", false, 0}};
  // A number must be positive in these cases and fill the whole quoted text: "0.01x" is refused
  // entirely and not read as 0.01.
  for (const Case& c : cases) {
    KeyBindings::Clear();
    KeyBindings::SetMouseSensitivity(0.125f);  // what was there before the file
    std::string text = "\"Mouse Sensitivity\" \"" + std::string(c.value) + "\"\r\n";
    KeyBindings::LoadFromMemory(text.data(), text.size());
    ASSERT_TRUE(KeyBindings::MouseSensitivity(&value));
    EXPECT_FLOAT_EQ(value, c.taken ? c.expect : 0.125f) << c.value;
    EXPECT_EQ(KeyBindings::Count(), 0) << c.value;  // never a binding
  }
  // Saved after the bindings and read back.
  KeyBindings::Clear();
  KeyBindings::Add('S', BoundAction::Walk);
  KeyBindings::SetMouseSensitivity(0.0035f);
  ASSERT_TRUE(KeyBindings::Save());
  // A different value is put in place, so that 0.0035 afterwards proves it was read from the file.
  KeyBindings::SetMouseSensitivity(1);
  KeyBindings::Clear();
  ASSERT_TRUE(KeyBindings::Load());
  EXPECT_EQ(KeyBindings::KeyForAction(BoundAction::Walk), 'S');
  ASSERT_TRUE(KeyBindings::MouseSensitivity(&value));
  EXPECT_FLOAT_EQ(value, 0.0035f);
  EXPECT_NE(sqtest::ReadFile(dir_ / "keys.cfg").find("\"Mouse Sensitivity\""), std::string::npos);
}

// Adds a list built from the default bindings. The picture sizes defined here fix the geometry the
// tests compute with: a top edge of 10 pixels and rows of 20.
class KeyBindListTest : public KeyBindTest {
 protected:
  void SetUp() override {
    KeyBindTest::SetUp();
    render_.Define("bmp\\HUD\\top.bmp", 400, 10);
    render_.Define("bmp\\HUD\\bottom.bmp", 400, 10);
    render_.Define("bmp\\HUD\\frame.bmp", 400, 300);
    render_.Define("bmp\\HUD\\row.bmp", 400, 20);
    list_ = std::make_unique<KeyBindList>(100, 50, "top.bmp", "bottom.bmp", "frame.bmp", "row.bmp", "sel.bmp",
                                          "unset.bmp", "heading.bmp");
    // The defaults must be in place before Build, which makes the rows from the current bindings.
    KeyBindings::SetDefaults();
    list_->Build();
  }
  // Clicks 5 pixels into a row: 50 is the list's top, 10 the top picture, 20 each row, so row 3 is
  // clicked at y = 125. This holds only for a list that is not scrolled and a row inside the
  // frame.
  void Select(int row) {
    GetBasicController().SetCursor(150, 50 + 10 + 20 * row + 5);
    ASSERT_TRUE(list_->OnKey(InputCode::LeftClick));
    ASSERT_EQ(list_->m_Selected, row);
  }
  std::unique_ptr<KeyBindList> list_;
};

TEST_F(KeyBindListTest, RowsComeFromTheBindings) {
  ASSERT_EQ(list_->RowCount(), 65);
  EXPECT_EQ(list_->Row(0).kind, kbHeading);
  EXPECT_EQ(list_->Row(0).caption, GetLocalString(327));
  EXPECT_EQ(list_->Row(1).action, BoundAction::SnapSingle);
  EXPECT_EQ(list_->KeyText(1), "Num 7");
  EXPECT_EQ(list_->Row(26).kind, kbModifier);
  EXPECT_EQ(list_->KeyText(26), "Alt");
  EXPECT_EQ(list_->Row(64).action, BoundAction::Faster);
  // The row under the cursor, from the controller's coordinates; outside: none.
  Select(3);
  GetBasicController().SetCursor(150, 55);  // on the top picture
  // A click off the rows is not used, yet it still drops the selection made just before.
  EXPECT_FALSE(list_->OnKey(InputCode::LeftClick));
  EXPECT_EQ(list_->m_Selected, -1);
  // Scrolled by two rows.
  render_.Define("bmp\\HUD\\bar.bmp", 10, 280);
  Scroller bar(0, 0, "bar.bmp", nullptr);
  list_->AttachScroller(&bar);
  // Of 65 rows 14 fit, which leaves 51 rows of 20 pixels, or 1020, to scroll.
  EXPECT_FLOAT_EQ(bar.m_Max, (65 - 14) * 20);
  bar.m_Pos -= 40;
  // This is where row 0 was before scrolling. The position falls as the list moves down, so 40
  // pixels less brings row 2 here.
  GetBasicController().SetCursor(150, 50 + 10 + 5);
  list_->OnKey(InputCode::LeftClick);
  EXPECT_EQ(list_->m_Selected, 2);
}

TEST_F(KeyBindListTest, AKeyTakenFromAnotherActionLeavesItUnassigned) {
  const int fire = RowOf(*list_, BoundAction::SnapSingle),
            spare = RowOf(*list_, BoundAction::QuickSingle);  // Num 7 and Num 4
  Select(fire);
  // One key serves one action: giving Num 4 to this row takes it from the row that had it, which
  // stays in the list without a key.
  EXPECT_TRUE(list_->OnKey(KeyCode(100)));
  EXPECT_EQ(list_->KeyText(fire), "Num 4");
  EXPECT_EQ(list_->Row(spare).unassigned, 1);
  EXPECT_EQ(list_->Row(spare).key, kUnassignedKey);
  EXPECT_EQ(list_->KeyText(spare), GetLocalString(265));

  // Drawn on the unassigned picture with the "not set" text.
  render_.draws.clear();
  list_->Draw(0);
  bool unsetDrawn = false;
  for (const DrawCall& c : render_.Calls("sprite"))
    if (c.what == "bmp\\HUD\\unset.bmp") unsetDrawn = true;
  EXPECT_TRUE(unsetDrawn);

  // Saving asks first; No keeps the old file.
  g_answerKey = 27;
  EXPECT_FALSE(list_->Save());
  EXPECT_FALSE(std::filesystem::exists(dir_ / "keys.cfg"));
  g_answerKey = 13;
  EXPECT_TRUE(list_->Save());
  EXPECT_TRUE(std::filesystem::exists(dir_ / "keys.cfg"));
  EXPECT_EQ(KeyBindings::KeyForAction(BoundAction::SnapSingle), 100);
  // The action that lost its key keeps an entry with the unassigned mark, even after saving.
  EXPECT_EQ(KeyBindings::KeyForAction(BoundAction::QuickSingle), kUnassignedKey);

  list_->Defaults();
  EXPECT_EQ(list_->RowCount(), 65);
  EXPECT_EQ(list_->KeyText(fire), "Num 7");
  EXPECT_EQ(list_->Row(spare).unassigned, 0);
}

TEST_F(KeyBindListTest, ModifiersUnbindableKeysAndHeadings) {
  // Rows below the frame are chosen directly, as after scrolling.
  const int alt = 26, walk = RowOf(*list_, BoundAction::Walk);
  // Row 26 would lie at y = 585, outside the 300-pixel frame, so a click could not reach it.
  list_->m_Selected = walk;
  EXPECT_TRUE(list_->OnKey(KeyCode(0x11)));  // Ctrl on an action row: used, no change
  EXPECT_EQ(list_->KeyText(walk), "S");
  EXPECT_TRUE(list_->OnKey(KeyCode(27)));  // Escape binds nothing
  EXPECT_TRUE(list_->OnKey(KeyCode(44)));  // nor Print Screen
  EXPECT_EQ(list_->KeyText(walk), "S");
  list_->m_Selected = alt;
  EXPECT_TRUE(list_->OnKey(KeyCode('Q')));  // a letter on a modifier row
  EXPECT_EQ(list_->KeyText(alt), "Alt");
  // Modifier rows take modifier keys only, and taking one from another action leaves that action
  // unassigned just as with ordinary keys.
  EXPECT_TRUE(list_->OnKey(KeyCode(0x11)));
  EXPECT_EQ(list_->KeyText(alt), "Ctrl");
  EXPECT_EQ(list_->Row(RowOf(*list_, BoundAction::Take)).unassigned, 1);  // the take toggle lost Ctrl
  Select(0);
  EXPECT_TRUE(list_->OnKey(KeyCode('Q')));  // a heading takes no key
  EXPECT_EQ(list_->Row(0).key, kUnassignedKey);
  list_->m_Selected = -1;
  // With no row selected the list uses no key. With a row selected it reports even a refused key
  // as used.
  EXPECT_FALSE(list_->OnKey(KeyCode(27)));
  EXPECT_FALSE(list_->OnKey(KeyCode('Q')));
}

}  // namespace
