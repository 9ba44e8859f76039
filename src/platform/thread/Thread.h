// Thread names for logs and crash reports.
#pragma once

namespace plat::thread {

// Longest name kept for a thread (the system's own name is cut to 15 bytes).
constexpr int kMaxNameLength = 254;

// Names the calling thread: clears its record and keeps at most kMaxNameLength
// bytes of `name` (null clears it). The system sees the name too (debuggers, top).
void SetName(const char* name);

// The calling thread's name, "" when unnamed. Reads thread-local storage only,
// so a signal handler may call it.
const char* Name();

}  // namespace plat::thread
