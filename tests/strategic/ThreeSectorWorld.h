// The small map the strategic AI tests play on: one town with the sectors
// Camp, Road and Fort, no picture and no route graph (every leg direct).
// Each test places the sectors where its case needs them.
#pragma once
#include <string>

#include "core/TextReader.h"
#include "quest/QuestSides.h"
#include "strategic/StrategicWorld.h"

namespace strattest {

// A fresh world holding the three sectors; false if it could not be read.
inline bool MakeThreeSectorWorld() {
  ResetQuestSides();
  CreateStrategicWorld();
  TheStrategicWorld()->Clear();
  const std::string world =
      "PointMapBMP \"\" PathWeightsGraph \"\" Town Name \"T\" "
      "Sector Name \"Camp\" Visible 1 Sector Name \"Road\" Visible 1 Sector Name \"Fort\" Visible 1";
  TextReader r(world.data(), world.size(), false);
  return TheStrategicWorld()->ReadWorld(r);
}

}  // namespace strattest
