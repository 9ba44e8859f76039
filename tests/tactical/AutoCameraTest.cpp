// The automatic camera's queue on hand-made actors and a recording host: the
// flag file, the queue order, the tick's choice, removal and expiry, the
// icons beside a portrait and the moves it asks of the camera.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Monster/actors/ZMonster.h"
#include "core/Log.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "tactical/camera/AutoCamera.h"

namespace {

// Writes each camera move, selection, link and icon into `calls` as text, so that a test can
// compare both what was asked and in which order. Questions such as Seen and Near leave no entry.
struct RecordingHost : AutoCameraHost {
  ZMonster* main = nullptr;
  bool seen = false, near = false;
  std::vector<std::string> calls;
  ZMonster* MainSelected() override { return main; }
  std::vector<ZMonster*> known;  // by GUMID
  // The GUMID is the index into `known`; anything outside it gives null, which is how a loaded
  // queue meets an actor that is gone.
  ZMonster* FindActor(int gumid) override {
    return gumid >= 0 && gumid < int(known.size()) ? known[std::size_t(gumid)] : nullptr;
  }
  bool IsDead(ZMonster* a) override { return !a; }
  bool IsIncapacitated(ZMonster*) override { return false; }
  // Changes `main` as well as recording, so a test can check who ended up selected.
  void SelectOnly(ZMonster* a, bool keep) override {
    calls.push_back(keep ? "select-keep" : "select");
    main = a;
  }
  bool Seen(ZMonster*) override { return seen; }
  bool Near(ZMonster*) override { return near; }
  void Look(ZMonster*) override { calls.push_back("look"); }
  void LookAtPoint(ZMonster*, const Vec3&, bool fromPoint, ZMonster*, bool both) override {
    calls.push_back(std::string("point ") + (fromPoint ? "from-point" : "from-actor") + (both ? " both" : ""));
  }
  // The height is cut to a whole number, so any y from 4 up to but not including 5 reads "place
  // 4".
  void LookAtPlace(ZMonster*, const Vec3& p) override { calls.push_back("place " + std::to_string(int(p.y))); }
  void FlyBack() override { calls.push_back("fly-back"); }
  void ShowEventLink(int event, ZMonster*, bool) override { calls.push_back("link " + std::to_string(event)); }
  bool LinkCorner(ZMonster*, int* x, int* y) override {
    *x = 60;
    *y = 100;
    return true;
  }
  bool IconSize(int, int* w, int* h) override {
    *w = 30;
    *h = 30;
    return true;
  }
  void DrawIcon(int event, int x, int y) override {
    calls.push_back("icon " + std::to_string(event) + " " + std::to_string(x) + "," + std::to_string(y));
  }
};

class AutoCam : public ::testing::Test {
 protected:
  void SetUp() override {
    for (auto& a : actors_) {
      a = std::make_unique<ZMonster>(1, Vec3(0, 0, 0), "none.act", true);
      // Taken before the push, so actor i gets GUMID i and FindActor(i) finds it.
      a->GUMID = int(host_.known.size());
      host_.known.push_back(a.get());
    }
    cam_.SetHost(&host_);
    // IsExploded is left out on purpose of this set, so it has no flags and a posted explosion is
    // not queued.
    Flags(
        "OutOfActions DrawShortcut Wounded DrawShortcut EncounteredNewEnemy Pause DrawShortcut "
        "KilledEnemy Select MoveCamera Grenade Pause DrawShortcut NewSound Select MoveCamera "
        "Fires DrawShortcut END");
  }
  void Flags(const std::string& text) {
    text_ = text;
    TextReader r;
    r.OpenMemory(text_.data(), text_.size(), false);
    cam_.LoadText(r);
  }
  // Event numbers from the head of the queue to its end.
  std::vector<int> Events() const {
    std::vector<int> out;
    for (const CameraEvent& e : cam_.Queue()) out.push_back(e.m_Event);
    return out;
  }
  ZMonster* A(int i) { return actors_[std::size_t(i)].get(); }

