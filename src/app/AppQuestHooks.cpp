/*
 * Connects the quest scripts' requests to the economy, the AI, the strategic map, the screens and
 * the actors. Most overrides pass straight on to a free function, while the longer ones find the
 * character's entry, sector or squad first and give up quietly or with a log line when it is
 * absent. ConnectQuests prepares the sides, codes and talk screen, StartLevelQuests loads a
 * level's scripts, and GameQuestHooks hands out the object that serves them. The later definitions
 * go the other way and give the actors, the screens and the console their way into the quests.
 */
#include "app/AppQuestHooks.h"
#include "app/AppMenus.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Monster/actions/AimOrders.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/OrderPlanning.h"
#include "MultiPlayer/Manager.h"
#include "MultiPlayer/Recorder.h"
#include "ai/Emergency.h"
#include "ai/TacticalAi.h"
#include "app/AppActionHooks.h"
#include "app/AppActorHooks.h"
#include "app/AppConsoleHost.h"
#include "app/AppHudHooks.h"
#include "app/AppTrade.h"
#include "app/AppUiHooks.h"
#include "app/GameApplication.h"
#include "app/GameState.h"
#include "app/LevelEntry.h"
#include "app/TimeManager.h"
#include "audio/VideoScreen.h"
#include "core/Log.h"
#include "core/Random.h"
#include "game/GameModes.h"
#include "inventory/trade/Economy.h"
#include "menus/HireScreen.h"
#include "objects/ObjectModels.h"
#include "platform/text/Encoding.h"
#include "quest/GameScriptHost.h"
#include "quest/KeyPlaces.h"
#include "quest/NpcTeams.h"
#include "quest/QuestEvents.h"
#include "quest/QuestGroups.h"
#include "quest/QuestHooks.h"
#include "quest/QuestRelations.h"
#include "quest/QuestSides.h"
#include "quest/QuestState.h"
#include "quest/QuestTeams.h"
#include "quest/Talk.h"
#include "quest/TalkScreen.h"
#include "quest/script/Interpreter.h"
#include "save/PendingRefs.h"
#include "strategic/CharacterList.h"
#include "strategic/SectorMapData.h"
#include "strategic/StratMapScreen.h"
#include "strategic/StratSquad.h"
#include "strategic/StrategicWorld.h"
#include "strategic/TravelOrders.h"
#include "strategic/ai/AIManager.h"
#include "strategic/ai/Patrols.h"
#include "strategic/ai/QuestOrders.h"
#include "strategic/ai/SquadLinks.h"
#include "tactical/camera/AutoCamera.h"
#include "tactical/hud/LastPhrase.h"
#include "tactical/hud/MainHud.h"
#include "ui/FacePictures.h"
#include "ui/ScreenManager.h"
#include "world/SectorZones.h"

