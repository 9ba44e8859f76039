// The item information window on the demo folder's items: which places a
// weapon shows, what the places hold and lock, the back and forward steps
// through a magazine, closing, the compare block, parts taken off the shown
// item, and freed items forgotten.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "PocketTestSupport.h"
#include "core/LocalStrings.h"
#include "inventory/pockets/PocketData.h"
#include "inventory/windows/ItemInfoScreen.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemTables.h"
#include "render/Texture.h"
#include "ui/MessageBox.h"
#include "ui/TableList.h"
#include "ui/TextList.h"
#include "ui/UiHooks.h"
#include "ui/UiRender.h"
#include "ui/Window.h"

namespace {

using pockettest::Demo;
using pockettest::ItemPtr;
using pockettest::NewItem;

// Makes a round entry holding `n` rounds. The result is not checked, so `key` has to name
// ammunition: `Ammo()` is dereferenced at once. The caller owns the entry until it hangs it in a
// magazine's `Ammo` chain.
Item* InfoRounds(const char* key, int n) {
  Item* a = NewItem(key);
  a->Ammo()->RoundsLeft = n;
  return a;
}

// A weapon definition with chosen model points and silencer types.
struct PlugCase {
  const char* name;
  // The `mp` points set in the definition's `ModelPoints`; the points not listed stay clear.
  std::vector<int> points;
  bool silencer;
  // The expected mask: bit g stands for plug place g, so 1u << 2 means place 2 and nothing else.
  unsigned shown;
};

class PlugPlaces : public ::testing::TestWithParam<PlugCase> {};

// Builds a definition by hand instead of taking one from the demo tables, so that points and
// silencer types vary apart from each other. `weapon` is declared before `def` and so outlives the
// definition that points at it.
TEST_P(PlugPlaces, FollowThePointsOfTheModel) {
  const PlugCase& c = GetParam();
  WeaponInfo weapon;
  weapon.Class = wcRifle;
  // The set gets its size first, then perhaps one type. Left empty it stands for a weapon that
  // takes no silencer, and then even a model with the `mpFlash` point must not show place 0.
  weapon.AllowedTypes[apSilencer] = BitSet(8);
  if (c.silencer) weapon.AllowedTypes[apSilencer].Set(1);
  ItemDef def;
  def.Family = ifWeapon;
  def.Info = &weapon;
  for (int p : c.points) def.ModelPoints.Set(p);
  EXPECT_EQ(ShownPlugPlaces(&def), c.shown);
}

// Points and places do not map one to one. `mpLaserTL` alone opens places 3 and 6, and `mpBuck`
// opens none. The eight points of the last case therefore give only seven bits, 0x7F, which is
// places 0 to 6.
INSTANTIATE_TEST_SUITE_P(
    InfoScreen, PlugPlaces,
    ::testing::Values(PlugCase{"LaserTLAloneShowsThreeAndSix", {mpLaserTL}, true, (1u << 3) | (1u << 6)},
                      PlugCase{"FlashWithoutSilencerTypesShowsNoMuzzle", {mpFlash, mpOptic}, false, 1u << 2},
                      PlugCase{"FlashWithSilencerTypesShowsTheMuzzle", {mpFlash}, true, 1u << 0},
                      PlugCase{"BuckHasNoPlace", {mpBuck}, true, 0},
                      PlugCase{"EveryPointButBuck",
                               {mpFlash, mpLauncher, mpOptic, mpLaser, mpBayonet, mpBipod, mpTL, mpLaserTL},
                               true,
                               0x7Fu}),
    [](const ::testing::TestParamInfo<PlugCase>& i) { return std::string(i.param.name); });

// Gives each test its own host window with an opened information window on it. The window comes
// from `InfoScreenOf` and is not deleted here. Pocket 0 is the ammunition place and pocket g + 1
// is plug place g, so the numbers passed to the helpers are one higher than the bits in the plug
// place masks.
class InfoScreenWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Demo().ok);
    host.m_ScreenNumber = ScreenId::MainHud;
    screen = InfoScreenOf(&host);
    ASSERT_NE(screen, nullptr);
    screen->Open();
  }
  void TearDown() override {
    // Runs even when an assertion in `SetUp` failed, hence the check. The items a test body owns
    // are already gone by now, and the null item closes the window before `host` is destroyed.
    if (screen) screen->ShowItem(nullptr, true);
  }
  // A pocket or widget that does not exist counts as not shown, so a false answer does not tell
  // hidden from absent. `PlaceLocked` and `PlaceItem` make no such check and need a place that
  // exists.
  bool PlaceShown(int pocket) const {
    const PocketData* p = screen->Pocket(pocket);
    return p && p->m_Widget && !p->m_Widget->IsHidden();
  }
  bool PlaceLocked(int pocket) const { return screen->Pocket(pocket)->m_Widget->m_Locked != 0; }
  Item* PlaceItem(int pocket) const { return screen->Pocket(pocket)->m_Items; }
  Window host;
  ItemInfoScreen* screen = nullptr;
};

