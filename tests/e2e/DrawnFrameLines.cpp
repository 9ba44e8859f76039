// Drawing a frame changes nothing the fight reads: in the running assault
// ("./run --level DEMO --exec Demo\Assault"), each frame stepped without its
// drawing and then drawn leaves the game's random numbers, the camera and
// every body's bone matrices as the step left them. A recording's seek and
// a server step frames undrawn; the fight must go the same way there.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "E2eGame.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ZMonster.h"
#include "app/AppControllerHooks.h"
#include "app/GameApplication.h"
#include "app/TimeManager.h"
#include "core/Random.h"
#include "models/SceneModel.h"
#include "render/RenderContext.h"

namespace {

using namespace e2e;

std::uint32_t Hash(const void* p, std::size_t n) {
  std::uint32_t h = 2166136261u;
  for (std::size_t i = 0; i < n; ++i) h = (h ^ static_cast<const unsigned char*>(p)[i]) * 16777619u;
  return h;
}

// What the simulation reads of the frame's state, one entry a thing.
std::vector<std::string> SimulatedState() {
  std::vector<std::string> out{"random " + std::to_string(RandomState())};
  char line[200];
  Vec3 camera{};
  TacticalCameraPosition(&camera);
  std::snprintf(line, sizeof line, "camera %.4f %.4f %.4f", camera.x, camera.y, camera.z);
  out.push_back(line);
  for (int k = 0; ZMonster* a = LiveActor(k); ++k) {
    const SceneModel* s = a->BodyModel();
    if (!s) continue;
    std::snprintf(line, sizeof line, "actor %d shown %d bones %08x", a->GUMID, int(s->visible),
                  Hash(s->combined.data(), s->combined.size() * sizeof(Matrix4)));
    out.push_back(line);
  }
  return out;
}

class DrawnFrameLines : public GameTest {
 protected:
  static void SetUpTestSuite() { StartGame({"--level", "DEMO", "--exec", "Demo\\Assault"}); }
  static void TearDownTestSuite() { StopGame(); }
};

TEST_F(DrawnFrameLines, TheDrawLeavesWhatTheFightReadsAsTheStepLeftIt) {
  // Long enough for the raiders to turn and walk into the fight.
  for (int frame = 0; frame < 140; ++frame) {
    gTimeManager->ForceNextStep(kFrameSeconds);
    StepFrame();
    const std::vector<std::string> stepped = SimulatedState();
    DrawFrame();
    const std::vector<std::string> drawn = SimulatedState();
    ASSERT_EQ(stepped.size(), drawn.size());
    for (std::size_t k = 0; k < stepped.size(); ++k)
      ASSERT_EQ(stepped[k], drawn[k]) << "the draw of frame " << frame << " changed it";
  }
}

}  // namespace