namespace {

// The player's own character in the open dialogue (not `other`): the
// speaker, else the listener; null without a dialogue.
ZMonster* DialoguePlayerCharacter(const ZMonster* other) {
  // The speaker is tried before the listener, and either may be null. JoinPlayer passes the
  // joining character as `other`, so he is never taken for the man he is to follow.
  if (TalkScreen* talk = OpenTalkScreen())
    for (ZMonster* m : {talk->Speaker(), talk->Listener()})
      if (m && m != other && m->m_Identity.QuestSide == kFirstQuestSideId) return m;
  return nullptr;
}

// Many methods share their name with the free function they call. The leading :: is what reaches
// that function: without it the name would find the method first, and IsLevelLoaded, for one,
// would call itself without end.
class AppQuestHooks : public QuestHooks {
 public:
  static AppQuestHooks& Instance() {
    static AppQuestHooks hooks;
    return hooks;
  }
  bool IsLevelLoaded() override { return ::IsLevelLoaded(); }
  // False means that no recording runs and that seed was not touched. The arguments are copied by
  // length, so zero bytes inside them are kept.
  bool RecordScriptCall(int idCode, int count, const std::string& args, std::uint32_t* seed) override {
    GamePlayRecorder& rec = TheRecorder();
    if (!rec.IsRecording()) return false;
    rec.AddScriptRecord(idCode, count, std::vector<std::uint8_t>(args.begin(), args.end()), seed);
    return true;
  }
  // The economy's money and markets.
  int GetMoney() override { return GetEconomy()->GetMoney(); }
  void SetMoney(int money) override { GetEconomy()->SetMoney(money); }
  void AddEconomyCoefficient(int index, int amount) override { GetEconomy()->AddCoefficient(index, float(amount)); }
  // A NaN or infinite limit is dropped and the former one stays in force, since comparisons
  // against NaN would all fail.
  void SetRarityLimit(float limit) override {
    if (std::isfinite(limit)) GetEconomy()->m_RarityLimit = limit;
  }
  void ChangeShopStock(const char* shop, const char* item, int amount, int mode) override {
    ::ChangeShopStock(*GetEconomy(), shop, item, amount, mode);
  }
  int ShopValue(const char* shop, const char* item) override { return ::ShopValue(*GetEconomy(), shop, item); }
  // The trade screen (AppTrade.cpp).
  void OpenTradeScreen(const char* shop, const char* trader, ZMonster* customer) override {
    OpenShopTrade(shop, trader, customer);
  }
  void SetTradeMode(int kind, float buyFactor, float sellFactor) override {
    SetShopTradeMode(kind, buyFactor, sellFactor);
  }
  void SetShopItem(const char* shop, const char* item, int number, int percent) override {
    ::SetShopItem(*GetEconomy(), shop, item, number, percent);
  }
  // The tactical AI: the sides are rebuilt, its groups start afresh on them.
  void FreeTacticalAI() override { ResetTacticalAi(); }
  void RebuildSidesFromAI() override { ::RebuildSidesFromAi(); }
  // The quest group's members (or the one named) report the target to their groups.
  void SetAiGroupTarget(ZMonster* target, int questGroup, ZMonster* member) override {
    // A given member is used alone and questGroup is then not looked up. An unknown group leaves
    // the list empty, and the call is still made with it.
    std::vector<ZMonster*> members;
    if (member) {
      members.push_back(member);
    } else if (const QuestGroup* g = FindQuestGroup(questGroup)) {
      // Groups keep GUMIDs and not pointers, so a member with no actor at present is simply left
      // out.
      for (int gumid : g->members)
        if (ZMonster* a = FindActorByGUMID(gumid)) members.push_back(a);
    }
    ::SetAiGroupTarget(target, members);
  }
  // The actor leaves the sector by its nearest exit zone.
  void ResetEmergencyPlan(ZMonster* actor) override {
    if (!actor) return;
    // Null zones are passed over, and a sector without zones hands on a null exit.
    const SectorZone* best = nullptr;
    float bestD = 0;
    for (const auto& z : SectorZonesOf(CurrentSector())) {
      if (!z) continue;
      // The zone's middle is taken halfway between corners 0 and 2. Corners (0,0,0) and (10,0,4)
      // give (5,0,2), and an actor at (2,0,-2) is then 9 + 16 = 25 away, squared. Squared
      // distances order the zones just as real ones would, without the root.
      const Vec3 c = (z->corners[0] + z->corners[2]) * 0.5f;
      const float d = LengthSq(c - actor->m_Position);
      // The !best test lets the first zone in whatever its distance, so the starting 0 in bestD is
      // never compared. On a tie the earlier zone stays.
      if (!best || d < bestD) best = z.get(), bestD = d;
    }
    ::ResetEmergencyPlan(actor, best ? &best->corners : nullptr);
  }
  // The slot's character is found by name once the save's actors are read.
  void RegisterPendingTeamMonster(int slot, const char* name) override {
    ThePendingRefs().Add(slot, nullptr, "TeamMonster", nullptr, name ? name : "");
  }
  // The computer sides play outside multiplayer only.
  bool StrategicAIManagerExists() override { return TheAIManager() && !IsMultiplayerGame(); }
  void GiveQuestOrder(int questSide, const char* sector, int type, int priority, int urgency, int minMercs,
                      int maxMercs, int losses, const char* text) override {
    ::GiveQuestOrder(questSide, sector, type, priority, urgency, minMercs, maxMercs, losses, text);
  }
  void FinishQuestOrder(int questSide, const char* text) override { ::FinishQuestOrder(questSide, text); }
  int CreateSquadWithOrder(int questSide, const char* from, const char* to, int strength, const char* text) override {
    return ::CreateSquadWithOrder(questSide, from, to, strength, text);
  }
  void GiveSquadOrder(int questSide, int squad, const char* sector, const char* text) override {
    ::GiveSquadOrder(questSide, squad, sector, text);
  }
  const char* SquadSector(int questSide, int squad) override { return SquadSectorName(questSide, squad); }
  int IsSectorDefended(const char* sector, int questSide) override { return ::IsSectorDefended(sector, questSide); }
  void BringInSidePatrols(int questSide) override { ::BringInSidePatrols(questSide); }
  int SquadQuestGroup(int squad) override { return ::SquadQuestGroup(squad); }
  // Travel orders work on the characters' entries; an actor of the level
  // without one walks or dies at once.
  void GoToCharacter(ZMonster* who, ZMonster* to, bool run) override {
    // With entries for both, the order goes through the travel system. If only `who` lacks one, he
    // is sent within the level. Other mixes, such as an entry for `who` but none for `to`, end in
    // the log line and nobody moves.
    CharacterEntry* e = FindCharacterByActor(who);
    CharacterEntry* other = FindCharacterByActor(to);
    if (e && other) return ::GoToCharacter(*e, *other, run);
    if (who && to && !e)
      SendActorNear(who, to, run);
    else
      LogMessage(4, "Go to a character: %s has no entry to travel by", to && to->Name ? to->Name : "?");
  }
  void GoToKeyPlace(ZMonster* who, const char* place, bool run) override {
    const KeyPlace* p = FindKeyPlace(place);
    if (!who || !p) return;
    // An entry can travel between sectors, so it goes first. An actor without one can only walk
    // inside the loaded level, so a place in another sector is ignored without a message.
    if (CharacterEntry* e = FindCharacterByActor(who)) return ::GoToKeyPlace(*e, *p, run);
    if (p->sector == ::CurrentSector()) SendActorTo(who, p->center, run);
  }
  void Dismiss(ZMonster* a) override {
    if (CharacterEntry* e = FindCharacterByActor(a)) ::DismissCharacter(*e);
  }
  // The side is checked before it is stored, so a bad number from a script leaves the former
  // setting in place.
  void SetDismissedQuestSide(int side) override {
    if (IsQuestSideId(side))
      DismissedQuestSide() = side;
    else
      LogMessage(4, "Dismissed characters' quest side %d refused", side);
  }
  // A character with an entry is killed through it and the method returns there. Only an actor
  // without one is killed directly, and not a second time if already dead.
  void KillCharacter(ZMonster* a) override {
    if (CharacterEntry* e = FindCharacterByActor(a)) return ::KillCharacter(*e);
    if (a && !a->IsDead()) a->Kill();
  }
  // Only disbanding and killing are handled here; other task numbers do nothing.
  void RunGroupTask(int task, int group) override {
    if (task == toDisbandGroup)
      RunGroupTask8(group, false);
    else if (task == toKillGroup)
      RunGroupTask7(group, false);
  }
  void SquadMembersHostile(int questSide) override { MakeSquadMembersHostile(questSide); }
  void SetSectorOwner(const char* sector, int questSide) override { SetSectorOwnerByQuestSide(sector, questSide); }
  int SectorOwner(const char* sector) override { return SectorOwnerQuestSide(sector); }
  int CurrentSector() override { return ::CurrentSector(); }
  const char* CurrentSectorName() override { return SectorName(CurrentSector()); }
  bool IsPlayerInCurrentSector() override { return ::IsPlayerInCurrentSector(::CurrentSector()); }
  void RemoveFromStratSquads(ZMonster* a) override { ::RemoveFromStratSquads(a); }
  // The car goes to the squad of our man in the open dialogue; without one
  // (no dialogue, or he stands in no squad) nobody gets it.
  void AddCarToPlayerSquad(const char* car) override {
    if (!car) return;
    // Nobody is excluded here, unlike in JoinPlayer, because no character is changing sides and
    // either partner in the talk may be the player's.
    StratSquad* s = FindStratSquad(DialoguePlayerCharacter(nullptr));
    if (!s) {
      LogMessage(4, "Car %s: no squad holds the player character in the dialogue", car);
      return;
    }
    s->CreateCar(car);
  }
  // Null when there is no strategic world or no such sector. Otherwise the pointer leads into the
  // sector's own Name, so it must not be kept beyond that string's life or a change to it.
  const char* SectorName(int sector) override {
    const StrategicWorld* w = TheStrategicWorld();
    const SectorInfo* s = w ? w->Sector(sector) : nullptr;
    return s ? s->Name.c_str() : nullptr;
  }
  // The character list (the dead ones not).
  ZMonster* FindCharacterByName(const char* name) override {
    const CharacterEntry* e = ::FindCharacterByName(name);
    return e ? e->actor : nullptr;
  }
  ZMonster* FindCharacterByFile(const char* file) override;
  // Gives an empty string for an unknown file, never null, so scripts can use the result as text
  // directly.
  const char* DeadCharacterName(const char* file) override {
    const DeadMonsterRecord* d = FindDeadRecordByFile(file);
    return d ? d->Name.c_str() : "";
  }
  void LeaveSector(ZMonster* a) override {
    if (CharacterEntry* e = FindCharacterByActor(a)) e->LeaveSector(true);
  }
  // Into the named sector by its safe entry zone nearest to where the
  // character last stood.
  void SetSector(ZMonster* a, const char* sector) override {
    CharacterEntry* e = FindCharacterByActor(a);
    const StrategicWorld* w = TheStrategicWorld();
    SectorInfo* s = w && sector ? w->FindSectorByName(sector) : nullptr;
    if (!e || !s) return;
    e->SetSector(s->index, FindNearestZone(a->m_Position, s->index, true));
  }
  const char* CharacterSector(ZMonster* a) override {
    const char* s = SectorName(CharacterSectorIndex(a));
    // SectorName may give null, but the script side gets an empty string.
    return s ? s : "";
  }
  const char* CharacterTown(ZMonster* a) override {
    const StrategicWorld* w = TheStrategicWorld();
    const TownInfo* t = w ? w->TownOfSector(CharacterSectorIndex(a)) : nullptr;
    return t ? t->Name.c_str() : "";
  }
  // Sector flags: 0 "CanBeAttacked", 1 "Visible" (0 also "ForceHidden").
  void SetSectorFlag(const char* sector, int flag, int value) override {
    const StrategicWorld* w = TheStrategicWorld();
    SectorInfo* s = w && sector ? w->FindSectorByName(sector) : nullptr;
    if (!s) return;
    if (flag == 0) {
      s->CanBeAttacked = value != 0;
    } else if (flag == 1) {
      s->Visible = value != 0;
      // Hiding a sector also sets ForceHidden. Showing it again sets Visible alone and leaves
      // ForceHidden as it was.
      if (value == 0) s->ForceHidden = true;
    }
  }
  void SetSectorMapPosition(const char* sector, float x, float y) override {
    const StrategicWorld* w = TheStrategicWorld();
    SectorInfo* s = w && sector ? w->FindSectorByName(sector) : nullptr;
    // Both coordinates must be finite or neither is stored, so a sector never ends up with half a
    // new position.
    if (!s || !std::isfinite(x) || !std::isfinite(y)) return;
    // The map is flat, so the script's y goes into the sector's z.
    s->x = x, s->z = y;
    s->mapPositionSet = true;
  }
  // The note goes to the strategic map's list (shown in its notes view).
  void AddMapNote(int kind, const char* const* texts, const int* values) override { ::AddMapNote(kind, texts, values); }
  int GuardPlaceCount() override {
    const SectorInfo* s = CurrentSectorInfo();
    return s ? int(s->guardPlaces.size()) : 0;
  }
  int PostGuards(int group, int questSide, int count) override;
  void JoinPlayer(ZMonster* a) override;
  void MarkNpcWithSide(ZMonster* a, bool value) override { ::MarkNpcWithSide(a, value); }

