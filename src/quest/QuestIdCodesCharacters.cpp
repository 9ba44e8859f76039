// Game functions about characters: names, health, skills, money, message
// boxes, spoken lines, the player's team and orders to go somewhere.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Monster/actors/ActorDefs.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "core/Log.h"
#include "game/GameModes.h"
#include "platform/msgbox/MessageBox.h"
#include "quest/GameScriptHost.h"
#include "quest/IdCodeSupport.h"
#include "quest/NpcTeams.h"
#include "quest/QuestHooks.h"
#include "quest/QuestRelations.h"
#include "quest/QuestTeams.h"
#include "quest/QuestWorld.h"
#include "ui/MessageBox.h"
#include "ui/ScreenManager.h"
#include "ui/TextList.h"
#include "ui/UiHooks.h"

namespace {

// Limit in bytes for the line being built, counting the text appended to it.
constexpr std::size_t kMaxPendingLine = 1023;

// 1, 2
void NameByFile(const UserFuncCall& c, bool tutorialOnly) {
  const std::string file = c.Str(0);
  // Code 1 looks for a living character only in the tutorial and otherwise goes straight to the
  // dead; code 2 looks in every game. With no living match the last dead character's name is
  // returned, or "" if there is none.
  const bool look = !tutorialOnly || GameType() == GameKind::Tutorial;
  if (ZMonster* a = look ? CharacterByFile(file) : nullptr; a && a->Name) return c.Return(std::string_view(a->Name));
  const char* dead = file.empty() ? nullptr : QuestNeighbours().DeadCharacterName(file.c_str());
  c.Return(std::string_view(dead ? dead : ""));
}
void NameByFileTutorial(const UserFuncCall& c) { NameByFile(c, true); }
void NameByFileAny(const UserFuncCall& c) { NameByFile(c, false); }
// 3
void SetNameByFile(const UserFuncCall& c) {
  const std::string name = c.Str(1);
  if (ZMonster* a = CharacterByFile(c.Str(0))) a->SetName(name.c_str());
}
// 4, 5, 6
void HealthPercent(const UserFuncCall& c) {
  ZMonster* a = CharacterByFile(c.Str(0));
  // -1 means no such character, so a script can tell it from 0, which also covers an InitHP of 0
  // or less. 30 of 40 points give 75.
  if (!a) return c.Return(-1);
  const BodyInfo& b = a->BodyInfo;
  c.Return(b.InitHP > 0 ? Saturated(double(b.HP) * 100.0 / double(b.InitHP)) : 0);
}
void InjuryCount(const UserFuncCall& c) {
  ZMonster* a = CharacterByFile(c.Str(0));
  if (!a) return;
  const BodyInfo& b = a->BodyInfo;
  c.Return(int(b.m_LegsDamaged) + int(b.m_LeftArmDamaged) + int(b.m_RightArmDamaged) + int(b.m_HeadDamaged));
}
void SetHealthPercent(const UserFuncCall& c) {
  ZMonster* a = CharacterByFile(c.Str(0));
  if (!a) return;
  const float hp = float(c.Int(1)) * 0.01f * a->BodyInfo.InitHP;
  // An unchanged or non-finite value returns before RecordCall, so repeated calls with the same
  // percentage do not fill the recording. With InitHP 80, an argument of 50 asks for about 40
  // points.
  if (!std::isfinite(hp) || hp == a->BodyInfo.HP) return;
  RecordCall(c);
  a->BodyInfo.HP = hp;
}
// 7, 8
void GetMoney(const UserFuncCall& c) { c.Return(QuestNeighbours().GetMoney()); }
void SetMoney(const UserFuncCall& c) { QuestNeighbours().SetMoney(c.Int(0)); }

// 9..54: odd codes read a skill of the character by file, even codes set it.
constexpr int kSkillOfPair[23] = {13, 25, 24, -1, 3, 4, 5, 7, 8, 9, 10, 11, 12, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23};
void Skill(const UserFuncCall& c) {
  // Two codes share a pair: 18 gives (18 - 9) / 2 = 4, which is skill 3, and the odd remainder
  // means set. Codes 15 and 16 give pair 3, whose -1 leads to the initial health value instead of
  // a skill.
  const int pair = (c.idCode - 9) / 2, skill = kSkillOfPair[pair];
  const bool set = (c.idCode - 9) % 2 == 1;
  ZMonster* a = CharacterByFile(c.Str(0));
  if (!a) {
    // Reading from a missing character answers -1; setting one does nothing.
    if (!set) c.Return(-1);
    return;
  }
  SkillInfo& s = a->SkillInfo;
  if (skill < 0) {
    // The initial value of health.
    if (set)
      s.InitialValues[0] = c.Int(1);
    else
      c.Return(s.InitialValues[0]);
  } else if (set) {
    s.Set(skill, c.Int(1));
  } else {
    c.Return(s.Get(skill));
  }
}

// 55, 56
void ShowMessage(const UserFuncCall& c) { MessageBoxWindow::Show(c.Str(0).c_str(), mbOk); }
void AskYesNo(const UserFuncCall& c) {
  c.Return(MessageBoxWindow::Show(c.Str(0).c_str(), mbYes | mbNo) == mbYes ? 1 : 0);
}

// 57..60: the tutorial box, built a line at a time, and the history of
// the lines it showed (newest first).
constexpr std::uint32_t kTutorialYellow = 0xFFFFFF00u;

// The newest line waits in pending so that 59 can still extend it; the next 58 or 60 moves it into
// the box. Calls 58 "A", 59 "B", 58 "C", 60 show an empty line, "AB" and "C". Once 60 runs, the
// box belongs to RunModal and the next 58 or 60 makes another.
struct TutorialBox {
  std::unique_ptr<MessageBoxWindow> box;
  // The box 60 runs (it is forgotten as box then).
  MessageBoxWindow* shown = nullptr;
  std::string pending;
  bool hasPending = false;
  std::vector<std::string> history;
  // Replaces and so destroys a box not yet shown, and drops its waiting line, which would
  // otherwise turn up in the new box.
  void Make(int buttons) {
    box = MessageBoxWindow::Create(buttons);
    pending.clear();
    hasPending = false;
  }
  void AddPending() {
    if (hasPending) AddMessageLine(pending.c_str());
    pending.clear();
    hasPending = false;
  }
  void SetPending(std::string s) {
    if (s.size() > kMaxPendingLine) s.resize(kMaxPendingLine);
    pending = std::move(s);
    hasPending = true;
  }
  // 58 and 60: a new box starts with an empty line; one being shown starts
  // its lines again.
  void MakeOrReset() {
    if (!box) {
      Make(mbOk);
      // This first line also empties the history, because AddMessageLine starts it anew when the
      // box has no lines.
      AddMessageLine("");
    } else if (box.get() == MessageBoxWindow::Running() && box->Text()) {
      box->Text()->Clear();
    }
  }
};
TutorialBox g_tutorial;

// The mask lets only the four known button bits through, whatever the script passes.
void NewMessageBox(const UserFuncCall& c) { g_tutorial.Make(c.Int(0) & (mbYes | mbNo | mbOk | mbCancel)); }
void MessageBoxLine(const UserFuncCall& c) {
  g_tutorial.MakeOrReset();
  // The previous line must go into the box before SetPending overwrites it.
  g_tutorial.AddPending();
  g_tutorial.SetPending(c.Str(0));
}
void MessageBoxAppend(const UserFuncCall& c) {
  // With nothing waiting, the text becomes a new line. No box is made here; the line waits for 58
  // or 60, and 57 would discard it.
  g_tutorial.SetPending(g_tutorial.hasPending ? g_tutorial.pending + c.Str(0) : c.Str(0));
}
void RunMessageBox(const UserFuncCall& c) {
  g_tutorial.MakeOrReset();
  g_tutorial.AddPending();
  // Ownership leaves g_tutorial before the box runs, so a script call made meanwhile builds a
  // separate box. The plain pointer in shown marks that a box is running and is cleared as soon as
  // RunModal returns.
  std::unique_ptr<MessageBoxWindow> box = std::move(g_tutorial.box);
  g_tutorial.shown = box.get();
  const int answer = MessageBoxWindow::RunModal(std::move(box));
  g_tutorial.shown = nullptr;
  c.Return(answer);
}

// 61..63: speech through the streamed-sound player, lines in the actor's panel.
bool SpeechPath(const std::string& sound, std::string& path) {
  // On false, path is left as it was, so callers may use it only after true.
  if (sound.empty() || !IsSafeDataName(sound.c_str(), "Speech")) return false;
  path = "Sounds\\" + sound;
  return true;
}
void PlaySpeech(const UserFuncCall& c) {
  std::string path;
  if (SpeechPath(c.Str(0), path)) quest_world::PlayStreamedSound(path.c_str());
}
void SayLine(const UserFuncCall& c, float seconds, int colour, bool pause) {
  QuestHooks& h = QuestNeighbours();
  const std::string text = c.Str(1);
  // Without such an actor no line is shown, but the pause below still applies.
  if (ZMonster* a = CharacterOrActor(c.Str(0))) h.ShowLastPhrase(a, text.c_str(), seconds, colour);
  UiHooks& ui = GetUiHooks();
  if (!pause || IsMultiplayerGame()) return;
  // A pause the player asked for stays his: the game paused or
  // system-paused without a hard pause is left alone.
  const int bits = ui.PauseBits();
  // The bit of value 2 is the hard pause. Bits 1 or 4 without it return here; 0 goes on to pause,
  // and so does 3, where the hard pause is already set.
  if ((bits & 2) == 0 && (bits & 7) != 0) return;
  ui.SetHardPause(true);
}
void SayWithSpeech(const UserFuncCall& c) {
  std::string path;
  float seconds = 2.0f;
  if (SpeechPath(c.Str(2), path)) {
    const float length = quest_world::StreamLength(path.c_str());
    // The line stays for the length of the sound but at least 2 seconds: 5.5 stays 5.5, 1.2
    // becomes 2. A NaN or infinite length keeps the 2 seconds too.
    if (std::isfinite(length) && length > seconds) seconds = length;
    quest_world::PlayStreamedSound(path.c_str());
  }
  SayLine(c, seconds, c.Int(3), c.Int(4) != 0);
}
// Argument 2 is the time in seconds here, held to 0 to 3600, where 62 has the sound's name;
// arguments 3 and 4 mean the same in both.
void Say(const UserFuncCall& c) { SayLine(c, float(std::clamp(c.Int(2), 0, 3600)), c.Int(3), c.Int(4) != 0); }
// 64
void QuestAssert(const UserFuncCall& c) {
  plat::msgbox::MessageBox(c.Str(0).c_str(), "SQ Quest system assert", plat::msgbox::MB_ICONWARNING);
}
// 66..68
void SetHudInfoText(const UserFuncCall& c) {
  // The text is dropped, not kept for later, when another screen is open.
  if (ScreenManager::OpenScreen() == ScreenId::MainHud) QuestNeighbours().SetInfoText(c.Str(0).c_str(), c.Int(1));
}
void PlaceSideSquads(const UserFuncCall& c) { QuestNeighbours().BringInSidePatrols(c.Int(0)); }
void SquadMembersHostile(const UserFuncCall& c) {
  QuestNeighbours().SquadMembersHostile(c.Int(0));
  RecomputeRelations();
}
// 81..83
void RemoveTeamMember(const UserFuncCall& c) { RemoveQuestCharacter(c.Str(0).c_str()); }
void AddTeamMember(const UserFuncCall& c) { JoinQuestCharacter(c.Str(0).c_str()); }
void SetDismissedQuestSide(const UserFuncCall& c) { QuestNeighbours().SetDismissedQuestSide(c.Int(0)); }
// 86
void AddNpcTeamMember(const UserFuncCall& c) {
  const int t = FindOrAddTeam(c.Str(0));
  if (t < 0) return;
  auto& members = NamedTeams()[std::size_t(t)].members;
  const std::string name = c.Str(1);
  if (std::find(members.begin(), members.end(), name) != members.end()) return;
  // A full team is refused before the actor is looked up.
  if (int(members.size()) >= kMaxTeamMembers) return;
  ZMonster* a = CharacterByFile(c.Str(2));
  if (a && a->Name) members.emplace_back(a->Name);
}
// 89, 90
void GoToCharacter(const UserFuncCall& c, bool run) {
  ZMonster* who = CharacterByName(c.Str(0));
  ZMonster* to = CharacterByName(c.Str(1));
  // Both must be in the character list, as CharacterByName does not search the level's actors.
  if (who && to) QuestNeighbours().GoToCharacter(who, to, run);
}
void RunToCharacter(const UserFuncCall& c) { GoToCharacter(c, true); }
void WalkToCharacter(const UserFuncCall& c) { GoToCharacter(c, false); }

}  // namespace

