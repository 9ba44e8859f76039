// The run log under "Log\". Lines of level 5 and up are always written, lower
// levels only while VerboseLogging is on. Outside text must never be passed as
// the format: log it through "%s".
#pragma once

extern bool VerboseLogging;

void LogMessage(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