 private:
  // The sector of a living character, or that kept in its dead record.
  static int CharacterSectorIndex(ZMonster* a) {
    // A living character's entry comes first. Failing that, the dead records are searched by
    // GUMID, which lets sector and town questions still be answered after a death. The result is
    // -1 when neither knows the actor.
    if (const CharacterEntry* e = FindCharacterByActor(a)) return e->sector;
    if (!a) return -1;
    for (const DeadMonsterRecord& d : DeadMonsterList())
      if (d.GUMID == a->GUMID) return d.SectorID;
    return -1;
  }
  // White, as the script's other lines.
  void ShowLastPhrase(ZMonster* a, const char* text, float seconds, int colour) override {
    if (a && text)
      ::ShowLastPhrase(FacePicture(a->m_Identity.Face, FaceKind::Face), text, seconds, std::uint32_t(colour), a->Name);
  }
  void HudLogLine(const char* text) override { hud_shell::ShowHudMessage(text ? text : "", 0xffffffff); }
  void SetInfoText(const char* text, int colour) override {
    // The colour's bits pass through unchanged, so a script's -1 arrives as 0xffffffff. Without a
    // HUD the text is dropped.
    if (MainHud* h = MainHud::Instance()) h->SetInfoText(text, std::uint32_t(colour));
  }
  void LoadAutoCamera(const char* file) override { TheAutoCamera().Load(file); }
  const char* GameDate() override { return gTimeManager ? gTimeManager->FormatGameDate(false, true) : ""; }
  // The front end: an outro outside a game over, the game's end.
  void ShowOutro(int ending) override { menus_shell::ShowOutro(ending); }
  // IDCode 101: the hire screen with the candidates the script names.
  void OpenHireScreen(const char* const* names, int count) override { ::OpenHireScreen(names, count); }
  void ShowGameOver(int ending) override { menus_shell::ShowGameOver(ending); }
  void EndWithDeathVideo(const char* text) override {
    if (gApp) gApp->PlayVideoByName(text);
  }
};

// Names are compared in ASCII upper case, so "Main" and "MAIN" match. Entries without an actor are
// skipped, and the first match in list order wins.
ZMonster* AppQuestHooks::FindCharacterByFile(const char* file) {
  if (!file) return nullptr;
  // The tutorial knows its main character by "Main" alone.
  if (GameType() == GameKind::Tutorial && plat::text::AsciiUpper(file) != "MAIN") return nullptr;
  const std::string wanted = plat::text::AsciiUpper(file);
  for (const auto& e : GMList())
    if (e->actor && plat::text::AsciiUpper(e->actor->m_Identity.ININame) == wanted) return e->actor;
  return nullptr;
}

// A quest character joins the player: into the squad of the player's man in
// the conversation (the first squad is made when none has members), onto
// the local side with quest side 1001, his skills as they stand now his
// starting ones, his orders gone.
void AppQuestHooks::JoinPlayer(ZMonster* a) {
  if (!a) return;
  // Looked up before anything changes, and it may be null when no dialogue is open. AddToSquadOf
  // receives it below either way.
  ZMonster* ours = DialoguePlayerCharacter(a);
  // A skill standing at 55 gets 55 as its initial value too, so what he learned earlier no longer
  // counts as progress made with the player. InitialValues must have room for as many entries as
  // values.
  std::copy(std::begin(a->SkillInfo.values), std::end(a->SkillInfo.values), a->SkillInfo.InitialValues);
  // Skipped when he is already on the local side. Otherwise he leaves the side that SideIndex
  // names before joining the new one, and an actor with no side has nothing to leave.
  if (gMultiPlayer && gMultiPlayer->LocalSide() && a->SideIndex != gMultiPlayer->LocalSideIndex()) {
    if (a->SideIndex != ZMonster::kNoSideIndex) gMultiPlayer->RemoveMember(a->SideIndex, a);
    gMultiPlayer->AddMember(gMultiPlayer->LocalSideIndex(), a);
  }
  // Must come before SetQuestSide below, which replaces the side read here. A character from quest
  // side 1003 gets 1, others get 0.
  a->m_Identity.TempNPC = a->m_Identity.QuestSide == 1003 ? 1 : 0;
  // He leaves the named teams he stood in.
  const std::string name = a->Name ? a->Name : "";
  // Teams list their members by name, so the match is on the exact spelling, and repeated entries
  // go as well.
  for (NamedTeam& t : NamedTeams()) std::erase(t.members, name);
  a->SetQuestSide(kFirstQuestSideId);
  a->m_Queue.ClearActions(true);
  ::AddToSquadOf(ours, a);
  ::RecomputeRelations();
  // Done last, so the links are rebuilt from his final side, squad and relations.
  if (MainHud* hud = MainHud::Instance()) hud->RebuildLinks();
}

// Posts up to `count` guards in the current sector on a new side of their own and adds them to the
// quest group. Returns how many really stand there, which can be fewer than asked for.
int AppQuestHooks::PostGuards(int group, int questSide, int count) {
  const SectorInfo* s = CurrentSectorInfo();
  QuestGroup* g = FindQuestGroup(group);
  if (!s || !g || !gMultiPlayer || count <= 0) return 0;
  const int places = int(s->guardPlaces.size());
  // The draw below needs this limit: it runs until `count` different places are found, and with
  // more wanted than exist it would never end. Asking for 8 guards where there are 5 places gives
  // 5.
  count = std::min(count, places);
  // Distinct places drawn at random, posted in the sector's order.
  std::vector<bool> picked(std::size_t(places), false);
  // n grows only when a new place is hit, so repeats are drawn again. For a count of 2, draws of
  // 3, 3 and 1 mark places 3 and 1, and the guards are then posted at 1 first and 3 second.
  for (int n = 0; n < count;) {
    const int i = RandomInt(places);
    if (!picked[std::size_t(i)]) picked[std::size_t(i)] = true, ++n;
  }
  // The side is made only once the group and sector are known to exist, and the guards of one call
  // share it. When no side can be had, nobody is posted.
  const int side = gMultiPlayer->AddSide(true);
  if (side < 0) return 0;
  int posted = 0;
  for (int i = 0; i < places; ++i) {
    if (!picked[std::size_t(i)]) continue;
    ZMonster* a = s->guardPlaces[std::size_t(i)].CreateGuard(questSide, side);
    // A place that yields no guard is not replaced by another draw, so the returned number drops
    // by one.
    if (!a) continue;
    a->SetQuestSide(questSide);
    g->AddMember(a->GUMID);
    ++posted;
  }
  return posted;
}

}  // namespace