// Needs a second host, because `SetUp` has already called `Open` on the window of the first. The
// later half closes with false as the second argument, where `TearDown` passes true: the null item
// closes the window either way.
TEST_F(InfoScreenWindow, TheConstructorLeavesItClosedAndANullItemClosesIt) {
  Window other;
  other.m_ScreenNumber = ScreenId::Trade;
  ItemInfoScreen* fresh = InfoScreenOf(&other);
  ASSERT_NE(fresh, nullptr);
  EXPECT_FALSE(fresh->IsShown());
  EXPECT_EQ(fresh->m_Item, nullptr);
  EXPECT_EQ(InfoScreenOf(&other), fresh) << "one window a host";

  ItemPtr rifle(NewItem("Falcon AR"));
  screen->ShowItem(rifle.get(), true);
  ASSERT_TRUE(screen->IsShown());
  screen->ShowItem(nullptr, false);
  EXPECT_FALSE(screen->IsShown());
  EXPECT_EQ(screen->m_Item, nullptr);
}

// The step buttons are hidden here, not merely disabled as they are for a magazine with a single
// entry.
TEST_F(InfoScreenWindow, AGrenadeShowsNoDamageButtonNoAmmoPlaceAndNoSteps) {
  ItemPtr grenade(NewItem("Defensive Hand Grenade M61"));
  ASSERT_NE(grenade, nullptr);
  screen->ShowItem(grenade.get(), true);
  EXPECT_TRUE(screen->m_DamageButton->IsHidden());
  EXPECT_FALSE(PlaceShown(0));
  EXPECT_TRUE(screen->m_BackButton->IsHidden());
  EXPECT_TRUE(screen->m_ForwardButton->IsHidden());
}

TEST_F(InfoScreenWindow, ARifleShowsItsPlacesItsMagazineAndItsCurves) {
  ItemPtr rifle(NewItem("Falcon AR"));
  ASSERT_NE(rifle, nullptr);
  // Puts something into plug place 2, which is pocket 3 in the checks below.
  ASSERT_TRUE(rifle->AttachNewAddon(FindItemDef("Longbow Scope"), 0));
  screen->ShowItem(rifle.get(), true);
  EXPECT_FALSE(screen->m_DamageButton->IsHidden());
  for (int g = 0; g <= 6; ++g) EXPECT_TRUE(PlaceShown(g + 1)) << "plug place " << g;
  EXPECT_FALSE(PlaceShown(8)) << "plug place 7 is never shown";
  ASSERT_NE(PlaceItem(3), nullptr);
  EXPECT_EQ(PlaceItem(3)->This->Name, "Longbow Scope");
  EXPECT_FALSE(PlaceLocked(3));
  EXPECT_TRUE(screen->m_HasScope);
  // The damage curve falls with distance; the rifle's range figure is set.
  EXPECT_GT(screen->m_Damage[2], 0);
  // Compares the first and last of the curve's samples. Equality is allowed, so a flat curve
  // passes and only a rising one fails.
  EXPECT_GE(screen->m_Curves[ItemInfoScreen::kDamage][0], screen->m_Curves[ItemInfoScreen::kDamage][199]);
}

