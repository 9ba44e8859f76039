#include "render/RenderContext.h"

#include "core/LocalStrings.h"

RenderContext gRender;

const char* CurrentLanguageName() {
  if (gRender.languageName) {
    const char* name = gRender.languageName();
    if (name) return name;
  }
  return GetLocalLanguage();
}
