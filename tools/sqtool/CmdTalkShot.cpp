// sqtool talkshot: a conversation of the game folder's quest program on the
// dialogue screen, drawn off-screen: the listener's room is shown and a rule
// pass runs, as the game's StartTalk does; every step of the talk is drawn to
// OUT-1.png, OUT-2.png ... before it is answered (the answers given in order,
// Enter for a step without answers). Game functions answer 0 here.
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "core/LocalStrings.h"
#include "core/Options.h"
#include "core/TextReader.h"
#include "game/GameModes.h"
#include "platform/d3d/Device.h"
#include "quest/GameScriptHost.h"
#include "quest/QuestState.h"
#include "quest/Talk.h"
#include "quest/TalkScreen.h"
#include "quest/script/Interpreter.h"
#include "render/Overlay2D.h"
#include "render/RenderContext.h"
#include "render/RenderStates.h"
#include "render/Texture.h"
#include "render/TextureFont.h"
#include "sqtool/ActorReading.h"
#include "sqtool/Commands.h"
#include "sqtool/Offscreen.h"
#include "ui/ScreenManager.h"
#include "ui/TextList.h"
#include "ui/UiHooks.h"

namespace d3d = plat::d3d;

namespace sqtool {
namespace {

// The scripts' game functions do nothing: no level, no actors to spawn.
class ShotHost : public GameScriptHost {
 public:
  int UserFunc(int, int, ScriptValue*, ScriptValue* result) override {
    result->SetInt(0);
    return 0;
  }
};

// Each frame of a waiting step: drawn, written, then answered.
class TalkShotHooks : public UiHooks {
 public:
  void FrameStep() override {
    TalkScreen* s = OpenTalkScreen();
    if (!s || s->Answered()) return;
    if (s->m_ExpectsAnswer && !answers.empty()) {
      // The answer about to be given is shown chosen.
      if (answers.front() >= 1 && answers.front() <= s->m_AnswerCount && s->Answers())
        s->Answers()->SetSelection(answers.front() - 1);
    }
    d3d::Device* dev = gRender.device;
    dev->Clear(0, nullptr, d3d::D3DCLEAR_TARGET | d3d::D3DCLEAR_ZBUFFER, 0xff203040u, 1.0f, 0);
    dev->BeginScene();
    ScreenManager::Draw(0.016f);
    FlushOverlay();
    dev->EndScene();
    std::vector<std::uint8_t> rgb;
    ++step;
    const std::string path = base + "-" + std::to_string(step) + ".png";
    if (screen->Read(rgb) && WriteScreenPicture(rgb, width, height, path))
      written.push_back(path);
    else
      failed = true;
    if (!s->m_ExpectsAnswer) {
      ScreenManager::OnKey(KeyCode(0x0d));
    } else if (!answers.empty()) {
      const int n = answers.front();
      // The dialogue keeps every digit; one it offers no answer for chooses nothing.
      if (ScreenManager::OnKey(KeyCode('0' + n)) && s->Answered()) {
        answers.pop_front();
      } else {
        refused = n;
        stopped = true;
      }
    } else {
      stopped = true;
    }
    // An answer that cannot be given, or none left: the talk ends here.
    if (stopped || step > 64) running = false;
  }
  bool IsAppRunning() override { return running; }
  int PauseBits() override { return pauses; }
  void SetHardPause(bool on) override { pauses = on ? (pauses | 2) : (pauses & ~2); }

