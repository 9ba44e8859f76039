// Actor commands (game message 12: sub-type, size, bytes) as the receiver
// reads them: one reader per sub-type, registered by the code that owns
// that command. The message's own receiver checks the frame and hands the
// sub-payload on.
#pragma once
#include <cstddef>
#include <cstdint>

struct GameMessage;
struct MessageSender;

// True when applied; false when refused (the reader logs why).
using ActorCommandRoute = bool (*)(const std::uint8_t* data, std::size_t size, const MessageSender& sender);

// Registers the reader of a sub-type 0..255 (null removes it).
void SetActorCommandRoute(int subType, ActorCommandRoute route);
ActorCommandRoute GetActorCommandRoute(int subType);
// The whole message-12 payload: sub-type byte, size byte, then exactly that
// many bytes; a sub-type without a reader is refused (logged once per
// sub-type).
bool ApplyActorCommandPayload(const std::uint8_t* data, std::size_t size, const MessageSender& sender);

// Who sent a received message: a local dispatch (player -1) speaks for
// everyone; a client hears only the server; the server hears the side of
// the sending player.
MessageSender SenderOf(const GameMessage& message);