TEST_F(InfoScreenWindow, BackAndForwardStepThroughTheMagazinesEntries) {
  ItemPtr magazine(NewItem("Falcon Magazine"));
  ASSERT_NE(magazine, nullptr);
  // A new magazine comes with rounds of its own. They are freed first and the pointer is replaced
  // straight after, since it would otherwise be left pointing at freed entries.
  DeleteItemChain(magazine->Clip()->Ammo);
  magazine->Clip()->Ammo = InfoRounds("5.56 Ball", 5);
  screen->ShowItem(magazine.get(), true);
  EXPECT_TRUE(screen->m_BackButton->m_Disabled);
  EXPECT_TRUE(screen->m_ForwardButton->m_Disabled) << "one entry: both disabled";

  Item* second = InfoRounds("5.56 AP", 3);
  // The second entry hangs on the first through `next`, so the magazine now owns both. The chain
  // changed behind the window's back, and the item is shown again to have the buttons set for two
  // entries.
  magazine->Clip()->Ammo->next = second;
  screen->ShowItem(magazine.get(), true);
  EXPECT_TRUE(screen->m_BackButton->m_Disabled);
  EXPECT_FALSE(screen->m_ForwardButton->m_Disabled);
  EXPECT_EQ(PlaceItem(0), magazine->Clip()->Ammo);
  // From entry 0 to entry 1, the last: back becomes usable and forward is disabled.
  screen->StepAmmo(1);
  EXPECT_EQ(PlaceItem(0), second);
  EXPECT_FALSE(screen->m_BackButton->m_Disabled);
  EXPECT_TRUE(screen->m_ForwardButton->m_Disabled);
  screen->StepAmmo(1);
  EXPECT_EQ(PlaceItem(0), second) << "past the end the place keeps its entry";
  screen->StepAmmo(-1);
  EXPECT_EQ(PlaceItem(0), magazine->Clip()->Ammo);
  EXPECT_TRUE(screen->m_BackButton->m_Disabled);
}

TEST_F(InfoScreenWindow, AShownItemAfterTheCompareClearsIt) {
  ItemPtr rifle(NewItem("Falcon AR")), pistol(NewItem("Kestrel P9"));
  screen->ShowItem(rifle.get(), true);
  screen->SetDamageCurve(pistol.get());
  // The window keeps the compared item's shared definition, not the item itself.
  EXPECT_EQ(screen->m_Compare, pistol->This);
  EXPECT_GT(screen->m_CompareDamage[1], 0);
  screen->ShowItem(pistol.get(), true);
  EXPECT_EQ(screen->m_Compare, nullptr);
}

TEST_F(InfoScreenWindow, ATakenPartComesOffTheItemAndALockedOneStays) {
  // The refusal's box is answered at once.
  struct BoxHooks : UiHooks {
    std::vector<std::string> boxes;
    bool IsAppRunning() override { return true; }
    bool IsAppActive() override { return true; }
    bool CheckDevice() override { return true; }
    // `Take` does not return until its message box is answered, so the answer has to come from the
    // frame step that runs meanwhile. The text is noted before answering; a box without lines is
    // noted as an empty string, so the count of boxes still holds.
    void FrameStep() override {
      MessageBoxWindow* box = MessageBoxWindow::Running();
      if (!box) return;
      boxes.push_back(box->Text() && box->Text()->Count() > 0 ? box->Text()->EntryText(0) : "");
      MessageBoxWindow::AnswerRunning(mbOk);
    }
  } ui;
  SetUiHooks(&ui);
  ItemPtr rifle(NewItem("Falcon AR"));
  ASSERT_TRUE(rifle->AttachNewAddon(FindItemDef("Longbow Scope"), 0));
  screen->ShowItem(rifle.get(), true);
  Item* scope = PlaceItem(3);
  ASSERT_NE(scope, nullptr);
  // The lock is set by hand on the widget, as this scope is attached in the ordinary way and shows
  // unlocked.
  screen->Pocket(3)->m_Widget->m_Locked = 1;
  EXPECT_FALSE(screen->Pocket(3)->Take(scope));
  // The boxes are needed only for the refused try; the take further down has to succeed without
  // one.
  SetUiHooks(nullptr);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0], GetLocalString(500, ""));
  EXPECT_EQ(rifle->FindAddon(apScope), scope);
  screen->Pocket(3)->m_Widget->m_Locked = 0;
  ASSERT_TRUE(screen->Pocket(3)->Take(scope));
  // A successful `Take` detaches the part from the rifle and leaves it to the caller, so it needs
  // an owner of its own here.
  ItemPtr taken(scope);
  EXPECT_EQ(rifle->FindAddon(apScope), nullptr);
  EXPECT_EQ(PlaceItem(3), nullptr) << "laid out again without it";
  EXPECT_TRUE(PlaceShown(3));
}

