// Saving and loading in the running demo: a named save taken, the game
// changed, the save loaded back; names the check refuses and saves that
// cannot be read leave everything as it was.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <cstdio>
#include "E2eGame.h"
#include "E2eInput.h"
#include "Monster/actions/Shots.h"
#include "Monster/actors/ActorItems.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "MultiPlayer/SideView.h"
#include "app/AppControllerHooks.h"
#include "app/GameApplication.h"
#include "app/TimeManager.h"
#include "audio/MusicManager.h"
#include "core/Maths.h"
#include "core/Options.h"
#include "core/SafeList.h"
#include "effects/PlacedExplosives.h"
#include "game/GameModes.h"
#include "inventory/windows/GroundWindow.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "objects/GroundItem.h"
#include "objects/ObjectLists.h"
#include "platform/d3d/Device.h"
#include "platform/fs/FileSystem.h"
#include "platform/text/Encoding.h"
#include "rules/GameComplexity.h"
#include "save/ActorStore.h"
#include "save/SaveSlots.h"
#include "save/SaveStores.h"
#include "strategic/CharacterList.h"
#include "strategic/StratSquad.h"
#include "strategic/StrategicWorld.h"
#include "tactical/camera/TacticalCamera.h"
#include "tactical/hud/ConsoleInfo.h"
#include "world/World.h"

