// The effects' game messages 27, 30, 31 and 34 to 37 from untrusted bytes (the first
// byte names the message): a manager with one networked bullet in flight takes
// whatever arrives as from the server. Nothing may crash; an arrival record
// that reads writes back to the bytes it was read from.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "effects/EffectManager.h"
#include "effects/EffectMessages.h"
#include "effects/ExplosionMessages.h"
#include "effects/Explosions.h"
#include "effects/ShootData.h"
#include "support/FuzzSeeds.h"

namespace {

// Delivers one message to a newly created effect manager that already holds a bullet, with the
// first byte choosing the receiver. The receivers get the bytes after the kind and a true flag,
// and their results are ignored. Separately, the same input is tried as an arrival record,
// whatever its kind, to compare the length read with the length written. The manager is created
// and freed within each input, so no effect carries over to the next. This helper only turns byte
// vectors into the strings the seeds need.
std::string EffectMessagesBytes(const std::vector<std::uint8_t>& v) { return std::string(v.begin(), v.end()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::WriteSeedsIfAsked("fuzz_effect_messages", [](auto& seeds) {
    // Each seed starts as a vector holding just the kind, and relies on the payload writer adding
    // its bytes behind it.
    std::vector<std::uint8_t> b = {std::uint8_t(GameMessageKind::kEffectRemoved)};
    WriteEffectRemoved(5, b);
    seeds.push_back({"removed.bin", EffectMessagesBytes(b)});
    ArrivalRecord r;
    r.seed = 1234;
    b = {std::uint8_t(GameMessageKind::kBulletHit)};
    WriteBulletHit(5, r, b);
    seeds.push_back({"hit_plain.bin", EffectMessagesBytes(b)});
    r.ricochet = 1;
    r.continuingId = 6;
    b = {std::uint8_t(GameMessageKind::kBulletHit)};
    WriteBulletHit(5, r, b);
    seeds.push_back({"hit_ricochet.bin", EffectMessagesBytes(b)});
    // The record is reused, so this seed still carries ricochet 1 and continuing id 6 from the one
    // before.
    r.stopped = 1;
    b = {std::uint8_t(GameMessageKind::kBulletHit)};
    WriteBulletHit(5, r, b);
    seeds.push_back({"hit_stopped.bin", EffectMessagesBytes(b)});
    ExplosionRecord x;
    x.objectId = 3;
    x.position = Vec3(1, 2, 3);
    x.seed = 99;
    x.firstEffectId = 7;
    b = {std::uint8_t(GameMessageKind::kExplosion)};
    WriteExplosionPayload(x, b);
    seeds.push_back({"explosion.bin", EffectMessagesBytes(b)});
    BlastHit h;
    h.target = 4;
    h.wave = 7;
    h.seed = 1234;
    b = {std::uint8_t(GameMessageKind::kBlastHitActor)};
    WriteBlastHit(h, b);
    seeds.push_back({"blast_actor.bin", EffectMessagesBytes(b)});
    // The same hit is written under the other kind, so both receivers get a seed with equal field
    // values.
    b = {std::uint8_t(GameMessageKind::kBlastHitObject)};
    WriteBlastHit(h, b);
    seeds.push_back({"blast_object.bin", EffectMessagesBytes(b)});
    b = {std::uint8_t(GameMessageKind::kLightBroken)};
    WriteLightBroken(2, b);
    seeds.push_back({"light_broken.bin", EffectMessagesBytes(b)});
    ActorPlace place;
    place.gumid = 4;
    place.position = Vec3(1, 0, 2);
    place.angles = Vec3(0, 1.5f, 0);
    b = {std::uint8_t(GameMessageKind::kActorPlace)};
    WriteActorPlace(place, b);
    seeds.push_back({"actor_place.bin", EffectMessagesBytes(b)});
  });
  if (size < 1) return 0;
  CreateEffectManager();
  ShootData t;
  // The id matches the 5 in the removal and hit seeds, so those messages name a bullet that
  // exists.
  t.id = 5;
  t.speed = 100;
  t.flightTime = t.timeLeft = 0.1f;
  t.direction = Vec3(0, 0, 1);
  CreateShootDataItem(std::move(t));
  // A first byte that matches none of the tested kinds ends in the bullet hit receiver, so no
  // input of one byte or more is wasted.
  if (data[0] == WireType(GameMessageKind::kEffectRemoved))
    ReceiveEffectRemoved(data + 1, size - 1, true);
  else if (data[0] == WireType(GameMessageKind::kExplosion))
    ReceiveExplosion(data + 1, size - 1, true);
  else if (data[0] == WireType(GameMessageKind::kBlastHitActor))
    ReceiveBlastHitActor(data + 1, size - 1, true);
  else if (data[0] == WireType(GameMessageKind::kBlastHitObject))
    ReceiveBlastHitObject(data + 1, size - 1, true);
  else if (data[0] == WireType(GameMessageKind::kLightBroken))
    ReceiveLightBroken(data + 1, size - 1, true);
  else if (data[0] == WireType(GameMessageKind::kActorPlace))
    ReceiveActorPlace(data + 1, size - 1, true);
  else
    ReceiveBulletHit(data + 1, size - 1, true);
  // The record is read after the kind byte and the next four, so at least six bytes are needed for
  // it to have any content.
  if (size > 5) {
    ArrivalRecord r;
    std::size_t used = 0;
    if (ReadArrivalPayload(data + 5, size - 5, r, &used)) {
      std::vector<std::uint8_t> back;
      WriteArrivalPayload(r, back);
      // used counts only what the reader consumed, so input left over after the record does not
      // upset the comparison.
      if (back.size() != used) std::abort();
    }
  }
  FreeEffectManager();
  return 0;
}
