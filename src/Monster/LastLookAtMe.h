// The camera views of an actor the game remembers (kept inside the actor
// record); the look-at camera code gives it its members.
#pragma once

struct LastLookAtMe {};