void AddMessageLine(const char* text) {
  TextList* lines = g_tutorial.box ? g_tutorial.box->Text() : nullptr;
  // Without a box the text is dropped and does not enter the history either.
  if (!lines) return;
  // The first line of an empty box starts a new history, so it holds the lines of one box only.
  if (lines->Count() == 0) g_tutorial.history.clear();
  lines->AddLine(text ? text : "", kTutorialYellow, lines->m_Font, 0);
  g_tutorial.history.insert(g_tutorial.history.begin(), text ? text : "");
}

int ShowMessageHistory() {
  // Refuses while 60 runs its box, and when there is nothing to show; 0 then stands for no answer.
  if (g_tutorial.shown || g_tutorial.history.empty()) return 0;
  std::unique_ptr<MessageBoxWindow> box = MessageBoxWindow::Create(mbOk);
  if (!box || !box->Text()) return 0;
  // The history is newest first, so it is walked backwards to put the oldest line on top. AddLine
  // is called directly because AddMessageLine would clear and refill the history being read.
  for (auto it = g_tutorial.history.rbegin(); it != g_tutorial.history.rend(); ++it)
    box->Text()->AddLine(it->c_str(), kTutorialYellow, box->Text()->m_Font, 0);
  return MessageBoxWindow::RunModal(std::move(box));
}

