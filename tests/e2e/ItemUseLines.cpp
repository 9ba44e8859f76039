// First aid, picking up, mines, the weapon light and camera framing in the
// demo level as "./run --level DEMO" shows it. The lines run in order on one
// game.
#include <string>
#include <vector>

#include "E2eGame.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actors/BodyInfo.h"
#include "Monster/actors/ZMonster.h"
#include "app/GameApplication.h"
#include "core/SafeList.h"
#include "inventory/pockets/PocketSet.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "objects/GroundItem.h"
#include "objects/ObjectLists.h"
#include "ui/ControllerLink.h"
#include "world/LightManager.h"

namespace {

using namespace e2e;

// Counts only wounds that still have damage pending, so a wound that stays in the list after
// treatment no longer counts as open.
int OpenWounds(const ZMonster* a) {
  int n = 0;
  for (const Wound* w = a->BodyInfo.wounds; w; w = w->next)
    if (w->pendingDamage > 0) ++n;
  return n;
}

// Matches on the definition's name and skips entries already flagged as removed but still in the
// list. Without a mine list the result is 0, the same as for an empty one.
int MinesNamed(const char* name) {
  int n = 0;
  if (SafeList* mines = LevelLists().mines)
    for (SafeListIter it(*mines); it.Next();)
      if (GroundItem* g = AsGroundItem(it.As<WorldObject>());
          g && !g->m_Removed && g->GetItem() && g->GetItem()->This && g->GetItem()->This->Name == name)
        ++n;
  return n;
}

// Without a light manager this gives -1, so a check for one light more than before fails (0
// expected, -1 found) instead of passing by accident.
int DynamicLights() { return gLightManager ? int(gLightManager->DynamicLights().size()) : -1; }

const Line kItemUseLines[] = {
    {"AMedicTreatsAWound",
     [](Game& g) {
       ZMonster* venn = Actor("Venn");
       ZMonster* hale = Actor("Hale");
       ASSERT_NE(venn, nullptr);
       ASSERT_NE(hale, nullptr);
       std::vector<std::string> out = g.Say("dev_give Venn \"First Aid Kit\"");
       ASSERT_TRUE(Has(out, "holds")) << Joined(out);
       hale->BodyInfo.AddWound(nullptr, 1, 2, 4.0f, kNoBleed);
       // Exactly one also shows that Hale had no open wound beforehand, so the zero at the end can
       // only come from this wound closing.
       ASSERT_EQ(OpenWounds(hale), 1);
       out = g.Say("dev_treat Venn Hale");
       ASSERT_TRUE(Has(out, "treats")) << Joined(out);
       // The command's answer only tells that the treatment was ordered; the wound is checked
       // after game time has passed for it.
       g.Seconds(12);
       EXPECT_EQ(OpenWounds(hale), 0) << "the wound is still open";
     }},

    {"AChargeIsLaidAndDisarmed",
     [](Game& g) {
       ZMonster* hale = Actor("Hale");
       ASSERT_NE(hale, nullptr);
       std::vector<std::string> out = g.Say("dev_give Hale \"Remote Charge\"");
       ASSERT_TRUE(Has(out, "holds")) << Joined(out);
       // Out in the yard, away from the gate, where the level's own scene
       // may bring shots while he kneels over the charge.
       PutActorAt(hale, {3, GroundBelow({3, 2, -14}), -14});
       g.Frames(2);
       // Taken from where he stands after the move: at x 3, z -14 the spot is x 3.5, z -13.5.
       // Laying and disarming must use this same point.
       const Vec3 spot = hale->m_Position + Vec3{0.5f, 0, 0.5f};
       out = g.Say("dev_mine Hale " + PointWords(spot));
       ASSERT_TRUE(Has(out, "lays the mine")) << Joined(out);
       g.Seconds(6);
       ASSERT_EQ(MinesNamed("Remote Charge"), 1) << "no charge was laid";
       // The charge has left the hands for the mine list; it is not there twice.
       EXPECT_EQ(hale->BodyInfo.GetItemInHands(), nullptr);
       out = g.Say("dev_disarm Hale " + PointWords(spot));
       ASSERT_TRUE(Has(out, "disarms it")) << Joined(out);
       g.Seconds(6);
       EXPECT_EQ(MinesNamed("Remote Charge"), 0);
       // It comes back on the cursor; let go over the hands, it is held.
       HeldItem* held = UiController().CursorItem();
       ASSERT_TRUE(held && held->item) << "the charge did not come back onto the cursor";
       EXPECT_EQ(held->item->This->Name, "Remote Charge");
       // The cursor must still hold the charge here, since the hands pocket takes what is being
       // dragged. The hands are then read afresh.
       ASSERT_TRUE(hale->Inventory->FindPocket(ptHands)->DropHeld());
       const Item* back = hale->BodyInfo.GetItemInHands();
       ASSERT_NE(back, nullptr) << "the charge did not go into the hands";
       EXPECT_EQ(back->This->Name, "Remote Charge");
     }},

    {"AWeaponLightShinesAndGoes",
     [](Game& g) {
       // The level may have dynamic lights of its own, so the later counts are compared with this
       // one.
       const int before = DynamicLights();
       std::vector<std::string> out = g.Say("dev_give Quist \"Falcon AR\" Plugged \"Tactical Light\"");
       ASSERT_TRUE(Has(out, "holds")) << Joined(out);
       out = g.Say("dev_wlight Quist 1");
       ASSERT_TRUE(Has(out, "light on")) << Joined(out);
       g.Frames(3);
       EXPECT_EQ(DynamicLights(), before + 1);
       out = g.Say("dev_dynlights");
       // The total alone could rise through some other light; this count is of weapon lights only.
       EXPECT_TRUE(Has(out, "1 weapon lights")) << Joined(out);
       // Out of the hands: the light goes with it.
       g.Say("dev_give Quist \"First Aid Kit\"");
       g.Frames(2);
       EXPECT_EQ(DynamicLights(), before);
     }},

    {"AChargeLeftLyingOutlastsTheLevel",
     [](Game& g) {
       // Shutting the game down after this line frees the mines with the level.
       std::vector<std::string> out = g.Say("dev_give Hale \"Remote Charge\"");
       ASSERT_TRUE(Has(out, "holds")) << Joined(out);
       ZMonster* hale = Actor("Hale");
       ASSERT_NE(hale, nullptr);
       out = g.Say("dev_mine Hale " + PointWords(hale->m_Position + Vec3{0.5f, 0, -0.5f}));
       ASSERT_TRUE(Has(out, "lays the mine")) << Joined(out);
       g.Seconds(6);
       // One, not two: this relies on the earlier line having disarmed its own charge in the same
       // game.
       EXPECT_EQ(MinesNamed("Remote Charge"), 1);
     }},

    {"FramingFliesTheCamera",
     [](Game& g) {
       // A flight already under way gets time to end, so that the path found below is the one the
       // command made.
       if (g.App().m_CameraPath) {
         g.Seconds(5);
       }
       const std::vector<std::string> out = g.Say("dev_frame Rey");
       ASSERT_TRUE(Has(out, "flies to")) << Joined(out);
       // Checked before another frame runs, while the flight has only just begun; the seconds
       // after it let the camera travel.
       EXPECT_NE(g.App().m_CameraPath, nullptr);
       g.Seconds(4);
     }},
};

// The lines find Venn, Hale, Quist and Rey by name, so the level started here must have them.
SQ_E2E_LINES(ItemUseLines, kItemUseLines, "--level", "DEMO");

}  // namespace
