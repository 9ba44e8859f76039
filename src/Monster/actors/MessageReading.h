// What every reader of a received actor message shares: a refusal is one
// log line naming the message and why, a payload is read whole or not at
// all, and an actor named by a peer counts only while it lives here.
#pragma once

#include "core/MathTypes.h"

class ByteCursor;
class ZMonster;
struct MessageSender;

namespace msgread {

// Logs "<what> message refused: <why>"; always false.
bool Refuse(const char* what, const char* why);
// The cursor read every byte and no more (else refused: wrong size).
bool IsWhole(const ByteCursor& c, const char* what);
// Only the server's word (or this machine's own) counts.
bool FromServer(const MessageSender& sender, const char* what);
// The live actor with that GUMID, or null (unknown or dead).
ZMonster* LiveActorById(int gumid);

}  // namespace msgread
