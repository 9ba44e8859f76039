// Script objects, lists and rooms.
#include "quest/QuestTestSupport.h"

namespace {

using questtest::Script;
using questtest::StartupTrace;
using Lines = std::vector<std::string>;

// The elements of list `l` printed by game function 1, after `statements`.
std::string ListAfter(const std::string& statements) {
  // The start-up code runs the statements and then show, which rewinds the list and prints one
  // element per game function call. It counts with i up to ListCount, so a cursor left behind by
  // the statements has no effect.
  const std::string program = R"((list l) (list m) (int i)
    (proc show (ListRewind l) (Assign i 0)
      (Loop (Less i (ListCount l)) (Block (Assign i (Add i 1)) (UserFunc 1 (ListNext l 0)))))
    (startup )" + statements + " (Call show))";
  std::string out;
  for (const std::string& line : StartupTrace(program)) {
    // UserFunc 1("x") -> 0 gives "x". In an error line without parentheses both finds give npos,
    // so open + 1 wraps to 0 and the length to npos: the whole line lands in the result and the
    // case fails visibly.
    const std::size_t open = line.find('('), close = line.find(')');
    out += (out.empty() ? "" : " ") + line.substr(open + 1, close - open - 1);
  }
  return out;
}

TEST(QuestLists, Statements) {
  // The first argument picks the place. ListInsert: 0 front, 1 end, 2 the position in the last
  // argument. ListRemove: 0 the first, 2 by position, 3 all equal elements, 4 the first equal one.
  // ListReplace: 0 the first match, 1 all matches. Positions count from 1.
  struct Case {
    const char* statements;
    const char* elements;
  } cases[] = {
      {"(ListInsert 2 l \"x\" 1)", "\"x\""},
      {"(ListInsert 1 l 1) (ListInsert 1 l 2) (ListInsert 0 l 0)", "0 1 2"},
      {"(ListInsert 1 l 1) (ListInsert 2 l 9 2) (ListInsert 2 l 8 7) (ListInsert 2 l 7 0)", "1 9 8"},
      {"(ListInsert 1 l 5) (ListRemove 1 l)", ""},
      {"(ListInsert 1 l 1) (ListInsert 1 l 2) (ListRemove 0 l)", "2"},
      {"(ListInsert 1 l 1) (ListInsert 1 l 2) (ListInsert 1 l 3) (ListRemove 2 l 2)", "1 3"},
      {"(ListInsert 1 l 1) (ListInsert 1 l 2) (ListRemove 2 l -4)", "2"},
      {"(ListInsert 1 l 4) (ListInsert 1 l 4) (ListInsert 1 l 4) (ListRemove 4 l 4)", "4 4"},
      {"(ListInsert 1 l 4) (ListInsert 1 l 4) (ListInsert 1 l 4) (ListRemove 3 l 4)", ""},
      {"(ListInsert 1 l 1) (ListInsert 1 l 2) (ListInsert 1 l 1) (ListReplace 0 l 1 7)", "7 2 1"},
      {"(ListInsert 1 l 1) (ListInsert 1 l 2) (ListInsert 1 l 1) (ListReplace 1 l 1 7)", "7 2 7"},
      {"(ListInsert 1 l 1) (ListInsert 1 l 2) (ListSetAt l 5 2) (ListSetAt l 6 0) (ListSetAt l 9 9)", "6 5"},
      {"(ListInsert 1 l \"a\") (ListInsert 1 l 3) (ListClear l) (ListInsert 1 l \"b\")", "\"b\""},
      {"(ListInsert 1 m 3) (ListInsert 1 m \"s\") (Assign l m) (ListInsert 1 m 9)", "3 \"s\""},
  };
  // Positions out of range differ by statement. Inserting at 7 into two elements appends,
  // inserting at 0 does nothing. ListRemove at -4 and ListSetAt at 0 act on the first element,
  // ListSetAt at 9 on none. Assigning a list copies it: the 9 added to m afterwards is missing
  // from l.
  for (const Case& c : cases) EXPECT_EQ(ListAfter(c.statements), c.elements) << c.statements;
}

