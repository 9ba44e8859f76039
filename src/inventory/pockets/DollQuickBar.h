// The doll's quick-slot bar buttons (shutter, laser, light, night vision).
#pragma once

class Control;
class DollPocketSet;

// Shows each button only when the main selected actor's kit has its use and
// sets the laser and light switches to the weapon's state.
void UpdateDollQuickButtons(DollPocketSet& doll);

// Release handlers; each does the default release first.
void DollShutterRelease(Control* c);
void DollLaserRelease(Control* c);
void DollLightRelease(Control* c);
void DollNightVisionRelease(Control* c);
