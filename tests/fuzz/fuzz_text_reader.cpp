// The keyword text reader on arbitrary bytes, plain and scrambled, through
// every value reader, with caller buffers of every awkward size.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/Random.h"
#include "core/TextReader.h"
#include "items/InventoryNames.h"

// Drives one reader through a pseudo-random run of calls, so that peeks, rewinds, commits and
// reads meet in orders no ordinary caller would use. The first byte's low two bits choose
// scrambling and predefined constants, the second seeds the call order, and the rest is the text.
// No result is checked: a run fails only by crashing, hanging or tripping a sanitizer.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const bool scrambled = data[0] & 1;
  const bool constants = data[0] & 2;
  std::uint32_t pick = data[1] * 2654435761u + 1;
  data += 2;
  size -= 2;

  // The same seed on every run, so that an input that fails will fail again when replayed.
  SeedRandom(1);
  TextReader r(data, size, scrambled);
  if (constants) {
    r.DefineBooleans();
    DefinePocketPlaces(r);
    r.DefineFloat("Half", 0.5f);
    r.DefineVector("Up", Vec3(0, 1, 0));
    r.DefineString("Text", "t");
  }
  char small[5];
  char token[256];
  const std::size_t caps[] = {0, 1, sizeof small};
  // Volatile, so the optimiser cannot drop the values read.
  volatile float sink = 0;
  Vec3 v;
  Point2 p;
  Matrix4 m;
  // Peeks and rewinds need not move forward, so the end of the text alone would not bound the
  // loop.
  for (int step = 0; step < 2000 && !r.AtEnd(); ++step) {
    // Second byte 0 starts pick at 1; the first step makes it 1103527590, giving cap 5 and case
    // 14.
    pick = pick * 1103515245u + 12345u;
    const std::size_t cap = caps[(pick >> 8) % 3];
    switch ((pick >> 16) % 24) {
      case 0:
        r.ReadToken(small, cap);
        break;
      case 1:
        r.PeekToken(token, sizeof token);
        break;
      case 2:
        r.Rewind();
        break;
      case 3:
        r.Commit();
        break;
      case 4:
        sink = sink + static_cast<float>(r.ReadInt());
        break;
      case 5:
        sink = sink + r.ReadFloat();
        break;
      case 6:
        sink = sink + static_cast<float>(r.ReadIntRange((pick & 1) != 0));
        break;
      case 7:
        sink = sink + (r.ReadBool() ? 1.0f : 0.0f);
        break;
      case 8:
        r.ReadVector(&v);
        break;
      case 9:
        r.ReadVector2(&p);
        break;
      case 10:
        r.ReadMatrix(&m);
        break;
      case 11:
        sink = sink + static_cast<float>(r.PeekInt());
        break;
      case 12:
        sink = sink + r.ReadFloat();
        break;
      case 13:
        r.ReadLine(small, cap);
        break;
      case 14:
        r.PeekLine();
        break;
      case 15:
        r.ReadQuoted(small, cap);
        break;
      case 16:
        r.PeekQuoted();
        break;
      case 17:
        r.ReadRandomString(small, cap);
        break;
      case 18:
        r.ReadRandomString();
        break;
      case 19:
        r.IsKeyword("RND", (pick & 1) != 0);
        break;
      case 20:
        r.FindKeyword("OR", (pick & 1) != 0);
        break;
      case 21:
        r.SkipToken();
        break;
      case 22:
        r.ReadToken();
        break;
      case 23:
        r.ReadLine();
        break;
    }
  }
  (void)sink;
  (void)r.Failed();
  return 0;
}