// The refusal does not come from the lock: a magazine set up the same way in the launcher test
// below shows place 0 unlocked. The entry belongs to the magazine's chain and has to stay there.
TEST_F(InfoScreenWindow, TheRoundsOfAMagazineCannotBeTaken) {
  ItemPtr magazine(NewItem("Falcon Magazine"));
  DeleteItemChain(magazine->Clip()->Ammo);
  magazine->Clip()->Ammo = InfoRounds("5.56 Ball", 5);
  screen->ShowItem(magazine.get(), true);
  ASSERT_NE(PlaceItem(0), nullptr);
  EXPECT_FALSE(screen->Pocket(0)->Take(PlaceItem(0)));
}

TEST_F(InfoScreenWindow, AFreedItemIsForgottenAndTheWindowCloses) {
  // A plain pointer, because the test picks the moment of deletion itself: the window must have
  // dropped the item while it was still alive.
  Item* rifle = NewItem("Falcon AR");
  screen->ShowItem(rifle, true);
  // Read while the rifle exists. Forgetting the rifle has to drop the magazine inside it as well,
  // though only the rifle is named in the call.
  Item* magazine = rifle->Weapon()->Clip;
  ASSERT_TRUE(InfoScreenRefers(rifle));
  ForgetInfoScreenItem(rifle);
  EXPECT_FALSE(screen->IsShown());
  EXPECT_FALSE(InfoScreenRefers(rifle));
  EXPECT_FALSE(InfoScreenRefers(magazine));
  delete rifle;
}

// A field of a shared definition changed for one test and put back.
template <class T>
class Swap {
 public:
  // `saved_` takes the old value before the body overwrites the field. The destructor puts it
  // back, also when a failed assertion leaves the test early, so later tests see the shared
  // definition unchanged. Copying is barred because a second object would restore the field once
  // more, at the wrong time.
  Swap(T& field, const T& value) : field_(field), saved_(field) { field_ = value; }
  ~Swap() { field_ = saved_; }
  Swap(const Swap&) = delete;
  Swap& operator=(const Swap&) = delete;

 private:
  T& field_;
  T saved_;
};

TEST_F(InfoScreenWindow, AnArmourTableShowsAtMostThreeZones) {
  ItemPtr vest(NewItem("Guardian Vest"));
  ASSERT_NE(vest, nullptr);
  // The definition is shared by every item of its kind and handed out as const. The cast is
  // acceptable only because each change below goes through `Swap`.
  auto* info = const_cast<ArmourInfo*>(vest->This->Armour());
  ASSERT_NE(info, nullptr);
  ASSERT_EQ(info->ZoneCount, 2);
  // A copy, not a reference. It fills zones 2 and 3, which the vest does not use, so that a raised
  // `ZoneCount` leads the window to real zone data.
  const ArmourZone front = info->Zones[0];
  Swap<ArmourZone> third(info->Zones[2], front), fourth(info->Zones[3], front);
  // Zone count: table rows under the header.
  for (auto [zones, rows] : {std::pair{2, 2}, std::pair{3, 3}, std::pair{4, 3}}) {
    // Lives for one pass, so each count starts again from the vest's own 2. With 4 zones the table
    // has 1 + 3 = 4 rows, and the first cell of row 3 reads "3".
    Swap<int> count(info->ZoneCount, zones);
    screen->ShowItem(vest.get(), true);
    ASSERT_NE(screen->m_ArmourTable, nullptr);
    EXPECT_EQ(screen->m_ArmourTable->Count(), 1 + rows) << zones << " zones";
    EXPECT_EQ(screen->m_ArmourTable->CellText(0, rows), std::to_string(rows)) << "zones count from 1";
  }
}

