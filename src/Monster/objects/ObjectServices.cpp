#include "Monster/objects/ObjectServices.h"

namespace {
ObjectServices g_defaults;
ObjectServices* g_services = &g_defaults;
}  // namespace

ObjectServices& Services() { return *g_services; }
void SetObjectServices(ObjectServices* services) { g_services = services ? services : &g_defaults; }
