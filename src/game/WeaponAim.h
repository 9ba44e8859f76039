// How an actor holds and aims his weapon: the kind an aim order carries, the
// kind he aims with now and the one the fire-trigger panel picked. Saves and
// action words carry the same numbers: WeaponAimFromNumber checks one that
// crosses a file or the wire.
#pragma once

enum class WeaponAim : int {
  Lowered = -1,  // a hold whose weapon was put down
  None = 0,      // not aiming
  Snap = 1,      // weapon raised, fired from the hip
  Rough = 2,
  Aimed = 3,
  Optic = 4,     // through the scope
  Launcher = 5,  // a shoulder launcher's aim
};

// Lowered or not aiming at all.
constexpr bool IsNotAiming(WeaponAim t) { return t == WeaponAim::None || t == WeaponAim::Lowered; }
// Taking aim through the sights (rough, aimed, through the optic).
constexpr bool IsSightAim(WeaponAim t) {
  return t == WeaponAim::Rough || t == WeaponAim::Aimed || t == WeaponAim::Optic;
}
// False (out untouched) for a number that names no aiming type.
constexpr bool WeaponAimFromNumber(int n, WeaponAim* out) {
  if (n < int(WeaponAim::Lowered) || n > int(WeaponAim::Launcher)) return false;
  *out = WeaponAim(n);
  return true;
}
// The aiming type an action word carries; `fallback` for a number that names none.
constexpr WeaponAim WeaponAimOr(int n, WeaponAim fallback) {
  WeaponAim t = fallback;
  WeaponAimFromNumber(n, &t);
  return t;
}
// The type a shot takes: snap when the actor is not aiming.
constexpr WeaponAim AimKindOrSnap(WeaponAim t) { return int(t) >= int(WeaponAim::Snap) ? t : WeaponAim::Snap; }
