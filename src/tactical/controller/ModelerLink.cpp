/*
 * Holds one shared link, replaced without being deleted.
 */
#include "tactical/controller/ModelerLink.h"

namespace {
ModelerLink* gModelerLink = nullptr;
}

void SetModelerLink(ModelerLink* link) { gModelerLink = link; }
// Null until a link is set.
ModelerLink* TheModelerLink() { return gModelerLink; }
