// The shell's modal questions and messages, through the interface
// framework's message box. Without a window to ask in (headless runs,
// tools) nothing could answer: they log and take the safe answer.
#pragma once

// True for Yes; No without a window.
bool AskYesNo(const char* text);
// A message with an OK button; the two lines stand one under the other.
void ShowMessage(const char* line1, const char* line2);
