// The character list away from the player: a character leaving a sector the
// player is not in keeps what it left there and takes its stored record
// back, a character set into such a sector keeps its entry zone for later,
// travel is allowed as the sector allows it; the dead are remembered.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Monster/ActorFakes.h"
#include "core/Log.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "quest/QuestSides.h"
#include "strategic/CharacterList.h"
#include "strategic/SectorMapData.h"
#include "strategic/StrategicHooks.h"
#include "strategic/StrategicWorld.h"
#include "world/SectorZones.h"

namespace {

struct RecordingStrategicHooks : StrategicHooks {
  std::vector<ZMonster*> refreshed;
  void RefreshStoredRecord(ZMonster* a) override { refreshed.push_back(a); }
};

class CharacterList : public ::testing::Test {
 protected:
  CharacterList() {
    SetStrategicHooks(&hooks_);
    CreateStrategicWorld();
    StrategicWorld* w = TheStrategicWorld();
    w->Clear();
    const std::string text =
        "PointMapBMP \"\" PathWeightsGraph \"\" Town Name \"Harbour\" "
        "Sector Name \"Open\" Visible 1 ExitPoint Center 0 0 0 Size 2 0 2 Leavable 1 "
        "Sector Name \"Shut\" Visible 1 Leavable 0 "
        "Sector Name \"Third\" Visible 1";
    TextReader r(text.data(), text.size(), false);
    w->ReadWorld(r);
  }
  ~CharacterList() override {
    // The actors belong to the actor world, not to the entries.
    for (auto& e : GMList()) e->owned = false;
    FreeGMList();
    FreeDeadMonsterList();
    ClearPairRelations();
    FreeStrategicWorld();
    SetStrategicHooks(nullptr);
  }
  CharacterEntry* Add(const char* name, int side, int sector) {
    ZMonster* a = actors_.Make(name, side);
    a->GUMID = nextGumid_++;
    return AddCharacter(a, false, sector);
  }
  actortest::ActorWorld actors_;
  RecordingStrategicHooks hooks_;
  int nextGumid_ = 500;
};

TEST_F(CharacterList, LeavingASectorElsewhereKeepsWhatWasLeftThere) {
  struct Case {
    const char* what;
    int side;
    bool recordKept;
  };
  const Case cases[] = {{"on a side", 0, true}, {"on no side", ZMonster::kNoSideIndex, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Away from the level the actor is on no side's list, its side byte kept.
    CharacterEntry* e = Add(c.what, ZMonster::kNoSideIndex, 1);
    e->actor->SideIndex = std::uint8_t(c.side);
    e->actor->m_Identity.AssignedToGroup = 3;
    e->SetOwnedEntryZone(CreateSectorZone({{0, 0, 0}, 1}));
    hooks_.refreshed.clear();
    e->LeaveSector(true);
    EXPECT_EQ(e->sector, -1);
    EXPECT_EQ(e->EntryZone(), nullptr);
    EXPECT_EQ(e->actor->m_Identity.AssignedToGroup, -1);
    EXPECT_EQ(e->actor->SideIndex, ZMonster::kNoSideIndex);
    ASSERT_EQ(e->sectorRecords.size(), c.recordKept ? 1u : 0u);
    if (c.recordKept) {
      EXPECT_EQ(e->sectorRecords[0].sector, 1);
      EXPECT_EQ(e->sectorRecords[0].group, 3);
      EXPECT_EQ(e->sectorRecords[0].side, 0);
    }
    // Away from the player the actor takes its stored record back.
    ASSERT_EQ(hooks_.refreshed.size(), 1u);
    EXPECT_EQ(hooks_.refreshed[0], e->actor);
    // Without a sector nothing happens.
    e->LeaveSector(true);
    EXPECT_EQ(hooks_.refreshed.size(), 1u);
  }
}

TEST_F(CharacterList, SetIntoASectorElsewhereTheZoneIsKeptForLater) {
  CharacterEntry* e = Add("Hale", 0, -1);
  SectorZone* open = TheStrategicWorld()->Sector(0)->ExitZones().front().get();
  e->SetOwnedEntryZone(CreateSectorZone({{9, 0, 9}, 1}));
  e->SetSector(0, open);
  EXPECT_EQ(e->sector, 0);
  EXPECT_EQ(e->EntryZone(), open);
  // The same sector again changes nothing, not even the zone.
  e->SetSector(0, nullptr);
  EXPECT_EQ(e->EntryZone(), open);
  e->SetSector(2, nullptr);
  EXPECT_EQ(e->sector, 2);
  EXPECT_EQ(e->EntryZone(), nullptr);
}

TEST_F(CharacterList, TravelIsAsTheSectorAllowsAndOnlyAllowedSelectionsStick) {
  CharacterEntry* player = Add("Hale", 0, 0);
  player->actor->m_Identity.QuestSide = 1001;
  struct Case {
    const char* what;
    int sector;
    bool hostileThere;
    bool canTravel;
  };
  const Case cases[] = {
      {"a leavable sector", 0, false, true},
      {"a sector that keeps its people", 1, false, false},
      {"a hostile character stands there", 0, true, false},
      {"no sector", -1, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CharacterEntry* e = Add(c.what, 0, c.sector);
    CharacterEntry* foe = nullptr;
    if (c.hostileThere) {
      foe = Add("Raider", 1, c.sector);
      SetPairRelation(foe->actor->GUMID, player->actor->GUMID, 1);
    }
    EXPECT_EQ(e->CanTravel(), c.canTravel);
    e->SetSelected(true);
    EXPECT_EQ(e->selected, c.canTravel);
    e->selected = true;
    e->SetSelected(false);  // a cleared flag always holds
    EXPECT_FALSE(e->selected);
    if (foe) foe->LeaveSector(false);
    ClearPairRelations();
  }
}

TEST_F(CharacterList, EntriesAreFoundByGumidNameAndActorAndRemoved) {
  CharacterEntry* hale = Add("Hale", 0, 0);
  CharacterEntry* quist = Add("Quist", 0, 1);
  EXPECT_EQ(GMList().front().get(), quist);  // newest first
  EXPECT_EQ(FindCharacterByGUMID(hale->GUMID), hale);
  EXPECT_EQ(FindCharacterByName("Quist"), quist);
  EXPECT_EQ(FindCharacterByName("quist"), nullptr);  // exact
  EXPECT_EQ(FindCharacterByActor(hale->actor), hale);
  EXPECT_EQ(AddCharacter(hale->actor, false, 2), hale);  // one entry per actor
  RemoveCharacterEntry(hale->GUMID);
  EXPECT_EQ(FindCharacterByGUMID(500), nullptr);
  EXPECT_EQ(GMList().size(), 1u);
}

TEST_F(CharacterList, DeadRecordsRoundTripAndAreFoundByFile) {
  ZMonster* a = actors_.Make("Venn", 0);
  a->GUMID = 77;
  a->m_Identity.ININame = "Squad\\Venn";
  AddDeadMonsterRecord(*a);
  ASSERT_EQ(DeadMonsterList().size(), 1u);
  const DeadMonsterRecord& d = DeadMonsterList().front();
  EXPECT_EQ(d.GUMID, 77);
  EXPECT_EQ(d.SectorID, -1);  // no level loaded
  std::string text;
  {
    TextWriter w(&text);
    d.Save(w);
    w.Close();
  }
  DeadMonsterRecord back;
  TextReader r(text.data(), text.size(), false);
  ASSERT_TRUE(back.Load(r));
  EXPECT_EQ(back.GUMID, 77);
  EXPECT_EQ(back.Name, "Venn");
  EXPECT_EQ(back.ININame, "Squad\\Venn");
  EXPECT_EQ(FindDeadRecordByFile("squad\\venn"), &DeadMonsterList().front());
  EXPECT_EQ(FindDeadRecordByFile("Squad\\Hale"), nullptr);
  // A face outside the game folder is dropped; "SectorID" may be missing.
  const std::string bad = "GUMID 5 Name \"X\" ININame \"X\" FaceMapName \"..\\..\\x\"";
  TextReader rb(bad.data(), bad.size(), false);
  DeadMonsterRecord d2;
  EXPECT_TRUE(d2.Load(rb));
  EXPECT_EQ(d2.FaceMapName, "");
  EXPECT_EQ(d2.SectorID, -1);
}

// An older save's list of sided characters: the names up to its end mark
// those of the character list (others change nothing); an empty name ends
// the list early; without the block nothing is read.
TEST_F(CharacterList, ASavesSidedCharactersAreMarkedByName) {
  CharacterEntry* quist = Add("Quist", 0, 1);
  CharacterEntry* hale = Add("Hale", 0, 1);
  const std::string text =
      "NPCWithSideListNode \"Quist\" \"Nobody\" END_NPCWithSideListNode Next "
      "NPCWithSideListNode \"Hale\" \"\" \"Quist\" END_NPCWithSideListNode";
  TextReader r(text.data(), text.size(), false);
  const std::vector<std::string> first = ReadNpcWithSideList(r);
  ASSERT_EQ(first, (std::vector<std::string>{"Quist", "Nobody"}));
  EXPECT_TRUE(ReadNpcWithSideList(r).empty());  // "Next" is no block
  EXPECT_EQ(r.ReadToken(), "Next");
  EXPECT_EQ(ReadNpcWithSideList(r), std::vector<std::string>{"Hale"});
  MarkNpcsWithSide(first);
  EXPECT_EQ(quist->actor->m_Identity.IsNPCWithSide, 1);
  EXPECT_EQ(hale->actor->m_Identity.IsNPCWithSide, 0);
}

}  // namespace
