// Small file, key and system helpers.
#pragma once
#include <string>
#include <string_view>

#include "core/MathTypes.h"

// The file can be opened for reading.
bool FileExists(std::string_view path);
// Creates the file or empties it; false when it cannot be opened.
bool TruncateFile(std::string_view path);

// A name typed for a file of one of the game's folders (a save, a recording):
// no folder separators, no "..", no drive or wildcard characters. The one
// check of such names, the console's and the recorder's.
bool IsSafeConsoleFileName(const char* name);

// Whether a key (Windows virtual-key number) is held. Answers "not pressed"
// until the window layer installs its key-state reader.
bool IsKeyDown(int virtualKey);
using KeyStateReader = bool (*)(int virtualKey);
void SetKeyStateReader(KeyStateReader reader);
KeyStateReader KeyStateReaderInUse();

// The operating system's version text; false when the system does not answer.
// out is replaced, not appended to.
bool GetWindowsVersionText(std::string& out);

// Shows "Test callback!" with an empty caption in a message box.
void TestCallBack();
