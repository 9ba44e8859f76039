/*
 * Gives the screen size from gRender, or the window's back buffer while gRender holds none, and
 * its ratio to 800 x 600.
 */
#include "render/ScreenScale.h"

#include "platform/window/Window.h"
#include "render/RenderContext.h"

int UiScreenWidth() { return gRender.screenWidth > 0 ? gRender.screenWidth : plat::window::BackBufferWidth(); }
int UiScreenHeight() { return gRender.screenHeight > 0 ? gRender.screenHeight : plat::window::BackBufferHeight(); }
float UiScaleX() { return float(UiScreenWidth()) / 800.0f; }
float UiScaleY() { return float(UiScreenHeight()) / 600.0f; }
