// The world scene's managers as the shell makes and frees them: the light
// manager (made once, replaced when a level goes) and the sky (made with the
// game and again with every new device, whose buffers it draws from).
#pragma once

void MakeLightManager();
// A fresh manager for the next level; the sky's light stays registered.
void ReplaceLightManager();
void FreeLightManager();
void MakeSkyManager();
void FreeSkyManager();
// The sky follows a time of day set from outside the clock's own advance.
void RefreshSky();