// ---- The actors' quest entries ----
void AppActorHooks::RaiseQuestEvent(const char* name) { ::RaiseQuestEvent(name); }
int AppActionHooks::ScriptHitRule() { return TheQuestFlags().hitRuleFlag; }
void AppActorHooks::RaiseTutorialEvent(const char* name) { ::RaiseTutorialEvent(name); }
void AppActorHooks::HoldQuestEvents() { ::HoldQuestEvents(); }
void AppActorHooks::FlushQuestEvents() { ::FlushQuestEvents(); }
// The group comes as an untyped pointer, so the actors' code need not know QuestGroup. The cast
// checks nothing: the caller must pass a real QuestGroup or null.
void AppActorHooks::QuestGroupAdd(void* group, ZMonster* actor) {
  if (group && actor) static_cast<QuestGroup*>(group)->AddMember(actor->GUMID);
}
void AppActorHooks::LeaveQuestGroups(ZMonster* actor) {
  if (actor) OnActorRemovedFromQuestGroups(actor->GUMID);
}
int AppActorHooks::CurrentGameLevel() { return TheQuestFlags().CurrentGameLevel; }
void AppActorHooks::RecomputeRelations() { ::RecomputeRelations(); }
void AppActorHooks::SetSideRelation(ZMonster* actor, int questSide, std::uint8_t relation) {
  SetActorSideRelation(actor, questSide, relation);
}
// Pairs are kept by GUMID, so only the number is handed on.
void AppActorHooks::RemoveRelationPairs(ZMonster* actor) {
  if (actor) RemoveActorPairs(actor->GUMID);
}
// A member of the player's team who dies leaves it.
void AppActorHooks::QuestDeathByName(const char* name) { RemoveQuestCharacter(name); }
void AppActorHooks::OnAttackQuestHook(ZMonster* victim, ZMonster* attacker) { ::OnAttackQuestHook(victim, attacker); }

