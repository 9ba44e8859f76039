// The pool of freed game messages kept for reuse.
#pragma once
#include <cstddef>

// Frees the messages the pool keeps (at shutdown); how many went.
std::size_t FreePooledGameMessages();
