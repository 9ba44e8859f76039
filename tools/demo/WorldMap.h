// The strategic world map made from one readable source, data/world/map.txt:
// the terrain the squads walk ("WorldINI\PointMap.tga", red the going, green
// the view), the map the player sees ("MapBack" and the schema overlay
// "SchematicMapBack" of the map screen) and the route graph
// ("WorldINI\TerrainPaths.grf") with every leg weighted by the terrain it
// crosses, measured by the game's own line cost on the terrain just made.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "demo/Generators.h"
#include "demo/Image.h"
#include "demo/Painter.h"

namespace demo {

// An area (a polygon) or a line (a polyline of some width) with the terrain
// bytes it gives and how the map shows it. Points in world units.
struct WorldMapShape {
  bool isLine = false;
  std::string name;
  int pass = 0, vis = 0;
  float width = 0;  // lines only
  std::uint32_t colour = 0;
  int grain = 0;  // the ground's only
  bool hatch = false, contours = false, schema = false;
  std::uint32_t hatchColour = 0, schemaColour = 0;
  PointF contourCentre;
  std::vector<PointF> points;
};

struct WorldMapSource {
  WorldMapShape ground;  // the whole map, under every shape
  std::vector<WorldMapShape> shapes;
  std::vector<PointF> vertices;  // of the route graph
  float reach = 320;             // legs join vertices at most this far apart
};

// Reads map.txt; false with `error` (the line's key and why) for anything
// outside the format: values out of range, too many points or vertices.
bool ParseWorldMap(const std::vector<std::uint8_t>& text, WorldMapSource& out, std::string& error);
// 512 x 512: each pixel takes the bytes of the last shape holding its centre.
Image PaintTerrain(const WorldMapSource& map);
// The picture recipe of the two map pictures (480 units of 1000).
std::string MapPicturesRecipe(const WorldMapSource& map);
// The route graph file's text over that terrain: a leg wherever two vertices
// lie within reach and the straight way between them can be walked.
bool RouteGraphText(const WorldMapSource& map, const Image& terrain, std::string& text, std::string& error);

bool AddWorldMapTargets(GeneratorContext& ctx, std::string& error);

}  // namespace demo
