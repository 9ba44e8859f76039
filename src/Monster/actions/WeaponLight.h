// The weapons' spot lights lit from actors' hands.
#pragma once

// A weapon's light goes (switched off, the item destroyed): released from the
// light manager and the weapon's handle cleared. A light not lit here is only
// taken out of the light manager.
void ForgetWeaponLight(void* light);
// Every light whose weapon left the hands that lit it, whose bearer died or
// is gone, whose add-on came off or that the light manager dropped goes.
void SweepWeaponLights();
// All of them go (the level ends).
void ForgetAllWeaponLights();
int WeaponLightCount();
