/*
 * Writes soldiers to text records, reads them back and compares, both for a record alone and for
 * the store file that keeps one record per character. MakeRey fills a soldier, RecordOf turns it
 * into text, and ReadRecord plays the level reader that hands the rest to LoadRecord. References
 * to other actors wait in the global ThePendingRefs list until Resolve fills their slots, and
 * SettleLoadedActor then tidies the actor. Tests that call ReadRecord empty that list first and
 * last.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actors/ActorBlocking.h"
#include "Monster/actors/SkillInfo.h"
#include "Monster/actors/ZMonster.h"
#include "ai/Emergency.h"
#include "ai/tasks/AiTask.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "objects/ObjectServices.h"
#include "save/ActorRecord.h"
#include "save/ActorStore.h"
#include "save/PendingRefs.h"
#include "save/SaveStores.h"
#include "support/TestSupport.h"

namespace {

struct ActorDeleter {
  void operator()(ZMonster* a) const { delete a; }
};
using ActorPtr = std::unique_ptr<ZMonster, ActorDeleter>;

ActorPtr MakeRecordActor() {
  // The static is initialised on the first call alone, so InitActorStatics runs once for the whole
  // test program and before the first actor is built here. The comma expression just gives the
  // static a value.
  static const bool statics = (InitActorStatics(), true);
  (void)statics;
  return ActorPtr(new ZMonster(0, {}, "soldier.act", true));
}

std::string RecordOf(ZMonster& a, bool detailed) {
  std::string text;
  TextWriter w(&text);
  a.SaveRecord(w, detailed);
  w.Close();
  return text;
}

// Reads a record as the level reader does: "GUMID", the id, the model name,
// then the actor's own reader.
ActorPtr ReadRecord(const std::string& text, bool summaryOnly, bool* ok = nullptr, std::string* rest = nullptr) {
  TextReader r(text.data(), text.size(), false);
  r.SkipKeyword("GUMID");
  // The id and the model name are read past and dropped: the actor is built from a fixed model,
  // and its GUMID has to come from LoadRecord.
  r.ReadInt();
  r.ReadQuoted();
  ActorPtr a = MakeRecordActor();
  const bool read = a->LoadRecord(r, summaryOnly);
  if (ok) *ok = read;
  if (rest) *rest = r.ReadToken();
  return a;
}

// A soldier with something in every part of the record the tests look at.
ActorPtr MakeRey() {
  ActorPtr a = MakeRecordActor();
  a->GUMID = 12;
  a->m_Id = 40;
  a->SetName("Rey");
  a->SideIndex = 1;
  a->m_Identity.QuestSide = 1003;
  a->m_Identity.Attitudes[2] = 0;
  a->BodyInfo.HP = 61;
  a->BodyInfo.InitHP = 80;
  // Wounds A, B, C: the list holds the newest first.
  a->BodyInfo.AddWound(nullptr, 1, 4, 30, 5);
  a->BodyInfo.AddWound(nullptr, 2, 2, 10, 1);
  a->BodyInfo.AddWound(nullptr, 3, 1, 5, 0.5f);
  // A different value for each skill, 20, 21, 22 and so on, shows up a reader that mixes two of
  // them up.
  for (int k = 0; k < kSkillCount; ++k) a->SkillInfo.values[k] = 20 + k;
  a->m_Identity.Value = 1500;
  a->m_Identity.Experience = 12.5f;
  a->SetDeathEvent("Rey died");
  a->SetRoomName("Shed");
  a->LastAnimationState = 3;
  for (int i = 0; i < 3; ++i) a->m_Aim.WeaponAdoptationList.push_back({10 + i, 0.5f * i});
  a->m_Identity.IsFemale = 1;
  a->CurrentPose = 1;
  a->m_CurWalkType = 2;
  a->m_Vitals.Adrenaline[3] = 0.75f;
  a->m_Queue.PerformIdleChecks = 4;
  a->m_Identity.OverdueStamp = 123.5f;
  QueuedAction* event = NewQueuedAction(ActionKind::akQuestEvent);
  event->Time = 9;
  // A detailed record read whole brings this queue back and a summary does not, so the tests use
  // it to tell the two apart.
  a->m_Queue.Actions = event;
  return a;
}

std::vector<int> WoundParts(const ZMonster& a) {
  std::vector<int> parts;
  // Parts are collected from the head on, so comparing two results compares the order of the
  // wounds too.
  for (const Wound* w = a.BodyInfo.wounds; w; w = w->next) parts.push_back(w->bodyPart);
  return parts;
}

std::vector<int> Adoptions(const ZMonster& a) {
  std::vector<int> out;
  for (const WeaponAdoption& p : a.m_Aim.WeaponAdoptationList) out.push_back(p.weapon);
  return out;
}

TEST(ActorRecord, ADetailedRecordReadsBackAndWritesTheSameBytes) {
  // Entries in this list hold addresses of slots, so none should outlive the actor it points into.
  // An ASSERT that fails returns before the Clear at the end of its test; the one here keeps such
  // leftovers out of this test.
  ThePendingRefs().Clear();
  ActorPtr rey = MakeRey();
  const std::string first = RecordOf(*rey, true);
  bool ok = false;
  std::string rest;
  ActorPtr back = ReadRecord(first + "\nNext", false, &ok, &rest);
  ASSERT_TRUE(ok) << first;
  EXPECT_EQ(rest, "Next") << "the reader stops right after \"EndOfZMonster\"";
  EXPECT_STREQ(back->Name, "Rey");
  EXPECT_EQ(back->GUMID, 12);
  EXPECT_EQ(back->m_Id, 40);
  EXPECT_EQ(back->SideIndex, 1);
  EXPECT_EQ(back->m_Identity.QuestSide, 1003);
  EXPECT_EQ(back->m_Identity.Attitudes[2], 0);
  EXPECT_FLOAT_EQ(back->BodyInfo.HP, 61);
  EXPECT_EQ(WoundParts(*back), WoundParts(*rey)) << "the reversal of the writer and the reader's front insert cancel";
  EXPECT_EQ(Adoptions(*back), Adoptions(*rey));
  EXPECT_FLOAT_EQ(back->m_Identity.Value, 1500);
  EXPECT_EQ(back->m_Identity.DeathEvent, "Rey died");
  EXPECT_EQ(back->m_Identity.RoomName, "Shed");
  EXPECT_EQ(back->m_Identity.IsFemale, 1);
  EXPECT_EQ(back->CurrentPose, 1);
  EXPECT_FLOAT_EQ(back->m_Vitals.Adrenaline[3], 0.75f);
  EXPECT_FLOAT_EQ(back->m_Identity.OverdueStamp, 123.5f);
  ASSERT_NE(back->m_Queue.Actions, nullptr);
  EXPECT_EQ(back->m_Queue.Actions->WType, ActionKind::akQuestEvent);
  // Skills, experience and walk type have no check of their own above; if one that is written got
  // lost in the load, the texts would differ here.
  EXPECT_EQ(RecordOf(*back, true), first) << "save, load, save: the same bytes";
  ThePendingRefs().Clear();
}

// An emergency plan rides in the detailed record between the queued actions
// and the last action's kind: its time and its tasks come back; a loaded
// plan ends when its tasks are done and runs nothing at its end.
TEST(ActorRecord, AnEmergencyPlanRidesInTheDetailedRecord) {
  ThePendingRefs().Clear();
  ActorPtr rey = MakeRey();
  // The tail is built first: utStayDown ends the chain and utSetPose points to it, so the list
  // reads utSetPose, utStayDown.
  EmergencyPlan& plan =
      NewEmergencyPlan(rey.get(), NewAiTask(utSetPose, nullptr, 0, NewAiTask(utStayDown, nullptr, 0, nullptr)), 2.5f);
  // Both values differ from what a loaded plan gets, which is true and null. The second save still
  // gives equal bytes, so neither is part of the record.
  plan.m_EndWhenDone = false;
  plan.m_OnEnd = &EndHitTheGround;
  const std::string first = RecordOf(*rey, true);
  const std::size_t key = first.find("EmergencyPlan");
  ASSERT_NE(key, std::string::npos) << first;
  EXPECT_LT(first.find("WType"), key);
  EXPECT_LT(key, first.find("LastPerformedAction"));
  bool ok = false;
  ActorPtr back = ReadRecord(first, false, &ok);
  ASSERT_TRUE(ok) << first;
  ASSERT_NE(back->m_Path.m_EmergencyPlan, nullptr);
  const EmergencyPlan& loaded = *back->m_Path.m_EmergencyPlan;
  EXPECT_FLOAT_EQ(loaded.m_TimeLeft, 2.5f);
  EXPECT_TRUE(loaded.m_EndWhenDone);
  EXPECT_EQ(loaded.m_OnEnd, nullptr);
  std::vector<int> types;
  for (const AiTask* t = loaded.m_Tasks; t; t = t->Next) types.push_back(t->Type);
  EXPECT_EQ(types, (std::vector<int>{utSetPose, utStayDown}));
  ASSERT_NE(back->m_Queue.Actions, nullptr) << "the queued actions still read";
  EXPECT_EQ(RecordOf(*back, true), first) << "save, load, save: the same bytes";
  // Without a plan the record has no such block, and reading it leaves none.
  FreeEmergencyPlan(rey.get());
  const std::string plain = RecordOf(*rey, true);
  EXPECT_EQ(plain.find("EmergencyPlan"), std::string::npos);
  ActorPtr none = ReadRecord(plain, false, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(none->m_Path.m_EmergencyPlan, nullptr);
  FreeEmergencyPlan(back.get());
  ThePendingRefs().Clear();
}

TEST(ActorRecord, SummaryAndDetailCombinations) {
  ThePendingRefs().Clear();
  ActorPtr rey = MakeRey();
  // Actions come back just when the record has them and the reader wants them, which is the first
  // case. In the second the reader must still pass over the detailed part, or the next token would
  // not be "Monster".
  struct Case {
    const char* name;
    bool detailed, summaryOnly, expectActions;
  } cases[] = {
      {"detailed read whole", true, false, true},
      {"detailed read as summary", true, true, false},
      {"summary read whole", false, false, false},
      {"summary read as summary", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool ok = false;
    std::string rest;
    ActorPtr back = ReadRecord(RecordOf(*rey, c.detailed) + "\nMonster", c.summaryOnly, &ok, &rest);
    ASSERT_TRUE(ok);
    EXPECT_EQ(rest, "Monster");
    EXPECT_EQ(back->m_Queue.Actions != nullptr, c.expectActions);
    // The summary keeps body, skills and name in every case.
    EXPECT_STREQ(back->Name, "Rey");
    EXPECT_FLOAT_EQ(back->BodyInfo.HP, 61);
    EXPECT_EQ(back->BodyInfo.WoundCount(), 3);
    for (int k = 0; k < kSkillCount; ++k) EXPECT_EQ(back->SkillInfo.Get(k), rey->SkillInfo.Get(k)) << k;
  }
  ThePendingRefs().Clear();
}

TEST(ActorRecord, DamagedRecordsAreRefused) {
  ThePendingRefs().Clear();
  ActorPtr rey = MakeRey();
  const std::string good = RecordOf(*rey, true);
  // Each cut ends the text right before the named key, so the record loses that key and all after
  // it; the last one leaves everything but the end mark. The leading line break pins a key to the
  // start of a line, so that "Name" is not found inside a longer word.
  for (const char* cut : {"\nm_Id", "\nAttitudes", "\nName", "\nSkillInfo", "\nCurrentPose", "EndOfZMonster"}) {
    SCOPED_TRACE(cut);
    const std::size_t at = good.find(cut);
    ASSERT_NE(at, std::string::npos);
    bool ok = true;
    ReadRecord(good.substr(0, at), false, &ok);
    EXPECT_FALSE(ok);
  }
  ThePendingRefs().Clear();
}

// Blockers come back through the pending pass, linked in the actor's own
// list (whose nodes the blocking code frees to its pool); one whose actor
// is gone by then is dropped.
TEST(ActorRecord, BlockersAreLinkedAfterThePendingPass) {
  ThePendingRefs().Clear();
  // The readers record their references as the game's services do.
  struct RecordingServices : ObjectServices {
    void RegisterPendingRef(int id, void** slot, const char* kind) override { ThePendingRefs().Add(id, slot, kind); }
  } services;
  SetObjectServices(&services);
  // The services are registered by the address of a local. This guard is declared later and so
  // destroyed first, which unregisters them before they go, also when an ASSERT returns early.
  struct ServicesBack {
    ~ServicesBack() { SetObjectServices(nullptr); }
  } servicesBack;
  ActorPtr rey = MakeRey();
  ActorPtr hale = MakeRecordActor();
  hale->GUMID = 13;
  hale->SideIndex = 1;
  ActorPtr gone = MakeRecordActor();
  gone->GUMID = 14;
  gone->SideIndex = 0;
  ListAddUnique(rey->m_Path.BlockedBy, hale.get());
  ListAddUnique(rey->m_Path.BlockedBy, gone.get());
  const std::string text = RecordOf(*rey, true);
  EXPECT_NE(text.find("Blocker  \"Side 1\""), std::string::npos) << text;
  FreeActorLinks(rey->m_Path.BlockedBy);
  bool ok = false;
  ActorPtr back = ReadRecord(text, false, &ok);
  ASSERT_TRUE(ok);
  // Knows a single actor, GUMID 13 in side 1. With two sides, the other blocker (side 0, GUMID 14)
  // is looked up in its side and then among the dead, and both answers are null.
  struct OnlyHale : PendingLookups {
    ZMonster* hale;
    void* GroundObject(int) override { return nullptr; }
    void* CarriedGrenade(int) override { return nullptr; }
    int SideCount() override { return 2; }
    void* ActorInSide(int side, int gumid) override { return side == 1 && gumid == 13 ? hale : nullptr; }
    void* DeadActor(int) override { return nullptr; }
    void* Actor(int) override { return nullptr; }
    void* EffectItem(int) override { return nullptr; }
    void* Mine(int) override { return nullptr; }
    void* TeamMember(const std::string&) override { return nullptr; }
    void SetTeamSlot(int, void*) override {}
    void* Animation(int, const std::string&) override { return nullptr; }
    void UpdateAnimation(int) override {}
    void SetObjectData(void*) override {}
    void* GraphNode(void*, int, bool) override { return nullptr; }
    void SetSectorOwner(void*, int) override {}
  } lookups;
  lookups.hale = hale.get();
  ThePendingRefs().Resolve(lookups, false);
  // Must follow Resolve, which fills the slots of the blockers: by then each actor is either found
  // or null, and the link with the null one can be dropped.
  SettleLoadedActor(*back);
  ASSERT_NE(back->m_Path.BlockedBy, nullptr);
  EXPECT_EQ(back->m_Path.BlockedBy->actor, hale.get());
  EXPECT_EQ(back->m_Path.BlockedBy->next, nullptr) << "the blocker found nowhere is dropped";
  ThePendingRefs().Clear();
}

class ActorStoreTest : public sqtest::TempFolderTest {};

TEST_F(ActorStoreTest, OneRecordPerCharacter) {
  std::filesystem::create_directories("Saves");
  ActorPtr rey = MakeRey();
  ActorPtr other = MakeRecordActor();
  other->GUMID = 13;
  other->SetName("Hale");
  EXPECT_FALSE(FindMonsterRecord(kActorStorePath, 12));
  EXPECT_FALSE(RemoveMonsterRecord(kActorStorePath, 12)) << "a missing store holds nothing";
  ASSERT_TRUE(StoreToActorsSav(*rey, kActorStorePath));
  ASSERT_TRUE(StoreToActorsSav(*other, kActorStorePath));
  // HP goes from 61 to 20, so the value read back tells which of the two stores of Rey it came
  // from.
  rey->BodyInfo.HP = 20;
  ASSERT_TRUE(StoreToActorsSav(*rey, kActorStorePath));
  const std::string store = ReadStore(kActorStorePath);
  const auto records = StoreRecords(store);
  ASSERT_EQ(records.size(), 2u);
  // Storing 12 again takes its earlier record out and puts the new one at the end: the store holds
  // 12, then 12 13, then 13 12.
  EXPECT_EQ(records[0].gumid, 13);
  EXPECT_EQ(records[1].gumid, 12);
  EXPECT_EQ(store.find("DetailedInformation"), std::string::npos) << "the store holds summaries";
  // The bounds of a record are offsets into store. It begins with the "Monster" keyword, which
  // ReadRecord does not expect, so the header is read here step by step.
  TextReader r(store.data() + records[1].begin, records[1].end - records[1].begin, false);
  ASSERT_TRUE(r.IsKeyword("Monster", true));
  r.SkipKeyword("GUMID");
  r.ReadInt();
  r.ReadQuoted();
  ActorPtr back = MakeRecordActor();
  ASSERT_TRUE(back->LoadRecord(r, true));
  EXPECT_FLOAT_EQ(back->BodyInfo.HP, 20) << "the later record replaced the earlier";
  EXPECT_TRUE(RemoveMonsterRecord(kActorStorePath, 12));
  EXPECT_FALSE(FindMonsterRecord(kActorStorePath, 12));
  EXPECT_TRUE(FindMonsterRecord(kActorStorePath, 13));
}

}  // namespace