TEST(QuestLists, SeekAndIteration) {
  // ListGet also moves the cursor: after ListGet 3, ListNext gives the fourth element, 40.
  // ListPeek after ListGet 1 gives the element behind the cursor's, 20. ListFind returns a
  // position from 1, or 0 for no match. The failed ListGet 9 reports twice, and the call then goes
  // ahead with 1.
  EXPECT_EQ(StartupTrace(R"((list l)
    (startup (ListInsert 1 l 10) (ListInsert 1 l 20) (ListInsert 1 l 30) (ListInsert 1 l 40)
      (UserFunc 1 (ListGet l 2)) (UserFunc 1 (ListGet l 3)) (UserFunc 1 (ListNext l 0)) (UserFunc 1 (ListGet l 1))
      (UserFunc 1 (ListPeek l 0)) (UserFunc 1 (ListFind l 30)) (UserFunc 1 (ListFind l 99)) (UserFunc 1 (ListLength l))
      (If (ListAtEnd l) (UserFunc 1 "at end") (UserFunc 1 "not at end"))
      (ListSeek l 4) (If (ListAtEnd l) (UserFunc 1 "at end"))
      (UserFunc 1 (ListGet l 9))))"),
            (Lines{"UserFunc 1(20) -> 0", "UserFunc 1(30) -> 0", "UserFunc 1(40) -> 0", "UserFunc 1(10) -> 0",
                   "UserFunc 1(20) -> 0", "UserFunc 1(3) -> 0", "UserFunc 1(0) -> 0", "UserFunc 1(4) -> 0",
                   "UserFunc 1(\"not at end\") -> 0", "UserFunc 1(\"at end\") -> 0",
                   "Error 2: Error in ListGet: Cannot get element N9 from list N1",
                   "Error 3: Error in Calculate: 84 found, 1 assumed.", "UserFunc 1(1) -> 0"}));
}

TEST(QuestLists, IndexesOutOfRangeAreRefused) {
  // A refused length reads as 0, a refused insert is dropped, and the script goes on to its last
  // call.
  EXPECT_EQ(
      StartupTrace(R"((list l) (startup (UserFunc 1 (ListLength 30)) (ListInsert 1 (List 30) 1) (UserFunc 1 "on")))"),
      (Lines{"Error 2: List 30 is out of range.", "UserFunc 1(0) -> 0", "Error 2: List 30 is out of range.",
             "UserFunc 1(\"on\") -> 0"}));
}

TEST(QuestObjects, CopiesAndListsOfAttributes) {
  // b is a copy: setting N to 2 on a leaves 1 in b, and HI came along. A list made from b has 2
  // elements, one per attribute, none for the method. Assigning the empty c to b wipes it, so
  // copying HI from b reports a missing object, while a, which still has HI, reports a missing
  // method. Reading a deleted attribute yields -20000.
  EXPECT_EQ(StartupTrace(R"((object a) (object b) (object c) (list l)
    (proc hello (UserFunc 1 "hello"))
    (startup
      (DefineAttribute a "N" 0 1) (DefineAttribute a "S" 1 "s") (DefineMethod a "HI" hello)
      (Assign b a) (SetAttribute a "N" 2)
      (UserFunc 1 (Attribute a "N") (Attribute b "N") (Attribute b "S"))
      (PushThis b) (CallMethod "HI") (PopThis)
      (Assign l b) (UserFunc 1 (ListCount l))
      (Assign b c) (If (HasAttribute b "N") (UserFunc 1 "still there") (UserFunc 1 "gone"))
      (CopyMethod c "HELLO" a "HI") (PushThis c) (CallMethod "HELLO") (PopThis)
      (CopyMethod c "X" b "HI") (CopyMethod c "X" a "NONE")
      (DeleteAttribute a "N") (DeleteMethod a "HI") (PushThis a) (CallMethod "HI") (PopThis)
      (UserFunc 1 (Attribute a "N"))))"),
            (Lines{"UserFunc 1(2, 1, \"s\") -> 0", "UserFunc 1(\"hello\") -> 0", "UserFunc 1(2) -> 0",
                   "UserFunc 1(\"gone\") -> 0", "UserFunc 1(\"hello\") -> 0",
                   "Error 1: Object not found while copying its method HI",
                   "Error 1: Method not found while copying it: NONE", "Error 0: Method not found HI",
                   "Error 0: Attribute not found: N.", "UserFunc 1(-20000) -> 0"}));
}

TEST(QuestObjects, ThisAndObjectReferences) {
  // Assigning to this pushes rather than replaces: after a and then r are assigned, one PopThis
  // brings back a and its 1.
  EXPECT_EQ(StartupTrace(R"((object a) (object b) (objref r)
    (startup (DefineAttribute a "N" 0 1) (DefineAttribute b "N" 0 2)
      (Assign r b) (UserFunc 1 (Attribute r "N"))
      (Assign this a) (UserFunc 1 (Attribute this "N"))
      (Assign this r) (UserFunc 1 (Attribute this "N"))
      (PopThis) (UserFunc 1 (Attribute this "N"))
      (Assign r (Object 40)) (UserFunc 1 (Attribute r "N")) (PushThis r) (CallMethod "X") (PopThis)
      (DefineMethod a "FAR" 8191 8) (PushThis a) (CallMethod "FAR") (PopThis)))"),
            (Lines{"UserFunc 1(2) -> 0", "UserFunc 1(1) -> 0", "UserFunc 1(2) -> 0", "UserFunc 1(1) -> 0",
                   // An index from the program or a save is checked where it is used.
                   "Error 2: Object 40 is out of range.", "UserFunc 1(1) -> 0", "Error 2: Object 40 is out of range.",
                   "Error 2: Procedure 8191 of method FAR does not exist."}));
}

