// The network screens' rules that need no screen: which provider a screen
// starts with, the device cursor, the session table's rows, the status
// dots, the loading line and the statistics card's figures.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "MultiPlayer/Manager.h"
#include "MultiPlayer/NetProviders.h"
#include "MultiPlayer/Scenario.h"
#include "menus/MultiplayerScreens.h"

namespace {

// Provider 0 is TCP/IP, 1 the modem and -1 none. The field is cleared when a known provider was
// remembered but is absent, even if nothing can replace it; a remembered value other than 0 and 1
// leaves it alone.
TEST(NetProviders, TheRememberedProviderOrTheOtherOne) {
  const struct {
    int last;
    bool tcpip, modem;
    ProviderChoice want;
  } kCases[] = {
      {0, true, true, {0, false}},    {1, true, true, {1, false}},
      {0, false, true, {1, true}},    // no TCP/IP: the modem, and the port no longer fits
      {1, true, false, {0, true}},    // Linux: no modem, TCP/IP instead
      {0, false, false, {-1, true}},  // nothing at all
      {7, true, true, {-1, false}},   // an unknown value chooses nothing and keeps the field
      {-1, true, false, {-1, false}},
  };
  for (const auto& c : kCases) {
    const ProviderChoice got = ChooseProvider(c.last, c.tcpip, c.modem);
    EXPECT_EQ(got.provider, c.want.provider) << c.last << c.tcpip << c.modem;
    EXPECT_EQ(got.clearField, c.want.clearField) << c.last << c.tcpip << c.modem;
  }
}

TEST(NetProviders, EveryInterfaceComesFirst) {
  // The label passed in becomes the name of entry 0, whose empty address stands for all interfaces
  // together. The loop below starts at 1 because each further device must carry an address of its
  // own.
  const ProviderInfo info = ListProviders("All interfaces");
  ASSERT_TRUE(info.tcpip);
  ASSERT_FALSE(info.tcpDevices.empty());
  EXPECT_EQ(info.tcpDevices[0].name, "All interfaces");
  EXPECT_EQ(info.tcpDevices[0].address, "");
  EXPECT_FALSE(info.modem) << "no modem on this system";
  for (std::size_t i = 1; i < info.tcpDevices.size(); ++i)
    EXPECT_NE(info.tcpDevices[i].address, "") << info.tcpDevices[i].name;
}

TEST(DeviceCursor, UpAndDownCrossIntoTheOtherProvider) {
  // Three TCP/IP devices (0 to 2) and two modem devices (0 and 1) behave as one list with TCP/IP
  // on top, so the crossing lies between TCP/IP 2 and modem 0.
  auto cursor = [](int provider, int index, bool modemOff = false, bool tcpOff = false) {
    DeviceCursor c;
    c.provider = provider;
    c.index = index;
    c.tcpCount = 3;
    c.modemCount = 2;
    c.modemDisabled = modemOff;
    c.tcpDisabled = tcpOff;
    return c;
  };
  // Keys are virtual key codes: 40 is down, 38 up and 37 left. At either end of the joined list,
  // or where the other provider is disabled, the cursor stays put instead of wrapping; an index of
  // -1 is left as it is.
  const struct {
    const char* what;
    DeviceCursor from;
    int key;
    int provider, index;
  } kCases[] = {
      {"down within TCP/IP", cursor(0, 0), 40, 0, 1},
      {"down past the last TCP/IP device", cursor(0, 2), 40, 1, 0},
      {"down past it with the modem off", cursor(0, 2, true), 40, 0, 2},
      {"down within the modem", cursor(1, 0), 40, 1, 1},
      {"down on the last modem device", cursor(1, 1), 40, 1, 1},
      {"up within TCP/IP", cursor(0, 2), 38, 0, 1},
      {"up on the first TCP/IP device", cursor(0, 0), 38, 0, 0},
      {"up from the first modem device", cursor(1, 0), 38, 0, 2},
      {"up from it with TCP/IP off", cursor(1, 0, false, true), 38, 1, 0},
      {"no provider list", cursor(0, -1), 40, 0, -1},
      {"another key", cursor(0, 1), 37, 0, 1},
  };
  for (const auto& c : kCases) {
    const DeviceCursor got = MoveDevice(c.from, c.key);
    EXPECT_EQ(got.provider, c.provider) << c.what;
    EXPECT_EQ(got.index, c.index) << c.what;
  }
}

TEST(SessionRows, AKnownHostIsUpdatedAndANinthReplacesTheFirst) {
  std::vector<SessionRow> rows;
  // With -1 nothing is selected yet; only then does a new row take the selection, so hosts 1001 to
  // 1007 leave it at 0.
  int selected = -1;
  for (int id = 1000; id < 1008; ++id)
    EXPECT_EQ(PutSessionRow(rows, MakeSessionRow(id, "h" + std::to_string(id), 20, 0, "s"), &selected), id - 1000);
  EXPECT_EQ(selected, 0) << "the first host found becomes the selection";
  ASSERT_EQ(rows.size(), 8u);

  // A known host answers again: its row changes in place.
  EXPECT_EQ(PutSessionRow(rows, MakeSessionRow(1003, "h1003", 2500, 2, "s"), &selected), 3);
  EXPECT_EQ(rows.size(), 8u);
  // Only the first three characters are compared, so the test does not depend on what follows the
  // number in that cell.
  EXPECT_EQ(rows[3].cells[1].substr(0, 3), "999") << "the round trip is cut at 999";

  // A ninth host overwrites the first row; the selection stays.
  EXPECT_EQ(PutSessionRow(rows, MakeSessionRow(1008, "h1008", 5, 0, "s"), &selected), 0);
  // The selection is a row index and not a host id: it still says 0, but that row now belongs to
  // host 1008 instead of 1000.
  EXPECT_EQ(rows[0].id, 1008);
  EXPECT_EQ(rows[0].cells[0], "h1008");
  EXPECT_EQ(rows.size(), 8u);
  EXPECT_EQ(selected, 0);
}

// The figures fit the whole part of seconds times 1.5, taken modulo 4: 0.6 gives 0.9 and no dot,
// 0.7 gives 1.05 and one, 2.7 gives 4.05, which wraps to none. A negative time shows none.
TEST(StatusDots, ZeroToThreeDotsOneAndAHalfTimesASecond) {
  const struct {
    float seconds;
    int dots;
  } kCases[] = {{0, 0}, {0.6f, 0}, {0.7f, 1}, {1.4f, 2}, {2.0f, 3}, {2.7f, 0}, {-1, 0}};
  for (const auto& c : kCases) EXPECT_EQ(StatusDots(c.seconds), c.dots) << c.seconds;
}

TEST(LoadingNames, JoinedWithCommasAndTheLastWithAnd) {
  EXPECT_EQ(LoadingNamesLine({}), "");
  EXPECT_EQ(LoadingNamesLine({"Ann"}), "Ann");
  EXPECT_EQ(LoadingNamesLine({"Ann", "Bob"}), "Ann and Bob");
  EXPECT_EQ(LoadingNamesLine({"Ann", "Bob", "Cy"}), "Ann, Bob and Cy");
}

// The second argument picks the form: true for one fighter's card, false for the totals. The same
// idle figures go through both, so the differences in text and colour come from that flag alone.
TEST(StatsFigures, CardsGreyWhatNeverHappenedTotalsPrintEverything) {
  FighterFigures idle;
  const std::vector<StatsLine> card = FigureLines(idle, true);
  ASSERT_EQ(card.size(), 4u);
  EXPECT_EQ(card[0].value, "0 of 0 (0%)") << "no shots: no division";
  EXPECT_EQ(card[0].valueColour, kStatsGrey);
  EXPECT_EQ(card[1].value, "0 (0)");
  EXPECT_EQ(card[1].labelColour, kStatsGrey);
  EXPECT_EQ(card[2].valueColour, kStatsGrey);
  EXPECT_EQ(card[3].value, "0") << "a luck of exactly 0 on a card";
  EXPECT_EQ(card[3].valueColour, kStatsGrey);
  EXPECT_EQ(card[3].labelColour, kStatsBlack);

  const std::vector<StatsLine> totals = FigureLines(idle, false);
  EXPECT_EQ(totals[3].value, "+0.0") << "the totals print a luck of 0 like any other";
  EXPECT_EQ(totals[3].valueColour, kStatsBlack);
  EXPECT_EQ(totals[0].valueColour, kStatsBlack);

  // Three hits in 7 shots are 42.86 percent, cut to 42 and not rounded to 43. The luck of -1.25
  // lies exactly half way between -1.2 and -1.3, and rounding halves away from zero would fail
  // here.
  FighterFigures shooter{7, 3, 2, 3, 1, -1.25f};
  const std::vector<StatsLine> busy = FigureLines(shooter, true);
  EXPECT_EQ(busy[0].value, "3 of 7 (42%)") << "the whole part of the percentage";
  EXPECT_EQ(busy[0].valueColour, kStatsBlack);
  EXPECT_EQ(busy[1].value, "2 (3)");
  EXPECT_EQ(busy[2].value, "1");
  EXPECT_EQ(busy[3].value, "-1.2");
  EXPECT_EQ(busy[3].valueColour, kStatsRed);
}

// The clock drops fractions and has no hours field, so 3725 seconds are 62 minutes and 5 seconds.
// The share is the first time over the second, 30 / 40 = 75.0%, but a 0 on either side gives
// 100.0%, which also avoids dividing by 0.
TEST(StatsFigures, ClockShareAndTabs) {
  EXPECT_EQ(MatchClock(0), "00:00");
  EXPECT_EQ(MatchClock(61.9f), "01:01");
  EXPECT_EQ(MatchClock(3725), "62:05");
  EXPECT_EQ(MatchClock(-3), "00:00");
  EXPECT_EQ(UnpausedShare(0, 50), "100.0%") << "nothing ran unpaused yet";
  EXPECT_EQ(UnpausedShare(30, 40), "75.0%");
  EXPECT_EQ(UnpausedShare(5, 0), "100.0%");

  // Three participants: Tab cycles over the first three only.
  EXPECT_EQ(NextStatsTab(0, 3), 1);
  // Tab 2 is the last of three and wraps to 0. Tab 64 lies outside the participants and also goes
  // to 0, unless there are none, when the current tab is kept.
  EXPECT_EQ(NextStatsTab(2, 3), 0);
  EXPECT_EQ(NextStatsTab(64, 3), 0);
  EXPECT_EQ(NextStatsTab(64, 0), 64);
}

// Only the slots below the number of soldiers count. With 3 soldiers, {0,1,0,1,1,1} has just slot
// 1 in use, because the flags of slots 3 to 5 have nobody behind them; switching slot 1 off is
// therefore refused. The result tells whether anything changed, so setting a slot to what it
// already is returns false.
TEST(SoldierSlots, ARoleKeepsOneSoldierAtLeast) {
  using Slots = std::array<bool, 6>;
  const struct {
    const char* what;
    Slots before;
    int soldiers, slot;
    bool on, taken;
    Slots after;
  } kCases[] = {
      {"off", {1, 1, 1, 1, 1, 1}, 3, 1, false, true, {1, 0, 1, 1, 1, 1}},
      {"on again", {1, 0, 1, 1, 1, 1}, 3, 1, true, true, {1, 1, 1, 1, 1, 1}},
      {"the last one stays", {0, 1, 0, 1, 1, 1}, 3, 1, false, false, {0, 1, 0, 1, 1, 1}},
      {"a slot without a soldier", {1, 1, 1, 1, 1, 1}, 3, 4, false, false, {1, 1, 1, 1, 1, 1}},
      {"no change", {1, 1, 1, 1, 1, 1}, 3, 0, true, false, {1, 1, 1, 1, 1, 1}},
      {"outside 0..5", {1, 1, 1, 1, 1, 1}, 6, 6, false, false, {1, 1, 1, 1, 1, 1}},
  };
  for (const auto& c : kCases) {
    Slots slots = c.before;
    EXPECT_EQ(SwitchSoldierSlot(slots, c.soldiers, c.slot, c.on), c.taken) << c.what;
    EXPECT_EQ(slots, c.after) << c.what;
  }
}

// The colour steps modulo the side count, capped at 8, and goes one further only if all roles
// would end up alike. In the first row role 0 may share colour 1 with role 1, since role 2
// differs. With 12 sides, 7 + 1 wraps to 0, which matches the only other role, so the result is 1.
TEST(RoleColours, StepThroughTheSideCountAndAvoidOneColourForAll) {
  const struct {
    const char* what;
    std::vector<int> colours;
    int role, dir, sides, want;
  } kCases[] = {
      {"forward", {0, 1, 2}, 0, 1, 4, 1},
      {"wraps at the side count", {3, 1, 2}, 0, 1, 4, 0},
      {"backward wraps too", {0, 1}, 0, -1, 3, 2},
      {"would match the only other role: one further", {0, 1}, 0, 1, 3, 2},
      {"two sides, two roles: back to itself", {0, 1}, 0, 1, 2, 0},
      {"at most eight colours", {7, 0}, 0, 1, 12, 1},
      {"no such role", {0, 1}, 5, 1, 4, -1},
  };
  for (const auto& c : kCases) EXPECT_EQ(StepRoleColour(c.colours, c.role, c.dir, c.sides), c.want) << c.what;
}

TEST(LobbySettings, ReadBackIntoTheScenarioAndRefuseTheRest) {
  Scenario& sc = CurrentScenario();
  // The scenario is shared by the whole program, so it is copied here and put back at the end. The
  // first row also relies on its pause time and time limit being 0 at the start.
  const Scenario before = sc;
  const struct {
    int sub;
    float value;
    bool taken;
    int hours, minutes;
    float pause, limit;
  } kCases[] = {
      {1, 7.5f, true, 7, 30, 0, 0},    // the start time as hours
      {1, 24.0f, true, 0, 0, 0, 0},    // midnight again
      {1, 24.5f, false, 0, 0, 0, 0},   // past the day
      {2, 90, true, 0, 0, 90, 0},      // pause time
      {3, 600, true, 0, 0, 90, 600},   // time limit
      {3, -1, false, 0, 0, 90, 600},   // no negative time
      {2, NAN, false, 0, 0, 90, 600},  // nor one that is no number
      {9, 5, false, 0, 0, 90, 600},    // no such setting
  };
  // The rows build on each other: a refused setting must leave the scenario as the rows before it
  // made it, so the pause time of 90 is still expected in the last row.
  for (const auto& c : kCases) {
    const std::vector<std::uint8_t> p = LobbySettingPayload(c.sub, c.value);
    EXPECT_EQ(ApplyLobbySetting(p.data(), p.size()), c.taken) << c.sub << " " << c.value;
    EXPECT_EQ(sc.hours, c.hours) << c.sub << " " << c.value;
    EXPECT_EQ(sc.minutes, c.minutes) << c.sub << " " << c.value;
    EXPECT_EQ(sc.rules.pauseTime, c.pause) << c.sub << " " << c.value;
    EXPECT_EQ(sc.rules.timeLimit, c.limit) << c.sub << " " << c.value;
    if (c.sub == 1 && c.taken) sc.hours = sc.minutes = 0;
  }
  const std::vector<std::uint8_t> cut = {3, 0, 0};
  EXPECT_FALSE(ApplyLobbySetting(cut.data(), cut.size())) << "a payload cut short";
  sc = before;
}

TEST(LobbySettings, RuleFlagsAndPauseSpeedTravelInTheirForms) {
  Scenario& sc = CurrentScenario();
  const Scenario before = sc;
  // Sub-type 7 is 3 bytes, 8 is 6 (a flag and the speed).
  const std::vector<std::uint8_t> flags = LobbyRuleFlagsPayload(true, false);
  EXPECT_EQ(flags, (std::vector<std::uint8_t>{7, 1, 0}));
  ASSERT_TRUE(ApplyLobbySetting(flags.data(), flags.size()));
  EXPECT_TRUE(sc.rules.timeOutPenalty);
  EXPECT_FALSE(sc.rules.sharedPause);
  const std::vector<std::uint8_t> slomo = LobbySlomoPayload(0.25f);
  // Checked before the flag at index 1 is read: the six bytes are the sub-type, the flag and a
  // speed of four bytes.
  ASSERT_EQ(slomo.size(), 6u);
  EXPECT_EQ(slomo[1], 1) << "the flag is set for a speed above 0";
  ASSERT_TRUE(ApplyLobbySetting(slomo.data(), slomo.size()));
  EXPECT_TRUE(sc.rules.slomo);
  EXPECT_FLOAT_EQ(sc.rules.slomoSpeed, 0.25f);
  const std::vector<std::uint8_t> off = LobbySlomoPayload(0);
  EXPECT_EQ(off[1], 0);
  ASSERT_TRUE(ApplyLobbySetting(off.data(), off.size()));
  EXPECT_FALSE(sc.rules.slomo) << "a speed of 0 stops the game in a pause";
  // The payload is built for a bad speed as well; the refusal comes from the receiving side. NAN
  // needs its own case because it compares false with everything, so a check for "below 0 or above
  // 1" would let it through.
  for (const float bad : {-0.5f, 2.0f, float(NAN)}) {
    const std::vector<std::uint8_t> p = LobbySlomoPayload(bad);
    EXPECT_FALSE(ApplyLobbySetting(p.data(), p.size())) << bad;
  }
  const std::vector<std::uint8_t> shortFlags = {7, 1};
  EXPECT_FALSE(ApplyLobbySetting(shortFlags.data(), shortFlags.size()));
  sc = before;
}

// The server answers a granted role or soldier with the same change as a
// setting; a client takes it for the side and role named, and refuses one
// naming what is not there.
TEST(LobbySettings, AGrantedRoleOrSoldierIsTakenAsTheServerSentIt) {
  Scenario& sc = CurrentScenario();
  const Scenario before = sc;
  MultiPlayerManager* savedManager = gMultiPlayer;
  MultiPlayerManager mp;
  // Points the global at a manager on this test's stack, so it has to be put back before the
  // function returns.
  gMultiPlayer = &mp;
  while (mp.SideCount() < 2) mp.AddSide(true);
  // Sides are numbered from 0, so the count itself is the first number that names no side.
  const int pastTheSides = mp.SideCount();
  mp.Side(0)->m_Player.assignedToRole = 0;
  sc.roles.assign(2, ScenarioRole());
  const struct {
    const char* what;
    std::vector<std::uint8_t> change;
    bool taken;
    int side1Role;    // side 1's role after it
    bool role1Slot5;  // role 1's last soldier switched on after it
  } kCases[] = {
      {"side 1 plays role 1", RoleRequestPayload(1, 1), true, 1, true},
      {"role 1's last soldier stays home", SoldierRequestPayload(1, 5, false), true, 1, false},
      {"and comes along again", SoldierRequestPayload(1, 5, true), true, 1, true},
      {"side 1 gives its role up", RoleRequestPayload(1, -1), true, -1, true},
      {"no such side", RoleRequestPayload(pastTheSides, 0), false, -1, true},
      {"no role 2", RoleRequestPayload(1, 2), false, -1, true},
      {"a role below none", RoleRequestPayload(1, -2), false, -1, true},
      {"no slot 6", SoldierRequestPayload(1, 6, false), false, -1, true},
      {"a soldier of no role", SoldierRequestPayload(2, 0, false), false, -1, true},
      {"a role cut short", {0, 1, 1, 0}, false, -1, true},
      {"a soldier with a byte too many", {4, 1, 5, 0, 0}, false, -1, true},
  };
  // Changes add up from row to row. After the fourth, side 1 has no role (-1) and the soldier is
  // switched on again; the refused rows that follow must leave both so. Payloads of the wrong
  // length are refused whether too short or too long.
  for (const auto& c : kCases) {
    EXPECT_EQ(ApplyLobbyChange(c.change.data(), c.change.size()), c.taken) << c.what;
    EXPECT_EQ(mp.Side(1)->m_Player.assignedToRole, c.side1Role) << c.what;
    EXPECT_EQ(sc.roles[1].slots[5], c.role1Slot5) << c.what;
  }
  EXPECT_EQ(mp.Side(0)->m_Player.assignedToRole, 0) << "another side changed";
  gMultiPlayer = savedManager;
  sc = before;
}

// The speeds fit 0.01 + 0.99 * t * t with t = (position - 0.01) / 0.99. Position 0.5 gives t =
// 0.495 and so 0.2525, which leaves the slow speeds more of the slider's travel.
TEST(LobbySettings, TheSliderShowsTheSpeedItGave) {
  const struct {
    float position, speed;
  } kCases[] = {
      {0.0f, 0.0f},     // off
      {0.009f, 0.0f},   // still off below 0.01
      {0.01f, 0.01f},   // the slowest
      {0.5f, 0.2525f},  // the curve's middle
      {1.0f, 1.0f},     // full speed
  };
  for (const auto& c : kCases) {
    // The way back is tested only for a speed above 0: each position below 0.01 gives 0, so 0.009
    // cannot be recovered from its speed.
    const float speed = SlomoSpeedOfSlider(c.position);
    EXPECT_NEAR(speed, c.speed, 1e-3f) << c.position;
    // Shown again, the slider stands where it was put.
    if (speed > 0) EXPECT_NEAR(SliderOfSlomoSpeed(speed, true), c.position, 1e-3f) << c.position;
  }
  EXPECT_EQ(SliderOfSlomoSpeed(0.5f, false), 0.0f) << "the flag off shows 0";
}

}  // namespace