TEST_F(InfoScreenWindow, ALaunchersRoundIsLockedAndTheNextItemStartsFree) {
  ItemPtr gun(NewItem("Ranger 12")), magazine(NewItem("Falcon Magazine"));
  ASSERT_NE(gun, nullptr);
  ASSERT_NE(gun->Weapon()->Clip, nullptr);
  // The entry in the gun's own clip; place 0 shows this very item and not the clip.
  Item* round = gun->Weapon()->Clip->Clip()->Ammo;
  ASSERT_NE(round, nullptr) << "the tube comes loaded";
  auto* weapon = const_cast<WeaponInfo*>(gun->This->Weapon());
  // The tube has no model: its first round shows, locked only in a launcher.
  for (auto [cls, locked] : {std::pair{int(wcShotgun), false}, std::pair{int(wcLauncher), true}}) {
    Swap<int> kind(weapon->Class, cls);
    screen->ShowItem(gun.get(), true);
    EXPECT_EQ(PlaceItem(0), round);
    EXPECT_EQ(PlaceLocked(0), locked) << "class " << cls;
  }
  {
    // Sets the locked state up again whatever order the loop above used. The class goes back at
    // the end of the block, but the window has not been laid out since, so the lock is still there
    // when the magazine is shown.
    Swap<int> kind(weapon->Class, int(wcLauncher));
    screen->ShowItem(gun.get(), true);
    ASSERT_TRUE(PlaceLocked(0));
  }
  DeleteItemChain(magazine->Clip()->Ammo);
  magazine->Clip()->Ammo = InfoRounds("5.56 Ball", 5);
  screen->ShowItem(magazine.get(), true);
  ASSERT_EQ(PlaceItem(0), magazine->Clip()->Ammo);
  EXPECT_FALSE(PlaceLocked(0)) << "the lock went with the launcher";
}

TEST_F(InfoScreenWindow, ABuiltInAddOnLiesOverItsBackingAndCannotBeTaken) {
  // The backing picture told apart from every other.
  struct MarkedPictures : UiRenderer {
    Texture builtIn;
    Texture* LoadBmpTexture(const char* name, const char* folder) override {
      // Both name and folder must match; every other picture goes to the base renderer. The
      // address of `builtIn` is what the test later recognises on the widget.
      if (std::string(name) == "BuiltInBack.sqb" && std::string(folder) == "HUD\\InfoScreen\\") return &builtIn;
      return UiRenderer::LoadBmpTexture(name, folder);
    }
  } pictures;
  struct BoxHooks : UiHooks {
    int boxes = 0;
    bool IsAppRunning() override { return true; }
    bool IsAppActive() override { return true; }
    bool CheckDevice() override { return true; }
    void FrameStep() override {
      if (!MessageBoxWindow::Running()) return;
      ++boxes;
      MessageBoxWindow::AnswerRunning(mbOk);
    }
  } ui;
  ItemPtr rifle(NewItem("Falcon AR"));
  ItemDef* scopeDef = FindItemDef("Longbow Scope");
  ASSERT_TRUE(rifle->AttachNewAddon(scopeDef, 0));
  Item* scope = rifle->FindAddon(apScope);
  ASSERT_NE(scope, nullptr);
  auto* addon = const_cast<AddonInfo*>(scopeDef->Addon());
  ASSERT_NE(addon, nullptr);
  // Both point at locals of this test. Use only EXPECT checks from here to the end, as a failing
  // ASSERT would return before they are reset.
  SetUiRenderer(&pictures);
  SetUiHooks(&ui);
  {
    // An `AttachType` of 0 is what makes the scope built in. It holds for this block only, and the
    // same scope is shown again afterwards with its own value.
    Swap<int> builtIn(addon->AttachType, 0);
    screen->ShowItem(rifle.get(), true);
    EXPECT_EQ(PlaceItem(3), scope);
    EXPECT_TRUE(PlaceLocked(3));
    EXPECT_EQ(screen->Pocket(3)->m_Widget->m_DisabledPic, &pictures.builtIn);
    EXPECT_FALSE(screen->Pocket(3)->Take(scope));
    EXPECT_EQ(ui.boxes, 1) << "the refusal is told";
    EXPECT_EQ(rifle->FindAddon(apScope), scope);
  }
  // On its rail the same scope comes off freely.
  screen->ShowItem(rifle.get(), true);
  EXPECT_FALSE(PlaceLocked(3));
  // The widget is reused for the next layout, so the backing has to be cleared and not just left
  // unused.
  EXPECT_EQ(screen->Pocket(3)->m_Widget->m_DisabledPic, nullptr);
  SetUiHooks(nullptr);
  SetUiRenderer(nullptr);
}

