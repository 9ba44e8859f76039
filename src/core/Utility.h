// Small file, key and system helpers.
#pragma once
#include <string>
#include <string_view>

#include "core/MathTypes.h"

// The file can be opened for reading.
bool FileExists(std::string_view path);
// Creates the file or empties it; false when it cannot be opened.
bool TruncateFile(std::string_view path);

// Whether a key (Windows virtual-key number) is held. Answers "not pressed"
// until the window layer installs its key-state reader.
bool IsKeyDown(int virtualKey);
using KeyStateReader = bool (*)(int virtualKey);
void SetKeyStateReader(KeyStateReader reader);
KeyStateReader KeyStateReaderInUse();

// Both 32-bit words equal (bit for bit).
bool Point2Equal(const Point2& a, const Point2& b);
bool Point2NotEqual(const Point2& a, const Point2& b);

// The operating system's version text; false when the system does not answer.
// out is replaced, not appended to.
bool GetWindowsVersionText(std::string& out);

// Shows "Test callback!" with an empty caption in a message box.
void TestCallBack();