TEST(QuestRooms, DisplayCallsDisplayOnTheObjectsOnly) {
  Script s;
  // The list mixes a number, a text and two object references. Only guard prints: plain values are
  // passed over, and crate has no DISPLAY method, which is no error here.
  ASSERT_TRUE(s.Load(R"((object guard) (object crate) (list campList) (int stage)
    (proc guardShows (Say "Halt!") (Answer "Hello" 1) (UserFunc 1 "guard"))
    (room "Camp" campList (param "stage" int stage))
    (startup (DefineMethod guard "DISPLAY" guardShows)
      (ListInsert 1 campList 5) (ListInsert 1 campList (Reference guard)) (ListInsert 1 campList "x")
      (ListInsert 1 campList (Reference crate))))"));
  s.Take();
  s.script.DisplayQuestRoom("Camp");
  EXPECT_EQ(s.Take(), Lines{"UserFunc 1(\"guard\") -> 0"});
  // String variable 0 takes the upper-cased room name, though this program declares no string.
  EXPECT_EQ(s.script.StringVariable(0), "CAMP");
  EXPECT_EQ(s.script.SpeechText(), "Halt!");
  // Room names are case-sensitive; an unknown room does nothing.
  s.script.DisplayQuestRoom("camp");
  EXPECT_TRUE(s.Take().empty());
  s.script.DisplayQuestRoom(nullptr);
  EXPECT_EQ(s.script.StringVariable(0), "");
  EXPECT_EQ(s.script.CurrentRoom(), -1);
}

TEST(QuestRooms, ParametersByCondition) {
  // The condition is tried against each room's own parameters. a and b both start at 0, so North
  // and South match and both variables become 7. No match at all is an error, and a read then
  // yields -20000.
  EXPECT_EQ(StartupTrace(R"((int a) (int b) (string who) (list l1) (list l2) (list l3)
    (room "North" l1 (param "stage" int a))
    (room "South" l2 (param "stage" int b) (param "who" string who))
    (room "East" l3)
    (startup
      (SetRoomParameter "stage" (Equal (ParamName "stage") 0) 7)
      (UserFunc 1 a b)
      (SetRoomParameter "who" (RoomName "South") "Rey") (UserFunc 1 who)
      (UserFunc 1 (RoomParameter "stage" (RoomName "North")))
      (SetRoomParameter "stage" (Equal (ParamName "missing") 0) 1)
      (UserFunc 1 (RoomParameter "who" (RoomName "East")))))"),
            (Lines{"UserFunc 1(7, 7) -> 0", "UserFunc 1(\"Rey\") -> 0", "UserFunc 1(7) -> 0",
                   "Error 0: Room not found by search parameters", "Error 0: Room not found by search parameters",
                   "UserFunc 1(-20000) -> 0"}));
}

TEST(QuestRooms, RoomChecksNeedARoom) {
  Script s;
  ASSERT_TRUE(s.Load(R"((object guard) (list campList)
    (proc wave (UserFunc 1 "wave"))
    (room "Camp" campList)
    (startup (DefineMethod guard "WAVE" wave) (DefineAttribute guard "LEVEL" 0 4)
      (ListInsert 1 campList (Reference guard)) (RoomCheck "wave" (True))))"));
  // The guard is in the room's list and has the method, but no room is displayed during start-up,
  // so wave is not called.
  EXPECT_EQ(s.Take(), Lines{"Error 2: Cannot perform Room Check - not in room"});
}

// Inside a displayed room the check calls the method of each object of the
// room for which the condition holds, with that object as this.
TEST(QuestRooms, ARoomCheckCallsTheMethodOfTheObjectsThatPass) {
  Script s;
  // The check runs from guard's DISPLAY, while the room is current. In the condition, this is the
  // object being tried: if it stayed guard, with LEVEL 4, the scout would pass too and its wave
  // would print.
  ASSERT_TRUE(s.Load(R"((object guard) (object scout) (object crate) (list campList)
    (proc wave (UserFunc 1 "wave" (Attribute this "LEVEL")))
    (proc look (RoomCheck "wave" (Greater (Attribute this "LEVEL") 3)))
    (room "Camp" campList)
    (startup (DefineMethod guard "DISPLAY" look) (DefineMethod guard "WAVE" wave) (DefineMethod scout "WAVE" wave)
      (DefineAttribute guard "LEVEL" 0 4) (DefineAttribute scout "LEVEL" 0 2) (DefineAttribute crate "LEVEL" 0 9)
      (ListInsert 1 campList (Reference guard)) (ListInsert 1 campList (Reference scout))
      (ListInsert 1 campList (Reference crate))))"));
  s.Take();
  s.script.DisplayQuestRoom("Camp");
  // The scout has the method but fails; the crate passes and has none.
  EXPECT_EQ(s.Take(), (Lines{"UserFunc 1(\"wave\", 4) -> 0", "Error 0: Method not found WAVE"}));
}

}  // namespace
