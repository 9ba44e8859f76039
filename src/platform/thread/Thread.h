// Threads of the game: names for logs and crash reports, and the start of
// every thread the game makes, so that each has its own alternate signal stack
// (a stack overflow in any thread is then reported).
#pragma once
#include <functional>
#include <thread>

namespace plat::thread {

// Longest name kept for a thread (the system's own name is cut to 15 bytes).
constexpr int kMaxNameLength = 254;

// Names the calling thread: clears its record and keeps at most kMaxNameLength
// bytes of `name` (null clears it). The system sees the name too (debuggers, top).
void SetName(const char* name);

// The calling thread's name, "" when unnamed. Reads thread-local storage only,
// so a signal handler may call it.
const char* Name();

// Gives the calling thread an alternate signal stack of its own unless it has
// one big enough; the stack is freed when the thread ends.
void PrepareSignalStack();

// Starts a thread named `name` that runs `body` on a thread with its
// alternate signal stack in place.
std::thread Start(const char* name, std::function<void()> body);

// Runs `body` to its end on a thread of its own with a stack of at least
// `stackBytes` (deeply recursive work on input nested without a set limit);
// false, without running it, when no such thread could be made.
bool RunWithStack(std::size_t stackBytes, const std::function<void()>& body);

}  // namespace plat::thread
