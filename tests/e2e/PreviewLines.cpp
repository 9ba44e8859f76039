// The 3D previews as "./run --level DEMO" shows them through the console: an
// item's and an actor's preview open over the tactical screen, turn, draw
// every frame and close again, giving their model back; bad names only
// print why.
#include <string>

#include "E2eGame.h"
#include "Monster/actors/ZMonster.h"
#include "app/DevPreview.h"
#include "items/ItemDefs.h"
#include "models/ModelRef.h"
#include "tactical/hud/ModelPreview.h"

namespace {

using namespace e2e;

// Each line drives the preview with console commands through g.Say, then reads the result from
// DevPreviewShown and the running count of DevPreviewDraws. Draws are compared as differences, so
// earlier previews don't matter. A line that opens a preview also closes it, as the last one
// expects none open.
const Line kPreviewLines[] = {
    {"AnItemPreviewOpensTurnsAndGivesItsModelBack",
     [](Game& g) {
       const ItemDef* def = FindItemDef("Falcon AR");
       ASSERT_NE(def, nullptr);
       const std::string model = def->GetModelName(false);
       // Counted before the preview opens, as the baseline for the check after closing.
       const int cachedBefore = CachedModelCount(model);
       const int drawsBefore = DevPreviewDraws();
       EXPECT_TRUE(Has(g.Say("dev_preview item Falcon AR"), "dev_preview: item Falcon AR."));
       const ModelPreview* p = DevPreviewShown();
       ASSERT_NE(p, nullptr);
       ASSERT_NE(p->Model(), nullptr);
       const float heading = p->heading;
       g.Frames(10);
       EXPECT_GE(DevPreviewDraws() - drawsBefore, 10);
       EXPECT_NE(p->heading, heading) << "the item turns";
       EXPECT_TRUE(Has(g.Say("dev_preview heading 90"), "heading 90"));
       g.Frames(3);
       // 90 degrees is pi/2, about 1.5708 radians. The three frames before this would have moved
       // the heading if the item were still turning.
       EXPECT_NEAR(p->heading, 1.5708f, 1e-3f) << "a set heading stands";
       EXPECT_TRUE(Has(g.Say("dev_preview off"), "dev_preview: off."));
       EXPECT_EQ(DevPreviewShown(), nullptr);
       // One more than before: a model taken from the cache and put back would only restore the
       // old count.
       EXPECT_EQ(CachedModelCount(model), cachedBefore + 1) << "the preview's model went back to the cache";
     }},

    {"AnActorPreviewShowsHalesBodyUntilClosed",
     [](Game& g) {
       EXPECT_TRUE(Has(g.Say("dev_preview actor Hale"), "dev_preview: actor Hale."));
       const ModelPreview* p = DevPreviewShown();
       ASSERT_NE(p, nullptr);
       // Compares pointers, so the preview must show the actor's own body model, not a copy.
       EXPECT_EQ(p->Model(), Actor("Hale")->BodyModel());
       const int drawsBefore = DevPreviewDraws();
       g.Frames(5);
       EXPECT_GE(DevPreviewDraws() - drawsBefore, 5);
       g.Say("dev_preview off");
       // Read after the close command, so frames drawn up to then don't count against the closed
       // preview.
       const int drawsAtClose = DevPreviewDraws();
       g.Frames(2);
       EXPECT_EQ(DevPreviewShown(), nullptr);
       EXPECT_EQ(DevPreviewDraws(), drawsAtClose) << "a closed preview draws no more";
     }},

    {"BadNamesOnlySayWhy",
     [](Game& g) {
       EXPECT_TRUE(Has(g.Say("dev_preview item No Such Thing"), "no item \"No Such Thing\""));
       EXPECT_TRUE(Has(g.Say("dev_preview actor Nobody"), "no actor \"Nobody\""));
       EXPECT_TRUE(Has(g.Say("dev_preview heading 45"), "no preview open"));
       EXPECT_TRUE(Has(g.Say("dev_preview"), "Usage: dev_preview"));
       EXPECT_EQ(DevPreviewShown(), nullptr);
       g.Frames(2);
     }},
};

}  // namespace

SQ_E2E_LINES(PreviewLines, kPreviewLines, "--level", "DEMO");
