/*
 * Holds the label keeper in use, null until set, not owned.
 */
#include "Monster/actors/ActorLabels.h"

namespace {
ActorLabels* g_labels = nullptr;
}  // namespace

void SetActorLabels(ActorLabels* labels) { g_labels = labels; }
ActorLabels* ActorLabelsInUse() { return g_labels; }