  std::string text_;
  // Declared ahead of cam_, which is constructed on this array.
  int flags_[ceEventCount] = {};
  AutoCamera cam_{flags_};
  RecordingHost host_;
  std::unique_ptr<ZMonster> actors_[3];
};

// The hook is a plain function and cannot reach a fixture, so the lines go to this shared list; a
// test clears it before installing the hook.
std::vector<std::string> gLogged;
void KeepLogLine(const char* line, std::uint32_t) { gLogged.emplace_back(line); }

TEST_F(AutoCam, TheFlagFileTakesItsWordsInAnyOrderAndStopsAtABadNumber) {
  EXPECT_EQ(cam_.Flags(ceNewEnemy), cfPause | cfDrawShortcut);
  EXPECT_EQ(cam_.Flags(ceKilledEnemy), cfSelect | cfMoveCamera);
  EXPECT_EQ(cam_.Flags(ceIsExploded), 0);
  // Select before Pause, numbers for names; 99 ends the reading, which the
  // log says.
  gLogged.clear();
  SetLogConsoleHook(KeepLogLine);
  // Here 3 is Wounded and 7 is KilledEnemy. Reading ends at 99, and NewEnemy, which SetUp had
  // given flags, must come out as 0.
  Flags("3 Select Pause 7 MoveCamera DrawShortcut Select 99 Wounded Pause END");
  SetLogConsoleHook(nullptr);
  ASSERT_EQ(gLogged.size(), 1u);
  EXPECT_NE(gLogged[0].find("the rest is left out"), std::string::npos) << gLogged[0];
  EXPECT_EQ(cam_.Flags(ceWounded), cfSelect | cfPause);
  EXPECT_EQ(cam_.Flags(ceKilledEnemy), cfMoveCamera | cfDrawShortcut | cfSelect);
  EXPECT_EQ(cam_.Flags(ceNewEnemy), 0) << "every flag is cleared first";
  Flags("Wounded Pause");  // no END: the end of data stops it
  EXPECT_EQ(cam_.Flags(ceWounded), cfPause);
  EXPECT_FALSE(cam_.Load("no such file.cfg"));
  EXPECT_EQ(cam_.Flags(ceWounded), 0) << "a missing file turns every event off";
}

TEST_F(AutoCam, TheQueuePutsIdleMenFirstThenPausesThenTheEarlierEvent) {
  // With A(0) selected, the queue grows as 8; 3 8; 4 3 8; then the two idle entries go in front as
  // 1 1 4 3 8. The last Wounded ties with A(1)'s and is placed ahead of it, giving 1 1 4 3 3 8.
  host_.main = A(0);
  cam_.PostEvent(ceIsExploded, A(1), nullptr, 1, nullptr);  // no flags: not queued
  cam_.PostEvent(ceFires, A(1), A(2), 1, nullptr);
  cam_.PostEvent(ceWounded, A(1), nullptr, 5, nullptr);
  cam_.PostEvent(ceNewEnemy, A(1), A(2), 1, nullptr);
  cam_.QueueEvent(0, 1, ceOutOfActions, A(1), nullptr, 0, nullptr);
  cam_.QueueEvent(0, 1, ceOutOfActions, A(0), nullptr, 0, nullptr);
  cam_.PostEvent(ceWounded, A(0), nullptr, 5, nullptr);
  EXPECT_EQ(Events(), (std::vector<int>{1, 1, 4, 3, 3, 8}));
  EXPECT_EQ(cam_.Queue().front().m_Actor, A(0)) << "the newest idle man goes to the head";
  auto third = std::next(cam_.Queue().begin(), 3);
  EXPECT_EQ(third->m_Actor, A(0)) << "on a tie the main selected man's entry goes first";
  EXPECT_TRUE(cam_.HasEvent(ceFires, A(1)));
  EXPECT_FALSE(cam_.HasEvent(ceFires, A(0)));
  // Neither an unknown event number nor a null actor adds an entry, so the size stays 6.
  cam_.PostEvent(42, A(0), nullptr, 1, nullptr);
  cam_.PostEvent(ceWounded, nullptr, nullptr, 1, nullptr);
  EXPECT_EQ(cam_.Queue().size(), 6u);
  // A(2) posted nothing and appears only as the other actor, in the Fires and NewEnemy entries.
  cam_.RemoveActor(A(2));
  EXPECT_FALSE(cam_.HasEvent(ceNewEnemy, nullptr)) << "an entry naming a removed other actor kept it";
}

TEST_F(AutoCam, TheIconRunsThenTheEntryIsPerformedAndExpires) {
  host_.main = A(0);
  cam_.PostEvent(ceWounded, A(1), nullptr, 5, nullptr);
  // The first tick only shows the link of event 3. Three more run the icon out and perform the
  // entry, which stays queued as done until the fifth tick removes it.
  cam_.Tick(1, 1);
  EXPECT_EQ(host_.calls, (std::vector<std::string>{"link 3"}));
  for (int i = 0; i < 3; ++i) cam_.Tick(1, 1);
  ASSERT_EQ(cam_.Queue().size(), 1u);
  EXPECT_TRUE(cam_.Queue().front().m_Done) << "performed once the icon ran out";
  EXPECT_EQ(host_.main, A(0)) << "a shortcut entry selects nobody";
  cam_.Tick(1, 1);
  EXPECT_TRUE(cam_.Queue().empty()) << "a done entry is removed";
  // Expiry: a pausing idle man keeps every entry; otherwise life runs out.
  cam_.PostEvent(ceFires, A(1), A(2), 0.5f, nullptr);
  cam_.PostEvent(ceFires, A(2), A(1), 0.5f, nullptr);
  // A single tick of 1 outlasts the life of 0.5 of both entries, though only one can be the chosen
  // one.
  cam_.Tick(1, 0);
  EXPECT_TRUE(cam_.Queue().empty());
  // No OutOfActions entry is queued in this part: the Pause flag on that event is enough to hold
  // the others.
  Flags("OutOfActions Pause Fires DrawShortcut END");
  cam_.PostEvent(ceFires, A(1), A(2), 0.5f, nullptr);
  cam_.PostEvent(ceFires, A(2), A(1), 0.5f, nullptr);
  cam_.Tick(1, 0);
  EXPECT_EQ(cam_.Queue().size(), 2u) << "nothing expires while OutOfActions pauses";
  // Fires has no Pause flag here, so dropping the pause events leaves both entries.
  cam_.DropPauseEvents();
  EXPECT_EQ(cam_.Queue().size(), 2u);
  cam_.ClearQueue();
}

TEST_F(AutoCam, TheOlderOfTwoPauseEntriesIsChosenAndTheJumpKeyClicksIt) {
  Flags("EncounteredNewEnemy Pause DrawShortcut Grenade Pause DrawShortcut END");
  cam_.PostEvent(ceNewEnemy, A(0), A(2), 5, nullptr);
  cam_.PostEvent(ceGrenade, A(1), nullptr, 5, nullptr);
  // Among pausing entries the newest stands nearest the head, so the older one is at the back. The
  // tick chooses that one, hence "link 4" and the click on back() rather than front().
  ASSERT_EQ(Events(), (std::vector<int>{9, 4}));
  cam_.Tick(0.1f, 0.1f);
  EXPECT_EQ(host_.calls.back(), "link 4");
  cam_.JumpToEvent();
  EXPECT_TRUE(cam_.Queue().back().m_Clicked);
  EXPECT_FALSE(cam_.Queue().front().m_Clicked);
  cam_.DropPauseEvents();
  EXPECT_TRUE(cam_.Queue().empty());
  // With nothing queued, the same key sends the camera back instead.
  cam_.JumpToEvent();
  EXPECT_EQ(host_.calls.back(), "fly-back");
  // The grenade's place without a poster's position: the man's position raised by 1.0.
  A(1)->m_Position = Vec3(0, 2, 0);
  cam_.PostEvent(ceGrenade, A(1), nullptr, 5, nullptr);
  EXPECT_FLOAT_EQ(cam_.Queue().front().m_Pos.y, 3.0f);
}

TEST_F(AutoCam, MovesHappenOnlyWithMoveCameraAndWithoutAShortcut) {
  host_.main = A(0);
  // KilledEnemy has Select and MoveCamera but no DrawShortcut, so there is no icon to wait for:
  // the first tick selects and moves at once.
  cam_.PostEvent(ceKilledEnemy, A(1), A(2), 0.5f, nullptr);
  cam_.Tick(0.1f, 0.1f);
  EXPECT_EQ(host_.calls, (std::vector<std::string>{"select-keep", "point from-point"}));
  EXPECT_EQ(host_.main, A(1));
  host_.calls.clear();
  cam_.PostEvent(ceNewSound, A(1), nullptr, 3, nullptr);
  const Vec3 noise(0, 5, 0);
  // The first sound has no place and the second has one at y = 5. The last call must be the flight
  // to that place, one lower at 4.
  cam_.PostEvent(ceNewSound, A(0), nullptr, 3, &noise);
  for (int i = 0; i < 4; ++i) cam_.Tick(0.1f, 0.1f);
  ASSERT_FALSE(host_.calls.empty());
  EXPECT_EQ(host_.calls.back(), "place 4") << "the camera flies to the noise at floor height";
  cam_.ClearQueue();
  host_.calls.clear();
  // A clicked shortcut entry moves even without MoveCamera in its flags.
  cam_.PostEvent(ceWounded, A(1), nullptr, 5, nullptr);
  cam_.Tick(0.1f, 0.1f);
  // Queue() hands out const entries while ClickIcon takes one it can change, hence the cast. The
  // click replaces the wait for the icon: the entry is done after two ticks of 0.1.
  cam_.ClickIcon(&const_cast<CameraEvent&>(cam_.Queue().front()));
  cam_.Tick(0.1f, 0.1f);
  EXPECT_TRUE(cam_.Queue().front().m_Done);
  cam_.Disable();
  host_.calls.clear();
  // A disabled camera asks nothing of its host, however much time passes.
  cam_.Tick(10, 10);
  EXPECT_TRUE(host_.calls.empty());
  cam_.Enable();
}

TEST_F(AutoCam, IconsStackBesideThePortraitAndRepeatsAreHidden) {
  // Four entries give two icons: the second Wounded repeats the first, and the last entry belongs
  // to A(1).
  cam_.PostEvent(ceWounded, A(0), nullptr, 5, nullptr);
  cam_.PostEvent(ceFires, A(0), A(1), 5, nullptr);
  cam_.PostEvent(ceWounded, A(0), nullptr, 5, nullptr);
  cam_.PostEvent(ceFires, A(1), A(0), 5, nullptr);
  cam_.DrawIcons(A(0));
  // The host reports 30 x 30 icons with the corner at 60,100, but each takes up 10 x 10 here: the
  // second starts at y = 110, and x = 69 still hits while 70 does not.
  EXPECT_EQ(host_.calls, (std::vector<std::string>{"icon 3 60,100", "icon 8 60,110"}));
  EXPECT_EQ(cam_.IconAt(61, 101, A(0))->m_Event, ceWounded);
  EXPECT_EQ(cam_.IconAt(69, 119, A(0))->m_Event, ceFires);
  EXPECT_EQ(cam_.IconAt(70, 101, A(0)), nullptr) << "the right edge is out";
  EXPECT_EQ(cam_.IconAt(61, 101, A(2)), nullptr);
  CameraEvent* e = cam_.IconAt(61, 101, A(0));
  cam_.ClickIcon(e);
  EXPECT_TRUE(e->m_Clicked);
}

// The queue as the save would hold it; with notSaved, only the mark that none was stored.
std::string SavedQueue(const AutoCamera& cam, bool notSaved = false) {
  std::string out;
  TextWriter w(&out);
  cam.SaveQueue(w, notSaved);
  w.Close();
  return out;
}

// A false result does not mean an empty queue: entries read before the damage stay.
bool LoadQueue(AutoCamera& cam, const std::string& text) {
  TextReader r;
  r.OpenMemory(text.data(), text.size(), false);
  return cam.LoadQueue(r);
}

TEST_F(AutoCam, TheQueueComesBackFromTheSaveInOrderWithItsPlaces) {
  A(2)->m_Position = Vec3(4, 0, -2);
  cam_.PostEvent(ceWounded, A(1), A(2), 5, nullptr);
  // The grenade's place differs from A(2)'s own position, so a load that fell back on the thrower
  // would be noticed.
  const Vec3 grenade(3, 1.5f, 7), noise(-2, 1, 9);
  cam_.PostEvent(ceGrenade, A(2), nullptr, 5, &grenade);
  cam_.PostEvent(ceNewSound, A(0), nullptr, 3, &noise);
  // Time passes for three entries before the idle one is queued, so the saved times are not all
  // fresh. The camera is then disabled so that the saved switch differs from the default.
  cam_.Tick(0.25f, 0.25f);
  cam_.QueueEvent(0, 1, ceOutOfActions, A(0), nullptr, 0, nullptr);
  cam_.Disable();
  ASSERT_EQ(Events(), (std::vector<int>{ceOutOfActions, ceGrenade, ceWounded, ceNewSound}));
  const std::string saved = SavedQueue(cam_);
  // All flags are off in the second camera: loading restores entries that PostEvent would refuse
  // under the same flags.
  int flags[ceEventCount] = {};
  AutoCamera back(flags);
  back.SetHost(&host_);
  ASSERT_TRUE(LoadQueue(back, saved)) << saved;
  EXPECT_FALSE(back.Enabled());
  // Must stop the test on a mismatch, because the loop below steps through both queues but watches
  // only the end of one.
  ASSERT_EQ(back.Queue().size(), cam_.Queue().size()) << saved;
  for (auto a = cam_.Queue().begin(), b = back.Queue().begin(); a != cam_.Queue().end(); ++a, ++b) {
    SCOPED_TRACE(a->m_Event);
    EXPECT_EQ(b->m_Event, a->m_Event);
    EXPECT_EQ(b->m_Actor, a->m_Actor);
    EXPECT_EQ(b->m_Other, a->m_Other);
    EXPECT_FLOAT_EQ(b->m_Life, a->m_Life);
    EXPECT_FLOAT_EQ(b->m_Wait, a->m_Wait);
    EXPECT_FLOAT_EQ(b->m_IconTime, a->m_IconTime);
    EXPECT_EQ(b->m_Done, a->m_Done);
    if (a->m_Event == ceGrenade || a->m_Event == ceNewSound) EXPECT_EQ(b->m_Pos, a->m_Pos);
  }
  // Saving the loaded queue again must give the very same text, which also covers fields not
  // compared above.
  EXPECT_EQ(SavedQueue(back), saved);

  // A sector change stores only its mark, which loads as an empty queue.
  const std::string mark = SavedQueue(cam_, true);
  EXPECT_EQ(mark.find("BeginCameraQueue"), std::string::npos) << mark;
  // `back` was disabled and held four entries, so this shows that loading the mark both empties
  // the queue and enables the camera.
  EXPECT_TRUE(LoadQueue(back, mark));
  EXPECT_TRUE(back.Queue().empty());
  EXPECT_TRUE(back.Enabled());
}

TEST_F(AutoCam, AnOlderOrDamagedQueueLoadsWhatItCan) {
  A(1)->m_Position = Vec3(5, 0, 6);
  // In each entry the fifth number is the event and the sixth the actor's GUMID: "9 1" is a
  // Grenade of A(1). A text cut off inside its second entry fails but keeps the first, one without
  // BeginCameraQueue fails with nothing loaded, and an entry with a nan time is left out without
  // failing the load.
  const struct {
    const char* text;
    bool ok;
    std::vector<int> events;
  } cases[] = {
      // No switch: enabled. A Grenade entry of an older save stands at the
      // thrower's head; actor 7 is gone and event 13 is none.
      {"BeginCameraQueue 0 0 5 2.5 9 1 0 0 -1 "
       "0 0 5 2.5 3 7 0 0 -1 "
       "0 0 5 2.5 13 0 0 0 -1 "
       "0 0 3 2.5 10 2 0 0 1 2 3 EndCameraQueue",
       true,
       {ceGrenade, ceNewSound}},
      {"BeginCameraQueue 0 0 5 2.5 3 0 0 0 1 0 0 5", false, {ceWounded}},
      {"0 0 5 2.5 3 0 0 0 1", false, {}},
      {"CameraSwitchEnabled 1 BeginCameraQueue 0 0 nan 2.5 3 0 0 0 1 EndCameraQueue", true, {}},
  };
  // All cases share one camera, so each also checks that loading replaces the queue left by the
  // case before. The camera stays enabled even where the load fails.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(LoadQueue(cam_, c.text), c.ok);
    EXPECT_EQ(Events(), c.events);
    EXPECT_TRUE(cam_.Enabled());
  }
  LoadQueue(cam_, cases[0].text);
  // The old Grenade entry has no place of its own, so it gets A(1)'s position (5, 0, 6) raised by
  // 1, as a grenade posted without a place does. The sound keeps the 1 2 3 from its text.
  EXPECT_EQ(cam_.Queue().front().m_Pos, Vec3(5, 1, 6));
  EXPECT_EQ(cam_.Queue().back().m_Pos, Vec3(1, 2, 3));
}

}  // namespace
