// The quest scripts' calls into the game as a recording keeps them: checked
// when a recording is read, run again when it plays.
#pragma once
#include <cstddef>
#include <cstdint>

// Why a script call record (kind byte, seed, IDCode, count, two spare
// bytes, the arguments) cannot be played; null when it can.
const char* CheckScriptCallRecord(const std::uint8_t* data, std::size_t size);
// Runs the recorded call with its arguments in the script value form.
void PlayRecordedScriptCall(int idCode, int count, const std::uint8_t* args, std::size_t size);
