// The strategic map made from map.txt: what the reader refuses, the terrain
// bytes under areas and lines, the route graph's legs against the game's own
// line cost, and the pictures' recipe.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/TextReader.h"
#include "demo/Painter.h"
#include "demo/Recipes.h"
#include "demo/WorldMap.h"
#include "render/Picture.h"
#include "strategic/StrategicWorld.h"

namespace {

std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// A plain with a wall of impassable water from north to south at x 480..520,
// a road west to east at z 200 across it (a bridge), and vertices on both
// sides of the water, one pair near the road.
const char* const kSmallMap =
    "Ground Pass 140 Vis 180 Colour 100 100 100\n"
    "Area \"Water\" Pass 0 Vis 255 Colour 0 0 200 Schema 0 0 100 200\n"
    "  Points 4  480 0  520 0  520 1000  480 1000\n"
    "Line \"Road\" Pass 190 Vis 230 Width 10 Colour 120 90 60 Points 2  300 200  700 200\n"
    "Reach 300\n"
    "Vertex 400 200\n"
    "Vertex 600 200\n"
    "Vertex 400 600\n"
    "Vertex 600 600\n";

int RedAt(const demo::Image& img, float x, float z) {
  return demo::RedOf(img.At(StrategicWorld::CellOf(x), StrategicWorld::CellOf(z)));
}
int GreenAt(const demo::Image& img, float x, float z) {
  return demo::GreenOf(img.At(StrategicWorld::CellOf(x), StrategicWorld::CellOf(z)));
}

TEST(WorldMap, RefusesWhatTheFormatDoesNotAllow) {
  const struct {
    const char* text;
    const char* why;
  } cases[] = {
      {"Area \"A\" Pass 0 Vis 0 Colour 1 2 3 Points 3 0 0 1 1 2 0\n", "no Ground"},
      {"Ground Pass 256 Vis 0 Colour 1 2 3\n", "a byte above 255"},
      {"Ground Pass 1 Vis 1 Colour 1 2 3\nArea \"A\" Pass 1 Vis 1 Colour 1 2 3 Points 2 0 0 1 1\n",
       "an area of two points"},
      {"Ground Pass 1 Vis 1 Colour 1 2 3\nLine \"L\" Pass 1 Vis 1 Width 5 Colour 1 2 3 Points 2 0 0 1001 1\n",
       "a point off the map"},
      {"Ground Pass 1 Vis 1 Colour 1 2 3\nLine \"L\" Pass 1 Vis 1 Colour 1 2 3 Points 2 0 0 1 1\n",
       "a line without its width"},
      {"Ground Pass 1 Vis 1 Colour 1 2 3\nVertex 10 x\n", "a vertex that is no number"},
      {"Ground Pass 1 Vis 1 Colour 1 2 3\nHill 3\n", "an unknown key"},
      {"Ground Pass 1 Vis 1 Colour 1 2 3\nArea \"A\" Pass 1 Vis 1 Colour 1 2 3 Points 3 0 0 1 1\n",
       "fewer points than counted"},
  };
  for (const auto& c : cases) {
    demo::WorldMapSource map;
    std::string error;
    EXPECT_FALSE(demo::ParseWorldMap(Bytes(c.text), map, error)) << c.why;
    EXPECT_NE(error.find("world/map.txt"), std::string::npos) << c.why << ": " << error;
  }
}

TEST(WorldMap, TerrainTakesTheLastShapeUnderEachCell) {
  demo::WorldMapSource map;
  std::string error;
  ASSERT_TRUE(demo::ParseWorldMap(Bytes(kSmallMap), map, error)) << error;
  ASSERT_EQ(map.shapes.size(), 2u);
  ASSERT_EQ(map.vertices.size(), 4u);
  EXPECT_EQ(map.reach, 300.0f);
  const demo::Image t = demo::PaintTerrain(map);
  ASSERT_EQ(t.width, kMapCells);
  ASSERT_EQ(t.height, kMapCells);
  EXPECT_EQ(RedAt(t, 100, 100), 140);
  EXPECT_EQ(GreenAt(t, 100, 100), 180);
  EXPECT_EQ(RedAt(t, 500, 600), 0);  // the water
  EXPECT_EQ(GreenAt(t, 500, 600), 255);
  EXPECT_EQ(RedAt(t, 500, 200), 190);  // the road lies over it
  EXPECT_EQ(RedAt(t, 500, 203), 190);  // within half its width
  EXPECT_EQ(RedAt(t, 500, 209), 0);    // beyond it
  // Flat ends: nothing of the road past its last point.
  EXPECT_EQ(RedAt(t, 296, 200), 140);
  EXPECT_EQ(RedAt(t, 304, 200), 190);
}

TEST(WorldMap, LegsAreWeightedByTheGamesLineCostAndNeverCrossWater) {
  demo::WorldMapSource map;
  std::string error;
  ASSERT_TRUE(demo::ParseWorldMap(Bytes(kSmallMap), map, error)) << error;
  const demo::Image terrain = demo::PaintTerrain(map);
  std::string text;
  ASSERT_TRUE(demo::RouteGraphText(map, terrain, text, error)) << error;
  StrategicWorld graph;
  TextReader r(text.data(), text.size(), false);
  ASSERT_TRUE(graph.ReadRouteGraph(r)) << text;
  ASSERT_EQ(graph.VertexCount(), 4);
  // The same terrain as the game reads it, to measure the legs again.
  const std::vector<std::uint8_t> tga = demo::EncodeTga(terrain);
  Picture pic;
  ASSERT_TRUE(ReadPicture(tga.data(), tga.size(), "t.tga", pic));
  StrategicWorld ground;
  ASSERT_TRUE(ground.SetPointMap(pic));
  float pass = 0, vis = 0;
  // Over the bridge: a leg of the road's cost.
  ground.LineCost(400, 200, 600, 200, pass, vis);
  ASSERT_GT(pass, 0);
  EXPECT_FLOAT_EQ(graph.PassWeight(0, 1), pass);
  EXPECT_FLOAT_EQ(graph.VisWeight(0, 1), vis);
  EXPECT_FLOAT_EQ(graph.PassWeight(1, 0), pass);
  // South of the road the water cuts every leg across.
  EXPECT_LT(graph.PassWeight(2, 3), 0);
  // Beyond reach: no leg, whatever the ground.
  EXPECT_LT(graph.PassWeight(0, 2), 0) << "400 apart, beyond the reach of 300";
  EXPECT_LT(graph.PassWeight(0, 3), 0);
}

TEST(WorldMap, PicturesDrawTheShapesAndTheSchemaSkipsTheMapsBorder) {
  demo::WorldMapSource map;
  std::string error;
  ASSERT_TRUE(demo::ParseWorldMap(Bytes(kSmallMap), map, error)) << error;
  const std::string recipe = demo::MapPicturesRecipe(map);
  std::vector<demo::BuiltFile> out;
  ASSERT_TRUE(demo::RunPictureRecipeText("map", recipe, demo::Palette{}, out, error)) << error << "\n" << recipe;
  std::vector<std::string> paths;
  for (const auto& f : out) {
    paths.push_back(f.gamePath);
    EXPECT_EQ(f.pack, "bmp1") << f.gamePath;
  }
  EXPECT_NE(std::find(paths.begin(), paths.end(), "bmp\\HUD\\NewStratMap\\MapBack.tga"), paths.end());
  EXPECT_NE(std::find(paths.begin(), paths.end(), "bmp\\HUD\\NewStratMap\\SchematicMapBack.sqb"), paths.end());
  // The water's schema: its two banks (x 480 and 520), not its edges along
  // the map's top and bottom.
  const std::string schema = recipe.substr(recipe.find("SchematicMapBack.tga"));
  std::size_t lines = 0;
  for (std::size_t at = schema.find("  Line"); at != std::string::npos; at = schema.find("  Line", at + 1)) ++lines;
  EXPECT_EQ(lines, 2u) << schema;
  // The map picture: 480 of its pixels for the world's 1000.
  for (const auto& f : out)
    if (f.gamePath == "bmp\\HUD\\NewStratMap\\MapBack.tga") {
      demo::Image img;
      ASSERT_TRUE(demo::DecodeTga(f.bytes, img));
      EXPECT_EQ(demo::BlueOf(img.At(235, 400)), 200) << "the water at world (490, 833)";
      EXPECT_EQ(demo::BlueOf(img.At(100, 400)), 100) << "the ground";
    }
}

}  // namespace
