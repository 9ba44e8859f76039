/*
 * Works out values and texts for the network screens without drawing or keeping state: cursor
 * moves, session rows, statistics lines and clocks. Results come from the arguments, and the texts
 * also from the local strings. PutSessionRow is the exception that changes its caller's data,
 * namely the rows and the selection.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/LocalStrings.h"
#include "menus/MultiplayerScreens.h"

DeviceCursor MoveDevice(DeviceCursor c, int key) {
  if (c.index < 0) return c;
  if (key == 38) {
    if (c.index > 0) {
      --c.index;
    } else if (c.provider == 1 && !c.tcpDisabled && c.tcpCount > 0) {
      // Up from the first modem device lands on the last TCP/IP one: with 3 of them, modem 0
      // becomes TCP/IP 2.
      c.provider = 0;
      c.index = c.tcpCount - 1;
    }
  } else if (key == 40) {
    if (c.provider == 0) {
      // Down past the last TCP/IP device goes to modem 0; if the modem is disabled or has no
      // devices, the cursor stays.
      if (c.index + 1 < c.tcpCount) {
        ++c.index;
      } else if (!c.modemDisabled && c.modemCount > 0) {
        c.provider = 1;
        c.index = 0;
      }
    } else if (c.provider == 1 && c.index + 1 < c.modemCount) {
      ++c.index;
    }
  }
  return c;
}

int PutSessionRow(std::vector<SessionRow>& rows, const SessionRow& row, int* selectedRow) {
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].id == row.id) {
      rows[i] = row;
      return int(i);
    }
  if (rows.size() < 8) {
    rows.push_back(row);
    // The row is already in the table here, so size minus 1 is its index. selectedRow may be null.
    if (selectedRow && *selectedRow < 0) *selectedRow = int(rows.size()) - 1;
    return int(rows.size()) - 1;
  }
  rows[0] = row;
  return 0;
}

SessionRow MakeSessionRow(int id, const std::string& name, int roundTripMs, int matchState,
                          const std::string& sessionName) {
  SessionRow r;
  r.id = id;
  r.cells[0] = name;
  // Times are held to three digits: 1500 reads 999, and a negative one reads 0.
  r.cells[1] = std::to_string(std::clamp(roundTripMs, 0, 999)) + GetLocalString(578, " ms");
  r.cells[2] = GetLocalString(matchState == 0 ? 576 : 577, "");
  r.cells[3] = sessionName;
  return r;
}

// The count grows by 1.5 a second and wraps after 3: 2 s gives 3 dots, 2.7 s gives int(4.05) % 4,
// so 0.
int StatusDots(float seconds) { return seconds <= 0 ? 0 : int(1.5f * seconds) % 4; }

std::string LoadingNamesLine(const std::vector<std::string>& names) {
  if (names.empty()) return std::string();
  std::string line = GetLocalString(580, "");
  for (std::size_t i = 0; i < names.size(); ++i) {
    // With the fallback text, three names read "A, B and C" and two read "A and B".
    if (i > 0) line += i + 1 == names.size() ? GetLocalString(581, " and ") : ", ";
    line += names[i];
  }
  return line;
}

namespace {

std::string Printed(const char* format, double v) {
  char b[64];
  std::snprintf(b, sizeof b, format, v);
  return b;
}

}  // namespace

std::vector<StatsLine> FigureLines(const FighterFigures& f, bool card) {
  std::vector<StatsLine> out(4);
  // The product is taken in double, so many hits can't overflow an int. The result is cut, not
  // rounded: 7 of 9 gives 77.
  const int percent = f.shots > 0 ? int(double(f.hits) * 100 / f.shots) : 0;
  out[0] = {GetLocalString(538, ""), FormatLocal(539, "%d of %d (%d%%)", f.hits, f.shots, percent), kStatsBlack,
            kStatsBlack};
  out[1] = {GetLocalString(540, ""), std::to_string(f.hostileKills) + " (" + std::to_string(f.kills) + ")", kStatsBlack,
            kStatsBlack};
  out[2] = {GetLocalString(541, ""), std::to_string(f.grenades), kStatsBlack, kStatsBlack};
  out[3] = {GetLocalString(542, ""), Printed("%+.1f", f.luck), kStatsBlack, f.luck < 0 ? kStatsRed : kStatsBlack};
  if (card) {
    if (f.shots < 1) out[0].labelColour = out[0].valueColour = kStatsGrey;
    if (f.kills < 1) out[1].labelColour = out[1].valueColour = kStatsGrey;
    if (f.grenades < 1) out[2].labelColour = out[2].valueColour = kStatsGrey;
    // An exact 0 would print as "+0.0"; only the value turns grey, the label stays black.
    if (f.luck == 0) {
      out[3].value = "0";
      out[3].valueColour = kStatsGrey;
    }
  }
  return out;
}

std::string MatchClock(float seconds) {
  // NaN, infinity and negative times count as 0, since converting them to int could be undefined.
  // 125.9 becomes 125 and reads "02:05"; from 100 minutes on the first number simply grows wider.
  const int whole = std::isfinite(seconds) && seconds > 0 ? int(seconds) : 0;
  char b[32];
  std::snprintf(b, sizeof b, "%02d:%02d", whole / 60, whole % 60);
  return b;
}

std::string UnpausedShare(float unpaused, float elapsed) {
  // 90 of 120 seconds gives 75.0; the test on elapsed also prevents a division by zero.
  const double share = unpaused > 0 && elapsed > 0 ? double(unpaused) * 100 / elapsed : 100.0;
  char b[32];
  std::snprintf(b, sizeof b, "%3.1f%%", share);
  return b;
}

int NextStatsTab(int current, int count) {
  if (count <= 0) return current;
  // A tab outside the range, such as the 64 that stands for none, starts again at the first.
  if (current < 0 || current >= count) return 0;
  return (current + 1) % count;
}