const std::vector<std::string>& MessageHistory() { return g_tutorial.history; }

// Drops the box under construction and its waiting line; the history and a box being shown are
// left alone.
void ForgetQuestMessageBox() {
  g_tutorial.box.reset();
  g_tutorial.pending.clear();
  g_tutorial.hasPending = false;
}

void RegisterCharacterIdCodes() {
  static constexpr IdCodeEntry kTable[] = {
      {1, NameByFileTutorial, kNotRecorded},
      {2, NameByFileAny, kNotRecorded},
      {3, SetNameByFile, kNotRecorded},
      {4, HealthPercent, kNotRecorded},
      {5, InjuryCount, kNotRecorded},
      {6, SetHealthPercent, kNotRecorded},  // recorded when it changes health
      {7, GetMoney, kNotRecorded},
      {8, SetMoney, kNotRecorded},
      {55, ShowMessage, kNotRecorded},
      {56, AskYesNo, kNotRecorded},
      {57, NewMessageBox, kNotRecorded},
      {58, MessageBoxLine, kNotRecorded},
      {59, MessageBoxAppend, kNotRecorded},
      {60, RunMessageBox, kNotRecorded},
      {61, PlaySpeech, kNotRecorded},
      {62, SayWithSpeech, kRecorded},
      {63, Say, kRecorded},
      {64, QuestAssert, kNotRecorded},
      {66, SetHudInfoText, kNotRecorded},
      {67, PlaceSideSquads, kNotRecorded},
      {68, SquadMembersHostile, kRecorded},
      {81, RemoveTeamMember, kRecorded},
      {82, AddTeamMember, kRecorded},
      {83, SetDismissedQuestSide, kRecorded},
      {86, AddNpcTeamMember, kRecorded},
      {89, RunToCharacter, kRecorded},
      {90, WalkToCharacter, kRecorded},
  };
  RegisterIdCodes(kTable);
  // One handler serves all 46 codes and tells them apart by idCode. Skill does not check its
  // index, so the range must fit the 23 pairs of kSkillOfPair: 54 gives the last index, 22, and 55
  // would read past the end.
  for (int id = 9; id <= 54; ++id) GameScriptHost::Register(id, Skill, false);
}
