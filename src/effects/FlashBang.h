// The flash grenade: a white light of 15 units for a second and the blinding
// and deafening of the actors near it.
#pragma once
#include "core/MathTypes.h"

struct EffItem;
struct ExplosionRecord;
class ItemDef;
class WorldObject;

// The effect at distance d of a flash of radius r: 1 within r/2, falling
// to 0 at r.
float FlashEffect(float distance, float radius);
// The explosion of a flash grenade: the light 1 above the centre and the
// actors' hearing and sight dulled by the effect. Null def: no flash.
void FlashBang(ExplosionRecord& record, WorldObject* explosive, const ItemDef* def);
// The light alone (type 15): full range for half a second, then shrinking.
EffItem* StartFlashLight(const Vec3& at);