// The can't-plug mark: over every free place while an add-on the weapon
// cannot take is held, over none for one it takes or for anything else.
TEST_F(InfoScreenWindow, AnAddOnTheWeaponCannotTakeMarksEveryFreePlace) {
  // `marked` is one answer for the whole weapon: either all its free places are marked or none is.
  struct Case {
    const char* weapon;
    const char* held;  // null: nothing held
    bool marked;
  };
  for (const Case& c : {Case{"Kestrel P9", "GL40 Launcher", true}, Case{"Kestrel P9", "Longbow Scope", true},
                        Case{"Kestrel P9", "Laser Pointer", false}, Case{"Falcon AR", "Longbow Scope", false},
                        Case{"Falcon AR", "Falcon Magazine", false}, Case{"Falcon AR", nullptr, false}}) {
    ItemPtr weapon(NewItem(c.weapon));
    ItemPtr held(c.held ? NewItem(c.held) : nullptr);
    ASSERT_NE(weapon, nullptr) << c.weapon;
    screen->ShowItem(weapon.get(), true);
    // Gathers the shown and empty places as a mask, bit g for pocket g + 1. With pockets 1 to 3
    // shown and pocket 3 filled, it would be binary 011.
    unsigned free = 0;
    for (int g = 0; g < 8; ++g)
      if (PlaceShown(g + 1) && !PlaceItem(g + 1)) free |= 1u << g;
    // With no free place both expected answers would be 0, and the case would pass without testing
    // anything.
    ASSERT_NE(free, 0u) << c.weapon << " shows no free place";
    EXPECT_EQ(screen->CantPlugPlaces(held.get()), c.marked ? free : 0u) << c.weapon << " " << (c.held ? c.held : "-");
  }
  // The roles turned round: the add-on is in the window and the weapon is held.
  ItemPtr pistol(NewItem("Kestrel P9")), launcher(NewItem("GL40 Launcher"));
  screen->ShowItem(launcher.get(), true);
  EXPECT_EQ(screen->CantPlugPlaces(pistol.get()), 0u) << "the window shows no weapon";
}

TEST(InfoScreenFigures, TheFireRateValuesHaveTheirOwnColumn) {
  ASSERT_TRUE(Demo().ok);
  const int damage[3] = {10, 90, 40};
  const InfoFigures f = InfoFiguresOf(FindItemDef("Falcon AR"), damage);
  int fireLines = 0;
  for (const InfoFigure& l : f.lines) {
    // The line is recognised by its label, local string 383, so the test does not depend on where
    // it stands in the list.
    const bool fire = l.label == GetLocalString(383, "");
    fireLines += fire;
    EXPECT_EQ(l.columnString, fire ? 381 : 0) << l.label;
  }
  // Without this count the loop would also pass if the fire rate line were missing, since no line
  // would then be expected to carry column 381.
  EXPECT_EQ(fireLines, 1);
}

struct FigureCase {
  const char* name;
  const char* key;
  // Only the number of lines is compared, not their texts or values.
  std::size_t lines;
  int valueColumn;
};

class InfoFigureLines : public ::testing::TestWithParam<FigureCase> {};

// Works from the definition alone, so no item is made. The damage figures are passed for every
// family, including those that do no damage.
TEST_P(InfoFigureLines, FollowTheFamily) {
  ASSERT_TRUE(Demo().ok);
  const FigureCase& c = GetParam();
  const ItemDef* def = FindItemDef(c.key);
  ASSERT_NE(def, nullptr) << c.key;
  const int damage[3] = {10, 90, 40};
  const InfoFigures f = InfoFiguresOf(def, damage);
  EXPECT_EQ(f.lines.size(), c.lines);
  EXPECT_EQ(f.valueColumnString, c.valueColumn);
}