namespace {

using namespace e2e;
namespace fs = std::filesystem;

constexpr const char* kSaveName = "e2e_save_lines";

void DropTestSave() {
  for (const char* ext : {".sav", ".dsc", ".qst"})
    fs::remove(plat::fs::Resolve(std::string("Saves\\") + kSaveName + ext));
  plat::fs::InvalidateCache();
}

struct Snapshot {
  Vec3 hale;
  float reyHp = 0;
  int reyWounds = 0;
  int hour = 0, minute = 0;
  int door = 0;
  int selected = -1;
};

Snapshot Take() {
  Snapshot s;
  ZMonster* hale = Actor("Hale");
  ZMonster* rey = Actor("Rey");
  if (hale) s.hale = hale->m_Position;
  if (rey) {
    s.reyHp = rey->BodyInfo.HP;
    s.reyWounds = rey->BodyInfo.WoundCount();
  }
  if (gTimeManager) {
    s.hour = gTimeManager->m_Hour;
    s.minute = gTimeManager->m_Minute;
  }
  if (World* w = CurrentWorld(); w && !w->m_TwoStates.empty()) s.door = w->m_TwoStates[0].state;
  s.selected = MainSelected() ? MainSelected()->GUMID : -1;
  return s;
}

std::string LevelSectionOf(const std::string& file) {
  std::vector<std::uint8_t> bytes;
  if (!plat::fs::ReadWhole(file, bytes)) return {};
  const std::string text = DescrambledSaveText(bytes);
  const std::size_t from = text.find("\nSavedLevel");
  const std::size_t to = text.find("EndOfLevel", from == std::string::npos ? 0 : from);
  if (from == std::string::npos || to == std::string::npos) return {};
  return text.substr(from, to - from);
}

void ExpectSameText(const std::string& a, const std::string& b) {
  EXPECT_EQ(b.size(), a.size());
  std::size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  EXPECT_EQ(at, a.size()) << "first difference:\n"
                          << a.substr(at > 200 ? at - 200 : 0, 400) << "\n----\n"
                          << b.substr(at > 200 ? at - 200 : 0, 400);
}

// The GUMIDs after "NPCsInCurrentSector" in the other order.
std::string WithSectorCharactersReversed(const std::string& section) {
  const std::string key = "NPCsInCurrentSector  ";
  const std::size_t from = section.find(key);
  const std::size_t to = section.find("\nEndOfNPCsInCurrentSector");
  if (from == std::string::npos || to == std::string::npos) return section;
  std::vector<std::string> ids;
  std::string id;
  for (std::size_t i = from + key.size(); i < to; ++i) {
    if (section[i] != ' ') {
      id += section[i];
    } else if (!id.empty()) {
      ids.push_back(id);
      id.clear();
    }
  }
  std::string list;
  for (auto it = ids.rbegin(); it != ids.rend(); ++it) list += *it + " ";
  return section.substr(0, from + key.size()) + list + section.substr(to);
}

void DropSlots(const SlotNames& slots) {
  for (const char* slot : slots) {
    std::string path = slot;
    for (const char* ext : {"sav", "dsc", "qst"}) fs::remove(plat::fs::Resolve(path.substr(0, path.size() - 3) + ext));
  }
  plat::fs::InvalidateCache();
}

const Line kSaveLines[] = {
    // DoSave writes the set and says so; the game changed afterwards comes
    // back whole with LoadSave, in hard pause.
    {"DoSaveThenLoadSaveRestores",
     [](Game& g) {
       DropTestSave();
       g.Frames(2);
       const Snapshot before = Take();
       ASSERT_NE(Actor("Rey"), nullptr);
       const std::vector<std::string> said = g.Say(std::string("DoSave ") + kSaveName);
       EXPECT_TRUE(plat::fs::IsFile(std::string("Saves\\") + kSaveName + ".sav")) << Joined(said);
       EXPECT_TRUE(plat::fs::IsFile(std::string("Saves\\") + kSaveName + ".dsc"));
       EXPECT_NE(g.RunLog().find(std::string("Save Saves\\") + kSaveName + ".sav"), std::string::npos);
       // Change the game.
       ASSERT_TRUE(Has(g.Say("dev_wound Rey 4 30 5"), "Rey takes"));
       g.Say("dev_time 20 00");
       g.Say("dev_door 0");
       PutActorAt(Actor("Hale"), Actor("Hale")->m_Position + Vec3(4, 0, 4));
       g.Frames(2);
       const Snapshot changed = Take();
       ASSERT_NE(changed.reyWounds, before.reyWounds);
       // Load it back.
       const std::vector<std::string> loaded = g.Say(std::string("LoadSave ") + kSaveName);
       ASSERT_TRUE(Has(loaded, "loading")) << Joined(loaded);
       g.Frames(3);
       const Snapshot after = Take();
       EXPECT_EQ(after.reyWounds, before.reyWounds);
       EXPECT_NEAR(after.reyHp, before.reyHp, 0.01f);
       EXPECT_EQ(after.hour, before.hour);
       EXPECT_EQ(after.minute, before.minute);
       EXPECT_EQ(after.door, before.door);
       EXPECT_NEAR(after.hale.x, before.hale.x, 0.05f);
       EXPECT_NEAR(after.hale.z, before.hale.z, 0.05f);
       EXPECT_EQ(after.selected, before.selected);
       EXPECT_TRUE(g.App().m_Pauser.m_HardPause) << "a loaded game starts in hard pause";
       // The squad are characters of this sector again: each entry holds the
       // actor standing on the side, and the store their records.
       for (const char* name : {"Hale", "Rey"}) {
         ZMonster* a = Actor(name);
         ASSERT_NE(a, nullptr) << name;
         EXPECT_FALSE(a->m_Identity.Biography.empty()) << name << "'s biography comes back from his file";
         const CharacterEntry* e = FindCharacterByActor(a);
         ASSERT_NE(e, nullptr) << name;
         EXPECT_EQ(e->sector, CurrentSector()) << name;
         EXPECT_TRUE(FindMonsterRecord(kActorStorePath, a->GUMID)) << name;
       }
       Unpause(g);
       DropTestSave();
     }},

    // A mine laid just before a save counts on after the load and arms.
    {"ALoadedMineCountsOnAndArms",
     [](Game& g) {
       DropTestSave();
       ZMonster* hale = Actor("Hale");
       ASSERT_NE(hale, nullptr);
       const Vec3 at = hale->m_Position + Vec3(0, 0, 40);
       char place[96];
       std::snprintf(place, sizeof place, "dev_place \"Land Mine\" at %.1f %.1f %.1f", double(at.x), double(at.y),
                     double(at.z));
       ASSERT_TRUE(Has(g.Say(place), "counting down")) << place;
       g.Say(std::string("DoSave ") + kSaveName);
       ASSERT_TRUE(Has(g.Say(std::string("LoadSave ") + kSaveName), "loading"));
       g.Frames(3);
       Unpause(g);
       const MineData* mine = nullptr;
       for (SafeListIter it(*LevelLists().mines); it.Next();)
         if (GroundItem* o = AsGroundItem(it.As<WorldObject>()))
           if (o->m_Item && o->m_Item->This && o->m_Item->This->Name == "Land Mine") mine = o->m_Item->Mine();
       ASSERT_NE(mine, nullptr) << "the mine comes back";
       EXPECT_EQ(mine->State, psCounting);
       g.Seconds(6);
       EXPECT_EQ(mine->State, psArmed) << "a loaded mine counts on";
       DropTestSave();
     }},

    // A knife stuck in an actor comes back from the save stuck in him and
    // follows him; taken out, it is the same kind of item.
    {"AStuckKnifeComesBackStuck",
     [](Game& g) {
       DropTestSave();
       ZMonster* rey = Actor("Rey");
       ASSERT_NE(rey, nullptr);
       ItemDef* bayonet = FindItemDef("Bayonet");
       ASSERT_NE(bayonet, nullptr);
       Vec3 point;
       rey->GetCentrePosition(point);
       GroundItem* knife = DropItemAt(nullptr, MakeItem(bayonet).release(), point, true);
       ASSERT_NE(knife, nullptr);
       rey->m_Carried.StickKnife(knife, point);
       ASSERT_EQ(rey->m_Carried.KnifeCount(), 1);
       g.Say(std::string("DoSave ") + kSaveName);
       ASSERT_TRUE(Has(g.Say(std::string("LoadSave ") + kSaveName), "loading"));
       g.Frames(3);
       ZMonster* loaded = Actor("Rey");
       ASSERT_NE(loaded, nullptr);
       ASSERT_EQ(loaded->m_Carried.KnifeCount(), 1) << "the knife comes back";
       const auto* stuck = static_cast<const StuckKnife*>(loaded->m_Carried.Knives->At(0));
       GroundItem* back = AsGroundItem(stuck->object);
       ASSERT_NE(back, nullptr);
       Unpause(g);
       g.Frames(3);
       loaded->GetCentrePosition(point);
       EXPECT_LT(Vec3Distance(back->m_Position, point), 2.0f) << "it stays with him";
       Item* item = loaded->m_Carried.RemoveKnife(back);
       ASSERT_NE(item, nullptr);
       EXPECT_EQ(item->This, bayonet);
       delete item;
       EXPECT_EQ(loaded->m_Carried.KnifeCount(), 0);
       DropTestSave();
     }},

    // Names the one check refuses write nothing; a save that cannot be read
    // leaves the running game as it was.
    {"RefusedNamesAndDamagedSavesChangeNothing",
     [](Game& g) {
       DropTestSave();
       for (const char* bad : {"DoSave ...", "DoSave a..b"}) {
         g.Say(bad);
         EXPECT_FALSE(plat::fs::IsFile("Saves\\....sav")) << bad;
         EXPECT_FALSE(plat::fs::IsFile("Saves\\a..b.sav")) << bad;
       }
       const Snapshot before = Take();
       ZMonster* rey = Actor("Rey");
       ASSERT_NE(rey, nullptr);
       // Not a save at all: its version is not there.
       const std::string garbage = "this is no save";
       const std::vector<std::uint8_t> bytes = ScrambledSaveBytes(garbage);
       ASSERT_TRUE(plat::fs::WriteAtomic(std::string("Saves\\") + kSaveName + ".sav", bytes.data(), bytes.size()));
       const std::vector<std::string> said = g.Say(std::string("LoadSave ") + kSaveName);
       g.Frames(3);
       EXPECT_EQ(Actor("Rey"), rey) << "the running game was not replaced";
       const Snapshot after = Take();
       EXPECT_EQ(after.reyWounds, before.reyWounds);
       const std::string log = g.RunLog();
       EXPECT_NE(log.find("no save"), std::string::npos)
           << Joined(said) << log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
       DropTestSave();
     }},
    // Save and load four times: what a load restores saves again byte for
    // byte (the level section: actors, effects, ground items, mines,
    // objects, lights, doors), each save one frame after its load. A load
    // reverses the character list, so two round trips give the same bytes
    // and one gives them with the characters of the sector listed backwards.
    {"SaveLoadSaveKeepsTheLevelSection",
     [](Game& g) {
       DropTestSave();
       auto saveAndLoad = [&g](const std::string& name) {
         g.Say("DoSave " + name);
         const std::string section = LevelSectionOf("Saves\\" + name + ".sav");
         EXPECT_TRUE(Has(g.Say("LoadSave " + name), "loading")) << name;
         g.Frames(1);
         return section;
       };
       const char* const names[] = {kSaveName, "e2e_save_lines_2", "e2e_save_lines_3", "e2e_save_lines_4"};
       saveAndLoad(names[0]);
       const std::string second = saveAndLoad(names[1]);
       const std::string third = saveAndLoad(names[2]);
       const std::string fourth = saveAndLoad(names[3]);
       ASSERT_FALSE(second.empty());
       ExpectSameText(second, fourth);
       ExpectSameText(WithSectorCharactersReversed(second), third);
       const bool squadListed = second.find("NPCsInCurrentSector  0 1 2 3 4 5 ") != std::string::npos ||
                                second.find("NPCsInCurrentSector  5 4 3 2 1 0 ") != std::string::npos;
       EXPECT_TRUE(squadListed) << "the squad's six characters stand in this sector";
       for (const char* name : {"e2e_save_lines_2", "e2e_save_lines_3", "e2e_save_lines_4"})
         for (const char* ext : {".sav", ".dsc", ".qst"})
           fs::remove(plat::fs::Resolve(std::string("Saves\\") + name + ext));
       Unpause(g);
       DropTestSave();
     }},
    // The emergency save after a lost device keeps its own extension and
    // loads back through the load command.
    {"EmergencySaveLoads",
     [](Game& g) {
       std::string path;
       ASSERT_TRUE(g.App().EmergencySave(path));
       EXPECT_EQ(path, "Emergency.sav");
       EXPECT_TRUE(plat::fs::IsFile("Saves\\Emergency.sav.sav"));
       EXPECT_TRUE(plat::fs::IsFile("Saves\\Emergency.sav.dsc"));
       ZMonster* rey = Actor("Rey");
       ASSERT_NE(rey, nullptr);
       const float hp = rey->BodyInfo.HP;
       ASSERT_TRUE(Has(g.Say("LoadSave Emergency.sav.sav"), "loading"));
       g.Frames(2);
       ASSERT_NE(Actor("Rey"), nullptr);
       EXPECT_NEAR(Actor("Rey")->BodyInfo.HP, hp, 0.01f);
       for (const char* ext : {".sav", ".dsc", ".qst"})
         fs::remove(plat::fs::Resolve(std::string("Saves\\Emergency.sav") + ext));
       Unpause(g);
     }},

    // The demo's command file does the same in one go: DoSave demo, the
    // changes, LoadSave demo.
    {"DemoSaveLoadFileRestores",
     [](Game& g) {
       g.Frames(2);
       const Snapshot before = Take();
       const std::size_t ground = g.App().m_GroundObjects ? g.App().m_GroundObjects->Count() : 0;
       const std::vector<std::string> out = g.Exec("Demo\\SaveLoad");
       ASSERT_TRUE(Has(out, "Rey takes")) << Joined(out);
       ASSERT_TRUE(Has(out, "loading")) << Joined(out);
       g.Frames(3);
       const Snapshot after = Take();
       EXPECT_EQ(after.reyWounds, before.reyWounds);
       EXPECT_NEAR(after.reyHp, before.reyHp, 0.01f);
       EXPECT_EQ(after.hour, before.hour);
       EXPECT_EQ(after.minute, before.minute);
       EXPECT_EQ(after.door, before.door);
       EXPECT_EQ(after.selected, before.selected);
       EXPECT_EQ(g.App().m_GroundObjects ? g.App().m_GroundObjects->Count() : 0, ground) << "the bandage is gone";
       EXPECT_TRUE(g.App().m_Pauser.m_HardPause);
       Unpause(g);
       for (const char* ext : {".sav", ".dsc", ".qst"}) fs::remove(plat::fs::Resolve(std::string("Saves\\demo") + ext));
       plat::fs::InvalidateCache();
     }},

    // A display device that cannot be reset ends the game with an emergency
    // save, and that save loads back. The run then goes on for the lines
    // after this one: the next reset succeeds.
    {"AFailedDeviceResetLeavesALoadableEmergencySave",
     [](Game& g) {
       for (const char* ext : {".sav", ".dsc", ".qst"})
         fs::remove(plat::fs::Resolve(std::string("Saves\\Emergency.sav") + ext));
       plat::fs::InvalidateCache();
       ZMonster* rey = Actor("Rey");
       ASSERT_NE(rey, nullptr);
       const float hp = rey->BodyInfo.HP;
       plat::d3d::Device* device = g.App().GetDevice();
       ASSERT_NE(device, nullptr);
       device->SimulateDeviceLoss(0);
       device->SimulateResetFailures(1);
       EXPECT_FALSE(g.App().CheckDevice());
       EXPECT_FALSE(g.App().m_Running) << "a lost device ends the game";
       EXPECT_TRUE(plat::fs::IsFile("Saves\\Emergency.sav.sav"));
       EXPECT_NE(g.RunLog().find("Save Saves\\Emergency.sav.sav:"), std::string::npos);
       g.App().m_Running = true;
       g.App().m_QuitReason = "the game ended";
       ASSERT_TRUE(g.App().CheckDevice());
       ASSERT_TRUE(Has(g.Say("LoadSave Emergency.sav.sav"), "loading"));
       g.Frames(2);
       ASSERT_NE(Actor("Rey"), nullptr);
       EXPECT_NEAR(Actor("Rey")->BodyInfo.HP, hp, 0.01f);
       for (const char* ext : {".sav", ".dsc", ".qst"})
         fs::remove(plat::fs::Resolve(std::string("Saves\\Emergency.sav") + ext));
       Unpause(g);
     }},

    // A character's record in the actor store goes when he dies.
    {"DeathCutsTheStoredRecord",
     [](Game& g) {
       ZMonster* boss = Actor("Raider Boss");
       ASSERT_NE(boss, nullptr);
       ASSERT_TRUE(StoreToActorsSav(*boss, kActorStorePath));
       ASSERT_TRUE(FindMonsterRecord(kActorStorePath, boss->GUMID));
       const int gumid = boss->GUMID;
       ASSERT_TRUE(Has(g.Say("dev_kill \"Raider Boss\""), "is dead"));
       g.Frames(3);
       EXPECT_FALSE(FindMonsterRecord(kActorStorePath, gumid));
     }},

    // What else a save carries comes back with the load: the squad on the
    // strategic map with its men, a camera flight halfway, the AI's state
    // and the camera events; bodies dead for days are gone, a fresh one
    // stays; an open ground window is open again after the save.
    {"SquadsFlightAndBodiesComeBack",
     [](Game& g) {
       DropTestSave();
       ASSERT_EQ(StratSquads().size(), 1u);
       std::vector<int> members;
       for (const CharacterEntry* e : StratSquads().front()->members) members.push_back(e->GUMID);
       ASSERT_EQ(members.size(), 6u);
       const int squadId = StratSquads().front()->ID;
       // Two bodies: one long dead, one fresh.
       ASSERT_TRUE(Has(g.Say("dev_kill \"Raider Pike\""), "is dead"));
       ASSERT_TRUE(Has(g.Say("dev_kill \"Raider Hask\""), "is dead"));
       g.Frames(3);
       ASSERT_NE(g.App().m_DeadActors, nullptr);
       auto deadNamed = [&g](const char* name) -> ZMonster* {
         for (SafeListIter it(*g.App().m_DeadActors); it.Next();)
           if (ZMonster* a = AsActor(it.As<WorldObject>()); a && a->Name && std::string(a->Name) == name) return a;
         return nullptr;
       };
       ASSERT_NE(deadNamed("Raider Pike"), nullptr);
       ASSERT_NE(deadNamed("Raider Hask"), nullptr);
       deadNamed("Raider Pike")->m_Vitals.TimeIAmDead = 3 * 24 * 3600.0f;
       deadNamed("Raider Hask")->m_Vitals.TimeIAmDead = 60.0f;
       // A flight from the camera to the gate, one frame on.
       TacticalCamera& camera = TheTacticalCamera();
       auto* flight = new CameraPath(camera);
       flight->BuildTo(camera.m_Position + Vec3(40, 0, 40), camera.m_Angles, nullptr);
       ASSERT_FALSE(flight->Empty());
       g.App().m_CameraPath.reset(flight);
       const std::size_t nodes = flight->NodeCount();
       ZMonster* hale = Actor("Hale");
       ASSERT_NE(hale, nullptr);
       SelectOnly(hale);
       SetMainSelected(hale);
       ASSERT_TRUE(Has(g.Say("dev_ground"), "ground window lists"));
       ASSERT_TRUE(IsGroundWindowOpen());
       g.Say(std::string("DoSave ") + kSaveName);
       ASSERT_TRUE(plat::fs::IsFile(std::string("Saves\\") + kSaveName + ".sav"));
       EXPECT_TRUE(IsGroundWindowOpen()) << "the window opens again after the save";
       const std::string section = LevelSectionOf(std::string("Saves\\") + kSaveName + ".sav");
       EXPECT_NE(section.find("AISection"), std::string::npos);
       EXPECT_NE(section.find("Groups"), std::string::npos) << "the raiders' groups are saved";
       EXPECT_NE(section.find("BeginCameraQueue"), std::string::npos);
       // The map changes after the save: the squad loses a man.
       StratSquads().front()->RemoveMember(FindCharacterByGUMID(members.back()));
       ASSERT_TRUE(Has(g.Say(std::string("LoadSave ") + kSaveName), "loading"));
       g.Frames(1);
       ASSERT_EQ(StratSquads().size(), 1u);
       EXPECT_EQ(StratSquads().front()->ID, squadId);
       std::vector<int> back;
       for (const CharacterEntry* e : StratSquads().front()->members) back.push_back(e->GUMID);
       EXPECT_EQ(back, members) << "the squad as it was saved";
       ASSERT_NE(g.App().m_CameraPath, nullptr) << "the flight goes on";
       EXPECT_EQ(g.App().m_CameraPath->NodeCount(), nodes);
       EXPECT_EQ(deadNamed("Raider Pike"), nullptr) << "three days dead: the body is gone";
       EXPECT_NE(deadNamed("Raider Hask"), nullptr) << "a minute dead: the body stays";
       g.App().m_CameraPath.reset();
       Unpause(g);
       DropTestSave();
     }},

    // Under fire a combat autosave is made, and another when the fight is
    // over: not while enemies stand in sight, and then only after half a
    // minute of game time without fire, not at once.
    {"CombatStartAndEndAutoSave",
     [](Game& g) {
       DropSlots(kAutoSaveSlots);
       gConfig.ASEnable = 1;
       gConfig.ASOnCombat = 1;
       gConfig.ASOnCombatEnd = 1;
       Unpause(g);
       g.App().ResetAutoSaveClock();
       ASSERT_NE(gMusicManager, nullptr);
       // The music hears of the fire as the game tells it.
       gMusicManager->PostEvent(meUnderFire);
       for (int i = 0; i < 300 && !gMusicManager->underFire; ++i) g.Frames(1);
       ASSERT_TRUE(gMusicManager->underFire);
       g.Frames(2);
       EXPECT_TRUE(plat::fs::IsFile(kAutoSaveSlots[0])) << "the combat's start";
       EXPECT_FALSE(plat::fs::IsFile(kAutoSaveSlots[1]));
       gMusicManager->PostEvent(meFireStopped);
       for (int i = 0; i < 300 && gMusicManager->underFire; ++i) g.Frames(1);
       ASSERT_FALSE(gMusicManager->underFire);
       g.Seconds(kCombatQuietSeconds + 2);
       ASSERT_TRUE(gMusicManager->enemiesSeen) << "the scene's raiders stand in the squad's sight";
       EXPECT_FALSE(plat::fs::IsFile(kAutoSaveSlots[1])) << "enemies in sight hold the fight";
       // The raiders' sides make peace for a while: out of sight of the
       // music as enemies, the quiet runs.
       const int local = LocalSideIndex();
       std::vector<std::pair<int, std::uint8_t>> hostile;
       for (int s = 0; s < gMultiPlayer->SideCount(); ++s)
         if (s != local && gMultiPlayer->Attitude(local, s) == atHostile) {
           hostile.emplace_back(s, gMultiPlayer->Attitude(s, local));
           gMultiPlayer->SetAttitude(local, s, atNeutral);
           gMultiPlayer->SetAttitude(s, local, atNeutral);
         }
       ASSERT_FALSE(hostile.empty());
       g.Seconds(kCombatQuietSeconds - 5);
       EXPECT_FALSE(plat::fs::IsFile(kAutoSaveSlots[1])) << "a pause in the fire is no end";
       g.Seconds(10);
       EXPECT_TRUE(plat::fs::IsFile(kAutoSaveSlots[1])) << "the combat's end";
       EXPECT_NE(g.RunLog().find("Save Saves\\AutoSave2.sav"), std::string::npos);
       for (const auto& [s, back] : hostile) {
         gMultiPlayer->SetAttitude(local, s, atHostile);
         gMultiPlayer->SetAttitude(s, local, back);
       }
       gConfig.ASOnCombat = gConfig.ASOnCombatEnd = 0;
       DropSlots(kAutoSaveSlots);
     }},

    // F2 four times fills the three fast-save slots and overwrites the
    // oldest; F3 loads the newest back, in hard pause.
    {"FastSaveKeysRotateAndF3LoadsTheNewest",
     [](Game& g) {
       DropSlots(kFastSaveSlots);
       Unpause(g);
       g.Frames(2);
       ZMonster* rey = Actor("Rey");
       ASSERT_NE(rey, nullptr);
       const int wounds = rey->BodyInfo.WoundCount();
       for (int i = 0; i < 4; ++i) {
         Key(SDL_SCANCODE_F2, SDLK_F2);
         g.Frames(2);
         const ConsoleInfo& hudLog = TheConsoleInfo();
         ASSERT_GT(hudLog.Count(), 0);
         EXPECT_STREQ(hudLog.Line(hudLog.Count() - 1), "Game saved.") << "F2 says so in the HUD log";
       }
       const std::string log = g.RunLog();
       for (const char* slot : kFastSaveSlots) {
         EXPECT_TRUE(plat::fs::IsFile(slot)) << slot;
         EXPECT_NE(log.find(std::string("Save ") + slot), std::string::npos) << slot;
       }
       EXPECT_EQ(NewestFile(kFastSaveSlots), 0) << "the fourth fast save went to slot 1, the oldest";
       EXPECT_EQ(NewestFastSave(), "FastSave1.dsc");
       ASSERT_TRUE(Has(g.Say("dev_wound Rey 4 30 5"), "Rey takes"));
       ASSERT_NE(Actor("Rey")->BodyInfo.WoundCount(), wounds);
       Key(SDL_SCANCODE_F3, SDLK_F3);
       g.Frames(3);
       ASSERT_NE(Actor("Rey"), nullptr);
       EXPECT_EQ(Actor("Rey")->BodyInfo.WoundCount(), wounds) << "Rey whole again";
       EXPECT_TRUE(g.App().m_Pauser.m_HardPause);
       EXPECT_NE(g.RunLog().find("Load Saves\\FastSave1.sav"), std::string::npos);
       Unpause(g);
       DropSlots(kFastSaveSlots);
     }},

    // With autosaves every 2 game hours, the clock moved on two hours saves
    // into the first autosave slot; dev_autosave makes one due at once.
    {"AnAutoSaveFollowsTwoGameHours",
     [](Game& g) {
       DropSlots(kAutoSaveSlots);
       gConfig.ASEnable = 1;
       gConfig.ASInterval = 1;
       Unpause(g);
       g.App().ResetAutoSaveClock();
       g.Frames(2);
       EXPECT_FALSE(plat::fs::IsFile(kAutoSaveSlots[0]));
       const int hour = gTimeManager->m_Hour;
       g.Say("dev_time " + std::to_string((hour + 1) % 24) + " 59");
       g.Frames(2);
       EXPECT_FALSE(plat::fs::IsFile(kAutoSaveSlots[0])) << "one hour is early";
       g.Say("dev_time " + std::to_string((hour + 2) % 24) + " 00");
       g.Frames(2);
       EXPECT_TRUE(plat::fs::IsFile(kAutoSaveSlots[0])) << "two hours on: an autosave";
       EXPECT_FALSE(plat::fs::IsFile(kAutoSaveSlots[1]));
       ASSERT_TRUE(Has(g.Say("dev_autosave"), "due"));
       g.Frames(2);
       EXPECT_TRUE(plat::fs::IsFile(kAutoSaveSlots[1])) << "dev_autosave: the next one";
       DropSlots(kAutoSaveSlots);
     }},

    // A sector left keeps its state in the sector store; entered again it
    // comes back from its block (which leaves the store): the item dropped
    // by Hale lies where it lay, the squad stands where it stood.
    {"ASectorEnteredAgainKeepsADroppedItem",
     [](Game& g) {
       ZMonster* hale = Actor("Hale");
       ASSERT_NE(hale, nullptr);
       const Vec3 halePos = hale->m_Position;
       const int base = CurrentSector();
       ASSERT_GE(base, 0);
       const std::size_t before = g.App().m_GroundObjects ? g.App().m_GroundObjects->Count() : 0;
       ASSERT_TRUE(Has(g.Say("dev_drop Bandage near Hale"), "Bandage")) << Joined(g.Say("dev_drop Bandage near Hale"));
       const std::size_t dropped = g.App().m_GroundObjects->Count();
       ASSERT_GT(dropped, before);
       const std::string outpost = std::to_string(TheStrategicWorld()->FindSectorByPath("Media.pack\\OUTPOST")->index);
       ASSERT_TRUE(Has(g.Say("dev_sector " + outpost), "entering")) << outpost;
       g.Frames(3);
       ASSERT_NE(CurrentWorld(), nullptr);
       EXPECT_NE(CurrentSector(), base);
       EXPECT_TRUE(Has(g.Say("dev_store"), "sector block Media.pack\\DEMO")) << "the base's block is stored";
       ASSERT_TRUE(Has(g.Say("dev_sector " + std::to_string(base)), "entering"));
       g.Frames(3);
       ASSERT_EQ(CurrentSector(), base);
       ASSERT_NE(g.App().m_GroundObjects, nullptr);
       EXPECT_EQ(g.App().m_GroundObjects->Count(), dropped) << "the ground items came back with the block";
       EXPECT_FALSE(Has(g.Say("dev_store"), "sector block Media.pack\\DEMO")) << "the block left the store";
       ZMonster* back = Actor("Hale");
       const std::string log = g.RunLog();
       ASSERT_NE(back, nullptr) << log.substr(log.size() > 2500 ? log.size() - 2500 : 0);
       EXPECT_NEAR(back->m_Position.x, halePos.x, 0.05f);
       EXPECT_NEAR(back->m_Position.z, halePos.z, 0.05f);
       EXPECT_NE(g.RunLog().find("its stored block read"), std::string::npos);
     }},

    // A battle location is built afresh on every visit: leaving it stores
    // no block.
    {"ABattleLocationKeepsNoBlock",
     [](Game& g) {
       const int base = CurrentSector();
       SectorInfo* outpost = TheStrategicWorld()->FindSectorByPath("Media.pack\\OUTPOST");
       ASSERT_NE(outpost, nullptr);
       ASSERT_TRUE(Has(g.Say("dev_sector " + std::to_string(outpost->index)), "entering"));
       g.Frames(3);
       ASSERT_EQ(CurrentSector(), outpost->index);
       outpost->RandomLocation = true;
       ASSERT_TRUE(Has(g.Say("dev_sector " + std::to_string(base)), "entering"));
       g.Frames(3);
       outpost->RandomLocation = false;
       ASSERT_EQ(CurrentSector(), base);
       EXPECT_FALSE(Has(g.Say("dev_store"), "sector block Media.pack\\OUTPOST"));
       EXPECT_NE(g.RunLog().find("is a battle location: not stored"), std::string::npos);
       ASSERT_NE(Actor("Hale"), nullptr) << "the squad came back with the player";
     }},

    // A character that walks out of a sector the player is not in keeps its
    // stored record, now without a side or a group.
    {"ACharacterLeavingElsewhereRefreshesItsStoredRecord",
     [](Game& g) {
       ZMonster* rey = Actor("Rey");
       ASSERT_NE(rey, nullptr);
       CharacterEntry* e = FindCharacterByActor(rey);
       ASSERT_NE(e, nullptr);
       ASSERT_TRUE(StoreToActorsSav(*rey, kActorStorePath));
       const int outpost = TheStrategicWorld()->FindSectorByPath("Media.pack\\OUTPOST")->index;
       // Out of the level first, as travelling takes it, then on its way elsewhere.
       ASSERT_TRUE(Has(g.Say("dev_sector " + std::to_string(outpost)), "entering"));
       g.Frames(3);
       e = FindCharacterByGUMID(rey->GUMID);
       ASSERT_NE(e, nullptr);
       ASSERT_NE(CurrentSector(), e->sector);
       e->actor->SideIndex = 2;
       e->LeaveSector(false);
       StoreRecord rec;
       const std::string store = ReadStore(kActorStorePath);
       ASSERT_TRUE(FindStoreRecord(store, e->GUMID, rec));
       const std::string record = store.substr(rec.begin, rec.end - rec.begin);
       EXPECT_NE(record.find("SideIndex  64"), std::string::npos) << record.substr(0, 600);
       EXPECT_NE(record.find("AssignedToGroup  -1"), std::string::npos);
       ASSERT_FALSE(e->sectorRecords.empty());
       EXPECT_EQ(e->sectorRecords.front().side, 2) << "what it left in its sector";
     }},

    // dev_newgame 1: the campaign's hero in its first sector, at 09:25 on
    // 17 May 2005.
    {"ANewCampaignStartsInItsFirstSector",
     [](Game& g) {
       ASSERT_TRUE(Has(g.Say("dev_newgame 1"), "campaign"));
       g.Frames(3);
       ASSERT_NE(CurrentWorld(), nullptr);
       const SectorInfo* s = CurrentSectorInfo();
       ASSERT_NE(s, nullptr);
       EXPECT_EQ(plat::text::AsciiUpper(s->Pack), "STARTSECTOR");
       // World.ini is kept in UTF-8, the hero's file in Windows-1251: both
       // name the sector as the game holds it.
       EXPECT_EQ(s->Name, "\xC7\xE0\xF1\xE0\xE4\xE0");
       EXPECT_EQ(g.RunLog().find("which the world does not hold"), std::string::npos);
       // The first kills come easier: three on the easiest difficulty, none on the hardest.
       EXPECT_EQ(GraceKillsLeft, GameComplexity == 0 ? 3 : GameComplexity == 2 ? 0 : 1);
       EXPECT_EQ(GameType(), GameKind::Campaign);
       EXPECT_EQ(gTimeManager->m_Hour, 9);
       EXPECT_EQ(gTimeManager->m_Minute, 25);
       EXPECT_EQ(gTimeManager->m_Day, 17);
       EXPECT_EQ(gTimeManager->m_Month, 4);
       EXPECT_EQ(gTimeManager->m_Year, 2005);
       ZMonster* hero = MainSelected();
       const std::string log = g.RunLog();
       ASSERT_NE(hero, nullptr) << "the hero is selected\n" << log.substr(log.size() > 2500 ? log.size() - 2500 : 0);
       EXPECT_EQ(hero->m_Identity.ININame, "Main");
       EXPECT_NEAR(hero->m_Position.x, 4.8f, 0.5f);
       EXPECT_NEAR(hero->m_Position.z, 87.9f, 0.5f);
       const CharacterEntry* e = FindCharacterByActor(hero);
       ASSERT_NE(e, nullptr);
       EXPECT_EQ(e->sector, s->index);
       EXPECT_TRUE(g.App().IsGameInProgress());
       // The hero's squad on the strategic map.
       ASSERT_EQ(StratSquads().size(), 1u);
       EXPECT_TRUE(StratSquads().front()->HasMember(e));
       EXPECT_EQ(StratSquads().front()->sector, s->index);
     }},

    // Last: the saves' entries answer for themselves.
    {"SaveHooksAnswer",
     [](Game& g) {
       const std::vector<std::string> out = g.Say("dev_hooks");
       for (const char* hook : {"SaveGame", "RegisterPendingRef", "RegisterPendingEffect", "RegisterPendingObjectData",
                                "RegisterPendingTeamMonster", "StoreToActorsSav", "RemoveMonsterRecord",
                                "LoadInventoryFromStore", "RefreshStoredRecord"})
         EXPECT_FALSE(AnswersDefault(out, hook)) << hook << "\n" << Joined(out);
     }},
};

SQ_E2E_LINES(SaveLines, kSaveLines, "--level", "DEMO");

}  // namespace
