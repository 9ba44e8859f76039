/*
 * Parses lightmap triangles from a text reader and finds the one matching a mesh face.
 * SMInfoObject reads its header and leaves the records to ReadLMPlaneList.
 */
#include "models/SMInfo.h"

#include "core/TextReader.h"

void LMTriangle::Read(TextReader& reader) {
  for (int i = 0; i < 3; ++i) {
    reader.ReadVector(&corners[i]);
    uv[i].x = reader.ReadFloat();
    uv[i].y = reader.ReadFloat();
  }
}

void SMInfoObject::Read(TextReader& reader) {
  reader.SkipKeyword("Object");
  name = reader.ReadQuoted('"');
  reader.SkipKeyword("map");
  mapNumber = reader.ReadInt();
  triangles = ReadLMPlaneList(reader);
}

std::vector<LMTriangle> ReadLMPlaneList(TextReader& reader) {
  std::vector<LMTriangle> list;
  while (!reader.AtEnd()) {
    if (reader.IsKeyword("LMPlane", true)) {
      reader.ReadInt();
      continue;
    }
    // Any other key ends the list without being an error.
    if (!reader.IsKeyword("tri", true)) break;
    LMTriangle t;
    t.Read(reader);
    list.push_back(t);
  }
  return list;
}

// Corner order matters: the same triangle starting at another corner does not match. A corner
// 0.005 off gives 0.000025 and passes; 0.02 off gives 0.0004 and fails.
const LMTriangle* FindLightmapPlane(const std::vector<LMTriangle>& list, const Vec3& a, const Vec3& b, const Vec3& c) {
  constexpr float kNear = 0.0001f;
  for (const LMTriangle& t : list)
    if (LengthSq(t.corners[0] - a) < kNear && LengthSq(t.corners[1] - b) < kNear && LengthSq(t.corners[2] - c) < kNear)
      return &t;
  return nullptr;
}
