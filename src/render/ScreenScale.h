// The screen in back-buffer pixels and the 800 x 600 design space that the
// interface and the actors' screen pieces (health bars, the pulse graph, the
// portrait column) are laid out in.
#pragma once

int UiScreenWidth();
int UiScreenHeight();
float UiScaleX();
float UiScaleY();