INSTANTIATE_TEST_SUITE_P(InfoScreen, InfoFigureLines,
                         ::testing::Values(FigureCase{"Magazine", "Falcon Magazine", 2, 350},
                                           // Range, damage, service life, fire rate, readying, balance, cut-off.
                                           FigureCase{"Rifle", "Falcon AR", 7, 372},
                                           FigureCase{"Scope", "Longbow Scope", 2, 350},
                                           FigureCase{"Silencer", "Muzzle Silencer", 1, 350},
                                           FigureCase{"Armour", "Guardian Vest", 0, 0}),
                         [](const ::testing::TestParamInfo<FigureCase>& i) { return std::string(i.param.name); });

// The condition lines: what is left of the item in per cent, a weapon's two
// lines coloured by the product of its ratios.
struct ConditionCase {
  const char* name;
  const char* key;
  float left, clean;  // the ratios set (a vest's zones all at `left`)
  // The expected lines in the order returned: for a weapon the cleanness at y 119 comes first,
  // then the condition at y 102.
  std::vector<InfoConditionLine> lines;
};

class InfoConditionLines : public ::testing::TestWithParam<ConditionCase> {};

TEST_P(InfoConditionLines, ShowWhatIsLeft) {
  ASSERT_TRUE(Demo().ok);
  const ConditionCase& c = GetParam();
  ItemPtr item(NewItem(c.key));
  ASSERT_NE(item, nullptr) << c.key;
  // Armour keeps its wear as a value per zone, so the ratio is multiplied into each zone's full
  // value, and `clean` plays no part. All zones get the same ratio, so 0.5 must give 50% however
  // the zones are combined.
  if (ArmourData* a = item->Armour()) {
    const ArmourInfo* info = item->This->Armour();
    for (int z = 0; z < info->ZoneCount; ++z) a->ZoneValues[z] = info->Zones[z].Value * c.left;
  } else {
    item->SetConditionRatio(c.left, c.clean);
  }
  const std::vector<InfoConditionLine> lines = InfoConditionOf(item.get());
  // Has to stop the test on a mismatch, because the loop indexes the expected lines by the number
  // returned.
  ASSERT_EQ(lines.size(), c.lines.size());
  for (std::size_t k = 0; k < lines.size(); ++k) {
    EXPECT_EQ(lines[k].text, c.lines[k].text);
    EXPECT_EQ(lines[k].y, c.lines[k].y) << lines[k].text;
    EXPECT_EQ(lines[k].colour, c.lines[k].colour) << std::hex << lines[k].colour << " " << lines[k].text;
  }
}

constexpr std::uint32_t kWhite = 0xFFFFFFFFu, kYellow = 0xFFFFFF00u, kRed = 0xFFFF0000u;

// Both rifle lines share one colour. Ratios of 0.75 and 0.75 give 0.5625, yellow; 0.5 and 0.5 give
// 0.25, red. Single lines stay white however low they are, as the scope at 25% shows. Rounds keep
// no condition, so even ratios of 0 leave them at 100%.
INSTANTIATE_TEST_SUITE_P(
    InfoScreen, InfoConditionLines,
    ::testing::Values(
        ConditionCase{"NewVest", "Guardian Vest", 1, 1, {{"Condition 100%", 119, kWhite}}},
        ConditionCase{"HalfShotVest", "Guardian Vest", 0.5f, 1, {{"Condition 50%", 119, kWhite}}},
        ConditionCase{"WornScope", "Longbow Scope", 0.25f, 1, {{"Condition 25%", 119, kWhite}}},
        ConditionCase{"TapeThreeQuartersLeft", "Duct Tape", 0.75f, 1, {{"Condition 75%", 119, kWhite}}},
        ConditionCase{"RoundsHaveNone", "5.56 Ball", 0, 0, {{"Condition 100%", 119, kWhite}}},
        ConditionCase{"NewRifle", "Falcon AR", 1, 1, {{"Clean 100%", 119, kWhite}, {"Condition 100%", 102, kWhite}}},
        ConditionCase{"DirtyWornRifle",
                      "Falcon AR",
                      0.75f,
                      0.75f,
                      {{"Clean 75%", 119, kYellow}, {"Condition 75%", 102, kYellow}}},
        ConditionCase{
            "RuinedRifle", "Falcon AR", 0.5f, 0.5f, {{"Clean 50%", 119, kRed}, {"Condition 50%", 102, kRed}}}),
    [](const ::testing::TestParamInfo<ConditionCase>& i) { return std::string(i.param.name); });

}  // namespace
