// The bullets of a shot as a peer or a recording sends them, from untrusted
// bytes. A payload that reads holds only finite numbers and body parts in
// range, and writes back to the bytes it was read from.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/Maths.h"
#include "effects/ShotPayload.h"
#include "support/FuzzSeeds.h"

namespace {

std::string ShotPayloadBytes(const ShotPayload& p) {
  std::vector<std::uint8_t> b;
  p.Write(b);
  return std::string(b.begin(), b.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::WriteSeedsIfAsked("fuzz_shot_payload", [](auto& seeds) {
    ShotPayload p;
    p.speedFactor = 1.0f;
    p.ammoDef = 3;
    p.shot = 17;
    p.damageKind = 1;
    ShotPayload::Bullet actor;
    actor.actorGumid = 4;
    actor.bodyPart = 1;
    actor.start = Vec3(0, 1.5f, 0);
    actor.end = Vec3(3, 1.4f, 20);
    actor.distance = 20.2f;
    ShotPayload::Bullet wall = actor;
    wall.actorGumid = -1;
    wall.objectHit = true;
    wall.normal = Vec3(0, 0, -1);
    wall.objectId = 1234;
    p.bullets = {actor};
    seeds.push_back({"one_actor.bin", ShotPayloadBytes(p)});
    p.bullets = {wall};
    seeds.push_back({"one_wall.bin", ShotPayloadBytes(p)});
    p.speedFactor = 0.9f;
    p.bullets = {actor, wall, wall, actor, wall, wall, wall, wall};  // buckshot
    seeds.push_back({"pellets.bin", ShotPayloadBytes(p)});
  });
  ShotPayload p;
  std::size_t used = 0;
  if (!p.Read(data, size, &used)) return 0;
  if (used > size || !std::isfinite(p.speedFactor)) std::abort();
  for (const ShotPayload::Bullet& b : p.bullets)
    if (b.bodyPart >= kBodyPartCount || !Finite(b.start) || !Finite(b.end) || !Finite(b.normal) ||
        !std::isfinite(b.distance))
      std::abort();
  std::vector<std::uint8_t> again;
  p.Write(again);
  // Flags other than 0 and 1 are refused, so what was read writes back the same.
  if (again.size() != used || !std::equal(again.begin(), again.end(), data)) std::abort();
  return 0;
}
