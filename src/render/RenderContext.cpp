/*
 * Defines the global gRender and reaches the render hooks through HookSlot, which also supply the
 * frame counter; RenderHooks::ShowMessageBox itself just logs the caption and text.
 */
#include "render/RenderContext.h"

#include "core/LocalStrings.h"
#include "core/Log.h"

RenderContext gRender;

int RenderContext::FrameCounter() const { return GetRenderHooks().FrameCounter(); }

void RenderHooks::ShowMessageBox(const char* text, const char* caption) {
  Unconnected("ShowMessageBox", Subsystem::Shell, "a log line");
  LogMessage(5, "%s %s", caption, text);
}

RenderHooks& GetRenderHooks() { return HookSlot<RenderHooks>::Get(); }

void SetRenderHooks(RenderHooks* hooks) { HookSlot<RenderHooks>::Set(hooks); }

const char* CurrentLanguageName() { return GetLocalLanguage(); }