// ---- The screens' quest entries ----
bool AppUiHooks::RestartTalk() { return ::RestartTalk(); }

// ---- The console's quest commands ----
bool AppConsoleHost::SetGlobalRelation(int a, int b, int relation) {
  // A refused relation returns before the recompute, so the actors' relations are worked out again
  // only after a real change.
  if (!SetQuestSideRelation(a, b, relation)) return false;
  ::RecomputeRelations();
  return true;
}
// True says that the event was raised, not that a script reacted to it.
bool AppConsoleHost::RaiseQuestEvent(const char* name) {
  ::RaiseQuestEvent(name);
  return true;
}

bool AppConsoleHost::OpenHireScreen(const char* const* names, int count) {
  ::OpenHireScreen(names, count);
  // The call above reports nothing here, so success is judged by whether the hire screen is now
  // the open one.
  return ScreenManager::OpenScreen() == ScreenId::Hire;
}

void StartLevelQuests() {
  if (GameType() != GameKind::Campaign && GameType() != GameKind::Tutorial) return;
  // Old scripts go before new ones are loaded, so two sets never run side by side. Other game
  // kinds have already returned and keep their scripts untouched.
  FreeQuestScripts();
  // The start-up knows where it runs (it populates that sector).
  ::UpdateScriptSectorName(false);
  LoadQuestScripts();
}

// The object is made on the first call and lives until the program ends, so the reference may be
// kept.
QuestHooks& GameQuestHooks() { return AppQuestHooks::Instance(); }

void ConnectQuests() {
  ResetQuestSides();
  RegisterQuestIdCodes();
  RegisterTalkScreen();
}

// Takes back only the talk screen and the key places. The quest sides and id codes stay, and the
// next ConnectQuests resets the former and registers the latter again.
void DisconnectQuests() {
  ScreenManager::UnregisterScreen(ScreenId::Talk);
  FreeKeyPlaces();
}
