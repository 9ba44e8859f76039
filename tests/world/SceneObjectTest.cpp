// Scene objects: their object files, damaged looks, names kept under
// "objects\", and the save section written and read back.
#include <gtest/gtest.h>

#include <string>

#include "core/Scrambler.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "platform/fs/FileSystem.h"
#include "support/TestSupport.h"
#include "world/SceneObject.h"

namespace {

class SceneObjectTest : public sqtest::TempFolderTest {
 protected:
  void SetUp() override {
    sqtest::TempFolderTest::SetUp();
    plat::fs::MakeFolder("objects");
    Write("objects\\Crate",
          "Actor \"Crate\" \"CrateHit\" \"CrateWreck\"\nWeight 20\nHealth 40\nInitialHealth 100\n"
          "ArmourCoef 0.5\nPos\n");
    Write("objects\\Barrel",
          "Actor \"Barrel\" \"B1\" \"B2\" Weight 50 Health 80 ArmourCoef 1\n"
          "Secondary Actor \"Lid\" \"L1\" \"L2\"\n");
    gSceneObjectMaxId = 0;
  }
  void TearDown() override {
    DestroyAllSceneObjects();
    sqtest::TempFolderTest::TearDown();
  }
  // Object files are scrambled in the game folder.
  static void Write(const char* path, std::string text) {
    ScrambleBytes(text.data(), text.size(), kDataFileScrambleState);
    ASSERT_TRUE(plat::fs::WriteAtomic(path, text.data(), text.size()));
    plat::fs::InvalidateCache();
  }
  static Matrix4 At(float x, float y, float z) {
    Matrix4 m = Matrix4::Identity();
    m.m[3][0] = x, m.m[3][1] = y, m.m[3][2] = z;
    return m;
  }
};

TEST(SceneObjectLooks, DamageStateByHealth) {
  struct Case {
    float health;
    int state;
  } cases[] = {{100, 0}, {60, 0}, {59.9f, 1}, {25, 1}, {24.9f, 2}, {0, 2}};
  for (const Case& c : cases) EXPECT_EQ(DamageStateFor(100, c.health), c.state) << c.health;
}

TEST(SceneObjectFiles, ReadAsTheirKeysSay) {
  struct Case {
    const char* text;
    bool ok;
    float health, initial;
    bool secondary;
  } cases[] = {
      {"Actor \"A\" \"B\" \"C\" Weight 1 Health 40 InitialHealth 100 ArmourCoef 2 Pos 1 2 3", true, 40, 100, false},
      {"Actor \"A\" \"B\" \"C\" Weight 1 Health 40 ArmourCoef 2", true, 40, 40, false},
      {"Actor \"A\" \"\" \"\" Weight 1 Health 5 ArmourCoef 1 Secondary Actor \"S\" \"T\" \"U\"", true, 5, 5, true},
      {"Actor \"\" \"B\" \"C\" Weight 1 Health 40 ArmourCoef 2", false, 0, 0, false},
      {"Actor \"A\" \"B\" \"C\" Weight nan Health 40 ArmourCoef 2", false, 0, 0, false},
      {"", false, 0, 0, false},
  };
  for (const Case& c : cases) {
    ObjectFile f;
    const std::string t = c.text;
    EXPECT_EQ(ReadObjectFile(reinterpret_cast<const std::uint8_t*>(t.data()), t.size(), f), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(f.health, c.health) << c.text;
    EXPECT_EQ(f.initialHealth, c.initial) << c.text;
    EXPECT_EQ(f.hasSecondary, c.secondary) << c.text;
  }
}

TEST(SceneObjectFiles, NamesStayUnderTheObjectsFolder) {
  struct Case {
    const char* name;
    const char* path;
  } cases[] = {{"Crate", "objects\\Crate"},
               {"objects\\Crate", "objects\\Crate"},
               {"OBJECTS\\Crate", "OBJECTS\\Crate"},
               {"..\\Config.sqc", ""},
               {"objects\\..\\x", ""},
               {"C:\\x", ""},
               {"\\x", ""},
               {"Actors\\objects\\x", ""},
               {"", ""}};
  for (const Case& c : cases) EXPECT_EQ(ObjectFilePath(c.name), c.path) << c.name;
}

TEST_F(SceneObjectTest, MadeFromTheirFilesWithIdsAndLooks) {
  SceneObject* crate = LoadWorldObject(-1, "Crate", At(1, 0, 2), true);
  ASSERT_NE(crate, nullptr);
  EXPECT_EQ(crate->m_Id, 1);
  EXPECT_EQ(crate->health, 40.0f);
  EXPECT_EQ(crate->initialHealth, 100.0f);
  EXPECT_EQ(crate->damageState, 0);  // no look change at creation
  crate->health = 20;
  crate->UpdateDamageState();
  EXPECT_EQ(crate->damageState, 2);
  SceneObject* given = LoadWorldObject(42, "objects\\Barrel", At(0, 0, 0), true);
  ASSERT_NE(given, nullptr);
  EXPECT_EQ(given->secondaryName, "Lid");
  SceneObject* loose = LoadWorldObject(-1, "Crate", At(0, 0, 0), false);
  ASSERT_NE(loose, nullptr);
  EXPECT_EQ(loose->m_Id, 43);
  EXPECT_EQ(LoadWorldObject(-1, "Missing", At(0, 0, 0), true), nullptr);
  EXPECT_EQ(LoadWorldObject(-1, "..\\Crate", At(0, 0, 0), true), nullptr);
  EXPECT_EQ(SceneObjects().size(), 2u);
  EXPECT_EQ(FindSceneObject(43), nullptr);  // not registered: not in the list
  delete loose;
}

TEST_F(SceneObjectTest, SaveSectionRoundTripsAndStopsAtTheNextSection) {
  SceneObject* a = LoadWorldObject(-1, "Crate", At(1, 0, 2), true);
  SceneObject* b = LoadWorldObject(1234567, "Barrel", At(-3, 0, 4), true);
  SceneObject* strategic = LoadWorldObject(10500, "Crate", At(0, 0, 0), true);
  ASSERT_TRUE(a && b && strategic);
  ASSERT_EQ(a->m_Id, 1);
  strategic->scType = 2;
  a->health = 50;
  std::string text;
  {
    TextWriter w(&text);
    SaveSceneObjects(w);
    w.Close();
  }
  EXPECT_NE(text.find("1234567"), std::string::npos);  // an integer, not 1.23457e+06
  EXPECT_EQ(text.find("10500"), std::string::npos);    // the strategic map's own are not saved
  DestroyAllSceneObjects();
  gSceneObjectMaxId = 0;
  {
    TextReader r(text.data(), text.size(), false);
    SerializeSceneObjects(r);
  }
  ASSERT_EQ(SceneObjects().size(), 2u);
  SceneObject* back = FindSceneObject(1);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->health, 50.0f);
  EXPECT_EQ(back->damageState, 1);
  EXPECT_EQ(back->m_Position.z, 2.0f);
  EXPECT_EQ(back->fileName, "Crate");
  EXPECT_NE(FindSceneObject(1234567), nullptr);
  EXPECT_EQ(gSceneObjectMaxId, 1234567);

  // A count larger than the records stops at the next section, the counter still read.
  DestroyAllSceneObjects();
  const std::string shortSection =
      "MaxID 77 Count 3 UID 5 SCType 0 \"Crate\" Health 90 XForm 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 Pos 0 0 0 "
      "UID 9 Health 10 XForm 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 Pos 0 0 0 m_Objects 0";
  TextReader r(shortSection.data(), shortSection.size(), false);
  SerializeSceneObjects(r);
  EXPECT_EQ(SceneObjects().size(), 1u);  // record 9 had no object to go onto: read and dropped
  EXPECT_EQ(gSceneObjectMaxId, 77);
  EXPECT_EQ(r.ReadToken(), "m_Objects");

  // An id no integer holds restores nothing, and the records after it still read.
  DestroyAllSceneObjects();
  const std::string hugeId =
      "MaxID 3 Count 2 UID 1e30 SCType 0 \"Crate\" Health 90 XForm 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 Pos 0 0 0 "
      "UID 2 SCType 0 \"Crate\" Health 30 XForm 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 Pos 0 0 0";
  TextReader huge(hugeId.data(), hugeId.size(), false);
  SerializeSceneObjects(huge);
  ASSERT_EQ(SceneObjects().size(), 1u);
  EXPECT_EQ(SceneObjects()[0]->m_Id, 2);
}

}  // namespace