  const OffscreenDevice* screen = nullptr;
  int width = 800, height = 600;
  std::string base;
  std::deque<int> answers;
  std::vector<std::string> written;
  int step = 0, pauses = 0, refused = 0;
  bool running = true, stopped = false, failed = false;
};

// A group file (the NPC teams' form) or a single actor's definition.
bool IsGroupFile(const std::string& file) {
  TextReader r;
  return r.Open(ResolveActorPath(file), true) && r.IsKeyword("PlayersInGroup", false);
}

std::vector<ZMonster*> ReadActor(ActorReading& reading, const std::string& file, std::ostream& err) {
  std::string shown;
  return reading.Read(file, nullptr, IsGroupFile(file), "talkshot", shown, err);
}

}  // namespace

int CmdTalkShot(const Args& args, std::ostream& out, std::ostream& err) {
  const char* usage =
      "usage: sqtool talkshot GAMEDIR ROOM OUT.png [--answer N]... [--speaker FILE] [--listener FILE]\n"
      "  each step of the room's conversation drawn to OUT-1.png, OUT-2.png ...; the answers are given in\n"
      "  order (Enter for steps without answers); FILE an actor definition (Squad\\Hale, Camp\\Kade)\n";
  if (args.size() < 4) {
    err << usage;
    return 2;
  }
  const std::string room = args[2];
  std::string speakerFile = "Squad\\Hale", listenerFile = "Camp\\Kade";
  std::deque<int> answers;
  for (std::size_t i = 4; i < args.size(); ++i) {
    const bool more = i + 1 < args.size();
    if (args[i] == "--answer" && more) {
      const int n = std::atoi(args[++i].c_str());
      if (n < 1 || n > 9) {
        err << "talkshot: answers are numbered 1 to 9\n";
        return 2;
      }
      answers.push_back(n);
    } else if (args[i] == "--speaker" && more) {
      speakerFile = args[++i];
    } else if (args[i] == "--listener" && more) {
      listenerFile = args[++i];
    } else {
      err << usage;
      return 2;
    }
  }
  std::string out0 = std::filesystem::absolute(args[3]).string();
  if (out0.size() > 4 && out0.compare(out0.size() - 4, 4, ".png") == 0) out0.resize(out0.size() - 4);
  Args sized = {args[0], args[1], args[3]};
  int width = 0, height = 0;
  std::string outPath;
  if (int code = PrepareScreenCommand(sized, 3, "talkshot", width, height, outPath, err)) return code;
  gConfig.SetDefaults();
  OffscreenDevice screen;
  std::string why;
  if (!screen.Create(width, height, "talkshot", why)) {
    err << "talkshot: " << why << "\n";
    return 1;
  }
  TextureCache::Init();
  int code = 0;
  {
    ActorReading reading("", 0, 1, err);
    LoadLocalStrings();
    if (LoadFonts() != 0) err << "talkshot: the fonts did not load; the picture has no text\n";
    TextureFont::RestoreShared();
    CreateSpriteStateBlock();
    const std::vector<ZMonster*> speakers = ReadActor(reading, speakerFile, err);
    const std::vector<ZMonster*> listeners = ReadActor(reading, listenerFile, err);
    ShotHost host;
    QuestInterpreter& q = GameQuestScript();
    // The dialogue finds its partners among the sides' members.
    MultiPlayerManager sides;
    MultiPlayerManager* oldSides = gMultiPlayer;
    gMultiPlayer = &sides;
    const int npcSide = sides.AddSide(true);
    for (ZMonster* a : speakers) sides.AddMember(0, a);
    for (ZMonster* a : listeners) sides.AddMember(npcSide, a);
    if (speakers.empty() || listeners.empty()) {
      code = 1;
    } else if (!(SetGameScriptHost(&host), q.LoadQuestProgram(kQuestProgramBase, true))) {
      err << "talkshot: the quest program " << kQuestProgramBase << " could not be loaded\n";
      code = 1;
    } else {
      TalkShotHooks hooks;
      hooks.screen = &screen;
      hooks.width = width;
      hooks.height = height;
      hooks.base = out0;
      hooks.answers = answers;
      SetUiHooks(&hooks);
      RegisterTalkScreen();
      listeners.front()->SetRoomName(room.c_str());
      StartTalk(speakers.front(), listeners.front());
      SetUiHooks(nullptr);
      ScreenManager::CloseAll();
      ScreenManager::UnregisterScreen(ScreenId::Talk);
      for (const std::string& p : hooks.written) out << "wrote " << p << "\n";
      if (hooks.written.empty()) {
        err << "talkshot: the room \"" << room << "\" says nothing\n";
        code = 1;
      }
      if (hooks.failed) {
        err << "talkshot: a step could not be drawn or written\n";
        code = 1;
      }
      if (hooks.refused) err << "talkshot: answer " << hooks.refused << " was not offered; the talk stops there\n";
    }
    q.FreeQuestProgram();
    SetGameScriptHost(nullptr);
    for (ZMonster* a : speakers) sides.RemoveMember(0, a);
    for (ZMonster* a : listeners) sides.RemoveMember(npcSide, a);
    gMultiPlayer = oldSides;
    ReleaseSpriteStateBlock();
    TextureFont::InvalidateShared();
    FreeFonts();
  }
  TextureCache::Free();
  return code;
}

}  // namespace sqtool
